// Internals of the loose props shared by their sources and tests: the stone
// record, its rigid body and the steps of its solver.
#pragma once

#include "race/world/collisions/ocol.h"
#include "race/world/inhab/inhab.h"
#include "race/world/props/props.h"

#include "core/r3dtypes.h"
#include "engine/cdt/cdt.h"
#include "math/dynamics/r3ddyn.h"
#include "race/race_net.h"

struct gmCAMERA;
struct snmCHANNEL;

// ---- stones ----------------------------------------------------------------

struct noiseGEN;

constexpr int32_t STONE_MAX_CONTACTS = 50;
constexpr float STONE_ASLEEP = 2000000.0f;  // rest timers of a sleeping stone

// The rigid body of a stone and its rest state.
struct StoneBody {
  RigidBody rb;  // friction: coeffFrict; restitution: coeffHookNorm
  float shiftCenterMassOY;
  float radius;  // of a kind-1 stone's sphere
  float slowLinear;
  float slowAngular;
  float sinceContact;
  float inContact;
  int32_t hasContact;
  cdtRESULT contact;  // the first contact of the last test
};

// The private record of a stone, hung on its scene object.
struct stoneRECORD {
  int32_t initialised;
  int32_t kind;  // 1..8
  int32_t wind;
  noiseGEN* noise;
  float windPhase;
  r3dV home;
  r3dM saved;  // the placement at GMP_INIT, put back at a restart
  StoneBody body;
  int32_t hit;  // a response pushed it: the next step knocks
  CharLight light;
  int32_t restFlag;     // replication: set when it falls asleep
  int32_t replicated;   // replicated in this network race (from its set-up)
  int32_t replica;      // a network client's copy, moved by the snapshots
  int32_t guardLogged;  // the energy guard has logged for this stone
  scnINSTANCE* object;
  netANIMSTATE net;  // its replication (stone_net.cpp)
};

// One contact of a sphere with the level, as the solver takes it.
struct stoneCONTACT {
  rbCONTACT rb;
  cdtRESULT hit;
};

// The default body parameters of a kind (1..8; other values as kind 1).
struct stoneKIND_PARAMS {
  float mass;
  float shiftCenterMassOY;
  float coeffFrict;
  float coeffHookNorm;
};
stoneKIND_PARAMS _stoneKindParams(int32_t kind);

stoneRECORD* _stoneOf(scnINSTANCE* object);  // null for anything else
int32_t _stoneCreate(scnINSTANCE* object);
void _stoneDestroy(scnINSTANCE* object);
int32_t _stoneSetup(stoneRECORD* stone, gmpADDRESS* self, int32_t reset);
void _stoneTerm(stoneRECORD* stone, gmpADDRESS* self);
int32_t _stoneRender(const gmCAMERA* camera, stoneRECORD* stone);
void _stoneStep(stoneRECORD* stone, float dt);
// The knock channel calls; tests put the sound fake's in.
struct stoneSOUND {
  int32_t (*play)(snmCHANNEL* channel, int32_t state);
  int32_t (*isPlaying)(const snmCHANNEL* channel);
  void (*moveChannels)(scnINSTANCE* object);
};

// The replication (stone_net.cpp): the class's codec registered, a client's
// contact (GM_NET_STONE) taken on the host and applied.
void _stoneNetInstall();
void _stoneNetContact(stoneRECORD* stone, const gmnRECV_REC* message);
// The collisions' hook of a car's contact in a network race: the host notes
// the car among the stone's recent contacts, a client reports its own car's
// push (ocolCLASSHOOKS::netContact).
void _stoneNetCarContact(scnINSTANCE* stone, scnINSTANCE* car, int32_t ownCar, const r3dV* point,
                         const r3dV* push);

// The body (stone_body.cpp).
int32_t _stoneInitBody(stoneRECORD* stone);
void _stoneStepBody(stoneRECORD* stone, float dt);
int32_t _stoneGetSpheres(const stoneRECORD* stone, BSPHERE* spheres);  // the count
void _stoneGetState(const stoneRECORD* stone, float state[STONE_STATE_SIZE]);
void _stoneSetState(stoneRECORD* stone, const float state[STONE_STATE_SIZE]);
using stoneDERIVATIVE = void (*)(stoneRECORD* stone, float h, float out[STONE_STATE_SIZE]);
void _stoneDerivative(stoneRECORD* stone, float h, float out[STONE_STATE_SIZE]);
void _stoneMidpointStep(stoneRECORD* stone, const float in[STONE_STATE_SIZE], float h, float out[STONE_STATE_SIZE],
                        stoneDERIVATIVE derivative);
void _stoneWake(stoneRECORD* stone);
void _stoneSleep(stoneRECORD* stone);
int32_t _stoneAsleep(const stoneRECORD* stone);
// Whether some viewport camera sees the stone (the freeze gate).
int32_t _stoneSeen(const stoneRECORD* stone);
// The contacts of the spheres with the level: tolerance 0 the plain test,
// else the tolerance form; the count (at most max), the first kept as the
// last contact.
int32_t _stoneContacts(stoneRECORD* stone, float tolerance, stoneCONTACT* out, int32_t max);
// Resolves contacts: passes of impulses while any contact approaches; the
// kinetic energy never rises over it and a state that stops being finite is
// undone (the stone then sleeps).
void _stoneResolve(stoneRECORD* stone, stoneCONTACT* contacts, int32_t count, float h);
float _stoneKineticEnergy(const RigidBody* body);
// The energy guard's log line, once per stone.
void _stoneGuardLog(stoneRECORD* stone, const char* what);
// The settle of the set-up: 1 when it was lifted onto the ground.
int32_t _stoneSettle(stoneRECORD* stone);
