// The world-object collision framework: the class and pair tables (filled
// in table order with what each class module lent at its install), the
// object list, and the frame's pass over the objects near a camera.
// Depends on the game's scene, cameras and flags and on the cars' spheres.
#include "race/world/collisions/ocol_local.h"

#include <cstring>

#include "cars/car.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm_messages.h"
#include "game/gm_tables.h"
#include "game/level/gm_level.h"
#include "game/objects/gm_objects.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

// What the class modules lent, by the table's classes.
struct Lent {
  uint32_t classId;
  ocolCLASSHOOKS hooks;
};
// The ids are fixed and only the hooks change; ocolInitScene registers the classes in this order.
Lent gLent[OCOL_TABLE_CLASSES] = {{CAR_CLASS_ID, {}},     {WORLD_CLASS_STONE, {}},  {WORLD_CLASS_PEOPLE, {}},
                                  {WORLD_CLASS_CRAB, {}}, {WORLD_CLASS_SPIDER, {}}, {WORLD_CLASS_ROADCAR, {}},
                                  {WORLD_CLASS_DOG, {}},  {WORLD_CLASS_GUARD, {}}};
ocolRESPONSEFN gResponseOverride[OCOL_TABLE_PAIRS] = {};

// Pairs keep pointers into this array and findPair compares those pointers, so an entry must stay
// in its place while pairs refer to it.
ocolCLASS gClasses[OCOL_MAX_CLASSES];
int32_t gClassCount = 0;
ocolPAIR gPairs[OCOL_MAX_PAIRS];
int32_t gPairCount = 0;
scnINSTANCE* gObjects[OCOL_MAX_OBJECTS];
int32_t gObjectCount = 0;
ocolCANDIDATE gCandidates[OCOL_MAX_CANDIDATES];
int32_t gCandidateCount = 0;
scnSCENE* gScene = nullptr;

}  // namespace

// ---- internal functions ----------------------------------------------------

namespace {

int32_t lentIndex(uint32_t classId) {
  for (int32_t i = 0; i < OCOL_TABLE_CLASSES; i++)
    if (gLent[i].classId == classId) return i;
  return -1;
}

// The order of the two ids counts here, unlike in findPair: a pair stored as car and stone is not
// found when asked for as stone and car.
int32_t pairIndex(uint32_t a, uint32_t b) {
  const ocolTABLEPAIR* table = _ocolTablePairs();
  for (int32_t i = 0; i < OCOL_TABLE_PAIRS; i++)
    if (table[i].classA == a && table[i].classB == b) return i;
  return -1;
}

// A class without a part of its own takes no part: no spheres.
void noSpheres(scnINSTANCE*, int32_t* count, carCOLL_SPHERE*) { *count = 0; }

// The cars' spheres.
void carSpheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* spheres) {
  carCAR_DATA* car = carOf(object);
  *count = 0;
  if (!car) return;
  // The cars may give more spheres than a caller's buffer holds, so they go into a larger array
  // first and at most OCOL_MAX_SPHERES are copied out.
  carCOLL_SPHERE all[OCOL_CAR_SPHERES];
  int32_t n = 0;
  carGetCollisionSpheres(car, &n, all);
  if (n > OCOL_MAX_SPHERES) n = OCOL_MAX_SPHERES;
  std::memcpy(spheres, all, sizeof(carCOLL_SPHERE) * size_t(n > 0 ? n : 0));
  *count = n > 0 ? n : 0;
}

ocolCLASS* findClass(uint32_t classId) {
  for (int32_t i = 0; i < gClassCount; i++)
    if (gClasses[i].classId == classId) return &gClasses[i];
  return nullptr;
}

r3dV placementPos(const scnINSTANCE* o) { return row(o->placement, 3); }

// Matches the pair either way round; the caller compares pair->a with its own class to learn
// whether to swap its objects.
const ocolPAIR* findPair(const ocolCLASS* a, const ocolCLASS* b) {
  for (int32_t i = 0; i < gPairCount; i++)
    if ((gPairs[i].a == a && gPairs[i].b == b) || (gPairs[i].a == b && gPairs[i].b == a)) return &gPairs[i];
  return nullptr;
}

// The frame's objects within reach of a viewport camera, in list order.
int32_t nearObjects(scnINSTANCE** out) {
  r3dV cameras[OCOL_MAX_CAMERAS];
  int32_t nc = 0;
  const int32_t count = gmCameraGetCount();
  // Empty camera slots are skipped and use up no room. With no camera at all the result is empty
  // and nothing collides this frame.
  for (int32_t i = 0; i < count && nc < OCOL_MAX_CAMERAS; i++)
    if (const gmCAMERA* c = gmCameraGet(i)) cameras[nc++] = row(c->camera.matrix, 3);
  int32_t n = 0;
  for (int32_t i = 0; i < gObjectCount; i++) {
    const r3dV p = placementPos(gObjects[i]);
    for (int32_t k = 0; k < nc; k++)
      if (len2(sub(p, cameras[k])) < OCOL_NEAR_CAMERA * OCOL_NEAR_CAMERA) {
        out[n++] = gObjects[i];
        // One near camera is enough; going on would list the object again for each further camera
        // and could overrun the caller's array.
        break;
      }
  }
  return n;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t ocolSetClass(uint32_t classId, const ocolCLASSHOOKS* hooks) {
  const int32_t i = lentIndex(classId);
  if (i < 0) return 0;
  // The sphere function is copied into the class table by ocolInitScene, so a change to it counts
  // from the next start. The other hooks are read through ocolGetClass at each contact and change
  // at once.
  gLent[i].hooks = hooks ? *hooks : ocolCLASSHOOKS{};
  return 1;
}

const ocolCLASSHOOKS* ocolGetClass(uint32_t classId) {
  const int32_t i = lentIndex(classId);
  return i < 0 ? nullptr : &gLent[i].hooks;
}

int32_t ocolSetResponse(uint32_t classA, uint32_t classB, ocolRESPONSEFN response) {
  const int32_t i = pairIndex(classA, classB);
  if (i < 0) return 0;
  // Takes effect at the next ocolInitScene; pairs already registered keep the response they have.
  gResponseOverride[i] = response;
  return 1;
}

int32_t ocolReset() {
  // Dropping the counts is enough, since each lookup stops at them. The lent hooks, the response
  // overrides and the scene stay.
  gClassCount = gPairCount = gCandidateCount = gObjectCount = 0;
  return 1;
}

int32_t ocolRegisterClass(uint32_t classId, ocolSPHEREFN spheres) {
  if (!spheres || gClassCount >= OCOL_MAX_CLASSES) return 0;
  gClasses[gClassCount++] = ocolCLASS{classId, spheres};
  return 1;
}

int32_t ocolRegisterPair(uint32_t classA, uint32_t classB, ocolPRECHECKFN precheck, ocolRESPONSEFN response) {
  if (!response || gPairCount >= OCOL_MAX_PAIRS) return 0;
  ocolPAIR& p = gPairs[gPairCount];
  // Both classes must be registered already, because the pair stores pointers to their entries.
  p = ocolPAIR{findClass(classA), findClass(classB), precheck, response};
  if (!p.a || !p.b) return 0;  // left unfinished, not counted
  gPairCount++;
  return 1;
}

namespace {

// The list rebuilt from the scene, without an object on its way out.
int32_t collect(const scnINSTANCE* leaving) {
  gObjectCount = 0;
  if (!gScene) return 0;
  int32_t found = 0;
  for (scnINSTANCE* o = gScene->firstLive; o; o = o->next) {
    if (o == leaving || !findClass(o->classId)) continue;
    if (gObjectCount < OCOL_MAX_OBJECTS) gObjects[gObjectCount++] = o;
    // Counts past the limit as well, so 103 matching objects keep the first 100 and answer -1.
    found++;
  }
  return found > OCOL_MAX_OBJECTS ? -1 : gObjectCount;
}

}  // namespace

int32_t ocolCollectObjects() { return collect(nullptr); }

int32_t ocolInitScene(scnSCENE* scene) {
  ocolReset();
  gScene = scene;
  const ocolTABLEPAIR* pairs = _ocolTablePairs();
  bool ok = true;
  for (int32_t i = 0; i < OCOL_TABLE_CLASSES && ok; i++) {
    ocolSPHEREFN fn = gLent[i].hooks.spheres;
    // Cars have a built-in sphere function to fall back on; another class without one gets
    // noSpheres, so its pairs still register but never touch.
    if (gLent[i].classId == CAR_CLASS_ID && !fn) fn = carSpheres;
    ok = ocolRegisterClass(gLent[i].classId, fn ? fn : noSpheres) == 1;
  }
  for (int32_t i = 0; i < OCOL_TABLE_PAIRS && ok; i++) {
    ocolRESPONSEFN response = gResponseOverride[i] ? gResponseOverride[i] : pairs[i].response;
    ok = ocolRegisterPair(pairs[i].classA, pairs[i].classB, pairs[i].precheck, response) == 1;
  }
  if (!ok) {
    ocolReset();
    return 0;
  }
  // Comes after the registrations, since only objects of registered classes are listed. An
  // overfull scene answers -1 here, which does not fail the start.
  ocolCollectObjects();
  return 1;
}

int32_t ocolInit() { return ocolInitScene(gmGetScene()); }

// The vanishing object is still in the scene while its going is told: the
// list is rebuilt without it, so that no frame meets it again.
int32_t ocolOnInstanceGone(scnINSTANCE* object) {
  collect(object);
  return 1;
}

int32_t ocolPairTest(scnINSTANCE* a, scnINSTANCE* b, const ocolPAIR* pair) {
  // Between two cars, player 0's car is made a whatever the list order, so the response sees it
  // first.
  if (a->classId == CAR_CLASS_ID && b->classId == CAR_CLASS_ID && b == gmGetPlayerInst(0)) {
    scnINSTANCE* t = a;
    a = b;
    b = t;
  }
  const r3dV pa = placementPos(a), pb = placementPos(b);
  // A cheap test on the squared distance before any spheres are asked for: centres 3 apart give 9
  // against 6.25 and stop here.
  if (len2(sub(pa, pb)) > OCOL_PAIR_REACH * OCOL_PAIR_REACH) return 0;
  // The pair's classes as the objects come (swapped cars share one class).
  const ocolCLASS* ca = a->classId == pair->a->classId ? pair->a : pair->b;
  const ocolCLASS* cb = ca == pair->a ? pair->b : pair->a;
  carCOLL_SPHERE sa[OCOL_MAX_SPHERES], sb[OCOL_MAX_SPHERES];
  int32_t na = 0, nb = 0;
  ca->spheres(a, &na, sa);
  if (na <= 0) return 0;
  cb->spheres(b, &nb, sb);
  if (na > OCOL_MAX_SPHERES) na = OCOL_MAX_SPHERES;
  if (nb > OCOL_MAX_SPHERES) nb = OCOL_MAX_SPHERES;
  const float scale = (gmRaceFlags & GM_RACE_FLAG_DEMO) ? OCOL_DEMO_SCALE : 1.0f;
  for (int32_t i = 0; i < na; i++)
    for (int32_t j = 0; j < nb; j++) {
      const r3dV c1 = V(sa[i].x, sa[i].y, sa[i].z), c2 = V(sb[j].x, sb[j].y, sb[j].z);
      // Radii 0.3 and 0.2 touch at up to 0.5, or 0.55 in a demo race.
      const float reach = (sa[i].radius + sb[j].radius) * scale;
      const r3dV d = sub(c1, c2);
      if (len2(d) > reach * reach) continue;
      r3dV point, normal;
      // Centres that meet give no direction and would divide by zero, so the normal is set
      // straight up.
      if (len(d) < 1e-6f) {
        point = c1;
        normal = V(0, 1, 0);
      } else {
        point = mul(add(c1, c2), 0.5f);
        normal = mul(d, 1.0f / len(d));
      }
      pair->response(a, b, i, j, &sa[i], &sb[j], &point, &normal);
      _ocolArmImpact(a, b);
      // One contact per pair and frame: a deeper overlap later in the order is not looked for, and
      // the response's own answer is not used.
      return 1;
    }
  return 0;
}

int32_t ocolProcessFrame(float) {
  scnINSTANCE* near[OCOL_MAX_OBJECTS];
  const int32_t n = nearObjects(near);
  // All candidates are gathered before the first is tested, so the pre-checks see the objects as
  // they were before any response of this frame.
  gCandidateCount = 0;
  for (int32_t i = 0; i < n && gCandidateCount < OCOL_MAX_CANDIDATES; i++) {
    const ocolCLASS* ci = findClass(near[i]->classId);
    if (!ci) continue;
    // Starting at i + 1 meets each two objects once and never an object with itself.
    for (int32_t j = i + 1; j < n; j++) {
      const ocolCLASS* cj = findClass(near[j]->classId);
      if (!cj) continue;
      const ocolPAIR* pair = findPair(ci, cj);
      if (!pair) continue;
      // 23 objects that all pair up make 253 candidates and fit; 24 would make 276, and those past
      // 256 are dropped for the frame.
      if (gCandidateCount >= OCOL_MAX_CANDIDATES) break;
      scnINSTANCE* a = near[i];
      scnINSTANCE* b = near[j];
      // The pre-check and the response expect the objects in the pair's class order, for instance
      // the car as a.
      if (pair->a != ci) {
        a = near[j];
        b = near[i];
      }
      if (pair->precheck && !pair->precheck(a, b)) continue;
      gCandidates[gCandidateCount++] = ocolCANDIDATE{a, b, pair};
    }
  }
  for (int32_t k = 0; k < gCandidateCount; k++)
    ocolPairTest(gCandidates[k].a, gCandidates[k].b, gCandidates[k].pair);
  return 1;
}

// The normal points from c2 towards c1: c1 at (0, 0, 0) and c2 at (2, 0, 0) give the point (1, 0,
// 0) and the normal (-1, 0, 0).
void ocolMakeCentreContact(const r3dV* c1, const r3dV* c2, r3dV* point, r3dV* normal) {
  const r3dV d = sub(*c1, *c2);
  const float l = len(d);
  if (l < 1e-6f) {
    *point = *c1;
    *normal = V(1, 0, 0);
    return;
  }
  *point = mul(add(*c1, *c2), 0.5f);
  *normal = mul(d, 1.0f / l);
}

int32_t _ocolObjectCount() { return gObjectCount; }
scnINSTANCE* _ocolObject(int32_t i) { return i >= 0 && i < gObjectCount ? gObjects[i] : nullptr; }
int32_t _ocolCandidateCount() { return gCandidateCount; }
const ocolCANDIDATE* _ocolCandidate(int32_t i) {
  return i >= 0 && i < gCandidateCount ? &gCandidates[i] : nullptr;
}
int32_t _ocolClassCount() { return gClassCount; }
int32_t _ocolPairCount() { return gPairCount; }
const ocolPAIR* _ocolPair(int32_t i) { return i >= 0 && i < gPairCount ? &gPairs[i] : nullptr; }

// ---- the game's world table ----------------------------------------------------

namespace {

void frame(float frameTime) { ocolProcessFrame(frameTime); }
// Fixes the reach at 0 and sets the water-only flag, which objWaterHeight requires to be 1.
int32_t waterHeight(const r3dV* point, r3dV* normal, float* surface, float* depth) {
  return objWaterHeight(point, 0.0f, 1, normal, surface, depth);
}

}  // namespace

void ocolInstall() {
  gmWORLDSERVICES services{};
  services.version = GM_WORLD_VERSION;
  services.objFaceCacheCreate = objFaceCacheCreate;
  services.objFaceCacheFree = objFaceCacheFree;
  services.ocolInit = ocolInit;
  services.ocolReset = ocolReset;
  services.ocolOnInstanceGone = ocolOnInstanceGone;
  services.ocolFrame = frame;
  services.objIsUnderWater = objIsUnderWater;
  services.surfaceKind = objGetSurfaceKind;
  services.waterHeight = waterHeight;
  gmInstallWorld(&services);
}
