// The world of a race: what lives on a race map besides the cars and the
// referee. The checkpoint arrows 'A_CP' 0: the blinking tint of the
// checkpoints' level objects, a camera-facing arrow above each viewport
// player's next checkpoint, and the checkpoint and countdown sounds; the
// inhabitants' shared machinery (inhab.h); the world-object collisions and
// the per-face helpers (ocol.h); the character light of moving objects; the
// loose props 'STON' with their rigid bodies; the creatures: people (walker
// path files, sole prints), vultures, seagulls, crabs and spiders.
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

#include <cstddef>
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

// ---- people: walker paths -----------------------------------------------------
// A walking person replays a path of timed poses: a ".dat" file found under
// the data path PEOP_PATH_DATA, named by the person's script key Path/name.
// Little-endian: a 16-byte header whose u32 at 8 counts the points, then
// 32 bytes a point {float time, r3dV position, r3dV heading, float state}.
// Loading keeps every second point (0, 2, 4, ...).
#define PEOP_PATH_DATA "ProfilesPath"
#define PEOP_PATH_EXT ".dat"
#define PEOP_PATH_SECTION "Path"
#define PEOP_PATH_KEY_NAME "name"
#define PEOP_PATH_KEY_CLOTHES "clother"
constexpr int32_t PEOP_PATH_HEADER = 16;
constexpr int32_t PEOP_PATH_COUNT_AT = 8;
constexpr int32_t PEOP_PATH_POINT = 32;
constexpr int32_t PEOP_PATH_NAME_MAX = 256;  // characters of a name without its extension
constexpr int32_t PEOP_PATH_MIN_POINTS = 2;  // a loaded path needs two poses to run between

struct peopPATH_POINT {
  float time;  // seconds from the path's start
  r3dV position;
  r3dV heading;  // facing direction
  float state;   // the person's motion kind there (whole number)
};

// A loaded path and where the person is on it; the points belong to the
// cursor (peoplePathFree).
struct PeoplePathCursor {
  int32_t index;
  float time;
  int32_t count;
  peopPATH_POINT* points;
};

// 1 when a name from a level may name a path file: not empty, at most
// PEOP_PATH_NAME_MAX characters, no folder separators, no drive, no "..".
int32_t peopleIsSafePathName(const char* name);
// A path file's bytes into the cursor (index and time 0): 0 when the header
// is short, the count does not fit the bytes, fewer than PEOP_PATH_MIN_POINTS
// points are kept or a kept value is not finite; the cursor is then empty.
int32_t peoplePathParse(const void* data, size_t size, PeoplePathCursor* out);
// The same from a file (packs first, then disk).
int32_t peoplePathLoadFile(const char* fileName, PeoplePathCursor* out);
void peoplePathFree(PeoplePathCursor* cursor);
// Writes every point given (the reader keeps every second) to a temporary
// name, then renames it; 1 or 0.
int32_t peoplePathWrite(const char* fileName, const peopPATH_POINT* points, int32_t count);

// ---- people: animation and sole prints -----------------------------------------
// The people's five sequences by animation index, and the prints walking
// people leave: the texture, the video switch (store 0) that turns them off,
// the prototype that never leaves any and the tuning (store 3, hundredths).
#define PEOP_SEQ_STAND "Stand"
#define PEOP_SEQ_WALK "Walk"
#define PEOP_SEQ_THROW "Brosok"
#define PEOP_SEQ_KICK "Pendal"
#define PEOP_SEQ_HURT "Hurt"
constexpr int32_t PEOP_ANIM_STAND = 0, PEOP_ANIM_WALK = 1, PEOP_ANIM_THROW = 2, PEOP_ANIM_KICK = 3,
                  PEOP_ANIM_HURT = 4;
constexpr int32_t PEOP_ANIMS = 5;
#define PEOP_HAND_LEFT "LHANDeff"
#define PEOP_HAND_RIGHT "RHANDeff"
#define PEOP_TEX_SOLE "sole_footprint"
#define PEOP_SOLE_VIDEO_SECTION "Video"
#define PEOP_SOLE_VIDEO_KEY "VIDEO_PeopSole"
#define PEOP_SOLE_NO_PRINTS_PROTO "RepairMan"
#define PEOP_SOLE_SECTION "peop_sole"
#define PEOP_SOLE_KEY_DELAY "TimeDelay"
#define PEOP_SOLE_KEY_SHIFT_X "ShiftX"
#define PEOP_SOLE_KEY_SHIFT_Y "ShiftY"
#define PEOP_SOLE_KEY_SIZE "Size"
// The clothes: textures bound to the base textures of these prefixes.
#define PEOP_TEX_CLOTHES_1 "man1_1"
#define PEOP_TEX_CLOTHES_2 "man2_2"

// Request flags of a person's next animation step.
constexpr uint32_t PEOP_REQ_WALK = 0x2;
constexpr uint32_t PEOP_REQ_KNOCKED = 0x10;
constexpr uint32_t PEOP_REQ_KICK = 0x20;
constexpr uint32_t PEOP_REQ_THROW = 0x100;

// ---- vultures ---------------------------------------------------------------
// Vultures 'VULT' replay flight tracks by the network race clock, so every
// machine shows them at the same place. Track files VULT_TRACK_FILE (the
// level's name, 1 or 2) with VULT_TRACK_EXT under PEOP_PATH_DATA, track
// VULT_TRACK_NAME of VULT_CHANNELS channels: position, forward, up.
#define VULT_TRACK_FILE "vlt_%s_%d"
#define VULT_TRACK_EXT ".gpf"
#define VULT_TRACK_NAME "ZEROCAM"
constexpr int32_t VULT_CHANNELS = 9;
constexpr int32_t VULT_PROFILES = 2;
#define VULT_SECTION "Vulture"
#define VULT_KEY_FLY_VEL "FlyVel"  // hundredths: track seconds per race-clock second
#define VULT_KEY_SCALE "Scale"     // hundredths
#define VULT_KEY_SHIFT_Y "ShiftY"  // (raw - 100) tenths: height added

int32_t vultureHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                         gmpADDRESS* self);

// ---- the creatures' classes -----------------------------------------------------

constexpr uint32_t VULT_CLASS_ID = 'VULT';
// Gives the creature classes built so far their handlers; before the
// start-up (the program's gmInstallProgramClasses).
void worldCreaturesInstall();

// ---- people -------------------------------------------------------------------

int32_t peopleHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// Gives 'PEOP' its handler and its part of the collisions (spheres, knock-down).
void peopleInstall();
// The collision response's knock-down: 1 (and the Hurt request) when the
// car moves faster than 15 km/h.
int32_t peopleKnockDown(scnINSTANCE* person, const r3dV* carVelocity);
// Turns the object toward the target about the vertical by turnRate x dt
// degrees, when it is off by at least that much.
void peopleFaceTarget(scnINSTANCE* object, scnINSTANCE* target, float turnRate, float dt);
// The reaction a person or a guard starts against a car: PEOP_REQ_KICK,
// PEOP_REQ_THROW (allowThrow and room above) or 0.
uint32_t peopleChooseReaction(scnINSTANCE* object, scnINSTANCE* car, float dt, int32_t allowThrow);
// The kick of a person or a guard at a car, its timer the caller's; kicking:
// the kick's sequence plays on the object (its time is the sequence's).
void peopleKick(scnINSTANCE* object, scnINSTANCE* car, float dt, float* timer, int32_t kicking);

// ---- crabs ----------------------------------------------------------------------
// A crab 'CRAB' comes out near its land hole when a racing car enters its
// visibility volume, shows the car its side while HIT plays, walks into its
// sea hole and is gone. What its prototype holds, and its packet: the host
// tells the clients where a crab came out (position, heading; 24 bytes).
#define CRAB_VOLUME "visibilityVolume"
#define CRAB_SEA_HOLE "seahole1"
#define CRAB_LAND_HOLE "landhole1"
#define CRAB_SEQ_WALK "WALK"
#define CRAB_SEQ_HIT "HIT"
constexpr int32_t CRAB_PACKET_SIZE = 24;
constexpr uint32_t CRAB_MOTION_FORWARD = 0x2, CRAB_MOTION_BACKWARD = 0x200, CRAB_MOTION_HIT = 0x20;

int32_t crabHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
void crabEncodePacket(const r3dV* position, const r3dV* heading, uint8_t out[CRAB_PACKET_SIZE]);
// 1 for exactly CRAB_PACKET_SIZE bytes from the host with finite values.
int32_t crabDecodePacket(const uint8_t* data, int32_t size, int32_t fromHost, r3dV* position, r3dV* heading);
void crabInstall();

// ---- spiders ----------------------------------------------------------------------
// A spider 'SPDR' runs between the holes of its prototype (markers
// SPDR_HOLE: 1, 2, ...; 2 to SPDR_MAX_HOLES) while a racing car is inside
// its visibility prism, flees sideways from a car within 1.8 and is squashed
// by one. Its tuning: section SPDR_SECTION of store 3.
#define SPDR_VOLUME "visibilityVolume"
#define SPDR_HOLE "hole%d"
constexpr int32_t SPDR_MAX_HOLES = 32;
#define SPDR_SEQ_RUN "run"
#define SPDR_SEQ_RUN_QUICK "runQuick"
#define SPDR_SEQ_HIDE "hide"
#define SPDR_SECTION "Spider"
#define SPDR_KEY_RADIUS "CdtRad"               // hundredths
#define SPDR_KEY_SHIFT_Y "CdtShiftY"           // hundredths, less 1
#define SPDR_KEY_FLOOR "HeightFloor"           // thousandths
#define SPDR_KEY_FLOOR_DEAD "HeightFloorDead"  // thousandths
constexpr uint32_t SPDR_WALKING = 0x2, SPDR_SQUASHED = 0x8, SPDR_FLEEING = 0x10;

int32_t spiderHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// The car-spider response's squash.
void spiderSquash(scnINSTANCE* spider);
void spiderInstall();

// ---- seagulls ---------------------------------------------------------------------
// A seagull 'GULL' shows up on the ground of its inhabit prism when a racing
// car enters its visibility prism, idles and walks about, takes fright at a
// car, person or dog within GULL_FRIGHT_REACH and flies off toward its
// marker, climbing while it is low; it vanishes when no racing car is left
// in the visibility prism. Its tuning: section GULL_SECTION of store 3. Its
// sound channel (the object's first) plays GULL_SOUND_TAKE_OFF while the
// take-off runs, GULL_SOUND_ABOUT otherwise.
constexpr uint32_t GULL_CLASS_ID = 'GULL';
#define GULL_VOLUME "visibilityVolume"
#define GULL_INHABIT "inhabitVolume"
#define GULL_MARKER "flightDir"
#define GULL_SEQ_START_FLIGHT "start_flight"
#define GULL_SEQ_FLIGHT_IDLE "flight_idle"
#define GULL_SEQ_LOOK_AROUND "look_around"
#define GULL_SEQ_WALK "walk"
#define GULL_SEQ_FLIGHT "flight"
constexpr int32_t GULL_ANIMS = 5;
#define GULL_SECTION "Seagull"
#define GULL_KEY_SPEED_RUN "SpeedRun"          // hundredths: the walking input
#define GULL_KEY_SPEED_FLIGHT "SpeedFlight"    // hundredths: the flight input
#define GULL_KEY_FLIGHT_HEIGHT "FlightHeight"  // hundredths: height where the climb ends
#define GULL_KEY_VERT_ANGLE "VertAngleMax"     // degrees: the climb at the ground
#define GULL_KEY_TIME_IDLE "TimeIdle"          // hundredths of a second: fright before take-off
#define GULL_KEY_TIME_TURN "TimeTurn"          // hundredths of a second: idling between walks
constexpr float GULL_FRIGHT_REACH = 4.0f;      // horizontal
constexpr int32_t GULL_SOUND_TAKE_OFF = 0, GULL_SOUND_ABOUT = 1;

int32_t gullHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
void gullInstall();

// ---- bursts and bullets -------------------------------------------------------------
// The burst manager 'BRMN' 0 fires machine-gun bursts at cars for the
// level's shooters: a shooter sends GM_BURST_SHOT (a bmngSHOT) to the
// address; the manager then fires BRMN_KEY_SHOOTS bullets, each along a ray
// from the muzzle through a point that sweeps across the car and leads it.
// A bullet that meets the level leaves a dust puff, sparks, a hole decal
// and its sound; one that meets the car pushes it away from the shooter.
// Bursts run only on maps with a guard (bmngEnable). The host sends every
// hit as a burst record (GM_NET_ID_BURST) that clients replay.
#define BRMN_SECTION "BURST_MNG"
#define BRMN_KEY_SHOOTS "NShoots"        // bullets per burst; below 1 reads as 1
#define BRMN_KEY_TIME_SHOOT "TimeShoot"  // hundredths of a second between bullets; 0 or less reads as 0.01 s
#define BRMN_KEY_OFFSET "Offset"         // hundredths: lead per km/h, halved, along the car's heading
#define BRMN_KEY_RADIUS "Radius"         // hundredths: half the sweep across the car
#define BRMN_SECTION_DUST "BULLET_DUST"
#define BRMN_SECTION_SMOKE "BULLET_SMOKE"
#define BRMN_SECTION_EXPLODE "BULLET_EXPLODE"
#define BRMN_TEX_FOOTPRINT "bullet_footprint"
#define BRMN_TEX_DUST "dust"
#define BRMN_CHANNEL_BURST "burst"    // plays at the shooter
#define BRMN_CHANNEL_BULLET "bullet"  // plays at each hit
#define BRMN_VIDEO_SECTION "VIDEO"
#define BRMN_VIDEO_KEY "VIDEO_Burst"  // store 0: 0 turns the bullet effects off
constexpr int32_t BMNG_EMITTERS = 8;  // of each kind: dust and sparks
constexpr int32_t BMNG_NET_BURST_SIZE = 48;

// The parameter of GM_BURST_SHOT.
struct bmngSHOT {
  r3dV origin;          // the muzzle
  scnINSTANCE* target;  // the car's scene object
};

// A bullet's hit, as sent (little-endian, BMNG_NET_BURST_SIZE bytes) and
// applied on every machine.
struct bmngNET_BURST {
  r3dV point;
  r3dV normal;     // (0, 1, 0) when none is known
  int32_t sound;   // 1 for a burst's first bullet
  int32_t carHit;  // 1 when the bullet hits the car
  int32_t car;     // the car's '$CAR' address number
  r3dV pushFrom;   // the shooter's position
};

int32_t bmngHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// A guard's creation: this map gets bursts.
void bmngEnable();
// A car's bullet smoke, which follows its scene object: made off (null when
// the bullet effects are off or it fails), on for its emission time, off.
// Null emitters are taken.
void* bmngMakeSmokeEmitter(scnINSTANCE* car);
void bmngStartSmoke(void* emitter);
void bmngStopSmoke(void* emitter);
void bmngEncodeBurst(const bmngNET_BURST* burst, uint8_t out[BMNG_NET_BURST_SIZE]);
// 1 for exactly BMNG_NET_BURST_SIZE bytes from the host with finite values,
// both points inside the box and a car number not negative.
int32_t bmngDecodeBurst(const uint8_t* data, int32_t size, int32_t fromHost, const BBOX* level,
                        bmngNET_BURST* out);
// Gives 'BRMN' its handler and the cars the smoke calls; before the start-up
// (the program's gmInstallProgramClasses).
void bmngInstall();

// ---- fog ----------------------------------------------------------------------------
// The fog 'FOG$' 0: the level's fog from the store-3 section FOG_LEVEL_SECTION
// followed by the level's name (no section: no fog), and while the first
// viewport camera is inside a trigger volume whose name begins with
// FOG_ZONE_PREFIX, the fog of the volume's script section FOG_ZONE_SECTION.
// Each change blends over FOG_BLEND seconds. The driver's fog is
// exponential: only the density and the colour show.
#define FOG_LEVEL_SECTION "fog_"
#define FOG_KEY_LEVEL_START "Start"      // integer
#define FOG_KEY_LEVEL_END "End"          // integer
#define FOG_KEY_LEVEL_DENSITY "Density"  // thousandths
#define FOG_KEY_LEVEL_RED "ColorR"       // 0..255
#define FOG_KEY_LEVEL_GREEN "ColorG"
#define FOG_KEY_LEVEL_BLUE "ColorB"
#define FOG_ZONE_PREFIX "Fog"
#define FOG_ZONE_SECTION "FOG"
#define FOG_KEY_START "FOG_Start"     // float; also store 0's default section (integer)
#define FOG_KEY_END "FOG_End"         // float
#define FOG_KEY_END_INT "FOG_EndInt"  // float: the density
#define FOG_KEY_COLOR "FOG_Color"     // integer 0xRRGGBB
constexpr float FOG_BLEND = 0.5f;

int32_t fogHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// Gives 'FOG$' its handler; before the start-up (the program's
// gmInstallProgramClasses).
void fogInstall();

// ---- dogs and guards ---------------------------------------------------------------
// A dog 'DOG$' (WORLD_CLASS_DOG) hides at its home until a racing car comes
// near, then runs to a point ahead of the car, attacks it and hides again
// when no car is left near home; a car that runs into its body spheres
// makes it yelp. A guard 'GUAM' (WORLD_CLASS_GUARD) hides until a racing car
// enters his visibility volume, then turns toward the car and fires bursts
// at it through the burst manager, or kicks a car within arm's reach. Far
// AI cars meet both through the AI emulation. What their prototypes hold,
// their tuning (dogs: store 3, section DOG_SECTION, hundredths but the cone
// in degrees) and their channel states.
#define DOG_VOLUME "attackVolume"
#define DOG_SEQ_RUN "run"
#define DOG_SEQ_STAND "stand"
#define DOG_SEQ_ATTACK "attack"
constexpr int32_t DOG_ANIMS = 3;
constexpr int32_t DOG_BODY_PARTS = 5;  // the body spheres' objects, the head last
inline constexpr const char* DOG_BODY[DOG_BODY_PARTS] = {"LHAND1", "RHAND1", "LFOOT2", "RFOOT2", "HEAD"};
#define DOG_TEX_PREFIX "dog"  // the coat's base textures
#define DOG_TEX_COAT "dog_1"  // Path/clother non-zero; 0: DOG_TEX_PREFIX itself
#define DOG_SECTION "Dog"
#define DOG_KEY_CONE_ANGLE "ConeAngle"
#define DOG_KEY_RAD_NEAR "RadNear"
#define DOG_KEY_RAD_FAR_NEAR "RadFar_Near"
#define DOG_KEY_RAD_FAR_FAR "RadFar_Far"
#define DOG_KEY_RAD_REACH "RadReach"
#define DOG_KEY_TIME_ATTACK "TimeAttack"
#define DOG_KEY_ANI_SPEED "AniSpeed"
constexpr int32_t DOG_IDLE = 1, DOG_RUN = 2, DOG_ATTACK = 32;
constexpr int32_t DOG_SOUND_ATTACK = 0, DOG_SOUND_YELP = 1;
constexpr float DOG_SPHERE_RADIUS = 0.2f;

#define GUARD_VOLUME_VISIBILITY "visibilityVolume"
#define GUARD_VOLUME_GUARD "guardVolume"
#define GUARD_SEQ_KICK "kick"
#define GUARD_SEQ_SHOOT "shoot"
#define GUARD_SEQ_STAND "stand"
constexpr int32_t GUARD_ANIMS = 3;
// The uniform (Path/clother non-zero): the textures bound over the base
// textures of the prefixes.
#define GUARD_TEX_UNIFORM_1 "military_man2_1"
#define GUARD_TEX_UNIFORM_2 "military_man2_2"
#define GUARD_TEX_PREFIX_1 "military_man_1"
#define GUARD_TEX_PREFIX_2 "military_man_2"
constexpr int32_t GUARD_AIMING = 1, GUARD_KICKING = 16, GUARD_SHOOTING = 32;
constexpr float GUARD_MUZZLE_HEIGHT = 1.5f;  // the bursts start this far above the guard
constexpr float GUARD_SPHERE_RADIUS = 0.2f;

int32_t dogHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// The collisions' spheres: none while hidden, else DOG_BODY_PARTS of
// DOG_SPHERE_RADIUS at the body objects in DOG_BODY's order.
void dogGetSpheres(scnINSTANCE* dog, int32_t* count, carCOLL_SPHERE* spheres);
// The car-dog response's hit: the yelp plays on the dog's next step.
void dogSetHit(scnINSTANCE* dog);
void dogInstall();
int32_t guardHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// None while hidden, else two of GUARD_SPHERE_RADIUS: at the guard and one
// radius above.
void guardGetSpheres(scnINSTANCE* guard, int32_t* count, carCOLL_SPHERE* spheres);
void guardInstall();
// ---- road cars -------------------------------------------------------------------
// Road cars 'RDCR' are the level's traffic: lorries, a jeep and an armoured
// carrier replaying the level's two routes (forward, back) by the network
// race clock. A class-wide scheduler sends an idle car off at random
// intervals, alternating the direction; each car spins and steers its
// wheels, tilts its body, switches its headlights in RDCR_ZONE_PREFIX zones,
// pushes the racing cars it touches. The carrier's gun tower sweeps and
// fires bursts at a racing car nearby. The host tells the clients each
// departure (12 bytes) and the tower's angle (4 bytes, a snapshot payload).
constexpr uint32_t RDCR_CLASS_ID = WORLD_CLASS_ROADCAR;
#define RDCR_TRACK_FILE "rdc_%s_%s.gpf"  // level name, RDCR_FORWARD or RDCR_BACK
#define RDCR_FORWARD "forw"
#define RDCR_BACK "back"
#define RDCR_TRACK_NAME "ROADCAR"
// Position, forward direction, steer (-1..1 about), pitch.
constexpr int32_t RDCR_CHANNELS = 8;
constexpr int32_t RDCR_MAX_SLOTS = 64;
constexpr int32_t RDCR_MAX_ZONES = 10;
constexpr int32_t RDCR_MAX_WHEELS = 8;
#define RDCR_ZONE_PREFIX "roadcar_"
#define RDCR_LEVEL_SECTION "rdc_%s"  // the level name
#define RDCR_KEY_FREQ "Freq"         // hundredths: mean seconds between departures
#define RDCR_KEY_DISP "Disp"         // hundredths: relative spread of the interval
#define RDCR_KEY_ACCEL "Accel"       // tenths: route time scale
#define RDCR_KEY_WHEEL "Wheel"       // degrees a second of wheel spin
#define RDCR_KEY_SLOW "Slow"         // flag: slow traffic
#define RDCR_SECTION "roadcar"
#define RDCR_KEY_DELTA_ALPHA "DeltaAlpha"  // hundredths: the character light's tolerance
#define RDCR_KEY_SHADOW_Y "ShadowY"        // hundredths
#define RDCR_KEY_SHADOW_R "ShadowR"        // hundredths
#define RDCR_KEY_TOWER_VEL "TowerVel"      // hundredths: degrees a second
#define RDCR_KEY_TOWER_SHIFT "TowerShift"  // (raw - 200) hundredths: the pivot along the tower's Z
#define RDCR_CHANNEL "Roadcar"
#define RDCR_CHANNEL_SLOW "Roadcar_slow"
#define RDCR_TEX_WHEEL_SHADOW "wheel_shd"
// Store 0: 0 turns the headlights' pools of light and the wheels' shadows off.
#define RDCR_VIDEO_SECTION "Video"
#define RDCR_VIDEO_SHADOW "VIDEO_RoadCarShadow"
#define RDCR_KEY_SEQUENCE "road"  // developer mode: road-car collisions off and on
// The trailer's textures, chosen by the instance script's section "Model".
#define RDCR_MODEL_SECTION "Model"
#define RDCR_MODEL_KEY_BODY "body"
#define RDCR_MODEL_KEY_BOX "box"
#define RDCR_TEX_MASHINERIA "trailer_mashineria"
#define RDCR_TEX_TRAILER "trailer_txt"
#define RDCR_TEX_BOX "treiler_box"
// The kinds, by prototype name (letter case aside).
#define RDCR_KIND_TRAILER "Trailer"
#define RDCR_KIND_TRUCK "Truck"
#define RDCR_KIND_HAMMER "Hammer"
#define RDCR_KIND_BTR "Btr"
constexpr float RDCR_NEAR_CAMERA = 60.0f;  // horizontal: posed, drawn and heard nearer

// Messages of the class: a departure (roadcarSTART) and a received
// departure record (gmnRECV_REC of the game); the game net id it comes as.
constexpr uint32_t GM_ROADCAR_START = 610;
constexpr uint32_t GM_NET_ROADCAR = 1012;
constexpr int32_t RDCR_NET_ID = 5;
constexpr uint32_t RDCR_NET_SEND_FLAGS = 40;
constexpr int32_t RDCR_TEXT_PUSH = 20104;  // race event: a road car hit the car ("%s" its name)

struct ProfileTrack;
struct roadcarSTART {
  ProfileTrack* track;
  float startClock;  // network race clock
  float speed;       // route time scale
  float wheel;       // wheel spin, degrees a second
};

// The departure record, little-endian: address number (i32), direction
// (i32, 1 forward, 0 back), start clock (f32).
constexpr int32_t RDCR_DEPARTURE_SIZE = 12;
struct rdcDEPARTURE {
  int32_t number;
  int32_t direction;
  float startClock;
};
void roadcarEncodeDeparture(const rdcDEPARTURE* departure, uint8_t out[RDCR_DEPARTURE_SIZE]);
// 1 for exactly RDCR_DEPARTURE_SIZE bytes from the host with a number not
// below 0, a direction of 0 or 1 and a finite clock.
int32_t roadcarDecodeDeparture(const uint8_t* data, int32_t size, int32_t fromHost, rdcDEPARTURE* out);

// The tower's snapshot payload: its angle (f32, degrees).
constexpr int32_t RDCR_TOWER_SIZE = 4;
// The bytes written (RDCR_TOWER_SIZE), or 0 for an object without a tower
// or a smaller buffer.
int32_t roadcarNetEncode(scnINSTANCE* roadcar, uint8_t* out, int32_t size);
// 1 for exactly RDCR_TOWER_SIZE bytes from the host with a finite angle
// within +-180 degrees.
int32_t roadcarDecodeTower(const uint8_t* data, int32_t size, int32_t fromHost, float* angle);
// Between snapshots i and i + 1 of the ring (their payloads the angles the
// host wrote): the tower's angle at the ring's playback clock; 1 when set.
// Nothing below a step of 1e-6 s or for an object without a tower.
struct netSNAPRING;
int32_t roadcarNetApply(scnINSTANCE* roadcar, const netSNAPRING* ring, int32_t i, float dt);

// A row of the kind table: the objects a kind's model holds, by name.
struct rdcKIND {
  const char* name;
  const char* body;
  const char* wheels[RDCR_MAX_WHEELS];
  int32_t wheelCount;
  const char* lights[2];  // null: none
  const char* tower;      // null: none
  int32_t steered;
  int32_t lightsOn;  // the model shows the lit half of the headlight texture
  int32_t axisV;     // the halves lie along v (else u)
};
// The row of a prototype name; null for other names.
const rdcKIND* roadcarFindKind(const char* protoName);

int32_t roadcarHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                         gmpADDRESS* self);
// Gives 'RDCR' its handler and lends the collisions its spheres and push.
void roadcarInstall();
// One sphere a wheel of a driving road car (none while finished or while
// the collision switch is off).
void roadcarGetSpheres(scnINSTANCE* roadcar, int32_t* count, carCOLL_SPHERE* spheres);
// Pushes the car away from the point; event text RDCR_TEXT_PUSH at most
// every 2 s.
void roadcarPushCar(scnINSTANCE* roadcar, scnINSTANCE* car, const r3dV* point);
// The AI emulation's question: 1 while a camera is near the road car.
int32_t roadcarIsVisible(const scnINSTANCE* roadcar);
// ---- animated scene objects and glints ------------------------------------------
// Level objects that come alive by their names, set up by 'GSYS' at each map
// start: "_trace" decals get soft edges (Video/RenderQual above 1) or are
// not drawn, "flora_" plants (deferred, first texture named so) stop
// colliding, each "KOOLER" hatch smokes while it is in view (store 0
// VIDEO/VIDEO_HatchSmokeEff 0: none), each "radar_ZRK" turns once every 6 s
// of race clock about its "center" node, each "SUBMARINE" bobs by the
// section ANIM_SUB_SECTION (store 0 Video/VIDEO_AnimObj 0: neither moves).
// A missing switch counts as on.
#define ANIM_TAG_TRACE "_trace"
#define ANIM_TAG_FLORA "flora_"
#define ANIM_TAG_HATCH "KOOLER"
#define ANIM_TAG_RADAR "radar_ZRK"
#define ANIM_RADAR_CENTRE "center"
#define ANIM_TAG_SUBMARINE "SUBMARINE"
#define ANIM_VIDEO_SECTION "Video"
#define ANIM_KEY_RENDER_QUAL "RenderQual"
#define ANIM_KEY_ANIM_OBJ "VIDEO_AnimObj"
#define ANIM_HATCH_VIDEO_SECTION "VIDEO"
#define ANIM_KEY_HATCH_SMOKE "VIDEO_HatchSmokeEff"
#define ANIM_HATCH_SECTION "HATCH_SMOKE"  // integer keys, a missing one made with 1
#define ANIM_SUB_SECTION "Submarine"
#define ANIM_SUB_KEY_Y0 "Y0"             // hundredths, lowers the hull
#define ANIM_SUB_KEY_DY "DY"             // hundredths: the bob's amplitude
#define ANIM_SUB_KEY_T "T"               // hundredths: radians a second of race clock
constexpr int32_t ANIM_MAX_RADARS = 10;  // turning parts
constexpr int32_t ANIM_MAX_SUBMARINES = 10;
constexpr uint32_t ANIM_NO_COLLIDE = 0x200000;                      // object state: skipped by collision queries
constexpr uint32_t ANIM_TRACE_PLAIN_FLAGS = ANIM_NO_COLLIDE | 0x4;  // and not drawn

// Each 1 when the walk of the level tree completed; the entries of the
// game's world table (animInstall).
int32_t animSetupTraces();
int32_t animSetupFlora();
int32_t animSetupHatchSmoke();
int32_t animSetupRadars();
int32_t animSetupSubmarines();
void animUpdateRadars(float dt);
void animUpdateSubmarines(float dt);
void animResetRadars();
void animResetSubmarines();

// A glint 'SHIN' on a shiny object: its script keys (section SHINE_SECTION)
// and the texture the class needs at the application start.
constexpr uint32_t SHINE_CLASS_ID = 'SHIN';
#define SHINE_TEXTURE "shine"
#define SHINE_SECTION "Shine"
#define SHINE_KEY_RADIUS "radius"           // float: the square's half side at full size, 640 x 480 pixels
#define SHINE_KEY_MAX_DIST "maxDist"        // float
#define SHINE_KEY_COLOR "color"             // integer, kept but not drawn
#define SHINE_KEY_TIME_VIS "timeVis"        // float seconds of appearing and lingering
#define SHINE_KEY_CHECK_COUNT "CheckCount"  // integer: draws between sight tests

int32_t shineHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// The world table's animated objects and the glints' handler; before the
// start-up (the program's gmInstallProgramClasses).
void animInstall();

// ---- the creatures' developer controls ------------------------------------------
// For the game's tests and benchmarks: a gull's, crab's or spider's
// visibility prism replaced (1, or 0 for another object or a null prism);
// whether a creature is out (a stone set up, a person or gull or crab
// active, a spider out of its hole, a vulture shown; 0 for anything else).
int32_t worldSetVisibility(scnINSTANCE* creature, const BPRIZM* prism);
int32_t worldCreatureIsOut(const scnINSTANCE* creature);
