// libFuzzer target of the keyframe track reader: parses the input as a
// ".gpf" file for both track names the game asks for, then plays, seeks and
// checks the end of whatever loads.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "math/dynamics/r3ddyn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : {"ROADCAR", "ZEROCAM"}) {
    ProfileTrack* t = prfTrackLoadMemory(data, size, name);
    if (!t) continue;
    float out[64];
    if (t->channels <= 64) {
      for (int i = 0; i < 8; ++i) prfTrackPlay(t, t->channels, out, 0.37f);
      prfTrackSeek(t, 0.5f);
      prfTrackPlay(t, t->channels, out, 0.1f);
      prfTrackCheckEnd(t, 1);
      prfTrackPlay(t, t->channels, out, 1e9f);
    }
    prfTrackFree(t);
  }
  return 0;
}
