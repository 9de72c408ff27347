// Animated textures: the name grammar, the map scan with its 128-entry cap,
// and fades, blinks and scrolls over time steps on a level built in code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/atx/atx.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"
#include "testing/framework.h"
#include "testing/level.h"

namespace {

using drovak::testing::LevelMesh;

// ---- Name grammar -----------------------------------------------------------------

TEST(AtexGrammar, Names) {
  struct Case {
    const char* name;
    int result;
    uint32_t flags;
    float speed, period;
    int32_t index;
  } cases[] = {
      {"road", 0, 0, 0, 0, 0},
      {"wall_ANIMU4", 1, ATEX_SCROLL_U | ATEX_STEPPED, 0.25f, 1.0f, 0},
      {"ANIMUS5T20", 1, ATEX_SCROLL_U | ATEX_SMOOTH, 0.5f, 2.0f, 0},
      {"animvs_x", 1, ATEX_SCROLL_V | ATEX_SMOOTH, 1.0f, 1.0f, 0},
      {"ANIMVR", 1, ATEX_SCROLL_V | ATEX_RANDOM, 0, 1.0f, 0},
      {"ANIMURT5", 1, ATEX_SCROLL_U | ATEX_RANDOM, 0, 0.5f, 0},
      {"ANIMT10S", 1, ATEX_FADE | ATEX_SOFT, 0, 1.0f, 0},
      {"lamp_AnimTh", 1, ATEX_FADE, 0, 0.0f, 0},
      {"sign_BLINK2_left", 1, ATEX_BLINK, 0, 1.0f, 2},
      {"BLINK7", 1, ATEX_BLINK, 0, 1.0f, 7},  // kept, but never blinks
      {"ANIM", 1, 0, 0, 0, 0},                // animates nothing
      {"ANIM_x", 1, 0, 0, 0, 0},
      {"ANIMQ", -1, 0, 0, 0, 0},
      {"ANIMU4X", -1, 0, 0, 0, 0},
      {"ANIMT10", -1, 0, 0, 0, 0},  // neither H nor S
      {"ANIMU4T", -1, 0, 0, 0, 0},  // T without a number
      {"ANIMU0", -1, 0, 0, 0, 0},   // a zero step
      {"ANIMUS0", -1, 0, 0, 0, 0},  // a zero divisor
      {"BLINK", -1, 0, 0, 0, 0},    // no colour pair
      {"ANIMU4_BLINK2", -1, 0, 0, 0, 0},
      {"ANIMU1234567", -1, 0, 0, 0, 0},  // a number too long to trust
      {"xANIMU4", 0, 0, 0, 0, 0},        // tokens begin after '_' only
  };
  for (const Case& c : cases) {
    atexENTRY e;
    ASSERT_EQ(atexParseName(c.name, &e), c.result) << c.name;
    if (c.result != 1) continue;
    EXPECT_EQ(e.flags, c.flags) << c.name;
    EXPECT_FLOAT_EQ(e.speed, c.speed) << c.name;
    EXPECT_FLOAT_EQ(e.period, c.period) << c.name;
    EXPECT_EQ(e.index, c.index) << c.name;
  }
}

// ---- Level fixture ---------------------------------------------------------------------

class Atex : public ::testing::Test {
 protected:
  void TearDown() override {
    atexProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    atexSetScene(nullptr);
    scnDestroy(scene);
    reports.release();
  }

  // One quad per name, all children of the level root, each with the given
  // texture coordinates.
  void build(const std::vector<std::string>& names, const std::vector<r2dV>& uvs = {{0, 0}, {0.5f, 1}}) {
    std::vector<LevelMesh> meshes;
    for (size_t i = 0; i < names.size(); i++) {
      const float x = static_cast<float>(i);
      meshes.push_back(drovak::testing::quadMesh({x, 0, 0}, {x + 1, 0, 0}, {x + 1, 0, 1}, {x, 0, 1}));
    }
    scene =
        drovak::testing::makeLevel(meshes, BBOX{-1, -1, -1, 200, 1, 2}, 1, 1, 1, drovak::testing::FaceSource::All);
    for (size_t i = 0; i < names.size(); i++) {
      objINSTANCE* o = scene->statics[i];
      std::snprintf(o->name, sizeof o->name, "%s", names[i].c_str());
      o->uvCount = static_cast<int32_t>(uvs.size());
      o->uvs = static_cast<r2dV*>(vekCalloc(uvs.size(), sizeof(r2dV)));
      std::memcpy(o->uvs, uvs.data(), uvs.size() * sizeof(r2dV));
    }
    atexSetScene(scene);
    reports.take(drovak::testing::Channels::kVekWarnings);
  }

  int32_t initMap() { return atexProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr); }

  // Frames of dt seconds through the camera-change message.
  void frames(int n, float dt) {
    gmpElapsedTime = dt;
    for (int i = 0; i < n; i++) ASSERT_EQ(atexProc(GMP_AFTER_CAMERA_CHANGE, nullptr, 0, 0, nullptr), 1);
  }

  objINSTANCE* object(int i) { return scene->statics[i]; }

  scnSCENE* scene = nullptr;
  drovak::testing::Reports reports;
};

TEST_F(Atex, ScanCollectsTheVisibleTree) {
  build({"floor", "water_ANIMU4", "glow_ANIMT10S", "hidden_BLINK1", "pole", "BLINK2"});
  // "pole" goes below "floor"; the hidden object is not examined.
  objDetach(object(4));
  objAttach(object(0), object(4));
  std::snprintf(object(4)->name, OBJ_NAME_SIZE, "pole_ANIMV2");
  object(3)->flags |= OBJ_HIDDEN;

  ASSERT_EQ(initMap(), 1);
  ASSERT_EQ(atexGetCount(), 4);
  std::vector<objINSTANCE*> got;
  for (int32_t i = 0; i < atexGetCount(); i++) got.push_back(atexGetEntry(i)->object);
  std::vector<objINSTANCE*> want{object(4), object(1), object(2), object(5)};
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(object(2)->renderFlags & ATEX_FADE_RENDER_FLAGS, ATEX_FADE_RENDER_FLAGS);  // fades draw blended
  EXPECT_EQ(object(1)->renderFlags, 0u);
  EXPECT_EQ(atexGetEntry(4), nullptr);

  EXPECT_EQ(atexProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(atexGetCount(), 0);
  EXPECT_EQ(atexProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(atexProc(GMP_RENDER, nullptr, 0, 0, nullptr), 0);
}

TEST_F(Atex, ABrokenNameStopsTheWholeScan) {
  // One chain: top > a > b > c; the scan stops at b, before its child.
  build({"top", "a_ANIMU4", "b_ANIMQ", "c_BLINK2"});
  for (int i = 1; i < 4; i++) objAttach(object(i - 1), object(i));
  EXPECT_EQ(initMap(), 0);
  ASSERT_EQ(atexGetCount(), 1);
  EXPECT_EQ(atexGetEntry(0)->object, object(1));
}

TEST_F(Atex, TableStopsAt128WithOneWarning) {
  std::vector<std::string> names(ATEX_MAX_ENTRIES + 3, "ANIMU4");
  build(names);
  EXPECT_EQ(initMap(), 1);
  EXPECT_EQ(atexGetCount(), ATEX_MAX_ENTRIES);
  ASSERT_EQ(reports.warnings.size(), 1u);
  // A second scan warns again, once.
  EXPECT_EQ(initMap(), 1);
  EXPECT_EQ(reports.warnings.size(), 2u);
}

TEST_F(Atex, AlphaFadesHardAndSoft) {
  build({"a_ANIMT10H", "b_ANIMT10S", "c_ANIMTH"});
  ASSERT_EQ(initMap(), 1);
  // Quarter-second frames; the phase turns once the timer passes 1 s.
  struct Step {
    uint32_t hard, soft, everyFrame;
  } steps[] = {
      {0x00, 0x3F, 0xFF},  // timer 0.25, phase off: soft = 255 - 191.25
      {0x00, 0x7F, 0x00},  // 0.5
      {0x00, 0xBF, 0xFF},  // 0.75
      {0x00, 0xFF, 0x00},  // 1.0: not past the period yet
      {0xFF, 0xBF, 0xFF},  // 1.25 -> 0.25, phase on: soft = 191.25
      {0xFF, 0x7F, 0x00},
  };
  for (const Step& s : steps) {
    frames(1, 0.25f);
    EXPECT_EQ(object(0)->color, (s.hard << 24) | 0xFFFFFFu);
    EXPECT_EQ(object(1)->color, (s.soft << 24) | 0xFFFFFFu);
    EXPECT_EQ(object(2)->color, (s.everyFrame << 24) | 0xFFFFFFu);  // period 0 turns every frame
  }
  EXPECT_TRUE(object(0)->renderFlags & OBJ_RF_CHANGED);
}

TEST_F(Atex, BlinkRunsBetweenWhiteAndItsColour) {
  build({"BLINK2", "BLINK5", "BLINK6"});
  ASSERT_EQ(initMap(), 1);
  const uint32_t untouched = object(2)->color;
  struct Step {
    uint32_t red, grey;
  } steps[] = {
      {0xFFFF3F3F, 0xFF575757},  // 0.25 of the way back from the pair's colour to white
      {0xFFFF7F7F, 0xFF8F8F8F}, {0xFFFFBFBF, 0xFFC7C7C7}, {0xFFFFFFFF, 0xFFFFFFFF},  // 1.0: white
      {0xFFFFBFBF, 0xFFC7C7C7},  // then from white towards the colour
      {0xFFFF7F7F, 0xFF8F8F8F},
  };
  for (const Step& s : steps) {
    frames(1, 0.25f);
    EXPECT_EQ(object(0)->color, s.red);
    EXPECT_EQ(object(1)->color, s.grey);
  }
  EXPECT_EQ(object(2)->color, untouched);  // pairs run 1..5 only
}

TEST_F(Atex, ScrollsSteppedSmoothAndRandom) {
  build({"ANIMU4", "ANIMUS5T20", "ANIMVS", "ANIMUR", "ANIMVR"}, {{0.25f, 0.75f}, {0.75f, 0.25f}, {0.5f, 0.5f}});
  ASSERT_EQ(initMap(), 1);
  frames(1, 0.5f);
  EXPECT_FLOAT_EQ(object(0)->uvs[0].x, 0.25f);  // no step before 1 s
  EXPECT_FLOAT_EQ(object(1)->uvs[0].x, 0.25f);  // 0.25 + 0.5 / 0.5, brought back from 1.25
  EXPECT_FLOAT_EQ(object(2)->uvs[1].y, 0.75f);  // 0.25 + 0.5 / 1
  EXPECT_EQ(object(0)->changeMask & 4u, 4u);    // marked for the driver every frame
  EXPECT_TRUE(object(0)->flags & OBJ_CHANGED);
  frames(2, 0.5f);  // 1.5 s: one step of 0.25
  EXPECT_FLOAT_EQ(object(0)->uvs[0].x, 0.5f);
  EXPECT_FLOAT_EQ(object(0)->uvs[1].x, 1.0f);
  EXPECT_FLOAT_EQ(object(1)->uvs[1].x, 0.75f);
  // Random jitter keeps the spread: u from the first, v from the smallest.
  // It draws from the effects' generator (from seed 1: 41, then 18467, one
  // for each of the two objects), never from the race's.
  r3dFxSrand(1);
  const uint32_t raceDraws = r3dRandState();
  for (int f = 0; f < 20; f++) {
    frames(1, 0.1f);
    const r2dV* u = object(3)->uvs;
    if (f == 0) {
      const float lowV = std::min({object(4)->uvs[0].y, object(4)->uvs[1].y, object(4)->uvs[2].y});
      EXPECT_FLOAT_EQ(std::min(u[0].x, lowV), 41.0f / 32767.0f);
      EXPECT_FLOAT_EQ(std::max(u[0].x, lowV), 18467.0f / 32767.0f);
    }
    EXPECT_GE(u[0].x, 0.0f);
    EXPECT_LE(u[0].x, 1.0f);
    EXPECT_NEAR(u[1].x - u[0].x, 0.5f, 1e-5f);
    EXPECT_NEAR(u[2].x - u[0].x, 0.25f, 1e-5f);
    const r2dV* v = object(4)->uvs;
    EXPECT_NEAR(v[0].y - v[1].y, 0.5f, 1e-5f);
    EXPECT_NEAR(v[2].y - v[1].y, 0.25f, 1e-5f);
  }
  EXPECT_EQ(r3dRandState(), raceDraws);
}

TEST_F(Atex, LargeCoordinatesComeBackNearZeroAndHiddenObjectsWait) {
  build({"ANIMU4", "ANIMU4", "ANIMU4"}, {{3.25f, 0}, {3.5f, 0}});
  ASSERT_EQ(initMap(), 1);
  object(1)->flags |= OBJ_NO_RENDER;
  object(2)->layerMask &= ~1u;
  frames(1, 0.1f);
  EXPECT_FLOAT_EQ(object(0)->uvs[0].x, 0.25f);
  EXPECT_FLOAT_EQ(object(0)->uvs[1].x, 0.5f);
  for (int i : {1, 2}) {
    EXPECT_FLOAT_EQ(object(i)->uvs[0].x, 3.25f);
    EXPECT_EQ(object(i)->changeMask, 0u);
  }
}

}  // namespace
