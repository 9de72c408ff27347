// Writes the seed corpus of the slider text fuzzer into argv[1]: files of the
// library's text writer (a few definitions, more than 50) and hand-written
// ones with mixed-case keywords, directives and misplaced lines.
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"
#include "testing/seedfiles.h"

int main(int argc, char** argv) {
  if (argc != 2 || !tioInit()) return 2;
  std::vector<vekSlider> few = {
      vekgMakeSlider("Grip", VEK_SLIDER_FLOAT, 0, 100, 25, 0.5f, 2.5f, "Tyre grip; higher"),
      vekgMakeSlider("Curve", VEK_SLIDER_SPLINE, -5, 5, 0, -1, 1, "")};
  std::vector<vekSlider> many;
  for (int i = 0; i < VEK_SLIDER_MAX + 2; ++i) many.push_back(vekgMakeSlider("S", 0, 0, 9, i, 0, 1, "x"));
  const std::string texts[] = {
      vekgSliderText(few),
      vekgSliderText(many),
      "// tuning\n#define FAST 1\nkey \"Speed\"\n#if FAST\nMASK FLOAT\n#endif\nvalues 1 2 3\nFVALUES 0.25 -4\n"
      "explain    top speed; km/h\nMask round\nColour red\n",
      "Values 1 2 3\nKey \"Late\"\n",
      "Key \"A\"\nValues 0x10 -2 +3\nFValues 1e3 .5\nKey\nExplain\n",
  };
  const int written = drovak::testing::writeSeeds(argv[1], texts);
  tioTerm(0);
  return written;
}
