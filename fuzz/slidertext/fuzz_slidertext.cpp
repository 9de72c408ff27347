// Reads arbitrary text as a slider file, whatever the keywords, numbers and
// directives.
#include "fuzz/slidertext/slider_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzzSliders(data, size, true); }
