// The race harness's hands on the lobby (ui/lobby/): what the create, join
// and lobby screens do for a player, without the screens. Opened, it sets
// the game mode and the player's choices of a network game, makes the
// lobby's local player and an address that hears the lobby's messages and
// forwards its net messages to the start protocol as the lobby screen does
// (lock, unlock, the start). The host then hosts with the lobby's session
// block; a client searches, joins the session it found and is ready. Each
// frame the host starts once every player of the race is listed and ready
// (the lock, the address numbers, the JOIN); on the start every machine
// loads the race through gmRaceNet_StartRace at "NetEntry".
// Depends on the lobby state, the game's network table and the profiles.
// Errors: false when the lobby or the session cannot be made; a start the
// lobby refused (a player not ready yet) is asked again.
// Ownership: the address is the harness's; handles are the library's.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct netSESSION;

namespace netrace {

struct LobbyOptions {
  bool host = false;
  int32_t players = 2;  // the race's, 2..6
  int32_t room = 0;     // host: places beyond the race's players
  int32_t track = 0;
  int32_t laps = 1;
  int32_t bpsLevel = 2;
  const char* name = "";
};

// The settings, the local player, the address; the host hosts.
bool lobbyOpen(const LobbyOptions& options);
// In the session (lobbyJoined): the lobby's net messages heard, the start
// protocol afresh, a client ready.
bool lobbyEnter();
// Once a frame: the host's start and its wait for the locks; true on the
// frame the race started on this machine (the map is loading).
bool lobbyFrame();
// The lobby's address gone (the lobby's net messages with it).
void lobbyClose();

// Once the race started (its map loading): the address hears besides the
// game the timed start and every chat record as they arrive, with this
// machine's monotonic clock (s, the same clock in every process).
bool lobbyHearRace();
struct RaceHeard {
  double startHeard = -1;  // the timed start arrived (-1: not yet)
  int32_t startDelayMs = -1;
  double againHeard = -1;  // the host's race again arrived (-1: not yet; its last)
  int32_t againDelayMs = -1;
  int32_t restarts = 0;  // the race restarted (GM_RACE_RESTART)
  double restartClock = -1;
  std::vector<std::string> chat;  // each record's text as read (empty: a record that did not read)
};
const RaceHeard& lobbyHeard();

// The session a search found (null: none yet); lobbyForgetFound forgets
// it and the connect's result.
netSESSION* lobbyFoundSession();
void lobbyForgetFound();
// The connect ended: 1 established, 0 refused or failed, -1 not yet.
int32_t lobbyConnectResult();
// The local player is in the session.
bool lobbyJoined();
// Players listed who left since the open.
int32_t lobbyLeftCount();
// The session ended under this machine, and the library's reason
// (netTermReason; -1 while it runs).
bool lobbyTerminated();
int32_t lobbyTermReason();
// Starts the host asked and the lobby refused (players not ready or locked).
int32_t lobbyStartsRefused();

}  // namespace netrace
