// The character light: moving objects take their brightness from the
// level's light map below them, through the curve "light_feat", faded, as a
// grey colour of their render tree.
// Depends on the engine's collision and sight queries and light maps, the
// game's curve list and the user settings.
#include "race/world/inhab/inhab.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/cdt/cdt.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "math/r3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kRaise = 0.1f;       // the sample point above the object's position
constexpr float kProbe = 2.0f;       // ray length and sphere radius
constexpr uint32_t kChanged = 0x20;  // the colour's change bit for the renderer
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kGrey = 0x10101u;

// ---- internal functions ----------------------------------------------------

// The user's switch: present and 0 turns the light off.
bool enabled() {
  if (!vekCfgHasKey(VEKCFG_APP, CHARLIGHT_SECTION, CHARLIGHT_KEY)) return true;
  int32_t on = 1;
  return !vekCfgGetInt(VEKCFG_APP, CHARLIGHT_SECTION, CHARLIGHT_KEY, &on) || on != 0;
}

// A fresh sample into hit; false (logged) when the query cannot run.
bool sample(const CharLight* light, scnINSTANCE* object, cdtRESULT* hit) {
  r3dV p;
  r3dMGetPos(&object->placement, &p);
  p.y += kRaise;
  std::memset(hit, 0, sizeof *hit);
  int ran = 0;
  if (light->mode == CHARLIGHT_MODE_RAY) {
    const r3dV down = {0, -1, 0};
    visHIT h{};
    ran = object->scene ? 1 : 0;
    if (ran && visCastRay(object->scene, &p, &down, kProbe, nullptr, nullptr, 0, VIS_STATIC_ONLY, &h)) {
      hit->object = h.object;
      hit->index = h.index;
      hit->face = h.face;
      hit->point = h.point;
      hit->dist = h.dist;
      hit->flags = h.flags | CDT_HIT;
    }
  } else {
    cdtQUERY q{};
    q.flags = CDT_STATIC_ONLY;
    q.radius = kProbe;
    q.start = q.end = p;
    q.scene = object->scene;
    ran = object->scene ? 1 : 0;
    if (ran) cdtTest(&q, hit);
  }
  if (!ran) vekLogPrintf(5, "can't execute collision for dynamic lightning %s", object->name);
  return ran != 0;
}

// The light-map level at the hit, 0..1; false without a hit or its object.
bool lightAt(scnINSTANCE* object, const cdtRESULT* hit, float* level) {
  if (!(hit->flags & CDT_HIT) || !object->scene) return false;
  cdtRESULT copy = *hit;
  objINSTANCE* face = cdtGetHitObject(object->scene, &copy);
  if (!face) return false;
  float l = 1.0f;
  if (!rendGetLightMapColor(face, hit->face, &hit->point, &l)) l = 1.0f;
  *level = l;
  return true;
}

float mapLevel(const CharLight* light, float level) {
  if (light->curve) {
    int32_t status = 0;
    const float v = r3dSplEval(light->curve, level * 255.0f, &status);
    if (status == 1 && std::isfinite(v)) return std::clamp(v / 255.0f, 0.0f, 1.0f);
  }
  return level;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void charLightInit(CharLight* light, int32_t mode) {
  if (!light) return;
  light->target = light->current = 1.0f;
  light->timer = 0.0f;
  light->fadeRate = 1.0f;
  light->tolerance = 0.1f;
  light->period = -1.0f;
  r3dSpline** curve = gmcFindSpline(CHARLIGHT_CURVE);
  light->curve = curve ? *curve : nullptr;
  light->mode = mode >= CHARLIGHT_MODE_HIT && mode <= CHARLIGHT_MODE_RAY ? mode : CHARLIGHT_MODE_HIT;
}

void charLightSetup(CharLight* light, float fadeRate, float tolerance, float period, r3dSpline* curve) {
  if (!light) return;
  light->fadeRate = fadeRate;
  light->tolerance = tolerance;
  light->period = period;
  if (curve) light->curve = curve;
}

void charLightUpdate(CharLight* light, scnINSTANCE* object, const cdtRESULT* hit, float dt) {
  if (!light || !object || !enabled()) return;
  bool due = true;
  if (dt > 0) {
    light->timer -= dt;
    if (light->timer > 0) due = false;
    else light->timer = light->period;
  } else {
    light->timer = 0.0f;
  }
  if (due) {
    cdtRESULT own{};
    const cdtRESULT* at = nullptr;
    if (light->mode == CHARLIGHT_MODE_HIT) at = hit;
    else if (sample(light, object, &own)) at = &own;
    float level = 1.0f;
    if (!at || !lightAt(object, at, &level)) return;
    light->target = mapLevel(light, level);
  }
  const float gap = light->target - light->current;
  if (dt <= 0) {
    light->current = light->target;
  } else if (std::fabs(gap) > light->tolerance) {
    const float step = light->fadeRate * dt;
    light->current = std::fabs(gap) <= step ? light->target : light->current + (gap > 0 ? step : -step);
  }
  const float c = std::clamp(light->current, 0.0f, 1.0f);
  const uint32_t grey = static_cast<uint32_t>(c * 255.0f);
  objSetColorTree(object->tree, kOpaque + grey * kGrey);
  rendObjMarkChangedTree(object->tree, kChanged);
}
