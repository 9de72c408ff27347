// Test face of the game's sound, music, CD audio and intro: calls that only tests (tests/, testing/, bench/,
// fuzz/) make, to put fake players in, drive their threads and read their state. They are defined in the module's
// sources because they reach its statics; product code never includes this file (scripts/check-includes.sh keeps
// it so).
#pragma once

#include "game/sound/gm_cdaudio.h"
#include "game/sound/gm_intro.h"
#include "game/sound/gm_music.h"

#include <string>

// ---- sound ---------------------------------------------------------------------
// The background channels of the map and the ground-noise index.
int32_t _gmsBackgroundCount();
void* _gmsBackground(int32_t index);
int32_t _gmsGroundNoise();

// ---- CD audio ------------------------------------------------------------------
void _gmsCDSetPlayerFactory(gmsCDPLAYERFACTORY factory);
// The timer's period; 0 turns the timer off (ticks then come from _gmsCDTick).
void _gmsCDSetTimerMs(int32_t ms);
void _gmsCDTick();
int32_t _gmsCDEnabled();
// Waits (up to timeoutMs) until the CD thread has carried out every command
// posted so far: 1 when it has.
int32_t _gmsCDWaitIdle(int32_t timeoutMs);
// After _gmsCDWaitIdle: the thread's player, state and playing track.
mdPlayer* _gmsCDPlayer();
int32_t _gmsCDState();
int32_t _gmsCDTrack();

// ---- music player --------------------------------------------------------------
void _gmsMPSetPlayerFactory(gmsMPPLAYERFACTORY factory);
mdPlayer* _gmsMPPlayer();
int32_t _gmsMPMode();
int32_t _gmsMPTrackCount();
const char* _gmsMPTrackPath(int32_t index);
// The current track's entry.
std::string _gmsMPCurrentPath();
void _gmsMPSeed(uint32_t seed);
// Waits (up to timeoutMs) until the monitor has handled every completion
// posted so far; 1 when it has.
int32_t _gmsMPWaitIdle(int32_t timeoutMs);
// Wakes the monitor as its wait's end would (a retry that is due is made)
// and waits as _gmsMPWaitIdle.
int32_t _gmsMPPoke(int32_t timeoutMs);

// ---- intro ---------------------------------------------------------------------
void _gmIntroSetPlayerFactory(gmINTROPLAYERFACTORY factory);
void _gmIntroReset();
int32_t _gmIntroState();
int32_t _gmIntroPart();
mdPlayer* _gmIntroPlayer();
// The intro's own device while a clip with pictures is loaded, else null.
gfx8Device* _gmIntroDevice();
// Reads the part table of "intro.ini" as the start-up does: 1 with the
// clip's name, 0 when the script is missing or lacks the name or a positive
// part count.
int32_t _gmIntroReadScript(std::string* name);
int32_t _gmIntroPartCount();
// A part's start and stop in 100 ns (stop -1: to the end); 0 out of range.
int32_t _gmIntroPartTimes(int32_t index, int64_t* start, int64_t* stop);
