// The car panel: the group of controls (car preview, car name, description,
// the player's cash) that the car set-up, lobby and two-player screens place
// on their pages, and the two-player panel of two previews and names; the
// player panels (face, name, rank, car, time, score, cash) kept on a stack
// of the screens that show the current player. The
// items are those of the descriptor lists gmrDescCarsComm and
// gmrDescCarsCommSplit(2) (ui/desc/ui_desc.h), created in the page's dialog
// and laid out from the sections "dlgCARSCOMM" and "dlgCARSCOMM_SPLIT".
// Depends on the frame's descriptor steps and layout, the static text and
// the car preview, the preview sets of the interface manager, the car texts
// (ui/texts/), the shot list, the profiles and the game's money formatter.
// Errors: calls answer 1/0 and change nothing on bad arguments (a type or a
// level out of range, a player other than 0 and 1); a panel call on a dialog
// without the panel's items answers 0; a player panel call on a screen that
// does not hold the newest player panel answers 0.
// Ownership: the items belong to the dialog (destroyed with it or by the
// destroy calls); preview cars and cameras stay the interface manager's.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

struct gmPLAYER;

// ---- car panel -------------------------------------------------------------

#define UI_CARPANEL_SECTION "dlgCARSCOMM"
#define UI_SPLITPANEL_SECTION "dlgCARSCOMM_SPLIT"

// The lobby's car set-up page: its preview takes the other default place.
constexpr int32_t UI_CARPANEL_LOBBY_PAGE = 5300;
// The name's colour when the car cannot be chosen (the item's alpha kept).
constexpr uint32_t UI_CARPANEL_DIM = 0xD0D0D0;

// Creates the preview (displayed, never focused), the cash caption, the
// cash, the name (the large interface font, bottom-aligned, underlined,
// text 41500) and the description (the small interface font, right-aligned,
// shortened) at default places until gmrCarPanelLayout; the cash caption
// gets its text 41501 and an underline only with the cash flag. 0 at the
// first item not made (those made stay).
int32_t gmrCarPanelCreate(gmpDIALOG* dialog, int32_t cashFlag, int32_t pageId);
// The panel of the lobby: without the cash flag.
int32_t gmrCarPanelCreateLobby(gmpDIALOG* dialog, int32_t pageId);
// Created with the cash flag and showing the profile's car.
int32_t gmrCarPanelShow(gmpDIALOG* dialog, const gmPLAYER* profile, int32_t type, int32_t pageId);
// The car of type 0..2 in set A's preview with the profile's upgrades (the
// current profile when null; a car the profile does not own shows as it
// is), its description, the profile's cash (none without a profile) and
// the name dimmed or white. 0 for a bad type or a dialog without the panel.
int32_t gmrCarPanelSetCar(gmpDIALOG* dialog, const gmPLAYER* profile, int32_t type, int32_t dim);
// The car of type 0..2 in set A's preview with the levels given (each 0..3),
// description and cash empty, the name dimmed or white. 0 and nothing
// changed for a value out of range or a dialog without the panel.
int32_t gmrCarPanelSetCarUpgrades(gmpDIALOG* dialog, int32_t type, int32_t booster, int32_t resonator,
                                  int32_t tires, int32_t skin, int32_t dim);
// Name and description dimmed (UI_CARPANEL_DIM) or white, alphas kept.
void gmrCarPanelDim(gmpDIALOG* dialog, int32_t dim);
// The preview shown or hidden; its car keeps turning either way.
void gmrCarPanelShowPreview(gmpDIALOG* dialog, int32_t on);
void gmrCarPanelDestroy(gmpDIALOG* dialog);
// The panel's items from UI_CARPANEL_SECTION; a two-player panel's second
// car in the dialog (items of gmrDescCarsCommSplit2) from the same section,
// moved down by its integer key "shift2" (pixels of the 600-high reference
// screen). 0 when an item's key, or shift2 with a second car, is missing.
int32_t gmrCarPanelLayout(gmpDIALOG* dialog);

// ---- two-player panel -------------------------------------------------------

// Creates both players' previews and names (the large font, bottom-aligned,
// text 41500, underlined, white) and lays them out; 0 when an item was not
// made or not laid out.
int32_t gmrSplitCarPanelCreate(gmpDIALOG* dialog);
// Player 0's items from UI_SPLITPANEL_SECTION, player 1's from the same
// keys moved down by the section's "shift2". 0 when an item or a key is
// missing.
int32_t gmrSplitCarPanelLayout(gmpDIALOG* dialog);
// levels = {booster, resonator, tires, skin}, each 0..3: player 0..1's
// preview shows the car of type 0..2 of preview set A (player 0) or B
// (player 1) with these levels. 0 and nothing changed for a value out of
// range or a missing preview item.
int32_t gmrSplitCarPanelSetCar(gmpDIALOG* dialog, int32_t player, int32_t type, const int32_t levels[4]);
void gmrSplitCarPanelDestroy(gmpDIALOG* dialog);

// ---- player panel -----------------------------------------------------------

#define UI_PLRPANEL_SECTION "dlgPLRSCOMM"

// A new panel's four controls (the items of gmrDescPlayersComm, their ids
// moved by UI_PLRPANEL_STRIDE x its place on the stack) on the screen, at
// their default places and styles. 0, with nothing left behind, when the
// stack is full (UI_PLRPANEL_MAX) or an item was not made.
int32_t gmrPlayerPanelCreate(gmpDIALOG* screen);
// The newest panel filled from the profile: its face (none when it has
// none), the name (after text UI_TEXT_PLRPANEL_PREFIX with namePrefix), the
// rank title, the current car type's name, the playing time, the score and,
// with cashShown, the cash; then laid out (a missing key keeps the default
// place). 0 for a null profile or a missing item.
int32_t gmrPlayerPanelSetEx(gmpDIALOG* screen, const gmPLAYER* profile, int32_t namePrefix, int32_t cashShown);
int32_t gmrPlayerPanelSet(gmpDIALOG* screen, const gmPLAYER* profile, int32_t namePrefix);
// Create, then set with the cash shown.
int32_t gmrPlayerPanelShow(gmpDIALOG* screen, const gmPLAYER* profile, int32_t namePrefix);
// The newest panel's items from UI_PLRPANEL_SECTION (every panel reads the
// same keys); 0 when an item or a key is missing.
int32_t gmrPlayerPanelLayout(gmpDIALOG* screen);
int32_t gmrPlayerPanelLayoutEx(gmpDIALOG* screen);
// The newest panel's items destroyed and the panel popped; 0 without one.
int32_t gmrPlayerPanelRemove(gmpDIALOG* screen);
// Panels on the stack.
int32_t gmrPlayerPanelCount();
