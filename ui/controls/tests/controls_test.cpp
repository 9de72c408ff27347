// The static text, the header and the progress bar on the interface harness:
// frames of 0.125 s (exact in binary), the caption font's glyph quads (one
// per letter) and the skins' quads the 2D layer drew.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "engine/font/font.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr float kW = UiHarness::kScreenWidth, kH = UiHarness::kScreenHeight;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                         {UI_HEADER_SKIN, UI_PROGRESS_SKIN, UI_TEX_PANEL}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_STATIC, "GMR_Static", gmrStaticProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_HEADER, "GMR_Header", gmrHeaderProc, UI_CONTROL_PRIORITY));
    ASSERT_TRUE(ui.addClass(GM_CLASS_PROGRESS, "GMR_Progress", gmrProgressProc, UI_CONTROL_PRIORITY));
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  // A static of the caption font, left-aligned, white, cross-fading.
  gmpADDRESS* makeStatic() {
    gmpADDRESS* s = gmpDlgCreateItem(ui.dialog(), GM_CLASS_STATIC, 1, 0);
    if (!s) return nullptr;
    const gmpRECT rect{0.1f, 0.2f, 0.9f, 0.3f};
    gmpSetRect(s, &rect);
    EXPECT_EQ(gmrStaticSetStyle(s, ui.captionFont(), FONT_PROPORTIONAL, 0xFFFFFF, 1), 1);
    return s;
  }
  // The alpha of every glyph drawn on GMR_DRAW, in drawing order.
  std::vector<uint32_t> glyphAlphas() {
    std::vector<uint32_t> out;
    for (const DrawnQuad& q : ui.draw(GMR_DRAW))
      if (q.name == UiHarness::kCaptionPage) out.push_back(q.colour >> 24);
    return out;
  }
  void fadeIn(gmpADDRESS* a) {
    EXPECT_EQ(gmpSend(a, GMR_FADE_IN, nullptr, nullptr), 1);
    ui.frames(5, kFrameMs);
  }

  UiHarness ui;
};

using V = std::vector<uint32_t>;

// A change while transparent is at once; once the fade-in made the static
// opaque a change cross-fades over 0.4 s: the old text's alpha
// (t - 0.4) x 637.5 + 255 for the time t left, the new one's the rest.
TEST_F(Controls, StaticCrossFadesAChangeOnlyWhenOpaque) {
  gmpADDRESS* s = makeStatic();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->color, 0x00FFFFFFu);
  EXPECT_NE(s->flags & GMPA_NOFOCUS, 0u);
  ASSERT_EQ(gmrStaticPrintf(s, "%s", "AB"), 1);
  EXPECT_EQ(glyphAlphas(), (V{0, 0}));
  fadeIn(s);
  EXPECT_EQ(s->color, 0xFFFFFFFFu);
  EXPECT_EQ(glyphAlphas(), (V{255, 255}));
  ASSERT_EQ(gmrStaticPrintf(s, "%c%s", 'C', "DE"), 1);
  EXPECT_EQ(glyphAlphas(), (V{255, 255, 0, 0, 0}));
  ui.frame(kFrameMs);  // 0.275 left: 175.3
  EXPECT_EQ(glyphAlphas(), (V{175, 175, 80, 80, 80}));
  // A second change within the 0.4 s keeps the first new text as the old
  // one and starts again.
  ASSERT_EQ(gmrStaticPrintf(s, "%s", "F"), 1);
  EXPECT_EQ(glyphAlphas(), (V{255, 255, 255, 0}));
  ui.frames(2, kFrameMs);  // 0.15 left: 95.6
  EXPECT_EQ(glyphAlphas(), (V{95, 95, 95, 160}));
  ui.frames(2, kFrameMs);  // ended
  EXPECT_EQ(glyphAlphas(), (V{255}));
  // Fading out, then a static of colour 0 ignores the fades.
  EXPECT_EQ(gmpSend(s, GMR_PAGE_FADE_OUT, nullptr, nullptr), 1);
  ui.frames(5, kFrameMs);
  EXPECT_EQ(s->color, 0x00FFFFFFu);
  gmpSetColor(s, 0);
  EXPECT_EQ(gmpSend(s, GMR_FADE_IN, nullptr, nullptr), 1);
  ui.frames(5, kFrameMs);
  EXPECT_EQ(s->color, 0u);
}

TEST_F(Controls, StaticPrintfFormatsAndCutsAt255) {
  gmpADDRESS* s = makeStatic();
  ASSERT_TRUE(s);
  fadeIn(s);
  ASSERT_EQ(gmrStaticPrintf(s, "%s%.*s", "A", 3, "BCDEFG"), 1);
  ui.frames(4, kFrameMs);
  EXPECT_EQ(glyphAlphas().size(), 4u);
  // 250 A and 10 B, right-aligned: the cut keeps 5 B at the line's end (B
  // is the font page's second 8-texel cell of 64).
  ASSERT_EQ(gmrStaticSetStyle(s, ui.captionFont(), FONT_RIGHT | FONT_PROPORTIONAL, 0xFFFFFF, 0), 1);
  ASSERT_EQ(gmrStaticPrintf(s, "%s%s", std::string(250, 'A').c_str(), "BBBBBBBBBB"), 1);
  size_t bs = 0;
  for (const DrawnQuad& q : ui.draw(GMR_DRAW))
    if (q.name == UiHarness::kCaptionPage && q.uv.left >= 0.125f && q.uv.left < 0.25f) ++bs;
  EXPECT_EQ(bs, 5u);
  // Not a static: refused.
  EXPECT_EQ(gmrStaticPrintf(ui.dialog()->self, "%s", "A"), 0);
  EXPECT_EQ(gmrStaticSetBlink(nullptr, 1.0f), 0);
  EXPECT_EQ(gmrStaticSetEdge(s, 0x200000, 1), 0);
}

// Period 0.25 s from the shown phase: the timer runs out after the third
// frame (0.375 s), then every second frame; behind another dialog it keeps
// its phase; a period of 0 shows the text for good.
TEST_F(Controls, StaticBlinksOnlyOnTheTopDialog) {
  gmpADDRESS* s = makeStatic();
  ASSERT_TRUE(s);
  fadeIn(s);
  ASSERT_EQ(gmrStaticPrintf(s, "%s", "A"), 1);
  ui.frames(4, kFrameMs);
  ASSERT_EQ(gmrStaticSetBlink(s, 0.25f), 1);
  std::vector<size_t> shown;
  for (int i = 0; i < 6; ++i) {
    ui.frame(kFrameMs);
    shown.push_back(glyphAlphas().size());
  }
  EXPECT_EQ(shown, (std::vector<size_t>{1, 1, 0, 0, 0, 1}));
  ui.frames(3, kFrameMs);  // hidden again
  ASSERT_TRUE(glyphAlphas().empty());
  gmpDIALOG* box = gmpPushDialog(gmpDefDialogProc, 0, 0);
  ASSERT_TRUE(box);
  ui.frames(6, kFrameMs);
  EXPECT_TRUE(glyphAlphas().empty());
  gmpPopDialog(box, 1, 1, 0);
  ASSERT_EQ(gmrStaticSetBlink(s, 0.0f), 1);
  for (int i = 0; i < 6; ++i) {
    ui.frame(kFrameMs);
    EXPECT_EQ(glyphAlphas().size(), 1u) << i;
  }
}

// The edges: 2-pixel lines (and their shadow) at the top raised by 1/300 of
// the screen (2 pixels of 600) and at the bottom; the panel style draws the
// nine pieces of the filled panel instead of the text.
TEST_F(Controls, StaticEdgesAndPanel) {
  gmpADDRESS* s = makeStatic();
  ASSERT_TRUE(s);
  fadeIn(s);
  ASSERT_EQ(gmrStaticPrintf(s, "%s", "AB"), 1);
  ui.frames(4, kFrameMs);
  ASSERT_EQ(gmrStaticSetEdge(s, UI_FRAME_TOP, 1), 1);
  ASSERT_EQ(gmrStaticSetEdge(s, UI_FRAME_BOTTOM, 1), 1);
  ui.draw(GMR_DRAW);
  std::vector<float> rows;
  for (const RendCall& c : ui.calls())
    if (c.kind == RendCall::kScreenLine && c.vertices[0].color == 0xFFFFFFFFu) rows.push_back(c.vertices[0].y);
  // Top: 0.2 x 600 - 2 = 118 and 119; bottom: 180 and 181.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NEAR(rows[0], 118.0f, 0.01f);
  EXPECT_NEAR(rows[1], 119.0f, 0.01f);
  EXPECT_NEAR(rows[2], 180.0f, 0.01f);
  EXPECT_NEAR(rows[3], 181.0f, 0.01f);
  ASSERT_EQ(gmrStaticSetStyle(s, ui.captionFont(), FONT_PROPORTIONAL, 0x8040FF, UI_STATIC_PANEL), 1);
  EXPECT_EQ(s->color, 0xFF8040FFu);  // the alpha stayed
  const std::vector<DrawnQuad> quads = ui.draw(GMR_DRAW);
  ASSERT_EQ(quads.size(), 9u);
  for (const DrawnQuad& q : quads) EXPECT_EQ(q.name, UI_TEX_PANEL);
}

// The band slides in from the left over the first sixth of a second, then
// the plate over the next; on fade-out the plate leaves first, the band
// follows, and then nothing is drawn.
TEST_F(Controls, HeaderSlidesInAndOut) {
  gmpADDRESS* h = gmpDlgCreateItem(ui.dialog(), GM_CLASS_HEADER, 1, 0);
  ASSERT_TRUE(h);
  const gmpRECT rect{0.0f, 0.0f, 0.4f, 0.1f};  // w = 0.4
  gmpSetRect(h, &rect);
  EXPECT_EQ(gmrHeaderSetTitle(h, reinterpret_cast<vekPtrInt>("TITLE")), 1);
  EXPECT_EQ(gmrHeaderSetTitle(h, 0), 0);
  EXPECT_EQ(gmrHeaderSetTitle(ui.dialog()->self, reinterpret_cast<vekPtrInt>("X")), 0);
  struct Step {
    float band, plate;  // left edges
    bool resting;
  };
  auto run = [&](const std::vector<Step>& steps, const char* what) {
    for (size_t i = 0; i < steps.size(); ++i) {
      ui.frame(kFrameMs);
      const std::vector<DrawnQuad> q = ui.draw();
      ASSERT_EQ(q.size(), 2u) << what << " " << i;
      EXPECT_NEAR(q[0].rect.left, steps[i].band, 1e-3f) << what << " " << i;
      EXPECT_NEAR(q[0].uv.top, UI_HEADER_BAND.v0, 1e-4f);
      EXPECT_NEAR(q[1].rect.left, steps[i].plate, 1e-3f) << what << " " << i;
      const uiREGION& plate = steps[i].resting ? UI_HEADER_PLATE_RESTING : UI_HEADER_PLATE_MOVING;
      EXPECT_NEAR(q[1].uv.top, plate.v0, 1e-4f) << what << " " << i;
    }
  };
  ASSERT_EQ(gmpSend(h, GMR_FADE_IN, nullptr, nullptr), 1);
  // t 0.125: band 3t = 0.375 -> 0.4 (1 - 0.75) = 0.1 away, plate off; t 0.25:
  // band home, plate 1.5t = 0.375 -> 0.1 away; from t 0.375 all home.
  run({{-0.1f, -1.0f, false}, {0.0f, -0.1f, false}, {0.0f, 0.0f, true}, {0.0f, 0.0f, true}, {0.0f, 0.0f, true}},
      "in");
  ASSERT_EQ(gmpSend(h, GMR_FADE_OUT, nullptr, nullptr), 1);
  // t 0.375: plate 1.5t - 0.25 = 0.3125 -> 0.15 away; t 0.25: band 3t - 0.5 =
  // 0.25 -> 0.2 away, plate off; t 0.125 and 0: band all the way.
  run({{0.0f, -0.15f, false}, {-0.2f, -1.0f, false}, {-0.4f, -1.0f, false}, {-0.4f, -1.0f, false}}, "out");
  for (int i = 0; i < 3; ++i) {
    ui.frame(kFrameMs);
    EXPECT_TRUE(ui.draw().empty()) << i;
  }
}

TEST_F(Controls, HeaderIsRefusedWithoutItsSkin) {
  txmDestroyTexture(txmFind(UI_HEADER_SKIN));
  EXPECT_EQ(gmpDlgCreateItem(ui.dialog(), GM_CLASS_HEADER, 2, 0), nullptr);
  bool logged = false;
  for (const std::string& t : ui.framework.reports.all)
    logged = logged || t.find("HEADER: Can't find texture: HeaderSkin") != std::string::npos;
  EXPECT_TRUE(logged);
}

// The bar over x 80..720 (0.1..0.9 of 800), 32 pixels high around y 330;
// the inner length 106..694 holds the range.
TEST_F(Controls, ProgressPiecesFromTheRange) {
  gmpADDRESS* bar = gmpDlgCreateItem(ui.dialog(), GM_CLASS_PROGRESS, 1, 0);
  ASSERT_TRUE(bar);
  const gmpRECT rect{0.1f, 0.5f, 0.9f, 0.6f};
  gmpSetRect(bar, &rect);
  struct Case {
    int32_t minimum, maximum, step, pos;
    float place;               // the value's pixel
    std::vector<float> marks;  // the marks' places
  };
  const float inner = 694.0f - 106.0f;
  const Case cases[] = {
      // 0..100 by 25 at 50: halfway; a mark every quarter.
      {0, 100, 25, 50, 106.0f + inner / 2, {106.0f, 106.0f + inner / 4, 400.0f, 106.0f + 3 * inner / 4, 694.0f}},
      // A value above the range is clamped; step 0 is 1: marks at 0..4.
      {0, 4, 0, 200, 694.0f, {106.0f, 253.0f, 400.0f, 547.0f, 694.0f}},
      // 10..20 by 3 at 7 (clamped to 10): marks at 10, 13, 16, 19; 22 is past 21.5.
      {10, 20, 3, 7, 106.0f, {106.0f, 106.0f + 0.3f * inner, 106.0f + 0.6f * inner, 106.0f + 0.9f * inner}},
      // Maximum = minimum: fill and marker stay at the start, one mark.
      {5, 5, 1, 9, 106.0f, {106.0f}},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.minimum) + ".." + std::to_string(c.maximum);
    ASSERT_EQ(gmrProgressSetRange(bar, c.minimum, c.maximum, c.step), 1) << what;
    ASSERT_EQ(gmrProgressSetPos(bar, c.pos), 1) << what;
    const std::vector<DrawnQuad> q = ui.draw(GMP_DRAW);
    ASSERT_EQ(q.size(), 5 + c.marks.size() + 1) << what;
    auto expectPiece = [&](size_t i, float x0, float x1, const uiREGION& region, const std::string& piece) {
      EXPECT_NEAR(q[i].rect.left * kW, x0, 0.05f) << what << " " << piece;
      EXPECT_NEAR(q[i].rect.right * kW, x1, 0.05f) << what << " " << piece;
      EXPECT_NEAR(q[i].rect.top * kH, 314.0f, 0.05f) << what << " " << piece;
      EXPECT_NEAR(q[i].rect.bottom * kH, 346.0f, 0.05f) << what << " " << piece;
      EXPECT_NEAR(q[i].uv.top, region.v0, 1e-4f) << what << " " << piece;
      EXPECT_EQ(q[i].name, UI_PROGRESS_SKIN);
    };
    expectPiece(0, 80.0f, 144.0f, UI_PROGRESS_LEFT_CAP, "left cap");
    expectPiece(1, 80.0f, 144.0f, UI_PROGRESS_LEFT_OVERLAY, "overlay");
    expectPiece(2, 656.0f, 720.0f, UI_PROGRESS_RIGHT_CAP, "right cap");
    expectPiece(3, 106.0f, 656.0f, UI_PROGRESS_TRACK, "track");
    expectPiece(4, 106.0f, c.place, UI_PROGRESS_FILL, "fill");
    for (size_t m = 0; m < c.marks.size(); ++m)
      expectPiece(5 + m, c.marks[m] - 2.0f, c.marks[m] + 3.0f, UI_PROGRESS_SCALE, "mark " + std::to_string(m));
    expectPiece(5 + c.marks.size(), c.place - 32.0f, c.place + 32.0f, UI_PROGRESS_MARKER, "marker");
  }
  EXPECT_EQ(gmrProgressSetRange(bar, 3, 2, 1), 0);
  EXPECT_EQ(gmrProgressSetPos(ui.dialog()->self, 1), 0);
}

}  // namespace
