// Evaluates each line of arbitrary text as an expression, with variables of
// every type at hand, once computed and once through a compile callback.
#include <cstddef>
#include <cstdint>

#include "core/dataio/text/tiotext.h"

namespace {
int32_t accept(vekPtrInt, int32_t, tioVAR**) { return 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started) return 0;
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_EXPRESSIONS);
  if (!h) return 0;
  tiohSetCStyle(h);
  const int32_t ints[3] = {1, 2, 3};
  const float floats[6] = {1, 2, 3, 4, 5, 6};
  tioAddVar_AUTO("i", TIO_T_INT, 0, 7);
  tioAddVar_AUTO("f", TIO_T_FLOAT, 0, 2.5);
  tioAddVar_AUTO("s", TIO_T_STRING, 0, "text");
  tioAddVar_AUTO("v", TIO_T_R3DV, 0, floats);
  tioAddVar_AUTO("ai", TIO_T_INTARRAY, 0, 3, ints);
  tioAddVar_AUTO("af", TIO_T_FLOATARRAY, 0, 3, floats);
  tioAddVar_AUTO("a2", TIO_T_R2DVARRAY, 0, 3, floats);
  tioAddVar_AUTO("n", TIO_T_INT, TIO_VAR_NOVALUE, 0);
  for (int lines = 0; lines < 4096 && tiohReadLine(h); ++lines)
    tioDestroyVar(tiohTranslate(h, 0, (lines & 1) ? accept : nullptr));
  tiohTermHandle(h);
  return 0;
}
