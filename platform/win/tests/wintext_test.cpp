// Typed text: code points to the bytes of the two code pages, UTF-8
// decoding, and scripted characters through the window's pump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/wintext.h"
#include "platform/win/winwindow.h"

namespace {

// Bytes of the code pages' published tables (a few of each range), and
// characters each page lacks.
TEST(WinText, CodePointsBecomeCodePageBytes) {
  struct Case {
    uint32_t codePoint;
    int32_t latin, cyrillic;
  } cases[] = {
      {'A', 'A', 'A'},      {0x7F, 0x7F, 0x7F},   {0xE9, 0xE9, -1},   {0xFF, 0xFF, -1},
      {0x20AC, 0x80, 0x88}, {0x2122, 0x99, 0x99}, {0x0178, 0x9F, -1}, {0x0410, -1, 0xC0},
      {0x044F, -1, 0xFF},   {0x0401, -1, 0xA8},   {0x0451, -1, 0xB8}, {0x2116, -1, 0xB9},
      {0x0081, -1, -1},     {0x4E2D, -1, -1},     {0xA0, 0xA0, 0xA0}, {0x0490, -1, 0xA5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winCodePageByte(c.codePoint, WIN_CP_LATIN), c.latin) << std::hex << c.codePoint;
    EXPECT_EQ(winCodePageByte(c.codePoint, WIN_CP_CYRILLIC), c.cyrillic) << std::hex << c.codePoint;
  }
  EXPECT_EQ(winCodePageByte('A', 437), 'A');
  EXPECT_EQ(winCodePageByte(0xE9, 437), -1);
}

// Bytes back to code points: every byte that has a character in a page
// comes back through winCodePageByte; the published holes of each page have
// none.
TEST(WinText, CodePageBytesBecomeCodePoints) {
  for (int32_t page : {WIN_CP_LATIN, WIN_CP_CYRILLIC}) {
    int32_t holes = 0;
    for (int32_t b = 0; b < 256; b++) {
      const int32_t c = winCodePageChar(static_cast<uint8_t>(b), page);
      if (c < 0) {
        holes++;
        continue;
      }
      EXPECT_EQ(winCodePageByte(static_cast<uint32_t>(c), page), b) << page << " " << b;
    }
    EXPECT_EQ(holes, page == WIN_CP_LATIN ? 5 : 1) << page;  // 81 8D 8F 90 9D; 98
  }
  EXPECT_EQ(winCodePageChar(0x80, WIN_CP_LATIN), 0x20AC);
  EXPECT_EQ(winCodePageChar(0xE9, WIN_CP_LATIN), 0xE9);
  EXPECT_EQ(winCodePageChar(0xC0, WIN_CP_CYRILLIC), 0x0410);
  EXPECT_EQ(winCodePageChar(0x81, WIN_CP_LATIN), -1);
  EXPECT_EQ(winCodePageChar('A', 437), 'A');
  EXPECT_EQ(winCodePageChar(0xE9, 437), -1);
}

TEST(WinText, Utf8IsDecodedOneCodePointAtATime) {
  const char* text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80Z";  // A, é, €, an emoji, a stray byte, Z
  std::vector<uint32_t> got;
  while (const uint32_t c = winNextCodePoint(&text)) got.push_back(c);
  EXPECT_EQ(got, (std::vector<uint32_t>{'A', 0xE9, 0x20AC, 0x1F600, WIN_NOT_UTF8, 'Z'}));
  const char* cut = "\xE2\x82";  // a sequence cut short
  EXPECT_EQ(winNextCodePoint(&cut), WIN_NOT_UTF8);
  EXPECT_EQ(winNextCodePoint(nullptr), 0u);
}

// Scripted characters reach the window as bytes of the page set: the euro
// is 0x80 in CP1252 and 0x88 in CP1251; a character without a byte is not typed.
TEST(WinText, TypedCharactersArriveAsBytes) {
  struct Seen {
    std::vector<uintptr_t> chars;
  };
  static Seen seen;
  seen.chars.clear();
  auto proc = [](winWINDOW*, uint32_t message, uintptr_t wParam, intptr_t) -> intptr_t {
    if (message == WIN_WM_CHAR) seen.chars.push_back(wParam);
    return 0;
  };
  winWINDOW* w = winCreateWindow("WinTextTest", "", 64, 64, proc);
  ASSERT_TRUE(w);
  auto type = [](uint32_t c) {
    winEVENT e;
    e.kind = WIN_EVENT_CHAR;
    e.character = c;
    winPushEvent(e);
  };
  EXPECT_EQ(winSetTextCodePage(866), 0);
  for (int32_t page : {WIN_CP_LATIN, WIN_CP_CYRILLIC}) {
    ASSERT_EQ(winSetTextCodePage(page), 1);
    for (uint32_t c : {0x20ACu, 0x0416u, 0x00E9u, 0x4E2Du}) type(c);
    winPumpEvents();
  }
  winSetTextCodePage(WIN_CP_LATIN);
  EXPECT_EQ(seen.chars, (std::vector<uintptr_t>{0x80, 0xE9, 0x88, 0xC6}));
  winDestroyWindow(w);
  winSetTextInput(1);
  EXPECT_EQ(winGetTextInput(), 1);
  winSetTextInput(0);
  EXPECT_EQ(winGetTextInput(), 0);
}

}  // namespace
