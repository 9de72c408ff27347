// The WAV reader and writer: files built in code (odd chunks, LIST before
// the data, RIFF and data sizes short of or past the file, short and foreign
// formats, no data), the writer's round trip, and files that sox and
// espeak-ng wrote, to a file and through a pipe.
#include "services/sound/wav/wav.h"

#include "testing/scratch.h"
#include "testing/wavbytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using drovak::testing::pcm16Bytes;
using drovak::testing::scratchPath;
using drovak::testing::WavBytes;

// At 16 bits mono the block is 2 bytes and the byte rate 22050 x 2 = 44100, the numbers the
// fixture checks below expect.
const sd8WaveFormat kMono16 = wavPcmFormat(22050, 1, 16);
// Four frames of 2 bytes, so 8 bytes: the dataBytes of the fixtures that read well.
const std::vector<uint8_t> kFrames = pcm16Bytes({100, -200, 300, -400});

// Compares field by field, extraSize included, so it holds for a format read back only when the
// original also had 0 there, as wavPcmFormat gives.
bool same(const sd8WaveFormat& a, const sd8WaveFormat& b) {
  return a.formatTag == b.formatTag && a.channels == b.channels && a.samplesPerSec == b.samplesPerSec &&
         a.avgBytesPerSec == b.avgBytesPerSec && a.blockAlign == b.blockAlign &&
         a.bitsPerSample == b.bitsPerSample && a.extraSize == b.extraSize;
}

// Takes the format by value, so the shared constant stays as it is and the tag is the one field
// that differs.
sd8WaveFormat withTag(sd8WaveFormat f, uint16_t tag) {
  f.formatTag = tag;
  return f;
}

// The 40-byte "fmt " of extensible PCM or float: 16 bits valid, mono, and
// the sub-format guid {tag-0000-0010-8000-00AA00389B71}.
std::vector<uint8_t> extensible(uint16_t subTag) {
  // These 26 bytes run up to and including the 16-bit sub-format tag at offset 24. Before it come
  // the extensible tag 0xFFFE, 0x5622 = 22050 Hz, 0xAC44 = 44100 bytes a second, block 2, 16 bits
  // and an extension size of 22.
  std::vector<uint8_t> b = {0xFE, 0xFF, 1, 0,  0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2,
                            0,    16,   0, 22, 0,    16,   0, 0, 0,    0,    0, 0, 0};
  // Only the low byte is set and the high one stays 0, so this serves tags below 256, such as the
  // 1 and 3 used here.
  b[24] = uint8_t(subTag);
  const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  // 26 + 14 makes the 40 bytes formatOf asks for; a shorter body or another tail reads as
  // WAV_ERR_NOT_PCM even with sub-format tag 1.
  b.insert(b.end(), tail, tail + 14);
  return b;
}

struct Fixture {
  const char* name;
  std::vector<uint8_t> file;
  int32_t result;
  // Compared only when result is WAV_OK, as the length of the start of kFrames that must come
  // back.
  size_t dataBytes;  // when read
};

// formatOf checks tag, channels, bits, block align and rate in that order and answers with the
// first that fails. Each bad format set up here spoils one checked field and keeps the others in
// step, so the expected error can come from one cause only.
TEST(WavTest, FixturesBuiltInCode) {
  // Three bytes need a pad. Without it "fmt " starts at offset 23 while the walk goes on at 20 + 3
  // + 1 = 24. There it reads an unknown id and the size 0x01000000, which leads past the end, so
  // the walk stops with no format found.
  std::vector<uint8_t> odd = {1, 2, 3};
  // Becomes 9 bytes under a declared size of 0x7FFFFFFF: the reader first clamps to the 9 left in
  // the file, then drops 9 % 2 = 1 to reach 8.
  std::vector<uint8_t> frames5 = kFrames;
  frames5.push_back(7);  // half a frame past the last whole one
  sd8WaveFormat badAverage = kMono16;
  // Not an error: the reader replaces this with rate x block align, so 44100 is expected back.
  badAverage.avgBytesPerSec = 12345;
  sd8WaveFormat block = kMono16;
  // One channel of 16 bits needs a block of 2, so 4 gives WAV_ERR_BLOCK.
  block.blockAlign = 4;
  sd8WaveFormat rate0 = kMono16;
  rate0.samplesPerSec = 0;
  sd8WaveFormat mono24 = kMono16;
  mono24.bitsPerSample = 24;
  // Matches 1 x 24 / 8, which leaves the bit depth as the only thing to refuse.
  mono24.blockAlign = 3;
  sd8WaveFormat three = wavPcmFormat(22050, 3, 16);

  const Fixture fixtures[] = {
      {"plain", WavBytes().fmt(kMono16).data(kFrames).bytes(), WAV_OK, 8},
      {"odd chunk before fmt, padded", WavBytes().chunk("junk", odd).fmt(kMono16).data(kFrames).bytes(), WAV_OK,
       8},
      // Without its pad byte, the walk reads the next id one byte off.
      {"odd chunk without its pad", WavBytes().chunk("junk", odd, -1, false).fmt(kMono16).data(kFrames).bytes(),
       WAV_ERR_NO_FORMAT, 0},
      {"LIST between fmt and data",
       WavBytes().fmt(kMono16).chunk("LIST", {'I', 'N', 'F', 'O', 'x'}).data(kFrames).bytes(), WAV_OK, 8},
      {"fmt of 18 with extra size", WavBytes().fmt(kMono16, 18).data(kFrames).bytes(), WAV_OK, 8},
      {"data cut to whole frames", WavBytes().fmt(kMono16).chunk("data", frames5, 0x7FFFFFFF, false).bytes(),
       WAV_OK, 8},
      {"byte rate taken from the rest", WavBytes().fmt(badAverage).data(kFrames).bytes(), WAV_OK, 8},
      {"extensible PCM", WavBytes().chunk("fmt ", extensible(1)).data(kFrames).bytes(), WAV_OK, 8},
      {"extensible float", WavBytes().chunk("fmt ", extensible(3)).data(kFrames).bytes(), WAV_ERR_NOT_PCM, 0},
      {"short fmt", WavBytes().fmt(kMono16, 12).data(kFrames).bytes(), WAV_ERR_SHORT_FORMAT, 0},
      {"fmt of 14 has no bits", WavBytes().fmt(kMono16, 14).data(kFrames).bytes(), WAV_ERR_BITS, 0},
      {"fmt cut by the end",
       [] {
         auto b = WavBytes().fmt(kMono16).bytes();
         // The whole file is 12 + 8 + 16 = 36 bytes; cut to 30 it leaves 10 bytes of a body
         // declared as 16. A declared size under 14 would answer WAV_ERR_SHORT_FORMAT instead.
         b.resize(b.size() - 6);
         return b;
       }(),
       WAV_ERR_TRUNCATED, 0},
      {"no data", WavBytes().fmt(kMono16).chunk("LIST", {1, 2}).bytes(), WAV_ERR_NO_DATA, 0},
      {"data before fmt", WavBytes().data(kFrames).fmt(kMono16).bytes(), WAV_ERR_NO_FORMAT, 0},
      {"less than a frame", WavBytes().fmt(kMono16).data({1}).bytes(), WAV_ERR_NO_DATA, 0},
      {"float", WavBytes().fmt(withTag(kMono16, 3)).data(kFrames).bytes(), WAV_ERR_NOT_PCM, 0},
      {"ADPCM", WavBytes().fmt(withTag(kMono16, 0x11)).data(kFrames).bytes(), WAV_ERR_NOT_PCM, 0},
      {"three channels", WavBytes().fmt(three).data(kFrames).bytes(), WAV_ERR_CHANNELS, 0},
      {"24 bits", WavBytes().fmt(mono24).data(kFrames).bytes(), WAV_ERR_BITS, 0},
      {"block align", WavBytes().fmt(block).data(kFrames).bytes(), WAV_ERR_BLOCK, 0},
      {"rate 0", WavBytes().fmt(rate0).data(kFrames).bytes(), WAV_ERR_RATE, 0},
      {"not RIFF", {'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, WAV_ERR_NOT_WAVE, 0},
      {"too short", {'R', 'I', 'F', 'F'}, WAV_ERR_NOT_WAVE, 0},
  };
  for (const Fixture& f : fixtures) {
    // A new record for each fixture, since a failed read leaves the caller's record untouched and
    // old data could pass for a result.
    wavSOUND sound;
    EXPECT_EQ(wavRead(f.file.data(), f.file.size(), &sound), f.result) << f.name;
    if (f.result != WAV_OK) continue;
    // Holds for the extensible fixture too, whose tag 0xFFFE is turned into plain PCM.
    EXPECT_EQ(sound.format.formatTag, SD8_FORMAT_PCM) << f.name;
    EXPECT_EQ(sound.format.samplesPerSec, 22050u) << f.name;
    EXPECT_EQ(sound.format.avgBytesPerSec, 44100u) << f.name;
    EXPECT_EQ(sound.format.blockAlign, 2) << f.name;
    // The extension is not kept: the extensible fixture declares 22 bytes of it and still reads
    // back as 0.
    EXPECT_EQ(sound.format.extraSize, 0) << f.name;
    EXPECT_EQ(sound.data, std::vector<uint8_t>(kFrames.begin(), kFrames.begin() + f.dataBytes)) << f.name;
  }
}

// The RIFF size and the data size against the file: 40 bytes of frames after
// a 36-byte header, so the file is 84 bytes and its honest RIFF size 76. The
// RIFF size never cuts the data, whatever it says; the data size does, and
// is cut to the file and to whole frames.
TEST(WavTest, SizesAreClampedToTheFile) {
  std::vector<int16_t> samples(20);
  // Runs from -9000 to 10000 in steps of 1000, so no two frames are alike and data taken from the
  // wrong offset would show.
  for (size_t i = 0; i < samples.size(); i++) samples[i] = int16_t(1000 * int(i) - 9000);
  const std::vector<uint8_t> frames = pcm16Bytes(samples);
  ASSERT_EQ(frames.size(), 40u);
  struct Case {
    const char* name;
    // 64 bits wide so that 0xFFFFFFFF, a real header value here, stays distinct from the -1 mark.
    int64_t riff;  // -1: the honest size
    int64_t data;  // -1: the honest size
    int32_t result;
    size_t bytes;  // of data read
  };
  // The length read is the smaller of the declared size and the 40 bytes left, rounded down to
  // 2-byte frames: 23 gives 22, and 48 gives 40. With 24, the 16 bytes after it are never looked
  // at, because the reader returns at the first data chunk.
  const Case cases[] = {
      {"honest sizes", -1, -1, WAV_OK, 40},
      {"RIFF 8 short (the data's header not counted)", 76 - 8, -1, WAV_OK, 40},
      {"RIFF ending inside the data", 50, -1, WAV_OK, 40},
      {"RIFF ending before the data", 4 + 24, -1, WAV_OK, 40},
      {"RIFF of 0", 0, -1, WAV_OK, 40},
      {"RIFF past the end", 0xFFFFFFFF, -1, WAV_OK, 40},
      {"data past the end (a pipe)", -1, 0xFFFFFFFF, WAV_OK, 40},
      {"data 8 past the end", -1, 48, WAV_OK, 40},
      {"data shorter than the bytes after it", -1, 24, WAV_OK, 24},
      {"data not whole frames", -1, 23, WAV_OK, 22},
      {"both short", 20, 24, WAV_OK, 24},
      {"data of 0", -1, 0, WAV_ERR_NO_DATA, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WavBytes builder;
    builder.fmt(kMono16).data(frames, c.data);
    // 0 is a case of its own, so only negative values keep the builder's own size.
    if (c.riff >= 0) builder.riffSize(uint32_t(c.riff));
    const std::vector<uint8_t> file = builder.bytes();
    // The declared sizes change header fields only; the file must stay the same length for the
    // expected byte counts to hold.
    ASSERT_EQ(file.size(), 84u);
    wavSOUND sound;
    ASSERT_EQ(wavRead(file.data(), file.size(), &sound), c.result);
    if (c.result != WAV_OK) continue;
    EXPECT_EQ(sound.data, std::vector<uint8_t>(frames.begin(), frames.begin() + ptrdiff_t(c.bytes)));
  }
}

TEST(WavTest, WriterRoundTripsWithItsPadByte) {
  struct Case {
    sd8WaveFormat format;
    std::vector<uint8_t> data;
    // Bytes left after the cut to whole frames, without the pad: 10 bytes of 16-bit stereo lose 10
    // % 4 = 2 and leave 8.
    size_t written;
  } cases[] = {
      {wavPcmFormat(11025, 1, 8), {0x80, 0x90, 0x70}, 3},              // odd: one pad byte
      {wavPcmFormat(44100, 2, 16), pcm16Bytes({1, -1, 2, -2, 3}), 8},  // half a frame dropped
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = wavWrite(c.format, c.data.data(), c.data.size());
    // The 3-byte sound gives 44 + 3 + 1 = 48 and the 8-byte one 44 + 8 = 52.
    EXPECT_EQ(file.size(), 44 + c.written + (c.written & 1));
    EXPECT_EQ(file.size() % 2, 0u);
    wavSOUND sound;
    ASSERT_EQ(wavRead(file.data(), file.size(), &sound), WAV_OK);
    EXPECT_TRUE(same(sound.format, c.format));
    // The data size in the header leaves out the pad byte, so the reader must not hand it back as
    // a sample.
    EXPECT_EQ(sound.data, std::vector<uint8_t>(c.data.begin(), c.data.begin() + c.written));
  }
  std::string path = scratchPath("written.wav");
  ASSERT_EQ(wavWriteFile(path, kMono16, kFrames.data(), kFrames.size()), WAV_OK);
  wavSOUND sound;
  ASSERT_EQ(wavReadFile(path, &sound), WAV_OK);
  EXPECT_EQ(sound.data, kFrames);
  EXPECT_EQ(wavReadFile(scratchPath("missing.wav"), &sound), WAV_ERR_OPEN);
  // wavWriteFile answers WAV_ERR_OPEN for any failed save, here one into a folder that does not
  // exist.
  EXPECT_EQ(wavWriteFile(scratchPath("no/such/folder/x.wav"), kMono16, kFrames.data(), kFrames.size()),
            WAV_ERR_OPEN);
}

// The shell's own lookup answers through its exit status. The name goes into the command unquoted,
// so it must be a plain word.
bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

// Upward zero crossings of the first channel, as a frequency.
double frequency(const wavSOUND& s) {
  // Relies on a sound that wavRead accepted: block align is then at least 1 and there is at least
  // one whole frame, so neither division here meets a zero.
  size_t frames = s.data.size() / s.format.blockAlign;
  int crossings = 0;
  double prev = 0;
  for (size_t i = 0; i < frames; i++) {
    const uint8_t* p = s.data.data() + i * s.format.blockAlign;
    // 8-bit samples are unsigned around 128, so that is taken off to centre them on 0. 16-bit ones
    // are joined low byte first and cast to get the sign: 0x38, 0xFF is 0xFF38, or -200.
    double v = s.format.bitsPerSample == 8 ? double(p[0]) - 128 : double(int16_t(p[0] | p[1] << 8));
    // A sample of exactly 0 ends the negative half, and the next one no longer has a negative
    // before it, so -5, 0, 5 counts once.
    if (i && prev < 0 && v >= 0) crossings++;
    prev = v;
  }
  // Crossings divided by the length in seconds: 110 over 5512 frames at 22050 Hz gives about 440.
  return crossings * double(s.format.samplesPerSec) / double(frames);
}

TEST(WavTest, FilesOfSox) {
  if (!have("sox")) GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh installs it)";
  struct Case {
    const char* name;
    const char* args;  // format and length; the tone is 440 Hz
    bool piped;        // written to a pipe: sizes it could not go back for
    uint32_t rate;
    uint16_t channels, bits;
    // A quarter of 22050 is 5512.5, hence the tolerance of one frame in the check.
    size_t frames;  // rate x seconds
  } cases[] = {
      {"sox8.wav", "-r 22050 -c 1 -b 8 -e unsigned-integer", false, 22050, 1, 8, 5512},
      {"sox16.wav", "-r 44100 -c 2 -b 16", false, 44100, 2, 16, 11025},
      {"soxpipe.wav", "-r 22050 -c 1 -b 16", true, 22050, 1, 16, 5512},
  };
  for (const Case& c : cases) {
    std::string path = scratchPath(c.name);
    // The piped form names "-" as output, so the type has to be given with -t. The cat in between
    // makes sox's output a real pipe, where a plain redirection would give it a file it can seek
    // in.
    std::string command = std::string("sox -q -n ") + c.args + " " + (c.piped ? "-t wav -" : "'" + path + "'") +
                          " synth 0.25 sine 440" + (c.piped ? " | cat > '" + path + "'" : "");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    wavSOUND sound;
    ASSERT_EQ(wavReadFile(path, &sound), WAV_OK) << c.name;
    EXPECT_EQ(sound.format.samplesPerSec, c.rate) << c.name;
    EXPECT_EQ(sound.format.channels, c.channels) << c.name;
    EXPECT_EQ(sound.format.bitsPerSample, c.bits) << c.name;
    EXPECT_NEAR(double(sound.data.size() / sound.format.blockAlign), double(c.frames), 1.0) << c.name;
    // In a quarter of a second each crossing is worth 4 Hz, so 8 Hz allows for about two crossings
    // gained or lost, at the ends for example.
    EXPECT_NEAR(frequency(sound), 440.0, 8.0) << c.name;
  }
}

TEST(WavTest, FilesOfEspeak) {
  if (!have("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps.sh installs it)";
  std::string file = scratchPath("speech.wav"), piped = scratchPath("speechpipe.wav");
  ASSERT_EQ(std::system(("espeak-ng -w '" + file + "' 'ready, steady, go' 2>/dev/null").c_str()), 0);
  ASSERT_EQ(std::system(("espeak-ng --stdout 'ready, steady, go' > '" + piped + "' 2>/dev/null").c_str()), 0);
  wavSOUND a, b;
  ASSERT_EQ(wavReadFile(file, &a), WAV_OK);
  ASSERT_EQ(wavReadFile(piped, &b), WAV_OK);
  EXPECT_EQ(a.format.channels, 1);
  EXPECT_EQ(a.format.bitsPerSample, 16);
  // The rate is tied to no fixed number, only to being the same in both files.
  EXPECT_TRUE(same(a.format, b.format));
  // Half a second of speech at least, and the same speech both ways.
  EXPECT_GT(a.data.size(), size_t(a.format.avgBytesPerSec / 2));
  // Equal bytes also show that the sizes each header declares, whatever they are, did not change
  // what was read.
  EXPECT_EQ(a.data, b.data);
}

}  // namespace
