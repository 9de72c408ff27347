// The game manager's start: the life of the game process (start-up, main
// loop, shutdown), its game events, the debug module's key sequences, frame
// capture and camera, the shared library binding with the language set-up,
// and the start-up's script, curve and slider lists.
// Depends on the message framework's and the engine's records only through
// pointers; the shared library and the engine come in through game events.
// Errors: calls answer 1/0 (or -1 where stated) and log the reason.
// Ownership: the manager owns every record it hands out unless stated.
// Threads: main thread only.
#pragma once

#include "math/r3d.h"

#include <cstddef>
#include <cstdint>
#include <string>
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
// Tests: called at the end of every pass of the main loop, before the pacing
// wait, with the number of the pass (from 0). Null removes it.
using gmLOOPHOOK = void (*)(uint32_t pass);

// The game's hook table. Results: 1 done, 0 failure, -1 call again next
// frame (where the caller allows), 2 a special answer named per event.
int32_t gmGameEvent(int32_t event);
// The pictures event 19 draws in the start-up's last frames, by texture
// name, in drawing order: the desktop, then the logos added over it.
std::vector<std::string> gmStartupPictureNames();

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

// The debug module's typed key sequences (at most 150; more are ignored): a
// word typed in the game window calls back with its text. Characters come
// from the window's typed text, and from its key presses of letters and
// digits while typed text is off (outside edit fields). Case does not
// matter; a wrong character, or a pause of more than 2 s, sends a sequence
// back to its start. The text is kept, not copied: it must live as long.
void gmdAddKeySequence(const char* text, void (*callback)(const char* text));
void gmdKeyChar(uint32_t character);

// Developer mode only: a named debug switch whose value follows the root int
// setting of the same name ("Set <name> <value>"), 0 until that changes. The
// name compares without case; the initial value is not used (the switch starts
// at 0). 1 when listed (or already listed); 0 outside developer mode or with
// the 100 switches taken. A key sequence, when given, is registered with it.
int32_t gmdAddDebugVar(const char* name, const char* keySequence, int32_t initialValue);
// The switch's current value; 0 for a name not listed.
int32_t gmdGetDebugVar(const char* name);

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
// The player's screenshot of the frame on screen: mode GM_SHOT_PXA a
// picture file, GM_SHOT_TGA a TGA file, both in picture format 2 (RGB888),
// named "Shot%04i.pxa" or ".tga" in gmdScreenshotFolder() with the run's next
// number whose file does not exist yet, written under a temporary name and
// renamed; the console and the log tell "File %s was saved" or "Error saving
// file %s". 1 when written; other modes answer 0 and write nothing.
constexpr int32_t GM_SHOT_PXA = 0, GM_SHOT_TGA = 2;
#define GM_SHOT_FOLDER "Screenshots"
int32_t gmdSaveScreenshot(int32_t mode);
// The folder "Screenshots" of the configuration folder (made by the first shot).
std::string gmdScreenshotFolder();

// ---- debug camera ------------------------------------------------------------
// The debug camera's keys applied to a matrix, read from an input source
// (the InputDeviceManager, gmInputGetManager) by the frame time: the arrows
// move along and turn about its own axes, Shift doubles the speed
// ("ZeroSpeed" units and "ZeroAngle" degrees a second); noTilt keeps the
// tilt and level actions out. 1 when anything moved; 0 for a null matrix or
// source.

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
// Whether the library has its sound data reader (the game is silent without).
int32_t gmDllHasSoundDatRead();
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
// The curve list built from the "Spline" folders of the data paths, as its
// start-up stage builds it (1), and freed; for the tests of the curves' users.
int32_t gmcLoadSplines();
void gmcFreeSplines();
// The layout store (a section of store 3 per slider file of the "Settings"
// folders of the data paths, a key per slider) as its start-up stage builds
// it (1), and freed; for the tests of the layout's users.
int32_t gmcLoadLayout();
void gmcFreeLayout();

// Set when a settings lookup names a missing key; the start-up fails with
// its own code at the check stage when it is set.
void gmSetSettingsError();
int32_t gmSettingsError();

// The end of the start-up broadcasts the 2D screen size (GM_MSG_SCREEN_SIZE),
// then that the tuning values of the slider files changed (GM_RELOAD_PARAMS).
