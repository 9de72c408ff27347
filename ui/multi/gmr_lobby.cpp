// The lobby screen and its pages: race (track, laps, the players' table,
// the host's kick), map info (the menus' page), car set-up, chat (name and
// colour) and the host's car restrictions. The screen forwards the lobby's
// net messages and the host's start to the lobby state and does what it
// answers (lock, unlock, the notices, the start); each page announces what
// the local player changed in the chat once the change rested.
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
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/sound/ui_sound.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

constexpr gmrPAGEPROC kPages[UI_LOBBY_TABS] = {gmrPageLobbyRace, gmrPageMapInfo, gmrPageLobbyCarSetup,
                                               gmrPageLobbyChat, gmrPageLobbyCarRestr};
constexpr int32_t kTabCaptions[UI_LOBBY_TABS] = {UI_TEXT_TAB_RACE_SETUP, UI_TEXT_TAB_MAP_INFO,
                                                 UI_TEXT_LOBBY_TAB[0], UI_TEXT_LOBBY_TAB[1], UI_TEXT_LOBBY_TAB[2]};
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTextFlags = FONT_VCENTER | FONT_PROPORTIONAL;               // 0x100001
constexpr uint32_t kHeadFlags = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;  // 0x210001
constexpr uint32_t kRuleHead1 = FONT_BOTTOM | FONT_PROPORTIONAL;                // 0x200001
constexpr float kChatLifetime = 10.0f;
constexpr int32_t kChatKinds = 1, kChatPanel = 1;
constexpr int32_t kLogLevel = 7;
constexpr int32_t kStartSound = 5;
constexpr int32_t kTextMax = 96;
constexpr int32_t kKeyMax = 48;
// Announcement bits of the pages.
constexpr int32_t kBit1 = 1, kBit2 = 2;

gmrPAGES g_pages{kPages, UI_LOBBY_TABS, UI_LOBBY_TAB_RACE, 0};
gmpDIALOG* g_dialog = nullptr;

// The race page's state: its announcement bits, the player chosen in the
// table (by the network library's handle), the skin keys.
struct RacePage {
  int32_t bits;
  const void* chosen;
  float koefSkin;
  int32_t shiftSkinX, sizeSkinY;
};
RacePage g_race{};
int32_t g_setupBits = 0;
int32_t g_skin = 0;  // the lobby skin index, the local car's
bool g_chatAnnounced = true;
bool g_rulesAnnounced = true;

// ---- internal functions ----------------------------------------------------

bool isTab(int32_t id) { return id >= UI_LOBBY_TAB_RACE && id < UI_LOBBY_TAB_RACE + UI_LOBBY_TABS; }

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

// ---- the race page ----------------------------------------------------------

bool layoutFloat(const char* section, const char* key, float* out) {
  return vekCfgGetFloatIfPresent(VEKCFG_SESSION, section, key, out) != 0;
}
bool layoutInt(const char* section, const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, section, key, out) != 0;
}

bool raceLayout(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescLobbyRace, UI_LOBBY_RACE_SECTION)) return false;
  gmpADDRESS* table = item(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  float head = 0.0f, row = 0.0f, widths[UI_LOBBY_COLUMNS] = {}, sum = 0.0f;
  if (!layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_TABLE_HEADER_HEIGHT, &head) ||
      !layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_TABLE_ITEM_HEIGHT, &row))
    return false;
  for (int32_t i = 0; i + 1 < UI_LOBBY_COLUMNS; ++i) {
    char key[kKeyMax];
    std::snprintf(key, sizeof key, UI_KEY_TABLE_WIDTH, static_cast<int>(i));
    if (!layoutFloat(UI_LOBBY_RACE_SECTION, key, &widths[i]) || !(widths[i] >= 0.0f)) return false;
    sum += widths[i];
  }
  widths[UI_LOBBY_COLUMNS - 1] = 1.0f - sum;
  if (!(widths[UI_LOBBY_COLUMNS - 1] >= 0.0f && widths[UI_LOBBY_COLUMNS - 1] < 1.0f)) return false;
  if (!layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_KOEF_DRAW_SKIN, &g_race.koefSkin) ||
      !layoutInt(UI_LOBBY_RACE_SECTION, UI_KEY_SHIFT_DRAW_SKIN_X, &g_race.shiftSkinX) ||
      !layoutInt(UI_LOBBY_RACE_SECTION, UI_KEY_SIZE_DRAW_SKIN_Y, &g_race.sizeSkinY))
    return false;
  gmrTableSetHeaderHeight(table, head);
  gmrTableSetRowHeights(table, row);
  gmrTableSetColumnWidths(table, widths);
  placeChat(d, UI_LOBBY_RACE_CHAT);
  return true;
}

// The kick button: focusable on the host while another player is chosen.
void updateKick(gmpDIALOG* d) {
  gmpADDRESS* kick = item(d, GM_CLASS_BUTTON, UI_LOBBY_KICK);
  if (!kick) return;
  const int32_t n = gmRaceNet_FindPlayerInListById(g_race.chosen);
  const bool other = gmIsNetHost() && g_race.chosen && n > 0;
  setFocusable(kick, other);
}

void fillRow(gmpADDRESS* table, int32_t row, int32_t n) {
  gmRaceNet_PLAYER p{};
  if (!gmRaceNet_GetPlayer(n, &p)) return;
  p.name[sizeof p.name - 1] = '\0';
  gmrTableSetRowData(table, row, gmRaceNet_GetPlayerPtr(n));
  gmrTableSetCellText(table, row, 0, smallFont(), kTextFlags, kWhite, 0, "%s", "");
  gmrTableSetCellText(table, row, 1, smallFont(), kTextFlags, gmPlayerGetColor(p.colour) & kWhite, 0, "%s",
                      p.name);
  const bool car = p.car >= 0 && p.car < GM_CAR_COUNT;
  gmrTableSetCellText(table, row, 2, smallFont(), kTextFlags, kWhite, 0, "%s",
                      car ? text(UI_TEXT_LOBBY_CAR_TYPE + p.car) : "");
  const int32_t levels[3] = {p.boost, p.resonator, p.tires};
  for (int32_t i = 0; i < 3; ++i)
    gmrTableSetCellText(table, row, 3 + i, smallFont(), kHeadFlags, kWhite, 0, "%i", static_cast<int>(levels[i]));
  gmrTableSetCellText(table, row, 6, smallFont(), kHeadFlags, kWhite, 0, "%s",
                      text((p.flags & GM_RACENET_READY) ? UI_TEXT_LOBBY_YES : UI_TEXT_LOBBY_NO));
}

// One row a lobby player in list order; the chosen player chosen again, or
// the table's own choice when it left.
void fillTable(gmpDIALOG* d) {
  gmpADDRESS* table = item(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  if (!table) return;
  float row = UI_LOBBY_ROW_HEIGHT;
  layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_TABLE_ITEM_HEIGHT, &row);
  const int32_t count = std::clamp(gmRaceNet_GetNumPlayers(), 0, GM_RACENET_MAX_PLAYERS);
  while (gmrTableGetRowCount(table) > count) gmrTableDeleteRow(table, gmrTableGetRowCount(table) - 1);
  while (gmrTableGetRowCount(table) < count)
    if (gmrTableAddRow(table, row, nullptr) < 0) return;
  for (int32_t n = 0; n < count; ++n) fillRow(table, n, n);
  const int32_t chosen = gmRaceNet_FindPlayerInListById(g_race.chosen);
  if (g_race.chosen && chosen >= 0) gmrTableSetSel(table, chosen);
  const int32_t sel = gmrTableGetSel(table);
  g_race.chosen = sel >= 0 ? gmRaceNet_GetPlayerHandle(sel) : nullptr;
  updateKick(d);
}

// A client's page follows the host's track and laps.
void followHost(gmpDIALOG* d) {
  if (!gmIsNetClient()) return;
  gmpADDRESS* track = enumOf(d, UI_LOBBY_TRACK);
  if (track && gmrEnumGetCurrent(track) != gmRaceNet_GetMapCode())
    gmrEnumSetCurrent(track, gmRaceNet_GetMapCode(), 1);
  gmpADDRESS* laps = enumOf(d, UI_LOBBY_LAPS);
  if (laps && enumValue(d, UI_LOBBY_LAPS) != gmRaceNet_GetNLaps())
    gmrEnumSetCurrentByValue(laps, gmRaceNet_GetNLaps(), 1);
}

void storeRace(gmpDIALOG* d) {
  if (!gmIsNetHost()) return;
  gmRaceNet_SetMapCode(gmrEnumGetCurrent(enumOf(d, UI_LOBBY_TRACK)));
  gmRaceNet_SetNLaps(enumValue(d, UI_LOBBY_LAPS));
}

void announceRace(gmpDIALOG* d) {
  char line[UI_CHAT_TEXT_BUFFER];
  if (g_race.bits & kBit2) {
    char name[GM_TRACK_NAME_MAX] = "";
    gmGetTrackInfo(gmRaceNet_GetMapCode(), name, nullptr, nullptr, nullptr, nullptr);
    gmrChatPost(0, "%s", gmrFormatText(line, sizeof line, UI_TEXT_MAPINFO_ANNOUNCE, "%s", name));
  }
  if (g_race.bits & kBit1)
    gmrChatPost(
        0, "%s",
        gmrFormatText(line, sizeof line, UI_TEXT_LOBBY_LAPS, "%d", static_cast<int>(gmRaceNet_GetNLaps())));
  g_race.bits = 0;
  (void)d;
}

bool raceCreate(gmpDIALOG* d) {
  const uint32_t choose = gmIsNetHost() ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
  if (gmIsNetHost() && !gmrAddMenuButton(d, UI_LOBBY_BUTTON_SLOT, UI_TEXT_LOBBY_KICK, UI_LOBBY_KICK, 0, 0, 0))
    return false;
  for (const gmrCTRLDESC* c = gmrDescLobbyRace; c->layout; ++c) {
    const uint32_t flags = c->classId == GM_CLASS_ENUM                                   ? choose
                           : c->classId == GM_CLASS_EDIT || c->classId == GM_CLASS_TABLE ? UI_ITEM_FOCUSABLE
                                                                                         : UI_ITEM_SHOWN;
    if (!gmrCreateControl(d, c, flags)) return false;
  }
  gmpADDRESS* laps = enumOf(d, UI_LOBBY_LAPS);
  gmrEnumSetup(laps, captionOf(gmrDescLobbyRace, UI_LOBBY_LAPS), nullptr, 0.5f, 1);
  for (int32_t n : UI_LOBBY_LAP_ITEMS) {
    char number[8];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(n));
    gmrEnumAddItem(laps, literal(number), n);
  }
  gmpADDRESS* track = enumOf(d, UI_LOBBY_TRACK);
  gmrEnumSetup(track, captionOf(gmrDescLobbyRace, UI_LOBBY_TRACK), nullptr, 0.5f, 1);
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) gmrEnumAddItem(track, DROVAK_TEXT_TRACK_NAME + t, t);
  gmpADDRESS* table = item(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  if (!gmrTableInit(table, nullptr, UI_LOBBY_COLUMNS, UI_LOBBY_WIDTHS, 0, 0) ||
      !gmrTableCreateHeader(table, UI_LOBBY_ROW_HEIGHT, nullptr))
    return false;
  gmrTableSetHeaderText(table, 0, largeFont(), kHeadFlags, kWhite, "%s", "");
  gmrTableSetHeaderText(table, 1, largeFont(), kHeadFlags, kWhite, "%s", text(UI_TEXT_LOBBY_HEAD_NAME));
  gmrTableSetHeaderText(table, 2, largeFont(), kHeadFlags, kWhite, "%s", text(UI_TEXT_LOBBY_HEAD_CAR));
  for (int32_t i = 0; i < 4; ++i)
    gmrTableSetHeaderText(table, 3 + i, largeFont(), kHeadFlags, kWhite, "%s",
                          text(UI_TEXT_LOBBY_HEAD_LEVELS + i));
  setUpChat(d, UI_LOBBY_RACE_CHAT, 3, UI_LOBBY_RACE_EDIT, UI_TEXT_MAPINFO_CHAT_CAPTION, 0.6f);
  return raceLayout(d);
}

void raceDestroy(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescLobbyRace);
  if (gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_KICK)) gmpDestroyAddress(GM_CLASS_BUTTON, UI_LOBBY_KICK);
}

int32_t raceInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_race.bits = 0;
  if (!d || !raceCreate(d)) {
    vekError("Lobby: the race page cannot be made from %s", UI_LOBBY_RACE_SECTION);
    raceDestroy(d);
    return 0;
  }
  gmrEnumSetCurrent(enumOf(d, UI_LOBBY_TRACK), gmRaceNet_GetMapCode(), 0);
  gmrEnumSetCurrentByValue(enumOf(d, UI_LOBBY_LAPS), gmRaceNet_GetNLaps(), 0);
  fillTable(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  if (gmpADDRESS* kick = item(d, GM_CLASS_BUTTON, UI_LOBBY_KICK)) gmpSend(kick, GMR_FADE_IN, nullptr, self);
  return 1;
}

// The kick: never oneself; the network library drops the player, whose
// leaving the lobby then announces as a kick.
void kick(gmpDIALOG* d) {
  const int32_t n = gmRaceNet_FindPlayerInListById(g_race.chosen);
  if (n < 0) return;
  if (n == 0) {
    gmrMessageBox(d, UI_TEXT_LOBBY_KICK_SELF, UI_TEXT_OK, 0, UI_TEXT_LOBBY_KICK_SELF);
    return;
  }
  gmRaceNet_PLAYER* p = gmRaceNet_GetPlayerPtr(n);
  if (!p) return;
  netPlayerKill(static_cast<netPLAYER*>(p->player));
  p->flags |= GM_RACENET_KICKED;
}

int32_t raceNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  gmpADDRESS* screen = d->self;
  if (notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_LAPS)) {
    g_race.bits |= kBit1;
    restartAnnounce(screen);
    gmRaceNet_SetNLaps(enumValue(d, UI_LOBBY_LAPS));
  } else if (notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_TRACK)) {
    g_race.bits |= kBit2;
    restartAnnounce(screen);
    gmRaceNet_SetMapCode(gmrEnumGetCurrent(sender));
  } else if (notifiedBy(sender, GM_CLASS_TABLE, UI_LOBBY_TABLE)) {
    const int32_t sel = gmrTableGetSel(sender);
    g_race.chosen = sel >= 0 ? gmRaceNet_GetPlayerHandle(sel) : nullptr;
    updateKick(d);
  } else if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_RACE_EDIT)) {
    chatLine(sender);
  } else if (notifiedBy(sender, GM_CLASS_BUTTON, UI_LOBBY_KICK)) {
    kick(d);
  }
  return 1;
}

// The car-skin picture in a row's first cell: a square at the cell's right
// edge (less the shift), centred on the cell's middle.
void drawSkin(const gmrCELLDRAW* cell) {
  if (!cell || cell->row < 0 || cell->column != 0 || !cell->userData) return;
  const auto* p = static_cast<const gmRaceNet_PLAYER*>(cell->userData);
  r2dRECT uv{};
  txmTEXTURE* texture = gmrSkinCell(p->car, p->skin, &uv);
  const float sw = static_cast<float>(r2dGetScreenWidth()), sh = static_cast<float>(r2dGetScreenHeight());
  if (!texture || sw <= 0.0f || sh <= 0.0f) return;
  const float cellW = cell->x1 - cell->x0, cellH = cell->y1 - cell->y0;
  const float available = (cellW + g_race.koefSkin * cellH) * sw;
  const float a = std::min(static_cast<float>(g_race.sizeSkinY) / UI_LAYOUT_REF_H * sh,
                           0.5f * std::min(cellH * sh, available));
  if (!(a > 0.0f)) return;
  const float right = (cell->x1 - static_cast<float>(g_race.shiftSkinX) / UI_LAYOUT_REF_W) * sw;
  const float cy = (cell->y0 + cell->y1) * 0.5f * sh;
  const r2dRECT rect{(right - 2.0f * a) / sw, (cy - a) / sh, right / sw, (cy + a) / sh};
  gmpADDRESS* table = item(g_dialog, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  const uint32_t alpha = table ? table->color & 0xFF000000u : 0xFF000000u;
  r2dDrawTexRect(&rect, texture, alpha | kWhite, R2D_ADDITIVE, &uv);
}

// ---- the car set-up page ------------------------------------------------------

bool inRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

// The page's car and levels: false when one is out of range.
bool chosenCar(gmpDIALOG* d, int32_t* car, int32_t levels[3]) {
  *car = enumValue(d, UI_LOBBY_CAR);
  for (int32_t i = 0; i < 3; ++i) levels[i] = enumValue(d, UI_LOBBY_BOOST + i) - UI_TEXT_LOBBY_LEVEL;
  return inRange(*car, 0, GM_CAR_COUNT - 1) && inRange(levels[0], 0, GM_RACENET_LEVEL_MAX) &&
         inRange(levels[1], 0, GM_RACENET_LEVEL_MAX) && inRange(levels[2], 0, GM_RACENET_LEVEL_MAX);
}

// The skin index kept within the car type's skins (none: 0).
void wrapSkin(int32_t car) {
  const int32_t skins = gmrFindSkinTextures(car, 0, nullptr, nullptr);
  g_skin = skins > 0 ? g_skin % skins : 0;
}

void showCar(gmpDIALOG* d, int32_t car, const int32_t levels[3]) {
  gmrCarPanelSetCarUpgrades(d, car, levels[GM_RACENET_BOOST], levels[GM_RACENET_RESONATOR],
                            levels[GM_RACENET_TIRES], g_skin, 0);
}

void storeCar(gmpDIALOG* d) {
  int32_t car = 0, levels[3] = {};
  if (!chosenCar(d, &car, levels)) return;
  wrapSkin(car);
  gmRaceNet_SetLocalCar(car);
  gmRaceNet_SetLocalUpgrades(levels[0], levels[1], levels[2], g_skin);
  g_setupBits = 0;
}

bool setupCreate(gmpDIALOG* d) {
  if (!gmrAddMenuButton(d, UI_LOBBY_BUTTON_SLOT, UI_TEXT_SETUPCAR_SKIN, UI_LOBBY_SKIN, 1, 0, 0)) return false;
  for (const gmrCTRLDESC* c = gmrDescLobbyCarSetup; c->layout; ++c) {
    if (c->id == UI_LOBBY_SKIN) continue;  // the menu button above
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_CHAT ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
  }
  for (int32_t kind = 0; kind < 3; ++kind) {
    gmpADDRESS* e = enumOf(d, UI_LOBBY_BOOST + kind);
    gmrEnumSetup(e, captionOf(gmrDescLobbyCarSetup, UI_LOBBY_BOOST + kind), nullptr, 0.5f, 1);
    for (int32_t level = 0; level <= GM_RACENET_LEVEL_MAX; ++level)
      gmrEnumAddItem(e, UI_TEXT_LOBBY_LEVEL + level, UI_TEXT_LOBBY_LEVEL + level);
  }
  gmpADDRESS* cars = enumOf(d, UI_LOBBY_CAR);
  gmrEnumSetup(cars, literal(""), nullptr, 0.0f, 1);
  for (int32_t type : {0, 2, 1}) gmrEnumAddItem(cars, UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type, type);
  setUpChat(d, UI_LOBBY_SETUP_CHAT, 7, UI_LOBBY_SETUP_EDIT, UI_TEXT_MAPINFO_CHAT_CAPTION, 0.1f);
  if (!gmrLayoutControls(d, gmrDescLobbyCarSetup, UI_LOBBY_CARSETUP_SECTION)) return false;
  placeChat(d, UI_LOBBY_SETUP_CHAT);
  return gmrCarPanelCreateLobby(d, UI_CARPANEL_LOBBY_PAGE) && gmrCarPanelLayout(d);
}

void setupDestroy(gmpDIALOG* d) {
  gmrCarPanelDestroy(d);
  gmrDestroyControls(d, gmrDescLobbyCarSetup);
}

int32_t setupInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_setupBits = 0;
  if (!d || !setupCreate(d)) {
    vekError("Lobby: the car set-up page cannot be made from %s", UI_LOBBY_CARSETUP_SECTION);
    setupDestroy(d);
    return 0;
  }
  gmRaceNet_PLAYER local{};
  gmRaceNet_GetPlayer(0, &local);
  const int32_t levels[3] = {local.boost, local.resonator, local.tires};
  if (inRange(local.car, 0, GM_CAR_COUNT - 1) && inRange(levels[0], 0, GM_RACENET_LEVEL_MAX) &&
      inRange(levels[1], 0, GM_RACENET_LEVEL_MAX) && inRange(levels[2], 0, GM_RACENET_LEVEL_MAX)) {
    g_skin = inRange(local.skin, 0, GM_RACENET_LEVEL_MAX) ? local.skin : 0;
    wrapSkin(local.car);
    showCar(d, local.car, levels);
    gmrEnumSetCurrentByValue(enumOf(d, UI_LOBBY_CAR), local.car, 0);
    for (int32_t i = 0; i < 3; ++i)
      gmrEnumSetCurrentByValue(enumOf(d, UI_LOBBY_BOOST + i), UI_TEXT_LOBBY_LEVEL + levels[i], 0);
  }
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

int32_t setupNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_SETUP_EDIT)) {
    chatLine(sender);
    return 1;
  }
  const bool skin = notifiedBy(sender, GM_CLASS_BUTTON, UI_LOBBY_SKIN);
  const bool carEnum = notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_CAR);
  int32_t kind = -1;
  for (int32_t k = 0; k < 3; ++k)
    if (notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_BOOST + k)) kind = k;
  if (!skin && !carEnum && kind < 0) return 1;
  if (skin) ++g_skin;
  int32_t car = 0, levels[3] = {};
  if (!chosenCar(d, &car, levels)) return 1;
  wrapSkin(car);
  showCar(d, car, levels);
  gmpADDRESS* screen = d->self;
  if (carEnum) {
    g_setupBits |= kBit1;
    restartAnnounce(screen);
    gmRaceNet_SetLocalCar(car);
    return 1;
  }
  g_setupBits |= kBit2;
  restartAnnounce(screen);
  gmRaceNet_SetLocalUpgrade(skin ? GM_RACENET_SKIN : kind, skin ? g_skin : levels[kind]);
  return 1;
}

void announceSetup() {
  if (g_setupBits & kBit1) postLocalNamed(UI_TEXT_LOBBY_NEW_CAR);
  if (g_setupBits & kBit2) postLocalNamed(UI_TEXT_LOBBY_NEW_UPGRADES);
  g_setupBits = 0;
}

// ---- the chat page ---------------------------------------------------------------

bool chatCreate(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescLobbyChat; c->layout; ++c)
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_CHAT ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
  gmpADDRESS* name = item(d, GM_CLASS_EDIT, UI_LOBBY_NAME);
  gmrEditSetup(name, captionOf(gmrDescLobbyChat, UI_LOBBY_NAME), smallFont(), 0.1f, 0, 0);
  gmrEditSetMaxLength(name, UI_LOBBY_NAME_MAX);
  gmrEditSetAlign(name, FONT_CENTER);
  gmpADDRESS* colours = enumOf(d, UI_LOBBY_COLOUR);
  gmrEnumSetup(colours, captionOf(gmrDescLobbyChat, UI_LOBBY_COLOUR), nullptr, 0.5f, 1);
  for (int32_t c = 0; c < GM_RACENET_COLOURS; ++c) {
    const int32_t index = gmrEnumAddItem(colours, UI_TEXT_NET_COLOUR[c], c);
    gmrEnumSetItemTint(colours, index, gmPlayerGetColor(c) | 0xFF000000u);
  }
  setUpChat(d, UI_LOBBY_CHAT_CHAT, 50, UI_LOBBY_CHAT_EDIT, UI_TEXT_LOBBY_CHAT_CAPTION, 0.1f);
  gmrChatConsoleSetup(item(d, GM_CLASS_CHAT, UI_LOBBY_CHAT_CHAT), kChatKinds, smallFont(), kTextFlags, 50, 14,
                      UI_CHAT_TOP, kChatLifetime, kChatPanel);
  if (!gmrLayoutControls(d, gmrDescLobbyChat, UI_LOBBY_CHAT_SECTION)) return false;
  int32_t left = 0, width = 0;
  if (!layoutInt(UI_LOBBY_CHAT_SECTION, UI_KEY_SCROLL_LEFT_SHIFT, &left) ||
      !layoutInt(UI_LOBBY_CHAT_SECTION, UI_KEY_SCROLL_WIDHT, &width))
    return false;
  placeChat(d, UI_LOBBY_CHAT_CHAT);
  gmpADDRESS* console = item(d, GM_CLASS_CHAT, UI_LOBBY_CHAT_CHAT);
  if (!gmrChatConsoleAttachScrollBar(console, UI_LOBBY_CHAT_SCROLL, UI_LOBBY_SCROLL_WIDTH)) return false;
  // The bar's left edge and width: the keys over the screen's height in
  // pixels (not its width), its height the console's.
  gmpADDRESS* bar = item(d, GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL);
  const auto sh = static_cast<float>(r2dGetScreenHeight());
  if (bar && sh > 0.0f) {
    const gmpRECT place{left / sh, bar->rect.y0, (left + width) / sh, bar->rect.y1};
    gmpSetRect(bar, &place);
  }
  return true;
}

void chatDestroy(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescLobbyChat);
  if (item(d, GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL))
    gmpDestroyAddress(GM_CLASS_SCROLLBAR, UI_LOBBY_CHAT_SCROLL);
}

void storeChat(gmpDIALOG* d) {
  char typed[kTextMax] = "";
  gmrEditGetText(item(d, GM_CLASS_EDIT, UI_LOBBY_NAME), typed, sizeof typed);
  typed[UI_LOBBY_NAME_MAX] = '\0';
  gmRaceNet_SetLocalColour(enumValue(d, UI_LOBBY_COLOUR));
  if (typed[0]) gmRaceNet_SetLocalName(typed);
}

int32_t chatInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_chatAnnounced = true;
  if (!d || !chatCreate(d)) {
    vekError("Lobby: the chat page cannot be made from %s", UI_LOBBY_CHAT_SECTION);
    chatDestroy(d);
    return 0;
  }
  const gmPLAYER* profile = gmPlayerGetCurrent();
  int32_t colour = gmRaceNet_GetPlayerColour(0);
  if (!inRange(colour, 0, GM_RACENET_COLOURS - 1)) colour = 0;
  gmrEnumSetCurrentByValue(enumOf(d, UI_LOBBY_COLOUR), colour, 0);
  char name[kTextMax];
  localName(name, sizeof name);
  if (!name[0] && profile) std::snprintf(name, sizeof name, "%s", profile->name);
  gmrEditSetText(item(d, GM_CLASS_EDIT, UI_LOBBY_NAME), name);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void nameLeft(gmpADDRESS* field) {
  char typed[kTextMax] = "", name[kTextMax];
  gmrEditGetText(field, typed, sizeof typed);
  typed[UI_LOBBY_NAME_MAX] = '\0';
  localName(name, sizeof name);
  if (!typed[0] || std::strcmp(typed, name) == 0) return;
  gmRaceNet_SetLocalName(typed);
  postNamed(UI_TEXT_LOBBY_NEW_NAME, typed);
}

int32_t chatNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_NAME)) {
    nameLeft(sender);
  } else if (notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_COLOUR)) {
    restartAnnounce(d->self);
    gmRaceNet_SetLocalColour(enumValue(d, UI_LOBBY_COLOUR));
    g_chatAnnounced = false;
  } else if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_CHAT_EDIT)) {
    chatLine(sender);
  }
  return 1;
}

// ---- the car restrictions page ------------------------------------------------------

gmpADDRESS* ruleEnum(gmpDIALOG* d, int32_t type) { return enumOf(d, UI_LOBBY_RULE_CAR1 + type); }

// The index of a car's rule: not allowed, or allowed up to level n at n + 1.
int32_t ruleIndex(int32_t type) {
  return gmRaceNet_IsCarEnabled(type) ? std::clamp(gmRaceNet_GetCarMaxUpgrade(type), 0, GM_RACENET_LEVEL_MAX) + 1
                                      : 0;
}

void showRules(gmpDIALOG* d, int32_t animate) {
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type)
    gmrEnumSetCurrent(ruleEnum(d, type), ruleIndex(type), animate);
}

void storeRules(gmpDIALOG* d) {
  if (!gmIsNetHost()) return;
  int32_t enabled[GM_CAR_COUNT], maxUpgrade[GM_CAR_COUNT];
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    gmpADDRESS* e = ruleEnum(d, type);
    const int32_t index = gmrEnumGetCurrent(e);
    enabled[type] = gmrEnumGetValue(e, index) != UI_TEXT_NETJOIN_CAR_ITEM[0];
    maxUpgrade[type] = enabled[type] ? index - 1 : 0;
  }
  gmRaceNet_SetCarRules(enabled, maxUpgrade);
}

bool rulesCreate(gmpDIALOG* d) {
  const uint32_t choose = gmIsNetHost() ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
  for (const gmrCTRLDESC* c = gmrDescLobbyCarRestr; c->layout; ++c) {
    const uint32_t flags = c->classId == GM_CLASS_ENUM   ? choose
                           : c->classId == GM_CLASS_EDIT ? UI_ITEM_FOCUSABLE
                                                         : UI_ITEM_SHOWN;
    if (!gmrCreateControl(d, c, flags)) return false;
  }
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    gmpADDRESS* e = ruleEnum(d, type);
    gmrEnumSetup(e, captionOf(gmrDescLobbyCarRestr, UI_LOBBY_RULE_CAR1 + type), nullptr, 0.5f, 1);
    for (int32_t i = 0; i <= GM_RACENET_LEVEL_MAX + 1; ++i)
      gmrEnumAddItem(e, UI_TEXT_NETJOIN_CAR_ITEM[i], UI_TEXT_NETJOIN_CAR_ITEM[i]);
  }
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_LOBBY_RULE_HEAD1), largeFont(), kRuleHead1, kWhite, 0);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_LOBBY_RULE_HEAD2), largeFont(), kHeadFlags, kWhite, 0);
  setUpChat(d, UI_LOBBY_RULES_CHAT, 7, UI_LOBBY_RULES_EDIT, UI_TEXT_MAPINFO_CHAT_CAPTION, 0.1f);
  if (!gmrLayoutControls(d, gmrDescLobbyCarRestr, UI_LOBBY_RULES_SECTION)) return false;
  placeChat(d, UI_LOBBY_RULES_CHAT);
  return true;
}

int32_t rulesInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_rulesAnnounced = true;
  if (!gmIsNetHost() && !gmIsNetClient()) return 0;
  if (!d || !rulesCreate(d)) {
    vekError("Lobby: the car restrictions page cannot be made from %s", UI_LOBBY_RULES_SECTION);
    gmrDestroyControls(d, gmrDescLobbyCarRestr);
    return 0;
  }
  showRules(d, 0);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

int32_t rulesNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_RULES_EDIT)) {
    chatLine(sender);
    return 1;
  }
  for (int32_t type = 0; type < GM_CAR_COUNT && gmIsNetHost(); ++type) {
    if (!notifiedBy(sender, GM_CLASS_ENUM, UI_LOBBY_RULE_CAR1 + type)) continue;
    const int32_t index = gmrEnumGetCurrent(sender);
    const bool allowed = gmrEnumGetValue(sender, index) != UI_TEXT_NETJOIN_CAR_ITEM[0];
    restartAnnounce(d->self);
    gmRaceNet_SetCarRule(type, allowed ? 1 : 0, allowed ? index - 1 : 0);
    g_rulesAnnounced = false;
  }
  return 1;
}

// ---- the screen ---------------------------------------------------------------------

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
  gmNet().gmnSessionEnd();
  const bool hosted = gmIsNetHost();
  gmpPopDialog(d, 1, 1, 1);
  gmRaceNet_TermLocalPlayer(gmPlayerGetCurrent());
  if (hosted) gmRaceNet_SaveSettings();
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

int32_t gmrPageLobbyRace(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return raceInit(d, self);
    case GMP_TERM_DIALOG:
      if (gmIsNetHost()) {
        announceRace(d);
        storeRace(d);
      }
      raceDestroy(d);
      return 1;
    case GMP_NOTIFY: return raceNotify(d, sender);
    case GMP_TIMER:
    case GMR_NET_SESSION_DATA: followHost(d); return 1;
    case GMR_NET_PLAYER_JOINED:
    case GMR_NET_PLAYER_LEFT:
    case GMR_NET_PLAYER_CHANGED: fillTable(d); return 1;
    case GMR_MAP_ANNOUNCE: announceRace(d); return 1;
    case GMR_NET_LOCK: storeRace(d); return 1;
    case GMR_PAGE_FADE_OUT:
      if (gmpADDRESS* kick = item(d, GM_CLASS_BUTTON, UI_LOBBY_KICK)) gmpSend(kick, GMR_FADE_OUT, nullptr, self);
      return 1;
    case GMR_TABLE_CELL: drawSkin(GMR_TABLE_CELL.read(param)); return 1;
    default: return 0;
  }
}

int32_t gmrPageLobbyCarSetup(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return setupInit(d, self);
    case GMP_TERM_DIALOG:
      if (gmIsNetHost()) announceSetup();
      storeCar(d);
      setupDestroy(d);
      return 1;
    case GMP_NOTIFY: return setupNotify(d, sender);
    case GMR_MAP_ANNOUNCE: announceSetup(); return 1;
    case GMR_NET_LOCK: storeCar(d); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: gmrCarPanelShowPreview(d, 1); return 1;
    case GMR_FADE_OUT: gmrCarPanelShowPreview(d, 0); return 1;
    case GMR_PAGE_FADE_OUT:
      gmrCarPanelShowPreview(d, 0);
      if (gmpADDRESS* skin = item(d, GM_CLASS_BUTTON, UI_LOBBY_SKIN)) gmpSend(skin, GMR_FADE_OUT, nullptr, self);
      return 1;
    default: return 0;
  }
}

int32_t gmrPageLobbyChat(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return chatInit(d, self);
    case GMP_TERM_DIALOG:
      if (gmIsNetHost() && !g_chatAnnounced) postLocalNamed(UI_TEXT_LOBBY_NEW_COLOUR);
      storeChat(d);
      chatDestroy(d);
      return 1;
    case GMP_NOTIFY: return chatNotify(d, sender);
    case GMR_EDIT_LEAVE:
      if (notifiedBy(sender, GM_CLASS_EDIT, UI_LOBBY_NAME)) nameLeft(sender);
      return 1;
    case GMR_MAP_ANNOUNCE:
      if (!g_chatAnnounced) postLocalNamed(UI_TEXT_LOBBY_NEW_COLOUR);
      g_chatAnnounced = true;
      return 1;
    case GMR_NET_LOCK: storeChat(d); return 1;
    default: return 0;
  }
}

int32_t gmrPageLobbyCarRestr(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return rulesInit(d, self);
    case GMP_TERM_DIALOG:
      if (gmIsNetHost() && !g_rulesAnnounced) gmrChatPost(0, "%s", text(UI_TEXT_LOBBY_RULES_CHANGED));
      storeRules(d);
      gmrDestroyControls(d, gmrDescLobbyCarRestr);
      return 1;
    case GMP_NOTIFY: return rulesNotify(d, sender);
    case GMR_MAP_ANNOUNCE:
      if (!g_rulesAnnounced) gmrChatPost(0, "%s", text(UI_TEXT_LOBBY_RULES_CHANGED));
      g_rulesAnnounced = true;
      return 1;
    case GMR_NET_SESSION_DATA:
      if (gmIsNetClient()) showRules(d, 1);
      return 1;
    case GMR_NET_LOCK: storeRules(d); return 1;
    default: return 0;
  }
}
