// The tables of calls up: what the game manager, the cars and the race call
// in the layers above them, the interface (the screens, controls, console,
// desktop, messages panel, cockpit, finish screen and car texts), the race's
// world (animated level objects, face cache, world-object collisions,
// bursts, water), the cars' opponents (reset zones, AI emulation) and the
// race (its clock, statistics, entries and gates). Callers go through these
// tables and never name a higher layer's function; the program's installer
// has each module above put in its own entries (apps/drovak), every entry of
// every table, which its test checks. Each table's entries are listed once
// (GM_*_ENTRIES below), in one shape: the list, gmInstall<Table> and the
// accessor gm<Table>(). An entry's default answers as the game does without
// the layer above, for the programs that do not build it (the game's and the
// cars' own tests). The network game has a table of its own in the same
// shape (gm_nettable.h); the engine's calls into the game are the engine's
// services (engine/svc/svc.h).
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
struct gmSERVERITEM;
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

// clang-format off
// The parameters of a dialog or class procedure (gmpPROC), for the entries
// that are one.
#define GM_PROC_PARAMETERS (uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self)

// Every entry once, in the table's order: X(result, name, parameters,
// default). The list makes the table's fields, its installer's takes and the
// defaults' fill, and lets a test walk the entries. A default is the game's
// answer without the interface (gm_tables.cpp), for the programs that do not
// build it; the game program fills every entry. Four screens have none
// (null): to the frames and the main menu a null screen is no screen, so a
// default procedure would push a frame where none was.
#define GM_UI_ENTRIES(X)                                                                                          \
  /* Resources: the menus' (at the end of the start-up and back from a race) and the race's (before a map loads \
     and at the end), 1 or 0; the "Video" effect switches from the quality settings. */                         \
  X(int32_t, loadInterface, (), noResources)                                                                      \
  X(int32_t, unloadInterface, (), noResources)                                                                    \
  X(void, applyVideoQuality, (), keepVideoSwitches)                                                               \
  /* Screens: dialog procedures pushed by the level hooks and the scene scripts, or shown as a menu frame's     \
     page (its message 137). The in-race frame is pushed with the overlay screen's procedure as parameter;     \
     the split cockpit's is the handler of the split-screen cockpit control. */                                 \
  X(int32_t, menuFrameProc, GM_PROC_PARAMETERS, gmDefDialogProc)                                                  \
  X(int32_t, scrMainMenu, GM_PROC_PARAMETERS, gmDefDialogProc)                                                    \
  X(int32_t, scrSingleRace, GM_PROC_PARAMETERS, nullptr)                                                          \
  X(int32_t, scrTimeTrial, GM_PROC_PARAMETERS, nullptr)                                                           \
  X(int32_t, scrChampionship, GM_PROC_PARAMETERS, nullptr)                                                        \
  X(int32_t, scrChampionshipWon, GM_PROC_PARAMETERS, gmDefDialogProc)                                             \
  X(int32_t, scrMultiplayer, GM_PROC_PARAMETERS, gmDefDialogProc)                                                 \
  X(int32_t, scrNetServer, GM_PROC_PARAMETERS, gmDefDialogProc)                                                   \
  X(int32_t, scrNetClient, GM_PROC_PARAMETERS, gmDefDialogProc)                                                   \
  X(int32_t, scrLobby, GM_PROC_PARAMETERS, gmDefDialogProc)                                                       \
  X(int32_t, scrTwoPlayers, GM_PROC_PARAMETERS, gmDefDialogProc)                                                  \
  X(int32_t, scrRoot, GM_PROC_PARAMETERS, gmDefDialogProc)                                                        \
  X(int32_t, scrRaceHud, GM_PROC_PARAMETERS, gmDefDialogProc)                                                     \
  X(int32_t, inRaceFrameProc, GM_PROC_PARAMETERS, gmDefDialogProc)                                                \
  X(int32_t, scrFinish, GM_PROC_PARAMETERS, nullptr)                                                              \
  X(int32_t, scrNetFinish, GM_PROC_PARAMETERS, gmDefDialogProc)                                                   \
  X(int32_t, scrWinNotice, GM_PROC_PARAMETERS, gmDefDialogProc)                                                   \
  X(int32_t, splitCockpitProc, GM_PROC_PARAMETERS, _gmStandInClassProc)                                           \
  /* The console, the desktop, the messages panel (flags IF_*: alignment and blink; column -1: right-aligned,  \
     row -1: the last; characters written), a frame (a line `thickness` pixels high under the rectangle, in    \
     the colour) and a corner caption, the interface font, the message box over `owner` (its text, first      \
     caption, second caption (0: one button) and the result the owner gets back; 1 when it opened). */         \
  X(void, consolePrintf, (gmpADDRESS* console, const char* format, ...) VEK_PRINTF(2, 3), consoleToPrint)        \
  X(int32_t, desktopSet, (gmpADDRESS* desktop, const char* picture, const char* caption, uint32_t flags),         \
    noDesktop)                                                                                                    \
  X(void, messagesPost, (gmpADDRESS* panel, uint32_t flags, const char* format, ...) VEK_PRINTF(3, 4),            \
    noMessagesPost)                                                                                               \
  X(int32_t, messagesPrintAt,                                                                                     \
    (gmpADDRESS* panel, int32_t column, int32_t row, uint32_t colour, const char* format, ...) VEK_PRINTF(5, 6),  \
    noMessagesPrintAt)                                                                                            \
  X(void, drawFrame, (const r2dRECT* rect, int32_t color, int32_t thickness), noFrame)                            \
  X(void, drawCornerCaption, (int32_t textId), noCornerCaption)                                                   \
  X(fontFONT*, getInterfaceFont, (), noInterfaceFont)                                                             \
  X(int32_t, messageBox, (gmpDIALOG* owner, int32_t textId, int32_t firstId, int32_t secondId, int32_t result),   \
    noMessageBox)                                                                                                 \
  /* The in-race controls of the set-up: the loading screen's progress bar (null without one), a control       \
     placed by the layout keys "<name>X0", "Y0", "SX", "SY" of a section of store 3, the chat console. */       \
  X(gmpADDRESS*, getProgressBar, (), noProgressBar)                                                               \
  X(void, progressSetPos, (gmpADDRESS* bar, int32_t position), noProgressPos)                                     \
  X(int32_t, progressSetRange, (gmpADDRESS* bar, int32_t low, int32_t high, int32_t step), noProgressRange)       \
  X(int32_t, layoutControl, (gmpADDRESS* control, const char* section, const char* name), noLayout)               \
  X(int32_t, chatConsoleSetRect, (gmpADDRESS* console, const gmpRECT* rect), noChatRect)                          \
  X(int32_t, chatConsoleSetup,                                                                                    \
    (gmpADDRESS* console, int32_t kindLimit, fontFONT* font, uint32_t textFlags, int32_t capacity,                \
     int32_t visibleRows, uint32_t mode, float lifetime, int32_t panel),                                          \
    noChatSetup)                                                                                                  \
  /* The cockpit: its start timer, its timed messages (GM_COCKPIT_* of game/gm.h, to player 0 or 1, shown      \
     `seconds`, the slot kept `pause` longer), and what the referee shows in it; the gauges: speed (km/h),     \
     booster level 0..50 (the top speed rating), boost energy, power level 50..100 (the boost rating). */        \
  X(void, cockpitRestartTimer, (), noCockpitTimer)                                                                \
  X(void, cockpitShowMessage, (int32_t player, int32_t message, float seconds, float pause, int32_t mode),        \
    noCockpitMessage)                                                                                             \
  X(void, cockpitSetRaceList, (const raceCAR_INFO* table, int32_t count), noCockpitRaceList)                      \
  X(void, cockpitSetStanding, (const raceCAR_INFO* entry, int32_t player), noCockpitStanding)                     \
  X(void, cockpitSetGauges, (int32_t player, float speed, float boosterLevel, float boostEnergy, float powerLevel),\
    noGauges)                                                                                                     \
  X(void, cockpitSetOvertaking, (int32_t side, float strength), noOvertaking)                                     \
  X(void, cockpitShowLapTime, (int32_t cockpit, float time), noCockpitLapTime)                                    \
  X(void, cockpitSetWrongWay, (int32_t player, int32_t wrongWay), noCockpitWrongWay)                              \
  /* The finish screen's results, the profile's best lap, a chat line, a line of the message console. */        \
  X(void, finishSetResults, (const raceCAR_INFO* table, int32_t count), noFinishResults)                          \
  X(void, profileUpdateBestLap, (scnINSTANCE* car, float time), noBestLap)                                        \
  X(void, chatPost, (int32_t kind, int32_t textId, const char* name, int32_t argumentTextId), noChatPost)         \
  X(void, messageLine, (int32_t line, const char* text), noMessageLine)                                           \
  /* The car texts: a car type's skin textures ("car_askin<type+1><skin+1>", and "car_bskin..." for types 1    \
     and 2), 0 when one is missing; a time as text (style 3: a lap time); a race text posted with the car's    \
     name. The language table became current (after every load) or went (null): the texts used as formats     \
     are checked against their callers' arguments. */                                                          \
  X(int32_t, findSkinTextures, (int32_t type, int32_t skin, txmTEXTURE** first, txmTEXTURE** second), noSkins)   \
  X(void, timeToText, (float seconds, int32_t style, char* text, int32_t size), noTimeText)                       \
  X(void, postRaceText, (int32_t textId, const char* name, const char* text), noRaceText)                         \
  X(void, languageChanged, (vekSTRTABLE* table), noLanguageCheck)
// clang-format on

#define GM_TABLE_FIELD(result, name, parameters, standIn) result(*name) parameters;
struct gmUISERVICES {
  uint32_t version;  // GM_UI_VERSION
  GM_UI_ENTRIES(GM_TABLE_FIELD)
};

// Puts each non-null entry over the current one (so each module above puts
// in its own); null puts every default back. 1, or 0 for a table of another
// version, which changes nothing.
int32_t gmInstallUI(const gmUISERVICES* services);
// The table in use: every entry set but the four screens without a default
// until the interface puts them in.
const gmUISERVICES& gmUI();

// ---- world -----------------------------------------------------------------

constexpr uint32_t GM_WORLD_VERSION = 1;

// As the interface's list; a default is the game's answer without the world.
// clang-format off
#define GM_WORLD_ENTRIES(X)                                                                                       \
  /* The per-map preparations of the static level ('GSYS' at a map's start, each 1 or 0): trace objects,       \
     tree-node collision, hatch smoke, the two sets of animated level objects and the per-face cache; their    \
     step and their release at the map's end. */                                                                \
  X(int32_t, animSetupTraces, (), noAnimObjects)                                                                  \
  X(int32_t, animSetupFlora, (), noAnimObjects)                                                                   \
  X(int32_t, animSetupHatchSmoke, (), noAnimObjects)                                                              \
  X(int32_t, animSetupRadars, (), noAnimObjects)                                                                  \
  X(int32_t, animSetupSubmarines, (), noAnimObjects)                                                              \
  X(void, animUpdateRadars, (float step), noAnimStep)                                                             \
  X(void, animUpdateSubmarines, (float step), noAnimStep)                                                         \
  X(void, animResetRadars, (), noAnimReset)                                                                       \
  X(void, animResetSubmarines, (), noAnimReset)                                                                   \
  X(int32_t, objFaceCacheCreate, (), noFaceCache)                                                                 \
  X(void, objFaceCacheFree, (), noFaceCacheFree)                                                                  \
  /* The world-object collisions: the pairs of a race ('GSYS' at GMP_INIT and GMP_TERM), an object gone, and   \
     the frame's pass (car 0's message 128). */                                                                  \
  X(int32_t, ocolInit, (), noCollisions)                                                                          \
  X(int32_t, ocolReset, (), noCollisions)                                                                         \
  X(int32_t, ocolOnInstanceGone, (scnINSTANCE* object), noInstanceGone)                                          \
  X(void, ocolFrame, (float frameTime), noCollisionFrame)                                                         \
  /* A car's bullet smoke: made for its scene object (null: none), started (its first bullet hit) and stopped  \
     (its restart); null is taken. A point under water: 1 and the point's height above the surface in *depth  \
     (0 without a surface). */                                                                                  \
  X(void*, bmngMakeSmokeEmitter, (scnINSTANCE* car), noSmokeEmitter)                                               \
  X(void, bmngStartSmoke, (void* emitter), noSmoke)                                                               \
  X(void, bmngStopSmoke, (void* emitter), noSmoke)                                                                \
  X(int32_t, objIsUnderWater, (const r3dV* point, float* depth), notUnderWater)                                   \
  /* What the cars' physics reads of the map: the surface kind of a collision hit (0..9, 0 none), and the      \
     water surface under or over a point (1 when found: its normal, its height and the point's height above    \
     it; any out may be null). */                                                                               \
  X(int32_t, surfaceKind, (const cdtRESULT* hit), noSurface)                                                      \
  X(int32_t, waterHeight, (const r3dV* point, r3dV* normal, float* surface, float* depth), noWater)               \
  /* The loaded level's water (1 when the water manager lists it): the cars' dust dirties them faster there. */ \
  X(int32_t, levelHasWater, (), noLevelWater)
// clang-format on

struct gmWORLDSERVICES {
  uint32_t version;  // GM_WORLD_VERSION
  GM_WORLD_ENTRIES(GM_TABLE_FIELD)
};

// As gmInstallUI.
int32_t gmInstallWorld(const gmWORLDSERVICES* services);
const gmWORLDSERVICES& gmWorld();

// ---- cars ------------------------------------------------------------------

constexpr uint32_t GM_CARS_VERSION = 1;

// As the interface's list; a default is the game's answer without the cars.
// clang-format off
#define GM_CARS_ENTRIES(X)                                                                                        \
  /* The reset zones of a map ('RACE' at a map's start, 1 or 0) and their end. */                               \
  X(int32_t, resetInitZones, (modOBJECT* staticModel), noResetZones)                                               \
  X(void, resetTermZones, (), noZonesToEnd)                                                                       \
  /* The cars' checks registered with the AI emulation under an address ('GSYS' for a race) and removed. */     \
  X(void, aiEmuRegister, (gmpADDRESS* address), noAIEmuChecks)                                                     \
  X(void, aiEmuUnregister, (gmpADDRESS * address), noAIEmuChecks)
// clang-format on

struct gmCARSERVICES {
  uint32_t version;  // GM_CARS_VERSION
  GM_CARS_ENTRIES(GM_TABLE_FIELD)
};

// As gmInstallUI.
int32_t gmInstallCars(const gmCARSERVICES* services);
const gmCARSERVICES& gmCars();

// ---- race ------------------------------------------------------------------

constexpr uint32_t GM_RACE_VERSION = 1;

// The race module lends 'GSYS', the scene script player and the cars its
// answers through this table (raceInstall, and the scenery's countdown);
// 'RACE' itself is the race's class procedure (gmSetClassProc). As the
// interface's list; a default is the game's answer for a map without a
// race: a race clock that does not run, no countdown sound, a car without a
// race entry, money without a currency sign.
// clang-format off
#define GM_RACE_ENTRIES(X)                                                                                        \
  /* A statistics item of the packet server (603 to 'RACE'), as it arrived: the race checks its sender and      \
     reads it. The race table built again (gmRaceInitTable). */                                                 \
  X(void, setStatPacket, (const gmSERVERITEM* item), noStatPacket)                                                \
  X(int32_t, initTable, (), raceTableBuilt)                                                                       \
  /* The race clock, driven by 'GSYS' 0, and the scene scripts' countdown (Show3). */                           \
  X(int32_t, clockStart, (), raceTableBuilt)                                                                      \
  X(void, clockStop, (), noClockChange)                                                                           \
  X(void, clockReset, (), noClockChange)                                                                          \
  X(void, clockReceive, (const gmSERVERITEM* item), noStatPacket)                                                 \
  X(void, clockUpdate, (float step), noClockStep)                                                                 \
  X(void, countdownSound, (), noClockChange)                                                                      \
  /* The cars' questions on a car's race entry (ghost recording, shortcuts, results): outputs may be null; 0   \
     for a car without an entry; the entry's lap set (its progress recomputed), its average speed in km/h.     \
     Money as the player reads it (the user's currency, groups of three) into size bytes: 1, or 0 when it     \
     does not fit; without the race the bare number. */                                                        \
  X(int32_t, carInfo,                                                                                             \
    (scnINSTANCE* car, int32_t* place, float* raceDistance, float* lapTime, float* bestLap, int32_t* lap),       \
    noCarInfo)                                                                                                    \
  X(void, setCarLap, (scnINSTANCE* car, int32_t lap), noCarLap)                                                   \
  X(float, carAvgSpeedKmh, (scnINSTANCE* car), noCarSpeed)                                                        \
  X(int32_t, formatMoney, (double amount, char* buffer, int32_t size), bareMoney)                                 \
  /* The cars' resets: the map's checkpoint gates (0 without valid checkpoints), gate i's position and the      \
     offset of its first direction point (1, or 0 for a bad index), the last gate a car passed (-1 when it is   \
     not racing), its entry marked as reset, its gap in seconds to local player 0 (0 without an entry),         \
     whether race texts are posted for it, and the network race clock in seconds. */                            \
  X(int32_t, gateCount, (), noGates)                                                                              \
  X(int32_t, gate, (int32_t index, r3dV* position, r3dV* toward), noGate)                                         \
  X(int32_t, lastGate, (scnINSTANCE* car), noLastGate)                                                            \
  X(void, setResetFlag, (scnINSTANCE* car), noResetFlag)                                                          \
  X(int32_t, carGap, (scnINSTANCE* car, float* gap), noCarGap)                                                    \
  X(int32_t, carMsgShown, (scnINSTANCE* car, int32_t forAI, int32_t forPlayer), noCarTexts)                       \
  X(float, clock, (), noClock)                                                                                    \
  /* The cars' network states: the race information of a car's entry written into the GM_RACE_NET_INFO bytes  \
     of its outgoing state (bits 6-7 of the last byte left as they are), and on the host a remote car's         \
     received ones taken into its entry (1, or 0 when refused); a network car's best lap from its player into  \
     its entry (1, or 0 without an entry). */                                                                   \
  X(void, netPackCarInfo, (scnINSTANCE* car, uint8_t* info), noCarInfoPack)                                       \
  X(int32_t, netApplyCarInfo, (scnINSTANCE* car, const uint8_t* info), noCarInfoApply)                            \
  X(int32_t, setBestLap, (scnINSTANCE* car, float time), noNetBestLap)
// clang-format on

struct gmRACESERVICES {
  uint32_t version;  // GM_RACE_VERSION
  GM_RACE_ENTRIES(GM_TABLE_FIELD)
};
#undef GM_TABLE_FIELD

// As gmInstallUI.
int32_t gmInstallRace(const gmRACESERVICES* services);
const gmRACESERVICES& gmRace();
