// The in-race menu: Esc during a race lays it over the race picture (in the
// in-race frame, ui/frame/ui_frame.h). Settings that take effect at once
// (gamma, texture quality, cockpit switches, sound and music volume,
// joystick sensitivity and dead zone) and four actions: resume, quit the
// race, reset the car (in a time trial: restart the run) and race again; in
// a network race it also carries out the host's race-again and back.
// Depends on the frame and controls, the user settings (store 0), the game
// manager (modes, pause, map unloading, player cars, the lobby table), the
// cars' reset, and the network layer, music and sound (stand-ins until they
// land).
// Errors: a refused creation fails the push (nothing is left); a missing
// setting reads as 0 and the control shows it.
// Ownership: the frame owns the dialog and its items; settings are written
// into store 0 when the menu closes during a race.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

// Pushed with GM_PUSH_OVERLAY: the race stands still behind the menu,
// except in a network race, which goes on (GM_PUSH_LIVE_OVERLAY).

// The built-in rectangles of the settings rows (normalised): headings and
// settings in their columns, one row each from the top down.
constexpr float UI_INRACE_ROW_TOP = 0.05f, UI_INRACE_ROW_HEIGHT = 0.0416667f, UI_INRACE_ROW_GAP = 0.0166667f;
constexpr float UI_INRACE_HEADING_X0 = 0.13f, UI_INRACE_HEADING_X1 = 0.45f;
constexpr float UI_INRACE_SETTING_X0 = 0.23f, UI_INRACE_SETTING_X1 = 0.75f;
constexpr float UI_INRACE_SPLIT = 0.5f;        // caption and value of the fields
constexpr float UI_INRACE_VALUE_WIDTH = 0.9f;  // of the enumerations' value area
constexpr uint32_t UI_INRACE_HEADING_ALIGN = 0x200001;
// The layout section of the four buttons.
#define UI_INRACE_SECTION "dlgINRACE"

constexpr int32_t UI_INRACE_QUALITIES = 3;
static_assert(sizeof UI_TEXT_INRACE_QUALITY / sizeof UI_TEXT_INRACE_QUALITY[0] ==
              UI_INRACE_QUALITIES);  // game/gm_texts.h
constexpr int32_t UI_INRACE_QUALITY_VALUE[UI_INRACE_QUALITIES] = {2, 1, 0};

// The race-again notice's delay for every player to restart together, ms.
constexpr int32_t UI_INRACE_AGAIN_DELAY_MS = 2000;

// The screen procedure (pushed in gmrInRaceFrameProc with it as the push
// parameter). Its creation is refused in a network race unless it lies
// directly over the race HUD.
int32_t gmrScrInRaceMenu(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
// A control's notification: live gamma and volumes, the buttons' fade-out
// and close. 1 when taken.
int32_t gmrInRaceOnNotify(gmpDIALOG* dialog, gmpADDRESS* sender, vekPtrInt param);
