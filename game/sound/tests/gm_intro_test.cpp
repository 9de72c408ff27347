// The intro's state machine on the fake player (a clip of 2 s without
// pictures) and a null main window: AutoRunIntro 0, a missing script or
// clip, the part table (positions, introNum above 4, a stop past the end or
// negative), Esc skipping a part, the player's events through the window
// hook, the window in a window of 800 x 600 or full screen to the end; the
// demo clip's pictures on the FFmpeg player at the parts' starts; clips
// whose sound and pictures end apart, cut or empty, under the sound device.
#include "game/sound/gm_intro.h"
#include "game/gm_local.h"
#include "game/sound/gm_sound_testface.h"

#include "core/framework/vekcfg.h"
#include "core/messages/scripts/scrp.h"
#include "platform/gfx8/gfx8.h"
#include "platform/media/media.h"
#include "platform/sound8/sound8.h"
#include "platform/win/winbox.h"
#include "platform/win/winclock.h"
#include "platform/win/winwindow.h"
#include "testing/framework.h"
#include "testing/mediabytes.h"
#include "testing/scratch.h"
#include "testing/tones.h"
#include "tools/mkdata/demodata_media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;

constexpr int64_t CLIP_MS = 2000;
constexpr int32_t IDLE_FRAMES = 7;

mdFakeSetup g_setup;
mdPlayer* makeFake() { return mdCreateFakePlayer(g_setup); }

// The game's window procedure gives the intro's hook each message first.
intptr_t hookedProc(winWINDOW* w, uint32_t m, uintptr_t wp, intptr_t lp) {
  intptr_t result = 0;
  if (gmIntroWndHook(w, m, wp, lp, &result) == 2) return result;
  return winDefWindowProc(w, m, wp, lp);
}

class Intro : public ::testing::Test {
 protected:
  void SetUp() override {
    winSetHeadless(1);
    ASSERT_TRUE(fw.start(Bringup{nullptr, Parts::kAll, Channels::kErrors}));
    ASSERT_EQ(gmsSoundRegisterDefaults(), 1);
    const gmcDEFAULT defaults[] = {{nullptr, "AutoRunIntro", 1}, {"Video", "VIDEO_RunInWindow", 0}};
    ASSERT_EQ(gmcRegisterDefaults(defaults, 2), 1);
    ASSERT_EQ(gmPathInit(), 1);
    const std::string folder = drovak::testing::scratchDir("intro");
    drovak::testing::writeText(folder + "/intro.ogv", "clip");
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_TRACK, folder.c_str(), 0, 0), 1);
    g_setup = mdFakeSetup{};
    g_setup.media.push_back({gmPathFindFile(GM_PATH_TRACK, "intro.ogv"), CLIP_MS, false});
    _gmIntroSetPlayerFactory(makeFake);
    _gmMainWindow = winCreateWindow(GM_WINDOW_CLASS, GM_WINDOW_TITLE, 640, 480, hookedProc);
    ASSERT_NE(_gmMainWindow, nullptr);
    gmSetFrameLimit(0);
  }
  void TearDown() override {
    _gmIntroReset();
    _gmIntroSetPlayerFactory(nullptr);
    winDestroyWindow(_gmMainWindow);
    _gmMainWindow = nullptr;
    gmcTermScripts();
    gmPathTerm();
    gmSetFrameLimit(0);
    winSetHeadless(-1);
  }
  void script(const std::string& keys) {
    const std::string text = "Section Keys \"" GM_INTRO_SECTION "\"\n" + keys + "End\n";
    scrpSCRIPT* s = scrpConvertText(GM_INTRO_SCRIPT, text.c_str(), int32_t(text.size()));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(gmcAddScript(s, 0), 1);
  }
  // Steps until the intro is done or reaches `state`; the calls made.
  int32_t stepUntil(int32_t state = -1) {
    for (int32_t calls = 1; calls < 1000; ++calls) {
      const int32_t r = gmIntroStep();
      if (r != -1) return r == 1 ? calls : -calls;
      if (_gmIntroState() == state) return calls;
    }
    return 0;
  }
  std::vector<std::string> log() {
    return _gmIntroPlayer() ? *mdFakeLog(_gmIntroPlayer()) : std::vector<std::string>{};
  }
  bool placed(int32_t* width = nullptr, int32_t* height = nullptr, int32_t* full = nullptr) {
    return winGetPlacement(_gmMainWindow, nullptr, nullptr, width, height, full) != 0;
  }

  Framework fw;
};

TEST_F(Intro, AutoRunIntroZeroIsDoneAtTheSecondCall) {
  vekCfgSetInt(VEKCFG_APP, nullptr, "AutoRunIntro", 0);
  EXPECT_EQ(gmIntroStep(), -1);
  EXPECT_EQ(gmGetFrameLimit(), GM_INTRO_FPS);
  EXPECT_EQ(gmIntroStep(), 1);
  EXPECT_FALSE(placed());
}

// Set-up, release, seven idle frames, then done: 1 + 1 + 1 + 7 + 1 calls.
TEST_F(Intro, WithoutScriptOrClipTheIntroEndsAfterTheIdleFrames) {
  EXPECT_EQ(stepUntil(), 3 + IDLE_FRAMES + 1);
  EXPECT_FALSE(placed());
  EXPECT_EQ(gmIntroIsActive(), 0);

  // A clip that is not there: full screen (the default) leaves the window
  // as it was, as the clip is opened before the window covers the display;
  // in a window the client area is 800 x 600 from the set-up on.
  script("  introName (String) = \"none.ogv\"\n  introNum = 1\n");
  _gmIntroReset();
  EXPECT_EQ(stepUntil(), 3 + IDLE_FRAMES + 1);
  EXPECT_FALSE(placed());
  _gmIntroReset();
  vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", 1);
  EXPECT_EQ(stepUntil(), 3 + IDLE_FRAMES + 1);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(placed(&width, &height));
  EXPECT_EQ(width, GM_INTRO_WIDTH);
  EXPECT_EQ(height, GM_INTRO_HEIGHT);
}

// A part time that is no position in a clip (past GM_INTRO_PART_MAX_S; at
// 1e30 s not even a count of 100 ns in 64 bits) reads as a missing part:
// from 0 with stop 0. Times within it are kept, in 100 ns (1 s = 10^7).
TEST_F(Intro, PartTimesPastTheLongestPartReadAsMissingParts) {
  script(
      "  introName (String) = \"intro.ogv\"\n  introNum = 4\n"
      "  part_1 (Float[2]) = 1000000000000000000000000000000.0, -1\n"
      "  part_2 (Float[2]) = 0.5, 100000\n  part_3 (Float[2]) = -0.5, 1.0\n  part_4 (Float[2]) = 86400, -7\n");
  std::string name;
  ASSERT_EQ(_gmIntroReadScript(&name), 1);
  EXPECT_EQ(name, "intro.ogv");
  ASSERT_EQ(_gmIntroPartCount(), 4);
  const int64_t kSecond = 10000000;
  const int64_t expected[4][2] = {{0, 0}, {0, 0}, {-kSecond / 2, kSecond}, {86400 * kSecond, -1}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    int64_t start = 1, stop = 1;
    ASSERT_EQ(_gmIntroPartTimes(i, &start, &stop), 1);
    EXPECT_EQ(start, expected[i][0]);
    EXPECT_EQ(stop, expected[i][1]);
  }
}

// introNum 6 plays parts 1 to 4; a stop past the clip's end or negative
// plays to its end (2000 ms); a missing part plays from 0 with stop 0.
TEST_F(Intro, PartsPlayInTurnWithTheirPositions) {
  script(
      "  introName (String) = \"intro.ogv\"\n  introNum = 6\n  part_1 (Float[2]) = 0.5, 1.0\n"
      "  part_2 (Float[2]) = 1.5, 5.0\n  part_3 (Float[2]) = 0.25, -1\n");
  struct Expected {
    int64_t from, to;
  };
  const Expected parts[] = {{500, 1000}, {1500, CLIP_MS}, {250, CLIP_MS}, {0, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(stepUntil(3), 0);
    EXPECT_EQ(_gmIntroPart(), i);
    const mdFakeState& fake = *mdFakeStateOf(_gmIntroPlayer());
    EXPECT_EQ(fake.state, MD_STATE_RUNNING);
    EXPECT_EQ(fake.positionMs, parts[i].from);
    EXPECT_EQ(fake.stopMs, parts[i].to);
    // The end of the part comes as the player's event through the window.
    mdFakeComplete(_gmIntroPlayer(), MD_OK);
    intptr_t result = -1;
    EXPECT_EQ(gmIntroWndHook(_gmMainWindow, GM_INTRO_EVENT, 0, 0, &result), 2);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gmIntroEnded(), 1);
  }
  const std::vector<std::string> calls = log();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Run"), 4);
  EXPECT_EQ(stepUntil(), 3 + IDLE_FRAMES + 1);
  EXPECT_EQ(gmIntroIsActive(), 0);
}

TEST_F(Intro, EscapeSkipsThePartPlaying) {
  script(
      "  introName (String) = \"intro.ogv\"\n  introNum = 2\n  part_1 (Float[2]) = 0, 1\n"
      "  part_2 (Float[2]) = 1, 2\n");
  ASSERT_GT(stepUntil(3), 0);
  EXPECT_EQ(gmIntroWndHook(_gmMainWindow, WIN_WM_KEYDOWN, WIN_VK_ESCAPE, 0, nullptr), 1);
  EXPECT_EQ(gmIntroStep(), -1);  // state 3 sees the skip
  EXPECT_EQ(gmIntroStep(), -1);  // state 4: the next part
  EXPECT_EQ(gmIntroStep(), -1);  // state 2 plays it
  EXPECT_EQ(_gmIntroState(), 3);
  EXPECT_EQ(_gmIntroPart(), 1);
  EXPECT_EQ(mdFakeStateOf(_gmIntroPlayer())->positionMs, 1000);
  // Another key is the game's.
  EXPECT_EQ(gmIntroWndHook(_gmMainWindow, WIN_WM_KEYDOWN, WIN_VK_RETURN, 0, nullptr), 0);
  EXPECT_EQ(gmIntroWndHook(_gmMainWindow, WIN_WM_KEYDOWN, WIN_VK_ESCAPE, 0, nullptr), 1);
  EXPECT_EQ(stepUntil(), 1 + 1 + 1 + IDLE_FRAMES + 1);
  // Done: Esc goes to the game again.
  EXPECT_EQ(gmIntroWndHook(_gmMainWindow, WIN_WM_KEYDOWN, WIN_VK_ESCAPE, 0, nullptr), 0);
}

// Full screen (VIDEO_RunInWindow 0) from the load, left full screen at the
// release (the game's device places the window when it opens: an 800 x 600
// window meanwhile would sit in a corner of the screen); in a window
// (VIDEO_RunInWindow 1) an 800 x 600 client area to the end. The music
// volume rule for the clip's sound.
TEST_F(Intro, FullScreenOrAWindowAndVolume) {
  const struct { int32_t runInWindow, full; } kCases[] = {{0, 1}, {1, 0}};
  vekCfgSetInt(VEKCFG_APP, "Sound", "SoundBkVolume", 50);
  script("  introName (String) = \"intro.ogv\"\n  introNum = 1\n  part_1 (Float[2]) = 0, -1\n");
  for (const auto& c : kCases) {
    SCOPED_TRACE("VIDEO_RunInWindow " + std::to_string(c.runInWindow));
    _gmIntroReset();
    vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", c.runInWindow);
    // The window as the intro placed it: full screen, or an 800 x 600 client area.
    auto expectPlaced = [&] {
      int32_t width = 0, height = 0, full = -1;
      ASSERT_TRUE(placed(&width, &height, &full));
      EXPECT_EQ(full, c.full);
      if (c.full) return;
      EXPECT_EQ(width, GM_INTRO_WIDTH);
      EXPECT_EQ(height, GM_INTRO_HEIGHT);
    };
    ASSERT_GT(stepUntil(3), 0);
    expectPlaced();
    EXPECT_EQ(mdFakeStateOf(_gmIntroPlayer())->volume, -2000);
    gmIntroSkip();
    EXPECT_GT(stepUntil(), 0);
    expectPlaced();
  }
}

}  // namespace

namespace {

bool near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d < -48 || d > 48) return false;
  }
  return true;
}

// The demo clip on the FFmpeg player and the intro's own device: the centre
// of the window shows the clip's first picture once it is loaded, before a
// part runs, then the quarter due at each part's start (0 s: the first
// colour, 1 s: the third), Esc ends part 1 and part 2 plays to the clip's end.
TEST_F(Intro, TheClipShowsEachPartFromItsStartAndEscSkips) {
  ASSERT_TRUE(mkdataWriteIntroClip(gmPathFindFile(GM_PATH_TRACK, "intro.ogv")));
  _gmIntroSetPlayerFactory(nullptr);
  vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", 1);
  script(
      "  introName (String) = \"intro.ogv\"\n  introNum = 2\n  part_1 (Float[2]) = 0, 1\n"
      "  part_2 (Float[2]) = 1, -1\n");
  // The frame wait presents; the centre is probed until it shows `colour`.
  auto shows = [](uint32_t colour) {
    for (uint32_t start = winTimeMs(); winTimeMs() - start < 3000;) {
      gmIntroWait(winTimeMs() + 20);
      std::vector<uint32_t> pixels;
      uint32_t width = 0, height = 0;
      if (_gmIntroDevice()->ReadDisplayedFrame(&pixels, &width, &height) != GFX8_OK || !width || !height) continue;
      if (near(pixels[size_t(height / 2) * width + width / 2], colour)) return true;
    }
    return false;
  };
  // Loaded, before the part runs: the clip's first picture is on screen.
  ASSERT_GT(stepUntil(2), 0);
  ASSERT_NE(_gmIntroDevice(), nullptr);
  {
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(_gmIntroDevice()->ReadDisplayedFrame(&pixels, &width, &height), GFX8_OK);
    ASSERT_GT(width * height, 0u);
    EXPECT_TRUE(near(pixels[size_t(height / 2) * width + width / 2], kDemoIntroColours[0]));
  }
  ASSERT_GT(stepUntil(3), 0);
  EXPECT_TRUE(shows(kDemoIntroColours[0]));
  EXPECT_EQ(gmIntroWndHook(_gmMainWindow, WIN_WM_KEYDOWN, WIN_VK_ESCAPE, 0, nullptr), 1);
  ASSERT_GT(stepUntil(3), 0);
  EXPECT_EQ(_gmIntroPart(), 1);
  EXPECT_TRUE(shows(kDemoIntroColours[2]));
  // Part 2 ends with the clip; the intro then finishes on its own.
  int32_t result = -1;
  for (uint32_t start = winTimeMs(); result == -1 && winTimeMs() - start < 5000;) {
    winPumpEvents();  // the player's events reach the hook as GM_INTRO_EVENT
    gmIntroWait(winTimeMs() + 100);
    result = gmIntroStep();
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(gmIntroIsActive(), 0);
}

// ---- under the sound device -------------------------------------------------

constexpr uint32_t kCardRate = 44100;
constexpr uint32_t kCardStepMs = 40;

// A clip of pictures for pictureMs (the demo's colours, every other picture
// a shade darker: the encoder keeps no picture that repeats the one before,
// so each is in the file) and a tone for soundMs.
std::vector<uint8_t> clipBytes(uint32_t pictureMs, uint32_t soundMs) {
  const uint32_t count = pictureMs * DEMO_INTRO_FPS / 1000;
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t colour = kDemoIntroColours[i * 4 / count];
    pixels.insert(pixels.end(), size_t(DEMO_INTRO_WIDTH) * DEMO_INTRO_HEIGHT,
                  i % 2 ? colour - 0x00101010u : colour);
  }
  const mdPictures pictures{pixels.data(), count, DEMO_INTRO_WIDTH, DEMO_INTRO_HEIGHT, DEMO_INTRO_FPS};
  const std::vector<int16_t> tone =
      drovak::testing::chordSamples({440}, kCardRate, kCardRate * soundMs / 1000, 1, 3000);
  const mdPcm pcm{tone.data(), tone.size(), 1, kCardRate};
  const std::string path = drovak::testing::scratchPath("made.ogv");
  std::string error;
  EXPECT_EQ(mdEncodeVideo(path.c_str(), pictures, pcm, &error), MD_OK) << error;
  return drovak::testing::fileBytes(path);
}

// The intro with OpenAL's loopback device as the sound card (the player's
// clock is then the sound heard) over clips whose sound and pictures end
// apart, a clip cut in half and a file with nothing after its header: each
// ends by itself, the valid clips after playing to their ends.
TEST_F(Intro, UnderTheSoundDeviceTheIntroEndsByItself) {
  sd8System* card = sd8CreateLoopbackSystem(kCardRate);
  ASSERT_NE(card, nullptr);
  sd8Device* device = nullptr;
  ASSERT_EQ(card->CreateDevice(nullptr, &device), SD8_OK);
  _gmIntroSetPlayerFactory(nullptr);
  vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", 1);
  script("  introName (String) = \"intro.ogv\"\n  introNum = 1\n  part_1 (Float[2]) = 0, -1\n");

  const std::vector<uint8_t> whole = clipBytes(2000, 2000);
  const std::vector<uint8_t> headerOnly = drovak::testing::flacWithoutSound(kCardRate, 1000);
  ASSERT_FALSE(headerOnly.empty());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t playsTo;  // the position the part reaches at least (0: it need not play)
  };
  const Case cases[] = {
      {"1 s of sound under 2 s of pictures", clipBytes(2000, 1000), 1900},
      {"2 s of sound over 1 s of pictures", clipBytes(1000, 2000), 1900},
      {"the clip cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2)),
       1},
      {"a sound file without sound", headerOnly, 0},
  };
  std::vector<float> mix(size_t(kCardRate) * kCardStepMs / 1000 * 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _gmIntroReset();
    drovak::testing::writeText(gmPathFindFile(GM_PATH_TRACK, "intro.ogv"),
                               std::string(c.bytes.begin(), c.bytes.end()));
    int32_t result = -1;
    int64_t reached = 0;
    for (uint32_t start = winTimeMs(); result == -1 && winTimeMs() - start < 20000;) {
      ASSERT_EQ(sd8LoopbackRender(card, mix.data(), uint32_t(mix.size() / 2)), SD8_OK);
      winPumpEvents();
      gmIntroWait(winTimeMs() + 5);
      int64_t at = 0;
      if (_gmIntroState() == 3 && _gmIntroPlayer() && _gmIntroPlayer()->GetPosition(&at) == MD_OK)
        reached = std::max(reached, at);
      result = gmIntroStep();
    }
    EXPECT_EQ(result, 1) << "the intro still plays, at " << reached << " ms";
    EXPECT_EQ(gmIntroIsActive(), 0);
    EXPECT_GE(reached, c.playsTo);
  }
  device->Release();
  card->Release();
}

}  // namespace
