// Stand-ins of the interface: the interface table's default entries (the
// screens, controls, cockpit, finish screen and car texts). Each answers as the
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
GM_SCREEN_STANDIN(scrMultiplayer)
GM_SCREEN_STANDIN(scrNetServer)
GM_SCREEN_STANDIN(scrNetClient)
GM_SCREEN_STANDIN(scrLobby)
GM_SCREEN_STANDIN(scrTwoPlayers)
GM_SCREEN_STANDIN(scrNetFinish)
#undef GM_SCREEN_STANDIN
// The interface font is the small text font.
fontFONT* getInterfaceFont() { return gmGetFont(GM_FONT_SMALL); }

// The cockpit and the message console show nothing.
void cockpitRestartTimer() {}
void cockpitShowMessage(int32_t, int32_t, float, float, int32_t) {}
void cockpitSetRaceList(const raceCAR_INFO*, int32_t) {}
void cockpitSetStanding(const raceCAR_INFO*, int32_t) {}
void cockpitShowLapTime(int32_t, float) {}
void cockpitSetWrongWay(int32_t, int32_t) {}
void messageLine(int32_t, const char*) {}

// No race text.
void postRaceText(int32_t, const char*, const char*) {}

// No texts used as formats to check.
void languageChanged(vekSTRTABLE*) {}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmUIStandIns(gmUISERVICES& table) {
  table.scrMultiplayer = scrMultiplayer;
  table.scrNetServer = scrNetServer;
  table.scrNetClient = scrNetClient;
  table.scrLobby = scrLobby;
  table.scrTwoPlayers = scrTwoPlayers;
  table.scrNetFinish = scrNetFinish;
  table.getInterfaceFont = getInterfaceFont;
  table.cockpitRestartTimer = cockpitRestartTimer;
  table.cockpitShowMessage = cockpitShowMessage;
  table.cockpitSetRaceList = cockpitSetRaceList;
  table.cockpitSetStanding = cockpitSetStanding;
  table.cockpitShowLapTime = cockpitShowLapTime;
  table.cockpitSetWrongWay = cockpitSetWrongWay;
  table.messageLine = messageLine;
  table.postRaceText = postRaceText;
  table.languageChanged = languageChanged;
}
