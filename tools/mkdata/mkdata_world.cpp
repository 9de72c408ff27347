// The demo data module of the race world: the tuning section of the
// checkpoint arrows as a slider file of the settings folder (integer
// sliders in hundredths, as the arrows read them).
#include "gamelib/vekgdata.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

namespace mkdata {

bool writeWorldTuning(const std::string& out) {
  const std::string dir = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(dir)) return false;
  const auto hundredths = [](const char* key, int32_t value, const char* why) {
    return vekgMakeSlider(key, 0, 0, 1000, value, 0.0f, 0.0f, why);
  };
  const std::vector<vekSlider> arrows = {
      hundredths(ACP_KEY_SIZE, DEMO_ACP_SIZE, "Half the side of the checkpoint arrow; m"),
      hundredths(ACP_KEY_SHIFT, DEMO_ACP_SHIFT, "Height of the arrow above its checkpoint; m"),
      hundredths(ACP_KEY_MIN_DIST, DEMO_ACP_MIN_DIST, "Camera distance up to which the arrow is hidden; m"),
      hundredths(ACP_KEY_MAX_DIST, DEMO_ACP_MAX_DIST, "Camera distance from which the arrow is whole; m"),
      hundredths(ACP_KEY_BLINK_DELTA, DEMO_ACP_BLINK_DELTA, "Time of one arrow frame; s")};
  const std::string path = join(dir, ACP_SECTION ".ini");
  return vekgWriteSliderText(path.c_str(), arrows) ? true : fail("cannot write " + path);
}

}  // namespace mkdata
