// The interface's set-up functions: the "Video" effect switches from the
// render and effects qualities, the preview sets and their cars' upgrades
// and the gamma.
// Depends on the user settings (store 0), the cars' upgrades, the player
// profiles and the render hardware.
#include "ui/draw/ui_draw.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "game/player/gm_player.h"

// ---- types -----------------------------------------------------------------

namespace {

// Which value of the two qualities' pairs a switch takes: the render
// quality's (a, b), the effects quality's (c, d), or always on.
enum class From { kA, kB, kC, kD, kOn };

// Ties one settings key to the quality value that gmrApplyVideoQuality() writes into it.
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

// The first value comes on at quality 1, the second only at 2. A quality outside 0 to 2 is passed
// through to both, so 3 gives (3, 3) and the switches can hold more than 0 or 1.
PAIR qualityPair(int32_t q) {
  switch (q) {
    case 0: return {0, 0};
    case 1: return {1, 0};
    case 2: return {1, 1};
    default: return {q, q};
  }
}

bool validLevel(int32_t level) { return level >= 0 && level < GM_PLAYER_LEVELS; }

bool readQuality(const char* key, int32_t* out) {
  if (vekCfgGetInt(VEKCFG_APP, UI_VIDEO_SECTION, key, out)) return true;
  vekWarning("gmrApplyVideoQuality(): no setting %s/%s", UI_VIDEO_SECTION, key);
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

scnINSTANCE* gmrPreviewCars[UI_PREVIEW_SETS][UI_PREVIEW_CARS] = {};
// Both tables are indexed by set, then by car type, and start out null; gmrPreviewSetUpgrades()
// refuses a slot without a car.
r3dCamera* gmrPreviewCams[UI_PREVIEW_SETS][UI_PREVIEW_CARS] = {};

void gmrApplyVideoQuality() {
  int32_t render = 0;
  int32_t effects = 0;
  // Both qualities are read before anything is written, so if either is missing, all switches keep
  // their values. A missing render quality ends the check, and the effects quality isn't looked
  // up.
  if (!readQuality(UI_VIDEO_RENDER_QUALITY, &render) || !readQuality(UI_VIDEO_EFFECTS_QUALITY, &effects)) return;
  const PAIR r = qualityPair(render);
  const PAIR e = qualityPair(effects);
  if (!vekCfgAddSection(VEKCFG_APP, UI_VIDEO_SECTION)) return;
  for (const SWITCH& s : kSwitches) {
    // This is the value for the switches that are always on; the other cases replace it.
    int32_t value = 1;
    switch (s.from) {
      case From::kA: value = r.first; break;
      case From::kB: value = r.second; break;
      case From::kC: value = e.first; break;
      case From::kD: value = e.second; break;
      case From::kOn: break;
    }
    // The entry is added before it is set, so a key that isn't in the settings yet gets its value
    // too. A failed add skips that switch alone.
    if (vekCfgAddInt(VEKCFG_APP, UI_VIDEO_SECTION, s.key))
      vekCfgSetInt(VEKCFG_APP, UI_VIDEO_SECTION, s.key, value);
  }
}

int32_t gmrPreviewSetUpgrades(int32_t set, int32_t type, int32_t boost, int32_t resonator, int32_t tires,
                              int32_t skin) {
  // Set and type index the car table below, so they are checked first; one level out of range
  // refuses the whole change before the car is touched.
  if (set < 0 || set >= UI_PREVIEW_SETS || type < 0 || type >= UI_PREVIEW_CARS || !validLevel(boost) ||
      !validLevel(resonator) || !validLevel(tires) || !validLevel(skin))
    return 0;
  scnINSTANCE* car = gmrPreviewCars[set][type];
  // Here the resonator goes before the boost, the reverse of this function's own parameters;
  // swapping them would compile without complaint.
  if (!car || !carSetupUpgrades(1, -1, car, car, type, resonator, boost, tires, skin)) return 0;
  rendBeginObjects();
  // Marks the car's whole tree with every change bit, so the renderer takes up the new parts and
  // skin; it must happen between the begin and end calls.
  rendObjMarkChangedTree(car->tree, ~0u);
  rendEndObjects();
  return 1;
}

// A null profile means the current player's. Cars the profile doesn't have available are refused,
// and the change always goes to set 0.
int32_t gmrPreviewApplyProfile(const gmPLAYER* profile, int32_t type) {
  if (!profile) profile = gmPlayerGetCurrent();
  if (!profile || type < 0 || type >= GM_CAR_COUNT || !profile->cars[type].available) return 0;
  const gmPLAYER_CAR& c = profile->cars[type];
  return gmrPreviewSetUpgrades(0, type, c.boost, c.resonator, c.tires, c.skin);
}

int32_t gmrSetGamma(int32_t value) {
  int32_t changes = 0;
  // A missing setting counts the same as changes being forbidden: the result is 0 and the hardware
  // isn't called.
  if (!vekCfgGetInt(VEKCFG_APP, nullptr, UI_GAMMA_CHANGES, &changes) || !changes) return 0;
  // The value is in hundredths, so 100 gives a gamma of 1.0; the hardware's own answer is
  // returned.
  return rhwSetGamma(static_cast<float>(value) * 0.01f);
}
