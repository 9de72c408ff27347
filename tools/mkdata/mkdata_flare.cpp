// The demo data module of the sun's lens flares: their tuning section as a
// slider file of the settings folder, integer sliders whose positions are
// the values the flares read (the game stores an integer slider's position).
#include <iterator>

#include "gamelib/vekgdata.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeFlareTuning(const std::string& out) {
  const std::string dir = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(dir)) return false;
  return writeSliderSection(dir, DEMO_FLARE_SECTION, DEMO_LENS_FLARE, std::size(DEMO_LENS_FLARE), 1000,
                            "Sun and lens flares: hundredths, or a colour 0..255");
}

}  // namespace mkdata
