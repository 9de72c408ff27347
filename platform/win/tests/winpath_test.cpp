/*
 * Checks the file layer that takes names in any case with either delimiter and finds the real
 * entry on a case-sensitive disk. The fixture lays out a small mixed-case tree, and the tests
 * reach it through differently spelled names. They go from plain name resolution and containment
 * to opening, renaming, making folders, listing, atomic writing and linking. Results are mostly
 * checked through exact on-disk names, so a wrongly cased duplicate does not pass for the real
 * file.
 */
#include "platform/win/winpath.h"

#include "platform/win/tests/scratch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Gives each test its own tree, in a folder named after the running test, so that files made by
// one are not seen by another.
class WinPath : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        winTestScratch("winpath/" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    winTestWrite(root_ + "/Data/Models/Car.QV", "car");
    winTestWrite(root_ + "/Data/readme.txt", "hello");
  }
  std::string root_;
};

// Each level is matched against the disk in turn, and the name is rebuilt with "/" and the
// spelling found there. Repeated delimiters shrink to one, while a "." level and a trailing
// delimiter stay. Once a level is missing, the rest keeps the caller's spelling, so a file about
// to be created gets the name asked for.
TEST_F(WinPath, ResolvesEveryComponentWithoutCaseAndAcceptsBothDelimiters) {
  struct Case {
    const char* name;
    const char* expected;  // relative to root
  } cases[] = {
      {"Data/Models/Car.QV", "/Data/Models/Car.QV"},
      {"data\\models\\car.qv", "/Data/Models/Car.QV"},
      {"DATA/MODELS\\CAR.QV", "/Data/Models/Car.QV"},
      {"data\\\\models//car.qv", "/Data/Models/Car.QV"},
      {"data\\models\\", "/Data/Models/"},
      {"data\\.\\Models\\car.qv", "/Data/./Models/Car.QV"},
      {"data\\models\\New.txt", "/Data/Models/New.txt"},  // missing file keeps its name
      {"nodir\\SUB\\x.txt", "/nodir/SUB/x.txt"},          // nothing below a missing level
  };
  for (const Case& c : cases) {
    std::string name = root_ + "\\" + c.name;
    EXPECT_EQ(winResolvePath(name.c_str()), root_ + c.expected) << c.name;
  }
  EXPECT_EQ(winResolvePath(""), "");
  EXPECT_EQ(winResolvePath(nullptr), "");
}

TEST_F(WinPath, RelativeNamesResolveAgainstTheWorkingFolder) {
  std::string old = std::filesystem::current_path();
  ASSERT_EQ(chdir(root_.c_str()), 0);
  // The result stays relative, with no folder put in front. A mismatch here does not end the test,
  // so the working folder, which the whole process shares, is still put back below.
  EXPECT_EQ(winResolvePath("DATA\\README.TXT"), "Data/readme.txt");
  ASSERT_EQ(chdir(old.c_str()), 0);
}

TEST_F(WinPath, ExactMatchWinsElseFirstInByteOrder) {
  winTestWrite(root_ + "/ab", "lower");
  winTestWrite(root_ + "/AB", "upper");
  EXPECT_EQ(winResolvePath((root_ + "/ab").c_str()), root_ + "/ab");
  EXPECT_EQ(winResolvePath((root_ + "/AB").c_str()), root_ + "/AB");
  // Neither entry is spelled "Ab", so byte order decides: 'A' (0x41) comes before 'a' (0x61),
  // which gives "AB" whatever order the folder is read in.
  EXPECT_EQ(winResolvePath((root_ + "/Ab").c_str()), root_ + "/AB");
}

// A ".." level is refused wherever it stands, even in "a/../b", which would end up inside again.
// Only a whole level counts: "..." and "a..b" are ordinary names. Rooted names, drive letters and
// the empty name are refused too.
TEST_F(WinPath, ContainmentRefusesEscapes) {
  struct Case {
    const char* name;
    bool contained;
  } cases[] = {
      {"models\\car.qv", true}, {"a/b/c.txt", true},    {"...", true},
      {"a..b\\c", true},        {".\\x", true},         {"..", false},
      {"..\\x", false},         {"a/../b", false},      {"a\\b\\..", false},
      {"a\\..\\..\\b", false},  {"/etc/passwd", false}, {"\\x", false},
      {"c:\\x", false},         {"C:x", false},         {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winNameIsContained(c.name), c.contained) << c.name;
    // Starts with text in it to show that a refusal empties the result, so a caller who ignores
    // the answer does not go on with an old path.
    std::string out = "stale";
    EXPECT_EQ(winJoinContained("/base", c.name, &out), c.contained) << c.name;
    if (!c.contained) {
      EXPECT_EQ(out, "") << c.name;
    }
  }
  EXPECT_FALSE(winNameIsContained(nullptr));
  std::string out;
  ASSERT_TRUE(winJoinContained("/base\\", "models\\car.qv", &out));
  // The base is kept as given, its own backslash included, and since it already ends in a
  // delimiter no second one is added. Only the contained name has its delimiters changed.
  EXPECT_EQ(out, "/base\\models/car.qv");
  ASSERT_TRUE(winJoinContained((root_ + "/data").c_str(), "MODELS\\car.qv", &out));
  EXPECT_EQ(winResolvePath(out.c_str()), root_ + "/Data/Models/Car.QV");
}

TEST_F(WinPath, OpensCreatesAndStatsThroughCaseBlindNames) {
  FILE* f = winFopen((root_ + "\\DATA\\models\\car.qv").c_str(), "rt");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  // Eight bytes are asked for and three come back, the length of "car". The zeroed buffer supplies
  // the end of the string for the comparison below.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
  std::fclose(f);
  EXPECT_STREQ(buf, "car");

  // A new file lands in the existing folder, not in a new "MODELS".
  f = winFopen((root_ + "\\data\\MODELS\\new.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  EXPECT_EQ(winTestRead(root_ + "/Data/Models/new.txt"), "new");
  // The exact lower-case name must be absent: a second "data" beside "Data" would make later
  // lookups ambiguous.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/data"));

  struct stat st;
  ASSERT_EQ(winStat((root_ + "/data/readme.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_TRUE(winExists((root_ + "/DATA").c_str()));
  EXPECT_TRUE(winIsDirectory((root_ + "/DATA").c_str()));
  EXPECT_FALSE(winIsDirectory((root_ + "/DATA/readme.txt").c_str()));
  EXPECT_FALSE(winExists((root_ + "/DATA/none").c_str()));

  int fd = winOpen((root_ + "/data/README.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  close(fd);

  // Both names are resolved: the source finds "readme.txt", and the target's folder "DATA" becomes
  // "Data" while its missing last part keeps its spelling.
  ASSERT_EQ(winRename((root_ + "/data/README.TXT").c_str(), (root_ + "/DATA/moved.txt").c_str()), 0);
  EXPECT_EQ(winTestRead(root_ + "/Data/moved.txt"), "hello");
  EXPECT_EQ(winRemove((root_ + "/data/MOVED.txt").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/Data/moved.txt"));
  EXPECT_NE(winRemove((root_ + "/data/MOVED.txt").c_str()), 0);
}

TEST_F(WinPath, MakesFoldersUnderExistingLevelsOfAnyCase) {
  // "Data" and "Models" are found in place, so only "Tracks" and "Town" are made.
  EXPECT_EQ(winMkdirs((root_ + "\\DATA\\models\\Tracks\\Town").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/Data/Models/Tracks/Town"));
  EXPECT_EQ(winMkdirs((root_ + "/data/models/tracks/town").c_str()), 0);  // already there
  EXPECT_EQ(winMkdir((root_ + "/data/Sounds").c_str()), 0);
  // The folder is already there in another case, which counts as success and keeps its first
  // spelling.
  EXPECT_EQ(winMkdir((root_ + "/DATA/sounds").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/Data/Sounds"));
  // A file in the way is a failure, not success.
  EXPECT_NE(winMkdir((root_ + "/data/readme.txt").c_str()), 0);
  // A file cannot serve as a parent level either.
  EXPECT_NE(winMkdirs((root_ + "/data/readme.txt/sub").c_str()), 0);
}

TEST_F(WinPath, ListsAFolderInByteOrderWithFlags) {
  winTestWrite(root_ + "/Data/.hidden", "");
  ASSERT_EQ(chmod((root_ + "/Data/readme.txt").c_str(), 0444), 0);
  std::vector<winDIRENTRY> list;
  ASSERT_TRUE(winListDir((root_ + "\\data").c_str(), &list));
  // The entries "." and ".." are left out; the order below is that of the first bytes: '.' (0x2E),
  // 'M' (0x4D), 'r' (0x72).
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, ".hidden");
  EXPECT_TRUE(list[0].hidden);
  EXPECT_EQ(list[1].name, "Models");
  EXPECT_TRUE(list[1].directory);
  EXPECT_EQ(list[2].name, "readme.txt");
  EXPECT_FALSE(list[2].directory);
  EXPECT_EQ(list[2].size, 5u);
  EXPECT_TRUE(list[2].readOnly);
  EXPECT_FALSE(list[1].readOnly);
  EXPECT_GT(list[2].mtimeNs, 0);
  // The list still holds three entries from the call above; a failure has to clear them.
  EXPECT_FALSE(winListDir((root_ + "/none").c_str(), &list));
  EXPECT_TRUE(list.empty());
}

TEST_F(WinPath, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  std::string name = root_ + "\\DATA\\settings.ini";
  ASSERT_TRUE(winWriteFileAtomic(name.c_str(), "first version", 13));
  ASSERT_EQ(chmod((root_ + "/Data/settings.ini").c_str(), 0640), 0);
  // Shorter than the 13 bytes before it, so a tail of the old text would show if the file were
  // overwritten without being cut.
  ASSERT_TRUE(winWriteFileAtomic(name.c_str(), "second", 6));
  EXPECT_EQ(winTestRead(root_ + "/Data/settings.ini"), "second");
  struct stat st;
  ASSERT_EQ(stat((root_ + "/Data/settings.ini").c_str(), &st), 0);
  // The replacement is a new file under the old name, so the mode has to be carried over to it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // kept across the replacement
  // Null data is allowed with a size of 0 and leaves an empty file.
  ASSERT_TRUE(winWriteFileAtomic(name.c_str(), nullptr, 0));
  EXPECT_EQ(winTestRead(root_ + "/Data/settings.ini"), "");

  // No folder: fails, and nothing is left behind anywhere.
  EXPECT_FALSE(winWriteFileAtomic((root_ + "/none/x.ini").c_str(), "x", 1));
  EXPECT_FALSE(winWriteFileAtomic((root_ + "/Data/").c_str(), "x", 1));
  std::vector<winDIRENTRY> list;
  ASSERT_TRUE(winListDir((root_ + "/Data").c_str(), &list));
  std::vector<std::string> names;
  for (const winDIRENTRY& e : list) names.push_back(e.name);
  // Listings include hidden names, so a temporary file left behind would show up here.
  EXPECT_EQ(names, (std::vector<std::string>{"Models", "readme.txt", "settings.ini"}));
}

// The backup of a file about to be replaced: one copy of its bytes under a
// second name, which the replacement of the first leaves as it was.
TEST_F(WinPath, LinkGivesAFileASecondNameThatOutlivesItsReplacement) {
  const std::string file = root_ + "/Data/profile.scp", backup = root_ + "/Data/profile.bak";
  winTestWrite(file, "first");
  // An existing file under the second name is replaced by the link, not treated as an error.
  winTestWrite(backup, "older");
  ASSERT_TRUE(winLinkAtomic((root_ + "\\DATA\\Profile.SCP").c_str(), (root_ + "\\data\\profile.bak").c_str()));
  EXPECT_EQ(winTestRead(backup), "first");
  struct stat a, b;
  ASSERT_EQ(stat(file.c_str(), &a), 0);
  ASSERT_EQ(stat(backup.c_str(), &b), 0);
  // Equal inode numbers show a second name for the same file; a copy would have its own.
  EXPECT_EQ(a.st_ino, b.st_ino);
  // Both names one file already: nothing to do, nothing left behind.
  EXPECT_TRUE(winLinkAtomic(file.c_str(), backup.c_str()));
  // The new bytes go to a new file that takes over the first name. Writing into the old file would
  // change the backup as well, since both names share it.
  ASSERT_TRUE(winWriteFileAtomic(file.c_str(), "second", 6));
  EXPECT_EQ(winTestRead(file), "second");
  EXPECT_EQ(winTestRead(backup), "first");

  // Refused, and the second name untouched: no file, a folder, no folder.
  EXPECT_FALSE(winLinkAtomic((root_ + "/Data/none.scp").c_str(), backup.c_str()));
  EXPECT_FALSE(winLinkAtomic((root_ + "/Data/Models").c_str(), backup.c_str()));
  EXPECT_FALSE(winLinkAtomic(file.c_str(), (root_ + "/none/profile.bak").c_str()));
  EXPECT_FALSE(winLinkAtomic(file.c_str(), (root_ + "/Data/").c_str()));
  EXPECT_FALSE(winLinkAtomic(nullptr, backup.c_str()));
  EXPECT_FALSE(winLinkAtomic(file.c_str(), ""));
  EXPECT_EQ(winTestRead(backup), "first");
  std::vector<winDIRENTRY> list;
  ASSERT_TRUE(winListDir((root_ + "/Data").c_str(), &list));
  std::vector<std::string> names;
  for (const winDIRENTRY& e : list) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Models", "profile.bak", "profile.scp", "readme.txt"}));
}

TEST(WinPathProgram, ProgramDirIsTheFolderOfThisTest) {
  std::string dir = winProgramDir();
  ASSERT_FALSE(dir.empty());
  // Callers have to add the delimiter themselves before a file name.
  EXPECT_NE(dir.back(), '/');
  EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string(), dir);
}

}  // namespace
