// Writes the seed corpus of the car path fuzzer into argv[1] with the path
// writer: a path with crush sounds and a cycle index, and one of a single
// sample without any.
#include <cstdio>
#include <string>

#include "cars/car_path.h"
#include "testing/framework.h"

namespace {

bool write(const std::string& file, int32_t samples, int32_t crush, int32_t cycle) {
  carPATH path{};
  if (!carPathAlloc(&path, samples, crush)) return false;
  for (int32_t i = 0; i < samples; i++) {
    path.samples[i].time = 0.02f * float(i);
    for (int32_t k = 0; k < carSV_SIZE; k++) path.samples[i].state.v[k] = float(i) + 0.5f * float(k);
    path.samples[i].control = uint32_t(i & 0xDF);
  }
  for (int32_t i = 0; i < crush; i++) {
    path.crush[i] = carCRUSH_SOUND{1 + i, i % 2, 4.0f};
    path.samples[i].control |= carCF_CRUSH | (uint32_t(i) << CAR_PATH_CRUSH_SHIFT);
  }
  path.count = samples;
  path.crushCount = crush;
  const carPATH_FILE info{cycle, 1, 2, 3, 1, 0};
  const bool ok = carPathWriteFile(file.c_str(), &path, &info) == 1;
  carPathFree(&path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using drovak::testing::Parts;
  drovak::testing::Framework framework;
  if (!framework.start({.parts = Parts::kFramework | Parts::kData})) return 1;
  const std::string dir = argv[1];
  const bool ok = write(dir + "/seed_crush.dat", 12, 3, 4) && write(dir + "/seed_one.dat", 1, 0, 0);
  framework.stop();
  return ok ? 0 : 1;
}
