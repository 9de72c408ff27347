// Fuzzes the store file reader. Whatever part of a file it accepts must
// write out as a file that reads back whole.
#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = [] {
    winSetHeadless(1);
    return drovak::testing::startFuzzing({});
  }();
  if (!up) std::abort();
  _veksClear(VEKCFG_SESSION);
  _veksReadMemory(VEKCFG_SESSION, data, size);
  std::vector<uint8_t> image;
  bool wrote = _veksWriteMemory(VEKCFG_SESSION, &image) == 1;
  _veksClear(VEKCFG_SESSION);
  if (wrote && _veksReadMemory(VEKCFG_SESSION, image.data(), image.size()) != 1) std::abort();
  _veksClear(VEKCFG_SESSION);
  return 0;
}
