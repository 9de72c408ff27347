// Compiles arbitrary text as a message script and reads a few keys back.
#include <cstddef>
#include <cstdint>

#include "core/messages/scripts/scrp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started =
      tioInit() == 1 && scrpInit() == 1 && scrpAddConst("GMP_CREATE", 1) && scrpAddConst("LIMIT", 5);
  if (!started) return 0;
  scrpSCRIPT* s = scrpConvertText("fuzz", reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  if (s) {
    int32_t i;
    float f[8];
    char text[16];
    scrpGetInt(s, "K", "a", &i);
    scrpGetFloat(s, "K", "a", f);
    scrpGetString(s, "K", "a", sizeof text, text);
    scrpGetFloatArray(s, "K", "a", 8, f);
    scrpDestroy(s);
  }
  return 0;
}
