// PNG files of the frames the game and the tools capture: 8-bit RGB, written
// through libpng. The one home of the PNG format in the project.
// Depends on libpng alone; knows nothing of the rest of the project.
// Errors: false with a short reason in `error` (a bad size, a file that
// cannot be written); a failed write leaves neither the file nor its
// temporary beside it.
// Ownership: the caller keeps the pixels. Threads: any; calls share nothing.
#pragma once

#include <cstdint>
#include <string>

// The largest side a capture may have.
constexpr int32_t PNG_MAX_SIDE = 16384;

// Writes width x height pixels (0x??RRGGBB words, the top row first; the top
// byte is ignored) as an RGB file at `path`, first under a temporary name
// beside it that is then renamed, so a reader never sees half a file.
bool pngWriteRgb(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string* error);
