// The antennas' tuning of the demo set: one slider file per car type.
// Depends on the slider writer of the shared library.
#include "tools/mkdata/demodata_antenna.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gamelib/vekgdata.h"
#include "tools/mkdata/mkdata_local.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t kCarTypes = static_cast<int32_t>(DEMO_ANTENNA_FILES);
constexpr int32_t kRange = 1000;  // slider positions 0..1000

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataWriteAntenna(const char* folder) {
  const std::string dir = mkdata::join(folder, DEMO_SLIDER_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (int32_t t = 1; t <= kCarTypes; ++t) {
    char section[32];
    std::snprintf(section, sizeof section, DEMO_ANTENNA_SECTION, static_cast<int>(t));
    std::vector<vekSlider> sliders;
    for (const demoANTENNA_KEY& k : DEMO_ANTENNA_TUNING)
      sliders.push_back(vekgMakeSlider(k.key, 0, 0, kRange, k.value, 0.0f, 0.0f, ""));
    const std::string path = mkdata::join(dir, (std::string(section) + ".ini").c_str());
    if (!vekgWriteSliderText(path.c_str(), sliders)) return mkdata::fail("cannot write " + path);
  }
  return true;
}
