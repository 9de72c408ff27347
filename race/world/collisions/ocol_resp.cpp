// The responses of the world-object collision pairs: push-outs of cars,
// stones and obstacles through the cars' contact push-out, the knocks,
// squashes and pushes of the inhabitants and a stone's network contact
// through what their classes lent, bonuses, sound requests and race texts;
// and the table that names them.
// Depends on the cars (bodies, push-outs, timers), the game (modes, players,
// the interface table) and the race (whether a car's texts show).
#include <cmath>
#include <initializer_list>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "game/gm_messages.h"
#include "game/gm_nettable.h"
#include "game/gm_tables.h"
#include "game/level/gm_level.h"
#include "game/objects/gm_objects.h"
#include "math/dynamics/r3ddyn.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "race/race.h"
#include "race/world/collisions/ocol_local.h"

using namespace r3dval;

// ---- internal functions ----------------------------------------------------

namespace {

const ocolCLASSHOOKS& hooksOf(uint32_t classId) {
  // Static, so the reference returned stays valid; its entries are all null, so callers need only
  // test the hook they use.
  static const ocolCLASSHOOKS none{};
  const ocolCLASSHOOKS* h = ocolGetClass(classId);
  return h ? *h : none;
}

// Returned by reference, so callers both test and restart it. The responses read a timer as the
// time since the last event of its kind and set it to 0 when they act.
float& timer(carCAR_DATA* car, int32_t which) { return car->worldContactTimers[which]; }

// The bonus of a hit: boost, a knock, and the hit's flag.
void bonus(carCAR_DATA* car, int32_t heavy) {
  carAddBoost(car, OCOL_BONUS);
  car->boost.knockCount++;
  if (heavy) car->heavyHit = 1;
  else car->lightHit = 1;
}

void requestSound(carCAR_DATA* car, int32_t which) { car->world.crashRequest[which] = 1; }

// Builds one contact from two centres, with both bodies touching at the same point and the normal
// running from b's side to a's. b may be null for an obstacle that cannot move.
carCONTACT centreContact(RigidBody* a, RigidBody* b, const r3dV& c1, const r3dV& c2) {
  carCONTACT c{};
  c.rb.a = a;
  c.rb.b = b;
  ocolMakeCentreContact(&c1, &c2, &c.rb.pointA, &c.rb.normal);
  c.rb.pointB = c.rb.pointA;
  c.inContact = 1;
  return c;
}

// The car pushed one-sided out of an immovable obstacle at the point.
void pushFromPoint(carCAR_DATA* car, const r3dV* point) {
  carCONTACT c = centreContact(&car->body, nullptr, car->body.position, *point);
  carPushOutContacts(1, &c, 0);
}

// Linear plus rotational kinetic energy, as half of momentum times velocity; it needs velocities
// that match the momenta.
float energy(const RigidBody* b) {
  return 0.5f * (dot(b->momentum, b->velocity) + dot(b->angularMomentum, b->angularVelocity));
}

bool finite(const RigidBody* b) {
  const r3dV v[] = {b->position, b->momentum, b->angularMomentum, b->velocity, b->angularVelocity};
  for (const r3dV& x : v)
    if (!std::isfinite(x.x) || !std::isfinite(x.y) || !std::isfinite(x.z)) return false;
  return true;
}

void scaleMomenta(RigidBody* b, float s) {
  b->momentum = mul(b->momentum, s);
  b->angularMomentum = mul(b->angularMomentum, s);
  rbIntegrate(b, 0.0f);
}

// A push-out with a stone never adds energy: when the bodies' kinetic
// energy rose their momenta are scaled back to the energy before, and a
// state gone non-finite is undone (the stone's class is told).
void pushOutWithStone(carCONTACT* c, scnINSTANCE* stoneA, scnINSTANCE* stoneB) {
  // Full copies of both bodies, for the energy before and for the way back. Both pointers must be
  // set; the callers return earlier when a stone has no body.
  const RigidBody a0 = *c->rb.a, b0 = *c->rb.b;
  const float before = energy(&a0) + energy(&b0);
  carPushOutContacts(1, c, 1);
  // Comes before the energy test, because comparisons with NaN are false and a broken state would
  // pass it unnoticed.
  if (!finite(c->rb.a) || !finite(c->rb.b)) {
    *c->rb.a = a0;
    *c->rb.b = b0;
    for (scnINSTANCE* s : {stoneA, stoneB})
      if (s && hooksOf(WORLD_CLASS_STONE).bodyRestored) hooksOf(WORLD_CLASS_STONE).bodyRestored(s);
    return;
  }
  const float after = energy(c->rb.a) + energy(c->rb.b);
  if (after > before && after > 0.0f) {
    // Energy grows with the square of the momentum, hence the root: 50 before and 200 after give
    // 0.5, and half the momenta carry a quarter of the energy, 50 again. With no energy before,
    // both bodies are stopped.
    const float s = std::sqrt(before > 0.0f ? before / after : 0.0f);
    scaleMomenta(c->rb.a, s);
    scaleMomenta(c->rb.b, s);
  }
}

RigidBody* stoneBody(scnINSTANCE* stone) {
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_STONE);
  return h.body ? h.body(stone) : nullptr;
}

void stoneHit(scnINSTANCE* stone) {
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_STONE);
  if (h.setHit) h.setHit(stone);
}

// A stone's contact in a network race goes to the stone class, which notes
// it on the host or reports the client's own car's push.
void stoneContactNet(scnINSTANCE* carObject, const carCAR_DATA* car, scnINSTANCE* stone, const r3dV& point,
                     const r3dV& push) {
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_STONE);
  if (h.netContact) h.netContact(stone, carObject, car->kind != carKIND_REMOTE ? 1 : 0, &point, &push);
}

// The car's common part of touching an inhabitant: contact time, path.
void touched(carCAR_DATA* car) {
  carMarkContact(car);
  carAILeaveFollowedPath(car);
}

// Pre-checks of the table.
int32_t neitherGhost(scnINSTANCE* a, scnINSTANCE* b) {
  const carCAR_DATA* ca = carOf(a);
  const carCAR_DATA* cb = carOf(b);
  return ca && cb && ca->kind != carKIND_GHOST && cb->kind != carKIND_GHOST ? 1 : 0;
}
int32_t alwaysPasses(scnINSTANCE*, scnINSTANCE*) { return 1; }
int32_t carCollides(scnINSTANCE* car, scnINSTANCE*) {
  const carCAR_DATA* c = carOf(car);
  return c && !c->world.noCollision ? 1 : 0;
}

// The row order is shared with the framework, which registers by it and indexes its response
// overrides by it. In pairs with a car the car is class A, which is why the responses take it from
// a. A null pre-check lets the pair through to the sphere test.
const ocolTABLEPAIR kPairs[OCOL_TABLE_PAIRS] = {
    {CAR_CLASS_ID, CAR_CLASS_ID, neitherGhost, ocolCarCarResponse},
    {CAR_CLASS_ID, WORLD_CLASS_STONE, alwaysPasses, ocolCarStoneResponse},
    {WORLD_CLASS_STONE, WORLD_CLASS_STONE, nullptr, ocolStoneStoneResponse},
    {CAR_CLASS_ID, WORLD_CLASS_PEOPLE, carCollides, ocolCarPeopleResponse},
    {CAR_CLASS_ID, WORLD_CLASS_GUARD, nullptr, ocolCarGuardResponse},
    {CAR_CLASS_ID, WORLD_CLASS_CRAB, nullptr, ocolCarCrabResponse},
    {CAR_CLASS_ID, WORLD_CLASS_SPIDER, nullptr, ocolCarSpiderResponse},
    {CAR_CLASS_ID, WORLD_CLASS_ROADCAR, nullptr, ocolCarRoadCarResponse},
    {WORLD_CLASS_STONE, WORLD_CLASS_ROADCAR, nullptr, ocolStoneRoadCarResponse},
    {CAR_CLASS_ID, WORLD_CLASS_DOG, nullptr, ocolCarDogResponse},
};

}  // namespace

// ---- public functions ------------------------------------------------------

const ocolTABLEPAIR* _ocolTablePairs() { return kPairs; }

int32_t ocolCarCarResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t, const carCOLL_SPHERE*,
                           const carCOLL_SPHERE*, const r3dV*, const r3dV*) {
  carCAR_DATA* first = carOf(a);
  carCAR_DATA* second = carOf(b);
  if (!first || !second) return 0;
  // In a network race at level 0 this contact does nothing: no sound, no timer, no push.
  if (gmIsNetRace() && gmNet().gmRaceNet_GetBpsLevel() == 0) return 0;
  bool fresh = false;
  // Both timers must have run past 2 seconds: 3.0 and 1.0 is not a new contact, since one of the
  // cars had its last one too recently.
  if (timer(first, CAR_WT_CAR_CONTACT) > OCOL_NEW_CONTACT &&
      timer(second, CAR_WT_CAR_CONTACT) > OCOL_NEW_CONTACT) {
    // The zero also tells _ocolArmImpact, which runs right after this response, that the contact
    // is new.
    timer(first, CAR_WT_CAR_CONTACT) = timer(second, CAR_WT_CAR_CONTACT) = 0.0f;
    fresh = true;
  }
  requestSound(first, CAR_SOUND_CAR_CRASH);
  requestSound(second, CAR_SOUND_CAR_CRASH);
  // Cars without collision still request the crash sound, but are neither marked as touched nor
  // pushed.
  if (first->world.noCollision || second->world.noCollision) return 1;
  touched(first);
  touched(second);
  // Copies, so that the lift below tilts only the contact normal and moves neither body.
  r3dV c1 = first->body.position, c2 = second->body.position;
  scnINSTANCE* player = gmGetPlayerInst(0);
  if (fresh && player && (a == player || b == player)) {
    // The faster car's partner is lifted, so that a ram tips the rammed car.
    const float u = std::hypot(first->body.velocity.x, first->body.velocity.z);
    const float v = std::hypot(second->body.velocity.x, second->body.velocity.z);
    // Speeds 12 and 10 pass 12 > 11 and lift the second car; 10.5 and 10 pass neither test, and
    // then the player's partner is lifted. A raised c2 tilts the normal so that the second car is
    // pushed upward.
    if (u > OCOL_FASTER * v) c2.y += OCOL_CENTRE_RAISE;
    else if (v > OCOL_FASTER * u) c1.y += OCOL_CENTRE_RAISE;
    else if (a == player) c2.y += OCOL_CENTRE_RAISE;
    else c1.y += OCOL_CENTRE_RAISE;
  }
  carCAR_DATA* light = nullptr;
  if ((first->type == carTYPE_HUMMER) != (second->type == carTYPE_HUMMER))
    light = first->type == carTYPE_HUMMER ? first : second;
  if (light) carSetMassProperties(light, OCOL_TYPE2_MASS);
  // Kept from before the push-out, since the network impulse is sent as the difference it made.
  const r3dV lin1 = first->body.momentum, ang1 = first->body.angularMomentum;
  const r3dV lin2 = second->body.momentum, ang2 = second->body.angularMomentum;
  carCONTACT c = centreContact(&first->body, &second->body, c1, c2);
  carPushOutContacts(1, &c, 1);
  if (light) carSetMassProperties(light, OCOL_TYPE2_MASS);
  // A message goes out only when exactly one of the two cars is remote; two remote cars or two
  // local ones send nothing.
  if (gmIsNetRace()) {
    // The local car tells a remote car's owner what the contact did to it.
    if (second->kind == carKIND_REMOTE && first->kind != carKIND_REMOTE) {
      const r3dV dl = sub(second->body.momentum, lin2), da = sub(second->body.angularMomentum, ang2);
      gmNet().carNetSendImpulse(a, second, &dl, &da);
    } else if (first->kind == carKIND_REMOTE && second->kind != carKIND_REMOTE) {
      const r3dV dl = sub(first->body.momentum, lin1), da = sub(first->body.angularMomentum, ang1);
      gmNet().carNetSendImpulse(b, first, &dl, &da);
    }
  }
  return 1;
}

void _ocolArmImpact(scnINSTANCE* a, scnINSTANCE* b) {
  carCAR_DATA* ca = carOf(a);
  carCAR_DATA* cb = carOf(b);
  if (!ca || !cb) return;
  // ocolCarCarResponse sets both timers to 0 on a new contact; a timer already running means an
  // older one, which opens no second window.
  if (timer(ca, CAR_WT_CAR_CONTACT) > 1e-6f || timer(cb, CAR_WT_CAR_CONTACT) > 1e-6f) return;
  scnINSTANCE* player = gmGetPlayerInst(0);
  if (a == player) carOpenHitWindow(cb, OCOL_HIT_WINDOW);
  else if (b == player) carOpenHitWindow(ca, OCOL_HIT_WINDOW);
}

int32_t ocolCarStoneResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t, const carCOLL_SPHERE*,
                             const carCOLL_SPHERE*, const r3dV*, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  RigidBody* stone = stoneBody(b);
  if (!car) return 0;
  carMarkContact(car);
  if (car->kind == carKIND_PLAYER) carAILeaveFollowedPath(car);
  stoneHit(b);
  // Without a body the hit is still noted, but there is nothing to push.
  if (!stone) return 1;
  r3dV c2 = stone->position;
  if (carIsLocalPlayer(car)) {
    r3dV jitter;
    r3dVRandomUnit(&jitter);
    // The offset moves only the centre used for the contact, by 0.01 in a random direction; the
    // stone itself stays put.
    c2 = add(c2, mul(jitter, OCOL_STONE_JITTER));
    // Both must hold: more than 0.3 seconds since the last stone bonus and a speed above 7 km/h,
    // so resting against a stone earns nothing.
    if (timer(car, CAR_WT_STONE_BONUS) > OCOL_STONE_BONUS_TIME &&
        len(car->body.velocity) > OCOL_STONE_BONUS_SPEED) {
      bonus(car, 0);
      timer(car, CAR_WT_STONE_BONUS) = 0.0f;
    }
  }
  const bool light = car->type == carTYPE_HUMMER;
  if (light) carSetMassProperties(car, OCOL_TYPE2_MASS);
  const r3dV before = stone->momentum;
  carCONTACT c = centreContact(&car->body, stone, car->body.position, c2);
  // Null on the car's side: only the stone is told of an undone state.
  pushOutWithStone(&c, nullptr, b);
  if (light) carSetMassProperties(car, OCOL_TYPE2_MASS);
  if (gmIsNetRace()) stoneContactNet(a, car, b, c.rb.pointA, sub(stone->momentum, before));
  return 1;
}

int32_t ocolStoneStoneResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t, const carCOLL_SPHERE*,
                               const carCOLL_SPHERE*, const r3dV*, const r3dV*) {
  stoneHit(a);
  stoneHit(b);
  RigidBody* ba = stoneBody(a);
  RigidBody* bb = stoneBody(b);
  if (!ba || !bb) return 1;
  carCONTACT c = centreContact(ba, bb, ba->position, bb->position);
  pushOutWithStone(&c, a, b);
  return 1;
}

int32_t ocolCarPeopleResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t, const carCOLL_SPHERE*,
                              const carCOLL_SPHERE*, const r3dV* point, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  if (!car) return 0;
  if (carGetSpeed(a, nullptr) > OCOL_PEOPLE_SOUND_KMH) requestSound(car, CAR_SOUND_OBJECT_HIT);
  touched(car);
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_PEOPLE);
  int32_t knocked = 0;
  // The body's speed in m/s times 3.6 is km/h, so a person can fall from just above 4.17 m/s. The
  // hook decides whether it was a knock-down; without the hook no bonus can follow.
  if (len(car->body.velocity) * 3.6f > OCOL_PEOPLE_KNOCK_KMH && h.knockDown) knocked = h.knockDown(b, a, point);
  if (knocked && carIsLocalPlayer(car) && timer(car, CAR_WT_PEOPLE_BONUS) > OCOL_BONUS_TIME) {
    bonus(car, 1);
    timer(car, CAR_WT_PEOPLE_BONUS) = 0.0f;
  }
  // The push-out comes last, so the speed tests above use the car's speed before it.
  pushFromPoint(car, point);
  return 1;
}

int32_t ocolCarGuardResponse(scnINSTANCE* a, scnINSTANCE*, int32_t, int32_t, const carCOLL_SPHERE*,
                             const carCOLL_SPHERE*, const r3dV* point, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  if (!car) return 0;
  // A guard has no knock-down: above 10 km/h the touch itself earns the bonus. It shares its timer
  // with people, so hitting one right after the other pays once.
  if (carGetSpeed(a, nullptr) > OCOL_PEOPLE_SOUND_KMH) {
    requestSound(car, CAR_SOUND_OBJECT_HIT);
    if (carIsLocalPlayer(car) && timer(car, CAR_WT_PEOPLE_BONUS) > OCOL_BONUS_TIME) {
      bonus(car, 1);
      timer(car, CAR_WT_PEOPLE_BONUS) = 0.0f;
    }
  }
  touched(car);
  pushFromPoint(car, point);
  return 1;
}

int32_t ocolCarCrabResponse(scnINSTANCE* a, scnINSTANCE*, int32_t, int32_t, const carCOLL_SPHERE*,
                            const carCOLL_SPHERE*, const r3dV* point, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  // The pair has no pre-check, so a car without collision is turned away here, after the spheres
  // have already been found touching.
  if (!car || car->world.noCollision) return 0;
  touched(car);
  pushFromPoint(car, point);
  return 1;
}

int32_t ocolCarSpiderResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t, const carCOLL_SPHERE*,
                              const carCOLL_SPHERE*, const r3dV* point, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  if (!car || car->world.noCollision) return 0;
  touched(car);
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_SPIDER);
  if (h.squash) h.squash(b);
  pushFromPoint(car, point);
  return 1;
}

int32_t ocolCarRoadCarResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t, const carCOLL_SPHERE*,
                               const carCOLL_SPHERE* sb, const r3dV*, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  if (!car || car->world.noCollision) return 0;
  requestSound(car, CAR_SOUND_OBJECT_HIT);
  carAILeaveFollowedPath(car);
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_ROADCAR);
  const r3dV centre = V(sb->x, sb->y, sb->z);
  // The class does the whole push; without its hook this response does not move the car.
  if (h.pushCar) h.pushCar(b, a, &centre);
  return 1;
}

int32_t ocolStoneRoadCarResponse(scnINSTANCE* a, scnINSTANCE*, int32_t, int32_t, const carCOLL_SPHERE*,
                                 const carCOLL_SPHERE*, const r3dV*, const r3dV* normal) {
  stoneHit(a);
  RigidBody* body = stoneBody(a);
  if (!body) return 1;
  rbCONTACT c{};
  c.a = body;
  c.pointA = row(a->placement, 3);
  c.pointB = c.pointA;
  c.normal = *normal;
  // Mass times a unit normal changes the speed by 1 along the normal whatever the stone weighs.
  // The contact names no second body, so the road car gets no push back.
  const r3dV impulse = mul(*normal, body->mass);
  rbApplyImpulseAt(&c, &impulse);
  return 1;
}

int32_t ocolCarDogResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t, int32_t j, const carCOLL_SPHERE*,
                           const carCOLL_SPHERE* sb, const r3dV* point, const r3dV*) {
  carCAR_DATA* car = carOf(a);
  if (!car || car->world.noCollision) return 0;
  const ocolCLASSHOOKS& h = hooksOf(WORLD_CLASS_DOG);
  // Sound, hit flag and bonus need more than 15 km/h; the push further down happens at any speed.
  if (carGetSpeed(a, nullptr) > OCOL_DOG_KMH) {
    requestSound(car, CAR_SOUND_OBJECT_HIT);
    if (h.setHit) h.setHit(b);
    if (carIsLocalPlayer(car) && timer(car, CAR_WT_DOG_BONUS) > OCOL_BONUS_TIME) {
      bonus(car, 1);
      timer(car, CAR_WT_DOG_BONUS) = 0.0f;
    }
  }
  touched(car);
  const r3dV centre = V(sb->x, sb->y, sb->z);
  carApplyPushImpulse(car, &centre, OCOL_DOG_PUSH, OCOL_DOG_LIFT);
  // j is the dog's sphere, since the car is class A. The pair test stops at its first touching
  // spheres, so the head counts only when it is that first one.
  if (j == OCOL_DOG_HEAD_SPHERE && timer(car, CAR_WT_DOG_MESSAGE) > OCOL_DOG_MESSAGE_TIME) {
    if (gmIsCarMsgShown(a, 1, 1) && !(h.isReplica && h.isReplica(b)))
      gmUI().chatPost(OCOL_CHAT_RACE, OCOL_TEXT_DOG, a->name, 0);
    // The timer restarts even when the text was held back.
    timer(car, CAR_WT_DOG_MESSAGE) = 0.0f;
  }
  pushFromPoint(car, point);
  return 1;
}
