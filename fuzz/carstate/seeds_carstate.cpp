// Writes the seed corpus of the car state fuzzer into argv[1] with the state
// encoder: a car at rest, one at the quantisers' limits, one driving, and
// one message a byte short.
#include <cstdio>
#include <string>
#include <vector>

#include "cars/car_netcodec.h"
#include "testing/seedfiles.h"

namespace {

carNET_SNAPSHOT snapshot(float time, float x, float y, float z) {
  carNET_SNAPSHOT s{};
  s.time = time;
  s.state.v[carSV_POS] = x;
  s.state.v[carSV_POS + 1] = y;
  s.state.v[carSV_POS + 2] = z;
  // The orientation starts with w, and w = 1 over a zero vector part means no rotation. Left at
  // zero like the other fields, the four values would not be a rotation at all.
  s.state.v[carSV_QUAT] = 1.0f;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_carstate <folder>\n");
    return 2;
  }
  carNET_SNAPSHOT limits = snapshot(1.0f, CAR_NET_POS_RANGE, -CAR_NET_POS_RANGE, 0.0f);
  limits.control = 0x7F;
  // Each momentum lies along a single axis, so the vector's length is exactly the maximum. The
  // limit applies to the length, and a second component would push it over.
  limits.state.v[carSV_MOMENTUM + 2] = CAR_NET_MOMENTUM_MAX;
  limits.state.v[carSV_ANGMOMENTUM] = -CAR_NET_MOMENTUM_MAX;
  for (int i = 0; i < CAR_MAX_WHEELS; i++) limits.state.v[carSV_SPRINGS + i] = CAR_NET_SPRING_MAX;
  limits.state.v[carSV_STEER] = -CAR_NET_STEER_RANGE;
  carNET_SNAPSHOT driving = snapshot(83.25f, 12.5f, 0.4f, -37.0f);
  driving.control = 0x05;
  // A turn of 45 degrees about the second axis: w = cos 22.5° = 0.9238795 and the component at +2
  // is sin 22.5° = 0.3826834, whose squares add up to 1.
  driving.state.v[carSV_QUAT] = 0.9238795f;
  driving.state.v[carSV_QUAT + 2] = 0.3826834f;
  driving.state.v[carSV_MOMENTUM] = 4.0f;
  driving.state.v[carSV_MOMENTUM + 2] = -9.0f;
  driving.state.v[carSV_STEER] = 12.0f;
  driving.raceInfo[0] = 0x40;
  driving.raceInfo[1] = 0x92;
  driving.raceInfo[2] = 0x09;
  const struct {
    const char* name;
    carNET_SNAPSHOT s;
    // How many of the encoded bytes go into the seed. All four are encoded in full, and short.bin
    // just drops the last byte, which gives a message the decoder must refuse for its length.
    size_t size;
  } seeds[] = {{"rest.bin", snapshot(0.0f, 0.0f, 0.0f, 0.0f), CAR_NET_STATE_SIZE},
               {"limits.bin", limits, CAR_NET_STATE_SIZE},
               {"driving.bin", driving, CAR_NET_STATE_SIZE},
               {"short.bin", driving, CAR_NET_STATE_SIZE - 1}};
  std::vector<drovak::testing::NamedSeed> files;
  for (const auto& seed : seeds) {
    uint8_t bytes[CAR_NET_STATE_SIZE];
    carNetEncodeState(&seed.s, bytes);
    files.emplace_back(seed.name, bytes, seed.size);
  }
  return drovak::testing::writeSeeds(argv[1], files);
}
