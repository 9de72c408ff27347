// The snd8 layer on OpenAL Soft's loopback device: what a player would hear,
// rendered into memory and measured: side, pan and volume in decibels,
// level, distance law, silence beyond the maximum, pitch, Doppler and the
// corridor reverb's tail.
#include "services/sound/snd8.h"

#include "testing/tones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kOutputRate = 44100;
constexpr uint32_t kSettle = 4096;  // frames the mixer takes to ramp gains in

struct Levels {
  double left, right;
  double both() const { return std::sqrt((left * left + right * right) / 2); }
};

// A mono 16-bit sine of hz at rate, seconds long (whole periods when they fit).
std::vector<int16_t> sine(uint32_t rate, double hz, double seconds, double amplitude = 12000) {
  std::vector<int16_t> s(size_t(rate * seconds));
  for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
  return s;
}

snd8WAVEFORMAT mono16(uint32_t rate) { return {SD8_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0}; }

class Snd8LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system = sd8CreateLoopbackSystem(kOutputRate);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(snd8UseSystem(system), 1);
    snd8DRIVER drivers[2];
    int32_t def = -1;
    ASSERT_EQ(snd8EnumDrivers(drivers, 2, &def), 1);
    ASSERT_EQ(snd8Open(&drivers[def], 1.0f, 1, 1), SND8_OPEN_OK);
  }
  void TearDown() override {
    for (snd8BUFFER& b : buffers) snd8Release(&b);
    snd8Close();
    snd8UseSystem(nullptr);
    system->Release();
  }
  // A buffer holding the samples, 3D or flat (pan), with effect control.
  snd8BUFFER* make(const std::vector<int16_t>& samples, uint32_t rate, int32_t use3D) {
    snd8BUFFER b;
    snd8WAVEFORMAT f = mono16(rate);
    uint32_t bytes = uint32_t(samples.size() * 2);
    EXPECT_EQ(snd8Create(&b, &f, bytes, 0, use3D, 1), 1);
    EXPECT_EQ(snd8Write(&b, samples.data(), 0, bytes), 1);
    buffers.push_back(b);
    return &buffers.back();
  }
  std::vector<float> render(uint32_t frames) {
    std::vector<float> out(size_t(frames) * 2);
    EXPECT_EQ(sd8LoopbackRender(system, out.data(), frames), SD8_OK);
    return out;
  }
  // RMS of each side over frames rendered after the mixer settled.
  Levels levels(uint32_t frames = 8192) {
    render(kSettle);
    std::vector<float> out = render(frames);
    double l = 0, r = 0;
    for (uint32_t i = 0; i < frames; i++) {
      l += double(out[2 * i]) * out[2 * i];
      r += double(out[2 * i + 1]) * out[2 * i + 1];
    }
    return {std::sqrt(l / frames), std::sqrt(r / frames)};
  }
  // The pitch heard: upward zero crossings a second over a rendered second.
  double pitch() {
    render(kSettle);
    std::vector<float> out = render(kOutputRate);
    int crossings = 0;
    for (uint32_t i = 1; i < kOutputRate; i++) {
      float prev = out[2 * (i - 1)] + out[2 * (i - 1) + 1], now = out[2 * i] + out[2 * i + 1];
      if (prev < 0 && now >= 0) crossings++;
    }
    return crossings;
  }
  void listener(r3dV front) {
    r3dV at{0, 0, 0}, top{0, 1, 0};
    ASSERT_EQ(snd8SetListener(&at, &front, &top, nullptr, 1), 1);
  }
  void place(snd8BUFFER* b, r3dV where, r3dV speed = {0, 0, 0}) {
    ASSERT_EQ(snd8Buffer3DSetPosition(b, &where, &speed, 1), 1);
  }

  sd8System* system = nullptr;
  std::vector<snd8BUFFER> buffers;

  Snd8LoopbackTest() { buffers.reserve(8); }
};

// In the game's left-handed space, right = up x front: facing +z the right
// is +x, facing +x it is -z.
TEST_F(Snd8LoopbackTest, ASourceOnTheRightIsLouderOnTheRight) {
  struct Case {
    r3dV front, source;
    bool right;
  } cases[] = {
      {{0, 0, 1}, {5, 0, 0}, true},  {{0, 0, 1}, {-5, 0, 0}, false}, {{1, 0, 0}, {0, 0, -5}, true},
      {{1, 0, 0}, {0, 0, 5}, false}, {{0, 0, -1}, {5, 0, 0}, false},
  };
  snd8BUFFER* b = make(sine(22050, 441, 0.5), 22050, 1);
  ASSERT_EQ(snd8Buffer3DSetDistances(b, 1.0f, 100.0f, 1), 1);
  ASSERT_EQ(snd8Play(b, SND8_PLAY_LOOP), 1);
  for (const Case& c : cases) {
    listener(c.front);
    place(b, c.source);
    Levels l = levels();
    double louder = c.right ? l.right : l.left, softer = c.right ? l.left : l.right;
    EXPECT_GT(louder, 0.03);
    EXPECT_GT(louder, 2.0 * softer) << "front " << c.front.x << "," << c.front.z << " source " << c.source.x << ","
                                    << c.source.z;
  }
}

// Pan and volume are hundredths of a decibel as the device means them: pan
// p > 0 takes the left side p / 100 dB down and leaves the right at the
// buffer's volume, p < 0 the other way round, +-10000 silences the far side;
// a centred sound plays at full level on both sides, mono or stereo, and a
// stereo buffer's sides keep their own channels. Levels are in dB against
// the level written, each side measured at its own tone.
TEST_F(Snd8LoopbackTest, PanAndVolumeAreDecibelsOnEachSide) {
  constexpr double kLeftHz = 441, kRightHz = 660, kWritten = 12000.0 / 32768, kSilent = -300;
  const uint32_t frames = 22050;
  const std::vector<int16_t> left = sine(22050, kLeftHz, 1.0), right = sine(22050, kRightHz, 1.0);
  std::vector<int16_t> both(2 * size_t(frames));
  for (size_t i = 0; i < frames; i++) both[2 * i] = left[i], both[2 * i + 1] = right[i];
  snd8WAVEFORMAT stereo16{SD8_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
  snd8BUFFER stereo;
  ASSERT_EQ(snd8Create(&stereo, &stereo16, frames * 4, 0, 0, 1), 1);
  ASSERT_EQ(snd8Write(&stereo, both.data(), 0, frames * 4), 1);
  buffers.push_back(stereo);
  snd8BUFFER* stereoBuffer = &buffers.back();
  const struct {
    const char* name;
    snd8BUFFER* buffer;
    double rightHz;  // the tone the right side carries
  } formats[] = {{"mono", make(left, 22050, 0), kLeftHz}, {"stereo", stereoBuffer, kRightHz}};
  struct Case {
    int32_t volume, pan;  // hundredths of a dB
    double left, right;   // dB heard
  } cases[] = {
      {0, 0, 0, 0},
      {0, 1000, -10, 0},
      {0, -1000, 0, -10},
      {0, 2000, -20, 0},
      {0, -2000, 0, -20},
      {0, 10000, kSilent, 0},
      {0, -10000, 0, kSilent},
      {-600, 0, -6, -6},
      {-2000, 0, -20, -20},
      {-600, 2000, -26, -6},
      {-10000, 0, kSilent, kSilent},
  };
  auto dB = [](double amplitude) { return amplitude > 1e-7 ? 20 * std::log10(amplitude / kWritten) : kSilent; };
  for (const auto& f : formats) {
    ASSERT_EQ(snd8Play(f.buffer, SND8_PLAY_LOOP | SND8_PLAY_FROM_START), 1);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << f.name << " volume " << c.volume << " pan " << c.pan);
      ASSERT_EQ(snd8BufferSetVolume(f.buffer, float(c.volume) / 100), 1);
      ASSERT_EQ(snd8BufferSetPan(f.buffer, float(c.pan) / 100), 1);
      render(kSettle);
      std::vector<float> out = render(kOutputRate);
      const double l = dB(drovak::testing::toneAmplitude(out.data(), kOutputRate, 2, kOutputRate, kLeftHz));
      const double r = dB(drovak::testing::toneAmplitude(out.data() + 1, kOutputRate, 2, kOutputRate, f.rightHz));
      EXPECT_NEAR(l, c.left, 0.1);
      EXPECT_NEAR(r, c.right, 0.1);
    }
    ASSERT_EQ(snd8BufferSetVolume(f.buffer, 0), 1);
    ASSERT_EQ(snd8BufferSetPan(f.buffer, 0), 1);
    render(kSettle);
    std::vector<float> out = render(kOutputRate);
    // The stereo buffer's left tone stays on the left.
    if (f.rightHz != kLeftHz) {
      EXPECT_LT(drovak::testing::toneAmplitude(out.data() + 1, kOutputRate, 2, kOutputRate, kLeftHz), 1e-4);
    }
    ASSERT_EQ(snd8Stop(f.buffer), 1);
  }
}

// 10^(-600/2000) = 0.501: six decibels down halves the amplitude, on a
// buffer and through the master volume alike.
TEST_F(Snd8LoopbackTest, SixDecibelsDownHalvesTheAmplitude) {
  snd8BUFFER* b = make(sine(22050, 441, 0.5), 22050, 0);
  ASSERT_EQ(snd8Play(b, SND8_PLAY_LOOP), 1);
  double full = levels().both();
  ASSERT_GT(full, 0.03);
  ASSERT_EQ(snd8BufferSetVolume(b, -6.0f), 1);
  EXPECT_NEAR(levels().both() / full, 0.501, 0.01);
  ASSERT_EQ(snd8BufferSetVolume(b, 0.0f), 1);
  ASSERT_EQ(snd8SetVolume(-6.0f), 1);
  EXPECT_NEAR(levels().both() / full, 0.501, 0.01);
  ASSERT_EQ(snd8BufferSetVolume(b, -100.0f), 1);
  EXPECT_EQ(levels().both(), 0.0);
}

// Inverse clamped distance: min / (min + rolloff x (d - min)), full inside
// the minimum; beyond the maximum nothing at all.
TEST_F(Snd8LoopbackTest, DistanceLawAndSilenceBeyondTheMaximum) {
  snd8BUFFER* b = make(sine(22050, 441, 0.5), 22050, 1);
  ASSERT_EQ(snd8Buffer3DSetDistances(b, 2.0f, 20.0f, 1), 1);
  ASSERT_EQ(snd8Play(b, SND8_PLAY_LOOP), 1);
  listener({0, 0, 1});
  place(b, {0, 0, 1});
  double inside = levels().both();
  ASSERT_GT(inside, 0.03);
  place(b, {0, 0, 4});
  EXPECT_NEAR(levels().both() / inside, 0.5, 0.01);
  // The listener's rolloff of 0.25 reaches the source: 2 / (2 + 0.25 x 8) at 10.
  ASSERT_EQ(snd8SetRolloff(0.25f), 1);
  place(b, {0, 0, 10});
  EXPECT_NEAR(levels().both() / inside, 0.5, 0.01);
  ASSERT_EQ(snd8SetRolloff(1.0f), 1);
  place(b, {0, 0, 30});
  EXPECT_EQ(levels().both(), 0.0);
  // Deferred: the listener walks up to it, heard once committed.
  r3dV at{0, 0, 26}, front{0, 0, 1}, top{0, 1, 0};
  ASSERT_EQ(snd8SetListener(&at, &front, &top, nullptr, 0), 1);
  EXPECT_EQ(levels().both(), 0.0);
  ASSERT_EQ(snd8CommitDeferred(), 1);
  EXPECT_NEAR(levels().both() / inside, 0.5, 0.01);
}

// A cone's outside volume of 0.94 is -600 hundredths of a dB: half the
// amplitude behind a source that faces away, all of it in front of one that
// faces the listener.
TEST_F(Snd8LoopbackTest, OutsideTheConeTheOutsideVolume) {
  snd8BUFFER* b = make(sine(22050, 441, 0.5), 22050, 1);
  ASSERT_EQ(snd8Buffer3DSetDistances(b, 2.0f, 100.0f, 1), 1);
  ASSERT_EQ(snd8Buffer3DSetCone(b, 90.0f, 180.0f, 0.94f, 1), 1);
  ASSERT_EQ(snd8Play(b, SND8_PLAY_LOOP), 1);
  listener({0, 0, 1});
  place(b, {0, 0, 1});
  r3dV towards{0, 0, -1}, away{0, 0, 1};
  ASSERT_EQ(snd8Buffer3DSetConeOrientation(b, &towards, 1), 1);
  double facing = levels().both();
  ASSERT_GT(facing, 0.03);
  ASSERT_EQ(snd8Buffer3DSetConeOrientation(b, &away, 1), 1);
  EXPECT_NEAR(levels().both() / facing, 0.501, 0.01);
}

// A sound keeps its own rate's pitch in the 44100 Hz mix; moving towards the
// listener at v it rises by c / (c - v), c = 343.3 units a second at a
// distance factor of 1; moving away it falls by c / (c + v).
TEST_F(Snd8LoopbackTest, PitchFollowsTheSoundsRateAndDoppler) {
  snd8BUFFER* b = make(sine(22050, 441, 1.0), 22050, 1);
  ASSERT_EQ(snd8Buffer3DSetDistances(b, 1.0f, 1000.0f, 1), 1);
  ASSERT_EQ(snd8Play(b, SND8_PLAY_LOOP), 1);
  listener({0, 0, 1});
  place(b, {0, 0, 50});
  EXPECT_NEAR(pitch(), 441.0, 2.0);
  place(b, {0, 0, 50}, {0, 0, -30});
  EXPECT_NEAR(pitch(), 441.0 * 343.3 / (343.3 - 30), 3.0);
  place(b, {0, 0, 50}, {0, 0, 30});
  EXPECT_NEAR(pitch(), 441.0 * 343.3 / (343.3 + 30), 3.0);
}

// A 50 ms burst: dry, nothing is left 100 ms after it; in the stone corridor
// (preset 14) the room still sounds.
TEST_F(Snd8LoopbackTest, CorridorReverbAddsATail) {
  std::vector<int16_t> burst = sine(44100, 1000, 0.05, 20000);
  snd8BUFFER* dry = make(burst, 44100, 0);
  snd8BUFFER* wet = make(burst, 44100, 0);
  snd8REVERB corridor{1, 14};
  ASSERT_EQ(snd8SetReverb(wet, &corridor), SND8_REVERB_CHANGED);
  auto tail = [&](snd8BUFFER* b) {
    render(kSettle);
    EXPECT_EQ(snd8Play(b, SND8_PLAY_FROM_START), 1);
    render(uint32_t(kOutputRate * 0.15));
    double sum = 0;
    std::vector<float> out = render(kOutputRate / 10);
    for (float s : out) sum += double(s) * s;
    return std::sqrt(sum / out.size());
  };
  EXPECT_EQ(tail(dry), 0.0);
  EXPECT_GT(tail(wet), 0.01);
}

}  // namespace
