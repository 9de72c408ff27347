// The antennas' tuning in the demo set: what drovak-mkdata writes for the
// cars' antenna chains and what its contract test looks for.
// Depends on nothing but the demo data's folders (demodata.h, demodata_gamelib.h).
// Errors: the writer prints its failure and answers false.
// Ownership: none. Threads: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

// DEMO_SLIDER_DIR: one slider file per car type, sections "Antenna_Car1" ..
// "Antenna_Car3", raw slider values: 4 links (the antenna model's count),
// a chain of 0.3 m, and the links' mass, stiffness, damping, wind friction
// and volume (each value x 0.01).
#define DEMO_ANTENNA_SECTION "Antenna_Car%d"
struct demoANTENNA_KEY {
  const char* key;
  int32_t value;
};
inline constexpr demoANTENNA_KEY DEMO_ANTENNA_TUNING[] = {
    {"nPoints", 4},  {"chainLength", 30},  {"mass", 5},    {"stiffness", 40},
    {"damping", 10}, {"windFriction", 20}, {"volume", 10},
};

// The files the antennas add: a slider file per car type and the scrape's
// sound (DEMO_SOUND_DIR).
constexpr size_t DEMO_ANTENNA_FILES = 4;

// The antenna model of the demo car (car type 0): a prototype of the car's
// database (DEMO_CAR_DB, so every race map copies it) with a small mount as
// its root part and the joints "jnt3_1".."jnt3_3" below it, each a thin rod
// of one chain segment ending at its joint's origin (along its -x, the way
// the chain's links point). Its channel plays the scrape, a tone of its own.
#define DEMO_ANTENNA_MODEL "Car1Antenna"
#define DEMO_ANTENNA_JOINT "jnt3_%d"
constexpr int32_t DEMO_ANTENNA_JOINTS = 3;
constexpr float DEMO_ANTENNA_SEGMENT = 0.1f;  // "chainLength" 30 over 3 segments
#define DEMO_ANTENNA_CHANNEL "antenna_scrape"
#define DEMO_ANTENNA_SOUND "antenna_scrape"
constexpr uint32_t DEMO_HZ_ANTENNA_SCRAPE = 3100;
// The car models' own antenna object: a stub at the rear right of the roof,
// inside the body's box (the car's mass box stays as it was); the chain
// stands on its box's corner of largest x and z and smallest y.
#define DEMO_ANTENNA_OBJECT "ANTENNA"
inline constexpr float DEMO_ANTENNA_STUB[6] = {0.055f, 0.11f, -0.125f, 0.065f, 0.14f, -0.115f};

// The beach's low ceiling: a slab across the back straight (the loop runs
// up x 9.5 towards +z, between the box and the balloon; the chase camera at
// the start does not see it), high enough for every car's body, too low for
// an upright antenna; it is in the level's collision grid, so the antenna's
// ray up meets it. Two posts (drawn only) carry it.
#define DEMO_CEILING_MESH "Antenna_ceiling"
#define DEMO_CEILING_POST "Antenna_ceiling_post%d"
inline constexpr float DEMO_CEILING_BOX[6] = {7.5f, 0.30f, 0.5f, 11.5f, 0.33f, 3.5f};
constexpr int32_t DEMO_CEILING_MESHES = 3;  // the slab and its two posts

// The three slider files and the scrape's sound; false (printed) on failure.
bool mkdataWriteAntenna(const char* folder);

struct modOBJECT;
// The antenna model below the car database's root.
bool mkdataAddAntennaModel(modOBJECT* root);
// The ceiling in the beach's level model below the level database's root,
// after every other level mesh; its collision grid made again with it.
bool mkdataAddCeiling(modOBJECT* root);
