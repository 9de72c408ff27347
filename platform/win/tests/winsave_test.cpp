// The path layer's saves killed and failing: a file and its ".bak" are both
// whole after any SIGKILL of a saving child, a write failing at any byte or
// a failing commit leaves both as they were, a killed writer's temporary
// file goes with the next save in the folder (but none of this process's), a
// file locked elsewhere is backed up by a copy, a linked file is replaced
// where it lies; and the per-user registry store, which saves through it,
// under the same tests.
#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"

#include "platform/win/tests/scratch.h"
#include "testing/killsave.h"
#include "testing/machines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// The kill and failure helpers, the files read back.
using namespace drovak::testing;

// Two contents of different sizes and bytes, large enough that a kill often
// lands inside a write.
const std::string kOld = std::string(150000, 'o') + "old end";
const std::string kNew = std::string(90000, 'n') + "new end";

std::string oneOf(const std::string& name, const std::optional<std::string>& bytes) {
  if (!bytes) return name + " is missing; ";
  if (*bytes != kOld && *bytes != kNew) return name + " holds " + std::to_string(bytes->size()) + " other bytes; ";
  return "";
}

TEST(WinSave, KilledSaversLeaveTheFileAndItsBackupWholeAndTheirTemporariesSwept) {
  const std::string dir = winTestScratch("winsave/kill");
  const std::string file = dir + "/Drovak.vek", backup = file + ".bak";
  ASSERT_TRUE(winWriteFileAtomic(file.c_str(), kOld.data(), kOld.size()));
  ASSERT_TRUE(winWriteFileAtomic(file.c_str(), kNew.data(), kNew.size(), backup.c_str()));
  KillPlan plan;
  plan.seed = 7501;
  const std::string problem = killDuringSaves(
      plan,
      [&](uint64_t i) {
        const std::string& text = i % 2 ? kOld : kNew;
        winWriteFileAtomic(file.c_str(), text.data(), text.size(), backup.c_str());
      },
      [&](int) {
        const auto now = readFiles({file, backup});
        std::string wrong = oneOf("the file", now.at(file)) + oneOf("the backup", now.at(backup));
        const auto strays = strayNames(dir, {"Drovak.vek", "Drovak.vek.bak"});
        if (strays.size() > kStraysOfABackedUpSave) wrong += std::to_string(strays.size()) + " temporary files";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  // A later save clears what the last killed saver left.
  ASSERT_TRUE(winWriteFileAtomic(file.c_str(), kOld.data(), kOld.size(), backup.c_str()));
  EXPECT_EQ(strayNames(dir, {"Drovak.vek", "Drovak.vek.bak"}), std::vector<std::string>{});
}

TEST(WinSave, AWriteFailingAtAnyByteLeavesTheFileAndItsBackupAsTheyWere) {
  const std::string dir = winTestScratch("winsave/fail");
  const std::string file = dir + "/Drovak.vek", backup = file + ".bak";
  winTestWrite(file, "the file as it was");
  winTestWrite(backup, "the backup as it was");
  const std::string text(3000, 'x');
  EXPECT_EQ(
      failEveryWrite([&] { return winWriteFileAtomic(file.c_str(), text.data(), text.size(), backup.c_str()); },
                     {file, backup}, dir),
      "");
  // Put back as they were; the save itself rotates the backup.
  bool kept = false;
  ASSERT_TRUE(winWriteFileAtomic(file.c_str(), text.data(), text.size(), backup.c_str(), &kept));
  EXPECT_TRUE(kept);
  EXPECT_EQ(winTestRead(file), text);
  EXPECT_EQ(winTestRead(backup), "the file as it was");
}

// A killed writer of one file leaves a temporary file that a save of another
// file of the folder clears (screenshots each take a new name); a live
// writer's temporary file is left alone.
TEST(WinSave, AnySaveInTheFolderClearsADeadWritersTemporaryOnly) {
  const std::string dir = winTestScratch("winsave/sweep");
  winSAVE* live = winSaveBegin((dir + "/Shot0002.tga").c_str());
  ASSERT_NE(live, nullptr);
  ASSERT_TRUE(winSaveWrite(live, "live", 4));
  // A child stops between its write and its commit, and is killed there.
  int fromChild = -1;
  const pid_t child = drovak::testing::forkChild(
      [&](int toParent) {
        winSAVE* s = winSaveBegin((dir + "/Shot0001.tga").c_str());
        if (!s || !winSaveWrite(s, "dead", 4) || write(toParent, "w", 1) != 1) _exit(1);
        pause();
      },
      &fromChild);
  ASSERT_GT(child, 0);
  pollfd ready{fromChild, POLLIN, 0};
  const bool written = poll(&ready, 1, 10000) == 1;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(fromChild);
  ASSERT_TRUE(written);
  EXPECT_EQ(strayNames(dir, {}).size(), 2u);  // the live one and the dead one
  ASSERT_TRUE(winWriteFileAtomic((dir + "/Shot0003.tga").c_str(), "x", 1));
  EXPECT_EQ(strayNames(dir, {"Shot0003.tga"}).size(), 1u);  // the live one
  ASSERT_TRUE(winSaveCommit(live));
  EXPECT_EQ(strayNames(dir, {}), (std::vector<std::string>{"Shot0002.tga", "Shot0003.tga"}));
  EXPECT_EQ(winTestRead(dir + "/Shot0002.tga"), "live");
}

// Where locks are record locks (NFS) they never conflict within a process:
// a sweep must not take this process's own temporary file by its lock, so it
// passes over names carrying this process's id; another's unlocked one goes.
TEST(WinSave, ASweepLeavesThisProcesssOwnTemporaryNames) {
  const std::string dir = winTestScratch("winsave/own");
  const std::string own = ".~save.Shot0001.tga." + std::to_string(getpid()) + ".7";
  const std::string other = ".~save.Shot0001.tga." + std::to_string(getpid() + 1) + ".7";
  winTestWrite(dir + "/" + own, "mine");
  winTestWrite(dir + "/" + other, "dead");
  ASSERT_TRUE(winWriteFileAtomic((dir + "/Shot0002.tga").c_str(), "x", 1));
  EXPECT_EQ(strayNames(dir, {"Shot0002.tga"}), std::vector<std::string>{own});
}

// A lock held on the file elsewhere is not waited for: the link fails at
// once and the save keeps its backup as a copy.
TEST(WinSave, AFileLockedElsewhereIsBackedUpByACopy) {
  const std::string dir = winTestScratch("winsave/locked");
  const std::string file = dir + "/Drovak.vek", backup = file + ".bak";
  winTestWrite(file, "the file as it was");
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(winLinkAtomic(file.c_str(), backup.c_str()));
  bool kept = false;
  EXPECT_TRUE(winWriteFileAtomic(file.c_str(), "new", 3, backup.c_str(), &kept));
  EXPECT_TRUE(kept);
  EXPECT_EQ(winTestRead(file), "new");
  EXPECT_EQ(winTestRead(backup), "the file as it was");
  struct stat old, copy;
  ASSERT_EQ(fstat(fd, &old), 0);
  ASSERT_EQ(stat(backup.c_str(), &copy), 0);
  EXPECT_NE(copy.st_ino, old.st_ino);  // a copy, not a second name
  EXPECT_EQ(strayNames(dir, {"Drovak.vek", "Drovak.vek.bak"}), std::vector<std::string>{});
  close(fd);
}

TEST(WinSave, ALinkedFileIsReplacedWhereItLiesWithItsMode) {
  const std::string dir = winTestScratch("winsave/link");
  const std::string real = winTestScratch("winsave/real") + "/config.gm";
  winTestWrite(real, "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  std::filesystem::create_symlink(real, dir + "/config.gm");
  ASSERT_TRUE(winWriteFileAtomic((dir + "/config.gm").c_str(), "new", 3));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/config.gm"));
  EXPECT_EQ(winTestRead(real), "new");
  struct stat st;
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ---- the per-user registry store ----------------------------------------------

constexpr char kKey[] = "SOFTWARE\\Vekstan Studio\\Drovak";

class RegistrySave : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ =
        winTestScratch(std::string("winsave/") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("DROVAK_CONFIG_HOME", home_.c_str(), 1);
    winRegReload();
  }
  void TearDown() override {
    unsetenv("DROVAK_CONFIG_HOME");
    winRegReload();
  }
  // The value as the store reads it back from its file.
  std::string stored() {
    winRegReload();
    std::string text;
    if (!winRegGetText(kKey, "Track", &text)) return "(none)";
    return winRegDamagedLines() ? "(damaged)" : text;
  }
  std::string home_;
};

TEST_F(RegistrySave, KilledSaversLeaveAStoreThatReadsAsTheOldOrTheNewValue) {
  ASSERT_TRUE(winRegSetText(kKey, "Track", kOld.c_str()));
  KillPlan plan;
  plan.seed = 7503;
  const std::string problem = killDuringSaves(
      plan, [&](uint64_t i) { winRegSetText(kKey, "Track", (i % 2 ? kOld : kNew).c_str()); },
      [&](int) {
        const std::string now = stored();
        std::string wrong = now == kOld || now == kNew ? "" : "the store reads " + now.substr(0, 40) + "; ";
        const auto strays = strayNames(home_, {"registry.txt", "registry.lock"});
        if (strays.size() > 1) wrong += std::to_string(strays.size()) + " temporary files";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(winRegSetText(kKey, "Track", "beach"));
  EXPECT_EQ(strayNames(home_, {"registry.txt", "registry.lock"}), std::vector<std::string>{});
  EXPECT_EQ(stored(), "beach");
}

TEST_F(RegistrySave, AWriteFailingAtAnyByteLeavesTheStoreAsItWas) {
  ASSERT_TRUE(winRegSetText(kKey, "Track", "beach"));
  ASSERT_TRUE(winRegSetDword(kKey, "Laps", 3));
  EXPECT_EQ(failEveryWrite([&] { return winRegSetText(kKey, "Track", "garden"); }, {winRegFilePath()}, home_,
                           {"registry.lock"}),
            "");
}

}  // namespace
