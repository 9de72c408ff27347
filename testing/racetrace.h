// The race's state a frame as words, for runs that must simulate alike: the
// race benchmark's trace compares two builds, the determinism test two
// processes on two devices. A word per racer, so that a difference names the
// car and the frame where the runs parted, and the process-wide random
// generator's state, which parts first when a run draws what the other does
// not (long before a car feels it).
// Depends on the race's racer list, the cars' state and the math library's
// generator.
// Errors: readRaceTrace answers false for a file it cannot read or parse.
// Threads: main thread only (the racers are the game's).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace drovak::testing {

// One frame of a trace.
struct RaceTraceFrame {
  int32_t frame = 0;
  uint32_t random = 0;  // the process-wide generator's state
  // An FNV-1a hash of each racer's placement and car state vector, in racer
  // order; 0 for a racer without a car.
  std::vector<uint64_t> racers;
  bool operator==(const RaceTraceFrame&) const = default;
};

// The race as it stands, as frame `frame`.
RaceTraceFrame raceTraceFrame(int32_t frame);

// A line of the frame: "<frame> <random> <racer word> ...", the words in
// hexadecimal.
void writeRaceTraceLine(std::FILE* out, const RaceTraceFrame& frame);
// Every line of a trace file.
bool readRaceTrace(const std::string& path, std::vector<RaceTraceFrame>* frames);

}  // namespace drovak::testing
