// The settings store's file and its ".bak" under kills and failing writes:
// a saver killed at any moment leaves both whole (each the image of one of
// the two stores saved, and read back by the store's reader); a save whose
// writes fail after any number of bytes leaves both as they were and says so.
#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"
#include "testing/killsave.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The kill and failure helpers, the files read back.
using namespace drovak::testing;

constexpr vekPtrInt kKind = VEKCFG_SESSION;
constexpr vekPtrInt kCheck = VEKCFG_COMMON;  // files are read back here, the saved store untouched

// The store holds texts "Text0".. of `length` characters `fill` in its first
// `values` keys and empty ones in the rest, so two fillings give two images
// of different bytes and sizes.
constexpr int kKeys = 120;
void fill(int values, int length, char fill) {
  vekCfgAddSection(kKind, "Video");
  const std::string text(size_t(length), fill);
  for (int i = 0; i < kKeys; ++i) {
    const std::string key = "Text" + std::to_string(i);
    vekCfgAddString(kKind, "Video", key.c_str(), 1000);
    vekCfgSetString(kKind, "Video", key.c_str(), i < values ? text.c_str() : "");
  }
}

std::string imageOf(int values, int length, char c) {
  fill(values, length, c);
  std::vector<uint8_t> image;
  EXPECT_EQ(_veksWriteMemory(kKind, &image), 1);
  return std::string(image.begin(), image.end());
}

class StoreSave : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    vekSetStartupFlags(0);
    ASSERT_EQ(vekInit(nullptr), 1);
    dir_ = drovak::testing::freshScratchDir(std::string("cfgsave/") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    file_ = dir_ + "/Drovak.vek";
    backup_ = file_ + ".bak";
  }
  void TearDown() override { vekTerm(); }
  // "" when `bytes` is one of the two images and the store's reader takes it.
  std::string whole(const char* name, const std::optional<std::string>& bytes, const std::string& a,
                    const std::string& b) {
    if (!bytes) return std::string(name) + " is missing; ";
    if (*bytes != a && *bytes != b) return std::string(name) + " holds other bytes; ";
    _veksClear(kCheck);
    if (_veksReadMemory(kCheck, bytes->data(), bytes->size()) != 1) return std::string(name) + " does not read; ";
    return "";
  }
  std::string dir_, file_, backup_;
};

TEST_F(StoreSave, KilledSaversLeaveTheFileAndItsBackupWhole) {
  const std::string a = imageOf(120, 900, 'a'), b = imageOf(80, 900, 'b');
  fill(120, 900, 'a');
  ASSERT_EQ(_veksWriteFile(kKind, file_.c_str(), 1), 1);
  fill(80, 900, 'b');
  ASSERT_EQ(_veksWriteFile(kKind, file_.c_str(), 1), 1);
  KillPlan plan;
  plan.seed = 7511;
  const std::string problem = killDuringSaves(
      plan,
      [&](uint64_t i) {
        fill(i % 2 ? 120 : 80, 900, i % 2 ? 'a' : 'b');
        _veksWriteFile(kKind, file_.c_str(), 1);
      },
      [&](int) {
        const auto now = readFiles({file_, backup_});
        std::string wrong = whole("the file", now.at(file_), a, b) + whole("the backup", now.at(backup_), a, b);
        const auto strays = strayNames(dir_, {"Drovak.vek", "Drovak.vek.bak"});
        if (strays.size() > kStraysOfABackedUpSave) wrong += std::to_string(strays.size()) + " temporary files";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  // The store as the program starts: read, and saved again at the end.
  ASSERT_EQ(_veksReadFile(kKind, file_.c_str(), 1), 1);
  ASSERT_EQ(_veksWriteFile(kKind, file_.c_str(), 1), 1);
  EXPECT_EQ(strayNames(dir_, {"Drovak.vek", "Drovak.vek.bak"}), std::vector<std::string>{});
}

TEST_F(StoreSave, AWriteFailingAtAnyByteLeavesTheFileAndItsBackupAsTheyWere) {
  fill(3, 200, 'a');
  ASSERT_EQ(_veksWriteFile(kKind, file_.c_str(), 0), 1);
  fill(4, 200, 'b');
  ASSERT_EQ(_veksWriteFile(kKind, file_.c_str(), 1), 1);
  const auto before = readFiles({file_, backup_});
  ASSERT_NE(before.at(file_), before.at(backup_));
  fill(5, 200, 'c');
  EXPECT_EQ(failEveryWrite([&] { return _veksWriteFile(kKind, file_.c_str(), 1) == 1; }, {file_, backup_}, dir_),
            "");
  // Without a failure the file as it was becomes the backup.
  ASSERT_EQ(_veksWriteFile(kKind, file_.c_str(), 1), 1);
  EXPECT_EQ(readFiles({backup_}).at(backup_), before.at(file_));
}

}  // namespace
