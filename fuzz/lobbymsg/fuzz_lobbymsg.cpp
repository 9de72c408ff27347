// libFuzzer target of the lobby net messages: a lobby of four players (the
// local one, the host among the others on a client) and each input a run of
// messages: a byte whose bits choose the game mode (bit 7: this machine
// hosts), the sender (bits 0-2: a listed player or a stranger) and the id
// (bits 3-4: JOIN, SETA, lock, unlock), a body length byte (0..15) and the
// body. Whatever arrives, every answer is one the screen knows, a refused
// message says why, the address numbers stay in 0..3 and apart, and the
// race starts only with every number known. Sends go to a recorder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/framework/vek.h"
#include "core/le.h"
#include "game/gm.h"
#include "game/gm_nettable.h"
#include "services/net/net.h"
#include "testing/framework.h"
#include "ui/lobby/ui_lobby.h"

namespace {

// Made-up handles of the three remote players and a stranger; the local
// player's handle is index 0's.
int g_handles[5];
const void* g_host = nullptr;
int32_t g_sends = 0;

int32_t isHost(const void* player) { return player && player == g_host ? 1 : 0; }
int32_t send(int32_t, int32_t, const void* data, int32_t size, uint32_t) {
  if (size < 0 || (size && !data)) std::abort();
  ++g_sends;
  return 1;
}
int32_t sendEx(const gmnSEND_REQ* r) {
  if (!r || !r->player || r->size < 0 || (r->size && !r->data)) std::abort();
  ++g_sends;
  return 1;
}

void checkNumbers() {
  const int32_t n = gmRaceNet_GetNumPlayers();
  bool seen[GM_RACENET_MAX_PLAYERS] = {};
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = gmRaceNet_GetPlayerAddrNum(i);
    if (a == -1) continue;
    if (a < 0 || a >= n || seen[a]) std::abort();
    seen[a] = true;
  }
}

bool allNumbers() {
  for (int32_t i = 0; i < gmRaceNet_GetNumPlayers(); ++i)
    if (gmRaceNet_GetPlayerAddrNum(i) < 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  if (!drovak::testing::startFuzzing(
          {.title = "lobby messages fuzz", .parts = Parts::kFramework | Parts::kMessages}))
    return 1;
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmnPlayerIsHost = isHost;
  t.gmnSend = send;
  t.gmnSendEx = sendEx;
  if (!gmInstallNet(&t) || !gmRaceNet_CreateDataBlocks()) return 1;
  gmPLAYER profile{};
  std::strcpy(profile.netName, "Fuzz");
  gmSetGameMode(GM_MODE_NET_CLIENT);
  if (!gmRaceNet_InitLocalPlayer(&profile)) return 1;
  // Three remote players through the callback (no session: their blocks
  // are not there, their records stay empty).
  for (int i = 1; i <= 3; ++i)
    gmRaceNet_SystemCallback(NET_EVENT_PLAYER_CREATE, nullptr, reinterpret_cast<intptr_t>(&g_handles[i]), 0);
  gmRaceNet_GetPlayerPtr(0)->player = &g_handles[0];
  return gmRaceNet_GetNumPlayers() == 4 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // A fresh round: the host's lock clears the numbers of the last one.
  g_host = &g_handles[1];
  gmSetGameMode(GM_MODE_NET_CLIENT);
  gmRaceNet_ANSWER a{};
  const gmnRECV_REC lock{GM_NET_ID_LOCK, nullptr, 0, &g_handles[1], 0, 0};
  gmRaceNet_OnLobbyMessage(&lock, &a);
  if (a.action != GM_RACENET_DO_LOCK) std::abort();
  static const int32_t kIds[] = {GM_NET_ID_JOIN, GM_NET_ID_SETA, GM_NET_ID_LOCK, GM_NET_ID_UNLOCK};
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t head = data[at];
    const size_t length = data[at + 1] & 15;
    at += 2;
    if (at + length > size) break;
    const bool host = head & 0x80;
    gmSetGameMode(host ? GM_MODE_NET_SERVER : GM_MODE_NET_CLIENT);
    g_host = host ? &g_handles[0] : &g_handles[1];
    void* sender = &g_handles[(head & 7) % 5];
    // An exact heap copy of the body, so that any read past it is caught.
    auto* body = static_cast<uint8_t*>(vekMalloc(length ? length : 1));
    if (length) std::memcpy(body, data + at, length);
    const gmnRECV_REC m{
        kIds[(head >> 3) & 3], length ? body : nullptr, static_cast<int32_t>(length), sender, 0, 0};
    const int32_t before = g_sends;
    gmRaceNet_OnLobbyMessage(&m, &a);
    vekFree(body);
    at += length;
    if (a.action < GM_RACENET_WAIT || a.action > GM_RACENET_NUMBERS_SENT) std::abort();
    if ((a.action == GM_RACENET_REFUSED) != (a.reason[0] != 0)) std::abort();
    if (a.action == GM_RACENET_REFUSED && g_sends != before) std::abort();
    if (a.action == GM_RACENET_DO_START && !allNumbers()) std::abort();
    // Only the host's lock and unlock, JOIN and SETA kind 1 count.
    if ((a.action == GM_RACENET_DO_LOCK || a.action == GM_RACENET_DO_UNLOCK || a.action == GM_RACENET_DO_START) &&
        m.id != GM_NET_ID_SETA && sender != g_host)
      std::abort();
    checkNumbers();
  }
  return 0;
}
