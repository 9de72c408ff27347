// The two video pages of the options screen. The first lists the render
// driver's sizes (one item a size), the colour depths it offers, the window
// choice (only where a mode of that size and depth runs in a window), the
// three qualities and the gamma, which applies at once; the second the
// triple buffering, the light maps' brightness and the frame limit, with
// the focused row's caption and help text under them. Every value is
// stored when the page ends; the display changes when the screen closes.
// Depends on the render hardware manager's driver and modes, the controls,
// the user settings, the video quality switches and the gamma.
#include "ui/options/ui_options.h"

#include "engine/font/font.h"
#include "engine/rhw/rhw.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_options_local.h"
#include "ui/texts/ui_texts.h"

#include <cstdio>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

#define SECTION_VIDEO "Video"
#define SECTION_RACE_DISPLAY "VideoRace"
#define KEY_WIDTH "XResolution"
#define KEY_HEIGHT "YResolution"
#define KEY_DEPTH "BPP"
#define KEY_WINDOW "VIDEO_RunInWindow"
#define KEY_TEXQUAL "VIDEO_TexQual"
#define KEY_GAMMA "VIDEO_Gamma"
#define KEY_TRIPLE "VIDEO_TripleBuf"
#define KEY_LMBRIGHT "VIDEO_LMBrightness"
#define KEY_FPS "FPS_Limit"

constexpr _optCOLUMN kColumn{{0.14625f, 0.225f, 0.67f, 0.2666667f}, 0.4f, 0.65f, 0.4f};

constexpr _optROW kVideoRows[] = {
    {UI_OPT_VIDEO_RESOLUTION, _optKind::kEnum, 0, 0, 0}, {UI_OPT_VIDEO_DEPTH, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_VIDEO_WINDOW, _optKind::kEnum, 0, 0, 0},     {UI_OPT_VIDEO_TEXQUAL, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_VIDEO_RENDERQUAL, _optKind::kEnum, 0, 0, 0}, {UI_OPT_VIDEO_SFXQUAL, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_VIDEO_GAMMA, _optKind::kSlider, 1, 200, 20},
};
constexpr int32_t kVideoRowCount = static_cast<int32_t>(std::size(kVideoRows));

constexpr _optROW kVideo2Rows[] = {
    {UI_OPT_VIDEO2_TRIPLE, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_VIDEO2_LMBRIGHT, _optKind::kSlider, 0, 100, 10},
    {UI_OPT_VIDEO2_FPS, _optKind::kEnum, 0, 0, 0},
};
constexpr int32_t kVideo2RowCount = static_cast<int32_t>(std::size(kVideo2Rows));
// Each further video row's help text.
constexpr int32_t kHelp[] = {UI_TEXT_OPTIONS_HELP_TRIPLE, UI_TEXT_OPTIONS_HELP_LMBRIGHT, UI_TEXT_OPTIONS_HELP_FPS};

// Under the rows: the heading and the driver's name; the focused row's
// caption and help text.
constexpr gmpRECT kHeadingRect{0.14625f, 0.65f, 0.67f, 0.6916667f};
constexpr gmpRECT kDriverRect{0.14625f, 0.7f, 0.67f, 0.7416667f};
constexpr gmpRECT kNameRect{0.14375f, 0.65f, 0.64125f, 0.6916667f};
constexpr gmpRECT kHelpRect{0.14375f, 0.7f, 0.64125f, 1.0f};
constexpr uint32_t kLargeStyle = FONT_VCENTER | FONT_PROPORTIONAL;  // 0x100001
// The driver's name, as long as the platform makes it: shortened with
// "..." when it does not fit, so that its start shows.
constexpr uint32_t kSmallStyle = FONT_VCENTER | FONT_RIGHT | FONT_SHORTEN | FONT_PROPORTIONAL;  // 0x120003
constexpr uint32_t kHelpStyle = FONT_RIGHT | FONT_PROPORTIONAL;                                 // 0x20001
constexpr int32_t kQualities = 3;
// The texture quality's items: the best (2) first; the other two qualities
// list 0 (the lowest) first.
constexpr int32_t kTexQualValue[kQualities] = {2, 1, 0};
constexpr int32_t kDepth16 = 16, kDepth32 = 32;

// The further video row whose help the statics show (-1 none), so that
// they change only with the focus.
int32_t g_helpRow = -1;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* field(gmpDIALOG* d, int32_t id) { return _optEnum(d, id); }

// 24 bits count as 32: the frame is drawn in 32 either way.
int32_t depthOf(const rhwMODE* m) { return m->bpp == 24 ? kDepth32 : m->bpp; }

bool listed(const rhwMODE* m) {
  if (!m) return false;
  const int32_t depth = depthOf(m);
  return (depth == kDepth16 || depth == kDepth32) && m->width >= UI_OPT_VIDEO_MIN_WIDTH &&
         m->height >= UI_OPT_VIDEO_MIN_HEIGHT;
}

// The size of the resolution row's item; false without one.
bool chosenSize(gmpDIALOG* d, int32_t* width, int32_t* height) {
  gmpADDRESS* resolution = field(d, UI_OPT_VIDEO_RESOLUTION);
  rhwDRIVER* driver = rhwGetCurDriver();
  const int32_t index = gmrEnumGetCount(resolution) > 0 ? _optValue(resolution) : -1;
  if (!driver || !driver->modes || index < 0 || index >= driver->modeCount || !driver->modes[index]) return false;
  *width = driver->modes[index]->width;
  *height = driver->modes[index]->height;
  return true;
}

// The window choice only where a mode of the chosen size and depth runs in
// a window; elsewhere it shows no and cannot be changed.
void windowRule(gmpDIALOG* d) {
  gmpADDRESS* window = field(d, UI_OPT_VIDEO_WINDOW);
  rhwDRIVER* driver = rhwGetCurDriver();
  int32_t width = 0, height = 0;
  bool usable = false;
  if (driver && (driver->caps & RHW_CAPS_WINDOW) && chosenSize(d, &width, &height)) {
    const int32_t depth = _optValue(field(d, UI_OPT_VIDEO_DEPTH));
    for (int32_t k = 0; driver->modes && k < driver->modeCount && !usable; ++k) {
      const rhwMODE* m = driver->modes[k];
      usable = m && m->width == width && m->height == height && depthOf(m) == depth && (m->caps & RHW_MODE_WINDOW);
    }
  }
  if (!usable) gmrEnumSetCurrent(window, 0, 0);
  _optSetFocusable(d, window, usable);
}

void fillModes(gmpDIALOG* d) {
  gmpADDRESS* resolution = field(d, UI_OPT_VIDEO_RESOLUTION);
  const int32_t width = _optSetting(SECTION_RACE_DISPLAY, KEY_WIDTH),
                height = _optSetting(SECTION_RACE_DISPLAY, KEY_HEIGHT);
  bool has16 = false, has32 = false;
  int32_t chosen = -1;
  if (rhwDRIVER* driver = rhwGetCurDriver()) {
    for (int32_t k = 0; driver->modes && k < driver->modeCount; ++k) {
      const rhwMODE* m = driver->modes[k];
      if (!m || !listed(m)) continue;
      (depthOf(m) == kDepth16 ? has16 : has32) = true;
      char text[32];
      std::snprintf(text, sizeof text, "%ix%i", static_cast<int>(m->width), static_cast<int>(m->height));
      if (gmrEnumFindText(resolution, text) >= 0) continue;
      // The enumeration holds at most UI_ENUM_ITEMS sizes.
      const int32_t index = gmrEnumAddItem(resolution, reinterpret_cast<vekPtrInt>(text), k);
      if (index < 0) break;
      if (m->width == width && m->height == height) chosen = index;
    }
  }
  gmrEnumSetCurrent(resolution, chosen >= 0 ? chosen : 0, 0);
  gmpADDRESS* depth = field(d, UI_OPT_VIDEO_DEPTH);
  if (has16) gmrEnumAddItem(depth, UI_TEXT_OPTIONS_DEPTH16, kDepth16);
  if (has32) gmrEnumAddItem(depth, UI_TEXT_OPTIONS_DEPTH32, kDepth32);
  const bool both = has16 && has32;
  gmrEnumSetCurrent(depth, both && _optSetting(SECTION_RACE_DISPLAY, KEY_DEPTH) == kDepth32 ? 1 : 0, 0);
}

// A quality's index from its setting; a value out of range chooses the first.
int32_t qualityIndex(int32_t value) { return value >= 0 && value < kQualities ? value : 0; }

void fillVideo(gmpDIALOG* d) {
  fillModes(d);
  gmpADDRESS* window = field(d, UI_OPT_VIDEO_WINDOW);
  gmrEnumSetChoice12(window);
  gmrEnumSetCurrent(window, _optSetting(SECTION_VIDEO, KEY_WINDOW) ? 1 : 0, 0);
  gmpADDRESS* texture = field(d, UI_OPT_VIDEO_TEXQUAL);
  for (int32_t i = 0; i < kQualities; ++i) gmrEnumAddItem(texture, UI_TEXT_INRACE_QUALITY[i], kTexQualValue[i]);
  gmrEnumSetCurrentByValue(texture, _optSetting(SECTION_VIDEO, KEY_TEXQUAL), 0);
  const struct {
    int32_t id;
    const char* key;
  } qualities[] = {{UI_OPT_VIDEO_RENDERQUAL, UI_VIDEO_RENDER_QUALITY},
                   {UI_OPT_VIDEO_SFXQUAL, UI_VIDEO_EFFECTS_QUALITY}};
  for (const auto& q : qualities) {
    gmpADDRESS* f = field(d, q.id);
    for (int32_t i = 0; i < kQualities; ++i) gmrEnumAddItem(f, UI_TEXT_INRACE_QUALITY[i], i);
    gmrEnumSetCurrent(f, qualityIndex(_optSetting(SECTION_VIDEO, q.key)), 0);
  }
  gmpADDRESS* gamma = _optSlider(d, UI_OPT_VIDEO_GAMMA);
  if (_optSetting(nullptr, UI_GAMMA_CHANGES, 1))
    gmrSliderSetPos(gamma, _optSetting(SECTION_VIDEO, KEY_GAMMA, 100));
  else _optSetFocusable(d, gamma, false);
}

gmpADDRESS* makeStatic(gmpDIALOG* d, int32_t id, const gmpRECT& rect, int32_t font, uint32_t style) {
  gmpADDRESS* s = gmpDlgCreateItem(d, GM_CLASS_STATIC, id, UI_ITEM_SHOWN);
  if (!s) return nullptr;
  gmpSetRect(s, &rect);
  gmrStaticSetStyle(s, gmGetFont(font), style, 0xFFFFFF, 0);
  return s;
}

int32_t videoInit(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d || !_optMakeColumn(d, kColumn, kVideoRows, kVideoRowCount)) return 0;
  gmpADDRESS* heading = makeStatic(d, UI_OPT_VIDEO_HEADING, kHeadingRect, GM_FONT_LARGE, kLargeStyle);
  gmpADDRESS* driver = makeStatic(d, UI_OPT_VIDEO_DRIVER, kDriverRect, GM_FONT_SMALL, kSmallStyle);
  if (!heading || !driver) return 0;
  fillVideo(d);
  gmrStaticSetText(heading, UI_TEXT_OPTIONS_VIDEO_HEADING);
  const rhwDRIVER* current = rhwGetCurDriver();
  gmrStaticPrintf(driver, "%s", current ? current->name : "");
  windowRule(d);
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void videoStore(gmpDIALOG* d) {
  int32_t width = 0, height = 0;
  if (chosenSize(d, &width, &height)) {
    _optStore(SECTION_RACE_DISPLAY, KEY_WIDTH, width);
    _optStore(SECTION_RACE_DISPLAY, KEY_HEIGHT, height);
  }
  const int32_t depth = _optValue(field(d, UI_OPT_VIDEO_DEPTH));
  if (depth == kDepth16 || depth == kDepth32) _optStore(SECTION_RACE_DISPLAY, KEY_DEPTH, depth);
  _optStore(SECTION_VIDEO, KEY_TEXQUAL, _optValue(field(d, UI_OPT_VIDEO_TEXQUAL)));
  if (_optSetting(nullptr, UI_GAMMA_CHANGES, 1))
    _optStore(SECTION_VIDEO, KEY_GAMMA, gmrSliderGetPos(_optSlider(d, UI_OPT_VIDEO_GAMMA)));
  // The window choice as the rule leaves it for the size chosen last.
  windowRule(d);
  _optStore(SECTION_VIDEO, KEY_WINDOW, gmrEnumGetCurrent(field(d, UI_OPT_VIDEO_WINDOW)));
  _optStore(SECTION_VIDEO, UI_VIDEO_RENDER_QUALITY, gmrEnumGetCurrent(field(d, UI_OPT_VIDEO_RENDERQUAL)));
  _optStore(SECTION_VIDEO, UI_VIDEO_EFFECTS_QUALITY, gmrEnumGetCurrent(field(d, UI_OPT_VIDEO_SFXQUAL)));
  gmrApplyVideoQuality();
}

void videoTerm(gmpDIALOG* d, bool store) {
  if (store) videoStore(d);
  _optDestroyColumn(kVideoRows, kVideoRowCount);
  for (int32_t id : {UI_OPT_VIDEO_HEADING, UI_OPT_VIDEO_DRIVER})
    if (_optStatic(d, id)) gmpDestroyAddress(GM_CLASS_STATIC, id);
}

void videoNotify(gmpDIALOG* d, gmpADDRESS* sender, vekPtrInt param) {
  if (!sender) return;
  const int32_t* value = _optNotified(param);
  if (sender->classId == GM_CLASS_ENUM &&
      (sender->number == UI_OPT_VIDEO_DEPTH || sender->number == UI_OPT_VIDEO_RESOLUTION))
    windowRule(d);
  else if (sender->classId == GM_CLASS_SLIDER && sender->number == UI_OPT_VIDEO_GAMMA && value)
    gmrSetGamma(*value);
}

// ---- further video page ----

void fillVideo2(gmpDIALOG* d) {
  gmpADDRESS* triple = field(d, UI_OPT_VIDEO2_TRIPLE);
  gmrEnumSetChoice12(triple);
  gmrEnumSetCurrent(triple, _optSetting(SECTION_VIDEO, KEY_TRIPLE) ? 1 : 0, 0);
  gmrSliderSetPos(_optSlider(d, UI_OPT_VIDEO2_LMBRIGHT), _optSetting(SECTION_VIDEO, KEY_LMBRIGHT));
  gmpADDRESS* fps = field(d, UI_OPT_VIDEO2_FPS);
  gmrEnumAddItem(fps, UI_TEXT_OPTIONS_NO_LIMIT, 0);
  for (int32_t n = UI_OPT_FPS_FIRST; n <= UI_OPT_FPS_LAST; n += UI_OPT_FPS_STEP) {
    char text[32];
    gmrFormatText(text, sizeof text, UI_TEXT_OPTIONS_FPS, "%d", static_cast<int>(n));
    gmrEnumAddItem(fps, reinterpret_cast<vekPtrInt>(text), n);
  }
  // A value none of the items has chooses the first: no limit.
  const int32_t limit = _optSetting(SECTION_VIDEO, KEY_FPS);
  int32_t chosen = 0;
  for (int32_t i = 0; i < gmrEnumGetCount(fps); ++i)
    if (gmrEnumGetValue(fps, i) == limit) chosen = i;
  gmrEnumSetCurrent(fps, chosen, 0);
}

int32_t video2Init(gmpDIALOG* d, gmpADDRESS* self) {
  if (!d || !_optMakeColumn(d, kColumn, kVideo2Rows, kVideo2RowCount)) return 0;
  if (!makeStatic(d, UI_OPT_VIDEO2_NAME, kNameRect, GM_FONT_LARGE, FONT_PROPORTIONAL) ||
      !makeStatic(d, UI_OPT_VIDEO2_HELP, kHelpRect, GM_FONT_SMALL, kHelpStyle))
    return 0;
  fillVideo2(d);
  g_helpRow = -1;
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

// The focused row's caption and help text; nothing while no row has the focus.
void video2Help(gmpDIALOG* d) {
  gmpADDRESS* name = _optStatic(d, UI_OPT_VIDEO2_NAME);
  gmpADDRESS* help = _optStatic(d, UI_OPT_VIDEO2_HELP);
  int32_t row = -1;
  for (int32_t n = 0; n < kVideo2RowCount && row < 0; ++n)
    if (d->curItem && d->curItem == _optRowItem(d, kVideo2Rows[n])) row = n;
  if (row == g_helpRow) return;
  g_helpRow = row;
  gmrStaticSetText(name, row >= 0 ? static_cast<vekPtrInt>(kVideo2Rows[row].id) : reinterpret_cast<vekPtrInt>(""));
  gmrStaticSetText(help, row >= 0 ? static_cast<vekPtrInt>(kHelp[row]) : reinterpret_cast<vekPtrInt>(""));
}

void video2Term(gmpDIALOG* d, bool store) {
  if (store) {
    _optStore(SECTION_VIDEO, KEY_TRIPLE, gmrEnumGetCurrent(field(d, UI_OPT_VIDEO2_TRIPLE)));
    _optStore(SECTION_VIDEO, KEY_LMBRIGHT, gmrSliderGetPos(_optSlider(d, UI_OPT_VIDEO2_LMBRIGHT)));
    _optStore(SECTION_VIDEO, KEY_FPS, _optValue(field(d, UI_OPT_VIDEO2_FPS)));
    gmrApplyVideoQuality();
  }
  _optDestroyColumn(kVideo2Rows, kVideo2RowCount);
  for (int32_t id : {UI_OPT_VIDEO2_NAME, UI_OPT_VIDEO2_HELP})
    if (_optStatic(d, id)) gmpDestroyAddress(GM_CLASS_STATIC, id);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrPageOptVideo(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return videoInit(d, self);
    case GMP_TERM_DIALOG: videoTerm(d, gmrPageStored(param)); return 1;
    case GMP_NOTIFY: videoNotify(d, sender, param); return 1;
    default: return 0;
  }
}

int32_t gmrPageOptVideo2(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return video2Init(d, self);
    case GMP_TERM_DIALOG: video2Term(d, gmrPageStored(param)); return 1;
    case GMP_TIMER: video2Help(d); return 0;
    default: return 0;
  }
}
