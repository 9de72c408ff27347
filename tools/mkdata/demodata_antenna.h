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

// The files the antennas add: a slider file per car type.
constexpr size_t DEMO_ANTENNA_FILES = 3;

// The three slider files; false (printed) on failure.
bool mkdataWriteAntenna(const char* folder);
