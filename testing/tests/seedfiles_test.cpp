// The seed programs' file writer: names, bytes, writers of the library under
// test, and the stop at the first seed that cannot be written.
#include "testing/seedfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/chunkbytes.h"
#include "testing/scratch.h"

namespace {

namespace fs = std::filesystem;
using drovak::testing::readBytes;
using drovak::testing::scratchDir;
using drovak::testing::writeSeeds;
using Bytes = std::vector<uint8_t>;

// The names in a folder, sorted.
std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  // Subfolders are listed by name as well, but not entered.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SeedFiles, EachKindOfListIsWrittenInOrderWithItsBytesAlone) {
  const char* const texts[] = {"first", "", "a\nb"};
  // The explicit length 3 carries the text past its inner zero; built from the literal alone, the
  // string would end after "x".
  const std::vector<std::string> strings = {std::string("x\0y", 3), ""};
  const std::vector<Bytes> blocks = {{0, 255}, {}};
  struct Case {
    std::string folder;
    int rc;
    std::vector<Bytes> want;
  };
  // Each list has a folder of its own, because all three write files named from seed-0 up.
  const std::string t = scratchDir("seeds/texts"), s = scratchDir("seeds/strings"), b = scratchDir("seeds/blocks");
  // The lists are written while this array is being built, so every file is on disk before the
  // loop starts checking.
  const Case cases[] = {
      {t, writeSeeds(t, texts), {{'f', 'i', 'r', 's', 't'}, {}, {'a', '\n', 'b'}}},  // no terminating zero
      {s, writeSeeds(s, strings), {{'x', 0, 'y'}, {}}},                              // a zero inside is kept
      {b, writeSeeds(b, blocks), {{0, 255}, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, 0) << c.folder;
    std::vector<std::string> want;
    for (size_t i = 0; i < c.want.size(); ++i) want.push_back("seed-" + std::to_string(i));
    // The whole listing is compared, so an extra or leftover file fails too. A mismatch ends the
    // test here, before files that may be missing are read.
    ASSERT_EQ(names(c.folder), want) << c.folder;
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(readBytes(c.folder + "/seed-" + std::to_string(i)), c.want[i]) << c.folder << " seed " << i;
  }
}

TEST(SeedFiles, SeedsUnderTheirOwnNamesAndSeedsOfAWriterLandWhereTheListSays) {
  using drovak::testing::NamedSeed;
  using drovak::testing::SeedWriter;
  // A writer of the library under test: it writes the file it is given.
  const auto writer = [](std::string text) {
    // The text is captured by copy, since the parameter is gone by the time the writer is called.
    return SeedWriter([text](const std::string& file) { return drovak::testing::writeSeedFile(file, text); });
  };
  const uint8_t record[] = {7, 8, 9};
  const std::string n = scratchDir("seeds/named"), w = scratchDir("seeds/writers");
  // One seed for each constructor of NamedSeed. The third passes size 2 of a 3-byte record, so
  // only 7 and 8 may reach the file, which shows that the size given is obeyed.
  const NamedSeed named[] = {{"a.bin", Bytes{1, 2}},
                             {"text.txt", std::string("hi")},
                             {"short.bin", record, sizeof record - 1},
                             {"written.dat", writer("by the writer")}};
  // The empty text makes a writer that succeeds with nothing to write; its file must still exist,
  // with no bytes.
  const SeedWriter writers[] = {writer("one"), writer("")};
  EXPECT_EQ(writeSeeds(n, named), 0);
  EXPECT_EQ(writeSeeds(w, writers), 0);
  // Sorted order, not the order of the list: "short.bin" was written after "text.txt".
  EXPECT_EQ(names(n), (std::vector<std::string>{"a.bin", "short.bin", "text.txt", "written.dat"}));
  EXPECT_EQ(readBytes(n + "/a.bin"), (Bytes{1, 2}));
  EXPECT_EQ(readBytes(n + "/text.txt"), (Bytes{'h', 'i'}));
  EXPECT_EQ(readBytes(n + "/short.bin"), (Bytes{7, 8}));
  const std::string by = "by the writer";
  EXPECT_EQ(readBytes(n + "/written.dat"), Bytes(by.begin(), by.end()));
  // Writers have no names of their own and are numbered by their place in the list, as byte seeds
  // are.
  EXPECT_EQ(names(w), (std::vector<std::string>{"seed-0", "seed-1"}));
  EXPECT_EQ(readBytes(w + "/seed-0"), (Bytes{'o', 'n', 'e'}));
  EXPECT_EQ(readBytes(w + "/seed-1"), Bytes{});
}

TEST(SeedFiles, AWriterThatFailsIsReportedByItsFileAndEndsTheList) {
  using drovak::testing::NamedSeed;
  const std::string folder = scratchDir("seeds/failing");
  int calls = 0;
  // Counts the call, then refuses without touching the file, so the count tells how far the list
  // got.
  const auto fails = [&calls](const std::string&) { return ++calls, false; };
  // The list mixes bytes and writers: "first" must be written, "refused" fails, and "never" shares
  // the counting writer so that a call for it would be noticed.
  const NamedSeed seeds[] = {{"first", std::string("1")}, {"refused", fails}, {"never", fails}};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(writeSeeds(folder, seeds), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot write " + folder + "/refused\n");
  // One call only: the list ended at "refused" and did not go on to "never".
  EXPECT_EQ(calls, 1);
  // The seed written before the failure stays, and the refused one leaves no file.
  EXPECT_EQ(names(folder), (std::vector<std::string>{"first"}));
  // One seed on its own, as the programs that write between changes of state do.
  ::testing::internal::CaptureStderr();
  // Wrapped as a SeedWriter to pick the overload that runs a writer. The list's result of 1
  // becomes false here, with the same message.
  EXPECT_FALSE(drovak::testing::writeSeedFile(folder + "/alone", drovak::testing::SeedWriter(fails)));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot write " + folder + "/alone\n");
}

TEST(SeedFiles, TheFirstSeedThatCannotBeWrittenIsReportedAndEndsTheList) {
  const std::string folder = scratchDir("seeds/blocked");
  // Blocks the second seed only: seed-0 is written, seed-1 meets the folder and fails, and the
  // list returns 1 before seed-2.
  fs::create_directory(folder + "/seed-1");  // no file can replace a folder
  const std::vector<Bytes> seeds = {{1}, {2}, {3}};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(writeSeeds(folder, seeds), 1);
  // Exactly one line is expected, so a message for seed-2 would fail the comparison.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "cannot write " + folder + "/seed-1\n");
  // seed-0 written, seed-2 never tried, no temporary file left behind.
  EXPECT_EQ(names(folder), (std::vector<std::string>{"seed-0", "seed-1"}));
  EXPECT_EQ(readBytes(folder + "/seed-0"), Bytes{1});
  EXPECT_TRUE(fs::is_directory(folder + "/seed-1"));
}

TEST(SeedFiles, AMissingFolderFailsAtTheFirstSeed) {
  // Only the parent is made by scratchDir; "missing" is just a path and is not created.
  const std::string folder = scratchDir("seeds") + "/missing";
  const char* const texts[] = {"a"};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(writeSeeds(folder, texts), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot write " + folder + "/seed-0\n");
  // Writing a seed does not create its folder, so the seed programs need the folder to exist
  // beforehand.
  EXPECT_FALSE(fs::exists(folder));
  // The same holds for a single file under its own name. Stderr is no longer captured at this
  // point, so its "cannot write" line appears in the test's output.
  EXPECT_FALSE(drovak::testing::writeSeedFile(folder + "/named.bin", std::string("a")));
}

}  // namespace
