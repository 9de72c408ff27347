#include "platform/win/winlock.h"

#include "platform/win/tests/scratch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `winAcquireInstanceLock(name)` in a child process; its answer.
bool childAcquires(const char* name) {
  pid_t pid = fork();
  if (pid == 0) _exit(winAcquireInstanceLock(name) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WinLock, SecondProcessIsRefusedUntilTheHolderReleases) {
  std::string home = winTestScratch("winlock") + "/config";
  setenv("DROVAK_CONFIG_HOME", home.c_str(), 1);
  ASSERT_TRUE(winAcquireInstanceLock("drovak.lock"));
  EXPECT_TRUE(winAcquireInstanceLock("drovak.lock"));  // already ours
  EXPECT_TRUE(winAcquireInstanceLock("DROVAK.LOCK"));  // the same file
  EXPECT_FALSE(childAcquires("drovak.lock"));
  EXPECT_TRUE(childAcquires("other.lock"));
  // The refused child must not have released the parent's lock.
  EXPECT_FALSE(childAcquires("drovak.lock"));
  winReleaseInstanceLock("drovak.lock");
  EXPECT_TRUE(childAcquires("drovak.lock"));
  // The child's lock died with it: no stale lock.
  EXPECT_TRUE(winAcquireInstanceLock("drovak.lock"));
  winReleaseInstanceLock("drovak.lock");
}

TEST(WinLock, NamesMustBePlainFileNames) {
  setenv("DROVAK_CONFIG_HOME", (winTestScratch("winlock-names") + "/config").c_str(), 1);
  for (const char* bad : {"", ".", "..", "../x.lock", "a/b", "a\\b", "/tmp/x"})
    EXPECT_FALSE(winAcquireInstanceLock(bad)) << bad;
  EXPECT_FALSE(winAcquireInstanceLock(nullptr));
  winReleaseInstanceLock(nullptr);
}

}  // namespace
