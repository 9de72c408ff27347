// The main window's procedure: activation pauses the framework (not in a
// network session), a close
// starts the unload that ends the program, keys go to the start-up address
// or to the holder of focus channel 0 (and typed characters to the debug
// module's key sequences), and the game's own user messages broadcast
// framework messages. Depends on the message framework and the
// platform window layer's message numbers.
#include "game/start/gm_start_local.h"

#include "core/messages/gmp.h"
#include "game/gm_nettable.h"
#include "platform/win/wintext.h"
#include "platform/win/winwindow.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Messages the procedure does not take: the input system's hook first, then
// the platform's default.
intptr_t defaultHandling(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  if (gmInputWindowHook(window, message, wParam, lParam, &result)) return result;
  return winDefWindowProc(window, message, wParam, lParam);
}

void closeRequest() {
  _gmdSaveEndShot();
  if (_gmClosingFlag) return;
  // A close during the start-up only ends the loop: there is no map to
  // unload yet, and the shutdown tears down the stages that were reached.
  if (gmpFindAddress(GM_ADR_STARTUP, 0)) {
    _gmQuitFlag = 1;
    return;
  }
  if (gmpFindAddress(GM_ADR_UNLOAD, 0) || gmfUnloadScene(GM_UNLOAD_QUIT)) _gmClosingFlag = 1;
}

// A game that loses the focus pauses, unless it is in a network session
// (its lobby or race): its car and its answers are the other players' too,
// and a second game beside the first on one display must keep racing.
void activate(uintptr_t active) {
  if (active) {
    if (_gmPausedFlag) {
      _gmPausedFlag = 0;
      gmpResumeGMP();
    }
  } else if (!_gmPausedFlag && !gmNet().gmnIsSessionActive()) {
    _gmPausedFlag = 1;
    gmpStopGMP();
  }
}

// Outside edit fields the platform types no text: a letter or digit key
// pressed gives the key sequences their character.
void typedByKey(uintptr_t key, intptr_t lParam) {
  if (winGetTextInput() || (lParam & WIN_KEY_REPEAT)) return;
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) gmdKeyChar(static_cast<uint32_t>(key));
}

void keyDown(uintptr_t key) {
  if (gmpADDRESS* startup = gmpFindAddress(GM_ADR_STARTUP, 0)) {
    int32_t vk = static_cast<int32_t>(key);
    gmpSend(startup, GMP_KEY_PRESSED, &vk, nullptr);
  } else if (gmcIsDevMode()) {
    if (key == WIN_VK_F11) winPostMessage(_gmMainWindow, WIN_WM_CLOSE, 0, 0);
    else if (key == WIN_VK_F9) gmDevSwitch = !gmDevSwitch;
  }
}

void character(uintptr_t ch, intptr_t lParam) {
  if (lParam & WIN_KEY_REPEAT) return;
  gmdKeyChar(static_cast<uint32_t>(ch));
  if (gmpADDRESS* holder = gmpGetFocus(0)) {
    int32_t c = static_cast<int32_t>(ch);
    gmpSend(holder, GMP_KEY_PRESSED, &c, nullptr);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

intptr_t _gmWindowProc(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  int32_t hook = gmIntroWndHook(window, message, wParam, lParam, &result);
  if (hook == 2) return result;
  if (hook != 1) {
    switch (message) {
      case WIN_WM_CLOSE: closeRequest(); return 0;
      case WIN_WM_ACTIVATEAPP:
        if (_gmClosingFlag || gmpFindAddress(GM_ADR_STARTUP, 0)) break;
        // Inside the pump the change is made now; outside it waits for the pump.
        if (_gmPumpingFlag) winSendMessage(window, GM_WM_ACTIVATE, wParam & 0xFFFFu, 0);
        else winPostMessage(window, GM_WM_ACTIVATE, wParam & 0xFFFFu, 0);
        return 0;
      case GM_WM_ACTIVATE: activate(wParam); return 0;
      case WIN_WM_COMPACTING:
        vekLogPrintf(0, "WM_COMPACTING received with compacting ration 0x%08X\n", static_cast<unsigned>(wParam));
        break;
      case WIN_WM_KEYDOWN:
        typedByKey(wParam, lParam);
        keyDown(wParam);
        break;
      case WIN_WM_SYSKEYDOWN: return 0;
      case WIN_WM_CHAR: character(wParam, lParam); return 0;
      case WIN_WM_SYSCOMMAND:
        if ((wParam & 0xFFF0u) == WIN_SC_KEYMENU) return 0;
        if ((wParam & 0xFFF0u) == WIN_SC_MAXIMIZE && gmpFindAddress(GM_ADR_RENDER, 0))
          gmpSendTo(GM_ADR_RENDER, 0, GM_WINDOW_MAXIMIZE, 0, nullptr);
        break;
      case WIN_WM_INITMENUPOPUP: winSendMessage(window, WIN_WM_CANCELMODE, 0, 0); break;
      case GM_WM_BROADCAST: gmpBroadcast(static_cast<uint32_t>(wParam), static_cast<vekPtrInt>(lParam), 0); break;
      default: break;
    }
  }
  return defaultHandling(window, message, wParam, lParam);
}
