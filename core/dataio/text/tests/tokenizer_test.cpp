// Tests of the text reader, the tokenizer styles and the text writer, on
// memory handles built from inline texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/text/tests/text_fixture.h"
#include "core/dataio/text/tiotext.h"

using TextReader = TioTextFixture;

TEST_F(TextReader, CommentAndBlankLinesAreSkippedPerStyle) {
  struct Case {
    void (*style)(tioHANDLE*);
    const char* text;
    const char* firstWord;
  } cases[] = {
      {tiohSetCStyle, "   // comment\n\n  alpha // tail\n", "alpha"},
      {tiohSetHRCStyle, "# comment\n  \t\n$beta@% # tail\n", "$beta@%"},
      {tiohSetBasicStyle, "' comment\n\ngamma ' tail\n", "gamma"},
      {tiohSetCStyle, "\r\n// crlf\r\ndelta\r\n", "delta"},
      {[](tioHANDLE* h) {
         // Two styles are stacked: the text has C comments but ends its lines with a bare carriage
         // return.
         tiohSetCStyle(h);
         tiohSetUnixStyle(h);
       },
       "// c\r\rEpsilon // tail\r", "Epsilon"},
  };
  for (const auto& c : cases) {
    tioHANDLE* h = open(c.text);
    c.style(h);
    // A single call has to pass over all leading blank and comment lines and stop at the first
    // line with content.
    ASSERT_EQ(tiohReadLine(h), 1) << c.text;
    EXPECT_STREQ(tiohReadWord(h, nullptr), c.firstWord);
    EXPECT_EQ(tiohReadChar(h, 0x100), 1) << "rest of line is a comment";
    EXPECT_EQ(tiohReadLine(h), 0);
    close(h);
  }
}

// The prefix picks the base: 0x1F is 16 + 15 = 31 and 017 is 8 + 7 = 15. In "08" the zero selects
// octal, 8 is no octal digit, so the value is 0 and "8" stays unread. Spaces may follow the sign,
// U and L suffixes are consumed, and 4294967295 wraps to -1.
TEST_F(TextReader, IntegersInEveryBase) {
  struct Case {
    const char* text;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"0x1F", 31, ""}, {"017", 15, ""},    {"-  12UL", -12, ""},   {"08", 0, "8"},
      {"+7 x", 7, "x"}, {"42lu;", 42, ";"}, {"4294967295", -1, ""}, {"0XaB", 171, ""},
  };
  for (const auto& c : cases) {
    tioHANDLE* h = open(c.text);
    tiohSetCStyle(h);
    ASSERT_EQ(tiohReadLine(h), 1);
    EXPECT_EQ(tiohReadInt(h), c.value) << c.text;
    // Blanks are skipped first, so for "+7 x" the check does not depend on whether the number read
    // also took the space.
    tiohSkipSpaces(h);
    EXPECT_STREQ(tiohCurPointer(h), c.rest) << c.text;
    close(h);
  }
}

// Floats convert as the standard conversion does: hexadecimal included, one sign only.
TEST_F(TextReader, FloatsConvertLikeTheStandardConversion) {
  // "-0x1.8p1" is -(1.5 * 2) = -3. In "0xg" no hexadecimal digit follows the x, so just the 0
  // converts and "xg" remains. With two signs nothing converts: the result is 0 and the position
  // does not move.
  struct Case {
    const char* text;
    float value;
    const char* rest;
  } cases[] = {
      {"0x10 x", 16.0f, " x"}, {"-0x1.8p1", -3.0f, ""}, {"0xg", 0.0f, "xg"},   {"+-5", 0.0f, "+-5"},
      {"-+5", 0.0f, "-+5"},    {"+2.5e1;", 25.0f, ";"}, {"0x-5", 0.0f, "x-5"},
  };
  for (const auto& c : cases) {
    tioHANDLE* h = open(c.text);
    tiohSetCStyle(h);
    ASSERT_EQ(tiohReadLine(h), 1);
    EXPECT_FLOAT_EQ(tiohReadFloat(h), c.value) << c.text;
    EXPECT_STREQ(tiohCurPointer(h), c.rest) << c.text;
    close(h);
  }
}

TEST_F(TextReader, FloatsWordsAndCharacters) {
  tioHANDLE* h = open("1.5 -2e3 .25 name: value\n  next\n");
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_FLOAT_EQ(tiohReadFloat(h), 1.5f);
  EXPECT_FLOAT_EQ(tiohReadFloat(h), -2000.0f);
  EXPECT_FLOAT_EQ(tiohReadFloat(h), 0.25f);
  EXPECT_STREQ(tiohReadWord(h, "name"), "name");
  EXPECT_EQ(tiohReadChar(h, ':'), ':');
  EXPECT_EQ(tiohReadChar(h, 0x200), 'v');      // peek
  // The failed match still consumes the word: the next character read below is the 'n' that starts
  // the second line.
  EXPECT_STREQ(tiohReadWord(h, "VALUE"), "");  // C style is case-sensitive
  EXPECT_EQ(lastError(), "Error Undefined word value ('VALUE' keyword expected)");
  EXPECT_EQ(tiohLineNmb(h), 1);
  EXPECT_EQ(tiohReadChar(h, 'n'), 'n');  // continues on the next line
  EXPECT_EQ(tiohLineNmb(h), 2);
  // After the 'n' the next character is 'e'. A mismatch returns 0 and names both the found and the
  // expected character.
  EXPECT_EQ(tiohReadChar(h, 'x'), 0);
  EXPECT_EQ(lastError(), "Error Unexpected char 'e': 'x' expected");
  close(h);
}

TEST_F(TextReader, HrcIsCaseInsensitiveAndCharClassesMatter) {
  tioHANDLE* h = open("KeyWord + 1\n");
  tiohSetHRCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  // The comparison ignores case, but the word comes back as the text spells it, not as the keyword
  // argument does.
  EXPECT_STREQ(tiohReadWord(h, "keyword"), "KeyWord");
  // A null keyword accepts any word, but '+' is not a word character in this style, so the read
  // fails and reports the character with its code.
  EXPECT_STREQ(tiohReadWord(h, nullptr), "");
  EXPECT_EQ(lastError(), "Error Unexpected character '+' (0x2B)");
  close(h);
}

// Pins the limit at its edge: 64 characters are accepted, and one more gives an empty word and an
// error.
TEST_F(TextReader, WordLengthLimit) {
  std::string ok(64, 'a'), tooLong(65, 'b');
  tioHANDLE* h = open((ok + " " + tooLong + "\n").c_str());
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_EQ(std::string(tiohReadWord(h, nullptr)), ok);
  EXPECT_STREQ(tiohReadWord(h, nullptr), "");
  EXPECT_EQ(lastError(), "Error Identifier is too long");
  close(h);
}

// The quotes argument holds the opening and the closing quote; a backslash in front of them turns
// escapes on. Null means double quotes without escapes, so the backslash and the t stay two
// characters. The maximum counts the terminator: with 4, "abcdef" is cut to "abc". An unknown
// escape keeps its character and only warns.
TEST_F(TextReader, StringsWithAndWithoutEscapes) {
  struct Case {
    const char* text;
    const char* quotes;
    int max;
    const char* value;
    const char* error;
  } cases[] = {
      {"\"a\\tb\"", "\\\"\"", 100, "a\tb", ""},
      {"\"a\\tb\"", nullptr, 100, "a\\tb", ""},
      {"<x y>", "<>", 100, "x y", ""},
      {"\"abc", nullptr, 100, "", "Error Unterminated string"},
      {"abc", nullptr, 100, "", "Error String expected"},
      {"\"abcdef\"", nullptr, 4, "abc", "Error String too long: \"abc...\""},
      {"\"\\q\"", "\\\"\"", 10, "q", "Warning Undefined backslash sequence"},
  };
  for (const auto& c : cases) {
    // Successful cases expect an empty last report, so one left by the case before would fail
    // them.
    clearReports();
    tioHANDLE* h = open(c.text);
    tiohSetCStyle(h);
    ASSERT_EQ(tiohReadLine(h), 1);
    EXPECT_STREQ(tiohReadStr(h, c.max, c.quotes), c.value) << c.text;
    // Reads the list shared by the channels, since the last case ends in a warning and not an
    // error.
    EXPECT_EQ(lastReport(), c.error) << c.text;
    close(h);
  }
}

// The calls a neighbour (the script compiler) reads with: character classes,
// moving back to a saved position, name comparison, strings that tell a
// failure from an empty string, and the handle a null argument stands for.
TEST_F(TextReader, NeighbourCallsClassesPositionsNamesAndStrings) {
  tioHANDLE* h = open("alpha  \"\" rest\n");
  tiohSetCStyle(h);
  // Opening a handle also makes it the current one; no tioSetHandle call is needed.
  EXPECT_EQ(tioCurrentHandle(), h);
  EXPECT_EQ(tiohCharClass(h, 'a'), TIO_CHAR_WORD);
  EXPECT_EQ(tiohCharClass(h, '+'), TIO_CHAR_ORDINARY);
  // 256 lies just past the byte range and must be classed as wrong, not wrapped to character 0.
  EXPECT_EQ(tiohCharClass(h, 256), TIO_CHAR_WRONG);
  ASSERT_EQ(tiohReadLine(h), 1);
  const char* start = tiohCurPointer(h);
  EXPECT_STREQ(tiohReadWord(h, nullptr), "alpha");
  bool ok = false;
  EXPECT_STREQ(tiohReadStrEx(h, 32, nullptr, &ok), "");
  EXPECT_TRUE(ok);
  // The next text is the bare word rest, so the result is the same empty string as before and only
  // the flag tells the two apart.
  EXPECT_STREQ(tiohReadStrEx(h, 32, nullptr, &ok), "");
  EXPECT_FALSE(ok) << "no string: a failure, not an empty string";
  tiohSetErrorState(h, 0);
  const char* outside = "elsewhere";
  // A pointer that does not belong to the handle's text is refused with 0; the saved start of the
  // line is accepted and lets the same word be read again.
  EXPECT_EQ(tiohSetCurPointer(h, outside), 0);
  EXPECT_EQ(tiohSetCurPointer(h, start), 1);
  EXPECT_STREQ(tiohReadWord(h, nullptr), "alpha");
  // tioNameCompare takes no handle, so it follows the case setting of the current one, which is h
  // here.
  tiohSetCaseSensitive(h, 0);
  EXPECT_EQ(tioNameCompare("Keys", "KEYS"), 0);
  tiohSetCaseSensitive(h, 1);
  EXPECT_NE(tioNameCompare("Keys", "KEYS"), 0);
  close(h);
  tioSetHandle(nullptr);
  // With no handle selected the library still supplies one, so callers need no null check.
  EXPECT_NE(tioCurrentHandle(), nullptr);
}

TEST_F(TextReader, KeywordsAndVariables) {
  tioHANDLE* h = open("x\n");
  tiohSetCStyle(h);
  tiohAddKeyword(h, "Alpha", 7);
  // The keyword matches in another case although the C style is set; an unknown one gives -1.
  EXPECT_EQ(tiohCheckKeyword(h, "alpha"), 7);
  EXPECT_EQ(tiohCheckKeyword(h, "beta"), -1);
  // A type of -1 finds the variable whatever its type; the lookup of "SPEED" below asks for type
  // 2, the type it was added with.
  ASSERT_NE(tioFindVar("__TEXTIO__", -1), nullptr);
  tioAddVar_AUTO("speed", 2, 0, 2.5);
  tioVAR* v = tioFindVar("SPEED", 2);
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(_tioGetVarFloat(v), 2.5f);
  EXPECT_EQ(tioGetVar(-1), nullptr);
  close(h);
}

// Once the error state is set, reads return their failure values (0, an empty word, 0) although
// the text still holds readable lines.
TEST_F(TextReader, ErrorStateStopsReading) {
  tioHANDLE* h = open("a\nb\n");
  tiohSetCStyle(h);
  tiohSetErrorState(h, 1);
  EXPECT_EQ(tiohReadLine(h), 0);
  EXPECT_STREQ(tiohReadWord(h, nullptr), "");
  EXPECT_EQ(tiohReadInt(h), 0);
  close(h);
}

TEST_F(TextReader, LineCallbackSkipsLines) {
  tioHANDLE* h = open("skip me\nkeep\n");
  tiohSetCStyle(h);
  int calls = 0;
  // The user value carries a pointer: it must survive at full width.
  tiohSetLineCBEx(
      h,
      [](const char* line, vekPtrInt user) -> int32_t {
        ++*reinterpret_cast<int*>(user);
        // A nonzero return drops the line, and the same tiohReadLine call goes on to the next one.
        // That makes two callback calls for a single read: one for the dropped line, one for the
        // kept line.
        return std::strncmp(line, "skip", 4) == 0;
      },
      reinterpret_cast<vekPtrInt>(&calls));
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_STREQ(tiohReadWord(h, nullptr), "keep");
  EXPECT_EQ(calls, 2);
  close(h);
}

TEST_F(TextReader, WriterIndentsAndRoundTripsPacksAndConstants) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, 2);
  ASSERT_NE(w, nullptr);
  // The indent applies to lines that get text: the empty first line stays empty, while a and b
  // each get four spaces. It is relative, so -4 brings it back to zero.
  tiohIndent(w, 4);
  tiohPuts(w, "\n");
  tiohPuts(w, "a\nb");
  tiohIndent(w, -4);
  // 41 bytes are one more than a row of the pack holds, which forces a second row. The values wrap
  // at 256, so byte 20 is 260 - 256 = 4.
  std::vector<unsigned char> bytes(41);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13);
  tiohPutsPack(w, bytes.data(), static_cast<int>(bytes.size()));
  tiohAddSConst(w, "A", 1);
  tiohAddSConst(w, "B", 4);
  // With a last argument of 0 the value is split into bits: 5 = 1 + 4 gives "A+B". With 1 it must
  // equal a single constant, so 5 is written as a number and 4 as "B". The value 2 matches no bit
  // and is written as "0". The return value tells whether names were used.
  EXPECT_EQ(tiohSaveSConst(w, 5, 0), 1);
  tiohPuts(w, " ");
  EXPECT_EQ(tiohSaveSConst(w, 5, 1), 0);
  tiohPuts(w, " ");
  EXPECT_EQ(tiohSaveSConst(w, 4, 1), 1);
  tiohPuts(w, " ");
  EXPECT_EQ(tiohSaveSConst(w, 2, 0), 0);
  tiohPuts(w, "\n");
  tiohResetSConst(w);
  // The text is copied out before the handle that holds the memory is closed.
  std::string text(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
  tiohTermHandle(w);

  std::string hex;
  for (int i = 0; i < 40; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", bytes[static_cast<size_t>(i)]);
    hex += b;
  }
  char last[3];
  std::snprintf(last, sizeof last, "%02X", bytes[40]);
  EXPECT_EQ(text, "\n    a\n    b\nPack BYTE 41\n" + hex + "\n" + last + "\nA+B 5 B 0\n");

  tioHANDLE* r = open(text.c_str());
  tiohSetCStyle(r);
  ASSERT_EQ(tiohReadLine(r), 1);
  EXPECT_STREQ(tiohReadWord(r, nullptr), "a");
  ASSERT_EQ(tiohReadLine(r), 1);
  EXPECT_STREQ(tiohReadWord(r, nullptr), "b");
  ASSERT_EQ(tiohReadLine(r), 1);
  std::vector<unsigned char> back(64, 0);
  // The current line is the pack header when the call is made. The result is the byte count from
  // the data, not the capacity of 64 passed in.
  EXPECT_EQ(tiohReadPack(r, back.data(), 64), 41);
  back.resize(41);
  EXPECT_EQ(back, bytes);
  // The pack read has consumed its rows, so the next line is the one with the constants.
  ASSERT_EQ(tiohReadLine(r), 1);
  EXPECT_STREQ(tiohReadWord(r, nullptr), "A");
  close(r);
}

// Each text is read into a variable and written from it again, and must come back character for
// character. The samples therefore use the writer's own form: six decimals for floats, and the
// element count before the braces of an array.
TEST_F(TextReader, TypedVariablesInTextForm) {
  struct Case {
    uint32_t type;
    const char* text;
  } cases[] = {
      {1, "-42"},
      {3, "7"},
      {2, "2.500000"},
      {5, "\"hello world\""},
      {6, "{1.000000, -2.000000}"},
      {7, "{1.000000, 2.000000, 3.000000}"},
      {8, "3: {1,2,3}"},
  };
  for (const auto& c : cases) {
    tioHANDLE* r = open(c.text);
    tiohSetCStyle(r);
    ASSERT_EQ(tiohReadLine(r), 1);
    tioVAR* v = tioCreateVar(c.type);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(tiohReadTextVar(r, v), 0) << c.text;
    // The reader is closed before the variable is written, so the value has to stand without the
    // handle it came from.
    close(r);
    tioHANDLE* w = tioInitMemory(nullptr, 0, 2);
    EXPECT_NE(tiohWriteTextVar(w, v), 0) << c.text;
    std::string out(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
    tiohTermHandle(w);
    EXPECT_EQ(out, c.text);
    tioDestroyVar(v);
  }
}

// Records and the float, vector and word arrays have no text form; an empty
// int array is closed at once so that its text reads back.
TEST_F(TextReader, TypesWithoutTextFormAndTheEmptyArray) {
  for (uint32_t type : {4u, 9u, 10u, 11u, 12u}) {
    tioVAR* v = tioCreateVar(type);
    ASSERT_NE(v, nullptr) << type;
    tioHANDLE* w = tioInitMemory(nullptr, 0, 2);
    EXPECT_EQ(tiohWriteTextVar(w, v), 0) << type;
    // A refused type must leave the output empty, not half written.
    EXPECT_EQ(tiohGetFileSize(w), 0) << type;
    tiohTermHandle(w);
    // This is valid text for an int array (type 8), so a refusal below comes from the type of the
    // variable and not from the syntax.
    tioHANDLE* r = open("1: {1}\n");
    tiohSetCStyle(r);
    ASSERT_EQ(tiohReadLine(r), 1);
    EXPECT_EQ(tiohReadTextVar(r, v), 0) << type;
    close(r);
    tioDestroyVar(v);
  }
  tioVAR* empty = tioCreateVar(8);
  tioHANDLE* w = tioInitMemory(nullptr, 0, 2);
  EXPECT_NE(tiohWriteTextVar(w, empty), 0);
  std::string out(static_cast<const char*>(tiohGetMemoryPtr(w)), static_cast<size_t>(tiohGetFileSize(w)));
  tiohTermHandle(w);
  EXPECT_EQ(out, "0: {}");
  tioHANDLE* r = open(out.c_str());
  tiohSetCStyle(r);
  ASSERT_EQ(tiohReadLine(r), 1);
  // Reading zero elements counts as success, so the nonzero result must be checked apart from the
  // count.
  EXPECT_NE(tiohReadTextVar(r, empty), 0);
  EXPECT_EQ(empty->count, 0);
  close(r);
  tioDestroyVar(empty);
}
