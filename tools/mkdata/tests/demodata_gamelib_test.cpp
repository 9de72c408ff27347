// Contract test of the demo data's slider and sound data files: read back with
// the shared game library's readers, every name its consumers ask for is there
// (the lens flares' keys as the flares themselves read them).
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/flare/flare.h"
#include "gamelib/vekgdata.h"
#include "race/world/world.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

// Set once by SetUpTestSuite before the first test body runs; the tests below only read it, to
// build the paths of the files they open.
std::string g_out;

class DemoGamelibData : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one written data set. The framework starts first,
  // and its failure ends the function before anything is written.
  static void SetUpTestSuite() {
    g_out = drovak::testing::scratchPath("demodata");
    ASSERT_TRUE(s_framework.start({.title = "demodata gamelib test",
                                   .parts = drovak::testing::Parts::kFramework | drovak::testing::Parts::kData}))
        << s_framework.failure();
    ASSERT_TRUE(mkdataWriteAll(g_out.c_str()));
  }
  static void TearDownTestSuite() { s_framework.stop(); }

  // Static because the suite-level set-up and tear-down run without a fixture object, while gtest
  // makes a new fixture for each test.
  inline static drovak::testing::Framework s_framework;
};

// Checked at compile time, so a zero or negative delta stops the build instead of failing a test.
static_assert(DEMO_ACP_BLINK_DELTA > 0, "the arrows divide by it");

// The lens flares' section, read with the library's reader into the tuning
// store as the game keeps integer sliders (their positions): the flares find
// every key they read there (reading adds none), and every size, colour and
// time they draw with is above zero.
TEST_F(DemoGamelibData, LensFlareSectionHoldsEveryKeyTheFlaresRead) {
  vekSlider** sliders = nullptr;
  const std::string path = g_out + "/" DEMO_SLIDER_DIR "/" DEMO_FLARE_SECTION ".ini";
  const int32_t n = vekgReadSliders(path.c_str(), &sliders);
  // Fatal on a mismatch, since the loop below indexes the sliders up to n.
  ASSERT_EQ(n, static_cast<int32_t>(std::size(DEMO_LENS_FLARE)));
  ASSERT_EQ(vekCfgAddSection(VEKCFG_SESSION, DEMO_FLARE_SECTION), 1);
  for (int32_t i = 0; i < n; ++i) {
    // Zero flags mark an integer slider; float and spline sliders carry a kind flag, as the table
    // in the next test shows.
    EXPECT_EQ(sliders[i]->flags, 0u) << sliders[i]->name;
    ASSERT_NE(vekCfgAddInt(VEKCFG_SESSION, DEMO_FLARE_SECTION, sliders[i]->name), nullptr);
    vekCfgSetInt(VEKCFG_SESSION, DEMO_FLARE_SECTION, sliders[i]->name, sliders[i]->current);
  }
  vekgFreeSliders(sliders, n);
  // Counts by walking the section's linked list. A section that is not found counts as 0 instead
  // of being dereferenced.
  auto keys = [] {
    int32_t count = 0;
    const vekCFGSECTION* section = vekCfgFindSection(VEKCFG_SESSION, DEMO_FLARE_SECTION);
    for (const vekCFGVALUE* v = section ? section->values : nullptr; v; v = v->next) ++count;
    return count;
  };
  // Taken before flareReadSettings so that the two counts can be compared: if the section held 20
  // keys and a lookup added one, the second count would be 21 and the test would fail.
  const int32_t stored = keys();
  EXPECT_EQ(stored, n);
  flareSETTINGS s;
  flareReadSettings(&s);
  EXPECT_EQ(keys(), stored) << "the flares read a key the section lacks";
  EXPECT_GT(s.sizeSun, 0.0f);
  EXPECT_GT(s.timeShootRay, 0.0f);
  EXPECT_GT(s.fadeTime, 0.0f);
  for (int32_t i = 0; i < FLARE_COUNT; ++i) EXPECT_GT(s.size[i], 0.0f) << i;
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_GT(s.sunColor[c], 0.0f);
    EXPECT_GT(s.color1[c], 0.0f);
    EXPECT_GT(s.color3[c], 0.0f);
  }
  // The flares on either side of the sun: 1 and 2 before it, 3 and 4 beyond.
  EXPECT_LT(s.dist[0], 0.0f);
  // The array counts from zero and the flares from one, so dist[1] belongs to flare 2.
  EXPECT_LT(s.dist[1], 0.0f);
  EXPECT_GT(s.dist[2], 0.0f);
  EXPECT_GT(s.dist[3], 0.0f);
}

TEST_F(DemoGamelibData, SliderFilesHoldTheirDefinitions) {
  const struct {
    const char* file;
    // Listed in file order, because the check pairs entries by index. Flags are compared for
    // equality, so a slider with an additional flag fails too.
    std::vector<std::pair<const char*, uint32_t>> sliders;  // name, kind flags
  } files[] = {
      {DEMO_SLIDER_TEXT,
       {{DEMO_SLIDER_SPEED, VEK_SLIDER_FLOAT}, {DEMO_SLIDER_LAPS, 0}, {DEMO_SLIDER_CURVE, VEK_SLIDER_SPLINE}}},
      {DEMO_SLIDER_CHUNKS, {{DEMO_SLIDER_HUD, VEK_SLIDER_FLOAT}}},
      {ACP_SECTION ".ini",
       {{ACP_KEY_SIZE, 0},
        {ACP_KEY_SHIFT, 0},
        {ACP_KEY_MIN_DIST, 0},
        {ACP_KEY_MAX_DIST, 0},
        {ACP_KEY_BLINK_DELTA, 0}}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    vekSlider** sliders = nullptr;
    const std::string path = g_out + "/" DEMO_SLIDER_DIR "/" + f.file;
    const int32_t n = vekgReadSliders(path.c_str(), &sliders);
    // Must be fatal: the loop runs to n and indexes the expected list with it, so a longer file
    // would read past the list's end.
    ASSERT_EQ(n, static_cast<int32_t>(f.sliders.size()));
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_STREQ(sliders[i]->name, f.sliders[static_cast<size_t>(i)].first);
      EXPECT_EQ(sliders[i]->flags, f.sliders[static_cast<size_t>(i)].second);
    }
    // Wrapping one side in std::string compares characters; two plain const char pointers would
    // compare addresses.
    if (f.file == std::string(DEMO_SLIDER_TEXT)) {
      // Index 1 is the laps slider, second in this file's list above.
      EXPECT_EQ(sliders[1]->current, DEMO_SLIDER_LAPS_VALUE);
    }
    if (f.file == std::string(ACP_SECTION ".ini")) {
      // Same order as the section's keys in the table above. The count check has already fixed n
      // at 5, so i stays within 0 to 4.
      const int32_t values[] = {DEMO_ACP_SIZE, DEMO_ACP_SHIFT, DEMO_ACP_MIN_DIST, DEMO_ACP_MAX_DIST,
                                DEMO_ACP_BLINK_DELTA};
      for (int32_t i = 0; i < n; ++i) EXPECT_EQ(sliders[i]->current, values[i]) << sliders[i]->name;
    }
    vekgFreeSliders(sliders, n);
  }
}

// Both files go through one reader and share an entry type, but a different field matters in each:
// value1 is the volume in the sound file, and value2 tells audible from muted in the channel file.
TEST_F(DemoGamelibData, SoundDataNamesTheSoundsAndChannelsOfTheMainDatabase) {
  const struct {
    const char* file;
    const char* first;
    const char* second;
  } files[] = {{VEKG_SOUND_FILE, DEMO_SOUND_DIALOG, DEMO_SOUND_CONTROL},
               {VEKG_CHANNEL_FILE, DEMO_SNCH_DIALOG, DEMO_SNCH_CONTROL}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    vekSoundDatEntry** entries = nullptr;
    const std::string path = g_out + "/" DEMO_SOUND_DIR "/" + f.file;
    const int32_t n = vekgReadSoundDat(path.c_str(), &entries);
    // Exactly two entries, in this order; the checks below index 0 and 1 directly.
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(entries[0]->name, f.first);
    EXPECT_STREQ(entries[1]->name, f.second);
    if (f.file == std::string(VEKG_SOUND_FILE)) {
      EXPECT_EQ(entries[0]->value1, DEMO_SOUND_DIALOG_VOLUME);
      EXPECT_EQ(entries[1]->value1, DEMO_SOUND_CONTROL_VOLUME);
    } else {
      EXPECT_NE(entries[0]->value2, 0u);  // audible
      EXPECT_EQ(entries[1]->value2, 0u);  // muted
    }
    vekgFreeSoundDat(entries, n);
  }
}

}  // namespace
