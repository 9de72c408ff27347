// Reads arbitrary bytes as a slider file in the chunk form, whatever the end
// offsets and field sizes.
#include "fuzz/slidertext/slider_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzSliders(data, size, false); }
