// The walker controller and its collision-aware move: control inputs turned
// into speeds in the body's own frame, ground following, falling, landing,
// jumps with a wind-up, turning and pitch; then a vertical and a horizontal
// sweep of a probe through the scene.
// Depends on the math helpers and the engine's collision detection.
#include "race/world/inhab/inhab.h"

#include <cmath>

#include "engine/cdt/cdt.h"
#include "engine/scn/scn.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- internal functions ----------------------------------------------------

namespace {

// Inputs and speeds smaller than this count as zero; the move also shaves it off a shrunken probe
// radius.
constexpr float kTiny = 1e-6f;
constexpr float kAirborneAbove = 1.15f;  // of the hover height: off the ground
// Between this and kAirborneAbove lies a band where the walker counts as grounded but cannot start
// a jump: with a hover height of 1.0, a distance of 1.10 still follows the ground, yet only one
// below 1.05 lets a jump begin.
constexpr float kJumpBelow = 1.05f;      // of the hover height: near enough to jump
constexpr float kHoverReach = 1.01f;     // flying: the ground holds the body up
constexpr float kRunningJump2 = 0.09f;   // squared horizontal speed that skips the wind-up
constexpr float kAirInput = 0.01f;       // forward input that steers a jump
constexpr float kWindowTime = 0.4f;      // seconds the jump direction may still be chosen
constexpr float kFlyMinSpeed = 0.00001f;

// One axis: up to the target by the acceleration, down to it by the
// deceleration (both with their signs).
float approachSpeed(float v, float target, float accel, float decel, float dt) {
  // The rate is picked by direction along the axis, not by speeding up or slowing down: from 0
  // toward -2 the speed moves by decel, from -2 back to 0 by accel. So decel has to be negative.
  // With v 0, target 2, accel 4 and dt 0.1 the result is 0.4; fmin and fmax stop either move at
  // the target.
  if (v <= target) v = std::fmin(v + accel * dt, target);
  if (v > target + kTiny) v = std::fmax(v + decel * dt, target);
  return v;
}

// Zero counts as positive, but the callers have already checked that the input reaches kAirInput.
float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// A heading of +z gives +x. The result has unit length only while the heading is level and of unit
// length, which turn() maintains.
r3dV rightOf(const r3dV& heading) { return cross(V(0, 1, 0), heading); }

// Forward and sideways speeds (body frame) toward the controls' targets.
void integrate(walkSTATE* s, const walkPARAMS* p, const walkCONTROLS* c, float dt, float* vf, float* vs) {
  const float run = c->run ? 1.0f : 0.0f;
  // The sign flips here: with a positive sideTarget, a positive side input aims at a negative
  // speed along rightOf().
  float target = std::fabs(c->side) >= kTiny ? -(c->side * p->sideTarget) : 0.0f;
  float accel = p->sideAccel;
  if (run != 0.0f) {
    target *= p->sideRunTarget;
    accel *= p->sideRunAccel;
  }
  *vs = approachSpeed(*vs, target, accel, p->sideDecel, dt);
  const float horizRun = c->run ? p->jumpHorizRun : 1.0f;
  // Forward speed has three regimes: on the ground it approaches a target, inside the jump window
  // the first clear input sets it outright, and otherwise in the air the input only nudges it
  // within a limit.
  if (!(s->flags & WALK_AIRBORNE)) {
    target = 0.0f;
    // Both branches scale by the input's magnitude, so backTarget itself has to carry the minus
    // sign for a backward move.
    if (c->forward > kTiny) target = std::fabs(c->forward) * p->fwdTarget;
    else if (c->forward < -kTiny) target = std::fabs(c->forward) * p->backTarget;
    accel = p->fwdAccel;
    if (c->run) {
      target *= p->fwdRunTarget;
      accel *= p->fwdRunAccel;
    }
    *vf = approachSpeed(*vf, target, accel, p->fwdDecel, dt);
  } else if (s->flags & WALK_JUMP_WINDOW) {
    if (std::fabs(c->forward) >= kAirInput) {
      *vf = sign(c->forward) * p->jumpHorizSpeed * horizRun;
      // Choosing a direction closes the window, so later input in the same jump goes through the
      // air control below.
      s->flags &= ~WALK_JUMP_WINDOW;
    } else if (s->airTime > kWindowTime) {
      s->flags &= ~WALK_JUMP_WINDOW;
    }
  } else if (std::fabs(c->forward) >= kAirInput) {
    // The clamp also applies to speed brought into the air: leaving a ledge at 5 with a limit of
    // 3, a forward input cuts it to 3.
    const float limit = p->jumpHorizSpeed * horizRun;
    *vf = std::fmax(-limit, std::fmin(limit, *vf + c->forward * p->airControl));
  }
  // The event follows the resulting speed, not the input: pressing forward while still sliding
  // backward reports WALK_EV_BACKWARD.
  if (std::fabs(c->forward) > kTiny) {
    // A forward input with no speed yet is not a backward move.
    if (*vf > kTiny) s->events |= WALK_EV_FORWARD;
    else if (*vf < -kTiny) s->events |= WALK_EV_BACKWARD;
  }
  if (c->run) s->events |= WALK_EV_RUN;
}

// Ground following, falling, landing and the jump (normal mode).
void vertical(walkSTATE* s, const walkPARAMS* p, const walkCONTROLS* c, const walkGROUND* ground, float dt,
              walkACCEPTFN accept, intptr_t user, float* vf, float* vv) {
  // The ground record must not be null here, although walkGroundDistance accepts null, because its
  // flags are read directly.
  const float dist = walkGroundDistance(ground);
  const bool noGround = !(ground->flags & VIS_HIT) || dist >= WALK_NO_GROUND;
  // The last term keeps a rising body airborne near the ground. Without it the step after take-off
  // would still find the ground within reach and zero the jump speed.
  const bool airborne =
      noGround || p->hoverHeight * kAirborneAbove < dist || ((s->flags & WALK_AIRBORNE) && *vv > 0.0f);
  if (airborne) {
    s->flags |= WALK_AIRBORNE;
    s->groundSpeed = 0.0f;
    *vv -= p->gravity * (c->jump ? p->jumpGravity : 1.0f) * dt;
    s->airTime += dt;
    const float gap = dist - p->hoverHeight;
    // Landing is decided ahead of contact, when the coming fall would cover the remaining gap.
    // With a gap of 0.2, a speed of -3 and dt 0.1 the fall is 0.3, so the body lands and
    // groundSpeed becomes -2, exactly enough to close the gap. Without ground, dist is only a
    // placeholder and is not tested.
    if (!noGround && *vv < 0.0f && gap < dt * std::fabs(*vv)) {
      s->flags &= ~WALK_AIRBORNE;
      *vv = 0.0f;
      s->groundSpeed = dt > 0.0f ? std::fmin(-gap / dt, -kTiny) : -kTiny;
    }
  } else if (!accept || accept(s, ground, user)) {
    *vv = 0.0f;
    s->flags &= ~WALK_AIRBORNE;
    // This speed would restore the hover height in one step: hover 1.0, distance 0.9 and dt 0.05
    // give 2.0 upward. The clamp spreads larger corrections over several steps. walkStep leaves
    // groundSpeed beside the velocity and does not add it in. If accept refuses the ground, this
    // block is skipped and the vertical speed and airborne flag stay as they were.
    const float g = dt > 0.0f ? (p->hoverHeight - dist) / dt : 0.0f;
    s->groundSpeed = std::fmax(-p->maxGroundSpeed, std::fmin(p->maxGroundSpeed, g));
  }
  if (c->jump) {
    // WALK_JUMP_HELD allows one jump per press. It is also set when no jump could start, so
    // holding the button through a fall does not jump on landing.
    if (!(s->flags & (WALK_AIRBORNE | WALK_JUMP_HELD | WALK_WINDUP)) && dist < p->hoverHeight * kJumpBelow) {
      s->windupTime = 0.0f;
      s->flags |= WALK_WINDUP;
      s->events |= WALK_EV_JUMP;
      // The velocity is still the previous step's, since walkStep writes the new one after this
      // call. Above a speed of 0.3 the wind-up starts already full and the take-off below happens
      // in this same step.
      const float h2 = s->velocity.x * s->velocity.x + s->velocity.z * s->velocity.z;
      if (h2 > kRunningJump2) s->windupTime = p->windupTime;
    }
    s->flags |= WALK_JUMP_HELD;
  } else {
    s->flags &= ~WALK_JUMP_HELD;
  }
  // A started wind-up runs to its end even if the button is released. It comes after the ground
  // branch, which zeroes the vertical speed and would otherwise wipe out jumpSpeed.
  if (s->flags & WALK_WINDUP) {
    s->windupTime += dt;
    if (s->windupTime >= p->windupTime) {
      s->groundSpeed = 0.0f;
      s->flags = (s->flags & ~WALK_WINDUP) | WALK_AIRBORNE;
      *vv = p->jumpSpeed;
      if (std::fabs(c->forward) >= kAirInput) {
        *vf = sign(c->forward) * p->jumpHorizSpeed * (c->run ? p->jumpHorizRun : 1.0f);
      } else {
        // integrate() measures the jump window with airTime, so the count restarts as the window
        // opens.
        s->airTime = 0.0f;
        s->flags |= WALK_JUMP_WINDOW;
      }
    }
  }
}

void turn(walkSTATE* s, const walkPARAMS* p, const walkCONTROLS* c, float dt) {
  if (std::fabs(c->turn) >= kTiny) {
    r3dM rot;
    r3dMSetRotY(&rot, dt * p->turnRate * c->turn);
    r3dV h = xformDir(s->heading, rot);
    // walkStep reads speeds as dot products with the heading, so it must stay level and of unit
    // length; flattening and normalising each time stops rounding from building up.
    h.y = 0.0f;
    if (!normalize(h)) h = V(0, 0, 1);
    s->heading = h;
    s->turnSpeed = p->turnRate * c->turn;
  } else {
    s->turnSpeed = 0.0f;
  }
  // The sign of the input picks the limit and its size only the rate, so a gentle input heads for
  // the same limit more slowly.
  const float limit = c->pitch >= 0.0f ? p->pitchUp : p->pitchDown;
  s->pitch = mathApproach(s->pitch, limit, std::fabs(c->pitch) * p->pitchRate, dt);
}

// Flying: the forward speed split along the pitch, gravity on a level
// flight and the hover over the ground.
void integrateFlying(walkSTATE* s, const walkPARAMS* p, const walkGROUND* ground, float dt, float vf, float vs) {
  float horiz = 0.0f, vv = s->velocity.y;
  // With forward speed, the pitch dictates the climb and replaces the old vertical speed: 2 at 30
  // degrees gives 1.73 along the heading and 1.0 up. Without it, the old vertical speed carries
  // on.
  if (std::fabs(vf) > kFlyMinSpeed) {
    horiz = vf * std::cos(s->pitch * DEG2RAD);
    vv = vf * std::sin(s->pitch * DEG2RAD);
  }
  // Gravity acts only when there is no vertical speed, so the sink does not accelerate: with
  // gravity 10 and dt 0.02 it settles at -0.2.
  if (std::fabs(vv) < kTiny) vv -= p->gravity * dt;
  const float dist = walkGroundDistance(ground);
  if ((ground->flags & VIS_HIT) && p->hoverHeight * kHoverReach > dist && vv <= 0.0f && dt > 0.0f)
    vv = std::fmin((p->hoverHeight - dist) / dt, p->maxGroundSpeed);
  const r3dV right = rightOf(s->heading);
  s->velocity = add(add(mul(s->heading, horiz), mul(right, vs)), V(0, vv, 0));
  // The next flying step starts from this copy, so changes made to velocity between steps do not
  // carry over.
  s->heldVelocity = s->velocity;
}

}  // namespace

// ---- public functions ------------------------------------------------------

float walkGroundDistance(const walkGROUND* ground) {
  return ground && (ground->flags & VIS_HIT) ? ground->dist : WALK_NO_GROUND;
}

// Pitch is left out: the rows are right, up, level heading and position, so the body stays
// upright.
void walkGetMatrix(const walkSTATE* state, r3dM* out) {
  r3dV z = state->heading;
  z.y = 0.0f;
  if (!normalize(z)) z = V(0, 0, 1);
  *out = identity();
  setRow(*out, 0, rightOf(z));
  setRow(*out, 1, V(0, 1, 0));
  setRow(*out, 2, z);
  setRow(*out, 3, state->position);
}

void walkStep(walkSTATE* state, const walkPARAMS* params, const walkCONTROLS* controls, const walkGROUND* ground,
              void*, float dt, walkACCEPTFN accept, intptr_t user) {
  state->events = 0;
  // Taken before the turn, so this step's velocity is rebuilt on the same axes it was split on.
  // The turn comes last in normal mode, and the next step splits the unchanged world velocity
  // along the new heading; flying turns first instead.
  const r3dV right = rightOf(state->heading);
  if (params->flying) {
    state->velocity = state->heldVelocity;
    turn(state, params, controls, dt);
    const r3dV r = rightOf(state->heading);
    float vf = dot(state->velocity, state->heading), vs = dot(state->velocity, r);
    integrate(state, params, controls, dt, &vf, &vs);
    integrateFlying(state, params, ground, dt, vf, vs);
    return;
  }
  float vf = dot(state->velocity, state->heading), vs = dot(state->velocity, right), vv = state->velocity.y;
  integrate(state, params, controls, dt, &vf, &vs);
  vertical(state, params, controls, ground, dt, accept, user, &vf, &vv);
  state->velocity = add(add(mul(state->heading, vf), mul(right, vs)), V(0, vv, 0));
  turn(state, params, controls, dt);
}

int32_t walkMoveWithCollision(scnSCENE* scene, r3dV* position, const r3dV* target, const walkCOLLIDE* config,
                              int32_t* verticalOut, uint32_t* flagsOut, intptr_t user) {
  const walkCOLLIDE& cfg = *config;
  auto makeQuery = [&](const walkPROBE& probe, bool verticalPhase) {
    cdtQUERY q{};
    q.scene = scene;
    q.radius = probe.radius;
    q.flags = CDT_TEST_STILL | cfg.extraFlags;
    if (cfg.flags & WALKC_QUERY1) q.flags |= 0x1;
    if (cfg.flags & WALKC_CAPSULE) {
      // A capsule is pushed out only along the axes its phase moves, so the vertical phase cannot
      // shift it sideways nor the horizontal one lift it.
      q.flags |= verticalPhase ? (CDT_CAPSULE | CDT_PUSH_Y) : (CDT_CAPSULE | CDT_PUSH_XZ);
      q.height = probe.capsuleLength;
    }
    if (cfg.flags & WALKC_OBJECTS_ONLY) q.flags |= CDT_STATIC_ONLY;
    return q;
  };
  const bool restrict = !(cfg.flags & WALKC_OBJECTS_ONLY) && (cfg.classMask || cfg.layerMask);
  // The restriction marks the scene's objects for the whole move and is cleared near the end; a
  // return added in between would leave the marks behind. A zero class mask means every class.
  if (restrict) scnQueryOnly(scene, nullptr, cfg.classMask ? cfg.classMask : ~0u, cfg.layerMask);
  const bool two = (cfg.flags & WALKC_TWO_PROBES) != 0;

  // Vertical phase: straight up or down at the position's x and z.
  const walkPROBE& vp = two ? cfg.narrow : cfg.single;
  cdtQUERY q = makeQuery(vp, true);
  cdtRESULT res{};
  // Probes sit heightOffset below the position: at y 1.7 with an offset of 1.2 the probe is at
  // 0.5. The offset is added back to what the sweep reaches.
  const r3dV from = V(position->x, position->y - vp.heightOffset, position->z);
  r3dV reached = V(position->x, target->y - vp.heightOffset, position->z);
  int32_t vHit;
  // A sweep without length is replaced by a test in place; the height then stays the target's even
  // on a hit.
  if (std::fabs(target->y - position->y) < kTiny) {
    q.start = q.end = reached;
    vHit = cdtTest(&q, &res) ? 1 : 0;
  } else {
    q.start = from;
    q.end = reached;
    vHit = cdtTestMove(&q, &reached, &res) ? 1 : 0;
  }
  // When verticalAccept returns 0 the collision is overruled and the target height taken. The
  // height is stored before the horizontal phase, which sweeps at it.
  const r3dV vEnd = V(position->x, reached.y + vp.heightOffset, position->z);
  if (cfg.verticalAccept && !cfg.verticalAccept(position, &vEnd, target, vHit, &res, &q, user))
    position->y = target->y;
  else position->y = vEnd.y;

  // Horizontal phase at the new height.
  int32_t hHit = 0;
  r3dV hEnd = V(target->x, position->y, target->z);
  cdtQUERY hq{};
  cdtRESULT hres{};
  auto sweep = [&](const walkPROBE& probe, float radius, cdtQUERY* query, cdtRESULT* result, r3dV* at) {
    *query = makeQuery(probe, false);
    query->radius = radius;
    query->start = V(position->x, position->y - probe.heightOffset, position->z);
    query->end = V(target->x, position->y - probe.heightOffset, target->z);
    *at = query->end;
    const int32_t hit = cdtTestMove(query, at, result) ? 1 : 0;
    // Undoing the offset puts the end at body height, so the two probes' distances compare
    // horizontally.
    at->y = position->y;
    return hit;
  };
  if (!two) {
    hHit = sweep(cfg.single, cfg.single.radius, &hq, &hres, &hEnd);
  } else {
    float wideRadius = cfg.wide.radius;
    if (!(cfg.flags & WALKC_NO_WIDE_PREPASS)) {
      cdtQUERY pq = makeQuery(cfg.wide, false);
      pq.start = pq.end = V(position->x, position->y - cfg.wide.heightOffset, position->z);
      cdtRESULT pres{};
      const int32_t pHit = cdtTest(&pq, &pres) ? 1 : 0;
      if (cfg.wideNotice) cfg.wideNotice(position, position, target, pHit, &pres, &pq, user);
      if (pHit) {
        const float dx = pres.point.x - position->x, dz = pres.point.z - position->z;
        // A wide probe already touching something at the start shrinks to just short of the
        // contact, never below the narrow one. With radii 0.5 and 0.3, a contact 0.42 away gives
        // about 0.42 and one 0.2 away gives 0.3.
        wideRadius = std::fmax(std::sqrt(dx * dx + dz * dz) - kTiny, cfg.narrow.radius);
      }
    }
    cdtQUERY wq{}, nq{};
    cdtRESULT wres{}, nres{};
    r3dV wEnd, nEnd;
    const int32_t wHit = sweep(cfg.wide, wideRadius, &wq, &wres, &wEnd);
    const int32_t nHit = sweep(cfg.narrow, cfg.narrow.radius, &nq, &nres, &nEnd);
    const float wDist = len2(sub(wEnd, *position)), nDist = len2(sub(nEnd, *position));
    // The shorter sweep wins, with ties going to the wide probe; squared lengths are enough to
    // compare. Query and result are copied together so that horizontalAccept sees a matching pair.
    if (nHit && (!wHit || wDist > nDist)) {
      hHit = nHit;
      hq = nq;
      hres = nres;
      hEnd = nEnd;
    } else {
      hHit = wHit;
      hq = wq;
      hres = wres;
      hEnd = wEnd;
    }
  }
  if (cfg.horizontalAccept && !cfg.horizontalAccept(position, &hEnd, target, hHit, &hres, &hq, user)) {
    position->x = target->x;
    position->z = target->z;
  } else {
    position->x = hEnd.x;
    position->z = hEnd.z;
  }
  if (restrict) scnClearFlagsAllInst(scene, SCNF_NOQUERY);
  if (verticalOut) *verticalOut = vHit;
  // Hits are reported even when an accept callback overruled them, so a set flag does not prove
  // the move was cut short.
  if (flagsOut) *flagsOut = (vHit ? WALKM_VERTICAL : 0u) | (hHit ? WALKM_HORIZONTAL : 0u);
  return vHit || hHit ? 1 : 0;
}
