// The win notice and the championship-won notice on the interface harness:
// their texts read back from a font page made here, the shade, face and
// logo where they belong, the refusal without a profile, and the
// championship-won notice's road out through the credits.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/player/gm_player.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/uiharness.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"

using namespace drovak::testing;

namespace {

constexpr const char* kReadPage = "notices_font";
constexpr const char* kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$!";
constexpr const char* kName = "ANNA";
constexpr int32_t kFrameMs = 125;
// 0.5 s of fade and the frame after it, when the countdown falls below 0.
constexpr int32_t kFadeFrames = 5;

std::vector<std::string> textures() {
  std::vector<std::string> t = {UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE, UI_BUTTON_BACK_FACE,
                                UI_BUTTON_FLARE, UI_HEADER_SKIN,       UI_LOGO_TEXTURE};
  for (int i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* p : uiBackgroundNames) t.push_back(p);
  for (const char* s : uiSweepTextureNames) t.push_back(s);
  return t;
}

// A quad inside the rectangle, give or take two pixels (a glyph's cell
// reaches a little past its line).
bool inside(const r2dRECT& glyph, const gmpRECT& r) {
  constexpr float e = 2.0f / UiHarness::kScreenHeight;
  return glyph.left >= r.x0 - e && glyph.right <= r.x1 + e && glyph.top >= r.y0 - e && glyph.bottom <= r.y1 + e;
}

class Notices : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), textures()))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_BUTTON, "GMR_Button", gmrButtonProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_HEADER, "GMR_Header", gmrHeaderProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_PREVIEW, "GMR_Preview", gmrAnimPreviewProc, UI_CONTROL_PRIORITY));
    for (const char* name : uiButtonSplineNames) ASSERT_TRUE(ui.writeCurve(name, {{0.0f, 0.0f}, {1.0f, 1.0f}}));
    ASSERT_TRUE(ui.loadCurves());
    ui.setClockMs(0);
    ASSERT_TRUE(reading.make(kReadPage, kGlyphs));
    gmrCreditsSetFont(reading.font());
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    makeTable();
    std::strcpy(profile.name, kName);
    profile.face = face;
    profile.championshipWon = 1;
    gmPlayerSelect(&profile);
    gmPlayerSetChampionshipRunning(1);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 1);
    gmPlayerSelect(nullptr);
    gmPlayerSetChampionshipRunning(0);
    gmrCreditsSetFont(nullptr);
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    if (face) pxaDestroyImage(face);
    reading.destroy();
    ui.stop();
  }
  void makeTable() {
    const std::vector<StrTabEntry> entries = {
        {uint32_t(UI_TEXT_WIN_TITLE), 0, "WELL DONE %s!"},
        {uint32_t(UI_TEXT_WIN_TEXT), 0, "YOU WON"},
        {uint32_t(UI_TEXT_CHAMP_WON_TITLE), 0, "CHAMPION %s"},
        {uint32_t(UI_TEXT_CHAMP_WON_TEXT), 0, "ALL TEN TRACKS"},
        {uint32_t(UI_TEXT_CREDITS_FIRST), 0, "THANKS"},
    };
    const std::vector<uint8_t> bytes = StrTabWriter::build(0x20000, "English", 0x1234567, 0x89AB, entries);
    table = _vekLoadTableMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(table);
    vekCurTable = table;
    gmrCheckFormats(table);  // as a language's load does
  }
  // The static drawn with the reading font, its alignment and colour kept
  // as the screen set them but for the font.
  static gmpADDRESS* readable(gmpADDRESS* label, fontFONT* font) {
    if (label) gmrStaticSetStyle(label, font, FONT_PROPORTIONAL, label->color, 0);
    return label;
  }
  // The reading font's glyphs of one draw of the top screen.
  std::vector<DrawnQuad> glyphs(const std::vector<DrawnQuad>& quads) const {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : quads)
      if (q.name == kReadPage) out.push_back(q);
    return out;
  }
  std::string textIn(const std::vector<DrawnQuad>& quads, const gmpRECT& rect) const {
    std::vector<DrawnQuad> in;
    for (const DrawnQuad& q : glyphs(quads))
      if (inside(q.rect, rect)) in.push_back(q);
    return reading.read(in);
  }
  static std::vector<DrawnQuad> named(const std::vector<DrawnQuad>& quads, const char* name) {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : quads)
      if (q.name == name) out.push_back(q);
    return out;
  }
  static gmpDIALOG* frameScreenOf(gmpPROC screen) {
    gmpDIALOG* top = gmpGetTopDialog();
    const gmrFRAME* f = gmrFrameOf(top);
    return f && f->screen == screen ? top : nullptr;
  }

  UiHarness ui;
  ReadingFont reading;
  pxaPICTURE* face = nullptr;
  vekSTRTABLE* table = nullptr;
  gmPLAYER profile{};
};

// Over the race: the whole screen shaded first, then the profile's face in
// its place and the two texts, the title with the profile's name, each in
// its rectangle. The script's HideWin pops it with its items.
TEST_F(Notices, WinNoticeShowsTheNameAndFaceOverAShade) {
  gmpDIALOG* d = gmpPushDialog(gmrScrWinNotice, 0, 0);
  ASSERT_TRUE(d);
  readable(gmpDlgFindItem(d, GM_CLASS_STATIC, UI_WIN_TITLE), reading.font());
  readable(gmpDlgFindItem(d, GM_CLASS_STATIC, UI_WIN_TEXT), reading.font());
  ui.frames(kFadeFrames, kFrameMs);  // the statics' fade-in

  const std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.drawScreen());
  ASSERT_FALSE(quads.empty());
  EXPECT_EQ(quads.front().colour, UI_WIN_SHADE);
  EXPECT_FLOAT_EQ(quads.front().rect.left, 0.0f);
  EXPECT_FLOAT_EQ(quads.front().rect.top, 0.0f);
  EXPECT_FLOAT_EQ(quads.front().rect.right, 1.0f);
  EXPECT_FLOAT_EQ(quads.front().rect.bottom, 1.0f);
  // Blanks draw no glyph; the name came in through "%s".
  EXPECT_EQ(textIn(quads, UI_WIN_TITLE_RECT), "WELLDONEANNA!");
  EXPECT_EQ(textIn(quads, UI_WIN_TEXT_RECT), "YOUWON");
  EXPECT_EQ(glyphs(quads).front().colour >> 24, 0xFFu);  // faded in
  gmpADDRESS* faceList = gmpDlgFindItem(d, GM_CLASS_SHOTLIST, UI_WIN_FACE);
  ASSERT_TRUE(faceList);
  EXPECT_EQ(gmrShotListCount(faceList), 1);
  bool faceDrawn = false;
  for (const DrawnQuad& q : quads)
    if (q.texture && q.name != kReadPage && inside(q.rect, UI_WIN_FACE_RECT)) faceDrawn = true;
  EXPECT_TRUE(faceDrawn);

  ASSERT_EQ(gmpPopDialog(d, 1, 1, 1), 1);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
  EXPECT_EQ(gmpFindAddress(GM_CLASS_STATIC, UI_WIN_TITLE), nullptr);
  EXPECT_EQ(gmpFindAddress(GM_CLASS_SHOTLIST, UI_WIN_FACE), nullptr);
}

// Neither notice opens without a profile, and neither leaves an item.
TEST_F(Notices, NoProfileNoNotice) {
  gmPlayerSelect(nullptr);
  EXPECT_EQ(gmpPushDialog(gmrScrWinNotice, 0, 0), nullptr);
  EXPECT_EQ(ui.pushScreen(gmrMenuFrameProc, gmrScrChampionshipWon), nullptr);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
  EXPECT_EQ(gmpFindAddress(GM_CLASS_STATIC, UI_WIN_TITLE), nullptr);
  EXPECT_EQ(gmpFindAddress(GM_CLASS_STATIC, UI_CHAMP_WON_TITLE), nullptr);
  EXPECT_EQ(gmrPlayerPanelCount(), 0);
}

// The championship-won notice: the title with the name in grey D0D0D0, the
// text, the logo hidden until the screen faded in and then opaque in the
// top right corner; the profile's flag taken so that it shows once.
TEST_F(Notices, ChampionshipWonShowsTheNameAndTheLogo) {
  gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, gmrScrChampionshipWon);
  ASSERT_TRUE(d);
  EXPECT_EQ(profile.championshipWon, 0);
  EXPECT_EQ(gmrPlayerPanelCount(), 1);
  EXPECT_TRUE(gmpDlgFindItem(d, GM_CLASS_PREVIEW, UI_CHAMP_WON_PREVIEW));
  gmpADDRESS* title = readable(gmpDlgFindItem(d, GM_CLASS_STATIC, UI_CHAMP_WON_TITLE), reading.font());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->color & 0xFFFFFFu, UI_CHAMP_WON_TITLE_COLOUR);
  readable(gmpDlgFindItem(d, GM_CLASS_STATIC, UI_CHAMP_WON_TEXT), reading.font());

  // Just pushed: the logo has started its fade-in, dim.
  std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.drawScreen());
  std::vector<DrawnQuad> logo = named(quads, UI_LOGO_TEXTURE);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_EQ(logo.front().colour, 0u);  // alpha 0: grey 0

  ui.frames(kFadeFrames, kFrameMs);
  quads = UiHarness::drawnQuads(ui.drawScreen());
  EXPECT_EQ(textIn(quads, UI_CHAMP_WON_TITLE_RECT), "CHAMPIONANNA");
  EXPECT_EQ(textIn(quads, UI_CHAMP_WON_TEXT_RECT), "ALLTENTRACKS");
  logo = named(quads, UI_LOGO_TEXTURE);
  ASSERT_EQ(logo.size(), 1u);
  EXPECT_EQ(logo.front().colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(logo.front().rect.left, UI_LOGO_RECT.x0);
  EXPECT_FLOAT_EQ(logo.front().rect.right, UI_LOGO_RECT.x1);
  EXPECT_FLOAT_EQ(logo.front().rect.bottom, UI_LOGO_RECT.y1);
}

// Back (Esc reaches it through the frame) fades the notice out; half a
// second later the championship is over, the notice gone with its player
// panel and the credits in its place. Their one block ends the show and
// the main menu below is the top screen again.
TEST_F(Notices, LeavingTheChampionshipWonNoticeLeadsThroughTheCreditsToTheMainMenu) {
  gmpDIALOG* menu = ui.pushScreen(gmrMenuFrameProc, gmrScrMainMenu);
  ASSERT_TRUE(menu);
  ui.frames(kFadeFrames, kFrameMs);
  const int32_t panelsBelow = gmrPlayerPanelCount();  // the main menu's own
  ASSERT_TRUE(ui.pushScreen(gmrMenuFrameProc, gmrScrChampionshipWon));
  ui.frames(kFadeFrames, kFrameMs);

  // Esc presses the back button, whose press runs its animation before it
  // tells the screen (within a second); the fade-out then starts.
  ui.menuActions({GM_MENU_CANCEL});
  gmpDIALOG* notice = frameScreenOf(gmrScrChampionshipWon);
  ASSERT_TRUE(notice);
  for (int32_t i = 0; i < 8 && !gmrFrameOf(notice)->pendingMessage; ++i) ui.frame(kFrameMs);
  ASSERT_EQ(gmrFrameOf(notice)->pendingMessage, static_cast<uint32_t>(GMR_CLOSE_SCREEN));
  EXPECT_EQ(gmPlayerGetChampionshipRunning(), 1);
  ui.frames(kFadeFrames, kFrameMs);
  ASSERT_TRUE(frameScreenOf(gmrScrCredits));
  EXPECT_EQ(gmPlayerGetChampionshipRunning(), 0);
  EXPECT_EQ(gmrPlayerPanelCount(), panelsBelow) << "the notice's panel went";
  EXPECT_EQ(gmpFindAddress(GM_CLASS_STATIC, UI_CHAMP_WON_TITLE), nullptr);

  // The credits: their fade-in, then the block's 6.5 s and the fade-out.
  ui.frames(kFadeFrames, kFrameMs);
  std::vector<DrawnQuad> quads = UiHarness::drawnQuads(ui.drawScreen());
  EXPECT_EQ(reading.read(glyphs(quads)), "THANKS");
  for (int32_t i = 0; i < 100 && frameScreenOf(gmrScrCredits); ++i) {
    ui.drawScreen();  // the show moves on as it is drawn
    ui.frame(kFrameMs);
  }
  EXPECT_EQ(gmpGetTopDialog(), menu);
}

// Esc on the credits closes them at once; back fades them out first, and
// while the logo fades no text is drawn.
TEST_F(Notices, CreditsCloseAtOnceOnEscAfterAFadeOnBack) {
  ASSERT_TRUE(ui.pushScreen(gmrMenuFrameProc, gmrScrCredits));
  EXPECT_EQ(reading.read(glyphs(UiHarness::drawnQuads(ui.drawScreen()))), "");  // the logo fades in
  ui.frames(kFadeFrames, kFrameMs);
  EXPECT_EQ(reading.read(glyphs(UiHarness::drawnQuads(ui.drawScreen()))), "THANKS");
  gmpDIALOG* credits = frameScreenOf(gmrScrCredits);
  ASSERT_TRUE(credits);
  gmpSend(credits->self, GMP_NOTIFY, 0, gmrFindBackButton(credits));
  EXPECT_EQ(reading.read(glyphs(UiHarness::drawnQuads(ui.drawScreen()))), "");
  EXPECT_TRUE(frameScreenOf(gmrScrCredits));
  ui.frames(kFadeFrames, kFrameMs);
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());

  ASSERT_TRUE(ui.pushScreen(gmrMenuFrameProc, gmrScrCredits));
  ui.frames(kFadeFrames, kFrameMs);
  ui.menuActions({GM_MENU_CANCEL});
  EXPECT_EQ(gmpGetTopDialog(), ui.dialog());
}

}  // namespace
