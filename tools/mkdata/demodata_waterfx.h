// The water's dressing on the demo beach map with the sea: what drovak-mkdata
// adds to that level for the coast, the streams, the waterfall, the waves and
// the splashes, and what its contract test looks for.
// Depends on nothing but the demo data's folders (demodata.h) and sounds
// (demodata_sounds.h).
// Errors: the writers print their failure and answer false.
// Ownership: none. Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_sounds.h"

struct modOBJECT;

// The level's objects: a coast strip along the sea's east shore (base and
// alpha layers, coordinates in two blocks), a stream, a pool with an inner
// vertex, a falling-water sheet, and the markers of the waterfall, a wave
// spot and a splash spot.
#define DEMO_FX_COAST "coast_1"
#define DEMO_FX_STREAM "stream_1"
#define DEMO_FX_POOL "pool_1"
#define DEMO_FX_FALL "wtr_fall_1"
#define DEMO_FX_FALL_MARKER "WATER_FALL_1"
#define DEMO_FX_WAVE_MARKER "water_wave_1"
#define DEMO_FX_SPLASH_MARKER "water_splash_1"
#define DEMO_FX_TEX_COAST "coast_wet"  // the strip's base picture; its alpha is the sea's "sea_alpha"
// Coast strip: x DEMO_FX_COAST_X0..X1 (the sea's edge and 1 m inland), z the
// sea's, DEMO_FX_COAST_CELLS quads along z.
constexpr float DEMO_FX_COAST_X0 = -4.0f, DEMO_FX_COAST_X1 = -3.0f;
constexpr int32_t DEMO_FX_COAST_CELLS = 4;
constexpr float DEMO_FX_LIFT = 0.01f;  // streams and pools above the ground
constexpr float DEMO_FX_WAVE_X = -10.0f, DEMO_FX_SPLASH_X = -4.5f, DEMO_FX_SPLASH_Z = 3.0f;
constexpr float DEMO_FX_FALL_X = 8.0f, DEMO_FX_FALL_Z = -8.0f, DEMO_FX_FALL_HEIGHT = 2.0f;
// The waterfall's mist tuning the frame probes work from (raw slider values
// of its section): the haze's strength, the mist's depth in front of the
// marker and the fade's margin. The waves' picture and its alpha mask.
constexpr int32_t DEMO_FX_FALL_ALPHA = 60, DEMO_FX_FALL_LEN_Z_NEAR = 300, DEMO_FX_FALL_OFFSET_Z = 50;
constexpr uint32_t DEMO_FX_WAVE_COLOUR = 0xFFE8F4FFu, DEMO_FX_WAVE_MASK = 0x80FFFFFFu;
// Model IDs of the dressing's meshes (after the sea's).
constexpr int32_t DEMO_FX_ID_FIRST = 20;

// The pictures (DEMO_TEXTURE_DIR) and the tuning sections (slider files of
// DEMO_SLIDER_DIR) the dressing adds.
constexpr size_t DEMO_FX_PICTURES = 6, DEMO_FX_SECTIONS = 8;  // the fall's for each level name
constexpr size_t DEMO_WATERFX_FILES = DEMO_FX_PICTURES + DEMO_FX_SECTIONS;

// The objects into the sea's level (its 'GLTX' textures get the next free IDs).
bool mkdataAddWaterFx(modOBJECT* level);
// The pictures and the tuning files.
bool mkdataWriteWaterFxFiles(const char* folder);
// The sound channels the water plays (the sea, falling water, splashes),
// below the game database's root: a positioned channel each with one state
// of its own tone, not restarted while it plays (the water switches them to
// that state every frame): the sea and the fall loop, a splash plays a pass
// at a time, so that it ends once its spot is out of sight.
struct DemoWaterChannel {
  const char* name;
  const char* sound;  // a tone of kDemoTones
  float minDist, maxDist;
  bool loops;
};
inline constexpr DemoWaterChannel DEMO_WATER_CHANNELS[] = {
    {"water", DEMO_SOUND_SEA, 2.0f, 40.0f, true},
    {"water_fall", DEMO_SOUND_FALL, 2.0f, 30.0f, true},
    {"water_splash", DEMO_SOUND_SPLASH, 1.0f, 20.0f, false},
};
bool mkdataAddWaterChannels(modOBJECT* root);
