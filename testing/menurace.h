// A race chosen over the menus, for the game tests that race a track as the
// single race screen loads it: the menus stand with a current player for a
// few frames, the test sets its race up and asks for the load once, and from
// then on the player's car is handed back each frame it is ready on the
// loaded map.
// Depends on the game manager (player profile, player's car) and the cars'
// records. Errors: none. Ownership: none. Threads: main thread only.
#pragma once

#include <cstdint>
#include <functional>

struct carCAR_DATA;

namespace drovak::testing {

class MenuRace {
 public:
  explicit MenuRace(int32_t settleFrames) : settle_(settleFrames) {}
  // Once a frame, outside the start-up and map loads (gameBusy): `choose`
  // runs on the settleFrames-th frame the menus stand with a current player;
  // afterwards the player's car when it is ready and has its racer set-up,
  // else null.
  carCAR_DATA* frame(const std::function<void()>& choose);

 private:
  int32_t settle_;
  int32_t menuFrames_ = 0;
  bool chosen_ = false;
};

}  // namespace drovak::testing
