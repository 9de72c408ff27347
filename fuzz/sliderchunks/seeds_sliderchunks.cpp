// Writes the seed corpus of the slider chunk fuzzer into argv[1]: files of the
// library's chunk writer (none, a few and more than 50 definitions).
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"

int main(int argc, char** argv) {
  if (argc != 2 || !tioInit()) return 2;
  std::vector<vekSlider> few = {vekgMakeSlider("Grip", VEK_SLIDER_FLOAT | 0x40, 0, 100, 25, 0.5f, 2.5f, "grip"),
                                vekgMakeSlider("Curve", VEK_SLIDER_SPLINE, -5, 5, 0, -1, 1, "")};
  std::vector<vekSlider> many;
  for (int i = 0; i < VEK_SLIDER_MAX + 1; ++i) many.push_back(vekgMakeSlider("S", 0, 0, 9, i, 0, 1, "x"));
  int index = 0;
  for (const auto* set : {&few, &many}) {
    const std::string file = std::string(argv[1]) + "/seed-" + std::to_string(index++);
    if (!vekgWriteSliderFile(file.c_str(), *set)) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return 1;
    }
  }
  const std::string empty = std::string(argv[1]) + "/seed-" + std::to_string(index);
  if (!vekgWriteSliderFile(empty.c_str(), {})) return 1;
  tioTerm(0);
  return 0;
}
