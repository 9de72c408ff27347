// libFuzzer target of the lobby's data block readers: each input is a byte
// choosing the reader (bit 0: the player block's) and a block as another
// machine published it. A block read is whole: every item it holds lies in
// its range, a name ends within 11 bytes, only the three shared flags come
// through, and writing the values back reads back the same; a refused block
// leaves nothing and says why. Nothing is read past the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/framework/vek.h"
#include "services/net/net.h"
#include "testing/framework.h"
#include "ui/lobby/ui_lobby.h"

namespace {

bool in(int32_t v, int32_t high) { return v >= 0 && v <= high; }

void checkSession(const uint8_t* bytes, uint32_t size) {
  gmRaceNet_SESSIONBLOCK r{};
  char reason[128] = "";
  if (!gmRaceNet_ReadSessionBlock(bytes, size, &r, reason)) {
    if (r.present || r.nLaps || r.mapCode || r.maxLag || !reason[0]) std::abort();
    return;
  }
  if ((r.present & ~GM_RACENET_SESSION_ITEMS) || !in(r.nLaps, GM_RACENET_LAPS_MAX) ||
      !in(r.mapCode, GM_RACENET_TRACKS - 1) || !in(r.raceStarted, 1) || !in(r.bpsLevel, GM_RACENET_BPS_MAX) ||
      r.maxLag < 0)
    std::abort();
  for (int32_t t = 0; t < GM_RACENET_CAR_TYPES; ++t)
    if (!in(r.carEnabled[t], 1) || !in(r.carMaxUpgrade[t], GM_RACENET_LEVEL_MAX)) std::abort();
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  if (!b || !gmRaceNet_WriteSessionBlock(b, &r)) std::abort();
  uint32_t n = 0;
  const void* again = netDataBlockGetBuffer(b, &n);
  gmRaceNet_SESSIONBLOCK back{};
  if (!gmRaceNet_ReadSessionBlock(again, n, &back, nullptr)) std::abort();
  back.present = r.present;  // the writer writes every item
  if (std::memcmp(&back, &r, sizeof r) != 0) std::abort();
  vekFree(b);
}

void checkPlayer(const uint8_t* bytes, uint32_t size) {
  gmRaceNet_PLAYERBLOCK r{};
  char reason[128] = "";
  if (!gmRaceNet_ReadPlayerBlock(bytes, size, &r, reason)) {
    if (r.present || r.car || r.flags || r.name[0] || !reason[0]) std::abort();
    return;
  }
  if ((r.present & ~GM_RACENET_PLAYER_ITEMS) || !in(r.car, GM_RACENET_CAR_TYPES - 1) ||
      !in(r.colour, GM_RACENET_COLOURS - 1) || !in(r.boost, GM_RACENET_LEVEL_MAX) ||
      !in(r.resonator, GM_RACENET_LEVEL_MAX) || !in(r.tires, GM_RACENET_LEVEL_MAX) ||
      !in(r.skin, GM_RACENET_LEVEL_MAX) || (r.flags & ~7))
    std::abort();
  if (!std::memchr(r.name, 0, GM_RACENET_NAME_CHARS + 1)) std::abort();
  for (size_t i = std::strlen(r.name); i < sizeof r.name; ++i)
    if (r.name[i]) std::abort();
  gmRaceNet_PLAYER p{};
  p.car = r.car;
  p.colour = r.colour;
  p.boost = r.boost;
  p.resonator = r.resonator;
  p.tires = r.tires;
  p.skin = r.skin;
  p.flags = r.flags;
  std::memcpy(p.name, r.name, sizeof p.name);
  NetDataBlock* b = netDataBlockCreate(GM_RACENET_BLOCK_SIZE);
  if (!b || !gmRaceNet_WritePlayerBlock(b, &p)) std::abort();
  uint32_t n = 0;
  const void* again = netDataBlockGetBuffer(b, &n);
  gmRaceNet_PLAYERBLOCK back{};
  if (!gmRaceNet_ReadPlayerBlock(again, n, &back, nullptr)) std::abort();
  back.present = r.present;
  if (std::memcmp(&back, &r, sizeof r) != 0) std::abort();
  vekFree(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  return drovak::testing::startFuzzing({.title = "lobby blocks fuzz", .parts = Parts::kFramework}) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const size_t n = size - 1;
  // An exact heap copy, so that any read past the block is caught.
  auto* copy = static_cast<uint8_t*>(vekMalloc(n ? n : 1));
  if (n) std::memcpy(copy, data + 1, n);
  if (data[0] & 1) checkPlayer(n ? copy : nullptr, static_cast<uint32_t>(n));
  else checkSession(n ? copy : nullptr, static_cast<uint32_t>(n));
  vekFree(copy);
  return 0;
}
