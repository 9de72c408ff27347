// Contract test of the demo data's sounds: every tone file read back by the
// WAV reader (one 8-bit) with no step at its ends or its loop, no faded tone
// looped, the "Sound" data path, every channel node the cars
// look up with its state count and files for its states, the test level's
// background, ground noise and tunnel, the windmill's prototype channel, the
// water's channels, and
// the volume and mute tables read by the shared library's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vek.h"
#include "game/gm.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "race/world/water/waterfx.h"
#include "services/sound/snm.h"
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

template <class F>
void forEachNode(const modOBJECT* node, const F& f) {
  f(node);
  for (modOBJECT* c = modGetNextChild(node, nullptr); c; c = modGetNextChild(node, c)) forEachNode(c, f);
}

// A tone's samples as -1..1.
std::vector<double> samplesOf(const wavSOUND& w) {
  std::vector<double> out;
  if (w.format.bitsPerSample == 8) {
    for (uint8_t b : w.data) out.push_back((double(b) - 128.0) / 128.0);
  } else {
    for (size_t i = 0; i + 1 < w.data.size(); i += 2)
      out.push_back(double(int16_t(uint16_t(w.data[i] | w.data[i + 1] << 8))) / 32768.0);
  }
  return out;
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

// No tone clicks where it starts, ends or goes round a loop: the step from
// its last sample back to its first is no larger than the tone's own largest
// step (whole periods from phase 0); a faded tone starts and ends at silence
// and its first millisecond is quieter than its middle.
TEST_F(DemoSounds, EveryToneStartsEndsAndLoopsWithoutAStep) {
  for (const DemoTone& t : kDemoTones) {
    wavSOUND w;
    ASSERT_EQ(wavReadFile(sounds() + "/" + t.name + ".wav", &w), WAV_OK) << t.name;
    const std::vector<double> x = samplesOf(w);
    ASSERT_GT(x.size(), 100u) << t.name;
    double ownStep = 0;
    for (size_t i = 1; i < x.size(); ++i) ownStep = std::max(ownStep, std::fabs(x[i] - x[i - 1]));
    const double quantum = t.bits == 8 ? 1.0 / 128 : 1.0 / 32768;
    EXPECT_LE(std::fabs(x.front() - x.back()), ownStep + quantum) << t.name;
    EXPECT_LE(std::fabs(x.front()), quantum) << t.name;
    if (!t.faded) continue;
    const size_t ms = DEMO_SOUND_RATE / 1000;
    double head = 0, middle = 0;
    for (size_t i = 0; i < ms; ++i) {
      head = std::max(head, std::fabs(x[i]));
      middle = std::max(middle, std::fabs(x[x.size() / 2 + i]));
    }
    EXPECT_LE(std::fabs(x.back()), ownStep * 0.1 + quantum) << t.name;
    EXPECT_LT(head, middle * 0.5) << t.name;
  }
}

// A loop of a faded tone would dip at every pass: no looping state plays one.
TEST_F(DemoSounds, NoLoopingStatePlaysAFadedTone) {
  int32_t loops = 0;
  for (const char* db : {DEMO_MAIN_DB, DEMO_TEST_DB, DEMO_LEVEL_DB}) {
    modOBJECT* root = load(db);
    ASSERT_NE(root, nullptr) << db;
    forEachNode(root, [&](const modOBJECT* node) {
      if (node->kind != MOD_SOUND || !(node->exState & SNM_NODE_SND_LOOP)) return;
      ++loops;
      for (const DemoTone& t : kDemoTones) {
        if (std::strcmp(t.name, node->name) == 0) {
          EXPECT_FALSE(t.faded) << node->name;
        }
      }
    });
    modDestroy(root);
  }
  EXPECT_GT(loops, 10);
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

// The water switches its channels to state 0 every frame: the state must
// not start again while it plays, and it is heard within a distance. The sea
// and the fall loop; a splash plays a pass at a time.
TEST_F(DemoSounds, TheWaterFindsItsChannelsInTheGameDatabase) {
  modOBJECT* root = load(DEMO_MAIN_DB);
  ASSERT_NE(root, nullptr);
  const struct {
    const char* name;
    bool loops;
  } channels[] = {{WSND_CHANNEL, true}, {WSTR_CHANNEL, true}, {WSPL_CHANNEL, false}};
  for (const auto& c : channels) {
    modOBJECT* ch = modFindName(root, c.name, MOD_SNDCHANNEL, 0);
    ASSERT_NE(ch, nullptr) << c.name;
    EXPECT_EQ(soundCount(ch), 1) << c.name;
    auto* data = reinterpret_cast<modSNDCHANNEL*>(ch);
    EXPECT_GT(data->valueB, 0.0f) << c.name;  // minimum distance
    EXPECT_GT(data->valueA, data->valueB) << c.name;
    EXPECT_EQ(ch->exState & SNM_NODE_CH_2D, 0u) << c.name;
    modOBJECT* state = modGetNextChildEx(ch, nullptr, MOD_SOUND);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state->exState & SNM_NODE_SND_NO_RESTART, 0u) << c.name;
    EXPECT_EQ((state->exState & SNM_NODE_SND_LOOP) != 0, c.loops) << c.name;
    EXPECT_GT(drovak::testing::readText(sounds() + "/" + state->name + ".wav").size(), 44u) << state->name;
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
