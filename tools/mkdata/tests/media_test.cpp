// Contract test of the demo data's media: every "TrackMP" line of the
// command file taken apart by the music player's own parser, its file in the
// "Track" folder config.gm names and read by the media player as the chord's
// length and channels; the intro clip's size, length and sound; "intro.ini"
// with the name and the two parts the intro reads.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/messages/scripts/scrp.h"
#include "game/gm.h"
#include "game/sound/gm_intro.h"
#include "game/sound/gm_music.h"
#include "platform/media/media.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_media.h"

namespace {

std::string g_out;

class DemoMedia : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_out = drovak::testing::scratchPath("media");
    using drovak::testing::Parts;
    ASSERT_TRUE(s_framework.start(
        {.title = "media test", .parts = Parts::kFramework | Parts::kData | Parts::kScripts | Parts::kModels}))
        << s_framework.failure();
    ASSERT_TRUE(mkdataWriteAll(g_out.c_str()));
  }
  static void TearDownTestSuite() { s_framework.stop(); }
  static std::string music(const char* file) { return g_out + "/" DEMO_MUSIC_DIR "/" + file; }
  // The media's facts as the player reads them; false when it cannot open it.
  static bool info(const std::string& path, mdMediaInfo* out) {
    mdPlayerSetup setup;
    setup.audioOut = false;
    mdPlayer* player = mdCreatePlayer(setup);
    if (!player) return false;
    const bool ok = player->Open(path.c_str()) == MD_OK && player->GetInfo(out) == MD_OK;
    player->Release();
    return ok;
  }
  inline static drovak::testing::Framework s_framework;
};

TEST_F(DemoMedia, TrackLinesNameEachTrackOfTheTrackFolder) {
  EXPECT_NE(drovak::testing::readText(g_out + "/" GM_CONFIG_GM).find("TrackPath = \"" DEMO_MUSIC_DIR "\""),
            std::string::npos);
  std::istringstream lines(drovak::testing::readText(g_out + "/" DEMO_MEDIA_AUTOEXEC));
  std::string line;
  size_t n = 0;
  while (std::getline(lines, line)) {
    ASSERT_LT(n, std::size(kDemoMusic));
    const DemoChord& c = kDemoMusic[n++];
    SCOPED_TRACE(line);
    gmsTRACKLINE t{};
    ASSERT_EQ(gmsMPParseTrackLine(line.c_str(), &t), GMS_TRACK_OK);
    EXPECT_EQ(t.map, 1);
    EXPECT_STREQ(t.file, c.file);
    EXPECT_EQ(t.style, c.style);
    mdMediaInfo m;
    ASSERT_TRUE(info(music(c.file), &m));
    EXPECT_TRUE(m.hasAudio);
    EXPECT_FALSE(m.hasVideo);
    EXPECT_EQ(m.channels, 2u);
    EXPECT_EQ(m.sampleRate, DEMO_MUSIC_RATE);
    EXPECT_NEAR(double(m.durationMs), DEMO_MUSIC_MS, 50.0);
  }
  EXPECT_EQ(n, std::size(kDemoMusic));
  // The two styles the menus alternate between.
  EXPECT_EQ(kDemoMusic[0].style, 0);
  EXPECT_EQ(kDemoMusic[1].style, 1);
}

TEST_F(DemoMedia, IntroClipAndScript) {
  mdMediaInfo m;
  ASSERT_TRUE(info(music(DEMO_INTRO_VIDEO), &m));
  EXPECT_TRUE(m.hasVideo);
  EXPECT_TRUE(m.hasAudio);
  EXPECT_EQ(m.width, DEMO_INTRO_WIDTH);
  EXPECT_EQ(m.height, DEMO_INTRO_HEIGHT);
  EXPECT_NEAR(double(m.durationMs), DEMO_INTRO_MS, 150.0);

  const std::string text = drovak::testing::readText(g_out + "/" DEMO_SCRIPT_DIR "/" GM_INTRO_SCRIPT);
  scrpSCRIPT* s = scrpConvertText(GM_INTRO_SCRIPT, text.c_str(), int32_t(text.size()));
  ASSERT_NE(s, nullptr);
  char name[32] = "";
  int32_t count = 0;
  float part[2] = {};
  EXPECT_EQ(scrpGetString(s, GM_INTRO_SECTION, "introName", sizeof name, name), 1);
  EXPECT_STREQ(name, DEMO_INTRO_VIDEO);
  EXPECT_EQ(scrpGetInt(s, GM_INTRO_SECTION, "introNum", &count), 1);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(scrpGetFloatArray(s, GM_INTRO_SECTION, "part_1", 2, part), 2);
  EXPECT_EQ(part[0], DEMO_INTRO_PART1[0]);
  EXPECT_EQ(part[1], DEMO_INTRO_PART1[1]);
  ASSERT_EQ(scrpGetFloatArray(s, GM_INTRO_SECTION, "part_2", 2, part), 2);
  EXPECT_EQ(part[0], DEMO_INTRO_PART2[0]);
  EXPECT_EQ(part[1], DEMO_INTRO_PART2[1]);
  scrpDestroy(s);
}

}  // namespace
