// One run of the slider reader over fuzz input, in the text or chunk form:
// at most 50 definitions, each with terminated texts, whatever the input.
// Nothing may read past the input, leak the records of a refused file, or
// hang. Shared by the text and chunk targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"

inline int fuzzSliders(const uint8_t* data, size_t size, bool text) {
  static const bool started = tioInit() == 1;
  if (!started || size > (1u << 20)) return 0;
  vekSlider** sliders = nullptr;
  const int32_t n =
      vekgReadSlidersMemory(size ? data : reinterpret_cast<const uint8_t*>(""), size, text, &sliders);
  if (n < -1 || n > VEK_SLIDER_MAX || (n >= 0) != (sliders != nullptr)) __builtin_trap();
  for (int32_t i = 0; i < n; ++i)
    if (sliders[i]->size != VEK_SLIDER_SIZE || strnlen(sliders[i]->name, VEK_SLIDER_NAME) == VEK_SLIDER_NAME ||
        strnlen(sliders[i]->explain, VEK_SLIDER_EXPLAIN) == VEK_SLIDER_EXPLAIN)
      __builtin_trap();
  vekgFreeSliders(sliders, n < 0 ? 0 : n);
  return 0;
}
