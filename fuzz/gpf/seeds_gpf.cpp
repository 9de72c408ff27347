// Seed writer of the keyframe track fuzzer: a few valid tracks of both names
// and some damaged ones, written with the test byte layout into argv[1].
#include <cstdio>
#include <string>
#include <vector>

#include "testing/gpfbytes.h"
#include "testing/seedfiles.h"

using drovak::testing::GpfTrack;
using drovak::testing::gpfTrackBytes;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_gpf <folder>\n");
    return 2;
  }
  GpfTrack car = drovak::testing::gpfSampleRoadcar();
  GpfTrack cam;
  cam.name = "ZEROCAM";
  cam.channels = 7;
  cam.endTime = 2;
  for (int i = 0; i < 21; ++i) cam.values.push_back(static_cast<float>(i));
  cam.keys = {{0.0f, 0}, {1.0f, 7}, {1.0f, 14}};
  GpfTrack two = car;
  two.keys.resize(2);
  GpfTrack badIndex = car;
  badIndex.keys[1].second = 99;
  std::vector<uint8_t> cut = gpfTrackBytes(car);
  cut.resize(50);
  const drovak::testing::NamedSeed seeds[] = {{"roadcar.gpf", gpfTrackBytes(car)},
                                              {"zerocam.gpf", gpfTrackBytes(cam)},
                                              {"twokeys.gpf", gpfTrackBytes(two)},
                                              {"badindex.gpf", gpfTrackBytes(badIndex)},
                                              {"cut.gpf", cut}};
  return drovak::testing::writeSeeds(argv[1], seeds);
}
