// Tests of the file services: wildcard matching, whole files, the swap file,
// the file cache and lock files (across two processes).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"
#include "testing/scratch.h"

namespace {

// Runs the services against real files in scratch folders, a separate folder name for each
// purpose. The cache tests either let the cache write its own tiocache.dat or lay down its bytes
// by hand before opening it, which brings in entries that ordinary use would hardly produce.
// Within a test the steps depend on each other: a block freed, a record deleted or a lock still
// held decides what the next calls return. The lock tests also share one table of locks per
// process, so each gives back what it took before it ends.
std::string tmpDir(const char* sub) { return drovak::testing::scratchDir(sub); }

// A failed ASSERT leaves only this helper: the calling test is marked as failed but carries on
// with its next line.
void writeFile(const std::string& path, const std::string& text) {
  ASSERT_TRUE(winWriteFileAtomic(path.c_str(), text.data(), text.size()));
}

// A cache index of entries with sources "a", "b" ..., the cache name "1.bin",
// zero sizes and times, and the given added times (local time fields).
void writeIndex(const std::string& dir, const std::vector<std::array<int, 8>>& added) {
  std::vector<unsigned char> b;
  // Writes the low byte first, whatever the machine's own byte order: put(0x4652, 2) gives 0x52,
  // 0x46, the same two bytes the hand-built index below pushes singly.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put('TXIO', 4);
  put(0, 4);
  put(static_cast<uint32_t>(added.size()), 4);
  char source = 'a';
  for (const auto& a : added) {
    put(0x4652, 2);
    // The source's length counts its closing zero: one letter and the zero make 2.
    put(2, 4);
    b.push_back(static_cast<unsigned char>(source++));
    b.push_back(0);
    // The name fills a fixed 64 bytes; the array's initializer zeroes the rest.
    char name[64] = "1.bin";
    b.insert(b.end(), name, name + 64);
    b.resize(b.size() + 4 + 8 + 4 + 8, 0);
    // Eight 16-bit values in the order year, month, weekday, day, hour, minute, second and a last
    // one that the tests leave at 0. The weekday stands before the day.
    for (int v : a) put(static_cast<uint32_t>(v), 2);
    put(0, 4);
  }
  ASSERT_TRUE(winWriteFileAtomic((dir + "/tiocache.dat").c_str(), b.data(), b.size()));
}

}  // namespace

TEST(WholeFile, LoadAndSave) {
  std::string dir = tmpDir("whole");
  std::string path = dir + "/data.bin";
  // The zero in the middle and the byte above 127 show that the content is handled by its length,
  // not as text.
  const char bytes[] = {'a', 0, 'b', '\xff'};
  ASSERT_EQ(tiobSaveMemory(path.c_str(), bytes, 4), 1);
  int size = -1;
  char* back = static_cast<char*>(tiobLoadMemory(path.c_str(), &size));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
  vekFree(back);

  std::string empty = dir + "/empty.bin";
  EXPECT_EQ(tiobSaveMemory(empty.c_str(), nullptr, 0), 0);  // a null buffer is refused, even for 0 bytes
  ASSERT_EQ(tiobSaveMemory(empty.c_str(), bytes, 0), 1);
  back = static_cast<char*>(tiobLoadMemory(empty.c_str(), &size));
  // An empty file still gives a buffer that has to be freed, so null is left to mean failure.
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(size, 0);
  vekFree(back);

  // 77 is a marker: a failed load must leave the caller's size as it was.
  size = 77;
  EXPECT_EQ(tiobLoadMemory((dir + "/missing").c_str(), &size), nullptr);
  EXPECT_EQ(size, 77);
  EXPECT_EQ(tiobSaveMemory(nullptr, bytes, 4), 0);
}

TEST(SwapFile, ChainsAllocateExchangeGrowShrinkAndFree) {
  std::string path = tmpDir("swap") + "/swap.bin";
  tiobBlkFile* f = tiobBlkOpenFile(path.c_str(), 100);
  ASSERT_NE(f, nullptr);
  uint16_t a = tiobBlkAlloc(f, 250);  // three blocks
  ASSERT_NE(a, TIOB_BLK_FREE);
  std::vector<unsigned char> data(250);
  // 7 is odd, so i * 7 repeats only after 256 steps: all 250 bytes differ and a misplaced block
  // would show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  // The last argument picks the direction, 1 to write and 0 to read. Success is 0 here, while the
  // allocating and closing calls report it as 1.
  ASSERT_EQ(_tiobBlkExchange(f, a, 0, 250, data.data(), 1), 0);
  unsigned char part[100];
  // Bytes 150 to 249 straddle two blocks, 50 from the second and 50 from the third.
  ASSERT_EQ(_tiobBlkExchange(f, a, 150, 100, part, 0), 0);
  EXPECT_EQ(std::memcmp(part, data.data() + 150, 100), 0);
  EXPECT_EQ(_tiobBlkExchange(f, a, 300, 1, part, 0), -1);  // beyond the chain

  // A second chain takes the next free blocks; freeing the first makes its blocks reusable.
  uint16_t b = tiobBlkAlloc(f, 10);
  // A chain is known by the number of its first block: the first one holds a to a + 2, so this one
  // starts at a + 3.
  EXPECT_EQ(b, a + 3);
  ASSERT_EQ(tiobBlkFree(f, a), 1);
  EXPECT_EQ(tiobBlkAlloc(f, 1), a);

  // Grow across a group boundary, then shrink.
  ASSERT_EQ(tiobBlkReAlloc(f, b, 300 * 100), 1);
  std::vector<unsigned char> big(300 * 100, 0x5A);
  ASSERT_EQ(_tiobBlkExchange(f, b, 0, static_cast<int>(big.size()), big.data(), 1), 0);
  std::vector<unsigned char> check(big.size());
  ASSERT_EQ(_tiobBlkExchange(f, b, 0, static_cast<int>(check.size()), check.data(), 0), 0);
  EXPECT_EQ(check, big);
  ASSERT_EQ(tiobBlkReAlloc(f, b, 50), 1);
  // 50 bytes need one block of 100, so offset 100 is already outside.
  EXPECT_EQ(_tiobBlkExchange(f, b, 100, 1, part, 0), -1);
  EXPECT_EQ(tiobBlkCloseFile(f), 1);
  EXPECT_EQ(tiobBlkCloseFile(nullptr), 0);
}

TEST(FileCache, AddGetInvalidateAndCompact) {
  std::string dir = tmpDir("cache");
  std::string src = tmpDir("cache-src");
  EXPECT_EQ(tioOpenCache((dir + "/missing").c_str(), nullptr, 0), nullptr);
  char header[4] = {'v', '1', 0, 0};
  tioCache* c = tioOpenCache(dir.c_str(), header, 4);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(winExists((dir + "/tiocache.dat").c_str()));

  std::vector<std::string> sources, caches;
  for (int i = 0; i < 3; ++i) {
    std::string s = src + "/source" + std::to_string(i) + ".txt";
    writeFile(s, "source " + std::to_string(i));
    int valid = -1;
    // The call names a cache path even when there is no usable record; "valid" tells which it is.
    // The caller then writes that file and only afterwards registers it with tioAddCacheRecord.
    const char* cp = tioGetCacheRecord(c, s.c_str(), "bin", &valid);
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(valid, 0);
    std::string cachePath = cp;
    writeFile(cachePath, std::string(10 * (i + 1), 'c'));
    ASSERT_EQ(tioAddCacheRecord(c, s.c_str(), cachePath.c_str()), 1);
    valid = -1;
    EXPECT_EQ(std::string(tioGetCacheRecord(c, s.c_str(), "bin", &valid)), cachePath);
    EXPECT_EQ(valid, 1);
    sources.push_back(s);
    caches.push_back(cachePath);
    usleep(2000);  // distinct timer-based names
  }
  // Changing the source invalidates the record, same cache path.
  writeFile(sources[0], "changed source text");
  int valid = -1;
  EXPECT_EQ(std::string(tioGetCacheRecord(c, sources[0].c_str(), "bin", &valid)), caches[0]);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(tioCloseCache(c), 1);

  // Reopened from the index: same records; a stray own-named file and a foreign file.
  c = tioOpenCache(dir.c_str(), header, 4);
  ASSERT_NE(c, nullptr);
  valid = -1;
  EXPECT_EQ(std::string(tioGetCacheRecord(c, sources[1].c_str(), "bin", &valid)), caches[1]);
  EXPECT_EQ(valid, 1);
  writeFile(dir + "/123.bin", "orphan");
  writeFile(dir + "/notes.txt", "not ours");
  EXPECT_EQ(tioCompactCacheLost(c), 1);
  EXPECT_FALSE(winExists((dir + "/123.bin").c_str()));
  EXPECT_TRUE(winExists((dir + "/notes.txt").c_str()));
  EXPECT_TRUE(winExists((dir + "/tiocache.dat").c_str()));

  EXPECT_EQ(tioCompactCacheValid(c), 1);  // source 0 changed
  EXPECT_FALSE(winExists(caches[0].c_str()));
  EXPECT_EQ(tioCompactCacheDate(c, 1), 0);
  EXPECT_EQ(tioCompactCacheDate(c, INT_MAX), 0);  // "never" must not overflow
  EXPECT_EQ(tioDelCacheRecord(c, sources[1].c_str()), 1);
  EXPECT_FALSE(winExists(caches[1].c_str()));
  EXPECT_TRUE(winExists(caches[2].c_str()));
  EXPECT_EQ(tioDelCacheRecord(c, sources[1].c_str()), 0);
  // Only source 2's record is left by now; a limit of 0 removes even that one.
  EXPECT_EQ(tioCompactCacheSize(c, 1), 0);  // the newest entry stays
  EXPECT_EQ(tioCompactCacheSize(c, 0), 1);
  EXPECT_FALSE(winExists(caches[2].c_str()));
  EXPECT_EQ(tioCloseCache(c), 1);
}

TEST(FileCache, TamperedIndexCannotDeleteOutsideTheCache) {
  std::string dir = tmpDir("cache-evil");
  std::string victim = tmpDir("cache-victim") + "/keep.txt";
  writeFile(victim, "precious");
  // An index whose single entry names a file outside the cache folder.
  std::vector<unsigned char> b;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put32('TXIO');
  put32(0);
  put32(1);
  b.push_back(0x52);
  b.push_back(0x46);
  std::string source = "x";
  put32(static_cast<uint32_t>(source.size() + 1));
  b.insert(b.end(), source.begin(), source.end());
  b.push_back(0);
  // The name climbs out of cache-evil into cache-victim, so it reaches the victim only while both
  // scratch folders have the same parent.
  char name[64] = "../cache-victim/keep.txt";
  b.insert(b.end(), name, name + 64);
  b.resize(b.size() + 4 + 8 + 4 + 8 + 16 + 4, 0);
  ASSERT_TRUE(winWriteFileAtomic((dir + "/tiocache.dat").c_str(), b.data(), b.size()));
  tioCache* c = tioOpenCache(dir.c_str(), nullptr, 0);
  ASSERT_NE(c, nullptr);
  tioEmptyCache(c);
  tioCompactCacheValid(c);
  EXPECT_TRUE(winExists(victim.c_str()));
  tioCloseCache(c);
}

TEST(FileCache, IndexTimesFarFromNowAreHandled) {
  std::string dir = tmpDir("cache-times");
  // Two entries added in the year 65535 and the year 0: neither may overflow the age arithmetic.
  writeIndex(dir, {{65535, 1, 0, 1, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 0}});
  tioCache* c = tioOpenCache(dir.c_str(), nullptr, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(tioCompactCacheDate(c, 1), 1);  // only the entry of the year 0 is old
  EXPECT_EQ(tioCompactCacheSize(c, 1000), 0);
  tioCloseCache(c);
}

TEST(FileCache, AgeIsCountedInWholeDays) {
  std::string dir = tmpDir("cache-age");
  // One entry added 36 hours ago (local time fields, as the cache records them).
  time_t then = time(nullptr) - 36 * 3600;
  struct tm t;
  localtime_r(&then, &t);
  writeIndex(dir, {{t.tm_year + 1900, t.tm_mon + 1, t.tm_wday, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0}});
  tioCache* c = tioOpenCache(dir.c_str(), nullptr, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(tioCompactCacheDate(c, 1), 0);  // one whole day old: not more than 1
  EXPECT_EQ(tioCompactCacheDate(c, 0), 1);
  tioCloseCache(c);
}

TEST(LockFiles, ExclusiveAcrossProcessesWithOwnerText) {
  std::string name = tmpDir("locks") + "/shared.dat";
  tioSetLockInfo("holder one");
  ASSERT_EQ(tioLockFile(name.c_str(), nullptr, 0), 1);
  EXPECT_EQ(vekErrorCode, VEK_ERR_NONE);
  // Same process, second time: locked.
  EXPECT_EQ(tioLockFile(name.c_str(), nullptr, 0), 0);
  EXPECT_EQ(vekErrorCode, VEK_ERR_LOCKED);

  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through the pipe because a failed check would be recorded only in its own
  // copy of the test state. _exit keeps it from flushing output buffers inherited from the parent.
  if (child == 0) {
    char owner[128] = "";
    int got = tioLockFile(name.c_str(), owner, sizeof owner);
    char report[160];
    int n = std::snprintf(report, sizeof report, "%d %u %s", got, vekErrorCode, owner);
    if (write(pipefd[1], report, static_cast<size_t>(n)) != n) _exit(2);
    _exit(0);
  }
  // With the parent's write end still open, the read would wait forever if the child died without
  // writing.
  close(pipefd[1]);
  char report[160] = "";
  ssize_t n = read(pipefd[0], report, sizeof report - 1);
  close(pipefd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  report[n] = 0;
  EXPECT_EQ(std::string(report), "0 " + std::to_string(VEK_ERR_LOCKED) + " holder one");

  EXPECT_EQ(tioUnlockFile(name.c_str()), 1);
  EXPECT_FALSE(winExists((name + ".$lock").c_str()));
  EXPECT_EQ(tioUnlockFile(name.c_str()), 0);
  EXPECT_EQ(vekErrorCode, VEK_ERR_OPEN);

  // A holder that dies without unlocking leaves no stale lock.
  child = fork();
  // The parent waits for the child's exit before it tries the lock, or it could still find it
  // held.
  if (child == 0) _exit(tioLockFile(name.c_str(), nullptr, 0) == 1 ? 0 : 1);
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(tioLockFile(name.c_str(), nullptr, 0), 1);
  EXPECT_EQ(tioUnlockFile(name.c_str()), 1);
}

TEST(LockFiles, TenSlots) {
  std::string dir = tmpDir("locks10");
  for (int i = 0; i < TIO_LOCK_MAX; ++i)
    ASSERT_EQ(tioLockFile((dir + "/f" + std::to_string(i)).c_str(), nullptr, 0), 1) << i;
  // A full table reports VEK_ERR_MEMORY, not VEK_ERR_LOCKED: nobody holds f10.
  EXPECT_EQ(tioLockFile((dir + "/f10").c_str(), nullptr, 0), 0);
  EXPECT_EQ(vekErrorCode, VEK_ERR_MEMORY);
  // Drops all locks of the process at once, their files included, which frees the slots for f10;
  // the last call does the same for the tests that follow.
  vekUserDllAttach(0);
  EXPECT_FALSE(winExists((dir + "/f0.$lock").c_str()));
  EXPECT_EQ(tioLockFile((dir + "/f10").c_str(), nullptr, 0), 1);
  vekUserDllAttach(0);
}
