// Keyframe tracks: loading ".gpf" files (valid and damaged), playback with
// blending, seeking, stopping and the end check.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "math/dynamics/r3ddyn.h"
#include "testing/chunkbytes.h"
#include "testing/gpfbytes.h"

using drovak::testing::GpfTrack;
using drovak::testing::gpfTrackBytes;
using drovak::testing::scratchPath;
using drovak::testing::writeBytes;

namespace {

// The tests below lean on this sample: two channels, keys at 0, 1, 2 and 3 seconds and an end time
// of 3.5. The first three keys hold (0, 0), (10, 20) and (30, 40).
GpfTrack roadcar() { return drovak::testing::gpfSampleRoadcar(); }

class TrackTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test goes on to load files after a
  // failed tioInit.
  void SetUp() override { ASSERT_EQ(tioInit(), 1); }
  void TearDown() override { tioTerm(); }

  // Returns the path, so it can't use ASSERT macros, which need a void function. A failed write is
  // recorded and the caller still goes on to its load.
  std::string write(const std::string& name, const GpfTrack& t) {
    std::string path = scratchPath(name);
    EXPECT_TRUE(writeBytes(path, gpfTrackBytes(t)));
    return path;
  }
};

}  // namespace

TEST_F(TrackTest, LoadsAndPlaysWithBlending) {
  ProfileTrack* t = prfTrackLoad(write("roadcar.gpf", roadcar()).c_str(), "ROADCAR");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->channels, 2);
  EXPECT_EQ(t->keyCount, 4);
  EXPECT_EQ(t->valueCount, 8);
  EXPECT_EQ(t->currentTime, 0);
  EXPECT_EQ(t->currentKey, 0);
  EXPECT_EQ(t->stopped, 0);
  EXPECT_EQ(t->endTime, 3.5f);

  struct Step {
    float dt;
    int want;
    float a, b;
    int32_t key;
  };
  // Each dt adds to the time reached before, so the rows depend on their order: 0.5, 1, 1.25, 2.5,
  // 3.5, and then a refused step.
  const Step steps[] = {
      {0.5f, 1, 5, 10, 0},    // halfway from key 0 to key 1
      {0.5f, 1, 10, 20, 1},   // on key 1
      {0.25f, 1, 15, 25, 1},  // a quarter towards key 2
      {1.25f, 1, 30, 40, 2},  // the last key is never blended towards
      {1.0f, 1, 30, 40, 2},   // reaches the end time
      {0.1f, 0, -1, -1, 2},   // finished: refused, out untouched
  };
  for (const Step& s : steps) {
    // Refilled for every step, so that the last row can tell an untouched buffer from values left
    // by the step before.
    float out[2] = {-1, -1};
    ASSERT_EQ(prfTrackPlay(t, 2, out, s.dt), s.want) << "at " << t->currentTime;
    EXPECT_FLOAT_EQ(out[0], s.a);
    EXPECT_FLOAT_EQ(out[1], s.b);
    EXPECT_EQ(t->currentKey, s.key);
  }
  // Reaching the end counts as the end: rewind starts over.
  EXPECT_EQ(prfTrackCheckEnd(t, 0), 0);
  EXPECT_EQ(t->currentTime, 3.5f);
  // The result tells the state found before the rewind, hence 0 here although the time is back at
  // zero. The next call, on the rewound track, gives 1.
  EXPECT_EQ(prfTrackCheckEnd(t, 1), 0);
  EXPECT_EQ(t->currentTime, 0);
  EXPECT_EQ(t->currentKey, 0);
  EXPECT_EQ(prfTrackCheckEnd(t, 1), 1);
  float out[2];
  EXPECT_EQ(prfTrackPlay(t, 2, out, 0.5f), 1);
  EXPECT_FLOAT_EQ(out[0], 5);
  EXPECT_EQ(prfTrackPlay(t, 3, out, 0.5f), 0);  // wrong channel count
  prfTrackFree(t);
  prfTrackFree(nullptr);
}

TEST_F(TrackTest, SeekingAndStopping) {
  ProfileTrack* t = prfTrackLoad(write("seek.gpf", roadcar()).c_str(), "ROADCAR");
  ASSERT_NE(t, nullptr);
  float out[2];
  ASSERT_EQ(prfTrackPlay(t, 2, out, 2.5f), 1);
  EXPECT_EQ(t->currentKey, 2);
  // Seeking back keeps the key: its values come out until the time passes it again.
  ASSERT_EQ(prfTrackSeek(t, 0.5f), 1);
  EXPECT_EQ(t->currentKey, 2);
  // The time becomes 0.6, still before key 2 at 2 seconds, so key 2 is given unblended.
  ASSERT_EQ(prfTrackPlay(t, 2, out, 0.1f), 1);
  EXPECT_FLOAT_EQ(out[0], 30);
  EXPECT_FLOAT_EQ(t->currentTime, 0.6f);
  // Beyond the end: end + 1, and the end check says so.
  ASSERT_EQ(prfTrackSeek(t, 99), 1);
  // The seek to 99 is cut to 3.5 + 1 = 4.5, which is past the end time and so counts as finished.
  EXPECT_FLOAT_EQ(t->currentTime, 4.5f);
  EXPECT_EQ(prfTrackCheckEnd(t, 0), 0);
  ASSERT_EQ(prfTrackSeek(t, 1), 1);
  EXPECT_EQ(prfTrackCheckEnd(t, 0), 1);
  // Set by hand: a stopped track refuses both seek and play, and its time stays at the 1 of the
  // last good seek.
  t->stopped = 1;
  EXPECT_EQ(prfTrackSeek(t, 0), 0);
  EXPECT_EQ(prfTrackPlay(t, 2, out, 0.1f), 0);
  EXPECT_EQ(t->currentTime, 1);
  prfTrackFree(t);
}

TEST_F(TrackTest, TwoKeysHoldTheFirst) {
  GpfTrack g;
  g.name = "ZEROCAM";
  g.channels = 3;
  g.endTime = 10;
  g.values = {1, 2, 3, 7, 8, 9};
  // A key is a time and the index of its first value: the second key starts at value 3 and so
  // holds (7, 8, 9).
  g.keys = {{1.0f, 0}, {2.0f, 3}};
  ProfileTrack* t = prfTrackLoad(write("zerocam.gpf", g).c_str(), "ZEROCAM");
  ASSERT_NE(t, nullptr);
  float out[3];
  // The times reached are 0.5, 1.5, 2.5 and 7.5: before the first key, between the two, and twice
  // past the second. All stay below the end time of 10.
  for (float dt : {0.5f, 1.0f, 1.0f, 5.0f}) {
    ASSERT_EQ(prfTrackPlay(t, 3, out, dt), 1);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
  }
  prfTrackFree(t);
}

TEST_F(TrackTest, RefusedFiles) {
  struct Case {
    const char* what;
    GpfTrack track;
    const char* ask;
    size_t cut;  // bytes kept, 0 for all
  };
  std::vector<Case> cases;
  // Applies one change to a fresh copy of the good sample, so that each case differs from a
  // loadable track in a single point.
  auto with = [](auto change) {
    GpfTrack t = roadcar();
    change(t);
    return t;
  };
  cases.push_back({"name differs in case", roadcar(), "roadcar", 0});
  cases.push_back({"another name", roadcar(), "ZEROCAM", 0});
  cases.push_back({"version", with([](GpfTrack& t) { t.version = 0x102; }), "ROADCAR", 0});
  cases.push_back({"reserved word", with([](GpfTrack& t) { t.reserved = 1; }), "ROADCAR", 0});
  cases.push_back({"no keys", with([](GpfTrack& t) { t.keys.clear(); }), "ROADCAR", 0});
  // Two channels from index 7 would need values 7 and 8, but the eight values end at index 7.
  cases.push_back({"key past the values", with([](GpfTrack& t) { t.keys[3].second = 7; }), "ROADCAR", 0});
  cases.push_back({"channels past the values", with([](GpfTrack& t) { t.channels = 3; }), "ROADCAR", 0});
  // Keeps the 40 byte header and five of the eight floats.
  cases.push_back({"values cut short", roadcar(), "ROADCAR", 40 + 4 * 5});
  // Keeps the header, all eight values, three whole keys of 8 bytes and half of the fourth: 100
  // bytes.
  cases.push_back({"keys cut short", roadcar(), "ROADCAR", 40 + 4 * 8 + 8 * 3 + 4});
  cases.push_back({"header cut short", roadcar(), "ROADCAR", 30});
  // At 4 bytes a value this size no longer fits in 32 bits, so a size check that wrapped could let
  // it through.
  cases.push_back({"huge counts", with([](GpfTrack& t) { t.valueCount = 0x7fffffff; }), "ROADCAR", 0});
  cases.push_back({"huge key count", with([](GpfTrack& t) { t.keyCount = 0xffffffff; }), "ROADCAR", 0});
  // Eighteen characters fill the name field and leave no room for the terminator. The same name is
  // asked for, so a mismatch can't be what refuses it.
  cases.push_back({"name without terminator", with([](GpfTrack& t) { t.name = "ABCDEFGHIJKLMNOPQR"; }),
                   "ABCDEFGHIJKLMNOPQR", 0});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = gpfTrackBytes(c.track);
    if (c.cut) bytes.resize(c.cut);
    std::string path = scratchPath("bad" + std::to_string(n++) + ".gpf");
    ASSERT_TRUE(writeBytes(path, bytes));
    // Every damaged track goes through both loaders, from the file and from memory, which must
    // agree.
    EXPECT_EQ(prfTrackLoad(path.c_str(), c.ask), nullptr);
    EXPECT_EQ(prfTrackLoadMemory(bytes.data(), bytes.size(), c.ask), nullptr);
  }
  EXPECT_EQ(prfTrackLoad(scratchPath("missing.gpf").c_str(), "ROADCAR"), nullptr);
  EXPECT_EQ(prfTrackLoad(nullptr, "ROADCAR"), nullptr);
  EXPECT_EQ(prfTrackLoad(write("ok.gpf", roadcar()).c_str(), nullptr), nullptr);
  // Seventeen characters and the terminator fill the field exactly.
  GpfTrack longest = roadcar();
  longest.name = "ABCDEFGHIJKLMNOPQ";
  ProfileTrack* t = prfTrackLoad(write("longest.gpf", longest).c_str(), "ABCDEFGHIJKLMNOPQ");
  EXPECT_NE(t, nullptr);
  prfTrackFree(t);
}

// The writer's file is the test layout's bytes and plays back its keys.
TEST_F(TrackTest, SavedTracksReadBackAsTheLayoutWritesThem) {
  const GpfTrack sample = roadcar();
  const float times[] = {0.0f, 1.0f, 2.0f, 3.0f};
  const std::string path = scratchPath("saved.gpf");
  ASSERT_EQ(prfTrackSave(path.c_str(), "ROADCAR", 2, 4, times, sample.values.data(), sample.endTime), 1);
  std::vector<uint8_t> bytes;
  {
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The character is kept as an int until it is compared, since a 0xFF byte would otherwise look
    // like EOF.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  EXPECT_EQ(bytes, gpfTrackBytes(sample));
  ProfileTrack* t = prfTrackLoad(path.c_str(), "ROADCAR");
  ASSERT_NE(t, nullptr);
  float out[2];
  ASSERT_EQ(prfTrackPlay(t, 2, out, 1.5f), 1);  // halfway between (10, 20) and (30, 40)
  EXPECT_FLOAT_EQ(out[0], 20.0f);
  EXPECT_FLOAT_EQ(out[1], 30.0f);
  prfTrackFree(t);
  // Save keeps the loader's limits: a name of eighteen characters and a track without keys are
  // both refused.
  EXPECT_EQ(prfTrackSave(path.c_str(), "ABCDEFGHIJKLMNOPQR", 2, 4, times, sample.values.data(), 3.5f), 0);
  EXPECT_EQ(prfTrackSave(path.c_str(), "ROADCAR", 2, 0, times, sample.values.data(), 3.5f), 0);
}
