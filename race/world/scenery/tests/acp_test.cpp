// The checkpoint arrows, headless: the blink and the alpha wave, the marker
// walk over a level tree built in code, the arrow's square, distance fade
// and frame choice, the channels behind the race's notices and the message
// table's results.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "modeldb/mod.h"
#include "race/world/scenery/scenery_local.h"
#include "race/world/scenery/scenery_testface.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "testing/soundrig.h"

namespace {

// Class-wide send with no object behind it; the parameter defaults to 0, which the message table
// test relies on for its null pointers.
int32_t send(uint32_t message, intptr_t param = 0) { return acpHandlerCB(message, nullptr, param, 0, nullptr); }

class Acp : public ::testing::Test {
 protected:
  // Framework first, then textures and sound, which are built on it. ASSERT leaves the set-up at
  // the first part that fails.
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kModels,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    // The channels play on the sound manager over the recording device.
    ASSERT_TRUE(sound.start(drovak::testing::scratchDir("acp_sounds")));
    // Markers and blink are statics of the module and would carry over from an earlier test.
    _acpClearMarkers();
    _acpSetBlink(0.0f, 1);
  }
  // Taken down from the user to the used: the handler closes its channels while the sound manager
  // still runs, and the markers are forgotten before the level they point into is destroyed.
  void TearDown() override {
    send(GMP_TERM);
    send(GMP_TERM_APP);
    _acpClearMarkers();
    modSetDBRoot(nullptr);  // destroys the database built by the test
    if (level) objDestroy(level);
    txmTerm();
    sound.stop();
    framework.stop();
  }

  drovak::testing::Framework framework;
  drovak::testing::SoundRig sound;
  // A reference into framework's reports, so framework has to be declared above it.
  std::vector<std::string>& errors = framework.reports.errors;

  // A null parent makes the node the root kept in level, which TearDown destroys. A test that
  // wants a second root must destroy the first one itself, or it is lost.
  objINSTANCE* node(const char* name, objINSTANCE* parent, uint32_t flags = 0) {
    objINSTANCE* o = objCreate();
    vekStrCopy(o->name, sizeof o->name, name);
    o->flags |= flags;
    if (parent) objAttach(parent, o);
    else level = o;
    return o;
  }

  // The database root with a channel node of `states` sounds.
  void channel(const char* name, int32_t states) {
    // Made at the first call, so that several channels of one test share a database.
    if (!db) {
      db = modCreate(MOD_EMPTY);
      modSetDBRoot(db);
    }
    modOBJECT* ch = modCreate(MOD_SNDCHANNEL);
    modSetName(ch, name);
    modAttach(ch, db);
    // A sound's position in the channel is its state number, so the order of attaching decides
    // which state plays which sound.
    for (int32_t i = 0; i < states; ++i) {
      modOBJECT* s = modCreate(MOD_SOUND);
      const std::string file = "sound" + std::to_string(i);
      modSetName(s, file.c_str());
      modAttach(s, ch);
      ASSERT_TRUE(sound.addSound(file));
    }
  }

  objINSTANCE* level = nullptr;
  modOBJECT* db = nullptr;
};

// ---- blink and alpha -----------------------------------------------------------

TEST_F(Acp, BlinkTogglesEveryHalfPeriodOnlyWhileMarkersExist) {
  // Longer than a half-period, yet without markers neither timer nor phase moves.
  gmpElapsedTime = 0.5f;
  EXPECT_EQ(send(GMP_TIMER), 1);
  EXPECT_EQ(_acpGetBlinkTimer(), 0.0f);
  EXPECT_EQ(_acpGetBlinkPhase(), 1);

  node("Level", nullptr);
  node("post_ACP1", level);
  ASSERT_EQ(_acpCollectMarkers(level), 1);
  // The timer runs down and, once below 0, restarts at a full 0.4 without carrying the rest over:
  // 0.05 - 0.1 = -0.05 becomes 0.4, not 0.35.
  const struct {
    float step;
    int32_t phase;
    float timer;
  } steps[] = {{0.1f, 0, ACP_BLINK_HALF},         // the timer starts at 0: the first step toggles
               {0.3f, 0, ACP_BLINK_HALF - 0.3f},  // running down
               {0.05f, 0, ACP_BLINK_HALF - 0.35f},
               {0.1f, 1, ACP_BLINK_HALF},  // below 0: toggles and restarts
               {0.5f, 0, ACP_BLINK_HALF}};
  for (const auto& s : steps) {
    gmpElapsedTime = s.step;
    EXPECT_EQ(send(GMP_TIMER), 1);
    EXPECT_EQ(_acpGetBlinkPhase(), s.phase) << s.step;
    EXPECT_NEAR(_acpGetBlinkTimer(), s.timer, 1e-6f) << s.step;
  }
  // The end of the map drops the markers, which freezes the blink in the phase it had.
  EXPECT_EQ(send(GMP_TERM_MAP), 1);
  EXPECT_EQ(_acpGetMarkerCount(), 0);
  gmpElapsedTime = 0.5f;
  send(GMP_TIMER);
  EXPECT_EQ(_acpGetBlinkPhase(), 0);
}

TEST_F(Acp, AlphaIsATriangleWaveForTheNextCheckpointAnd50ForOthers) {
  // Phase 1 gives 50 + 200 * timer / 0.4 and phase 0 the mirror image, 250 less the same rise:
  // 0.13 in phase 1 gives 50 + 65 = 115, and 0.1 in phase 0 gives 200. Timers outside 0..0.4 are
  // held at the ends.
  const struct {
    float timer;
    int32_t phase, checkpoint, next;
    int expected;
  } cases[] = {{0.4f, 1, 2, 2, 250},  {0.2f, 1, 2, 2, 150}, {0.0f, 1, 2, 2, 50},  {-0.1f, 1, 2, 2, 50},
               {0.5f, 1, 2, 2, 250},  {0.4f, 0, 2, 2, 50},  {0.1f, 0, 2, 2, 200}, {0.0f, 0, 2, 2, 250},
               {-0.1f, 0, 2, 2, 250}, {0.5f, 0, 2, 2, 50},  {0.2f, 1, 1, 2, 50},  {0.2f, 0, 3, -1, 50},
               {0.13f, 1, 0, 0, 115}};
  for (const auto& c : cases) {
    _acpSetBlink(c.timer, c.phase);
    EXPECT_EQ(acpGetAlpha(c.checkpoint, c.next), c.expected)
        << c.timer << " phase " << c.phase << " checkpoint " << c.checkpoint << " next " << c.next;
  }
}

// Over one period of 0.8 s the next checkpoint passes through both ends and
// never leaves 50..250.
TEST_F(Acp, AlphaOfTheNextCheckpointPulsesOverOnePeriod) {
  // The token sits on the root itself, so the walk has to count the root too; without a marker the
  // blink would stand still at 250.
  node("Level_ACP1", nullptr);
  ASSERT_EQ(_acpCollectMarkers(level), 1);
  _acpSetBlink(ACP_BLINK_HALF, 1);
  gmpElapsedTime = 0.05f;
  int low = 255, high = 0;
  // 16 steps of 0.05 s make one period of 0.8 s, and a step moves the alpha by 25. The bounds 55
  // and 245 leave room for rounding in the timer where it toggles.
  for (int32_t i = 0; i < 16; ++i) {
    send(GMP_TIMER);
    const int a = acpGetAlpha(0, 0);
    low = std::min(low, a), high = std::max(high, a);
  }
  EXPECT_LE(low, 55);
  EXPECT_GE(high, 245);
  EXPECT_GE(low, 50);
  EXPECT_LE(high, 250);
}

// ---- markers ---------------------------------------------------------------------

TEST_F(Acp, MarkerWalkReadsTokensOfVisibleObjects) {
  // Covers a lower-case token, a token without digits, two tokens in one name, a hidden object,
  // and objects one level deeper. A token's number minus 1 is the checkpoint.
  node("Level", nullptr);
  objINSTANCE* wall = node("wall_acp2_x", level);
  objINSTANCE* bare = node("ACP", level);
  objINSTANCE* twin = node("post_ACP3_Acp4", level);
  // Must yield no marker, although its token is well formed.
  node("hidden_ACP5", level, OBJ_HIDDEN);
  objINSTANCE* group = node("group", level);
  objINSTANCE* deep = node("deep_ACP7", group);
  objINSTANCE* letters = node("acpx", group);
  ASSERT_EQ(_acpCollectMarkers(level), 1);
  // The walk follows the tree's sibling rings; the tokens of one name come in order.
  std::multiset<std::pair<objINSTANCE*, int32_t>> found;
  for (int32_t i = 0; i < _acpGetMarkerCount(); ++i)
    found.insert({_acpGetMarker(i)->object, _acpGetMarker(i)->checkpoint});
  // Compared as a multiset, since the order between objects depends on how the tree links
  // siblings, and one object may stand for several checkpoints.
  const std::multiset<std::pair<objINSTANCE*, int32_t>> expected = {{wall, 1}, {bare, -1}, {twin, 2},
                                                                    {twin, 3}, {deep, 6},  {letters, -1}};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(_acpGetMarker(-1), nullptr);
  EXPECT_EQ(_acpGetMarker(_acpGetMarkerCount()), nullptr);
  // A piece without digits never matches a next checkpoint of the race.
  EXPECT_EQ(acpGetAlpha(-1, 0), 50);
}

TEST_F(Acp, NinthTokenIsIgnoredAndANewMapStartsAfresh) {
  node("Level", nullptr);
  std::string name = "cp";
  // One name with nine tokens, cp_ACP1 to _ACP9, one more than the list holds. The walk still
  // answers 1: a full list is no failure.
  for (int32_t i = 1; i <= 9; ++i) name += "_ACP" + std::to_string(i);
  node(name.c_str(), level);
  ASSERT_EQ(_acpCollectMarkers(level), 1);
  ASSERT_EQ(_acpGetMarkerCount(), ACP_MARKER_MAX);
  for (int32_t i = 0; i < ACP_MARKER_MAX; ++i) EXPECT_EQ(_acpGetMarker(i)->checkpoint, i) << i;
  // The markers now point at a destroyed object; the next walk must begin by clearing them.
  objDestroy(level);
  level = nullptr;
  node("Other", nullptr);
  ASSERT_EQ(_acpCollectMarkers(level), 1);
  EXPECT_EQ(_acpGetMarkerCount(), 0);
  // No level counts as a completed walk over nothing.
  EXPECT_EQ(_acpCollectMarkers(nullptr), 1);
}

// ---- the arrow ---------------------------------------------------------------------

TEST_F(Acp, DistanceFadeRisesBetweenMinAndMaxDistance) {
  // Linear between the two distances: 4 in 2..6 gives (4 - 2) / (6 - 2) = 0.5. Equal distances
  // must not divide by zero.
  const struct {
    float distance, minDist, maxDist, expected;
  } cases[] = {{1, 2, 6, 0},
               {2, 2, 6, 0},
               {4, 2, 6, 0.5f},
               {6, 2, 6, 1},
               {7, 2, 6, 1},
               // MinDist = MaxDist: invisible up to it, fully visible beyond it
               {2.9f, 3, 3, 0},
               {3, 3, 3, 0},
               {3.1f, 3, 3, 1}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(_acpDistanceFade(c.distance, c.minDist, c.maxDist), c.expected)
        << c.distance << " in " << c.minDist << ".." << c.maxDist;
}

// The frame is the whole part of time / delta, counted round in threes: 0.35 / 0.1 = 3.5 gives 3
// and so frame 0. A time of -0.05 rounds down to -1 and wraps to frame 2. A zero delta, or a
// quotient too large for a float, falls back to frame 0.
TEST_F(Acp, FrameChoiceCyclesThreeFramesAndTheStartLineUsesItsOwn) {
  const struct {
    float time, delta;
    int32_t next, frame, custom;
  } cases[] = {{0.0f, 0.1f, 0, 0, 1},   {0.15f, 0.1f, 2, 1, 0}, {0.25f, 0.1f, 1, 2, 0},  {0.35f, 0.1f, 0, 0, 1},
               {-0.05f, 0.1f, 3, 2, 0}, {5.0f, 0.0f, 2, 0, 0},  {1e30f, 1e-30f, 2, 0, 0}};
  for (const auto& c : cases) {
    // Starts at -1, so the function has to write both the 0 and the 1.
    int32_t custom = -1;
    EXPECT_EQ(_acpArrowFrame(c.time, c.delta, c.next, &custom), c.frame) << c.time << " / " << c.delta;
    EXPECT_EQ(custom, c.custom) << c.next;
  }
}

TEST_F(Acp, ArrowSquareFacesTheEyeAcrossTheHorizontalLine) {
  rendWVERTEX quad[4];
  // The eye is 2 higher than the centre, but the square stays upright: its height runs from 0.5 to
  // 1.5 about the centre's 1, and its depth stays at 10.
  ASSERT_EQ(_acpArrowQuad({0, 1, 10}, {0, 3, 0}, 0.5f, 120, quad), 1);
  // The side vector is (-1, 0, 0) for a look along +z.
  const float expected[4][5] = {
      {0.5f, 0.5f, 10, 0, 1}, {-0.5f, 0.5f, 10, 1, 1}, {-0.5f, 1.5f, 10, 1, 0}, {0.5f, 1.5f, 10, 0, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(quad[i].z, expected[i][2]) << i;
    EXPECT_EQ(quad[i].u, expected[i][3]) << i;
    EXPECT_EQ(quad[i].v, expected[i][4]) << i;
    // 120 is 0x78, the alpha in the top byte over white.
    EXPECT_EQ(quad[i].color, 0x78FFFFFFu) << i;
  }
  // Right above the centre there is no horizontal direction to face.
  EXPECT_EQ(_acpArrowQuad({2, 1, 3}, {2, 9, 3}, 0.5f, 120, quad), 0);
}

// ---- settings ------------------------------------------------------------------------

TEST_F(Acp, SettingsReadHundredthsAndKeepSafeValuesForMissingOrZeroKeys) {
  const acpSETTINGS defaults = *_acpGetSettings();
  // The frame choice divides by this value, so even the built-in one has to be above 0.
  EXPECT_GT(defaults.blinkDelta, 0.0f);
  _acpReadConfig();  // no section: nothing changes
  EXPECT_EQ(_acpGetSettings()->size, defaults.size);
  vekCfgAddSection(VEKCFG_SESSION, ACP_SECTION);
  // Hundredths: 40 becomes 0.4 and 150 becomes 1.5. The 0 for the blink delta must be refused, and
  // Shift and MaxDist are left out to show that their values stay.
  const std::pair<const char*, int32_t> keys[] = {
      {ACP_KEY_SIZE, 40}, {ACP_KEY_MIN_DIST, 150}, {ACP_KEY_BLINK_DELTA, 0}};
  for (const auto& [key, value] : keys) {
    vekCfgAddInt(VEKCFG_SESSION, ACP_SECTION, key);
    vekCfgSetInt(VEKCFG_SESSION, ACP_SECTION, key, value);
  }
  _acpReadConfig();
  const acpSETTINGS* s = _acpGetSettings();
  EXPECT_FLOAT_EQ(s->size, 0.4f);
  EXPECT_FLOAT_EQ(s->minDist, 1.5f);
  EXPECT_EQ(s->shift, defaults.shift);
  EXPECT_EQ(s->maxDist, defaults.maxDist);
  EXPECT_EQ(s->blinkDelta, defaults.blinkDelta);
  // Puts the module's tuning back for later tests; the checks above are EXPECTs, so a failed one
  // does not skip this.
  _acpSetSettings(defaults);
}

// ---- resources and channels ------------------------------------------------------------

TEST_F(Acp, ApplicationStartNeedsAllSixArrowTextures) {
  // Five of the six names, so the start has exactly one texture to miss.
  const char* names[] = {"cp_ar_2_f1", "cp_ar_2_f2", "cp_ar_2_f3", "cp_ar_3_f1", "cp_ar_3_f2"};
  for (const char* n : names) {
    txmCREATE create{n, 0, 0};
    ASSERT_NE(txmCreateTexture(&create), nullptr);
  }
  EXPECT_EQ(send(GMP_INIT_APP), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Can't load custom checkpoint arrow texture: cp_ar_3_f3"), std::string::npos);
  txmCREATE last{"cp_ar_3_f3", 0, 0};
  ASSERT_NE(txmCreateTexture(&last), nullptr);
  EXPECT_EQ(send(GMP_INIT_APP), 1);
  // Restarting the texture manager empties it. All six are missing now, yet one error is expected,
  // because the search stops at the first failure.
  txmTerm();
  ASSERT_EQ(txmInit(nullptr, 16), 1);
  errors.clear();
  EXPECT_EQ(send(GMP_INIT_APP), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Can't load common checkpoint arrow texture: cp_ar_2_f1"), std::string::npos);
}

TEST_F(Acp, CheckpointChannelOfFourStatesLogsAndStillPlaysThem) {
  channel(ACP_CHANNEL_CHECKPOINT, 4);
  send(GMP_INIT_APP);  // no textures: fails, but the channel nodes are found first
  // Drops the texture error of the failed start, so that the count below covers GMP_INIT alone.
  errors.clear();
  EXPECT_EQ(send(GMP_INIT), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("incorrect number of sounds in CP sound channel"), std::string::npos);
  snmCHANNEL* cp = _acpGetChannel(0);
  ASSERT_NE(cp, nullptr);
  // The database has no pre-start node, so that channel stays null, and the countdown further down
  // must still answer 1.
  EXPECT_EQ(_acpGetChannel(1), nullptr);
  // The message picks the state. The notice asks for state 4, which a channel of four sounds
  // lacks, so nothing is current afterwards.
  const struct {
    uint32_t message;
    int32_t state;
  } plays[] = {{GM_ACP_PASSED, 0}, {GM_ACP_MISSED, 1}, {GM_ACP_RESET, 3}, {GM_ACP_NOTICE, -1}};
  for (const auto& p : plays) {
    EXPECT_EQ(send(p.message), 1) << p.message;
    EXPECT_EQ(snmChannelGetCurrent(cp), p.state) << p.message;
  }
  EXPECT_EQ(acpStartCountdownSound(), 1);
  EXPECT_EQ(snmChannelGetCurrent(cp), ACP_SOUND_COUNTDOWN);
  // Ending closes the channel and clears the pointer, so cp must not be used from here on.
  EXPECT_EQ(send(GMP_TERM), 1);
  EXPECT_EQ(_acpGetChannel(0), nullptr);
}

TEST_F(Acp, CountdownPlaysThePrestartSoundInRacesOfTheChampionshipAndSingleRace) {
  channel(ACP_CHANNEL_CHECKPOINT, ACP_CHECKPOINT_STATES);
  channel(ACP_CHANNEL_PRESTART, 1);
  send(GMP_INIT_APP);
  errors.clear();
  send(GMP_INIT);
  EXPECT_TRUE(errors.empty());
  snmCHANNEL* prestart = _acpGetChannel(1);
  ASSERT_NE(prestart, nullptr);
  // The game mode is global, so it is restored after the loop.
  const int32_t saved = gmGetGameMode();
  for (int32_t mode = 0; mode < GM_MODE_COUNT; ++mode) {
    // Silences the sound left from the previous mode; otherwise a quiet mode would seem to play
    // it.
    snmChannelPlay(prestart, -1);
    gmSetGameMode(mode);
    EXPECT_EQ(acpStartCountdownSound(), 1);
    EXPECT_EQ(snmChannelGetCurrent(_acpGetChannel(0)), ACP_SOUND_COUNTDOWN);
    // The checkpoint channel takes the countdown state in all modes, the pre-start sound is heard
    // in these four.
    const bool heard = mode == 1 || mode == 4 || mode == 5 || mode == 6;
    EXPECT_EQ(snmChannelIsPlaying(prestart), heard ? 1 : 0) << mode;
  }
  gmSetGameMode(saved);
  // With all five sounds present the same notice finds its state 4.
  EXPECT_EQ(send(GM_ACP_NOTICE), 1);
  EXPECT_EQ(snmChannelGetCurrent(_acpGetChannel(0)), ACP_SOUND_WRONG_WAY);
}

// Without channels every sound message is taken silently.
TEST_F(Acp, MessageTableResults) {
  // Sent with parameter 0: drawing without a camera is accepted, while the arrow query without a
  // query to fill answers 0, as do messages the handler does not know.
  const struct {
    uint32_t message;
    int32_t result;
  } cases[] = {{GMP_CREATE, 1},          {GMP_DESTROY, 1},  {GMP_TIMER_CLASS, 1}, {GMP_TIMER, 1},
               {GMP_TERM_MAP, 1},        {GMP_INIT, 1},     {GMP_TERM, 1},        {GM_ACP_PASSED, 1},
               {GM_ACP_MISSED, 1},       {GM_ACP_RESET, 1}, {GM_ACP_NOTICE, 1},   {GMP_RENDER, 1},
               {GM_ACP_ARROW, 0},        {GMP_TERM_APP, 1}, {GMP_INIT_MAP, 1},    {601, 0},
               {GMP_FIRST_USER + 999, 0}};
  for (const auto& c : cases) EXPECT_EQ(send(c.message), c.result) << c.message;
}

// A player without a race entry: alpha 0, result 0; no arrow is drawn.
TEST_F(Acp, QueryOfAPlayerOutsideTheRaceAnswersZero) {
  node("Level_ACP1", nullptr);
  ASSERT_EQ(_acpCollectMarkers(level), 1);
  // Preset to 77 so that the 0 must come from the handler.
  acpARROW_QUERY query{0, 0, 77};
  EXPECT_EQ(send(GM_ACP_ARROW, GM_ACP_ARROW.param(&query)), 0);
  EXPECT_EQ(query.alpha, 0);
  gmCAMERA view{};
  // A marker colour of its own, to show that drawing for a player outside the race leaves the
  // level object untinted.
  level->color = 0x12345678u;
  EXPECT_EQ(send(GMP_RENDER, GMP_RENDER.param(&view)), 1);
  EXPECT_EQ(level->color, 0x12345678u);
}

}  // namespace
