// The world's hazards: what gets in a racer's way besides the creatures.
// The burst manager 'BRMN' 0 and its bullets; the fog 'FOG$' 0 of the level
// and its zones; the road cars 'RDCR' of the level's traffic with the
// carrier's gun tower.
// Depends on the game manager (system addresses, cameras, players, sound
// channels, settings), the cars (pushes, bullet hits, smoke), the
// world-object collisions (the road cars' spheres and push), the
// inhabitants' machinery (tracks, target tracker, character light) and the
// engine (collision and sight queries, particles, textures).
// Errors: handlers answer 1/0 as the message table says; decoders answer 0
// for a record that is not exactly right.
// Ownership: the module keeps its emitters, textures, channels and routes;
// each road car's record hangs on its scene object and goes with it.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "game/gm_messages.h"
#include "game/gm_texts.h"
#include "race/world/collisions/ocol.h"

struct gmpADDRESS;
struct scnINSTANCE;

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
// The size factor at an age of a particle of the life (also the hatches'
// smoke's), and the sparks' alpha.
float _bmngDynamicScale(float life, float age, float growth, float scale);
float _bmngAlphaFade(float life, float age, float attenuation);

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

// The class's messages, a departure (GM_ROADCAR_START) and a received
// departure record (GM_NET_ROADCAR), and the game net id the record comes as
// (GM_NET_ID_ROADCAR), are in game/gm_messages.h.
constexpr uint32_t RDCR_NET_SEND_FLAGS = 40;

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
