// The world's creatures: the people 'PEOP' with their walker path files
// and sole prints, the vultures 'VULT', the seagulls 'GULL', the crabs
// 'CRAB', the spiders 'SPDR', the dogs 'DOG$' and the guards 'GUAM'; the
// install of every creature class, the characters' network codec, and the
// developer controls the game's tests and benchmarks drive them with.
// Depends on the game manager (class table, system addresses, cameras,
// players, sound channels, settings), the cars (their kinds, pushes and
// holds), the world-object collisions (which the classes lend their spheres
// and responses), the inhabitants' machinery, the bursts (the guards fire
// them), the replication of a network race (race/race_net.h: the people's,
// dogs' and guards' snapshot codec is here) and the engine (scene,
// animation, collision and sight queries).
// Errors: handlers answer 1/0 as the message table says; path files and
// packets that are not exactly right are refused with 0.
// Ownership: each creature's record hangs on its scene object and goes with
// it; a path cursor owns its points (peoplePathFree).
// Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/r3dtypes.h"
#include "race/race_net.h"
#include "race/world/collisions/ocol.h"
#include "race/world/inhab/inhab.h"

struct gmpADDRESS;
struct scnINSTANCE;

// ---- people: walker paths -----------------------------------------------------
// A walking person replays a path of timed poses: a ".dat" file found under
// the data path PEOP_PATH_DATA, named by the person's script key Path/name.
// Little-endian: a 16-byte header whose u32 at 8 counts the points, then
// 32 bytes a point {float time, r3dV position, r3dV heading, float state}.
// Loading keeps every second point (0, 2, 4, ...).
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
// ---- characters' network codec (people, dogs, guards) ----------------------
// Their snapshots in a network race (the replication: race/race_net.h).
// Payload: position as three u16 within +-NET_POS_RANGE, the orientation
// packed in 6 bytes, the played sequence (the one faded to during a fade;
// 255 none) and its time in 8 bits over 0..NET_SEQ_TIME.
constexpr int32_t NET_CHAR_PAYLOAD = 14;
constexpr float NET_SEQ_TIME = 5.0f;
constexpr int32_t NET_SEQ_NONE = 255;
constexpr float NET_CHAR_JUMP = 1.0f;  // metres between snapshots that jump instead of slide
constexpr int32_t NET_CHAR_DEPTH = 4;  // played back this many snapshots behind the newest
struct netCHARSTATE {
  r3dV position;
  float orientation[4];  // w, x, y, z
  int32_t seq;           // -1 none
  float seqTime;
};
constexpr int32_t NET_CHAR_STATE = static_cast<int32_t>(sizeof(netCHARSTATE));  // 36
void netCharEncode(const netCHARSTATE* state, uint8_t* out);
// 1, or 0 (nothing written) for a payload of another size or a sequence
// index the object does not have (seqCount sequences).
int32_t netCharDecode(const uint8_t* payload, int32_t size, int32_t seqCount, netCHARSTATE* out);
// The state at fraction f from a to b: b whole when they are a jump apart.
void netCharMix(const netCHARSTATE* a, const netCHARSTATE* b, float f, netCHARSTATE* out);
// A character's codec steps: the object's placement and sequence encoded,
// decoded against its sequences, played back between and after snapshots.
int32_t netCharEncodeObject(scnINSTANCE* object, uint8_t* out, int32_t room);
int32_t netCharDecodeObject(scnINSTANCE* object, const uint8_t* payload, uint8_t* state);
void netCharBetween(scnINSTANCE* object, netANIMSTATE* state, int32_t index, float step);
void netCharAfter(scnINSTANCE* object, netANIMSTATE* state, float step);

// ---- the creatures' developer controls ------------------------------------------
// For the game's tests and benchmarks: a gull's, crab's or spider's
// visibility prism replaced (1, or 0 for another object or a null prism);
// whether a creature is out (a stone set up, a person or gull or crab
// active, a spider out of its hole, a vulture shown; 0 for anything else).
int32_t worldSetVisibility(scnINSTANCE* creature, const BPRIZM* prism);
int32_t worldCreatureIsOut(const scnINSTANCE* creature);
