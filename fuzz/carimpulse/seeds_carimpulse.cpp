// Writes the seed corpus of the impulse fuzzer into argv[1] with the impulse
// encoder: a car pushed by another car, a push without another object, and
// one message a byte short.
#include <cstdio>
#include <string>

#include "cars/car_netcodec.h"
#include "game/gm_messages.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_carimpulse <folder>\n");
    return 2;
  }
  const carNET_IMPULSE seeds[] = {
      {CAR_CLASS_ID, 2, CAR_CLASS_ID, 0, CAR_NET_IMPULSE_MARK, {1.5f, 0.25f, -3.0f}, {0.1f, -0.2f, 0.0f}},
      {CAR_NET_NO_CLASS, CAR_NET_NO_NUMBER, CAR_CLASS_ID, 3, CAR_NET_IMPULSE_MARK, {0.0f, 6.0f, 2.0f}, {0, 0, 0}}};
  uint8_t car[CAR_NET_IMPULSE_SIZE], push[CAR_NET_IMPULSE_SIZE];
  carNetEncodeImpulse(&seeds[0], car);
  carNetEncodeImpulse(&seeds[1], push);
  const drovak::testing::NamedSeed files[] = {
      {"car.bin", car, sizeof car}, {"push.bin", push, sizeof push}, {"short.bin", push, sizeof push - 1}};
  return drovak::testing::writeSeeds(argv[1], files);
}
