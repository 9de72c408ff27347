// The player panels: a stack of the four controls (face, name, info, cash)
// that the menu screens show the player in, each panel's ids moved past the
// ones below it; filled from a profile and laid out from the layout settings.
// Depends on the frame's descriptor steps and layout, the static text, the
// shot list, the car and time texts, the profiles, the race choice and the
// money formatter.
#include "ui/panel/ui_panel.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/level/gm_level.h"
#include "game/player/gm_player.h"
#include "game/raceui/gm_raceui.h"
#include "race/race.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/texts/ui_texts.h"

// ---- types -----------------------------------------------------------------

namespace {

// The items in the order of gmrDescPlayersComm.
enum : int32_t { kFace = 0, kName = 1, kInfo = 2, kCash = 3, kItems = 4 };

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kNameAlign = FONT_BOTTOM | FONT_PROPORTIONAL;               // 0x200001
constexpr uint32_t kCashAlign = FONT_BOTTOM | FONT_RIGHT | FONT_PROPORTIONAL;  // 0x220001
constexpr uint32_t kInfoAlign = FONT_PROPORTIONAL;
constexpr int32_t kMoneyText = 32, kTimeText = 32, kCaption = 128;

// Default places until the layout; the face shows the top of the picture.
constexpr gmpRECT kFaceRect{0.125f, 0.13167f, 0.2875f, 0.39333f};
constexpr gmpRECT kNameRect{0.3f, 0.11667f, 0.6462f, 0.18333f};
constexpr gmpRECT kInfoRect{0.3f, 0.2f, 0.6462f, 0.46667f};
constexpr gmpRECT kCashRect{0.3f, 0.2f, 0.6462f, 0.46667f};
constexpr gmpRECT kFaceRegion{0.0f, 0.0f, 1.0f, 0.6171875f};

// The screen each panel is on, oldest first.
gmpDIALOG* g_screens[UI_PLRPANEL_MAX];
int32_t g_count = 0;

// ---- internal functions ----------------------------------------------------

gmpDIALOG* validDialog(gmpDIALOG* d) { return d && d->magic == GMP_MAGIC ? d : nullptr; }

// Panel n's descriptor of item k.
gmrCTRLDESC descOf(int32_t panel, int32_t k) {
  gmrCTRLDESC d = gmrDescPlayersComm[k];
  d.id += UI_PLRPANEL_STRIDE * panel;
  return d;
}

gmpADDRESS* itemOf(gmpDIALOG* screen, int32_t panel, int32_t k) {
  const gmrCTRLDESC d = descOf(panel, k);
  return gmpDlgFindItem(screen, d.classId, d.id);
}

// The newest panel's place when the screen holds it, else -1.
int32_t newest(gmpDIALOG* screen) {
  return validDialog(screen) && g_count > 0 && g_screens[g_count - 1] == screen ? g_count - 1 : -1;
}

// The newest panel's four items, or false when the screen lacks one.
bool itemsOf(gmpDIALOG* screen, gmpADDRESS* items[kItems]) {
  const int32_t panel = newest(screen);
  if (panel < 0) return false;
  for (int32_t k = 0; k < kItems; ++k)
    if (!(items[k] = itemOf(screen, panel, k))) return false;
  return true;
}

void destroyItems(gmpDIALOG* screen, int32_t panel) {
  for (int32_t k = 0; k < kItems; ++k) {
    const gmrCTRLDESC d = descOf(panel, k);
    if (gmpDlgFindItem(screen, d.classId, d.id)) gmpDestroyAddress(d.classId, d.id);
  }
}

// The language's text, "" when it has none.
const char* textOf(int32_t id, char* buffer, int32_t size) {
  if (!vekGetString(vekCurTable, id, buffer, size)) buffer[0] = '\0';
  return buffer;
}

void style(gmpADDRESS* items[kItems]) {
  gmpSetRect(items[kFace], &kFaceRect);
  gmrShotListSetLayout(items[kFace], &kFaceRect, &kFaceRect, 0.0f, 0.0f);
  gmrShotListSetRegion(items[kFace], &kFaceRegion);
  gmpSetRect(items[kName], &kNameRect);
  gmrStaticSetStyle(items[kName], gmGetFont(GM_FONT_LARGE), kNameAlign, kWhite, 0);
  gmrStaticSetEdge(items[kName], UI_FRAME_BOTTOM, 1);
  gmpSetRect(items[kInfo], &kInfoRect);
  gmrStaticSetStyle(items[kInfo], gmGetFont(GM_FONT_SMALL), kInfoAlign, kWhite, 0);
  gmpSetRect(items[kCash], &kCashRect);
  gmrStaticSetStyle(items[kCash], gmGetFont(GM_FONT_LARGE), kCashAlign, kWhite, 0);
  gmrStaticSetEdge(items[kCash], UI_FRAME_TOP, 1);
}

void fillFace(gmpADDRESS* face, const gmPLAYER* profile) {
  gmrShotListClear(face);
  if (profile->face && gmrShotListAddPicture(face, nullptr, profile->face, 0)) gmrShotListSetCurrent(face, 0, 0);
}

void fillName(gmpADDRESS* name, const gmPLAYER* profile, int32_t namePrefix) {
  char prefix[kCaption];
  if (namePrefix)
    gmrStaticPrintf(name, "%s %s", textOf(UI_TEXT_PLRPANEL_PREFIX, prefix, sizeof prefix), profile->name);
  else gmrStaticPrintf(name, "%s", profile->name);
}

void fillInfo(gmpADDRESS* info, const gmPLAYER* profile) {
  char rank[kCaption], car[kCaption], time[kCaption];
  char carName[UI_CAR_NAME_MAX], played[kTimeText];
  gmrGetCarTexts(gmGetCurCar(), {carName, static_cast<int32_t>(sizeof carName)}, {}, {}, {}, {});
  gmrTimeToText(profile->playTime, played, sizeof played, UI_TIME_FULL);
  gmrStaticPrintf(info, "%s: %s\n%s: %s\n%s: %s", textOf(UI_TEXT_PLRPANEL_RANK, rank, sizeof rank),
                  gmPlayerGetRankTitle(profile), textOf(UI_TEXT_PLRPANEL_CAR, car, sizeof car), carName,
                  textOf(UI_TEXT_PLRPANEL_TIME, time, sizeof time), played);
}

void fillCash(gmpADDRESS* cash, const gmPLAYER* profile, int32_t cashShown) {
  char score[kCaption], money[kMoneyText];
  textOf(UI_TEXT_PLRPANEL_SCORE, score, sizeof score);
  gmrStaticSetStyle(cash, gmGetFont(GM_FONT_LARGE), cashShown ? kCashAlign : kNameAlign, kWhite, 0);
  if (!cashShown) {
    gmrStaticPrintf(cash, "%s: %i", score, profile->score);
    return;
  }
  char caption[kCaption];
  if (!gmFormatMoney(profile->cash, money, sizeof money)) money[0] = '\0';
  gmrStaticPrintf(cash, "%s: %i  %s: %s", score, profile->score,
                  textOf(UI_TEXT_PLRPANEL_CASH, caption, sizeof caption), money);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPlayerPanelCreate(gmpDIALOG* screen) {
  if (!validDialog(screen) || g_count >= UI_PLRPANEL_MAX) return 0;
  gmpADDRESS* items[kItems] = {};
  for (int32_t k = 0; k < kItems; ++k) {
    const gmrCTRLDESC d = descOf(g_count, k);
    if (!gmrCreateControl(screen, &d, UI_ITEM_SHOWN) || !(items[k] = itemOf(screen, g_count, k))) {
      destroyItems(screen, g_count);
      return 0;
    }
  }
  style(items);
  g_screens[g_count++] = screen;
  return 1;
}

int32_t gmrPlayerPanelSetEx(gmpDIALOG* screen, const gmPLAYER* profile, int32_t namePrefix, int32_t cashShown) {
  gmpADDRESS* items[kItems] = {};
  if (!profile || !itemsOf(screen, items)) return 0;
  fillFace(items[kFace], profile);
  fillName(items[kName], profile, namePrefix);
  fillInfo(items[kInfo], profile);
  fillCash(items[kCash], profile, cashShown);
  // Without its keys the panel keeps its default places.
  gmrPlayerPanelLayout(screen);
  return 1;
}

int32_t gmrPlayerPanelSet(gmpDIALOG* screen, const gmPLAYER* profile, int32_t namePrefix) {
  return gmrPlayerPanelSetEx(screen, profile, namePrefix, 1);
}

int32_t gmrPlayerPanelShow(gmpDIALOG* screen, const gmPLAYER* profile, int32_t namePrefix) {
  if (!gmrPlayerPanelCreate(screen)) return 0;
  return gmrPlayerPanelSet(screen, profile, namePrefix);
}

int32_t gmrPlayerPanelLayout(gmpDIALOG* screen) {
  gmpADDRESS* items[kItems] = {};
  if (!itemsOf(screen, items)) return 0;
  int32_t ok = 1;
  for (int32_t k = 0; k < kItems; ++k)
    if (!gmrLayoutControl(items[k], UI_PLRPANEL_SECTION, gmrDescPlayersComm[k].layout)) ok = 0;
  return ok;
}

int32_t gmrPlayerPanelLayoutEx(gmpDIALOG* screen) { return gmrPlayerPanelLayout(screen); }

int32_t gmrPlayerPanelRemove(gmpDIALOG* screen) {
  const int32_t panel = newest(screen);
  if (panel < 0) return 0;
  destroyItems(screen, panel);
  g_screens[--g_count] = nullptr;
  return 1;
}

int32_t gmrPlayerPanelCount() { return g_count; }
