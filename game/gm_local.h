// Internals of the game manager shared between its folders: process flags,
// the window procedure's entry, the calls one folder makes into another and
// the helpers tests reach. What one folder alone uses lives in its
// game/<folder>/gm_<folder>_local.h, which includes this one.
// Not for other modules: they use game/gm.h or a folder's face.
#pragma once

#include "game/gm.h"
#include "game/gm_tables.h"
#include "game/input/gm_input.h"

#include "core/framework/vek.h"

class VEKCommandLine;

// ---- program, game events and the main loop --------------------------------

struct gmpADDRESS;
struct winWINDOW;

// Process flags, main thread only.
extern int32_t _gmQuitFlag;     // set by gmQuit; the main loop ends at its next test once no unload runs
extern int32_t _gmClosingFlag;  // a close became an unload with quit; later closes are ignored
extern int32_t _gmPausedFlag;   // the application is inactive
extern int32_t _gmPumpingFlag;  // the main loop is inside its message pump
extern winWINDOW* _gmMainWindow;
extern int32_t _gmIconId;  // the application icon id event 0 sets

constexpr const char* GM_WINDOW_CLASS = "VEK_GAMES_MAINHWND";
constexpr const char* GM_WINDOW_TITLE = "Vekstan Games";
constexpr int32_t GM_WINDOW_WIDTH = 640;
constexpr int32_t GM_WINDOW_HEIGHT = 480;

// What the events, the frame and the window procedure call of the game's
// other modules, each defined in its own module.
void gmInstallMessageProcessors();
int32_t gmRegisterUIClasses();
int32_t gmRegisterWorldClasses();
int32_t gmCreateSystemAddresses();
void gmDestroySystemAddresses();
int gmHardwareDialog();
int gmHardwareDialogWrite();
int32_t gmInitRaceInterface();
void gmTermRaceInterface();
// The start-up picture (game/start/gm_startpic.cpp): drawn by event 19 from
// the last stage's 12th call on, its textures freed by event 18 and when
// the start-up ends.
void gmStartupPictureDraw(int32_t lastStageCalls);
void gmStartupPictureFree();
// The first screen at the start-up's end (game/level/).
void gmShowFirstScreen();
void gmFreeSceneObjects();
int32_t gmIntroStep();
// Window hooks: 1 when they took the message (*result is the answer).
int32_t gmIntroWndHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
int gmInputWindowHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
int gmFaceLoadAll();
void gmFaceReset();
int gmPlayerLoadAll();
// The profiles' console commands ('&CMD' addresses, game/player/), made by
// gmPlayerLoadAll; a second call keeps those that still exist.
int32_t gmPlayerCreateCommands();
// The scene record of the start-up; null until its stage exists.
extern void* _gmScene;

// ---- debug log and output callbacks ----------------------------------------
// Start-up order: _gmcFindConfigFolder (reads -ini only, writes nothing),
// the single-instance check, then _gmOpenLog, which truncates the log, so a
// second start never wipes the running game's log. Later: gmPathInit and
// _gmcParseCmdLine; game event 2 runs gmcReadSettings(GM_SETTINGS_FILE), then
// gmcRegisterModuleDefaults; the data I/O library gets _gmMessageCB,
// _gmWarningCB and _gmErrorCB; gmdDumpConfig. Stages: _gmcReadConfigGM
// (missing or bad: 520), gmcExecFile for the command files, and
// _gmLogStartupClose at the debug-level stage (0) and the last stage (1).
// Shutdown: gmcWriteSettings, then gmPathTerm.

// Chooses the log's folder, sets the log level to 5, installs the five
// framework callbacks and the assert hook, truncates the log and writes its
// head and the system information. 1, or 0 when no log file could be opened
// (the callbacks are installed all the same).
int _gmOpenLog();
// Closes the log for the rest of the run (later writes are dropped).
void _gmCloseLog();
// The end-of-start-up closes: the debug-level stage closes the log at log
// level 0; the last stage also when config.gm gave no Debuglevel.
void _gmLogStartupClose(int32_t lastStage);
void _gmcSetDebugLevel(int32_t level);  // config.gm's Debuglevel: raises the level

// The framework's callbacks: the leveled log (null text closes the file) and
// the four channels, which the data I/O library gets too.
int _gmLogCB(uint32_t level, const char* text);
int _gmLogPrintf(uint32_t level, const char* format, ...) VEK_PRINTF(2, 3);
int _gmMessageCB(const char* text);
int _gmWarningCB(const char* text);
int _gmErrorCB(const char* text);
int _gmPrintCB(const char* text);
int32_t _gmAssertCB(const char* fileId, int32_t line, int32_t level);

// The library lookup gmSetLibraryLookup installed, or null.
gmLIBLOOKUP _gmLibraryLookup();

// ---- data path table and the configuration script --------------------------

// Reads config.gm of the configuration folder (else the one of the data
// folder): 1 without syntax errors, 0 when missing or with errors.
int _gmcReadConfigGM();

// ---- command line, command files and the settings file ---------------------

// Both read the application object's command line when given none.
// Finds the configuration folder (-ini, else the default) before the log
// opens; reports nothing. 1, or 0 when -ini has no usable value.
int _gmcFindConfigFolder(const VEKCommandLine* commandLine = nullptr);
// The whole command line (through the log): 1, or 0 for a bad command line.
int _gmcParseCmdLine(const VEKCommandLine* commandLine = nullptr);

// One settings default of store 0: section (null for the root), key, and an
// integer or, with a text maximum, a text; noDefault only registers the key.
struct gmcDEFAULT {
  const char* section;
  const char* key;
  int32_t number;
  uint16_t textMax = 0;
  const char* text = nullptr;
  bool noDefault = false;
};
// Registers the table in order, each value's section first; 0 when a section
// cannot be added (at once) or a value cannot be registered.
int gmcRegisterDefaults(const gmcDEFAULT* table, size_t count);

// The module defaults gmcRegisterModuleDefaults registers, each to be
// completed by its module.
int gmdRegisterDefaults();
// Puts the debug module's change callback on "ShowDebug": the shared
// library's optional "_gmdShowWindow" is called with GMD_WINDOW_SHOW or
// GMD_WINDOW_HIDE. 1, or 0 without the setting.
int gmdWatchShowDebug();
constexpr int32_t GMD_WINDOW_SHOW = 5, GMD_WINDOW_HIDE = 0;
// The debug camera's settings "ZeroSpeed" (units a second) and "ZeroAngle"
// (degrees a second) with the section "Debug"; 0 when the section cannot be made.
int gmZeroRegisterDefaults();
constexpr int32_t GM_ZERO_SPEED_DEFAULT = 100;
constexpr int32_t GM_ZERO_ANGLE_DEFAULT = 90;
int gmVideoRegisterDefaults();
int gmsSoundRegisterDefaults();
int gmInputRegisterDefaults();

// ---- shared library binding ------------------------------------------------

// The text of an error box (DROVAK_BOX_TEXTS) from the current table; when
// the table lacks it (or marks it "???"), "<id>: <English text>". The buffer
// lives until the next call.
const char* gmcBoxText(int32_t id);

// The address '&DLL' 0: creation loads and binds the library, GMP_INIT_APP
// hands it the settings, script, spline and sound folders, destruction frees it.
int32_t _gmDllProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// ---- start-up stages and file lists ----------------------------------------

// A failure above this stage releases the render device before the report.
constexpr int32_t GM_STAGE_HARDWARE = 88;

// Reports the failure of a stage with a sub-code through the library (its
// code, else 500) and, with quit, ends the program.
void _gmStartupFail(int32_t stage, int32_t subCode, int32_t quit);

// The database stages: the root of the first "DB" path naming a file, and
// the compiled script nodes of it.
int32_t _gmfLoadDatabase();
int32_t _gmfLoadDatabaseScripts();

// The failure code of a stage: its own, else 500.
int32_t _gmStageFailCode(int32_t stage);

// The last failure code reported (0 when none since the start-up began).
int32_t _gmStartupFailCode();

// ---- classes, instances and the message processors -------------------------
// Game event 3 installs the processors and the engine's services of
// instances and cameras, event 7 the script constants, events 12 and 14 the
// interface and world classes; event 11 creates 'GSYS' 0 with _gmSysProc.

struct gmpDIALOG;
struct scnINSTANCE;

// The handler of the game's system address 'GSYS' (created by event 11).
int32_t _gmSysProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// ---- level hooks, the race address and the game's system addresses ---------

struct gmCAMERA;
struct gmPLAYER;
struct gmpDIALOG;
struct fontFONT;
struct modOBJECT;
struct r2dRECT;
struct scnINSTANCE;

// A system address of a module not built: an idle system address.
int32_t gmIdleSystemProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
// The input layer's device properties (gm_input.cpp).
void gmInputSetProperty(int32_t property, intptr_t value);  // InputDeviceManager::SetProperty
constexpr int32_t GM_INPUT_EXCLUSIVE = 11;

// The scene object of an instance address (a live address with GMPA_INSTANCE
// whose user data is a scene object), else null.
scnINSTANCE* _gmInstOf(const gmpADDRESS* address);

// The registration tables. A row without a handler is registered by its
// engine module (the particle class).
struct gmCLASSDEF {
  uint32_t classId;
  const char* name;
  int32_t priority;
  int32_t (*proc)(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
};
struct gmSCRIPTCONST {
  const char* name;
  int32_t value;
};
void gmRegisterScriptConsts();

// 'GSYS' 0: the collision display switch ("constr") and the frame statistics.
struct gmSYSSTATS {
  float time;  // seconds gathered since the last derivation
  int32_t frames;
  float framesPerSecond;
  float polysPerSecond;
  float polysPerFrame;
};
void _gmSysToggleCollisionDisplay(const char* text);
int32_t _gmIsNetworkRace();  // game mode 7 (host) or 8 (client)

// The handler of every class whose module is not built: an empty object.
int32_t _gmStandInClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);
// The debug module's failure report (gm_dbg.cpp).
void gmdReportFailedMessage(uint32_t message, gmpADDRESS* address, uint32_t classId, int32_t result);

// ---- settings tree and control layouts ----

class INPActionMap;

// A setting of store 0 asked without the missing-key report (section null:
// the root): whether it exists, and its integer or `missing`. For readers
// that may run before the settings they read are registered.
int32_t gmcHasSetting(const char* section, const char* key);
int32_t gmcQuietInt(const char* section, const char* key, int32_t missing);
void _gmcWriteBinding(const char* section, const char* name, const INPActionMap* layout, int32_t action);

// The window mode of an input mode (1 menus, 2 race; the cursor mode and
// the devices' full-screen property follow) and the devices' switching
// between menus and racing (gm_cursor.cpp).
int32_t gmcSetWindowMode(int32_t mode);
void _gmcSetInputDevices(int32_t mode);

// Builds the ten layouts, registers the Input section and reads the players'
// own bindings; 0 when the section or a layout cannot be made.
int32_t gmcSetDefaultInput();

// ---- prototypes, textures and the game's model database --------------------

struct scnPROTO;

// The texture manager's search paths: the language's folder, then the "TXM"
// data paths from the quality Video/VIDEO_TexQual + 1 down to 0 (tag q + 1).
void gmfSetTexturePaths();

// The start-up stages of the database (after _gmfLoadDatabase and its
// scripts): the prototypes of the models marked for start-up, the textures of
// its texture nodes; the texture loads of mask 0x40, then of all (each fails
// on any texture that does not load); the engine's 'ATEX', 'VMNG' and 'VVOL'
// addresses with their teardowns; the classes 'DUMM' and 'DYNA'.
int32_t _gmfLoadDatabaseModels();
int32_t _gmfLoadDatabaseTextures();
int32_t _gmfPreloadTextures();
int32_t _gmfLoadAllTextures();
int32_t _gmfCreateAnimTex();
void _gmfDestroyAnimTex();
int32_t _gmfCreateVolumeManager();
void _gmfDestroyVolumeManager();
int32_t _gmfCreateVisVolumes();
void _gmfDestroyVisVolumes();
int32_t _gmfRegisterDummy();
int32_t _gmfRegisterDynamic();

// Texture path tag of the language's own folder.
constexpr int32_t GM_TXM_TAG_LANGUAGE = -1;

// The failure code of a texture load error: 800 + the error for 1..13, else 800.
int32_t _gmfTextureFailCode(int32_t error);

// ---- map loading and unloading ---------------------------------------------

struct scnSCENE;
struct scnGRID;

// The start-up stage of the -map option: loads it when no load runs.
int32_t _gmfStartupMap();
// The shutdown: a load or unload still running goes without a report, an
// unload or a quit (the map's tree is released while the database is up).
void _gmfDestroySilently();
int32_t _gmfSilent();  // inside _gmfDestroySilently

// The failure code of a loading stage: its own, else 700.
int32_t _gmfLoadFailCode(int32_t stage);

// ---- game input layer and menu cursor ----
// 'GINP' 0 owns the input device manager, drives it once a frame and hands
// its values to the holder of focus channel 0; the screens read the menu map
// through gmDefDialogProc. 'GMSI' 0 is the menu cursor: hover, click and
// double click of the interface item under the mouse.

class InputDeviceManager;

// A window mouse message as the window hook forwards it to 'GMSI'.
struct gmWINMOUSE {
  winWINDOW* window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;  // the position: x in the low, y in the high 16 bits
};

// The handler of 'GINP' 0 (start-up stage 43).
int32_t gmInputProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
constexpr int32_t GM_INPUT_PRIORITY = 16;
// gmDefDialogProc, the screens' default procedure: game/input/gm_input.h.

// The handler of 'GMSI' 0 (game event 11).
int32_t gmCursorProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t gmCursorMode();
void gmCursorGetPos(int32_t* x, int32_t* y);  // pixels

// ---- fonts and in-race interface ----
// Game event 16 builds the fonts (gm_fonts.cpp) and the in-race controls
// (gm_raceui.cpp); event 27 frees them.

struct gmpRECT;

// The in-race controls' numbers: game/raceui/gm_raceui.h.
#define GM_RACER_CUBE_MAP "cubemap_racer"

// ---- render system address ----
// 'GRND' 0 (stage 47) opens the render device one step a frame: states 2 to
// 5 at start-up (stage 88), 2 to 11 when settings or the window mode change.

struct fontFONT;
struct pxaPICTURE;
struct rhwDRIVER;
struct rhwMONITOR;
struct txmTEXTURE;

// Starts opening the device (reapply 0 at start-up loads the first textures
// too); sets the frame limit. 1, or 0 when the configuration or the request
// is refused.
int gmInitHardware(int32_t reapply);
// The player's display settings (VideoRace/XResolution, YResolution, BPP
// and Video/VIDEO_RunInWindow) into the render hardware's section "RHW",
// where the next gmInitHardware reads its mode and window: the display the
// player chose in the options holds in the menus, the races and at the next
// start. A size the stored driver does not offer (in a window when asked)
// leaves "RHW" as it is; a depth it lacks at that size keeps the one in use.
void gmUsePlayerDisplay();
void gmReleaseHardware();  // ends an acquisition and closes the device
int gmHardwareIsAcquiring();
// Stage 92: 2D drawing, the system font "English", the four interface
// addresses ('&MSG' enabled). 1, or 0.
int32_t gmInitRenderSystem();
void gmTermRenderSystem();
float gmGetScreenAspect();  // 4/3

// The start-up stages of the render system: 38 (game event 10, then the
// hardware choice), 47 ('GRND' 0), 65 to 68 (the interface classes).
int32_t _gmHardwareDriverStage();
int32_t _gmCreateRenderAddress();
void _gmDestroyRenderAddress();
int32_t _gmRegisterInterfaceClass(uint32_t classId);
template <uint32_t ClassId>
int32_t _gmInterfaceClassStage() {
  return _gmRegisterInterfaceClass(ClassId);
}

// Sub-codes of a failed acquisition: an open the device refused, by the
// driver's last error (invalid call, not available, out of video memory),
// then any other open failure; a texture load reports no sub-code (0).
constexpr int32_t GM_SUBCODE_OPEN = 1000;
constexpr int32_t GM_SUBCODE_OPEN_OTHER = 1003;
