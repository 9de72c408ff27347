// Writes the seed corpus of the car path fuzzer into argv[1] with the path
// writer: a path with crush sounds and a cycle index, and one of a single
// sample without any.
#include <cstdio>
#include <string>

#include "cars/car_path.h"
#include "testing/framework.h"
#include "testing/seedfiles.h"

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
  const drovak::testing::NamedSeed seeds[] = {
      {"seed_crush.dat", [](const std::string& f) { return write(f, 12, 3, 4); }},
      {"seed_one.dat", [](const std::string& f) { return write(f, 1, 0, 0); }}};
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  framework.stop();
  return rc;
}
