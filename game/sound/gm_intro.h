// The intro video: up to GM_INTRO_PARTS parts of one video file, described by
// the script "intro.ini", played at the start-up's end (stage 86, before the
// render device exists) by a per-frame state machine (gmIntroStep, in
// game/gm_local.h with its window hook). The video draws through its own
// gfx8 device on the main window, presented from the main loop's frame wait
// so it keeps its own rate while the loop runs at 10 frames a second. Esc
// skips the part playing. AutoRunIntro 0 switches it off.
// Depends on platform/media's player and video window, platform/gfx8, the
// window layer, the scripts, the settings store and the data paths.
// Errors: none reported; a failing set-up skips the intro, a failing part
// is skipped.
// Ownership: the intro owns its player, device and video window from
// gmIntroInit / gmIntroLoad to gmIntroRelease.
// Threads: main thread only (the player's notice only raises a flag).
#pragma once

#include <cstdint>

class gfx8Device;
class mdPlayer;

// ---- types -----------------------------------------------------------------

constexpr int32_t GM_INTRO_PARTS = 4;
constexpr int32_t GM_INTRO_FPS = 10;
constexpr int32_t GM_INTRO_WIDTH = 800;
constexpr int32_t GM_INTRO_HEIGHT = 600;
constexpr int32_t GM_INTRO_LAST_STATE = 13;
constexpr int64_t GM_INTRO_UNITS_PER_MS = 10000;  // positions in 100 ns
// The latest time a part of "intro.ini" may name, in seconds; a part with a
// time past it (or not a number) is read as a missing part.
constexpr double GM_INTRO_PART_MAX_S = 86400.0;
// The player's events reach the main window as this message (WM_APP + 100).
constexpr uint32_t GM_INTRO_EVENT = 0x8000 + 100;
#define GM_INTRO_SCRIPT "intro.ini"
#define GM_INTRO_SECTION "INTRO_INFO"

// Window modes of gmIntroInit.
constexpr int32_t GM_INTRO_WINDOWED = 0;
constexpr int32_t GM_INTRO_FULLSCREEN = 1;
constexpr int32_t GM_INTRO_FROM_SETTINGS = 2;

using gmINTROPLAYERFACTORY = mdPlayer* (*)();

// ---- public functions ------------------------------------------------------

int32_t gmIntroInit(int32_t windowMode);
int32_t gmIntroLoad(const char* file);
// start and stop in 100 ns; a negative stop plays to the end.
int32_t gmIntroPlayPart(int64_t start, int64_t stop);
void gmIntroRelease();
void gmIntroEvents();
void gmIntroSkip();
int32_t gmIntroEnded();
int32_t gmIntroFullScreen(int32_t remember);
int32_t gmIntroLeaveFullScreen(int32_t onlyRemembered);
// 1 while the intro's player exists.
int32_t gmIntroIsActive();
// The main loop's wait for its next frame: while a video plays, presents its
// pictures until the deadline and answers 1; else 0 (the loop sleeps).
int32_t gmIntroWait(uint32_t deadlineMs);
