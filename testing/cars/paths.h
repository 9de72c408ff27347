// Test helper of the car paths: paths built in code along given points (one
// sample every 0.02 s, facing along the motion, momenta of the motion) and
// path files written with the cars' own writer, for the cars' tests, the
// path reader's seeds and the benchmark.
// Depends on: the cars' path files (cars/car_path.h).
// Errors: writePathFile returns false when the file could not be written.
// Ownership: built paths own their arrays (free them with carPathFree).
// Threads: main thread only.
#pragma once

#include <string>
#include <vector>

#include "cars/car_path.h"

namespace drovak::testing {

// Sample i at `positions[i]`, time t0 + i × step, heading along the next
// point (the last keeps the one before), linear momentum (mass 1) of the
// move to the next point, control word `control`; room for exactly the samples.
void buildPath(carPATH* path, const std::vector<r3dV>& positions, float step = CAR_PATH_SAMPLE_STEP,
               float t0 = 0.0f, uint32_t control = 0);
// n points along +z from `start`, `spacing` apart.
std::vector<r3dV> straightLine(const r3dV& start, int32_t n, float spacing);
// The file of such a path; the record says the cycle, type and levels.
bool writePathFile(const std::string& name, const std::vector<r3dV>& positions, const carPATH_FILE& file = {});

}  // namespace drovak::testing
