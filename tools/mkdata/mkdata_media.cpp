// The demo data's media: the music tracks (a chord each, encoded as FLAC and
// Ogg Vorbis), the intro clip (Theora pictures of flat colours with a Vorbis
// tone) and its script "intro.ini", and the command file whose "TrackMP"
// lines register the tracks. Encoded through platform/media's encoder, which
// writes to a temporary name and renames.
#include "game/gm.h"
#include "game/sound/gm_intro.h"
#include "platform/media/media.h"
#include "platform/win/winpath.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_media.h"
#include "tools/mkdata/mkdata_local.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// ---- internal functions ----------------------------------------------------

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Stereo 16-bit frames of the chord's notes added together.
std::vector<int16_t> chord(const DemoChord& c) {
  // Multiplying before the division keeps fractions of a second: 1500 ms at 44100 Hz gives 66150
  // frames. The size_t cast comes first so that the product is formed in that type.
  const size_t frames = size_t(DEMO_MUSIC_RATE) * DEMO_MUSIC_MS / 1000;
  std::vector<int16_t> samples(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    double v = 0.0;
    for (uint32_t hz : c.hz) v += DEMO_MUSIC_AMPLITUDE * std::sin(TWO_PI * hz * double(i) / DEMO_MUSIC_RATE);
    // Both channels get the same value. The notes' sum has to stay within -1 to 1, so the
    // amplitude times the number of notes may not exceed 1; there is no clamp before the narrowing
    // to 16 bits.
    samples[2 * i] = samples[2 * i + 1] = int16_t(std::lround(v * 32767.0));
  }
  return samples;
}

bool writeTrack(const std::string& dir, const DemoChord& c) {
  const std::vector<int16_t> samples = chord(c);
  mdPcm pcm;
  // The description only points into the vector, which therefore has to live until the encoder
  // returns.
  pcm.samples = samples.data();
  pcm.frames = samples.size() / 2;
  pcm.channels = 2;
  pcm.rate = DEMO_MUSIC_RATE;
  const std::string path = mkdata::join(dir, c.file);
  std::string error;
  // The table's flag picks the codec, not the file's extension, so the two must agree in each
  // entry.
  if (mdEncodeAudio(path.c_str(), c.vorbis ? MD_AUDIO_VORBIS : MD_AUDIO_FLAC, pcm, &error) != MD_OK)
    return mkdata::fail("cannot write " + path + ": " + error);
  return true;
}

bool writeIntro(const std::string& dir) { return mkdataWriteIntroClip(mkdata::join(dir, DEMO_INTRO_VIDEO)); }

bool writeText(const std::string& path, const std::string& text) {
  if (!winWriteFileAtomic(path.c_str(), text.data(), text.size())) return mkdata::fail("cannot write " + path);
  return true;
}

std::string part(int32_t n, const float (&times)[2]) {
  char line[96];
  std::snprintf(line, sizeof line, "  part_%d (Float[2]) = %.3f, %.3f\n", int(n), double(times[0]),
                double(times[1]));
  return line;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

// Stops at the first failure and leaves the files already written. The command file comes last, so
// it is written only once the tracks it names, the clip and the script have succeeded.
bool writeMedia(const std::string& out) {
  const std::string music = join(out, DEMO_MUSIC_DIR);
  if (!makeFolder(music)) return false;
  for (const DemoChord& c : kDemoMusic)
    if (!writeTrack(music, c)) return false;
  if (!writeIntro(music)) return false;
  return writeText(join(join(out, DEMO_SCRIPT_DIR), GM_INTRO_SCRIPT), mkdataIntroScriptText()) &&
         writeText(join(out, DEMO_MEDIA_AUTOEXEC), mkdataMediaAutoexecText());
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

std::string mkdataIntroScriptText() {
  // introNum has to match the number of part lines appended below. The clip's name comes from the
  // same constant that writeIntro writes to.
  return "Section Keys \"" GM_INTRO_SECTION "\"\n  introName (String) = \"" DEMO_INTRO_VIDEO
         "\"\n  introNum (Int) = 2\n" +
         part(1, DEMO_INTRO_PART1) + part(2, DEMO_INTRO_PART2) + "End\n";
}

std::string mkdataMediaAutoexecText() {
  std::string autoexec;
  // A track "a.ogg" of style 3 gives the line: TrackMP map "a.ogg" cycle 3.
  for (const DemoChord& c : kDemoMusic)
    autoexec += std::string("TrackMP map \"") + c.file + "\" cycle " + std::to_string(c.style) + "\n";
  return autoexec;
}

bool mkdataWriteIntroClip(const std::string& path) {
  const uint32_t count = DEMO_INTRO_FPS * DEMO_INTRO_MS / 1000;
  const size_t size = size_t(DEMO_INTRO_WIDTH) * DEMO_INTRO_HEIGHT;
  // All pictures lie back to back in one block, picture f starting at size * f.
  std::vector<uint32_t> pixels(size * count);
  for (uint32_t f = 0; f < count; ++f) {
    // Splits the clip into four equal stretches: with 40 pictures, 0 to 9 take colour 0 and 30 to
    // 39 colour 3. As f stays below count, the index never reaches 4.
    const uint32_t colour = kDemoIntroColours[f * 4 / count];
    std::fill(pixels.begin() + std::ptrdiff_t(size * f), pixels.begin() + std::ptrdiff_t(size * (f + 1)), colour);
  }
  mdPictures pictures;
  pictures.pixels = pixels.data();
  pictures.count = count;
  pictures.width = DEMO_INTRO_WIDTH;
  pictures.height = DEMO_INTRO_HEIGHT;
  pictures.fps = DEMO_INTRO_FPS;
  const uint32_t rate = DEMO_MUSIC_RATE;
  std::vector<int16_t> tone(size_t(rate) * DEMO_INTRO_MS / 1000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] =
        int16_t(std::lround(DEMO_MUSIC_AMPLITUDE * 32767.0 * std::sin(TWO_PI * DEMO_INTRO_HZ * double(i) / rate)));
  mdPcm pcm;
  pcm.samples = tone.data();
  // With one channel a frame is a single sample, so the count isn't halved as it is for the stereo
  // tracks.
  pcm.frames = tone.size();
  pcm.channels = 1;
  pcm.rate = rate;
  std::string error;
  if (mdEncodeVideo(path.c_str(), pictures, pcm, &error) != MD_OK)
    return mkdata::fail("cannot write " + path + ": " + error);
  return true;
}
