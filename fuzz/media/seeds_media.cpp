// Writes the seed corpus of the media fuzzer into argv[1], with the encoder:
// a FLAC and an Ogg Vorbis sound, an Ogg Theora clip with Vorbis, a
// YUV4MPEG header at the picture limit and two pictures of 3 x 3.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/media/media.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<int16_t> tone(8000 * 2 / 10);  // 0.1 s of stereo at 8000 Hz
  for (size_t i = 0; i < tone.size(); i++) tone[i] = static_cast<int16_t>(6000 * std::sin(0.3 * double(i / 2)));
  const mdPcm pcm{tone.data(), tone.size() / 2, 2, 8000};
  std::vector<uint32_t> pixels(16 * 16 * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = i < 256 ? 0xFFFF0000 : i < 512 ? 0xFF00FF00 : 0xFF0000FF;
  const mdPictures clip{pixels.data(), 3, 16, 16, 10};
  const std::string y4m = "YUV4MPEG2 W4096 H16 F10:1 C420jpeg\nFRAME\n" + std::string(64, '\x80');
  // Tiny odd pictures, which the scaler writes past when packed tight.
  const std::string tiny = "YUV4MPEG2 W3 H3 F10:1 C420jpeg\nFRAME\n" + std::string(9 + 4 + 4, '\x80') + "FRAME\n" +
                           std::string(9 + 4 + 4, '\x40');
  std::string error;  // the encoder's reason
  const drovak::testing::NamedSeed seeds[] = {
      {"seed-flac",
       [&](const std::string& f) { return mdEncodeAudio(f.c_str(), MD_AUDIO_FLAC, pcm, &error) == MD_OK; }},
      {"seed-vorbis",
       [&](const std::string& f) { return mdEncodeAudio(f.c_str(), MD_AUDIO_VORBIS, pcm, &error) == MD_OK; }},
      {"seed-theora", [&](const std::string& f) { return mdEncodeVideo(f.c_str(), clip, pcm, &error) == MD_OK; }},
      {"seed-y4m", y4m},
      {"seed-tiny", tiny}};
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  if (rc && !error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return rc;
}
