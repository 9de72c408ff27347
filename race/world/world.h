// The world of a race: what lives on a race map besides the cars and the
// referee. The checkpoint arrows 'A_CP' 0: the blinking tint of the
// checkpoints' level objects, a camera-facing arrow above each viewport
// player's next checkpoint, and the checkpoint and countdown sounds; the
// inhabitants' shared machinery (inhab.h); the world-object collisions and
// the per-face helpers (ocol.h); the character light of moving objects; the
// loose props 'STON' with their rigid bodies.
// Depends on the game manager (system addresses, cameras, players, sound
// channels, curves), the race table (the players' next checkpoints), the
// cars' prop shapes and impulse limits, and the engine (level tree,
// textures, world polygons, collision and sight queries, light maps).
// Errors: handlers answer 1/0 as the message table says; missing textures
// are logged and fail the application start of the address.
// Ownership: the module keeps its textures, channel nodes and channels; the
// level objects it tints belong to the scene.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "game/gm_messages.h"  // the arrows' address and messages
#include "race/race.h"
#include "race/world/inhab.h"
#include "race/world/ocol.h"

struct cdtRESULT;
struct gmpADDRESS;
struct r3dSpline;
struct scnINSTANCE;

// ---- checkpoint arrows -----------------------------------------------------

// What the arrows ask for in the data: the tuning section of store 3 with
// its keys (hundredths), the sound-channel nodes of the game database and
// the textures of the three arrow frames ("%d": 1..3), one set above every
// checkpoint but the start line, one above the start line (checkpoint 0).
#define ACP_SECTION "anim_cp"
#define ACP_KEY_SIZE "Size"
#define ACP_KEY_SHIFT "Shift"
#define ACP_KEY_MIN_DIST "MinDist"
#define ACP_KEY_MAX_DIST "MaxDist"
#define ACP_KEY_BLINK_DELTA "BlinkDelta"
#define ACP_CHANNEL_CHECKPOINT "Checkpoint"
#define ACP_CHANNEL_PRESTART "Prestart"
#define ACP_TEXTURE_COMMON "cp_ar_2_f%d"
#define ACP_TEXTURE_CUSTOM "cp_ar_3_f%d"
constexpr int32_t ACP_FRAMES = 3;
constexpr int32_t ACP_CHECKPOINT_STATES = 5;  // passed, missed, countdown, reset, wrong way

// The mini-map's question: the alpha of a checkpoint for a local player,
// so that the map blinks the same checkpoint in the same rhythm.
struct acpARROW_QUERY {
  int32_t checkpoint;
  int32_t player;  // local player index
  uint8_t alpha;   // the answer; 0: the player is not in the race
};

// The handler of 'A_CP' 0.
int32_t acpHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// The countdown of the scene scripts: the countdown state of the checkpoint
// channel and, in a single race, the championship and the demo, the
// pre-start sound. 1.
int32_t acpStartCountdownSound();
// The tint alpha of a checkpoint for a player whose next checkpoint is next:
// 50, and for the next one a triangle wave 50..250 of period 0.8 s.
uint8_t acpGetAlpha(int32_t checkpoint, int32_t next);
// Gives 'A_CP' its handler and the scene scripts the countdown sound;
// before the start-up (the program's gmInstallProgramClasses).
void acpInstall();

// ---- character light ---------------------------------------------------------
// A moving object takes its brightness from the level's light map under it:
// a sample every period, mapped through the curve "light_feat" (light-map
// value 0..255 to brightness 0..255), faded toward at a rate and written as
// an opaque grey into the object's render tree. The user setting
// Video/VIDEO_CharLight 0 stops every update (a missing key counts as on).

#define CHARLIGHT_CURVE "light_feat"
#define CHARLIGHT_SECTION "Video"
#define CHARLIGHT_KEY "VIDEO_CharLight"
constexpr int32_t CHARLIGHT_MODE_HIT = 0;     // the caller's collision result
constexpr int32_t CHARLIGHT_MODE_SPHERE = 1;  // a sphere of radius 2 at the object
constexpr int32_t CHARLIGHT_MODE_RAY = 2;     // a ray 2 long straight down

struct CharLight {
  float target;     // light level to reach, 0..1
  float current;    // light level shown, 0..1
  float timer;      // seconds until the next sample
  float fadeRate;   // change of the current level a second
  float tolerance;  // no fading while current and target differ by no more
  float period;     // seconds between samples; 0 or less: every update
  r3dSpline* curve;
  int32_t mode;  // CHARLIGHT_MODE_*
};

// Defaults (levels 1, fade 1 a second, tolerance 0.1, every update), the
// curve "light_feat" when loaded; a mode outside 0..2 becomes 0.
void charLightInit(CharLight* light, int32_t mode);
// The curve only when one is given.
void charLightSetup(CharLight* light, float fadeRate, float tolerance, float period, r3dSpline* curve);
// One update of the object's colour; hit is the caller's contact (mode 0).
// A dt of 0 or less samples at once and shows the target without fading.
void charLightUpdate(CharLight* light, scnINSTANCE* object, const cdtRESULT* hit, float dt);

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
