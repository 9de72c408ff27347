// The shot list on the interface harness: entries by name over textures the
// harness made, the strips' pictures and the large picture's cross-fade on
// the recorded quads at frames of 0.125 s.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "modeldb/pictures/pxa.h"
#include "testing/fontpage.h"
#include "testing/uiharness.h"
#include "ui/controls/ui_controls.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

constexpr int32_t kFrameMs = 125;
constexpr gmpRECT kLeft{0.0f, 0.8f, 0.3f, 0.9f}, kRight{0.7f, 0.8f, 1.0f, 0.9f};

class ShotList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                         {"s0", "s1", "s2", "l0", "l1", "l2"}))
        << ui.failure();
    ASSERT_TRUE(ui.addClass(GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc, UI_CONTROL_PRIORITY));
    list = gmpDlgCreateItem(ui.dialog(), GM_CLASS_SHOTLIST, 1, 0x0006);
    ASSERT_TRUE(list);
    const gmpRECT rect{0.2f, 0.1f, 0.8f, 0.7f};
    gmpSetRect(list, &rect);
    ASSERT_EQ(gmrShotListSetLayout(list, &kLeft, &kRight, 0.1f, 0.0f), 1);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    ui.stop();
  }
  void add(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      const std::string s = "s" + std::to_string(i), l = "l" + std::to_string(i);
      ASSERT_EQ(gmrShotListAddByName(list, s.c_str(), l.c_str(), i), 1);
    }
  }
  // The quads of textures whose names start with `prefix`.
  std::vector<DrawnQuad> drawn(char prefix) {
    std::vector<DrawnQuad> out;
    for (const DrawnQuad& q : ui.draw(GMR_DRAW))
      if (!q.name.empty() && q.name[0] == prefix) out.push_back(q);
    return out;
  }

  UiHarness ui;
  gmpADDRESS* list = nullptr;
};

// Forward to a higher index and from the last to the first; backward the
// other way; the slide ends after 0.17 s.
TEST_F(ShotList, SlideDirections) {
  add(3);
  const struct {
    int32_t from, to, direction;
  } cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 0, 1}, {2, 1, -1}, {0, 2, -1}, {1, 1, 0}, {-1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
    ASSERT_EQ(gmrShotListSetCurrent(list, c.from, 0), 1);
    ASSERT_EQ(gmrShotListSetCurrent(list, c.to, 1), 1);
    EXPECT_EQ(gmrShotListSlide(list), c.direction);
    ui.frames(2, kFrameMs);
    EXPECT_EQ(gmrShotListSlide(list), 0);
  }
  EXPECT_EQ(gmrShotListSetCurrent(list, 3, 1), 0);
  EXPECT_EQ(gmrShotListSetCurrent(list, -2, 0), 0);
}

// One entry: both strips walk round to the same small picture, 0.1 wide
// and side by side: three in each strip of 0.3, the left one from its right
// edge leftward. The large picture fills the control.
TEST_F(ShotList, OneEntryWrapsInBothStrips) {
  add(1);
  ASSERT_EQ(gmrShotListSetCurrent(list, 0, 0), 1);
  std::vector<float> lefts;
  for (const DrawnQuad& q : drawn('s')) lefts.push_back(std::round(q.rect.left * 100.0f) / 100.0f);
  EXPECT_EQ(lefts, (std::vector<float>{0.7f, 0.8f, 0.9f, 0.2f, 0.1f, 0.0f}));
  const std::vector<DrawnQuad> large = drawn('l');
  ASSERT_EQ(large.size(), 1u);
  EXPECT_FLOAT_EQ(large[0].rect.left, 0.2f);
  EXPECT_EQ(large[0].colour >> 24, 255u);
}

// A forward slide shifts the right strip left by (1 - s) of a pitch, s the
// slide time left over 0.17, its first picture at alpha 255 s; pictures
// are cut at the strip's left edge once clipping is on.
TEST_F(ShotList, ForwardSlideShiftsAndCutsTheStrip) {
  add(3);
  ASSERT_EQ(gmrShotListSetNoClip(list, 0), 1);
  ASSERT_EQ(gmrShotListSetCurrent(list, 0, 0), 1);
  ASSERT_EQ(gmrShotListSetCurrent(list, 1, 1), 1);
  ui.frame(kFrameMs);  // s = 0.045 / 0.17
  const float s = 0.045f / 0.17f;
  std::vector<DrawnQuad> right;
  for (const DrawnQuad& q : drawn('s'))
    if (q.rect.right > 0.65f) right.push_back(q);
  ASSERT_FALSE(right.empty());
  // The first picture starts left of the strip: cut at 0.7, its region too.
  EXPECT_FLOAT_EQ(right[0].rect.left, 0.7f);
  EXPECT_NEAR(right[0].rect.right, 0.7f - (1.0f - s) * 0.1f + 0.1f, 1e-5f);
  EXPECT_NEAR(right[0].uv.left, (1.0f - s), 1e-4f);
  EXPECT_EQ(right[0].colour >> 24, static_cast<uint32_t>(255.0f * s));
  EXPECT_EQ(right[0].name, "s2");  // the entry after the new current one
}

// The cross-fade over 0.3 s: the current weight grows by 0.125 / 0.3 a
// frame, the old one shrinks as much; during a fade-out both stand still.
TEST_F(ShotList, CrossFadeAndFadeOut) {
  add(2);
  ASSERT_EQ(gmrShotListSetCurrent(list, 0, 0), 1);
  ASSERT_EQ(gmrShotListSetCurrent(list, 1, 1), 1);
  ui.frame(kFrameMs);
  std::vector<DrawnQuad> large = drawn('l');
  ASSERT_EQ(large.size(), 2u);
  const float w = 0.125f / 0.3f;
  EXPECT_EQ(large[0].name, "l0");
  EXPECT_EQ(large[0].colour >> 24, static_cast<uint32_t>(255.0f * (1.0f - w)));
  EXPECT_EQ(large[1].name, "l1");
  EXPECT_EQ(large[1].colour >> 24, static_cast<uint32_t>(255.0f * w));
  EXPECT_EQ(gmpSend(list, GMR_FADE_OUT, nullptr, nullptr), 1);
  ui.frame(kFrameMs);  // fade value 0.375: alpha 191
  large = drawn('l');
  ASSERT_EQ(large.size(), 2u);
  EXPECT_EQ(large[1].colour >> 24, static_cast<uint32_t>(191.25f * w));
  ui.frames(4, kFrameMs);  // faded out
  EXPECT_EQ(gmpSend(list, GMR_FADE_IN, nullptr, nullptr), 1);
  ui.frames(5, kFrameMs);  // faded in (0.5 is reached at the fourth, passed at the fifth)
  ui.frames(2, kFrameMs);  // the cross-fade runs on from 0.417: 0.833, then 1
  large = drawn('l');
  ASSERT_EQ(large.size(), 1u);
  EXPECT_EQ(large[0].name, "l1");
  EXPECT_EQ(large[0].colour >> 24, 255u);
}

TEST_F(ShotList, LimitsAndClear) {
  EXPECT_EQ(gmrShotListAddByName(list, nullptr, "missing", 0), 0);
  EXPECT_EQ(gmrShotListAddByName(list, "missing", "l0", 0), 0);
  for (int32_t i = 0; i < UI_SHOTLIST_MAX; ++i) ASSERT_EQ(gmrShotListAddByName(list, nullptr, "l0", i), 1);
  EXPECT_EQ(gmrShotListAddByName(list, nullptr, "l0", 0), 0);
  EXPECT_EQ(gmrShotListCount(list), UI_SHOTLIST_MAX);
  ASSERT_EQ(gmrShotListClear(list), 1);
  EXPECT_EQ(gmrShotListCount(list), 0);
  // Textures added by name stay the texture manager's, marked out of video.
  txmTEXTURE* t = txmFind("l0");
  ASSERT_TRUE(t);
  EXPECT_NE(t->loadFlags & TXM_LF_EXCLUDED, 0u);
  EXPECT_EQ(gmrShotListCount(ui.dialog()->self), 0);
  EXPECT_EQ(gmrShotListIsLargeShown(list), 1);
  ASSERT_EQ(gmrShotListSetHideLarge(list, 1), 1);
  EXPECT_EQ(gmrShotListIsLargeShown(list), 0);
  EXPECT_NE(list->flags & GMPA_NOFOCUS, 0u);
}

// Pictures handed in become textures the list owns: new slots no file backs,
// named by one counter, drawn as the large picture and freed with the entry.
TEST_F(ShotList, PicturesBecomeOwnedTextures) {
  pxaPICTURE* picture = drovak::testing::makeBlankPicture(4);
  ASSERT_TRUE(picture);
  ASSERT_EQ(gmrShotListAddPicture(list, picture, picture, 7), 1);
  ASSERT_EQ(gmrShotListAddPicture(list, nullptr, picture, 8), 1);
  pxaDestroyImage(picture);
  ASSERT_EQ(gmrShotListCount(list), 2);
  // The two entries' names differ only in their number, the second one past the first.
  std::vector<std::string> large;
  for (int32_t i = 0; const txmTEXTURE* t = txmGetByIndex(i); ++i) {
    if (std::string(t->name).rfind("ShotList?", 0) == 0) large.emplace_back(t->name);
  }
  ASSERT_EQ(large.size(), 3u);
  int first = -1, second = -1;
  for (const std::string& n : large) {
    int number = -1;
    char kind[4] = {};
    ASSERT_EQ(std::sscanf(n.c_str(), "ShotList?%d%3s", &number, kind), 2) << n;
    if (std::string(kind) == "Lrg") (first < 0 ? first : second) = number;
  }
  EXPECT_EQ(std::abs(second - first), 1);
  const std::vector<DrawnQuad> quads = ui.draw(GMR_DRAW);
  bool largeDrawn = false;
  for (const DrawnQuad& q : quads)
    largeDrawn |= q.name.rfind("ShotList?", 0) == 0 && q.name.find("Lrg") != std::string::npos;
  EXPECT_TRUE(largeDrawn);
  ASSERT_EQ(gmrShotListClear(list), 1);
  for (const std::string& n : large) EXPECT_EQ(txmFind(n.c_str()), nullptr) << n;
}

}  // namespace
