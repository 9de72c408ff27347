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
// The files the water adds: the map, its collision file, two pictures, two
// slider files.
constexpr size_t DEMO_WATER_FILES = 6;

// The map, its collision file, the sea's pictures and tuning; false (printed) on failure.
bool mkdataWriteWater(const char* folder);
