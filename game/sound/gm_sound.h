// The game's sound glue: the sound device and manager brought up at
// start-up, the Sound settings, the per-frame update with the viewport
// cameras as listeners, the map's background and ground-noise channels, the
// channels of scene objects (the scene's prototype hook), the per-map volume
// and mute tables "snd.dat" and "chn.dat", and the system address 'GSND'.
// Depends on the sound manager (services/sound), the scene's sound slots,
// the viewport cameras, the data paths and the shared library's reader.
// Errors: a failed start-up leaves the game silent ("sound is not
// initilized"); nothing here ends the program.
// Ownership: the glue owns the background channels and the object channels
// (in the objects' slots); the prototypes' slots hold duplicated node trees.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/framework/vek.h"
#include "services/sound/snm.h"

struct gmpADDRESS;
struct modOBJECT;
struct objINSTANCE;
struct scnINSTANCE;
struct scnPROTO;

// The bytes the glue keeps after each channel and each state.
struct gmsCHANNEL_EXT {
  objINSTANCE* object;  // the render object the node's additional data names
  int32_t value;        // -1
};
struct gmsSTATE_EXT {
  int32_t messageCount;
  int32_t* messages;  // script-constant values of the 'SOND' node's message names
  int32_t valueCount;
  int32_t* values;  // the node's text as at most GMS_STATE_VALUES integers
};
constexpr int32_t GMS_STATE_VALUES = 100;
constexpr int32_t GMS_BACKGROUND_CHANNELS = 16;

struct gmsSOUNDINIT {
  int32_t maxSounds;
  int32_t rate;
  int32_t stereo;
  float distanceFactor;
};
// What the start-up passes.
constexpr gmsSOUNDINIT GMS_SOUND_INIT = {120, 44100, 1, 1.0f};
constexpr float GMS_ROLLOFF = 0.25f;
constexpr int32_t GMS_MAX_DRIVERS = 10;
constexpr int32_t GMS_BUSY_QUESTION_ID = 406;
// Developer mode: a WAV file of this name receives the mix, rendered by the
// loopback device instead of the machine's output (nothing is heard).
#define GMS_CAPTURE_ENV "DROVAK_SOUND_CAPTURE"

// 1 always; the sound is on afterwards only when everything came up.
int32_t gmsSoundInit(const gmsSOUNDINIT* init, const snd8DRIVER* driver, const char* busyQuestion);
// The start-up's sound device: the driver the settings name, else the
// default; then the first "Sound" data path joins the sound folders.
void gmsSoundInitDevice();
void gmsSoundTerm();
int32_t gmsSoundApplySettings();
void gmsSoundPause(int32_t on);
int32_t gmsSoundIsOn();
// 1 while the device and the sound manager are up.
int32_t gmsSoundIsUp();
void gmsSoundFrame();
void gmsGroundNoisePlay(int32_t on);
int32_t gmsSoundCollectChannelNodes(scnPROTO* proto, modOBJECT* model);
void gmsSoundMoveInstChannels(scnINSTANCE* object);
// The scene's prototype hook: (prototype or scene object, SCN_HOOK_*) -> 1.
int32_t gmsSoundProtoHook(void* record, int32_t code);
int32_t gmsSoundProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
