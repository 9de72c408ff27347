// The water's dressing around the sea: the splash manager 'WSPL' 0 (spray
// bursting now and then at the level's "water_splash_%d" markers, one
// particle emitter per viewport camera and burst, with the "water_splash"
// sound) and the rescue of computer cars that linger in the sea out of every
// player's sight (a check of the game's AI emulation).
// Depends on the game manager (system addresses, cameras, AI emulation, race
// table, interface table), the cars (resets), the particle system, the sound
// manager and the settings stores.
// Errors: handlers answer 1/0 as their message tables say; a 17th splash
// marker refuses the level start; a missing sound node leaves the water
// silent.
// Ownership: the module keeps its spots, channels and shore points; the
// particle system owns the emitters.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "game/gm_messages.h"

struct gmCAMERA;
struct gmMAPRECORD;
struct gmpADDRESS;
struct objINSTANCE;
struct scnINSTANCE;
struct WaterList;
struct WaterObject;
struct WaterParams;

// ---- splash manager 'WSPL' ----------------------------------------------------

#define WSPL_MARKER "water_splash_%d"  // n = 1, 2, ... below the level root
#define WSPL_CHANNEL "water_splash"    // sound-channel node of the game database
#define WSPL_SECTION_MNG "WATER_SPLASH_MNG"
#define WSPL_SECTION "WATER_SPLASH"
#define WSPL_VIDEO_SECTION "Video"
#define WSPL_VIDEO_KEY "VIDEO_Stream"  // 0 turns the bursts off
constexpr int32_t WSPL_MAX_SPOTS = 16;
constexpr int32_t WSPL_EMITTERS_PER_SPOT = 2;
constexpr float WSPL_EMITTER_APPROACH = 0.003f;  // of the way to its camera, each step

// The splash manager's tuning (WSPL_SECTION_MNG; each key divided by its
// unit, made 1 when missing).
struct wsplMANAGER_TUNING {
  float timeDelay, timeDelayDisp;  // seconds between bursts: delay ± disp
  float radius;                    // bursts start this far from the spot
  float activeRad;                 // a spot bursts only while a camera sees it this close
};

// One burst emitter's tuning (WSPL_SECTION).
struct wsplEMITTER_TUNING {
  float colorR, colorG, colorB, colorA;
  float dx, dy;  // particle width and height
  float timeLife, timeLifeDisp;
  float emitLife;   // seconds of emission after a start
  float intensity;  // particles a second
  float splashLen;  // half length of the line particles start on
  float angleSpan;  // half angle (degrees) of the fan; 0 rises straight up
  float velLen, velLenDisp;
  float velAttenuation;    // speed factor at the end of the life
  float scale, timeScale;  // size grows 1 .. scale over timeScale seconds
  float alphaAttenuation;  // fraction of the life after which it fades out
};

int32_t wsplHandlerCB(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
// The tuning as read at the last start-up (manager) and map start (emitters).
const wsplMANAGER_TUNING& wsplGetManagerTuning();
const wsplEMITTER_TUNING& wsplGetEmitterTuning();
// Spots of the map and how many emitters run now (switch value not negative).
int32_t wsplSpotCount();
int32_t wsplRunningEmitters();

// ---- the sea's sound ---------------------------------------------------------------
// One channel of the sound node WSND_CHANNEL (game database) on the last sea
// object: at viewport camera 0 (no higher than the water) while the water
// query finds water there, else at the nearest shore outline point at the
// sea's height offset.

#define WSND_CHANNEL "water"
constexpr float WSND_REACH = 2.0f;

int32_t wlodSoundInit(WaterList* list, const gmMAPRECORD* map);  // 1
void wlodSoundUpdate(WaterList* list, float dt);
void wlodSoundTerm(WaterList* list);
// Where the sound goes for a camera at `camera`; 0 without a sound record
// (or an outline, away from the water).
int32_t wlodSoundPlace(WaterList* list, const r3dV* camera, r3dV* at);

// ---- AI rescue from the water ---------------------------------------------------
// Every WLOD_RESCUE_PERIOD the AI emulation asks about each computer car: one
// out of every camera's reach that stays within WLOD_RESCUE_REACH of a shore
// point long enough (its opponent's ProbCheck ± 15 % of "time near" units) is
// put back on its last gate, unless it is more than 30 s behind, and the chat
// shows text DROVAK_TEXT_CAR_DROWNED with its name. Two rescues of a car are
// more than WLOD_RESCUE_PAUSE of race clock apart.

constexpr float WLOD_RESCUE_PERIOD = 0.8f;
constexpr float WLOD_RESCUE_REACH = 2.5f;
constexpr float WLOD_RESCUE_PAUSE = 60.0f;
constexpr float WLOD_RESCUE_SPREAD = 0.15f;
constexpr float WLOD_RESCUE_GAP = -30.0f;  // seconds: cars further behind are only named

// Takes a copy of the shore points and, with at least one, registers the
// check with the AI emulation for the address; 0 when the copy fails. Any
// earlier registration of the address goes first.
int32_t wlodAIEmuInitPoints(gmpADDRESS* self, const r3dV* points, int32_t count);
// The shore outline vertices of every sea object, object after object, from
// the objects' working copy (the manager's hook at GMP_INIT).
void wlodAIEmuInit(gmpADDRESS* self, WaterList* list);
// Unregisters and forgets the points and the cars' stays.
void wlodAIEmuTerm(gmpADDRESS* self);
int32_t wlodAIEmuPointCount();
// The check and the notification the emulation calls.
int32_t wlodAIEmuCheck(gmpADDRESS* self, scnINSTANCE* car);
void wlodAIEmuNotify(gmpADDRESS* self, scnINSTANCE* car);
// A car's stay: time near water, its threshold, the rescues so far; 0 for a
// car the check has not met.
int32_t wlodAIEmuGetStay(scnINSTANCE* car, float* timeNear, float* threshold, int32_t* rescues);

// ---- streams, falling water and pools -------------------------------------------
// Meshes of the static level whose names hold WSTR_TAG_STREAM (texture flows,
// in the water collision list), WSTR_TAG_FALL (flows, the WSTR_CHANNEL
// sound, not water to the query) or WSTR_TAG_POOL (shimmers, water), tried
// in that order; at most WSTR_MAX. Their tuning: section WSTR_SECTION. The
// video switch WSPL_VIDEO_KEY 0 stops their motion (they are still drawn).

#define WSTR_TAG_STREAM "stream"
#define WSTR_TAG_FALL "wtr_fall"
#define WSTR_TAG_POOL "pool"
#define WSTR_CHANNEL "water_fall"
#define WSTR_SECTION "WaterLOD_Stream"
constexpr int32_t WSTR_MAX = 8;
constexpr int32_t WSTR_KIND_STREAM = 0, WSTR_KIND_FALL = 1, WSTR_KIND_POOL = 2;

struct wstrTUNING {
  float scrollVel;      // flow, texture units a second (halved when applied)
  float noise;          // kept, no effect
  float poolNoiseLen;   // radius of the shimmer
  float poolNoiseFreq;  // its angular speed, radians a second
};

// The manager's hooks: 0 from the set-up for a ninth stream or a mesh
// without a boundary loop (the table is emptied).
int32_t wlodStreamInit(const gmMAPRECORD* map);
void wlodStreamTerm();
void wlodStreamUpdateAll(float dt);
void wlodStreamRender(gmCAMERA* camera);
int32_t wlodStreamCollectCDT(int32_t* out, int32_t* count);
int32_t wstrCount();
objINSTANCE* wstrMesh(int32_t i);
int32_t wstrKind(int32_t i);
float wstrTime(int32_t i);  // seconds since the level's set-up
const wstrTUNING& wstrGetTuning();

// ---- coast strips ------------------------------------------------------------------
// Meshes whose names hold WCST_TAG (at most WCST_MAX), each face with a base
// and an alpha layer whose coordinates form two blocks. Shown only while the
// video switch WCST_VIDEO_KEY exists and is not 0 (else hidden and out of
// collisions). Their alpha follows the main sea object's circular wave, their
// base texture scrolls; the two ends (base u at its smallest or largest) stay
// transparent. Tuning: section WCST_SECTION.

#define WCST_TAG "coast"
#define WCST_MAIN_SEA "more1"
#define WCST_SECTION "WaterLOD_Coast"
#define WCST_VIDEO_KEY "VIDEO_WaterCoast"
constexpr int32_t WCST_MAX = 16;
constexpr int32_t WCST_LAYERS = 2;

struct wcstTUNING {
  float heightOn;   // normalised wave height above which the rising water shows alphaMin
  float heightOff;  // kept, no effect
  float scrollVel;  // texture v a second
  float alphaMin;   // alpha fraction at the crest
  float alphaMax;   // at the trough
  float activeRad;  // kept, no effect
};

// The sea object named WCST_MAIN_SEA, else the first; null without one.
WaterObject* wlodFindMainSea(WaterList* list);
// The alpha fraction of a strip vertex at (x, z) by the sea's circular wave
// at its clock `time`.
float wlodCoastAlpha(const wcstTUNING& tuning, const WaterParams& sea, float x, float z, float time);
// The manager's hooks: 0 from the set-up for a 17th strip, a strip without a
// sea object or a face without exactly two layers (the table is emptied).
int32_t wlodCoastInit(WaterList* list, const gmMAPRECORD* map);
void wlodCoastTerm();
void wlodCoastUpdateAll(float dt);
void wlodCoastRender(gmCAMERA* camera);
int32_t wcstCount();
objINSTANCE* wcstMesh(int32_t i);
int32_t wcstPinned(int32_t i, int32_t vertex);
const wcstTUNING& wcstGetTuning();

// ---- shore waves --------------------------------------------------------------------
// Spots at the markers WWAV_MARKER (at most WWAV_MAX_SPOTS; further ones are
// ignored) spawn, while a camera sees them within ActiveRad, long waves on a
// crest of the main sea's circular wave beyond the spot and short waves
// scattered around it; the waves ride the wave toward its centre on the
// water, fade in and out, and die at the end of their life or off the water.
// Not set up at Video/RenderQual 0 (a missing key counts as set up).

#define WWAV_MARKER "water_wave_%d"
#define WWAV_SECTION_SPOT "WaterLOD_Wave"
#define WWAV_SECTION_WAVE "Water_Wave_New"
#define WWAV_TEXTURE "water_wave"
#define WWAV_TEXTURE_ALPHA "water_wave_alpha"
constexpr int32_t WWAV_MAX_SPOTS = 8;
constexpr int32_t WWAV_SLOTS = 32;

struct wwavSPOT_TUNING {
  float timeLong, timeShort;  // seconds between long and short waves of a spot
  float angle;                // largest turn (degrees) of a long wave's bearing
  float len;                  // scatter radius of short waves
  float activeRad;
};

struct wwavTUNING {
  float timeLifeLong, timeLifeShort, timeLifeShortDisp;
  float len;      // half width of the quad
  float height;   // of its top edge at full strength
  float dHeight;  // lift along the normal is dHeight - 1
  float animSpeed, animWait;
  float incTime, decTime;  // fractions of the life: fade-in length, fade-out start
};

struct wwavWAVE {
  int32_t active;
  float life, remaining;
  float frame, frameSign;  // texture offset along u
  r3dV position, normal, side;
  float animTimer;
  float fade;  // 0..1
  r3dV start, direction;
  float elapsed;
  WaterObject* sea;
};

// The crest of the sea's circular wave beyond a spot, its bearing from the
// sea's centre turned by turnDegrees; y the sea's offset. 0 for a spot at
// the centre.
int32_t wwavCrestPoint(const WaterObject* sea, const r3dV* spot, float turnDegrees, r3dV* point, r3dV* direction);
// A wave's strength at an age.
float wwavFade(const wwavTUNING& tuning, float life, float age);
// The quad of a wave seen from `eye`; 0 for a free slot.
struct rendWVERTEX;
int32_t wwavQuad(const wwavWAVE& wave, const r3dV& eye, rendWVERTEX quad[4]);
int32_t wlodWaveInit(const gmMAPRECORD* map, WaterList* list);
void wlodWaveTerm();
void wlodWaveUpdateAll(float dt);
void wlodWaveRender(gmCAMERA* camera);
int32_t wwavSpotCount();
const wwavWAVE* wwavGet(int32_t slot);
int32_t wwavLiveCount();
const wwavTUNING& wwavGetTuning();

// ---- waterfall mist ------------------------------------------------------------------
// At each marker WFALL_MARKER (n = 1, 2 ... up to WFALL_MAX, to the first
// missing number) four sheets across the fall: the base sheet
// (WFALL_TEXTURE_BASE) and three twisting ones (WFALL_TEXTURE_TWIST, the
// third turning the other way); they fade as the camera comes within the
// mist's near depth, and a camera inside the mist's prism sees a white haze
// (WFALL_TEXTURE_HAZE) over the view. Tuning: section "WLOD_<level>" +
// WFALL_SECTION_SUFFIX, read when the first fall is found. Off with the
// video switch WSPL_VIDEO_KEY 0.

#define WFALL_MARKER "WATER_FALL_%d"
#define WFALL_SECTION_SUFFIX "_wtr_fall"
#define WFALL_TEXTURE_BASE "fog_base"
#define WFALL_TEXTURE_TWIST "fog_twist"
#define WFALL_TEXTURE_HAZE "white"
constexpr int32_t WFALL_MAX = 100;
constexpr int32_t WFALL_TWISTS = 3;

struct wfallTUNING {
  float lenX, lenY, offsetX, offsetY;  // the base sheet's half sizes and offsets
  float tLenX, tLenY;                  // the twisting sheets' half sizes
  float tOffsetX[WFALL_TWISTS], tOffsetY[WFALL_TWISTS];
  float twistSpeed[WFALL_TWISTS];  // degrees a second
  float lenZNear, lenZFar;         // the mist's depth in front of and behind the marker
  float offsetZ;
  float alpha;     // the haze's strength at the fall
  float fogAlpha;  // the base sheet's alpha
  float twistAlpha[WFALL_TWISTS];
};

struct wfallSHEET {
  r3dV centre;
  r3dV corners[4];
};

struct wfallFALL {
  r3dV position, direction, up, side;
  wfallSHEET sheets[1 + WFALL_TWISTS];
  r3dV prism[4];  // base corners of the mist (their x and z)
  float bottom, top;
};

int32_t wlodFallInit(const gmMAPRECORD* map);
void wlodFallTerm();
void wlodFallUpdateAll(float dt);
void wlodFallRender(gmCAMERA* camera);
// Whether a point is in the mist, and the fade a camera there sees (the
// sheets show at 1 - fade of their alphas, the haze at fade).
int32_t wfallInside(const wfallFALL& fall, const r3dV& point);
float wfallFade(const wfallFALL& fall, const r3dV& camera);
int32_t wfallCount();
const wfallFALL* wfallGet(int32_t i);
const wfallTUNING& wfallGetTuning();

// Gives 'WSPL' its handler and the water manager the dressing's hooks; before the start-up (the program's
// gmInstallProgramClasses).
void waterFxInstall();
