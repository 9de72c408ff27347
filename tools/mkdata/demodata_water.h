// The demo beach map with the sea: what drovak-mkdata writes for the water
// and what its contract test and the game's water tests look for in it.
// Depends on nothing but the demo data's folders (demodata.h).
// Errors: the writer prints its failure and answers false.
// Ownership: none. Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mkdata/demodata.h"

// DEMO_MODEL_DIR/DEMO_WATER_DB: a race map (the flat test level's race) on a
// ground of DEMO_TEST_TILES x DEMO_TEST_TILES tiles whose corner of 2 x 2
// tiles is a basin holding the sea "more1" at DEMO_SEA_Y: piece A in two
// levels of detail (meshes DEMO_SEA_A_LOD1 and DEMO_SEA_A_LOD2, siblings
// below the group DEMO_SEA_A), piece B in " (body)" naming (the group
// DEMO_SEA_B_LOD1 holding the mesh DEMO_SEA_B_BODY), and the "water_box"
// volume around the basin. Its root's name holds "beach": the level has
// water. The sea's tuning: slider files of DEMO_SLIDER_DIR.
#define DEMO_WATER_DB "seabeach.qv"
#define DEMO_WATER_CDTF "seabeach.cdtf"
#define DEMO_WATER_ROOT "seabeach"
#define DEMO_WATER_MODEL "SeaBeach"
#define DEMO_WATER_GROUND "Ground"
#define DEMO_WATER_BASIN "SeaBasin"
#define DEMO_SEA_OBJECT "more1"
#define DEMO_SEA_A "seaA"
#define DEMO_SEA_A_LOD1 "seaA LOD1"
#define DEMO_SEA_A_LOD2 "seaA LOD2"
#define DEMO_SEA_B_LOD1 "seaB LOD1"
#define DEMO_SEA_B_BODY "seaB LOD1 (body)"
#define DEMO_SEA_SECTION "WLOD_" DEMO_WATER_ROOT "_" DEMO_SEA_OBJECT
constexpr int32_t DEMO_WATER_ID_GROUND = 0, DEMO_WATER_ID_BASIN = 1, DEMO_WATER_ID_SEA_A1 = 2,
                  DEMO_WATER_ID_SEA_A2 = 3, DEMO_WATER_ID_SEA_B1 = 4, DEMO_WATER_ID_GROUPS = 5;
// The sea: x DEMO_SEA_X0..DEMO_SEA_X1 (piece A up to DEMO_SEA_XM), z
// DEMO_SEA_Z0..DEMO_SEA_Z1; the basin's floor DEMO_SEA_DEPTH below the
// ground with an inset of 1 m sloping down.
constexpr float DEMO_SEA_X0 = -12.0f, DEMO_SEA_XM = -8.0f, DEMO_SEA_X1 = -4.0f;
constexpr float DEMO_SEA_Z0 = -4.0f, DEMO_SEA_Z1 = 4.0f;
constexpr float DEMO_SEA_Y = -0.03f, DEMO_SEA_DEPTH = 0.3f;
constexpr int32_t DEMO_SEA_A1_CELLS = 2, DEMO_SEA_A2_CELLS = 4, DEMO_SEA_B1_CELLS = 2;  // per side

// DEMO_MODEL_DIR/DEMO_SHORE_DB: the same beach with the sea (the same
// ground, sea and dressing) as the race map of its own track (DEMO_MAP_SEA,
// demodata.h): the level model DEMO_SHORE_MODEL, a lap round the ground
// that runs along the sea's east shore past the coast strip and the splash
// spot, by the waterfall and across the stream, clear of the sea; its
// per-face collision file DEMO_SHORE_CDTF. The level's name is its root's
// when the file is loaded as such (-map) and its model's when the track
// loads it by name: both are DEMO_SHORE_MODEL, which holds "beach" (the
// level has water) and names the sea's and the fall's tuning sections.
#define DEMO_SHORE_DB "seashore.qv"
#define DEMO_SHORE_CDTF "seashore.cdtf"
#define DEMO_SHORE_MODEL "seabeach_shore"
#define DEMO_SHORE_SEA_SECTION "WLOD_" DEMO_SHORE_MODEL "_" DEMO_SEA_OBJECT
// The start facing +z with the sea to the left, and the loop's legs: x
// DEMO_SHORE_WEST (along the shore) and DEMO_SHORE_EAST, z DEMO_SHORE_SOUTH
// and DEMO_SHORE_NORTH. The computer cars' lines keep out of the reach of
// the rescue from the sea (race/world/water/waterfx.h), which takes a computer car
// near the sea's outline for one stuck in it.
constexpr float DEMO_SHORE_START_X = 0.0f, DEMO_SHORE_START_Z = -6.0f, DEMO_SHORE_START_YAW = 0.0f;
constexpr float DEMO_SHORE_WEST = 0.0f, DEMO_SHORE_EAST = 10.0f;
constexpr float DEMO_SHORE_SOUTH = -10.0f, DEMO_SHORE_NORTH = 10.0f;
// The arrow posts' mesh IDs, after the sea's and the dressing's.
constexpr int32_t DEMO_SHORE_FIRST_POST = 30;

// The sea's tuning (raw slider values; WLOD_common: the level-of-detail
// distances 100 and 10).
struct demoWATER_KEY {
  const char* key;
  int32_t value;
};
inline constexpr demoWATER_KEY DEMO_SEA_TUNING[] = {
    {"amp", 5},           {"angle", 9},         {"speed", 100},           {"period", 10},
    {"amp2", 2},          {"angle2", 0},        {"period2", 20},          {"length2", 100},
    {"posX", 492},        {"posZ", 500},        {"angleFoam", 0},         {"offset", 50},
    {"magnetOffset", 50}, {"magnetRadius", 20}, {"alphaRadius", 5},       {"alphaEnvMap", 50},
    {"texScaleX", 5},     {"texScaleZ", 5},     {"texRadMin", 5},         {"texRadMax", 10},
    {"texSpeedMin", 10},  {"texSpeedMax", 30},  {"distAlphaClampMin", 5}, {"distAlphaClampMax", 20},
    {"colorMin", 120},    {"colorMax", 230},    {"distFoamBlendMin", 0},  {"distFoamBlendMax", 1},
};
inline constexpr demoWATER_KEY DEMO_SEA_COMMON[] = {{"lod0", 1000}, {"lod1", 100}};
// The sea's pictures (DEMO_TEXTURE_DIR) besides the demo's "sea": white
// foam, a half alpha.
constexpr uint32_t DEMO_COLOUR_FOAM = 0xFFFFFFFFu, DEMO_COLOUR_SEA_ALPHA = 0x80FFFFFFu;
// The files the water adds: both maps and their collision files, two
// pictures, three slider files (the sea's of both levels, the common one).
constexpr size_t DEMO_WATER_FILES = 9;

// Both maps, their collision files, the sea's pictures and tuning; false (printed) on failure.
bool mkdataWriteWater(const char* folder);
