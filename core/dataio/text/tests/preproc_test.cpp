// Tests of the preprocessor over a small tree of include files written into
// the test's scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/dataio/text/tests/text_fixture.h"
#include "platform/win/winpath.h"
#include "testing/scratch.h"

class Preprocessor : public TioTextFixture {
 protected:
  std::string dir_;
  void SetUp() override {
    // The override hides the base version, which has to run first to prepare the state every test
    // relies on.
    TioTextFixture::SetUp();
    dir_ = drovak::testing::scratchPath("preproc");
    winMkdirs((dir_ + "/sub").c_str());
    winMkdirs((dir_ + "/inc").c_str());
    winMkdirs((dir_ + "/sys").c_str());
  }
  // A failed write ends only this helper, not the calling test, which goes on and then fails on
  // what it reads.
  void write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(winWriteFileAtomic((dir_ + "/" + name).c_str(), text.data(), text.size()));
  }
  // Every line the reader returns, as its first word.
  std::vector<std::string> readAll(const std::string& name, tioHANDLE** keep = nullptr) {
    std::vector<std::string> words;
    // With keep the caller receives the open handle and must close it; otherwise it is closed
    // here. If the file does not open, keep is left as it was, so callers start it at null.
    tioHANDLE* h = tioInitFile((dir_ + "/" + name).c_str(), 0x3001);
    EXPECT_NE(h, nullptr);
    if (!h) return words;
    tiohSetCStyle(h);
    // Has to come before the first read, since includes are looked up while lines are being read.
    tiohAddIncludeDir(h, (dir_ + "/sys").c_str());
    while (tiohReadLine(h)) words.push_back(tiohReadWord(h, nullptr));
    if (keep) *keep = h;
    else tiohTermHandle(h);
    return words;
  }
};

TEST_F(Preprocessor, ConditionalsDefinesAndIncludes) {
  // Inside the "#if 0" block the nested "#else" must not switch reading back on, although its
  // "#ifdef B" is skipped along with the rest. S holds an expression, not a value: "text" + "more"
  // is put together when StrLen(S) asks for it, giving 8. Nothing after "#end" is read.
  write("main.txt",
        "#define A 3\n"
        "#define B\n"
        "#ifdef B\nline1\n#endif\n"
        "#if A > 2\nline2\n#else\nbad\n#endif\n"
        "#if 0\nbad\n#ifdef B\nbad\n#else\nbad\n#endif\nbad\n#else\nline3\n#endif\n"
        "#pragma include \"inc\"\n"
        "#include \"sub/one.txt\"\n"
        "after\n"
        "#undef B\n"
        "#ifndef B\nline4\n#endif\n"
        "# \n"
        "## nothing\n"
        "#define S \"text\" + \"more\"\n"
        "#if StrLen(S) == 8\nline5\n#endif\n"
        "#end\n"
        "never\n");
  // "#end" in an included file ends that file only: "skipped" is missing from the result, but
  // "after" from the main file is there.
  write("sub/one.txt", "inone\n#include <two.txt>\n#include \"three.txt\"\nback\n#end\nskipped\n");
  write("inc/two.txt", "intwo\n");
  write("sys/three.txt", "inthree\n");
  std::vector<std::string> expect = {"line1",   "line2", "line3", "inone", "intwo",
                                     "inthree", "back",  "after", "line4", "line5"};
  EXPECT_EQ(readAll("main.txt"), expect);
  EXPECT_TRUE(errors_.empty()) << lastError();
  EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

TEST_F(Preprocessor, DirectiveReportsAndProtection) {
  write("reports.txt",
        "#message hello there\n"
        "#warning careful\n"
        "#error broken\n"
        "#undef missing\n"
        "#define P 1\n"
        "#pragma protected P, Unknown\n"
        "#define P 2\n"
        "#undef P\n"
        "#if P == 1\nkept\n#endif\n"
        "#define Q 1\n#define Q 2\n"
        "#foo\n"
        "#ifdef Q extra\n#endif\n"
        "#pragma nonsense\n"
        "#include \"../escape.txt\"\n"
        "#include \"/etc/passwd\"\n"
        "#include \"nowhere.txt\"\n"
        "#else\n"
        "#if 1\n");
  // This file can be reached as "../escape.txt" from the sys folder, so the error expected for
  // that include comes from its path and not from a missing file.
  write("escape.txt", "escaped\n");
  EXPECT_EQ(readAll("reports.txt"), std::vector<std::string>{"kept"});
  EXPECT_EQ(messages_, std::vector<std::string>{"hello there"});
  std::vector<std::string> expectErrors = {
      "Error #Error directive: broken",
      "Error Protected variable: P",
      "Error Protected variable: P",
      "Error Unknown preprocessor command: #foo",
      "Error End of line expected",
      "Error Can't open include file ../escape.txt",
      "Error Can't open include file /etc/passwd",
      "Error Can't open include file " + dir_ + "/sys/nowhere.txt",  // the last path tried
      "Error '#else' without '#if'",
  };
  EXPECT_EQ(errors_, expectErrors);
  std::vector<std::string> expectWarnings = {
      "Warning #Warning directive: careful",        "Warning Constant missing was not defined",
      "Warning Redefinition constant: Q",           "Warning Unknown pragma directive",
      "Warning Unclosed '#if', started at line 22",
  };
  EXPECT_EQ(warnings_, expectWarnings);
}

TEST_F(Preprocessor, NestingLimits) {
  std::string ifs;
  // The limit is 40 open conditionals. The 41st "#if" is refused and opens nothing, so 40 "#endif"
  // lines close all the others and "deep" is still read.
  for (int i = 0; i < 41; ++i) ifs += "#if 1\n";
  ifs += "deep\n";
  for (int i = 0; i < 40; ++i) ifs += "#endif\n";
  write("ifs.txt", ifs);
  EXPECT_EQ(readAll("ifs.txt"), std::vector<std::string>{"deep"});
  EXPECT_EQ(lastError(), "Error Too many '#IF' directives");

  // A file that includes itself stops at 20 nested files.
  clearReports();
  write("self.txt", "x\n#include \"self.txt\"\n");
  std::vector<std::string> words = readAll("self.txt");
  // One word from the file itself and one from each of its 20 nested copies.
  EXPECT_EQ(words.size(), 21u);
  EXPECT_EQ(lastError(), "Error Too many included files");
}

TEST_F(Preprocessor, IncludesAreCappedInAll) {
  // Twice itself at every level: without a cap on the files opened in all,
  // 2^20 opens before the depth stops it. Each opened file gives one line.
  write("twice.txt", "x\n#include \"twice.txt\"\n#include \"twice.txt\"\n");
  std::vector<std::string> words = readAll("twice.txt");
  // The first file and 1024 includes, each giving its single "x".
  EXPECT_EQ(words.size(), 1025u);
  EXPECT_EQ(lastError(), "Error Too many included files");
}

TEST_F(Preprocessor, EndInsideAnIncludeAndElseAcrossFiles) {
  write("outer.txt", "#if 1\n#include \"inner.txt\"\n#endif\nlast\n");
  // Conditionals belong to the file that opened them: this "#else" cannot switch the "#if" of the
  // outer file, so "in" and "last" both arrive. The outer "#endif" must still find its "#if" after
  // "#end" has cut the inner file short.
  write("inner.txt", "in\n#else\n#end\nnot\n");
  EXPECT_EQ(readAll("outer.txt"), (std::vector<std::string>{"in", "last"}));
  EXPECT_EQ(errors_, std::vector<std::string>{"Error '#else' without '#if'"});
}

// Includes need a handle opened on a file. On a memory handle the directive reports an error and
// is passed over, and the next line is read as usual.
TEST_F(Preprocessor, MemoryHandlesCannotInclude) {
  tioHANDLE* h = open("#include \"x.txt\"\nok\n", 0x1001);
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_STREQ(tiohReadWord(h, nullptr), "ok");
  EXPECT_EQ(lastError(), "Error Wrong file mode: #include command can be used with standard files stream");
  close(h);
}

TEST_F(Preprocessor, PragmasMarkVariables) {
  tioHANDLE* h = open("#define H 1\n#define P\n#pragma hidden H\n#pragma protected P, H\nx\n", 0x1001);
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  tioVAR* hv = tioFindVar("H", TIO_ANYTYPE);
  tioVAR* pv = tioFindVar("P", TIO_ANYTYPE);
  ASSERT_TRUE(hv && pv);
  EXPECT_EQ(hv->flags & (TIO_VAR_HIDDEN | TIO_VAR_PROTECTED), TIO_VAR_HIDDEN | TIO_VAR_PROTECTED);
  EXPECT_EQ(pv->flags & (TIO_VAR_HIDDEN | TIO_VAR_PROTECTED), TIO_VAR_PROTECTED);
  EXPECT_TRUE(pv->flags & TIO_VAR_NOVALUE);
  EXPECT_TRUE(errors_.empty()) << lastError();
  close(h);
}

TEST_F(Preprocessor, LineNumbersGoOnAfterAnInclude) {
  write("numbered.txt", "#include \"numinc.txt\"\nafter\n#if 1\n");
  write("numinc.txt", "in\n");
  tioHANDLE* h = nullptr;
  std::vector<std::string> words = readAll("numbered.txt", &h);
  ASSERT_NE(h, nullptr);
  // Closed before the warnings are compared, so that a report given on closing would be counted
  // too.
  tiohTermHandle(h);
  EXPECT_EQ(words, (std::vector<std::string>{"in", "after"}));
  EXPECT_EQ(warnings_, std::vector<std::string>{"Warning Unclosed '#if', started at line 3"});
}

// An included file is read with the including handle's line terminator.
TEST_F(Preprocessor, IncludesFollowTheHandlesTerminator) {
  // A lone carriage return ends each line in both files. Were the include read with the usual line
  // feed, "one" and "two" would arrive as a single line, and only its first word would be kept.
  write("cr.txt", "#include \"crinc.txt\"\rafter\r");
  write("crinc.txt", "one\rtwo\r");
  tioHANDLE* h = tioInitFile((dir_ + "/cr.txt").c_str(), 0x3001);
  ASSERT_NE(h, nullptr);
  tiohSetCStyle(h);
  // Set before the first read, because the include is opened during it; readAll does not make this
  // call, so the loop is written out here.
  tiohSetUnixStyle(h);
  std::vector<std::string> words;
  while (tiohReadLine(h)) words.push_back(tiohReadWord(h, nullptr));
  tiohTermHandle(h);
  EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "after"}));
}
