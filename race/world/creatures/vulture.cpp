// The vultures 'VULT': each replays one of the level's two flight tracks by
// the network race clock (so network races agree without replication); the
// third and later ones fly half a track ahead of their partners.
// Depends on the keyframe tracks, the race clock, the data paths and the
// scene (placement, draw).
#include "race/world/creatures/creatures_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/config/gm_config.h"
#include "game/gm.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "race/race.h"
#include "race/race_net.h"

#include <cstdio>

// ---- types -------------------------------------------------------------------

namespace {

// Plays each vulture along its track by the race clock's advance and writes the result into the
// instance's placement. GMP_INIT_MAP must come first, since GMP_CREATE builds the track's file
// name from the level name and count it stores; GMP_INIT then takes the first clock reading, and
// GMP_TIMER steps from there. Each record hangs on its instance's classData, while settings, level
// name and count are shared by all vultures.
struct vultRECORD {
  int32_t active;
  // Set by the first step, so GMP_RENDER draws nothing at the placement the instance was created
  // with.
  int32_t shown;
  float lastClock;
  ProfileTrack* track;
};

// ---- state -----------------------------------------------------------------

constexpr float kHundredth = 0.01f;
// The height setting counts tenths from 100: 120 lifts the flight by 2, 90 lowers it by 1.
constexpr int32_t kShiftZero = 100;
constexpr float kShiftUnit = 0.1f;

vultSETTINGS g_settings{};
char g_level[SCN_NAME_MAX] = {};
// Successful creations since the map began; destroy does not lower it.
int32_t g_count = 0;

// ---- internal functions ----------------------------------------------------

vultRECORD* recordOf(scnINSTANCE* object) {
  return object ? static_cast<vultRECORD*>(object->classData) : nullptr;
}

void destroy(scnINSTANCE* object) {
  vultRECORD* v = recordOf(object);
  if (!v) return;
  prfTrackFree(v->track);
  vekFree(v);
  object->classData = nullptr;
}

int32_t create(scnINSTANCE* object) {
  auto* v = static_cast<vultRECORD*>(vekCalloc(1, sizeof(vultRECORD)));
  if (!v) return 0;
  object->classData = v;
  char name[SCN_NAME_MAX + 32];
  std::snprintf(name, sizeof name, VULT_TRACK_FILE VULT_TRACK_EXT, g_level, g_count % VULT_PROFILES + 1);
  const char* path = gmPathFindFile(PEOP_PATH_DATA, name);
  v->track = path ? prfTrackLoad(path, VULT_TRACK_NAME) : nullptr;
  // step reads position, forward and up as nine floats, so a track with another channel count is
  // refused.
  if (!v->track || v->track->channels != VULT_CHANNELS) {
    vekError("can't load vulture profile: %s", name);
    destroy(object);
    return 0;
  }
  // The count is still that of the earlier vultures: the third sees 2 and starts a 10 s track at 5
  // s.
  if (g_count > 1) prfTrackSeek(v->track, v->track->endTime * 0.5f);
  ++g_count;
  return 1;
}

void step(scnINSTANCE* object, vultRECORD* v) {
  v->shown = 1;
  const float clock = netAnimClockGet();
  // A paused clock gives 0 here, and the vulture holds its place.
  const float dt = clock - v->lastClock;
  v->lastClock = clock;
  // The wrap comes before playing: the step that reaches the end still shows it, and the next one
  // starts over.
  prfTrackCheckEnd(v->track, 1);
  float c[VULT_CHANNELS];
  if (!prfTrackPlay(v->track, VULT_CHANNELS, c, g_settings.flyVel * dt)) return;
  const r3dV pos{c[0], c[1] + g_settings.shiftY, c[2]};
  const r3dV forward{c[3], c[4], c[5]};
  const r3dV up{c[6], c[7], c[8]};
  scnSetPosAxes(object, &pos, &forward, &up);
  // scnSetPosAxes has just rebuilt the placement from the track, so the scale does not pile up
  // from step to step; R3D_LOCAL keeps it off the position.
  r3dM m = object->placement;
  r3dMScale(&m, g_settings.scale, g_settings.scale, g_settings.scale, R3D_LOCAL);
  scnSetMatrix(object, &m, R3D_SET);
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

void _vultReadSettings() {
  int32_t v = 0;
  // An absent key leaves the value already held.
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, VULT_SECTION, VULT_KEY_FLY_VEL, &v))
    g_settings.flyVel = v * kHundredth;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, VULT_SECTION, VULT_KEY_SCALE, &v)) g_settings.scale = v * kHundredth;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, VULT_SECTION, VULT_KEY_SHIFT_Y, &v))
    g_settings.shiftY = static_cast<float>(v - kShiftZero) * kShiftUnit;
}

const vultSETTINGS* _vultGetSettings() { return &g_settings; }
void _vultSetSettings(const vultSETTINGS& settings) { g_settings = settings; }
int32_t _vultGetCount() { return g_count; }
int32_t _vultIsShown(const scnINSTANCE* object) {
  const vultRECORD* v = object ? static_cast<const vultRECORD*>(object->classData) : nullptr;
  return v && v->shown ? 1 : 0;
}

// ---- public functions ------------------------------------------------------

int32_t vultureHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_INIT_APP:
      gmdAddDebugVar("vulture", nullptr, 0);
      _vultReadSettings();
      return 1;
    case GMP_TERM_APP:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS: return 1;
    case GMP_INIT_MAP: {
      const gmMAPRECORD* map = GMP_INIT_MAP.read(param);
      const char* level = map && map->staticModel ? map->staticModel->name : "";
      vekStrCopy(g_level, sizeof g_level, level);
      // Numbering restarts, so the map's first vulture takes profile 1.
      g_count = 0;
      return 1;
    }
    case GMP_TERM_MAP:
      g_count = 0;
      g_level[0] = 0;
      return 1;
    default: break;
  }
  // The messages above concern the class; those below need an instance.
  if (!self) return 0;
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  vultRECORD* v = recordOf(object);
  switch (message) {
    case GMP_CREATE: return create(object);
    case GMP_DESTROY: destroy(object); return 1;
    case GMP_TIMER:
      if (v && v->active && !gmpIsGMPIdle()) step(object, v);
      return 1;
    case GMP_RENDER:
      if (v && v->shown) rendRenderInst(object, nullptr);
      return 1;
    case GMP_INIT:
      if (!v) return 0;
      v->active = 1;
      // Without this reading the first step would fly the whole clock time so far in one go.
      v->lastClock = netAnimClockGet();
      return 1;
    case GMP_TERM: return 1;
    // Takes effect for all vultures at their next step, as step reads the shared settings.
    case GM_RELOAD_PARAMS: _vultReadSettings(); return 1;
    default: return 0;
  }
}
