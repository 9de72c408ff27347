// Game tests on the OpenGL device checking their frames against the same
// draws sent one by one: while a FrameBatchCheck lives, every n-th presented
// frame's held draws are drawn both ways and compared (colour and depth,
// gfx8_testface.h), and its check fails the test on any difference or when
// no frame was checked at all.
// Depends on platform/gfx8's test face and GoogleTest: for tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gfx8/gfx8_testface.h"

namespace drovak::testing {

class FrameBatchCheck {
 public:
  explicit FrameBatchCheck(uint32_t everyFrames) : before_(gfx8BatchCheckNow()) {
    _gfx8SetBatchCheck(everyFrames);
  }
  ~FrameBatchCheck() { _gfx8SetBatchCheck(0); }
  FrameBatchCheck(const FrameBatchCheck&) = delete;
  FrameBatchCheck& operator=(const FrameBatchCheck&) = delete;

  // The frames checked so far came out of the batches as one by one.
  void expectSameFrames() const {
    const gfx8BatchCheckFigures now = gfx8BatchCheckNow();
    EXPECT_GT(now.flushes, before_.flushes) << "no frame's draws were checked";
    EXPECT_GT(now.draws, before_.draws) << "no frame's draws were checked";
    EXPECT_EQ(now.mismatches, before_.mismatches)
        << now.pixels - before_.pixels << " colour and depth values differed in the batched frames";
  }

 private:
  gfx8BatchCheckFigures before_;
};

}  // namespace drovak::testing
