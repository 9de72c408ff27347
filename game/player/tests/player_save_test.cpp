// A profile (".scp", its face inside) and its ".bak" under kills and failing
// writes: a saver killed at any moment leaves both whole, each the bytes of
// one of the two profiles saved and read back by the profile reader with
// its face; a save whose writes fail after any number of bytes leaves both
// as they were and reports the failure.
#include "game/player/tests/player_fixture.h"

#include "testing/killsave.h"

#include <fstream>
#include <iterator>

namespace profiles {
namespace {

// The kill and failure helpers, the files read back.
using namespace drovak::testing;

constexpr uint8_t kFaceA = 0x21, kFaceB = 0xD4;
constexpr int32_t kCashA = 1111, kCashB = 2222;

class ProfileSave : public ProfileWorld {
 protected:
  pxaPICTURE* faceA_ = nullptr;
  pxaPICTURE* faceB_ = nullptr;
  gmPLAYER* player_ = nullptr;
  pxaPICTURE* own_ = nullptr;  // the face the profile was made with, freed with it
  std::string file_, backup_;

  void SetUp() override {
    ProfileWorld::SetUp();
    faceA_ = makeFace(kFaceA);
    faceB_ = makeFace(kFaceB);
    player_ = gmPlayerCreate("Saver", faceA_);
    ASSERT_NE(player_, nullptr);
    own_ = player_->face;
    file_ = player_->file;
    backup_ = players_ + "/Saver." GM_PLAYER_BACKUP_EXT;
  }
  void TearDown() override {
    if (player_) player_->face = own_;
    pxaDestroyImage(faceA_);
    pxaDestroyImage(faceB_);
    ProfileWorld::TearDown();
  }
  // The profile as saving `a` or not: its cash and its face.
  void become(bool a) {
    player_->cash = a ? kCashA : kCashB;
    player_->face = a ? faceA_ : faceB_;
  }
  // "" when `bytes` are one of the two saves and the reader takes them whole.
  std::string whole(const char* name, const std::string& path, const std::optional<std::string>& bytes,
                    const std::string& a, const std::string& b) {
    if (!bytes) return std::string(name) + " is missing; ";
    if (*bytes != a && *bytes != b) return std::string(name) + " holds other bytes; ";
    gmPLAYER* read = gmPlayerLoad(path.c_str());
    if (!read) return std::string(name) + " does not read; ";
    const bool isA = *bytes == a;
    std::string wrong;
    if (read->cash != (isA ? kCashA : kCashB)) wrong += std::string(name) + " reads another cash; ";
    if (!read->face || read->face->levels[0][0] != (isA ? kFaceA : kFaceB))
      wrong += std::string(name) + " reads another face; ";
    gmPlayerFree(read);
    return wrong;
  }
};

TEST_F(ProfileSave, KilledSaversLeaveTheProfileAndItsBackupWhole) {
  become(true);
  ASSERT_EQ(gmPlayerSave(nullptr, player_), 1);
  const std::string a = readFiles({file_}).at(file_).value_or("");
  become(false);
  ASSERT_EQ(gmPlayerSave(nullptr, player_), 1);
  const std::string b = readFiles({file_}).at(file_).value_or("");
  ASSERT_NE(a, b);
  const std::set<std::string> names = {"Saver." GM_PLAYER_EXT, "Saver." GM_PLAYER_BACKUP_EXT};
  KillPlan plan;
  plan.seed = 7521;
  const std::string problem = killDuringSaves(
      plan,
      [&](uint64_t i) {
        become(i % 2 != 0);
        gmPlayerSave(nullptr, player_);
      },
      [&](int) {
        const auto now = readFiles({file_, backup_});
        std::string wrong =
            whole("the profile", file_, now.at(file_), a, b) + whole("the backup", backup_, now.at(backup_), a, b);
        const auto strays = strayNames(players_, names);
        if (strays.size() > kStraysOfABackedUpSave) wrong += std::to_string(strays.size()) + " temporary files";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  ASSERT_EQ(gmPlayerSave(nullptr, player_), 1);
  EXPECT_EQ(strayNames(players_, names), std::vector<std::string>{});
}

TEST_F(ProfileSave, AWriteFailingAtAnyByteLeavesTheProfileAndItsBackupAsTheyWere) {
  become(true);
  ASSERT_EQ(gmPlayerSave(nullptr, player_), 1);
  become(false);
  ASSERT_EQ(gmPlayerSave(nullptr, player_), 1);
  player_->cash = 3333;
  reports_.clear();
  // The face alone is some 100 KB, and each run builds the whole profile:
  // the first and last counts, the write's edges and a sample between.
  EXPECT_EQ(
      failEveryWrite([&] { return gmPlayerSave(nullptr, player_) == 1; }, {file_, backup_}, players_, {}, 512),
      "");
  EXPECT_TRUE(reported("Error saving file " + file_));
}

}  // namespace
}  // namespace profiles
