// The player profiles screen: the list of profiles with score, cash and
// total race time, where the player chooses the current profile, creates
// one through the new-player dialog, deletes one, sorts the list and
// changes a profile's face; and the new-player dialog itself.
// Depends on the player profiles (game/player/), the race choice, the menu
// frame, the controls and the player panel (ui/panel/).
// Errors: every refusal (a name taken, no room, a save or a deletion that
// failed, the last profile) ends in a one-button message box and leaves the
// list as it was; a failed face save is logged with the file's name.
// Profile names come from the player: they reach texts only through "%s"
// and file names only through the profile store, which makes its own.
// Ownership: the rows point at the profile list's profiles; the screen
// keeps no profile of its own.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"
#include "ui/menus/ui_menus.h"

#include <cstdint>

// ---- screen ------------------------------------------------------------------------

// Controls: the face chooser, the table and its scroll bar, the header, the
// action and back buttons and the four menu buttons.
constexpr int32_t UI_PROFILES_FACE = 1500, UI_PROFILES_TABLE = 1501, UI_PROFILES_SCROLL = 1502;
constexpr int32_t UI_PROFILES_HEADER = 1504, UI_PROFILES_ACTION = 1505, UI_PROFILES_BACK = 1506;
constexpr int32_t UI_PROFILES_NEW = 1507, UI_PROFILES_DELETE = 1508, UI_PROFILES_SORT = 1509,
                  UI_PROFILES_CHANGE_FACE = 1510;
// Their menu slots.
constexpr int32_t UI_PROFILES_NEW_SLOT = 0, UI_PROFILES_DELETE_SLOT = 1, UI_PROFILES_SORT_SLOT = 6,
                  UI_PROFILES_FACE_SLOT = 7;

constexpr int32_t UI_PROFILES_SORT_KEYS = 4;
static_assert(sizeof UI_TEXT_PROFILES_SORT / sizeof UI_TEXT_PROFILES_SORT[0] ==
              UI_PROFILES_SORT_KEYS);  // game/gm_texts.h
constexpr int32_t UI_PROFILES_COLUMNS = 4;
static_assert(sizeof UI_TEXT_PROFILES_HEAD / sizeof UI_TEXT_PROFILES_HEAD[0] ==
              UI_PROFILES_COLUMNS);  // game/gm_texts.h

// The table.
inline constexpr gmpRECT UI_PROFILES_TABLE_RECT{0.10625f, 0.38833332f, 0.64375f, 0.85333335f};
inline constexpr float UI_PROFILES_WIDTHS[UI_PROFILES_COLUMNS] = {0.3f, 0.2f, 0.3f, 0.2f};
constexpr uint32_t UI_PROFILES_TABLE_STYLE = 0x500000;
constexpr float UI_PROFILES_HEADER_HEIGHT = 0.12f, UI_PROFILES_ROW_HEIGHT = 0.105f,
                UI_PROFILES_SCROLL_WIDTH = 0.04f;

// The sort state: one key bit (name, score, cash, total race time) and the
// reverse bit; names A to Z, the others largest first at the start.
constexpr int32_t UI_SORT_NAME = 0x1, UI_SORT_SCORE = 0x2, UI_SORT_CASH = 0x4, UI_SORT_TIME = 0x8;
constexpr int32_t UI_SORT_KEYS = 0xF, UI_SORT_REVERSE = 0x10;
constexpr int32_t UI_SORT_START = UI_SORT_NAME | UI_SORT_REVERSE;

// The result the deletion question reports on yes.
constexpr int32_t UI_PROFILES_DELETE_RESULT = UI_PROFILES_DELETE;

struct gmPLAYER;
struct fontFONT;

// The order of two profiles under the sort state: below 0 when a goes
// first. Names compare without case.
int32_t gmrProfilesCompare(const gmPLAYER* a, const gmPLAYER* b, int32_t sortState);
// The sort state's next key (name, score, cash, time, name), the reverse
// bit kept.
int32_t gmrProfilesNextSort(int32_t sortState);
int32_t gmrProfilesGetSort();

// The screen's steps (the dialog is the profiles screen's).
// The table refilled: a row per profile of the list, the current profile's
// row selected (row 0 without one), sorted. 0 for a dialog without the table.
int32_t gmrProfilesFill(gmpDIALOG* dialog);
// The selected row applied: its profile's last race choice, the back and
// delete buttons focusable, the profile in the player panel; the face
// chooser focusable only for the editable profile. 0 without the table.
int32_t gmrProfilesUpdate(gmpDIALOG* dialog);
// Button and control notifications; 1 when taken.
int32_t gmrProfilesOnButton(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param);
// The editable profile gets a copy of the chooser's face (the default face
// when the chooser's has gone), shown in the panel and saved. 0 without an
// editable profile or a face.
int32_t gmrProfileSetFace(gmpDIALOG* dialog);
// The profile whose face the chooser may change; null for none.
gmPLAYER* gmrProfilesGetEditable();

// The fonts the table writes with: the game's small and large fonts, unless
// a test put others in (null puts the game's back).
void gmrProfilesSetFonts(fontFONT* small, fontFONT* large);

// ---- new-player dialog ---------------------------------------------------------------

// Controls: the name field and the two buttons.
constexpr int32_t UI_NEWPLAYER_EDIT = 1503, UI_NEWPLAYER_OK = 1511, UI_NEWPLAYER_CANCEL = 1512;
inline constexpr gmpRECT UI_NEWPLAYER_EDIT_RECT{0.32f, 0.44f, 0.68f, 0.47666666f};
inline constexpr gmpRECT UI_NEWPLAYER_OK_RECT{0.32f, 0.52f, 0.48875f, 0.58f};
inline constexpr gmpRECT UI_NEWPLAYER_CANCEL_RECT{0.51125f, 0.52f, 0.68f, 0.58f};
constexpr float UI_NEWPLAYER_SPLIT = 0.46875f;
// A name: at most 10 characters, none of these.
constexpr int32_t UI_NEWPLAYER_NAME_MAX = 10;
#define UI_NEWPLAYER_REFUSED "\\/*&?|"
// The shade over the screens (dark blue, its alpha faded to 175) and the
// panel behind the controls, whose alpha is the shade's times this.
constexpr uint32_t UI_NEWPLAYER_SHADE = 0x20;
constexpr uint8_t UI_NEWPLAYER_SHADE_ALPHA = 175;
constexpr float UI_NEWPLAYER_PANEL_ALPHA = 1.4571428f;
inline constexpr gmpRECT UI_NEWPLAYER_PANEL{0.25f, 0.4f, 0.75f, 0.62f};

// The dialog's procedure, pushed with flags 0 over the profiles screen; it
// tells that screen the typed name with GMR_NEWPLAYER_NAME.
int32_t gmrDlgNewPlayer(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
