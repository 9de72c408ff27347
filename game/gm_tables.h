// The tables of calls up: what the game manager, the cars and the race call
// in the layers above them, the interface (the screens, controls, console,
// desktop, messages panel, cockpit, finish screen and car texts), the race's
// world (animated level objects, face cache, world-object collisions,
// bursts, water) and the cars' opponents (reset zones, AI emulation).
// Callers go through these tables and never name a higher layer's function;
// the program's installer puts in the entries of the modules above
// (apps/drovak). Until a module lands its entries answer as it does with
// nothing to do. The network game has a table of its own (gm_nettable.h).
// Depends on the message framework's records; the other records are only
// pointed at.
// Errors: an entry reports as its module does; installing a table of
// another version is refused (0) and logged.
// Ownership: installed tables are copied; nothing is owned.
// Threads: install on the main thread before the start-up; calls from the
// main thread.
#pragma once

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"

#include <cstdint>

struct cdtRESULT;
struct fontFONT;
struct modOBJECT;
struct r2dRECT;
struct raceCAR_INFO;
struct scnINSTANCE;
struct txmTEXTURE;
struct vekSTRTABLE;

// ---- interface -------------------------------------------------------------

// A screen is pushed in one of the interface's frames (menuFrameProc,
// inRaceFrameProc below) with its own procedure as the push parameter, which
// the frame calls first with every message: the pusher and the frame both go
// through here.
inline vekPtrInt gmScreenPushParam(gmpPROC screen) { return reinterpret_cast<vekPtrInt>(screen); }
inline gmpPROC gmScreenOfPushParam(vekPtrInt param) { return reinterpret_cast<gmpPROC>(param); }
// The push flags: a full-screen menu (the dialogs below disabled, the
// framework idle), the race HUD (the race below disabled), an overlay over a
// race that stops (the framework idle) and one over a race that goes on (a
// network race's menu, the finish screen).
constexpr uint32_t GM_PUSH_MENU = GMPD_DISABLE | GMPD_IDLE;
constexpr uint32_t GM_PUSH_HUD = GMPD_DISABLE;
constexpr uint32_t GM_PUSH_OVERLAY = GMPD_IDLE;
constexpr uint32_t GM_PUSH_LIVE_OVERLAY = 0;

constexpr uint32_t GM_UI_VERSION = 1;

struct gmUISERVICES {
  uint32_t version;  // GM_UI_VERSION
  // Resources: the menus' (at the end of the start-up and back from a race)
  // and the race's (before a map loads and at the end), 1 or 0; the "Video"
  // effect switches from the quality settings.
  int32_t (*loadInterface)();
  int32_t (*unloadInterface)();
  void (*applyVideoQuality)();
  // Screens: dialog procedures pushed by the level hooks and the scene
  // scripts, or shown as a menu frame's page (its message 137).
  gmpPROC menuFrameProc;
  gmpPROC scrMainMenu;
  gmpPROC scrSingleRace;
  gmpPROC scrTimeTrial;
  gmpPROC scrChampionship;
  gmpPROC scrChampionshipWon;
  gmpPROC scrMultiplayer;
  gmpPROC scrNetServer;
  gmpPROC scrNetClient;
  gmpPROC scrLobby;
  gmpPROC scrTwoPlayers;
  gmpPROC scrRoot;
  gmpPROC scrRaceHud;
  gmpPROC inRaceFrameProc;  // pushed with the overlay screen's procedure as parameter
  gmpPROC scrFinish;
  gmpPROC scrNetFinish;
  gmpPROC scrWinNotice;
  gmpPROC splitCockpitProc;  // the handler of the split-screen cockpit control
  // The console, the desktop, the messages panel (flags IF_*: alignment and
  // blink), frames and captions, the interface font, the message box.
  void (*consolePrintf)(gmpADDRESS* console, const char* format, ...) VEK_PRINTF(2, 3);
  int32_t (*desktopSet)(gmpADDRESS* desktop, const char* picture, const char* caption, uint32_t flags);
  void (*messagesPost)(gmpADDRESS* panel, uint32_t flags, const char* format, ...) VEK_PRINTF(3, 4);
  // column -1: right-aligned; row -1: the last; characters written.
  int32_t (*messagesPrintAt)(gmpADDRESS* panel, int32_t column, int32_t row, uint32_t colour, const char* format,
                             ...) VEK_PRINTF(5, 6);
  // A frame: a line `thickness` pixels high under the rectangle, in the colour.
  void (*drawFrame)(const r2dRECT* rect, int32_t color, int32_t thickness);
  void (*drawCornerCaption)(int32_t textId);
  fontFONT* (*getInterfaceFont)();
  // The message box over `owner`: its text, first caption, second caption (0:
  // one button) and the result the owner gets back; 1 when it opened.
  int32_t (*messageBox)(gmpDIALOG* owner, int32_t textId, int32_t firstId, int32_t secondId, int32_t result);
  // The in-race controls of the set-up: the loading screen's progress bar
  // (null without one), a control placed by the layout keys "<name>X0",
  // "Y0", "SX", "SY" of a section of store 3, the chat console.
  gmpADDRESS* (*getProgressBar)();
  void (*progressSetPos)(gmpADDRESS* bar, int32_t position);
  int32_t (*progressSetRange)(gmpADDRESS* bar, int32_t low, int32_t high, int32_t step);
  int32_t (*layoutControl)(gmpADDRESS* control, const char* section, const char* name);
  int32_t (*chatConsoleSetRect)(gmpADDRESS* console, const gmpRECT* rect);
  int32_t (*chatConsoleSetup)(gmpADDRESS* console, int32_t kindLimit, fontFONT* font, uint32_t textFlags,
                              int32_t capacity, int32_t visibleRows, uint32_t mode, float lifetime, int32_t panel);
  // The cockpit: its start timer, its timed messages (GM_COCKPIT_* of
  // game/gm.h, to player 0 or 1, shown `seconds`, the slot kept `pause`
  // longer), and what the referee shows in it.
  void (*cockpitRestartTimer)();
  void (*cockpitShowMessage)(int32_t player, int32_t message, float seconds, float pause, int32_t mode);
  void (*cockpitSetRaceList)(const raceCAR_INFO* table, int32_t count);
  void (*cockpitSetStanding)(const raceCAR_INFO* entry, int32_t player);
  // The gauges: speed (km/h), booster level 0..50 (the top speed rating),
  // boost energy, power level 50..100 (the boost rating).
  void (*cockpitSetGauges)(int32_t player, float speed, float boosterLevel, float boostEnergy, float powerLevel);
  void (*cockpitSetOvertaking)(int32_t side, float strength);
  void (*cockpitShowLapTime)(int32_t cockpit, float time);
  void (*cockpitSetWrongWay)(int32_t player, int32_t wrongWay);
  // The finish screen's results, the profile's best lap, a chat line, a line
  // of the message console.
  void (*finishSetResults)(const raceCAR_INFO* table, int32_t count);
  void (*profileUpdateBestLap)(scnINSTANCE* car, float time);
  void (*chatPost)(int32_t kind, int32_t textId, const char* name, int32_t argumentTextId);
  void (*messageLine)(int32_t line, const char* text);
  // The car texts: a car type's skin textures ("car_askin<type+1><skin+1>",
  // and "car_bskin..." for types 1 and 2), 0 when one is missing; a time as
  // text (style 3: a lap time); a race text posted with the car's name.
  int32_t (*findSkinTextures)(int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second);
  void (*timeToText)(float seconds, int32_t style, char* text, int32_t size);
  void (*postRaceText)(int32_t textId, const char* name, const char* text);
  // The language table became current (after every load) or went (null):
  // the texts used as formats are checked against their callers' arguments.
  void (*languageChanged)(vekSTRTABLE* table);
};

// Puts each non-null entry over the current one (so each module above puts
// in its own); null puts every stand-in back. 1, or 0 for a table of another
// version, which changes nothing.
int32_t gmInstallUI(const gmUISERVICES* services);
// The table in use; every entry set.
const gmUISERVICES& gmUI();

// ---- world -----------------------------------------------------------------

constexpr uint32_t GM_WORLD_VERSION = 1;

struct gmWORLDSERVICES {
  uint32_t version;  // GM_WORLD_VERSION
  // The per-map preparations of the static level ('GSYS' at a map's start,
  // each 1 or 0): trace objects, tree-node collision, hatch smoke, the two
  // sets of animated level objects and the per-face cache; their step and
  // their release at the map's end.
  int32_t (*animSetupTraces)();
  int32_t (*animSetupFlora)();
  int32_t (*animSetupHatchSmoke)();
  int32_t (*animSetupRadars)();
  int32_t (*animSetupSubmarines)();
  void (*animUpdateRadars)(float step);
  void (*animUpdateSubmarines)(float step);
  void (*animResetRadars)();
  void (*animResetSubmarines)();
  int32_t (*objFaceCacheCreate)();
  void (*objFaceCacheFree)();
  // The world-object collisions: the pairs of a race ('GSYS' at GMP_INIT and
  // GMP_TERM), an object gone, and the frame's pass (car 0's message 128).
  int32_t (*ocolInit)();
  int32_t (*ocolReset)();
  int32_t (*ocolOnInstanceGone)(scnINSTANCE* object);
  void (*ocolFrame)(float frameTime);
  // A car's bullet smoke: made for its scene object (null: none), started
  // (its first bullet hit) and stopped (its restart); null is taken. A point
  // under water: 1 and the point's height above the surface in *depth (0
  // without a surface).
  void* (*bmngMakeSmokeEmitter)(scnINSTANCE* car);
  void (*bmngStartSmoke)(void* emitter);
  void (*bmngStopSmoke)(void* emitter);
  int32_t (*objIsUnderWater)(const r3dV* point, float* depth);
  // What the cars' physics reads of the map: the surface kind of a
  // collision hit (0..9, 0 none), and the water surface under or over a
  // point (1 when found: its normal, its height and the point's height
  // above it; any out may be null).
  int32_t (*surfaceKind)(const cdtRESULT* hit);
  int32_t (*waterHeight)(const r3dV* point, r3dV* normal, float* surface, float* depth);
  // The loaded level's water (1 when the water manager lists it): the cars'
  // dust dirties them faster there.
  int32_t (*levelHasWater)();
};

// As gmInstallUI.
int32_t gmInstallWorld(const gmWORLDSERVICES* services);
const gmWORLDSERVICES& gmWorld();

// ---- cars ------------------------------------------------------------------

constexpr uint32_t GM_CARS_VERSION = 1;

struct gmCARSERVICES {
  uint32_t version;  // GM_CARS_VERSION
  // The reset zones of a map ('RACE' at a map's start, 1 or 0) and their end.
  int32_t (*resetInitZones)(modOBJECT* staticModel);
  void (*resetTermZones)();
  // The cars' checks registered with the AI emulation under an address
  // ('GSYS' for a race) and removed again.
  void (*aiEmuRegister)(gmpADDRESS* address);
  void (*aiEmuUnregister)(gmpADDRESS* address);
};

// As gmInstallUI.
int32_t gmInstallCars(const gmCARSERVICES* services);
const gmCARSERVICES& gmCars();
