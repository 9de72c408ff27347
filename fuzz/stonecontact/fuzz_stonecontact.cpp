// libFuzzer target of the stone contacts: a contact that is read is exactly
// 44 bytes with its marker and finite values, and writes back the same; a
// host's stone takes one only for itself, from the player of the car it
// names, with an impulse no longer than the limit. The first byte picks the
// sending player, the rest is the message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cars/car.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "race/race_net.h"
#include "race/world/props/props.h"

namespace {

constexpr uint32_t kStoneClass = 'STON';
constexpr int32_t kStoneNumber = 5;
constexpr float kLimit = 10.0f;

int g_players[3];  // the host and two clients, driving cars 0, 2 and 3
scnINSTANCE g_stone{};
netANIMSTATE g_state{};

netANIMSTATE* stateOf(scnINSTANCE* object) { return object == &g_stone ? &g_state : nullptr; }
int32_t encodeNothing(scnINSTANCE*, uint8_t*, int32_t) { return 0; }
void playNothing(scnINSTANCE*, netANIMSTATE*, int32_t, float) {}
void afterNothing(scnINSTANCE*, netANIMSTATE*, float) {}
const netANIMCODEC kCodec = {
    kStoneClass, {-1, -1, 10, 15, 25}, NET_STONE_PAYLOAD, NET_STONE_PAYLOAD, 0,           0.0f,
    stateOf,     encodeNothing,        nullptr,           playNothing,       afterNothing};

bool setUp() {
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmnPlayerIsHost = [](const void* p) { return p == &g_players[0] ? 1 : 0; };
  t.gmRaceNet_GetBpsLevel = [] { return 2; };
  t.gmRaceNet_GetNumPlayers = [] { return 3; };
  t.gmRaceNet_GetPlayer = [](int32_t n, gmRaceNet_PLAYER* out) {
    if (!out || n < 0 || n > 2) return 0;
    *out = gmRaceNet_PLAYER{};
    out->player = &g_players[n];
    out->addrNum = n == 0 ? 0 : n + 1;
    return 1;
  };
  if (!gmInstallNet(&t) || !netAnimSetClass(&kCodec)) return false;
  gmSetGameMode(GM_MODE_NET_SERVER);
  g_stone.magic = SCN_INST_MAGIC;
  g_stone.classId = kStoneClass;
  g_stone.number = kStoneNumber;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) std::abort();
  if (size < 1 || size > 1024) return 0;
  const int32_t n = static_cast<int32_t>(size - 1);
  const uint8_t* message = data + 1;
  netSTONECONTACT c{};
  if (netStoneDecodeContact(message, n, &c)) {
    if (n != NET_STONE_CONTACT_SIZE) std::abort();
    for (float f : {c.point.x, c.point.y, c.point.z, c.impulse.x, c.impulse.y, c.impulse.z})
      if (!std::isfinite(f)) std::abort();
    uint8_t again[NET_STONE_CONTACT_SIZE];
    netStoneEncodeContact(&c, again);
    if (std::memcmp(again, message, NET_STONE_CONTACT_SIZE) != 0) std::abort();
  }
  // Each message meets a stone without recent contacts.
  g_state = netANIMSTATE{};
  g_state.active = 1;
  const int32_t from = data[0] % 4;  // 3: nobody
  gmnRECV_REC rec{GM_NET_ID_STONE, n ? message : nullptr, n, from < 3 ? &g_players[from] : nullptr, 0, 0};
  netSTONECONTACT taken{};
  if (!netStoneTakeContact(&g_stone, &g_state, &rec, kLimit, &taken)) return 0;
  const int32_t car = from == 0 ? 0 : from + 1;
  if (from == 3 || n != NET_STONE_CONTACT_SIZE || taken.stoneNumber != kStoneNumber ||
      taken.stoneClass != static_cast<int32_t>(kStoneClass) ||
      taken.hitter.classId != static_cast<int32_t>(CAR_CLASS_ID) || taken.hitter.number != car)
    std::abort();
  const float length = std::sqrt(taken.impulse.x * taken.impulse.x + taken.impulse.y * taken.impulse.y +
                                 taken.impulse.z * taken.impulse.z);
  if (!std::isfinite(length) || length > kLimit * 1.0001f) std::abort();
  if (g_state.contactsTaken != 1 || !netStoneIsRecent(&g_state, &taken.hitter)) std::abort();
  return 0;
}
