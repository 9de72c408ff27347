// The world's scenery: what a race map shows besides its inhabitants. The
// checkpoint arrows 'A_CP' 0: the blinking tint of the checkpoints' level
// objects, a camera-facing arrow above each viewport player's next
// checkpoint, and the checkpoint and countdown sounds; the level objects that
// come alive by their names (decals, plants, hatches, radars, submarines) and
// the glints 'SHIN' on shiny objects.
// Depends on the game manager (system addresses, cameras, players, sound
// channels), the race table (the players' next checkpoints), the bursts'
// particle scale (the hatches' smoke) and the engine (level tree, textures,
// world polygons, sight queries, particles).
// Errors: handlers answer 1/0 as the message table says; missing textures
// are logged and fail the application start of the address.
// Ownership: the module keeps its textures, channel nodes and channels; the
// level objects it tints or moves belong to the scene.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "game/gm_messages.h"  // the arrows' address and messages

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
