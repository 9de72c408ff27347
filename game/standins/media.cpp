// Stand-ins of the intro: no intro plays. The file goes when the intro
// lands.
// Depends on the window layer's messages and the menu cursor.
#include "game/gm_local.h"

#include "core/messages/gmp.h"
#include "platform/win/winwindow.h"

// ---- public functions ------------------------------------------------------

int32_t gmIntroStep() { return 1; }
// The intro's window hook: no intro plays; the window's mouse messages go to
// the menu cursor, which takes them in window mode.
int32_t gmIntroWndHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t*) {
  if (message >= WIN_WM_MOUSEMOVE && message <= WIN_WM_RBUTTONUP) {
    gmWINMOUSE mouse{window, message, wParam, lParam};
    if (gmpFindAddress(GM_ADR_MENU_CURSOR, 0))
      gmpSendTo(GM_ADR_MENU_CURSOR, 0, GM_MSG_WINDOW_MOUSE, &mouse, nullptr);
  }
  return 0;
}
