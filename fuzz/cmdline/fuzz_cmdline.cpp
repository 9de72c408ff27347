// Reads arbitrary bytes as a command line, cut at 64 KiB and at the first NUL,
// through both readers: the argument list (every argument, option look-ups
// with and without a prefix, option values, both case modes) and the
// splitter (every argument with quotes kept and stripped, into a small and a
// large buffer). Each result must lie inside its own buffer and terminate.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dataio/tfs.h"
#include "core/framework/vekapp.h"

namespace {

constexpr size_t kLineMax = 1 << 16;  // text lines reach the parsers whole

void readArgumentList(const char* line, bool caseSensitive) {
  VEKCommandLine cl;
  cl.SetCaseSensitive(caseSensitive);
  cl.Parse(line);
  const int32_t count = cl.GetArgCount();
  if (count < 0 || static_cast<size_t>(count) > std::strlen(line)) std::abort();
  for (int32_t i = -1; i <= count; ++i) {
    const char* arg = cl.GetArg(i, false);
    const char* value = cl.GetArg(i, true);
    if ((i < 0 || i == count) != (arg == nullptr) || (arg == nullptr) != (value == nullptr)) std::abort();
    if (!arg) continue;
    if (std::strlen(value) > std::strlen(arg)) std::abort();
    // Each argument is found again as an option by its own text, and its
    // option value is the next argument or reported missing.
    if (*arg && cl.FindOption(0, arg) < 0) std::abort();
    if (arg[0] == '-' && arg[1]) {
      int32_t at = -1;
      bool missing = false;
      const char* next = cl.GetOptionValue(arg + 1, &at, &missing);
      if (next ? (at < 1 || at >= count || missing) : !missing && cl.FindOption('-', arg + 1) >= 0) std::abort();
    }
    cl.FindOption('/', arg);
  }
  const char* names[] = {"", "w", "W", "window", "\"", "-", "log", "Fullscreen"};
  for (const char* name : names) {
    bool missing = false;
    cl.GetOptionValue(name, nullptr, &missing);
    cl.GetOptionValue(name, nullptr, nullptr);
    cl.FindOption('-', name);
    cl.FindOption(0, name);
  }
  cl.Parse(line);  // a second parse replaces the first
}

void readSplitter(const char* line, int size, int stripQuotes) {
  if (tfsCmdlInit(line) != 1) std::abort();
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\x7F');
  // Each argument takes at least one byte of the line; a stripped "" reads as
  // empty without being the end, so with stripping the reads go on to the bound.
  for (size_t calls = 0; calls <= kLineMax / 2 + 1; ++calls) {
    int n = tfsCmdlReadString(buffer.data(), size, stripQuotes);
    if (n < 0 || n >= size || buffer[static_cast<size_t>(n)] != 0 || buffer[static_cast<size_t>(size)] != '\x7F')
      std::abort();
    if (n == 0 && !stripQuotes) break;
  }
  tfsCmdlTerm();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char line[kLineMax + 1];
  size_t n = size < kLineMax ? size : kLineMax;
  std::memcpy(line, data, n);
  line[n] = 0;
  readArgumentList(line, false);
  readArgumentList(line, true);
  for (int strip = 0; strip < 2; ++strip) {
    readSplitter(line, 8, strip);
    readSplitter(line, 1, strip);
    readSplitter(line, static_cast<int>(kLineMax) + 2, strip);
  }
  return 0;
}
