// The race harness's stand-in of the lobby: the network table's lobby group
// (gmRaceNet_*) filled from this process's session until the lobby's own
// start protocol runs the harness's races. Each process is told its race
// address number (the host 0, the clients 1..n-1) and publishes it as its
// player data with its synchronised flag; the list holds the local player
// first and the others as the session announces them, each with the number
// its data names. The event callback keeps the list, remembers a found
// session and the connect's result, and tells the game of a player who left
// (GMR_NET_PLAYER_LEFT) as the lobby does.
// Depends on the game's network table, its network layer (gmnSendEx) and the
// network library's sessions and players.
// Errors: a player's data of another size or tag, or a number outside the
// race's, leaves the record without a number.
// Ownership: the list is the harness's; handles are the library's.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "game/level/gm_level.h"

struct netSESSION;

namespace netrace {

struct LobbyOptions {
  int32_t slot = 0;     // this machine's race address number
  int32_t players = 2;  // the race's, 2..6
  int32_t track = 0;
  int32_t bpsLevel = 2;
  const char* name = "";
};

// The table's lobby entries and the event callback installed; the local
// player's data published.
bool lobbyInstall(const LobbyOptions& options);

// The players listed now, the local one first.
const std::vector<gmRaceNet_PLAYER>& lobbyPlayers();
// Every player of the race listed, their numbers 0..players-1 each once.
bool lobbyComplete();
// The session a search found (null: none yet); lobbyForgetFound forgets
// it and the connect's result.
netSESSION* lobbyFoundSession();
void lobbyForgetFound();
// The local player is in a session.
bool lobbyJoined();
// The connect ended: 1 established, 0 refused or failed, -1 not yet.
int32_t lobbyConnectResult();
// Players listed who left since the install.
int32_t lobbyLeftCount();
// The session ended under this machine, and the library's reason
// (netTermReason; -1 while it runs).
bool lobbyTerminated();
int32_t lobbyTermReason();

}  // namespace netrace
