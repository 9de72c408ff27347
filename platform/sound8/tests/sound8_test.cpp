// sound8's own systems: OpenAL Soft headless (null output) and its loopback,
// one device at a time, stable device ids, duplicates sharing their data, the
// play cursor in bytes, stops and starts mid-sound without a step, no image
// of a tone from the resampling; the recording fake's clock.
#include "platform/sound8/sound8.h"

#include "platform/sound8/sound8_fake.h"
#include "testing/tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

const sd8WaveFormat kMono16{SD8_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

sd8BufferDesc descOf(uint32_t bytes, uint32_t flags = SD8_BUF_CTRLVOLUME | SD8_BUF_CTRLPAN) {
  return {flags, bytes, kMono16};
}

std::vector<int16_t> tone(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; i++) s[i] = int16_t(10000 * std::sin(2 * M_PI * 441 * double(i) / 22050));
  return s;
}

// The machine's output, here OpenAL Soft's null back end (ALSOFT_DRIVERS=null
// in the tests' environment): listed, opened, played, closed.
TEST(Sound8Test, TheMachinesOutputOpensHeadless) {
  sd8System* system = sd8CreateSystem();
  std::vector<sd8DeviceInfo> list;
  ASSERT_EQ(system->EnumDevices(&list), SD8_OK);
  ASSERT_GE(list.size(), 1u);
  EXPECT_TRUE(list[0].primary);
  for (size_t i = 1; i < list.size(); i++) {
    EXPECT_FALSE(list[i].primary);
    std::vector<sd8DeviceInfo> again;
    system->EnumDevices(&again);
    EXPECT_EQ(memcmp(list[i].guid, again[i].guid, 16), 0);  // stable across calls
  }
  sd8Device* device = nullptr;
  ASSERT_EQ(system->CreateDevice(nullptr, &device), SD8_OK);
  EXPECT_TRUE(sd8SharedContextCurrent());
  // One device at a time, and the answer is not "another program has it".
  sd8System* second = sd8CreateLoopbackSystem(44100);
  sd8Device* other = nullptr;
  EXPECT_EQ(second->CreateDevice(nullptr, &other), SD8_ERR_INVALIDCALL);
  second->Release();
  uint8_t unknown[16] = {1, 2, 3};
  sd8Buffer* buffer = nullptr;
  ASSERT_EQ(device->CreateBuffer(descOf(4410), &buffer), SD8_OK);
  std::vector<int16_t> s = tone(2205);
  EXPECT_EQ(buffer->Write(0, s.data(), 4410), SD8_OK);
  EXPECT_EQ(buffer->Play(SD8_PLAY_LOOPING), SD8_OK);
  uint32_t status = 0;
  EXPECT_EQ(buffer->GetStatus(&status), SD8_OK);
  EXPECT_EQ(status, SD8_STATUS_PLAYING | SD8_STATUS_LOOPING);
  buffer->Release();
  device->Release();
  EXPECT_FALSE(sd8SharedContextCurrent());
  EXPECT_EQ(system->CreateDevice(unknown, &device), SD8_ERR_NODRIVER);
  system->Release();
}

TEST(Sound8Test, BuffersRefuseWhatTheDeviceCannotPlay) {
  sd8System* system = sd8CreateLoopbackSystem(44100);
  sd8Device* device = nullptr;
  ASSERT_EQ(system->CreateDevice(nullptr, &device), SD8_OK);
  sd8WaveFormat stereo{SD8_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  struct Case {
    sd8BufferDesc desc;
    sd8Result result;
  } cases[] = {
      {descOf(4410), SD8_OK},
      {descOf(0), SD8_ERR_INVALIDPARAM},
      {descOf(4411), SD8_ERR_INVALIDPARAM},  // half a frame
      {{SD8_BUF_CTRL3D | SD8_BUF_CTRLPAN, 4410, kMono16}, SD8_ERR_INVALIDPARAM},
      {{SD8_BUF_CTRL3D, 4408, stereo}, SD8_ERR_INVALIDPARAM},  // 3D is mono
      {{0, 4410, {3, 1, 22050, 88200, 4, 32, 0}}, SD8_ERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    sd8Buffer* b = nullptr;
    EXPECT_EQ(device->CreateBuffer(c.desc, &b), c.result) << c.desc.bytes << " " << c.desc.flags;
    if (b) b->Release();
  }
  device->Release();
  system->Release();
}

class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system = sd8CreateLoopbackSystem(44100);
    ASSERT_EQ(system->CreateDevice(nullptr, &device), SD8_OK);
  }
  void TearDown() override { system->Release(); }  // takes the device and its buffers
  double rms(uint32_t frames) {
    std::vector<float> out(frames * 2);
    EXPECT_EQ(sd8LoopbackRender(system, out.data(), frames), SD8_OK);
    double sum = 0;
    for (float v : out) sum += double(v) * v;
    return std::sqrt(sum / out.size());
  }
  sd8System* system = nullptr;
  sd8Device* device = nullptr;
};

// A duplicate plays the data written to its base after it was made.
TEST_F(LoopbackTest, DuplicatesShareTheirData) {
  sd8Buffer *base = nullptr, *copy = nullptr;
  ASSERT_EQ(device->CreateBuffer(descOf(44100), &base), SD8_OK);
  ASSERT_EQ(device->DuplicateBuffer(base, &copy), SD8_OK);
  ASSERT_EQ(copy->Play(SD8_PLAY_LOOPING), SD8_OK);
  EXPECT_EQ(rms(4410), 0.0);  // nothing written yet
  ASSERT_EQ(copy->Stop(), SD8_OK);
  std::vector<int16_t> s = tone(22050);
  ASSERT_EQ(base->Write(0, s.data(), 44100), SD8_OK);
  ASSERT_EQ(copy->Play(SD8_PLAY_LOOPING), SD8_OK);
  rms(441);  // it plays on from where it stopped: its level comes up after a mix
  EXPECT_GT(rms(4410), 0.05);
  base->Release();  // the data stays with the copy
  EXPECT_GT(rms(4410), 0.05);
  copy->Release();
}

// A streaming buffer is refilled while it plays: the new bytes are heard at
// once and the play goes on from where it was, still looping.
TEST_F(LoopbackTest, AWriteReachesABufferThatPlaysOn) {
  sd8Buffer* b = nullptr;
  ASSERT_EQ(device->CreateBuffer(descOf(44100), &b), SD8_OK);
  ASSERT_EQ(b->Play(SD8_PLAY_LOOPING), SD8_OK);
  EXPECT_EQ(rms(4410), 0.0);  // nothing written yet
  uint32_t before = 0, after = 0, status = 0;
  ASSERT_EQ(b->GetCurrentPosition(&before), SD8_OK);
  EXPECT_GT(before, 0u);
  std::vector<int16_t> s = tone(22050);
  ASSERT_EQ(b->Write(0, s.data(), 44100), SD8_OK);
  ASSERT_EQ(b->GetCurrentPosition(&after), SD8_OK);
  EXPECT_GE(after, before);
  EXPECT_GT(rms(4410), 0.05);
  b->GetStatus(&status);
  EXPECT_NE(status & SD8_STATUS_LOOPING, 0u);
  b->Release();
}

// 0.1 s of a 22050 Hz mono 16-bit sound is 4410 bytes, whatever the mix's rate;
// a stop keeps the cursor, a play once that ends leaves it at 0.
TEST_F(LoopbackTest, TheCursorCountsBytesOfTheBuffersFormat) {
  sd8Buffer* b = nullptr;
  ASSERT_EQ(device->CreateBuffer(descOf(44100), &b), SD8_OK);
  std::vector<int16_t> s = tone(22050);
  ASSERT_EQ(b->Write(0, s.data(), 44100), SD8_OK);
  ASSERT_EQ(b->Play(0), SD8_OK);
  rms(4410);
  uint32_t at = 0;
  ASSERT_EQ(b->GetCurrentPosition(&at), SD8_OK);
  EXPECT_NEAR(double(at), 4410.0, 64.0);
  ASSERT_EQ(b->Stop(), SD8_OK);
  uint32_t kept = 0;
  b->GetCurrentPosition(&kept);
  EXPECT_EQ(kept, at);
  ASSERT_EQ(b->SetCurrentPosition(40000), SD8_OK);
  ASSERT_EQ(b->Play(0), SD8_OK);
  rms(44100 / 5);  // the 4100 bytes left last 0.093 s
  uint32_t status = 1;
  b->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  b->GetCurrentPosition(&at);
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(b->SetCurrentPosition(44100), SD8_ERR_INVALIDPARAM);
  b->Release();
}

// ---- what the mix holds ---------------------------------------------------------

constexpr double kRate = 44100;
constexpr double kAmplitude = 10000.0 / 32768;  // of tone()
// A high-pass above 16 kHz: a 441 Hz tone leaves nothing, a cut in the mix
// a share of its step. The bound lies far below what a cut of the tone (up
// to kAmplitude) leaves and far above the filter's residue of the tone.
constexpr double kCutoff = 16000, kStepBound = 0.002;

// The left channel of frames rendered after `before` (pre-roll for the filter).
std::vector<float> leftOf(const std::vector<float>& before, const std::vector<float>& after) {
  std::vector<float> left;
  for (size_t i = 0; i < before.size(); i += 2) left.push_back(before[i]);
  for (size_t i = 0; i < after.size(); i += 2) left.push_back(after[i]);
  return left;
}

class MixTest : public LoopbackTest {
 protected:
  std::vector<float> render(uint32_t frames) {
    std::vector<float> out(frames * 2);
    EXPECT_EQ(sd8LoopbackRender(system, out.data(), frames), SD8_OK);
    return out;
  }
  double peakOf(const std::vector<float>& left) {
    return drovak::testing::highPassPeak(left.data(), left.size(), 1, kRate, kCutoff);
  }
  // A buffer of one second of tone(), flat or 3D.
  sd8Buffer* toneBuffer(uint32_t flags) {
    sd8Buffer* b = nullptr;
    EXPECT_EQ(device->CreateBuffer(descOf(44100, flags), &b), SD8_OK);
    std::vector<int16_t> s = tone(22050);
    EXPECT_EQ(b->Write(0, s.data(), 44100), SD8_OK);
    return b;
  }
};

// A stop, or the release of a playing buffer, takes the level down over the
// next mix: the buffer reports itself stopped at once, the output goes on
// without a step to silence. A cut would leave up to the tone's amplitude.
TEST_F(MixTest, AStopOrAReleaseFadesTheSoundOutInsteadOfCuttingIt) {
  const uint32_t flat = SD8_BUF_CTRLVOLUME | SD8_BUF_CTRLPAN, solid = SD8_BUF_CTRLVOLUME | SD8_BUF_CTRL3D;
  struct Case {
    uint32_t flags;
    bool release;
  } cases[] = {{flat, false}, {flat, true}, {solid, false}, {solid, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "3D " << ((c.flags & SD8_BUF_CTRL3D) != 0) << " release " << c.release);
    sd8Buffer* b = toneBuffer(c.flags);
    ASSERT_EQ(b->Play(SD8_PLAY_LOOPING), SD8_OK);
    render(4096);
    // Stopped on a crest of the 441 Hz tone: 100 frames a period in the mix.
    const std::vector<float> before = render(1030);
    if (c.release) {
      b->Release();
    } else {
      ASSERT_EQ(b->Stop(), SD8_OK);
      uint32_t status = 1;
      ASSERT_EQ(b->GetStatus(&status), SD8_OK);
      EXPECT_EQ(status, 0u);
    }
    const std::vector<float> after = render(4096);
    EXPECT_GT(std::fabs(before[before.size() - 2]), 0.1);  // a cut here would be a step
    EXPECT_LT(peakOf(leftOf(before, after)), kStepBound);
    EXPECT_EQ(after[after.size() - 2], 0.0f);
    const std::vector<float> later = render(4096);
    EXPECT_EQ(*std::max_element(later.begin(), later.end()), 0.0f);
    if (!c.release) b->Release();
  }
}

// A play from the middle of a sound starts silent and comes up over the next
// mix: a start at the cursor's sample would be a step of up to the tone's
// amplitude. A play from the start begins at once (the sound's own start).
TEST_F(MixTest, APlayFromTheMiddleComesUpWithoutAStep) {
  sd8Buffer* b = toneBuffer(SD8_BUF_CTRLVOLUME | SD8_BUF_CTRLPAN);
  const std::vector<float> silence = render(1024);
  ASSERT_EQ(b->SetCurrentPosition(2 * (50 * 100 + 12)), SD8_OK);  // a crest of the tone
  ASSERT_EQ(b->Play(0), SD8_OK);
  const std::vector<float> first = render(1024);
  const std::vector<float> second = render(4096);
  std::vector<float> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_LT(peakOf(leftOf(silence, both)), kStepBound);
  EXPECT_NEAR(drovak::testing::toneAmplitude(second.data() + 2048 * 2, 2048, 2, kRate, 441), kAmplitude, 0.01);
  ASSERT_EQ(b->Stop(), SD8_OK);
  render(4096);
  ASSERT_EQ(b->SetCurrentPosition(0), SD8_OK);
  ASSERT_EQ(b->Play(0), SD8_OK);
  const std::vector<float> start = render(2048);
  EXPECT_NEAR(drovak::testing::toneAmplitude(start.data(), 2048, 2, kRate, 441), kAmplitude, 0.01);
  b->Release();
}

// A 22050 Hz sound in the 44100 Hz mix: the resampling leaves no image of
// its tone at 22050 - f (linear interpolation left the motor's 1200 Hz at
// 20850 Hz 43 dB down, a 2500 Hz tone 30 dB down).
TEST_F(MixTest, TheMixHoldsNoImageOfASoundsTone) {
  for (double hz : {500.0, 1200.0, 2500.0, 5000.0}) {
    sd8Buffer* b = nullptr;
    ASSERT_EQ(device->CreateBuffer(descOf(44100), &b), SD8_OK);
    std::vector<int16_t> s(22050);
    for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(10000 * std::sin(2 * M_PI * hz * double(i) / 22050));
    ASSERT_EQ(b->Write(0, s.data(), 44100), SD8_OK);
    ASSERT_EQ(b->Play(SD8_PLAY_LOOPING), SD8_OK);
    render(4096);
    const std::vector<float> out = render(16384);
    const double own = drovak::testing::toneAmplitude(out.data(), 16384, 2, kRate, hz);
    const double image = drovak::testing::toneAmplitude(out.data(), 16384, 2, kRate, 22050 - hz);
    EXPECT_NEAR(own, kAmplitude, 0.01) << hz;
    EXPECT_LT(20 * std::log10(image / own), -60.0) << hz;
    b->Release();
  }
}

TEST(Sound8FakeTest, TheTestsClockMovesCursors) {
  sd8System* system = sd8CreateFakeSystem({});
  sd8Device* device = nullptr;
  ASSERT_EQ(system->CreateDevice(nullptr, &device), SD8_OK);
  sd8Buffer *once = nullptr, *loop = nullptr;
  ASSERT_EQ(device->CreateBuffer(descOf(44100), &once), SD8_OK);  // one second
  ASSERT_EQ(device->CreateBuffer(descOf(44100), &loop), SD8_OK);
  once->Play(0);
  loop->Play(SD8_PLAY_LOOPING);
  sd8FakeAdvance(system, 250);
  EXPECT_EQ(sd8FakeBufferOf(once)->cursor, 11024u);  // 250 ms = 11025 bytes, cut to whole frames
  sd8FakeAdvance(system, 1000);
  EXPECT_FALSE(sd8FakeBufferOf(once)->playing);
  EXPECT_EQ(sd8FakeBufferOf(once)->cursor, 0u);
  EXPECT_TRUE(sd8FakeBufferOf(loop)->playing);
  EXPECT_EQ(sd8FakeBufferOf(loop)->cursor, 11024u);  // once round the loop
  once->Release();
  EXPECT_EQ(sd8FakeBufferOf(once), nullptr);
  system->Release();
}

}  // namespace
