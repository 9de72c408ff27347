// Tests of the line reader on long lines: every line arrives whole whatever
// its length against the first line buffer, with its line end and number
// right; a line past TIO_LINE_MAX is refused by file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dataio/text/tests/text_fixture.h"
#include "platform/win/winpath.h"
#include "testing/scratch.h"

namespace {

// Bytes of the reader's first line buffer, the line end and terminator included.
constexpr size_t kBuffer = 4096;

// "1+1+...+1" of n ones.
std::string ones(size_t n) {
  std::string text = "1";
  for (size_t i = 1; i < n; ++i) text += "+1";
  return text;
}

}  // namespace

class LongLines : public TioTextFixture {
 protected:
  // Every line the reader returns, without its line end, and each one's number.
  struct Read {
    std::vector<std::string> lines;
    std::vector<int32_t> numbers;
    bool error = false;
  };
  Read readAll(const std::string& text, bool preprocess = false) {
    Read r;
    tioHANDLE* h = tioInitMemory(text.data(), static_cast<int32_t>(text.size()), preprocess ? 0x1001 : 1);
    EXPECT_NE(h, nullptr);
    if (!h) return r;
    tiohSetCStyle(h);
    while (tiohReadLine(h)) {
      std::string line = tiohGetCurrentLine(h);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      r.lines.push_back(line);
      r.numbers.push_back(tiohLineNmb(h));
    }
    r.error = tiohGetErrorState(h) != 0;
    close(h);
    return r;
  }
  // The value of the expression on the text's first line, or -1.
  int32_t evaluate(const std::string& text) {
    tioHANDLE* h = tioInitMemory(text.data(), static_cast<int32_t>(text.size()), 0x2001);
    EXPECT_NE(h, nullptr);
    if (!h) return -1;
    tiohSetCStyle(h);
    int32_t value = -1;
    if (tiohReadLine(h)) {
      if (tioVAR* v = tiohTranslate(h, 0, nullptr)) {
        if (v->type != TIO_T_INT || tioGetVarValue(v, TIO_T_INT, &value) != 1) value = -1;
        tioDestroyVar(v);
      }
    }
    if (tiohGetErrorState(h) || !errors_.empty()) value = -1;
    close(h);
    return value;
  }
};

// A line just under, at and just over the first buffer, with every line end:
// the line and the one after it come whole, numbered 1 and 2. Lines of
// 4095 characters and more came in pieces, the rest counted as lines of
// their own; CR LF at the buffer's end came split between two pieces.
TEST_F(LongLines, LinesAroundTheBufferComeWholeWithEveryLineEnd) {
  const size_t lengths[] = {kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1, 3 * kBuffer + 7};
  const char* const ends[] = {"\n", "\r\n"};
  for (size_t length : lengths) {
    // Word characters with a mark at each end, so a cut shows at either side.
    const std::string line = "A" + std::string(length - 2, 'x') + "Z";
    for (const char* end : ends) {
      const Read r = readAll(line + end + "next" + end);
      ASSERT_EQ(r.lines.size(), 2u) << length << (end[0] == '\r' ? " CR LF" : " LF");
      EXPECT_EQ(r.lines[0], line) << length;
      EXPECT_EQ(r.lines[1], "next") << length;
      EXPECT_EQ(r.numbers, (std::vector<int32_t>{1, 2})) << length;
      EXPECT_FALSE(r.error);
    }
    // The last line without its line end.
    const Read last = readAll("first\n" + line);
    ASSERT_EQ(last.lines.size(), 2u) << length;
    EXPECT_EQ(last.lines[1], line) << length;
    EXPECT_EQ(last.numbers, (std::vector<int32_t>{1, 2})) << length;
  }
  EXPECT_TRUE(errors_.empty()) << lastError();
}

// A sum of 2049 ones takes 4097 characters: it evaluated to 2048 when the
// line came in pieces of 4095.
TEST_F(LongLines, LongExpressionsEvaluateWhole) {
  struct Case {
    size_t ones;
    const char* end;
  } cases[] = {{2047, "\n"}, {2048, "\n"}, {2049, "\n"}, {2049, "\r\n"}, {2049, ""}, {10000, "\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ones(c.ones).size(), 2 * c.ones - 1);
    EXPECT_EQ(evaluate(ones(c.ones) + c.end), static_cast<int32_t>(c.ones)) << c.ones << " ones: " << lastError();
  }
}

// Comment lines and skipped conditional lines of any length are passed over
// whole: nothing of them comes back as a line of its own. In pieces, the
// skipped line's second piece was " #endif", a directive.
TEST_F(LongLines, LongCommentAndSkippedLinesArePassedOver) {
  const Read comment = readAll("// " + std::string(3 * kBuffer, 'c') + " word\r\nfirst\n");
  EXPECT_EQ(comment.lines, std::vector<std::string>{"first"});
  EXPECT_EQ(comment.numbers, std::vector<int32_t>{2});
  const Read skipped = readAll("#if 0\n" + std::string(kBuffer - 1, 'c') + " #endif\n#endif\nfirst\n", true);
  EXPECT_EQ(skipped.lines, std::vector<std::string>{"first"});
  EXPECT_EQ(skipped.numbers, std::vector<int32_t>{4});
  EXPECT_TRUE(errors_.empty()) << lastError();
}

// A line of TIO_LINE_MAX characters reads whole; one character more stops
// the reader with an error naming the file (an included one here) and the
// line, whatever the handle's report prefixes.
TEST_F(LongLines, LinesPastTheLimitAreRefusedByFileAndLine) {
  const std::string atLimit(static_cast<size_t>(TIO_LINE_MAX), 'x');
  const Read whole = readAll("first\n" + atLimit + "\r\nnext\n");
  ASSERT_EQ(whole.lines.size(), 3u);
  EXPECT_EQ(whole.lines[1].size(), atLimit.size());
  EXPECT_FALSE(whole.error);

  const std::string dir = drovak::testing::scratchPath("longlines");
  ASSERT_EQ(winMkdirs(dir.c_str()), 0);
  const std::string main = "#include \"long.txt\"\nafter\n", included = "first\n" + atLimit + "y\nnext\n";
  ASSERT_TRUE(winWriteFileAtomic((dir + "/main.txt").c_str(), main.data(), main.size()));
  ASSERT_TRUE(winWriteFileAtomic((dir + "/long.txt").c_str(), included.data(), included.size()));
  tioHANDLE* h = tioInitFile((dir + "/main.txt").c_str(), 0x1001);
  ASSERT_NE(h, nullptr);
  tiohSetCStyle(h);
  std::vector<std::string> words;
  while (tiohReadLine(h)) words.push_back(tiohReadWord(h, nullptr));
  EXPECT_EQ(words, std::vector<std::string>{"first"});
  EXPECT_TRUE(tiohGetErrorState(h));
  close(h);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(lastError().find("long.txt, line 2: longer than " + std::to_string(TIO_LINE_MAX) + " characters"),
            std::string::npos)
      << lastError();
}

// The writer's formatted forms write any length: a long line written with
// tiohPuts and tiohbPrintString reads back whole (both cut at 4095 bytes).
TEST_F(LongLines, WrittenLinesOfAnyLengthReadBackWhole) {
  const std::string line(3 * kBuffer, 'w');
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE);
  ASSERT_NE(w, nullptr);
  tiohPuts(w, "%s %i\n", line.c_str(), 7);
  tiohbPrintString(w, "%s\n", line.c_str());
  const std::string text(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
  close(w);
  const Read r = readAll(text);
  EXPECT_EQ(r.lines, (std::vector<std::string>{line + " 7", line}));
}
