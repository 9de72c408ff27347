// The AI emulation 'GAIE' 0: objects of the level register a ready, a test
// and an action hook with a period; once a period each ready object tests
// every car and acts on those that pass (typically a reset of an opponent
// nobody watches). Also the distance test against the viewport cameras and
// the per-opponent probabilities of the "AIEmu" settings.
// Depends on the message framework, the viewport cameras and the settings.
#include "game/level/gm_level_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3dvalue.h"

#include <cstdio>
#include <iterator>

using namespace r3dval;

// ---- types -----------------------------------------------------------------

namespace {

struct Registration {
  gmpADDRESS* address;
  gmAIEMU_READY ready;
  gmAIEMU_TEST test;
  gmAIEMU_ACTION action;
  float period;
  float countdown;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kMaxCars = 64;
constexpr int32_t kOpponents = 6;
constexpr float kDistUnit = 0.1f;  // "DistCam" is in tenths
#define GM_AIEMU_SECTION "AIEmu"

Registration g_list[GM_AIEMU_MAX];
int32_t g_count = 0;
bool g_on = false;
float g_probAccum[kOpponents] = {};
float g_probCheck[kOpponents] = {};
float g_distCam = 0.0f;

// ---- internal functions ----------------------------------------------------

// A missing key keeps what was read before (and is no settings error: the
// section is optional).
void readValue(const char* key, float* value) {
  vekCfgGetNumberIfPresent(VEKCFG_SESSION, GM_AIEMU_SECTION, key, value);
}

void readSettings() {
  char key[32];
  for (int32_t k = 0; k < kOpponents; k++) {
    std::snprintf(key, sizeof key, "ProbAccum%d", int(k + 1));
    readValue(key, &g_probAccum[k]);
    std::snprintf(key, sizeof key, "ProbCheck%d", int(k + 1));
    readValue(key, &g_probCheck[k]);
  }
  float dist = g_distCam / kDistUnit;
  readValue("DistCam", &dist);
  g_distCam = dist * kDistUnit;
}

int32_t slotOf(int32_t opponent) { return ((opponent % kOpponents) + kOpponents) % kOpponents; }

// The object of car `number`, null without one.
scnINSTANCE* carOf(int32_t number) {
  gmpADDRESS* a = gmpFindAddress(CAR_CLASS_ID, number);
  return a ? reinterpret_cast<scnINSTANCE*>(a->userData) : nullptr;
}

bool anyCar() {
  for (int32_t k = 0; k < kMaxCars; k++)
    if (carOf(k)) return true;
  return false;
}

// The periods run while there are cars. The cars are gathered only when a
// registration's period is up: most frames then look up one car, not all.
void poll(float dt) {
  if (gmpIsGMPIdle() || !g_on || g_count == 0 || !anyCar()) return;
  scnINSTANCE* cars[kMaxCars];
  int32_t n = -1;
  for (int32_t i = 0; i < g_count; i++) {
    Registration& r = g_list[i];
    if (!r.ready || !r.test || !r.action) continue;
    r.countdown -= dt;
    if (r.countdown >= 0.0f) continue;
    r.countdown = r.period;
    if (n < 0) {
      n = 0;
      for (int32_t k = 0; k < kMaxCars; k++)
        if (scnINSTANCE* car = carOf(k)) cars[n++] = car;
    }
    if (!r.ready(r.address)) continue;
    for (int32_t c = 0; c < n; c++) {
      if (!r.test(r.address, cars[c])) continue;
      char id[5];
      vekLogPrintf(5, "GMAIEMU: reset AI-car: %s by AI object: %s-%d\n", cars[c]->name,
                   gmpID2Str(r.address ? r.address->classId : 0, id), r.address ? int(r.address->number) : 0);
      r.action(r.address, cars[c]);
    }
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmAIEmuInit(gmpADDRESS* address, gmAIEMU_READY ready, gmAIEMU_TEST test, gmAIEMU_ACTION action,
                    float period) {
  if (!g_on) return 1;
  if (g_count >= GM_AIEMU_MAX) {
    vekLogPrintf(5, "gmAIEmuInit(): too many registrations\n");
    return 0;
  }
  g_list[g_count++] = Registration{address, ready, test, action, period, 0.0f};
  return 1;
}

void gmAIEmuTerm(gmpADDRESS* address) {
  for (int32_t i = 0; i < g_count; i++) {
    if (g_list[i].address != address) continue;
    for (int32_t j = i + 1; j < g_count; j++) g_list[j - 1] = g_list[j];
    g_count--;
    return;
  }
}

int32_t gmAIEmuIsFarFromCameras(const r3dV* point) {
  if (!point) return 1;
  for (int32_t i = 0; i < gmCameraGetCount(); i++) {
    const gmCAMERA* c = gmCameraGet(i);
    if (!c) continue;
    const r3dV d = sub(*point, row(c->camera.matrix, 3));
    const float limit = dot(d, row(c->camera.matrix, 2)) >= 0.0f ? g_distCam : 0.5f * g_distCam;
    if (len(d) < limit) return 0;
  }
  return 1;
}

float gmAIEmuGetProbAccum(int32_t opponent) { return g_probAccum[slotOf(opponent)]; }

float gmAIEmuGetProbCheck(int32_t opponent) { return g_probCheck[slotOf(opponent)]; }

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kAIEmuQuiet[] = {GMP_TIMER,  GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                GMP_RENDER, GM_FRAME_TICK3, GMP_TIMER_CLASS};

int32_t gmAIEmuProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_INIT_MAP:
      g_on = true;
      g_count = 0;
      readSettings();
      return 1;
    case GMP_TERM_MAP:
      g_count = 0;
      g_on = false;
      return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(gmAIEmuProc, kAIEmuQuiet, static_cast<int32_t>(std::size(kAIEmuQuiet)));
      return 1;
    case GMP_DESTROY:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    case GM_FRAME_TICK2: poll(gmpElapsedTime); return 1;
    default: return 0;
  }
}
