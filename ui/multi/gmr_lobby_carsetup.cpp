// The lobby's car set-up page: the local player's car, its upgrades and
// skin on the car panel, and the chat.
// Depends on the lobby state, the controls, the car panel and the lobby's
// shared helpers.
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

// Chat lines still owed: kBit1 for a new car, kBit2 for a new upgrade or skin. setupNotify sets
// them, announceSetup posts and clears them, and storeCar and setupInit clear them without
// posting.
int32_t g_setupBits = 0;
int32_t g_skin = 0;  // the lobby skin index, the local car's

// ---- internal functions ----------------------------------------------------

// The page's car and levels: false when one is out of range.
bool chosenCar(gmpDIALOG* d, int32_t* car, int32_t levels[3]) {
  *car = enumValue(d, UI_LOBBY_CAR);
  // The level enums hold text ids as values, so the base id comes off again: a value of
  // UI_TEXT_LOBBY_LEVEL + 2 gives level 2.
  for (int32_t i = 0; i < 3; ++i) levels[i] = enumValue(d, UI_LOBBY_BOOST + i) - UI_TEXT_LOBBY_LEVEL;
  return inRange(*car, 0, GM_CAR_COUNT - 1) && inRange(levels[0], 0, GM_RACENET_LEVEL_MAX) &&
         inRange(levels[1], 0, GM_RACENET_LEVEL_MAX) && inRange(levels[2], 0, GM_RACENET_LEVEL_MAX);
}

// The skin index kept within the car type's skins (none: 0).
void wrapSkin(int32_t car) {
  // Called without output buffers, just for the number of skins. With 4 skins an index of 4 wraps
  // to 0, and 5 to 1.
  const int32_t skins = gmrFindSkinTextures(car, 0, nullptr, nullptr);
  g_skin = skins > 0 ? g_skin % skins : 0;
}

// Shows g_skin as it stands, so callers run wrapSkin for this car first. The levels are picked by
// the GM_RACENET_ indices, which must match the order in which chosenCar and setupInit fill the
// array.
void showCar(gmpDIALOG* d, int32_t car, const int32_t levels[3]) {
  gmrCarPanelSetCarUpgrades(d, car, levels[GM_RACENET_BOOST], levels[GM_RACENET_RESONATOR],
                            levels[GM_RACENET_TIRES], g_skin, 0);
}

// Writes the whole page to the lobby state and drops any owed chat line, so a caller that wants
// the line posted runs announceSetup first. It reads the enums, so the controls must still exist.
// A value out of range stores nothing and leaves the bits set.
void storeCar(gmpDIALOG* d) {
  int32_t car = 0, levels[3] = {};
  if (!chosenCar(d, &car, levels)) return;
  wrapSkin(car);
  gmRaceNet_SetLocalCar(car);
  gmRaceNet_SetLocalUpgrades(levels[0], levels[1], levels[2], g_skin);
  g_setupBits = 0;
}

// Stops at the first step that fails and leaves what it has made so far; setupInit then cleans up
// through setupDestroy.
bool setupCreate(gmpDIALOG* d) {
  if (!gmrAddMenuButton(d, UI_LOBBY_BUTTON_SLOT, UI_TEXT_SETUPCAR_SKIN, UI_LOBBY_SKIN, 1, 0, 0)) return false;
  for (const gmrCTRLDESC* c = gmrDescLobbyCarSetup; c->layout; ++c) {
    if (c->id == UI_LOBBY_SKIN) continue;  // the menu button above
    if (!gmrCreateControl(d, c, c->classId == GM_CLASS_CHAT ? UI_ITEM_SHOWN : UI_ITEM_FOCUSABLE)) return false;
  }
  for (int32_t kind = 0; kind < 3; ++kind) {
    gmpADDRESS* e = enumOf(d, UI_LOBBY_BOOST + kind);
    gmrEnumSetup(e, captionOf(gmrDescLobbyCarSetup, UI_LOBBY_BOOST + kind), nullptr, 0.5f, 1);
    // Each level's text id serves as both caption and value, which is why chosenCar subtracts the
    // base.
    for (int32_t level = 0; level <= GM_RACENET_LEVEL_MAX; ++level)
      gmrEnumAddItem(e, UI_TEXT_LOBBY_LEVEL + level, UI_TEXT_LOBBY_LEVEL + level);
  }
  gmpADDRESS* cars = enumOf(d, UI_LOBBY_CAR);
  gmrEnumSetup(cars, literal(""), nullptr, 0.0f, 1);
  // The list shows the types in the order 0, 2, 1 but stores the type as the value. The second
  // entry therefore means car 2, and a car must be selected by value, not by position.
  for (int32_t type : {0, 2, 1}) gmrEnumAddItem(cars, UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type, type);
  setUpChat(d, UI_LOBBY_SETUP_CHAT, 7, UI_LOBBY_SETUP_EDIT, UI_TEXT_MAPINFO_CHAT_CAPTION, 0.1f);
  if (!gmrLayoutControls(d, gmrDescLobbyCarSetup, UI_LOBBY_CARSETUP_SECTION)) return false;
  // Only after the layout, because placeChat copies the rectangle the console has at that moment.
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
  // Same order as the enums from UI_LOBBY_BOOST on, so that index i means the same upgrade here,
  // in chosenCar and in setupNotify.
  const int32_t levels[3] = {local.boost, local.resonator, local.tires};
  // If the lobby holds a car or level out of range, the panel and the enums are left as
  // setupCreate made them.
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

// Handles the chat line, the skin button, the car enum and the three upgrade enums; other senders
// are ignored. A change is shown and sent to the lobby at once, while its chat line waits for the
// timer.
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
  // May step past the last skin; wrapSkin below brings it back to 0. The wrap is needed after a
  // car change too, as the new type may have fewer skins.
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
  // For the skin button kind is still -1, so levels[kind] must stay in the branch that is not
  // evaluated then. For the enums kind is also the upgrade index given to the lobby.
  gmRaceNet_SetLocalUpgrade(skin ? GM_RACENET_SKIN : kind, skin ? g_skin : levels[kind]);
  return 1;
}

void announceSetup() {
  if (g_setupBits & kBit1) postLocalNamed(UI_TEXT_LOBBY_NEW_CAR);
  if (g_setupBits & kBit2) postLocalNamed(UI_TEXT_LOBBY_NEW_UPGRADES);
  g_setupBits = 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageLobbyCarSetup(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return setupInit(d, self);
    case GMP_TERM_DIALOG:
      // Order matters: storeCar clears the bits announceSetup needs, and setupDestroy removes the
      // enums storeCar reads. When the host changes tabs, the screen has already sent
      // GMR_MAP_ANNOUNCE, so the bits are clear and nothing is posted twice.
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
      // The tabs and header stay during a page change, so only this page's own menu button is sent
      // the fade.
      if (gmpADDRESS* skin = item(d, GM_CLASS_BUTTON, UI_LOBBY_SKIN)) gmpSend(skin, GMR_FADE_OUT, nullptr, self);
      return 1;
    default: return 0;
  }
}
