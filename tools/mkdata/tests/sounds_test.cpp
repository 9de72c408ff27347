// Contract test of the demo data's sounds: every tone file read back by the
// WAV reader (one 8-bit), the "Sound" data path, every channel node the cars
// look up with its state count and files for its states, the test level's
// background, ground noise and tunnel, the windmill's prototype channel, and
// the volume and mute tables read by the shared library's reader.
#include <gtest/gtest.h>

#include <string>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "game/gm.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "race/world/waterfx.h"
#include "services/sound/wav/wav.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_sounds.h"

namespace {

std::string g_out;

class DemoSounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_out = drovak::testing::scratchPath("sounds");
    using drovak::testing::Parts;
    ASSERT_TRUE(
        s_framework.start({.title = "sounds test", .parts = Parts::kFramework | Parts::kData | Parts::kModels}))
        << s_framework.failure();
    ASSERT_TRUE(mkdataWriteAll(g_out.c_str()));
  }
  static void TearDownTestSuite() { s_framework.stop(); }
  static std::string sounds() { return g_out + "/" DEMO_SOUND_DIR; }
  static modOBJECT* load(const char* db) { return modbLoadPath((g_out + "/" DEMO_MODEL_DIR "/" + db).c_str()); }
  inline static drovak::testing::Framework s_framework;
};

int32_t soundCount(modOBJECT* channel) {
  int32_t n = 0;
  for (modOBJECT* s = modGetNextChildEx(channel, nullptr, MOD_SOUND); s;
       s = modGetNextChildEx(channel, s, MOD_SOUND))
    ++n;
  return n;
}

TEST_F(DemoSounds, EveryToneReadsBackWithItsFormatAndLength) {
  int32_t eightBit = 0;
  for (const DemoTone& t : kDemoTones) {
    wavSOUND w;
    ASSERT_EQ(wavReadFile(sounds() + "/" + t.name + ".wav", &w), WAV_OK) << t.name;
    EXPECT_EQ(w.format.bitsPerSample, t.bits) << t.name;
    EXPECT_EQ(w.format.samplesPerSec, DEMO_SOUND_RATE);
    EXPECT_EQ(w.data.size(), size_t(DEMO_SOUND_RATE) * t.ms / 1000 * (t.bits / 8)) << t.name;
    eightBit += t.bits == 8;
  }
  EXPECT_EQ(eightBit, 1);
  EXPECT_NE(drovak::testing::readText(g_out + "/" GM_CONFIG_GM).find("Soundpath = \"" DEMO_SOUND_DIR "\""),
            std::string::npos);
}

TEST_F(DemoSounds, EveryCarNodeHasItsStatesAndTheirFiles) {
  modOBJECT* root = load(DEMO_MAIN_DB);
  ASSERT_NE(root, nullptr);
  for (const carSOUND_NODE& n : CAR_SOUND_NODES) {
    modOBJECT* ch = modFindName(root, n.name, MOD_SNDCHANNEL, 0);
    ASSERT_NE(ch, nullptr) << n.name;
    EXPECT_EQ(ch->parent, root) << n.name;
    EXPECT_EQ(soundCount(ch), n.states) << n.name;
    for (modOBJECT* s = modGetNextChildEx(ch, nullptr, MOD_SOUND); s; s = modGetNextChildEx(ch, s, MOD_SOUND))
      EXPECT_TRUE(drovak::testing::readText(sounds() + "/" + s->name + ".wav").size() > 44) << s->name;
  }
  modDestroy(root);
}

TEST_F(DemoSounds, TheWaterFindsItsChannelsInTheGameDatabase) {
  modOBJECT* root = load(DEMO_MAIN_DB);
  ASSERT_NE(root, nullptr);
  for (const char* name : {WSND_CHANNEL, WSTR_CHANNEL, WSPL_CHANNEL}) {
    modOBJECT* ch = modFindName(root, name, MOD_SNDCHANNEL, 0);
    ASSERT_NE(ch, nullptr) << name;
    EXPECT_EQ(soundCount(ch), 1) << name;
  }
  modDestroy(root);
}

TEST_F(DemoSounds, TheTestLevelHasABackgroundAGroundNoiseAndATunnel) {
  modOBJECT* root = load(DEMO_TEST_DB);
  ASSERT_NE(root, nullptr);
  modOBJECT* bg = modFindName(root, DEMO_SNCH_BACKGROUND, MOD_SNDCHANNEL, 0);
  ASSERT_NE(bg, nullptr);
  ASSERT_EQ(bg->parent->kind, MOD_VOLUME);  // started with the map
  EXPECT_EQ(reinterpret_cast<modVOLUME*>(bg->parent)->type, MOD_VOL_SPHERE);
  modOBJECT* ground = modFindName(root, DEMO_SNCH_GROUND, MOD_SNDCHANNEL, 0);
  ASSERT_NE(ground, nullptr);
  EXPECT_NE(ground->parent->kind, MOD_VOLUME);  // the ground noise: under any other node
  modOBJECT* tunnel = modFindName(root, DEMO_VOL_TUNNEL, MOD_VOLUME, 0);
  ASSERT_NE(tunnel, nullptr);
  EXPECT_EQ(std::string(tunnel->name).rfind("car_tunnel", 0), 0u);
  EXPECT_TRUE(tunnel->exState & MOD_VOL_STX_ACTIVE);
  modDestroy(root);
}

TEST_F(DemoSounds, TheWindmillsChannelRepeatsWithDelayFadesAndAFollowUp) {
  modOBJECT* root = load(DEMO_LEVEL_DB);
  ASSERT_NE(root, nullptr);
  modOBJECT* mill = modFindName(root, DEMO_PROTO_WINDMILL, MOD_MODEL, 0);
  ASSERT_NE(mill, nullptr);
  modOBJECT* ch = modFindName(mill, DEMO_SNCH_WINDMILL, MOD_SNDCHANNEL, 0);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->id, 0);
  auto* first = reinterpret_cast<modSOUND*>(modGetNextChildEx(ch, nullptr, MOD_SOUND));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->valueA, DEMO_MILL_REPEAT);
  EXPECT_EQ(first->valueB, DEMO_MILL_DELAY);
  EXPECT_EQ(first->valueC, DEMO_MILL_FADE_IN);
  EXPECT_EQ(first->valueD, DEMO_MILL_FADE_OUT);
  EXPECT_NE(modFindName(ch, first->linked, MOD_SOUND, 0), nullptr);  // the follow-up is a sibling
  modDestroy(root);
}

TEST_F(DemoSounds, TheTablesReadThroughTheLibrarysReader) {
  for (const char* file : {"snd.dat", "chn.dat"}) {
    vekSoundDatEntry** entries = nullptr;
    const int32_t n = vekgReadSoundDat((sounds() + "/" + file).c_str(), &entries);
    EXPECT_GT(n, 0) << file;
    if (n > 0) vekgFreeSoundDat(entries, n);
  }
}

}  // namespace
