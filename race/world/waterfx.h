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

struct gmpADDRESS;
struct scnINSTANCE;
struct WaterList;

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

// Gives 'WSPL' its handler; before the start-up (the program's
// gmInstallProgramClasses).
void waterFxInstall();
