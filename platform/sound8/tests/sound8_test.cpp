// sound8's own systems: OpenAL Soft headless (null output) and its loopback,
// one device at a time, stable device ids, duplicates sharing their data, the
// play cursor in bytes; the recording fake's clock.
#include "platform/sound8/sound8.h"

#include "platform/sound8/sound8_fake.h"

#include <gtest/gtest.h>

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
