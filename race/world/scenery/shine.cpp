// The glints 'SHIN': a white screen square on a shiny object, sized by its
// distance from the camera, that appears while the object is in sight and
// lingers a moment after it drops out of sight.
// Depends on the scene (placement, sight test), the renderer's polygons,
// the textures and the game's cameras.
#include "race/world/scenery/scenery_local.h"

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "game/gm.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

// The glint's size over distance is piecewise linear: 0.3 of the radius nearer than 50, rising to
// 1 at 1000, then falling to 0.05 at maxDist. The constants below must stay in step, or the size
// jumps where two pieces meet.
constexpr uint32_t kShineMaterial = 0x20200005u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kScreenW = 640.0f, kScreenH = 480.0f;
constexpr float kNear = 50.0f, kFull = 1000.0f;
constexpr float kNearFactor = 0.3f, kFarFactor = 0.05f;
constexpr float kGrowth = 0.0007368421f;  // 0.7 over the 950 from kNear to kFull
// The fall from 1 to kFarFactor: 1 - 0.95 = 0.05, so the curve reaches the far value exactly at
// maxDist.
constexpr float kShrink = 0.95f;
constexpr uint32_t kSightFlags = 4;
constexpr float kDepthNudge = 1e-3f;

// Borrowed from the texture manager: found at the application start and merely forgotten at its
// end, not freed here.
txmTEXTURE* g_texture = nullptr;

// ---- internal functions ----------------------------------------------------

shineRECORD* recordOf(scnINSTANCE* object) { return static_cast<shineRECORD*>(object->classData); }

r3dV positionOf(const scnINSTANCE* object) {
  return {object->placement.m[12], object->placement.m[13], object->placement.m[14]};
}

// A key that is missing leaves the record's value alone, so the defaults of _shineInitRecord must
// be in place before this runs.
void readKeys(scnINSTANCE* object, shineRECORD* s) {
  float f = 0;
  int32_t i = 0;
  if (scnGetScriptFloat(object, SHINE_SECTION, SHINE_KEY_RADIUS, &f)) s->radius = f;
  if (scnGetScriptFloat(object, SHINE_SECTION, SHINE_KEY_MAX_DIST, &f)) s->maxDist = f;
  if (scnGetScriptInt(object, SHINE_SECTION, SHINE_KEY_COLOR, &i)) s->color = i;
  if (scnGetScriptFloat(object, SHINE_SECTION, SHINE_KEY_TIME_VIS, &f)) s->timeVis = f;
  if (scnGetScriptInt(object, SHINE_SECTION, SHINE_KEY_CHECK_COUNT, &i)) s->checkCount = i;
}

}  // namespace

// ---- internal functions shared with the tests ----------------------------------

float _shineSizeFactor(float d, float maxDist) {
  if (d < kNear) return kNearFactor;
  if (d < kFull) return kNearFactor + (d - kNear) * kGrowth;
  // Tested before the division: a maxDist below kFull ends here, which keeps the divisor below
  // from going negative. The next line catches the zero divisor, when d and maxDist are both 1000.
  // With maxDist 3000, d = 2000 gives 1 - 1000 * 0.95 / 2000 = 0.525.
  if (d > maxDist) return kFarFactor;
  if (maxDist == kFull) return 0.0f;
  return 1.0f - (d - kFull) * kShrink / (maxDist - kFull);
}

// Zeroing also sets SHINE_HIDDEN and a zero counter, so with the default count of 5 a new glint
// passes five draws before its first sight test.
void _shineInitRecord(scnINSTANCE* owner, shineRECORD* s) {
  *s = {};
  s->owner = owner;
  s->maxDist = SHINE_DEFAULT_MAX_DIST;
  s->radius = SHINE_DEFAULT_RADIUS;
  s->timeVis = SHINE_DEFAULT_TIME_VIS;
  s->checkCount = SHINE_DEFAULT_CHECK_COUNT;
}

// State, timer and counter belong to the object, not to a camera, so the draws of all cameras
// advance the same ones.
void _shineDraw(scnSCENE* scene, shineRECORD* s, r3dCamera* camera, float dt) {
  const r3dV at = positionOf(s->owner);
  const r3dV eye{camera->matrix.m[12], camera->matrix.m[13], camera->matrix.m[14]};
  const float d = std::sqrt((at.x - eye.x) * (at.x - eye.x) + (at.y - eye.y) * (at.y - eye.y) +
                            (at.z - eye.z) * (at.z - eye.z));
  // Spreads out the costly sight query: with checkCount 5, five draws count up and the sixth
  // tests. A count of 0 tests at every draw.
  if (s->checkCounter < s->checkCount) {
    ++s->checkCounter;
  } else {
    s->checkCounter = 0;
    // The distance comes first, so an object out of range costs no sight query.
    const bool seen =
        d < s->maxDist && (!scene || visIsVisible(scene, &eye, &at, nullptr, nullptr, 0, kSightFlags, nullptr));
    if (seen && (s->state == SHINE_HIDDEN || s->state == SHINE_DISAPPEARING)) {
      s->state = SHINE_APPEARING;
      s->timer = 0;
    } else if (!seen && (s->state == SHINE_SHOWN || s->state == SHINE_APPEARING)) {
      s->state = SHINE_DISAPPEARING;
      // The lingering starts from the full timeVis even if the glint was still appearing.
      s->timer = s->timeVis;
    }
  }
  r3dV view;
  r2dV screen;
  // A hidden owner or a failed projection skips the square alone; the timers below still run.
  if (!(s->owner->flags & SCNF_HIDDEN) && s->state != SHINE_HIDDEN &&
      rendProjectPoint(camera, &at, &view, &screen)) {
    // The square has the same size and colour while appearing, shown or disappearing. Radius 70 at
    // factor 0.525 gives 36.75, truncated to 36; a viewport 1280 wide makes that a half width of
    // 72.
    const float size = std::trunc(_shineSizeFactor(d, s->maxDist) * s->radius);
    const float hw = size * camera->viewportW / kScreenW, hh = size * camera->viewportH / kScreenH;
    static constexpr float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    rendWVERTEX quad[4];
    std::memset(quad, 0, sizeof quad);
    for (int32_t i = 0; i < 4; ++i) {
      quad[i].x = screen.x + kCorner[i][0] * hw;
      quad[i].y = screen.y + kCorner[i][1] * hh;
      // Just beyond the near plane, so that the square lies in front of the scene.
      quad[i].z = camera->nearDist + kDepthNudge;
      quad[i].color = kWhite;
      quad[i].u = kCorner[i][0] > 0 ? 1.0f : 0.0f;
      quad[i].v = kCorner[i][1] > 0 ? 1.0f : 0.0f;
    }
    rendMATERIAL m{};
    m.flags = kShineMaterial;
    m.textureCount = 1;
    m.textures[0] = g_texture;
    rendRenderPoly(camera, 4, quad, 0, &m);
  }
  // Runs after the drawing, so a new state shows at the next draw. With timeVis 0.2 and dt 0.1 the
  // third draw ends either phase, since the limit itself does not count as passed.
  if (s->state == SHINE_APPEARING) {
    s->timer += dt;
    if (s->timer > s->timeVis) s->state = SHINE_SHOWN;
  } else if (s->state == SHINE_DISAPPEARING) {
    s->timer -= dt;
    if (s->timer < 0) s->state = SHINE_HIDDEN;
  }
}

// ---- public functions ------------------------------------------------------

int32_t shineHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_INIT_APP:
      g_texture = txmFind(SHINE_TEXTURE);
      if (!g_texture) vekError("Can't load shine texture: %s", SHINE_TEXTURE);
      return g_texture ? 1 : 0;
    case GMP_TERM_APP: g_texture = nullptr; return 1;
    case GMP_TIMER_CLASS:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP: return 1;
    default: break;
  }
  // The messages above concern the class and carry no object; those below need a live instance in
  // userData.
  if (!self) return 0;
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  shineRECORD* s = recordOf(object);
  switch (message) {
    case GMP_CREATE: {
      s = static_cast<shineRECORD*>(vekCalloc(1, sizeof(shineRECORD)));
      if (!s) return 0;
      _shineInitRecord(object, s);
      object->classData = s;
      return 1;
    }
    case GMP_DESTROY:
      vekFree(s);
      // Cleared so that a later message finds no record instead of freed memory.
      object->classData = nullptr;
      return 1;
    case GMP_TIMER:
    case GMP_TERM: return 1;
    case GMP_RENDER: {
      gmCAMERA* view = GMP_RENDER.read(param);
      if (s && view) _shineDraw(gmGetScene(), s, &view->camera, gmpElapsedTime);
      return 1;
    }
    // Follows GMP_CREATE, whose defaults the script keys overwrite.
    case GMP_INIT:
      if (s) readKeys(object, s);
      return 1;
    default: return 0;
  }
}
