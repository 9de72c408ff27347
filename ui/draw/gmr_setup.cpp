// The interface's set-up functions: the "Video" effect switches from the
// render and effects qualities.
// Depends on the user settings (store 0).
#include "ui/draw/ui_draw.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"

// ---- types -----------------------------------------------------------------

namespace {

// Which value of the two qualities' pairs a switch takes: the render
// quality's (a, b), the effects quality's (c, d), or always on.
enum class From { kA, kB, kC, kD, kOn };

struct SWITCH {
  const char* key;
  From from;
};

// ---- state -----------------------------------------------------------------

constexpr SWITCH kSwitches[] = {
    {"VIDEO_LightMaps", From::kA},     {"VIDEO_Light", From::kA},      {"VIDEO_CharLight", From::kB},
    {"VIDEO_EnvMap", From::kA},        {"VIDEO_WaterCoast", From::kA}, {"VIDEO_AnimObj", From::kOn},
    {"VIDEO_Detailer", From::kB},      {"VIDEO_Fog", From::kOn},       {"VIDEO_CarShadow", From::kC},
    {"VIDEO_DirtCarEff", From::kD},    {"VIDEO_DustEff", From::kC},    {"VIDEO_HatchSmokeEff", From::kD},
    {"VIDEO_PeopSole", From::kD},      {"VIDEO_WheelTrace", From::kD}, {"VIDEO_Sun", From::kOn},
    {"VIDEO_ExhaustGas", From::kC},    {"VIDEO_WaterTrace", From::kC}, {"VIDEO_Burst", From::kC},
    {"VIDEO_RoadCarShadow", From::kC}, {"VIDEO_Stream", From::kC},
};

// ---- internal functions ----------------------------------------------------

struct PAIR {
  int32_t first, second;
};

PAIR qualityPair(int32_t q) {
  switch (q) {
    case 0: return {0, 0};
    case 1: return {1, 0};
    case 2: return {1, 1};
    default: return {q, q};
  }
}

bool readQuality(const char* key, int32_t* out) {
  if (vekCfgGetInt(VEKCFG_APP, UI_VIDEO_SECTION, key, out)) return true;
  vekWarning("gmrApplyVideoQuality(): no setting %s/%s", UI_VIDEO_SECTION, key);
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrApplyVideoQuality() {
  int32_t render = 0;
  int32_t effects = 0;
  if (!readQuality(UI_VIDEO_RENDER_QUALITY, &render) || !readQuality(UI_VIDEO_EFFECTS_QUALITY, &effects)) return;
  const PAIR r = qualityPair(render);
  const PAIR e = qualityPair(effects);
  if (!vekCfgAddSection(VEKCFG_APP, UI_VIDEO_SECTION)) return;
  for (const SWITCH& s : kSwitches) {
    int32_t value = 1;
    switch (s.from) {
      case From::kA: value = r.first; break;
      case From::kB: value = r.second; break;
      case From::kC: value = e.first; break;
      case From::kD: value = e.second; break;
      case From::kOn: break;
    }
    if (vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, s.key))
      vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, s.key, value);
  }
}
