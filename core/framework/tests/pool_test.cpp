#include "core/framework/vek.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Pool, CreateRefusesZeroCapacities) {
  EXPECT_EQ(vekPoolCreate(8, 0, 4), nullptr);
  EXPECT_EQ(vekPoolCreate(8, 4, 0), nullptr);
  EXPECT_EQ(vekPoolCreate(8, -1, 4), nullptr);
}

TEST(Pool, GrowthBlocksAndCountLimits) {
  // Capacity 3, growth 2: four singles use three of the first block and one of a second.
  vekPOOL* p = vekPoolCreate(16, 3, 2);
  ASSERT_NE(p, nullptr);
  std::vector<char*> e;
  for (int i = 0; i < 4; ++i) {
    e.push_back(static_cast<char*>(vekPoolAlloc(p, 1)));
    ASSERT_NE(e.back(), nullptr);
  }
  EXPECT_EQ(e[1] - e[0], 16);
  EXPECT_EQ(e[2] - e[1], 16);
  // A run of 3 exceeds the growth capacity.
  EXPECT_EQ(vekPoolAlloc(p, 3), nullptr);
  EXPECT_EQ(vekPoolAlloc(p, 0), nullptr);
  EXPECT_EQ(vekPoolAlloc(nullptr, 1), nullptr);
  // The fifth single fills the second block; the sixth needs a third block.
  void* fifth = vekPoolAlloc(p, 1);
  void* sixth = vekPoolAlloc(p, 1);
  ASSERT_NE(fifth, nullptr);
  ASSERT_NE(sixth, nullptr);
  for (char* x : e) EXPECT_EQ(vekPoolFree(p, x), 1);
  EXPECT_EQ(vekPoolFree(p, fifth), 1);
  // One live element: destroy refuses and the pool stays usable.
  EXPECT_EQ(vekPoolDestroy(p), 0);
  void* again = vekPoolAlloc(p, 2);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again, e[0]);  // first fit from the first block
  EXPECT_EQ(vekPoolFree(p, again), 1);
  EXPECT_EQ(vekPoolFree(p, sixth), 1);
  EXPECT_EQ(vekPoolDestroy(p), 1);
  EXPECT_EQ(vekPoolDestroy(nullptr), 0);
}

TEST(Pool, FirstFitReusesFreedRunAndCallocClears) {
  vekPOOL* p = vekPoolCreate(4, 9, 8);
  ASSERT_NE(p, nullptr);
  auto* a = static_cast<uint32_t*>(vekPoolAlloc(p, 2));
  auto* b = static_cast<uint32_t*>(vekPoolAlloc(p, 2));
  auto* c = static_cast<uint32_t*>(vekPoolAlloc(p, 2));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b, a + 2);
  b[0] = b[1] = 0xDEADBEEF;
  EXPECT_EQ(vekPoolFree(p, b), 1);
  auto* d = static_cast<uint32_t*>(vekPoolCalloc(p, 2));
  EXPECT_EQ(d, b);
  EXPECT_EQ(d[0], 0u);
  EXPECT_EQ(d[1], 0u);
  // A run of three does not fit in the two-element gap left by one freed run.
  EXPECT_EQ(vekPoolFree(p, a), 1);
  auto* e = static_cast<uint32_t*>(vekPoolAlloc(p, 3));
  EXPECT_EQ(e, c + 2);
  // Freeing an already free element succeeds and changes nothing.
  EXPECT_EQ(vekPoolFree(p, a), 1);
  for (void* x : {static_cast<void*>(c), static_cast<void*>(d), static_cast<void*>(e)})
    EXPECT_EQ(vekPoolFree(p, x), 1);
  EXPECT_EQ(vekPoolDestroy(p), 1);
}

TEST(Pool, FreeRefusesForeignAndMisalignedPointers) {
  vekPOOL* p = vekPoolCreate(12, 4, 4);
  ASSERT_NE(p, nullptr);
  char* a = static_cast<char*>(vekPoolAlloc(p, 1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vekPoolFree(p, a + 1), 0);
  EXPECT_EQ(vekPoolFree(p, a + 12 * 4), 0);  // one past the block
  int local = 0;
  EXPECT_EQ(vekPoolFree(p, &local), 0);
  EXPECT_EQ(vekPoolFree(p, nullptr), 0);
  EXPECT_EQ(vekPoolFree(p, a), 1);
  EXPECT_EQ(vekPoolDestroy(p), 1);
}

TEST(Pool, ManyPoolsGrowTheRootPool) {
  // More pools than one root block holds: the root grows and every header is
  // released again on destroy.
  std::vector<vekPOOL*> pools;
  for (int i = 0; i < 250; ++i) {
    vekPOOL* p = vekPoolCreate(8, 2, 2);
    ASSERT_NE(p, nullptr);
    pools.push_back(p);
  }
  for (vekPOOL* p : pools) {
    void* x = vekPoolAlloc(p, 2);
    ASSERT_NE(x, nullptr);
    std::memset(x, 0xAB, 16);
    EXPECT_EQ(vekPoolFree(p, x), 1);
  }
  for (vekPOOL* p : pools) EXPECT_EQ(vekPoolDestroy(p), 1);
}
