// Particles: the emitter class ("$$$Particles$$$"), whose addresses keep a
// fixed pool of particles with a free and a live list, emit and age them each
// frame, move with attached modifiers and randomise new particles through
// initialisers; and the particle renderer, which collects the visible
// particles of every emitter during a view and draws them at its end as
// camera-facing quads, far to near.
// Depends on core/messages (the addresses, the frame step), engine/rend (the
// view hooks, material and screen-polygon slot), engine/txm (the default
// texture), engine/scn (followed objects) and math (camera, splines, random).
// Errors: calls answer 0 or null; a broken live list is logged and the pool
// rebuilt; a full pool stops emission for that step; capacities from caller
// data are capped (PART_MAX_CAPACITY) and too many extra bytes refused.
// Ownership: an emitter belongs to its address and is freed with it, together
// with its pool, modifiers, initialisers and owner block; the caller keeps
// descriptors, textures, splines and cameras it passes in.
// Threads: main thread only; the class id and the renderer state are
// process-wide.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

struct txmTEXTURE;
struct scnINSTANCE;
struct partEMITTER;
struct partPARTICLE;
struct partMODIFIER;

// ---- Types -----------------------------------------------------------------

constexpr uint32_t PART_CLASS = 'PART';
constexpr int32_t PART_PRIORITY = 81;
constexpr const char* PART_CLASS_NAME = "$$$Particles$$$";

constexpr int32_t PART_MAX_VISIBLE = 10000;  // particles collected per view
constexpr int32_t PART_MAX_MODIFIERS = 10;   // of each list
constexpr int32_t PART_MIN_CAPACITY = 3;
constexpr int32_t PART_MAX_CAPACITY = 16384;  // caller rates and lifetimes are capped here
constexpr int32_t PART_MAX_EXTRA = 4096;      // owner bytes per particle; more is refused

// Emitter flags.
constexpr uint32_t PART_HIDDEN = 0x1;     // not drawn until the next step
constexpr uint32_t PART_KEEP = 0x2;       // stays alive with nothing left to do
constexpr uint32_t PART_SUBSTEP = 0x4;    // position moves in sub-steps toward the second position
constexpr uint32_t PART_ADDITIVE = 0x10;  // colour premultiplied by alpha, additive blend

// Emitter draw flags.
constexpr uint32_t PART_DRAW_RAMP = 0x80;          // half sizes from the depth ramp
constexpr uint32_t PART_DRAW_NO_FADE = 0x200;      // alpha does not fade with age
constexpr uint32_t PART_DRAW_UNSUPPORTED = 0x400;  // nothing is drawn in the view
constexpr uint32_t PART_DRAW_FRONT_END = 0x1000;   // particles drawn through the front-end path

// Particle flags.
constexpr uint32_t PARTP_FRONT_END = 0x2;
constexpr uint32_t PARTP_BEHIND = 0x4;    // behind the camera in this view
constexpr uint32_t PARTP_COMPLETE = 0x8;  // a complete template: no initialisers, life not reset

// Remaining life of free particles and of those the update callback killed.
constexpr float PART_LIFE_FREE = -1.0f;
constexpr float PART_LIFE_KILLED = -2000000.0f;

// Modifier and initialiser kinds.
constexpr int32_t PART_MOD_FOLLOW = 0;
constexpr int32_t PART_INIT_LIFE = 5;
constexpr int32_t PART_INIT_VELOCITY = 10;
constexpr int32_t PART_INIT_SIZE = 11;

// Callback codes.
constexpr int32_t PART_CB_CREATE = 0;    // arg: the user data
constexpr int32_t PART_CB_ATTACHED = 1;  // emitter
constexpr int32_t PART_CB_STEP = 2;      // emitter, step time (modifiers)
constexpr int32_t PART_CB_FREE = 4;
constexpr int32_t PART_CB_SET = 6;  // initialisers: arg the new values

// A callback code with what its argument points at, read back through read().
template <typename T>
struct partCODE {
  int32_t code;
  constexpr operator int32_t() const { return code; }
  T* read(void* arg) const { return static_cast<T*>(arg); }
};
// Code 5 is each role's own event, and a record has one role: a modifier
// hears that a scene object went (an answer 0 ends the emitter), an
// initialiser sets up a new particle.
constexpr partCODE<scnINSTANCE> PART_CB_OBJECT_GONE{5};
constexpr partCODE<partPARTICLE> PART_CB_NEW_PARTICLE{5};

constexpr uint32_t PART_MODP_OWNS_DATA = 0x1000000;  // the callback frees its data block on PART_CB_FREE
constexpr uint32_t PART_MODP_END_WITH_OBJECT = 0x1;  // follow: the emitter ends with its object

// A modifier or initialiser answers 0 to refuse creation or, for
// PART_CB_OBJECT_GONE, to end the emitter.
using partMODCB = int32_t (*)(int32_t code, partMODIFIER* self, partEMITTER* emitter, void* arg, float t);
using partDRAWCB = void (*)(partEMITTER* emitter, partPARTICLE* particle, float* halfWidth, float* halfHeight,
                            uint32_t* color);
using partPREDRAWCB = void (*)(r3dCamera* camera, partPARTICLE* particle);
using partEMITCB = int (*)(partEMITTER* emitter, float t);  // 1, or 0 when a slot was missing
// 0 kills the particle; the step time may be changed for this particle's own use.
using partUPDATECB = int (*)(partEMITTER* emitter, partPARTICLE* particle, float* t);

struct partMODIFIER {
  int32_t kind;
  partMODCB callback;
  uint32_t parameter;  // PART_MODP_* and the kind's own bits
  void* data;
};

// The owner's extra bytes begin at `user` and run on past the record's end.
struct partPARTICLE {
  uint32_t flags;  // PARTP_*
  float lifetime;  // seconds
  float life;      // remaining; below 0 dead (PART_LIFE_FREE, PART_LIFE_KILLED)
  r3dV position;
  r3dV velocity;
  float alpha;             // 0..255
  float red, green, blue;  // 0..255
  float widthScale, heightScale;
  float angle;  // degrees
  partEMITTER* emitter;
  int32_t texture;  // -1 the emitter's texture, anything else the default one
  int32_t prev, next;
  float viewX, viewY, depth;  // view-plane point and camera depth in the current view
  uint32_t user;
};

// The owner fills the fields marked D in a descriptor; partCreateEmitter
// copies it and sets the rest.
struct partEMITTER {
  uint32_t flags;      // D. PART_HIDDEN ...
  uint32_t drawFlags;  // D. PART_DRAW_*
  float rate;          // D. particles per second
  float emissionTime;  // D. seconds of emission after start
  int32_t capacity;
  uint32_t recordSize;         // bytes per particle
  txmTEXTURE* texture;         // D. null: the default texture
  r3dV position;               // D.
  r3dV secondPosition;         // at the end of the last step; the target of sub-stepped moves
  r3dM matrix;                 // orientation; identity at start
  float alpha;                 // D. at birth, 0..255
  float red, green, blue;      // D. at birth, 0..255
  float halfWidth[2];          // D. near, far: the size numerator, or the clamp range of the ramp
  float halfHeight[2];         // D.
  float rampDepth[2];          // D. near and far camera depth of the size ramp
  float depthBias;             // D. added to the depth for sorting and drawing
  r3dSpline* colorSplines[3];  // D. red, green, blue over age, all or none
  partDRAWCB drawCB;           // D.
  partPREDRAWCB preDrawCB;     // D.
  partEMITCB emitCB;           // D. null: the standard emitter
  int32_t modifierCount;
  int32_t initCount;
  partMODIFIER* modifiers[PART_MAX_MODIFIERS];
  partMODIFIER* inits[PART_MAX_MODIFIERS];
  partUPDATECB updateCB;  // D. required
  uint32_t classId, number;
  int32_t cameraFilter;  // D. -1 every view, else the viewport number of the one view
  float viewScale;       // viewport width / 640 of the current view
  float viewScaleY;      // viewport height / 480
  float widthSlope, widthIntercept;
  float heightSlope, heightIntercept;
  float emissionLeft;          // seconds
  float remainder;             // fractional particle carried to the next step
  int32_t liveCount;           // updated in the last step
  int32_t emitted;             // in the last step
  int32_t freeHead, liveHead;  // -1 none
  int32_t stepTail;            // newest live particle before this step's emission
  int32_t liveTail;
  uint8_t* particles;  // capacity x recordSize bytes
  void* ownerBlock;    // the owner's, freed (vekFree) with the emitter
};

// ---- Emitter class ---------------------------------------------------------

int partInitClass(uint32_t classId, int32_t priority);
// Handler of the class's addresses.
int32_t partProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The frame broadcasts the handler answers with 0 and nothing done (the
// timer, the second tick, the camera's change), stated to the framework.
constexpr int32_t PART_QUIET_COUNT = 3;
extern const uint32_t PART_QUIET[PART_QUIET_COUNT];

// Null when the class is not registered, the pool cannot be had or `extra`
// exceeds PART_MAX_EXTRA. `lifetime` sizes the pool.
partEMITTER* partCreateEmitter(const partEMITTER* descriptor, float lifetime, int32_t extra);
void partKillAll();
void partEndEmitter(partEMITTER* emitter);

// The particle of slot i (0 .. capacity - 1), else null.
partPARTICLE* partGetParticle(partEMITTER* emitter, int32_t i);
// Kills every particle of the emitter and rebuilds the lists.
void partKillParticles(partEMITTER* emitter);

// ---- Modifiers and initialisers --------------------------------------------
// Records come from partCreateModifier / partCreateInit (null when the
// callback refuses code 0). Adding hands the record to the emitter: one that
// is not added (a record of that kind is attached, or ten are) is freed at
// once and the answer is 0; else the answer is the callback's to code 1.

partMODIFIER* partCreateModifier(partEMITTER* emitter, int32_t kind, partMODCB callback, uint32_t parameter,
                                 void* user);
partMODIFIER* partCreateInit(partEMITTER* emitter, int32_t kind, partMODCB callback, uint32_t parameter,
                             void* user);
int partAddModifier(partEMITTER* emitter, partMODIFIER* modifier);
int partAddInit(partEMITTER* emitter, partMODIFIER* init);

// Follow a scene object (user data: the scnINSTANCE).
int32_t partModFollowProc(int32_t code, partMODIFIER* self, partEMITTER* emitter, void* arg, float t);
// 1 when the initialiser was made and attached.
int partCreateInitLife(partEMITTER* emitter, float base, float spread);
int partCreateInitVelocity(partEMITTER* emitter, const r3dV* direction, float spread);
int partCreateInitSize(partEMITTER* emitter, float widthBase, float widthSpread, float heightBase,
                       float heightSpread);
// 1 when an initialiser of that kind is attached (and was given the values).
int partSetInitLife(partEMITTER* emitter, float base, float spread);
int partSetInitSize(partEMITTER* emitter, float widthBase, float widthSpread, float heightBase,
                    float heightSpread);

// ---- Emission and steps --------------------------------------------------------

int partEmit(partEMITTER* emitter, const partPARTICLE* particle);  // 0 when no slot is free
int partStdEmitter(partEMITTER* emitter, float t);
int partStep(partEMITTER* emitter, float t);  // 1 while the emitter has work

// ---- Renderer ------------------------------------------------------------------
// partRendInit installs the view hooks into the front end; partRendTerm
// removes them.

int partRendInit();
void partRendTerm();
txmTEXTURE* partRendGetDefaultTexture();
void partRendBeginView(r3dCamera* camera);
void partRendEndView();
void partRendEmitter(r3dCamera* camera, partEMITTER* emitter);
int32_t partRendGetCount();  // particles collected in the open view
