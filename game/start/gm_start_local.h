// Internals of the game manager's start shared between the files of
// game/start/: the main window and the main loop, the staged start-up and
// its failure report, the debug module's addresses and the file lists.
// Not for other folders: they use game/gm_local.h or the faces.
#pragma once

#include "game/gm_local.h"

// ---- program, game events and the main loop --------------------------------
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

// The staged start-up address; the one place the start-up stages fill in.
int32_t _gmStartupProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self);

// The stage part of the shutdown: event 28, then every reached stage's
// teardown from the highest down to stage 1.
void _gmStartupTeardown();

// Destroys '&STA' without reporting a failure (a close during start-up).
void _gmStartupDestroySilently();

// The debug module's address '^DBG' 0; it creates the console command "Quit".
int32_t _gmdProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
void gmdClearKeySequences();

// The frame on screen into the file of -shot, once a run: the window's close
// calls it before the map unloads, so the file shows the race the player saw.
void _gmdSaveEndShot();
void _gmdResetEndShot();  // a new run of the game takes one again

// '^DBG' 1, the debug module's drawing address.
int32_t _gmdDrawProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// The debug camera 'ZERO' 0. Its "F" asks the main loop for a single step
// of a frozen game: the loop takes the request after its pump (1 once per
// request) and runs that pass's frame with the framework not idle.
int32_t _gmZeroProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t _gmZeroTakeStep();
constexpr int32_t GM_STAGE_LAST = 110;

void _gmResetGameEvents();  // tests: the last-stage call counter back to 0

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

// A stage that fails for a reason of its own names the code the report
// gives instead of the stage's (the interface failing at the last stage).
void _gmStartupSetFailCode(int32_t code);
constexpr int32_t GM_FAIL_INTERFACE = 610;

// The stages of the lists: each 1; the teardowns free what they built.
int32_t _gmcInitScripts();
int32_t _gmcInitSliders();
void _gmcTermSliders();
int32_t _gmcInitSplines();
void _gmcTermSplines();

// The value a float slider stores: the value at its position between the
// values at its ends; 0 when the ends are the same position.
double _gmSliderValue(int32_t first, int32_t last, int32_t current, float firstValue, float lastValue);
