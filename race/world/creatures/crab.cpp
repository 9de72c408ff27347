// The crabs 'CRAB': hidden until a racing car enters the visibility volume,
// then out between the land hole and the sea hole, side on to the car while
// HIT plays, and away into the sea hole (backwards when it faces away).
// Depends on the inhabitants' machinery (walker, ground probe, tracker,
// animation tables), the collisions (its sphere) and the scene.
#include "race/world/creatures/creatures_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/proc/modp.h"
#include "race/world/collisions/ocol.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kHover = 0.02f;
constexpr float kArrival = 0.1f;
constexpr float kComeOutShare = 0.3f;  // of the way from the land hole to the sea hole
constexpr float kDropHeight = 1.0f;
constexpr float kLandGap = 0.05f;
constexpr float kWalkInput = 0.6f;
constexpr float kTurnInput = 0.5f;
// A sine of 0.05 is about 2.9 degrees, the dead band inside which the crab stops correcting its
// heading.
constexpr float kSteerSine = 0.05f;
constexpr float kSphereRadius = 0.2f, kSphereDrop = 0.18f;
// The angle is taken to each side of the object's x axis, so the wedge opens 90 degrees in all.
constexpr float kWedgeNear = 0.5f, kWedgeFar = 7.0f, kWedgeHalfHeight = 2.0f, kWedgeAngle = 45.0f;
constexpr int32_t kAnimWalk = 0, kAnimHit = 1;

constexpr const char* kAnimNames[2] = {CRAB_SEQ_WALK, CRAB_SEQ_HIT};
constexpr int8_t kTransitions[4] = {-1, 0, 0, -1};
constexpr inhANIM_DESC kDescs[2] = {{INH_PLAY_LOOP, -1}, {INH_PLAY_ONCE, kAnimWalk}};
// One set serves all the crabs; which animation a crab is playing is kept in its own record's
// anim.
inhANIM_SET g_anims{2, kAnimNames, kTransitions, kDescs, {}, {}};

// ---- internal functions ----------------------------------------------------

float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Writes the low byte first whatever the machine's own byte order, so 1.0f (0x3F800000) becomes 00
// 00 80 3F. getF32 must mirror this order.
void putF32(uint8_t* out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
}

float getF32(const uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Down onto the ground from where the walker stands: hover height + gap above the hit.
void settle(scnSCENE* scene, crabRECORD* c, float gap) {
  // The probe must be fresh, since ground.dist is measured from the current position. With dist
  // 1.0, hover 0.02 and gap 0.05 the walker drops 0.93 and ends 0.07 above the hit. With no hit it
  // stays where it is.
  inhUpdateGround(scene, &c->walker.position, &c->ground);
  if (c->ground.flags & VIS_HIT) c->walker.position.y -= c->ground.dist - (c->params.hoverHeight + gap);
}

void place(scnINSTANCE* object, const crabRECORD* c) {
  scnSetPosHeading(object, &c->walker.position, &c->walker.heading);
}

// The direction from the crab to a car turned a quarter about the vertical.
bool sideOn(const crabRECORD* c, const scnINSTANCE* car, r3dV* out) {
  // False means there is no car, and out is then left unset. A car straight along +x gives d = (1,
  // 0, 0) and the heading (0, 0, -1). A car exactly above or below has no direction on the ground,
  // so +z is used and the call still succeeds.
  if (!car) return false;
  r3dV to;
  r3dMGetPos(&car->placement, &to);
  r3dV d{to.x - c->walker.position.x, 0.0f, to.z - c->walker.position.z};
  if (!r3dVNormalize(&d)) {
    *out = {0.0f, 0.0f, 1.0f};
    return true;
  }
  *out = {d.z, 0.0f, -d.x};
  return true;
}

float steer(const r3dV& facing, const r3dV& wanted) {
  float s = 0.0f, co = 1.0f;
  r3dVSinCosXZ(&facing, &wanted, &s, &co);
  // The cosine test covers a target behind the crab: at 180 degrees the sine is near 0 and would
  // otherwise pass for aligned. The result is a fixed turn rate of 0.5 either way, not one
  // proportional to the error.
  return std::fabs(s) > kSteerSine || co < 0.0f ? kTurnInput * sign(s) : 0.0f;
}

int32_t create(scnINSTANCE* object) {
  auto* c = static_cast<crabRECORD*>(inhCreateRecord(object, sizeof(crabRECORD)));
  if (!c) return 0;
  modOBJECT* model = object->proto ? object->proto->model : nullptr;
  modOBJECT* volume = model ? modFindName(model, CRAB_VOLUME, MOD_VOLUME, 0) : nullptr;
  // The lookups below are chained through ok, so the first failure skips the rest and just one
  // error is logged.
  bool ok = volume && modVolToBVol(volume, &c->visibility);
  if (!ok) vekError("crab: visibility volume not found\n");
  modOBJECT* sea = ok ? modFindName(model, CRAB_SEA_HOLE, MOD_MARKER, 0) : nullptr;
  if (ok && !sea) vekError("crab: can' find seahole1 marker\n");
  ok = ok && sea;
  modOBJECT* land = ok ? modFindName(model, CRAB_LAND_HOLE, MOD_MARKER, 0) : nullptr;
  if (ok && !land) vekError("crab: can' find landhole1 marker\n");
  ok = ok && land;
  if (ok) {
    _modpTRSGetPosDir(sea, &c->seaHole, nullptr);
    _modpTRSGetPosDir(land, &c->landHole, nullptr);
    r3dBVOL wedge;
    // This wedge only serves to create the tracker; _crabControl rebuilds it from the current
    // placement before each update.
    _crabWedge(&object->placement, &wedge);
    c->tracker = trkCreate(object, &c->visibility, 1.0f, 0.0f, &wedge, 1, 45);
  }
  if (!ok) inhFreeRecord(object);
  return ok ? 1 : 0;
}

void destroy(scnINSTANCE* object) {
  // The tracker goes first, because the pointer to it is lost once the record is freed.
  if (auto* c = static_cast<crabRECORD*>(object->classData)) trkFree(c->tracker);
  inhFreeRecord(object);
}

void onPacket(scnINSTANCE* object, crabRECORD* c, const gmSERVERITEM* item) {
  r3dV pos, heading;
  // Only the session's host moves a client's crab.
  const int32_t fromHost = item && gmIsNetClient() && gmNet().gmnPlayerIsHost(item->player);
  // A refused packet leaves the crab as it was, since the record is not touched before this test.
  if (!item || !crabDecodePacket(item->data, item->size, fromHost, &pos, &heading)) return;
  c->walker.position = pos;
  c->walker.heading = heading;
  // Puts the record in the state that coming out gives it in _crabControl. A client never runs the
  // tracker, so this packet is what brings its crab out.
  c->active = 1;
  c->arrival = kArrival;
  c->motion = CRAB_MOTION_HIT;
  place(object, c);
  // HIT is requested at once because _crabControl takes any other value of anim as the sign to
  // walk to the sea hole.
  inhAnimStep(object, &g_anims, &c->anim, kAnimHit, gmpElapsedTime);
}

void spheres(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* out) {
  *count = 0;
  if (!inhRecord(object, WORLD_CLASS_CRAB)) return;
  r3dV at;
  r3dMGetPos(&object->placement, &at);
  // The centre lies 0.18 below the object's origin with radius 0.2, so the sphere rises just 0.02
  // above the origin.
  out[0] = {at.x, at.y - kSphereDrop, at.z, kSphereRadius};  // also while hidden
  *count = 1;
}

// The handler's class and instance answers.
int32_t onClass(uint32_t message, int32_t*) {
  if (message == GMP_INIT_APP) gmdAddDebugVar("crab", nullptr, 0);
  return 0;
}

const creatureLIFE kLife = {
    .create = create,
    .destroy = destroy,
    .setup = [](scnINSTANCE* o, void* r) { return _crabSetup(gmGetScene(), o, static_cast<crabRECORD*>(r)); },
    .step = [](scnINSTANCE* o, void* r, float dt) { _crabStep(gmGetScene(), o, static_cast<crabRECORD*>(r), dt); },
    .isOut = [](const void* r) { return static_cast<const crabRECORD*>(r)->active; },
    .term = [](void* r) { static_cast<crabRECORD*>(r)->initialised = 0; },
    .restart = [](scnINSTANCE*, void* r) { static_cast<crabRECORD*>(r)->active = 0; },
    .ai = {},
};

int32_t onInstance(uint32_t message, intptr_t param, scnINSTANCE* object, gmpADDRESS* self) {
  int32_t result = 0;
  if (_creatureLife(&kLife, message, object, self, &result)) return result;
  // Read after _creatureLife has had its turn, and possibly null, hence the test in the packet
  // case.
  auto* c = static_cast<crabRECORD*>(object->classData);
  switch (message) {
    case GM_RACE_START: return 1;
    case GM_SERVER_PACKET:
      if (c) onPacket(object, c, GM_SERVER_PACKET.read(param));
      return 1;
    default: return inhClassAnswer(message);
  }
}

}  // namespace

// ---- internal functions shared with the tests ------------------------------

int32_t _crabSetup(scnSCENE* scene, scnINSTANCE* object, crabRECORD* c) {
  c->initialised = 1;
  c->active = 0;
  c->params = _creatureWalkParams(kHover);
  // The walker has to be started before the ground probe, which reads its position.
  _creatureWalkStart(&c->walker, &c->ground, object, {0.0f, 0.0f, 1.0f});
  inhUpdateGround(scene, &c->walker.position, &c->ground);
  inhAnimSetup(&g_anims, object);
  // No animation is current yet; the step with zero time then selects the walk without advancing
  // it.
  c->anim = -1;
  inhAnimStep(object, &g_anims, &c->anim, kAnimWalk, 0.0f);
  // The packet server's sender registration waits for its public call.
  return 1;
}

int32_t _crabCreate(scnINSTANCE* object) { return create(object); }

void _crabWedge(const r3dM* placement, r3dBVOL* out) {
  r3dV p, x;
  r3dMGetPos(placement, &p);
  r3dMGetXAxis(placement, &x);
  const float s = std::sin(kWedgeAngle * R3D_DEG2RAD), co = std::cos(kWedgeAngle * R3D_DEG2RAD);
  // The x axis turned by +45 and -45 degrees in the ground plane. For an axis of (1, 0) a is
  // (0.707, 0.707) and b is (0.707, -0.707).
  const r2dV a{x.x * co - x.z * s, x.x * s + x.z * co}, b{x.x * co + x.z * s, -x.x * s + x.z * co};
  *out = r3dBVOL{};
  out->type = R3D_BVOL_PRISM;
  BPRIZM& w = out->prism;
  w.count = 4;
  // The corners go round the outline: near a, far a, far b, near b. Swapping two of them would
  // make the sides cross. At the origin with x axis (1, 0) they are (0.35, 0.35), (4.95, 4.95),
  // (4.95, -4.95) and (0.35, -0.35), so the straight far side is 4.95 away in the middle, not 7.
  w.c[0] = {p.x + kWedgeNear * a.x, p.z + kWedgeNear * a.y};
  w.c[1] = {p.x + kWedgeFar * a.x, p.z + kWedgeFar * a.y};
  w.c[2] = {p.x + kWedgeFar * b.x, p.z + kWedgeFar * b.y};
  w.c[3] = {p.x + kWedgeNear * b.x, p.z + kWedgeNear * b.y};
  w.ymin = p.y - kWedgeHalfHeight;
  w.ymax = p.y + kWedgeHalfHeight;
}

// Decides the crab's state for this frame and fills the controls. A result of 1 lets _crabStep
// move the walker; 0 leaves it in place, whatever the controls hold.
int32_t _crabControl(scnSCENE* scene, scnINSTANCE* object, crabRECORD* c, float dt, walkCONTROLS* controls) {
  *controls = walkCONTROLS{};
  const bool client = gmIsNetClient();
  if (!client && c->tracker) {
    r3dBVOL wedge;
    _crabWedge(&object->placement, &wedge);
    // The wedge is fixed to the object, which place() moves with the walker, so it must be renewed
    // before the update.
    trkSetVolumes(c->tracker, &c->visibility, &wedge);
    const int32_t status = trkUpdate(c->tracker, 0, dt);
    if (status == TRK_NO_CAR) {
      // Losing the car ends the outing at once, even half way to the sea hole.
      c->active = 0;
    } else if (!c->active) {
      c->active = 1;
      c->arrival = kArrival;
      c->motion = CRAB_MOTION_HIT;
      // f is the weight of the sea hole: 0 is the land hole itself, and with holes at x 0 and 10
      // an f of 0.15 puts the crab at x 1.5. The point is raised by kDropHeight so that settle
      // probes from above the ground.
      const float f = kComeOutShare * static_cast<float>(r3dRand()) * R3D_RAND_SCALE;
      c->walker.position = {f * c->seaHole.x + (1.0f - f) * c->landHole.x,
                            f * c->seaHole.y + (1.0f - f) * c->landHole.y + kDropHeight,
                            f * c->seaHole.z + (1.0f - f) * c->landHole.z};
      settle(scene, c, kLandGap);
      r3dV side;
      // The crab turns side on in one go here; later frames steer. The return that follows
      // matters: anim may still be the walk, and falling through would replace the HIT motion
      // before it was ever played.
      if (sideOn(c, trkGetStepTarget(c->tracker), &side)) c->walker.heading = side;
      // On the network server the packet goes to the clients (its sender
      // registration waits for the packet server's public call).
      return 1;
    }
  }
  if (!c->active) return 0;
  // While HIT plays the crab stands and only turns to stay side on. Without a car to face it does
  // not step at all.
  if (c->anim == kAnimHit) {
    if (client) return 1;  // the heading came with the packet
    r3dV side;
    if (!sideOn(c, c->tracker ? trkGetStepTarget(c->tracker) : nullptr, &side)) return 0;
    controls->turn = steer(c->walker.heading, side);
    return 1;
  }
  r3dV to{c->seaHole.x - c->walker.position.x, 0.0f, c->seaHole.z - c->walker.position.z};
  r3dV facing = c->walker.heading;
  // A hole behind the crab is reached in reverse. With heading (0, 0, 1) and the hole at (0, 0,
  // -3) from it the dot product is -3, so the input is -0.6 and the mirrored facing (0, 0, -1)
  // already points at the hole, giving no turn.
  const bool forward = facing.x * to.x + facing.z * to.z >= 0.0f;
  c->motion = forward ? CRAB_MOTION_FORWARD : CRAB_MOTION_BACKWARD;
  controls->forward = forward ? kWalkInput : -kWalkInput;
  if (!forward) facing = {-facing.x, 0.0f, -facing.z};
  // The distance ignores height. If the tracker still reports a car at the next call, the cleared
  // active makes the crab come out anew.
  if (std::hypot(to.x, to.z) < c->arrival) {
    c->active = 0;  // down the hole
    return 0;
  }
  controls->turn = steer(facing, to);
  return 1;
}

void _crabStep(scnSCENE* scene, scnINSTANCE* object, crabRECORD* c, float dt) {
  if (!c->initialised) return;
  walkCONTROLS controls;
  // Control runs before the walk step because it may have just moved the walker to a new starting
  // point.
  if (_crabControl(scene, object, c, dt, &controls)) {
    _creatureWalkStep(&c->walker, &c->params, &controls, &c->ground, dt);
    if (!inhUpdateGround(scene, &c->walker.position, &c->ground)) vekLogPrintf(5, "crab provalilsya!!!\n");
  }
  // Done for an inactive crab too, so the object stays where the record has the walker.
  place(object, c);
  if (c->active) {
    inhAnimStep(object, &g_anims, &c->anim, (c->motion & CRAB_MOTION_HIT) ? kAnimHit : kAnimWalk, dt);
  }
}

// ---- public functions ------------------------------------------------------

void crabEncodePacket(const r3dV* position, const r3dV* heading, uint8_t out[CRAB_PACKET_SIZE]) {
  // Position fills bytes 0 to 11 and heading 12 to 23, the layout crabDecodePacket reads back.
  const float v[6] = {position->x, position->y, position->z, heading->x, heading->y, heading->z};
  for (int32_t i = 0; i < 6; ++i) putF32(out + 4 * i, v[i]);
}

int32_t crabDecodePacket(const uint8_t* data, int32_t size, int32_t fromHost, r3dV* position, r3dV* heading) {
  if (!data || size != CRAB_PACKET_SIZE || !fromHost || !position || !heading) return 0;
  float v[6];
  for (int32_t i = 0; i < 6; ++i) {
    v[i] = getF32(data + 4 * i);
    // One infinite or NaN value rejects the whole packet. The outputs are written after the loop,
    // so a refusal leaves them unchanged.
    if (!std::isfinite(v[i])) return 0;
  }
  *position = {v[0], v[1], v[2]};
  *heading = {v[3], v[4], v[5]};
  return 1;
}

int32_t crabHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self) {
  return inhHandle(message, sender, param, userData, self, onClass, onInstance);
}

// Both registrations are needed: the first brings the crab its messages, the second gives the
// collisions its sphere.
void crabInstall() {
  gmSetClassProc(WORLD_CLASS_CRAB, crabHandlerCB);
  ocolCLASSHOOKS hooks{};
  hooks.spheres = spheres;
  ocolSetClass(WORLD_CLASS_CRAB, &hooks);
}
