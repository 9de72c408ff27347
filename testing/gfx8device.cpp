// The one gfx8 device set-up of the image tests and the benchmarks, their
// shared view, and the read-back of a frame through a system-memory copy of
// the back buffer.

#include "testing/gfx8device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace drovak::testing {

namespace {

// Brings up an OpenGL-backed gfx8 device, gives it a projection and a light, and copies its back
// buffer out as plain words. The Gfx8Device struct carries the system and the device from the
// opening to the closing; the functions between take just the device pointer. No state is kept
// here from one call to the next.
void _logToStderr(void*, const char* line) { std::fputs(line, stderr); }

}  // namespace

bool openGfx8Device(Gfx8Device* out, uint32_t width, uint32_t height, uint32_t format, void* window) {
  // Releases what the struct still holds, so it can be reopened; its pointers must therefore be
  // null or live on entry.
  closeGfx8Device(out);
  // The last 0 keeps a driver already named in the environment. This comes before the system is
  // created, since SDL reads the variable when its video starts.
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
  p.window = window;
  p.enableAutoDepthStencil = 1;
  p.autoDepthStencilFormat = GFX8_FMT_D16;
  if (out->system->CreateDevice(0, GFX8_VP_HARDWARE, &p, &out->device) != GFX8_OK) {
    std::fprintf(stderr, "gfx8 device: device creation failed\n");
    return false;
  }
  return true;
}

void closeGfx8Device(Gfx8Device* d) {
  // The device goes before the system that made it. The null tests cover a half-finished open and
  // a second close.
  if (d->device) d->device->Release();
  if (d->system) d->system->Release();
  d->device = nullptr;
  d->system = nullptr;
}

void setPerspective(gfx8Device* device, float xScale, float yScale, float zNear, float zFar) {
  gfx8Matrix m{};
  m.m[0][0] = xScale;
  m.m[1][1] = yScale;
  // Maps depth so that after the divide by w = z, zNear gives 0 and zFar gives 1. With 1 and 101
  // the terms are 1.01 and -1.01: z = 101 gives (102.01 - 1.01) / 101 = 1. Equal planes would
  // divide by zero.
  m.m[2][2] = zFar / (zFar - zNear);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zNear * zFar / (zFar - zNear);
  device->SetTransform(GFX8_TS_PROJECTION, &m);
}

void setWhiteLight(gfx8Device* device, const gfx8Vector& direction) {
  gfx8Light l{};
  l.type = GFX8_LIGHT_DIRECTIONAL;
  l.diffuse = {1, 1, 1, 1};
  l.direction = direction;
  device->SetLight(0, &l);
  device->LightEnable(0, 1);
  gfx8Material white{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  device->SetMaterial(&white);
}

std::vector<uint32_t> readBackBuffer(gfx8Device* device, uint32_t width, uint32_t height) {
  std::vector<uint32_t> out;
  gfx8Texture* copy = nullptr;
  if (!device ||
      device->CreateTexture(width, height, 1, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_SYSTEMMEM, &copy) != GFX8_OK)
    return out;
  gfx8Surface* dst = nullptr;
  gfx8Surface* back = nullptr;
  copy->GetSurfaceLevel(0, &dst);
  device->GetBackBuffer(0, &back);
  gfx8LockedRect lr{};
  if (dst && back && device->CopyRects(back, nullptr, 0, dst, nullptr) == GFX8_OK &&
      dst->LockRect(&lr, nullptr, GFX8_LOCK_READONLY) == GFX8_OK) {
    out.resize(size_t(width) * height);
    // Row by row, because the surface's pitch may exceed width * 4 while the result is packed.
    for (uint32_t y = 0; y < height; ++y)
      std::memcpy(&out[size_t(y) * width], static_cast<const uint8_t*>(lr.bits) + size_t(y) * lr.pitch,
                  size_t(width) * 4);
    dst->UnlockRect();
  }
  if (back) back->Release();
  if (dst) dst->Release();
  copy->Release();
  return out;
}

}  // namespace drovak::testing
