// The level's animated objects, found by their names at each map start:
// soft-edged trace decals, plants cars drive through, smoking hatches, and
// the radars and submarines that 'GSYS' moves every frame by the race clock.
// Depends on the level tree (walks, flags, matrices, boxes), the renderer's
// change marks, the particles, the race clock and the settings stores.
#include "race/world/collisions/ocol.h"
#include "race/world/hazards/hazards.h"
#include "race/world/scenery/scenery_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/part/part.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_tables.h"
#include "math/r3d.h"
#include "race/race.h"
#include "race/race_net.h"

#include <cmath>
#include <cstring>
#include <vector>

// ---- types -------------------------------------------------------------------

namespace {

// The settings after scaling, one set for all hatches. makeSmoke copies some into the emitter,
// while the callbacks read the others from here as the smoke runs, so a later change affects smoke
// already rising.
struct HatchSmoke {
  float intensity;
  float timePart, timePartDisp;
  float speedY, speedDecay;
  float dx, dy;
  float twistSpeed;
  float dynamicScale, dynamicScaleTime;
  float color[4];
  float shiftY, shiftXZ;
  float zOffset;
};

// What each smoke particle carries past its record.
struct SmokeParticle {
  float twist;  // signed growth factor of the rotation a second
};

// ---- state -----------------------------------------------------------------

constexpr float kHundredth = 0.01f;
// Taken off the depth setting after scaling: a stored 250 becomes 2.5 and then 0.5, and a stored
// 200 means no offset.
constexpr float kZOffsetBase = 2.0f;
// One full turn takes 6 seconds of the race clock.
constexpr float kRadarDegreesPerSecond = 60.0f;
constexpr float kSmokeEndless = 2000000.0f;
constexpr float kSmokePoolTime = 1000.0f;
constexpr uint32_t kSmokeDrawFlags = 0x800;
constexpr int32_t kSmokeKind = 1001;
// Dark grey at alpha 0xB2, about 70 percent, for the body of a trace; the edge colour has alpha 0,
// so the decal fades out between the two.
constexpr uint32_t kTraceColour = 0xB2262626u;
constexpr uint32_t kTraceEdge = 0x00808080u;
// Two u values closer than this count as the same side of the trace.
constexpr float kSameU = 1e-6f;
constexpr int32_t kFloraDeferred = 0x1;
#define SMOKE_TEXTURE "dust"

// Each entry holds a pointer into the level tree, so the table must be reset before that tree goes
// away.
animRADAR_PART g_radars[ANIM_MAX_RADARS] = {};
int32_t g_radarCount = 0;
float g_radarAngle = 0.0f;
animSUBMARINE g_submarines[ANIM_MAX_SUBMARINES] = {};
int32_t g_submarineCount = 0;
animSUB_SETTINGS g_sub{};
HatchSmoke g_smoke{};

// ---- internal functions ----------------------------------------------------

objINSTANCE* levelTree() {
  // Null without a scene; the setup functions treat that as a level with nothing to find and
  // return 1.
  scnSCENE* scene = gmGetScene();
  return scene ? scene->level : nullptr;
}

// A switch of store 0: missing counts as on, present and 0 is off.
bool switchOn(const char* section, const char* key) {
  int32_t on = 1;
  return !vekCfgGetIntIfPresent(VEKCFG_APP, section, key, &on) || on != 0;
}

// Calls fn on every visible object whose name holds tag, depth first; the
// subtree of a match is not searched further. 1 when the walk completed.
template <typename Fn>
int32_t forTagged(objINSTANCE* node, const char* tag, Fn& fn) {
  // The walk takes a plain function and one user pointer, so the tag and the callable travel
  // together in this struct. It lives on the stack, which is enough because the walk ends before
  // the function returns.
  struct Walk {
    const char* tag;
    Fn* fn;
    static int visit(objINSTANCE* child, void* user) {
      auto* w = static_cast<Walk*>(user);
      // A 0 from fn is handed back as the walk's result, so a visitor can end the search. The tag
      // may stand anywhere in the name and case matters.
      if (std::strstr(child->name, w->tag)) return (*w->fn)(child) ? 1 : 0;
      return objForAllVisibleChild(child, visit, user);
    }
  } walk{tag, &fn};
  // The search starts at the children: the node's own name is not tested.
  return node ? objForAllVisibleChild(node, Walk::visit, &walk) : 1;
}

r3dV boxCentre(const BBOX& b) {
  return {(b.minx + b.maxx) * 0.5f, (b.miny + b.maxy) * 0.5f, (b.minz + b.maxz) * 0.5f};
}

int32_t traceVisit(objINSTANCE* trace, int32_t quality) {
  // Softening reaches the direct visible children of the trace, not deeper levels or its own mesh.
  // At quality 1 or below the whole subtree gets the plain flags instead.
  if (quality > 1) {
    for (objINSTANCE* c = trace->child; c;) {
      // Siblings form a ring, so the walk ends when the next one is the first child again. Without
      // this test it would run forever.
      objINSTANCE* next = c->next != trace->child ? c->next : nullptr;
      if (!(c->flags & OBJ_HIDDEN)) _animSoftenMesh(c);
      c = next;
    }
  } else {
    objSetFlagsTree(trace, ANIM_TRACE_PLAIN_FLAGS);
  }
  return 1;
}

// ---- hatch smoke ---------------------------------------------------------------

float smokeKey(const char* key, float divisor) {
  // A missing key is added to the settings with default 1 and then read as 1, so it shows up there
  // for editing. With divisor 100 it gives 0.01, not 0.
  int32_t v = 1;
  if (!vekCfgGetIntIfPresent(VEKCFG_SESSION, ANIM_HATCH_SECTION, key, &v)) {
    vekCfgAddSection(VEKCFG_SESSION, ANIM_HATCH_SECTION);
    if (vekCFGVALUE* added = vekCfgAddInt(VEKCFG_SESSION, ANIM_HATCH_SECTION, key)) vekCfgSetDefault(added, 1);
    v = 1;
  }
  return static_cast<float>(v) / divisor;
}

void readSmoke() {
  // The divisors turn whole numbers into hundredths, tenths or plain units: TimePart 150 is 1.5
  // and DX 15 is 1.5. This must run before makeSmoke, which copies the values.
  HatchSmoke& s = g_smoke;
  s.intensity = smokeKey("Intensity", 1);
  s.timePart = smokeKey("TimePart", 100);
  s.timePartDisp = smokeKey("TimePartDisp", 100);
  s.speedY = smokeKey("SpeedY", 100);
  s.speedDecay = smokeKey("SpeedDecay", 100);
  s.dx = smokeKey("DX", 10);
  s.dy = smokeKey("DY", 10);
  s.twistSpeed = smokeKey("TwistSpeed", 100);
  s.dynamicScale = smokeKey("DynamicScale", 10);
  s.dynamicScaleTime = smokeKey("DynamicScaleTime", 100);
  s.color[0] = smokeKey("ColorR", 1);
  s.color[1] = smokeKey("ColorG", 1);
  s.color[2] = smokeKey("ColorB", 1);
  s.color[3] = smokeKey("ColorA", 1);
  s.shiftY = smokeKey("ShiftY", 100);
  s.shiftXZ = smokeKey("ShiftXZ", 100);
  s.zOffset = smokeKey("ZOffset", 100) - kZOffsetBase;
}

// The smoke rises only while a camera sees its hatch: the effects' generator.
float random01() { return static_cast<float>(r3dFxRand()) * R3D_RAND_SCALE; }

// The extra record lies in the bytes from the particle's user field on; makeSmoke asks for its
// size when it creates the emitter, and the two must agree.
SmokeParticle* smokeOf(partPARTICLE* p) { return reinterpret_cast<SmokeParticle*>(&p->user); }

// The emission rate follows whether the hatch was drawn last frame.
int32_t smokeRate(int32_t code, partMODIFIER* self, partEMITTER* emitter, void* arg, float) {
  if (code == PART_CB_CREATE) {
    // The creation call passes the hatch as the argument; it is kept because the later steps need
    // it to test visibility. A null hatch gives 0.
    self->data = arg;  // the hatch
    return arg != nullptr;
  }
  if (code == PART_CB_STEP)
    emitter->rate = objIsVisibleToAnyCamera(static_cast<objINSTANCE*>(self->data)) ? g_smoke.intensity : 0.0f;
  return 1;
}

int32_t smokeInit(int32_t code, partMODIFIER*, partEMITTER*, void* arg, float) {
  // Other codes are accepted with 1 and nothing done, since just the new-particle call carries a
  // particle.
  if (code != PART_CB_NEW_PARTICLE) return 1;
  partPARTICLE* p = PART_CB_NEW_PARTICLE.read(arg);
  p->angle = random01() * 180.0f;
  // About half of the particles turn each way, so the smoke does not spin as one.
  smokeOf(p)->twist = random01() < 0.5f ? -g_smoke.twistSpeed : g_smoke.twistSpeed;
  // Picks a random horizontal direction and scales it to length 1, so particles start on a circle
  // of radius shiftXZ about the emitter. A direction too short to normalize is used as it is,
  // which puts the particle almost at the centre and avoids dividing by zero.
  r3dV dir{random01() - 0.5f, 0.0f, random01() - 0.5f};
  const float l = std::sqrt(dir.x * dir.x + dir.z * dir.z);
  if (l > 1e-6f) dir = {dir.x / l, 0.0f, dir.z / l};
  p->position.x += dir.x * g_smoke.shiftXZ;
  p->position.z += dir.z * g_smoke.shiftXZ;
  p->velocity = {0.0f, g_smoke.speedY, 0.0f};
  return 1;
}

void smokeSize(partEMITTER*, partPARTICLE* p, float* w, float* h, uint32_t*) {
  // Grown over a share of the longest life, as the bursts' puffs.
  const float k = _bmngDynamicScale(g_smoke.timePart + g_smoke.timePartDisp, p->lifetime - p->life,
                                    g_smoke.dynamicScaleTime, g_smoke.dynamicScale);
  *w *= k;
  *h *= k;
}

int smokeStep(partEMITTER*, partPARTICLE* p, float* t) {
  const float dt = *t;
  const float twist = smokeOf(p)->twist;
  // Raising the factor to the step's length makes the growth independent of frame rate: for twist
  // 4, two steps of 0.25 multiply by about 1.41 each, together 2, the same as one step of 0.5. The
  // power takes the magnitude, because a negative base with a fractional exponent gives NaN.
  p->angle *= std::copysign(std::pow(std::fabs(twist), dt), twist);
  // The move uses the velocity from before this step's decay.
  p->position.x += p->velocity.x * dt;
  p->position.y += p->velocity.y * dt;
  p->position.z += p->velocity.z * dt;
  p->velocity.x *= g_smoke.speedDecay;
  p->velocity.y *= g_smoke.speedDecay;
  p->velocity.z *= g_smoke.speedDecay;
  return 1;
}

int32_t makeSmoke(objINSTANCE* hatch, txmTEXTURE* texture) {
  partEMITTER d{};
  d.flags = 0;
  d.drawFlags = kSmokeDrawFlags;
  // A starting value; smokeRate replaces it with the intensity or 0 at each step.
  d.rate = 1.0f;
  d.emissionTime = kSmokeEndless;
  d.texture = texture;
  // The smoke starts at the middle of the hatch's box, lifted by shiftY. The position is worked
  // out once here, so the emitter does not follow a hatch that moves.
  const r3dV c = boxCentre(hatch->box);
  d.position = {c.x, c.y + g_smoke.shiftY, c.z};
  d.secondPosition = d.position;
  d.alpha = g_smoke.color[3];
  d.red = g_smoke.color[0];
  d.green = g_smoke.color[1];
  d.blue = g_smoke.color[2];
  d.halfWidth[0] = d.halfWidth[1] = g_smoke.dx;
  d.halfHeight[0] = d.halfHeight[1] = g_smoke.dy;
  d.depthBias = g_smoke.zOffset;
  d.drawCB = smokeSize;
  d.emitCB = partStdEmitter;
  d.updateCB = smokeStep;
  d.cameraFilter = -1;
  // The last argument reserves the room that smokeOf writes to; without it smokeInit would write
  // past the particle.
  partEMITTER* e = partCreateEmitter(&d, kSmokePoolTime, static_cast<int32_t>(sizeof(SmokeParticle)));
  if (!e) return 0;
  // The hatch reaches smokeRate as its creation argument and is kept as a bare pointer, so it must
  // outlive the emitter.
  partAddModifier(e, partCreateModifier(e, kSmokeKind, smokeRate, 0, hatch));
  partCreateInitLife(e, g_smoke.timePart, g_smoke.timePartDisp);
  partAddInit(e, partCreateInit(e, kSmokeKind, smokeInit, 0, nullptr));
  return 1;
}

// ---- radars and submarines ------------------------------------------------------

int32_t addRadar(objINSTANCE* radar) {
  // A radar is laid out as a first child whose name marks the centre, followed by the sibling that
  // turns. In a ring of one, next leads back to the centre itself, which means there is no turning
  // part.
  objINSTANCE* centre = radar->child;
  objINSTANCE* turning = centre && centre->next != centre ? centre->next : nullptr;
  if (!centre || !std::strstr(centre->name, ANIM_RADAR_CENTRE) || !turning) {
    vekError("bad radar format - no radar initializing");
    // A malformed radar is reported and skipped; the 1 lets the search go on to the others.
    return 1;
  }
  const r3dV pivot = boxCentre(centre->box);
  // The turning sibling moves as a whole if it has no children; otherwise its first two children
  // move in its place, and any further ones stay still. Both share the pivot at the middle of the
  // centre's box.
  objINSTANCE* parts[2] = {turning, nullptr};
  if (objINSTANCE* first = turning->child) {
    parts[0] = first;
    parts[1] = first->next != first ? first->next : nullptr;
  }
  for (objINSTANCE* part : parts) {
    if (!part) continue;
    // Checked for each part, so a radar may get its first part into the table and not its second.
    if (g_radarCount >= ANIM_MAX_RADARS) {
      vekError("too many radars is found");
      continue;
    }
    g_radars[g_radarCount++] = {part, pivot};
  }
  vekLogPrintf(5, "find radar: %s", radar->name);
  return 1;
}

}  // namespace

// ---- internal functions shared with the tests ----------------------------------

void _animSoftenMesh(objINSTANCE* mesh) {
  // Without a colour array there is nothing to soften, so such a mesh is left alone.
  if (!mesh || !mesh->vertexColors || mesh->vertexCount <= 0) return;
  const int32_t n = mesh->vertexCount;
  for (int32_t i = 0; i < n; ++i) mesh->vertexColors[i] = kTraceColour;
  // Counts how many face corners use each vertex. In a strip of two quads the two shared vertices
  // count 2 and the four outer ones 1; a count of 1 marks a corner at the rim.
  std::vector<int32_t> uses(static_cast<size_t>(n), 0);
  for (int32_t f = 0; f < mesh->faceCount; ++f) {
    const objFACE& face = mesh->faces[f];
    for (int32_t k = 0; k < face.vertexCount; ++k)
      if (face.vertices[k] < n) ++uses[face.vertices[k]];
  }
  // The u of vertex k of a face in its first layer.
  auto uOf = [mesh](const objFACE& face, int32_t k, float* u) {
    if (!face.uvs || face.infoCount < 1 || !mesh->uvs) return false;
    // The indices are stored by vertex, infoCount of them for each, so the first layer of vertex k
    // is at k * infoCount.
    const uint16_t i = face.uvs[k * face.infoCount];
    if (i >= mesh->uvCount) return false;
    *u = mesh->uvs[i].x;
    return true;
  };
  for (int32_t v = 0; v < n; ++v) {
    // Shared vertices are not rim corners themselves, but they can still be made transparent below
    // through a rim corner of the same face.
    if (uses[v] != 1) continue;
    mesh->vertexColors[v] = kTraceEdge;
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
      const objFACE& face = mesh->faces[f];
      int32_t at = -1;
      for (int32_t k = 0; k < face.vertexCount && at < 0; ++k)
        if (face.vertices[k] == v) at = k;
      if (at < 0) continue;
      float u0 = 0;
      // In the face that holds the rim corner, the vertices with another u fade too. In a quad
      // with u 0, 0, 1, 1 and a rim corner at 0, both vertices at 1 become transparent, while the
      // other one at 0 keeps its colour unless it is a rim corner as well.
      if (uOf(face, at, &u0))
        for (int32_t k = 0; k < face.vertexCount; ++k) {
          float u = 0;
          if (face.vertices[k] < n && uOf(face, k, &u) && std::fabs(u - u0) >= kSameU)
            mesh->vertexColors[face.vertices[k]] = kTraceEdge;
        }
      // A count of 1 means no other face uses this vertex, so the search can end.
      break;
    }
  }
  mesh->renderFlags &= ~OBJ_RF_CHANGED;
  // Marked after all colours are written, so the renderer learns of the finished mesh.
  rendObjMarkChanged(mesh, 0xffffffffu);
}

void _animReadSubmarineSettings() {
  int32_t v = 0;
  // Zeroed first, so a key that is missing now does not keep the last map's value. With all three
  // missing the submarines stay at their modelled height.
  g_sub = {};
  // Y0 is stored as a positive depth in hundredths and negated: 250 becomes -2.5.
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, ANIM_SUB_SECTION, ANIM_SUB_KEY_Y0, &v))
    g_sub.y0 = -static_cast<float>(v) * kHundredth;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, ANIM_SUB_SECTION, ANIM_SUB_KEY_DY, &v))
    g_sub.dy = static_cast<float>(v) * kHundredth;
  if (vekCfgGetIntIfPresent(VEKCFG_SESSION, ANIM_SUB_SECTION, ANIM_SUB_KEY_T, &v))
    g_sub.t = static_cast<float>(v) * kHundredth;
}

const animSUB_SETTINGS* _animGetSubmarineSettings() { return &g_sub; }
int32_t _animRadarCount() { return g_radarCount; }
const animRADAR_PART* _animRadar(int32_t i) { return i >= 0 && i < g_radarCount ? &g_radars[i] : nullptr; }
float _animRadarAngle() { return g_radarAngle; }
int32_t _animSubmarineCount() { return g_submarineCount; }
const animSUBMARINE* _animSubmarine(int32_t i) {
  return i >= 0 && i < g_submarineCount ? &g_submarines[i] : nullptr;
}

int32_t _animSetupTraces(objINSTANCE* level) {
  int32_t quality = 0;
  const bool known = vekCfgGetIntIfPresent(VEKCFG_APP, ANIM_VIDEO_SECTION, ANIM_KEY_RENDER_QUAL, &quality) != 0;
  // An unknown quality counts as 0 and so gives the plain traces.
  const int32_t q = known ? quality : 0;
  auto visit = [q](objINSTANCE* trace) { return traceVisit(trace, q); };
  return forTagged(level, ANIM_TAG_TRACE, visit);
}

int32_t _animSetupFlora(objINSTANCE* level) {
  struct Walk {
    static int visit(objINSTANCE* o, void*) {
      // Judged by the first texture of the first face alone; a plant whose later faces carry the
      // flora texture is not recognized.
      const objFACE* f = o->faceCount > 0 ? &o->faces[0] : nullptr;
      const txmTEXTURE* t = f && f->layerCount > 0 && f->textures ? f->textures[0] : nullptr;
      if ((o->renderFlags & kFloraDeferred) && t && std::strstr(t->name, ANIM_TAG_FLORA)) {
        vekLogPrintf(5, "think that object '%s' is a tree node: reset collision\n", o->name);
        objSetFlagsTree(o, ANIM_NO_COLLIDE);
      }
      // Goes on below a match too, unlike the tagged searches, so children are judged on their
      // own.
      return objForAllVisibleChild(o, visit, nullptr);
    }
  };
  return level ? objForAllVisibleChild(level, Walk::visit, nullptr) : 1;
}

int32_t _animSetupHatchSmoke(objINSTANCE* level) {
  // Switched off counts as success, so the map start does not fail.
  if (!switchOn(ANIM_HATCH_VIDEO_SECTION, ANIM_KEY_HATCH_SMOKE)) return 1;
  readSmoke();
  // Looked up once and shared by all the emitters.
  txmTEXTURE* texture = txmFind(SMOKE_TEXTURE);
  auto visit = [texture](objINSTANCE* hatch) {
    // A failed emitter is ignored: that hatch has no smoke and the others still get theirs.
    makeSmoke(hatch, texture);
    return 1;
  };
  return forTagged(level, ANIM_TAG_HATCH, visit);
}

int32_t _animSetupRadars(objINSTANCE* level) {
  if (!switchOn(ANIM_VIDEO_SECTION, ANIM_KEY_ANIM_OBJ)) return 1;
  // Counting starts over, since addRadar appends.
  g_radarCount = 0;
  g_radarAngle = 0.0f;
  auto visit = [](objINSTANCE* radar) { return addRadar(radar); };
  return forTagged(level, ANIM_TAG_RADAR, visit);
}

int32_t _animSetupSubmarines(objINSTANCE* level) {
  if (!switchOn(ANIM_VIDEO_SECTION, ANIM_KEY_ANIM_OBJ)) return 1;
  g_submarineCount = 0;
  _animReadSubmarineSettings();
  auto visit = [](objINSTANCE* sub) -> int32_t {
    if (g_submarineCount >= ANIM_MAX_SUBMARINES) {
      vekError("too many Submarines is found");
      // The 0 ends the search at the first submarine that does not fit; the setup still returns 1,
      // keeping those already found.
      return 0;
    }
    // The box is copied at rest because the update overwrites the object's own one each frame.
    g_submarines[g_submarineCount++] = {sub, sub->box};
    vekLogPrintf(5, "find Submarine: %s", sub->name);
    return 1;
  };
  forTagged(level, ANIM_TAG_SUBMARINE, visit);
  return 1;
}

// ---- public functions ------------------------------------------------------

int32_t animSetupTraces() { return _animSetupTraces(levelTree()); }
int32_t animSetupFlora() { return _animSetupFlora(levelTree()); }
int32_t animSetupHatchSmoke() { return _animSetupHatchSmoke(levelTree()); }
int32_t animSetupRadars() { return _animSetupRadars(levelTree()); }
int32_t animSetupSubmarines() { return _animSetupSubmarines(levelTree()); }

void animUpdateRadars(float) {
  // The angle comes from the race clock, not from the step passed in, so equal clocks show equal
  // angles at any frame rate. 1.5 seconds give 90 degrees.
  g_radarAngle = netAnimClockGet() * kRadarDegreesPerSecond;
  for (int32_t i = 0; i < g_radarCount; ++i) {
    animRADAR_PART& r = g_radars[i];
    // With the flag set the vertices would count as already in world space and the matrix below
    // would not move them.
    r.part->flags &= ~OBJ_WORLD_VERTICES;
    r3dMSetRotY(&r.part->local, g_radarAngle);
    // The local shift moves the pivot to the origin before the rotation, the global one puts it
    // back after it, so the part turns in place. Swapping the two would swing it round the wrong
    // point. Height needs no shift, as the axis is vertical.
    r3dMTranslate(&r.part->local, -r.pivot.x, 0.0f, -r.pivot.z, R3D_LOCAL);
    r3dMTranslate(&r.part->local, r.pivot.x, 0.0f, r.pivot.z, R3D_GLOBAL);
    objUpdateWorldMatrix(r.part);
  }
}

void animUpdateSubmarines(float) {
  // All submarines share one offset. With y0 -2 and dy 0.5 it swings between -2.5 and -1.5; t sets
  // the speed in radians per second of the race clock.
  const float b = g_sub.y0 + g_sub.dy * std::cos(netAnimClockGet() * g_sub.t);
  for (int32_t i = 0; i < g_submarineCount; ++i) {
    animSUBMARINE& s = g_submarines[i];
    s.object->flags &= ~OBJ_WORLD_VERTICES;
    // Rebuilt from identity each frame; adding to the last matrix would let the offsets pile up.
    s.object->local = r3dMIdentity;
    r3dMTranslate(&s.object->local, 0.0f, b, 0.0f, R3D_GLOBAL);
    objUpdateWorldMatrix(s.object);
    // Starts from the box at rest for the same reason, then shifts its height, so the box keeps
    // matching the drawn position.
    s.object->box = s.box;
    s.object->box.miny += b;
    s.object->box.maxy += b;
  }
}

void animResetRadars() {
  g_radarCount = 0;
  // Clears the entries as well as the count, so no pointer into the old level remains.
  std::memset(g_radars, 0, sizeof g_radars);
}

void animResetSubmarines() {
  g_submarineCount = 0;
  std::memset(g_submarines, 0, sizeof g_submarines);
}

void animInstall() {
  gmSetClassProc(SHINE_CLASS_ID, shineHandlerCB);
  // Zeroed before filling, so a service not set here is null.
  gmWORLDSERVICES services{};
  services.version = GM_WORLD_VERSION;
  services.animSetupTraces = animSetupTraces;
  services.animSetupFlora = animSetupFlora;
  services.animSetupHatchSmoke = animSetupHatchSmoke;
  services.animSetupRadars = animSetupRadars;
  services.animSetupSubmarines = animSetupSubmarines;
  services.animUpdateRadars = animUpdateRadars;
  services.animUpdateSubmarines = animUpdateSubmarines;
  services.animResetRadars = animResetRadars;
  services.animResetSubmarines = animResetSubmarines;
  gmInstallWorld(&services);
}
