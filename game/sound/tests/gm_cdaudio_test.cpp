// The CD audio service 'GSCD' on the fake media player over a five-track
// folder made here: the shuffled order, pausing and resuming in place, the
// map's end keeping the disc stopped, and the drive-less and switched-off
// services that disable themselves.
#include "game/sound/gm_cdaudio.h"
#include "game/gm_local.h"
#include "game/sound/gm_sound_testface.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "platform/media/media.h"
#include "platform/win/winpath.h"
#include "testing/framework.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;

constexpr int32_t TRACKS = 5;
constexpr int64_t TRACK_MS = 5000;
constexpr int32_t WAIT_MS = 10000;

mdFakeSetup g_setup;
int32_t g_made = 0;
mdPlayer* makeFake() {
  ++g_made;
  return mdCreateFakePlayer(g_setup);
}

class CdAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fw.start(Bringup{nullptr, Parts::kAll, Channels::kErrors}));
    ASSERT_EQ(gmsSoundRegisterDefaults(), 1);
    ASSERT_EQ(gmPathInit(), 1);
    folder = drovak::testing::scratchDir("cd");
    g_setup = mdFakeSetup{};
    for (int32_t n = 1; n <= TRACKS; ++n) {
      const std::string file = folder + "/track0" + std::to_string(n) + ".ogg";
      drovak::testing::writeText(file, "track");
      g_setup.media.push_back({file, TRACK_MS, false});
    }
    g_made = 0;
    _gmsCDSetPlayerFactory(makeFake);
    _gmsCDSetTimerMs(0);  // ticks come from the test
  }
  void TearDown() override {
    if (gmpFindAddress(GM_ADR_CD_AUDIO, 0)) gmpDestroyAddress(GM_ADR_CD_AUDIO, 0);
    _gmsCDSetPlayerFactory(nullptr);
    _gmsCDSetTimerMs(GMS_CD_TIMER_MS);
    gmPathTerm();
  }
  void createWithDrive() {
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GMS_CD_PATH_TYPE, folder.c_str(), 0, 0), 1);
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_CD_AUDIO, 0, GMPA_SYSTEM, gmsCDHandler, 0, 80));
    ASSERT_EQ(_gmsCDEnabled(), 1);
  }
  int32_t send(uint32_t message, vekPtrInt param = 0) {
    const int32_t r = gmpSendTo(GM_ADR_CD_AUDIO, 0, message, param, nullptr);
    EXPECT_EQ(_gmsCDWaitIdle(WAIT_MS), 1);
    return r;
  }
  int32_t pause(int32_t on, int32_t kind) {
    gmPAUSE p{on, kind};
    return send(GM_PAUSE.number, reinterpret_cast<vekPtrInt>(&p));
  }
  // A map loaded and its race started: the first shuffled track plays.
  void startRace() {
    ASSERT_EQ(send(GMP_INIT_MAP.number), 1);
    ASSERT_EQ(pause(0, GM_PAUSE_HUD), 1);
    ASSERT_EQ(_gmsCDState(), GMS_CD_PLAYING);
  }
  void complete() {
    mdFakeComplete(_gmsCDPlayer(), MD_OK);
    ASSERT_EQ(_gmsCDWaitIdle(WAIT_MS), 1);
  }
  const mdFakeState& fake() { return *mdFakeStateOf(_gmsCDPlayer()); }

  Framework fw;
  std::string folder;
};

// Seed 13: the draws 81, 16376, 24096, 20348 give r = 81 % 5 = 1 (tracks 1
// and 2 swap), then 16376 % 4, 24096 % 3 and 20348 % 2, all 0.
TEST_F(CdAudio, TracksFollowTheShuffledOrderRoundAfterRound) {
  int32_t order[TRACKS] = {};
  gmsCDShuffleOrder(TRACKS, order);
  const std::vector<int32_t> expected{2, 1, 3, 4, 5};
  EXPECT_EQ(std::vector<int32_t>(order, order + TRACKS), expected);

  createWithDrive();
  startRace();
  std::vector<int32_t> played{_gmsCDTrack()};
  for (int32_t i = 1; i < 2 * TRACKS; ++i) {
    complete();
    played.push_back(_gmsCDTrack());
    EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  }
  std::vector<int32_t> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  EXPECT_EQ(played, twice);
  EXPECT_EQ(fake().path, g_setup.media[size_t(expected[TRACKS - 1] - 1)].path);
}

TEST_F(CdAudio, PausingAndResumingKeepThePlace) {
  createWithDrive();
  startRace();
  const int32_t track = _gmsCDTrack();
  mdFakeAdvance(_gmsCDPlayer(), 2500);
  ASSERT_EQ(pause(1, GM_PAUSE_KEY), 1);
  EXPECT_EQ(_gmsCDState(), GMS_CD_PAUSED);
  EXPECT_EQ(fake().state, MD_STATE_PAUSED);
  ASSERT_EQ(pause(0, GM_PAUSE_KEY), 1);
  EXPECT_EQ(_gmsCDState(), GMS_CD_PLAYING);
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  EXPECT_EQ(fake().positionMs, 2500);
  // The system's stop notes the place in whole seconds and plays on from it.
  ASSERT_EQ(send(GMP_SYSTEM_STOP.number), 1);
  EXPECT_EQ(fake().state, MD_STATE_STOPPED);
  EXPECT_EQ(_gmsCDState(), GMS_CD_PAUSED);
  ASSERT_EQ(send(GMP_SYSTEM_RESUME.number), 1);
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  EXPECT_EQ(_gmsCDTrack(), track);
  EXPECT_EQ(fake().positionMs, 2000);
}

TEST_F(CdAudio, AfterTheMapTheDiscStaysStopped) {
  createWithDrive();
  startRace();
  ASSERT_EQ(send(GMP_TERM_MAP.number), 1);
  EXPECT_EQ(fake().state, MD_STATE_STOPPED);
  EXPECT_EQ(_gmsCDState(), GMS_CD_STOPPED);
  mdFakeLog(_gmsCDPlayer())->clear();
  _gmsCDTick();
  ASSERT_EQ(_gmsCDWaitIdle(WAIT_MS), 1);
  EXPECT_EQ(fake().state, MD_STATE_STOPPED);
  EXPECT_TRUE(mdFakeLog(_gmsCDPlayer())->empty());
}

// Without a "CDAudio" folder there is no drive; SNDCD_Init 0 switches the
// service off. Either way it answers and does nothing.
TEST_F(CdAudio, WithoutADriveOrSwitchedOffTheServiceIsDisabled) {
  for (bool switchedOff : {false, true}) {
    SCOPED_TRACE(switchedOff ? "SNDCD_Init 0" : "no drive");
    if (switchedOff) {
      vekCfgSetInt(VEKCFG_APP, nullptr, "SNDCD_Init", 0);
      ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GMS_CD_PATH_TYPE, folder.c_str(), 0, 0), 1);
    }
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_CD_AUDIO, 0, GMPA_SYSTEM, gmsCDHandler, 0, 80));
    EXPECT_EQ(_gmsCDEnabled(), 0);
    EXPECT_EQ(send(GMP_INIT_MAP.number), 1);
    EXPECT_EQ(pause(0, GM_PAUSE_HUD), 1);
    EXPECT_EQ(send(GMP_SYSTEM_STOP.number), 1);
    EXPECT_EQ(g_made, 0);
    EXPECT_EQ(_gmsCDPlayer(), nullptr);
    gmpDestroyAddress(GM_ADR_CD_AUDIO, 0);
  }
}

}  // namespace
