// The whole start-up as a player starts the game: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), no developer mode, the
// demo data with its command file's "TrackMP" lines, and OpenAL's loopback
// device as the sound card: the main loop's hook pulls the mix after each
// pass, as much as the wall clock says but at most kCardStepMs, so the
// clips' clocks (the sound heard) move in small steps between two looks
// however slow a frame is. The intro plays the demo clip's two parts: the
// centre of the intro's own frames is probed where the clip's time lies
// inside a quarter (one flat colour each 500 ms): part 1 (0 to 1 s) shows
// the first and second colours and ends at its stop by itself, part 2 (from
// 1 s) shows the third, and Esc then skips the rest, so the fourth never
// shows. The game runs full screen (the settings' default), so the window
// covers the display from the intro's first picture to the menus: at each
// picture the intro draws (its player is asked for the picture due) and at
// each pass of the main loop, a small window would show the picture in a
// corner of the screen. Then the menus come up over the profile the first start names,
// with the menu music: the player runs the style-0 track in the style play
// list (the settings name style 0; unset, the first style is 0 or 1 at
// random), and the mix the card heard holds its chord.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "game/gm.h"
#include "game/gm_local.h"
#include "game/player/gm_player.h"
#include "game/sound/gm_intro.h"
#include "game/sound/gm_music.h"
#include "game/sound/gm_sound_testface.h"
#include "game/start/gm_start_testface.h"
#include "platform/gfx8/gfx8.h"
#include "platform/media/media.h"
#include "platform/sound8/sound8.h"
#include "platform/win/winclock.h"
#include "platform/win/winwindow.h"
#include "services/sound/snd8.h"
#include "testing/gamerig.h"
#include "testing/mdforward.h"
#include "testing/tones.h"
#include "tools/mkdata/demodata_media.h"

namespace {

// ---- the scenario -----------------------------------------------------------

constexpr uint32_t kQuarterMs = DEMO_INTRO_MS / 4;  // one colour each
// A probe counts where the clip's time lies this far inside a quarter. The
// clock stands still between two pulls of the card, and the probe looks
// before the pull: the picture on screen is the one due at the time read
// (the clip's pictures, 10 a second, each lie within one quarter); the
// margin is for the codec's rounding of picture times.
constexpr uint32_t kInsideMs = 50;
constexpr uint32_t kGiveUpMs = 120000;  // should the intro or the menu never come
// The mix looked at: this long after the music runs, over this long.
constexpr uint32_t kListenAfterMs = 1500;
constexpr uint32_t kListenMs = 500;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kCardStepMs = 40;

// A colour of the clip within Theora's rounding of flat colours.
bool near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d < -48 || d > 48) return false;
  }
  return true;
}

// The index of the clip's colour the pixel shows, -1 for none.
int colourIndex(uint32_t pixel) {
  for (size_t i = 0; i < std::size(kDemoIntroColours); ++i)
    if (near(pixel, kDemoIntroColours[i])) return int(i);
  return -1;
}

// ---- the sound card ---------------------------------------------------------

// Pulls the loopback device's mix on the main thread and keeps the last
// kListenMs of it (left channel) and the time heard in all.
class SoundCard {
 public:
  explicit SoundCard(sd8System* system) : system_(system) {}
  void pull() {
    const uint32_t now = winTimeMs();
    const uint32_t ms = started_ ? std::min(now - lastMs_, kCardStepMs) : 0;
    started_ = true;
    lastMs_ = now;
    const uint32_t frames = kRate * ms / 1000;
    if (!frames) return;
    step_.resize(size_t(frames) * 2);
    if (sd8LoopbackRender(system_, step_.data(), frames) != SD8_OK) return;
    heardMs_ += ms;
    for (uint32_t i = 0; i < frames; ++i) heard_.push_back(step_[2 * i]);
    const size_t keep = size_t(kRate) * kListenMs / 1000;
    if (heard_.size() > keep) heard_.erase(heard_.begin(), heard_.end() - std::ptrdiff_t(keep));
  }
  uint64_t heardMs() const { return heardMs_; }
  const std::vector<float>& last() const { return heard_; }

 private:
  sd8System* system_;
  bool started_ = false;
  uint32_t lastMs_ = 0;
  uint64_t heardMs_ = 0;
  std::vector<float> step_, heard_;
};

// ---- the window ---------------------------------------------------------------

// Whether the main window covers its display as the game last placed it;
// a hidden window shows nothing and counts as covering.
bool coversDisplay() {
  if (!winIsWindowVisible(_gmMainWindow)) return true;
  int32_t full = 0;
  return winGetPlacement(_gmMainWindow, nullptr, nullptr, nullptr, nullptr, &full) && full;
}

// The FFmpeg player, which looks at the window each time the intro's video
// window asks it for the picture to draw.
class LookingPlayer final : public drovak::testing::ForwardPlayer {
 public:
  using ForwardPlayer::ForwardPlayer;
  static int32_t pictures, uncovered;  // pictures asked for; of those, with the display uncovered

  mdResult GetVideoFrame(mdVideoFrame* out) override {
    const mdResult r = ForwardPlayer::GetVideoFrame(out);
    if (r == MD_OK) {
      ++pictures;
      if (!coversDisplay()) ++uncovered;
    }
    return r;
  }
};
int32_t LookingPlayer::pictures = 0, LookingPlayer::uncovered = 0;

mdPlayer* lookingPlayer() {
  mdPlayer* inner = mdCreatePlayer(mdPlayerSetup{});
  return inner ? new LookingPlayer(inner) : nullptr;
}

// ---- what the run saw -------------------------------------------------------

struct Probe {
  int32_t part;
  int64_t ms;  // the clip's time
  int expected, seen;
};

struct Seen {
  SoundCard* card = nullptr;
  uint32_t startMs = 0;
  std::vector<Probe> probes;
  bool styleSet = false;
  bool introSeen = false, introOver = false;
  int32_t passesUncovered = 0;  // passes from the intro to the menus with the display uncovered
  bool escPushed = false;
  int64_t lastPart2Ms = -1;   // the clip's time last read in part 2
  uint64_t musicSinceMs = 0;  // the time heard when the music ran
  bool musicRuns = false;
  bool menuShown = false;
  int32_t mode = 0, flags = 0;
  std::string track;
  std::vector<float> heard;
  bool done = false, gaveUp = false;
};
Seen g_seen;

void pushKey(int32_t kind) {
  winEVENT e;
  e.kind = kind;
  e.key = winKeycodeFromName("Escape");
  winPushEvent(e);
}

// The intro playing a part: the centre of its frame against the quarter due.
void probeIntro(Seen& s) {
  mdPlayer* player = _gmIntroPlayer();
  gfx8Device* device = _gmIntroDevice();
  if (!player || !device || _gmIntroState() != 3) return;
  s.introSeen = true;
  int64_t ms = 0;
  if (player->GetPosition(&ms) != MD_OK) return;
  const int32_t part = _gmIntroPart();
  if (part == 1) s.lastPart2Ms = ms;
  const int64_t within = ms % kQuarterMs;
  if (within < kInsideMs || within > kQuarterMs - kInsideMs) return;
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  if (device->ReadDisplayedFrame(&pixels, &width, &height) != GFX8_OK || !width || !height) return;
  const Probe p{part, ms, int(ms / kQuarterMs), colourIndex(pixels[size_t(height / 2) * width + width / 2])};
  s.probes.push_back(p);
  // Part 2's first colour seen: Esc skips the rest.
  if (part == 1 && p.seen == 2 && !s.escPushed) {
    pushKey(WIN_EVENT_KEY_DOWN);
    pushKey(WIN_EVENT_KEY_UP);
    s.escPushed = true;
  }
}

// The menu frame on top with the profile the first start names selected (no
// profiles screen asked for one).
bool menuShown() {
  gmpDIALOG* d = gmpGetTopDialog();
  return d && d->self && d->self->proc == gmUI().menuFrameProc && gmPlayerGetCurrent();
}

void end(Seen& s) {
  s.done = true;
  drovak::testing::closeGame();
}

void look(Seen& s) {
  if (winTimeMs() - s.startMs > kGiveUpMs) {
    s.gaveUp = true;
    end(s);
    return;
  }
  if (_gmIntroState() > 1 && !s.menuShown && !coversDisplay()) ++s.passesUncovered;
  if (!s.introOver) {
    // The settings are read by now; the menus' music starts at the end.
    if (!s.styleSet && _gmIntroState() > 0) {
      vekCfgSetInt(VEKCFG_APP, "Sound", "Snd_Style", kDemoMusic[0].style);
      s.styleSet = true;
    }
    probeIntro(s);
    if (s.introSeen && !gmIntroIsActive()) s.introOver = true;
    return;
  }
  if (drovak::testing::gameBusy() || !menuShown()) return;
  if (!(_gmsMPFlags() & GMS_MP_RUNNING)) return;
  if (!s.musicRuns) s.musicSinceMs = s.card->heardMs();
  s.musicRuns = true;
  if (s.card->heardMs() - s.musicSinceMs < kListenAfterMs) return;
  s.menuShown = true;
  s.mode = _gmsMPMode();
  s.flags = _gmsMPFlags();
  s.track = _gmsMPLoadedPath();
  s.heard = s.card->last();
  end(s);
}

void pass(uint32_t) {
  Seen& s = g_seen;
  if (s.done) return;
  look(s);
  // The card plays once the game has opened its device (before the intro).
  if (!s.done && snd8IsOpen()) s.card->pull();
}

}  // namespace

TEST(StartupGame, TheIntroPlaysBothPartsEscSkipsAndTheMenuPlaysItsMusic) {
  sd8System* loopback = sd8CreateLoopbackSystem(kRate);
  ASSERT_NE(loopback, nullptr);
  ASSERT_EQ(snd8UseSystem(loopback), 1);
  SoundCard card(loopback);
  g_seen = Seen{};
  g_seen.card = &card;
  g_seen.startMs = winTimeMs();
  drovak::testing::GameRigOptions options;
  options.scratch = "startupgame";
  options.developer = false;
  _gmSetLoopHook(pass);
  LookingPlayer::pictures = LookingPlayer::uncovered = 0;
  _gmIntroSetPlayerFactory(lookingPlayer);
  const drovak::testing::GameRun run = drovak::testing::runGame(options, {});
  _gmIntroSetPlayerFactory(nullptr);
  _gmSetLoopHook(nullptr);
  snd8UseSystem(nullptr);
  loopback->Release();
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_FALSE(s.gaveUp) << run.log;
  EXPECT_NE(run.log.find("Intro: " DEMO_INTRO_VIDEO ", 2 parts"), std::string::npos) << run.log;

  // Each quarter probed showed its own colour; part 1 covers the first two
  // quarters, part 2 starts in the third.
  int shown[2][4] = {};
  std::string trace = "probes (part@ms:colour):";
  for (const Probe& p : s.probes) {
    SCOPED_TRACE("part " + std::to_string(p.part + 1) + " at " + std::to_string(p.ms) + " ms");
    EXPECT_EQ(p.seen, p.expected);
    trace += " " + std::to_string(p.part + 1) + "@" + std::to_string(p.ms) + ":" + std::to_string(p.seen);
    if (p.part >= 0 && p.part < 2 && p.seen >= 0) ++shown[p.part][p.seen];
  }
  SCOPED_TRACE(trace);
  RecordProperty("probes", trace);
  EXPECT_GT(shown[0][0], 0);
  EXPECT_GT(shown[0][1], 0);
  EXPECT_GT(shown[1][2], 0);
  // Part 1 ended at its stop, with no key pressed; Esc ended part 2 before
  // its last quarter (the clip runs to 2 s).
  EXPECT_TRUE(s.escPushed);
  EXPECT_EQ(shown[1][3], 0);
  EXPECT_GE(s.lastPart2Ms, 1000);
  EXPECT_LT(s.lastPart2Ms, int64_t(3 * kQuarterMs));
  EXPECT_TRUE(s.introOver);
  // Full screen from the first picture to the menus.
  EXPECT_GT(LookingPlayer::pictures, 0);
  EXPECT_EQ(LookingPlayer::uncovered, 0) << "of " << LookingPlayer::pictures << " pictures";
  EXPECT_EQ(s.passesUncovered, 0);

  // The menu with the style play list of the style-0 track, running.
  ASSERT_TRUE(s.menuShown);
  EXPECT_EQ(s.mode, GMS_MP_MODE_STYLE);
  EXPECT_TRUE(s.flags & GMS_MP_RUNNING);
  const std::string menuTrack = kDemoMusic[0].file;
  ASSERT_EQ(kDemoMusic[0].style, 0);
  ASSERT_GE(s.track.size(), menuTrack.size());
  EXPECT_EQ(s.track.substr(s.track.size() - menuTrack.size()), menuTrack);
  // Its chord in the mix, each note at the menus' music volume: the
  // settings' SoundBkVolume 100 lowered by 20 in the menus, 40 hundredths of
  // a dB a step, so -8 dB. The other track's own note (A minor's 220 Hz) is
  // not heard.
  ASSERT_EQ(s.heard.size(), size_t(kRate) * kListenMs / 1000);
  const double note = DEMO_MUSIC_AMPLITUDE * std::pow(10.0, -8.0 / 20.0);
  const double other = drovak::testing::toneAmplitude(s.heard.data(), s.heard.size(), 1, kRate, 220.0);
  EXPECT_LT(other, note / 10);
  for (uint32_t hz : kDemoMusic[0].hz) {
    const double a = drovak::testing::toneAmplitude(s.heard.data(), s.heard.size(), 1, kRate, double(hz));
    EXPECT_NEAR(a, note, note / 10) << hz << " Hz";
  }
}
