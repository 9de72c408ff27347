// Test helper that opens the OpenGL gfx8 device the image tests and the gfx8
// benchmark draw on: a hidden windowed device with a 16-bit depth buffer,
// headless through SDL's offscreen driver unless SDL_VIDEODRIVER names another;
// the view set-up the benchmarks share; and the read-back of a device's frame
// that image tests and benchmarks probe.
// Depends on platform/gfx8 only.
// Errors: openGfx8Device answers false and says why on stderr; a frame that
// cannot be read back is empty.
// Ownership: the caller releases what was opened with closeGfx8Device (also
// after a failed open), once every resource made on the device is released.
// Threads: the thread that opened the device uses it; SDL video rules apply.
#pragma once

#include "platform/gfx8/gfx8.h"

#include <cstdint>
#include <vector>

namespace drovak::testing {

struct Gfx8Device {
  gfx8System* system = nullptr;
  gfx8Device* device = nullptr;
};

// gfx8's warnings (a shader the driver refuses) go to stderr. With a window
// (gfx8CreateWindow) the device draws and presents in it instead of its own.
bool openGfx8Device(Gfx8Device* out, uint32_t width, uint32_t height, uint32_t format = GFX8_FMT_X8R8G8B8,
                    void* window = nullptr);
// Releases the device, then the system; leaves both null.
void closeGfx8Device(Gfx8Device* d);

// A perspective projection with x and y scales (the cotangents of the half
// angles) from zNear to zFar, depth 0..1, the left-handed kind the device takes.
void setPerspective(gfx8Device* device, float xScale, float yScale, float zNear, float zFar);
// One white directional light along `direction`, switched on, and a material
// white in diffuse and ambient light.
void setWhiteLight(gfx8Device* device, const gfx8Vector& direction);

// The back buffer of `device` (width x height, X8R8G8B8), one word a pixel as
// the device stores it, top row first; empty when it cannot be read.
std::vector<uint32_t> readBackBuffer(gfx8Device* device, uint32_t width, uint32_t height);

}  // namespace drovak::testing
