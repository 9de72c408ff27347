// Reads arbitrary bytes as up to three names split at new lines (a name, a
// second name or pattern, an extension) and runs every file-name function on
// them, each result fed back once as an input. Every result must end inside
// the shared buffer; a name matches itself and "*" as a mask; a replacement
// that does not fit leaves the text as it was; a multi-selection list walks
// to its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/tfs.h"

namespace {

constexpr size_t kNameMax = 2 * TFS_BUFFER;  // longer than any result, so results are cut

const char* check(const char* result) {
  if (!result || std::strlen(result) >= TFS_BUFFER) std::abort();
  return result;
}

// A result of the shared buffer copied out, as callers do.
std::string keep(const char* result) { return check(result); }

void build(const char* a, const char* b, const char* c) {
  keep(tfsAddSysDir(a));
  keep(tfsAddPath(a, b));
  keep(tfsAddExt(a, c));
  keep(tfsAddExt(a, nullptr));
  keep(tfsMakeFullName(a, b, c));
  keep(tfsMakeFullName(nullptr, b, c));
  // Results fed back in as their own input, as the functions allow.
  check(tfsAddPath(tfsGetPath(a), tfsGetName(a)));
  check(tfsAddExt(tfsGetName(b), tfsGetExt(a)));
}

void split(const char* a) {
  const std::string path = keep(tfsGetPath(a)), name = keep(tfsGetName(a)), ext = keep(tfsGetExt(a));
  if (path.size() > std::strlen(a) || name.size() > std::strlen(a) || ext.size() > name.size()) std::abort();
  keep(tfsGetDrive(a));
  keep(tfsReplaceDelim(a, '/'));
  keep(tfsReplaceDelim(a, '\\'));
  // Without a leading quote the name itself comes back, whatever its length.
  const char* unquoted = tfsRemoveQuote(a);
  if (unquoted != a) check(unquoted);
  tfsDetectPathDelim(a);
  tfsGetNChars(a, '.');
}

void patterns(const char* a, const char* b) {
  keep(tfsGetDstName(a, b));
  keep(tfsGetDstName(b, a));
  // A name is a mask of itself, and "*" takes every name.
  if (tfsCompareMask(a, a) != -1 || tfsCompareMask(a, "*") != -1) std::abort();
  int matched = tfsCompareMask(a, b);
  if (matched != -1 && (matched < 0 || static_cast<size_t>(matched) > std::strlen(a))) std::abort();
}

void replace(const char* a, const char* b, const char* c) {
  // Room for the text alone, and room to grow.
  for (size_t capacity : {std::strlen(a) + 1, std::strlen(a) + 1 + TFS_BUFFER}) {
    std::vector<char> text(capacity + 1, '\x7F');
    std::memcpy(text.data(), a, std::strlen(a) + 1);
    int n = tfsReplace(text.data(), capacity, b, c);
    if (text[capacity] != '\x7F') std::abort();
    if (n < 0 ? std::strcmp(text.data(), a) != 0 : std::strlen(text.data()) >= capacity) std::abort();
  }
}

void selection(const char* a, const char* b, const char* c) {
  // "folder\0name\0name\0\0", or a lone name when the rest are empty.
  std::string list = std::string(a) + '\0' + b + '\0' + c + '\0' + '\0';
  const char* cursor = list.c_str();
  int names = 0;
  while (cursor && names <= 3) {
    if (!check(tfsGetNextFile(list.c_str(), &cursor))) std::abort();
    ++names;
  }
  if (cursor) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tfsInit("C:\\Game\\prog.exe") == 1;
  if (!started || size > 3 * kNameMax) return 0;
  // A C name ends at the first NUL; new lines part the three names.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();
  std::string field[3];
  size_t at = 0;
  for (std::string& f : field) {
    size_t end = text.find('\n', at);
    f = text.substr(at, end == std::string::npos ? std::string::npos : end - at).substr(0, kNameMax);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  const char *a = field[0].c_str(), *b = field[1].c_str(), *c = field[2].c_str();
  tfsSetPathDelim(size & 1 ? '/' : '\\');
  build(a, b, c);
  split(a);
  patterns(a, b);
  replace(a, b, c);
  if (!field[1].empty() && !field[2].empty()) selection(a, b, c);
  return 0;
}
