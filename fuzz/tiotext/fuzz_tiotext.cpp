// Reads arbitrary text through the line reader with the preprocessor and
// expressions on, in the style the first byte picks, and runs every token
// read on each line. With the top bit of that byte the text is read from a
// file, so #include (of itself, as "main.txt") is exercised too. Nothing may
// read past the input, recurse without bound or hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dataio/text/tiotext.h"
#include "platform/win/winpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started || size < 1) return 0;
  uint8_t pick = data[0];
  const uint32_t mode = TIO_READ | TIO_PREPROCESS | TIO_EXPRESSIONS | TIO_DIAG_LINE;
  tioHANDLE* h;
  if (pick & 0x80) {
    static const std::string folder = "/tmp/drovak-fuzz-tiotext-" + std::to_string(getpid());
    winMkdirs(folder.c_str());
    std::string path = folder + "/main.txt";
    if (!winWriteFileAtomic(path.c_str(), data + 1, size - 1)) return 0;
    h = tioInitFile(path.c_str(), mode);
  } else {
    h = tioInitMemory(data + 1, static_cast<int32_t>(size - 1), mode);
  }
  if (!h) return 0;
  switch (pick & 3) {
    case 0: tiohSetCStyle(h); break;
    case 1: tiohSetHRCStyle(h); break;
    case 2: tiohSetBasicStyle(h); break;
    default:
      tiohSetCStyle(h);
      tiohSetUnixStyle(h);
      break;
  }
  if (pick & 4) tiohSetCaseSensitive(h, 0);
  unsigned char pack[64];
  for (int lines = 0; lines < 4096 && tiohReadLine(h); ++lines) {
    switch (((pick >> 3) + lines) & 7) {
      case 0: tiohReadWord(h, nullptr); break;
      case 1: tiohReadInt(h); break;
      case 2: tiohReadFloat(h); break;
      case 3: tiohReadStr(h, 64, (lines & 1) ? "\\\"\"''" : nullptr); break;
      case 4:
        tiohReadChar(h, 0);
        tiohReadChar(h, ':');
        break;
      case 5: tiohReadPack(h, pack, sizeof pack); break;
      case 6: tioDestroyVar(tiohTranslate(h, 0, nullptr)); break;
      default: tiohReadWord(h, "Pack"); break;
    }
  }
  tiohTermHandle(h);
  return 0;
}
