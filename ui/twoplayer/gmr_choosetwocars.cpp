// The two-car choice: each player's car type, booster, resonator and tires
// levels and skin, shown on the two-player car panel; its action loads the
// current track at the split-screen entry. Player 2's rows take player 1's
// layout keys moved down by the section's shift2.
// Depends on the split-screen choice (race/race.h), the menu frame, the
// controls, the two-player car panel, the car texts, the menu sounds and
// the menus' road into a race.
#include "ui/twoplayer/ui_twoplayer.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/panel/ui_panel.h"
#include "ui/sound/ui_sound.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>

// ---- state -----------------------------------------------------------------

namespace {

// Lets two players pick their cars, with the game's split-screen choice holding the data and the
// controls showing it. init checks that choice, builds and places the controls, then calls show to
// fill them. A change in an enum goes through store into the choice and back through show to the
// car panels, while a skin button writes the choice directly. Closing stores once more before the
// controls go. The action button fades the screen out first and then leads to startRace.
constexpr float kSplit = 0.5f;
// kLevels does two jobs: the levels 0..3 of one upgrade, and a player's four upgrade slots, which
// are the kinds 0..2 and the skin in slot kSkin. Changing the number of levels would also change
// how many slots are read.
constexpr int32_t kArrowMark = 1, kLevels = 4, kKinds = 3, kSkin = 3;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* enumOf(gmpDIALOG* d, int32_t id) { return d ? gmpDlgFindItem(d, GM_CLASS_ENUM, id) : nullptr; }
// Gives a pair of control ids indexed by player; the kind must be 0..2. The table's order is also
// the slot order of gmGetTwoPlayersUpgrade and the order of UI_TEXT_TWO_LEVEL_CAPTION, so the
// three change together.
const int32_t* kindIds(int32_t kind) {
  static constexpr const int32_t* kIds[kKinds] = {UI_TWO_CARS_BOOST, UI_TWO_CARS_RESON, UI_TWO_CARS_TIRES};
  return kIds[kind];
}
bool secondPlayer(int32_t id) {
  return id == UI_TWO_CARS_BOOST[1] || id == UI_TWO_CARS_RESON[1] || id == UI_TWO_CARS_TIRES[1] ||
         id == UI_TWO_CARS_CAR[1];
}

bool validChoice() {
  for (int32_t p = 0; p < 2; ++p) {
    const int32_t car = gmGetTwoPlayersCar(p);
    if (car < 0 || car >= GM_CAR_COUNT) return false;
    // Covers the skin in slot 3 as well as the three kinds, since show hands all four to the
    // panel. A stored 4 or -1 fails.
    for (int32_t k = 0; k < kLevels; ++k) {
      const int32_t level = gmGetTwoPlayersUpgrade(p, k);
      if (level < 0 || level >= kLevels) return false;
    }
  }
  return true;
}

// On false the controls made so far are left standing; init removes them through destroy.
bool create(gmpDIALOG* d) {
  fontFONT* large = gmGetFont(GM_FONT_LARGE);
  for (const gmrCTRLDESC* c = gmrDescChooseTwoCars; c->layout; ++c) {
    if (c->classId != GM_CLASS_ENUM) continue;
    if (!gmrCreateControl(d, c, UI_ITEM_FOCUSABLE)) return false;
  }
  for (int32_t p = 0; p < 2; ++p) {
    for (int32_t k = 0; k < kKinds; ++k) {
      gmpADDRESS* e = enumOf(d, kindIds(k)[p]);
      gmrEnumSetup(e, UI_TEXT_TWO_LEVEL_CAPTION[k], large, kSplit, kArrowMark);
      // Added in the order 0, 1, 2, 3, so an item's index equals its level. show and store pass
      // levels as indexes and depend on this.
      for (int32_t level = 0; level < kLevels; ++level) gmrEnumAddItem(e, UI_TEXT_TWO_LEVEL[level], level);
    }
    gmpADDRESS* cars = enumOf(d, UI_TWO_CARS_CAR[p]);
    gmrEnumSetup(cars, reinterpret_cast<vekPtrInt>(""), large, 0.0f, kArrowMark);
    for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
      char name[UI_CAR_NAME_MAX] = "";
      gmrGetCarTexts(type, {name, sizeof name}, {}, {}, {}, {});
      gmrEnumAddItem(cars, reinterpret_cast<vekPtrInt>(name), type);
    }
    if (!gmrAddMenuButton(d, UI_TWO_CARS_SKIN_SLOT[p], UI_TEXT_SETUPCAR_SKIN, UI_TWO_CARS_SKIN[p], 1, 0, 0))
      return false;
  }
  return true;
}

void layOut(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescChooseTwoCars, UI_TWO_CARS_SECTION))
    vekWarning("Two players: the layout in %s is incomplete", UI_TWO_CARS_SECTION);
  // The shift is measured against the reference height and the rectangles in fractions of it: a
  // shift of a quarter of UI_LAYOUT_REF_H gives dy = 0.25. Without the key it is 0 and player 2's
  // rows stay where the layout put them.
  const int32_t shift = vekCfgIntOr(VEKCFG_SESSION, UI_TWO_CARS_SECTION, UI_KEY_SHIFT2, 0);
  const float dy = static_cast<float>(shift) / static_cast<float>(UI_LAYOUT_REF_H);
  for (const gmrCTRLDESC* c = gmrDescChooseTwoCars; c->layout; ++c) {
    if (c->classId != GM_CLASS_ENUM || !secondPlayer(c->id)) continue;
    gmpADDRESS* a = enumOf(d, c->id);
    if (!a) continue;
    gmpRECT r = a->rect;
    r.y0 += dy;
    r.y1 += dy;
    gmpSetRect(a, &r);
  }
}

// The panels and enums show the choice.
void show(gmpDIALOG* d) {
  for (int32_t p = 0; p < 2; ++p) {
    const int32_t car = gmGetTwoPlayersCar(p);
    int32_t levels[kLevels];
    for (int32_t k = 0; k < kLevels; ++k) levels[k] = gmGetTwoPlayersUpgrade(p, k);
    gmrSplitCarPanelSetCar(d, p, car, levels);
    gmrEnumSetCurrentByValue(enumOf(d, UI_TWO_CARS_CAR[p]), car, 0);
    // Stops before slot 3: the skin has no enum and is shown by the panel alone.
    for (int32_t k = 0; k < kKinds; ++k) gmrEnumSetCurrent(enumOf(d, kindIds(k)[p]), levels[k], 0);
  }
}

// Cars are stored by item value, upgrades by item index. A missing enum leaves its stored value as
// it was, and the skin is left to onNotify.
void store(gmpDIALOG* d) {
  for (int32_t p = 0; p < 2; ++p) {
    if (gmpADDRESS* cars = enumOf(d, UI_TWO_CARS_CAR[p]))
      gmSetTwoPlayersCar(p, gmrEnumGetValue(cars, gmrEnumGetCurrent(cars)));
    for (int32_t k = 0; k < kKinds; ++k)
      if (gmpADDRESS* e = enumOf(d, kindIds(k)[p])) gmSetTwoPlayersUpgrade(p, k, gmrEnumGetCurrent(e));
  }
}

void destroy(gmpDIALOG* d) {
  // Each control is looked up first, so this also works after create stopped halfway.
  for (const gmrCTRLDESC* c = gmrDescChooseTwoCars; c->layout; ++c)
    if (gmpDlgFindItem(d, c->classId, c->id)) gmpDestroyAddress(c->classId, c->id);
  gmrSplitCarPanelDestroy(d);
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d) return 0;
  // Comes before anything is made, so a refusal here has nothing to undo.
  if (!validChoice()) {
    vekError("Two players: the cars' choice is out of range");
    return 0;
  }
  gmrScreenHeader(d, UI_TEXT_MULTI_TWO_PLAYERS, UI_TWO_CARS_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_TWO_CARS_ACTION,
                  UI_TEXT_BACK, UI_TWO_CARS_BACK);
  // Missing panels cost a warning and the screen still opens; a missing control below ends it.
  if (!gmrSplitCarPanelCreate(d)) vekWarning("Two players: the car panels are incomplete");
  if (!create(d)) {
    vekError("Two players: a control of the cars' choice cannot be made");
    destroy(d);
    return 0;
  }
  layOut(d);
  show(d);
  gmpDlgBroadcast(d, GMR_FADE_IN, 0, 0, self);
  return 1;
}

void onNotify(gmpDIALOG* d, gmpADDRESS* sender) {
  if (!sender) return;
  const auto id = static_cast<int32_t>(sender->number);
  if (sender->classId == GM_CLASS_BUTTON) {
    if (id == UI_TWO_CARS_ACTION) gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_ACTION);
    else if (id == UI_TWO_CARS_BACK) gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
    // Steps the player's skin by one and wraps round: 2 becomes 3, and 3 becomes (3 + 1) % 4 = 0.
    for (int32_t p = 0; p < 2; ++p)
      if (id == UI_TWO_CARS_SKIN[p])
        gmSetTwoPlayersUpgrade(p, kSkin, (gmGetTwoPlayersUpgrade(p, kSkin) + 1) % kLevels);
  } else if (sender->classId == GM_CLASS_ENUM) {
    // Stores both players' rows whichever enum changed, so that show below reads the new choice
    // back.
    store(d);
  } else {
    return;
  }
  show(d);
}

// Every screen closes, so nothing of the dialog is used after the load.
void startRace() {
  play(UI_TWO_CARS_START_SOUND, UI_TWO_CARS_ACTION);
  char map[GM_TRACK_NAME_MAX] = "";
  // Only the map's name is wanted. The race page's trackChange sets the current track.
  gmGetTrackInfo(gmGetCurTrack(), nullptr, map, nullptr, nullptr, nullptr);
  gmrMenusLoadRace(map, UI_TWOPLAYERS_ENTRY);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrChooseTwoCars(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData,
                            gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG:
      if (d) {
        // Must come before destroy, because store reads the values out of the enums.
        store(d);
        destroy(d);
      }
      return 1;
    case GMP_DLG_ACTIVATE:
      if (d) gmrSplitCarPanelLayout(d);
      return 1;
    case GMP_NOTIFY:
      if (d) onNotify(d, sender);
      return 1;
    case GMR_ACTION: startRace(); return 1;
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: return 1;
  }
}
