// The music player 'GSMP' on the fake media player, created as the start-up
// creates it, on a clock of the test's: "TrackMP" lines through the command
// addresses, the style play lists and their rounds, the race track's end
// actions from SNDTrack, the volume rule, the pause messages, music off, the
// dummy of SNDMP_Init 0, a track that ends at once given up and tried again
// later; the end actions again on the FFmpeg player, and files without
// sound that never make it reopen them in a loop.
#include "game/sound/gm_music.h"
#include "game/gm_local.h"
#include "game/sound/gm_sound_testface.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "platform/media/media.h"
#include "platform/win/winclock.h"
#include "platform/win/winpath.h"
#include "testing/framework.h"
#include "testing/mdforward.h"
#include "testing/mediabytes.h"
#include "testing/scratch.h"
#include "testing/tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;

constexpr int64_t TRACK_MS = 10000;
const char* const kFiles[] = {"a.ogg", "b.ogg", "c.ogg"};

mdFakeSetup g_setup;
int32_t g_made = 0;
mdPlayer* makeFake() {
  ++g_made;
  return mdCreateFakePlayer(g_setup);
}

// The test's clock (winTimeMs), moved by hand.
std::atomic<uint64_t> g_nowNs{uint64_t(1000) * 1000000};
uint64_t testNow() { return g_nowNs; }
void advanceMs(uint32_t ms) { g_nowNs += uint64_t(ms) * 1000000; }

class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fw.start(Bringup{nullptr, Parts::kAll, Channels::kErrors | Channels::kWarnings}));
    ASSERT_EQ(gmsSoundRegisterDefaults(), 1);
    // The settings tree's key the menus choose the style with.
    const gmcDEFAULT style{"Sound", "Snd_Style", -1};
    ASSERT_EQ(gmcRegisterDefaults(&style, 1), 1);
    ASSERT_EQ(gmPathInit(), 1);
    folder = drovak::testing::scratchDir("music");
    g_setup = mdFakeSetup{};
    for (const char* f : kFiles) {
      drovak::testing::writeText(folder + "/" + f, "music");
      g_setup.media.push_back({path(f), TRACK_MS, false});
    }
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_TRACK, folder.c_str(), 0, 0), 1);
    g_made = 0;
    _gmsMPSetPlayerFactory(makeFake);
    vekCfgSetInt(VEKCFG_APP, "Sound", "Snd_Style", 0);
    winSetTimeSource(testNow);
  }
  void TearDown() override {
    if (gmpFindAddress(GM_ADR_MUSIC, 0)) gmpDestroyAddress(GM_ADR_MUSIC, 0);
    _gmsMPSetPlayerFactory(nullptr);
    winSetTimeSource(nullptr);
    gmPathTerm();
  }
  std::string path(const char* file) { return winResolvePath((folder + "/" + file).c_str()); }
  void create() {
    ASSERT_TRUE(gmpCreateAddress(GM_ADR_MUSIC, 0, GMPA_SYSTEM, gmsMPProc, 0, 80));
    _gmsMPSeed(7);
  }
  // A console line through the command addresses: 0 when one took it.
  int command(const std::string& line) {
    return gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, line.c_str(), GMPB_STOP);
  }
  // Tracks a and b of style 0, c of style 1.
  void addTracks() {
    ASSERT_EQ(command("TrackMP map a.ogg cycle 0"), 0);
    ASSERT_EQ(command("TrackMP map b.ogg cycle 0"), 0);
    ASSERT_EQ(command("TrackMP map c.ogg cycle 1"), 0);
    ASSERT_EQ(_gmsMPTrackCount(), 3);
  }
  int32_t send(uint32_t message, vekPtrInt param = 0) {
    return gmpSendTo(GM_ADR_MUSIC, 0, message, param, nullptr);
  }
  int32_t pause(int32_t on, int32_t kind) {
    gmPAUSE p{on, kind};
    return send(GM_PAUSE.number, reinterpret_cast<vekPtrInt>(&p));
  }
  // A completion of the playing track once it played (by default as long
  // as a track lasts), handled by the monitor.
  void complete(uint32_t playedMs = uint32_t(TRACK_MS)) {
    advanceMs(playedMs);
    mdFakeComplete(_gmsMPPlayer(), MD_OK);
    ASSERT_EQ(_gmsMPWaitIdle(10000), 1);
  }
  const mdFakeState& fake() { return *mdFakeStateOf(_gmsMPPlayer()); }
  // The race's track as the game sets it up: the map's selection, the HUD's
  // mode 1 not running, the pause of the HUD ended.
  void startRace(const char* sndTrack) {
    vekCfgSetString(VEKCFG_APP, nullptr, "SNDTrack", sndTrack);
    ASSERT_EQ(send(GMP_INIT_MAP.number), 1);
    ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_TRACK, 0, 0), 1);
    ASSERT_EQ(pause(0, GM_PAUSE_HUD), 1);
    ASSERT_EQ(fake().state, MD_STATE_RUNNING);
  }

  Framework fw;
  std::string folder;
};

TEST_F(Music, TrackMPLines) {
  create();
  struct Case {
    const char* line;
    bool taken;         // the broadcast answered 0
    int32_t added;      // tracks after the line
    const char* error;  // or a warning when warn
    bool warn;
  };
  const Case cases[] = {
      {"TrackMP map a.ogg stop 0", true, 1, nullptr, false},
      {"trackmp MAP \"b.ogg\" cycle 1", true, 2, nullptr, false},
      {"TrackMP map a.ogg stop", true, 2, "Missing parameters", false},
      {"TrackMP disc a.ogg stop 0", true, 2, "Undefined parameter: disc", false},
      {"TrackMP map none.ogg stop 0", true, 2, "Can't find: none.ogg", false},
      {"TrackMP menu a.ogg loop 0", true, 2, "Undefined parameter: loop", true},
      {"TrackMP menu none.ogg stop 0", true, 2, "Can't find: none.ogg", false},
      {"TrackMPX map a.ogg stop 0", false, 2, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fw.reports.clear();
    EXPECT_EQ(command(c.line) == 0, c.taken);
    EXPECT_EQ(_gmsMPTrackCount(), c.added);
    if (!c.error) {
      EXPECT_TRUE(fw.reports.errors.empty() && fw.reports.warnings.empty());
    } else if (c.warn) {
      EXPECT_TRUE(fw.reports.warning(c.error));
    } else {
      EXPECT_TRUE(fw.reports.error(c.error));
    }
  }
  EXPECT_EQ(std::string(_gmsMPTrackPath(1)), path("b.ogg"));
}

TEST_F(Music, TheThirtySecondTrackIsRefused) {
  create();
  for (int i = 0; i < GMS_MP_TRACKS; ++i) ASSERT_EQ(command("TrackMP map a.ogg stop 0"), 0);
  EXPECT_TRUE(fw.reports.errors.empty());
  EXPECT_EQ(command("TrackMP map a.ogg stop 0"), 0);
  EXPECT_TRUE(fw.reports.error("Can't find: a.ogg"));
  EXPECT_EQ(_gmsMPTrackCount(), GMS_MP_TRACKS);
}

// Two tracks of style 0 and one of style 1: each style-0 track once per
// round of two, the style-1 track never.
TEST_F(Music, StylePlayListPlaysEachTrackOnceARound) {
  create();
  addTracks();
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 0), 1);
  std::vector<std::string> played{_gmsMPLoadedPath()};
  for (int i = 0; i < 7; ++i) {
    complete();
    played.push_back(_gmsMPLoadedPath());
    EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  }
  for (size_t round = 0; round < played.size(); round += 2) {
    const std::set<std::string> two{played[round], played[round + 1]};
    EXPECT_EQ(two, (std::set<std::string>{path("a.ogg"), path("b.ogg")})) << "round " << round / 2;
  }
  int32_t style = -5;
  EXPECT_EQ(vekCfgGetInt(VEKCFG_APP, "Sound", "Snd_Style", &style), 1);
  EXPECT_EQ(style, 0);
}

TEST_F(Music, AStyleWithoutTracksPlaysTheFirstEntry) {
  create();
  addTracks();
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 5), 1);
  EXPECT_EQ(std::string(_gmsMPLoadedPath()), path("a.ogg"));
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
}

// The race's end action comes from SNDTrack, compared with case.
TEST_F(Music, SndTrackChoosesTheRaceEndAction) {
  struct Case {
    const char* sndTrack;
    bool nextTrack;  // another file loaded and running
    mdState state;   // after the completion
    bool rewound;    // position set back to 0 on the same file
  };
  const Case cases[] = {
      {"Random", true, MD_STATE_RUNNING, false},   {"random", true, MD_STATE_RUNNING, false},
      {"", true, MD_STATE_RUNNING, false},         {"Random1", false, MD_STATE_RUNNING, true},
      {"Random2", false, MD_STATE_STOPPED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sndTrack);
    create();
    ASSERT_EQ(command("TrackMP map a.ogg cycle 0"), 0);
    ASSERT_EQ(command("TrackMP map b.ogg cycle 0"), 0);
    startRace(c.sndTrack);
    const std::string first = _gmsMPLoadedPath();
    mdFakeAdvance(_gmsMPPlayer(), 2500);
    mdFakeLog(_gmsMPPlayer())->clear();
    complete();
    EXPECT_EQ(std::string(_gmsMPLoadedPath()) != first, c.nextTrack);
    EXPECT_EQ(fake().state, c.state);
    const std::vector<std::string>& log = *mdFakeLog(_gmsMPPlayer());
    EXPECT_EQ(std::count(log.begin(), log.end(), "SetPosition 0") > 0 && !c.nextTrack, c.rewound);
    ASSERT_EQ(send(GMP_TERM_MAP.number), 1);
    EXPECT_EQ(fake().state, MD_STATE_STOPPED);
    char track[16] = "x";
    vekCfgGetString(VEKCFG_APP, nullptr, "SNDTrack", track, sizeof track);
    EXPECT_STREQ(track, "");
    gmpDestroyAddress(GM_ADR_MUSIC, 0);
  }
}

// SoundBkVolume - 100, x 40 hundredths of dB, silent at -3999 and below;
// the menus 20 steps lower outside a map.
TEST_F(Music, VolumeRule) {
  struct Case {
    int32_t bkVolume;
    bool menus;
    int32_t sent;
  };
  const Case cases[] = {{100, false, 0},   {50, false, -2000}, {0, false, MD_VOLUME_MIN}, {1, false, -3960},
                        {100, true, -800}, {21, true, -3960},  {20, true, MD_VOLUME_MIN}};
  create();
  addTracks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bkVolume);
    ASSERT_EQ(gmsMPSetMode(c.menus ? GMS_MP_MODE_STYLE : GMS_MP_MODE_TRACK, 0, c.menus ? 0 : 1), 1);
    vekCfgSetInt(VEKCFG_APP, "Sound", "SoundBkVolume", c.bkVolume);
    ASSERT_EQ(gmsMPApplySettings(), 1);
    EXPECT_EQ(fake().volume, c.sent);
  }
}

TEST_F(Music, SelectRefusesAnIndexPastTheList) {
  create();
  addTracks();
  EXPECT_EQ(gmsMPSelect(3, -1, -1, GMS_MP_END_STOP, 0), 0);
  EXPECT_EQ(gmsMPSelect(-2, -1, -1, GMS_MP_END_STOP, 0), 0);
  EXPECT_EQ(gmsMPSelect(2, 1000, 5000, GMS_MP_END_STOP, 0), 1);
  EXPECT_EQ(std::string(_gmsMPCurrentPath()), path("c.ogg"));
  // With end action 3 any index up to 31 picks a track of the style.
  EXPECT_EQ(gmsMPSelect(20, -1, -1, GMS_MP_END_NEXT, 1), 1);
  EXPECT_EQ(std::string(_gmsMPCurrentPath()), path("c.ogg"));
  // The chosen positions go to the player.
  ASSERT_EQ(gmsMPSelect(2, 1000, 5000, GMS_MP_END_STOP, 0), 1);
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_TRACK, 1, 0), 1);
  EXPECT_EQ(fake().positionMs, 1000);
  EXPECT_EQ(fake().stopMs, 5000);
}

TEST_F(Music, PauseMessagesAndMusicOff) {
  create();
  addTracks();
  startRace("Random");
  ASSERT_EQ(pause(1, GM_PAUSE_KEY), 1);
  EXPECT_EQ(fake().state, MD_STATE_PAUSED);
  EXPECT_EQ(_gmsMPFlags() & GMS_MP_PAUSED, GMS_MP_PAUSED);
  ASSERT_EQ(pause(0, GM_PAUSE_HUD), 1);
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  // Another source rebuilds the race track and runs it.
  ASSERT_EQ(pause(1, GM_PAUSE_OVERLAY), 1);
  mdFakeLog(_gmsMPPlayer())->clear();
  ASSERT_EQ(pause(0, GM_PAUSE_OVERLAY), 1);
  const std::vector<std::string>& log = *mdFakeLog(_gmsMPPlayer());
  EXPECT_NE(std::find(log.begin(), log.end(), "Open " + std::string(_gmsMPLoadedPath())), log.end());
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  // Music off: stopped, never run again, completions ignored.
  vekCfgSetInt(VEKCFG_APP, "Sound", "Use_BkSound", 0);
  ASSERT_EQ(gmsMPApplySettings(), 1);
  EXPECT_EQ(fake().state, MD_STATE_STOPPED);
  ASSERT_EQ(pause(0, GM_PAUSE_HUD), 1);
  EXPECT_EQ(gmsMPRun(), 0);
  const std::string loaded = _gmsMPLoadedPath();
  complete();
  EXPECT_EQ(std::string(_gmsMPLoadedPath()), loaded);
  EXPECT_EQ(fake().state, MD_STATE_STOPPED);
  vekCfgSetInt(VEKCFG_APP, "Sound", "Use_BkSound", 1);
  ASSERT_EQ(gmsMPApplySettings(), 1);
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
}

// The menus' play list remembers where the race track was; back in mode 1
// it goes on from there.
TEST_F(Music, TheRaceTrackResumesAfterTheMenus) {
  create();
  addTracks();
  ASSERT_EQ(gmsMPSelect(0, -1, -1, GMS_MP_END_STOP, 0), 1);
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_TRACK, 1, 0), 1);
  mdFakeAdvance(_gmsMPPlayer(), 1500);
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 1), 1);
  EXPECT_EQ(std::string(_gmsMPLoadedPath()), path("c.ogg"));
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_TRACK, 1, 1), 1);
  EXPECT_EQ(std::string(_gmsMPLoadedPath()), path("a.ogg"));
  EXPECT_EQ(fake().positionMs, 1500);
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
}

TEST_F(Music, SndmpInitZeroIsADummyThatAnswersEveryCall) {
  vekCfgSetInt(VEKCFG_APP, nullptr, "SNDMP_Init", 0);
  create();
  EXPECT_EQ(command("TrackMP map a.ogg stop 0"), 0);
  EXPECT_TRUE(fw.reports.errors.empty());
  EXPECT_EQ(_gmsMPTrackCount(), 0);
  EXPECT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 0), 1);
  EXPECT_EQ(gmsMPSelect(-1, -1, -1, GMS_MP_END_NEXT, 0), 1);
  EXPECT_EQ(gmsMPRun(), 1);
  EXPECT_EQ(_gmsMPFlags() & GMS_MP_RUNNING, GMS_MP_RUNNING);
  EXPECT_EQ(gmsMPPause(), 1);
  EXPECT_EQ(_gmsMPFlags() & (GMS_MP_RUNNING | GMS_MP_PAUSED), GMS_MP_PAUSED);
  EXPECT_EQ(gmsMPSetVolume(-100), 1);
  EXPECT_EQ(pause(0, GM_PAUSE_HUD), 1);
  EXPECT_EQ(send(GMP_INIT_MAP.number), 1);
  EXPECT_EQ(g_made, 0);
  EXPECT_EQ(_gmsMPPlayer(), nullptr);
}

// The log's lines while it lives.
struct LogLines {
  static std::vector<std::string>& lines() {
    static std::vector<std::string> kept;
    return kept;
  }
  static int take(uint32_t, const char* text) {
    if (text) lines().push_back(text);
    return 1;
  }
  LogLines() : level(vekGetLogLevel()), old(vekSetLogCB(take)) {
    lines().clear();
    vekSetLogLevel(3);
  }
  ~LogLines() {
    vekSetLogCB(old);
    vekSetLogLevel(level);
  }
  size_t count(const std::string& text) const {
    return size_t(std::count_if(lines().begin(), lines().end(),
                                [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  uint32_t level;
  vekLOGCB old;
};

// A track of the menus' list that ends at once is given up: nothing is
// opened until GMS_MP_RETRY_MS have passed, then the list goes on; the log
// says so once in a row of such ends, and again after a track played.
TEST_F(Music, ATrackThatEndsAtOnceIsTriedAgainLater) {
  LogLines log;
  create();
  addTracks();
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 0), 1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    mdFakeLog(_gmsMPPlayer())->clear();
    complete(GMS_MP_QUICK_END_MS - 1);
    EXPECT_EQ(fake().state, MD_STATE_STOPPED);
    EXPECT_EQ(_gmsMPFlags() & GMS_MP_RUNNING, 0);
    advanceMs(GMS_MP_RETRY_MS - 1);
    ASSERT_EQ(_gmsMPPoke(10000), 1);
    const std::vector<std::string>& calls = *mdFakeLog(_gmsMPPlayer());
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Open ", 0) == 0; }),
        0);
    advanceMs(1);
    ASSERT_EQ(_gmsMPPoke(10000), 1);
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Open ", 0) == 0; }),
        1);
    EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  }
  EXPECT_EQ(log.count("trying again"), 1u);
  // A track that plays through goes on to the next at once, as before.
  const std::string playing = _gmsMPLoadedPath();
  complete(GMS_MP_QUICK_END_MS);
  EXPECT_NE(_gmsMPLoadedPath(), playing);
  EXPECT_EQ(fake().state, MD_STATE_RUNNING);
  complete(0);
  EXPECT_EQ(fake().state, MD_STATE_STOPPED);
  EXPECT_EQ(log.count("trying again"), 2u);
  // Music off, or a new choice of the menus, drops the try.
  vekCfgSetInt(VEKCFG_APP, "Sound", "Use_BkSound", 0);
  ASSERT_EQ(gmsMPApplySettings(), 1);
  mdFakeLog(_gmsMPPlayer())->clear();
  advanceMs(GMS_MP_RETRY_MS);
  ASSERT_EQ(_gmsMPPoke(10000), 1);
  EXPECT_TRUE(mdFakeLog(_gmsMPPlayer())->empty());
}

}  // namespace

namespace {

// Players whose opens are counted: the FFmpeg player in the wall clock
// (no sound device), sound decoded and dropped.
std::atomic<int32_t> g_opens{0};

class CountingPlayer final : public drovak::testing::ForwardPlayer {
 public:
  using ForwardPlayer::ForwardPlayer;
  mdResult Open(const char* path) override {
    ++g_opens;
    return ForwardPlayer::Open(path);
  }
  mdResult OpenMemory(const uint8_t* data, size_t size) override {
    ++g_opens;
    return ForwardPlayer::OpenMemory(data, size);
  }
};

mdPlayer* makeReal() {
  mdPlayerSetup setup;
  setup.audioOut = false;
  return new CountingPlayer(mdCreatePlayer(setup));
}

// Waits for a condition the monitor brings about.
template <typename F>
bool eventually(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Two FLAC chords of 1.5 s on the FFmpeg player and the real clock: in the
// menus each end plays the other track; the race track of "Random2" stops
// at its end.
TEST_F(Music, EndActionsOnTheRealPlayer) {
  winSetTimeSource(nullptr);
  const std::vector<int16_t> chord = drovak::testing::chordSamples({262, 330, 392}, 22050, 22050 * 3 / 2, 2, 6000);
  mdPcm pcm;
  pcm.samples = chord.data();
  pcm.frames = chord.size() / 2;
  pcm.channels = 2;
  pcm.rate = 22050;
  for (const char* name : {"a.flac", "b.flac"})
    ASSERT_EQ(mdEncodeAudio((folder + "/" + name).c_str(), MD_AUDIO_FLAC, pcm, nullptr), MD_OK);
  _gmsMPSetPlayerFactory(makeReal);
  create();
  ASSERT_EQ(command("TrackMP map a.flac cycle 0"), 0);
  ASSERT_EQ(command("TrackMP map b.flac cycle 0"), 0);
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 0), 1);
  const std::string first = _gmsMPLoadedPath();
  EXPECT_TRUE(eventually([&] { return _gmsMPLoadedPath() != first; }));

  vekCfgSetString(VEKCFG_APP, nullptr, "SNDTrack", "Random2");
  ASSERT_EQ(send(GMP_INIT_MAP.number), 1);
  ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_TRACK, 0, 0), 1);
  ASSERT_EQ(pause(0, GM_PAUSE_HUD), 1);
  EXPECT_TRUE(eventually([] { return (_gmsMPFlags() & GMS_MP_STOPPED) != 0; }));
  EXPECT_EQ(_gmsMPPlayer()->GetState(), MD_STATE_STOPPED);
}

// The menus' only track is a file without sound (a FLAC header and no
// frames) or no music at all: it is opened once, given up, and opened again
// once every GMS_MP_RETRY_MS of the clock, never in a loop; the log says so
// once.
TEST_F(Music, AnEmptyTrackIsNeverReopenedInALoop) {
  const std::vector<uint8_t> headerOnly = drovak::testing::flacWithoutSound(22050, 1000);
  ASSERT_FALSE(headerOnly.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"a FLAC header without sound", headerOnly},
      {"no music at all", std::vector<uint8_t>(4096, 0x5A)},
  };
  _gmsMPSetPlayerFactory(makeReal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drovak::testing::writeText(folder + "/empty.flac", std::string(c.bytes.begin(), c.bytes.end()));
    LogLines log;
    g_opens = 0;
    create();
    ASSERT_EQ(command("TrackMP map empty.flac cycle 0"), 0);
    ASSERT_EQ(gmsMPSetMode(GMS_MP_MODE_STYLE, 1, 0), 1);
    // Real time passes, the clock stands: a track that ended is not
    // opened again.
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(_gmsMPPoke(10000), 1);
    }
    EXPECT_EQ(g_opens, 1);
    // 30 s of the clock, a second at a time, each try seen to its end.
    constexpr uint32_t kSeconds = 30;
    for (uint32_t second = 0; second < kSeconds; ++second) {
      advanceMs(1000);
      ASSERT_EQ(_gmsMPPoke(10000), 1);
      ASSERT_TRUE(eventually([] { return (_gmsMPFlags() & GMS_MP_RUNNING) == 0; }));
      ASSERT_EQ(_gmsMPWaitIdle(10000), 1);
    }
    EXPECT_EQ(g_opens, int32_t(1 + kSeconds * 1000 / GMS_MP_RETRY_MS));
    EXPECT_EQ(log.count("trying again"), 1u);
    gmpDestroyAddress(GM_ADR_MUSIC, 0);
  }
}

}  // namespace
