// The running gear of a car model, found by name once: wheels, steered
// supports, axles, suspension arms and springs of the car's own tree and of
// its detail levels 0 and 1, with their bind poses, the wheels' rest points
// and the type-0 springs' rest lengths and anchors, and the angle tables of
// the arms and axles; then, each frame, the running gear posed from the
// steering, the wheels' spin and their heights, starting from the bind
// poses. The object names are the only contract with the models (the demo
// data's contract lists them through carPartNames).
#include "cars/car_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"

#include <cmath>
#include <cstring>
#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kAnimLevels = 3;  // levels -1, 0 and 1; level 2 is never animated

const char* const kWheels[CAR_MAX_WHEELS] = {"WHEEL_FRONT_LEFT", "WHEEL_FRONT_RIGHT", "WHEEL_REAR_LEFT",
                                             "WHEEL_REAR_RIGHT", "WHEEL_MIDDLE_LEFT", "WHEEL_MIDDLE_RIGHT"};
const char* const kSupports[2] = {"AXLE_FRONT_LEFT_SUPPORT", "AXLE_FRONT_RIGHT_SUPPORT"};
const char* const kAxles[CAR_ANIM_MAX_AXLES] = {"FRONT_AXLE", "REAR_AXLE", "MIDDLE_AXLE"};
const char* const kArms[CAR_ANIM_MAX_ARMS] = {
    "AXLE_FRONT_LEFT_UP",    "AXLE_FRONT_LEFT_DOWN",   "AXLE_FRONT_LEFT_WHEEL", "AXLE_FRONT_RIGHT_UP",
    "AXLE_FRONT_RIGHT_DOWN", "AXLE_FRONT_RIGHT_WHEEL", "AXLE_REAR_LEFT_UP",     "AXLE_REAR_LEFT_DOWN",
    "AXLE_REAR_LEFT_WHEEL",  "AXLE_REAR_RIGHT_UP",     "AXLE_REAR_RIGHT_DOWN",  "AXLE_REAR_RIGHT_WHEEL"};
// Type 0: rear springs hang on the rear axle (1), front springs on the front axle (0).
const char* const kSprings0[8] = {"SPRING_REAR_1",  "SPRING_REAR_2",  "SPRING_REAR_3",  "SPRING_REAR_4",
                                  "SPRING_FRONT_1", "SPRING_FRONT_2", "SPRING_FRONT_3", "SPRING_FRONT_4"};
const char* const kSprings1[8] = {"Spring1_1", "Spring1_2", "Spring2_1", "Spring2_2",
                                  "Spring3_1", "Spring3_2", "Spring4_1", "Spring4_2"};
const char* const kSprings2[12] = {"Spring1_1", "Spring1_2", "Spring3_1", "Spring3_2", "Spring4_1", "Spring4_2",
                                   "Spring6_1", "Spring6_2", "Spring2_1", "Spring2_2", "Spring5_1", "Spring5_2"};
const char* const kCreateFail[CAR_TYPE_COUNT] = {"CAR: _carCreateAniProc1 return FALSE\n",
                                                 "_carCreateAniProc2 return FALSE\n",
                                                 "_carCreateAniProc3 returns FALSE\n"};

// ---- internal functions ----------------------------------------------------

scnINSTANCE* treeOf(carCAR_DATA* car, int32_t level) { return level < 0 ? car->gameObject : car->lodInst[level]; }

bool find(objINSTANCE* tree, int32_t type, const char* name, carANIM_PART* out) {
  out->object = objFindNamePrefix(tree, name);
  if (out->object) return true;
  vekError(type == carTYPE_OVERKILL ? "CAR: can't find object %s for proc ani\n"
                                    : "CAR: object %s for proc ani not found\n",
           name);
  return false;
}

bool findList(objINSTANCE* tree, int32_t type, const char* const* names, int32_t count, carANIM_PART* out) {
  for (int32_t i = 0; i < count; ++i)
    if (!find(tree, type, names[i], &out[i])) return false;
  return true;
}

// Each wheel's world position in the frame of the tree's scene object.
void restPoints(scnINSTANCE* object, carPART_ANIM* a) {
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
  for (int32_t w = 0; w < a->wheelCount; ++w) {
    r3dV world;
    objGetWorldPos(a->wheels[w].object, &world);
    r3dMTransformPoint(&world, &a->restPoints[w], &object->invPlacement);
  }
}

int32_t createTree(scnINSTANCE* object, int32_t type, int32_t level, carPART_ANIM* a) {
  *a = carPART_ANIM();
  if (level == 2) return 1;
  objINSTANCE* tree = object->tree;
  a->wheelCount = type == carTYPE_HUMMER ? 6 : 4;
  if (!findList(tree, type, kWheels, a->wheelCount, a->wheels)) return 0;
  if (type == carTYPE_BUGGY) {
    a->armCount = CAR_ANIM_MAX_ARMS;
    if (!findList(tree, type, kArms, a->armCount, a->arms)) return 0;
  } else {
    // Level 1 steers the front wheels themselves.
    a->steeredCount = 2;
    if (level == 1) {
      a->steered[0] = a->wheels[0];
      a->steered[1] = a->wheels[1];
    } else if (!findList(tree, type, kSupports, 2, a->steered)) {
      return 0;
    }
    if (type == carTYPE_HUMMER) {
      a->steered[2] = a->wheels[4];
      a->steered[3] = a->wheels[5];
      a->steeredCount = 4;
    }
    a->axleCount = type == carTYPE_HUMMER ? 3 : 2;
    if (!findList(tree, type, kAxles, a->axleCount, a->axles)) return 0;
  }
  if (level < 1) {
    const char* const* names = type == carTYPE_OVERKILL ? kSprings0
                               : type == carTYPE_BUGGY  ? kSprings1
                                                        : kSprings2;
    a->springCount = type == carTYPE_HUMMER ? 12 : 8;
    // A missing spring is reported and then left still; the car runs without it.
    for (int32_t i = 0; i < a->springCount; ++i) {
      a->springs[i].part = carANIM_PART{};
      a->springs[i].part.object = objFindNamePrefix(tree, names[i]);
      if (!a->springs[i].part.object)
        vekWarning("CAR: spring %s for proc ani not found; it stays still", names[i]);
      a->springs[i].axle = type == carTYPE_OVERKILL ? (i < 4 ? 1 : 0) : -1;
    }
  }
  restPoints(object, a);
  a->found = 1;
  return 1;
}

void saveBind(carANIM_PART* parts, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (parts[i].object) parts[i].bind = parts[i].object->local;
}

// "SpringLength" read as a slider of 0.01..0.1 over 1..100.
float springRestLength() {
  static vekCFGKEPT kept{};  // read every frame
  int32_t s = 0;
  if (!vekCfgGetIntKept(&kept, VEKCFG_SESSION, "WheelsVisual", "SpringLength", &s)) return 0.01f;
  const uint32_t u = static_cast<uint32_t>(s);
  if (u < 1) return 0.01f;
  if (u > 100) return 0.1f;
  return 0.01f + static_cast<float>(u - 1) * 0.0009090909f;
}

// The angle tables: the car-local height of a probe wheel for each turn of
// an arm or axle of -90 + 0.1 k degrees, built once a program run from the
// first car of the type.
constexpr int32_t kTableSize = 1800;
constexpr float kTableStart = -90.0f;
constexpr float kTableStep = 0.1f;
constexpr int32_t kTravelEntry = 1100;  // +20 degrees
struct AngleTable {
  int32_t built;
  float height[kTableSize];
};
AngleTable g_corner[4];  // type 1, by corner
AngleTable g_roll[2];    // type 2: front, rear; turned about X
AngleTable g_lift[2];    // type 2: front, rear; turned about Z
AngleTable g_middle;     // type 2: the middle axle, turned about Z by the negated angle
float g_middleTravel;    // type 2: how far the middle axle moves up or down

float tableAngle(int32_t k) { return kTableStart + kTableStep * static_cast<float>(k); }

float localHeight(scnINSTANCE* object, const objINSTANCE* node) {
  r3dV world, local;
  objGetWorldPos(node, &world);
  r3dMTransformPoint(&world, &local, &object->invPlacement);
  return local.y;
}

// The probe wheel's height with `turned` rotated from its bind pose about
// `axis` (0 X, 2 Z) by sign x each table angle; the part ends in bind pose.
void buildTable(scnINSTANCE* object, carANIM_PART* turned, int32_t axis, float sign, const objINSTANCE* probe,
                AngleTable* table) {
  objINSTANCE* node = turned->object;
  if (!node || !probe) return;
  for (int32_t k = 0; k < kTableSize; ++k) {
    node->local = turned->bind;
    if (axis == 0) r3dMRotateX(&node->local, sign * tableAngle(k), R3D_LOCAL);
    else r3dMRotateZ(&node->local, sign * tableAngle(k), R3D_LOCAL);
    objUpdateWorldMatrix(node);
    table->height[k] = localHeight(object, probe);
  }
  node->local = turned->bind;
  objUpdateWorldMatrix(node);
  table->built = 1;
}

// The travel of the middle axle: the probe's distance from the pivot at +20 degrees.
void setTravel(const AngleTable& table, float pivotHeight) {
  g_middleTravel = std::fabs(table.height[kTravelEntry] - pivotHeight);
}

void buildTables(scnINSTANCE* object, int32_t type, carPART_ANIM* a) {
  if (type == carTYPE_BUGGY) {
    for (int32_t c = 0; c < 4; ++c)
      if (!g_corner[c].built) buildTable(object, &a->arms[c * 3], 0, 1.0f, a->wheels[c].object, &g_corner[c]);
    return;
  }
  if (type != carTYPE_HUMMER) return;
  if (!g_middle.built) {
    buildTable(object, &a->axles[2], 2, -1.0f, a->wheels[4].object, &g_middle);
    setTravel(g_middle, a->axleRestHeight[2]);
  }
  const int32_t rollProbe[2] = {0, 3}, liftProbe[2] = {0, 2};
  for (int32_t o = 1; o >= 0; --o) {
    if (!g_roll[o].built) buildTable(object, &a->axles[o], 0, 1.0f, a->wheels[rollProbe[o]].object, &g_roll[o]);
    if (!g_lift[o].built) {
      buildTable(object, &a->axles[o], 2, 1.0f, a->wheels[liftProbe[o]].object, &g_lift[o]);
      setTravel(g_lift[o], a->axleRestHeight[o]);
    }
  }
}

// The angle whose height is nearest below (rising table) or above (falling
// table) the given one; -90 before the first entry, 89.9 past the last.
float lookup(const AngleTable& table, float height) {
  const float* t = table.height;
  const bool rising = t[kTableSize - 1] >= t[0];
  auto before = [&](float v) { return rising ? v <= height : v >= height; };
  if (!before(t[0])) return kTableStart;
  if (before(t[kTableSize - 1])) return tableAngle(kTableSize - 1);
  int32_t lo = 0, hi = kTableSize - 1;
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (before(t[mid])) lo = mid;
    else hi = mid;
  }
  return tableAngle(lo);
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

constexpr float kDegrees = 57.29578f;

void initTree(scnINSTANCE* object, int32_t type, carPART_ANIM* a) {
  if (!a->found) return;
  saveBind(a->wheels, a->wheelCount);
  saveBind(a->steered, a->steeredCount);
  saveBind(a->axles, a->axleCount);
  saveBind(a->arms, a->armCount);
  for (int32_t i = 0; i < a->springCount; ++i) saveBind(&a->springs[i].part, 1);
  scnUpdate(object, SCND_MATRICES | SCND_INVERSE);
  for (int32_t i = 0; i < a->axleCount; ++i) {
    r3dV world, local;
    objGetWorldPos(a->axles[i].object, &world);
    r3dMTransformPoint(&world, &local, &object->invPlacement);
    a->axleRestHeight[i] = local.y;
  }
  if (type != carTYPE_OVERKILL) {
    buildTables(object, type, a);
    return;
  }
  const float rest = springRestLength();
  for (int32_t i = 0; i < a->springCount; ++i) {
    carANIM_SPRING& s = a->springs[i];
    if (!s.part.object) continue;
    objINSTANCE* axle = a->axles[s.axle].object;
    r3dV pos, z;
    objGetWorldPos(s.part.object, &pos);
    objGetWorldAxisZ(s.part.object, &z);
    r3dVNormalize(&z);
    const r3dV anchor = {pos.x + z.x * rest, pos.y + z.y * rest, pos.z + z.z * rest};
    r3dM inverse = r3dMIdentity;
    r3dMInverse(&axle->world, &inverse);
    r3dMTransformPoint(&anchor, &s.anchor, &inverse);
    s.restLength = rest;
  }
}

// ---- per frame ---------------------------------------------------------------

void toBind(carANIM_PART* p) {
  if (p->object) p->object->local = p->bind;
}

// Local turns of a part the tree may lack.
void rotateX(carANIM_PART* p, float degrees) {
  if (p->object) r3dMRotateX(&p->object->local, degrees, R3D_LOCAL);
}
void rotateY(carANIM_PART* p, float degrees) {
  if (p->object) r3dMRotateY(&p->object->local, degrees, R3D_LOCAL);
}
void rotateZ(carANIM_PART* p, float degrees) {
  if (p->object) r3dMRotateZ(&p->object->local, degrees, R3D_LOCAL);
}

// The wheel's centre height in the car frame: where the suspension holds it.
float contactHeight(const carCAR_DATA* car, int32_t w) {
  if (w < 0 || w >= car->wheelCount) return 0.0f;
  return car->wheels[w].mount.y - car->wheels[w].length;
}

float spinDegrees(const carCAR_DATA* car, int32_t w) {
  return w >= 0 && w < car->wheelCount ? car->wheels[w].spin * kDegrees : 0.0f;
}

// The node's world matrix written back as its local matrix.
void setWorld(objINSTANCE* node, const r3dM& world, carKEPT_INVERSE* kept) {
  node->world = world;
  if (!node->parent) {
    node->local = world;
    return;
  }
  r3dMMultiply(&world, &carKeptInverse(node->parent, kept), &node->local);
}

// The world matrices of some nodes and their ancestors up to the tree's root,
// each built as objUpdateWorldMatrix builds it over the whole tree (a node
// under one of about zero scale is left as it is). The spring aims read only
// these; the other nodes are built by the draw's own update, which the
// animation marks due. The chain is kept on the tree's animation record while
// its targets and every parent link in it stay.
int32_t chainIndex(const carAIM_CHAIN& c, const objINSTANCE* n) {
  for (int32_t i = c.count - 1; i >= 0; --i)
    if (c.node[i] == n) return i;
  return -1;
}

// False when the node is not in the tree or the chain is full.
bool chainAdd(carAIM_CHAIN* c, objINSTANCE* target) {
  if (!target) return true;
  objINSTANCE* path[CAR_AIM_CHAIN_MOST];
  int32_t depth = 0, above = -1;
  for (objINSTANCE* n = target;; n = n->parent) {
    if (!n || depth == CAR_AIM_CHAIN_MOST) return false;
    if ((above = chainIndex(*c, n)) >= 0) break;
    path[depth++] = n;
    if (n == c->tree) break;
  }
  if (c->count + depth > CAR_AIM_CHAIN_MOST) return false;
  while (depth > 0) {
    c->node[c->count] = path[--depth];
    c->parent[c->count] = above;
    above = c->count++;
  }
  return true;
}

// Whether gathering the targets again would give the kept chain: the same
// targets in the same order and every entry still under the same parent.
// Entries are looked at from the last: each one is a target or the parent
// just confirmed of a later entry, so none is read after it was freed.
bool chainHolds(const carAIM_CHAIN& c, const objINSTANCE* tree, objINSTANCE* const* targets, int32_t n) {
  if (!c.made || c.tree != tree || c.targetCount != n ||
      std::memcmp(c.targets, targets, sizeof targets[0] * static_cast<size_t>(n)) != 0)
    return false;
  for (int32_t i = c.count - 1; i >= 0; --i) {
    const int32_t p = c.parent[i];
    if (p < 0 ? c.node[i] != tree : c.node[i]->parent != c.node[p]) return false;
  }
  return true;
}

void chainBuild(const carAIM_CHAIN& c) {
  bool skipped[CAR_AIM_CHAIN_MOST];
  for (int32_t i = 0; i < c.count; ++i) {
    const int32_t p = c.parent[i];
    skipped[i] = p >= 0 && (skipped[p] || (c.node[p]->flags & OBJ_ZERO_SCALE));
    if (!skipped[i]) objUpdateNodeWorldMatrix(c.node[i]);
  }
}

// The nodes whose world matrices the type-0 spring aims read, in order: the
// springs', the axles', and those of the scene object's volume nodes and the
// drawn body, which the draw's culling and dirt pass may read before (or
// without) the full update. Stops at the first the callback refuses.
template <typename Fn>
bool forAimTargets(carCAR_DATA* car, scnINSTANCE* object, int32_t level, carPART_ANIM* a, Fn&& fn) {
  bool ok = fn(object->tree);
  for (int32_t i = 0; ok && i < a->springCount; ++i) ok = fn(a->springs[i].part.object);
  for (int32_t i = 0; ok && i < a->axleCount; ++i) ok = fn(a->axles[i].object);
  ok = ok && fn(object->curVol.node) && fn(car->render.bodies[level + 1]);
  for (int32_t i = 0; ok && i < object->volCount && object->vols; ++i) ok = fn(object->vols[i].node);
  return ok;
}

void updateAimWorlds(carCAR_DATA* car, scnINSTANCE* object, int32_t level, carPART_ANIM* a) {
  objINSTANCE* targets[CAR_AIM_TARGETS_MOST];
  int32_t n = 0;
  // More targets than the kept list holds: gathered every time, not kept.
  const bool listed = forAimTargets(car, object, level, a, [&](objINSTANCE* t) {
    if (n == CAR_AIM_TARGETS_MOST) return false;
    targets[n++] = t;
    return true;
  });
  carAIM_CHAIN& c = a->aimChain;
  if (listed && chainHolds(c, object->tree, targets, n)) {
    chainBuild(c);
    return;
  }
  c.made = 0;
  c.tree = object->tree;
  c.count = 0;
  if (!forAimTargets(car, object, level, a, [&](objINSTANCE* t) { return chainAdd(&c, t); })) {
    objUpdateWorldMatrix(object->tree);
    return;
  }
  if (listed) {
    c.targetCount = n;
    std::memcpy(c.targets, targets, sizeof targets[0] * static_cast<size_t>(n));
    c.made = 1;
  }
  chainBuild(c);
}

// The world matrix turned so that `from` (a world direction) points along
// `to`, its position kept.
r3dM turnWorld(const r3dM& world, const r3dV& from, const r3dV& to) {
  r3dM turn;
  r3dMFromTwoVectors(&from, &to, &turn);
  r3dV pos;
  r3dMGetPos(&world, &pos);
  r3dM out;
  r3dMMultiply(&world, &turn, &out);
  out.m[12] = pos.x;
  out.m[13] = pos.y;
  out.m[14] = pos.z;
  return out;
}

// The node's world matrix from its bind pose and its parent's current world.
r3dM bindWorld(const carANIM_PART& p) {
  r3dM world = p.bind;
  if (p.object->parent) r3dMMultiply(&p.bind, &p.object->parent->world, &world);
  return world;
}

// Type 0 springs stretch from their mount to their anchor on the axle.
void aimSprings0(carCAR_DATA* car, scnINSTANCE* object, int32_t level, carPART_ANIM* a) {
  for (int32_t i = 0; i < a->springCount; ++i) toBind(&a->springs[i].part);
  updateAimWorlds(car, object, level, a);
  carKEPT_INVERSE kept;
  for (int32_t i = 0; i < a->springCount; ++i) {
    carANIM_SPRING& s = a->springs[i];
    objINSTANCE* node = s.part.object;
    if (!node || s.axle < 0 || !a->axles[s.axle].object || !(s.restLength > 0.0f)) continue;
    r3dV target, pos, z;
    r3dMTransformPoint(&s.anchor, &target, &a->axles[s.axle].object->world);
    objGetWorldPos(node, &pos);
    objGetWorldAxisZ(node, &z);
    r3dVNormalize(&z);
    r3dV d = {target.x - pos.x, target.y - pos.y, target.z - pos.z};
    float length = r3dVLength(&d);
    if (length < 1e-6f) {
      d = z;
      length = s.restLength;
    }
    setWorld(node, turnWorld(node->world, z, d), &kept);
    r3dMScale(&node->local, 1.0f, 1.0f, length / s.restLength, R3D_LOCAL);
    objUpdateWorldMatrix(node);
  }
}

// Spring pairs (types 1 and 2) point at each other.
void aimPairs(scnINSTANCE* object, carPART_ANIM* a) {
  objUpdateWorldMatrix(object->tree);
  carKEPT_INVERSE kept;
  for (int32_t i = 0; i + 1 < a->springCount; i += 2) {
    carANIM_PART* pair[2] = {&a->springs[i].part, &a->springs[i + 1].part};
    if (!pair[0]->object || !pair[1]->object) continue;
    for (int32_t k = 0; k < 2; ++k) {
      carANIM_PART* p = pair[k];
      const r3dM world = bindWorld(*p);
      r3dV pos, other, y;
      r3dMGetPos(&world, &pos);
      objGetWorldPos(pair[1 - k]->object, &other);
      r3dMGetYAxis(&world, &y);
      r3dVNormalize(&y);
      const r3dV to = {other.x - pos.x, other.y - pos.y, other.z - pos.z};
      if (r3dVLength(&to) < 1e-6f) {
        p->object->local = p->bind;
      } else {
        setWorld(p->object, turnWorld(world, y, to), &kept);
        p->object->local.m[12] = p->bind.m[12];
        p->object->local.m[13] = p->bind.m[13];
        p->object->local.m[14] = p->bind.m[14];
      }
      objUpdateWorldMatrix(p->object);
    }
  }
}

void aniProc1(carCAR_DATA* car, scnINSTANCE* object, int32_t level, carPART_ANIM* a) {
  for (int32_t i = 0; i < a->steeredCount; ++i) {
    toBind(&a->steered[i]);
    rotateY(&a->steered[i], car->steerAngle);
  }
  for (int32_t w = 0; w < a->wheelCount; ++w) {
    if (!(level == 1 && w < 2)) toBind(&a->wheels[w]);
    rotateZ(&a->wheels[w], spinDegrees(car, w));
  }
  const float restHeight = car->anim[0].restPoints[0].y;
  const float lenAxe = carGetSpringParams(carTYPE_OVERKILL)->lenAxe;
  auto pitchOf = [&](float h) { return lenAxe > 0.0f ? std::atan(h / lenAxe) * kDegrees : 0.0f; };
  // Rear axle, then front axle.
  {
    const float y2 = contactHeight(car, 2), y3 = contactHeight(car, 3);
    const float roll = -std::atan((y2 - y3) * 4.0f) * kDegrees;
    const float pitch = clampf(-pitchOf((y2 + y3) * 0.5f - restHeight), -90.0f, 30.0f);
    toBind(&a->axles[1]);
    rotateZ(&a->axles[1], pitch);
    rotateX(&a->axles[1], -roll);
  }
  {
    const float y0 = contactHeight(car, 0), y1 = contactHeight(car, 1);
    const float roll = std::atan((y0 - y1) * 4.0f) * kDegrees;
    const float pitch = clampf(pitchOf((y0 + y1) * 0.5f - restHeight), -30.0f, 90.0f);
    toBind(&a->axles[0]);
    rotateZ(&a->axles[0], -pitch);
    rotateX(&a->axles[0], -roll);
  }
  if (level < 1) aimSprings0(car, object, level, a);
}

void aniProc2(carCAR_DATA* car, scnINSTANCE* object, int32_t level, carPART_ANIM* a) {
  for (int32_t w = 0; w < 2; ++w) {
    toBind(&a->wheels[w]);
    rotateY(&a->wheels[w], car->steerAngle);
  }
  for (int32_t w = 0; w < a->wheelCount; ++w) {
    if (w >= 2) toBind(&a->wheels[w]);
    rotateZ(&a->wheels[w], spinDegrees(car, w));
  }
  const carSPRING_PARAMS* sp = carGetSpringParams(carTYPE_BUGGY);
  for (int32_t c = 0; c < 4; ++c) {
    float angle = lookup(g_corner[c], contactHeight(car, c));
    angle = c % 2 == 0 ? clampf(angle, -sp->angleDownMax, sp->angleUpMax)
                       : clampf(angle, -sp->angleUpMax, sp->angleDownMax);
    carANIM_PART* arm = &a->arms[c * 3];
    const float turn[3] = {angle, angle, -angle};  // UP, DOWN, WHEEL
    for (int32_t k = 0; k < 3; ++k) {
      toBind(&arm[k]);
      rotateX(&arm[k], turn[k]);
    }
  }
  if (level < 1) aimPairs(object, a);
}

void aniProc3(carCAR_DATA* car, scnINSTANCE* object, int32_t level, carPART_ANIM* a) {
  for (int32_t i = 0; i < a->steeredCount; ++i) {
    toBind(&a->steered[i]);
    rotateY(&a->steered[i], i < 2 ? car->steerAngle : 0.3f * car->steerAngle);
  }
  for (int32_t w = 0; w < a->wheelCount; ++w) {
    if ((w < 2 && level < 1) || w == 2 || w == 3) toBind(&a->wheels[w]);
    rotateZ(&a->wheels[w], -spinDegrees(car, w));
  }
  for (int32_t o = 0; o < 3; ++o) {
    const float first = contactHeight(car, o * 2), second = contactHeight(car, o * 2 + 1);
    const float mean = (first + second) * 0.5f, d = first - second;
    carANIM_PART* axle = &a->axles[o];
    toBind(axle);
    if (o < 2) {
      const float roll = lookup(g_roll[o], o == 0 ? -d * 0.5f : d * 0.5f);
      const float pitch = clampf(lookup(g_lift[o], mean), -90.0f, 20.0f);
      rotateZ(axle, pitch);
      rotateX(axle, -roll);
    } else {
      const float offset = clampf(mean - a->axleRestHeight[2], -g_middleTravel, g_middleTravel);
      if (axle->object) r3dMTranslate(&axle->object->local, 0.0f, offset, 0.0f, R3D_LOCAL);
      rotateZ(axle, -lookup(g_middle, d * 0.5f));
    }
  }
  if (level < 1) aimPairs(object, a);
}

// The visible tyre width follows the tyre upgrade: the wheels' Z scale is set
// to the factor (the bind pose may carry the scale of the set-up already).
void scaleTyres(carCAR_DATA* car, carPART_ANIM* a) {
  for (int32_t w = 0; w < a->wheelCount; ++w)
    if (!a->wheels[w].object) return;
  const float f = carTireFactor(car->upgrades[car->type].tire);
  for (int32_t w = 0; w < a->wheelCount; ++w) {
    r3dM* m = &a->wheels[w].object->local;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    r3dMGetScale(m, &sx, &sy, &sz);
    if (sz > 1e-3f) r3dMScale(m, 1.0f, 1.0f, f / sz, R3D_LOCAL);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t carCreatePartAnims(carCAR_DATA* car, const carSETUP* setup) {
  int32_t levels[4] = {};
  if (setup) {
    const int32_t given[4] = {setup->resonator, setup->boost, setup->tires, setup->skin};
    // Levels from outside are used only when all are in range.
    if (carValidUpgrades(given[0], given[1], given[2], given[3])) std::memcpy(levels, given, sizeof levels);
    else vekWarning("CAR: upgrade levels of the set-up out of range; levels 0 used");
  }
  if (!carSetupAllUpgrades(car, levels[0], levels[1], levels[2], levels[3])) {
    vekError("CAR: carSetupUpgrades return FALSE\n");
    return 0;
  }
  const int32_t type = car->type;
  if (type < 0 || type >= CAR_TYPE_COUNT) return 0;
  for (int32_t level = -1; level <= 2; ++level) {
    scnINSTANCE* object = treeOf(car, level);
    if (!object || !object->tree || !createTree(object, type, level, &car->anim[level + 1])) {
      vekError("%s", kCreateFail[type]);
      return 0;
    }
  }
  return 1;
}

int32_t carInitPartAnims(carCAR_DATA* car) {
  if (car->type < 0 || car->type >= CAR_TYPE_COUNT) return 0;
  for (int32_t level = -1; level < kAnimLevels - 1; ++level)
    if (scnINSTANCE* object = treeOf(car, level)) initTree(object, car->type, &car->anim[level + 1]);
  return 1;
}

void carFreePartAnims(carCAR_DATA* car) {
  for (carPART_ANIM& a : car->anim) a = carPART_ANIM();
}

const r3dM& carKeptInverse(const objINSTANCE* parent, carKEPT_INVERSE* kept) {
  if (kept->of != parent || std::memcmp(&kept->world, &parent->world, sizeof(r3dM)) != 0) {
    kept->of = parent;
    kept->world = parent->world;
    kept->inverse = r3dMIdentity;
    r3dMInverse(&parent->world, &kept->inverse);
  }
  return kept->inverse;
}

void carGetWheelMount(const carCAR_DATA* car, int32_t wheel, r3dV* point) {
  const carPART_ANIM& a = car->anim[0];
  *point = wheel >= 0 && wheel < a.wheelCount ? a.restPoints[wheel] : r3dV{0.0f, 0.0f, 0.0f};
}

int32_t carPartNames(int32_t type, int32_t level, const char** names, int32_t max) {
  int32_t n = 0;
  auto add = [&](const char* const* list, int32_t count) {
    for (int32_t i = 0; i < count && n < max; ++i) names[n++] = list[i];
  };
  if (type < 0 || type >= CAR_TYPE_COUNT || level < -1 || level > 1) return 0;
  add(kWheels, type == carTYPE_HUMMER ? 6 : 4);
  if (type == carTYPE_BUGGY) {
    add(kArms, CAR_ANIM_MAX_ARMS);
  } else {
    if (level != 1) add(kSupports, 2);
    add(kAxles, type == carTYPE_HUMMER ? 3 : 2);
  }
  if (level < 1) {
    if (type == carTYPE_OVERKILL) add(kSprings0, 8);
    else if (type == carTYPE_BUGGY) add(kSprings1, 8);
    else add(kSprings2, 12);
  }
  return n;
}

void carAnimateParts(carCAR_DATA* car, int32_t level) {
  if (!car || level < -1 || level > 1 || car->type < 0 || car->type >= CAR_TYPE_COUNT) return;
  scnINSTANCE* object = treeOf(car, level);
  carPART_ANIM* a = &car->anim[level + 1];
  if (!object || !object->tree || !a->found) return;
  switch (car->type) {
    case carTYPE_OVERKILL: aniProc1(car, object, level, a); break;
    case carTYPE_BUGGY: aniProc2(car, object, level, a); break;
    default: aniProc3(car, object, level, a); break;
  }
  scaleTyres(car, a);
  scnMarkDirty(object, SCND_MATRICES);
}
