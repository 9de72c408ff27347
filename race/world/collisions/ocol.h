// World-object collisions and the per-face helpers the world shares. Cars,
// stones and the level's inhabitants touch each other through a handful of
// spheres per object: eight classes and ten pairs in a fixed table; each
// frame the objects near a viewport camera form candidate pairs, and the
// first touching sphere pair runs the pair's response. A class module lends
// its part at its install (ocolSetClass): its sphere function and what the
// responses need of its objects; a class that lent nothing gives no spheres.
// The surface kind of a collision hit, the water-only height query over the
// per-map face cache, texture binding by name prefix, per-face normals and
// the per-camera drawn test are here too.
// Depends on the engine (scene objects, collision and line of sight, render
// objects), the game manager (cameras, players, flags) and the cars (their
// spheres, bodies, push-outs and timers).
// Errors: registrations answer 0 (and a failed table leaves the map without
// world collisions); queries answer 0 for none.
// Ownership: fixed module tables, no heap at run time; the face cache is the
// module's from a map's start to its end.
// Threads: main thread only; water queries must not nest.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "game/gm_texts.h"

struct carCOLL_SPHERE;
struct cdtRESULT;
struct modOBJECT;
struct objINSTANCE;
struct OFL;
struct RigidBody;
struct scnINSTANCE;
struct scnSCENE;
struct txmTEXTURE;

constexpr int32_t OCOL_CHAT_RACE = 1;  // chat kind of race events
constexpr int32_t OCOL_DOG_HEAD_SPHERE = 4;

// ---- class ids of the world --------------------------------------------------

constexpr uint32_t WORLD_CLASS_STONE = 'STON';
constexpr uint32_t WORLD_CLASS_PEOPLE = 'PEOP';
constexpr uint32_t WORLD_CLASS_CRAB = 'CRAB';
constexpr uint32_t WORLD_CLASS_SPIDER = 'SPDR';
constexpr uint32_t WORLD_CLASS_ROADCAR = 'RDCR';
constexpr uint32_t WORLD_CLASS_DOG = 'DOG$';
constexpr uint32_t WORLD_CLASS_GUARD = 'GUAM';

// ---- the registry ------------------------------------------------------------

constexpr int32_t OCOL_MAX_CLASSES = 10;
constexpr int32_t OCOL_MAX_PAIRS = 20;
constexpr int32_t OCOL_MAX_OBJECTS = 100;
constexpr int32_t OCOL_MAX_CANDIDATES = 256;
constexpr int32_t OCOL_MAX_SPHERES = 20;
constexpr float OCOL_NEAR_CAMERA = 10.0f;  // objects closer to a camera take part
constexpr float OCOL_PAIR_REACH = 2.5f;    // centres farther apart never touch
constexpr float OCOL_DEMO_SCALE = 1.1f;    // radius sums in a demo race

// (object, out count, out spheres of at most OCOL_MAX_SPHERES); 0 spheres:
// the object takes no part this frame.
using ocolSPHEREFN = void (*)(scnINSTANCE* object, int32_t* count, carCOLL_SPHERE* spheres);
// 0 skips the pair this frame.
using ocolPRECHECKFN = int32_t (*)(scnINSTANCE* a, scnINSTANCE* b);
// (A, B, A's sphere index, B's, A's sphere, B's, contact point, normal from
// B's sphere to A's).
using ocolRESPONSEFN = int32_t (*)(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                                   const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);

// What a class lends the collisions; any entry may be null.
struct ocolCLASSHOOKS {
  ocolSPHEREFN spheres;
  // Stones: the rigid body the push-outs move, its hit flag (the knock
  // sound plays on its next step), and the notice that a push-out left a
  // non-finite state which was undone (the stone sleeps, logs once).
  RigidBody* (*body)(scnINSTANCE* object);
  void (*setHit)(scnINSTANCE* object);
  void (*bodyRestored)(scnINSTANCE* object);
  // People: knocked down by the car (1 when it was); spiders: squashed;
  // road cars: push the car away from the centre of their touching sphere.
  int32_t (*knockDown)(scnINSTANCE* object, scnINSTANCE* car, const r3dV* point);
  void (*squash)(scnINSTANCE* object);
  void (*pushCar)(scnINSTANCE* object, scnINSTANCE* car, const r3dV* centre);
  // Dogs: 1 for a network client's replica (which posts no race texts).
  int32_t (*isReplica)(scnINSTANCE* object);
  // Stones in a network race: a car's contact with the stone after its
  // push-out, the push it gave at the contact point; ownCar 0 for a car
  // another machine drives. The class notes or reports it (its replication).
  void (*netContact)(scnINSTANCE* object, scnINSTANCE* car, int32_t ownCar, const r3dV* point, const r3dV* push);
};

// A class module's part, put in at its install (before the map's
// GMP_INIT): 1, or 0 for a class id not in the table. Null hooks take the
// part back.
int32_t ocolSetClass(uint32_t classId, const ocolCLASSHOOKS* hooks);
const ocolCLASSHOOKS* ocolGetClass(uint32_t classId);  // null when not in the table
// The table's own response of a pair replaced (null: the table's again); 1,
// or 0 for a pair not in the table.
int32_t ocolSetResponse(uint32_t classA, uint32_t classB, ocolRESPONSEFN response);

// Registers the eight classes and ten pairs in table order and collects the
// objects; 0 (everything reset) when a registration fails.
int32_t ocolInit();
// ocolInit over a given scene (the game's is gmGetScene()).
int32_t ocolInitScene(scnSCENE* scene);
int32_t ocolReset();
// 1, or 0 without a function or with the table full.
int32_t ocolRegisterClass(uint32_t classId, ocolSPHEREFN spheres);
// 1, or 0 without a response, with the table full or a class not registered.
int32_t ocolRegisterPair(uint32_t classA, uint32_t classB, ocolPRECHECKFN precheck, ocolRESPONSEFN response);
// The objects of registered classes in scene order: their count, or -1 when
// more than OCOL_MAX_OBJECTS exist (the first ones are kept).
int32_t ocolCollectObjects();
// An object on its way out (still in the scene): the list rebuilt without it.
int32_t ocolOnInstanceGone(scnINSTANCE* object);
// The frame's pass (car 0's GM_FRAME_TICK2 while it races): 1.
int32_t ocolProcessFrame(float frameTime);
// Puts the collisions, the face cache, the surface kinds and the water
// query into the game's world table (the program's installer).
void ocolInstall();

// The centre contact the responses push out: normal unit (c1 - c2), the
// midpoint (c1 and (1, 0, 0) when the centres meet).
void ocolMakeCentreContact(const r3dV* c1, const r3dV* c2, r3dV* point, r3dV* normal);

// ---- surface kinds and per-face helpers --------------------------------------

constexpr int32_t OBJ_FACE_CACHE_OBJECTS = 200;
constexpr int32_t OBJ_FACE_CACHE_FACES = 5000;
constexpr uint32_t OBJ_STATE_SURFACE7 = 0x2;  // render-object state: every hit is kind 7
constexpr float OBJ_WATER_RISE = 10.000001f;  // the water query starts this far above the point
constexpr float OBJ_WATER_REACH = 20.0f;      // and runs this far down

// The cache and this map's material flags (the level model's surface
// shaders) at a map's start; 0 when the cache cannot be made.
int32_t objFaceCacheCreate();
// The face cache over a given scene (the game's is gmGetScene()).
int32_t objFaceCacheCreateIn(scnSCENE* scene);
void objFaceCacheFree();
// A level's material flags: the first argument of each 'MSHD' shader of
// code OBJ_SURFACE_SHADER, by its ID (the faces' tag); the count read.
constexpr uint32_t OBJ_SURFACE_SHADER = 'SURF';
constexpr int32_t OBJ_MAX_MATERIALS = 256;
int32_t objReadMaterialFlags(modOBJECT* level);
void objSetMaterialFlags(uint32_t material, uint32_t flags);
void objClearMaterialFlags();
// The kind (0..9, 0 none) of a material flags word: the first set bit of the
// table decides.
int32_t objSurfaceKindOfFlags(uint32_t materialFlags);
// Of several materials: the smallest non-zero kind.
int32_t objSurfaceKindOfMaterials(const uint32_t* flags, int32_t count);
// The kind of a collision result (0 for no face hit).
int32_t objGetSurfaceKind(const cdtRESULT* hit);
// The water surface over or under a point (waterOnly must be 1): 1 when
// found, with the normal, the surface height and the depth (point height
// minus surface height).
int32_t objWaterHeight(const r3dV* point, float reach, int32_t waterOnly, r3dV* normal, float* surface,
                       float* depth);
// 1 when the point lies more than 1e-6 below the water surface.
int32_t objIsUnderWater(const r3dV* point, float* depth);
int32_t objBindTextureByPrefix(scnINSTANCE* object, const char* prefix, txmTEXTURE* texture);
void objCalcListedFaceNormals(scnSCENE* scene, OFL* list);
// The renderer keeps one drawn bit per object (set when any camera drew it).
int32_t objIsVisibleToAnyCamera(const objINSTANCE* object);

// The water objects the water query sees, until the water manager lends its
// own (it puts them in and takes them out the same way).
constexpr int32_t OBJ_WATER_MAX = 64;
int32_t objWaterAdd(objINSTANCE* water);  // 1, or 0 when full or null
void objWaterRemove(objINSTANCE* water);
void objWaterClear();
