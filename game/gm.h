// The game manager: the life of the game process (start-up, main loop,
// shutdown), its hooks into the generic start-up, the debug log, the data
// path table, the command line, command files and the settings file.
// Depends on the framework, data I/O, message framework and the platform
// window layer; the engine and the shared library come in through events.
// The loader record extends the engine's map record (engine/svc).
// Errors: calls answer 1/0 (or -1 where stated) and log the reason.
// Ownership: the manager owns every record it hands out unless stated.
// Threads: main thread only, except the log writes, which are locked.
#pragma once

#include "engine/svc/svc.h"
#include "game/gamedata.h"
#include "game/gm_messages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- program, game events and the main loop --------------------------------
// The process: gmcInitPreset brings the libraries up in a fixed order, runs
// the main loop until the quit flag is set and tears down in reverse. The
// game's own hooks into that order are the game events; the main loop runs
// one frame per pass and paces it by the frame limit.

// Results of gmcInitPreset: 0 a normal end (also another running instance,
// a close during the start-up); the failure code of a failed stage (5xx,
// 6xx); -1 any other failure (an early event, the window, the path table,
// the command line, math or data I/O, the shared library, the language).
int gmcInitPreset();
// The process's exit status for a result of gmcInitPreset: 0 for 0, the
// result where it fits 1..255, else 1, so a failure never reads as success.
int gmExitStatus(int result);
// Sets the quit flag and sends a close to the main window; the main loop
// ends after the current pass, or with a map up or loading after the unload
// that the close starts.
void gmQuit();
// Posts a close to the main window, which unloads the map and ends the program.
void gmPostClose();
int32_t gmIsQuitting();  // the quit flag

// The game's hook table. Results: 1 done, 0 failure, -1 call again next
// frame (where the caller allows), 2 a special answer named per event.
int32_t gmGameEvent(int32_t event);

constexpr int32_t GM_EVENT_PRE_INIT = 0;
constexpr int32_t GM_EVENT_VEK_INIT = 1;
constexpr int32_t GM_EVENT_READ_CONFIG = 2;
constexpr int32_t GM_EVENT_CREATE_GMP = 3;
constexpr int32_t GM_EVENT_INIT_LANGUAGE = 4;
constexpr int32_t GM_EVENT_STAGE = 5;
constexpr int32_t GM_EVENT_SHOW_SPLASH = 6;
constexpr int32_t GM_EVENT_SCRIPT_USER = 7;
constexpr int32_t GM_EVENT_SOUND_INIT = 8;
constexpr int32_t GM_EVENT_RENDER_INIT = 9;
constexpr int32_t GM_EVENT_HWDRIVER = 10;
constexpr int32_t GM_EVENT_SYS_ADDR_USER = 11;
constexpr int32_t GM_EVENT_INTERFACE_USER = 12;
constexpr int32_t GM_EVENT_CLASSES_USER = 14;
constexpr int32_t GM_EVENT_AFTER_SHOW = 15;
constexpr int32_t GM_EVENT_REND_USER = 16;
constexpr int32_t GM_EVENT_USER1 = 17;
constexpr int32_t GM_EVENT_LAST = 18;
constexpr int32_t GM_EVENT_STARTUP_FRAME = 19;
constexpr int32_t GM_EVENT_TERM_SCRIPT_USER = 21;
constexpr int32_t GM_EVENT_TERM_SOUND = 22;
constexpr int32_t GM_EVENT_TERM_RENDER = 23;
constexpr int32_t GM_EVENT_TERM_SYS_ADDR_USER = 24;
constexpr int32_t GM_EVENT_TERM_INTERFACE_USER = 25;
constexpr int32_t GM_EVENT_TERM_CLASSES_USER = 26;
constexpr int32_t GM_EVENT_TERM_REND_USER = 27;
constexpr int32_t GM_EVENT_TERM_FIRST = 28;
constexpr int32_t GM_EVENT_COUNT = 29;  // numbers from here on answer 0

// The frame-rate limit in frames a second, 0 unlimited: at most that many
// passes of the main loop a second, no wait after a slow one.
void gmSetFrameLimit(int32_t framesPerSecond);
int32_t gmGetFrameLimit();

// Toggled by F9 in developer mode, reset by every map load.
extern int32_t gmDevSwitch;

// The millisecond clock as a float (interface and debug drawing).
double gmTimeGetTime();

// The debug module's typed key sequences: every character typed in the window.
void gmdKeyChar(uint32_t character);

// ---- debug log and output callbacks ----------------------------------------
// "game_dbg.log" lies in the configuration folder; when that folder cannot
// be written it goes to the fallback folder and the path is printed on
// stderr. Level filter: starts at GM_LOG_START_LEVEL, -debug replaces it,
// config.gm's Debuglevel raises it. Writes and the close are locked (other
// threads may log). Every channel text is also printed to the console while
// one is set; errors and prints also go to the shared library's error line.

#define GM_LOG_FILE "game_dbg.log"
constexpr uint32_t GM_LOG_START_LEVEL = 5;

// Finds an export of the shared library: (name, argument bytes) -> function
// or null. Installed by the library binding while the library is loaded
// (null when it is unloaded); the log and config.gm ask it for their
// optional exports, again on each use until found.
using gmLIBLOOKUP = void* (*)(const char* name, int32_t argumentBytes);
void gmSetLibraryLookup(gmLIBLOOKUP lookup);

// The console's print (text, never a format); null while there is none.
void gmLogSetConsole(int (*print)(const char* text));

int gmLogIsOpen();
const char* gmLogPath();  // the file the log writes (or wrote) to; "" before it opened

// ---- data path table and the configuration script --------------------------
// Records {kind, type, path, key} in the order of config.gm. A file is looked
// for under a type in the records of the preferred kind, then of "All".
// Folder names from config.gm go through the platform path layer (matched
// without case, '\' accepted); file names asked for must stay inside the
// record's folder.

constexpr int GM_PATH_NAME_MAX = 32;  // kind and type, with the zero
constexpr int GM_PATH_MAX = 260;
#define GM_PATH_KIND_ALL "All"
#define GM_CONFIG_GM "config.gm"

// Path types of config.gm's keywords; any other word used as a key is a type too.
#define GM_PATH_DB "DB"
#define GM_PATH_TXM "TXM"
#define GM_PATH_SOUND "Sound"
#define GM_PATH_TRACK "Track"
#define GM_PATH_SETTINGS "Settings"
#define GM_PATH_SCRIPT "Script"
#define GM_PATH_SPLINE "Spline"

struct gmPATH_REC {
  char kind[GM_PATH_NAME_MAX];
  char type[GM_PATH_NAME_MAX];
  char path[GM_PATH_MAX];  // no trailing delimiter
  int32_t key;             // texture quality of a "TXM" record, else 0
};

int gmPathInit();  // 1, or 0 when out of memory
void gmPathTerm();
int gmPathSetPref(const char* kind);  // null = "All"; length + 1
const char* gmPathGetPref();
// resolve: a path that begins with "." and a delimiter is joined to the configuration folder.
int gmPathAdd(const char* kind, const char* type, const char* path, int32_t resolve, int32_t key);
// The full name (a buffer overwritten by the next search), or null.
const char* gmPathFindFile(const char* type, const char* fileName);
// The path of the n-th (0-based) record of the type: preferred kind with
// that key first, then (preferred kind not "All") "All" records of any key.
const char* gmPathGet(const char* type, int32_t n, int32_t key);
int32_t gmPathCount();
const gmPATH_REC* gmPathAt(int32_t index);  // null out of range

// The pack password config.gm gave (PackPassword), else the built-in one.
// Kept out of the settings store, never logged or dumped.
const char* gmcPackPassword();

// ---- command line, command files and the settings file ---------------------
// Options: "-dev", "-assert" and -debug n, -ini folder, -map name, -lang
// folder, -pref kind (names without case). Configuration folder: -ini, else
// $XDG_CONFIG_HOME/drovak. Data folder: the demo data of the build tree, else
// of the install tree. The settings file "Drovak.vek" (store 0) is read from
// and written to the configuration folder, or the fallback folder when that
// cannot be written; a write goes through a temporary name and keeps ".bak".

#define GM_SETTINGS_FILE DROVAK_SETTINGS_FILE
#define GM_AUTOEXEC_GM "autoexec.gm"
#define GM_DEBUG_GM "debug.gm"

// Console commands: each line is broadcast to the class '&CMD' as
// GMP_COMMAND (text as the parameter) until a handler answers 0.
int32_t gmcIsDevMode();
// Developer mode: a typed key sequence calls back with its text.
void gmdAddKeySequence(const char* text, void (*callback)(const char* text));
const char* gmcConfigFolder();  // no trailing delimiter
const char* gmcDataFolder();    // the demo data folder
// Tests: a data folder of their own; null goes back to the demo data.
void _gmcSetDataFolder(const char* folder);
const char* gmcLanguageFolder();  // -lang, else "Language" below the configuration or data folder
const char* gmcStartupMap();      // -map, else ""
const char* gmcSettingsPath();    // set by gmcReadSettings; "" before
// Developer mode only (else ignored with a warning): -shot <file.png>, the
// file the frame on screen goes to when the game is asked to end; -drive
// <seconds>, a scripted race (the race layout's throttle held on a scripted
// keyboard from the start of the race, the game closed that many seconds
// later), for headless runs. "" and 0 when not given.
const char* gmcShotFile();
float gmcDriveSeconds();

// Reads the settings file into store 0 (a missing or unreadable one is no error).
int gmcReadSettings(const char* fileName);
// Writes store 0 to the path gmcReadSettings chose; 1/0.
int gmcWriteSettings();
// Runs the lines of a command file of the configuration folder; 1, or 0 when
// it is missing or has errors.
int gmcExecFile(const char* fileName);
// Registers the settings defaults of the debug, video, sound, input and
// network modules, in that order; the network module's result.
int gmcRegisterModuleDefaults();
// The folder that takes the log and the settings file when the configuration
// folder cannot be written: $XDG_STATE_HOME/drovak (~/.local/state/drovak).
void gmGetProgramFilesDir(char* buffer, size_t size);

// ---- start-up diagnostics --------------------------------------------------
// Dumps into the debug log at level 0: the machine and the program (uname,
// /proc/cpuinfo, memory, displays, the program folder, the command files),
// written when the log opens, and the user's settings store. The pack
// password is masked wherever it would show.

void gmdDumpSystemInfo();
void gmdDumpConfig();

// ---- frame capture -----------------------------------------------------------
// The frame on screen (the last one presented, at the display mode's size,
// before the gamma ramp) read back from the render device.

struct gmFRAME {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, the top row first
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// 1, or 0 without an open device or when the device cannot read it back.
int32_t gmdReadFrame(gmFRAME* out);
// Writes it as a PNG file; 1, or 0 with the reason in the log.
int32_t gmdSaveFramePng(const char* path);

// ---- debug camera ------------------------------------------------------------
// The debug camera's keys applied to a matrix from an input source (the car's
// developer flight); noTilt keeps the tilt actions out. 1 when anything
// moved; nothing moves until the debug camera lands.

int32_t gmZeroMoveCamera(r3dM* matrix, intptr_t source, int32_t noTilt);

// ---- shared library binding ------------------------------------------------
// '&DLL' 0 loads libVEKGame20.so while it is created and frees it when it is
// destroyed. The file: $DROVAK_VEKGAME when set (tests), else the one beside
// the program, else the build tree's, else the install tree's. vekLoadLib
// binds it through the service codes (the game's allocator, pools, stores and
// log); the library's command handler becomes a '&CMD' address. Exports are
// looked up when first needed; a missing mandatory one ends the program with
// the framework's message. Without the library every call below answers its
// failure value and calls nothing.

#define GM_DLL_PATH_ENV "DROVAK_VEKGAME"

struct vekSTRTABLE;
struct vekSlider;
struct vekSoundDatEntry;

int32_t gmDllIsLoaded();
const char* gmDllPath();  // the file loaded or tried last; "" before
// The start-up failure report: VEKFailInitEx (code, subCode), else
// VEKFailInit (code), which is mandatory then. -1 when it cannot be shown.
int32_t gmDllFailInit(int32_t code, int32_t subCode);
const char* gmDllFailLoad(int32_t code);  // the text of a load failure, or null
// The readers: the count with the array in *out, or -1. The sound data
// reader is optional (-1 when missing).
int32_t gmDllSettingsRead(const char* fileName, vekSlider*** out);
int32_t gmDllSoundDatRead(const char* fileName, vekSoundDatEntry*** out);
void* gmDllShowStartup(int32_t* textId);    // the splash window, or null
int32_t gmDllInitHardware(void* hardware);  // 1 Continue, 0 Exit, -1 cannot run

// Language set-up through the library's VEKGameInitLang: the Game table of
// the language folder's pair becomes the current table (vekCurTable) until
// gmcTermLanguage frees it. 1, or 0 when no pair exists or the choice was
// cancelled.
int gmcInitLanguage();
void gmcTermLanguage();
vekSTRTABLE* gmcLanguageTable();  // null before the set-up and after the end
// String 2 of the table, or "English" when it is empty or missing.
const char* gmcLanguageName();

// ---- start-up stages and file lists ----------------------------------------
// The script list (message scripts of the "Script" folders, of the database
// and of the loaded map), the curve list (the "Spline" folders) and the
// slider files (the "Settings" folders, into sections of store 3) are built
// by the start-up stages and freed by their teardowns. Names are compared
// without case; the first file of a name wins.

struct scrpSCRIPT;
struct r3dSpline;

constexpr size_t GM_SPLINE_MAX = 500;  // curve files; later ones are ignored

// The compiled script of that name, or null (reported as an error).
scrpSCRIPT* gmcFindScript(const char* name);
// Takes a compiled script into the list; mapScript 1 for a map's scripts,
// which gmcFreeMapScripts destroys at each unload. 1, or 0 for no script.
int32_t gmcAddScript(scrpSCRIPT* script, int32_t mapScript);
void gmcFreeMapScripts();
void gmcTermScripts();
// The curve record of that name (its first field is the curve), or null; a
// curve that failed to load is not found.
r3dSpline** gmcFindSpline(const char* name);

// Set when a settings lookup names a missing key; the start-up fails with
// its own code at the check stage when it is set.
void gmSetSettingsError();
int32_t gmSettingsError();

// The end of the start-up broadcasts the 2D screen size (GM_MSG_SCREEN_SIZE),
// then that the tuning values of the slider files changed (GM_RELOAD_PARAMS).

// ---- settings tree and control layouts -------------------------------------
// The game's part of the user's settings store with its defaults, the ten
// control layouts (five presets, the players' own two, the two race layouts
// and the in-race key layout) and the players' own bindings, kept in the
// settings file as 44-byte records.

// Registers the settings tree (game event 2); 0 when a section cannot be added.
int32_t gmcSetDefaultSettings();
// The defaults that need the language table (game event 6).
void gmcSetDefaultChat();
// Stores both players' own bindings and frees the layouts (game event 28).
void gmcSaveBindings();

// The layouts (action maps, game/gm_layout.h): presets 0..4, chosen by the
// settings Input/Player1Layout and Player2Layout (another value chooses the
// player's own layout), the players' own layouts, the race layouts the cars
// read and the in-race keys (every action in press mode).
class INPActionMap;
constexpr int32_t GM_LAYOUT_PRESETS = 5;
constexpr int32_t GM_LAYOUT_OWN1 = 5;
constexpr int32_t GM_LAYOUT_OWN2 = 6;
constexpr int32_t GM_LAYOUT_RACE1 = 7;
constexpr int32_t GM_LAYOUT_RACE2 = 8;
constexpr int32_t GM_LAYOUT_KEYS = 9;
constexpr int32_t GM_LAYOUT_COUNT = 10;
// Null for a bad number and outside game events 2 to 28.
INPActionMap* gmcGetLayout(int32_t layout);
// The scan codes (INP8_SC_*) of the keyboard keys held together for an
// action of a layout: its first keyboard binding whose keys the keyboard
// has; empty without one (or without the layout or a keyboard).
std::vector<int32_t> gmcLayoutKeyScans(int32_t layout, int32_t action);

// The car actions of the layouts.
constexpr int32_t GM_ACTION_BOOST = 1;
constexpr int32_t GM_ACTION_LEFT = 2;
constexpr int32_t GM_ACTION_RIGHT = 3;
constexpr int32_t GM_ACTION_FORW = 4;
constexpr int32_t GM_ACTION_BACK = 5;
constexpr int32_t GM_ACTION_JUMP = 6;
constexpr int32_t GM_ACTION_BRAKE = 7;
constexpr int32_t GM_ACTION_RESET = 8;
constexpr int32_t GM_CAR_ACTIONS = 8;

// ---- prototypes, textures and the game's model database --------------------
// A prototype is made once per model name and found again in the scene.
// Texture nodes become texture-manager textures with flags derived from
// the nodes' state words.

struct modOBJECT;
struct scnSCENE;
struct scnPROTO;
struct scnINSTANCE;
struct scnPLACEMENT;
struct objINSTANCE;

// The scene's prototype of the named model below the file root (the
// database root when null), made on first call; null on failure.
scnPROTO* gmfFindProtoName(modOBJECT* fileRoot, scnSCENE* scene, const char* name);
// The 'MODL' node of that name below the root (the database root when
// null), or the first 'MODL' node when the name is null, unfolded and with
// its external model resolved; null when missing or unreadable.
modOBJECT* gmfLoadModel(modOBJECT* root, const char* name);
// Creates the textures of every texture node below (and including) the
// root with the pair {create flags, texture flags} completed per node;
// 1, or 0 when a texture cannot be created.
int32_t gmfCreateNodeTextures(modOBJECT* root, uint32_t createFlags, uint32_t textureFlags);
// The texture manager's failure callback of the game: reports 800 + error
// (800 for errors outside 1..13) through the shared library.
void _gmfTextureFailCB(const char* file, int32_t error);
// At the lowest render quality: drops the detail textures of a static model.
void gmfStripDetailTextures(modOBJECT* staticModel);
// ORs the bits a texture node's state words give into the pair (create
// flags: the texture's state flags; texture flags: its load flags).
void gmfTexLoadFlags(const modOBJECT* node, uint32_t* createFlags, uint32_t* textureFlags);

struct txmTEXTURE;
// The conversion hooks: the model converter's callback for every render
// object made from a mesh (state, material and draw flags from the mesh's
// words and name); the material flags of mesh names; the mode word of a
// texture from its node. Each answers 1.
int32_t gmfMeshConvertHook(objINSTANCE* object, modOBJECT* mesh);
int32_t gmfMaterialFlags(modOBJECT* mesh, objINSTANCE* object);
int32_t gmfTexModeFlags(const modOBJECT* node, txmTEXTURE* texture);

// ---- map loading and unloading ---------------------------------------------
// 'GLOA' 0 loads a map one stage per frame (0..53) so that the loading
// screen is drawn; 'GUNL' 0 unloads it (stages 0..7) in one of five modes.
// A failed load reports its 7xx code through the shared library and
// unloads with mode 1.

constexpr int32_t GM_LOAD_LAST_STAGE = 53;
// The map name limits (GM_MAP_NAME_MAX, GM_ENTRY_NAME_MAX) are the map
// record's (engine/svc/svc.h).
#define GM_DEFAULT_ENTRY "LevelEntry"
// Scene scripts of a map started by name: a race again, a race finished, a
// championship won.
#define GM_SCRIPT_RACE_AGAIN "RaceAgain"
#define GM_SCRIPT_LEVEL_FINISH "LevelFinish"
#define GM_SCRIPT_CHAMPIONSHIP_WIN "ChampionshipWin"

// Unload modes (the unloader's user data).
constexpr int32_t GM_UNLOAD_PREVIOUS = 0;  // the loader's own unload of the last map
constexpr int32_t GM_UNLOAD_CONSOLE = 1;   // back to the console (after a failed load)
constexpr int32_t GM_UNLOAD_MAIN_MENU = 2;
constexpr int32_t GM_UNLOAD_MODE_MENUS = 3;  // the menu screens of the game mode
constexpr int32_t GM_UNLOAD_QUIT = 4;        // the window was closed: quit afterwards

// The loader record: the map record GMP_INIT_MAP carries, and the load's
// own progress.
struct gmfLOADER : gmMAPRECORD {
  int32_t stage;
  int32_t hookResult;
};
const gmfLOADER* gmfGetLoader();

// 1 when 'GLOA' was created; 0 for a null map, while a load runs, or for a
// map name that is absolute or climbs out of its folder.
int gmfLoadScene(const char* map, const char* entryPoint);
// Creates 'GUNL' 0 with the mode; 1 when created.
int gmfUnloadScene(int32_t mode);
int32_t gmfGetLoadProgress();  // 0..100
const char* gmfGetMapName();

// The game's hook into every load and unload step (0..16): 1 go on, 0 fail,
// -1 call again next frame.
int32_t gmfLevelHook(int32_t step);

// Path types the loader searches: map files, and the per-face collision
// files of database maps.
#define GM_PATH_SCENE "ScenePath"
#define GM_PATH_CDTF "CDTFPath"
#define GM_MAP_EXT "qv"

// The per-face collision file ("<map>.cdtf"), little-endian: the magic, the
// major and minor version texts, the magic again, the entry count (the
// level's cell-object entries), then per entry in the grid's order a face
// bitmap (bit m of byte l marks face l * 8 + m) padded to a multiple of 4 of
// the file offset. The writer of the demo data uses the same constants.
#define GM_CDTF_EXT "cdtf"
constexpr uint32_t GM_CDTF_MAGIC = 'CDTF';
constexpr uint32_t GM_CDTF_MAJOR = 0x31202020;
constexpr uint32_t GM_CDTF_MINOR = 0x30202020;
constexpr uint32_t GM_CDTF_HEADER_SIZE = 20;
// Bytes of the bitmap of an object with that many faces (one for none).
constexpr int64_t gmCdtfBitmapBytes(int64_t faces) { return faces > 0 ? (faces - 1) / 8 + 1 : 1; }
// The file offset after padding.
constexpr int64_t gmCdtfPad(int64_t offset) { return (offset + 3) & ~int64_t{3}; }
// Reads a per-face collision file's bytes into the scene's grid: 1 read,
// 0 for another format, a wrong entry count, a file too short for its
// bitmaps, or a grid that has per-face data already (nothing is kept then).
int32_t gmfReadCdtf(scnSCENE* scene, const uint8_t* data, size_t size);

// Called after every step of 'GLOA' with the stage, its name and the step's
// result (1 next, 0 fail, -1 again): measurements and tests watch a load
// with it. Null removes it.
using gmfSTAGEHOOK = void (*)(int32_t stage, const char* name, int32_t result);
void gmfSetStageHook(gmfSTAGEHOOK hook);

// ---- game instances and viewport cameras -----------------------------------
// A game object is a scene object bound to an address of its class. Focus
// channel 4 + n holds what player n controls, 8 + n the car of local player
// n, 12 + i what viewport camera i follows.

constexpr int32_t GM_FOCUS_CONTROL = 4;
constexpr int32_t GM_FOCUS_PLAYER_CAR = 8;
constexpr int32_t GM_FOCUS_CAMERA = 12;

struct gmCAMERA;
struct gmpADDRESS;

// Makes the scene object of a prototype of the scene and its address of the
// class (the prototype's class when the name is null or empty); sendInit
// sends GMP_INIT. Null on failure, with nothing left behind.
scnINSTANCE* gmCreateInstance(scnSCENE* scene, const char* className, const char* protoName,
                              const scnPLACEMENT* placement, int32_t sendInit);
// The same, and the class's handler gets the caller's creation record with
// GMP_CREATE (null: none). gmCreateInstance hands none: a handler never
// reads the placement as a record of its own.
scnINSTANCE* gmCreateInstanceParam(scnSCENE* scene, const char* className, const char* protoName,
                                   const scnPLACEMENT* placement, const void* create, int32_t sendInit);
// The scene of the game's maps; null before the start-up made it.
scnSCENE* gmGetScene();
scnINSTANCE* gmGetControlInst(int32_t player);
scnINSTANCE* gmGetPlayerInst(int32_t player);
scnINSTANCE* gmGetCameraTargetInst(int32_t camera);
float gmGetPlayerInstDist(int32_t player, const scnINSTANCE* object);  // 2000000 when either is missing

gmCAMERA* gmCameraCreate(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t index);
int32_t gmCameraDestroy(gmCAMERA* camera);  // only the last camera can go
int32_t gmCameraGetCount();
gmCAMERA* gmCameraGet(int32_t index);
int32_t gmCameraSetTarget(gmCAMERA* camera, gmpADDRESS* address, intptr_t data);
gmpADDRESS* gmCameraGetTarget(gmCAMERA* camera, intptr_t* data);
gmCAMERA* gmCameraFindByInst(const scnINSTANCE* object);

// ---- classes, the system addresses and the message processors --------------
// Every class is registered once at start-up with its default priority;
// message scripts know the framework's and the game's life-cycle messages by
// name.

// A module above the game manager gives a class of the game's tables, or a
// system address, its handler; the classes and the system addresses take it
// when they are registered and created (until then a stand-in answers). A
// null proc puts the stand-in back.
using gmCLASSPROC = int32_t (*)(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData,
                                gmpADDRESS* self);
void gmSetClassProc(uint32_t classId, gmCLASSPROC proc);
// The handler set for a class, or null.
gmCLASSPROC gmGetClassProc(uint32_t classId);

// The pause of a race, broadcast with a gmPAUSE as GM_PAUSE: 'GSYS' switches the input
// to the menus while paused and to the race otherwise, and the sound and
// music pause with it. The race HUD sends it as it opens, so a race starts
// in race input.
constexpr int32_t GM_PAUSE_KEY = 1;      // the pause key or the pause state
constexpr int32_t GM_PAUSE_OVERLAY = 2;  // a screen laid over the running race
constexpr int32_t GM_PAUSE_HUD = 3;      // the race HUD opened
struct gmPAUSE {
  int32_t paused;  // 0 or 1
  int32_t kind;    // GM_PAUSE_KEY .. GM_PAUSE_HUD
};
// Broadcasts GM_PAUSE; the broadcast's result.
int32_t gmBroadcastPause(int32_t paused, int32_t kind);

// ---- race and world services -----------------------------------------------
// What the game manager reads of the race and the world: the game mode, the
// lap count, the tracks and the shared race flags.

// The shared race flag word: 0x20 level running, 0x40 and 0x80 ghost time
// trials, 0x10, 0x100, 0x200, 0x400 as the level hooks set and clear them.
extern uint32_t gmRaceFlags;
constexpr uint32_t GM_RACE_FLAG_RUNNING = 0x20;
constexpr uint32_t GM_RACE_FLAG_GHOST_OWN = 0x40;    // a time trial against the player's own ghost
constexpr uint32_t GM_RACE_FLAG_GHOST_MULTI = 0x80;  // against several stored ghosts
constexpr uint32_t GM_RACE_FLAG_GHOSTS = GM_RACE_FLAG_GHOST_OWN | GM_RACE_FLAG_GHOST_MULTI;
int32_t gmGetGameMode();  // 0..10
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
constexpr int32_t GM_TRACK_COUNT = 10;
constexpr int32_t GM_CAR_COUNT = 3;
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
// AccessCash, RaceTariff and Place1..3 of the track's section of
// "championship.ini"; a missing key leaves its output alone, null outputs
// are skipped. 1, or 0 for a track out of range or without the script.
int32_t gmGetTrackPrices(int32_t track, int32_t* accessCash, int32_t* raceTariff, int32_t prizes[3]);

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

// The race module lends 'GSYS', the scene script player and the cars its
// services through this table, once, before the start-up (from the
// program's installer). An entry left null keeps the game's own answer for
// a map without a race: a race clock that does not run, no countdown sound,
// a car without a race entry.
struct gmRACESERVICES {
  void (*setStatPacket)(const uint8_t* data, int32_t size);  // 603's record
  int32_t (*initTable)();                                    // the race table built again (gmRaceInitTable)
  // The race clock, driven by 'GSYS' 0.
  int32_t (*clockStart)();
  void (*clockStop)();
  void (*clockReset)();
  void (*clockReceive)(const gmSERVERITEM* item);
  void (*clockUpdate)(float step);
  // The scene scripts' countdown (Show3).
  void (*countdownSound)();
  // The cars' questions on a car's race entry (ghost recording, shortcuts,
  // results): outputs may be null; 0 for a car without an entry.
  int32_t (*carInfo)(scnINSTANCE* car, int32_t* place, float* raceDistance, float* lapTime, float* bestLap,
                     int32_t* lap);
  void (*setCarLap)(scnINSTANCE* car, int32_t lap);  // the entry's lap, its progress recomputed
  float (*carAvgSpeedKmh)(scnINSTANCE* car);         // the entry's average speed in km/h
};
// Copies the non-null entries over the current ones.
void gmSetRaceServices(const gmRACESERVICES& services);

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

// ---- player profiles and faces ----------------------------------------------
// At most GM_PLAYER_MAX profiles, loaded at start-up from the "PlayerPath"
// folders (".scp" files), one of them current. The profile list owns the
// profiles and their face pictures; callers never free them.

struct pxaPICTURE;

constexpr int32_t GM_PLAYER_MAX = 20;
constexpr int32_t GM_PLAYER_NAME_MAX = 16;  // with the terminator
constexpr int32_t GM_PLAYER_RACE_LIST = 20;
constexpr float GM_PLAYER_NO_RECORD = 2000000.0f;
constexpr int32_t GM_PLAYER_LEVELS = 4;  // upgrade levels and skins 0..3; others read as 0

struct gmPLAYER_CAR {
  int32_t available;  // 0 or 1
  int32_t boost;      // upgrade levels 0..3
  int32_t resonator;
  int32_t tires;
  int32_t skin;  // skin code
};

struct gmPLAYER_RECORD {
  float time;  // seconds; GM_PLAYER_NO_RECORD = none
  int32_t car;
  gmPLAYER_CAR carState;  // the car at the time of the record
  uint16_t date[4];       // day, month, year, 0
  uint16_t clock[4];      // hour, minute, second, millisecond
};

struct gmPLAYER_TRACK {
  gmPLAYER_RECORD bestLap;
  gmPLAYER_RECORD secondRecord;
  gmPLAYER_RECORD raceList[GM_PLAYER_RACE_LIST];  // by the race's lap count
  float time;                                     // race time summed over the races on the track
  int32_t raceCount;
  int32_t bestPlace;  // 0 = first; 0x7FFFFFFF = none
  float trackDistance;
};

struct gmPLAYER {
  char name[GM_PLAYER_NAME_MAX];  // compared without case
  char file[260];                 // the profile's ".scp" file
  pxaPICTURE* face;               // never null after load or create
  float playTime;
  int32_t cash;
  int32_t score;
  float distance;
  gmPLAYER_CAR cars[GM_CAR_COUNT];
  gmPLAYER_TRACK tracks[GM_TRACK_COUNT];
  int32_t lastTrack;
  int32_t lastCar;
  int32_t lastLaps;
  int32_t lastAILevel;
  int32_t netColor;  // 0..9
  char netName[GM_PLAYER_NAME_MAX];
  int32_t championshipWon;  // set by the race finish, read by the menus; not stored
};

gmPLAYER* gmPlayerGetCurrent();
// Makes it current (or none) and restores its last track, car, lap count
// and opponent level into the race choice.
void gmPlayerSelect(gmPLAYER* player);
gmPLAYER* gmPlayerGet(int32_t index);      // null outside the list
gmPLAYER* gmPlayerFind(const char* name);  // without case; the first of equal names

// Path types of the data path table: the profile folders (the first one
// takes new profiles and must be writable) and the face picture folders.
#define GM_PATH_PLAYER "PlayerPath"
#define GM_PATH_FACES "FacesPath"
#define GM_PLAYER_EXT "scp"
#define GM_PLAYER_BACKUP_EXT "bak"
#define GM_PLAYER_DAMAGED_EXT "bad"                 // a damaged profile file, kept aside
constexpr int32_t GM_PLAYER_NO_PLACE = 0x7FFFFFFF;  // bestPlace of a track never finished

// One profile file: the profile, or null for a file that cannot be read. A
// damaged ".scp" is deleted and its ".bak" copy read in its place; the
// profile is not added to the list (the caller frees it with gmPlayerFree).
gmPLAYER* gmPlayerLoad(const char* path);
// Frees a profile that is not in the list (one gmPlayerLoad gave) and its face.
void gmPlayerFree(gmPLAYER* player);
// A new profile in the list with the starting values and the face (copied;
// null: the default face); its file is named after the name in the first
// "PlayerPath" folder and not yet written. Null at GM_PLAYER_MAX profiles,
// without a "PlayerPath" folder, starting values or a face.
gmPLAYER* gmPlayerCreate(const char* name, const pxaPICTURE* face);
// Writes the profile to the file (null: its own file), keeping the previous
// file as ".bak"; the last track, car and opponent level are taken from the
// race choice first. 1, or 0 when it could not be written whole.
int32_t gmPlayerSave(const char* file, gmPLAYER* player);
// Deletes the profile's file and the profile. Refused (0) for none, the only
// or the current profile, a name not in the list, or a file that stays.
int32_t gmPlayerRemove(gmPLAYER* player);
// Money and cars from "championship.ini" (Common/DefaultCash, CarN/IsEnabled),
// score 0, last track 0. 0 without DefaultCash.
int32_t gmPlayerSetStartValues(gmPLAYER* player);
// Whether the profile (null: the current one) may race the track 0..9, and
// whether a car type 0..2 is the profile's.
int32_t gmPlayerIsTrackOpen(const gmPLAYER* player, int32_t track);
int32_t gmPlayerIsCarEnabled(const gmPLAYER* player, int32_t car);
int32_t gmPlayerGetCar(const gmPLAYER* player);           // the car of the last race
int32_t gmPlayerChampionshipWon(const gmPLAYER* player);  // the championship was just completed
// *allFirst = 1 when every track but the last was won. 1, or 0 for a null argument.
int32_t gmPlayerCheckTracks(const gmPLAYER* player, int32_t* allFirst);
// The profile's rank title from the language table; "" for none.
const char* gmPlayerGetRankTitle(const gmPLAYER* player);
// The colour word 0x00RRGGBB of a network colour index 0..9; white otherwise.
uint32_t gmPlayerGetColor(int32_t index);
// The championship screen holds this while it runs: tracks open by the
// championship data alone are then not open.
void gmPlayerSetChampionshipRunning(int32_t running);

// The face pictures: at most GM_FACE_MAX TGA files of GM_FACE_WIDTH x
// GM_FACE_HEIGHT from the "FacesPath" folders, "face1.tga" first and the
// default. Pictures handed out without the copy flag stay the list's.
constexpr int32_t GM_FACE_MAX = 20;
constexpr int32_t GM_FACE_WIDTH = 128, GM_FACE_HEIGHT = 256;
constexpr int32_t GM_FACE_SLOTS = 6;  // texture slots: the current player and five opponents
#define GM_FACE_DEFAULT_FILE "face1.tga"
int32_t gmFaceGetCount();
// A copy of face index's picture (the caller frees it) and its file name
// into name (size bytes, may be null); null outside the list.
pxaPICTURE* gmFaceGet(int32_t index, char* name, size_t size);
// Gives slot 0 a copy of the profile's face and loads it; null leaves the
// slot without hardware (1). 0 for a profile without face or a failed load.
int32_t gmFaceSetPlayerTexture(const gmPLAYER* player);

// The face textures the interface draws: slot 0 the current player, 1..5
// the opponents' slots. Null for another slot.
txmTEXTURE* gmFaceGetTexture(int32_t slot);
// Gives slot 1..5 a copy of the picture (null: no picture). 1, or 0 for
// another slot or a texture that does not load.
int32_t gmFaceSetTexture(int32_t slot, const pxaPICTURE* picture);
// The face named "face1.tga", else the first face; null without faces. With
// copy set the caller owns the copy, else the picture stays the list's.
pxaPICTURE* gmFaceGetDefault(int32_t copy);
// The face of that file name (without case), as gmFaceGetDefault.
pxaPICTURE* gmFaceFind(const char* fileName, int32_t copy);

// ---- fonts and in-race interface -------------------------------------------
// The interface's three bitmap fonts and the race controls exist from game
// event 16 (start-up stage 93) to event 27. The fonts belong to the game
// manager: callers borrow them and never free them.

struct fontFONT;

enum gmFONT : int32_t {
  GM_FONT_DIGITS = 0,  // the cockpit's numbers, "0123456789:'/.,"
  GM_FONT_SMALL = 1,   // the small text font: the interface font
  GM_FONT_LARGE = 2,   // the large text font
  GM_FONT_COUNT = 3,
};
// Null while the font does not exist, and for a kind outside the three.
fontFONT* gmGetFont(int32_t kind);

// The racers' environment cube map ("cubemap_racer"), or null.
txmTEXTURE* gmGetRacerCubeMap();

// The cockpit's timed messages, asked for by the scene scripts, the race
// referee and the cars through the interface table (game/gm_tables.h): to
// player 0 or 1, a message id (-1 clears) shown for `seconds`, its slot kept
// `pause` seconds longer; GM_COCKPIT_ZOOM grows it in. Nothing shows until
// the cockpit lands.
constexpr int32_t GM_COCKPIT_COUNT3 = 5, GM_COCKPIT_COUNT2 = 6, GM_COCKPIT_COUNT1 = 7, GM_COCKPIT_FINISHED = 8,
                  GM_COCKPIT_GO = 9, GM_COCKPIT_BEST_LAP = 10;
constexpr int32_t GM_COCKPIT_PLAIN = 0, GM_COCKPIT_ZOOM = 1;

// ---- sound channels --------------------------------------------------------
// A playback channel made from a sound-channel node ('SNCH'): one state per
// 'SOND' child, at most one playing. Until the sound manager lands a channel
// plays nothing; it keeps its state count and the state last started, so
// that its users can be tested. The caller owns a channel and deletes it.

struct snmCHANNEL;

// Null for a null node or a node of another kind.
snmCHANNEL* snmChannelCreate(modOBJECT* node);
// Stops and frees; warn: log a null channel as a warning.
void snmChannelDelete(snmCHANNEL* channel, int32_t warn);
// Switches to the state: 1 when started; a state out of range (-1) stops
// the channel and answers 0.
int32_t snmChannelPlay(snmCHANNEL* channel, int32_t state);
int32_t snmChannelIsPlaying(const snmCHANNEL* channel);   // 1 while a state is current
int32_t snmChannelGetNStates(const snmCHANNEL* channel);  // 0 for null
int32_t snmChannelGetCurrent(const snmCHANNEL* channel);  // -1 stopped or null

// ---- race set-up: scripts and the lobby ------------------------------------
// What the race set-up reads of the script list, the scene script player
// and the lobby. Until the interface lands the lobby's stand-ins answer an
// empty lobby.

// The message scripts the race address needs in the script list.
#define GM_SCRIPT_CHAMPIONSHIP "championship.ini"
#define GM_SCRIPT_AI_LAYOUTS "AIlayouts.ini"

// Scene scripts start with gmScriptRun (section "scene script player").

constexpr int32_t GM_LOBBY_PLAYERS_MAX = 6;
// One player of the lobby (the interface table's raceNetGetPlayer); racer j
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
// Stops the running script and frees its commands: 1, or 0 when none runs.
int32_t gmScriptStop();
// The handler of 'GLEX' 0.
int32_t gmScriptProc(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self);

// Tests: the compiled commands, the current one, the clock and the flag word.
const gmSCRIPT_CMD* _gmScriptCommands(int32_t* count);
int32_t _gmScriptCurrent();
float _gmScriptClock();
uint32_t _gmScriptFlags();
