// Reads arbitrary text as the text form of each built-in variable type, line
// by line through a memory handle, into one variable of that type (so each
// read replaces the value of the one before), and writes back every value it
// accepts. The first byte picks the tokenizer style, Unix lines and the case mode.
// The writer lives as long as the process and is rewound each run: a fresh
// one would allocate its half-megabyte buffer anew every run.
#include <cstddef>
#include <cstdint>

#include "core/dataio/text/tiotext.h"

namespace {

void (*const kStyles[])(tioHANDLE*) = {tiohSetCStyle, tiohSetHRCStyle, tiohSetBasicStyle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started || size < 1) return 0;
  const uint8_t pick = data[0];
  static tioHANDLE* const w = tioInitMemory(nullptr, 0, TIO_WRITE);
  if (!w) return 0;
  tiohSetErrorState(w, 0);
  tiohbSeek(w, 0, 0);
  for (uint32_t type = TIO_T_INT; type <= TIO_T_WORDARRAY; ++type) {
    tioHANDLE* h = tioInitMemory(data + 1, static_cast<int32_t>(size - 1), TIO_READ);
    if (!h) break;
    kStyles[pick % 3](h);
    if (pick & 4) tiohSetUnixStyle(h);
    if (pick & 8) tiohSetCaseSensitive(h, 0);
    tioVAR* var = tioCreateVar(type);
    for (int lines = 0; var && lines < 1024 && tiohReadLine(h); ++lines) {
      // Several values may share a line.
      for (int values = 0; values < 4 && tiohReadTextVar(h, var); ++values) tiohWriteTextVar(w, var);
    }
    tioDestroyVar(var);
    tiohTermHandle(h);
  }
  return 0;
}
