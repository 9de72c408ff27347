// The world of a race: what lives on a race map besides the cars and the
// referee. The checkpoint arrows 'A_CP' 0: the blinking tint of the
// checkpoints' level objects, a camera-facing arrow above each viewport
// player's next checkpoint, and the checkpoint and countdown sounds; the
// inhabitants' shared machinery (inhab.h); the world-object collisions and
// the per-face helpers (ocol.h).
// Depends on the game manager (system addresses, cameras, players, sound
// channels), the race table (the players' next checkpoints) and the engine
// (level tree, textures, world polygons).
// Errors: handlers answer 1/0 as the message table says; missing textures
// are logged and fail the application start of the address.
// Ownership: the module keeps its textures, channel nodes and channels; the
// level objects it tints belong to the scene.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "game/gm_messages.h"  // the arrows' address and messages
#include "race/race.h"
#include "race/world/inhab.h"
#include "race/world/ocol.h"

struct gmpADDRESS;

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
