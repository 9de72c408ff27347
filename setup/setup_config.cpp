// The editor's work on "config.gm": the option table, finding the value
// area of a setting line, reading the values, rewriting the lines and
// writing the new text safely. A value area ends before a '#' comment, so
// the comment stays; a value longer than its area grows the line, never
// into the key; the file is replaced by the path layer's save, so a crash
// leaves the old script or the new one, never a mix.
// Depends on: the platform path layer.
#include "setup/setup.h"

#include "platform/win/winpath.h"

#include <errno.h>
#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

// ---- types -----------------------------------------------------------------

const setupOPTION setupOptions[SETUP_OPTIONS] = {
    {SETUP_OPT_CHECK, "Inp_Sync", 1017, 1017, 1},
    {SETUP_OPT_CHECK, "VIDEO_MipMapFilter", 1018, 1018, 0},
    {SETUP_OPT_CHECK, "VIDEO_VSync", 1019, 1019, 0},
    {SETUP_OPT_CHECK, "VIDEO_Pending", 1020, 1020, 0},
    {SETUP_OPT_CHECK, "Gamma_Changes", 1025, 1025, 1},
    {SETUP_OPT_CHECK, "Alt+Enter", 1021, 1021, 1},
    {SETUP_OPT_CHECK, "SND_Init", 1022, 1022, 1},
    {SETUP_OPT_CHECK, "SNDMP_Init", 1023, 1023, 1},
    {SETUP_OPT_CHECK, "NET_Init", 1024, 1024, 1},
    {SETUP_OPT_CHECK, "VIDEO_Anisotropy", 1026, 1026, 0},
    {SETUP_OPT_CHECK, "VIDEO_UseFog", 1027, 1027, 0},
    {SETUP_OPT_CHECK, "Tex_Compress", 1028, 1028, 0},
    {SETUP_OPT_LIST, "VIDEO_ForceRefreshRate", 1029, SETUP_ID_RATE, 0},
    {SETUP_OPT_NUMBER, "DblClick", 1031, SETUP_ID_DBLCLICK, 300},
};

// ---- internal functions ----------------------------------------------------

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The lines of a text: split at line feeds, a carriage return before one
// belongs to the line end; a text's last line feed ends its last line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!last && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// The number at the start of a value area (decimal or 0x hexadecimal), when
// the area holds nothing else.
bool valueOf(const std::string& area, int32_t* out) {
  size_t b = 0;
  while (b < area.size() && blank(area[b])) ++b;
  const std::string text = area.substr(b);
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno || end == text.c_str()) return false;
  while (*end && blank(*end)) ++end;
  if (*end) return false;
  if (v < INT32_MIN || v > UINT32_MAX) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

setupSETLINE setupFindSetLine(const std::string& line) {
  setupSETLINE found;
  size_t p = 0;
  while (p < line.size() && blank(line[p])) ++p;
  if (line.size() - p < 3 || strncasecmp(line.c_str() + p, "set", 3) != 0) return found;
  p += 3;
  // "Set" is a word of its own.
  if (p >= line.size() || !blank(line[p])) return found;
  while (p < line.size() && blank(line[p])) ++p;
  if (p >= line.size() || line[p] != '"') return found;
  ++p;
  for (int i = 0; i < SETUP_OPTIONS; ++i) {
    const size_t n = std::strlen(setupOptions[i].key);
    if (line.size() - p < n + 1 || strncasecmp(line.c_str() + p, setupOptions[i].key, n) != 0 ||
        line[p + n] != '"')
      continue;
    const size_t separator = p + n + 1;
    // Without a blank between the key and the value the line is not ours to change.
    if (separator >= line.size() || !blank(line[separator])) return found;
    size_t end = line.find('#', separator + 1);
    if (end == std::string::npos) end = line.size();
    else
      while (end > separator + 1 && blank(line[end - 1])) --end;
    found.option = i;
    found.valueBegin = separator + 1;
    found.valueEnd = end;
    return found;
  }
  return found;
}

void setupReadValues(const std::string& script, int32_t* values) {
  for (const std::string& line : linesOf(script)) {
    const setupSETLINE s = setupFindSetLine(line);
    if (s.option < 0) continue;
    int32_t v = 0;
    if (valueOf(line.substr(s.valueBegin, s.valueEnd - s.valueBegin), &v)) values[s.option] = v;
  }
}

std::vector<int> setupMissingOptions(const std::string& script) {
  bool present[SETUP_OPTIONS] = {};
  for (const std::string& line : linesOf(script)) {
    const setupSETLINE s = setupFindSetLine(line);
    if (s.option >= 0) present[s.option] = true;
  }
  std::vector<int> missing;
  for (int i = 0; i < SETUP_OPTIONS; ++i)
    if (!present[i]) missing.push_back(i);
  return missing;
}

std::string setupRewriteScript(const std::string& script, const int32_t* values) {
  std::string out;
  out.reserve(script.size() + script.size() / 8 + 16);
  for (std::string line : linesOf(script)) {
    const setupSETLINE s = setupFindSetLine(line);
    if (s.option >= 0) {
      std::string number = std::to_string(setupOptions[s.option].kind == SETUP_OPT_NUMBER
                                              ? static_cast<long long>(static_cast<uint32_t>(values[s.option]))
                                              : static_cast<long long>(values[s.option]));
      const size_t area = s.valueEnd - s.valueBegin;
      // Right-aligned in the area; a longer number takes the area whole.
      if (number.size() < area) number.insert(0, area - number.size(), ' ');
      line.replace(s.valueBegin, area, number);
    }
    out += line;
    out += "\r\n";
  }
  return out;
}

bool setupWriteScript(const std::string& path, const std::string& text, std::string* why) {
  if (winWriteFileAtomic(path.c_str(), text.data(), text.size())) return true;
  *why = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}
