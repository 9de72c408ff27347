// Reads arbitrary text as a slider file: at most 50 definitions, each with
// terminated texts, whatever the keywords, numbers and directives. Nothing
// may read past the input, leak the records of a refused file, or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = tioInit() == 1;
  if (!started || size > (1u << 20)) return 0;
  vekSlider** sliders = nullptr;
  const int32_t n = vekgReadSlidersMemory(size ? data : reinterpret_cast<const uint8_t*>(""), size, true, &sliders);
  if (n < -1 || n > VEK_SLIDER_MAX || (n >= 0) != (sliders != nullptr)) __builtin_trap();
  for (int32_t i = 0; i < n; ++i)
    if (sliders[i]->size != VEK_SLIDER_SIZE || strnlen(sliders[i]->name, VEK_SLIDER_NAME) == VEK_SLIDER_NAME ||
        strnlen(sliders[i]->explain, VEK_SLIDER_EXPLAIN) == VEK_SLIDER_EXPLAIN)
      __builtin_trap();
  vekgFreeSliders(sliders, n < 0 ? 0 : n);
  return 0;
}
