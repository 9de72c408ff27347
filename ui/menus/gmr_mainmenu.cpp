// The main menu: its decoration and controls, the slide show of track
// pictures and cars, the logo's fade, the first-run profile check, the idle
// demo race, the buttons' roads and the quit question; the race choice kept
// in the profile and the action button of the race screens.
// Depends on the player profiles and the race choice, the map loader, the
// menu frame, the controls, the car preview and the player panel.
#include "ui/menus/ui_mainmenu.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/settings/gm_layout.h"
#include "math/r3d.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"

#include <cstdint>

// ---- types -----------------------------------------------------------------

namespace {

// Where a button leads: a screen opened after the fade, or the demo race.
struct Road {
  int32_t id;
  gmpPROC screen;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kInfoHeaderFlags = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kInfoFlags = FONT_PROPORTIONAL;
constexpr uint32_t kPreviewFlags = UI_ITEM_NOFOCUS;
constexpr int32_t kPlayerNameMax = 16;
// Tolerance around zero for the slide timer: slideShow runs while the timer is above minus this
// value, so a timer set clearly negative holds the show still until something resets it.
constexpr float kTimerEpsilon = 1e-6f;

// The slide show's and car preview's place, the pictures' region and the
// strips' default arrows (replaced from the layout's bounds).
constexpr gmpRECT kShowRect{0.4375f, 0.645f, 0.68625f, 0.8983333f};
constexpr gmpRECT kPictureRegion{0.109375f, 0.203125f, 0.890625f, 0.79296875f};
constexpr gmpRECT kLeftArrow{0.03125f, 0.67f, 0.43125f, 0.7966667f};
constexpr gmpRECT kRightArrow{0.69250f, 0.67f, 0.75f, 0.7966667f};
constexpr float kStripStep = 0.1275f, kStripGap = 0.00625f;

// Looked up by gmrMainMenuOnButton after it has dealt with quit, the demo and multiplayer, which
// need more than a screen to open. The action button and the single race button share one screen.
const Road kRoads[] = {
    {UI_MAIN_MENU_ACTION, gmrScrSingleRace},         {UI_MAIN_MENU_SINGLE, gmrScrSingleRace},
    {UI_MAIN_MENU_CHAMPIONSHIP, gmrScrChampionship}, {UI_MAIN_MENU_TIME_TRIAL, gmrScrTimeTrial},
    {UI_MAIN_MENU_PROFILES, gmrScrProfiles},         {UI_MAIN_MENU_OPTIONS, gmrScrOptions},
    {UI_MAIN_MENU_CREDITS, gmrScrCredits},
};

// Outlives the dialog, so the show can go on where it was when the menu is activated again. The
// picture index is meant to equal track times pictures per track plus counter; code that changes
// one of them has to keep the others in step.
gmrMAINSHOW g_show{0.0f, 0, 0, 0, 0, 0, {nullptr, 0.0f, UI_LOGO_HIDDEN}};
// Cleared by the first activation even when no profile is found, so the return from the profiles
// screen does not run the check again.
bool g_firstActivation = true;
// Replaces the generator when set; null means r3dFxRand.
int (*g_random)() = nullptr;

// ---- internal functions ----------------------------------------------------

// The slide show is decoration: the effects' generator, not the race's.
int randomValue() { return g_random ? g_random() : r3dFxRand(); }

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* shots(gmpDIALOG* d) { return item(d, GM_CLASS_SHOTLIST, UI_MAIN_MENU_SHOTS); }
gmpADDRESS* preview(gmpDIALOG* d) { return item(d, GM_CLASS_PREVIEW, UI_MAIN_MENU_PREVIEW); }

void setFocusable(gmpDIALOG* d, gmpADDRESS* a, bool on) {
  if (a) gmpDlgSetTabStop(d, a, on ? 1 : 0);
}

bool layoutInt(const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_MAIN_MENU_SECTION, key, out) != 0;
}

// Both buffers start empty, so a lookup that writes nothing blanks the labels instead of printing
// stray memory. The texts go through "%s" so that a percent sign in them is not taken as a format.
void showTrackTexts(gmpDIALOG* d, int32_t track) {
  char name[GM_TRACK_NAME_MAX] = "", text[GM_TRACK_TEXT_MAX] = "";
  gmGetTrackInfo(track, name, nullptr, nullptr, nullptr, text);
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_MAIN_MENU_INFO_HEADER), "%s", name);
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_MAIN_MENU_INFO), "%s", text);
}

void showCarTexts(gmpDIALOG* d, int32_t car) {
  char name[UI_CAR_NAME_MAX] = "", text[UI_CAR_TEXT_MAX] = "";
  gmrGetCarTexts(car, {name, sizeof name}, {}, {}, {}, {text, sizeof text});
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_MAIN_MENU_INFO_HEADER), "%s", name);
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_MAIN_MENU_INFO), "%s", text);
}

// The car preview with the shown car at its default upgrades, or the
// pictures, and the texts of what is shown.
void showCurrent(gmpDIALOG* d) {
  // The picture list and the car preview share one place on the screen, so they are switched in
  // opposite directions from the same carShown value.
  gmpEnableAddress(shots(d), g_show.carShown ? 0 : 1);
  if (gmpADDRESS* p = preview(d)) {
    if (g_show.carShown) {
      // Set before the preview is unhidden below, so that the former car does not appear first.
      gmrAnimPreviewSet(p, gmrPreviewCars[0][g_show.car], gmrPreviewCams[0][g_show.car]);
      gmrPreviewSetUpgrades(0, g_show.car, 0, 0, 0, 0);
    }
    gmrAnimPreviewHide(p, g_show.carShown ? 0 : 1);
  }
  if (g_show.carShown) showCarTexts(d, g_show.car);
  else showTrackTexts(d, g_show.track);
}

// Each track's pictures 0..3 as large pictures, numbered by the picture.
void fillShots(gmpADDRESS* list) {
  // The order of the two loops fixes the index the rest of the show computes: with four pictures a
  // track, picture 1 of track 2 is entry 2 * 4 + 1 = 9.
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    for (int32_t n = 0; n < UI_MAIN_MENU_PICTURES; ++n) {
      char name[GM_TRACK_NAME_MAX];
      // A picture that has no name is passed over silently; a warning is given when there is a
      // name but the list can't add it.
      if (gmGetTrackShotName(track, n, name) && !gmrShotListAddByName(list, nullptr, name, n))
        vekWarning("Main menu: no track picture %s", name);
    }
}

void selectPicture(gmpADDRESS* list, int32_t animate) {
  const int32_t count = gmrShotListCount(list);
  // The remainder keeps the index inside a list that holds fewer pictures than expected, and the
  // count is tested first because a remainder by zero is undefined.
  if (count > 0) gmrShotListSetCurrent(list, g_show.index % count, animate);
}

// Walks the descriptors up to the entry without a layout key and gives up at the first control
// that can't be made, which also skips the set-up below. init only warns then and carries on with
// what exists.
bool createControls(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescMain; c->layout; ++c) {
    const uint32_t flags = c->id == UI_MAIN_MENU_PREVIEW ? kPreviewFlags : UI_ITEM_SHOWN;
    if (!gmrCreateControl(d, c, flags)) return false;
  }
  gmpADDRESS* list = shots(d);
  // This place and the arrows below are defaults. They stay in force when layout returns early
  // because keys are missing.
  gmpSetRect(list, &kShowRect);
  gmpSetColor(list, kOpaqueWhite);
  gmrShotListSetRegion(list, &kPictureRegion);
  fillShots(list);
  selectPicture(list, 0);
  gmrShotListSetLayout(list, &kLeftArrow, &kRightArrow, kStripStep, kStripGap);
  gmpADDRESS* car = preview(d);
  gmpSetRect(car, &kShowRect);
  gmrAnimPreviewSet(car, gmrPreviewCars[0][0], gmrPreviewCams[0][0]);
  // Hidden until showCurrent finds that a car's turn has come.
  gmrAnimPreviewHide(car, 1);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MAIN_MENU_INFO_HEADER), gmGetFont(GM_FONT_LARGE), kInfoHeaderFlags,
                    kWhite, 0);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MAIN_MENU_INFO), gmGetFont(GM_FONT_SMALL), kInfoFlags, kWhite, 0);
  return true;
}

// The controls from the layout, then the slide show's arrows from its bounds.
void layout(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescMain, UI_MAIN_MENU_SECTION)) {
    vekWarning("Main menu: the layout in %s is incomplete", UI_MAIN_MENU_SECTION);
    return;
  }
  // All five bounds are needed together: with one missing nothing is applied, rather than a mix of
  // configured and default edges.
  int32_t l = 0, r = 0, up = 0, sy = 0, space = 0;
  if (!layoutInt(UI_KEY_TRACKS_BOUND_L, &l) || !layoutInt(UI_KEY_TRACKS_BOUND_R, &r) ||
      !layoutInt(UI_KEY_TRACKS_BOUND_UP, &up) || !layoutInt(UI_KEY_TRACKS_BOUND_SY, &sy) ||
      !layoutInt(UI_KEY_TRACKS_BOUND_SPACE, &space)) {
    vekWarning("Main menu: the slide show's bounds in %s are incomplete", UI_MAIN_MENU_SECTION);
    return;
  }
  gmpADDRESS* list = shots(d);
  gmpRECT rect{};
  if (!gmpGetRect(list, &rect)) return;
  constexpr float w = UI_LAYOUT_REF_W, h = UI_LAYOUT_REF_H;
  // The bounds are in units of the reference screen and become fractions of it, so a value of half
  // the reference width gives 0.5 at whatever resolution is running.
  const float top = static_cast<float>(up) / h, bottom = static_cast<float>(up + sy) / h;
  const float gap = static_cast<float>(space) / w;
  // Each strip runs from its outer bound to one gap short of the picture list, so the list's
  // rectangle must already have been placed by gmrLayoutControls above.
  const gmpRECT left{static_cast<float>(l) / w, top, rect.x0 - gap, bottom};
  const gmpRECT right{rect.x1 + gap, top, static_cast<float>(r) / w, bottom};
  gmrShotListSetLayout(list, &left, &right, kStripStep, gap);
  // The car gets the same rectangle as the pictures, since it takes their place in the show.
  gmpSetRect(preview(d), &rect);
}

void resetShow() {
  g_show.timer = 0.0f;
  g_show.counter = 0;
  const int32_t track = gmGetCurTrack();
  // The race choice may be out of range; the show then starts at track 0 so that the index below
  // stays valid.
  g_show.track = track >= 0 && track < GM_TRACK_COUNT ? track : 0;
  // Scales the random value to 0..3 and cuts the fraction: half of R3D_RAND_MAX gives 1.5, so car
  // 1. The full R3D_RAND_MAX gives exactly 3, one past the three equal shares, which is why the
  // range is checked on the next line.
  const int32_t car = static_cast<int32_t>(3.0 * randomValue() / R3D_RAND_MAX);
  g_show.car = car >= 0 && car < GM_CAR_COUNT ? car : 0;
  g_show.index = g_show.track * UI_MAIN_MENU_PICTURES;
}

// Missing buttons, controls or layout keys are only warned about, so the menu still opens. The
// controls must exist before layout places them, and the show must be reset before its texts and
// picture are chosen.
int32_t init(gmpDIALOG* d) {
  gmrScreenHeader(d, UI_TEXT_MAIN_MENU_TITLE, UI_MAIN_MENU_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_MAIN_MENU_ACTION,
                  UI_TEXT_QUIT, UI_MAIN_MENU_BACK);
  gmrLogoStart(&g_show.logo);
  for (const gmrMAINBUTTON& b : UI_MAIN_MENU_BUTTON)
    if (!gmrAddMenuButton(d, b.slot, b.caption, b.id, 1, 0, 0)) vekWarning("Main menu: no button %d", b.id);
  gmRaceFlags &= ~GM_RACE_FLAG_GHOSTS;
  gmrPlayerPanelCreate(d);
  if (!createControls(d)) vekWarning("Main menu: not every control was made");
  resetShow();
  showTrackTexts(d, g_show.track);
  layout(d);
  gmrPlayerPanelLayout(d);
  // Needed a second time: createControls selected by the index left from before, and resetShow has
  // since moved it to the current track's first picture.
  selectPicture(shots(d), 0);
  return 1;
}

void term(gmpDIALOG* d) {
  gmrPlayerPanelRemove(d);
  if (shots(d)) gmpDestroyAddress(GM_CLASS_SHOTLIST, UI_MAIN_MENU_SHOTS);
  if (preview(d)) gmpDestroyAddress(GM_CLASS_PREVIEW, UI_MAIN_MENU_PREVIEW);
}

void startIdleDemo(gmpADDRESS* self) {
  // Killing the timer first restarts the full wait on each activation instead of leaving an
  // earlier countdown running. The timer carries GMR_ACTION's number, the message that
  // gmrScrMainMenu answers with demoRace and that the demo button sends after its fade.
  gmpKillTimer(self, GMR_ACTION.number);
  gmpSetTimer(self, GMR_ACTION.number, UI_MAIN_MENU_IDLE_SECONDS, 0, 0, self, 1);
}

void cancelIdleDemo(gmpADDRESS* self) {
  if (self) gmpKillTimer(self, GMR_ACTION.number);
}

// The profile the user settings name, selected; false (and the profiles
// screen on top) when there is none.
bool checkProfile() {
  // Room for 15 characters and the terminator. An absent key leaves the name empty, which counts
  // as no profile below.
  char name[kPlayerNameMax] = "";
  if (vekCfgHasKey(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME))
    vekCfgGetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, name, sizeof name);
  gmPLAYER* profile = name[0] ? gmPlayerFind(name) : nullptr;
  if (!profile) {
    gmrPushScreen(gmrScrProfiles);
    return false;
  }
  gmPlayerSelect(profile);
  return true;
}

// The network counts as allowed when the setting is absent; only a value of 0 turns it off.
bool networkAllowed() { return vekCfgIntOr(VEKCFG_APP, nullptr, "NET_Init", 1) != 0; }

int32_t activate(gmpDIALOG* d, gmpADDRESS* self) {
  // Developer mode gets no idle timer, so the menu can stand open without a race starting.
  if (!gmcIsDevMode()) startIdleDemo(self);
  if (g_firstActivation) {
    g_firstActivation = false;
    if (!checkProfile()) {
      // The timer was started above; left running, it would launch the demo while the user is
      // still choosing a profile.
      cancelIdleDemo(self);
      return 1;
    }
  }
  // Comes before the panel is filled because it may replace a car the profile can't use. A failed
  // save is logged inside and does not hold up the menu.
  gmrProfileStoreRaceChoice();
  gmPLAYER* profile = gmPlayerGetCurrent();
  if (profile) gmrPlayerPanelSet(d, profile, 0);
  // Without a current profile this button can't take the focus; the action button is made
  // focusable either way.
  setFocusable(d, item(d, GM_CLASS_BUTTON, UI_MAIN_MENU_SINGLE), profile != nullptr);
  setFocusable(d, item(d, GM_CLASS_BUTTON, UI_MAIN_MENU_ACTION), true);
  gmpRECT rect{};
  if (gmpGetRect(preview(d), &rect)) gmpSetRect(preview(d), &rect);
  setFocusable(d, item(d, GM_CLASS_BUTTON, UI_MAIN_MENU_MULTIPLAYER), networkAllowed());
  if (gmpADDRESS* list = shots(d)) {
    // Rebuilt from track and counter rather than trusted, because the show's state can be changed
    // from outside through gmrMainMenuSharedShow.
    g_show.index = g_show.counter + g_show.track * UI_MAIN_MENU_PICTURES;
    selectPicture(list, 0);
  }
  showCurrent(d);
  return 1;
}

// The next picture after its time; after a track's group the next track,
// and now and then (never twice in a row) a car instead.
void slideShow(gmpDIALOG* d) {
  gmpADDRESS* list = shots(d);
  if (!list || !(g_show.timer > -kTimerEpsilon)) return;
  g_show.timer += gmpElapsedTime;
  if (!(g_show.timer > UI_MAIN_MENU_SLIDE_SECONDS)) return;
  const int32_t count = gmrShotListCount(list);
  g_show.index = count > 0 ? (g_show.index + 1) % count : 0;
  selectPicture(list, 1);
  // Set to zero rather than reduced by the slide time, so one long frame moves the show by a
  // single picture and does not cause a burst of them.
  g_show.timer = 0.0f;
  // With four pictures a track, the counter reaches 4 at the fourth change and the track steps on.
  // The index has by then moved from 3 to 4, the next track's first picture, so the two stay in
  // step.
  if (++g_show.counter < UI_MAIN_MENU_PICTURES) return;
  g_show.counter = 0;
  g_show.track = (g_show.track + 1) % GM_TRACK_COUNT;
  // A car that was just shown skips the draw and gives way to pictures. Otherwise a remainder of
  // 0, about one chance in UI_MAIN_MENU_CAR_ODDS, brings a car. The pictures keep advancing behind
  // it, so the car stands in for one whole track's group.
  if (g_show.carShown || randomValue() % UI_MAIN_MENU_CAR_ODDS > 0) {
    g_show.carShown = 0;
  } else {
    g_show.carShown = 1;
    g_show.car = (g_show.car + 1) % GM_CAR_COUNT;
  }
  showCurrent(d);
}

// The demo race: every screen closed, the race's input, no music, the map.
int32_t demoRace() {
  // Mode and track are set before the load is asked for, so that the loading race finds them.
  // Reached from both the idle timer and the demo button.
  gmSetGameMode(GM_MODE_DEMO);
  gmSetCurTrack(0);
  gmrMenusLoadRace(UI_MAIN_MENU_DEMO_MAP, UI_MAIN_MENU_DEMO_ENTRY);
  return 0;
}

// Esc in developer mode: back to the root screen and its console.
int32_t menuActions(gmpDIALOG* d, vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  // The action count is checked before the cancel action is fetched, since the map may hold fewer
  // actions than the menu expects.
  if (!gmcIsDevMode() || !map || GM_MENU_CANCEL >= map->GetActionCount()) return 1;
  const INPAction* cancel = map->GetAction(GM_MENU_CANCEL);
  if (!cancel || !(cancel->flags & INP_AF_ACTIVE)) return 1;
  gmpPopDialog(d, 1, 1, 1);
  return 0;
}

// Yes: the menu goes first (an unload would close it under us), then the
// unload that ends the program; should that not start, the program still
// ends.
int32_t quit(gmpDIALOG* d, const int32_t* result) {
  // The message box was opened with UI_MAIN_MENU_QUIT as its identifier, so only that value means
  // yes; another or absent result leaves the menu open.
  if (!result || *result != UI_MAIN_MENU_QUIT) return 1;
  gmpPopDialog(d, 1, 1, 1);
  if (!gmfUnloadScene(GM_UNLOAD_QUIT)) gmQuit();
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrMainMenuOnButton(gmpDIALOG* dialog, int32_t controlId, vekPtrInt) {
  // Returns 1 when the control was dealt with and 0 for a null dialog or a control that leads
  // nowhere.
  if (!dialog) return 0;
  // Done before the control is even recognised, so a demo can't break into a fade or the quit
  // question. The wait starts again at the next activation.
  cancelIdleDemo(dialog->self);
  if (controlId == UI_MAIN_MENU_BACK) {
    gmrMessageBox(dialog, UI_TEXT_QUIT_QUESTION, UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO, UI_MAIN_MENU_QUIT);
    return 1;
  }
  if (controlId == UI_MAIN_MENU_DEMO) {
    gmrFadeThen(dialog, UI_FADE_TIME, GMR_FADE_OUT, GMR_ACTION);
    return 1;
  }
  // The multiplayer menu sits above the menus: the installer names it in
  // the game's interface table.
  if (controlId == UI_MAIN_MENU_MULTIPLAYER) {
    // Lasts until the menu is active again, when showCurrent sets the preview's visibility anew
    // from carShown.
    gmrAnimPreviewHide(preview(dialog), 1);
    gmrOpenAfterFade(dialog, gmUI().scrMultiplayer);
    return 1;
  }
  for (const Road& r : kRoads) {
    if (r.id != controlId) continue;
    gmrOpenAfterFade(dialog, r.screen);
    return 1;
  }
  return 0;
}

// The logo is fed the timer, draw and both fade messages; the slide show moves on the timer alone.
// A result of 0 comes from the paths that take the menu away: quitting, Esc in developer mode and
// the demo race.
int32_t gmrScrMainMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d);
    case GMP_TERM_DIALOG: term(d); return 1;
    case GMP_DLG_ACTIVATE: return activate(d, self);
    case GMP_TIMER:
      gmrLogoMessage(&g_show.logo, message);
      slideShow(d);
      return 1;
    case GMP_DRAW_ITEM: gmrLogoMessage(&g_show.logo, message); return 1;
    case GM_MSG_ACQUIRE_DRAW: gmrDrawCornerCaption(DROVAK_TEXT_UNLOADING); return 1;
    case GMR_FADE_IN:
    case GMR_FADE_OUT: gmrLogoMessage(&g_show.logo, message); return 1;
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON) gmrMainMenuOnButton(d, sender->number, param);
      return 1;
    case GMR_MSGBOX_RESULT: return quit(d, GMR_MSGBOX_RESULT.read(param));
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    case GM_MSG_SHOW_PAGE:
      // The page covers the menu, so a pending demo must not fire beneath it.
      cancelIdleDemo(self);
      gmrPushScreen(GM_MSG_SHOW_PAGE.read(param));
      return 1;
    case GMR_ACTION: return demoRace();
    case GM_MSG_MENU_ACTIONS: return menuActions(d, param);
    default: return 1;
  }
}

void gmrMainMenuResetShow() { resetShow(); }

// Returns 0 and leaves the button untouched when the button, the profile or a valid track and car
// is missing.
int32_t gmrScrUpdateActionButton(gmpDIALOG* dialog) {
  gmpADDRESS* action = dialog ? gmrFindActionButton(dialog) : nullptr;
  const int32_t track = gmGetCurTrack(), car = gmGetCurCar();
  const gmPLAYER* profile = gmPlayerGetCurrent();
  if (!action || track < 0 || track >= GM_TRACK_COUNT || car < 0 || car >= GM_CAR_COUNT || !profile) return 0;
  const int32_t mode = gmGetGameMode();
  // Network modes report success without changing the button's focus state.
  if (gmIsNetMode(mode)) return 1;
  bool raceable = gmPlayerIsTrackOpen(profile, track) != 0;
  // In the two ghost modes an open track is enough; the chosen car is not checked there.
  if (mode != GM_MODE_OWN_GHOST && mode != GM_MODE_GHOSTS)
    raceable = raceable && gmPlayerIsCarEnabled(profile, car) != 0;
  gmpDlgSetTabStop(dialog, action, raceable ? 1 : 0);
  return 1;
}

int32_t gmrProfileStoreRaceChoice() {
  gmPLAYER* profile = gmPlayerGetCurrent();
  if (!profile) return 0;
  // A car the profile can't use is replaced by the enabled one with the lowest number: with cars 1
  // and 3 enabled and car 2 chosen, car 1 is taken. With none enabled the choice stays as it is.
  if (!gmPlayerIsCarEnabled(profile, gmGetCurCar()))
    for (int32_t car = 0; car < GM_CAR_COUNT; ++car)
      if (gmPlayerIsCarEnabled(profile, car)) {
        gmSetCurCar(car);
        break;
      }
  // Read back after the replacement above, so the profile remembers the car that is really
  // selected.
  profile->lastTrack = gmGetCurTrack();
  profile->lastCar = gmGetCurCar();
  // Laps and opponents' level are taken over in single race mode only; other modes leave the
  // remembered values alone.
  if (gmGetGameMode() == GM_MODE_SINGLE) {
    profile->lastLaps = gmGetNLaps();
    profile->lastAILevel = gmGetAILevel();
  }
  // On failure the new choice stays in the profile in memory and only the file lags behind.
  if (!gmPlayerSave(nullptr, profile)) {
    vekError("Can't save the player profile %s", profile->file);
    return 0;
  }
  return 1;
}

const gmrMAINSHOW* gmrMainMenuShow() { return &g_show; }

// The same object as gmrMainMenuShow returns, but writable: changes take effect in the running
// show.
gmrMAINSHOW* gmrMainMenuSharedShow() { return &g_show; }

// Values must lie in 0..R3D_RAND_MAX, because resetShow scales by that maximum. Null returns to
// the effects' generator.
void gmrMainMenuSetRandom(int (*random)()) { g_random = random; }

// The next activation checks the profile again. A generator set through gmrMainMenuSetRandom is
// kept.
void gmrMainMenuRestart() {
  g_show = gmrMAINSHOW{0.0f, 0, 0, 0, 0, 0, {nullptr, 0.0f, UI_LOGO_HIDDEN}};
  g_firstActivation = true;
}
