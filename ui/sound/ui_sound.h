// The menu sounds: the player `play` the controls, screens and frame call,
// its numbers, and the sound manager's channel calls it goes through (a test
// puts in a fake). The interface manager (ui/frame/) makes and deletes the
// channels with the menus' and a race's resources.
// Depends on the sound manager's channels and the model database's nodes.
// Errors: a missing channel or sound set plays nothing (0).
// Ownership: the module owns the channels it made.
// Threads: main thread only.
#pragma once

#include <cstdint>

struct modOBJECT;
struct snmCHANNEL;

// ---- menu sounds ----
// Numbers: 0 focus, 1 change, 2 step, 3 press, 4 hover, 5 confirm,
// 6 question, 7 notice on a control channel; 8 and up entry number - 8 of
// "Dialog sounds" (8 screen change, 9 page change); -1 stops every control
// channel. During a race (the in-race channel exists) 0..3 play that entry
// of "MenuIngameSound" and 7 its entry 4.
constexpr int32_t UI_SOUND_FOCUS = 0;
constexpr int32_t UI_SOUND_CHANGE = 1;
constexpr int32_t UI_SOUND_STEP = 2;
constexpr int32_t UI_SOUND_PRESS = 3;
constexpr int32_t UI_SOUND_HOVER = 4;
constexpr int32_t UI_SOUND_CONFIRM = 5;
constexpr int32_t UI_SOUND_QUESTION = 6;
constexpr int32_t UI_SOUND_NOTICE = 7;
constexpr int32_t UI_SOUND_SCREEN = 8;
constexpr int32_t UI_SOUND_PAGE = 9;
constexpr int32_t UI_SOUND_STOP = -1;
constexpr int32_t UI_CONTROL_CHANNELS = 3;

// The menu sound player: plays the number for a control (its id binds a
// control channel); the sound manager's result (1 started), 0 when nothing
// played.
int32_t play(int32_t number, int32_t controlId);

// The sound manager's channel calls the interface uses: its own by default;
// a test puts in a fake (null puts the defaults back). The table is copied.
struct gmrSOUNDCALLS {
  snmCHANNEL* (*channelCreate)(modOBJECT* node);
  void (*channelDelete)(snmCHANNEL* channel, int32_t warn);
  int32_t (*channelPlay)(snmCHANNEL* channel, int32_t entry);
  int32_t (*channelIsPlaying)(const snmCHANNEL* channel);
  int32_t (*channelGetCurrent)(const snmCHANNEL* channel);
  uint32_t (*channelGetTimer)(const snmCHANNEL* channel);  // milliseconds since its entry started
  int32_t (*loadAllSounds)();
  int32_t (*unloadAllSounds)();
};
void gmrSetSoundCalls(const gmrSOUNDCALLS* calls);

// ---- the channels, for the interface manager ----
// The calls in use (the sound manager's unless a test put in others).
const gmrSOUNDCALLS& _gmrSound();
// The dialog channel from "Dialog sounds" and the three control channels
// from "Control sounds" of the interface tree, each made when missing and
// its node exists; all deleted (the dialog channel with a warning when it
// was never made).
void _gmrMakeMenuChannels(modOBJECT* interfaceTree);
void _gmrDeleteMenuChannels();
// The in-race channel from a "MenuIngameSound" node, when not made yet; its
// deletion.
void _gmrMakeInRaceChannel(modOBJECT* node);
void _gmrDeleteInRaceChannel();
