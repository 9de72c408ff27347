// The lobby's race page: track and laps (the host's; a client's follow the
// host's), the players' table with each car's skin, the host's kick and the
// chat.
// Depends on the lobby state, the controls, the chat, the car panel's skins
// and the lobby's shared helpers.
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

using namespace uilobby;

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kKeyMax = 48;

// The race page's state: its announcement bits, the player chosen in the
// table (by the network library's handle), the skin keys.
struct RacePage {
  // kBit1 marks changed laps and kBit2 a changed track. raceNotify sets them, and announceRace
  // turns them into chat lines and clears them, so several changes of one field before an
  // announcement give one line.
  int32_t bits;
  // Kept as a handle because a row number goes stale when the list changes: a player in row 3
  // moves to row 2 when someone above leaves, and the handle still finds him. raceInit does not
  // clear it, so fillTable can choose the same player again when the page is made anew.
  const void* chosen;
  // How much of the cell's height is added to its width when drawSkin works out the room for the
  // picture.
  float koefSkin;
  // Both are in units of the layout's reference screen. The shift moves the picture left from the
  // cell's right edge. The size caps half the picture's side, so the drawn square can be twice as
  // high as this value.
  int32_t shiftSkinX, sizeSkinY;
};
RacePage g_race{};

// ---- internal functions ----------------------------------------------------

bool raceLayout(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescLobbyRace, UI_LOBBY_RACE_SECTION)) return false;
  gmpADDRESS* table = item(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  float head = 0.0f, row = 0.0f, widths[UI_LOBBY_COLUMNS] = {}, sum = 0.0f;
  if (!layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_TABLE_HEADER_HEIGHT, &head) ||
      !layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_TABLE_ITEM_HEIGHT, &row))
    return false;
  // The last column has no key of its own, so the loop stops one short of it.
  for (int32_t i = 0; i + 1 < UI_LOBBY_COLUMNS; ++i) {
    char key[kKeyMax];
    std::snprintf(key, sizeof key, UI_KEY_TABLE_WIDTH, static_cast<int>(i));
    // Written as a negated comparison so that a width that is not a number is refused as well as a
    // negative one.
    if (!layoutFloat(UI_LOBBY_RACE_SECTION, key, &widths[i]) || !(widths[i] >= 0.0f)) return false;
    sum += widths[i];
  }
  // The last column takes what the others leave, so the widths add up to 1: a sum of 0.9 leaves it
  // 0.1.
  widths[UI_LOBBY_COLUMNS - 1] = 1.0f - sum;
  // A negative rest means the other columns are wider than the table. A rest of 1 means they have
  // no width at all. Both make the layout fail, and with it the page.
  if (!(widths[UI_LOBBY_COLUMNS - 1] >= 0.0f && widths[UI_LOBBY_COLUMNS - 1] < 1.0f)) return false;
  if (!layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_KOEF_DRAW_SKIN, &g_race.koefSkin) ||
      !layoutInt(UI_LOBBY_RACE_SECTION, UI_KEY_SHIFT_DRAW_SKIN_X, &g_race.shiftSkinX) ||
      !layoutInt(UI_LOBBY_RACE_SECTION, UI_KEY_SIZE_DRAW_SKIN_Y, &g_race.sizeSkinY))
    return false;
  // The table is changed after the last value has been read, so an incomplete layout leaves its
  // heights and widths as they were.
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
  // Entry 0 of the player list is the local player, as kick also assumes, so n must be above 0.
  // The lookup gives a negative number for a player who has left, which turns the button off too.
  const bool other = gmIsNetHost() && g_race.chosen && n > 0;
  setFocusable(kick, other);
}

// Writes list entry n into a table row, column by column. When the entry cannot be read the row
// keeps its former texts and data.
void fillRow(gmpADDRESS* table, int32_t row, int32_t n) {
  gmRaceNet_PLAYER p{};
  if (!gmRaceNet_GetPlayer(n, &p)) return;
  // Ends the name inside its array, so that the "%s" below cannot read past it.
  p.name[sizeof p.name - 1] = '\0';
  // The row holds the list's own entry and not the local copy, which is gone when this returns.
  // drawSkin reads the car and skin from it at drawing time.
  gmrTableSetRowData(table, row, gmRaceNet_GetPlayerPtr(n));
  // The first cell has no text because drawSkin paints the car's skin there.
  gmrTableSetCellText(table, row, 0, smallFont(), kTextFlags, kWhite, 0, "%s", "");
  gmrTableSetCellText(table, row, 1, smallFont(), kTextFlags, gmPlayerGetColor(p.colour) & kWhite, 0, "%s",
                      p.name);
  // A car number outside the known types gives an empty cell. Without the check it would select
  // some unrelated text after the car names.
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
  // The result of the read below is ignored: the default height is set beforehand, and a missing
  // key does not stop the table from being filled.
  float row = UI_LOBBY_ROW_HEIGHT;
  layoutFloat(UI_LOBBY_RACE_SECTION, UI_KEY_TABLE_ITEM_HEIGHT, &row);
  // Keeps the row count between 0 and the most players a lobby holds, whatever the list reports.
  const int32_t count = std::clamp(gmRaceNet_GetNumPlayers(), 0, GM_RACENET_MAX_PLAYERS);
  while (gmrTableGetRowCount(table) > count) gmrTableDeleteRow(table, gmrTableGetRowCount(table) - 1);
  // Rows are added and removed at the end only, as the contents are rewritten below anyway. A row
  // that cannot be added ends the update, before the texts and the choice are touched.
  while (gmrTableGetRowCount(table) < count)
    if (gmrTableAddRow(table, row, nullptr) < 0) return;
  // Row n shows list entry n. The notification code relies on this when it turns a selected row
  // into a player's handle.
  for (int32_t n = 0; n < count; ++n) fillRow(table, n, n);
  const int32_t chosen = gmRaceNet_FindPlayerInListById(g_race.chosen);
  if (g_race.chosen && chosen >= 0) gmrTableSetSel(table, chosen);
  // The selection is read back from the table, so the handle matches the marked row also when the
  // former player was not found. With no row selected the handle becomes null.
  const int32_t sel = gmrTableGetSel(table);
  g_race.chosen = sel >= 0 ? gmRaceNet_GetPlayerHandle(sel) : nullptr;
  updateKick(d);
}

// A client's page follows the host's track and laps.
void followHost(gmpDIALOG* d) {
  // This runs on each timer message as well as on new session data, so the fields are compared
  // first and set only when they differ. Otherwise the animated change would be asked for again on
  // every tick.
  if (!gmIsNetClient()) return;
  gmpADDRESS* track = enumOf(d, UI_LOBBY_TRACK);
  if (track && gmrEnumGetCurrent(track) != gmRaceNet_GetMapCode())
    gmrEnumSetCurrent(track, gmRaceNet_GetMapCode(), 1);
  gmpADDRESS* laps = enumOf(d, UI_LOBBY_LAPS);
  if (laps && enumValue(d, UI_LOBBY_LAPS) != gmRaceNet_GetNLaps())
    gmrEnumSetCurrentByValue(laps, gmRaceNet_GetNLaps(), 1);
}

// Writes the page's track and laps into the session. On a client it does nothing, since there the
// values come from the host.
void storeRace(gmpDIALOG* d) {
  if (!gmIsNetHost()) return;
  gmRaceNet_SetMapCode(gmrEnumGetCurrent(enumOf(d, UI_LOBBY_TRACK)));
  gmRaceNet_SetNLaps(enumValue(d, UI_LOBBY_LAPS));
}

// Posts a chat line for each field marked as changed. The values come from the session, where
// raceNotify has already put them, and not from the controls.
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
  // Cleared so that the next announcement, or the page's end, does not post the same change twice.
  g_race.bits = 0;
  (void)d;
}

// Makes the controls, fills the two choices and the table's header, then lays everything out. A
// failure part of the way leaves the controls made so far, which raceInit removes through
// raceDestroy.
bool raceCreate(gmpDIALOG* d) {
  // A client sees the track and laps but cannot focus them.
  const uint32_t choose = gmIsNetHost() ? UI_ITEM_FOCUSABLE : UI_ITEM_SHOWN;
  // The kick button exists on the host alone. It is not in the descriptor table, so it is laid out
  // as a menu button here and raceDestroy removes it separately.
  if (gmIsNetHost() && !gmrAddMenuButton(d, UI_LOBBY_BUTTON_SLOT, UI_TEXT_LOBBY_KICK, UI_LOBBY_KICK, 0, 0, 0))
    return false;
  // The descriptor table ends at the row without a layout name.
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
    // The item's value is the lap count itself, so enumValue gives the number to store without a
    // lookup.
    gmrEnumAddItem(laps, literal(number), n);
  }
  gmpADDRESS* track = enumOf(d, UI_LOBBY_TRACK);
  gmrEnumSetup(track, captionOf(gmrDescLobbyRace, UI_LOBBY_TRACK), nullptr, 0.5f, 1);
  // Tracks are added in number order from 0. The position is used directly as the map code when
  // the choice is stored, so sorting or skipping items here would select the wrong track.
  for (int32_t t = 0; t < GM_TRACK_COUNT; ++t) gmrEnumAddItem(track, DROVAK_TEXT_TRACK_NAME + t, t);
  gmpADDRESS* table = item(d, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  // These widths and the header's height are starting values, which raceLayout replaces from the
  // layout.
  if (!gmrTableInit(table, nullptr, UI_LOBBY_COLUMNS, UI_LOBBY_WIDTHS, 0, 0) ||
      !gmrTableCreateHeader(table, UI_LOBBY_ROW_HEIGHT, nullptr))
    return false;
  gmrTableSetHeaderText(table, 0, largeFont(), kHeadFlags, kWhite, "%s", "");
  gmrTableSetHeaderText(table, 1, largeFont(), kHeadFlags, kWhite, "%s", text(UI_TEXT_LOBBY_HEAD_NAME));
  gmrTableSetHeaderText(table, 2, largeFont(), kHeadFlags, kWhite, "%s", text(UI_TEXT_LOBBY_HEAD_CAR));
  // Columns 3 to 5 are the three upgrade levels and column 6 is the ready state, matching the
  // cells written by fillRow.
  for (int32_t i = 0; i < 4; ++i)
    gmrTableSetHeaderText(table, 3 + i, largeFont(), kHeadFlags, kWhite, "%s",
                          text(UI_TEXT_LOBBY_HEAD_LEVELS + i));
  setUpChat(d, UI_LOBBY_RACE_CHAT, 3, UI_LOBBY_RACE_EDIT, UI_TEXT_MAPINFO_CHAT_CAPTION, 0.6f);
  // Comes last because it sets sizes on the table and places the chat, which must exist by then.
  return raceLayout(d);
}

void raceDestroy(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescLobbyRace);
  // Looked up first, since a client has no such button and a failed creation may not have got that
  // far.
  if (gmpDlgFindItem(d, GM_CLASS_BUTTON, UI_LOBBY_KICK)) gmpDestroyAddress(GM_CLASS_BUTTON, UI_LOBBY_KICK);
}

int32_t raceInit(gmpDIALOG* d, gmpADDRESS* self) {
  g_race.bits = 0;
  if (!d || !raceCreate(d)) {
    vekError("Lobby: the race page cannot be made from %s", UI_LOBBY_RACE_SECTION);
    raceDestroy(d);
    return 0;
  }
  // The fields take the session's values without animation, before the page fades in.
  gmrEnumSetCurrent(enumOf(d, UI_LOBBY_TRACK), gmRaceNet_GetMapCode(), 0);
  gmrEnumSetCurrentByValue(enumOf(d, UI_LOBBY_LAPS), gmRaceNet_GetNLaps(), 0);
  fillTable(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  // On a client there is no button and nothing is sent.
  if (gmpADDRESS* kick = item(d, GM_CLASS_BUTTON, UI_LOBBY_KICK)) gmpSend(kick, GMR_FADE_IN, nullptr, self);
  return 1;
}

// The kick: never oneself; the network library drops the player, whose
// leaving the lobby then announces as a kick.
void kick(gmpDIALOG* d) {
  // The handle is looked up again at the moment of the click, as the list may have changed since
  // the row was chosen. A player who has left gives a negative number and the click does nothing.
  const int32_t n = gmRaceNet_FindPlayerInListById(g_race.chosen);
  if (n < 0) return;
  // Entry 0 is the local player, who gets a message instead.
  if (n == 0) {
    gmrMessageBox(d, UI_TEXT_LOBBY_KICK_SELF, UI_TEXT_OK, 0, UI_TEXT_LOBBY_KICK_SELF);
    return;
  }
  gmRaceNet_PLAYER* p = gmRaceNet_GetPlayerPtr(n);
  if (!p) return;
  netPlayerKill(static_cast<netPLAYER*>(p->player));
  p->flags |= GM_RACENET_KICKED;
}

// A changed lap count or track goes into the session at once, while its chat line waits for
// GMR_MAP_ANNOUNCE or the end of the page. The wait is started again with each change, so stepping
// through several tracks need not post every one.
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
  // Draws in the first column of rows that carry a player. Other cells are left as the table made
  // them.
  if (!cell || cell->row < 0 || cell->column != 0 || !cell->userData) return;
  const auto* p = static_cast<const gmRaceNet_PLAYER*>(cell->userData);
  r2dRECT uv{};
  txmTEXTURE* texture = gmrSkinCell(p->car, p->skin, &uv);
  // The sizes are worked out in pixels because cell coordinates are fractions of the screen: equal
  // fractions of its width and height would not give a square.
  const float sw = static_cast<float>(r2dGetScreenWidth()), sh = static_cast<float>(r2dGetScreenHeight());
  if (!texture || sw <= 0.0f || sh <= 0.0f) return;
  const float cellW = cell->x1 - cell->x0, cellH = cell->y1 - cell->y0;
  const float available = (cellW + g_race.koefSkin * cellH) * sw;
  // This is half the side, the smaller of the layout's size and half the room. With a cell 30
  // pixels high, 60 available across and a layout size of 20, the result is min(20, 15) = 15, a
  // picture 30 pixels square.
  const float a = std::min(static_cast<float>(g_race.sizeSkinY) / UI_LAYOUT_REF_H * sh,
                           0.5f * std::min(cellH * sh, available));
  if (!(a > 0.0f)) return;
  const float right = (cell->x1 - static_cast<float>(g_race.shiftSkinX) / UI_LAYOUT_REF_W) * sw;
  const float cy = (cell->y0 + cell->y1) * 0.5f * sh;
  // Back to screen fractions. With right = 200, cy = 300 and a = 15 the picture covers pixels 170
  // to 200 across and 285 to 315 down.
  const r2dRECT rect{(right - 2.0f * a) / sw, (cy - a) / sh, right / sw, (cy + a) / sh};
  gmpADDRESS* table = item(g_dialog, GM_CLASS_TABLE, UI_LOBBY_TABLE);
  // The table's own alpha is used so that the picture fades together with it. Without a table it
  // is drawn opaque.
  const uint32_t alpha = table ? table->color & 0xFF000000u : 0xFF000000u;
  r2dDrawTexRect(&rect, texture, alpha | kWhite, R2D_ADDITIVE, &uv);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageLobbyRace(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return raceInit(d, self);
    case GMP_TERM_DIALOG:
      // Announcing and storing come before raceDestroy, because storeRace reads the controls. A
      // change whose announcement was still waiting is posted here.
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
    // Stores what the fields show when the lobby is locked, without closing the page.
    case GMR_NET_LOCK: storeRace(d); return 1;
    case GMR_PAGE_FADE_OUT:
      if (gmpADDRESS* kick = item(d, GM_CLASS_BUTTON, UI_LOBBY_KICK)) gmpSend(kick, GMR_FADE_OUT, nullptr, self);
      return 1;
    case GMR_TABLE_CELL: drawSkin(GMR_TABLE_CELL.read(param)); return 1;
    default: return 0;
  }
}
