// Internals of the game manager shared between its source files: process
// flags, the window procedure's entry and the helpers tests reach.
// Not for other modules: they use game/gm.h.
#pragma once

#include "game/gm.h"
#include "game/gm_tables.h"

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
// The single-instance lock carries the window class's name.
constexpr const char* GM_INSTANCE_LOCK = "VEK_GAMES_MAINHWND.lock";

// The window messages the game posts to itself.
constexpr uint32_t GM_WM_ACTIVATE = 0x0400 + 5;   // wParam: active
constexpr uint32_t GM_WM_BROADCAST = 0x0400 + 6;  // wParam message, lParam parameter

int _gmCheckInstance();  // 1 when no other game runs, 0 when one does
int _gmCreateMainWindow();
void _gmDestroyMainWindow();
void _gmMainLoop();
void _gmFrame();
intptr_t _gmWindowProc(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Frame timing: the carry is the next frame's step in ms, the last end the
// clock at the end of the previous frame (both 0 before the first frame).
void _gmSetFrameTiming(uint32_t carryMs, uint32_t lastEndMs);
uint32_t _gmGetFrameCarry();

// Tests: called at the end of every pass of the main loop, before the pacing
// wait, with the number of the pass (from 0). Null removes it.
using gmLOOPHOOK = void (*)(uint32_t pass);
void _gmSetLoopHook(gmLOOPHOOK hook);

// The staged start-up address; the one place the start-up stages fill in.
int32_t _gmStartupProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
// The stage part of the shutdown: event 28, then every reached stage's
// teardown from the highest down to stage 1.
void _gmStartupTeardown();
// Destroys '&STA' without reporting a failure (a close during start-up).
void _gmStartupDestroySilently();
int32_t _gmStartupStage();  // the stage to run next
// The debug module's address '^DBG' 0; it creates the console command "Quit".
int32_t _gmdProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
void gmdClearKeySequences();
// The frame on screen into the file of -shot, once a run: the window's close
// calls it before the map unloads, so the file shows the race the player saw.
void _gmdSaveEndShot();
void _gmdResetEndShot();  // a new run of the game takes one again
// '^DBG' 1, the debug module's drawing address.
int32_t _gmdDrawProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
constexpr int32_t GM_STAGE_LAST = 110;

void _gmResetGameEvents();  // tests: the last-stage call counter back to 0

// The modules the events, the frame and the window procedure call that are
// not built yet; game/standins/ stands in for each until it lands.
void gmcApplyInput(int32_t menuMode);
void gmInstallMessageProcessors();
int32_t gmRegisterUIClasses();
int32_t gmRegisterWorldClasses();
int32_t gmCreateSystemAddresses();
void gmDestroySystemAddresses();
int gmHardwareDialog();
int gmHardwareDialogWrite();
int32_t gmInitRaceInterface();
void gmTermRaceInterface();
void gmStartupPictureDraw(int32_t lastStageCalls);
void gmStartupPictureFree();
void gmShowFirstScreen();
void gmFreeSceneObjects();
void gmsSoundInitDevice();
void gmsSoundTerm();
void gmsStartMusic();
int32_t gmIntroStep();
// Window hooks: 1 when they took the message (*result is the answer).
int32_t gmIntroWndHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
int gmInputWindowHook(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam, intptr_t* result);
int gmFaceLoadAll();
void gmFaceReset();
int gmPlayerLoadAll();
void gmPlayerFreeAll();
// The profiles' console commands ('&CMD' addresses), made by gmPlayerLoadAll.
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
int32_t _gmcDebugLevelGiven();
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

// Tests: the log's folder when the configuration folder cannot be written
// (default: gmGetProgramFilesDir); "" restores the default.
void _gmLogSetFallbackFolder(const char* folder);

// ---- data path table and the configuration script --------------------------

// Reads config.gm of the configuration folder (else the one of the data
// folder): 1 without syntax errors, 0 when missing or with errors.
int _gmcReadConfigGM();
// A folder value of config.gm or of an option into target (size bytes): "."
// must be followed by a delimiter and is then the configuration folder;
// another relative name lies below the data folder and may not leave it; a
// trailing delimiter is dropped. 0 (target unchanged) for a refused value.
int _gmcMakeConfigPath(const char* value, char* target, size_t size);
// Whether a config.gm line sets the pack password (masked in dumps).
bool _gmcIsPasswordLine(const char* line);
void _gmcResetPackPassword();

// ---- command line, command files and the settings file ---------------------

// Both read the application object's command line when given none.
// Finds the configuration folder (-ini, else the default) before the log
// opens; reports nothing. 1, or 0 when -ini has no usable value.
int _gmcFindConfigFolder(const VEKCommandLine* commandLine = nullptr);
// The whole command line (through the log): 1, or 0 for a bad command line.
int _gmcParseCmdLine(const VEKCommandLine* commandLine = nullptr);
// Tests: the process values back to their defaults.
void _gmcResetOptions();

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
int gmVideoRegisterDefaults();
int gmsSoundRegisterDefaults();
int gmInputRegisterDefaults();
int gmnRegisterDefaults();

// ---- start-up diagnostics --------------------------------------------------

// One line per entry below a folder, subfolders after their own line (no
// symbolic links followed, at most GM_DIAG_DEPTH levels).
constexpr int32_t GM_DIAG_DEPTH = 4;
void _gmdListFolder(const char* folder);
// Copies a text file into the log, the pack password masked.
void _gmdDumpTextFile(const char* fileName);

// ---- shared library binding ------------------------------------------------

// The address '&DLL' 0: creation loads and binds the library, GMP_INIT_APP
// hands it the settings, script, spline and sound folders, destruction frees it.
int32_t _gmDllProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// The text of an error box (DROVAK_BOX_TEXTS) from the current table; when
// the table lacks it (or marks it "???"), "<id>: <English text>". The buffer
// lives until the next call.
const char* gmcBoxText(int32_t id);

// ---- start-up stages and file lists ----------------------------------------

// A start-up stage: its action answers 1 next, 0 fail, -1 run again next
// frame (null: nothing to do, next); its teardown undoes it in the shutdown
// (null: nothing); code is its failure code, 0 for a stage that cannot fail.
struct gmSTAGE {
  int32_t number;
  const char* name;
  int32_t (*action)();
  void (*teardown)();
  int32_t code;
};
// Tests: run the start-up over another table (sorted by number); null
// restores the game's own.
void _gmStartupSetTable(const gmSTAGE* stages, int32_t count);
// A failure above this stage releases the render device before the report.
constexpr int32_t GM_STAGE_HARDWARE = 88;
// The failure code of a stage: its own, else 500.
int32_t _gmStageFailCode(int32_t stage);
// The last failure code reported (0 when none since the start-up began).
int32_t _gmStartupFailCode();
// A stage that fails for a reason of its own names the code the report
// gives instead of the stage's (the interface failing at the last stage).
void _gmStartupSetFailCode(int32_t code);
constexpr int32_t GM_FAIL_INTERFACE = 610;

// Reports the failure of a stage with a sub-code through the library (its
// code, else 500) and, with quit, ends the program.
void _gmStartupFail(int32_t stage, int32_t subCode, int32_t quit);

// The stages of the lists: each 1; the teardowns free what they built.
int32_t _gmcInitScripts();
int32_t _gmcInitSliders();
void _gmcTermSliders();
int32_t _gmcInitSplines();
void _gmcTermSplines();
int32_t _gmcSliderFileCount();
int32_t _gmcSplineCount();
// The value a float slider stores: the value at its position between the
// values at its ends; 0 when the ends are the same position.
double _gmSliderValue(int32_t first, int32_t last, int32_t current, float firstValue, float lastValue);
// The database stages: the root of the first "DB" path naming a file, and
// the compiled script nodes of it.
int32_t _gmfLoadDatabase();
int32_t _gmfLoadDatabaseScripts();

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

// The GM_NET id of the timed network start; the race's and the level's
// messages are in game/gm_messages.h.
constexpr uint32_t GM_NET_ID_START = 9;
constexpr int32_t GM_NET_START_DELAY_MS = 1000;
constexpr int32_t GM_RACE_STATS_MAX = 64;  // bytes of a statistics record

// The race flags the level hooks set and clear.
constexpr uint32_t GM_RACE_FLAG_10 = 0x10;
constexpr uint32_t GM_RACE_FLAG_100 = 0x100;
constexpr uint32_t GM_RACE_FLAG_200 = 0x200;
constexpr uint32_t GM_RACE_FLAG_MENUS = 0x400;  // held while the unload pushes the menus

#define GM_MAP2PL_ENTRY "2PLEntry"

// The handler of 'RACE' 0 without the race module (a map without a race)
// and of the '&CMD' address of event 11 (Map2Pl).
int32_t _gmRaceProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t _gmMap2PlCmd(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The return to the menus' display mode after a race, one step a frame of
// the unload: 1 done, -1 again.
int32_t gmfMapStartStep();
// Pushes the main menu with the page of the game mode (after a race).
void gmfReturnToMenus();
// The set lap count (gmSetNLaps), whatever the mode.
int32_t gmGetSetNLaps();
// The send rate of a bandwidth level 0..4 (states a second).
int32_t gmRaceSendRate(int32_t bpsLevel);

// Tests: the map loader's calls the hooks make; null restores the loader's own.
struct gmfLOADERCALLS {
  const gmfLOADER* (*getLoader)();
  int (*loadScene)(const char* map, const char* entryPoint);
  int32_t (*getProgress)();
  const char* (*getMapName)();
};
void _gmfSetLoaderCalls(const gmfLOADERCALLS* calls);
// Tests: the hooks' state back to its start; the progress hook 2 stored;
// the return sequence's counter; the menu dialog hook 7 pushed.
void _gmfResetLevelHooks();
int32_t _gmfShownProgress();
int32_t _gmfReturnCounter();
int32_t _gmfRaceDisplay();
gmpDIALOG* _gmfMenuDialog();
// Tests: the race state back to creation.
void _gmResetWorld();

// A system address of a module not built: an idle system address.
int32_t gmIdleSystemProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
// Sound and network (game/standins/); the input layer's device properties
// (gm_input.cpp).
void snmSet3DEnabled(int32_t enabled);
void gmInputSetProperty(int32_t property, intptr_t value);  // InputDeviceManager::SetProperty
constexpr int32_t GM_INPUT_EXCLUSIVE = 11;
int32_t gmnIsSessionActive();
int32_t gmServerRegister(gmpADDRESS* address, int32_t sendsPerSecond);
// The race services in use (gmSetRaceServices): every entry is set.
const gmRACESERVICES& _gmRace();

// The processors the framework runs around every handler (gmpSetPreProc,
// gmpSetPostProc): the pre-processor keeps ticks from inactive instances and
// keys from locked dialogs; the post-processor carries an instance's life
// (active after GMP_INIT, address gone after GMP_TERM, scene object gone
// with the address).
int32_t gmPreProcessor(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self,
                       int32_t* result);
int32_t gmPostProcessor(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self, uint32_t classId, int32_t result);

// An instance's scene object: the layer word's active bit is set once it
// accepted GMP_INIT; its distance limit is set before every GMP_INIT.
constexpr uint32_t GM_INST_ACTIVE = 0x1;
constexpr float GM_INST_INIT_DIST = 500.0f;
constexpr float GM_NO_DISTANCE = 2000000.0f;  // gmGetPlayerInstDist without both objects
// The scene object of an instance address (a live address with GMPA_INSTANCE
// whose user data is a scene object), else null.
scnINSTANCE* _gmInstOf(const gmpADDRESS* address);
// Creates the instance address of a scene object of the scene: the class
// (found by name, mode 2), its lowest free number, the class's handler and
// priority; the description goes with GMP_CREATE. The object keeps class id,
// number and address. Null when the class is missing or refuses.
gmpADDRESS* _gmBindInstance(scnINSTANCE* object, const char* className, const void* description);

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
const gmCLASSDEF* _gmUIClassTable(int32_t* count);
const gmCLASSDEF* _gmWorldClassTable(int32_t* count);
const gmSCRIPTCONST* _gmScriptConstTable(int32_t* count);
void gmRegisterScriptConsts();

// 'GSYS' 0: the collision display switch ("constr") and the frame statistics.
struct gmSYSSTATS {
  float time;  // seconds gathered since the last derivation
  int32_t frames;
  float framesPerSecond;
  float polysPerSecond;
  float polysPerFrame;
};
int32_t _gmSysCollisionDisplay();
void _gmSysToggleCollisionDisplay(const char* text);
const gmSYSSTATS* _gmSysStats();
int32_t _gmIsNetworkRace();  // game mode 7 (host) or 8 (client)
void _gmSysReset();          // tests: switch off, statistics cleared

// The handler of every class whose module is not built: an empty object.
int32_t _gmStandInClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);
// The debug module's switches, key sequences and failure report (their
// first answers, gm_dbg.cpp).
int32_t gmdAddDebugVar(const char* name, const char* keySequence, int32_t value);
void gmdReportFailedMessage(uint32_t message, gmpADDRESS* address, uint32_t classId, int32_t result);
// -- the messages panel of the interface and the sound channels.
constexpr int32_t GM_MESSAGES_NUMBER = 10001;
void snmChannelStopAll();

// ---- settings tree and control layouts ----
// The stored binding value of one action: a marker (1; 0 = nothing stored),
// then the action's first two bindings as {kind (0 = none), code count,
// three codes}, 44 bytes little-endian.

class INPActionMap;

constexpr int32_t GM_BINDING_RECORD_SIZE = 44;
constexpr int32_t GM_BINDING_RECORD_BINDINGS = 2;

struct gmcBINDING_RECORD {
  int32_t marker;
  struct {
    int32_t kind;
    int32_t count;
    int32_t codes[3];
  } bindings[GM_BINDING_RECORD_BINDINGS];
};
void _gmcEncodeBinding(const gmcBINDING_RECORD& record, uint8_t out[GM_BINDING_RECORD_SIZE]);
void _gmcDecodeBinding(const uint8_t in[GM_BINDING_RECORD_SIZE], gmcBINDING_RECORD* record);

// Builds the ten layouts, registers the Input section and reads the players'
// own bindings; 0 when the section or a layout cannot be made.
int32_t gmcSetDefaultInput();
// One stored binding value of section/name into or out of a layout's action.
// A value of another size or type, or with a kind, count or code out of
// range, leaves the action as it is (with a warning naming the key).
void _gmcReadBinding(const char* section, const char* name, INPActionMap* layout, int32_t action);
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

// ---- prototypes, textures and the game's model database --------------------

struct scnPROTO;

// Load flag of a light map made from a node's picture: a kept copy, shaded
// with Video/VIDEO_LMBrightness.
constexpr uint32_t GM_TEX_LIGHTMAP_COPY = 0x100;
// Texture path tag of the language's own folder.
constexpr int32_t GM_TXM_TAG_LANGUAGE = -1;
// The failure code of a texture load error: 800 + the error for 1..13, else 800.
int32_t _gmfTextureFailCode(int32_t error);

// A row of the tables that turn node state words into flags: a bit of the
// node's word and the flag it gives.
struct gmFLAGROW {
  uint32_t nodeBit;
  uint32_t flag;
};
// The flags of every row whose bit the word has.
template <size_t N>
uint32_t gmFlagsOf(const gmFLAGROW (&rows)[N], uint32_t word) {
  uint32_t flags = 0;
  for (const gmFLAGROW& row : rows)
    if (word & row.nodeBit) flags |= row.flag;
  return flags;
}
// The flag of the first row whose bit the word has, else 0.
template <size_t N>
uint32_t gmFirstFlagOf(const gmFLAGROW (&rows)[N], uint32_t word) {
  for (const gmFLAGROW& row : rows)
    if (word & row.nodeBit) return row.flag;
  return 0;
}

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

// The sound module's collection of a model's sound-channel nodes into its
// prototype (a stand-in until the sound module lands).
int32_t gmsSoundCollectChannelNodes(scnPROTO* proto, modOBJECT* model);

// ---- map loading and unloading ---------------------------------------------

struct scnSCENE;
struct scnGRID;

// A loading stage of 'GLOA': its action answers 1 next, 0 fail, -1 run again
// next frame (null: nothing to do, next); code is its failure code, 0 for
// the common 700.
struct gmLOADSTAGE {
  int32_t number;
  const char* name;
  int32_t (*action)();
  int32_t code;
};
constexpr int32_t GM_LOAD_FAIL_CODE = 700;
// The loader's table, sorted by number; count gets its size.
const gmLOADSTAGE* _gmfLoadStages(int32_t* count);
// The failure code of a loading stage: its own, else 700.
int32_t _gmfLoadFailCode(int32_t stage);
// The last map failure code reported (0 when none since the last load began).
int32_t _gmfLastLoadFailure();
// The handlers of 'GLOA' and 'GUNL'.
int32_t _gmfLoadProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t _gmfUnloadProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);
int32_t _gmfUnloadStage();  // the stage 'GUNL' runs next
// Whether a map was loaded (or its load begun) and not yet unloaded.
int32_t _gmfMapLoaded();
void _gmfSetMapLoaded(int32_t loaded);  // the unloader clears it with the level
// The start-up stage of the -map option: loads it when no load runs.
int32_t _gmfStartupMap();
// The shutdown: a load or unload still running goes without a report, an
// unload or a quit (the map's tree is released while the database is up).
void _gmfDestroySilently();
int32_t _gmfSilent();  // inside _gmfDestroySilently
// Ends a running load for a quit as a failed load ends, without the failure
// report and without the unload of its own: the quit's unload follows.
void _gmfEndLoadForQuit();
// The loader's and unloader's answer to the broadcasts of a map's start and
// end, which reach them too: 1, they never refuse one; 0 for other messages.
int32_t _gmfMapBroadcast(uint32_t message);

// The per-face collision file into the scene's grid. Whether the grid
// already has per-face data (from the level file).
int32_t _gmfHasPerFace(const scnGRID* grid);
// The file at path: 1 loaded, or missing (the map loads without it); 0 for
// a file of another format, a wrong entry count, or one too short for its
// bitmaps (nothing is kept in the grid then).
int32_t _gmfLoadCdtf(scnSCENE* scene, const char* path);
// The bytes a file for this scene's level needs: header and padded bitmaps.
int64_t _gmfCdtfSize(const scnSCENE* scene);

// Sound calls of the loader whose module is not built yet (game/standins/).
void gmsSoundPause(int32_t pause);
int32_t gmsSoundIsOn();
int32_t snmLoadAllSounds();    // failures
int32_t snmUnloadAllSounds();  // failures

// ---- game input layer and menu cursor ----
// 'GINP' 0 owns the input device manager, drives it once a frame and hands
// its values to the holder of focus channel 0; the screens read the menu map
// through gmDefDialogProc. 'GMSI' 0 is the menu cursor: hover, click and
// double click of the interface item under the mouse.

class InputDeviceManager;

constexpr int32_t GM_INPUT_PRIORITY = 16;

// Actions of the menu map (all in press mode).
constexpr int32_t GM_MENU_LEFT = 1, GM_MENU_RIGHT = 2, GM_MENU_UP = 3, GM_MENU_DOWN = 4, GM_MENU_HOME = 5,
                  GM_MENU_END = 6, GM_MENU_PAGE_UP = 7, GM_MENU_PAGE_DOWN = 8, GM_MENU_NEXT = 9, GM_MENU_PREV = 10,
                  GM_MENU_ACCEPT = 11, GM_MENU_CANCEL = 12, GM_MENU_SPACE = 13, GM_MENU_BACKSPACE = 14,
                  GM_MENU_INSERT = 15, GM_MENU_DELETE = 16, GM_MENU_WINDOW_MODE = 17;

// A window mouse message as the window hook forwards it to 'GMSI'.
struct gmWINMOUSE {
  winWINDOW* window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;  // the position: x in the low, y in the high 16 bits
};

// The scripted race of -drive: with -drive, before the devices are made, a
// scripted keyboard replaces the platform's devices and the address 'GDRV' 0
// holds the throttle from the race's start and closes the window when the
// race has run its seconds; removed again when 'GINP' goes. Nothing without -drive.
void _gmDriveInstall();
void _gmDriveRemove();
// The handler of 'GINP' 0 (start-up stage 43).
int32_t gmInputProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The device manager and the menu map of 'GINP'; null before it exists.
InputDeviceManager* gmInputGetManager();
INPActionMap* gmInputGetMenuMap();
// The default procedure of the interface screens: menu navigation by the
// menu map; whatever it does not finish goes on to gmpDefDialogProc.
int32_t gmDefDialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);

// Cursor modes: none (racing), drawn and moved by the mouse device (full
// screen), the system cursor through the window's mouse messages.
constexpr int32_t GM_CURSOR_NONE = 1, GM_CURSOR_DRAWN = 2, GM_CURSOR_SYSTEM = 3;
// The handler of 'GMSI' 0 (game event 11).
int32_t gmCursorProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t gmCursorMode();
void gmCursorGetPos(int32_t* x, int32_t* y);  // pixels
// Tests: the cursor back to its start (mode 1, no texture, buttons up, the
// double-click timer stopped).
void _gmCursorReset();

// ---- fonts and in-race interface ----
// Game event 16 builds the fonts (gm_fonts.cpp) and the in-race controls
// (gm_raceui.cpp); event 27 frees them.

struct gmpRECT;

// The three fonts: 1, or 0 (the text fonts freed, the digits font kept
// until gmTermFonts). The digits page is the texture DROVAK_FONT_DIGITS_PAGE,
// which must hold its source picture (the database's; without one it is
// loaded from the texture paths); the text pages are those of
// game/gamedata.h (a page without its character list is skipped).
int32_t gmInitFonts();
void gmTermFonts();
constexpr int32_t GM_FONT_LIST_MAX = 4096;  // bytes of a page's character list

// The in-race controls, found by class and number.
constexpr int32_t GM_COCKPIT_NUMBER = 10004;
constexpr int32_t GM_SPLIT_COCKPIT_NUMBER = 10005;
constexpr int32_t GM_MINIMAP_NUMBER = 10006;  // and the second, 10007
constexpr int32_t GM_PROGRESS_NUMBER = 10008;
constexpr int32_t GM_CHAT_NUMBER = 10009;
#define GM_RACER_CUBE_MAP "cubemap_racer"
// The root dialog the set-up pushed, or null.
gmpDIALOG* _gmRaceRootDialog();

// ---- render system address ----
// 'GRND' 0 (stage 47) opens the render device one step a frame: states 2 to
// 5 at start-up (stage 88), 2 to 11 when settings or the window mode change.

struct fontFONT;
struct pxaPICTURE;
struct rhwDRIVER;
struct rhwMONITOR;
struct txmTEXTURE;

// The record the set-up dialog and the configuration read: the render
// hardware's drivers and monitors.
struct gmHARDWARE {
  int32_t driverCount;
  rhwDRIVER** drivers;
  int32_t monitorCount;
  rhwMONITOR* monitors;
  int32_t currentMonitor;
  int32_t defaultMonitor;
};

// Acquisition states: idle (device ready or closed), failed (until the next
// gmInitHardware), then one step a frame.
constexpr int32_t GM_ACQUIRE_IDLE = 0;
constexpr int32_t GM_ACQUIRE_FAILED = 1;
constexpr int32_t GM_ACQUIRE_FIRST = 2;
constexpr int32_t GM_ACQUIRE_LAST = 11;

// Sub-codes of a failed acquisition: an open the device refused, by the
// driver's last error (invalid call, not available, out of video memory),
// then any other open failure; a texture load reports no sub-code (0).
constexpr int32_t GM_SUBCODE_OPEN = 1000;
constexpr int32_t GM_SUBCODE_OPEN_OTHER = 1003;

// The numbers of the system interface addresses the render system creates.
constexpr int32_t GM_CONSOLE_NUMBER = 10000;
constexpr int32_t GM_DESKTOP_NUMBER = 10002;
constexpr int32_t GM_STATSCENE_NUMBER = 10003;

// Ask 0: the stored choice must resolve; ask 1: the shared library's set-up
// dialog until it does (first pass also when ShowShift is off or Shift is
// held). 1, or 0 without a driver or when the dialog is left with Exit.
int32_t gmChooseHardware(int32_t ask);
// Starts opening the device (reapply 0 at start-up loads the first textures
// too); sets the frame limit. 1, or 0 when the configuration or the request
// is refused.
int gmInitHardware(int32_t reapply);
void gmReleaseHardware();  // ends an acquisition and closes the device
int gmHardwareIsAcquiring();
// Stage 92: 2D drawing, the system font "English", the four interface
// addresses ('&MSG' enabled). 1, or 0.
int32_t gmInitRenderSystem();
void gmTermRenderSystem();
fontFONT* gmGetSystemFont();  // null outside the render system's life
float gmGetScreenAspect();    // 4/3
// The texture manager's load callback: a light map's kept pixels, shaded
// with its brightness, become the picture that goes to the hardware. 1.
int gmLightMapBrightnessCB(txmTEXTURE* slot, int32_t operation);
// Every colour channel (R, G, B, I) of every kept pixel moves brightness x
// 0.5 % of the way to its maximum, clamped to the channel; 0 copies. 1, or 0
// for pictures of different layouts.
int32_t gmShadeLightMap(const pxaPICTURE* kept, pxaPICTURE* target, int32_t brightness);
int32_t gmRenderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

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

// Tests: the acquisition's state and load-all flag, the request flags; the
// set-up dialog replaced (null: the library's); everything back to start.
int32_t _gmAcquireState();
int32_t _gmAcquireLoadAll();
uint32_t _gmHardwareRequest();
using gmHWDIALOG = int32_t (*)(void* hardware);
void _gmSetHardwareDialog(gmHWDIALOG dialog);
void _gmResetRender();

// Stand-ins of the calls the scene script player makes into modules not
// built yet (game/standins/); each goes when its module lands.
// -- the network layer: the record a registered message carries, and the
// registration of a GM_NET id to a message of an address.
struct gmnRECV_REC {
  int32_t id;
  const uint8_t* payload;  // the bytes after the id, or null
  int32_t size;            // of the payload
  void* player;            // the sending player
  int32_t latency;         // ms
  uint32_t time;           // ms when it arrived
};
int32_t gmnRegisterMsg(int32_t id, uint32_t message, gmpADDRESS* address);
int32_t gmnUnregisterMsg(gmpADDRESS* address);

// ---- tables of calls up ----------------------------------------------------
// The stand-ins' share of each table's default entries (game/standins/).
void _gmUIStandIns(gmUISERVICES& table);     // the interface
void _gmLobbyStandIns(gmUISERVICES& table);  // the interface's lobby (the network game)
void _gmWorldStandIns(gmWORLDSERVICES& table);
void _gmReplicationStandIns(gmWORLDSERVICES& table);  // the world's replication (the network game)
void _gmCarStandIns(gmCARSERVICES& table);            // the cars' opponents and resets
