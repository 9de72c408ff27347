// The demo data module of the sun's lens flares: their tuning section as a
// slider file of the settings folder, integer sliders whose positions are
// the values the flares read (the game stores an integer slider's position).
#include "gamelib/vekgdata.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeFlareTuning(const std::string& out) {
  const std::string dir = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(dir)) return false;
  std::vector<vekSlider> sliders;
  for (const demoTUNING_KEY& k : DEMO_LENS_FLARE)
    sliders.push_back(vekgMakeSlider(k.key, 0, 0, 1000, k.value, 0.0f, 0.0f,
                                     "Sun and lens flares: hundredths, or a colour 0..255"));
  const std::string path = join(dir, DEMO_FLARE_SECTION ".ini");
  return vekgWriteSliderText(path.c_str(), sliders) ? true : fail("cannot write " + path);
}

}  // namespace mkdata
