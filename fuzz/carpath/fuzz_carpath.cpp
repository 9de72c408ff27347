// libFuzzer target of the car path reader: each input is a path file read
// from memory; a path that loads holds exactly its counts of samples and
// crush sounds, levels and skin 0..3, crush kinds 0..10 and a cycle index
// inside the path; one that does not is empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cars/car_path.h"
#include "core/dataio/tio.h"
#include "testing/framework.h"

namespace {
bool level(int32_t v) { return v >= 0 && v < CAR_UPGRADE_LEVELS; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  return drovak::testing::startFuzzing({.title = "car path fuzz", .parts = Parts::kFramework | Parts::kData}) ? 0
                                                                                                              : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 24) return 0;
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY);
  if (!h) return 0;
  carPATH path{};
  carPATH_FILE file{};
  const int32_t ok = carPathRead(h, &path, &file);
  tiohTermHandle(h);
  if (!ok) {
    if (path.samples || path.crush || path.count || path.crushCount) std::abort();
    return 0;
  }
  if (path.count < 0 || path.count > CAR_PATH_CAPACITY || path.capacity != path.count || path.crushCount < 0 ||
      path.crushCapacity != path.crushCount)
    std::abort();
  if (!level(path.booster) || !level(path.resonator) || !level(path.tire) || !level(file.skin)) std::abort();
  if (path.count > 0 && (file.cycle < 0 || file.cycle >= path.count)) std::abort();
  for (int32_t i = 0; i < path.crushCount; i++)
    if (path.crush[i].surface < 0 || path.crush[i].surface >= CAR_CRUSH_SURFACES) std::abort();
  // Every sample is readable through the accessors.
  float sum = 0.0f;
  for (int32_t i = 0; i < path.count; i++) sum += carPathSampleTime(&path, i);
  (void)sum;
  carPathFree(&path);
  return 0;
}
