// Stand-ins of the menu screens not built yet (options): the bare frame
// screen in each one's place. Each function goes when its screen lands;
// with the last of them this file goes.
// Depends on the menu frame's decoration and the button.
#include "ui/standins/ui_standins.h"

#include "game/gm.h"
#include "game/gm_texts.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Each screen's own item ids (header, action, back: the first three of its
// screen): stand-ins stacked over each other never share an item's address.
constexpr int32_t OPTIONS_ITEMS = 1700;

int32_t pendingScreen(uint32_t message, gmpADDRESS* sender, vekPtrInt userData, gmpADDRESS* self,
                      int32_t firstItem) {
  gmpDIALOG* dialog = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      gmrScreenHeader(dialog, 0, firstItem, UI_DEFAULT_ACTION_CAPTION, firstItem + 1, UI_TEXT_QUIT, firstItem + 2);
      return 1;
    case GMP_NOTIFY:
      // Closed after the fade, as every screen closes: the back button's
      // press reaches us from inside its own timer, which goes on with its
      // record once we return.
      if (sender && sender->classId == GM_CLASS_BUTTON && gmrButtonGetCode(sender) == UI_BUTTON_BACK)
        gmrFadeThen(dialog, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
      return 1;
    case GMR_CLOSE_SCREEN: gmpPopDialog(dialog, 1, 1, 1); return 0;
    default: return 1;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrOptions(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData, gmpADDRESS* self) {
  return pendingScreen(message, sender, userData, self, OPTIONS_ITEMS);
}
