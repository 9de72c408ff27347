// libFuzzer target of the antenna cache reader: each input is a cache file
// read from memory; a table that loads holds 1..199 finite entries, one that
// does not is empty.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cars/car_antenna_table.h"
#include "core/dataio/tio.h"
#include "testing/framework.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  return drovak::testing::startFuzzing({.title = "antenna cache fuzz", .parts = Parts::kFramework | Parts::kData})
             ? 0
             : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY);
  if (!h) return 0;
  carANTENNA_TABLE table{};
  const int32_t ok = carAntennaReadTable(h, &table);
  tiohTermHandle(h);
  if (!ok) {
    if (table.count != 0) std::abort();
    return 0;
  }
  if (table.count < 1 || table.count >= CAR_ANTENNA_TABLE_MAX) std::abort();
  for (int32_t i = 0; i < table.count; i++) {
    const carANTENNA_ENTRY& e = table.entries[i];
    if (!std::isfinite(e.angle) || !std::isfinite(e.angle2) || !std::isfinite(e.height)) std::abort();
  }
  const float a = carAntennaTableAngle(&table, table.entries[0].height + 0.5f);
  if (!std::isfinite(a)) std::abort();
  return 0;
}
