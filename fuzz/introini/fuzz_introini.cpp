// libFuzzer target of the intro's part table: the input's text is compiled
// as "intro.ini" and read as the start-up reads it. A table that is read has
// a terminated clip name of the name field's size, the script's part count
// cut to the parts there are, and every part time within the longest a part
// may name (a stop of -1 playing to the end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/messages/scripts/scrp.h"
#include "game/gm.h"
#include "game/sound/gm_sound_testface.h"
#include "testing/framework.h"

namespace {

constexpr size_t kNameField = 32;  // introName with its terminator
constexpr int64_t kUnitsMax = int64_t(GM_INTRO_PART_MAX_S) * 1000 * GM_INTRO_UNITS_PER_MS;

bool inRange(int64_t t) { return t >= -kUnitsMax && t <= kUnitsMax; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Parts;
  return drovak::testing::startFuzzing(
             {.title = "introini fuzz", .parts = Parts::kFramework | Parts::kData | Parts::kScripts})
             ? 0
             : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  scrpSCRIPT* script =
      scrpConvertText(GM_INTRO_SCRIPT, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
  if (!script) return 0;
  gmcAddScript(script, 0);
  std::string name;
  if (_gmIntroReadScript(&name)) {
    int32_t count = 0;
    if (name.size() >= kNameField || scrpGetInt(script, GM_INTRO_SECTION, "introNum", &count) != 1 || count <= 0)
      std::abort();
    if (_gmIntroPartCount() != (count < GM_INTRO_PARTS ? count : GM_INTRO_PARTS)) std::abort();
    for (int32_t i = 0; i < _gmIntroPartCount(); ++i) {
      int64_t start = 0, stop = 0;
      if (!_gmIntroPartTimes(i, &start, &stop)) std::abort();
      if (!inRange(start) || (stop != -1 && (stop < 0 || !inRange(stop)))) std::abort();
    }
    if (_gmIntroPartTimes(_gmIntroPartCount(), nullptr, nullptr)) std::abort();
  }
  gmcTermScripts();
  return 0;
}
