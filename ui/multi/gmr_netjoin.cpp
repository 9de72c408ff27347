// The network join screen: the search for sessions and the list of those
// found (their ageing, the table's rows and sort), the chosen session's
// information page, the connect through the network layer and the lobby
// screen after it.
// Depends on the user settings, the player profiles, the lobby state (its
// local player and its session block reader), the network table's search
// and connect calls, the network library's found sessions, the track texts,
// the menu frame and its pages, the controls and the language's formats.
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "services/net/net.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/texts/ui_texts.h"

#include <strings.h>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace uimulti;

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kDim = 0xD0D0D0;
constexpr uint32_t kHeadFirst = FONT_VCENTER | FONT_PROPORTIONAL;
constexpr uint32_t kHeadOther = FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kCellFirst = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kCellOther = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
constexpr float kDefaultRow = 0.15f, kDefaultWidth = 0.2f, kScrollWidth = 0.03f;
constexpr int32_t kOneControl = 1;
constexpr int32_t kTextMax = 128;

// Page i belongs to the tab button that init adds in slot i with the id UI_NETJOIN_TAB_OPTS + i,
// so this order, the tab ids and UI_TEXT_NETJOIN_TAB have to stay in step.
constexpr gmrPAGEPROC kPages[UI_NETJOIN_TABS] = {gmrPageNetJoinOpts, gmrPageNetPlayerInfo, gmrPageNetServerInfo};

// The screen and its pages share this one state. Entries 0 to count - 1 are live and are found by
// their session pointer. The table's rows carry that pointer rather than an index, because an
// index shifts whenever age() takes an entry out.
struct Join {
  gmrSESSIONINFO list[UI_NETJOIN_SESSIONS];
  int32_t count = 0;
  int32_t selected = -1;  // an index of the list; at or past the count: none
  // One key bit, with UI_NETJOIN_SORT_REVERSE possibly added; refresh hands its address to the
  // table's sort as the parameter of compareRows.
  int32_t sort = UI_NETJOIN_SORT_NAME;
  // Read from the layout by layOutTable and used by refresh for the rows it adds later.
  float rowHeight = kDefaultRow;
};
Join g;
// Rebuilt by init at each opening, so the screen starts on the options page. Its current page
// decides who ages the list and whether Enter may join.
gmrPAGES g_pages{kPages, UI_NETJOIN_TABS, UI_NETJOIN_TAB_OPTS, 0};

// ---- internal functions: the list ----------------------------------------------

gmrSESSIONINFO* selectedEntry() { return g.selected >= 0 && g.selected < g.count ? &g.list[g.selected] : nullptr; }

// A linear search that gives -1 for a session not in the list. Null gives -1 as well, since
// gmrNetJoinUpdate enters no null session; refresh and the table's notice rely on this when no row
// is chosen.
int32_t indexOf(const netSESSION* session) {
  for (int32_t i = 0; i < g.count; ++i)
    if (g.list[i].session == session) return i;
  return -1;
}

// The entries themselves stay as they are: the count alone makes them dead, and gmrNetJoinUpdate
// resets a slot before using it again.
void clearList() {
  g.count = 0;
  g.selected = -1;
}

// Every entry a frame older; one past its age leaves the list and the
// selection follows its entry. Whether a shown entry (not started) left.
bool age(float seconds) {
  bool shownGone = false;
  // No step in the loop head: after a removal the next entry has slid into place i and must be
  // looked at too, so i moves on only past an entry that stays.
  for (int32_t i = 0; i < g.count;) {
    g.list[i].age += seconds;
    if (!(g.list[i].age > UI_NETJOIN_SESSION_AGE)) {
      ++i;
      continue;
    }
    // A started session has no row, so its leaving alone asks for no refresh of the table.
    shownGone = shownGone || !g.list[i].started;
    for (int32_t j = i + 1; j < g.count; ++j) g.list[j - 1] = g.list[j];
    --g.count;
    // With entry 3 selected, the removal of entry 1 makes the selection 2, that of entry 3 makes
    // it -1, and that of entry 4 leaves it at 3.
    if (g.selected == i) g.selected = -1;
    else if (g.selected > i) --g.selected;
  }
  return shownGone;
}

// ---- internal functions: the options page's table ------------------------------

gmpADDRESS* tableOf(gmpDIALOG* d) { return item(d, GM_CLASS_TABLE, UI_NETJOIN_TABLE); }

// The table sorts by row data, which are session pointers, so both are looked up in the list
// first. A session no longer listed becomes null, which gmrNetSessionCompare puts last.
int32_t compareRows(void* a, void* b, void* parameter) {
  const int32_t ia = indexOf(static_cast<netSESSION*>(a)), ib = indexOf(static_cast<netSESSION*>(b));
  return gmrNetSessionCompare(ia >= 0 ? &g.list[ia] : nullptr, ib >= 0 ? &g.list[ib] : nullptr,
                              *static_cast<const int32_t*>(parameter));
}

void fillRow(gmpADDRESS* table, int32_t row, const gmrSESSIONINFO& e) {
  fontFONT* font = gmGetFont(GM_FONT_SMALL);
  // Starts empty, so the cell is blank if the lookup writes no name.
  char track[GM_TRACK_NAME_MAX] = "";
  gmGetTrackInfo(e.track, track, nullptr, nullptr, nullptr, nullptr);
  // Names come from other machines: only ever an argument.
  gmrTableSetCellText(table, row, 0, font, kCellFirst, kWhite, 0, "%s", e.name);
  gmrTableSetCellText(table, row, 1, font, kCellOther, kWhite, 0, "%s", track);
  gmrTableSetCellText(table, row, 2, font, kCellOther, kWhite, 0, "%d/%d", static_cast<int>(e.players),
                      static_cast<int>(e.maxPlayers));
  gmrTableSetCellText(table, row, 3, font, kCellOther, kWhite, 0, "%d", static_cast<int>(e.laps));
  gmrTableSetCellText(table, row, 4, font, kCellOther, kWhite, 0, "%d", static_cast<int>(e.latency));
}

// The shown entries (not started, joinable) as rows in list order, the
// selection kept on its session when it is still shown, then sorted.
void refresh(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  if (!table) return;
  // The session is taken before the table is cleared, because the selection is read back from the
  // new rows further down.
  const gmrSESSIONINFO* before = selectedEntry();
  netSESSION* remembered = before ? before->session : nullptr;
  gmrTableClear(table);
  for (int32_t i = 0; i < g.count; ++i) {
    const gmrSESSIONINFO& e = g.list[i];
    if (e.started || !gmrNetSessionJoinable(&e)) continue;
    // The result less one serves as the new row's index; a result of 0 or less ends the filling
    // with the rows made so far.
    const int32_t row = gmrTableAddRow(table, g.rowHeight, e.session) - 1;
    if (row < 0) break;
    fillRow(table, row, e);
  }
  const int32_t row = remembered ? gmrTableFindRow(table, remembered) : -1;
  if (row >= 0) gmrTableSetSel(table, row);
  // The selection becomes what the table really has chosen, or -1 when the remembered session lost
  // its row and no other is chosen. It is an index of the list, not a row, so the sort that
  // follows does not upset it.
  g.selected = indexOf(static_cast<netSESSION*>(gmrTableGetSelData(table)));
  gmrTableSort(table, compareRows, &g.sort);
  // The bar may be missing, as createOpts goes on without it.
  if (item(d, GM_CLASS_SCROLLBAR, UI_NETJOIN_SCROLL)) gmrTableSyncScrollBar(table);
}

bool layoutFloat(const char* key, float* out) {
  return vekCfgGetFloatIfPresent(VEKCFG_SESSION, UI_NETJOIN_SECTION, key, out) != 0;
}

// The table's rows and columns from the section's keys; the widths must
// leave the rest of the table (0..1) to nothing.
bool layOutTable(gmpADDRESS* table) {
  float header = kDefaultRow, widths[UI_NETJOIN_COLUMNS], sum = 0.0f;
  g.rowHeight = kDefaultRow;
  // A missing key fails the whole page; the defaults set above do not stand in for it.
  if (!layoutFloat(UI_KEY_TABLE_HEADER_HEIGHT, &header) || !layoutFloat(UI_KEY_TABLE_ITEM_HEIGHT, &g.rowHeight))
    return false;
  for (int32_t i = 0; i < UI_NETJOIN_COLUMNS; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, UI_KEY_TABLE_WIDTH, static_cast<int>(i));
    widths[i] = kDefaultWidth;
    if (!layoutFloat(key, &widths[i])) return false;
    sum += widths[i];
  }
  const float rest = 1.0f - sum;
  // Widths that add up to 0.9 leave 0.1 and pass; a sum of 1.1 leaves -0.1 and is refused. Written
  // as a negated range, the test also refuses a sum that is not a number.
  if (!(rest >= 0.0f && rest <= 1.0f)) return false;
  return gmrTableSetColumnWidths(table, widths) && gmrTableSetHeaderHeight(table, header) &&
         gmrTableSetRowHeights(table, g.rowHeight);
}

bool createTable(gmpDIALOG* d) {
  gmpADDRESS* table = tableOf(d);
  // These widths, like the header height below, serve until layOutTable puts the layout's values
  // in their place.
  const float widths[UI_NETJOIN_COLUMNS] = {kDefaultWidth, kDefaultWidth, kDefaultWidth, kDefaultWidth,
                                            kDefaultWidth};
  // The chosen row marked: Enter joins it.
  if (!gmrTableInit(table, nullptr, UI_NETJOIN_COLUMNS, widths, UI_TABLE_HEADER_LINE, UI_TABLE_ROW_MARKS) ||
      !gmrTableCreateHeader(table, kDefaultRow, nullptr))
    return false;
  // The heads are given as text ids carried in a pointer, which vekConvertPtr turns into the
  // string to show. The first column's head is not centred, the others are.
  for (int32_t c = 0; c < UI_NETJOIN_COLUMNS; ++c)
    gmrTableSetHeaderText(
        table, c, gmGetFont(GM_FONT_LARGE), c == 0 ? kHeadFirst : kHeadOther, kWhite, "%s",
        vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(UI_TEXT_NETJOIN_HEAD[c]))));
  return true;
}

// Makes the controls first and lays them out last, since the layout needs them all to exist. On
// false, part of the page may already be there, and the caller clears it away with destroyOpts.
bool createOpts(gmpDIALOG* d) {
  // An entry without a layout name ends the descriptor table.
  for (const gmrCTRLDESC* c = gmrDescNetJoinOpts; c->layout; ++c) {
    if (!gmrCreateControl(d, c, UI_ITEM_FOCUSABLE)) return false;
    gmpADDRESS* a = item(d, c->classId, c->id);
    switch (c->id) {
      case UI_NETJOIN_SERVER:
        setUpEdit(a, *c, kLongField, 0);
        gmrEditSetPlaceholder(a, UI_TEXT_NET_SERVER_HINT);
        break;
      case UI_NETJOIN_PROVIDER: setUpEdit(a, *c, kLongField, 1); break;
      case UI_NETJOIN_PORT:
        setUpEdit(a, *c, UI_NET_PORT_DIGITS, 0);
        setUpPort(a);
        break;
      case UI_NETJOIN_TABLE:
        if (!createTable(d)) return false;
        break;
      // A control added to the descriptor table needs a case above, or the page fails to open.
      default: return false;
    }
  }
  // These two buttons and the scroll bar are not in the descriptor table, so destroyOpts has to
  // remove them by name.
  gmrAddMenuButton(d, UI_NETJOIN_SORT_SLOT, gmrNetSessionSortCaption(g.sort), UI_NETJOIN_SORT, 1, 0, 0);
  gmrAddMenuButton(d, UI_NETJOIN_SEARCH_SLOT, UI_TEXT_NETJOIN_SEARCH, UI_NETJOIN_SEARCH, 1, 0, 0);
  if (!gmrLayoutControls(d, gmrDescNetJoinOpts, UI_NETJOIN_SECTION) || !layOutTable(tableOf(d))) return false;
  // The list works without its bar, so this failure is only logged, and later users of the bar
  // check that it exists.
  if (!gmrTableAttachScrollBar(tableOf(d), UI_NETJOIN_SCROLL, kScrollWidth))
    vekWarning("Network join: the sessions' scroll bar was not made");
  return true;
}

// Also clears up after a createOpts that stopped halfway, which is why the scroll bar and the two
// buttons are looked for before they are destroyed.
void destroyOpts(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescNetJoinOpts);
  for (const auto& [classId, id] :
       {std::pair{GM_CLASS_SCROLLBAR, UI_NETJOIN_SCROLL}, std::pair{GM_CLASS_BUTTON, UI_NETJOIN_SORT},
        std::pair{GM_CLASS_BUTTON, UI_NETJOIN_SEARCH}})
    if (item(d, classId, id)) gmpDestroyAddress(classId, id);
}

void storeOpts(gmpDIALOG* d) {
  // Without its fields the page has nothing to store, and going on would put empty text over the
  // saved settings.
  if (!item(d, GM_CLASS_EDIT, UI_NETJOIN_SERVER)) return;
  char server[kTextMax];
  editText(d, UI_NETJOIN_SERVER, server, sizeof server);
  setSettingText(UI_NET_SECTION, UI_NET_SERVER_NAME, server);
  storePort(d, UI_NETJOIN_PORT);
}

// The page stored, the list emptied, a new search from the settings; a
// refused port searches nothing.
void search(gmpDIALOG* d) {
  char typed[16];
  editText(d, UI_NETJOIN_PORT, typed, sizeof typed);
  // A negative value marks a port that is refused. The page is still stored and the list emptied
  // in that case; just the search is left out.
  const bool port = gmrNetPortValue(typed) >= 0;
  storeOpts(d);
  // List, rows and scroll bar are emptied together, before the new search starts, so that no row
  // is left pointing to a session the list no longer has.
  clearList();
  gmrTableClear(tableOf(d));
  if (item(d, GM_CLASS_SCROLLBAR, UI_NETJOIN_SCROLL)) gmrTableSyncScrollBar(tableOf(d));
  if (!port) return;
  if (!gmNet().gmnFindSessions()) vekWarning("Network join: the search for sessions did not start");
}

void fadeButton(gmpDIALOG* d, int32_t id, bool in) {
  const int32_t one = kOneControl;
  if (gmpADDRESS* button = item(d, GM_CLASS_BUTTON, id))
    gmpSend(button, in ? GMR_FADE_IN : GMR_FADE_OUT, &one, nullptr);
}

// The second half of a press on the sort button: the page's notice faded the button out and asked
// for GMR_SORT_NEXT after the fade. The caption is therefore changed while the button is faded
// out, and then it fades back in.
void nextSort(gmpDIALOG* d) {
  g.sort = gmrNetSessionNextSort(g.sort);
  refresh(d);
  if (gmpADDRESS* button = item(d, GM_CLASS_BUTTON, UI_NETJOIN_SORT))
    gmrButtonSetCaption(button, gmrNetSessionSortCaption(g.sort));
  fadeButton(d, UI_NETJOIN_SORT, true);
}

void setFocusable(gmpDIALOG* d, gmpADDRESS* a, bool on) {
  if (a) gmpDlgSetTabStop(d, a, on ? 1 : 0);
}

// Ages the list while the options page is current; the screen's own timer case does it for the
// other pages. The rows are rebuilt only when an entry that was not started has left.
void optsTimer(gmpDIALOG* d) {
  if (age(gmpElapsedTime)) refresh(d);
  setFocusable(d, gmrFindActionButton(d), g.count > 0);
  // Menu button 2 is the server page's tab, which can take the focus only while a row is chosen,
  // as that page shows the chosen session.
  setFocusable(d, gmrFindMenuButton(d, 2), g.count > 0 && gmrTableGetSel(tableOf(d)) >= 0);
}

// Must run before search, which stores the fields into the settings: with the fields still empty,
// the saved server name would be lost.
void fillOpts(gmpDIALOG* d) {
  char text[kTextMax];
  providerName(text, sizeof text);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETJOIN_PROVIDER), text);
  settingText(UI_NET_SECTION, UI_NET_SERVER_NAME, text, sizeof text);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_NETJOIN_SERVER), text);
  showPort(item(d, GM_CLASS_EDIT, UI_NETJOIN_PORT));
  refresh(d);
}

// ---- internal functions: the server information page ---------------------------

void fillCarItems(gmpADDRESS* field) {
  // Adding again would double the items. The field can be empty again later, because showServer
  // clears it when no session is chosen.
  if (gmrEnumGetCount(field) > 0) return;
  for (int32_t id : UI_TEXT_NETJOIN_CAR_ITEM) gmrEnumAddItem(field, id, id);
}

// Runs when the page is made and again on its timer, so the fields follow new announcements and go
// blank once the chosen session ages out of the list.
void showServer(gmpDIALOG* d) {
  const gmrSESSIONINFO* e = selectedEntry();
  setFocusable(d, gmrFindActionButton(d), e != nullptr);
  const auto edit = [d](int32_t id) { return item(d, GM_CLASS_EDIT, id); };
  if (!e) {
    for (const gmrCTRLDESC* c = gmrDescNetJoinServInfo; c->layout; ++c)
      if (c->classId == GM_CLASS_EDIT) gmrEditSetText(edit(c->id), "");
    for (int32_t i = 0; i < UI_NETJOIN_CARS; ++i) gmrEnumClear(item(d, GM_CLASS_ENUM, UI_NETJOIN_CAR1 + i));
    return;
  }
  char text[kTextMax];
  gmrEditSetText(edit(UI_NETJOIN_SERVER_NAME), e->name);
  std::snprintf(text, sizeof text, "%i", static_cast<int>(e->players));
  gmrEditSetText(edit(UI_NETJOIN_PLAYERS), text);
  std::snprintf(text, sizeof text, "%i", static_cast<int>(e->maxPlayers));
  gmrEditSetText(edit(UI_NETJOIN_MAX_PLAYERS), text);
  std::snprintf(text, sizeof text, "%i", static_cast<int>(e->laps));
  gmrEditSetText(edit(UI_NETJOIN_LAPS), text);
  char track[GM_TRACK_NAME_MAX] = "";
  gmGetTrackInfo(e->track, track, nullptr, nullptr, nullptr, nullptr);
  gmrEditSetText(edit(UI_NETJOIN_TRACK), track);
  for (int32_t i = 0; i < UI_NETJOIN_CARS; ++i) {
    gmpADDRESS* field = item(d, GM_CLASS_ENUM, UI_NETJOIN_CAR1 + i);
    fillCarItems(field);
    // Item 0 stands for a car that is not enabled, and the upgrade levels follow it: enabled with
    // maxUpgrade 2 picks item 3, and not enabled picks item 0 whatever the level.
    gmrEnumSetCurrent(field, e->cars[i].enabled ? e->cars[i].maxUpgrade + 1 : 0, 0);
  }
  gmrFormatText(text, sizeof text, UI_TEXT_NETJOIN_LATENCY, "%d", static_cast<int>(e->latency));
  gmrEditSetText(edit(UI_NETJOIN_LAG), text);
}

bool createServer(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescNetJoinServInfo; c->layout; ++c) {
    // Captions are just shown, the car fields cannot take the focus, and the remaining edit fields
    // can.
    const uint32_t flags = c->classId == GM_CLASS_STATIC ? UI_ITEM_SHOWN
                           : c->classId == GM_CLASS_ENUM ? UI_ITEM_NOFOCUS
                                                         : UI_ITEM_FOCUSABLE;
    if (!gmrCreateControl(d, c, flags)) return false;
    gmpADDRESS* a = item(d, c->classId, c->id);
    if (c->classId == GM_CLASS_EDIT) setUpEdit(a, *c, kLongField, 1);
    else if (c->classId == GM_CLASS_ENUM) {
      setUpEnum(a, *c);
      fillCarItems(a);
    } else gmrStaticSetStyle(a, gmGetFont(GM_FONT_LARGE), FONT_PROPORTIONAL, kDim, 0);
  }
  // The layout comes last because it places controls that must already exist; when it fails, the
  // caller destroys them.
  return gmrLayoutControls(d, gmrDescNetJoinServInfo, UI_NETJOIN_SERVER_SECTION) != 0;
}

// ---- internal functions: the screen ----------------------------------------------

void message(gmpDIALOG* d, int32_t textId, int32_t button, int32_t result) {
  // The result comes back to the screen in GMR_MSGBOX_RESULT, where UI_NETJOIN_CANCEL_RESULT calls
  // off the connect and the plain notice's value does nothing more.
  gmrMessageBox(d, textId, button, 0, result);
}

// The chosen session joined: too slow a session is refused here; else the
// local player made and the connect asked, its notice shown while it runs.
// A game joins one session at a time: while a connect runs (or a session
// is had) another join does nothing.
void join(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  if (netSessionGetActive()) return;
  // Text typed on the options page goes into the settings first, so it is kept even if the join
  // stops at one of the checks below.
  gmrPagesProc(&g_pages, GMR_STORE_PAGE, nullptr, 0, userData, self);
  const gmrSESSIONINFO* e = selectedEntry();
  if (!e) return;
  if (!gmrNetSessionJoinable(e)) {
    message(d, UI_TEXT_NETJOIN_TOO_SLOW, UI_TEXT_OK, UI_NETJOIN_NOTICE_RESULT);
    return;
  }
  // The local player is made from the current profile, so without a profile there is nobody to
  // join as.
  gmPLAYER* profile = gmPlayerGetCurrent();
  if (!profile || !gmRaceNet_InitLocalPlayer(profile)) {
    message(d, UI_TEXT_NETJOIN_REFUSED, UI_TEXT_OK, UI_NETJOIN_NOTICE_RESULT);
    return;
  }
  gmRaceNet_PublishLocalPlayer();
  // Success here means only that the connect is under way; its outcome arrives later as
  // GMR_NET_CONNECTED. Until then the notice offers a button that cancels it.
  if (gmNet().gmnConnect(e->session)) {
    message(d, UI_TEXT_NETJOIN_CONNECTING, UI_TEXT_INRACE_QUIT, UI_NETJOIN_CANCEL_RESULT);
    return;
  }
  message(d, UI_TEXT_NETJOIN_REFUSED, UI_TEXT_OK, UI_NETJOIN_NOTICE_RESULT);
  // The connect did not start, so the local player made above is undone; a later try makes it
  // anew.
  gmRaceNet_TermLocalPlayer(profile);
}

// The connect notice goes (when it is on top of the screen); the lobby, or
// the failure's box.
void connected(gmpDIALOG* d, netSESSION* session) {
  gmpDIALOG* top = gmpGetTopDialog();
  // The top dialog is popped only if it is a message box other than this screen, because the
  // notice may already be gone and whatever else lies on top must stay.
  if (top && top != d && top->self && top->self->proc == gmrMsgBoxProc) gmpPopDialog(top, 1, 1, 1);
  if (netSessionGetConnectSt(session) == NET_CONNECT_ESTABLISH) {
    gmrPushScreen(gmrScrLobby);
    return;
  }
  message(d, UI_TEXT_NETJOIN_FAILED, UI_TEXT_OK, UI_NETJOIN_NOTICE_RESULT);
}

// Reads what the network library knows of the session into a plain description, so that
// gmrNetJoinUpdate uses the session pointer as nothing but a key.
void announced(netSESSION* session) {
  if (!session) return;
  const gmrSESSIONDESC desc{netSessionGetName(session),        netSessionGetNCurPlayers(session),
                            netSessionGetNMaxPlayers(session), netSessionGetLatencyMS(session),
                            netSessionGetDataPointer(session), netSessionGetDataSize(session)};
  gmrNetJoinUpdate(session, &desc);
}

// Enter on the sessions' table joins its chosen row, as a double click does.
bool enterOnTheTable(gmpDIALOG* d, vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  const INPAction* accept =
      map && GM_MENU_ACCEPT < map->GetActionCount() ? map->GetAction(GM_MENU_ACCEPT) : nullptr;
  // The focus has to be on the table of the options page with a listed session chosen; otherwise
  // the key goes on to the page like any other message.
  return d && accept && (accept->flags & INP_AF_ACTIVE) && g_pages.current == UI_NETJOIN_TAB_OPTS && d->curItem &&
         d->curItem == tableOf(d) && selectedEntry();
}

int32_t init(gmpDIALOG* d, vekPtrInt userData, gmpADDRESS* self) {
  if (!d) return 0;
  gmrScreenHeader(d, UI_TEXT_MULTI_JOIN, UI_NETJOIN_HEADER, UI_TEXT_NETJOIN_ACTION, UI_NETJOIN_ACTION,
                  UI_TEXT_BACK, UI_NETJOIN_BACK);
  // Tab i gets slot i, which is the number optsTimer uses to find the server page's button.
  for (int32_t i = 0; i < UI_NETJOIN_TABS; ++i)
    gmrAddMenuButton(d, i, UI_TEXT_NETJOIN_TAB[i], UI_NETJOIN_TAB_OPTS + i, 1, 0, 1);
  if (gmPlayerGetCurrent()) gmSetGameMode(GM_MODE_NET_CLIENT);
  // The state outlives the screen, so sessions and page from an earlier opening are dropped before
  // the first page is made. That page resets the sort order itself.
  clearList();
  g_pages = gmrPAGES{kPages, UI_NETJOIN_TABS, UI_NETJOIN_TAB_OPTS, 0};
  return gmrPagesProc(&g_pages, GMP_INIT_DIALOG, nullptr, 0, userData, self);
}

// Gives 1 for a button handled here. On 0 the notice goes on to the current page, which handles
// search and sort.
int32_t onButton(gmpDIALOG* d, gmpADDRESS* sender, vekPtrInt userData, gmpADDRESS* self) {
  if (!d || !sender || sender->classId != GM_CLASS_BUTTON) return 0;
  switch (static_cast<int32_t>(sender->number)) {
    case UI_NETJOIN_ACTION: join(d, userData, self); return 1;
    case UI_NETJOIN_BACK:
      // The search is stopped at once; the screen itself closes when GMR_CLOSE_SCREEN arrives
      // after the fade.
      gmNet().gmnFindSessionsCancel();
      gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
      return 1;
    default: return 0;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

gmrSESSIONINFO* gmrNetJoinUpdate(netSESSION* session, const gmrSESSIONDESC* desc) {
  // Finds or adds the session's entry, then copies its data block into it. Null comes back for
  // missing arguments or a full list; an entry comes back even when its data were refused or
  // incomplete, and it then keeps its former values in the fields not reached.
  if (!session || !desc) return nullptr;
  int32_t i = indexOf(session);
  if (i < 0) {
    // A full list keeps the sessions it has until one of them ages out.
    if (g.count >= UI_NETJOIN_SESSIONS) return nullptr;
    i = g.count++;
    g.list[i] = gmrSESSIONINFO{};
    g.list[i].session = session;
  }
  gmrSESSIONINFO& e = g.list[i];
  // Any announcement makes the entry young again, even one whose data are refused below, so a
  // session that is still heard from does not age out.
  e.age = 0.0f;
  e.latency = desc->latency;
  gmRaceNet_SESSIONBLOCK block{};
  char reason[128] = "";
  if (!desc->data || !gmRaceNet_ReadSessionBlock(desc->data, desc->size, &block, reason)) {
    vekLogPrintf(2, "Network join: a session's data refused: %s", reason);
    return &e;
  }
  struct Item {
    int32_t bit;
    int32_t value;
    int32_t* field;
  };
  // The order matters, since copying stops at the first item missing. The bits of the second and
  // third car are those of the first shifted left by 1 and 2.
  const Item items[] = {
      {GM_RACENET_ITEM_NLAP, block.nLaps, &e.laps},
      {GM_RACENET_ITEM_TRID, block.mapCode, &e.track},
      {GM_RACENET_ITEM_WAIT, block.raceStarted, &e.started},
      {GM_RACENET_ITEM_MLAG, block.maxLag, &e.maxLag},
      {GM_RACENET_ITEM_CAR1, block.carEnabled[0], &e.cars[0].enabled},
      {GM_RACENET_ITEM_DET1, block.carMaxUpgrade[0], &e.cars[0].maxUpgrade},
      {GM_RACENET_ITEM_CAR1 << 1, block.carEnabled[1], &e.cars[1].enabled},
      {GM_RACENET_ITEM_DET1 << 1, block.carMaxUpgrade[1], &e.cars[1].maxUpgrade},
      {GM_RACENET_ITEM_CAR1 << 2, block.carEnabled[2], &e.cars[2].enabled},
      {GM_RACENET_ITEM_DET1 << 2, block.carMaxUpgrade[2], &e.cars[2].maxUpgrade},
  };
  for (const Item& it : items) {
    // If the block lacks GM_RACENET_ITEM_MLAG, for example, laps, track and started are already
    // new, while maxLag, the cars, the player counts and the name stay as they were.
    if (!(block.present & it.bit)) return &e;
    *it.field = it.value;
  }
  e.players = desc->players;
  e.maxPlayers = desc->maxPlayers;
  // The name is cut to the entry's buffer and always terminated; a null name becomes an empty one.
  std::snprintf(e.name, sizeof e.name, "%s", desc->name ? desc->name : "");
  return &e;
}

// With a maxLag of 100, a latency of 100 may join and 101 may not. Both are compared as unsigned,
// so a latency of -1 turns into 4294967295 and is too slow for that limit.
int32_t gmrNetSessionJoinable(const gmrSESSIONINFO* entry) {
  return entry && static_cast<uint32_t>(entry->latency) <= static_cast<uint32_t>(entry->maxLag) ? 1 : 0;
}

int32_t gmrNetSessionCompare(const gmrSESSIONINFO* a, const gmrSESSIONINFO* b, int32_t sortMode) {
  // A missing entry goes after a present one, and two missing ones are equal. This is settled
  // before the reverse flag is looked at, so missing entries stay last in either direction.
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  // Compares instead of subtracting, so distant values cannot overflow.
  const auto order = [](int32_t x, int32_t y) { return x < y ? -1 : x > y ? 1 : 0; };
  int32_t result = 0;
  switch (sortMode & ~UI_NETJOIN_SORT_REVERSE) {
    case UI_NETJOIN_SORT_NAME: {
      // The sign alone of strcasecmp is defined, so it is brought to -1, 0 or 1. Upper and lower
      // case count as the same.
      const int32_t c = strcasecmp(a->name, b->name);
      result = c < 0 ? -1 : c > 0 ? 1 : 0;
      break;
    }
    case UI_NETJOIN_SORT_PLAYERS: result = order(a->players, b->players); break;
    case UI_NETJOIN_SORT_LAPS: result = order(a->laps, b->laps); break;
    case UI_NETJOIN_SORT_TRACK: result = order(a->track, b->track); break;
    case UI_NETJOIN_SORT_LATENCY: result = order(a->latency, b->latency); break;
    // An unknown key leaves the entries equal.
    default: break;
  }
  return sortMode & UI_NETJOIN_SORT_REVERSE ? -result : result;
}

// A key is a single bit, so the next one is the bit above it; from the latency key, or from no key
// at all, it wraps round to the name. The reverse flag is carried over unchanged.
int32_t gmrNetSessionNextSort(int32_t sortMode) {
  const int32_t key = sortMode & ~UI_NETJOIN_SORT_REVERSE;
  const int32_t next = key >= UI_NETJOIN_SORT_LATENCY || key <= 0 ? UI_NETJOIN_SORT_NAME : key << 1;
  return (sortMode & UI_NETJOIN_SORT_REVERSE) | next;
}

int32_t gmrNetSessionSortCaption(int32_t sortMode) {
  const int32_t key = sortMode & ~UI_NETJOIN_SORT_REVERSE;
  // The bit's position is the caption's index: key 4 is 1 << 2 and gives caption 2. A value that
  // is no single known key falls back to the first caption.
  for (int32_t i = 0; i < UI_NETJOIN_SORT_KEYS; ++i)
    if (key == 1 << i) return UI_TEXT_NETJOIN_SORT[i];
  return UI_TEXT_NETJOIN_SORT[0];
}

// The screen takes its own messages first. A case that breaks passes the message on to the current
// page through gmrPagesProc, and a case that returns keeps it from the page.
int32_t gmrScrNetJoin(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, userData, self);
    case GMP_TIMER:
      // On the options page optsTimer does the ageing; doing it here as well would age the
      // sessions twice as fast.
      if (g_pages.current != UI_NETJOIN_TAB_OPTS) age(gmpElapsedTime);
      break;
    case GMP_NOTIFY:
      if (onButton(d, sender, userData, self)) return 1;
      break;
    case GM_MSG_DOUBLE_CLICK:
      if (sender && sender->classId == GM_CLASS_TABLE) join(d, userData, self);
      return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!enterOnTheTable(d, param)) break;
      join(d, userData, self);
      return 0;  // taken: the frame offers it to nobody else
    case GMR_MSGBOX_RESULT: {
      const int32_t* result = GMR_MSGBOX_RESULT.read(param);
      // Other results, such as that of a plain notice, need no action here and just go on to the
      // page.
      if (result && *result == UI_NETJOIN_CANCEL_RESULT) gmNet().gmnConnectCancel();
      break;
    }
    // The list is brought up to date before the message reaches the page, whose refresh then shows
    // the new state.
    case GMR_NET_SESSION_FOUND: announced(GMR_NET_SESSION_FOUND.read(param)); break;
    case GMR_NET_CONNECTED: connected(d, GMR_NET_CONNECTED.read(param)); return 1;
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: break;
  }
  gmrPagesProc(&g_pages, message, sender, param, userData, self);
  return 1;
}

int32_t gmrNetJoinCurrentPage() { return g_pages.current; }

int32_t gmrPageNetJoinOpts(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      // Set before createOpts, which takes the sort button's caption from it. Coming back to this
      // page therefore starts again with the sort by name.
      g.sort = UI_NETJOIN_SORT_NAME;
      if (!d || !createOpts(d)) {
        vekError("Network join: the options page cannot be made (layout %s)", UI_NETJOIN_SECTION);
        destroyOpts(d);
        return 0;
      }
      fillOpts(d);
      gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
      // Comes after fillOpts, because the search takes the port from the field and stores the
      // page's fields.
      search(d);
      return 1;
    case GMP_TERM_DIALOG:
      // Stored before the controls go, as the text is read from them.
      storeOpts(d);
      destroyOpts(d);
      return 1;
    case GMR_STORE_PAGE: storeOpts(d); return 1;
    case GMP_TIMER: optsTimer(d); return 1;
    case GMP_DLG_ACTIVATE:
      // When the screen is activated again, sessions already listed may be out of date, so they
      // are dropped and searched for afresh.
      if (g.count > 0) search(d);
      refresh(d);
      return 1;
    case GMP_NOTIFY:
      if (!sender) return 1;
      if (sender->classId == GM_CLASS_TABLE && param)
        g.selected = indexOf(static_cast<netSESSION*>(gmrTableGetSelData(tableOf(d))));
      else if (sender->classId == GM_CLASS_BUTTON && static_cast<int32_t>(sender->number) == UI_NETJOIN_SEARCH)
        search(d);
      else if (sender->classId == GM_CLASS_BUTTON && static_cast<int32_t>(sender->number) == UI_NETJOIN_SORT) {
        // The order does not change yet: nextSort does that once the fade is over and
        // GMR_SORT_NEXT arrives.
        fadeButton(d, UI_NETJOIN_SORT, false);
        gmrFadeThen(d, UI_FADE_TIME, {}, GMR_SORT_NEXT);
      }
      return 1;
    case GMR_SORT_NEXT: nextSort(d); return 1;
    case GMR_PAGE_FADE_IN:
    case GMR_PAGE_FADE_OUT:
      fadeButton(d, UI_NETJOIN_SEARCH, message == GMR_PAGE_FADE_IN);
      fadeButton(d, UI_NETJOIN_SORT, message == GMR_PAGE_FADE_IN);
      return 1;
    case GMR_NET_SESSION_FOUND: refresh(d); return 1;
    default: return 1;
  }
}

int32_t gmrPageNetServerInfo(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG:
      if (!d || !createServer(d)) {
        vekError("Network join: the server page cannot be made (layout %s)", UI_NETJOIN_SERVER_SECTION);
        // Removes whatever createServer had made before it failed.
        gmrDestroyControls(d, gmrDescNetJoinServInfo);
        return 0;
      }
      showServer(d);
      gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
      return 1;
    case GMP_TERM_DIALOG: gmrDestroyControls(d, gmrDescNetJoinServInfo); return 1;
    // The screen's timer case has aged the list before this message gets here, so a session that
    // has just left is blanked in the same tick.
    case GMP_TIMER: showServer(d); return 1;
    default: return 1;
  }
}

// ---- test face -------------------------------------------------------------

int32_t _gmrNetJoinCount() { return g.count; }

// The pointer goes straight into the list, so after an entry is removed it may show another
// session; null for an index outside the live entries.
const gmrSESSIONINFO* _gmrNetJoinEntry(int32_t index) {
  return index >= 0 && index < g.count ? &g.list[index] : nullptr;
}

// Gives -1 also for a stored index that no longer lies within the list.
int32_t _gmrNetJoinSelected() { return selectedEntry() ? g.selected : -1; }

int32_t _gmrNetJoinSortMode() { return g.sort; }
