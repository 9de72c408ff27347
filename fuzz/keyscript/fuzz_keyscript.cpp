// Reads arbitrary bytes, cut at 8 KiB and at the first NUL, as the key
// script of -keys: a taken script has at most the steps allowed, each a key
// of the scripted keyboard, a wait in its range or a file name of an allowed
// length; a refused one names why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/input/gm_input.h"
#include "platform/input8/input8.h"

namespace {

constexpr size_t kLineMax = 8192;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size < kLineMax ? size : kLineMax);
  line.resize(std::strlen(line.c_str()));
  std::vector<gmKEYSTEP> steps;
  std::string error;
  const bool taken = gmReadKeyScript(line.c_str(), &steps, &error);
  if (taken != error.empty() || steps.size() > GM_KEYS_STEPS_MAX) std::abort();
  for (const gmKEYSTEP& s : steps) {
    switch (s.kind) {
      case GM_KEYSTEP_WAIT:
        if (!(s.seconds > 0.0f) || s.seconds > GM_KEYS_WAIT_MAX) std::abort();
        break;
      case GM_KEYSTEP_KEY:
        if (s.scan <= 0 || s.scan >= INP8_KEYS) std::abort();
        if (s.typed && (s.typed < 'a' || s.typed > 'z')) std::abort();
        break;
      case GM_KEYSTEP_SHOT:
        if (s.file.empty() || s.file.size() >= GM_KEYS_FILE_MAX) std::abort();
        break;
      default: std::abort();
    }
  }
  return 0;
}
