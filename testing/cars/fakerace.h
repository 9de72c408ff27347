// Test helper of the cars: a race without the race module, as the cars see
// it through the game's race table: a few checkpoint gates, the last gate
// and lap of every car, its gap, whether its texts show, the race clock, and
// the resets and texts the cars asked for.
// Depends on: the game manager's race table and interface table.
// Errors: none. Ownership: one process-wide race; install() puts its
// entries into the game's tables, which keep them for the process.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/r3dtypes.h"

struct scnINSTANCE;

namespace drovak::testing {

struct FakeGate {
  r3dV position;
  r3dV toward;  // the offset of its first direction point
};

struct FakeRace {
  std::vector<FakeGate> gates;
  int32_t lastGate = 0;
  int32_t lap = 1;   // 0: before the first lap is done; -1: no race entry
  float gap = 0.0f;  // seconds to local player 0
  int32_t textsShown = 1;
  float clock = 0.0f;
  std::vector<scnINSTANCE*> resetFlags;  // cars whose entry was marked as reset
  std::vector<int32_t> texts;            // chat texts posted, by id
};

// The race the table answers from (cleared to a fresh one by install()).
FakeRace& fakeRace();
// Puts the fake's entries into the game's race and interface tables and
// clears it.
void installFakeRace();

}  // namespace drovak::testing
