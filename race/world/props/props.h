// The world's loose props: the 'STON' objects (stones, buckets, kettles,
// balloons, bottles, shells, cylinders), each a rigid body of spheres that
// cars knock about, asleep when still, frozen when no camera sees it.
// Depends on the game manager (class table, cameras, settings), the cars'
// prop shapes and impulse limits, the world-object collisions (which it lends
// its spheres and body) and the character light (race/world/inhab).
// Errors: handlers answer 1/0 as the message table says; state calls answer
// 0 for an object that is no stone.
// Ownership: each stone's record hangs on its scene object and goes with it.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"

struct cdtRESULT;
struct gmpADDRESS;
struct scnINSTANCE;

// ---- stones --------------------------------------------------------------------
// 'STON' objects are the level's loose props (stones, buckets, kettles,
// balloons, bottles, shells, cylinders): each a rigid body of spheres that
// cars knock about, asleep when still, frozen when no camera sees it. Its
// kind and body come from the object's script keys below; the shapes of
// the named kinds are the cars' prop-shape tuning sections.

constexpr int32_t STONE_KINDS = 8;        // kinds 1..8
constexpr int32_t STONE_MAX_SPHERES = 6;  // spheres of one stone
#define STONE_RECOLOR_TAG "_RECOLOR"      // in an object's name: its texture is recoloured
#define STONE_SECTION_GEOM "Geom"         // keys "type", "shiftCenterMassOY"
#define STONE_KEY_TYPE "type"
#define STONE_KEY_SHIFT "shiftCenterMassOY"
#define STONE_SECTION_PARAMS "Params"  // keys "mass", "coeffHookNorm", "coeffFrict"
#define STONE_KEY_MASS "mass"
#define STONE_KEY_HOOK "coeffHookNorm"
#define STONE_KEY_FRICT "coeffFrict"
#define STONE_SECTION_FORCES "ExtForces"  // key "fWindBlow"
#define STONE_KEY_WIND "fWindBlow"
constexpr float STONE_DRAW_DIST = 20.0f;      // horizontal, from the camera
constexpr float STONE_DRAW_DIST_HIGH = 1.5f;  // times, at Video/RenderQual 2
constexpr float STONE_START_DELAY = 5.0f;     // the class-wide counter before any stone steps

// The recolouring of a kind: the prefix of the base textures replaced and
// the texture that replaces them; null for a kind that is not recoloured.
const char* stoneRecolorPrefix(int32_t kind);
const char* stoneRecolorTexture(int32_t kind);

// The handler of the class (WORLD_CLASS_STONE); stoneInstall gives it to
// the game's class table and lends the collisions its spheres and body
// (before the start-up, the program's gmInstallProgramClasses).
int32_t stoneHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
void stoneInstall();

// The collision spheres of a stone object in the world (at most
// STONE_MAX_SPHERES); count 0 for an object that is not a set-up stone.
void stoneGetSpheres(scnINSTANCE* stone, int32_t* count, BSPHERE* spheres);
constexpr int32_t STONE_STATE_SIZE = 13;
// The 13-float state: position, orientation quaternion (w, x, y, z),
// momentum, angular momentum. Setting it normalises the quaternion, derives
// the velocities and places the object. 0 for an object that is no stone.
int32_t stoneGetState(scnINSTANCE* stone, float state[13]);
int32_t stoneSetState(scnINSTANCE* stone, const float state[13]);
// The rest timers to 0 (awake) or asleep.
void stoneWake(scnINSTANCE* stone);
void stoneSleep(scnINSTANCE* stone);
// 1 with the last contact with the level, when there is one.
int32_t stoneGetContact(scnINSTANCE* stone, cdtRESULT* out);
// A push of a collision response: the momentum change at a world point; it
// ends a sleep, and the next step plays the knock.
void stoneApplyImpulse(scnINSTANCE* stone, const r3dV* point, const r3dV* impulse);
