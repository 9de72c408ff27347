// Stand-ins of the menu screens not built yet (options, multiplayer): the
// bare frame screen in each one's place. Each function goes when its screen
// lands; with the last of them this file goes.
// Depends on the menu frame's decoration and the button.
#include "ui/standins/ui_standins.h"

#include "game/gm.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"

// ---- internal functions ----------------------------------------------------

namespace {

constexpr int32_t PENDING_HEADER = 1, PENDING_ACTION = 2, PENDING_BACK = 3;
constexpr int32_t PENDING_BACK_CAPTION = 10004;

int32_t pendingScreen(uint32_t message, gmpADDRESS* sender, vekPtrInt userData) {
  auto* dialog = reinterpret_cast<gmpDIALOG*>(userData);
  switch (message) {
    case GMP_INIT_DIALOG:
      gmrScreenHeader(dialog, 0, PENDING_HEADER, UI_DEFAULT_ACTION_CAPTION, PENDING_ACTION, PENDING_BACK_CAPTION,
                      PENDING_BACK);
      return 1;
    case GMP_NOTIFY:
      // Closed after the fade, as every screen closes: the back button's
      // press reaches us from inside its own timer, which goes on with its
      // record once we return.
      if (sender && sender->classId == GM_CLASS_BUTTON && gmrButtonGetCode(sender) == UI_BUTTON_BACK)
        gmrFadeThen(dialog, UI_FADE_TIME, GMR_FADE_OUT, 0, GMR_CLOSE_SCREEN.number, 0);
      return 1;
    case GMR_CLOSE_SCREEN: gmpPopDialog(dialog, 1, 1, 1); return 0;
    default: return 1;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrOptions(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData, gmpADDRESS*) {
  return pendingScreen(message, sender, userData);
}

int32_t gmrScrMultiplayer(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData, gmpADDRESS*) {
  return pendingScreen(message, sender, userData);
}
