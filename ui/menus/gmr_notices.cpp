// The win notice over a race and the championship-won notice that leads to
// the credits.
// Depends on the message framework, the menu frame, the static and shot
// list controls, the car preview, the player panel, the profiles, the
// language's formats, the texture manager and the 2D layer.
#include "ui/menus/ui_notices.h"

#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;
constexpr uint32_t kTitleAlign = FONT_BOTTOM | FONT_PROPORTIONAL;  // 0x200001
constexpr uint32_t kTextAlign = FONT_PROPORTIONAL;                 // 1
constexpr int32_t kAlphaChannel = 3;
constexpr int32_t kTitleText = 256;
constexpr gmpRECT kWholePicture{0.0f, 0.0f, 1.0f, 1.0f};
constexpr r2dRECT kWholeScreen{0.0f, 0.0f, 1.0f, 1.0f};

gmrLOGO g_champLogo{};

// ---- internal functions ----------------------------------------------------

// A static of the dialog at its place, in its font and alignment.
gmpADDRESS* makeStatic(gmpDIALOG* d, int32_t id, const gmpRECT& rect, int32_t font, uint32_t align,
                       uint32_t colour) {
  gmpADDRESS* s = gmpDlgCreateItem(d, GM_CLASS_STATIC, id, UI_ITEM_SHOWN);
  if (!s) return nullptr;
  gmpSetRect(s, &rect);
  gmrStaticSetStyle(s, gmGetFont(font), align, colour, 0);
  return s;
}

// The language's format with the profile's name, and its plain text.
bool titleAndText(gmpADDRESS* title, int32_t titleId, gmpADDRESS* text, int32_t textId, const gmPLAYER* profile) {
  char line[kTitleText];
  gmrFormatText(line, sizeof line, titleId, "%s", profile->name);
  return gmrStaticPrintf(title, "%s", line) && gmrStaticSetText(text, textId);
}

bool makeWinNotice(gmpDIALOG* d, const gmPLAYER* profile) {
  gmpADDRESS* face = gmpDlgCreateItem(d, GM_CLASS_SHOTLIST, UI_WIN_FACE, UI_ITEM_NOFOCUS);
  if (!face) return false;
  gmpSetRect(face, &UI_WIN_FACE_RECT);
  gmrShotListSetLayout(face, &UI_WIN_FACE_RECT, &UI_WIN_FACE_RECT, 0.0f, 0.0f);
  gmrShotListSetRegion(face, &kWholePicture);
  if (profile->face && gmrShotListAddPicture(face, nullptr, profile->face, 0)) gmrShotListSetCurrent(face, 0, 0);
  gmpADDRESS* title = makeStatic(d, UI_WIN_TITLE, UI_WIN_TITLE_RECT, GM_FONT_LARGE, kTitleAlign, kWhite);
  gmpADDRESS* text = makeStatic(d, UI_WIN_TEXT, UI_WIN_TEXT_RECT, GM_FONT_SMALL, kTextAlign, kWhite);
  return title && text && titleAndText(title, UI_TEXT_WIN_TITLE, text, UI_TEXT_WIN_TEXT, profile);
}

bool makeChampionshipWon(gmpDIALOG* d, const gmPLAYER* profile) {
  if (!gmrScreenHeader(d, UI_TEXT_CHAMPIONSHIP, UI_CHAMP_WON_HEADER, UI_DEFAULT_ACTION_CAPTION,
                       UI_CHAMP_WON_ACTION, UI_TEXT_BACK, UI_CHAMP_WON_BACK) ||
      !gmrPlayerPanelShow(d, profile, 1))
    return false;
  gmpADDRESS* preview = gmpDlgCreateItem(d, GM_CLASS_PREVIEW, UI_CHAMP_WON_PREVIEW, UI_ITEM_NOFOCUS);
  if (!preview) return false;
  gmpSetRect(preview, &UI_CHAMP_WON_PREVIEW_RECT);
  const int32_t car = gmGetCurCar();
  if (car >= 0 && car < UI_PREVIEW_CARS) {
    gmrPreviewApplyProfile(profile, car);
    gmrAnimPreviewSet(preview, gmrPreviewCars[0][car], gmrPreviewCams[0][car]);
  }
  gmpADDRESS* title = makeStatic(d, UI_CHAMP_WON_TITLE, UI_CHAMP_WON_TITLE_RECT, GM_FONT_LARGE, kTitleAlign,
                                 UI_CHAMP_WON_TITLE_COLOUR);
  gmpADDRESS* text = makeStatic(d, UI_CHAMP_WON_TEXT, UI_CHAMP_WON_TEXT_RECT, GM_FONT_SMALL, kTextAlign, kWhite);
  return title && text && titleAndText(title, UI_TEXT_CHAMP_WON_TITLE, text, UI_TEXT_CHAMP_WON_TEXT, profile);
}

void destroyChampionshipWon(gmpDIALOG* d) {
  gmrPlayerPanelRemove(d);
  for (const int32_t id : {UI_CHAMP_WON_TITLE, UI_CHAMP_WON_TEXT})
    if (gmpDlgFindItem(d, GM_CLASS_STATIC, id)) gmpDestroyAddress(GM_CLASS_STATIC, id);
  if (gmpDlgFindItem(d, GM_CLASS_PREVIEW, UI_CHAMP_WON_PREVIEW))
    gmpDestroyAddress(GM_CLASS_PREVIEW, UI_CHAMP_WON_PREVIEW);
}

// The championship ends here; the credits follow in its place at once, so
// the screen below is not woken in between.
int32_t closeChampionshipWon(gmpDIALOG* d) {
  gmPlayerSetChampionshipRunning(0);
  gmpPopDialog(d, 1, 1, 0);
  gmrPushScreen(gmrScrCredits);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrScrWinNotice(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  switch (message) {
    case GMP_INIT_DIALOG: {
      const gmPLAYER* profile = gmPlayerGetCurrent();
      if (!d || !profile) return 0;
      // Items made before a failure go with the refused dialog.
      if (!makeWinNotice(d, profile)) return 0;
      gmpDlgBroadcast(d, GMR_FADE_IN, 0, 0, self);
      break;
    }
    case GMP_DRAW:
      if (!d) break;
      r2dDrawRect(&kWholeScreen, UI_WIN_SHADE, R2D_ALPHA);
      gmpDlgBroadcast(d, GMR_DRAW, 0, 0, self);
      break;
    default: break;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

int32_t gmrScrChampionshipWon(uint32_t message, gmpADDRESS* sender, vekPtrInt, vekPtrInt userData,
                              gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG: {
      gmPLAYER* profile = gmPlayerGetCurrent();
      if (!profile || !makeChampionshipWon(d, profile)) {
        destroyChampionshipWon(d);
        return 0;
      }
      // Shown once: the next championship race comes back to the
      // championship screen.
      profile->championshipWon = 0;
      gmrLogoStart(&g_champLogo);
      gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, d->self);
      gmpSetColor(d->self, kOpaqueWhite & ~0xFF000000u);
      gmpStartFade(d->self, kAlphaChannel, 0, 255, UI_FADE_TIME, 0, 1);
      return 1;
    }
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON && sender->number == UI_CHAMP_WON_BACK)
        gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN);
      return 1;
    case GMR_CLOSE_SCREEN: return closeChampionshipWon(d);
    case GMP_TERM_DIALOG: destroyChampionshipWon(d); return 1;
    case GMP_TIMER:
    case GMP_DRAW_ITEM:
    case GMR_FADE_IN:
    case GMR_FADE_OUT: gmrLogoMessage(&g_champLogo, message); return 1;
    default: return 1;
  }
}
