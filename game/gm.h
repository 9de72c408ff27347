// The game manager: the life of the game process (start-up, main loop,
// shutdown), its hooks into the generic start-up, the debug log, the data
// path table, the command line, command files and the settings file.
// Depends on the framework, data I/O, message framework and the platform
// window layer; the engine and the shared library come in through events.
// Errors: calls answer 1/0 (or -1 where stated) and log the reason.
// Ownership: the manager owns every record it hands out unless stated.
// Threads: main thread only, except the log writes, which are locked.
#pragma once

#include <cstdint>

// ---- program, game events and the main loop --------------------------------
// The process: gmcInitPreset brings the libraries up in a fixed order, runs
// the main loop until the quit flag is set and tears down in reverse. The
// game's own hooks into that order are the game events; the main loop runs
// one frame per pass and paces it by the frame limit.

// Results of gmcInitPreset: 0 a normal end (also another running instance,
// a failed math or data I/O start, a cancelled language choice); -1 a failed
// early event, window, path table, command line or shared library.
int gmcInitPreset();
// Sets the quit flag and sends a close to the main window; the main loop
// ends after the current pass.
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

// System addresses of the start-up.
constexpr uint32_t GM_ADR_DLL = '&DLL';      // the shared library binding
constexpr uint32_t GM_ADR_STARTUP = '&STA';  // the staged start-up, gone once the game runs
constexpr uint32_t GM_ADR_DEBUG = '^DBG';
constexpr uint32_t GM_ADR_RENDER = 'GRND';
constexpr uint32_t GM_ADR_UNLOAD = 'GUNL';

// Messages of the game manager besides the engine's (engine/svc/svc.h).
constexpr uint32_t GMP_CAMERA_PLACE = 102;  // to the address bound to a viewport camera
constexpr uint32_t GMP_KEY_PRESSED = 112;   // parameter: pointer to the key or character
constexpr uint32_t GM_WINDOW_MAXIMIZE = 136;  // to 'GRND' 0 when the window is maximized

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

// ---- data path table and the configuration script --------------------------

// ---- command line, command files and the settings file ---------------------

// ---- start-up diagnostics --------------------------------------------------
