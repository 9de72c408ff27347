// The media player's sound on files its own encoder wrote: FLAC samples come
// back exactly (also after a seek), a Vorbis chord is heard through sound8's
// loopback device at its frequencies and volume, and its clock follows the
// sound heard whatever the stamps say; refused and damaged inputs give
// errors. The fake player completes on demand.
#include "platform/media/media.h"

#include "platform/media/tests/media_rig.h"
#include "platform/sound8/sound8.h"
#include "testing/scratch.h"
#include "testing/tones.h"
#include "testing/wavbytes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

using namespace media_rig;
using drovak::testing::chordSamples;
using drovak::testing::scratchPath;
using drovak::testing::toneAmplitude;

// ---- Sound -----------------------------------------------------------------

struct FlacCase {
  uint32_t channels, rate;
};

// FLAC is lossless: what the player hands on is the encoded signal, sample
// for sample, from the start and again from a seek to 500 ms.
TEST(MediaTest, FlacSamplesComeBackExactly) {
  for (const FlacCase& c : {FlacCase{1, 22050}, FlacCase{2, 44100}}) {
    SCOPED_TRACE(c.channels);
    const std::vector<int16_t> signal = testSignal(c.rate, c.channels);  // one second
    const std::string path = scratchPath("exact-" + std::to_string(c.channels) + ".flac");
    std::string error;
    ASSERT_EQ(mdEncodeAudio(path.c_str(), MD_AUDIO_FLAC, pcmOf(signal, c.channels, c.rate), &error), MD_OK)
        << error;

    Tap tap;
    mdPlayerSetup setup;
    setup.freeRun = true;
    setup.tap = Tap::take;
    setup.tapContext = &tap;
    mdPlayer* player = mdCreatePlayer(setup);
    Waiter waiter;
    player->SetNotify(Waiter::notify, &waiter);
    ASSERT_EQ(player->Open(path.c_str()), MD_OK) << player->LastError();
    mdMediaInfo info;
    ASSERT_EQ(player->GetInfo(&info), MD_OK);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_FALSE(info.hasVideo);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.sampleRate, c.rate);
    EXPECT_EQ(info.durationMs, 1000);
    ASSERT_EQ(player->Run(), MD_OK);
    mdEvent event{};
    ASSERT_TRUE(waiter.next(player, &event));
    EXPECT_EQ(event.code, MD_EVENT_COMPLETE);
    EXPECT_EQ(event.result, MD_OK);
    int64_t at = 0;
    EXPECT_EQ(player->GetPosition(&at), MD_OK);
    EXPECT_EQ(at, 1000);
    {
      std::lock_guard<std::mutex> guard(tap.lock);
      EXPECT_EQ(tap.channels, c.channels);
      EXPECT_EQ(tap.rate, c.rate);
      EXPECT_TRUE(tap.samples == signal) << tap.samples.size() << " samples of " << signal.size();
      tap.samples.clear();
    }

    // From half way: the second half, from frame rate / 2 on.
    ASSERT_EQ(player->SetPosition(500), MD_OK);
    ASSERT_TRUE(waiter.next(player, &event));
    EXPECT_EQ(event.result, MD_OK);
    {
      std::lock_guard<std::mutex> guard(tap.lock);
      std::vector<int16_t> half(signal.begin() + static_cast<ptrdiff_t>(c.rate / 2 * c.channels), signal.end());
      EXPECT_TRUE(tap.samples == half) << tap.samples.size() << " samples of " << half.size();
    }
    EXPECT_FALSE(player->GetEvent(&event));  // one completion each time
    player->Release();
  }
}

// A completion not yet taken when the position moves belonged to the old
// position: the seek drops it, so it cannot end what plays from the new one.
TEST(MediaTest, ASeekDropsACompletionNotYetTaken) {
  const std::string path = scratchPath("stale.flac");
  ASSERT_EQ(mdEncodeAudio(path.c_str(), MD_AUDIO_FLAC, pcmOf(testSignal(2205, 1), 1, 22050), nullptr), MD_OK);
  mdPlayerSetup setup;
  setup.freeRun = true;
  mdPlayer* player = mdCreatePlayer(setup);
  Waiter waiter;
  player->SetNotify(Waiter::notify, &waiter);
  ASSERT_EQ(player->Open(path.c_str()), MD_OK) << player->LastError();
  ASSERT_EQ(player->Run(), MD_OK);
  {
    std::unique_lock<std::mutex> guard(waiter.lock);
    ASSERT_TRUE(waiter.cv.wait_for(guard, std::chrono::seconds(20), [&] { return waiter.notices > 0; }));
  }
  ASSERT_EQ(player->Pause(), MD_OK);  // paused, the new position does not end
  ASSERT_EQ(player->SetPosition(0), MD_OK);
  mdEvent event{};
  EXPECT_FALSE(player->GetEvent(&event));
  // Running again, the end comes once more.
  ASSERT_EQ(player->Run(), MD_OK);
  ASSERT_TRUE(waiter.next(player, &event));
  EXPECT_EQ(event.result, MD_OK);
  player->Release();
}

// A Vorbis chord of 330, 440 and 550 Hz heard through the loopback mix: the
// chord's tones stand far above 1000 Hz, which it lacks; at -20 dB (gain
// 0.1) the tones are a tenth as strong.
TEST(MediaTest, VorbisChordIsHeardAtItsFrequenciesAndVolume) {
  const std::vector<double> chord = {330, 440, 550};
  const std::vector<int16_t> signal = chordSamples(chord, kMixRate, kMixRate * 3, 1, 6000);
  const std::string path = scratchPath("chord.ogg");
  std::string error;
  ASSERT_EQ(mdEncodeAudio(path.c_str(), MD_AUDIO_VORBIS, pcmOf(signal, 1, kMixRate), &error), MD_OK) << error;

  Loopback loop;
  ASSERT_NE(loop.device, nullptr);
  mdPlayer* player = mdCreatePlayer(mdPlayerSetup{});
  ASSERT_EQ(player->Open(path.c_str()), MD_OK) << player->LastError();
  ASSERT_EQ(player->Run(), MD_OK);
  std::vector<float> loud, quiet;
  loop.playUntil(player, 200);
  loop.playUntil(player, 1200, &loud);
  ASSERT_EQ(player->SetVolume(-2000), MD_OK);
  loop.playUntil(player, 1400);  // past the mixer's gain ramp
  loop.playUntil(player, 2400, &quiet);
  player->Release();

  // The median over blocks of 4096 frames of the left channel: a block the
  // decoder left silent on a busy machine does not move it.
  auto median = [](const std::vector<float>& mix, double freq) {
    const size_t n = 4096;
    std::vector<double> amplitudes;
    for (size_t at = 0; at + 2 * n <= mix.size(); at += 2 * n)
      amplitudes.push_back(toneAmplitude(mix.data() + at, n, 2, kMixRate, freq));
    if (amplitudes.empty()) return 0.0;
    std::nth_element(amplitudes.begin(), amplitudes.begin() + amplitudes.size() / 2, amplitudes.end());
    return amplitudes[amplitudes.size() / 2];
  };
  ASSERT_GE(loud.size(), 2 * 4096 * 5u);
  ASSERT_GE(quiet.size(), 2 * 4096 * 5u);
  double absent = median(loud, 1000);
  for (double f : chord) {
    SCOPED_TRACE(f);
    double tone = median(loud, f);
    EXPECT_GT(tone, 0.02);  // 6000 / 32768 through a centred mono source
    EXPECT_GT(tone, 30 * absent);
    EXPECT_NEAR(median(quiet, f) / tone, 0.1, 0.02);
  }
}

// ---- Wall clock --------------------------------------------------------------

// Without sound8's device the clip runs on the wall clock: its pictures come
// at their times, a pause holds the clock, and the end completes.
TEST(MediaTest, WithoutASoundDeviceTheClipKeepsTheWallClock) {
  const std::string path = writeClip();
  mdPlayer* player = mdCreatePlayer(mdPlayerSetup{});
  Waiter waiter;
  player->SetNotify(Waiter::notify, &waiter);
  ASSERT_EQ(player->Open(path.c_str()), MD_OK) << player->LastError();
  ASSERT_EQ(player->SetPosition(600), MD_OK);
  ASSERT_EQ(player->Run(), MD_OK);
  mdVideoFrame frame;
  int64_t at = 0;
  for (int i = 0; i < 2000 && at < 800; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    player->GetPosition(&at);
  }
  ASSERT_GE(at, 800);
  ASSERT_EQ(player->GetVideoFrame(&frame), MD_OK);
  ASSERT_EQ(frame.pixels.size(), size_t{kClipWidth} * kClipHeight);
  EXPECT_GE(frame.timeMs, 500);  // the green half second
  EXPECT_LT(frame.timeMs, 1000);
  uint32_t centre = frame.pixels[size_t{kClipHeight / 2} * kClipWidth + kClipWidth / 2];
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>((centre >> shift) & 0xFF), static_cast<int>((kClipColours[1] >> shift) & 0xFF),
                24);

  ASSERT_EQ(player->Pause(), MD_OK);
  int64_t held = 0, later = 0;
  player->GetPosition(&held);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  player->GetPosition(&later);
  EXPECT_EQ(later, held);
  ASSERT_EQ(player->SetPosition(1800), MD_OK);
  ASSERT_EQ(player->Run(), MD_OK);
  mdEvent event{};
  ASSERT_TRUE(waiter.next(player, &event));
  EXPECT_EQ(event.result, MD_OK);
  player->GetPosition(&at);
  EXPECT_EQ(at, 2000);
  player->Release();
}

// ---- The sound device's clock ----------------------------------------------

// A clip played on the loopback device until it ends by itself (or 20 s of
// real time pass): what the player showed and handed on, and where it ended.
struct Played {
  bool ended = false;
  mdEvent event{};
  int64_t durationMs = 0;
  int64_t endMs = -1;   // the position once ended
  int64_t heardMs = 0;  // mix rendered when the end came
  int64_t soundMs = 0;  // sound handed to OpenAL, from the tap
  int64_t lastPictureMs = -1;
  bool seen[5] = {};   // which of the clip's colours were shown, the last one's at 4
  int64_t backMs = 0;  // the longest step back of the clock while it played
};

size_t colourIndex(uint32_t pixel) {
  for (size_t i = 0; i < 5; i++) {
    const uint32_t colour = i < 4 ? kClipColours[i] : kClipLastColour;
    bool near = true;
    for (int shift : {0, 8, 16})
      near = near && std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                              static_cast<int>((colour >> shift) & 0xFF)) <= 24;
    if (near) return i;
  }
  return 5;
}

Played playOnTheDevice(const std::vector<uint8_t>& bytes) {
  Played out;
  Loopback loop;
  EXPECT_NE(loop.device, nullptr);
  Tap tap;
  mdPlayerSetup setup;
  setup.tap = Tap::take;
  setup.tapContext = &tap;
  mdPlayer* player = mdCreatePlayer(setup);
  EXPECT_EQ(player->OpenMemory(bytes.data(), bytes.size()), MD_OK) << player->LastError();
  player->GetDuration(&out.durationMs);
  EXPECT_EQ(player->Run(), MD_OK);
  std::vector<float> step(441 * 2);
  mdVideoFrame frame;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!out.ended && std::chrono::steady_clock::now() < deadline) {
    uint64_t serial = frame.serial;
    if (player->GetVideoFrame(&frame) == MD_OK && frame.serial != serial) {
      size_t i = colourIndex(frame.pixels[size_t{kClipHeight / 2} * kClipWidth + kClipWidth / 2]);
      if (i < 5) out.seen[i] = true;
      out.lastPictureMs = frame.timeMs;
    }
    if (player->GetEvent(&out.event)) {
      out.ended = true;
      break;
    }
    int64_t at = 0;
    player->GetPosition(&at);
    out.backMs = std::max(out.backMs, out.endMs - at);
    out.endMs = std::max(out.endMs, at);
    EXPECT_EQ(sd8LoopbackRender(loop.system, step.data(), 441), SD8_OK);
    out.heardMs += 10;
    // The mix at twice real time at most: a decoder slowed by a busy machine
    // keeps up, so every half second's picture comes in its time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int64_t at = 0;
  player->GetPosition(&at);
  out.backMs = std::max(out.backMs, out.endMs - at);
  out.endMs = at;
  player->Release();
  std::lock_guard<std::mutex> guard(tap.lock);
  if (tap.rate > 0) out.soundMs = static_cast<int64_t>(tap.samples.size() / tap.channels) * 1000 / tap.rate;
  return out;
}

// Under the sound device the clock follows the sound heard, then goes on
// with the pictures: a clip whose sound ends first still shows its last
// pictures and ends at their end; one whose pictures end first ends with
// its sound.
TEST(MediaTest, UnderTheSoundDeviceTheLongerStreamEndsTheClip) {
  struct Case {
    const char* what;
    uint32_t pictureMs, soundMs;
  };
  for (const Case& c : {Case{"1 s of sound over 2 s of pictures", 2000, 1000},
                        Case{"2 s of sound over 1 s of pictures", 1000, 2000}}) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = fileBytes(writeClip("unequal.ogv", c.pictureMs, c.soundMs, true));
    const Played played = playOnTheDevice(bytes);
    ASSERT_TRUE(played.ended) << "still playing at " << played.endMs << " ms";
    EXPECT_EQ(played.event.code, MD_EVENT_COMPLETE);
    EXPECT_EQ(played.event.result, MD_OK);
    EXPECT_NEAR(static_cast<double>(played.soundMs), c.soundMs, 30);
    // Each half second's colour, the last picture's own at its time.
    for (uint32_t i = 0; i < c.pictureMs / 500; i++) EXPECT_TRUE(played.seen[i]) << "colour " << i;
    EXPECT_TRUE(played.seen[4]);
    EXPECT_EQ(played.lastPictureMs, c.pictureMs - 1000 / kClipFps);
    // It ends at the end of the longer stream, once that was heard or shown.
    EXPECT_NEAR(static_cast<double>(played.endMs), std::max(c.pictureMs, c.soundMs), 30);
    EXPECT_GE(played.heardMs, played.soundMs);
  }
}

// A cut file ends by itself where its data does, whatever its header said:
// the clip cut in half, a FLAC file cut in half (its header still says 2 s)
// and one with no sound at all after its header.
TEST(MediaTest, UnderTheSoundDeviceACutFileEndsWhereItsDataEnds) {
  const std::vector<uint8_t> clip = fileBytes(writeClip());
  const std::string flacPath = scratchPath("cut.flac");
  ASSERT_EQ(mdEncodeAudio(flacPath.c_str(), MD_AUDIO_FLAC, pcmOf(testSignal(2 * 22050, 1), 1, 22050), nullptr),
            MD_OK);
  const std::vector<uint8_t> flac = fileBytes(flacPath);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"the clip cut in half",
       std::vector<uint8_t>(clip.begin(), clip.begin() + static_cast<ptrdiff_t>(clip.size() / 2))},
      {"a FLAC file cut in half",
       std::vector<uint8_t>(flac.begin(), flac.begin() + static_cast<ptrdiff_t>(flac.size() / 2))},
      {"a FLAC header without sound", flacWithoutSound(22050, 2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Played played = playOnTheDevice(c.bytes);
    ASSERT_TRUE(played.ended) << "still playing at " << played.endMs << " ms";
    EXPECT_EQ(played.event.code, MD_EVENT_COMPLETE);
    // The end of what could be read: the last sound handed on or the end of
    // the last picture (a tenth of a second each).
    const int64_t dataEnd = std::max(played.soundMs, played.lastPictureMs < 0 ? 0 : played.lastPictureMs + 100);
    EXPECT_NEAR(static_cast<double>(played.endMs), static_cast<double>(dataEnd), 2);
    EXPECT_LT(played.endMs, 1500);
  }
}

// Sound whose time stamps do not follow its samples (a damaged or odd
// container): the clock is the sound heard, so it never steps back, and the
// end comes where the sound heard ends. An FLV file of raw 16-bit mono
// sound at 44.1 kHz, ten tags of 100 ms each, stamped every stampMs.
std::vector<uint8_t> flvOfStampedSound(uint32_t stampMs) {
  constexpr uint32_t kFrames = kMixRate / 10;
  std::vector<uint8_t> out = {'F', 'L', 'V', 1, 0x04, 0, 0, 0, 9, 0, 0, 0, 0};
  auto be = [&](uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  const std::vector<int16_t> tone = chordSamples({440}, kMixRate, size_t{kFrames} * 10, 1, 3000);
  for (uint32_t tag = 0; tag < 10; tag++) {
    const uint32_t size = 1 + kFrames * 2;
    out.push_back(8);  // sound
    be(size, 3);
    const uint32_t ms = tag * stampMs;
    be(ms & 0xFFFFFF, 3);
    out.push_back(static_cast<uint8_t>(ms >> 24));
    be(0, 3);
    out.push_back(0x3E);  // raw little-endian samples, 44 kHz, 16 bits, mono
    for (uint32_t i = 0; i < kFrames; i++) {
      const auto v = static_cast<uint16_t>(tone[size_t{tag} * kFrames + i]);
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
    be(11 + size, 4);
  }
  return out;
}

TEST(MediaTest, UnderTheSoundDeviceTheClockFollowsTheSoundNotItsStamps) {
  struct Case {
    const char* what;
    uint32_t stampMs;
  };
  for (const Case& c : {Case{"stamps as the sound", 100}, Case{"stamps lagging the sound tenfold", 10},
                        Case{"stamps all at the start", 0}}) {
    SCOPED_TRACE(c.what);
    const Played played = playOnTheDevice(flvOfStampedSound(c.stampMs));
    ASSERT_TRUE(played.ended) << "still playing at " << played.endMs << " ms";
    EXPECT_EQ(played.event.code, MD_EVENT_COMPLETE);
    EXPECT_EQ(played.backMs, 0) << "the clock stepped back";
    EXPECT_NEAR(static_cast<double>(played.soundMs), 1000, 1);
    // The second of sound heard, or the length the stamps gave (FFmpeg
    // takes the last stamp for it), which the clock never passes.
    const int64_t end = played.durationMs > 0 ? std::min<int64_t>(played.durationMs, 1000) : 1000;
    EXPECT_NEAR(static_cast<double>(played.endMs), static_cast<double>(end), 30);
  }
}

// A seek the media cannot make is the caller's error, with its text; the
// player stays where it was.
TEST(MediaTest, AFailedSeekIsAnError) {
  const std::vector<uint8_t> headerOnly = flacWithoutSound(22050, 1000);
  ASSERT_FALSE(headerOnly.empty());
  mdPlayer* player = mdCreatePlayer(mdPlayerSetup{});
  ASSERT_EQ(player->OpenMemory(headerOnly.data(), headerOnly.size()), MD_OK) << player->LastError();
  int64_t duration = 0;
  ASSERT_EQ(player->GetDuration(&duration), MD_OK);
  EXPECT_EQ(duration, 1000);  // the header's word
  EXPECT_EQ(player->SetPosition(500), MD_ERR_BADDATA);
  EXPECT_NE(player->LastError().find("seek"), std::string::npos) << player->LastError();
  int64_t at = -1;
  ASSERT_EQ(player->GetPosition(&at), MD_OK);
  EXPECT_EQ(at, 0);
  mdEvent event{};
  EXPECT_FALSE(player->GetEvent(&event));
  player->Release();
}

// ---- Refused and damaged inputs ---------------------------------------------

// A YUV4MPEG stream header: the smallest file that declares a picture size.
std::vector<uint8_t> y4m(uint32_t width, uint32_t height) {
  std::string text =
      "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F10:1 C420jpeg\nFRAME\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.resize(bytes.size() + 64, 0x80);
  return bytes;
}

std::vector<uint8_t> wavOfChannels(uint16_t channels) {
  sd8WaveFormat format{
      SD8_FORMAT_PCM, channels, 8000, 8000u * 2 * channels, static_cast<uint16_t>(2 * channels), 16, 0};
  return drovak::testing::WavBytes().fmt(format).data(std::vector<uint8_t>(2 * channels * 100, 0)).bytes();
}

struct RefusedCase {
  const char* what;
  std::vector<uint8_t> bytes;
  mdResult result;
};

TEST(MediaTest, RefusedInputsGiveAClearError) {
  std::vector<uint8_t> garbage(4096);
  for (size_t i = 0; i < garbage.size(); i++) garbage[i] = static_cast<uint8_t>(i * 7919 >> 3);
  const std::vector<RefusedCase> cases = {
      {"a picture wider than the limit", y4m(MD_MAX_PICTURE_EDGE + 2, 16), MD_ERR_TOOLARGE},
      {"a picture taller than the limit", y4m(16, MD_MAX_PICTURE_EDGE + 2), MD_ERR_TOOLARGE},
      {"more channels than the limit", wavOfChannels(MD_MAX_CHANNELS + 1), MD_ERR_TOOLARGE},
      {"no media at all", garbage, MD_ERR_BADDATA},
  };
  mdPlayer* player = mdCreatePlayer(mdPlayerSetup{});
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(player->OpenMemory(c.bytes.data(), c.bytes.size()), c.result);
    EXPECT_FALSE(player->IsOpen());
    EXPECT_NE(player->LastError(), "");
    EXPECT_EQ(player->Run(), MD_ERR_INVALIDCALL);
  }
  // The limits themselves are accepted.
  const std::vector<uint8_t> edge = wavOfChannels(MD_MAX_CHANNELS);
  EXPECT_EQ(player->OpenMemory(edge.data(), edge.size()), MD_OK) << player->LastError();
  EXPECT_EQ(player->Open(scratchPath("missing.ogg").c_str()), MD_ERR_NOTFOUND);
  EXPECT_NE(player->LastError(), "");
  EXPECT_EQ(player->OpenMemory(nullptr, 0), MD_ERR_INVALIDPARAM);
  EXPECT_EQ(player->SetVolume(MD_VOLUME_MIN - 1), MD_ERR_INVALIDPARAM);
  player->Release();

  // The encoder refuses what the player would.
  std::vector<uint32_t> big(16);
  mdPictures tooWide{big.data(), 1, MD_MAX_PICTURE_EDGE + 2, 16, 10};
  std::string error;
  EXPECT_EQ(mdEncodeVideo(scratchPath("wide.ogv").c_str(), tooWide, mdPcm{}, &error), MD_ERR_TOOLARGE);
  EXPECT_NE(error, "");
}

// Damaged files end like a completion (an error in its result, or a clean
// end of what could be read), never a hang or a crash.
TEST(MediaTest, DamagedMediaEndsLikeACompletion) {
  const std::string clip = writeClip();
  const std::vector<uint8_t> whole = fileBytes(clip);
  ASSERT_GT(whole.size(), 1000u);
  std::vector<uint8_t> truncated(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2));
  std::vector<uint8_t> scrambled = whole;
  for (size_t i = scrambled.size() / 3; i < scrambled.size(); i += 5) scrambled[i] ^= 0x5A;

  const std::vector<int16_t> signal = testSignal(22050, 1);
  const std::string flac = scratchPath("damaged.flac");
  ASSERT_EQ(mdEncodeAudio(flac.c_str(), MD_AUDIO_FLAC, pcmOf(signal, 1, 22050), nullptr), MD_OK);
  std::vector<uint8_t> flacBytes = fileBytes(flac);
  for (size_t i = flacBytes.size() / 2; i < flacBytes.size() / 2 + 64; i++) flacBytes[i] = 0xFF;

  for (const auto& bytes : {truncated, scrambled, flacBytes}) {
    mdPlayerSetup setup;
    setup.freeRun = true;
    mdPlayer* player = mdCreatePlayer(setup);
    Waiter waiter;
    player->SetNotify(Waiter::notify, &waiter);
    mdResult opened = player->OpenMemory(bytes.data(), bytes.size());
    if (opened == MD_OK) {
      ASSERT_EQ(player->Run(), MD_OK);
      mdEvent event{};
      ASSERT_TRUE(waiter.next(player, &event));
      EXPECT_EQ(event.code, MD_EVENT_COMPLETE);
      if (event.result != MD_OK) {
        EXPECT_NE(player->LastError(), "");
      }
    } else {
      EXPECT_NE(player->LastError(), "");
    }
    player->Release();
  }

  // A stream whose second picture lacks its marker cannot be read on: the
  // end comes there and reports the error.
  std::string text = "YUV4MPEG2 W16 H16 F10:1 C420jpeg\nFRAME\n" + std::string(384, '\x80') + "FRAMX\n" +
                     std::string(384, '\x80');
  mdEvent event{};
  mdPlayer* player = freeRunToEnd(std::vector<uint8_t>(text.begin(), text.end()), &event);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(event.code, MD_EVENT_COMPLETE);
  EXPECT_EQ(event.result, MD_ERR_BADDATA);
  EXPECT_NE(player->LastError(), "");
  EXPECT_FALSE(player->GetEvent(&event));
  player->Release();
}

// ---- Pictures ----------------------------------------------------------------

// Pictures of odd and small sizes come whole, row by row: a grey ramp, one
// level a row.
TEST(MediaTest, PicturesOfAnySizeComeRowByRow) {
  for (uint32_t width : {1u, 3u, 17u, 66u}) {
    const uint32_t height = 5;
    SCOPED_TRACE(width);
    std::string text =
        "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F10:1 C420jpeg\nFRAME\n";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (uint32_t row = 0; row < height; row++)
      bytes.insert(bytes.end(), width, static_cast<uint8_t>(0x30 + 0x28 * row));
    bytes.insert(bytes.end(), 2 * ((width + 1) / 2) * ((height + 1) / 2), 0x80);
    mdEvent event{};
    mdPlayer* player = freeRunToEnd(bytes, &event);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(event.result, MD_OK);
    mdVideoFrame frame;
    ASSERT_EQ(player->GetVideoFrame(&frame), MD_OK);
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    ASSERT_EQ(frame.pixels.size(), size_t{width} * height);
    // Each row one grey, each a good step lighter than the one above.
    int above = -1;
    for (uint32_t row = 0; row < height; row++) {
      const uint32_t first = frame.pixels[size_t{row} * width];
      const int grey = static_cast<int>(first & 0xFF);
      EXPECT_GT(grey, above + 30) << "row " << row;
      above = grey;
      for (uint32_t x = 0; x < width; x++) {
        const uint32_t pixel = frame.pixels[size_t{row} * width + x];
        for (int shift : {0, 8, 16})
          EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), grey, 2) << "row " << row << " x " << x;
      }
    }
    player->Release();
  }
}

// ---- Fake player ------------------------------------------------------------

// The fake completes once when its scripted duration runs out, and again on
// demand; it plays only what its setup lists.
TEST(MediaTest, FakePlayerCompletesByScript) {
  mdFakeSetup setup;
  setup.media = {{"music\\a.ogg", 3000, false}};
  mdPlayer* fake = mdCreateFakePlayer(setup);
  Waiter waiter;
  fake->SetNotify(Waiter::notify, &waiter);
  EXPECT_EQ(fake->Open("music\\b.ogg"), MD_ERR_NOTFOUND);
  ASSERT_EQ(fake->Open("music\\a.ogg"), MD_OK);
  ASSERT_EQ(fake->SetStopPosition(2000), MD_OK);
  mdFakeAdvance(fake, 1000);  // stopped: the clock stands
  EXPECT_EQ(mdFakeStateOf(fake)->positionMs, 0);
  ASSERT_EQ(fake->Run(), MD_OK);
  mdFakeAdvance(fake, 1500);
  EXPECT_EQ(mdFakeStateOf(fake)->completions, 0);
  mdFakeAdvance(fake, 1500);
  EXPECT_EQ(mdFakeStateOf(fake)->positionMs, 2000);
  mdFakeAdvance(fake, 1500);
  EXPECT_EQ(mdFakeStateOf(fake)->completions, 1);
  EXPECT_EQ(waiter.notices, 1);
  mdFakeComplete(fake, MD_ERR_BADDATA);
  mdEvent event{};
  ASSERT_TRUE(fake->GetEvent(&event));
  EXPECT_EQ(event.result, MD_OK);
  ASSERT_TRUE(fake->GetEvent(&event));
  EXPECT_EQ(event.result, MD_ERR_BADDATA);
  EXPECT_FALSE(fake->GetEvent(&event));
  EXPECT_EQ((*mdFakeLog(fake))[0], "Open music\\b.ogg");
  fake->Release();
}

}  // namespace
