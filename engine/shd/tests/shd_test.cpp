#include "engine/shd/shd.h"

#include <gtest/gtest.h>

TEST(Shadows, CallsBeforeInitialisationDoNothing) {
  EXPECT_EQ(shdInitMap(nullptr), 0);
  const r3dV p{0, 1, 0};
  shdAddSource(nullptr, &p, 1.0f, 0xFF000000u, SHD_KIND_WHITE, 0, nullptr, nullptr);
  EXPECT_EQ(shdGetSourceCount(), 0);
}
