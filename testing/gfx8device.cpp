// The one gfx8 device set-up of the image tests and the benchmark.

#include "testing/gfx8device.h"

#include <cstdio>
#include <cstdlib>

namespace drovak::testing {

namespace {

void _logToStderr(void*, const char* line) { std::fputs(line, stderr); }

}  // namespace

bool openGfx8Device(Gfx8Device* out, uint32_t width, uint32_t height, uint32_t format) {
  closeGfx8Device(out);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const gfx8Imports imports{GFX8_IMPORTS_VERSION, _logToStderr, nullptr};
  out->system = gfx8CreateSystem(&imports);
  if (!out->system) {
    std::fprintf(stderr, "gfx8 device: no OpenGL 3.3 core context here\n");
    return false;
  }
  gfx8PresentParams p{};
  p.backBufferWidth = width;
  p.backBufferHeight = height;
  p.backBufferFormat = format;
  p.backBufferCount = 1;
  p.swapEffect = GFX8_SWAP_COPY;
  p.windowed = 1;
  p.enableAutoDepthStencil = 1;
  p.autoDepthStencilFormat = GFX8_FMT_D16;
  if (out->system->CreateDevice(0, GFX8_VP_HARDWARE, &p, &out->device) != GFX8_OK) {
    std::fprintf(stderr, "gfx8 device: device creation failed\n");
    return false;
  }
  return true;
}

void closeGfx8Device(Gfx8Device* d) {
  if (d->device) d->device->Release();
  if (d->system) d->system->Release();
  d->device = nullptr;
  d->system = nullptr;
}

}  // namespace drovak::testing
