// Test helper of the frame broadcasts a procedure states it leaves alone:
// which of the game's frame messages an address's procedure is stated quiet
// for, in a fixed order, for tests to compare with what it acts on.
// Depends on the message framework and the engine's frame messages.
// Errors: a null or dead address states nothing. Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "engine/svc/svc.h"

#include <cstdint>
#include <vector>

namespace drovak::testing {

// Every broadcast of a race frame, in the order statedFrameQuiet reports them.
inline const std::vector<uint32_t>& frameMessages() {
  static const std::vector<uint32_t> all = {GMP_TIMER,  GMP_DRAW,       GMP_TIMER_CLASS, GMP_AFTER_CAMERA_CHANGE,
                                            GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};
  return all;
}

inline std::vector<uint32_t> statedFrameQuiet(const gmpADDRESS* address) {
  std::vector<uint32_t> out;
  for (uint32_t m : frameMessages())
    if (gmpIsStatedQuiet(address, m)) out.push_back(m);
  return out;
}

}  // namespace drovak::testing
