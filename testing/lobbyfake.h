// A recording fake of the lobby's entries of the game's network table
// (gmNETSERVICES, game/gm_nettable.h) for the screens' network halves: the
// lobby's players as the test sets them, the session's track, and every
// change of the track a screen asked for, in order.
// Depends on the game's network table and lobby record.
// Errors: install() answers false when the table refuses the entries.
// Ownership: one fake at a time; uninstall() (or the destructor) puts the
// stand-ins back.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "game/level/gm_level.h"

namespace drovak::testing {

class LobbyFake {
 public:
  LobbyFake() = default;
  ~LobbyFake() { uninstall(); }
  LobbyFake(const LobbyFake&) = delete;
  LobbyFake& operator=(const LobbyFake&) = delete;

  // Puts the fake's entries into the network table; the other entries
  // stay as they were.
  bool install();
  void uninstall();

  // Player n of the lobby (0 the local one); gmRaceNet_GetPlayer answers 0 past them.
  std::vector<gmRaceNet_PLAYER> players;
  // The session's track; gmRaceNet_SetMapCode sets it and records the call.
  int32_t mapCode = 0;
  std::vector<int32_t> mapCodeSets;

 private:
  bool installed_ = false;
};

// A lobby record with a name (cut to fit) and a colour index.
gmRaceNet_PLAYER lobbyPlayer(const char* name, int32_t colour);

}  // namespace drovak::testing
