// The sound page of the options screen: effects and music on or off, their
// volumes, the effects' quality, the music style and the sound device's own
// volume (the listener gain of the game's OpenAL device, never the
// desktop's mixer). The switches store and apply the sound settings at
// once, the volumes and the style are heard while they move; the rest is
// stored when the page ends. A separator line from the layout sits above
// the device volume.
// Depends on the controls, the user settings, the sound device, the sound
// manager, the game's sound glue and music player, the 2D drawing.
#include "ui/options/ui_options.h"

#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/raceui/gm_raceui.h"
#include "services/sound/snd8.h"
#include "services/sound/snm.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/options/ui_options_local.h"

#include <algorithm>
#include <cmath>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

#define SECTION_SOUND "Sound"
#define KEY_SOUND_INIT "SND_Init"  // root keys: the sound and the music started
#define KEY_MUSIC_INIT "SNDMP_Init"

constexpr _optCOLUMN kColumn{{0.14625f, 0.2f, 0.67125f, 0.2416667f}, 0.4f, 0.65f, 0.4f};
constexpr _optROW kRows[] = {
    {UI_OPT_SOUND_USE, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_SOUND_QUALITY, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_SOUND_VOLUME, _optKind::kSlider, 0, 100, 10},
    {UI_OPT_SOUND_MUSIC, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_SOUND_MUSIC_VOLUME, _optKind::kSlider, 0, 100, 10},
    {UI_OPT_SOUND_STYLE, _optKind::kEnum, 0, 0, 0},
    {UI_OPT_SOUND_SPACER, _optKind::kStatic, 0, 0, 0},
    {UI_OPT_SOUND_DEVICE, _optKind::kSlider, 0, 100, 10},
};
constexpr int32_t kRowCount = static_cast<int32_t>(std::size(kRows));
// The keyed rows (the device volume has none): sliders store their value,
// the style its item's value, the switches and the quality their index.
struct Keyed {
  int32_t id;
  const char* key;
  bool byValue;
};
constexpr Keyed kKeyed[] = {
    {UI_OPT_SOUND_USE, "Use_Sound", false},
    {UI_OPT_SOUND_QUALITY, "SoundQuality", false},
    {UI_OPT_SOUND_VOLUME, "SoundVolume", true},
    {UI_OPT_SOUND_MUSIC, "Use_BkSound", false},
    {UI_OPT_SOUND_MUSIC_VOLUME, "SoundBkVolume", true},
    {UI_OPT_SOUND_STYLE, "Snd_Style", true},
};
constexpr int32_t kStyles[3] = {0, 1, -1};
constexpr int32_t kQualities = 3;
constexpr float kFadeTime = 0.5f;
constexpr int32_t kLineThickness = 2;
constexpr int32_t kMusicModeStyle = 2;  // the music player's style play list

struct Page {
  float line[4] = {};  // x0, y0, x1, y1 (normalised)
  float alpha = 0.0f;  // the page's colour's alpha, 0..1
  float fade = 0.0f;   // its change a second
} g;

// ---- internal functions ----------------------------------------------------

gmpADDRESS* itemOf(gmpDIALOG* d, int32_t id) {
  for (const _optROW& r : kRows)
    if (r.id == id) return _optRowItem(d, r);
  return nullptr;
}

// A switch counts as off while its part did not start.
void switchRules(gmpDIALOG* d) {
  const struct {
    const char* started;
    int32_t toggle;
    int32_t dependants[2];
  } parts[] = {{KEY_SOUND_INIT, UI_OPT_SOUND_USE, {UI_OPT_SOUND_QUALITY, UI_OPT_SOUND_VOLUME}},
               {KEY_MUSIC_INIT, UI_OPT_SOUND_MUSIC, {UI_OPT_SOUND_MUSIC_VOLUME, UI_OPT_SOUND_STYLE}}};
  for (const auto& p : parts) {
    gmpADDRESS* toggle = itemOf(d, p.toggle);
    const bool started = _optSetting(nullptr, p.started, 1) != 0;
    if (!started) gmrEnumSetCurrent(toggle, 0, 0);
    _optSetFocusable(d, toggle, started);
    const bool on = started && gmrEnumGetCurrent(toggle) == 1;
    for (int32_t id : p.dependants) _optSetFocusable(d, itemOf(d, id), on);
  }
}

void fill(gmpDIALOG* d) {
  for (int32_t id : {UI_OPT_SOUND_USE, UI_OPT_SOUND_MUSIC}) gmrEnumSetChoice12(itemOf(d, id));
  gmpADDRESS* quality = itemOf(d, UI_OPT_SOUND_QUALITY);
  for (int32_t i = 0; i < kQualities; ++i) gmrEnumAddItem(quality, UI_TEXT_INRACE_QUALITY[i], i);
  gmpADDRESS* style = itemOf(d, UI_OPT_SOUND_STYLE);
  for (int32_t i = 0; i < 3; ++i) gmrEnumAddItem(style, UI_TEXT_OPTIONS_STYLE[i], kStyles[i]);
  for (const Keyed& k : kKeyed) {
    gmpADDRESS* item = itemOf(d, k.id);
    const int32_t value = _optSetting(SECTION_SOUND, k.key);
    if (item->classId == GM_CLASS_SLIDER) gmrSliderSetPos(item, value);
    else if (k.byValue) gmrEnumSetCurrentByValue(item, value, 0);
    else gmrEnumSetCurrent(item, value >= 0 && value < gmrEnumGetCount(item) ? value : 0, 0);
  }
  switchRules(d);
  gmpADDRESS* device = itemOf(d, UI_OPT_SOUND_DEVICE);
  float dB = 0.0f;
  if (snd8GetVolume(&dB)) gmrSliderSetPos(device, gmrOptSoundDeviceSlider(dB));
  else _optSetFocusable(d, device, false);
  gmrStaticSetStyle(itemOf(d, UI_OPT_SOUND_SPACER), gmGetFont(GM_FONT_SMALL), FONT_PROPORTIONAL, 0xFFFFFF, 0);
}

void readLine() {
  const char* keys[4] = {UI_KEY_LINE_X0, UI_KEY_LINE_Y0, UI_KEY_LINE_X1, UI_KEY_LINE_Y1};
  for (int32_t i = 0; i < 4; ++i) vekCfgGetFloatIfPresent(VEKCFG_SESSION, UI_SECTION_SOUND, keys[i], &g.line[i]);
}

void storeAll(gmpDIALOG* d) {
  for (const Keyed& k : kKeyed) {
    gmpADDRESS* item = itemOf(d, k.id);
    if (!item) continue;
    const int32_t value = item->classId == GM_CLASS_SLIDER ? gmrSliderGetPos(item)
                          : k.byValue                      ? _optValue(item)
                                                           : gmrEnumGetCurrent(item);
    _optStore(SECTION_SOUND, k.key, value);
  }
  gmsSoundApplySettings();
}

void fade(float to) { g.fade = (to > g.alpha ? 1.0f : -1.0f) / kFadeTime; }

int32_t init(gmpDIALOG* d, gmpADDRESS* self) {
  g = Page{};
  if (!_optMakeColumn(d, kColumn, kRows, kRowCount)) return 0;
  fill(d);
  readLine();
  fade(1.0f);  // the page's own start: the screen's fade-in reaches only the first page
  gmpDlgBroadcast(d, GMR_PAGE_FADE_IN, 0, 0, self);
  return 1;
}

void notify(gmpDIALOG* d, gmpADDRESS* sender, vekPtrInt param) {
  const int32_t* value = _optNotified(param);
  if (!sender || !value) return;
  switch (sender->number) {
    case UI_OPT_SOUND_USE:
    case UI_OPT_SOUND_MUSIC:
      switchRules(d);
      storeAll(d);
      return;
    case UI_OPT_SOUND_DEVICE: snd8SetVolume(gmrOptSoundDeviceDb(*value)); return;
    case UI_OPT_SOUND_VOLUME: snmSetMasterVolume(static_cast<float>(*value - 100) * 0.2f); return;
    case UI_OPT_SOUND_MUSIC_VOLUME: gmsMPSetVolume(*value - 100); return;
    case UI_OPT_SOUND_STYLE: gmsMPSetMode(kMusicModeStyle, 1, _optValue(sender)); return;
    default: return;
  }
}

void draw() {
  g.alpha = std::clamp(g.alpha + g.fade * gmpElapsedTime, 0.0f, 1.0f);
  const uint32_t alpha = static_cast<uint32_t>(std::lround(g.alpha * 255.0f));
  if (!alpha) return;
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  const uint32_t colour = alpha << 24 | 0xFFFFFF;
  // The line in pixels, one pixel under the other.
  for (int32_t i = 0; i < kLineThickness; ++i) {
    const r2dV a{g.line[0] * w, g.line[1] * h + static_cast<float>(i)};
    const r2dV b{g.line[2] * w, g.line[3] * h + static_cast<float>(i)};
    r2dDrawLinePix(&a, &b, colour);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrOptSoundDeviceSlider(float dB) {
  return static_cast<int32_t>(std::clamp(std::lround(dB * 5.0f + 100.0f), 0L, 100L));
}
float gmrOptSoundDeviceDb(int32_t value) { return static_cast<float>(value - 100) * 0.2f; }

int32_t gmrPageOptSound(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 0;
  switch (message) {
    case GMP_INIT_DIALOG: return init(d, self);
    case GMP_TERM_DIALOG:
      if (gmrPageStored(param)) storeAll(d);
      _optDestroyColumn(kRows, kRowCount);
      return 1;
    case GMP_NOTIFY: notify(d, sender, param); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: fade(1.0f); return 0;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: fade(0.0f); return 0;
    case GMR_DRAW: draw(); return 0;
    default: return 0;
  }
}
