// The fonts' internals shared with their tests: the layout that takes any
// text line by line, which fontLayoutText leaves to short one-line texts
// a quicker way.
#pragma once

#include <cstdint>

#include "engine/font/font.h"

// fontLayoutText's layout, every text taken line by line: the same arguments,
// results and errors.
int _fontLayoutTextLines(const fontFONT* font, const char* text, const fontRECT* rect, uint32_t flags,
                         uint32_t color, int32_t colorCount, const uint32_t* colors, fontGLYPHQUAD* quads,
                         int32_t capacity, int32_t* count, int32_t x, int32_t y);
