// The checkpoint arrows against a real race table: the mini-map's alpha
// query and the arrow drawn above the viewport player's next checkpoint,
// with the checkpoints' level objects tinted, through a recording driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "race/tests/race_fixture.h"
#include "race/world/scenery/scenery_local.h"
#include "race/world/scenery/scenery_testface.h"
#include "testing/level.h"
#include "testing/rendrec.h"

namespace {

using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

// Sends as the system does for the whole class: no sender, no user data and no address of its own.
int32_t send(uint32_t message, intptr_t param = 0) { return acpHandlerCB(message, nullptr, param, 0, nullptr); }

// White without its top byte, so that a test can put the expected alpha there.
constexpr uint32_t kWhite = 0x00FFFFFFu;

class AcpRace : public racetest::RaceTest {
 protected:
  // The order matters: the textures must exist before GMP_INIT_APP looks for them, and the level
  // objects need their names before the marker walk reads them.
  void SetUp() override {
    RaceTest::SetUp();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    for (const char* pattern : {ACP_TEXTURE_COMMON, ACP_TEXTURE_CUSTOM})
      for (int32_t f = 1; f <= ACP_FRAMES; ++f) {
        const std::string name = texture(pattern, f);
        txmCREATE create{name.c_str(), 0, 0};
        ASSERT_NE(txmCreateTexture(&create), nullptr);
      }
    ASSERT_EQ(send(GMP_INIT_APP), 1);
    // The tuning is static in the module and outlives the test, so it is saved here and put back
    // in TearDown.
    saved_ = *_acpGetSettings();
    // Size 0.5, shift 1, invisible up to a distance of 2, fully visible from 6, and 0.1 s a
    // texture frame.
    _acpSetSettings({0.5f, 1.0f, 2.0f, 6.0f, 0.1f});
    // The start line (checkpoint 0) and the second checkpoint as level objects.
    const auto quad = [](float x, float z) {
      return drovak::testing::quadMesh({x - 1, 0, z}, {x + 1, 0, z}, {x + 1, 2, z}, {x - 1, 2, z});
    };
    scene_ = drovak::testing::makeLevel({quad(0, 0), quad(0, 50)}, BBOX{-10, -1, -10, 10, 5, 60}, 1, 1, 1,
                                        drovak::testing::FaceSource::All);
    ASSERT_EQ(scene_->staticCount, 2);
    // The token counts from 1 in a name and from 0 in the marker: ACP1 is checkpoint 0, acp2 is
    // checkpoint 1. Upper and lower case both count.
    vekStrCopy(scene_->statics[0]->name, OBJ_NAME_SIZE, "Start_ACP1_line");
    vekStrCopy(scene_->statics[1]->name, OBJ_NAME_SIZE, "Gate_acp2");
    ASSERT_EQ(_acpCollectMarkers(scene_->level), 1);
    ASSERT_EQ(_acpGetMarkerCount(), 2);
    squareTrack();
  }
  // The markers point at the scene's objects, so they are cleared before the scene is destroyed;
  // the handler likewise drops its textures before the texture manager ends.
  void TearDown() override {
    send(GMP_TERM_MAP);
    _acpClearMarkers();
    send(GMP_TERM_APP);
    _acpSetSettings(saved_);
    scnDestroy(scene_);
    txmTerm();
    RaceTest::TearDown();
  }

  static std::string texture(const char* pattern, int32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(frame));
    return name;
  }

  scnSCENE* scene_ = nullptr;
  acpSETTINGS saved_{};
};

TEST_F(AcpRace, QueryAnswersTheBlinkOfTheNextCheckpointForPlayersInTheRace) {
  addCar(0, {0, 0, -5}, 0);
  ASSERT_EQ(raceInitTable(), 1);
  // Halfway up the rising half of the wave: 50 + 200 * 0.2 / 0.4 = 150 for the next checkpoint.
  _acpSetBlink(0.2f, 1);
  const struct {
    int32_t checkpoint, player, result, alpha;
  } cases[] = {{0, 0, 1, 150},  // the next checkpoint of a new race is the start line
               {1, 0, 1, 50},
               {0, 1, 0, 0}};  // no car of player 1
  for (const auto& c : cases) {
    // Alpha starts at 77, a value no case expects, so the 0 for the absent player proves that the
    // handler wrote it.
    acpARROW_QUERY query{c.checkpoint, c.player, 77};
    EXPECT_EQ(send(GM_ACP_ARROW, GM_ACP_ARROW.param(&query)), c.result) << c.checkpoint << "/" << c.player;
    EXPECT_EQ(query.alpha, c.alpha) << c.checkpoint << "/" << c.player;
  }
}

TEST_F(AcpRace, ArrowStandsAboveTheNextCheckpointAndTheMarkersAreTinted) {
  addCar(0, {0, 0, -5}, 0);
  ASSERT_EQ(raceInitTable(), 1);
  cameras(1);
  gmCAMERA* view = gmCameraGet(0);
  // Ten units in front of the start line at the height of its centre, looking along +z at both
  // checkpoints.
  const r3dV eye{0, 1, -10}, dir{0, 0, 1}, up{0, 1, 0};
  r3dCameraSetPosDirUp(&view->camera, &eye, &dir, &up);
  _acpSetBlink(0.2f, 1);
  // 0.15 / 0.1 = 1.5, hence frame index 1, whose texture name carries the number 2.
  gmpTotalTime = 0.15f;  // the second frame

  RendRecorder rec;
  rendBeginView(&view->camera);
  EXPECT_EQ(send(GMP_RENDER, GMP_RENDER.param(view)), 1);
  rendEndView();

  // Both markers are tinted, the next checkpoint with the blink's 150 and the other with the
  // resting 50, and both must be flagged as changed.
  EXPECT_EQ(scene_->statics[0]->color, 150u << 24 | kWhite);
  EXPECT_EQ(scene_->statics[1]->color, 50u << 24 | kWhite);
  for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(scene_->statics[i]->renderFlags & OBJ_RF_CHANGED) << i;
  const std::vector<RendCall> polys = rec.only(RendCall::kScreenPoly);
  // One arrow for two markers: the checkpoint that is not next gets a tint but no arrow. The
  // texture comes from the custom set because the next checkpoint is the start line.
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].material.flags, 0x80000005u);
  ASSERT_EQ(polys[0].material.textureCount, 1);
  EXPECT_EQ(polys[0].material.textures[0], txmFind(texture(ACP_TEXTURE_CUSTOM, 2).c_str()));
  ASSERT_EQ(polys[0].vertices.size(), 4u);
  // 10 m away, beyond MaxDist: the whole alpha of the blink.
  for (const rendVERTEX& v : polys[0].vertices) EXPECT_EQ(v.color, 150u << 24 | kWhite);
}

TEST_F(AcpRace, NoArrowForAPlayerOutsideTheRaceOrTooClose) {
  cameras(1);
  gmCAMERA* view = gmCameraGet(0);
  const r3dV dir{0, 0, 1}, up{0, 1, 0};
  const struct {
    bool inRace;
    // Without a race entry nothing is drawn. From 10 away the arrow is visible; from 1.5, inside
    // the minimum distance of 2, its polygon is still sent.
    r3dV eye;
    size_t polys;
  } cases[] = {{false, {0, 1, -10}, 0}, {true, {0, 1, -10}, 1}, {true, {0, 1, -1.5f}, 1}};
  for (const auto& c : cases) {
    // Each case starts without a race table. The car stays from one case to the next, so it is
    // added once.
    raceTermTable();
    if (c.inRace && cars_.empty()) addCar(0, {0, 0, -5}, 0);
    if (c.inRace) {
      ASSERT_EQ(raceInitTable(), 1);
    }
    r3dCameraSetPosDirUp(&view->camera, &c.eye, &dir, &up);
    RendRecorder rec;
    rendBeginView(&view->camera);
    send(GMP_RENDER, GMP_RENDER.param(view));
    rendEndView();
    const std::vector<RendCall> polys = rec.only(RendCall::kScreenPoly);
    ASSERT_EQ(polys.size(), c.polys) << c.eye.z;
    // Within MinDist the arrow is drawn with alpha 0.
    if (c.eye.z > -2 && !polys.empty()) {
      for (const rendVERTEX& v : polys[0].vertices) EXPECT_EQ(v.color >> 24, 0u);
    }
  }
}

}  // namespace
