// Writes the seed corpus of the WAV fuzzer into argv[1]: the writer's files
// (8-bit mono, 16-bit stereo) and hand-laid ones (an odd chunk, LIST before
// the data, sizes past the end, a RIFF size short of the file, extensible
// PCM).
#include <vector>

#include "services/sound/wav/wav.h"
#include "testing/seedfiles.h"
#include "testing/wavbytes.h"

using drovak::testing::pcm16Bytes;
using drovak::testing::WavBytes;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::vector<uint8_t> eight = {0x80, 0xA0, 0x60, 0x80, 0x90};
  const std::vector<uint8_t> sixteen = pcm16Bytes({0, 1000, -1000, 0, 500, -500, 20, -20});
  const sd8WaveFormat mono16 = wavPcmFormat(22050, 1, 16);
  std::vector<uint8_t> extensible = {0xFE, 0xFF, 1,    0, 0x22, 0x56, 0, 0,    0x44, 0xAC, 0,    0,   2, 0,
                                     16,   0,    22,   0, 16,   0,    0, 0,    0,    0,    1,    0,   0, 0,
                                     0,    0,    0x10, 0, 0x80, 0,    0, 0xAA, 0,    0x38, 0x9B, 0x71};
  const std::vector<std::vector<uint8_t>> seeds = {
      wavWrite(wavPcmFormat(11025, 1, 8), eight.data(), eight.size()),
      wavWrite(wavPcmFormat(44100, 2, 16), sixteen.data(), sixteen.size()),
      WavBytes().chunk("junk", {1, 2, 3}).fmt(mono16).chunk("LIST", {'I', 'N', 'F', 'O'}).data(sixteen).bytes(),
      WavBytes().fmt(mono16, 18).data(sixteen, 0x7FFFF000).riffSize(0x7FFFF024).bytes(),
      WavBytes().chunk("fmt ", extensible).data(sixteen).bytes(),
      WavBytes().fmt(mono16).data(sixteen).riffSize(4 + 24 + 8).bytes(),  // RIFF size short of the data
  };
  return drovak::testing::writeSeeds(argv[1], seeds);
}
