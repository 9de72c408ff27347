// The fog 'FOG$' 0: each level's fog from the tuning section named after
// it, changed by the level's "Fog" trigger volumes while the first viewport
// camera is inside one; every change blends over FOG_BLEND seconds and goes
// to the render hardware each frame.
// Depends on the game manager (system address, frame step), the trigger
// volumes, the volume scripts, the settings stores and the render hardware.
#include "race/world/hazards/hazards_local.h"

#include <iterator>
#include <string>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/rhw/rhw.h"
#include "engine/svc/svc.h"
#include "engine/vvol/vvol.h"
#include "game/gm_messages.h"
#include "game/objects/gm_objects.h"
#include "modeldb/mod.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr fogVALUES kNoFog = {0.0f, 1.0f, 0.0f, 0xFFFFFFFFu};
constexpr float kDensityUnit = 0.001f;

// Store 0's defaults, which nothing reads: the driver's fog is exponential.
constexpr struct {
  const char* key;
  int32_t value;
} kDefaults[] = {{FOG_KEY_START, 2000}, {FOG_KEY_END, 6000}, {FOG_KEY_END_INT, 80}, {FOG_KEY_COLOR, 0xBD1400}};

struct Fog {
  fogVALUES level = kNoFog;
  fogVALUES origin = kNoFog;
  fogVALUES target = kNoFog;
  fogVALUES current = kNoFog;
  std::string levelName;
  float timer = 0.0f;
  int32_t mapLoaded = 0;
  int32_t zoneValid = 0;
};
Fog g;

// ---- internal functions ----------------------------------------------------

int32_t channel(uint32_t colour, int32_t shift) { return static_cast<int32_t>((colour >> shift) & 0xFF); }

float lerp(float a, float b, float f) { return a + (b - a) * f; }

void createDefaults() {
  for (const auto& d : kDefaults) {
    vekCFGVALUE* v = vekCfgFindValue(vekCfgFindSection(VEKCFG_APP, nullptr), d.key, 0);
    if (!v) v = vekCfgAddInt(VEKCFG_APP, nullptr, d.key);
    if (v) vekCfgSetDefaultInt(v, d.value);
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

std::string _fogSectionName(const char* level) { return std::string(FOG_LEVEL_SECTION) + (level ? level : ""); }

fogVALUES _fogReadLevel(const char* level) {
  const std::string section = _fogSectionName(level);
  fogVALUES v = kNoFog;
  if (!vekCfgFindSection(VEKCFG_SESSION, section.c_str())) return v;
  int32_t raw = 0;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_START, &raw))
    v.start = static_cast<float>(raw);
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_END, &raw))
    v.end = static_cast<float>(raw);
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section.c_str(), FOG_KEY_LEVEL_DENSITY, &raw))
    v.density = static_cast<float>(raw) * kDensityUnit;
  const char* keys[3] = {FOG_KEY_LEVEL_RED, FOG_KEY_LEVEL_GREEN, FOG_KEY_LEVEL_BLUE};
  uint32_t colour = 0xFF000000u;
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t shift = 16 - 8 * i;
    int32_t c = 255;
    if (vekCfgGetIntIfPresent(VEKCFG_SESSION, section.c_str(), keys[i], &c)) c &= 0xFF;
    colour |= static_cast<uint32_t>(c) << shift;
  }
  v.colour = colour;
  return v;
}

void _fogStartBlend(const scrpSCRIPT* zone) {
  g.origin = g.current;
  g.timer = 0.0f;
  if (!zone) {
    g.target = g.level;
    g.zoneValid = 1;
    return;
  }
  g.zoneValid = 0;
  if (scrpGetFloat(zone, FOG_ZONE_SECTION, FOG_KEY_START, &g.target.start) <= 0) return;
  if (scrpGetFloat(zone, FOG_ZONE_SECTION, FOG_KEY_END, &g.target.end) <= 0) return;
  if (scrpGetFloat(zone, FOG_ZONE_SECTION, FOG_KEY_END_INT, &g.target.density) <= 0) return;
  int32_t colour = 0;
  if (scrpGetInt(zone, FOG_ZONE_SECTION, FOG_KEY_COLOR, &colour) <= 0) return;
  g.target.colour = static_cast<uint32_t>(colour);
  g.zoneValid = 1;
}

void _fogStep(float dt) {
  g.timer += dt;
  if (g.timer > FOG_BLEND) {
    g.current = g.target;
    return;
  }
  const float f = g.timer / FOG_BLEND;
  g.current.start = lerp(g.origin.start, g.target.start, f);
  g.current.end = lerp(g.origin.end, g.target.end, f);
  g.current.density = lerp(g.origin.density, g.target.density, f);
  uint32_t colour = 0;
  for (int32_t shift : {16, 8, 0}) {
    const float c = lerp(static_cast<float>(channel(g.origin.colour, shift)),
                         static_cast<float>(channel(g.target.colour, shift)), f);
    colour |= (static_cast<uint32_t>(static_cast<int32_t>(c)) & 0xFF) << shift;
  }
  g.current.colour = colour;
}

void _fogSetMap(const char* level) {
  g.mapLoaded = 1;
  g.levelName = level ? level : "";
  g.level = _fogReadLevel(g.levelName.c_str());
  _fogStartBlend(nullptr);
}

void _fogReset() { g = Fog{}; }
const fogVALUES* _fogCurrent() { return &g.current; }
const fogVALUES* _fogTarget() { return &g.target; }
int32_t _fogZoneValid() { return g.zoneValid; }
float _fogTimer() { return g.timer; }

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kFogQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t fogHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_INIT_APP:
      g.mapLoaded = 0;
      vmngRegisterKind(FOG_ZONE_PREFIX, GM_ADR_FOG, 0, VMNG_TARGET_CAMERA);
      createDefaults();
      return 1;
    case GMP_TERM_APP: g.mapLoaded = 0; return 1;
    case GMP_INIT_MAP: {
      const gmMAPRECORD* map = GMP_INIT_MAP.read(param);
      _fogSetMap(map && map->staticModel ? map->staticModel->name : "");
      return 1;
    }
    case GMP_TERM_MAP:
      g.mapLoaded = 0;
      g.levelName.clear();
      return 1;
    case GMP_TIMER:
      if (g.mapLoaded && rhwIsInitedHW()) {
        _fogStep(gmpElapsedTime);
        rhwSetFog(g.current.colour, g.current.start, g.current.end, g.current.density);
      }
      return 1;
    case GM_FOG_ENTER: _fogStartBlend(GM_FOG_ENTER.read(param)); return 1;
    case GM_FOG_LEAVE: _fogStartBlend(nullptr); return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(fogHandlerCB, kFogQuiet, static_cast<int32_t>(std::size(kFogQuiet)));
      return 1;
    case GMP_DESTROY:
    case GMP_TIMER_CLASS:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

void fogInstall() { gmSetClassProc(GM_ADR_FOG, fogHandlerCB); }
