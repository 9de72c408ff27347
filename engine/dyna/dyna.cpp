// Dummy and Dynamic objects: the handlers, the script properties of a
// Dynamic, its per-frame step and the toon silhouettes (edge lists and the
// edge quads drawn after the object).
#include "engine/dyna/dyna.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"

namespace {

// ---- Types ------------------------------------------------------------------

struct DummyData {
  // The instance whose class data this record is. It is not owned: dummProc frees the record
  // alone.
  scnINSTANCE* object;
};

// One side of one face. Neighbouring faces usually run along a shared side in opposite directions,
// so the vertices are put in order to make both sides compare equal. The corners are positions
// within the face, not vertex numbers.
struct HalfEdge {
  int32_t lo, hi;  // vertex numbers, lo < hi
  int32_t face;
  int32_t cornerLo, cornerHi;
};

// The margin in facesCamera: a face seen edge-on counts as turned away.
constexpr float kTiny = 1e-6f;
constexpr int32_t kSilhGrow = 8;
constexpr uint32_t kDirtyRotation = SCND_MATRICES;
// What the per-frame step brings up to date before the normals are redone.
constexpr uint32_t kDirtyFrame = SCND_NORMALS | SCND_MATRICES | SCND_POSE;
constexpr uint32_t kChangedNormals = 16;  // the driver's change bit of vertex normals
constexpr uint32_t kChangedAll = 0xFFFFFFFFu;
constexpr int32_t kSeqNameSize = 64;
// scnAnimate's actions at the window's edge.
constexpr int32_t kAnimWrap = 0;
constexpr int32_t kAnimClamp = 1;

// ---- Internal functions -----------------------------------------------------

scnINSTANCE* objectOf(vekPtrInt userData) { return reinterpret_cast<scnINSTANCE*>(userData); }

// Null both for a missing object and for one without a record, so the message cases need this one
// test before they use the data.
dynaDATA* dataOf(scnINSTANCE* o) { return o ? static_cast<dynaDATA*>(o->classData) : nullptr; }

// Message 0 means that the script named none, and then nothing is sent.
void sendEnd(const dynaANIM& a, gmpADDRESS* self) {
  if (a.endMessage != 0) gmpSendTo(a.endClass, a.endNumber, a.endMessage, 0, self);
}

// An animation that is interrupted, even by itself, reports its end before the new one takes over.
// One without a sequence consists of rotations alone and needs no set-up. An end of 0 means no
// window, so from 10 and to 0 plays the sequence on from 10.
void start(dynaDATA* d, int32_t i, gmpADDRESS* self) {
  if (d->current >= 0) sendEnd(d->anims[d->current], self);
  d->current = i;
  const dynaANIM& a = d->anims[i];
  if (a.seq < 0) return;
  if (a.end != 0.0f) scnSetAnimWindow(d->object, a.seq, a.start, a.end, 0.0f);
  else scnSetAnim(d->object, a.seq, a.start);
}

void followSound(scnINSTANCE* o) {
  const svcSERVICES* s = svcGet();
  // This runs on every timer step of an object with sound, so the channel keeps to the object as
  // it moves.
  s->channelPlay(o->sound[0], 0);
  r3dV pos;
  r3dMGetPos(&o->placement, &pos);
  s->channelSetPosition(o->sound[0], &pos, nullptr, nullptr);
}

void frame(dynaDATA* d, gmpADDRESS* self) {
  scnINSTANCE* o = d->object;
  // The sound is handled before the check for a running animation, so it follows the object even
  // when nothing plays.
  if ((d->flags & DYNA_HAS_SOUND) && o->sound[0]) followSound(o);
  if (d->current < 0 || d->triggers[d->current] == 0) return;
  dynaANIM& a = d->anims[d->current];
  // Speed already contains both scales from the script. With 0.1 elapsed, speed 2 and a rotation
  // of 90, a part turns by 0.1 * 2 * 90 = 18, or by -18 when run backwards.
  float step = gmpElapsedTime * a.speed;
  if (a.flags & DYNA_ANIM_BACKWARD) step = -step;
  if (a.seq < 0) {
    using Turn = void (*)(r3dM*, float, int);
    // The order X, Y, Z has to match the first index of `rotations`, which readAnim fills from
    // RotateX, RotateY and RotateZ.
    static const Turn kTurns[3] = {r3dMRotateX, r3dMRotateY, r3dMRotateZ};
    for (int axis = 0; axis < 3; ++axis)
      for (const dynaROTATION& r : a.rotations[axis])
        if (r.part) kTurns[axis](&r.part->local, step * r.degreesPerSecond, R3D_GLOBAL);
    // The turns write straight into the parts' local matrices, so the instance has to be told
    // before scnUpdate below can bring the rest up to date.
    scnMarkDirty(o, kDirtyRotation);
  } else if (!(a.flags & DYNA_ANIM_ONCE)) {
    scnAnimate(o, step, kAnimWrap, nullptr);
  } else if (scnAnimate(o, step, kAnimClamp, nullptr) == 1) {
    // A result of 1 from the clamped step means the window's end was reached. With current at -1
    // later steps return early until a trigger comes, but this step still goes on below, so the
    // last pose is shown.
    sendEnd(a, self);
    d->current = -1;
  }
  // No render flag is set on the tree: see dynaProc.
  scnUpdate(o, kDirtyFrame);
  // The normals are computed from the vertices that scnUpdate has just posed, and the driver is
  // told last. Another order would leave it with normals of the step before.
  objCalcLocalVertexNormals(o->tree);
  rendObjMarkChangedTree(o->tree, kChangedNormals);
}

// ---- Script properties ---------------------------------------------------------

struct Reader {
  scnINSTANCE* o;
  char section[16];
  // Counts the keys that could be read, so that readAnim can tell a section with nothing in it
  // from one that relies on defaults.
  int found = 0;
  // Set when a value is present but wrong. Reading goes on after it, so one run reports all the
  // errors of a section.
  bool bad = false;

  bool getInt(const char* key, int32_t* out) {
    if (scnGetScriptInt(o, section, key, out) != 1) return false;
    ++found;
    return true;
  }
  bool getFloat(const char* key, float* out) {
    if (scnGetScriptFloat(o, section, key, out) != 1) return false;
    ++found;
    return true;
  }
  bool getString(const char* key, char* out, int32_t size) {
    if (scnGetScriptString(o, section, key, out, size) != 1) return false;
    ++found;
    return true;
  }
  // A 0/1 switch: `set` when it reads `when`; any other value is an error.
  void flag(const char* key, int32_t when, uint32_t bit, uint32_t* flags) {
    int32_t v = 0;
    // A missing key leaves the bit clear. With `when` 0 for "cycle", an animation therefore
    // repeats unless the script says cycle = 0.
    if (!getInt(key, &v)) return;
    if (v != 0 && v != 1) {
      vekError("dyna: '%s': %s/%s must be 0 or 1", o->name, section, key);
      bad = true;
    } else if (v == when) {
      *flags |= bit;
    }
  }
};

// "part, degrees per second".
bool parseRotation(scnINSTANCE* o, const char* text, dynaROTATION* out) {
  const char* comma = std::strchr(text, ',');
  // An empty part name is refused as well as a missing comma.
  if (!comma || comma == text) return false;
  char name[OBJ_NAME_SIZE];
  // Names too long for the buffer are cut, leaving room for the closing zero. Spaces before the
  // comma stay part of the name.
  const size_t n = std::min(static_cast<size_t>(comma - text), sizeof name - 1);
  std::memcpy(name, text, n);
  name[n] = 0;
  out->part = o->tree ? objFindName(o->tree, name) : nullptr;
  if (!out->part) return false;
  const char* p = comma + 1;
  while (*p == ' ' || *p == '\t') ++p;
  const char* end = p + std::strlen(p);
  // std::from_chars does not skip blanks, which is why they are passed over first. The pointer
  // moves only if a number was found, and text after the number is ignored: "arm, 90 fast" gives
  // 90.
  return std::from_chars(p, end, out->degreesPerSecond).ptr != p;
}

bool readAnim(dynaDATA* d, int32_t i, float commonScale, bool* toon) {
  scnINSTANCE* o = d->object;
  dynaANIM& a = d->anims[i];
  Reader r{o, {}};
  std::snprintf(r.section, sizeof r.section, "Anim%d", int(i + 1));
  // Stays -1 without a "sequence" key, which is how start and frame recognise an animation made of
  // rotations alone.
  a.seq = -1;
  a.speed = commonScale;
  r.flag("cycle", 0, DYNA_ANIM_ONCE, &a.flags);
  r.flag("forward", 0, DYNA_ANIM_BACKWARD, &a.flags);
  int32_t v = 0;
  if (r.getInt("toonShaded", &v)) *toon = true;
  float scale = 1.0f;
  // The section's scale multiplies the common one: 0.5 under a common 2 gives a speed of 1.
  // Without the key the common scale stands.
  if (r.getFloat("scale", &scale)) a.speed = scale * commonScale;
  char seq[kSeqNameSize] = {};
  if (r.getString("sequence", seq, sizeof seq)) {
    a.seq = scnFindSeqName(o, seq);
    if (a.seq < 0) {
      vekError("dyna: '%s': no sequence '%s'", o->name, seq);
      r.bad = true;
    }
  }
  r.getFloat("from", &a.start);
  r.getFloat("to", &a.end);
  if (r.getInt("adrID", &v)) a.endClass = static_cast<uint32_t>(v);
  r.getInt("adrNmb", &a.endNumber);
  if (r.getInt("message", &v)) a.endMessage = static_cast<uint32_t>(v);
  r.getString("LevelExec", a.levelExec, sizeof a.levelExec);
  static const char kAxes[3] = {'X', 'Y', 'Z'};
  for (int axis = 0; axis < 3; ++axis)
    for (int k = 0; k < DYNA_ROTATIONS; ++k) {
      char key[16], text[OBJ_NAME_SIZE + 32];
      std::snprintf(key, sizeof key, "Rotate%c%d", kAxes[axis], k + 1);
      // Rotations left out keep a null part from the zeroed record, and frame skips those.
      if (!r.getString(key, text, sizeof text)) continue;
      if (!parseRotation(o, text, &a.rotations[axis][k])) {
        vekError("dyna: '%s': %s/%s: '%s' is not \"part, degrees\"", o->name, r.section, key, text);
        r.bad = true;
      }
    }
  if (r.found == 0) vekError("dyna: '%s': section %s is empty", o->name, r.section);
  // An empty section counts as a failure too, because the Common section gave this animation a
  // trigger.
  return r.found > 0 && !r.bad;
}

// ---- Silhouettes ----------------------------------------------------------------

void freeSilhouettes(silhANIM* s) {
  // An object without toon shading has no record, and dynaProc passes that null on without
  // looking.
  if (!s) return;
  for (int32_t i = 0; i < s->count; ++i) vekFree(s->objects[i].edges);
  vekFree(s->objects);
  vekFree(s);
}

// A separate flag carries the failure out, since the callback's return value goes to
// objForAllChild and not to the caller.
struct SilhWalk {
  silhANIM* s;
  bool failed;
};

int addSilhouetteObject(objINSTANCE* node, void* user) {
  auto* w = static_cast<SilhWalk*>(user);
  // A node without geometry gets no entry, but its children are still visited below.
  if (node->vertexCount > 0 && node->faceCount > 0 && node->vertices && node->faces) {
    silhANIM* s = w->s;
    if (s->count == s->capacity) {
      const int32_t cap = s->capacity + kSilhGrow;
      // The result goes into a local first, so that on failure the old list is still in `s` and
      // gets freed with it.
      auto* list = static_cast<silhOBJECT*>(vekRealloc(s->objects, sizeof(silhOBJECT) * static_cast<size_t>(cap)));
      if (!list) {
        vekError("_dynaInitSilhouette_OBJ: ERROR: can't realloc silhoette object's list");
        w->failed = true;
        return 0;
      }
      s->objects = list;
      s->capacity = cap;
    }
    silhOBJECT& e = s->objects[s->count++];
    e.object = node;
    // dynaMakeEdges writes the count on every path, 0 when it returns no list, so the drawing loop
    // can rely on it.
    e.edges = dynaMakeEdges(node, &e.edgeCount);
  }
  return objForAllChild(node, addSilhouetteObject, user);
}

// The object itself, then its subtree.
bool addSilhouetteTree(silhANIM* s, objINSTANCE* tree) {
  if (!tree) return true;
  SilhWalk w{s, false};
  addSilhouetteObject(tree, &w);
  return !w.failed;
}

void initToon(dynaDATA* d) {
  scnINSTANCE* o = d->object;
  objAllocVertexNormals(o->tree);
  objCalcVertexNormals(o->tree);
  scnUpdate(o, SCND_NORMALS | SCND_MATRICES);
  rendObjMarkChangedTree(o->tree, kChangedAll);
  auto* s = static_cast<silhANIM*>(vekCalloc(1, sizeof(silhANIM)));
  if (!s) {
    vekError("_dynaInitSilhouette: ERROR: can't alloc silhANIM structure for inst '%s'", o->name);
    return;
  }
  // The record is attached before it is filled, so that a list cut short by a failure is still
  // drawn and is freed on destroy.
  d->silhouettes = s;
  // The level's tree is added as well, so this object's silhouettes include the edges of the level
  // around it.
  if (addSilhouetteTree(s, o->tree) && o->scene) addSilhouetteTree(s, o->scene->level);
}

bool init(dynaDATA* d) {
  scnINSTANCE* o = d->object;
  float commonScale = 1.0f;
  scnGetScriptFloat(o, "Common", "Scale", &commonScale);
  int32_t sound = 0;
  if (scnGetScriptInt(o, "Common", "Sound", &sound) == 1 && sound != 0) d->flags |= DYNA_HAS_SOUND;
  bool toon = false;
  for (int32_t i = 0; i < DYNA_ANIMS; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Anim%d", int(i + 1));
    int32_t trigger = 0;
    // An animation without a trigger in Common could not be started, so its section isn't read.
    if (scnGetScriptInt(o, "Common", key, &trigger) != 1) continue;
    d->triggers[i] = static_cast<uint32_t>(trigger);
    if (!readAnim(d, i, commonScale, &toon)) return false;
  }
  // Silhouette failures are reported; the object goes on without them.
  if (toon && !d->silhouettes) initToon(d);
  return true;
}

r3dV worldPoint(const objINSTANCE* obj, int32_t face, int32_t corner) {
  const r3dV& p = obj->vertices[obj->faces[face].vertices[corner]];
  // Vertices flagged as world coordinates already have the object's matrix in them; applying it
  // again would move them twice.
  if (obj->flags & OBJ_WORLD_VERTICES) return p;
  r3dV w;
  r3dMTransformPoint(&p, &w, &obj->world);
  return w;
}

bool facesCamera(const r3dCamera* camera, const r3dV& normal, const r3dV& viewPoint) {
  r3dV n;
  r3dCameraToViewDir(camera, &normal, &n);
  // The view point is also the direction from the eye to the face. A normal of (0, 0, -1) at (0,
  // 0, 5) gives -5, against the line of sight, so the face is turned to the camera.
  return r3dVDot(&n, &viewPoint) <= -kTiny;
}

bool edgeOk(const objINSTANCE* obj, const silhEDGE& e) {
  // The edges were listed at set-up, while the mesh is read at drawing time, so the numbers are
  // checked against its present counts before they are used as indices.
  auto ok = [&](int32_t face, int32_t corner) {
    if (face < 0 || face >= obj->faceCount) return false;
    const objFACE& f = obj->faces[face];
    return f.vertices && corner >= 0 && corner < f.vertexCount && f.vertices[corner] < obj->vertexCount;
  };
  return ok(e.faceA, e.cornerA) && ok(e.faceB, e.cornerB);
}

}  // namespace

// ---- Public functions -------------------------------------------------------------

silhEDGE* dynaMakeEdges(const objINSTANCE* obj, int32_t* count) {
  *count = 0;
  if (!obj || !obj->faces || obj->faceCount <= 0) return nullptr;
  std::vector<HalfEdge> half;
  for (int32_t f = 0; f < obj->faceCount; ++f) {
    const objFACE& face = obj->faces[f];
    if (!face.vertices) continue;
    for (int32_t k = 0; k < face.vertexCount; ++k) {
      // The last corner joins up with the first. In a quad 0 1 2 3 the final side 3-0 is stored as
      // lo 0, hi 3 with corners 0 and 3.
      const int32_t k2 = (k + 1) % face.vertexCount;
      const int32_t a = face.vertices[k], b = face.vertices[k2];
      if (a < b) half.push_back({a, b, f, k, k2});
      else half.push_back({b, a, f, k2, k});
    }
  }
  // Sorting brings the sides of one edge together, and being stable it keeps them in face order,
  // so face A is the lowest-numbered face. Triangles 0 1 2 and 0 2 3 have six sides but five
  // edges; side 0-2 becomes faces 0 and 1 with corners 0 and 1.
  std::stable_sort(half.begin(), half.end(),
                   [](const HalfEdge& x, const HalfEdge& y) { return x.lo != y.lo ? x.lo < y.lo : x.hi < y.hi; });
  std::vector<silhEDGE> edges;
  for (size_t i = 0; i < half.size(); ++i) {
    const HalfEdge& h = half[i];
    const bool same = i > 0 && half[i - 1].lo == h.lo && half[i - 1].hi == h.hi;
    if (!same) {
      // Face A keeps the corner of the lower vertex and face B that of the higher one, so together
      // they give both ends. A side with one face keeps -1 and is skipped when drawing.
      edges.push_back({h.face, -1, h.cornerLo, -1});
    } else {
      // A third face on the same pair takes face B over.
      edges.back().faceB = h.face;
      edges.back().cornerB = h.cornerHi;
    }
  }
  if (edges.empty()) return nullptr;
  // The list is copied from the vector into vek memory because freeSilhouettes releases it with
  // vekFree.
  auto* out = static_cast<silhEDGE*>(vekCalloc(edges.size(), sizeof(silhEDGE)));
  if (!out) return nullptr;
  std::copy(edges.begin(), edges.end(), out);
  *count = static_cast<int32_t>(edges.size());
  return out;
}

int32_t dynaDrawSilhouettes(const silhANIM* s, r3dCamera* camera) {
  if (!s || !camera) return 0;
  int32_t width = 0, colour = 0;
  vekCfgGetInt(VEKCFG_SESSION, "Toon", "SilhWidth", &width);
  vekCfgGetInt(VEKCFG_SESSION, "Toon", "SilhColor", &colour);
  const float factor = static_cast<float>(width) * DYNA_SILH_WIDTH_UNIT;
  const uint32_t grey = static_cast<uint32_t>(colour) & 0xFFu;
  // The low byte fills alpha, red, green and blue alike: 0x80 gives 0x80808080, so darker lines
  // also have a lower alpha.
  const uint32_t argb = grey << 24 | grey << 16 | grey << 8 | grey;
  rendMATERIAL material{};
  // Quads of either winding are edges: neither may be culled.
  material.flags = RENDM_TWO_SIDED;
  const r3dV viewDir{camera->matrix.m[8], camera->matrix.m[9], camera->matrix.m[10]};
  int32_t drawn = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    const silhOBJECT& so = s->objects[i];
    const objINSTANCE* obj = so.object;
    if (!obj || !obj->faceNormals) continue;
    for (int32_t k = 0; k < so.edgeCount; ++k) {
      const silhEDGE& e = so.edges[k];
      if (e.faceB < 0 || !edgeOk(obj, e)) continue;
      const r3dV a = worldPoint(obj, e.faceA, e.cornerA), b = worldPoint(obj, e.faceB, e.cornerB);
      r3dV va, vb;
      r3dCameraToView(camera, &a, &va);
      r3dCameraToView(camera, &b, &vb);
      const bool frontA = facesCamera(camera, obj->faceNormals[e.faceA], va);
      const bool frontB = facesCamera(camera, obj->faceNormals[e.faceB], vb);
      // An outline runs where one face is turned to the camera and the other away. Two faces
      // turned the same way have the edge inside the shape or hidden behind it.
      if (frontA == frontB) continue;
      // The width grows with depth to look the same on screen: at depth 10 it is twice that at
      // depth 5. It is added on both sides of the edge, so the quad is 2 * w wide.
      const float w = factor * va.z;
      r3dV edge{b.x - a.x, b.y - a.y, b.z - a.z}, side;
      r3dVCross(&viewDir, &edge, &side);
      // An edge pointing straight along the view has no sideways direction, and there is no quad
      // to draw.
      if (!r3dVNormalize(&side)) continue;
      side = r3dV{side.x * w, side.y * w, side.z * w};
      r3dPOLY quad;
      quad.count = 4;
      quad.v[0] = r3dV{a.x - side.x, a.y - side.y, a.z - side.z};
      quad.v[1] = r3dV{a.x + side.x, a.y + side.y, a.z + side.z};
      quad.v[2] = r3dV{b.x + side.x, b.y + side.y, b.z + side.z};
      quad.v[3] = r3dV{b.x - side.x, b.y - side.y, b.z - side.z};
      rendRenderPolyColor(camera, &quad, 0, &material, argb);
      ++drawn;
    }
  }
  return drawn;
}

int32_t dummProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt userData, gmpADDRESS*) {
  scnINSTANCE* o = objectOf(userData);
  // The class-wide messages are answered before the object is looked at, since they must succeed
  // without one.
  switch (message) {
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP: return 1;
    default: break;
  }
  if (!o) return 0;
  switch (message) {
    case GMP_CREATE: {
      auto* d = static_cast<DummyData*>(vekCalloc(1, sizeof(DummyData)));
      if (!d) return 0;
      d->object = o;
      o->classData = d;
      return 1;
    }
    case GMP_DESTROY:
      vekFree(o->classData);
      o->classData = nullptr;
      return 1;
    case GMP_TIMER:
    case GMP_RENDER:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

// Render flag 0x4000000 is not used to mark toon-shaded Dynamics: the driver
// takes it for its detail vertex format, which it never draws, so a marked
// object would vanish once the device prepares it again. Silhouettes are
// drawn for the objects that have their record instead.
int32_t dynaProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  scnINSTANCE* o = objectOf(userData);
  int32_t result = 0;
  switch (message) {
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT_MAP:
    case GMP_TERM_MAP: result = 1; break;
    case GMP_CREATE:
      if (o) {
        auto* d = static_cast<dynaDATA*>(vekCalloc(1, sizeof(dynaDATA)));
        if (!d) return 0;
        d->object = o;
        // Zeroed memory would mean that animation 0 is running, so "none" has to be set
        // explicitly.
        d->current = -1;
        o->classData = d;
        result = 1;
      }
      break;
    case GMP_DESTROY:
      if (dynaDATA* d = dataOf(o)) {
        freeSilhouettes(d->silhouettes);
        vekFree(d);
        // The pointer is cleared so that later messages find no record here, instead of the one
        // just freed.
        o->classData = nullptr;
        return 1;
      }
      break;
    case GMP_TIMER:
      if (dynaDATA* d = dataOf(o)) {
        frame(d, self);
        result = 1;
      }
      break;
    case GMP_RENDER:
      if (dynaDATA* d = dataOf(o)) {
        // The object goes first and its edge quads after it, using the camera of the view passed
        // in the message.
        rendRenderInst(o, nullptr);
        gmCAMERA* view = GMP_RENDER.read(param);
        if (d->silhouettes && view) dynaDrawSilhouettes(d->silhouettes, &view->camera);
        result = 1;
      }
      break;
    case GMP_INIT:
      if (dynaDATA* d = dataOf(o)) {
        if (!init(d)) return 0;
        result = 1;
      }
      break;
    case GMP_TERM:
      if (dynaDATA* d = dataOf(o)) {
        // -1 stops the channel that followSound plays with 0.
        if ((d->flags & DYNA_HAS_SOUND) && o->sound[0]) svcGet()->channelPlay(o->sound[0], -1);
        result = 1;
      }
      break;
    default: break;
  }
  // The triggers are compared after the message's own handling, so a standard message can start an
  // animation too: GMP_INIT finds the triggers it has just read. The first match wins, and a
  // message that is just a trigger still returns 0.
  if (dynaDATA* d = dataOf(o))
    for (int32_t i = 0; i < DYNA_ANIMS; ++i)
      if (d->triggers[i] != 0 && d->triggers[i] == message) {
        start(d, i, self);
        break;
      }
  return result;
}
