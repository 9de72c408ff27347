// Writes the seed corpus of the sound data fuzzer into argv[1]: files of the
// library's writer (none, a few and more than 1000 entries).
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2 || !tioInit()) return 2;
  std::vector<vekSoundDatEntry> few = {vekgMakeSoundDat("engine", 80, 1), vekgMakeSoundDat("horn", 0, 0)};
  std::vector<vekSoundDatEntry> many;
  for (int i = 0; i < VEK_SOUNDDAT_MAX + 1; ++i) many.push_back(vekgMakeSoundDat("s", 50, 1));
  std::vector<vekSoundDatEntry> none;
  std::vector<drovak::testing::SeedWriter> seeds;
  for (const auto* set : {&few, &many, &none})
    seeds.emplace_back([set](const std::string& file) { return vekgWriteSoundDat(file.c_str(), *set); });
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  tioTerm(0);
  return rc;
}
