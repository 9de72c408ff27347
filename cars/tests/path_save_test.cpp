// Ghost (car path) files under kills and failing writes: a saver killed at
// any moment leaves the file whole, the bytes of one of the two ghosts saved
// and read back by the path reader; a save whose writes fail after any
// number of bytes (the writer seeks back to fill in chunk sizes) leaves the
// file as it was and reports the failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cars/car_path.h"
#include "core/dataio/tio.h"
#include "testing/framework.h"
#include "testing/killsave.h"
#include "testing/scratch.h"

namespace {

// The kill and failure helpers, the files read back.
using namespace drovak::testing;

class GhostSave : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kData}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;

  void SetUp() override {
    dir_ = drovak::testing::freshScratchDir(std::string("ghostsave/") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    file_ = dir_ + "/best.scg";
  }
  void TearDown() override {
    carPathFree(&a_);
    carPathFree(&b_);
  }
  // A ghost of `samples` samples, each value `base` plus its index.
  static void make(carPATH* p, int32_t samples, float base) {
    ASSERT_EQ(carPathAlloc(p, samples, 0), 1);
    for (int32_t i = 0; i < samples; i++) {
      p->samples[i].time = CAR_PATH_SAMPLE_STEP * float(i);
      for (float& v : p->samples[i].state.v) v = base + float(i);
    }
    p->count = samples;
  }
  bool save(const carPATH& p) { return carPathWriteFile(file_.c_str(), &p, &info_) == 1; }
  // The first sample's value as the path reader reads the file, -1 when it does not.
  float firstValue() {
    carPATH read{};
    carPATH_FILE info{};
    tioHANDLE* h = tioInitFile(file_.c_str(), TIO_READ | TIO_BINARY);
    float value = -1;
    if (h && carPathRead(h, &read, &info) == 1 && read.count > 0) value = read.samples[0].state.v[0];
    if (h) tiohTermHandle(h);
    carPathFree(&read);
    return value;
  }
  std::string dir_, file_;
  carPATH a_{}, b_{};
  carPATH_FILE info_{};
};

TEST_F(GhostSave, KilledSaversLeaveAWholeGhost) {
  make(&a_, 2500, 100.0f);
  make(&b_, 1500, 5000.0f);
  ASSERT_TRUE(save(a_));
  const std::string bytesA = readFiles({file_}).at(file_).value_or("");
  ASSERT_TRUE(save(b_));
  const std::string bytesB = readFiles({file_}).at(file_).value_or("");
  KillPlan plan;
  plan.seed = 7531;
  const std::string problem = killDuringSaves(
      plan, [&](uint64_t i) { save(i % 2 ? a_ : b_); },
      [&](int) {
        const auto now = readFiles({file_}).at(file_);
        std::string wrong;
        if (!now) wrong = "the ghost is missing; ";
        else if (*now != bytesA && *now != bytesB) wrong = "the ghost holds other bytes; ";
        else if (firstValue() != (*now == bytesA ? 100.0f : 5000.0f)) wrong = "the ghost reads otherwise; ";
        const auto strays = strayNames(dir_, {"best.scg"});
        if (strays.size() > 1) wrong += std::to_string(strays.size()) + " temporary files";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(save(a_));
  EXPECT_EQ(strayNames(dir_, {"best.scg"}), std::vector<std::string>{});
}

TEST_F(GhostSave, AWriteFailingAtAnyByteLeavesTheGhostAsItWas) {
  make(&a_, 30, 100.0f);
  make(&b_, 20, 5000.0f);
  ASSERT_TRUE(save(a_));
  EXPECT_EQ(failEveryWrite([&] { return save(b_); }, {file_}, dir_), "");
}

}  // namespace
