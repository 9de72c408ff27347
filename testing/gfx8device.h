// Test helper that opens the OpenGL gfx8 device the image tests and the gfx8
// benchmark draw on: a hidden windowed device with a 16-bit depth buffer,
// headless through SDL's offscreen driver unless SDL_VIDEODRIVER names another.
// Depends on platform/gfx8 only.
// Errors: openGfx8Device answers false and says why on stderr.
// Ownership: the caller releases what was opened with closeGfx8Device (also
// after a failed open), once every resource made on the device is released.
// Threads: the thread that opened the device uses it; SDL video rules apply.
#pragma once

#include "platform/gfx8/gfx8.h"

#include <cstdint>

namespace drovak::testing {

struct Gfx8Device {
  gfx8System* system = nullptr;
  gfx8Device* device = nullptr;
};

// gfx8's warnings (a shader the driver refuses) go to stderr.
bool openGfx8Device(Gfx8Device* out, uint32_t width, uint32_t height, uint32_t format = GFX8_FMT_X8R8G8B8);
// Releases the device, then the system; leaves both null.
void closeGfx8Device(Gfx8Device* d);

}  // namespace drovak::testing
