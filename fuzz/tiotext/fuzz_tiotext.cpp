// Reads arbitrary text through the line reader with the preprocessor and
// expressions on, in the style the first byte picks, and runs every token
// read on each line. With the top bit of that byte the text is read from a
// file, so #include (of itself, as "main.txt", and of the files of
// text_seeds.h beside it) is exercised too; the file is rewritten in place in
// the scratch folder of testing/fuzzscratch.h. Nothing may read past the
// input, recurse without bound or hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/dataio/text/tiotext.h"
#include "fuzz/tiotext/text_seeds.h"
#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started || size < 1) return 0;
  uint8_t pick = data[0];
  const uint32_t mode = TIO_READ | TIO_PREPROCESS | TIO_EXPRESSIONS | TIO_DIAG_LINE;
  tioHANDLE* h;
  if (pick & 0x80) {
    static const std::string& folder = drovak::testing::fuzzScratchDir("drovak-fuzz-tiotext");
    static const bool includes = winMkdirs((folder + "/inc").c_str()) == 0 && writeIncludeFiles(folder);
    static const std::string path = folder + "/main.txt";
    if (!includes) return 0;
    FILE* f = winFopen(path.c_str(), "wb");
    if (!f) return 0;
    bool written = std::fwrite(data + 1, 1, size - 1, f) == size - 1;
    if (std::fclose(f) != 0 || !written) return 0;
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
