// Writes the seed corpus of the lobby blocks fuzzer into argv[1]: a reader
// byte and a block of the lobby's writers: sessions at the ranges' ends,
// players with names of 0, 10 and 9 characters and every flag, and one of
// each with an item cut short.
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "services/net/net.h"
#include "testing/seedfiles.h"
#include "ui/lobby/ui_lobby.h"

namespace {

std::vector<uint8_t> take(uint8_t reader, NetDataBlock* b) {
  uint32_t size = 0;
  const auto* bytes = static_cast<const uint8_t*>(netDataBlockGetBuffer(b, &size));
  std::vector<uint8_t> out{reader};
  out.insert(out.end(), bytes, bytes + size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<std::vector<uint8_t>> seeds;
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  if (!b) return 1;
  for (int32_t high : {0, 1}) {
    gmRaceNet_SESSIONBLOCK v{};
    v.nLaps = high ? GM_RACENET_LAPS_MAX : 0;
    v.mapCode = high ? GM_RACENET_TRACKS - 1 : 0;
    for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t) {
      v.carEnabled[t] = high;
      v.carMaxUpgrade[t] = high ? GM_RACENET_LEVEL_MAX : t;
    }
    v.raceStarted = high;
    v.bpsLevel = high ? GM_RACENET_BPS_MAX : 0;
    v.maxLag = high ? 100000 : 0;
    if (!gmRaceNet_WriteSessionBlock(b, &v)) return 1;
    seeds.push_back(take(0, b));
  }
  const char* names[] = {"", "Tenletters", "Nineeeeee"};
  for (int32_t i = 0; i < 3; ++i) {
    gmRaceNet_PLAYER p{};
    std::strncpy(p.name, names[i], GM_RACENET_NAME_CHARS);
    p.car = i;
    p.colour = i * 4;
    p.boost = i;
    p.resonator = 3 - i;
    p.tires = i;
    p.skin = 3;
    p.flags = i == 2 ? 7 : i;
    if (!gmRaceNet_WritePlayerBlock(b, &p)) return 1;
    seeds.push_back(take(1, b));
  }
  std::vector<uint8_t> cut = seeds[0];
  cut.pop_back();
  seeds.push_back(cut);
  cut = seeds[2];
  cut.pop_back();
  seeds.push_back(cut);
  vekFree(b);
  return drovak::testing::writeSeeds(argv[1], seeds);
}
