/*
 * Checks the path, mask, replace and command line helpers of tfs.h, mostly by running tables of
 * inputs against expected results. The path tests run between tfsInit and tfsTerm, because system
 * directory results depend on the program path given at init. Helpers return pointers into storage
 * that a later call may reuse, so results are copied into strings or compared before the next
 * call. The command line reader has its own init, read and term cycle and is tested without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dataio/tfs.h"

namespace {

class Tfs : public ::testing::Test {
 protected:
  // The directory part, C:\Game, is what the sysdir cases expect in front of their names.
  void SetUp() override { tfsInit("C:\\Game\\prog.exe"); }
  void TearDown() override { tfsTerm(); }
};

// Building a std::string from a null pointer is undefined, so null becomes visible text that fails
// the comparison instead.
std::string s(const char* p) { return p ? p : "(null)"; }

TEST_F(Tfs, BuildAndSplitNames) {
  struct Case {
    const char* what;
    // Owns a copy, since the whole table is built before the first check and later rows could
    // overwrite an earlier result.
    std::string got;
    const char* want;
  };
  // In the dst rows, mask characters use up source characters by position: "new_" consumes "file",
  // so the '*' after it has nothing left to copy and the result is "new_.txt". A '*' stops at the
  // next dot, so "*.bak" turns "a.tar.gz" into "a.bak".
  const Case cases[] = {
      {"addpath drive", tfsAddPath("C:", "x.txt"), "C:\\x.txt"},
      {"addpath slash dir", tfsAddPath("dir/", "\\x.txt"), "dir/x.txt"},
      {"addpath empty dir", tfsAddPath("", "x.txt"), "x.txt"},
      {"addpath detects /", tfsAddPath("a/b", "c"), "a/b/c"},
      {"addpath null", tfsAddPath(nullptr, "c"), ""},
      {"sysdir", tfsAddSysDir("\\Data\\a.qv"), "C:\\Game\\Data\\a.qv"},
      {"sysdir slash", tfsAddSysDir("data/a.qv"), "C:\\Game/data/a.qv"},
      {"addext dir dot", tfsAddExt("a.b\\c", "txt"), "a.b\\c.txt"},
      {"addext remove", tfsAddExt("c.old", nullptr), "c"},
      {"addext replace", tfsAddExt("Dir/File.OLD", ".new"), "Dir/File.new"},
      {"fullname", tfsMakeFullName("Data", "car.QV", "pxa"), "Data\\car.pxa"},
      {"fullname no dir", tfsMakeFullName(nullptr, "car", "qv"), "car.qv"},
      {"getpath", tfsGetPath("C:\\dir\\file"), "C:\\dir"},
      {"getpath none", tfsGetPath("file"), ""},
      {"getpath trailing", tfsGetPath("C:\\dir\\"), "C:\\dir"},
      {"getpath trailing /", tfsGetPath("a/dir/"), "a/dir"},
      {"addpath drops leading /", tfsAddPath("C:\\dir", "/x.txt"), "C:\\dir\\x.txt"},
      {"getpath mixed", tfsGetPath("a/B\\c.Txt"), "a/B"},
      {"getname", tfsGetName("a/B\\c.Txt"), "c.Txt"},
      {"getname drive", tfsGetName("C:x"), "x"},
      {"getext", tfsGetExt("a/B\\c.Txt"), "Txt"},
      {"getext dir dot", tfsGetExt("a.d\\c"), ""},
      {"drive", tfsGetDrive("c:\\x\\y"), "c:\\"},
      {"drive slash", tfsGetDrive("c:/x"), "c:/"},
      {"unc", tfsGetDrive("\\\\Server\\Share\\dir\\f"), "\\\\Server\\Share\\"},
      {"unc short", tfsGetDrive("\\\\Server\\Share"), "\\\\Server\\Share"},
      {"no drive", tfsGetDrive("dir\\f"), ""},
      {"to back", tfsReplaceDelim("a/b\\c/d", '\\'), "a\\b\\c\\d"},
      {"to forward", tfsReplaceDelim("a/b\\c/d", '/'), "a/b/c/d"},
      {"unquote", tfsRemoveQuote("\"a b\"  "), "a b"},
      {"unquote single", tfsRemoveQuote("'x'"), "x"},
      {"unquote open", tfsRemoveQuote("\"open"), "open"},
      {"no quote", tfsRemoveQuote("plain"), "plain"},
      {"dst ext", tfsGetDstName("file.txt", "*.bak"), "file.bak"},
      {"dst star star", tfsGetDstName("file.txt", "*.*"), "file.txt"},
      {"dst prefix", tfsGetDstName("file.txt", "new_*.*"), "new_.txt"},
      {"dst two dots", tfsGetDstName("a.tar.gz", "*.bak"), "a.bak"},
      {"dst keeps dots", tfsGetDstName("a.tar.gz", "*.*.bak"), "a.tar.bak"},
      {"dst question", tfsGetDstName("ab.txt", "?x.*"), "ax.txt"},
      {"dst empty", tfsGetDstName("ab.txt", ""), "ab.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(tfsDetectPathDelim("a/b\\c"), '/');
  EXPECT_EQ(tfsDetectPathDelim("abc"), '\\');
  // Must follow the table, whose rows expect a backslash when the input holds no delimiter.
  tfsSetPathDelim('/');
  EXPECT_EQ(s(tfsAddPath("dir", "x")), "dir/x");
  EXPECT_EQ(tfsGetNChars("a.b.c", '.'), 2);
}

TEST_F(Tfs, ExtensionTestIgnoresCaseAndFoldersAndKeepsTheResultBuffer) {
  struct Case {
    const char* name;
    const char* extension;
    bool want;
  };
  // Only the text after the last dot counts, and it must match whole: "x.bspl" is not "spl", and
  // "two.tar.gz" has "gz". Null and empty extensions both ask for a name without one.
  const Case cases[] = {
      {"Drovak.VEK", "vek", true},
      {"a/b.ini", ".INI", true},
      {"a.ini/b", "ini", false},
      {"a.d\\c", "d", false},
      {"c:x.bak", "bak", true},
      {"x.spl", "bspl", false},
      {"x.bspl", "spl", false},
      {"plain", "", true},
      {"plain", nullptr, true},
      {"dot.", "", true},
      {nullptr, "", true},
      {nullptr, "ini", false},
      {"two.tar.gz", "tar.gz", false},
  };
  const char* kept = tfsGetName("dir/kept.txt");
  for (const Case& c : cases)
    EXPECT_EQ(tfsHasExt(c.name, c.extension), c.want) << s(c.name) << " " << s(c.extension);
  EXPECT_STREQ(kept, "kept.txt");
}

TEST_F(Tfs, ResultsAreBoundedAndMayBeFedBack) {
  // With "dir" and a delimiter the full path needs 3004 characters, so this length must grow if
  // TFS_BUFFER ever exceeds 3005.
  std::string longName(3000, 'n');
  char* r = tfsAddPath("dir", longName.c_str());
  EXPECT_EQ(std::strlen(r), static_cast<size_t>(TFS_BUFFER - 1));
  r = tfsGetName("a\\b\\c.txt");
  EXPECT_EQ(s(tfsAddExt(r, "qv")), "c.qv");  // the result buffer as input
}

TEST_F(Tfs, ReplaceIsBoundedByTheCapacity) {
  char text[16] = "a-b-c";
  EXPECT_EQ(tfsReplace(text, sizeof(text), "-", "--"), 2);
  EXPECT_STREQ(text, "a--b--c");
  EXPECT_EQ(tfsReplace(text, sizeof(text), "--", "-"), 2);
  EXPECT_STREQ(text, "a-b-c");
  EXPECT_EQ(tfsReplace(text, sizeof(text), "a", "aa"), 1);  // no re-scan of the insert
  EXPECT_STREQ(text, "aa-b-c");
  // Two dashes growing by 4 each turn 6 characters into 14. The array could hold that, but the
  // passed capacity of 8 decides.
  EXPECT_EQ(tfsReplace(text, 8, "-", "====="), -1);
  EXPECT_STREQ(text, "aa-b-c");  // unchanged when it would not fit
  EXPECT_EQ(tfsReplace(text, sizeof(text), "", "x"), -1);
}

TEST_F(Tfs, CompareMask) {
  struct Case {
    const char* name;
    const char* mask;
    int want;
  };
  // The result is -1 for a match, otherwise the index in the name where matching failed: "abd"
  // against "abc" gives 2.
  const Case cases[] = {
      {"abc", "ab*", -1},
      {"ab", "ab*", -1},  // '*' matches an empty run
      {"a.qv", "*.qv", -1},
      {"a.qvx", "*.qv", 4},        // the whole name must match
      {"banana.qv", "*a.qv", -1},  // backtracking
      {"DATA/Car.QV", "data\\*.qv", -1},
      {"abd", "abc", 2},
      {"ab", "abc", 2},
      {"a1b", "a?b", -1},
      {"", "*", -1},
      {"x", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(tfsCompareMask(c.name, c.mask), c.want) << c.name << " " << c.mask;
  // Null arguments give 0, the same as a mismatch at the first character, so only -1 may be read
  // as success.
  EXPECT_EQ(tfsCompareMask(nullptr, "*"), 0);
  EXPECT_EQ(tfsCompareMask("a", nullptr), 0);
}

TEST_F(Tfs, NextFileWalksAMultiSelection) {
  // The literal adds its own terminator, so the list ends in two zero bytes. A file name starting
  // with a digit from 0 to 7 would be swallowed by the octal escape before it.
  const char multi[] = "C:\\dir\0a.txt\0b.txt\0";
  const char* cursor = multi;
  EXPECT_EQ(s(tfsGetNextFile(multi, &cursor)), "C:\\dir\\a.txt");
  EXPECT_EQ(s(tfsGetNextFile(multi, &cursor)), "C:\\dir\\b.txt");
  // The cursor becomes null along with the last name, not one call later.
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(tfsGetNextFile(multi, &cursor), nullptr);
  // With no names after the first string, that string is the file itself rather than a directory.
  const char single[] = "C:\\dir\\only.txt\0";
  cursor = single;
  EXPECT_EQ(s(tfsGetNextFile(single, &cursor)), "C:\\dir\\only.txt");
  EXPECT_EQ(cursor, nullptr);
}

TEST(TfsCmdl, ReadsArguments) {
  struct Case {
    const char* line;
    int strip;
    int size;
    std::vector<std::string> want;
  };
  // The size includes the terminator, so 5 keeps "tool" and drops the rest of that argument
  // instead of returning it as the next one. Without stripping, quotes still group words but take
  // up room too.
  const Case cases[] = {
      {"a \"b c\" d", 1, 64, {"a", "b c", "d"}},
      {"a \"b c\" d", 0, 64, {"a", "\"b c\"", "d"}},
      {"  \t-x=1\t\"open", 1, 64, {"-x=1", "open"}},
      {"toolongword next", 1, 5, {"tool", "next"}},
      {"\"abc\"", 0, 5, {"\"abc"}},
      {"", 1, 64, {}},
      {"\x80\x81 z", 1, 64, {"\x80\x81", "z"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tfsCmdlInit(c.line), 1);
    std::vector<std::string> got;
    // Sized exactly to the limit passed in, so a write past it leaves the allocation.
    std::vector<char> buffer(c.size);
    while (tfsCmdlReadString(buffer.data(), c.size, c.strip) > 0) got.push_back(buffer.data());
    EXPECT_EQ(got, c.want) << c.line;
    EXPECT_EQ(tfsCmdlReadString(buffer.data(), c.size, c.strip), 0);
    tfsCmdlTerm();
  }
  EXPECT_EQ(tfsCmdlInit(nullptr), 0);
  char b[4];
  EXPECT_EQ(tfsCmdlReadString(b, sizeof(b), 1), 0);
}

}  // namespace
