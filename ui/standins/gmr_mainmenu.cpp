// The main menu's stand-in: the bare frame screen (header, action and back
// buttons) in its place until the main menu lands; then this file goes.
// Depends on the menu frame's decoration, the button and the game's close.
#include "ui/standins/ui_standins.h"

#include "game/gm.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"

// ---- public functions ------------------------------------------------------

int32_t gmrScrMainMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData, gmpADDRESS*) {
  switch (message) {
    // A control not made leaves the screen without it, not the game without a screen.
    case GMP_INIT_DIALOG:
      gmrScreenHeader(reinterpret_cast<gmpDIALOG*>(userData), UI_TEXT_MAIN_MENU_TITLE, UI_MAIN_MENU_HEADER,
                      UI_DEFAULT_ACTION_CAPTION, UI_MAIN_MENU_ACTION, UI_TEXT_QUIT, UI_MAIN_MENU_BACK);
      return 1;
    // Back quits as the window's close does: the game ends the same way.
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON && gmrButtonGetCode(sender) == UI_BUTTON_BACK)
        gmPostClose();
      return 1;
    default: return 1;
  }
}
