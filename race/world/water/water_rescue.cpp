// The rescue of computer cars from the sea: the AI emulation's check near the
// shore points of the sea objects and its notification, which puts the car
// back on its last gate and names it in the chat.
// Depends on the game's AI emulation, race table and interface table, and on
// the cars' resets.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "engine/scn/scn.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"

using namespace r3dval;

// ---- types -----------------------------------------------------------------

namespace {

// A car's stay near the water.
struct Stay {
  scnINSTANCE* car;
  float timeNear;  // 0 until a stay starts; cleared only by a rescue
  float threshold;
  float start;       // race clock when the stay started
  float lastRescue;  // race clock
  int32_t rescues;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kMaxCars = 64;
constexpr int32_t kChatEvent = 1;
constexpr float kTiny = 0.000001f;

r3dV* g_points = nullptr;
int32_t g_pointCount = 0;
gmpADDRESS* g_self = nullptr;
Stay g_stays[kMaxCars];
int32_t g_stayCount = 0;

// ---- internal functions ----------------------------------------------------

Stay* stayOf(scnINSTANCE* car, bool make) {
  for (int32_t i = 0; i < g_stayCount; i++)
    if (g_stays[i].car == car) return &g_stays[i];
  if (!make || g_stayCount >= kMaxCars) return nullptr;
  g_stays[g_stayCount] = Stay{car, 0.0f, 0.0f, 0.0f, 0.0f, 0};
  return &g_stays[g_stayCount++];
}

bool nearShore(const r3dV& p) {
  const float reach = WLOD_RESCUE_REACH * WLOD_RESCUE_REACH;
  for (int32_t i = 0; i < g_pointCount; i++) {
    const r3dV d = sub(p, g_points[i]);
    if (dot(d, d) <= reach) return true;
  }
  return false;
}

const char* nameOf(scnINSTANCE* object, const carCAR_DATA* car) {
  if (car && car->setup && car->setup->name[0]) return car->setup->name;
  return object->name;
}

int32_t ready(gmpADDRESS*) { return 1; }

void freePoints() {
  std::free(g_points);
  g_points = nullptr;
  g_pointCount = 0;
  g_stayCount = 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t wlodAIEmuInitPoints(gmpADDRESS* self, const r3dV* points, int32_t count) {
  wlodAIEmuTerm(self);
  if (!points || count <= 0) return 1;
  g_points = static_cast<r3dV*>(std::malloc(sizeof(r3dV) * static_cast<size_t>(count)));
  if (!g_points) {
    vekLogPrintf(5, "error: can't reallocate memory for AI emulator\n");
    return 0;
  }
  std::memcpy(g_points, points, sizeof(r3dV) * static_cast<size_t>(count));
  g_pointCount = count;
  g_self = self;
  gmAIEmuInit(self, ready, wlodAIEmuCheck, wlodAIEmuNotify, WLOD_RESCUE_PERIOD);
  return 1;
}

void wlodAIEmuTerm(gmpADDRESS* self) {
  if (g_pointCount > 0) gmAIEmuTerm(g_self ? g_self : self);
  g_self = nullptr;
  freePoints();
}

// The working copy holds the surface as the first late update left it.
void wlodAIEmuInit(gmpADDRESS* self, WaterList* list) {
  std::vector<r3dV> points;
  if (list)
    for (const WaterObject& o : list->objects) {
      const std::vector<WaterVertex>& from = o.current.empty() ? o.vertices : o.current;
      for (int32_t m : o.outline)
        if (m >= 0 && size_t(m) < from.size())
          points.push_back(V(from[size_t(m)].x, from[size_t(m)].y, from[size_t(m)].z));
    }
  wlodAIEmuInitPoints(self, points.data(), int32_t(points.size()));
}

int32_t wlodAIEmuPointCount() { return g_pointCount; }

// Only computer cars: the emulation polls every car of the map.
int32_t wlodAIEmuCheck(gmpADDRESS*, scnINSTANCE* object) {
  carCAR_DATA* car = object ? carOf(object) : nullptr;
  if (!car || car->kind != carKIND_AI || g_pointCount == 0) return 0;
  const r3dV p = row(object->placement, 3);
  if (!gmAIEmuIsFarFromCameras(&p) || !nearShore(p)) return 0;
  Stay* s = stayOf(object, true);
  if (!s) return 0;
  const float clock = gmRaceGetClock();
  if (s->timeNear >= kTiny) {
    const float since = clock - s->start;
    s->timeNear += since < 1.0f ? since : 1.0f;
  } else {
    const float p0 = gmAIEmuGetProbCheck(car->setup ? car->setup->number : 0);
    const float r = float(r3dRand()) * R3D_RAND_SCALE * 2.0f - 1.0f;
    s->timeNear = 1.0f;
    s->threshold = p0 + r * WLOD_RESCUE_SPREAD * p0;
    s->start = clock;
    vekLogPrintf(5, "pInst=%s, timeNearMax=%f\n", nameOf(object, car), double(s->threshold));
  }
  // A car never rescued has no pause to wait out.
  if (s->timeNear > s->threshold && (s->rescues == 0 || clock - s->lastRescue > WLOD_RESCUE_PAUSE)) {
    s->timeNear = 0.0f;
    s->lastRescue = clock;
    s->rescues++;
    return 1;
  }
  return 0;
}

void wlodAIEmuNotify(gmpADDRESS*, scnINSTANCE* object) {
  float gap = 0.0f;
  if (!object || !gmRaceGetCarGap(object, &gap)) return;
  carCAR_DATA* car = carOf(object);
  if (car && gap > WLOD_RESCUE_GAP) carReset(car, -1);
  gmUI().chatPost(kChatEvent, DROVAK_TEXT_CAR_DROWNED, nameOf(object, car), -1);
}

int32_t wlodAIEmuGetStay(scnINSTANCE* car, float* timeNear, float* threshold, int32_t* rescues) {
  const Stay* s = stayOf(car, false);
  if (!s) return 0;
  if (timeNear) *timeNear = s->timeNear;
  if (threshold) *threshold = s->threshold;
  if (rescues) *rescues = s->rescues;
  return 1;
}
