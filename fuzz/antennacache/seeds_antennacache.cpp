// Writes the seed corpus of the antenna cache fuzzer into argv[1] with the
// table writer: a table of three entries and one of a single entry.
#include <cstdio>
#include <string>

#include "cars/car_antenna_table.h"
#include "testing/framework.h"
#include "testing/seedfiles.h"

namespace {

bool write(const std::string& file, int32_t count) {
  carANTENNA_TABLE table{};
  table.count = count;
  for (int32_t i = 0; i < count; i++) {
    const float angle = 1.5707964f + 0.031415924f * float(i);
    table.entries[i] = {angle, angle, 0.05f + 0.01f * float(i)};
  }
  return carAntennaSaveTable(&table, file.c_str()) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  using drovak::testing::Parts;
  drovak::testing::Framework framework;
  if (!framework.start({.parts = Parts::kFramework | Parts::kData})) return 1;
  const drovak::testing::NamedSeed seeds[] = {
      {"seed_three.data", [](const std::string& f) { return write(f, 3); }},
      {"seed_one.data", [](const std::string& f) { return write(f, 1); }}};
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  framework.stop();
  return rc;
}
