// The main menu's stand-in: the bare frame screen (header, action and back
// buttons) in its place until the main menu lands; then this file goes.
// Depends on the menu frame's decoration, the button, the message box and
// the game's map unloading.
#include "ui/standins/ui_standins.h"

#include "game/gm.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"

// ---- public functions ------------------------------------------------------

int32_t gmrScrMainMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS*) {
  auto* dialog = reinterpret_cast<gmpDIALOG*>(userData);
  switch (message) {
    // A control not made leaves the screen without it, not the game without a screen.
    case GMP_INIT_DIALOG:
      gmrScreenHeader(dialog, UI_TEXT_MAIN_MENU_TITLE, UI_MAIN_MENU_HEADER, UI_DEFAULT_ACTION_CAPTION,
                      UI_MAIN_MENU_ACTION, UI_TEXT_QUIT, UI_MAIN_MENU_BACK);
      return 1;
    // Back (the frame maps Esc to it) only asks; the box's answer comes back
    // as GMR_MSGBOX_RESULT.
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON && gmrButtonGetCode(sender) == UI_BUTTON_BACK)
        gmrMessageBox(dialog, UI_TEXT_QUIT_QUESTION, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO, UI_MAIN_MENU_QUIT);
      return 1;
    // Yes: the menu goes first (an unload would close it under us), then the
    // unload that ends the program; should that not start, the program still
    // ends.
    case GMR_MSGBOX_RESULT: {
      const int32_t* result = GMR_MSGBOX_RESULT.read(param);
      if (!result || *result != UI_MAIN_MENU_QUIT) return 1;
      gmpPopDialog(dialog, 1, 1, 1);
      if (!gmfUnloadScene(GM_UNLOAD_QUIT)) gmQuit();
      return 0;
    }
    default: return 1;
  }
}
