// Stand-ins for the game's modules that are not built yet: the interface,
// sound, render and input layers, the intro, the profiles' console commands,
// the race and the world. Each answers as its module does when it has
// nothing to do, so the start-up, the frame and the window procedure run
// whole; each goes when its module lands.
// Depends on the process flags and the settings store.
#include "game/gm_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "modeldb/mod.h"
#include "platform/win/winwindow.h"

#include <cstdarg>

// ---- public functions ------------------------------------------------------

// ---- classes, instances and the message processors ----
// Every class whose module is not built: an empty object or control that
// takes its life-cycle messages and nothing else.
int32_t _gmStandInClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  const bool framework = message >= GMP_CREATE && message <= GMP_TIMER;
  const bool game = message == GMP_TIMER_CLASS || (message >= GMP_INIT_APP && message <= GMP_TERM);
  return framework || game ? 1 : 0;
}

// Network animation: no object is replicated.
netANIMSTATE* netAnimGetState(scnINSTANCE*) { return nullptr; }
void netAnimGetDesc(scnINSTANCE*, netANIMDESC* out) { *out = netANIMDESC{}; }
int32_t netAnimInit(scnINSTANCE*, netANIMSTATE*, const netANIMDESC*) { return 0; }
int32_t netAnimIsActive(const netANIMSTATE*) { return 0; }
int32_t netAnimProc(uint32_t, vekPtrInt, scnINSTANCE*, netANIMSTATE*) { return 1; }

// AI emulation of the cars: nothing to check.
void carAIEmuRegister(gmpADDRESS*) {}
void carAIEmuUnregister(gmpADDRESS*) {}

// Animated level objects, the face cache, the world collision pairs: a level
// without any.
int32_t animSetupTraces() { return 1; }
int32_t animSetupFlora() { return 1; }
int32_t animSetupHatchSmoke() { return 1; }
int32_t animSetupRadars() { return 1; }
int32_t animSetupSubmarines() { return 1; }
void animUpdateRadars(float) {}
void animUpdateSubmarines(float) {}
void animResetRadars() {}
void animResetSubmarines() {}
int32_t objFaceCacheCreate() { return 1; }
void objFaceCacheFree() {}
int32_t ocolInit() { return 1; }
int32_t ocolReset() { return 1; }
int32_t ocolOnInstanceGone(scnINSTANCE*) { return 1; }

// The debug module's switches and key sequences; its console report of a
// refused life-cycle message goes to the log until the console exists.
int32_t gmdAddDebugVar(const char*, const char*, int32_t) { return 1; }
void gmdAddKeySequence(const char*, void (*)(const char*)) {}
void gmdReportFailedMessage(uint32_t message, gmpADDRESS* address, uint32_t classId, int32_t) {
  char id[5];
  if (address)
    vekLogPrintf(5, "Message %i failed on address %s, %i\n", static_cast<int>(message),
                 gmpID2Str(address->classId, id), static_cast<int>(address->number));
  else vekLogPrintf(5, "Message %i failed on class %s\n", static_cast<int>(message), gmpID2Str(classId, id));
}

// The interface's messages panel (it exists with the interface) and the
// sound channels (none play).
void gmrMessagesPost(gmpADDRESS*, uint32_t, const char*, ...) {}
int32_t gmrMessagesPrintAt(gmpADDRESS*, int32_t, int32_t, const uint32_t*, const char*, ...) { return 0; }
void snmChannelStopAll() {}

// ---- system addresses, level hooks, race and world ----

// A system address of a module not built: the life-cycle messages are taken, nothing else.
int32_t gmIdleSystemProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  return message < GMP_FIRST_USER || message == GMP_TIMER_CLASS || (message >= GMP_RENDER && message <= GMP_TERM)
             ? 1
             : 0;
}

// Sound (3D switch), network session and packet server.
void snmSet3DEnabled(int32_t) {}
int32_t gmnIsSessionActive() { return 0; }
int32_t gmServerRegister(gmpADDRESS*, int32_t) { return 1; }

// Interface: the console prints on the print channel; the progress bar is
// the in-race control, the interface font the small text font; no frame or
// caption is drawn yet.
void gmrConsolePrintf(gmpADDRESS*, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof text, format, args);
  va_end(args);
  vekPrint("%s", text);
}
gmpADDRESS* gmrGetProgressBar() { return gmpFindAddress(GM_CLASS_PROGRESS, GM_PROGRESS_NUMBER); }
void gmrProgressSetPos(gmpADDRESS*, int32_t) {}
void gmrDrawFrame(const r2dRECT*, int32_t, int32_t) {}
void gmrDrawCornerCaption(int32_t) {}
fontFONT* gmrGetInterfaceFont() { return gmGetFont(GM_FONT_SMALL); }
// Screens: empty dialogs; a menu frame remembers the page it was asked to show.
int32_t gmrMenuFrameProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  // A dialog's own address carries its record as user data.
  if (message == GM_MSG_SHOW_PAGE && userData) reinterpret_cast<gmpDIALOG*>(userData)->user = param;
  return gmDefDialogProc(message, sender, param, userData, self);
}
#define GM_SCREEN_STANDIN(name)                                                                               \
  int32_t name(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) { \
    return gmDefDialogProc(message, sender, param, userData, self);                                           \
  }
GM_SCREEN_STANDIN(gmrScrMainMenu)
GM_SCREEN_STANDIN(gmrScrSingleRace)
GM_SCREEN_STANDIN(gmrScrTimeTrial)
GM_SCREEN_STANDIN(gmrScrChampionship)
GM_SCREEN_STANDIN(gmrScrChampionshipWon)
GM_SCREEN_STANDIN(gmrScrMultiplayer)
GM_SCREEN_STANDIN(gmrScrNetServer)
GM_SCREEN_STANDIN(gmrScrNetClient)
GM_SCREEN_STANDIN(gmrScrLobby)
GM_SCREEN_STANDIN(gmrScrTwoPlayers)
#undef GM_SCREEN_STANDIN
// The race HUD holds the race's overlays: the static scene renderer that
// draws the map, the cockpits, the mini-maps and the chat console; opening,
// it announces the race unpaused, which puts the input into race mode.
int32_t gmrScrRaceHud(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  if (message == GMP_INIT_DIALOG && userData) {
    auto* dialog = reinterpret_cast<gmpDIALOG*>(userData);
    const struct {
      uint32_t classId;
      int32_t number;
    } overlays[] = {{SSCN_CLASS, GM_STATSCENE_NUMBER},           {GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER},
                    {GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER}, {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER},
                    {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + 1},   {GM_CLASS_CHAT, GM_CHAT_NUMBER}};
    for (const auto& o : overlays)
      if (gmpADDRESS* item = gmpFindAddress(o.classId, o.number)) {
        gmpDlgAddItem(dialog, item);
        gmpEnableAddress(item, 1);
      }
    // Not paused: the devices switch to the race and no menu cursor shows.
    gmBroadcastPause(0, GM_PAUSE_HUD);
  }
  // The players' control instances read the devices through the HUD, which
  // holds the input focus for the whole race.
  if (message == GM_MSG_DEVICE_VALUES)
    for (int32_t channel = GM_FOCUS_CONTROL; channel < GMP_FOCUS_CHANNELS; ++channel) {
      gmpADDRESS* holder = gmpGetFocus(channel);
      if (!holder) break;
      gmpSend(holder, GM_MSG_DEVICE_VALUES, param, self);
    }
  return gmDefDialogProc(message, sender, param, userData, self);
}
// The lobby: no session, no players (weak: tests play a host).
#define GM_WEAK __attribute__((weak))
int32_t gmRaceNet_CreateDataBlocks() { return 1; }
void gmRaceNet_FreeDataBlocks() {}
GM_WEAK int32_t gmRaceNet_GetWaitSync() { return 0; }
GM_WEAK void gmRaceNet_SetWaitSync(int32_t) {}
GM_WEAK int32_t gmRaceNet_GetNumPlayers() { return 0; }
GM_WEAK int32_t gmRaceNet_IsPlayerSynced(int32_t) { return 0; }
GM_WEAK void gmRaceNet_SendTimedToAll(uint32_t, int32_t) {}
int32_t gmRaceNet_GetBpsLevel() { return 0; }
GM_WEAK int32_t gmRaceNet_GetPlayer(int32_t, gmRaceNet_PLAYER* out) {
  if (out) *out = gmRaceNet_PLAYER{};
  return 0;
}

#undef GM_WEAK

// The profiles' console commands: none yet.
int32_t gmPlayerCreateCommands() { return 1; }

// The cars' reset volumes: none.
int32_t carResetInitZones(modOBJECT*) { return 1; }
void carResetTermZones() {}

// ---- prototypes and the render start ----
// Sound channels of a prototype: without sound there are none to collect.
int32_t gmsSoundCollectChannelNodes(scnPROTO*, modOBJECT*) { return 1; }

// ---- map loading and unloading ----
// The sound glue: pausing around a load, the map's sounds.
void gmsSoundPause(int32_t) {}
int32_t gmsSoundIsOn() { return 0; }
int32_t snmLoadAllSounds() { return 0; }
int32_t snmUnloadAllSounds() { return 0; }
// The desktop's picture (the loading screen's background).
int32_t gmrDesktopSet(gmpADDRESS*, const char*, const char*, uint32_t) { return 1; }

// ---- render layer, hardware dialog, interface ----
void gmrApplyVideoQuality() {}
// The start-up hardware dialog as it answers when it is not shown: the
// stored driver, else the first; 800 x 600, else 640 x 480, else the mode
// nearest to 800 x 600, in a window or full screen as Video/VIDEO_RunInWindow
// says; written into the RHW section.
namespace {
rhwMODE* g_hardwareMode = nullptr;
int32_t g_hardwareWindow = 0;
}  // namespace
int gmHardwareDialog() {
  g_hardwareMode = nullptr;
  rhwDRIVER** drivers = nullptr;
  if (rhwGetDrivers(&drivers) <= 0) return 0;
  char name[RHW_NAME_SIZE] = "";
  vekCfgGetString(VEKCFG_APP, "RHW", "Driver", name, sizeof name);
  rhwDRIVER* driver = rhwFindDriver(name);
  if (!driver) driver = drivers[0];
  g_hardwareWindow = 0;
  vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", &g_hardwareWindow);
  if (g_hardwareWindow) {
    if (!(driver->caps & RHW_CAPS_WINDOW)) return 0;
    g_hardwareMode = rhwFindWindowMode(driver, 800, 600);
    if (!g_hardwareMode) g_hardwareMode = rhwFindWindowMode(driver, 640, 480);
  } else {
    const int32_t sizes[][3] = {{800, 600, 32}, {800, 600, 16}, {640, 480, 32}, {640, 480, 16}};
    for (const auto& m : sizes)
      if (!g_hardwareMode) g_hardwareMode = rhwFindMode(driver, m[0], m[1], m[2]);
  }
  // A display without either size still runs the game.
  if (!g_hardwareMode && (g_hardwareMode = rhwFindNearestMode(driver, 800, 600, 32)) != nullptr)
    vekWarning("Neither 800x600 nor 640x480 is offered; %ix%i is used", static_cast<int>(g_hardwareMode->width),
               static_cast<int>(g_hardwareMode->height));
  if (!g_hardwareMode) return 0;
  vekCfgSetString(VEKCFG_APP, "RHW", "Driver", driver->name);
  return 1;
}
int gmHardwareDialogWrite() {
  if (!g_hardwareMode) return 0;
  vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", g_hardwareMode->width);
  vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", g_hardwareMode->height);
  vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", g_hardwareMode->bpp);
  vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", g_hardwareWindow);
  return 1;
}
int gmrLoadInterface() { return 1; }
void gmrUnloadInterface() {}
void gmStartupPictureDraw(int32_t) {}
void gmStartupPictureFree() {}
void gmShowFirstScreen() {}
void gmFreeSceneObjects() {}

// Sound and intro.
void gmsSoundInitDevice() {}
void gmsSoundTerm() {}
void gmsStartMusic() {}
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

// ---- fonts and in-race interface ----
// The controls and screens of the race: the split cockpit is an empty
// control, the root screen an empty dialog; layout, chat console and
// progress bar keep nothing to draw.
int32_t gmrSplitCockpitProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self) {
  return _gmStandInClassProc(message, sender, param, userData, self);
}
int32_t gmrScrRoot(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}
int32_t gmrLayoutControl(gmpADDRESS* control, const char*, const char*) { return control ? 1 : 0; }
int32_t gmrChatConsoleSetRect(gmpADDRESS* console, const gmpRECT*) { return console ? 1 : 0; }
int32_t gmrChatConsoleSetup(gmpADDRESS* console, int32_t, fontFONT* font, uint32_t, int32_t, int32_t, uint32_t,
                            float, int32_t) {
  return console && font ? 1 : 0;
}
int32_t gmrProgressSetRange(gmpADDRESS* bar, int32_t, int32_t, int32_t) { return bar ? 1 : 0; }

// ---- sound channels ----
// Goes when the sound manager lands: a channel counts its node's sounds and
// remembers the state last started; nothing is heard.
struct snmCHANNEL {
  int32_t states;
  int32_t current;
};

snmCHANNEL* snmChannelCreate(modOBJECT* node) {
  if (!node || node->kind != MOD_SNDCHANNEL) return nullptr;
  auto* channel = static_cast<snmCHANNEL*>(vekCalloc(1, sizeof(snmCHANNEL)));
  if (!channel) return nullptr;
  for (modOBJECT* s = modGetNextChildEx(node, nullptr, MOD_SOUND); s; s = modGetNextChildEx(node, s, MOD_SOUND))
    ++channel->states;
  channel->current = -1;
  return channel;
}
void snmChannelDelete(snmCHANNEL* channel, int32_t warn) {
  if (!channel && warn) vekWarning("snmChannelDelete: can't delete a null channel");
  vekFree(channel);
}
int32_t snmChannelPlay(snmCHANNEL* channel, int32_t state) {
  if (!channel) return 0;
  channel->current = state >= 0 && state < channel->states ? state : -1;
  return channel->current >= 0 ? 1 : 0;
}
int32_t snmChannelIsPlaying(const snmCHANNEL* channel) { return channel && channel->current >= 0 ? 1 : 0; }
int32_t snmChannelGetNStates(const snmCHANNEL* channel) { return channel ? channel->states : 0; }
int32_t snmChannelGetCurrent(const snmCHANNEL* channel) { return channel ? channel->current : -1; }

// ---- scene script player's interface ----
// Weak: the interface's own definitions replace them when it lands.
#define GM_WEAK __attribute__((weak))
// The network layer: nothing is registered, no message arrives.
GM_WEAK int32_t gmnRegisterMsg(int32_t, uint32_t, gmpADDRESS* address) { return address ? 1 : 0; }
GM_WEAK int32_t gmnUnregisterMsg(gmpADDRESS* address) { return address ? 1 : 0; }
// The cockpit shows nothing (a test may watch its messages); the overlay
// screens and the message box are empty dialogs; the lobby keeps no flags.
namespace {
gmCOCKPITWATCH g_cockpitWatch = nullptr;
}  // namespace
void _gmSetCockpitWatch(gmCOCKPITWATCH watch) { g_cockpitWatch = watch; }
GM_WEAK void gmrCockpitRestartTimer() {}
GM_WEAK void gmrCockpitShowMessage(int32_t player, int32_t message, float seconds, float pause, int32_t mode) {
  if (g_cockpitWatch) g_cockpitWatch(player, message, seconds, pause, mode);
}
#define GM_WEAK_SCREEN(name)                                                                      \
  GM_WEAK int32_t name(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, \
                       gmpADDRESS* self) {                                                        \
    return gmDefDialogProc(message, sender, param, userData, self);                               \
  }
GM_WEAK_SCREEN(gmrInRaceFrameProc)
GM_WEAK_SCREEN(gmrScrFinish)
GM_WEAK_SCREEN(gmrScrNetFinish)
GM_WEAK_SCREEN(gmrScrWinNotice)
#undef GM_WEAK_SCREEN
GM_WEAK gmpDIALOG* gmrMessageBox(gmpDIALOG*, int32_t, int32_t, uint32_t, int32_t) { return nullptr; }
GM_WEAK void gmRaceNet_SetLocalSynced(int32_t) {}
#undef GM_WEAK
