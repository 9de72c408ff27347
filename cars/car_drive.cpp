// The tyre and drive forces of a physics car: tyre frames, the lateral grip
// constraint on one or two wheels (solved as a small linear system), gear
// and brake logic, the engine curve with its resonator and boost factors,
// air and bearing drag and the drag of deep sand and water. Everything is
// appended to the force list that the body sums. Depends on the tuning
// tables and the upgrade slot of the car, the rigid bodies of math/dynamics
// and the curves of the math library.
#include "cars/car_local.h"

#include <cmath>

#include "math/r3dvalue.h"

using namespace r3dval;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr float kShiftSpeed = 2.0f;          // brake above, change gear at or below
constexpr float kReverseFull = 2.8333335f;   // full reverse drive below
constexpr float kReverseZero = 3.3333335f;   // none from here
constexpr float kReverseSlope = 2.0000002f;  // 1 / (kReverseZero − kReverseFull)
constexpr float kKmh = 3.6f;
constexpr float kKmhToMs = 0.2777778f;
constexpr float kDriveSlope = 46.0f;  // degrees: steeper faces give no drive
constexpr float kSlideLimit = 0.0005f;

float clampAbs(float v, float limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// A type outside the table falls back to slot 0, so the index stays within the array.
const carUPGRADE_SLOT& slot(const carCAR_DATA* car) {
  const int32_t t = car->type >= 0 && car->type < CAR_TYPE_COUNT ? car->type : 0;
  return car->upgrades[t];
}

int32_t validLevel(int32_t level) { return level >= 0 && level < CAR_UPGRADE_LEVELS; }

// The wheels of the lateral constraint: the first two in contact when fewer
// than three touch, else one rear and one front chosen by the steering.
int32_t chooseWheels(const carCAR_DATA* car, int32_t count, const carCONTACT* wc, int32_t out[2]) {
  int32_t touching = 0;
  for (int32_t i = 0; i < 4; i++) touching += wc[i].inContact ? 1 : 0;
  // The smaller of the two decides, so a caller passing fewer than three contacts gets the simple
  // choice even with all four wheels down.
  const int32_t n = count < touching ? count : touching;
  if (n < 3) {
    int32_t k = 0;
    for (int32_t i = 0; i < 4 && k < 2; i++)
      if (wc[i].inContact) out[k++] = i;
    return k;
  }
  // At least three of the four wheels touch here, so each axle has one on the ground. Checking the
  // preferred wheel and otherwise taking its neighbour therefore gives a wheel in contact.
  // Steering below 0.01, straight ahead included, uses the second pairing.
  if (car->steerAngle >= 0.01f) {
    out[0] = wc[3].inContact ? 3 : 2;
    out[1] = wc[0].inContact ? 0 : 1;
  } else {
    out[0] = wc[2].inContact ? 2 : 3;
    out[1] = wc[1].inContact ? 1 : 0;
  }
  return 2;
}

// Solves the 1x1 or 2x2 constraint system; false when the forces are dropped.
bool solve(int32_t k, const float a[2][2], const float b[2], float lambda[2]) {
  lambda[0] = lambda[1] = 0.0f;
  // A vanishing coefficient leaves the force at zero but still counts as solved.
  if (k == 1) {
    if (std::fabs(a[0][0]) > EPS) lambda[0] = b[0] / a[0][0];
    return true;
  }
  // The 2x2 system sits in the corner of a 3x3 matrix whose last diagonal entry is 1, so the
  // determinant is unchanged and the inverse can be read from entries 0, 1, 3 and 4.
  r2dM m{{a[0][0], a[0][1], 0, a[1][0], a[1][1], 0, 0, 0, 1}};
  r2dM inv;
  if (r2dMInverse(&m, &inv)) {
    lambda[0] = inv.m[0] * b[0] + inv.m[1] * b[1];
    lambda[1] = inv.m[3] * b[0] + inv.m[4] * b[1];
    return true;
  }
  // Singular: one constraint carries it all, checked against the first row's
  // right side (a zero coefficient drops both).
  if (std::fabs(a[0][0]) <= std::fabs(a[0][1])) {
    if (std::fabs(a[0][1]) < EPS) return false;
    lambda[1] = b[0] / a[0][1];
    if (std::fabs(b[0] - a[1][1] * lambda[1]) > 0.0001f) lambda[1] = 0.0f;
  } else {
    lambda[0] = b[0] / a[0][0];
    if (std::fabs(b[0] - a[1][0] * lambda[0]) > 0.0001f) lambda[0] = 0.0f;
  }
  return lambda[0] != 0.0f || lambda[1] != 0.0f;
}

}  // namespace

// ---- tyre frames and grip ----------------------------------------------------

void carBuildTyreFrame(const carCAR_DATA* car, const carCONTACT* contact, float steerDegrees,
                       carTYRE_FRAME* frame) {
  // The forward axis is turned by the steering angle in car space first and only then taken to the
  // world. The two cross products put both tyre axes into the contact plane: on flat ground,
  // facing +z unsteered, lateral is -x and longitudinal +z. The fallbacks cover a wheel direction
  // that runs along the normal.
  r3dM m, r;
  carGetCarMatrix(car, &m);
  r3dMSetRotY(&r, steerDegrees);
  const r3dV f = xformDir(xformDir(V(0, 0, 1), r), m);
  const r3dV n = contact->rb.normal;
  r3dV l = cross(f, n);
  if (!normalize(l)) l = V(1, 0, 0);
  r3dV t = cross(n, l);
  if (!normalize(t)) t = V(1, 0, 0);
  // A placeholder; carSelectTyres writes the real wheel index after the call.
  frame->wheel = 0;
  frame->radius = 0.0f;
  frame->object = nullptr;
  frame->point = contact->rb.pointA;
  // Measured from the body's position, which the torque terms of the grip system rely on.
  frame->lever = sub(frame->point, car->body.position);
  frame->normal = n;
  frame->lateral = l;
  frame->longitudinal = t;
  frame->hit = contact->hit;
}

int32_t carIsDrifting(const carCAR_DATA* car) {
  return carHeld(car, carCTL_BACK) && std::fabs(car->steerAngle) > carGetTireParams(car->type)->angleDriftOn;
}

// An upgrade level outside the table gives no grip at all, which also brings the drive limit in
// carDriveForces to zero. The rear result is stored in the tuning record as well, so a rear query
// changes shared data.
float carTyreGrip(carCAR_DATA* car, int32_t rear) {
  const int32_t level = slot(car).tire;
  if (!validLevel(level)) return 0.0f;
  carTIRE_PARAMS* tp = carGetTireParams(car->type);
  const float u = tp->upgradeFactors[level];
  if (!rear) return u * tp->coeffFront;
  float g = u * tp->coeffRear;
  if (carIsDrifting(car)) g *= tp->coeffDriftRear;
  tp->rearScratch = g;
  return g;
}

// ---- engine and drag ------------------------------------------------------------

float carDragForce(const carCAR_DATA* car, r3dV* force) {
  const r3dV& v = car->body.velocity;
  const float s = len(v);
  // Nearly at rest there is no direction to oppose and the division by s below would blow up, so
  // the bearing friction is dropped too.
  if (s <= 0.0001f) {
    if (force) *force = V(0, 0, 0);
    return 0.0f;
  }
  const carRESIST_PARAMS* rp = carGetResistParams(car->type);
  // Air drag grows with the square of the speed and bearing friction is constant. With 0.01 and
  // 0.5, a speed of 20 gives 4 + 0.5 = 4.5.
  const float mag = rp->airResistance * s * s + rp->frictionBearings;
  if (force) *force = mul(v, -mag / s);
  return mag;
}

// The result is a force per unit of mass; carDriveForces multiplies it by the mass. Gear -1 is
// reverse with a fixed push, any other gear reads the engine curve.
float carEngineForce(carCAR_DATA* car, float* restriction) {
  const carENGINE_PARAMS* ep = carGetEngineParams(car->type);
  const int32_t boosting = car->boost.boosting != 0;
  r3dM m;
  carGetCarMatrix(car, &m);
  const float u = dot(car->body.velocity, row(m, 2));
  float force = 0.0f;
  if (car->gear == -1) {
    if (!carHeld(car, carCTL_BACK)) return 0.0f;
    const float l = std::fabs(car->controls[carCTL_BACK].value) * (boosting ? 6.0f : 4.0f);
    const float s = len(car->body.velocity);
    // Full push up to 2.83, then a linear fade: at 3.08 the slope term is about 0.5, leaving half
    // of -l. From 3.33 upwards the force stays zero. The speed has no sign, so rolling forwards
    // fast blocks reverse drive as well.
    if (s < kReverseFull) force = -l;
    else if (s <= kReverseZero) force = l * (s - kReverseFull) * kReverseSlope - l;
  } else {
    if (!carHeld(car, carCTL_FORW) || !ep->engineCurve) return 0.0f;
    const int32_t level = slot(car).resonator;
    if (!validLevel(level)) return 0.0f;
    const float top = boosting ? ep->speedBoostMax : ep->speedBaseMax;
    const float k = boosting ? ep->boostRatio : 1.0f;
    const float q = ep->resonatorFactors[level];
    // Throttle, boost and resonator stretch the curve's speed axis. At half throttle with the
    // other factors at 1, 36 km/h reads the curve at 72, so less throttle acts like a car already
    // going faster.
    const float w = std::fabs(car->controls[carCTL_FORW].value) * k * q;
    // A zero throttle or factor would divide by zero below.
    if (w < EPS) return 0.0f;
    if (u >= top * kKmhToMs * q) return 0.0f;
    int32_t status = 0;
    force = r3dSplEval(ep->engineCurve, u * kKmh / w, &status) * (boosting ? 1.2f : 1.0f);
    if (force < 0.0f) force = 0.0f;
    force *= ep->resonatorCurveValues[level];
    if (restriction && ep->restrictCurve) {
      // Takes the boost ratio out again, so the restriction depends on throttle and resonator
      // only. Without a curve the caller's value is left alone, which is why it starts at zero
      // there.
      const float d = boosting && std::fabs(k) > EPS ? w / k : w;
      *restriction = r3dSplEval(ep->restrictCurve, u * kKmh / d, &status);
    }
  }
  // A forward force is raised by the size of the air and bearing drag, so the curve states the
  // push left over once an equal drag has acted. Reverse and zero force are returned as they are.
  return force > 0.001f ? force + carDragForce(car, nullptr) : force;
}

// The strength uses the square of the body's speed, while the direction opposes the motion of each
// wheel's own contact point, so a spinning car is slowed in its turn too.
void carSurfaceDrag(carCAR_DATA* car, float, int32_t, carCONTACT* wheelContacts, carFORCES* out) {
  const carTIRE_PARAMS* tp = carGetTireParams(car->type);
  const float speed2 = len2(car->body.velocity);
  const carPHYS_WORLD* world = carGetPhysWorld();
  for (int32_t i = 0; i < car->wheelCount; i++) {
    const carCONTACT& c = wheelContacts[i];
    if (!c.inContact) continue;
    const r3dV p = c.rb.pointB;
    r3dV u;
    rbPointVelocity(&car->body, &p, &u);
    normalize(u);
    float depth = 0.0f;
    const int32_t water = carSFXGetWheelWater(car, i, nullptr, nullptr, nullptr, nullptr, &depth);
    const float r = car->wheels[i].radius;
    float coeff = 0.0f;
    // A depth value of a full radius or more counts as no water, and the wheel then drags only on
    // surface kind 3.
    if (!water || depth >= r) {
      if (!world->surfaceKind || world->surfaceKind(&c.hit) != 3) continue;
      coeff = tp->coeffDeepSand;
    } else {
      // Drag shrinks as the depth value grows. With r = 0.4 and depth = 0.1, h is 0.3 and the
      // coefficient is (0.3 - 0.12) / 0.24, or 75 percent. Above 0.9 r it is full, below 0.3 r
      // zero.
      const float h = r - depth;
      if (h > 0.9f * r) coeff = tp->coeffWater;
      else if (h >= 0.3f * r) coeff = 0.6f * r < EPS ? 0.0f : tp->coeffWater * (h - 0.3f * r) / (0.6f * r);
    }
    carAddForce(out, p, mul(u, -(coeff * speed2)));
  }
}

// ---- drive, brake and grip ---------------------------------------------------------

int32_t carDriveForces(carCAR_DATA* car, float dt, int32_t count, carCONTACT* wheelContacts, carFORCES* out) {
  // Cleared for all wheels first, because the early returns below would otherwise leave the last
  // step's forces in place.
  for (int32_t i = 0; i < CAR_MAX_WHEELS; i++) car->wheels[i].driveForce = V(0, 0, 0);
  const float gr = carTyreGrip(car, 1);
  const float speed = len(car->body.velocity);
  int32_t brake = carHeld(car, carCTL_BRAKE);
  // Gear 0 drives forwards. Pressing against the current gear brakes while the car is faster than
  // 2 and changes gear once it is slower. The change comes before carEngineForce, so the new gear
  // drives in the same step.
  if (!brake) {
    if (car->gear == 0 && carHeld(car, carCTL_BACK)) {
      if (speed > kShiftSpeed) brake = 1;
      else car->gear = -1;
    } else if (car->gear == -1 && carHeld(car, carCTL_FORW)) {
      if (speed > kShiftSpeed) brake = 1;
      else car->gear = 0;
    }
  }
  car->brake = brake;
  float restriction = 0.0f;
  const float d = clampAbs(carEngineForce(car, &restriction), 20.0f * gr);
  const float f = d * car->body.mass;
  // Added before the returns, so sand and water slow the car while braking or coasting as well.
  carSurfaceDrag(car, dt, count, wheelContacts, out);
  if (brake) return 1;
  if (std::fabs(f) < 0.001f) return 0;
  const r3dV up = V(0, 1, 0);
  for (int32_t i = 2; i <= 3; i++) {
    const carCONTACT& c = wheelContacts[i];
    if (!c.inContact || carAngleDeg(up, c.rb.normal) > kDriveSlope) continue;
    r3dV s;
    carSpringForceTotal(car, dt, &s, count, wheelContacts);
    carTYRE_FRAME frame;
    carBuildTyreFrame(car, &c, 0.0f, &frame);
    const r3dV& t = frame.longitudinal;
    // Each rear wheel carries half the drive whether or not the other touches, so one wheel in the
    // air halves the push.
    r3dV drive = mul(t, f / 2.0f);
    // The part of the horizontal spring force along the tyre. It is negative when the suspension
    // pushes the car back, as on a climb. Where the tyre axis also rises more than 10 degrees,
    // that push is made up for, up to half the restriction per wheel: with h = -300 and a
    // restriction of 400, 200 is added.
    const float h = t.x * s.x + t.z * s.z;
    if (carAngleDeg(up, t) < 80.0f && h < 0.0f) {
      const float half = restriction / 2.0f;
      const float m = half > 0.0f ? (std::fabs(h) < half ? std::fabs(h) : half) : half;
      drive = add(drive, mul(t, m));
    }
    car->wheels[i].driveForce = drive;
    carAddForce(out, frame.point, drive);
  }
  return 0;
}

void carSelectTyres(carCAR_DATA* car, float dt, int32_t* tyreCount, carTYRE_FRAME* frames, carFORCES* out,
                    int32_t count, carCONTACT* wheelContacts, int32_t* brake) {
  const int32_t b = carDriveForces(car, dt, count, wheelContacts, out);
  if (brake) *brake = b;
  int32_t wheels[2];
  const int32_t k = chooseWheels(car, count, wheelContacts, wheels);
  for (int32_t j = 0; j < k; j++) {
    const int32_t i = wheels[j];
    // Wheels 0 and 1 are the front pair and the only ones that steer.
    carBuildTyreFrame(car, &wheelContacts[i], i <= 1 ? car->steerAngle : 0.0f, &frames[j]);
    frames[j].wheel = i;
    if (!b) continue;
    r3dV v;
    rbPointVelocity(&car->body, &frames[j].point, &v);
    if (len(v) < EPS) continue;
    // While braking, the constrained axis becomes the direction in which the contact point slides
    // along the ground, so the same solver that stops sideways slip now stops the car. A point at
    // rest keeps its normal lateral axis.
    r3dV slide = sub(v, mul(frames[j].normal, dot(v, frames[j].normal)));
    if (normalize(slide)) frames[j].lateral = slide;
  }
  *tyreCount = k;
}

int32_t carTyreForces(carCAR_DATA* car, float dt, carFORCES* out, int32_t count, carCONTACT* wheelContacts) {
  carTYRE_FRAME frames[2];
  int32_t k = 0;
  // Has to run first: it appends drive and surface drag to `out`, and the right side below is
  // built from the forces already in that list.
  carSelectTyres(car, dt, &k, frames, out, count, wheelContacts, nullptr);
  if (k < 1 || k > 2) return 0;
  RigidBody& body = car->body;
  rbUpdateWorldInvInertia(&body);
  float a[2][2] = {{0, 0}, {0, 0}}, b[2] = {0, 0};
  for (int32_t i = 0; i < k; i++) {
    const carTYRE_FRAME& fi = frames[i];
    for (int32_t j = 0; j < k; j++) {
      const carTYRE_FRAME& fj = frames[j];
      r3dV turn;
      const r3dV arm = cross(fj.lever, fj.lateral);
      rbM3MulVec(&body.worldInvInertia, &arm, &turn);
      // The acceleration at contact i along its lateral axis caused by a unit force at contact j:
      // the straight part through the mass plus the part through the turn. This coupling is why
      // two wheels have to be solved together.
      a[i][j] = dot(fj.lateral, fi.lateral) * body.invMass + dot(cross(turn, fi.lever), fi.lateral);
    }
    r3dV acc;
    rbPointAccel(&body, &fi.point, &fi.lateral, out->count, out->points, out->forces, &acc);
    // The acceleration that would cancel what the listed forces already do to this point sideways.
    b[i] = -dot(acc, fi.lateral);
  }
  const int32_t drifting = carIsDrifting(car);
  for (int32_t i = 0; i < k; i++) {
    const int32_t rear = frames[i].wheel == 2 || frames[i].wheel == 3;
    const float g = carTyreGrip(car, rear);
    // Grip limits the correction to 10 times its value at the rear or when drifting and to 5 times
    // at a front wheel otherwise, so past that the tyre lets go.
    b[i] = clampAbs(b[i], (drifting || rear ? 10.0f : 5.0f) * g);
    r3dV v;
    rbPointVelocity(&body, &frames[i].point, &v);
    const float lv = dot(v, frames[i].lateral);
    if (std::fabs(lv) > kSlideLimit) {
      // Slip that already exists is removed within one step if grip allows. A slip of 0.2 with dt
      // = 0.01 asks for 20, which a grip of 1 cuts to 10. With no time step the full limit is used
      // in place of a division by zero.
      const float most = 10.0f * g;
      b[i] -= dt > 0.0f ? clampAbs(lv / dt, most) : (lv > 0.0f ? most : -most);
    }
  }
  float lambda[2];
  if (!solve(k, a, b, lambda)) return 0;
  for (int32_t i = 0; i < k; i++) carAddForce(out, frames[i].point, mul(frames[i].lateral, lambda[i]));
  return 1;
}
