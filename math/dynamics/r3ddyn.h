// Dynamics on top of the vector library: rigid bodies with an impulse-based
// contact solver, link chains (antennas) with exact length constraints, and
// keyframe tracks read from ".gpf" profile files. Depends on math/r3d.h for
// vectors, matrices, quaternions and root solvers (and the box record of the
// geometry module), on the framework for memory and warnings, and on the
// data I/O library for the track files.
// Errors: results say it (0 or null); a track file is refused whole at its
// first inconsistency; a chain asked for more links than it was made for is
// a warning and a refusal.
// Ownership: bodies, links and states are the caller's; a chain from
// chainCreate goes back with chainDestroy, a track from prfTrackLoad or
// prfTrackLoadMemory with prfTrackFree (the memory load keeps no pointer).
// Threads: bodies and tracks, one thread; a chain, one thread at a time
// (chainForceHook and the chains' frame cache are per thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/framework/vek.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

// ---- Types: rigid bodies ---------------------------------------------------

struct RigidBody {
  float mass;
  float invMass;      // set by the owner (1 / mass)
  float friction;     // kept for the owner; not read here
  float restitution;  // kept for the owner; not read here
  r3dM inertia;       // body inertia tensor, 3 x 3 part, [3][3] = 1
  r3dM invInertia;    // inverse body inertia, set by the owner
  r3dV position;      // centre of mass, world
  r3dQ orientation;
  r3dM worldInvInertia;  // refreshed by rbUpdateWorldInvInertia
  r3dV velocity;
  r3dV angularVelocity;
  r3dV momentum;
  r3dV angularMomentum;
  r3dV force;
  r3dV torque;
};

// A contact; the normal points from B towards A (positive relative normal
// velocity separates). Owners may embed it at the start of larger records.
struct rbCONTACT {
  RigidBody* a;  // required
  RigidBody* b;  // null for the static world
  r3dV pointA;
  r3dV pointB;
  r3dV normal;
};

// ---- Types: link chains ----------------------------------------------------

constexpr uint32_t CHAIN_DRIVEN = 0x1;         // position set by the owner
constexpr uint32_t CHAIN_REST_CHAINED = 0x80;  // on link 0: chained rest frames for bending

struct chainLINK {
  uint32_t flags;
  float stiffness;  // bending
  float damping;    // relative motion
  float reserved0;
  float dragD;
  float reserved1[4];
  float dragC;
  float mass;
  r3dM rest;  // rest orientation relative to the parent link; X is the rest direction
};

struct chainSTATE {
  r3dV position;
  r3dV velocity;
  r3dV force;
  r3dV accel;
  r3dM matrix;
};

// Solver work record for n links.
struct chainWORK {
  int32_t n;
  float* invMass;  // n
  r3dV* link;      // n - 1
  float* lower;    // n - 1
  float* diag;     // n - 1
  float* upper;    // n - 1
  float* rhs;      // n - 1
};

// A chain handle: a cell holding the work record.
struct chainHANDLE {
  chainWORK* work;
};

// Optional force per free link, installed by the owner for one step on the
// thread that steps the chain.
using chainFORCEHOOK = void (*)(int32_t link, int32_t count, const chainLINK* links, r3dV* force);
extern thread_local chainFORCEHOOK chainForceHook;

// ---- Types: keyframe tracks --------------------------------------------------

struct prfKEY {
  float time;
  uint32_t index;  // first value of the key
};

struct ProfileTrack {
  int32_t stopped;  // set: play and seek refuse
  int32_t channels;
  int32_t currentKey;
  int32_t keyCount;
  prfKEY* keys;
  uint32_t reserved;
  int32_t valueCount;
  float* values;
  float currentTime;
  float endTime;
};

// ---- Rigid bodies: body and matrices ---------------------------------------

void rbSetFromMatrix(RigidBody* body, const r3dM* m, const r3dV* offset);
void rbGetMatrix(const RigidBody* body, r3dM* m, const r3dV* offset);
void rbVelocityFromMatrices(const r3dM* m0, const r3dM* m1, float dt, r3dV* velocity, r3dV* angularVelocity);
void rbM3MulVec(const r3dM* m, const r3dV* v, r3dV* out);
void rbM3Mul(const r3dM* a, const r3dM* b, r3dM* out);
void rbGetWorldInertia(const RigidBody* body, r3dM* out);
void rbUpdateWorldInvInertia(RigidBody* body);
// The same results from the orientation's rotation (r3dQToMatrix of
// body->orientation) made by the caller: for an owner that keeps it while
// the orientation stays. rbWorldTensor gives R^T T R of a body tensor T.
void rbGetMatrixRotated(const RigidBody* body, const r3dM* rotation, r3dM* m, const r3dV* offset);
void rbWorldTensor(const r3dM* tensor, const r3dM* rotation, r3dM* out);

// ---- Rigid bodies: forces and motion ---------------------------------------

void rbSumForces(RigidBody* body, const r3dV* points, int32_t count, const r3dV* forces);
void rbIntegrate(RigidBody* body, float dt);
void rbApplyImpulse(RigidBody* body, const r3dV* impulse, const r3dV* angularImpulse);
void rbPointVelocity(const RigidBody* body, const r3dV* p, r3dV* out);
void rbAngularAccel(RigidBody* body, int32_t count, const r3dV* points, const r3dV* forces, r3dV* out);
void rbPointAccel(RigidBody* body, const r3dV* p, const r3dV* dir, int32_t count, const r3dV* points,
                  const r3dV* forces, r3dV* out);
void rbFrameFromDir(const RigidBody* body, const r3dV* torque, r3dV forces[2], r3dV points[2]);

// ---- Rigid bodies: mass properties -----------------------------------------

float rbSphereVolume(float r);
void rbSphereMass(float r, float density, float* mass, r3dM* inertia);
float rbBoxVolume(const BBOX* box);
void rbBoxMass(const BBOX* box, float density, float* mass, r3dM* inertia);
float rbCylVolume(float r, float h);
void rbCylMass(float r, float h, float density, float* mass, r3dM* inertia);
float rbConeVolume(float r, float h);
void rbConeMass(float r, float h, float density, float* mass, r3dM* inertia);

// ---- Rigid bodies: contacts --------------------------------------------------

void rbContactPrepare(rbCONTACT* contact, float dv, r3dV* impulse);
void rbApplyImpulseAt(rbCONTACT* contact, const r3dV* impulse);
// Resolves one contact of body A against a surface that does not move.
void rbSolveContacts(rbCONTACT* contact, float minSeparation, float mu, float e, float t);

// ---- Link chains -------------------------------------------------------------

chainHANDLE* chainCreate(int32_t n);
int chainDestroy(chainHANDLE* handle);
int chainStep(chainHANDLE* handle, int32_t n, const chainLINK* links, const chainSTATE* previous,
              chainSTATE* current, chainSTATE* next, int dragFlag, float dtDerive, float reserved,
              float dtIntegrate);
// chainStep without the link frames of `next`: for an owner that moves the
// new positions further and then calls chainSetMatrices itself.
int chainStepPositions(chainHANDLE* handle, int32_t n, const chainLINK* links, const chainSTATE* previous,
                       chainSTATE* current, chainSTATE* next, int dragFlag, float dtDerive, float dtIntegrate);
void chainSetMatrices(const r3dM* base, int32_t n, const chainLINK* links, chainSTATE* states);
float r3dVAngleStable(const r3dV* a, const r3dV* b);

// ---- Keyframe tracks ---------------------------------------------------------

ProfileTrack* prfTrackLoad(const char* fileName, const char* trackName);
// The same parse from bytes in memory; the bytes are not kept.
ProfileTrack* prfTrackLoadMemory(const void* data, size_t size, const char* trackName);
void prfTrackFree(ProfileTrack* track);
int prfTrackPlay(ProfileTrack* track, int32_t channels, float* out, float dt);
int prfTrackSeek(ProfileTrack* track, float time);
int prfTrackCheckEnd(ProfileTrack* track, int rewind);
// Writes a track of keyCount keys, key k at times[k] with the channels'
// values at values[k * channels], to a temporary name, then renames it over
// fileName; 1, or 0 for a name of 18 or more characters, no keys or a failed
// write.
int prfTrackSave(const char* fileName, const char* trackName, int32_t channels, int32_t keyCount,
                 const float* times, const float* values, float endTime);
