// Names of the demo data that the shared game library's readers serve: the
// slider files of the settings folder (one text, one chunk form) with their
// definitions, and the sound data files with the sound and channel names of
// the main model database. The builder's gamelib module writes them; its
// contract test reads them back through the library's readers.
// Depends on nothing. Errors, ownership: none. Threads: any.
#pragma once

#include <cstdint>

// ---- Slider files (the game reads ".ini" and ".vek" files of its settings folders) --

#define DEMO_SLIDER_DIR "Settings"
#define DEMO_SLIDER_TEXT "demo_tuning.ini"
#define DEMO_SLIDER_CHUNKS "demo_layout.vek"
#define DEMO_SLIDER_SPEED "Demo_TopSpeed"  // float slider of the text file
#define DEMO_SLIDER_LAPS "Demo_Laps"       // integer slider of the text file
#define DEMO_SLIDER_CURVE "Demo_Steering"  // spline slider of the text file
#define DEMO_SLIDER_HUD "Demo_HudScale"    // float slider of the chunk file
constexpr int32_t DEMO_SLIDER_LAPS_VALUE = 3;

// ---- Sound data (found through the "Sound" data paths) -------------------------

#define DEMO_SOUND_DIR "Sounds"
// snd.dat holds the volume of DEMO_SOUND_DIALOG and DEMO_SOUND_CONTROL,
// chn.dat the mute state of DEMO_SNCH_DIALOG and DEMO_SNCH_CONTROL (demodata.h).
constexpr uint32_t DEMO_SOUND_DIALOG_VOLUME = 90;
constexpr uint32_t DEMO_SOUND_CONTROL_VOLUME = 75;
