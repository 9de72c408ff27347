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

// The original first fit, marker by marker, over every block in chain order:
// the pool's run skipping and free counts must hand out the same elements,
// also after runs freed from their middle and across growth blocks.
TEST(Pool, RunSkippingMatchesMarkerByMarkerFirstFit) {
  constexpr uint32_t kSize = 8, kFirst = 16, kGrowth = 12;
  struct Block {
    char* base;
    std::vector<int32_t> markers;
  };
  std::vector<Block> model;
  auto fits = [](const std::vector<int32_t>& m, uint32_t s, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k)
      if (m[s + k] != 0) return false;
    return true;
  };
  vekPOOL* p = vekPoolCreate(kSize, kFirst, kGrowth);
  ASSERT_NE(p, nullptr);
  std::vector<char*> handed;
  uint32_t seed = 12345;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int step = 0; step < 4000; ++step) {
    if (handed.empty() || next(10) < 6) {
      const uint32_t n = 1 + next(4);
      char* got = static_cast<char*>(vekPoolAlloc(p, static_cast<int32_t>(n)));
      ASSERT_NE(got, nullptr);
      char* want = nullptr;
      for (Block& b : model) {
        for (uint32_t s = 0; !want && s + n <= b.markers.size(); ++s)
          if (fits(b.markers, s, n)) {
            for (uint32_t k = 0; k < n; ++k) b.markers[s + k] = static_cast<int32_t>(n - k);
            want = b.base + s * kSize;
          }
        if (want) break;
      }
      if (!want) {  // a new block: the pool chose its storage
        model.push_back({got, std::vector<int32_t>(model.empty() ? kFirst : kGrowth, 0)});
        for (uint32_t k = 0; k < n; ++k) model.back().markers[k] = static_cast<int32_t>(n - k);
        want = got;
      }
      ASSERT_EQ(got, want) << "step " << step << ", run of " << n;
      handed.push_back(got);
    } else {
      // Mostly a run's first element; now and then one inside it, or one
      // handed out before and freed since.
      size_t pick = next(static_cast<uint32_t>(handed.size()));
      char* at = handed[pick] + (next(8) == 0 ? kSize * next(3) : 0);
      if (next(4) != 0) handed.erase(handed.begin() + static_cast<std::ptrdiff_t>(pick));
      int want = 0;
      for (Block& b : model) {
        if (at < b.base || at >= b.base + b.markers.size() * kSize) continue;
        const size_t idx = static_cast<size_t>(at - b.base) / kSize;
        const int32_t n = b.markers[idx];
        if (idx + static_cast<size_t>(n) > b.markers.size()) break;
        for (int32_t k = 0; k < n; ++k) b.markers[idx + static_cast<size_t>(k)] = 0;
        want = 1;
        break;
      }
      ASSERT_EQ(vekPoolFree(p, at), want) << "step " << step;
    }
  }
  // Everything still marked goes; then the pool is empty.
  EXPECT_EQ(vekPoolDestroy(p), 0);
  for (Block& b : model)
    for (size_t i = 0; i < b.markers.size(); ++i)
      if (b.markers[i] != 0) {
        EXPECT_EQ(vekPoolFree(p, b.base + i * kSize), 1);
        for (int32_t k = 0, n = b.markers[i]; k < n; ++k) b.markers[i + static_cast<size_t>(k)] = 0;
      }
  EXPECT_GT(model.size(), 2u);
  EXPECT_EQ(vekPoolDestroy(p), 1);
}
