// Writes the seed corpus of the slider chunk fuzzer into argv[1]: files of the
// library's chunk writer (a few, more than 50 and no definitions).
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2 || !tioInit()) return 2;
  std::vector<vekSlider> few = {vekgMakeSlider("Grip", VEK_SLIDER_FLOAT | 0x40, 0, 100, 25, 0.5f, 2.5f, "grip"),
                                vekgMakeSlider("Curve", VEK_SLIDER_SPLINE, -5, 5, 0, -1, 1, "")};
  std::vector<vekSlider> many;
  for (int i = 0; i < VEK_SLIDER_MAX + 1; ++i) many.push_back(vekgMakeSlider("S", 0, 0, 9, i, 0, 1, "x"));
  std::vector<vekSlider> none;
  std::vector<drovak::testing::SeedWriter> seeds;
  for (const auto* set : {&few, &many, &none})
    seeds.emplace_back([set](const std::string& file) { return vekgWriteSliderFile(file.c_str(), *set); });
  const int rc = drovak::testing::writeSeeds(argv[1], seeds);
  tioTerm(0);
  return rc;
}
