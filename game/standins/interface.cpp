// Stand-ins of the interface: the interface table's default entries (the
// screens, controls, cockpit, finish screen and car texts), and the game's
// part that waits for it (the start-up picture). Each answers as the
// interface does when it has nothing to show; each goes when its part of the
// interface lands.
// Depends on the message framework, the game's fonts, the texture manager
// and the input layer's dialog procedure.
#include "game/gm_local.h"

#include "core/messages/gmp.h"
#include "engine/sscn/sscn.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Screens: empty dialogs.
// One function each: callers tell the screens apart by their procedure.
#define GM_SCREEN_STANDIN(name)                                                                               \
  int32_t name(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) { \
    return gmDefDialogProc(message, sender, param, userData, self);                                           \
  }
GM_SCREEN_STANDIN(scrSingleRace)
GM_SCREEN_STANDIN(scrTimeTrial)
GM_SCREEN_STANDIN(scrChampionship)
GM_SCREEN_STANDIN(scrChampionshipWon)
GM_SCREEN_STANDIN(scrMultiplayer)
GM_SCREEN_STANDIN(scrNetServer)
GM_SCREEN_STANDIN(scrNetClient)
GM_SCREEN_STANDIN(scrLobby)
GM_SCREEN_STANDIN(scrTwoPlayers)
GM_SCREEN_STANDIN(scrFinish)
GM_SCREEN_STANDIN(scrNetFinish)
GM_SCREEN_STANDIN(scrWinNotice)
#undef GM_SCREEN_STANDIN
int32_t scrRoot(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmpDefDialogProc(message, sender, param, userData, self);
}
// The race HUD holds the race's overlays: the static scene renderer that
// draws the map, the cockpits, the mini-maps and the chat console; opening,
// it announces the race unpaused, which puts the input into race mode.
int32_t scrRaceHud(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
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
// The split cockpit is an empty control.
int32_t splitCockpitProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  return _gmStandInClassProc(message, sender, param, userData, self);
}

// Frames show nothing; the interface font is the small text font; no
// message box opens.
void drawFrame(const r2dRECT*, int32_t, int32_t) {}
fontFONT* getInterfaceFont() { return gmGetFont(GM_FONT_SMALL); }

// The cockpit, the finish screen, the profile's best lap and the message
// console show nothing.
void cockpitSetGauges(int32_t, float, float, float, float) {}
void cockpitSetOvertaking(int32_t, float) {}
void finishSetResults(const raceCAR_INFO*, int32_t) {}
void profileUpdateBestLap(scnINSTANCE*, float) {}
void messageLine(int32_t, const char*) {}

// No race text.
void postRaceText(int32_t, const char*, const char*) {}

// No texts used as formats to check.
void languageChanged(vekSTRTABLE*) {}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmUIStandIns(gmUISERVICES& table) {
  table.scrSingleRace = scrSingleRace;
  table.scrTimeTrial = scrTimeTrial;
  table.scrChampionship = scrChampionship;
  table.scrChampionshipWon = scrChampionshipWon;
  table.scrMultiplayer = scrMultiplayer;
  table.scrNetServer = scrNetServer;
  table.scrNetClient = scrNetClient;
  table.scrLobby = scrLobby;
  table.scrTwoPlayers = scrTwoPlayers;
  table.scrRoot = scrRoot;
  table.scrRaceHud = scrRaceHud;
  table.scrFinish = scrFinish;
  table.scrNetFinish = scrNetFinish;
  table.scrWinNotice = scrWinNotice;
  table.splitCockpitProc = splitCockpitProc;
  table.drawFrame = drawFrame;
  table.getInterfaceFont = getInterfaceFont;
  table.cockpitSetGauges = cockpitSetGauges;
  table.cockpitSetOvertaking = cockpitSetOvertaking;
  table.finishSetResults = finishSetResults;
  table.profileUpdateBestLap = profileUpdateBestLap;
  table.messageLine = messageLine;
  table.postRaceText = postRaceText;
  table.languageChanged = languageChanged;
}

// The start-up picture: none yet.
void gmStartupPictureDraw(int32_t) {}
void gmStartupPictureFree() {}
