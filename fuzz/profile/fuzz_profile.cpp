// libFuzzer target of the player profile reader: each input is a profile
// file; a profile that loads has terminated names and, with a face, a face
// of the face size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "game/gm.h"
#include "modeldb/pictures/pxa.h"
#include "testing/framework.h"
#include "testing/fuzzscratch.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  return drovak::testing::startFuzzing({.title = "profile fuzz", .parts = Parts::kFramework | Parts::kData}) ? 0
                                                                                                             : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = drovak::testing::fuzzScratchDir("profile") + "/input.scp";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gmPLAYER* player = gmPlayerLoad(path.c_str());
  if (player) {
    if (!std::memchr(player->name, 0, sizeof player->name) ||
        !std::memchr(player->netName, 0, sizeof player->netName))
      std::abort();
    if (player->face &&
        (player->face->header.width != GM_FACE_WIDTH || player->face->header.height != GM_FACE_HEIGHT))
      std::abort();
    gmPlayerFree(player);
  }
  return 0;
}
