// The recording fake of the lobby's network table entries.
// Depends on the game's network table.
#include "testing/lobbyfake.h"

#include "core/framework/vek.h"
#include "game/gm_nettable.h"

namespace drovak::testing {

namespace {

// Routes four entries of the game's network table to one LobbyFake through this pointer, since
// entries without captures cannot carry an object of their own. install() sets it, the entries
// read or change that fake, and uninstall() clears it.
LobbyFake* g_fake = nullptr;

}  // namespace

bool LobbyFake::install() {
  gmNETSERVICES t{};
  t.version = GM_NET_VERSION;
  t.gmRaceNet_GetNumPlayers = [] { return g_fake ? static_cast<int32_t>(g_fake->players.size()) : 0; };
  t.gmRaceNet_GetPlayer = [](int32_t n, gmRaceNet_PLAYER* out) {
    if (!out) return 0;
    *out = gmRaceNet_PLAYER{};
    // The record is already blank here, so a refused index leaves no stale data; with two players,
    // index 2 is refused.
    if (!g_fake || n < 0 || n >= static_cast<int32_t>(g_fake->players.size())) return 0;
    *out = g_fake->players[static_cast<size_t>(n)];
    return 1;
  };
  t.gmRaceNet_GetMapCode = [] { return g_fake ? g_fake->mapCode : 0; };
  t.gmRaceNet_SetMapCode = [](int32_t track) {
    if (!g_fake) return 0;
    g_fake->mapCode = track;
    g_fake->mapCodeSets.push_back(track);
    return 1;
  };
  // Set before the table goes in, so an entry called during gmInstallNet would already find the
  // fake; a refusal clears it again.
  g_fake = this;
  installed_ = gmInstallNet(&t) == 1;
  if (!installed_) g_fake = nullptr;
  return installed_;
}

void LobbyFake::uninstall() {
  if (!installed_) return;
  gmInstallNet(nullptr);
  installed_ = false;
  g_fake = nullptr;
}

gmRaceNet_PLAYER lobbyPlayer(const char* name, int32_t colour) {
  gmRaceNet_PLAYER p{};
  p.state = 1;
  vekStrCopy(p.name, sizeof p.name, name);
  p.colour = colour;
  p.addrNum = -1;
  return p;
}

}  // namespace drovak::testing
