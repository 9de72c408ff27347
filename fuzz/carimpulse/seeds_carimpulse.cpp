// Writes the seed corpus of the impulse fuzzer into argv[1] with the impulse
// encoder: a car pushed by another car, a push without another object, and
// one message a byte short.
#include <cstdio>
#include <string>

#include "cars/car_netcodec.h"
#include "game/gm_messages.h"

namespace {

bool write(const std::string& file, const uint8_t* bytes, size_t size) {
  FILE* f = std::fopen(file.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes, 1, size, f) == size;
  if (f) std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seeds_carimpulse <folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const carNET_IMPULSE seeds[] = {
      {CAR_CLASS_ID, 2, CAR_CLASS_ID, 0, CAR_NET_IMPULSE_MARK, {1.5f, 0.25f, -3.0f}, {0.1f, -0.2f, 0.0f}},
      {CAR_NET_NO_CLASS, CAR_NET_NO_NUMBER, CAR_CLASS_ID, 3, CAR_NET_IMPULSE_MARK, {0.0f, 6.0f, 2.0f}, {0, 0, 0}}};
  const char* names[] = {"/car.bin", "/push.bin"};
  uint8_t bytes[CAR_NET_IMPULSE_SIZE];
  int ok = 1;
  for (int i = 0; i < 2; i++) {
    carNetEncodeImpulse(&seeds[i], bytes);
    ok &= write(dir + names[i], bytes, sizeof bytes);
  }
  ok &= write(dir + "/short.bin", bytes, sizeof bytes - 1);
  return ok ? 0 : 1;
}
