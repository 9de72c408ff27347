// The chat on the interface harness: the record reader's cases, the history's
// ring, consoles fed by scripted frames of 0.125 s (exact in binary), and
// the glyph quads of the caption font (capital letters 5 pixels wide, 6
// apart) the console draws.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "race/world/world.h"
#include "testing/chatbytes.h"
#include "testing/lobbyfake.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr float kFrame = 0.125f;
constexpr float kW = UiHarness::kScreenWidth, kH = UiHarness::kScreenHeight;

// ---- the record reader ----

using drovak::testing::chatRecordBytes;

TEST(ChatRecord, NumbersAreLittleEndianAtTheirOffsets) {
  const std::vector<uint8_t> b = chatRecordBytes("HI", 1, 0x11223344u, 0xAABBCCDDu, 7);
  EXPECT_EQ(b[0], 'H');
  EXPECT_EQ(b[2], 0);
  EXPECT_EQ(b[60], 1);
  EXPECT_EQ(b[64], 0x44);
  EXPECT_EQ(b[67], 0x11);
  EXPECT_EQ(b[68], 0xDD);
  EXPECT_EQ(b[72], 7);
  gmrCHATMSG r{};
  ASSERT_EQ(gmrChatReadRecord(b.data(), UI_CHAT_RECORD_SIZE, &r), 1);
  EXPECT_STREQ(r.text, "HI");
  EXPECT_EQ(r.prefixLength, 1);
  EXPECT_EQ(r.prefixColour, 0x11223344u);
  EXPECT_EQ(r.colour, 0xAABBCCDDu);
  EXPECT_EQ(r.kind, 7);
}

// A body of another size reads nothing; a text without its terminator ends
// at 59 characters; the prefix length lands inside 0..the text's length.
TEST(ChatRecord, ReaderCases) {
  struct Case {
    int32_t size;
    int32_t prefix;
    bool terminated;
    int32_t answer;
    size_t length;
    int32_t prefixRead;
  } cases[] = {
      {UI_CHAT_RECORD_SIZE, 3, true, 1, 5, 3},
      {UI_CHAT_RECORD_SIZE, -4, true, 1, 5, 0},
      {UI_CHAT_RECORD_SIZE, 99, true, 1, 5, 5},
      {UI_CHAT_RECORD_SIZE, 70, false, 1, 59, 59},
      {UI_CHAT_RECORD_SIZE - 1, 0, true, 0, 0, 0},
      {UI_CHAT_RECORD_SIZE + 1, 0, true, 0, 0, 0},
      {0, 0, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = chatRecordBytes("ABCDE", 0, 0, 0, 0);
    if (!c.terminated) std::memset(b.data(), 'X', 60);
    b[60] = static_cast<uint8_t>(c.prefix);
    b[61] = b[62] = b[63] = c.prefix < 0 ? 0xFF : 0;
    b.resize(static_cast<size_t>(std::max(c.size, 1)));
    gmrCHATMSG r{};
    SCOPED_TRACE(testing::Message() << "size " << c.size << " prefix " << c.prefix);
    ASSERT_EQ(gmrChatReadRecord(b.data(), c.size, &r), c.answer);
    if (!c.answer) continue;
    EXPECT_EQ(std::strlen(r.text), c.length);
    EXPECT_EQ(r.prefixLength, c.prefixRead);
  }
  EXPECT_EQ(gmrChatReadRecord(nullptr, UI_CHAT_RECORD_SIZE, nullptr), 0);
}

// ---- history and consoles ----

class Chat : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), {UI_TEX_PANEL}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc, UI_CONTROL_PRIORITY));
    ASSERT_EQ(gmrChatConsoleProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
    gmSetGameMode(GM_MODE_SINGLE);
    font = ui.captionFont();
    ASSERT_TRUE(font);
    fh = fontGetHeight(font);
    ASSERT_GT(fh, 0);
  }
  void TearDown() override {
    gmrChatConsoleProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  // A console `rows` font heights high and `widthPx` pixels wide at (0.1, 0.1).
  gmpADDRESS* console(int32_t number, int32_t limit, int32_t capacity, int32_t rows, uint32_t mode,
                      float widthPx = 400.0f) {
    gmpADDRESS* c = gmpDlgCreateItem(ui.dialog(), GM_CLASS_CHAT, number, 0);
    if (!c) return nullptr;
    const gmpRECT rect{0.1f, 0.1f, 0.1f + widthPx / kW, 0.1f + static_cast<float>(rows * fh) / kH};
    EXPECT_EQ(gmrChatConsoleSetRect(c, &rect), 1);
    EXPECT_EQ(gmrChatConsoleSetup(c, limit, font, FONT_PROPORTIONAL, capacity, rows, mode, 5.0f, 0), 1);
    return c;
  }
  std::vector<float> remaining(gmpADDRESS* c) {
    std::vector<float> out;
    float r = 0;
    for (int32_t i = 0; gmrChatConsoleGetLine(c, i, nullptr, &r); ++i) out.push_back(r);
    return out;
  }
  std::vector<DrawnQuad> glyphs(uint32_t message = GMP_DRAW_ITEM) {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : ui.draw(message))
      if (q.name == UiHarness::kCaptionPage) out.push_back(q);
    return out;
  }

  UiHarness ui;
  fontFONT* font = nullptr;
  int32_t fh = 0;
};

TEST_F(Chat, RingKeepsTheNewestHundred) {
  for (int32_t i = 1; i <= UI_CHAT_HISTORY + 1; ++i) gmrChatPost(0, "L%d", static_cast<int>(i));
  ASSERT_EQ(gmrChatHistoryCount(), UI_CHAT_HISTORY);
  EXPECT_STREQ(gmrChatHistoryGet(0)->text, "L2");
  EXPECT_STREQ(gmrChatHistoryGet(UI_CHAT_HISTORY - 1)->text, "L101");
  EXPECT_EQ(gmrChatHistoryGet(UI_CHAT_HISTORY), nullptr);
  // A 59-character line arrives whole, a longer one is cut at 59.
  const std::string full(59, 'A'), longer(70, 'B');
  gmrChatPost(0, "%s", full.c_str());
  EXPECT_EQ(gmrChatHistoryGet(UI_CHAT_HISTORY - 1)->text, full);
  gmrChatPost(0, "%s", longer.c_str());
  EXPECT_EQ(gmrChatHistoryGet(UI_CHAT_HISTORY - 1)->text, longer.substr(0, 59));
  // A null format posts nothing.
  gmrChatPost(0, nullptr);
  EXPECT_EQ(gmrChatHistoryGet(UI_CHAT_HISTORY - 1)->text, longer.substr(0, 59));
  // Before the class's start there is no history to add to.
  gmrChatConsoleProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
  gmrCHATMSG r{};
  EXPECT_EQ(gmrChatHistoryAdd(&r, 0, 0, 0, 0), 0);
}

// A world's race event names its car: with no argument text, whether the
// caller says so with -1 or with 0, the line is the text with the name in
// it and no text of id 0 is asked for.
TEST_F(Chat, RaceEventsNameTheirCar) {
  const std::vector<StrTabEntry> entries = {{uint32_t(RDCR_TEXT_PUSH), 0, "%s was hit by a car"}};
  const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
  vekSTRTABLE* table = _vekLoadTableMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(table);
  vekCurTable = table;
  vekClearStringMisses();
  for (int32_t none : {-1, 0}) {
    gmrChatPostRaceText(1, RDCR_TEXT_PUSH, "Rusty", none);
    ASSERT_GT(gmrChatHistoryCount(), 0);
    EXPECT_STREQ(gmrChatHistoryGet(gmrChatHistoryCount() - 1)->text, "Rusty was hit by a car") << none;
  }
  EXPECT_EQ(vekStringMisses(nullptr, 0), 0);
  vekFreeTable(table);
}

// What a network line's bytes claim as its sender's name means nothing: the
// host stamps the sender, and the lobby's record of it gives the name and
// its colour; the rest of the line keeps its own colour and kind.
TEST_F(Chat, NetworkLinesShowTheirSendersOwnNameOrAreDropped) {
  LobbyFake lobby;
  int anna = 0, bob = 0, nameless = 0, stranger = 0;
  lobby.players = {lobbyPlayer("ANNA", 2), lobbyPlayer("BOB", 5), lobbyPlayer("", 1)};
  lobby.players[0].player = &anna;
  lobby.players[1].player = &bob;
  lobby.players[2].player = &nameless;
  ASSERT_TRUE(lobby.install());
  const uint32_t bobs = 0xFF000000u | gmPlayerGetColor(5);
  ASSERT_NE(bobs, 0xFF00FF00u);
  struct Case {
    void* sender;
    const char* text;
    int32_t prefix;
    int32_t answer;
    const char* shown;
    int32_t prefixShown;
    uint32_t prefixColour;
  } cases[] = {
      {&anna, "ANNA>HI", 5, 1, "ANNA>HI", 5, 0xFF000000u | gmPlayerGetColor(2)},
      {&bob, "ANNA>I AM ANNA", 5, 1, "BOB>I AM ANNA", 4, bobs},  // in another's name
      {&bob, ">HI", 1, 1, "BOB>HI", 4, bobs},
      {&nameless, "ANNA>HI", 5, 1, "HI", 0, 0xFF00FF00u},
      {&bob, "NO NAME", 0, 1, "NO NAME", 0, 0xFF00FF00u},  // no prefix: a notice, as it is
      {&stranger, "EVE>HI", 4, 0, nullptr, 0, 0},          // the lobby does not list it
      {nullptr, "EVE>HI", 4, 0, nullptr, 0, 0},
  };
  uint32_t time = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> b = chatRecordBytes(c.text, c.prefix, 0xFF00FF00u, 0xFF0000FFu, 2);
    const int32_t before = gmrChatHistoryCount();
    const gmnRECV_REC r{GM_NET_ID_CHAT, b.data(), UI_CHAT_RECORD_SIZE, c.sender, 0, time += 1000};
    ASSERT_EQ(gmrChatReceive(&r), c.answer);
    if (!c.answer) {
      EXPECT_EQ(gmrChatHistoryCount(), before);
      continue;
    }
    ASSERT_EQ(gmrChatHistoryCount(), before + 1);
    const gmrCHATENTRY* e = gmrChatHistoryGet(before);
    EXPECT_STREQ(e->text, c.shown);
    EXPECT_EQ(e->prefixLength, c.prefixShown);
    if (c.prefixShown) EXPECT_EQ(e->prefixColour, c.prefixColour);
    EXPECT_EQ(e->colour, 0xFF0000FFu);
    EXPECT_EQ(e->kind, 2);
  }
  const std::vector<uint8_t> b = chatRecordBytes("ANNA>HI", 5, 0, 0, 0);
  const gmnRECV_REC shortOne{GM_NET_ID_CHAT, b.data(), UI_CHAT_RECORD_SIZE - 1, &anna, 0, time};
  const int32_t before = gmrChatHistoryCount();
  EXPECT_EQ(gmrChatReceive(&shortOne), 0);
  EXPECT_EQ(gmrChatReceive(nullptr), 0);
  EXPECT_EQ(gmrChatHistoryCount(), before);
  EXPECT_TRUE(ui.framework.reports.error("CHAT: a chat record of 75 bytes dropped"));
}

// A sender gets UI_CHAT_SENDER_BURST lines at once and UI_CHAT_SENDER_RATE
// a second after that; the lines beyond are dropped, and logged once. The
// others' lines come through meanwhile.
TEST_F(Chat, AFloodingSenderIsHeldToAFewLinesASecond) {
  LobbyFake lobby;
  int flooder = 0, other = 0;
  lobby.players = {lobbyPlayer("ANNA", 2), lobbyPlayer("BOB", 5)};
  lobby.players[0].player = &flooder;
  lobby.players[1].player = &other;
  ASSERT_TRUE(lobby.install());
  static std::vector<std::string> logged;
  logged.clear();
  const vekLOGCB old = vekSetLogCB([](uint32_t, const char* text) {
    if (text && std::strstr(text, "beyond")) logged.emplace_back(text);
    return 1;
  });
  const uint32_t level = vekGetLogLevel();
  vekSetLogLevel(5);
  const std::vector<uint8_t> line = chatRecordBytes("ANNA>SPAM", 5, 0, 0, 0);
  const auto send = [&](void* sender, uint32_t time, int32_t count) {
    int32_t taken = 0;
    for (int32_t i = 0; i < count; ++i) {
      const gmnRECV_REC r{GM_NET_ID_CHAT, line.data(), UI_CHAT_RECORD_SIZE, sender, 0, time};
      taken += gmrChatReceive(&r);
    }
    return taken;
  };
  // 10,000 lines in one moment: the burst's only.
  EXPECT_EQ(send(&flooder, 5000, 10000), UI_CHAT_SENDER_BURST);
  EXPECT_EQ(send(&other, 5000, 1), 1);
  // A second later, a second's worth; two seconds on, the rate holds.
  EXPECT_EQ(send(&flooder, 6000, 100), static_cast<int32_t>(UI_CHAT_SENDER_RATE));
  EXPECT_EQ(send(&flooder, 8000, 100), static_cast<int32_t>(2 * UI_CHAT_SENDER_RATE));
  // A line every half second is never dropped.
  for (uint32_t t = 20000; t < 30000; t += 500) EXPECT_EQ(send(&flooder, t, 1), 1) << t;
  vekSetLogCB(old);
  vekSetLogLevel(level);
  EXPECT_EQ(logged.size(), 1u);
}

// A line the local player types shows its name in the player's colour,
// opaque, before the white text.
TEST_F(Chat, ALocalLineShowsItsNameInThePlayersColour) {
  LobbyFake lobby;
  lobby.players = {lobbyPlayer("AB", 3)};
  ASSERT_TRUE(lobby.install());
  gmpADDRESS* c = console(1, 0, 10, 3, UI_CHAT_PLAIN);
  ASSERT_TRUE(c);
  gmrChatPostLocal(0, "CD");
  ui.frame(kFrameMs);
  const std::vector<DrawnQuad> g = glyphs();
  ASSERT_EQ(g.size(), 4u);  // A, B (the prefix with the '>', which draws nothing), C, D
  const uint32_t colour = gmPlayerGetColor(3) & 0xFFFFFFu;
  ASSERT_NE(colour, 0xFFFFFFu);
  EXPECT_EQ(g[0].colour & 0xFFFFFFu, colour);
  EXPECT_EQ(g[0].colour >> 24, g[3].colour >> 24);  // as opaque as the white text
  EXPECT_GT(g[0].colour >> 24, 0u);
  EXPECT_EQ(g[3].colour & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(Chat, KindAboveTheLimitStaysInTheHistoryOnly) {
  gmpADDRESS* low = console(1, 1, 10, 5, UI_CHAT_PLAIN);
  gmpADDRESS* high = console(2, 3, 10, 5, UI_CHAT_PLAIN);
  ASSERT_TRUE(low && high);
  gmrChatPost(1, "%s", "ONE");
  gmrChatPost(2, "%s", "TWO");
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrChatHistoryCount(), 2);
  EXPECT_EQ(gmrChatConsoleLineCount(low), 1);
  EXPECT_EQ(gmrChatConsoleLineCount(high), 2);
  // The limit raised later shows later lines of that kind.
  ASSERT_EQ(gmrChatConsoleSetKindLimit(low, 2), 1);
  gmrChatPost(2, "%s", "THREE");
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrChatConsoleLineCount(low), 2);
  // A console set up later replays the whole history.
  gmpADDRESS* late = console(3, 9, 10, 5, UI_CHAT_PLAIN);
  EXPECT_EQ(gmrChatConsoleLineCount(late), 3);
}

// Five lines waiting: the first tick takes them (5 s each) and runs 0.125 s;
// the oldest has been shown 0.125 s and gets 1 s in all, so 0.875 s left.
// It goes 7 ticks later; the next oldest has then been shown 1 s of its 5
// with four waiting (2 s in all): 1 s left.
TEST_F(Chat, RaceOverlayShortensTheOldestWhileOthersWait) {
  gmpADDRESS* c = console(1, 0, 5, 5, UI_CHAT_RACE_MODE);
  ASSERT_TRUE(c);
  for (const char* t : {"A", "B", "C", "D", "E"}) gmrChatPost(0, "%s", t);
  ui.frame(kFrameMs);
  std::vector<float> left = remaining(c);
  ASSERT_EQ(left.size(), 5u);
  EXPECT_FLOAT_EQ(left[0], 1.0f - kFrame);
  EXPECT_FLOAT_EQ(left[1], UI_CHAT_LINE_TIME - kFrame);
  ui.frames(6, kFrameMs);
  EXPECT_EQ(gmrChatConsoleLineCount(c), 5);
  ui.frame(kFrameMs);
  left = remaining(c);
  ASSERT_EQ(left.size(), 4u);
  EXPECT_FLOAT_EQ(left[0], 1.0f);
}

// In the last 0.25 s the oldest line fades: alpha 255 x remaining / 0.25,
// and the block slides up by that share of its row.
TEST_F(Chat, RaceOverlayFadesAndSlidesTheOldestLine) {
  gmpADDRESS* c = console(1, 0, 5, 5, UI_CHAT_RACE_MODE);
  ASSERT_TRUE(c);
  gmrChatPost(0, "%s", "A");
  ui.frame(kFrameMs);
  ui.frames(37, kFrameMs);  // 5 - 38 x 0.125 = 0.25 s left
  std::vector<DrawnQuad> g = glyphs();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].colour >> 24, 255u);
  const float top = g[0].rect.top;
  ui.frame(kFrameMs);  // 0.125 s left: half faded, half a row up
  g = glyphs();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_NEAR(static_cast<float>(g[0].colour >> 24), 127.0f, 1.0f);
  EXPECT_NEAR(g[0].rect.top, top - 0.5f * static_cast<float>(fh) / kH, 1.0f / kH);
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrChatConsoleLineCount(c), 0);
  EXPECT_TRUE(glyphs().empty());
}

TEST_F(Chat, RestartEmptiesTheOverlayAndOutsideANetworkRaceTheHistory) {
  gmpADDRESS* c = console(1, 0, 5, 5, UI_CHAT_RACE_MODE);
  ASSERT_TRUE(c);
  gmrChatPost(0, "%s", "A");
  gmrChatPost(0, "%s", "B");
  ui.frame(kFrameMs);
  ASSERT_EQ(gmrChatConsoleLineCount(c), 2);
  EXPECT_EQ(gmpSend(c, GM_RACE_RESTART, 0, nullptr), 1);
  EXPECT_EQ(gmrChatHistoryCount(), 0);
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrChatConsoleLineCount(c), 0);

  // A network race keeps the history, aged past what a timed console shows.
  gmSetGameMode(GM_MODE_NET_CLIENT);
  LobbyFake lobby;
  int sender = 0;
  lobby.players = {lobbyPlayer("ANNA", 2)};
  lobby.players[0].player = &sender;
  ASSERT_TRUE(lobby.install());
  const std::vector<uint8_t> b = chatRecordBytes("HI", 0, UI_CHAT_WHITE, UI_CHAT_WHITE, 0);
  const gmnRECV_REC r{GM_NET_ID_CHAT, b.data(), UI_CHAT_RECORD_SIZE, &sender, 0, 0};
  ASSERT_EQ(gmrChatReceive(&r), 1);
  ui.frame(kFrameMs);
  ASSERT_EQ(gmrChatConsoleLineCount(c), 1);
  EXPECT_EQ(gmpSend(c, GMP_INIT_MAP, 0, nullptr), 1);
  EXPECT_EQ(gmrChatHistoryCount(), 1);
  EXPECT_GE(gmrChatHistoryGet(0)->age, UI_CHAT_RESTART_AGE);
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrChatConsoleLineCount(c), 0);
  gmpADDRESS* fresh = console(2, 0, 5, 5, UI_CHAT_RACE_MODE);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(gmrChatConsoleLineCount(fresh), 0);
  gmSetGameMode(GM_MODE_SINGLE);
}

// 40 pixels hold 6 glyphs (6 x 6 - 1 = 35; 7 take 41): 15 letters wrap into
// rows of 6, 6 and 3. At 16 pixels (2 glyphs a row) a 59-letter line keeps
// its first 10 rows only (20 letters).
TEST_F(Chat, LinesWrapToTheWidthIntoAtMostTenRows) {
  gmpADDRESS* c = console(1, 0, 10, 20, UI_CHAT_PLAIN, 40.0f);
  ASSERT_TRUE(c);
  gmrChatPost(0, "%s", "ABCDEFGHIJKLMNO");
  ui.frame(kFrameMs);
  int32_t rows = 0;
  ASSERT_EQ(gmrChatConsoleRowCount(c, &rows), 1);
  EXPECT_EQ(rows, 3);
  std::vector<DrawnQuad> g = glyphs();
  ASSERT_EQ(g.size(), 15u);
  EXPECT_NEAR(g[6].rect.top - g[0].rect.top, static_cast<float>(fh) / kH, 0.01f / kH);
  EXPECT_FLOAT_EQ(g[6].rect.left, g[0].rect.left);
  gmpADDRESS* narrow = console(2, 0, 10, 20, UI_CHAT_PLAIN, 16.0f);
  ASSERT_TRUE(narrow);
  gmrChatPost(0, "%s", std::string(59, 'Z').c_str());
  ui.frame(kFrameMs);
  ASSERT_EQ(gmrChatConsoleRowCount(narrow, &rows), 1);
  EXPECT_EQ(rows, 8 + 10);  // the first line replayed: 15 letters in 8 rows
}

// A list of 3 rows: one line sits in the bottom row; five lines show the
// newest three rows, the first two rows higher; a scroll step of -2 shows
// the rows above; the prefix is drawn in its own colour.
TEST_F(Chat, ListShowsTheNewestRowsScrollsAndColoursThePrefix) {
  gmpADDRESS* c = console(1, 0, 10, 3, UI_CHAT_PLAIN);
  ASSERT_TRUE(c);
  gmrChatPost(0, "%s", "A");
  ui.frame(kFrameMs);
  std::vector<DrawnQuad> g = glyphs();
  ASSERT_EQ(g.size(), 1u);
  const float bottomRow = g[0].rect.top, row = static_cast<float>(fh) / kH;
  for (const char* t : {"B", "C", "D"}) gmrChatPost(0, "%s", t);
  gmrChatPostEx(0, 2, 0xFF00FF00u, "%s%s", "XY", "Z");
  ui.frame(kFrameMs);
  g = glyphs();
  ASSERT_EQ(g.size(), 5u);  // C, D, XYZ
  EXPECT_NEAR(g[0].rect.top, bottomRow - 2 * row, 0.5f / kH);
  EXPECT_NEAR(g[2].rect.top, bottomRow, 0.5f / kH);
  EXPECT_EQ(g[2].colour, g[3].colour);  // X and Y: the prefix
  EXPECT_NE(g[2].colour, g[4].colour);  // Z: white
  EXPECT_EQ(g[4].colour, g[0].colour);
  const int32_t up = -2;
  EXPECT_EQ(gmpSend(c, GMR_SCROLL_STEP, &up, nullptr), 1);
  EXPECT_EQ(gmpSend(c, GMR_SCROLL_STEP.number, 0, nullptr), 0);
  g = glyphs();
  ASSERT_EQ(g.size(), 3u);  // A, B, C
  EXPECT_NEAR(g[0].rect.top, bottomRow - 2 * row, 0.5f / kH);
  EXPECT_NEAR(g[2].rect.top, bottomRow, 0.5f / kH);
  // Scrolling stops at the first row.
  EXPECT_EQ(gmpSend(c, GMR_SCROLL_STEP, &up, nullptr), 1);
  EXPECT_EQ(glyphs().size(), 3u);
}

// An attached scroll bar stands at the console's right edge as high as it
// and follows it when it moves; it shows where the view stands among the
// rows held (five rows, three fit: the newest three shown, the bar at 2),
// moves with the console's steps and, stepped itself, scrolls the console.
TEST_F(Chat, AnAttachedScrollBarFollowsTheRowsAndScrollsTheConsole) {
  ASSERT_TRUE(ui.addClass(GM_CLASS_SCROLLBAR, "GMR_VSrollBar", gmrVSrollBarProc, UI_CONTROL_PRIORITY));
  gmpADDRESS* c = console(1, 0, 10, 3, UI_CHAT_PLAIN);
  ASSERT_TRUE(c);
  EXPECT_EQ(gmrChatConsoleAttachScrollBar(c, 0, 0.04f), 0);
  EXPECT_EQ(gmrChatConsoleAttachScrollBar(c, 7, 0.0f), 0);
  EXPECT_EQ(gmrChatConsoleAttachScrollBar(ui.dialog()->self, 7, 0.04f), 0);
  ASSERT_EQ(gmrChatConsoleAttachScrollBar(c, 7, 0.04f), 1);
  gmpADDRESS* bar = gmpDlgFindItem(ui.dialog(), GM_CLASS_SCROLLBAR, 7);
  ASSERT_TRUE(bar);
  EXPECT_FLOAT_EQ(bar->rect.x0, c->rect.x1);
  EXPECT_FLOAT_EQ(bar->rect.x1, c->rect.x1 + 0.04f);
  EXPECT_FLOAT_EQ(bar->rect.y0, c->rect.y0);
  EXPECT_FLOAT_EQ(bar->rect.y1, c->rect.y1);
  for (const char* t : {"A", "B", "C", "D", "E"}) gmrChatPost(0, "%s", t);
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrScrollGetPos(bar), 2);
  const int32_t up = -1;
  EXPECT_EQ(gmpSend(c, GMR_SCROLL_STEP, &up, nullptr), 1);
  EXPECT_EQ(gmrScrollGetPos(bar), 1);
  // The bar's own step up, as its arrow tells its owner: the first row shown.
  EXPECT_EQ(gmpSend(c, GMR_SCROLL_STEP, &up, bar), 1);
  EXPECT_EQ(gmrScrollGetPos(bar), 0);
  const std::vector<DrawnQuad> g = glyphs();
  ASSERT_EQ(g.size(), 3u);  // A, B, C
  EXPECT_LT(g[0].rect.top, g[2].rect.top);
  // Moved, the console takes its bar along.
  const gmpRECT lower{0.1f, 0.5f, c->rect.x1, 0.5f + (c->rect.y1 - c->rect.y0)};
  ASSERT_EQ(gmrChatConsoleSetRect(c, &lower), 1);
  EXPECT_FLOAT_EQ(bar->rect.y0, 0.5f);
  EXPECT_FLOAT_EQ(bar->rect.x0, c->rect.x1);
}

TEST_F(Chat, SetupRefusesBadSettings) {
  gmpADDRESS* c = gmpDlgCreateItem(ui.dialog(), GM_CLASS_CHAT, 1, 0);
  ASSERT_TRUE(c);
  EXPECT_EQ(gmrChatConsoleSetup(nullptr, 0, font, 0, 5, 5, 0, 5.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(c, 0, nullptr, 0, 5, 5, 0, 5.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(c, 0, font, 0, 5, 5, 0, 0.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(c, 0, font, 0, -1, 5, 0, 5.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(c, 0, font, 0, UI_CHAT_CAPACITY_MAX + 1, 5, 0, 5.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(c, 0, font, 0, 5, 0, 0, 5.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(ui.dialog()->self, 0, font, 0, 5, 5, 0, 5.0f, 0), 0);
  EXPECT_EQ(gmrChatConsoleSetup(c, 0, font, 0, 0, 5, 0, 5.0f, 0), 1);
  gmrChatPost(0, "%s", "A");
  ui.frame(kFrameMs);
  EXPECT_EQ(gmrChatConsoleLineCount(c), 0);  // no slots: lines are ignored
}

}  // namespace
