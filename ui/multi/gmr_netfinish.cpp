// The network finish overlay: every racer's result over the race that goes
// on behind it (the view follows the racer chosen in the table), the chat,
// leaving the session, and the host's race-again and back, which every
// machine follows once the host's timed message arrives.
// Depends on the menu frame and controls, the chat, the race table and
// cameras, the shared results' cells and the best race of the profile
// (ui/finish/), the host's timed body (ui/race/) and the network table.
#include "ui/multi/ui_multi_lobby.h"

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "race/race.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/race/ui_netbody.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

struct Screen {
  gmpDIALOG* dialog;
  gmpADDRESS* table;
  r2dRECT frame;        // the panel behind the controls
  float camSize;        // the camera icon's side, a fraction of the screen's width
  scnINSTANCE* chosen;  // the racer the view follows, or null
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr int32_t kAlphaChannel = 3;
constexpr uint32_t kNameHead = FONT_BOTTOM | FONT_PROPORTIONAL;            // 0x200001
constexpr uint32_t kHead = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;  // 0x210001
constexpr uint32_t kChatText = FONT_VCENTER | FONT_PROPORTIONAL;           // 0x100001
constexpr r2dRECT kWholeScreen{0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kChatLifetime = 10.0f;
constexpr int32_t kChatPanel = 1;
constexpr int32_t kKeyMax = 48;
constexpr int32_t kCaptionMax = 64;
// A back key: a menu action above the accept and move codes, pressed.
constexpr int32_t kBackActionFirst = 13;

Screen g{};

// ---- internal functions ----------------------------------------------------

const char* text(int32_t id) { return vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(id))); }

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}

bool layoutFloat(const char* key, float* out) {
  return vekCfgGetFloatIfPresent(VEKCFG_SESSION, UI_NETFINISH_SECTION, key, out) != 0;
}

// n - 1 widths from the keys, the last the rest of 1, which must lie in
// [0, 1); false when a key is missing.
bool layoutWidths(float* widths, int32_t n) {
  float sum = 0.0f;
  for (int32_t i = 0; i + 1 < n; ++i) {
    char key[kKeyMax];
    std::snprintf(key, sizeof key, UI_KEY_TABLE_WIDTH, static_cast<int>(i));
    if (!layoutFloat(key, &widths[i]) || !(widths[i] >= 0.0f)) return false;
    sum += widths[i];
  }
  widths[n - 1] = 1.0f - sum;
  return widths[n - 1] >= 0.0f && widths[n - 1] < 1.0f;
}

bool frameRect(r2dRECT* out) {
  int32_t v[4] = {};
  const char* suffix[4] = {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY};
  for (int32_t i = 0; i < 4; ++i) {
    char key[kKeyMax];
    std::snprintf(key, sizeof key, suffix[i], UI_KEY_RECT_FRAME);
    if (!vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_NETFINISH_SECTION, key, &v[i])) return false;
  }
  const auto w = static_cast<float>(UI_LAYOUT_REF_W), h = static_cast<float>(UI_LAYOUT_REF_H);
  *out = r2dRECT{v[0] / w, v[1] / h, (v[0] + v[2]) / w, (v[1] + v[3]) / h};
  return true;
}

uint32_t flagsOf(const gmrCTRLDESC& c) {
  if (c.classId == GM_CLASS_CHAT) return UI_ITEM_SHOWN;
  const bool hostsOnly = c.id == UI_NETFINISH_AGAIN || c.id == UI_NETFINISH_MENU;
  return hostsOnly && gmIsNetClient() ? UI_ITEM_NOFOCUS : UI_ITEM_FOCUSABLE;
}

bool createControls(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescMultiFinish; c->layout; ++c) {
    if (!gmrCreateControl(d, c, flagsOf(*c))) return false;
    gmpADDRESS* a = item(d, c->classId, c->id);
    gmpSetRect(a, &UI_NETFINISH_RECT);
    if (c->classId == GM_CLASS_MSGBOX_BUTTON) gmrMsgBoxButtonSetCaption(a, c->stringId, c->id);
  }
  return true;
}

bool setUpTable(gmpADDRESS* table) {
  if (!gmrTableInit(table, nullptr, UI_NETFINISH_COLUMNS, UI_NETFINISH_WIDTHS, 0, 0) ||
      !gmrTableCreateHeader(table, UI_NETFINISH_ROW_HEIGHT, nullptr))
    return false;
  fontFONT* large = gmGetFont(GM_FONT_LARGE);
  gmrTableSetHeaderText(table, 0, large, kHead, kWhite, "%s", "");
  gmrTableSetHeaderText(table, 1, large, kNameHead, kWhite, "%s", text(UI_TEXT_FINISH_RACER));
  for (int32_t i = 0; i < UI_TEXT_FINISH_HEADS; ++i)
    gmrTableSetHeaderText(table, i + 2, large, kHead, kWhite, "%s", text(UI_TEXT_FINISH_HEAD + i));
  return true;
}

// The local player's name (lobby player 0's), terminated.
void localName(char* out, size_t size) {
  gmRaceNet_PLAYER local{};
  gmNet().gmRaceNet_GetPlayer(0, &local);
  local.name[sizeof local.name - 1] = '\0';
  std::snprintf(out, size, "%s", local.name);
}

void setUpChat(gmpDIALOG* d) {
  const int32_t kinds = vekCfgIntOr(VEKCFG_APP, "Player", "AutoChatPrior", 1);
  gmrChatConsoleSetup(item(d, GM_CLASS_CHAT, UI_NETFINISH_CHAT), kinds, gmGetFont(GM_FONT_SMALL), kChatText,
                      UI_NETFINISH_CHAT_LINES, UI_NETFINISH_CHAT_LINES, UI_CHAT_TOP, kChatLifetime, kChatPanel);
  gmpADDRESS* edit = item(d, GM_CLASS_EDIT, UI_NETFINISH_EDIT);
  char name[kCaptionMax], caption[kCaptionMax * 2];
  localName(name, sizeof name);
  std::snprintf(caption, sizeof caption, "%s%s", name, text(UI_TEXT_MAPINFO_CHAT_CAPTION));
  gmrEditSetup(edit, reinterpret_cast<vekPtrInt>(caption), gmGetFont(GM_FONT_SMALL), UI_NETFINISH_EDIT_SPLIT, 0,
               0);
  gmrEditSetAlign(edit, 0);
  gmrEditSetRefused(edit, text(UI_TEXT_CHAT_REFUSED));
  gmrEditSetMaxLength(edit, UI_NETFINISH_EDIT_MAX);
}

// Every key of the section; false at the first missing or invalid one.
bool applyLayout(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescMultiFinish, UI_NETFINISH_SECTION)) return false;
  float height = 0.0f, widths[UI_NETFINISH_COLUMNS] = {}, cam = 0.0f;
  if (!layoutFloat(UI_KEY_TABLE_ITEM_HEIGHT, &height) || !(height > 0.0f) ||
      !layoutWidths(widths, UI_NETFINISH_COLUMNS) || !layoutFloat(UI_KEY_SIZE_CAM_PICT, &cam) || !(cam > 0.0f) ||
      !frameRect(&g.frame))
    return false;
  gmrTableSetRowHeights(g.table, height);
  gmrTableSetColumnWidths(g.table, widths);
  g.camSize = cam;
  // The console follows its laid-out rectangle, and its scroll bar with it.
  gmpADDRESS* chat = item(d, GM_CLASS_CHAT, UI_NETFINISH_CHAT);
  gmpRECT r{};
  gmpGetRect(chat, &r);
  gmrChatConsoleSetRect(chat, &r);
  return true;
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  gmpDIALOG* hud = gmfGetRaceHud();
  if (!hud || gmpGetTopDialog() != hud) return 0;  // over anything else the screen has nothing to show
  g = Screen{};
  g.camSize = UI_NETFINISH_CAM_SIZE;
  g.table = nullptr;
  if (!createControls(d) || !setUpTable(item(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE))) {
    vekError("Network finish: its controls cannot be made");
    return 0;
  }
  g.table = item(d, GM_CLASS_TABLE, UI_NETFINISH_TABLE);
  gmcApplyInput(GM_INPUT_MENUS);
  setUpChat(d);
  if (!applyLayout(d)) {
    vekError("Network finish: the layout in %s is incomplete", UI_NETFINISH_SECTION);
    g = Screen{};
    return 0;
  }
  g.dialog = d;
  if (gmpIsGMPIdle()) gmpClearGMPIdle();
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  gmpSetColor(self, kOpaqueWhite);
  gmpSend(self, GMR_FADE_IN, nullptr, self);
  gmpStartFade(self, kAlphaChannel, 0, 255, UI_FADE_TIME, 0, 1);
  if (gmIsNetRace()) {
    gmNet().gmnRegisterMsg(GM_NET_ID_RACE_AGAIN, GMR_NET_RACEAGAIN.number, self);
    gmNet().gmnRegisterMsg(GM_NET_ID_BACK, GMR_NET_BACK.number, self);
  }
  gmpDlgSetCurItem(d, item(d, GM_CLASS_MSGBOX_BUTTON, gmIsNetHost() ? UI_NETFINISH_AGAIN : UI_NETFINISH_ABORT));
  return 1;
}

void term(gmpDIALOG* d, gmpADDRESS* self) {
  if (gmIsNetRace()) gmNet().gmnUnregisterMsg(self);
  gmrDestroyControls(d, gmrDescMultiFinish);
  if (g.dialog == d) g = Screen{};
}

// The screen fades out (its GMR_FADE_OUT), then the message follows
// (leave, again or back); nothing while a close is under way.
void fadeTo(gmpDIALOG* d, gmrSTEP later) { gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, later); }

// The race's end on this machine: the lobby player undone, the host's
// settings kept, the session ended, the map gone to the menus; the best
// race into the profile.
void endSession() {
  gmRaceNet_PLAYER local{};
  gmNet().gmRaceNet_GetPlayer(0, &local);
  gmrProfileStoreBestRace(local.car);
  gmRaceNet_LeaveSession();
  gmfUnloadScene(GM_UNLOAD_MAIN_MENU);
}

void leave(gmpDIALOG* d) {
  char name[kCaptionMax], line[UI_CHAT_TEXT_BUFFER];
  localName(name, sizeof name);
  gmrChatPost(0, "%s", gmrFormatText(line, sizeof line, UI_TEXT_PLAYER_LEFT, "%s", name));
  gmpPopDialog(d, 1, 1, 1);
  if (gmRaceFlags & GM_RACE_FLAG_RUNNING) endSession();
}

// The host's choice for everybody: the screen goes, the wait notice shows
// over the HUD, and the host tells every player (itself included) when.
void hostCommand(gmpDIALOG* d, int32_t id) {
  gmpPopDialog(d, 1, 1, 1);
  gmrMessageBox(gmpGetTopDialog(), GM_TEXT_SYNC_WAIT, UI_TEXT_INRACE_QUIT, 0, UI_TEXT_INRACE_QUIT);
  if (gmIsNetHost()) gmNet().gmRaceNet_SendTimedToAll(static_cast<uint32_t>(id), UI_NETFINISH_TIMED_BASE_MS);
}

void onButton(gmpDIALOG* d, const gmpADDRESS* sender) {
  if (!sender || sender->classId != GM_CLASS_MSGBOX_BUTTON) return;
  switch (static_cast<int32_t>(sender->number)) {
    case UI_NETFINISH_ABORT: fadeTo(d, GMR_CLOSE_SCREEN); return;
    case UI_NETFINISH_AGAIN: fadeTo(d, gmIsNetHost() ? gmrSTEP(GMR_ACTION) : gmrSTEP(GMR_CLOSE_SCREEN)); return;
    case UI_NETFINISH_MENU:
      if (gmIsNetHost()) fadeTo(d, GMR_ACTION2);
      return;
    default: return;
  }
}

// The chosen racer's row: the view behind the table follows its car.
void onTable() {
  void* data = gmrTableGetSelData(g.table);
  if (!data) return;
  g.chosen = static_cast<scnINSTANCE*>(data);
  if (gmCAMERA* camera = gmCameraGet(0)) gmCameraSetTarget(camera, g.chosen->address, 0);
}

void onEdit(gmpADDRESS* edit) {
  char typed[kCaptionMax] = "";
  if (!gmrEditGetText(edit, typed, sizeof typed) || !typed[0]) return;
  gmrChatPostLocal(0, typed);
  gmrEditSetText(edit, "");
}

bool backKey(vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  if (!map) return false;
  for (int32_t action = kBackActionFirst; action < map->GetActionCount(); ++action)
    if (const INPAction* a = map->GetAction(action); a && (a->flags & INP_AF_ACTIVE)) return true;
  return false;
}

void draw(gmpDIALOG* d, uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
          gmpADDRESS* self) {
  if (!g.table || d->curItem != g.table) {
    r2dDrawRect(&kWholeScreen, UI_FINISH_SHADE, R2D_ALPHA);
    gmrDrawPanel(&g.frame, UI_PANEL_FILLED, self->color, R2D_ALPHA);
  }
  gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
  gmDefDialogProc(message, sender, param, userData, self);
}

// The camera icon centred in a row's first cell, added at the table's alpha.
void drawCamera(const gmrCELLDRAW* cell) {
  if (!cell || cell->row < 0 || cell->column != 0) return;
  r2dRECT uv{};
  txmTEXTURE* texture = gmrCameraCell(&uv);
  const float sw = static_cast<float>(r2dGetScreenWidth()), sh = static_cast<float>(r2dGetScreenHeight());
  if (!texture || sw <= 0.0f || sh <= 0.0f) return;
  const float cw = (cell->x1 - cell->x0) * sw, ch = (cell->y1 - cell->y0) * sh;
  const float half = std::min({g.camSize * sw * 0.5f, cw * 0.5f, ch * 0.5f});
  if (half <= 0.0f) return;
  const float cx = (cell->x0 + cell->x1) * 0.5f * sw, cy = (cell->y0 + cell->y1) * 0.5f * sh;
  const r2dRECT rect{(cx - half) / sw, (cy - half) / sh, (cx + half) / sw, (cy + half) / sh};
  const uint32_t alpha = g.table ? g.table->color & 0xFF000000u : 0xFF000000u;
  r2dDrawTexRect(&rect, texture, alpha | kWhite, R2D_ADDITIVE, &uv);
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrNetFinishSetResults(int32_t count, const raceCAR_INFO* entries) {
  if (!g.table || !entries || count < 0) return;
  count = std::min(count, RACE_MAX_CARS);
  scnINSTANCE* const remembered = g.chosen;
  const float height = [] {
    float h = 0.0f;
    return layoutFloat(UI_KEY_TABLE_ITEM_HEIGHT, &h) && h > 0.0f ? h : UI_NETFINISH_ROW_HEIGHT;
  }();
  while (gmrTableGetRowCount(g.table) < count)
    if (gmrTableAddRow(g.table, height, nullptr) < 0) return;
  const scnINSTANCE* player = gmGetPlayerInst(0);
  fontFONT* small = gmGetFont(GM_FONT_SMALL);
  int32_t own = -1;
  for (int32_t i = 0; i < count; ++i) {
    gmrTableSetRowData(g.table, i, entries[i].car);
    gmrFinishFillRow(g.table, i, entries[i], small);
    if (player && entries[i].car == player) {
      own = i;
      gmrTableSetSel(g.table, i);
    }
  }
  for (int32_t i = 0; i < count; ++i)
    gmrFinishFillGap(g.table, i, entries[i], own >= 0 ? &entries[own] : nullptr, small);
  g.chosen = remembered;
  if (remembered)
    if (const int32_t row = gmrTableFindRow(g.table, remembered); row >= 0) gmrTableSetSel(g.table, row);
}

gmpDIALOG* gmrNetFinishDialog() { return g.dialog; }

int32_t gmrScrNetFinish(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d, self); return 1;
    case GMP_DRAW: draw(d, message, sender, param, userData, self); return 0;
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_TABLE && sender->number == UI_NETFINISH_TABLE) onTable();
      else if (sender && sender->classId == GM_CLASS_EDIT && sender->number == UI_NETFINISH_EDIT) onEdit(sender);
      else onButton(d, sender);
      return 1;
    case GM_RELOAD_PARAMS.number: applyLayout(d); return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!backKey(param)) return 1;
      gmpEnableAddress(item(d, GM_CLASS_MSGBOX_BUTTON, UI_NETFINISH_ABORT), 0);
      fadeTo(d, GMR_CLOSE_SCREEN);
      return 0;
    case GMR_FADE_OUT: gmpStartFade(self, kAlphaChannel, 255, 0, UI_FADE_TIME, 0, 1); return 1;
    case GMR_CLOSE_SCREEN: leave(d); return 0;
    case GMR_ACTION: hostCommand(d, GM_NET_ID_RACE_AGAIN); return 1;
    case GMR_ACTION2: hostCommand(d, GM_NET_ID_BACK); return 1;
    case GMR_NET_RACEAGAIN:
      if (gmrNetHostDelay(GMR_NET_RACEAGAIN.read(param)) >= 0) fadeTo(d, GMR_ACTION);
      return 1;
    case GMR_NET_BACK:
      if (gmrNetHostDelay(GMR_NET_BACK.read(param)) >= 0) fadeTo(d, GMR_ACTION2);
      return 1;
    case GMR_TABLE_CELL: drawCamera(GMR_TABLE_CELL.read(param)); return 1;
    default: return 1;
  }
}
