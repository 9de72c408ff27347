// The race set-up page of the single-race and time-trial screens: its
// controls from the descriptor lists, the race choice loaded into them and
// stored back when the page ends, the track's and the car's texts and the
// car preview.
// Depends on the race choice and the profiles, the menu frame's page steps,
// the controls, the preview sets and the car texts.
#include "ui/menus/ui_singlerace.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCentred = FONT_BOTTOM | FONT_CENTER | FONT_PROPORTIONAL;
constexpr uint32_t kPlain = FONT_PROPORTIONAL;
constexpr int32_t kArrowMark = 1;
// The statics that follow their enum's focus: {enum, static}.
constexpr int32_t kFocusPairs[][2] = {
    {UI_RACESUM_CAR, UI_RACESUM_CAR_NAME},     {UI_RACESUM_CAR, UI_RACESUM_CAR_INFO},
    {UI_RACESUM_TRACK, UI_RACESUM_TRACK_NAME}, {UI_RACESUM_TRACK, UI_RACESUM_TRACK_INFO},
    {UI_RACESUM_TRACK, UI_RACESUM_CLOSED},     {UI_RACESUM_GHOST, UI_RACESUM_GHOST_EXPLAIN},
};

fontFONT* g_small = nullptr;
fontFONT* g_large = nullptr;
// Decides for both fonts at once, so setting only one of them makes the other null instead of the
// game's.
bool g_fontsSet = false;
// The slide show's entry of each track: -1 for a track whose picture is missing.
int32_t g_shotOf[GM_TRACK_COUNT];

// ---- internal functions ----------------------------------------------------

fontFONT* smallFont() { return g_fontsSet ? g_small : gmGetFont(GM_FONT_SMALL); }
fontFONT* largeFont() { return g_fontsSet ? g_large : gmGetFont(GM_FONT_LARGE); }

// The controls here take one integer that holds either a string id or a text's address.
// vekConvertPtr gets the id in that same form, dressed as a pointer.
const char* text(int32_t id) { return vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(id))); }

// The time trial's page carries the ghost rows in place of laps and skill.
bool ghostRows() {
  // Read from the game mode at each call, so the mode must stay the same from the page's set-up to
  // its layout, or the rows made and the rows laid out would differ.
  const int32_t mode = gmGetGameMode();
  return mode == GM_MODE_OWN_GHOST || mode == GM_MODE_GHOSTS;
}
// create and layOut both filter through this. If only one did, layOut would look for a laps or
// skill row that was never made and fail the page.
bool ofMode(const gmrCTRLDESC& c) {
  if (c.id == UI_RACESUM_LAPS || c.id == UI_RACESUM_SKILL) return !ghostRows();
  return true;
}

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* enumOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_ENUM, id); }
gmpADDRESS* staticOf(gmpDIALOG* d, int32_t id) { return item(d, GM_CLASS_STATIC, id); }
// Gives the chosen item's value, not its position. The two differ for cars, listed in an order of
// their own, and for laps, where the value is the count.
int32_t chosenValue(gmpADDRESS* field) { return gmrEnumGetValue(field, gmrEnumGetCurrent(field)); }

uint32_t flagsOf(const gmrCTRLDESC& c) {
  if (c.classId == GM_CLASS_ENUM) return UI_ITEM_FOCUSABLE;
  return c.classId == GM_CLASS_PREVIEW ? UI_ITEM_NOFOCUS : UI_ITEM_SHOWN;
}

// Stops at the first control that fails and leaves the ones already made; init clears them through
// destroy.
bool create(gmpDIALOG* d, const gmrCTRLDESC* list) {
  for (const gmrCTRLDESC* c = list; c->layout; ++c)
    if (ofMode(*c) && !gmrCreateControl(d, c, flagsOf(*c))) return false;
  return true;
}

// The controls of the mode from the section; false at the first key missing.
bool layOut(gmpDIALOG* d, const gmrCTRLDESC* list, const char* section) {
  for (const gmrCTRLDESC* c = list; c->layout; ++c) {
    if (!ofMode(*c)) continue;
    gmpADDRESS* a = item(d, c->classId, c->id);
    if (!a || !gmrLayoutControl(a, section, c->layout)) return false;
    // The split between caption and value is asked for only where the class has one, so that other
    // controls need no such key in the section.
    if (gmrDescHasSplit(c->classId) && !gmrLayoutSplit(a, section, c->layout)) return false;
  }
  return true;
}

// Takes both lists whatever the mode, which also covers an init that stopped halfway.
void destroy(gmpDIALOG* d) {
  gmrDestroyControls(d, gmrDescRaceSum);
  gmrDestroyControls(d, gmrDescRaceSumGhost);
}

void style(gmpDIALOG* d, int32_t id, fontFONT* font, uint32_t flags) {
  gmrStaticSetStyle(staticOf(d, id), font, flags, kWhite, 0);
}

// Fills the track enum and the slide show side by side and records in g_shotOf which picture
// belongs to which track.
void setUpTracks(gmpDIALOG* d) {
  gmpADDRESS* shots = item(d, GM_CLASS_SHOTLIST, UI_RACESUM_SHOT);
  gmpADDRESS* tracks = enumOf(d, UI_RACESUM_TRACK);
  gmrEnumSetup(tracks, reinterpret_cast<vekPtrInt>(""), largeFont(), 0.0f, kArrowMark);
  int32_t shown = 0;
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    // Each track is added in order, with or without a picture, so an item's position equals its
    // track number. term relies on that when it stores the position.
    gmrEnumAddItem(tracks, reinterpret_cast<vekPtrInt>(""), track);
    char name[GM_TRACK_NAME_MAX] = "";
    g_shotOf[track] = -1;
    // The counter moves on only for a picture that was added. If track 1 has none, tracks 0, 1 and
    // 2 get 0, -1 and 1.
    if (gmGetTrackShotName(track, 0, name) && gmrShotListAddByName(shots, nullptr, name, track))
      g_shotOf[track] = shown++;
    else vekWarning("Race set-up: no picture %s of track %i", name, static_cast<int>(track));
  }
}

// A lap item's value is the lap count itself, while a skill item's value equals its position, 0 to
// 3. term therefore reads the first by value and the second by position.
void setUpLapsAndSkill(gmpDIALOG* d) {
  gmpADDRESS* laps = enumOf(d, UI_RACESUM_LAPS);
  gmrEnumSetup(laps, UI_TEXT_RACESUM_LAPS, largeFont(), UI_RACESUM_SPLIT, kArrowMark);
  for (int32_t i = 0; i < UI_RACESUM_LAP_ITEMS; ++i)
    gmrEnumAddItem(laps, reinterpret_cast<vekPtrInt>(UI_RACESUM_LAP_TEXTS[i]), UI_RACESUM_LAP_COUNTS[i]);
  gmpADDRESS* skill = enumOf(d, UI_RACESUM_SKILL);
  gmrEnumSetup(skill, UI_TEXT_RACESUM_SKILL_CAPTION, largeFont(), UI_RACESUM_SPLIT, kArrowMark);
  for (int32_t level = 0; level < 4; ++level) gmrEnumAddItem(skill, UI_TEXT_RACESUM_SKILL[level], level);
}

void setUpGhost(gmpDIALOG* d) {
  gmpADDRESS* ghost = enumOf(d, UI_RACESUM_GHOST);
  gmrEnumSetup(ghost, UI_TEXT_RACESUM_GHOST_CAPTION, largeFont(), UI_RACESUM_GHOST_SPLIT, kArrowMark);
  // The position, 0 or 1, is the setting, and the value is the string id of its explanation, which
  // showGhostExplain hands straight to the static.
  for (int32_t i = 0; i < 2; ++i)
    gmrEnumAddItem(ghost, UI_TEXT_RACESUM_GHOST_ITEM[i], UI_TEXT_RACESUM_GHOST_EXPLAIN[i]);
  style(d, UI_RACESUM_GHOST_EXPLAIN, smallFont(), kPlain);
}

void setUpCars(gmpDIALOG* d) {
  gmpADDRESS* cars = enumOf(d, UI_RACESUM_CAR);
  gmrEnumSetup(cars, reinterpret_cast<vekPtrInt>(""), largeFont(), 0.0f, kArrowMark);
  // The list has its own order with the car type as the value, so a car has to be selected and
  // read back by value.
  for (int32_t type : UI_RACESUM_CAR_ORDER) gmrEnumAddItem(cars, reinterpret_cast<vekPtrInt>(""), type);
}

// The lap count's item: 5 and 7 their own, any other count the first.
int32_t lapItem(int32_t laps) {
  // Starts at 1 because item 0 is also the answer for a count that is not found.
  for (int32_t i = 1; i < UI_RACESUM_LAP_ITEMS; ++i)
    if (UI_RACESUM_LAP_COUNTS[i] == laps) return i;
  return 0;
}

// A missing setting, or any value but 1, reads as 0, so the result is always a valid position in
// the two-item enum.
int32_t ghostSetting() {
  int32_t mode = 0;
  if (!vekCfgGetInt(VEKCFG_APP, UI_SETTING_GHOST_SECTION, UI_SETTING_GHOST_MODE, &mode)) return 0;
  return mode == 1 ? 1 : 0;
}

void showGhostExplain(gmpDIALOG* d) {
  gmrStaticSetText(staticOf(d, UI_RACESUM_GHOST_EXPLAIN), chosenValue(enumOf(d, UI_RACESUM_GHOST)));
}

// Selects the stored choice in the enums first, then runs the two change functions, which read the
// enums to fill texts, pictures and preview. The other way round they would show the enums'
// earlier selection.
void load(gmpDIALOG* d) {
  gmrEnumSetCurrentByValue(enumOf(d, UI_RACESUM_TRACK), gmGetCurTrack(), 0);
  if (ghostRows()) {
    gmrEnumSetCurrent(enumOf(d, UI_RACESUM_GHOST), ghostSetting(), 0);
    showGhostExplain(d);
  } else {
    gmrEnumSetCurrent(enumOf(d, UI_RACESUM_LAPS), lapItem(gmGetNLaps()), 0);
    gmrEnumSetCurrent(enumOf(d, UI_RACESUM_SKILL), gmGetAILevel(), 0);
  }
  gmrEnumSetCurrentByValue(enumOf(d, UI_RACESUM_CAR), gmGetCurCar(), 0);
  gmrRaceSetupTrackChange(d, 1);
  gmrRaceSetupCarChange(d);
}

// Unlike a warning-only layout, one missing key here fails the page: the controls are destroyed
// and 0 is returned. The choice is loaded last, when every control it writes to is filled and
// placed.
int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  const bool ghost = ghostRows();
  if (!d || !create(d, gmrDescRaceSum) || (ghost && !create(d, gmrDescRaceSumGhost))) {
    vekError("Race set-up: a control cannot be made");
    destroy(d);
    return 0;
  }
  setUpTracks(d);
  style(d, UI_RACESUM_TRACK_NAME, largeFont(), kCentred);
  style(d, UI_RACESUM_TRACK_INFO, smallFont(), kPlain);
  style(d, UI_RACESUM_CAR_NAME, largeFont(), kCentred);
  style(d, UI_RACESUM_CAR_INFO, smallFont(), kPlain);
  style(d, UI_RACESUM_CLOSED, smallFont(), kPlain);
  // The ghost row and the laps and skill rows exclude each other, matching what ofMode let create
  // make.
  if (ghost) setUpGhost(d);
  else setUpLapsAndSkill(d);
  setUpCars(d);
  // The section's caption splits replace the enums' own.
  if (!layOut(d, gmrDescRaceSum, UI_RACESUM_SECTION) ||
      (ghost && !layOut(d, gmrDescRaceSumGhost, UI_RACESUM_GHOST_SECTION))) {
    vekError("Race set-up: the layout in %s is incomplete", ghost ? UI_RACESUM_GHOST_SECTION : UI_RACESUM_SECTION);
    destroy(d);
    return 0;
  }
  load(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// The choice into the race globals and the ghost setting; then the controls go.
void term(gmpDIALOG* d) {
  // An enum that the mode did not make is null and gets skipped, so a time trial leaves the lap
  // count and the skill level as they were.
  if (gmpADDRESS* tracks = enumOf(d, UI_RACESUM_TRACK)) gmSetCurTrack(gmrEnumGetCurrent(tracks));
  if (gmpADDRESS* laps = enumOf(d, UI_RACESUM_LAPS)) gmSetNLaps(chosenValue(laps));
  if (gmpADDRESS* skill = enumOf(d, UI_RACESUM_SKILL)) gmSetAILevel(gmrEnumGetCurrent(skill));
  if (gmpADDRESS* ghost = enumOf(d, UI_RACESUM_GHOST)) {
    const int32_t mode = gmrEnumGetCurrent(ghost);
    // Only the two known positions are written; any other result keeps the stored setting.
    if (mode == 0 || mode == 1) vekCfgSetInt(VEKCFG_APP, UI_SETTING_GHOST_SECTION, UI_SETTING_GHOST_MODE, mode);
  }
  if (gmpADDRESS* cars = enumOf(d, UI_RACESUM_CAR)) gmSetCurCar(chosenValue(cars));
  // Has to come last, since every choice above is read from the enums that this removes.
  destroy(d);
}

// The owned car's upgrade lines: its name, then a label and the level's
// name per upgrade.
void showUpgrades(gmpADDRESS* info, int32_t car, const gmPLAYER_CAR* levels) {
  char name[UI_CAR_NAME_MAX], boost[UI_CAR_NAME_MAX], resonator[UI_CAR_NAME_MAX], tires[UI_CAR_NAME_MAX];
  gmrGetCarTexts(car, {name, sizeof name}, {}, {}, {}, {});
  // Stands in when there is no profile: all levels are 0, so the texts of level 0 are shown.
  const gmPLAYER_CAR none{};
  if (!levels) levels = &none;
  gmrGetBoostTexts(car, levels->boost, {}, {boost, sizeof boost}, {}, {});
  gmrGetResonatorTexts(car, levels->resonator, {}, {resonator, sizeof resonator}, {}, {});
  gmrGetTiresTexts(car, levels->tires, {}, {tires, sizeof tires}, {}, {});
  gmrStaticPrintf(info, "%s\n%s: %s\n%s: %s\n%s: %s", name, text(UI_TEXT_RACESUM_BOOST), boost,
                  text(UI_TEXT_RACESUM_RESONATOR), resonator, text(UI_TEXT_RACESUM_TIRES), tires);
}

// Accepts a null button, so the caller can pass on a lookup that found nothing.
void setFocusable(gmpADDRESS* button, bool on) {
  if (!button) return;
  if (on) button->flags |= GMPA_TABSTOP;
  else button->flags &= ~GMPA_TABSTOP;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrRaceSetupTrackChange(gmpDIALOG* dialog, int32_t loading) {
  // Shows the chosen track's picture, name, description and open state, and makes it the current
  // track at once instead of waiting for the page to end.
  gmpADDRESS* tracks = enumOf(dialog, UI_RACESUM_TRACK);
  if (!tracks) return;
  const int32_t track = chosenValue(tracks);
  // Guards the index into g_shotOf below.
  if (track < 0 || track >= GM_TRACK_COUNT) return;
  // A track without a picture leaves the slide show on the one before. Nonzero loading passes 0 as
  // the last argument, and a change by the player passes 1.
  if (g_shotOf[track] >= 0)
    gmrShotListSetCurrent(item(dialog, GM_CLASS_SHOTLIST, UI_RACESUM_SHOT), g_shotOf[track], loading ? 0 : 1);
  char name[GM_TRACK_NAME_MAX] = "", info[GM_TRACK_TEXT_MAX] = "";
  gmGetTrackInfo(track, name, nullptr, info, nullptr, nullptr);
  gmrStaticPrintf(staticOf(dialog, UI_RACESUM_TRACK_NAME), "%s", name);
  gmrStaticPrintf(staticOf(dialog, UI_RACESUM_TRACK_INFO), "%s", info);
  gmSetCurTrack(track);
  // Without a profile the closed notice keeps its text and no update is sent.
  if (const gmPLAYER* profile = gmPlayerGetCurrent()) {
    const bool open = gmPlayerIsTrackOpen(profile, track) != 0;
    gmrStaticSetText(staticOf(dialog, UI_RACESUM_CLOSED),
                     open ? reinterpret_cast<vekPtrInt>("") : static_cast<vekPtrInt>(UI_TEXT_RACESUM_CLOSED));
    // Sent after gmSetCurTrack, so whoever answers by reading the current track finds the new one.
    gmpDlgBroadcast(dialog, GMR_UPDATE_ACTION, 0, 0, dialog->self);
  }
}

// Brings the preview, the name, the upgrade lines and the set-up button in line with the chosen
// car, and makes it current.
void gmrRaceSetupCarChange(gmpDIALOG* dialog) {
  gmpADDRESS* cars = enumOf(dialog, UI_RACESUM_CAR);
  if (!cars) return;
  const int32_t car = chosenValue(cars);
  if (car < 0 || car >= GM_CAR_COUNT) return;
  const gmPLAYER* profile = gmPlayerGetCurrent();
  const bool owned = profile && gmPlayerIsCarEnabled(profile, car);
  // An owned car appears with the profile's upgrades. One not owned, or whose profile data could
  // not be applied, appears with every level at 0.
  if (!owned || !gmrPreviewApplyProfile(profile, car)) gmrPreviewSetUpgrades(0, car, 0, 0, 0, 0);
  gmrAnimPreviewSet(item(dialog, GM_CLASS_PREVIEW, UI_RACESUM_PREVIEW), gmrPreviewCars[0][car],
                    gmrPreviewCams[0][car]);
  char name[UI_CAR_NAME_MAX];
  gmrGetCarTexts(car, {name, sizeof name}, {}, {}, {}, {});
  gmrStaticPrintf(staticOf(dialog, UI_RACESUM_CAR_NAME), "%s", name);
  gmpADDRESS* info = staticOf(dialog, UI_RACESUM_CAR_INFO);
  // The ghost modes list the upgrade lines for a car that is not owned too; the other modes say
  // that it is not owned.
  if (owned || ghostRows()) showUpgrades(info, car, profile ? &profile->cars[car] : nullptr);
  else gmrStaticPrintf(info, "%s", text(UI_TEXT_RACESUM_NOT_OWNED));
  // Stored before the broadcast, so that the update works with the new car.
  gmSetCurCar(car);
  gmpDlgBroadcast(dialog, GMR_UPDATE_ACTION, 0, 0, dialog->self);
  // The set-up button can take the focus only for an owned car. Finding no such button is fine.
  setFocusable(gmpDlgFindItem(dialog, GM_CLASS_BUTTON, UI_RACE_CAR_SETUP), owned);
}

int32_t gmrPageRaceSetup(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  (void)param;
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d); return 1;
    // The profile may have changed while another dialog was on top, so its upgrades are read again
    // when this one becomes active.
    case GMP_DLG_ACTIVATE: gmrRaceSetupCarChange(d); return 0;
    case GMP_TIMER:
      // Run at each timer message, so the name and description colours keep following the focus of
      // their enum.
      for (const auto& pair : kFocusPairs) gmrFocusColour(d, pair[0], pair[1]);
      return 0;
    case GMP_NOTIFY:
      // Only enums are handled here. Notifications of other controls return 0.
      if (!sender || sender->classId != GM_CLASS_ENUM) return 0;
      switch (static_cast<int32_t>(sender->number)) {
        case UI_RACESUM_TRACK: gmrRaceSetupTrackChange(d, 0); return 1;
        case UI_RACESUM_CAR: gmrRaceSetupCarChange(d); return 1;
        case UI_RACESUM_GHOST: showGhostExplain(d); return 1;
        default: return 0;
      }
    default: return 0;
  }
}

// Two nulls give the choice back to the game's fonts; a single font leaves the other one null.
void gmrRaceSetupSetFonts(fontFONT* small, fontFONT* large) {
  g_fontsSet = small || large;
  g_small = small;
  g_large = large;
}
