// Writes the seed corpus of the sound data fuzzer into argv[1]: files of the
// library's writer (none, a few and more than 1000 entries).
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"

int main(int argc, char** argv) {
  if (argc != 2 || !tioInit()) return 2;
  std::vector<vekSoundDatEntry> few = {vekgMakeSoundDat("engine", 80, 1), vekgMakeSoundDat("horn", 0, 0)};
  std::vector<vekSoundDatEntry> many;
  for (int i = 0; i < VEK_SOUNDDAT_MAX + 1; ++i) many.push_back(vekgMakeSoundDat("s", 50, 1));
  std::vector<vekSoundDatEntry> none;
  int index = 0;
  for (const auto* set : {&few, &many, &none}) {
    const std::string file = std::string(argv[1]) + "/seed-" + std::to_string(index++);
    if (!vekgWriteSoundDat(file.c_str(), *set)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  tioTerm(0);
  return 0;
}
