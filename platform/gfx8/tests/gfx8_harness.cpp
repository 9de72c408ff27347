// Image-test harness for gfx8: headless device, drawing helpers, read-back.

#include "platform/gfx8/tests/gfx8_harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Opens the device, sets the states the tests share and takes a snapshot for reset(). If opening
// fails it returns false before any size or snapshot is stored, so the harness must not be drawn
// with.
bool gfx8Harness::open(uint32_t w, uint32_t h, uint32_t format) {
  if (!drovak::testing::openGfx8Device(this, w, h, format)) return false;
  width = w;
  height = h;
  // States most tests want: no lighting, no culling, colour straight from the vertices.
  device->SetRenderState(GFX8_RS_LIGHTING, 0);
  device->SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE);
  // Selecting the first argument ignores a bound texture until a test changes the stage.
  device->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
  device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_DIFFUSE);
  device->SetTextureStageState(0, GFX8_TSS_ALPHAOP, GFX8_TOP_SELECTARG1);
  device->SetTextureStageState(0, GFX8_TSS_ALPHAARG1, GFX8_TA_DIFFUSE);
  // The snapshot must come after the states above, or reset() would bring back the device's own
  // defaults, with lighting and culling on.
  for (uint32_t i = 0; i < GFX8_RS_COUNT; ++i) device->GetRenderState(i, &savedRs[i]);
  for (uint32_t s = 0; s < GFX8_MAX_STAGES; ++s)
    for (uint32_t i = 0; i < GFX8_TSS_COUNT; ++i) device->GetTextureStageState(s, i, &savedTss[s][i]);
  for (uint32_t i = 0; i < GFX8_TS_COUNT; ++i) device->GetTransform(i, &savedTransform[i]);
  device->GetMaterial(&savedMaterial);
  device->GetViewport(&savedViewport);
  device->GetGammaRamp(&savedGamma);
  return true;
}

// One harness serves all callers and is opened on first use. Each call resets it, so a caller
// starts from the snapshot whatever the previous one did. While there is no device, every call
// tries to open one again. The caller doesn't own the pointer.
gfx8Harness* gfx8Harness::shared() {
  static gfx8Harness h;
  if (!h.device && !h.open()) return nullptr;
  h.reset();
  return &h;
}

// Gives a reference even when no device can be opened, so callers must check device before they
// use it.
gfx8Harness& gfx8Harness::sharedOrEmpty() {
  static gfx8Harness empty;
  gfx8Harness* h = shared();
  return h ? *h : empty;
}

// Needs a successful open(). Light parameters, the vertex shader and the render target are not
// restored, so a test that changes the target has to put it back itself.
void gfx8Harness::reset() {
  for (uint32_t i = 0; i < GFX8_RS_COUNT; ++i) device->SetRenderState(i, savedRs[i]);
  for (uint32_t s = 0; s < GFX8_MAX_STAGES; ++s) {
    for (uint32_t i = 0; i < GFX8_TSS_COUNT; ++i) device->SetTextureStageState(s, i, savedTss[s][i]);
    // Unbinds textures so that nothing from an earlier test is sampled in the next.
    device->SetTexture(s, nullptr);
  }
  for (uint32_t i = 0; i < GFX8_TS_COUNT; ++i) device->SetTransform(i, &savedTransform[i]);
  for (uint32_t i = 0; i < GFX8_MAX_LIGHTS; ++i) device->LightEnable(i, 0);
  device->SetMaterial(&savedMaterial);
  device->SetViewport(&savedViewport);
  device->SetGammaRamp(0, &savedGamma);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
}

void gfx8Harness::close() { drovak::testing::closeGfx8Device(this); }

// Copies the vertices to a temporary buffer, draws from its start and frees it again. Returns the
// creation error or the result of the draw. The caller's array must hold stride * count bytes.
gfx8Result gfx8Harness::draw(uint32_t fvf, const void* vertices, uint32_t stride, uint32_t count, uint32_t type,
                             uint32_t primitives) {
  gfx8VertexBuffer* vb = nullptr;
  gfx8Result r = device->CreateVertexBuffer(stride * count, GFX8_USAGE_DYNAMIC | GFX8_USAGE_WRITEONLY, fvf,
                                            GFX8_POOL_DEFAULT, &vb);
  if (r != GFX8_OK) return r;
  uint8_t* data = nullptr;
  vb->Lock(0, 0, &data, GFX8_LOCK_DISCARD);
  std::memcpy(data, vertices, size_t(stride) * count);
  vb->Unlock();
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, stride);
  r = device->DrawPrimitive(type, 0, primitives);
  // Unbinds the buffer before its release, so no later draw can pick it up.
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  return r;
}

// Like draw(), but with 16-bit indices. count is the number of vertices uploaded, and each index
// plus baseVertex must stay below it.
gfx8Result gfx8Harness::drawIndexed(uint32_t fvf, const void* vertices, uint32_t stride, uint32_t count,
                                    const uint16_t* indices, uint32_t indexCount, uint32_t baseVertex,
                                    uint32_t type, uint32_t primitives) {
  gfx8VertexBuffer* vb = nullptr;
  gfx8IndexBuffer* ib = nullptr;
  device->CreateVertexBuffer(stride * count, GFX8_USAGE_WRITEONLY, fvf, GFX8_POOL_MANAGED, &vb);
  device->CreateIndexBuffer(indexCount * 2, GFX8_USAGE_WRITEONLY, GFX8_FMT_INDEX16, GFX8_POOL_MANAGED, &ib);
  uint8_t* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, vertices, size_t(stride) * count);
  vb->Unlock();
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, indices, size_t(indexCount) * 2);
  ib->Unlock();
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, stride);
  // The base vertex belongs to the index binding, not to the draw call.
  device->SetIndices(ib, baseVertex);
  gfx8Result r = device->DrawIndexedPrimitive(type, 0, count, 0, primitives);
  device->SetStreamSource(0, nullptr, 0);
  device->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
  return r;
}

// Takes pixel coordinates, as the vertices are already transformed and have an RHW of 1. The
// corners go round the rectangle, so the fan makes triangles 0-1-2 and 0-2-3.
gfx8Result gfx8Harness::quad(float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0, float v0,
                             float u1, float v1) {
  gfx8TestRhw v[4] = {{x0, y0, z, 1, colour, u0, v0},
                      {x1, y0, z, 1, colour, u1, v0},
                      {x1, y1, z, 1, colour, u1, v1},
                      {x0, y1, z, 1, colour, u0, v1}};
  return draw(GFX8_TEST_RHW_FVF, v, sizeof(gfx8TestRhw), 4, GFX8_PT_TRIANGLEFAN, 2);
}

// Stencil is left alone, since a depth format without it refuses such a clear.
void gfx8Harness::clear(uint32_t colour, float z) {
  device->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, colour, z, 0);
}

// A failed read-back becomes a zero-filled frame of full size, so tests can index any pixel and
// fail on its colour instead of reading out of bounds.
void gfx8Harness::grab() {
  frame = drovak::testing::readBackBuffer(device, width, height);
  if (frame.empty()) frame.assign(size_t(width) * height, 0);
}

// Fills each level with one colour, so sampling gives the same result whichever level is used. The
// format must be one the switch below handles. The caller releases the texture; null means
// creation failed.
gfx8Texture* gfx8Harness::solidTexture(uint32_t format, uint32_t argb, uint32_t size, uint32_t levels) {
  gfx8Texture* t = nullptr;
  if (device->CreateTexture(size, size, levels, 0, format, GFX8_POOL_MANAGED, &t) != GFX8_OK) return nullptr;
  uint32_t bpp = gfx8FormatBytesPerPixel(format);
  for (uint32_t l = 0; l < t->GetLevelCount(); ++l) {
    gfx8SurfaceDesc d{};
    t->GetLevelDesc(l, &d);
    gfx8LockedRect lr{};
    t->LockRect(l, &lr, nullptr, 0);
    for (uint32_t y = 0; y < d.height; ++y)
      for (uint32_t x = 0; x < d.width; ++x) {
        uint8_t px[4];
        // Encode through the byte layout each format has in memory.
        uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255, v = 0;
        // Byte formats are written straight to px in memory order, and packed 16-bit ones go
        // through v. For 0xFFFF8040 in R5G6B5 the fields are 31, 32 and 8, giving 0xFC08. R8G8B8
        // also sets px[3], but only bpp bytes are copied.
        switch (format) {
          case GFX8_FMT_A8R8G8B8:
          case GFX8_FMT_X8R8G8B8:
          case GFX8_FMT_R8G8B8:
            px[0] = uint8_t(b);
            px[1] = uint8_t(g);
            px[2] = uint8_t(r);
            px[3] = uint8_t(a);
            break;
          case GFX8_FMT_R5G6B5: v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
          case GFX8_FMT_A1R5G5B5:
          case GFX8_FMT_X1R5G5B5: v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); break;
          case GFX8_FMT_A4R4G4B4:
          case GFX8_FMT_X4R4G4B4: v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); break;
          case GFX8_FMT_A8R3G3B2: v = (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6); break;
          case GFX8_FMT_R3G3B2: px[0] = uint8_t(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); break;
          case GFX8_FMT_A8: px[0] = uint8_t(a); break;
          default: break;
        }
        // The low byte comes first in memory, so 0xFC08 is stored as 08 FC.
        if (bpp == 2) {
          px[0] = uint8_t(v);
          px[1] = uint8_t(v >> 8);
        }
        // Rows advance by the locked pitch, which need not equal width times bpp.
        std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch + size_t(x) * bpp, px, bpp);
      }
    t->UnlockRect(l);
  }
  return t;
}

gfx8Matrix gfx8TestIdentity() {
  gfx8Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Maps view z to depth 0 at zn and 1 at zf, for row vectors with +z pointing forward; m[2][3]
// copies z into w for the divide. With zn 1 and zf 10, m[2][2] is 10/9 and m[3][2] is -10/9, so z
// = 1 gives 0 and z = 10 gives 10 / 10 = 1. zn and zf must differ, and fovY is in radians.
gfx8Matrix gfx8TestPerspective(float fovY, float aspect, float zn, float zf) {
  gfx8Matrix m{};
  float ys = 1.0f / std::tan(fovY * 0.5f);
  m.m[0][0] = ys / aspect;
  m.m[1][1] = ys;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zn * zf / (zf - zn);
  return m;
}

// The offset sits in the fourth row, which fits row vectors multiplied from the left.
gfx8Matrix gfx8TestTranslation(float x, float y, float z) {
  gfx8Matrix m = gfx8TestIdentity();
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// The largest difference in a single channel, alpha included: 0xFF102030 against 0xFF142031 gives
// 4. The channels become int first, because an unsigned difference would wrap below zero.
int gfx8TestDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return d;
}

// Each channel is clamped, so a computed 300 becomes 255 and -5 becomes 0 instead of spilling into
// the neighbouring channels.
uint32_t gfx8TestArgb(int a, int r, int g, int b) {
  auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}
