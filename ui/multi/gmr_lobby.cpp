// The lobby screen: its header, action (the host's start, a client's
// ready), back, tabs and options; the pages are a file each
// (gmr_lobby_race.cpp, gmr_lobby_carsetup.cpp, gmr_lobby_chat.cpp,
// gmr_lobby_rules.cpp; the map info page is the menus'). The screen forwards
// the lobby's net messages and the host's start to the lobby state and does
// what it answers (lock, unlock, the notices, the start); each page announces
// what the local player changed in the chat once the change rested.
// Depends on the lobby state (ui/lobby/), the network table, the menu frame
// and its pages, the controls, the chat, the car panel, the map info page,
// the car and format texts and the profiles.
#include "ui/multi/ui_multi_lobby.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "services/net/net.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/multi/ui_multi_lobby_local.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/sound/ui_sound.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// ---- shared within the lobby ------------------------------------------------

namespace uilobby {

gmpDIALOG* g_dialog = nullptr;

const char* text(int32_t id) { return vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(id))); }
vekPtrInt literal(const char* s) { return reinterpret_cast<vekPtrInt>(s); }

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* enumOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_ENUM, id); }
int32_t enumValue(gmpDIALOG* d, int32_t id) {
  gmpADDRESS* e = enumOf(d, id);
  return gmrEnumGetValue(e, gmrEnumGetCurrent(e));
}

fontFONT* smallFont() { return gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return gmGetFont(GM_FONT_LARGE); }

// The local player's lobby name, terminated.
void localName(char* out, size_t size) {
  const char* name = gmRaceNet_GetPlayerName(0);
  char copy[GM_RACENET_NAME_SIZE] = "";
  if (name) std::memcpy(copy, name, sizeof copy - 1);
  std::snprintf(out, size, "%s", copy);
}

// A chat line of a language string taking one name ("%s") or one number ("%d").
void postNamed(int32_t id, const char* name) {
  char line[UI_CHAT_TEXT_BUFFER];
  gmrChatPost(0, "%s", gmrFormatText(line, sizeof line, id, "%s", name ? name : ""));
}
void postLocalNamed(int32_t id) {
  char name[kTextMax];
  localName(name, sizeof name);
  postNamed(id, name);
}

// The announcement: posted once every change rested UI_LOBBY_ANNOUNCE_DELAY.
void restartAnnounce(gmpADDRESS* screen) {
  gmpKillTimer(screen, GMR_MAP_ANNOUNCE.number);
  gmpSetTimer(screen, GMR_MAP_ANNOUNCE.number, UI_LOBBY_ANNOUNCE_DELAY, 0, 0, screen, 1);
}

// Every page's chat console and line: the console in its style, the line
// with the local name and the caption after it.
void setUpChat(gmpDIALOG* d, int32_t consoleId, int32_t capacity, int32_t editId, int32_t captionId, float split) {
  gmrChatConsoleSetup(item(d, GM_CLASS_CHAT, consoleId), kChatKinds, smallFont(), kTextFlags, capacity, capacity,
                      UI_CHAT_TOP, kChatLifetime, kChatPanel);
  gmpADDRESS* edit = item(d, GM_CLASS_EDIT, editId);
  char name[kTextMax], caption[kTextMax * 2];
  localName(name, sizeof name);
  std::snprintf(caption, sizeof caption, "%s%s", name, text(captionId));
  gmrEditSetup(edit, literal(caption), smallFont(), split, 0, 0);
  gmrEditSetRefused(edit, text(UI_TEXT_CHAT_REFUSED));
  gmrEditSetMaxLength(edit, UI_LOBBY_CHAT_MAX);
}

void chatLine(gmpADDRESS* edit) {
  char typed[kTextMax] = "";
  if (!gmrEditGetText(edit, typed, sizeof typed) || !typed[0]) return;
  gmrChatPostLocal(0, typed);
  gmrEditSetText(edit, "");
}

// The console re-placed at its laid-out rectangle.
void placeChat(gmpDIALOG* d, int32_t consoleId) {
  gmpADDRESS* chat = item(d, GM_CLASS_CHAT, consoleId);
  gmpRECT r{};
  gmpGetRect(chat, &r);
  gmrChatConsoleSetRect(chat, &r);
}

// A control's caption as its descriptor list names it.
vekPtrInt captionOf(const gmrCTRLDESC* list, int32_t id) {
  for (const gmrCTRLDESC* c = list; c->layout; ++c)
    if (c->id == id) return c->stringId;
  return literal("");
}

// A control made focusable or not (its other flags kept).
void setFocusable(gmpADDRESS* a, bool on) {
  if (!a) return;
  if (on) a->flags = (a->flags | GMPA_TABSTOP) & ~GMPA_NOFOCUS;
  else a->flags = (a->flags & ~GMPA_TABSTOP) | GMPA_NOFOCUS;
}

bool notifiedBy(const gmpADDRESS* sender, uint32_t classId, int32_t id) {
  return sender && sender->classId == classId && static_cast<int32_t>(sender->number) == id;
}

bool layoutFloat(const char* section, const char* key, float* out) {
  return vekCfgGetFloatIfPresent(VEKCFG_SESSION, section, key, out) != 0;
}
bool layoutInt(const char* section, const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, section, key, out) != 0;
}

bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

}  // namespace uilobby

using namespace uilobby;

// ---- state -----------------------------------------------------------------

namespace {

constexpr gmrPAGEPROC kPages[UI_LOBBY_TABS] = {gmrPageLobbyRace, gmrPageMapInfo, gmrPageLobbyCarSetup,
                                               gmrPageLobbyChat, gmrPageLobbyCarRestr};
constexpr int32_t kTabCaptions[UI_LOBBY_TABS] = {UI_TEXT_TAB_RACE_SETUP, UI_TEXT_TAB_MAP_INFO,
                                                 UI_TEXT_LOBBY_TAB[0], UI_TEXT_LOBBY_TAB[1], UI_TEXT_LOBBY_TAB[2]};
constexpr int32_t kLogLevel = 7;
constexpr int32_t kStartSound = 5;

gmrPAGES g_pages{kPages, UI_LOBBY_TABS, UI_LOBBY_TAB_RACE, 0};

// ---- internal functions ----------------------------------------------------

bool isTab(int32_t id) { return id >= UI_LOBBY_TAB_RACE && id < UI_LOBBY_TAB_RACE + UI_LOBBY_TABS; }

gmpADDRESS* actionButton(gmpDIALOG* d) { return item(d, GM_CLASS_BUTTON, UI_LOBBY_ACTION); }

int32_t init(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  if (!d) return 0;
  g_dialog = d;
  gmrScreenHeader(d, UI_TEXT_LOBBY_TITLE, UI_LOBBY_HEADER,
                  gmIsNetHost() ? UI_DEFAULT_ACTION_CAPTION : UI_TEXT_LOBBY_READY, UI_LOBBY_ACTION,
                  UI_TEXT_LOBBY_BACK, UI_LOBBY_BACK);
  for (int32_t i = 0; i < UI_LOBBY_TABS; ++i)
    gmrAddMenuButton(d, i, kTabCaptions[i], UI_LOBBY_TAB_RACE + i, 1, 0, 1);
  gmrAddMenuButton(d, UI_LOBBY_OPTIONS_SLOT, UI_TEXT_LOBBY_OPTIONS, UI_LOBBY_OPTIONS, 1, 0, 0);
  if (gmRaceNet_RegisterLobbyMsgs(self)) vekLogPrintf(kLogLevel, "JOIN,SETA: registered\n");
  else vekError("Lobby: the lobby's net messages cannot be registered");
  gmRaceNet_ResetFlags();
  gmrChatHistoryClear();
  g_pages = gmrPAGES{kPages, UI_LOBBY_TABS, UI_LOBBY_TAB_RACE, 0};
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, userData, self);
}

void term(vekPtrInt userData, gmpADDRESS* self) {
  if (isTab(g_pages.current)) gmrPagesProc(&g_pages, GMP_TERM_DIALOG, nullptr, 0, userData, self);
  g_pages.current = 0;
  gmNet().gmnUnregisterMsg(self);
  gmRaceNet_WriteLocalSettings(gmPlayerGetCurrent());
  if (gmIsNetHost()) gmRaceNet_WriteSettings();
  g_dialog = nullptr;
}

// The session is left (confirmed, or ended by the host): the local player
// undone, the host's settings kept, back to the screen below.
void leave(gmpDIALOG* d) {
  gmRaceNet_LeaveSession();
  gmpPopDialog(d, 1, 1, 1);
}

void sessionEnded(gmpDIALOG* d, const int32_t* reason) {
  for (gmpDIALOG* top = gmpGetTopDialog(); top && top != d && !(top->pushFlags & GMPD_STOPCLOSE);
       top = gmpGetTopDialog())
    if (!gmpPopDialog(top, 1, 1, 1)) break;
  const int32_t why = reason ? *reason : 0;
  const int32_t notice = why == NET_TERM_HOST       ? UI_TEXT_LOBBY_ENDED_BY_HOST
                         : why == NET_TERM_CONNLOST ? UI_TEXT_LOBBY_ENDED_CONN_LOST
                         : why == NET_TERM_KILLED   ? UI_TEXT_LOBBY_ENDED_REMOVED
                                                    : UI_TEXT_LOBBY_ENDED;
  gmrMessageBox(d, notice, UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
}

// A client's car no longer allowed by the host: not ready any more, and
// back on the race page.
void sessionData(gmpDIALOG* d, gmpADDRESS* self) {
  if (!gmIsNetClient() || gmRaceNet_CheckCars(0)) return;
  if (gmRaceNet_IsPlayerReady(0)) {
    gmRaceNet_SetLocalReady(0);
    gmpSend(self, GMP_NOTIFY, 0, gmrFindMenuButton(d, 0));
  }
  gmRaceNet_CancelLockWait();
}

void playerNotice(const gmRaceNet_PLAYER* p, bool left) {
  if (!gmIsNetHost() || !p) return;
  char name[GM_RACENET_NAME_SIZE];
  std::memcpy(name, p->name, sizeof name);
  name[sizeof name - 1] = '\0';
  postNamed(!left                            ? UI_TEXT_LOBBY_JOINED
            : (p->flags & GM_RACENET_KICKED) ? UI_TEXT_LOBBY_KICKED
                                             : UI_TEXT_PLAYER_LEFT,
            name);
}

// What the lobby answered: its notices, the lock, the start.
void act(gmpDIALOG* d, const gmRaceNet_ANSWER& a) {
  switch (a.action) {
    case GM_RACENET_DO_LOCK: gmpBroadcast(GMR_NET_LOCK, nullptr, 0); return;
    case GM_RACENET_DO_UNLOCK: gmpBroadcast(GMR_NET_UNLOCK, nullptr, 0); return;
    case GM_RACENET_DO_START: gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_ACTION); return;
    case GM_RACENET_REFUSED: vekLogPrintf(kLogLevel, "Lobby: a lobby message refused: %s\n", a.reason); return;
    case GM_RACENET_ONE_PLAYER: gmrMessageBox(d, UI_TEXT_LOBBY_ALONE, UI_TEXT_OK, 0, UI_TEXT_LOBBY_ALONE); return;
    case GM_RACENET_NOT_ALLOWED:
      gmrMessageBox(d, UI_TEXT_LOBBY_NOT_READY, UI_TEXT_OK, 0, UI_TEXT_LOBBY_NOT_READY);
      return;
    case GM_RACENET_NUMBERS_SENT: setFocusable(actionButton(d), false); return;
    default: return;
  }
}

void onAction(gmpDIALOG* d, gmpADDRESS* self) {
  if (gmIsNetHost()) {
    gmRaceNet_ANSWER a{};
    gmRaceNet_HostStart(&a);
    act(d, a);
    return;
  }
  if (!gmRaceNet_CheckCars(0)) {
    gmrMessageBox(d, UI_TEXT_LOBBY_CAR_REFUSED, UI_TEXT_OK, 0, UI_TEXT_LOBBY_CAR_REFUSED);
    return;
  }
  if (!gmRaceNet_IsPlayerReady(0)) postLocalNamed(UI_TEXT_LOBBY_IS_READY);
  gmRaceNet_SetLocalReady(1);
  if (g_pages.current != UI_LOBBY_TAB_RACE) gmpSend(self, GMP_NOTIFY, 0, gmrFindMenuButton(d, 0));
}

// Buttons; true when the screen took the notification.
bool onButton(gmpDIALOG* d, gmpADDRESS* sender, gmpADDRESS* self) {
  if (!sender || sender->classId != GM_CLASS_BUTTON) return false;
  const auto id = static_cast<int32_t>(sender->number);
  switch (id) {
    case UI_LOBBY_ACTION: onAction(d, self); return true;
    case UI_LOBBY_BACK: gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); return true;
    case UI_LOBBY_OPTIONS: gmrOpenAfterFade(d, gmrScrOptions); return true;
    default: break;
  }
  if (!isTab(id)) return false;
  if (id != g_pages.current && isTab(g_pages.current)) {
    // The host's changes are told at once when the page goes.
    if (gmIsNetHost()) gmpSend(self, GMR_MAP_ANNOUNCE, nullptr, self);
    gmrFadeThen(d, UI_FADE_TIME, GMR_PAGE_FADE_OUT, {GMR_SWITCH_PAGE, id});
  }
  return true;
}

void onLobbyMessage(gmpDIALOG* d, vekPtrInt param) {
  gmRaceNet_ANSWER a{};
  gmRaceNet_OnLobbyMessage(GMR_NET_LOBBY.read(param), &a);
  act(d, a);
}

void lock(gmpDIALOG* d) {
  gmpDlgLock(d);
  gmRaceNet_SetLocalLocked();
}

void unlock(gmpDIALOG* d) {
  gmRaceNet_ClearLocalLocked();
  gmpDlgUnlock(d);
}

void start() {
  play(kStartSound, UI_LOBBY_ACTION);
  g_pages.current = 0;
  gmRaceNet_StartRace();
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrLobby(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, userData, self);
    case GMP_TERM_DIALOG: term(userData, self); return 1;
    case GMP_TIMER:
      if (gmIsNetHost() && gmRaceNet_IsWaitingLocks()) {
        gmRaceNet_ANSWER a{};
        gmRaceNet_HostPoll(&a);
        act(d, a);
      }
      break;
    case GMP_NOTIFY:
      if (onButton(d, sender, self)) return 1;
      break;
    case GMR_FADE_OUT: gmpSend(self, GMR_PAGE_FADE_OUT, nullptr, self); break;
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    case GMR_CLOSE_SCREEN:
      gmrMessageBox(d, UI_TEXT_LOBBY_LEAVE, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO, GMR_CLOSE_SCREEN.number);
      return 0;
    case GMR_MSGBOX_RESULT:
      if (const int32_t* r = GMR_MSGBOX_RESULT.read(param);
          r && (*r == static_cast<int32_t>(GMR_CLOSE_SCREEN.number) || *r == UI_TEXT_INRACE_QUIT)) {
        leave(d);
        return 0;
      }
      break;
    case GMR_ACTION: start(); return 0;
    case GMR_SWITCH_PAGE: gmrPagesProc(&g_pages, message, sender, param, userData, self); return 1;
    case GMR_NET_SESSION_DATA: sessionData(d, self); break;
    case GMR_NET_SESSION: sessionEnded(d, GMR_NET_SESSION.read(param)); return 1;
    case GMR_NET_PLAYER_JOINED: playerNotice(GMR_NET_PLAYER_JOINED.read(param), false); break;
    case GMR_NET_PLAYER_LEFT: playerNotice(GMR_NET_PLAYER_LEFT.read(param), true); break;
    case GMR_NET_LOBBY: onLobbyMessage(d, param); return 1;
    case GMR_NET_LOCK: lock(d); break;
    case GMR_NET_UNLOCK: unlock(d); break;
    default: break;
  }
  gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}

int32_t gmrLobbyCurrentPage() { return g_dialog ? g_pages.current : 0; }
