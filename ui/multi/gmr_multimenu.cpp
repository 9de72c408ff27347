// The multiplayer menu: host, join and two players, the current player's
// panel and the slide show of track pictures and cars it shares with the
// main menu (the show goes on where either screen left it).
// Depends on the race choice's track texts, the menu frame, the controls,
// the car preview sets, the player panel and the main menu's slide show.
#include "ui/multi/ui_multi.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"
#include "ui/twoplayer/ui_twoplayer.h"

#include <cstdint>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kInfoHeaderFlags = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr uint32_t kInfoFlags = FONT_PROPORTIONAL;
constexpr float kTimerEpsilon = 1e-6f;
// A track shows in the show only with all four of its pictures.
constexpr int32_t kPictures = UI_MAIN_MENU_PICTURES;

// The show's place, the pictures' region, the strips' default arrows and
// their step and gap (replaced from the layout's bounds).
constexpr gmpRECT kShowRect{0.4375f, 0.645f, 0.68625f, 0.8983333f};
constexpr gmpRECT kPictureRegion{0.109375f, 0.203125f, 0.890625f, 0.79296875f};
constexpr float kStripStep = 0.1275f, kStripGap = 0.00625f;
constexpr gmpRECT kLeftArrow{0.03125f, 0.67f, kShowRect.x0 - kStripGap, 0.7966667f};
constexpr gmpRECT kRightArrow{kShowRect.x1 + kStripGap, 0.67f, 0.75f, 0.7966667f};

int (*g_random)() = nullptr;

// ---- internal functions ----------------------------------------------------

int randomValue() { return g_random ? g_random() : r3dFxRand(); }

gmpADDRESS* item(gmpDIALOG* d, uint32_t classId, int32_t id) {
  return d ? gmpDlgFindItem(d, classId, id) : nullptr;
}
gmpADDRESS* shots(gmpDIALOG* d) { return item(d, GM_CLASS_SHOTLIST, UI_MULTI_SHOTS); }
gmpADDRESS* preview(gmpDIALOG* d) { return item(d, GM_CLASS_PREVIEW, UI_MULTI_PREVIEW); }
gmrMAINSHOW& show() { return *gmrMainMenuSharedShow(); }

bool layoutInt(const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(VEKCFG_SESSION, UI_MULTI_SECTION, key, out) != 0;
}

void showTexts(gmpDIALOG* d, const char* name, const char* text) {
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_MULTI_INFO_HEADER), "%s", name);
  gmrStaticPrintf(item(d, GM_CLASS_STATIC, UI_MULTI_INFO), "%s", text);
}

void showTrackTexts(gmpDIALOG* d, int32_t track) {
  char name[GM_TRACK_NAME_MAX] = "", text[GM_TRACK_TEXT_MAX] = "";
  if (gmGetTrackInfo(track, name, nullptr, nullptr, nullptr, text)) showTexts(d, name, text);
}

void showCarTexts(gmpDIALOG* d, int32_t car) {
  char name[UI_CAR_NAME_MAX] = "", text[UI_CAR_TEXT_MAX] = "";
  if (gmrGetCarTexts(car, {name, sizeof name}, {}, {}, {}, {text, sizeof text})) showTexts(d, name, text);
}

// The car of the show at its default upgrades in place of the pictures, or
// the pictures again; the texts of what is shown.
void showCar(gmpDIALOG* d) {
  const int32_t car = show().car >= 0 && show().car < GM_CAR_COUNT ? show().car : 0;
  gmrShotListSetHideLarge(shots(d), 1);
  if (gmpADDRESS* p = preview(d)) {
    gmrPreviewSetUpgrades(0, car, 0, 0, 0, 0);
    gmrAnimPreviewSet(p, gmrPreviewCars[0][car], gmrPreviewCams[0][car]);
    gmrAnimPreviewHide(p, 0);
  }
  showCarTexts(d, car);
}

void showPictures(gmpDIALOG* d) {
  gmrShotListSetHideLarge(shots(d), 0);
  gmrAnimPreviewHide(preview(d), 1);
  showTrackTexts(d, show().track);
}

// Every track with its four pictures, each as a large picture.
void fillShots(gmpADDRESS* list) {
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    char name[GM_TRACK_NAME_MAX];
    if (gmGetTrackShotName(track, 0, name) < kPictures) continue;
    for (int32_t n = 0; n < kPictures; ++n)
      if (gmGetTrackShotName(track, n, name) && !gmrShotListAddByName(list, nullptr, name, n))
        vekWarning("Multiplayer: no track picture %s", name);
  }
}

bool createControls(gmpDIALOG* d) {
  for (const gmrCTRLDESC* c = gmrDescMultiplayer; c->layout; ++c) {
    const uint32_t flags = c->id == UI_MULTI_PREVIEW ? UI_ITEM_NOFOCUS : UI_ITEM_SHOWN;
    if (!gmrCreateControl(d, c, flags)) return false;
  }
  gmpADDRESS* list = shots(d);
  gmpSetRect(list, &kShowRect);
  gmpSetColor(list, kOpaqueWhite);
  gmrShotListSetRegion(list, &kPictureRegion);
  gmrShotListSetKeepTextures(list, 1);
  gmrShotListSetNoClip(list, 0);
  gmrShotListClear(list);
  fillShots(list);
  const int32_t count = gmrShotListCount(list);
  if (count > 0) gmrShotListSetCurrent(list, show().index % count, 0);
  gmrShotListSetLayout(list, &kLeftArrow, &kRightArrow, kStripStep, kStripGap);
  gmpADDRESS* car = preview(d);
  gmpSetRect(car, &kShowRect);
  gmrAnimPreviewSet(car, gmrPreviewCars[0][0], gmrPreviewCams[0][0]);
  gmrAnimPreviewHide(car, 1);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MULTI_INFO_HEADER), gmGetFont(GM_FONT_LARGE), kInfoHeaderFlags,
                    kWhite, 0);
  gmrStaticSetStyle(item(d, GM_CLASS_STATIC, UI_MULTI_INFO), gmGetFont(GM_FONT_SMALL), kInfoFlags, kWhite, 0);
  return true;
}

// The controls from the layout, then the show's strips from its bounds.
void layout(gmpDIALOG* d) {
  if (!gmrLayoutControls(d, gmrDescMultiplayer, UI_MULTI_SECTION)) {
    vekWarning("Multiplayer: the layout in %s is incomplete", UI_MULTI_SECTION);
    return;
  }
  int32_t l = 0, r = 0, up = 0, sy = 0, space = 0;
  if (!layoutInt(UI_KEY_TRACKS_BOUND_L, &l) || !layoutInt(UI_KEY_TRACKS_BOUND_R, &r) ||
      !layoutInt(UI_KEY_TRACKS_BOUND_UP, &up) || !layoutInt(UI_KEY_TRACKS_BOUND_SY, &sy) ||
      !layoutInt(UI_KEY_TRACKS_BOUND_SPACE, &space)) {
    vekWarning("Multiplayer: the slide show's bounds in %s are incomplete", UI_MULTI_SECTION);
    return;
  }
  gmpRECT rect{};
  if (!gmpGetRect(shots(d), &rect)) return;
  constexpr float w = UI_LAYOUT_REF_W, h = UI_LAYOUT_REF_H;
  const float top = static_cast<float>(up) / h, bottom = static_cast<float>(up + sy) / h;
  const float gap = static_cast<float>(space) / w;
  const gmpRECT left{static_cast<float>(l) / w, top, rect.x0 - gap, bottom};
  const gmpRECT right{rect.x1 + gap, top, static_cast<float>(r) / w, bottom};
  gmrShotListSetLayout(shots(d), &left, &right, kStripStep, gap);
  gmpSetRect(preview(d), &rect);
}

void setFocusable(gmpDIALOG* d, int32_t id, bool on) {
  if (gmpADDRESS* a = item(d, GM_CLASS_BUTTON, id)) gmpDlgSetTabStop(d, a, on ? 1 : 0);
}

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d) return 0;
  // A control not made leaves the screen without it.
  gmrScreenHeader(d, UI_TEXT_MULTIPLAYER, UI_MULTI_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_MULTI_ACTION,
                  UI_TEXT_MAIN_MENU_TITLE, UI_MULTI_BACK);
  for (const gmrMULTIBUTTON& b : UI_MULTI_BUTTON)
    if (!gmrAddMenuButton(d, b.slot, b.caption, b.id, 1, 0, 0)) vekWarning("Multiplayer: no button %d", b.id);
  if (gmrPlayerPanelCreate(d)) {
    if (const gmPLAYER* profile = gmPlayerGetCurrent()) gmrPlayerPanelSetEx(d, profile, 0, 1);
  }
  if (!createControls(d)) vekWarning("Multiplayer: not every control was made");
  if (show().carShown) showCar(d);
  else showPictures(d);
  layout(d);
  gmrPlayerPanelLayout(d);
  // The screen has no action: Enter does nothing here.
  setFocusable(d, UI_MULTI_ACTION, false);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void term(gmpDIALOG* d) {
  if (shots(d)) gmpDestroyAddress(GM_CLASS_SHOTLIST, UI_MULTI_SHOTS);
  if (preview(d)) gmpDestroyAddress(GM_CLASS_PREVIEW, UI_MULTI_PREVIEW);
  gmrPlayerPanelRemove(d);
}

// The next picture after its time; after four, the next track, and one
// time in five while the pictures show, the car instead.
void slideShow(gmpDIALOG* d) {
  gmpADDRESS* list = shots(d);
  gmrMAINSHOW& s = show();
  if (!list || !(list->flags & GMPA_ENABLED) || !(s.timer > -kTimerEpsilon)) return;
  s.timer += gmpElapsedTime;
  if (!(s.timer > UI_MAIN_MENU_SLIDE_SECONDS)) return;
  const int32_t count = gmrShotListCount(list);
  s.index = count > 0 ? (s.index + 1) % count : 0;
  if (count > 0) gmrShotListSetCurrent(list, s.index, 1);
  s.timer = 0.0f;
  const bool groupDone = s.counter == kPictures - 1;
  ++s.counter;
  if (!groupDone) return;
  s.counter = 0;
  s.track = (s.track + 1) % GM_TRACK_COUNT;
  if (gmrShotListIsLargeShown(list) && randomValue() % UI_MAIN_MENU_CAR_ODDS == 0) {
    s.carShown = 1;
    showCar(d);
    return;
  }
  s.carShown = 0;
  s.car = (s.car + 1) % GM_CAR_COUNT;
  showPictures(d);
}

int32_t onButton(gmpDIALOG* d, gmpADDRESS* sender) {
  if (!d || !sender || sender->classId != GM_CLASS_BUTTON) return 0;
  switch (static_cast<int32_t>(sender->number)) {
    case UI_MULTI_BACK: gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); return 1;
    case UI_MULTI_CREATE: gmrOpenAfterFade(d, gmrScrNetCreate); return 1;
    case UI_MULTI_JOIN: gmrOpenAfterFade(d, gmrScrNetJoin); return 1;
    case UI_MULTI_TWO_PLAYERS: gmrOpenAfterFade(d, gmrScrTwoPlayers); return 1;
    default: return 0;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrMultiplayer(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG: term(d); return 1;
    case GMP_TIMER: slideShow(d); return 1;
    case GMP_NOTIFY: onButton(d, sender); return 1;
    case GMR_OPEN_SCREEN: gmrPushScreen(GMR_OPEN_SCREEN.read(param)); return 1;
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: return 1;
  }
}

void _gmrMultiplayerSetRandom(int (*random)()) { g_random = random; }
