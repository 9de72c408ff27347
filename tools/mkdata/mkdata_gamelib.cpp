// The demo data module of the shared game library's readers: slider files in
// both forms and the sound data files, written with the library's own writers.
#include "gamelib/vekgdata.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

namespace mkdata {

bool writeGamelibData(const std::string& out) {
  const std::string sliders = join(out, DEMO_SLIDER_DIR);
  const std::string sounds = join(out, DEMO_SOUND_DIR);
  if (!makeFolder(sliders) || !makeFolder(sounds)) return false;
  const std::vector<vekSlider> tuning = {
      vekgMakeSlider(DEMO_SLIDER_SPEED, VEK_SLIDER_FLOAT, 0, 100, 50, 20.0f, 60.0f,
                     "Top speed of the demo car; m/s"),
      vekgMakeSlider(DEMO_SLIDER_LAPS, 0, 1, 9, DEMO_SLIDER_LAPS_VALUE, 0.0f, 0.0f, "Laps of a demo race"),
      vekgMakeSlider(DEMO_SLIDER_CURVE, VEK_SLIDER_SPLINE, 0, 10, 5, 0.0f, 1.0f, "Steering response")};
  const std::vector<vekSlider> layout = {
      vekgMakeSlider(DEMO_SLIDER_HUD, VEK_SLIDER_FLOAT, 0, 10, 5, 0.5f, 1.5f, "Scale of the race display")};
  const std::string text = join(sliders, DEMO_SLIDER_TEXT);
  const std::string chunks = join(sliders, DEMO_SLIDER_CHUNKS);
  if (!vekgWriteSliderText(text.c_str(), tuning)) return fail("cannot write " + text);
  if (!vekgWriteSliderFile(chunks.c_str(), layout)) return fail("cannot write " + chunks);
  const std::string snd = join(sounds, VEKG_SOUND_FILE);
  const std::string chn = join(sounds, VEKG_CHANNEL_FILE);
  if (!vekgWriteSoundDat(snd.c_str(), {vekgMakeSoundDat(DEMO_SOUND_DIALOG, DEMO_SOUND_DIALOG_VOLUME, 0),
                                       vekgMakeSoundDat(DEMO_SOUND_CONTROL, DEMO_SOUND_CONTROL_VOLUME, 0)}))
    return fail("cannot write " + snd);
  // The dialog channel stays audible, the control channel is muted.
  if (!vekgWriteSoundDat(chn.c_str(),
                         {vekgMakeSoundDat(DEMO_SNCH_DIALOG, 0, 1), vekgMakeSoundDat(DEMO_SNCH_CONTROL, 0, 0)}))
    return fail("cannot write " + chn);
  return true;
}

}  // namespace mkdata
