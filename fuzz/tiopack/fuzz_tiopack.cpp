// Opens arbitrary bytes as a pack file, reads every entry through the normal
// open by name and runs a mask search. Nothing may read past the pack. The
// pack is a real file (the reader opens packs on disk), rewritten in place in
// the scratch folder of testing/fuzzscratch.h.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "platform/win/winpath.h"
#include "testing/fuzzscratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  static const std::string& folder = drovak::testing::fuzzScratchDir("drovak-fuzz-tiopack");
  static const std::string path = folder + "/fuzz.pak";
  if (!started || folder.empty()) return 0;
  FILE* f = winFopen(path.c_str(), "wb");
  if (!f) return 0;
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;
  tioPACK* pack = tioPackLoadRoot(path.c_str(), "Password");
  if (pack) {
    for (int32_t i = 0; i < pack->entryCount && i < 64; ++i) {
      std::string name = folder + "/" + pack->entries[i].name;
      if (tioHANDLE* h = tioInitFile(name.c_str(), TIO_READ | TIO_BINARY)) {
        while (tiohbReadByte(h) >= 0) {
        }
        tiohTermHandle(h);
      }
    }
    tioFINDDATA fd;
    if (tioFINDSEARCH* s = tioFindFirstFile((folder + "/*").c_str(), &fd)) {
      for (int n = 0; n < 64 && tioFindNextFile(s, &fd); ++n) {
      }
      tioFindClose(s);
    }
    tioPackFreeRoot(pack);
  }
  return 0;
}
