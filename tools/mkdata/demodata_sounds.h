// Names and tones of the demo data's sounds: the WAV files of the "Sound"
// folder (DEMO_SOUND_DIR), each a steady tone of its own frequency so that a
// capture of the mix tells them apart; the car's channel nodes in the main
// database (the cars' own list, CAR_SOUND_NODES); the test level's background
// and ground-noise channels and its tunnel; the windmill's prototype channel.
// The builder's sounds module writes them; its contract test reads them back.
// Depends on nothing. Errors, ownership: none. Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>

struct DemoTone {
  const char* name;  // the file name without ".wav", the 'SOND' node's name
  uint32_t hz;       // 0: silence
  uint32_t ms;
  uint16_t bits;  // 8 or 16
  // Faded in and out over DEMO_TONE_FADE_MS, so that its start and end are
  // soft: only for tones no state loops (a loop would dip at every pass).
  bool faded = false;
};
constexpr uint32_t DEMO_TONE_FADE_MS = 5;

constexpr uint32_t DEMO_SOUND_RATE = 22050;  // mono
// A tone's frames; every tone holds a whole number of its periods in them
// (hz x frames is a multiple of the rate), so that it starts and ends at zero
// and loops without a step.
constexpr size_t demoToneFrames(const DemoTone& t) { return size_t(DEMO_SOUND_RATE) * t.ms / 1000; }

// Tones the in-game check listens for.
constexpr uint32_t DEMO_HZ_BACKGROUND = 500;
constexpr uint32_t DEMO_HZ_MOTOR = 1200;  // the motor's start and driving states
constexpr uint32_t DEMO_HZ_GROUND = 2000;
// The collision channel's car-car hit and reset states, each a tone of its
// own: the in-game check tells a crash and a reset apart from every other hit.
constexpr uint32_t DEMO_HZ_CAR_CRASH = 2900;
constexpr uint32_t DEMO_HZ_RESET = 3300;

#define DEMO_SOUND_BACKGROUND "bg_wind"
#define DEMO_SOUND_GROUND "ground_hum"
#define DEMO_SOUND_MOTOR_START "motor_start"
#define DEMO_SOUND_MOTOR_DRIVE "motor_drive"
#define DEMO_SOUND_EIGHT_BIT "mill_creak"  // the one 8-bit file
#define DEMO_SOUND_CAR_CRASH "car_crash"
#define DEMO_SOUND_RESET "car_reset"

// The water's sounds: the sea, falling water and the splashes (the
// channels of DEMO_WATER_CHANNELS, demodata_waterfx.h).
#define DEMO_SOUND_SEA "water"
#define DEMO_SOUND_FALL "water_fall"
#define DEMO_SOUND_SPLASH "water_splash"
constexpr uint32_t DEMO_HZ_SEA = 560, DEMO_HZ_FALL = 760, DEMO_HZ_SPLASH = 960;

inline constexpr DemoTone kDemoTones[] = {
    {"dlg_click", 880, 100, 16, true},
    {"ctl_move", 660, 100, 16, true},
    {DEMO_SOUND_BACKGROUND, DEMO_HZ_BACKGROUND, 2000, 16},
    {DEMO_SOUND_GROUND, DEMO_HZ_GROUND, 1000, 16},
    {DEMO_SOUND_MOTOR_START, DEMO_HZ_MOTOR, 600, 16, true},
    {DEMO_SOUND_MOTOR_DRIVE, DEMO_HZ_MOTOR, 1000, 16},
    {"motor_idle", 150, 1000, 16},
    {"motor_off", 100, 400, 16, true},
    {"motor_air", 1500, 1000, 16},
    {"motor_land", 300, 300, 16, true},
    {"motor_reverse", 1000, 1000, 16},
    {"motor_high", 1350, 1000, 16},
    {"car_hit", 250, 200, 16, true},
    {DEMO_SOUND_CAR_CRASH, DEMO_HZ_CAR_CRASH, 300, 16, true},
    {DEMO_SOUND_RESET, DEMO_HZ_RESET, 300, 16, true},
    {"car_boost", 1700, 800, 16},
    {"car_brake", 2500, 400, 16},
    {"car_roll", 400, 1000, 16},
    {"car_spring", 350, 200, 16, true},
    {"wheel_spin", 1800, 500, 16},
    {DEMO_SOUND_EIGHT_BIT, 220, 700, 8, true},
    {"mill_wind", 320, 1500, 16},
    {DEMO_SOUND_SEA, DEMO_HZ_SEA, 1000, 16},
    {DEMO_SOUND_FALL, DEMO_HZ_FALL, 1000, 16},
    {DEMO_SOUND_SPLASH, DEMO_HZ_SPLASH, 500, 16, true},
};

// The test level's channels: a background under a sphere volume (2D: heard
// everywhere), the ground noise under an empty node.
#define DEMO_SNCH_BACKGROUND "Background wind"
#define DEMO_SNCH_GROUND "Ground noise"
#define DEMO_VOL_BACKGROUND "Background volume"
#define DEMO_GROUND_GROUP "Ground sounds"
// A tunnel the cars' reverb follows, at the far end of the test level.
#define DEMO_VOL_TUNNEL "car_tunnel_1"
// The windmill's prototype channel (ID 0): two passes of a creak with a start
// delay and fades, then the wind for ever.
#define DEMO_SNCH_WINDMILL "Windmill sounds"
constexpr uint32_t DEMO_MILL_REPEAT = 2, DEMO_MILL_DELAY = 300, DEMO_MILL_FADE_IN = 100, DEMO_MILL_FADE_OUT = 200;
