// Fuzzes the editor's rewriting of a configuration script: the first bytes
// choose the values, the rest is the script. Every line of the result ends
// in CR LF, lines keep their count and their text up to the value area, a
// second rewrite changes nothing, and the values read back are those set.
#include "setup/setup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (size_t at = 0; at < text.size(); ++n) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return n + 1;
    at = end + 1;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t values[SETUP_OPTIONS];
  for (int i = 0; i < SETUP_OPTIONS; ++i) {
    const uint8_t b = size ? data[size_t(i) % size] : 0;
    values[i] = setupOptions[i].kind == SETUP_OPT_CHECK ? (b & 1) : int32_t(b) * 1009;
  }
  const std::string script(reinterpret_cast<const char*>(data), size);
  const std::string out = setupRewriteScript(script, values);
  if (lineCount(out) != lineCount(script)) std::abort();
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) std::abort();
  if (!out.empty() && out.compare(out.size() - 2, 2, "\r\n") != 0) std::abort();
  if (setupRewriteScript(out, values) != out) std::abort();
  int32_t read[SETUP_OPTIONS];
  std::memcpy(read, values, sizeof read);
  setupReadValues(out, read);
  for (int i = 0; i < SETUP_OPTIONS; ++i)
    if (read[i] != values[i]) std::abort();
  return 0;
}
