// Stand-ins of the interface (the screens, controls, console, desktop,
// messages panel and cockpit) and of the game's parts that wait for it (the
// start-up picture, the first screen, the profiles' console commands). Each
// answers as the interface does when it has nothing to show; each goes when
// its part of the interface lands.
// Depends on the message framework, the game's fonts and the input layer's
// dialog procedure.
#include "game/gm_local.h"

#include "core/messages/gmp.h"

#include <cstdarg>

// ---- public functions ------------------------------------------------------

// The interface's messages panel (it exists with the interface) and the
// sound channels (none play).
void gmrMessagesPost(gmpADDRESS*, uint32_t, const char*, ...) {}
int32_t gmrMessagesPrintAt(gmpADDRESS*, int32_t, int32_t, const uint32_t*, const char*, ...) { return 0; }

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
    } overlays[] = {{GM_ADR_STATSCENE, GM_STATSCENE_NUMBER},     {GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER},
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

// The profiles' console commands: none yet.
int32_t gmPlayerCreateCommands() { return 1; }

// The desktop's picture (the loading screen's background).
int32_t gmrDesktopSet(gmpADDRESS*, const char*, const char*, uint32_t) { return 1; }

void gmrApplyVideoQuality() {}
int gmrLoadInterface() { return 1; }
void gmrUnloadInterface() {}
void gmStartupPictureDraw(int32_t) {}
void gmStartupPictureFree() {}
void gmShowFirstScreen() {}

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

// The cockpit shows nothing (a test may watch its messages); the overlay
// screens and the message box are empty dialogs.
// Weak: the interface's own definitions replace them when it lands.
#define GM_WEAK __attribute__((weak))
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
#undef GM_WEAK
