// The menus' wait, the race's choice once, then the player's car when ready.
// Depends on the game manager's player profile and player's car.
#include "testing/menurace.h"

#include "cars/car.h"
#include "game/objects/gm_objects.h"
#include "game/player/gm_player.h"

namespace drovak::testing {

carCAR_DATA* MenuRace::frame(const std::function<void()>& choose) {
  if (!chosen_) {
    if (gmPlayerGetCurrent() && ++menuFrames_ == settle_) {
      chosen_ = true;
      choose();
    }
    return nullptr;
  }
  carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  return car && car->ready && car->setup ? car : nullptr;
}

}  // namespace drovak::testing
