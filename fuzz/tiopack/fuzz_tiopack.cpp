// Opens arbitrary bytes as a pack file, reads every entry through the normal
// open by name and runs a mask search. Nothing may read past the pack.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "platform/win/winpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  static const std::string folder = "/tmp/drovak-fuzz-tiopack-" + std::to_string(getpid());
  if (!started) return 0;
  winMkdirs(folder.c_str());
  std::string path = folder + "/fuzz.pak";
  if (!winWriteFileAtomic(path.c_str(), data, size)) return 0;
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
