// The interface's handlers of 'G_IF' 0 and of its control classes, installed in the game's class table,
// its entries of the game's interface table and the lobby's of the network table.
// Depends on the game manager's class and interface tables.
#include "ui/ui.h"

#include "game/gm.h"
#include "ui/chat/ui_chat.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/cockpit/ui_gauges.h"
#include "ui/console/ui_console.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/minimap/ui_minimap.h"
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/options/ui_options.h"
#include "ui/race/ui_race.h"
#include "ui/twoplayer/ui_twoplayer.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The table's setter answers nothing.
void progressSetPos(gmpADDRESS* bar, int32_t position) { gmrProgressSetPos(bar, position); }

// The loading screen's frames: each rectangle starts at the screen's top,
// so its line goes along the bottom, under the strip or the track's name.
void drawFrame(const r2dRECT* rect, int32_t color, int32_t thickness) {
  gmrDrawFrame(rect, static_cast<uint32_t>(color), thickness, UI_FRAME_BOTTOM);
}

// The referee names the car and its lap; the record reads local player 0's
// race entry itself.
void profileUpdateBestLap(scnINSTANCE*, float) { gmrProfileUpdateBestLap(); }

// A network race has a finish screen of its own.
void finishSetResults(const raceCAR_INFO* table, int32_t count) {
  const int32_t mode = gmGetGameMode();
  if (gmIsNetMode(mode)) gmrNetFinishSetResults(count, table);
  else gmrFinishSetResults(count, table);
}

// The loading screen and the start-up picture write in the small text font,
// as the chat and the buttons do.
fontFONT* interfaceFont() { return gmGetFont(GM_FONT_SMALL); }

// A race text with the car's name and a text of the caller's (the ghost's
// best lap and its time).
void postRaceText(int32_t textId, const char* name, const char* text) {
  gmrChatPostNamedText(UI_CHAT_KIND_EVENT, textId, name, text);
}

// The referee's developer lines: a row of the messages panel's grid, in
// white from its left edge; the grid shows while "ShowFPS" is on.
void messageLine(int32_t line, const char* text) {
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  gmrMessagesPrintAt(gmpFindAddress(GM_ADR_MESSAGES, GM_MESSAGES_NUMBER), 0, line, kWhite, "%s", text ? text : "");
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrInstall() {
  gmSetClassProc(GM_ADR_INTERFACE, gmrInterfaceProc);
  gmSetClassProc(GM_CLASS_BUTTON, gmrButtonProc);
  gmSetClassProc(GM_CLASS_STATIC, gmrStaticProc);
  gmSetClassProc(GM_CLASS_HEADER, gmrHeaderProc);
  gmSetClassProc(GM_CLASS_PROGRESS, gmrProgressProc);
  gmSetClassProc(GM_CLASS_PREVIEW, gmrAnimPreviewProc);
  gmSetClassProc(GM_CLASS_CHAT, gmrChatConsoleProc);
  gmSetClassProc(GM_CLASS_MSGBOX_BUTTON, gmrMsgBoxButtonProc);
  gmSetClassProc(GM_CLASS_TABLE, gmrTableProc);
  gmSetClassProc(GM_CLASS_SCROLLBAR, gmrVSrollBarProc);
  gmSetClassProc(GM_CLASS_SHOTLIST, gmrShotListProc);
  gmSetClassProc(GM_CLASS_ENUM, gmrEnumProc);
  gmSetClassProc(GM_CLASS_SLIDER, gmrSliderProc);
  gmSetClassProc(GM_CLASS_EDIT, gmrEditProc);
  gmSetClassProc(GM_CLASS_HOTKEY, gmrHotKeyProc);
  gmSetClassProc(GM_CLASS_MINIMAP, gmrMapRacerProc);
  gmSetClassProc(GM_ADR_CONSOLE, gmrConsoleProc);
  gmSetClassProc(GM_ADR_DESKTOP, gmrDesktopProc);
  gmSetClassProc(GM_ADR_MESSAGES, gmrMessagesProc);
  gmSetClassProc(GM_CLASS_COCKPIT, gmrCockpitProc);
  gmUISERVICES services{};
  services.version = GM_UI_VERSION;
  services.loadInterface = gmrLoadInterface;
  services.unloadInterface = gmrUnloadInterface;
  services.applyVideoQuality = gmrApplyVideoQuality;
  services.drawCornerCaption = gmrDrawCornerCaption;
  services.drawFrame = drawFrame;
  services.getInterfaceFont = interfaceFont;
  services.getProgressBar = gmrGetProgressBar;
  services.progressSetPos = progressSetPos;
  services.progressSetRange = gmrProgressSetRange;
  services.menuFrameProc = gmrMenuFrameProc;
  services.inRaceFrameProc = gmrInRaceFrameProc;
  services.scrMainMenu = gmrScrMainMenu;
  services.scrChampionship = gmrScrChampionship;
  services.scrSingleRace = gmrScrSingleRace;
  services.scrTimeTrial = gmrScrTimeTrial;
  services.scrRoot = gmrScrRoot;
  services.scrRaceHud = gmrScrRaceHud;
  services.scrChampionshipWon = gmrScrChampionshipWon;
  services.scrMultiplayer = gmrScrMultiplayer;
  services.scrNetServer = gmrScrNetCreate;
  services.scrNetClient = gmrScrNetJoin;
  services.scrLobby = gmrScrLobby;
  services.scrTwoPlayers = gmrScrTwoPlayers;
  services.scrWinNotice = gmrScrWinNotice;
  services.layoutControl = gmrLayoutControl;
  services.chatConsoleSetRect = gmrChatConsoleSetRect;
  services.chatConsoleSetup = gmrChatConsoleSetup;
  services.chatPost = gmrChatPostRaceText;
  services.postRaceText = postRaceText;
  services.messageBox = gmrMessageBox;
  services.consolePrintf = gmrConsolePrintf;
  services.desktopSet = gmrDesktopSet;
  services.messagesPost = gmrMessagesPost;
  services.messagesPrintAt = gmrMessagesPrintAt;
  services.messageLine = messageLine;
  services.splitCockpitProc = gmrSplitCockpitProc;
  services.cockpitSetGauges = gmrCockpitSetGauges;
  services.cockpitSetOvertaking = gmrCockpitSetOvertaking;
  services.cockpitRestartTimer = gmrCockpitRestartTimer;
  services.cockpitShowMessage = gmrCockpitShowMessage;
  services.cockpitSetRaceList = gmrCockpitSetRaceList;
  services.cockpitSetStanding = gmrCockpitSetStanding;
  services.cockpitShowLapTime = gmrCockpitShowLapTime;
  services.cockpitSetWrongWay = gmrCockpitSetWrongWay;
  services.profileUpdateBestLap = profileUpdateBestLap;
  services.scrFinish = gmrScrFinish;
  services.scrNetFinish = gmrScrNetFinish;
  services.finishSetResults = finishSetResults;
  gmInstallUI(&services);
  gmrSetMainMenu(gmrScrMainMenu);
  gmRaceNet_Install();
}
