// The life of the game process: the single-instance check, the hidden main
// window, the fixed start-up order of the libraries, the hand-over to the
// main loop and the shutdown in reverse. The game's own work is reached
// through the game events; the staged start-up runs inside the main loop.
// Depends on the framework, data I/O, math, the message framework and the
// platform window layer.
#include "game/start/gm_start_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "math/r3d.h"
#include "platform/win/winlock.h"
#include "platform/win/winquit.h"
#include "platform/win/winwindow.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

// ---- internal functions ----------------------------------------------------

namespace {

// No support library; the framework reads and writes no store of its own.
constexpr uint32_t GM_INIT_APP_FLAGS = 264;

// Prints "<name> return code: %i" around a game event, as the start-up log shows them.
int32_t announcedEvent(int32_t event, const char* name) {
  vekPrint("Call %s", name);
  int32_t rc = gmGameEvent(event);
  vekPrint("%s return code: %i", name, static_cast<int>(rc));
  return rc;
}

// The shutdown after the main loop, in reverse order of the start-up.
void shutdown() {
  // A close during the start-up leaves '&STA': it goes without a report.
  _gmStartupDestroySilently();
  _gmfDestroySilently();
  _gmStartupTeardown();
  gmcTermLanguage();
  gmpDestroyAddress(GM_ADR_DLL, 0);
  gmpTerm();
  tioTerm(0);
  r3dTerm();
  _gmDestroyMainWindow();
  gmcWriteSettings();
  gmPathTerm();
  vekTerm();
  vekFreeLibs();
}

// Ends a language set-up the user cancelled: the libraries go, the settings
// file is not written.
void cancelledLanguage() {
  gmpTerm();
  tioTerm(0);
  r3dTerm();
  vekTerm();
  vekFreeLibs();
}

}  // namespace

int _gmCheckInstance() {
  // Another game holds the lock for as long as it runs; the kernel drops it
  // when that process ends, however it ends.
  if (winAcquireInstanceLock(GM_INSTANCE_LOCK)) return 1;
  // The running game's window is in another process: it cannot be raised
  // from here, so the user is told instead. Its log stays untouched.
  std::fprintf(stderr, "_gmCheckInstance(): Find successs: another game is running. Current instance canceled\n");
  return 0;
}

int _gmCreateMainWindow() {
  _gmMainWindow = winCreateWindow(GM_WINDOW_CLASS, GM_WINDOW_TITLE, GM_WINDOW_WIDTH, GM_WINDOW_HEIGHT,
                                  _gmWindowProc, WIN_WINDOW_OPENGL);
  if (!_gmMainWindow) {
    vekError("CreateWindowEx(): Failed with error code %i (%s)", -1, winWindowError());
    vekErrorBox("CreateWindowEx() fail. Error code %i", -1);
    return 0;
  }
  vekSetMainWindow(_gmMainWindow);
  return 1;
}

void _gmDestroyMainWindow() {
  if (!_gmMainWindow) return;
  winDestroyWindow(_gmMainWindow);
  _gmMainWindow = nullptr;
  vekSetMainWindow(nullptr);
}

// ---- public functions ------------------------------------------------------

int gmcInitPreset() {
  _gmQuitFlag = _gmClosingFlag = _gmPausedFlag = _gmPumpingFlag = 0;
  _gmdResetEndShot();
  if (gmGameEvent(GM_EVENT_PRE_INIT) != 1) return -1;
  // The log is truncated when it opens, so the configuration folder is found
  // and the other instance looked for first: a second start must not wipe
  // the running game's log.
  _gmcFindConfigFolder();
  if (!_gmCheckInstance()) return 0;
  _gmOpenLog();
  vekLogPrintf(0, "_gmCheckInstance(): Finding previous game instance...\n");
  vekLogPrintf(0, "_gmCheckInstance(): unsuccessfull, continue installation\n");
  vekInitApp(nullptr, nullptr, GM_INIT_APP_FLAGS);
  if (!_gmCreateMainWindow()) return -1;
  if (announcedEvent(GM_EVENT_VEK_INIT, "GM_EVENT_VEK_INIT") != 1) return -1;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if (!gmPathInit()) {
    vekError("gmcInitPreset(): Return code false");
    vekErrorBox("Not enough memory");
    return -1;
  }
  if (!_gmcParseCmdLine()) {
    vekError("_gmcParseCmdLine() failed");
    vekErrorBox("Wrong command line options");
    return -1;
  }
  if (announcedEvent(GM_EVENT_READ_CONFIG, "GM_EVENT_READ_CONFIG") != 1) return -1;
  gmcRegisterModuleDefaults();
  if (!r3dInit()) {
    vekError("r3dInit() failed");
    vekErrorBox("r3dInit(): Not enough memory");
    return -1;
  }
  if (!tioInit()) {
    vekError("tioInit() failed");
    vekErrorBox("tioInit(): Not enough memory");
    return -1;
  }
  tioSetMessageCB(_gmMessageCB);
  tioSetWarningCB(_gmWarningCB);
  tioSetErrorCB(_gmErrorCB);
  gmdDumpConfig();
  if (announcedEvent(GM_EVENT_CREATE_GMP, "GM_EVENT_CREATE_GMP") != 1) {
    vekErrorBox("gmpInit(): Not enough memory");
    return -1;
  }
  vekPrint("gmpCreateAddress(): SystemDll #0");
  if (!gmpCreateAddress(GM_ADR_DLL, 0, GMPA_SYSTEM, _gmDllProc, 0, 1)) {
    vekPrint("gmpCreateAddress(): SystemDll #0 failed");
    vekErrorBox("The dynamic link library VEKGame20.dll can't be load");
    return -1;
  }
  vekPrint("Calling gmcInitLanguage()");
  int32_t language = gmGameEvent(GM_EVENT_INIT_LANGUAGE);
  vekPrint("GM_EVENT_INIT_LANGUAGE return code: %i", static_cast<int>(language));
  if (language == 0) {
    // A quit signal closed the language dialog: no failure of anyone's.
    if (winQuitSignal()) vekPrint("Language choice ended by quit signal %i", static_cast<int>(winQuitSignal()));
    else vekError("gmcInitLanguage() user request failed");
    cancelledLanguage();
    return 0;
  }
  if (language != 2 && !gmcInitLanguage()) {
    vekError("gmcInitLanguage() failed");
    return -1;
  }
  vekPrint("gmpCreateAddress(): Startup #0");
  if (!gmpCreateAddress(GM_ADR_STARTUP, 0, GMPA_SYSTEM | GMPA_ENABLED, _gmStartupProc, 0, 1)) {
    vekError("gmpCreateAddress(): Startup #0 failed");
    vekErrorBox("gmpCreateAddress(GM_ADR_STARTUP): Not enough memory");
    return -1;
  }
  _gmMainLoop();
  // A failed start-up (or a device lost for good) ends with its code.
  const int32_t failure = _gmStartupFailCode();
  shutdown();
  winReleaseInstanceLock(GM_INSTANCE_LOCK);
  _gmCloseLog();
  return failure;
}

int gmExitStatus(int result) {
  if (result == 0) return 0;
  return result >= 1 && result <= 255 ? result : 1;
}

void gmQuit() {
  _gmQuitFlag = 1;
  if (_gmMainWindow) winSendMessage(_gmMainWindow, WIN_WM_CLOSE, 0, 0);
}

void gmPostClose() {
  if (_gmMainWindow) winPostMessage(_gmMainWindow, WIN_WM_CLOSE, 0, 0);
}
