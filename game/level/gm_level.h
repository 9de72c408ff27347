// The game manager's level: the level hooks, the race settings (game mode,
// laps, track, car, opponents) and the tracks' texts, the race address and
// the race services, the lobby's records and the scene script player 'GLEX'.
// Depends on the message framework, the game's messages (game/gm_messages.h)
// and the shared track and car counts (game/gm_types.h).
// Errors: setters refuse values out of range; scripts from data are checked
// and report their name and line.
// Ownership: the player owns its commands; the race services table is copied.
// Threads: main thread only.
#pragma once

#include "core/r3dtypes.h"
#include "game/gm_messages.h"
#include "game/gm_types.h"

#include <cstdint>
#include <string>
#include <vector>

struct scnINSTANCE;

// ---- level hooks -----------------------------------------------------------
// The game's hook into every load and unload step (0..16): 1 go on, 0 fail,
// -1 call again next frame.
int32_t gmfLevelHook(int32_t step);

// ---- race and world services -----------------------------------------------
// What the game manager reads of the race and the world: the game mode, the
// lap count, the tracks and the shared race flags.

// The shared race flag word: 0x20 level running, 0x40 and 0x80 ghost time
// trials, 0x200 a demo race, 0x10, 0x100, 0x400 as the level hooks set and clear them.
extern uint32_t gmRaceFlags;
constexpr uint32_t GM_RACE_FLAG_RUNNING = 0x20;
constexpr uint32_t GM_RACE_FLAG_GHOST_OWN = 0x40;    // a time trial against the player's own ghost
constexpr uint32_t GM_RACE_FLAG_GHOST_MULTI = 0x80;  // against several stored ghosts
constexpr uint32_t GM_RACE_FLAG_GHOSTS = GM_RACE_FLAG_GHOST_OWN | GM_RACE_FLAG_GHOST_MULTI;
constexpr uint32_t GM_RACE_FLAG_DEMO = 0x200;  // a demo race (the scene script's EnterDemo)
int32_t gmGetGameMode();                       // 0..10
void gmSetGameMode(int32_t mode);
// The lap count of the current mode: 5 in modes 0 and 5, the set count in
// 1, 7, 8 and 9, 19 in 2 and 3, 3 in 4, 2 in 6, unlimited in 10, else 1.
int32_t gmGetNLaps();
void gmSetNLaps(int32_t laps);  // the set count of the single, network and split-screen modes

// Game modes: the race a loaded map holds.
constexpr int32_t GM_MODE_DIRECT = 0;  // no race set-up: a map loaded directly (developer use)
constexpr int32_t GM_MODE_SINGLE = 1;
constexpr int32_t GM_MODE_OWN_GHOST = 2;  // time trial against the player's own ghost
constexpr int32_t GM_MODE_GHOSTS = 3;     // time trial against the recorded ghosts of the three cars
constexpr int32_t GM_MODE_CHAMP_PRACTICE = 4;
constexpr int32_t GM_MODE_CHAMP = 5;
constexpr int32_t GM_MODE_DEMO = 6;
constexpr int32_t GM_MODE_NET_SERVER = 7;  // network race, this machine hosts
constexpr int32_t GM_MODE_NET_CLIENT = 8;  // network race, this machine joined
constexpr int32_t GM_MODE_SPLIT = 9;       // split screen, a fixed number of laps
constexpr int32_t GM_MODE_SPLIT_LAG = 10;  // split screen, ended by the lag distance
constexpr int32_t GM_MODE_COUNT = 11;      // other values are refused
// The network race's rules, asked here only: a mode of a network race (this
// machine hosting it or joined), and the current mode's race, host, client.
constexpr bool gmIsNetMode(int32_t mode) { return mode == GM_MODE_NET_SERVER || mode == GM_MODE_NET_CLIENT; }
inline bool gmIsNetRace() { return gmIsNetMode(gmGetGameMode()); }
inline bool gmIsNetHost() { return gmGetGameMode() == GM_MODE_NET_SERVER; }
inline bool gmIsNetClient() { return gmGetGameMode() == GM_MODE_NET_CLIENT; }
constexpr int32_t GM_LAPS_MIN = 1, GM_LAPS_MAX = 20, GM_LAPS_DEFAULT = 5;
// A network race sends its lap count in 4 bits: gmGetNLaps gives at most this there.
constexpr int32_t GM_NET_LAPS_MAX = 15;

// Current track 0..9 and car type 0..2 of the race settings; other values are refused.
int32_t gmGetCurTrack();
void gmSetCurTrack(int32_t track);
int32_t gmGetCurCar();
void gmSetCurCar(int32_t car);
// Opponent level of a single race: 0 easy, 1 normal, 2 hard, 3 ultra.
int32_t gmGetAILevel();
void gmSetAILevel(int32_t level);

// Texts of a track from the language table: display name (GM_TRACK_NAME_MAX
// bytes), map name (GM_TRACK_NAME_MAX) and three descriptions
// (GM_TRACK_TEXT_MAX each); any output may be null. 1, or 0 for a track
// outside 0..9.
constexpr int32_t GM_TRACK_NAME_MAX = 32;
constexpr int32_t GM_TRACK_TEXT_MAX = 256;
int32_t gmGetTrackInfo(int32_t track, char* name, char* map, char* text1, char* text2, char* text3);
// The screenshot texture name of a track into name (GM_TRACK_NAME_MAX
// bytes, or null): n = -1 the large shot, 0..4 the others. 5 (the number
// of shots), or 0 for a track or n out of range.
int32_t gmGetTrackShotName(int32_t track, int32_t n, char* name);
// The pictures the loading screen shows for a track, by texture name, in
// the order of its table: the desktop, the large shot, four small shots.
std::vector<std::string> gmfLoadingScreenPictures(int32_t track);
// AccessCash, RaceTariff and Place1..3 of the track's section of
// "championship.ini"; a missing key leaves its output alone, null outputs
// are skipped. 1, or 0 for a track out of range or without the script.
int32_t gmGetTrackPrices(int32_t track, int32_t* accessCash, int32_t* raceTariff, int32_t prizes[3]);

// The race HUD dialog the level hook pushes at a race's start and pops at
// the map's end; the interface hands over the one it pushes again (Esc on
// the root screen), null when it hid the HUD. A dialog gone reads null.
gmpDIALOG* gmfGetRaceHud();
void gmfSetRaceHud(gmpDIALOG* dialog);
// A demo race runs (the scene scripts' EnterDemo, until the map's start).
int32_t gmfIsDemoRace();

// Whether the current selection may be raced (the menus ask before a race).
int32_t gmfVerifyRace();

// The race address 'RACE' 0 and its messages. The race module above the
// game manager installs its own handler of 'RACE' (gmSetClassProc), which
// passes every message on to gmRaceDefProc for the game's share; without it
// the game answers as for a map without a race: nothing to read, collect or
// referee, one full-screen viewport.
// The messages are in game/gm_messages.h (GM_RACE_START, GM_LAP_DONE,
// GM_SERVER_PACKET, GM_RACE_SETUP, GM_RACE_RESTART).
// The game's share of 'RACE' 0, after the race's own (the framework's
// system messages are the caller's): the message scripts at its creation
// (0 without them), the lap count brought into range and the cars' reset
// zones at a map's start, the zones and the viewports gone at its end, the
// lobby's data blocks, the packet server of a network race, the network
// host's timed start once every player is in sync, and the statistics
// packet. 1 for a message of 'RACE', else 0.
int32_t gmRaceDefProc(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);

// The race entry of a car, for the modules below the race (the cars). Without
// an entry (or without a race) the answer is 0 and the outputs read place and
// lap -1, distance and times 0; such a car has no lap to set and an average
// speed of 0.
int32_t gmRaceGetCarInfo(scnINSTANCE* car, int32_t* place, float* raceDistance, float* lapTime, float* bestLap,
                         int32_t* lap);
void gmRaceSetCarLap(scnINSTANCE* car, int32_t lap);
float gmRaceGetAvgSpeedKmh(scnINSTANCE* car);
// The race table built again from the map's cars (a time trial's lap
// restart): the race's answer, 1 without a race.
int32_t gmRaceInitTable();
// The race's answers for the cars' resets (gmRace()); without a race:
// no gates, no entry, no texts, a clock at 0.
int32_t gmRaceGetGateCount();
int32_t gmRaceGetGate(int32_t index, r3dV* position, r3dV* toward);
int32_t gmRaceGetLastGate(scnINSTANCE* car);
void gmRaceSetResetFlag(scnINSTANCE* car);
int32_t gmRaceGetCarGap(scnINSTANCE* car, float* gap);
int32_t gmRaceIsCarMsgShown(scnINSTANCE* car, int32_t forAI, int32_t forPlayer);
float gmRaceGetClock();
// The race information of a car's network state (gmRace()); without a
// race: zeros written (bits 6-7 kept), nothing taken (0).
constexpr int32_t GM_RACE_NET_INFO = 3;  // bytes
void gmRaceNetPackCarInfo(scnINSTANCE* car, uint8_t* info);
int32_t gmRaceNetApplyCarInfo(scnINSTANCE* car, const uint8_t* info);
// A network car's best lap (gmRace()); without a race none is set (0).
int32_t gmRaceSetBestLap(scnINSTANCE* car, float time);

// ---- AI emulation ----
// 'GAIE' 0 (priority 99) runs from a map's start to its end: objects register
// during their own GMP_INIT; every period each registration with all three
// hooks whose ready hook answers non-zero tests every car ('$CAR' objects in
// address order) and acts on those that pass. The "AIEmu" settings of store
// 3 (ProbAccum1..6, ProbCheck1..6, DistCam in tenths) are read at each map
// start; a missing key keeps the value read before.
constexpr int32_t GM_AIEMU_MAX = 100;
using gmAIEMU_READY = int32_t (*)(gmpADDRESS* address);
using gmAIEMU_TEST = int32_t (*)(gmpADDRESS* address, scnINSTANCE* car);
using gmAIEMU_ACTION = void (*)(gmpADDRESS* address, scnINSTANCE* car);
// 1, or 0 when full; 1 and nothing registered while no map runs.
int32_t gmAIEmuInit(gmpADDRESS* address, gmAIEMU_READY ready, gmAIEMU_TEST test, gmAIEMU_ACTION action,
                    float period);
void gmAIEmuTerm(gmpADDRESS* address);  // the others keep their order
// 1 when no viewport camera is within "DistCam" of the point (half of it
// behind the camera).
int32_t gmAIEmuIsFarFromCameras(const r3dV* point);
// The probabilities of opponent n (its key n mod 6 + 1).
float gmAIEmuGetProbAccum(int32_t opponent);
float gmAIEmuGetProbCheck(int32_t opponent);
int32_t gmAIEmuProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// ---- race set-up: scripts and the lobby ------------------------------------
// What the race set-up reads of the script list, the scene script player
// and the lobby. Until the interface lands the lobby's stand-ins answer an
// empty lobby.

// The message scripts the race address needs in the script list.
#define GM_SCRIPT_CHAMPIONSHIP "championship.ini"
#define GM_SCRIPT_AI_LAYOUTS "AIlayouts.ini"

// Scene scripts start with gmScriptRun (section "scene script player").

constexpr int32_t GM_LOBBY_PLAYERS_MAX = 6;
// One player of the lobby (the network table's gmRaceNet_GetPlayer); racer j
// of a network race is the player whose address number is j.
struct gmRaceNet_PLAYER {
  int32_t state;  // 1 local, 2 remote
  char name[16];  // at most 10 characters; copy it bounded
  int32_t colour;
  int32_t car;  // car type 0..2
  int32_t skin;
  int32_t tires;
  int32_t boost;
  int32_t resonator;
  int32_t flags;    // bit 0 ready, 1 synchronised, 2 locked
  int32_t addrNum;  // race address number, -1 while unknown
  void* player;     // the network library's player
};

// ---- scene script player ----
// 'GLEX' 0 (game event 11, priority 18) keeps copies of the scene script,
// camera and marker nodes of the database (GMP_INIT_APP) and of the loaded
// map (message 600), compiles one script at a time into timed commands and
// runs them against a script clock (gm_script.cpp). Scripts come from data:
// every name, text, count and nesting is checked, and a script that does not
// compile leaves no command behind (the error channel names its script and
// line). The player owns its commands and node copies.

constexpr int32_t GM_SCRIPT_NAME_MAX = 64;        // quoted object, marker and camera names, with the zero
constexpr int32_t GM_SCRIPT_TEXT_MAX = 256;       // quoted texts, with the zero
constexpr int32_t GM_SCRIPT_GROW = 100;           // commands added when the list is full
constexpr int32_t GM_SCRIPT_MAX_COMMANDS = 4000;  // of one script with its includes
constexpr int32_t GM_SCRIPT_INCLUDE_DEPTH = 16;   // scripts open at once: the script and its includes
constexpr int32_t GM_SCRIPT_ARGS = 2;

// Keyword numbers 1..35 and the Block words.
enum gmSCRIPTKEYWORD : int32_t {
  GM_KW_NOP = 1,
  GM_KW_LABEL,
  GM_KW_SET_IDLE,
  GM_KW_CLEAR_IDLE,
  GM_KW_SET,
  GM_KW_CONSOLE,
  GM_KW_MESSAGE,
  GM_KW_CAMERA_FOLLOW,
  GM_KW_CAMERA_FOLLOW2,
  GM_KW_SET_CAMERA,
  GM_KW_TRANSLATE_CAMERA,
  GM_KW_CAMERA_INTEREST,
  GM_KW_SET_FOCUS,
  GM_KW_SET_FOCUS2,
  GM_KW_SET_ACTIVE,
  GM_KW_SET_ACTIVE2,
  GM_KW_SET_POSITION,
  GM_KW_SHOW_INSTANCE,
  GM_KW_HIDE_INSTANCE,
  GM_KW_CANCEL,
  GM_KW_CLOSE_MAP,
  GM_KW_BLOCK,
  GM_KW_ON_KEY,
  GM_KW_LOAD_MAP,
  GM_KW_SHOW3,
  GM_KW_SHOW2,
  GM_KW_SHOW1,
  GM_KW_START_RACE,
  GM_KW_SHOW_FINISH,
  GM_KW_SHOW_TABLE,
  GM_KW_ENTER_DEMO,
  GM_KW_SHOW_WIN,
  GM_KW_HIDE_WIN,
  GM_KW_SHOW_SYNC,
  GM_KW_NET_START_RACE,
  GM_KW_LAST = GM_KW_NET_START_RACE,
  GM_BLOCK_INIT_MAP = 100,
  GM_BLOCK_INIT,
  GM_BLOCK_RENDER,
  GM_BLOCK_PRESS_KEY,
  GM_BLOCK_SYNC
};

// Argument kinds.
enum gmSCRIPTARGKIND : int32_t {
  GM_ARG_WORD = 0,
  GM_ARG_NONE,
  GM_ARG_INT,
  GM_ARG_FLOAT,
  GM_ARG_TEXT,
  GM_ARG_NAME,
  GM_ARG_PLAYER,
  GM_ARG_CONTROL,
  GM_ARG_FOLLOW,
  GM_ARG_ADDRESS,
  GM_ARG_MARKER,
  GM_ARG_CAMERA,
  GM_ARG_ALL
};

struct gmSCRIPT_ARG {
  int32_t kind;
  int32_t ival;    // integer value, or the class id of an address
  int32_t number;  // address number
  float fval;
  int32_t index;  // 0-based player, control or camera index
  union {
    char text[GM_SCRIPT_TEXT_MAX];  // zero-terminated
    float matrix[16];               // an r3dM of a marker or camera
  } payload;
};

struct gmSCRIPT_CMD {
  float time;  // script seconds
  int32_t keyword;
  int32_t argCount;
  gmSCRIPT_ARG args[GM_SCRIPT_ARGS];
};

// The player's flag word.
constexpr uint32_t GM_SCRIPT_RUNNING = 0x1;
constexpr uint32_t GM_SCRIPT_FLIGHT = 0x2;
constexpr uint32_t GM_SCRIPT_INTEREST = 0x4;
constexpr uint32_t GM_SCRIPT_GOT_INIT_MAP = 0x8;
constexpr uint32_t GM_SCRIPT_GOT_INIT = 0x10;
constexpr uint32_t GM_SCRIPT_GOT_RENDER = 0x20;
constexpr uint32_t GM_SCRIPT_KEY = 0x40;
constexpr uint32_t GM_SCRIPT_SYNCED = 0x80;

// Compiles the named script (map's nodes first, then the database's) and
// starts it: 1, or 0 for a null name, while a script runs, or when the
// script is missing or does not compile (reported with its name and line).
int32_t gmScriptRun(const char* name);
// Whether a scene script runs (a level's start or finish sequence).
int32_t gmScriptIsRunning();
// Stops the running script and frees its commands: 1, or 0 when none runs.
int32_t gmScriptStop();
// The handler of 'GLEX' 0.
int32_t gmScriptProc(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);
