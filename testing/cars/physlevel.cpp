/*
 * Builds a small collision level and a test car in code. TestTuning fills the shared tables of car
 * type 0, and PhysLevel turns five quads into a scene and registers it as the physics world, with
 * surfaceKind() telling the ground types apart. placeTestCar() then prepares a car whose springs
 * and wheels use the same constants as the tables. Tables and world are shared by the whole
 * program, so two levels must not be alive together.
 */
#include "testing/cars/physlevel.h"

#include <cstring>
#include <vector>

#include "cars/car.h"
#include "engine/cdt/cdt.h"
#include "engine/vis/vis.h"
#include "math/dynamics/r3ddyn.h"
#include "math/geometry/r3dgeo.h"
#include "testing/level.h"

namespace drovak::testing {

namespace {

// A quad whose front faces `normal`.
LevelMesh facing(r3dV a, r3dV b, r3dV c, r3dV d, r3dV normal) {
  LevelMesh m = quadMesh(a, b, c, d);
  r3dPOLY p{4, {a, b, c, d}};
  r3dV n;
  r3dPolyNormal(&p, &n);
  // Reversing the corner order flips the face's normal, so callers may list corners in either
  // direction.
  if (r3dVDot(&n, &normal) < 0) m.faces[0] = {3, 2, 1, 0};
  return m;
}

// The hit index is the quad's place in PhysLevel's mesh list, so that list must keep the order of
// PhysMesh. The fifth quad, index 4, has no enum name and counts as kind 1.
int32_t surfaceKind(const cdtRESULT* hit) {
  if (hit->object) return 7;
  return hit->index == kSand ? 3 : 1;
}

r3dSpline* linearCurve(float x0, float y0, float x1, float y1) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
  const r3dSPLKEY a{0, x0, y0}, b{0, x1, y1};
  r3dSplInsertKey(s, 0, &a);
  r3dSplInsertKey(s, 1, &b);
  return s;
}

constexpr float kWheelRadius = 0.05f;
// The spring can move 0.03 either way from rest before it reaches the shortest or longest length.
constexpr float kRest = 0.06f;
constexpr float kMin = 0.03f;
constexpr float kMax = 0.09f;
constexpr float kPos = 0.012f;
constexpr float kMountY = 0.05f;
constexpr float kComY = 0.03f;

void setTuning(r3dSpline* engine) {
  // The getters return the live tables as const; casting that away changes them in place for every
  // user of car type 0.
  auto* cdt = const_cast<carCDT_PARAMS*>(carGetCdtParams(0));
  *cdt = carCDT_PARAMS{};
  cdt->wheelCount = 4;
  for (float& r : cdt->wheelRadius) r = kWheelRadius;
  for (int k = 0; k < 4; k++) cdt->sphereRadius[k] = 0.05f;
  cdt->sphereOffset[0] = r3dV{0, 0.08f, 0.12f};
  cdt->sphereOffset[1] = r3dV{0, 0.08f, 0};
  cdt->sphereOffset[2] = r3dV{0, 0.08f, -0.12f};
  cdt->centerMassY = kComY;
  cdt->roofShiftLeft = cdt->roofShiftRight = 0.06f;

  auto* sp = const_cast<carSPRING_PARAMS*>(carGetSpringParams(0));
  *sp = carSPRING_PARAMS{};
  sp->momentX = 1.0f;
  sp->momentZ = 1.5f;
  sp->length = kRest;
  sp->lenMin = kMin;
  sp->lenMax = kMax;
  sp->kPos = kPos;
  sp->kSpeed = 5.0f;

  auto* ep = const_cast<carENGINE_PARAMS*>(carGetEngineParams(0));
  *ep = carENGINE_PARAMS{};
  ep->speedBaseMax = 20.1f;
  ep->speedBoostMax = 30.1f;
  // Must follow the two speeds above if they change; here it is about 1.5.
  ep->boostRatio = 30.1f / 20.1f;
  const float res[4] = {1.0f, 1.1f, 1.2f, 1.3f}, curve[4] = {1.0f, 1.05f, 1.1f, 1.15f};
  std::memcpy(ep->resonatorFactors, res, sizeof res);
  std::memcpy(ep->resonatorCurveValues, curve, sizeof curve);
  std::memcpy(ep->boosterFactors, res, sizeof res);
  // The table only borrows the curve, which TestTuning owns and must keep alive while the table
  // points to it.
  ep->engineCurve = engine;

  carTIRE_PARAMS* tp = carGetTireParams(0);
  *tp = carTIRE_PARAMS{};
  tp->coeffFront = 0.8f;
  tp->coeffRear = 0.8f;
  tp->angleDriftOn = 20.0f;
  tp->speedDriftOn = 10.0f;
  tp->coeffDriftRear = 0.5f;
  tp->coeffDeepSand = 0.1f;
  tp->coeffWater = 0.8f;
  std::memcpy(tp->upgradeFactors, res, sizeof res);
  tp->speedAngMaxRel = 120.0f;

  auto* rp = const_cast<carRESIST_PARAMS*>(carGetResistParams(0));
  rp->frictionBearings = 0.05f;
  rp->airResistance = 0.02f;

  auto* ip = const_cast<carIMPULSE_PARAMS*>(carGetImpulseParams());
  ip->maxImpAng = 1.0f;
  ip->maxImpLinear = 20.0f;
}

}  // namespace

TestTuning::TestTuning() {
  // The curve falls in a straight line from 5 at 0 to 1 at 25, so it gives 3 at 12.5.
  engine_ = linearCurve(0.0f, 5.0f, 25.0f, 1.0f);
  setTuning(engine_);
}

TestTuning::~TestTuning() {
  // The tables are emptied while the curve still exists; the other order would leave engineCurve
  // pointing at freed memory.
  carTermTuning();
  r3dSplDestroy(engine_);
}

PhysLevel::PhysLevel() {
  cdtInit();
  visInit();
  const r3dV up{0, 1, 0};
  std::vector<LevelMesh> meshes{
      facing({-10, 0, -10}, {10, 0, -10}, {10, 0, 6}, {-10, 0, 6}, up),
      facing({-10, 0, 10}, {10, 0, 10}, {10, 2, 10}, {-10, 2, 10}, {0, 0, -1}),
      facing({-1, 0, 2}, {1, 0, 2}, {1, 0.25f, 3.5f}, {-1, 0.25f, 3.5f}, up),
      facing({-10, 0, 6}, {10, 0, 6}, {10, 0, 10}, {-10, 0, 10}, up),
      facing({-3, 0, -10}, {-3, 0, 10}, {-3, 1, 10}, {-3, 1, -10}, {1, 0, 0}),
  };
  scene_ = makeLevel(meshes, BBOX{-12, -2, -12, 12, 5, 12}, 6, 2, 6, FaceSource::List);
  const carPHYS_WORLD world{scene_, surfaceKind, nullptr, nullptr, nullptr};
  carSetPhysWorld(&world);
}

// The world is detached before its scene is destroyed, so the physics never holds a dead scene.
// The tuning member goes last, after this body has run.
PhysLevel::~PhysLevel() {
  carSetPhysWorld(nullptr);
  scnDestroy(scene_);
  visTerm();
  cdtTerm();
}

void placeTestCar(carCAR_DATA* car, const r3dV& position, float headingDegrees) {
  car->type = carTYPE_OVERKILL;
  car->kind = carKIND_PLAYER;
  car->wheelCount = 4;
  RigidBody& b = car->body;
  const BBOX box{-0.12f, -0.05f, -0.17f, 0.12f, 0.05f, 0.17f};
  // The density is one over the box's volume, which makes the mass 1: 0.24 × 0.1 × 0.34 is
  // 0.00816, and the density about 122.5.
  rbBoxMass(&box, 1.0f / rbBoxVolume(&box), &b.mass, &b.inertia);
  b.invMass = 1.0f / b.mass;
  r3dMInverse(&b.inertia, &b.invInertia);
  b.position = position;
  const r3dV up{0, 1, 0};
  r3dQFromAxisAngle(headingDegrees, &up, &b.orientation);
  const float dx[4] = {0.1f, -0.1f, 0.1f, -0.1f}, dz[4] = {0.12f, 0.12f, -0.12f, -0.12f};
  // The part objects' rest points, from which the control's pre-step sets
  // the same mounts up again every frame.
  car->anim[0].wheelCount = 4;
  for (int32_t i = 0; i < 4; i++) car->anim[0].restPoints[i] = r3dV{dx[i], kMountY, dz[i]};
  for (int32_t i = 0; i < 4; i++) {
    carWHEEL& w = car->wheels[i];
    w.radius = kWheelRadius;
    w.mount = r3dV{dx[i], kMountY, dz[i]};
    // Chosen so that four springs, each compressed by kPos, together push with ten times the mass:
    // at mass 1, 10 / 0.048 is about 208 per wheel.
    w.stiffness = 10.0f * b.mass / (4 * kPos);
    w.damping = 5.0f;
    w.restLength = kRest;
    w.minLength = kMin;
    w.maxLength = kMax;
    w.staticCompression = kPos;
    w.length = kRest;
    w.clearance = 0.02f * kWheelRadius;
  }
  carSTATE_VEC s;
  carGetState(car, &s);
  carSetState(car, &s);
}

// The action must be a valid index into the controls. Other controls stay as they are, so several
// can be held until releaseControls() clears them all.
void holdControl(carCAR_DATA* car, int32_t action, float value) {
  car->controls[action].flags = carCTLF_HELD;
  car->controls[action].value = value;
}

void releaseControls(carCAR_DATA* car) {
  for (carCONTROL& c : car->controls) c = carCONTROL{};
}

uint64_t stateHash(const carSTATE_VEC& s, uint64_t h) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.v);
  // Passing the previous result as h chains several states into one hash. It compares bits, not
  // values, so 0.0 and -0.0 hash differently.
  for (size_t i = 0; i < sizeof s.v; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace drovak::testing
