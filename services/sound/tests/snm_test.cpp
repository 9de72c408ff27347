// The sound manager on the recording device with an injected clock: sharing
// and lending of sounds, quality, folders; channel timing (repeat and start
// delay, switches at the pass end and by fade-out, refusals), distance and
// binding, listeners, deletes that finish, pause.
#include "services/sound/snm.h"

#include "math/r3d.h"
#include "platform/sound8/sound8_fake.h"
#include "services/sound/wav/wav.h"
#include "testing/framework.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using drovak::testing::Bringup;
using drovak::testing::Channels;
using drovak::testing::Framework;
using drovak::testing::Parts;
using drovak::testing::scratchDir;

constexpr uint32_t RATE = 8000;  // mono 16-bit: 16 bytes a millisecond
constexpr uint32_t BYTES_PER_MS = RATE * 2 / 1000;

uint32_t g_now = 0;
uint32_t clock() { return g_now; }

// A sound of ms milliseconds, written with the WAV writer.
void writeSound(const std::string& folder, const std::string& name, uint32_t ms, uint16_t bits = 16) {
  const sd8WaveFormat f = wavPcmFormat(RATE, 1, bits);
  std::vector<uint8_t> data(size_t(ms) * f.avgBytesPerSec / 1000, bits == 8 ? 128 : 0);
  ASSERT_EQ(wavWriteFile(folder + "/" + name + ".wav", f, data.data(), data.size()), WAV_OK);
}

r3dM cameraAt(float x, float y, float z) {
  r3dM m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;  // right X, up Y, looking along Z
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

class Snm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fw.start(Bringup{nullptr, Parts::kFramework | Parts::kData | Parts::kModels,
                                 Channels::kErrors | Channels::kWarnings}));
    system = sd8CreateFakeSystem(sd8FakeSetup{});
    ASSERT_EQ(snd8UseSystem(system), 1);
    snd8DRIVER drivers[2];
    int32_t def = -1;
    ASSERT_GE(snd8EnumDrivers(drivers, 2, &def), 1);
    ASSERT_EQ(snd8Open(&drivers[def], 1.0f, 1, 1), SND8_OPEN_OK);
    folder = scratchDir("sounds");
    writeSound(folder, "second", 1000);
    writeSound(folder, "loop", 2000);
    writeSound(folder, "other", 500);
    ASSERT_EQ(snmInit(20), 1);
    ASSERT_EQ(snmAddSoundPath(folder.c_str(), 0), 1);
    ASSERT_EQ(snmChannelInit(16, 8), 1);
    g_now = 1000;
    snmSetClock(clock);
    snmSetPause(0);
    snmSet3DEnabled(1);
    snmSetQuality(2);
    snmSetAvailable(1);
    // The update's first call only starts its clock.
    snmUpdate(0, 0, nullptr, nullptr, 0.0f);
  }
  void TearDown() override {
    snmChannelTerm();
    snmTerm();
    snmSetClock(nullptr);
    snd8Close();
    snd8UseSystem(nullptr);
    system->Release();
  }
  // A 2D channel of the given states, each a sound by name.
  snmCHANNEL* channel2D(std::initializer_list<const char*> sounds) {
    snmCHANNEL* c = snmChannelNew2D(int32_t(sounds.size()));
    int32_t i = 0;
    for (const char* s : sounds) {
      snmSTATE* st = snmChannelGetState(c, i++);
      st->sound = snmLoadSound(s, SNM_SOUND_LOAD);
      st->flags = SNM_ST_NODIST;
    }
    return c;
  }
  // Advances the clock and the manager by ms in steps of the update's limit.
  void run(uint32_t ms, int32_t cameras = 0, const r3dM* matrices = nullptr) {
    while (ms > 0) {
      const uint32_t step = std::min<uint32_t>(ms, 100);
      g_now += step;
      ms -= step;
      snmUpdate(cameras, 0, matrices, matrices, float(step) / 1000.0f);
    }
  }
  const sd8FakeBufferState* fake(const snmCHANNEL* c) {
    return c->buffer ? sd8FakeBufferOf(c->buffer->buffer) : nullptr;
  }
  bool sounding(const snmCHANNEL* c) {
    const sd8FakeBufferState* b = fake(c);
    return b && b->playing;
  }

  Framework fw;
  sd8System* system = nullptr;
  std::string folder;
};

// ---- sounds ----

TEST_F(Snm, SoundsAreSharedByNameUnlessAskedForTheirOwn) {
  SoundRecord* a = snmLoadSound("second.wav", SNM_SOUND_CHECK);
  SoundRecord* b = snmLoadSound("SECOND", SNM_SOUND_CHECK);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->useCount, 2);
  SoundRecord* own = snmLoadSound("second", SNM_SOUND_OWN | SNM_SOUND_CHECK);
  EXPECT_NE(own, a);
  EXPECT_EQ(snmUnloadSound(a), 0);  // one user left
  EXPECT_EQ(a->flags & SNM_SOUND_USED, SNM_SOUND_USED);
  EXPECT_EQ(snmUnloadSound(a), 1);
  EXPECT_EQ(a->flags, 0u);
  EXPECT_EQ(snmUnloadSound(own), 1);
  // A name no folder holds is refused and leaves no record behind.
  EXPECT_EQ(snmLoadSound("missing", SNM_SOUND_CHECK), nullptr);
  EXPECT_EQ(snmFindSound("missing", 0), nullptr);
}

TEST_F(Snm, TheSeventhBufferOfASoundIsRefused) {
  SoundRecord* s = snmLoadSound("second", SNM_SOUND_LOAD);
  ASSERT_NE(s, nullptr);
  // 1000 ms of 8 kHz mono 16-bit.
  EXPECT_EQ(s->length, 1000u);
  EXPECT_EQ(s->bytesPerSecond, RATE * 2);
  std::vector<snd8BUFFER*> lent;
  for (int32_t i = 0; i < SNM_BUFFERS; ++i) lent.push_back(snmGetBuffer(s, 0));
  for (snd8BUFFER* b : lent) EXPECT_NE(b, nullptr);
  EXPECT_EQ(snmGetBuffer(s, 0), nullptr);
  snmReleaseBuffer(s, lent[3]);
  EXPECT_EQ(snmGetBuffer(s, 0), lent[3]);
  // Fire-and-forget buffers (a tag) go back once they stop.
  snmReleaseBuffer(s, lent[2]);
  snd8BUFFER* tagged = snmGetBuffer(s, 7);
  ASSERT_EQ(tagged, lent[2]);
  snmUpdateBuffers();
  EXPECT_NE(snmGetBuffer(s, 0), nullptr);
}

TEST_F(Snm, QualityLeavesOptionalSoundsOutWithoutCountingAFailure) {
  SoundRecord* optional = snmLoadSound("second", SNM_SOUND_NOQ1 | SNM_SOUND_CHECK);
  SoundRecord* always = snmLoadSound("other", SNM_SOUND_Q0 | SNM_SOUND_CHECK);
  snmSetQuality(1);
  EXPECT_EQ(snmLoadSoundData(optional), 2);
  EXPECT_EQ(snmLoadAllSounds(), 0);
  EXPECT_EQ(optional->flags & SNM_SOUND_LOADED, 0u);
  EXPECT_EQ(always->flags & SNM_SOUND_LOADED, SNM_SOUND_LOADED);
  snmSetQuality(2);  // reloads every sound
  EXPECT_EQ(optional->flags & SNM_SOUND_LOADED, SNM_SOUND_LOADED);
}

TEST_F(Snm, AnEightBitSoundLoadsWithAWarning) {
  writeSound(folder, "bits8", 300, 8);
  SoundRecord* s = snmLoadSound("bits8", SNM_SOUND_LOAD);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(fw.reports.error("Warning: bits8 is not a 16-bit sound"));
  EXPECT_EQ(s->length, 300u);
}

TEST_F(Snm, FoldersAreFoundByTheDefaultExtensionInSortedSubfolders) {
  EXPECT_NE(findsoundpath("second.ogg"), nullptr);  // looked up as second.wav
  const std::string root = scratchDir("tree");
  writeSound(scratchDir("tree/b"), "deep", 100);
  writeSound(scratchDir("tree/a"), "deep", 100);
  ASSERT_EQ(snmAddSoundPath(root.c_str(), 0), 1);
  EXPECT_EQ(findsoundpath("deep"), nullptr);
  ASSERT_EQ(snmAddSoundPath(root.c_str(), 1), 1);  // the listed path gains its subfolders
  ASSERT_NE(findsoundpath("deep"), nullptr);
  EXPECT_EQ(std::string(findsoundpath("deep")), root + "/a/deep.wav");
  for (int32_t i = 2; i < SNM_SOUND_PATHS; ++i)
    EXPECT_EQ(snmAddSoundPath(scratchDir("p" + std::to_string(i)).c_str(), 0), 1);
  EXPECT_EQ(snmAddSoundPath(scratchDir("sixth").c_str(), 0), 0);
}

// ---- channel timing ----

TEST_F(Snm, RepeatsWithAStartDelayEndAfterTheirPassesAndAreSilentInEachDelay) {
  snmCHANNEL* c = channel2D({"second"});
  snmSTATE* st = snmChannelGetState(c, 0);
  st->repeat = 3;
  st->delay = 500;
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  // Passes of 1500 ms: 500 silent, 1000 sounding; three end at 4500.
  const struct {
    uint32_t at;
    bool sounding;
  } checks[] = {{200, false}, {700, true}, {1400, true}, {1600, false}, {2100, true}, {3100, false}, {4400, true}};
  uint32_t t = 0;
  for (const auto& k : checks) {
    run(k.at - t);
    t = k.at;
    EXPECT_TRUE(snmChannelIsPlaying(c)) << k.at;
    EXPECT_EQ(sounding(c), k.sounding) << k.at;
  }
  run(200);  // 4600
  EXPECT_FALSE(snmChannelIsPlaying(c));
  EXPECT_EQ(c->buffer, nullptr);
}

TEST_F(Snm, AStartPositionMovesTheCursorByItsTime) {
  snmCHANNEL* c = channel2D({"loop"});
  snmChannelGetState(c, 0)->startTime = 700;
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  ASSERT_TRUE(sounding(c));
  EXPECT_EQ(fake(c)->cursor, 700 * BYTES_PER_MS);
  EXPECT_EQ(snmChannelGetTimer(c), 700u);
}

TEST_F(Snm, ASwitchAtThePassEndCountsTheStartDelayIn) {
  snmCHANNEL* c = channel2D({"second", "other"});
  snmSTATE* first = snmChannelGetState(c, 0);
  first->delay = 500;
  first->flags |= SNM_ST_LOOP;
  snmChannelGetState(c, 1)->flags |= SNM_ST_AT_PASS_END;
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  run(700);  // 200 ms into the sound
  ASSERT_EQ(snmChannelPlay(c, 1), 1);
  EXPECT_EQ(c->elapsed, 700u);
  EXPECT_EQ(c->end, 1500u);
  EXPECT_TRUE(snmChannelIsState(c, 0));
  run(700);  // 1400: still the first pass
  EXPECT_TRUE(snmChannelIsState(c, 0));
  EXPECT_TRUE(sounding(c));
  run(200);  // 1600: the pass ended, the next state runs
  EXPECT_TRUE(snmChannelIsState(c, 1));
}

TEST_F(Snm, ALoopFadesOutFromWhereItIsThenTheNextStateStarts) {
  snmCHANNEL* c = channel2D({"loop", "other"});
  snmSTATE* first = snmChannelGetState(c, 0);
  first->flags |= SNM_ST_LOOP;
  first->fadeOut = 400;
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  run(2500);  // into the second round of the 2000 ms loop
  ASSERT_EQ(snmChannelPlay(c, 1), 1);
  EXPECT_EQ(c->elapsed, 500u);
  EXPECT_EQ(c->end, 900u);
  EXPECT_EQ(fake(c)->volume, 0);
  run(200);  // halfway: (end - elapsed) x (0 + 20) / 400 - 20 = -10 dB
  EXPECT_TRUE(snmChannelIsState(c, 0));
  EXPECT_EQ(fake(c)->volume, -1000);
  run(300);
  EXPECT_TRUE(snmChannelIsState(c, 1));
}

TEST_F(Snm, StartsAreRefusedByTheStatesRules) {
  snmCHANNEL* c = channel2D({"loop", "other", "second"});
  snmChannelGetState(c, 0)->flags |= SNM_ST_LOOP | SNM_ST_NO_RESTART;
  snmChannelGetState(c, 1)->flags |= SNM_ST_NOT_PLAYING;
  snmChannelGetState(c, 2)->flags |= SNM_ST_NOT_IDLE;
  EXPECT_EQ(snmChannelPlay(c, 2), 1);  // idle: refused
  EXPECT_FALSE(snmChannelIsPlaying(c));
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  run(300);
  EXPECT_EQ(snmChannelPlay(c, 1), 1);  // plays: refused
  EXPECT_TRUE(snmChannelIsState(c, 0));
  EXPECT_EQ(snmChannelPlay(c, 0), 1);  // no restart
  EXPECT_EQ(snmChannelGetTimer(c), 300u);
  EXPECT_EQ(snmChannelGetState(c, 3), nullptr);
  EXPECT_EQ(snmChannelGetState(c, -1), nullptr);
  EXPECT_EQ(snmChannelPlay(c, -1), 1);  // out of range stops
  EXPECT_FALSE(snmChannelIsPlaying(c));
}

// ---- distance, listeners ----

TEST_F(Snm, AChannelOutOfRangeKeepsItsTimeAndResumesWhereItGives) {
  snmCHANNEL* c = snmChannelNewOmni(1, 1.0f, 10.0f);
  snmSTATE* st = snmChannelGetState(c, 0);
  st->sound = snmLoadSound("loop", SNM_SOUND_LOAD | SNM_SOUND_3D);
  st->flags = SNM_ST_3D | SNM_ST_LOOP;
  const r3dV at{0, 0, 0};
  snmChannelSetPosition(c, &at, nullptr, nullptr);
  const r3dM far = cameraAt(11, 0, 0);  // one unit beyond the maximum
  run(100, 1, &far);
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  EXPECT_EQ(c->buffer, nullptr);
  run(700, 1, &far);
  EXPECT_EQ(c->buffer, nullptr);
  const r3dM near = cameraAt(5, 0, 0);
  run(100, 1, &near);
  ASSERT_TRUE(sounding(c));
  EXPECT_EQ(fake(c)->cursor, 800 * BYTES_PER_MS);
  EXPECT_EQ(fake(c)->applied.mode, SD8_3D_NORMAL);
}

TEST_F(Snm, SplitScreenAttenuatesByTheNearerCameraWithoutPan) {
  snmSet3DEnabled(0);
  snmCHANNEL* c = snmChannelNewOmni(1, 0.0f, 20.0f);
  snmSTATE* st = snmChannelGetState(c, 0);
  st->sound = snmLoadSound("loop", SNM_SOUND_LOAD);
  st->flags = SNM_ST_LOOP;  // positioned, not 3D
  const r3dV at{0, 0, 0};
  snmChannelSetPosition(c, &at, nullptr, nullptr);
  const r3dM two[2] = {cameraAt(15, 0, 0), cameraAt(0, 0, 5)};
  run(100, 2, two);
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  run(100, 2, two);
  // 5 units of 20: -5 dB, no pan.
  EXPECT_FLOAT_EQ(c->attenuation, -5.0f);
  EXPECT_EQ(fake(c)->pan, 0);
  EXPECT_EQ(fake(c)->volume, -500);
  // One camera at the right of the source: it pans to the side it is on.
  const r3dM one = cameraAt(-10, 0, 0);  // the source lies along its right axis
  run(100, 1, &one);
  EXPECT_GT(fake(c)->pan, 0);
}

TEST_F(Snm, ACameraAtTheOriginIsFarAway) {
  snmCHANNEL* c = snmChannelNewOmni(1, 0.0f, 20.0f);
  snmSTATE* st = snmChannelGetState(c, 0);
  st->sound = snmLoadSound("loop", SNM_SOUND_LOAD | SNM_SOUND_3D);
  st->flags = SNM_ST_3D | SNM_ST_LOOP;
  const r3dV at{1, 0, 0};
  snmChannelSetPosition(c, &at, nullptr, nullptr);
  const r3dM origin = cameraAt(0, 0, 0);
  run(100, 1, &origin);
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  EXPECT_EQ(c->buffer, nullptr);
  EXPECT_GT(c->distance, 20.0f);
}

// ---- delete and pause ----

TEST_F(Snm, ADeletedChannelFinishesItsStateBeforeItsSlotIsFree) {
  snmCHANNEL* c = channel2D({"second"});
  snmChannelGetState(c, 0)->flags |= SNM_ST_FINISH;
  ASSERT_EQ(snmChannelPlay(c, 0), 1);
  run(300);
  snmChannelDelete(c, 1);
  EXPECT_EQ(c->kind, SNM_KIND_FREE);
  EXPECT_TRUE(snmChannelIsPlaying(c));
  snmCHANNEL* other = snmChannelNew2D(1);
  EXPECT_NE(other, c);  // the slot is still taken
  run(800);
  EXPECT_FALSE(snmChannelIsPlaying(c));
  EXPECT_EQ(c->states, nullptr);
  EXPECT_EQ(snmFindSound("second", 0), nullptr);  // its sound went with it
}

TEST_F(Snm, EveryRunningChannelOfTheTableIsUpdatedWhereverItsSlotLies) {
  // Slots are taken in order: fill the table and run a few at the ends of the
  // update's 64-slot words.
  std::vector<snmCHANNEL*> all;
  for (int32_t i = 0; i < SNM_CHANNELS; ++i) all.push_back(i == 0 ? channel2D({"second"}) : snmChannelNew2D(1));
  ASSERT_EQ(snmChannelNew2D(1), nullptr);
  const int32_t slots[] = {0, 63, 64, 127, 128, SNM_CHANNELS - 1};
  for (int32_t i : slots) {
    snmSTATE* st = snmChannelGetState(all[size_t(i)], 0);
    st->sound = snmLoadSound("second", SNM_SOUND_LOAD);
    st->flags = SNM_ST_NODIST;
    ASSERT_EQ(snmChannelPlay(all[size_t(i)], 0), 1) << i;
  }
  run(400);
  for (int32_t i : slots) EXPECT_EQ(snmChannelGetTimer(all[size_t(i)]), 400u) << i;
  snmChannelStop(all[64]);
  run(200);
  for (int32_t i : slots) {
    EXPECT_EQ(snmChannelGetTimer(all[size_t(i)]), i == 64 ? 0u : 600u) << i;
    EXPECT_EQ(sounding(all[size_t(i)]), i != 64) << i;
  }
  // The one-second sound ends on its own in every slot, its buffer given back.
  run(500);
  for (int32_t i : slots) {
    EXPECT_FALSE(snmChannelIsPlaying(all[size_t(i)])) << i;
    EXPECT_EQ(all[size_t(i)]->buffer, nullptr) << i;
  }
}

TEST_F(Snm, PauseStopsAllButPauselessChannelsAndResumesInPlace) {
  snmCHANNEL* a = channel2D({"loop"});
  snmCHANNEL* b = channel2D({"loop"});
  b->flags |= SNM_CH_PAUSELESS;
  snmChannelGetState(a, 0)->flags |= SNM_ST_LOOP;
  snmChannelGetState(b, 0)->flags |= SNM_ST_LOOP;
  snmChannelPlay(a, 0);
  snmChannelPlay(b, 0);
  run(500);
  snmSetPause(1);
  run(300);
  EXPECT_FALSE(sounding(a));
  EXPECT_TRUE(sounding(b));
  EXPECT_EQ(snmChannelGetTimer(a), 500u);
  snmSetPause(0);
  run(100);
  ASSERT_TRUE(sounding(a));
  EXPECT_EQ(fake(a)->cursor, 600 * BYTES_PER_MS);
}

}  // namespace
