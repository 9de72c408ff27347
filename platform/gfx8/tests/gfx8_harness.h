// Image-test harness for gfx8: opens a small headless OpenGL device (SDL's
// offscreen driver) through the shared set-up in testing/, draws vertex arrays
// through the public interface and reads the frame back through CopyRects,
// top row first.
#pragma once

#include "platform/gfx8/gfx8.h"
#include "testing/gfx8device.h"

#include <cstdint>
#include <vector>

struct gfx8Harness : drovak::testing::Gfx8Device {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> frame;  // last grab, 0xAARRGGBB
  uint32_t savedRs[GFX8_RS_COUNT] = {};
  uint32_t savedTss[GFX8_MAX_STAGES][GFX8_TSS_COUNT] = {};
  gfx8Matrix savedTransform[GFX8_TS_COUNT] = {};
  gfx8Material savedMaterial{};
  gfx8Viewport savedViewport{};
  gfx8GammaRamp savedGamma{};

  // False (with the reason on stderr) when no GL 3.3 core context can be had.
  bool open(uint32_t w = 64, uint32_t h = 64, uint32_t format = GFX8_FMT_X8R8G8B8);
  void close();
  ~gfx8Harness() { close(); }
  // One device for the whole test program (opening costs far more than a
  // frame); reset() puts back every state it had when opened.
  static gfx8Harness* shared();
  // shared(), or an empty harness (device null) when no device can be opened.
  static gfx8Harness& sharedOrEmpty();
  void reset();

  // Copies vertices into a fresh dynamic buffer and draws them.
  gfx8Result draw(uint32_t fvf, const void* vertices, uint32_t stride, uint32_t count, uint32_t type,
                  uint32_t primitives);
  gfx8Result drawIndexed(uint32_t fvf, const void* vertices, uint32_t stride, uint32_t count,
                         const uint16_t* indices, uint32_t indexCount, uint32_t baseVertex, uint32_t type,
                         uint32_t primitives);
  // A screen rectangle of pre-transformed vertices (corners exactly as given).
  gfx8Result quad(float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0 = 0, float v0 = 0,
                  float u1 = 1, float v1 = 1);
  void clear(uint32_t colour, float z = 1.0f);
  // Reads the back buffer into frame.
  void grab();
  uint32_t at(uint32_t x, uint32_t y) const { return frame[size_t(y) * width + x]; }
  // A texture of one colour in any non-block format (all levels).
  gfx8Texture* solidTexture(uint32_t format, uint32_t argb, uint32_t size = 4, uint32_t levels = 1);
};

// Pre-transformed vertex with colour and one coordinate pair.
struct gfx8TestRhw {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
constexpr uint32_t GFX8_TEST_RHW_FVF = GFX8_FVF_XYZRHW | GFX8_FVF_DIFFUSE | gfx8FvfTex(1);

// World-space vertex with normal, colour and one coordinate pair.
struct gfx8TestVertex {
  float x, y, z, nx, ny, nz;
  uint32_t colour;
  float u, v;
};
constexpr uint32_t GFX8_TEST_VERTEX_FVF = GFX8_FVF_XYZ | GFX8_FVF_NORMAL | GFX8_FVF_DIFFUSE | gfx8FvfTex(1);

gfx8Matrix gfx8TestIdentity();
// Left-handed perspective built by hand for the tests (the math library owns the real one).
gfx8Matrix gfx8TestPerspective(float fovY, float aspect, float zn, float zf);
gfx8Matrix gfx8TestTranslation(float x, float y, float z);

// Channel distance of two colours (largest of the four).
int gfx8TestDistance(uint32_t a, uint32_t b);
uint32_t gfx8TestArgb(int a, int r, int g, int b);

#define EXPECT_COLOUR(actual, expected, tolerance)                                           \
  EXPECT_LE(gfx8TestDistance((actual) | 0xFF000000u, (expected) | 0xFF000000u), (tolerance)) \
      << std::hex << "actual 0x" << (actual) << " expected 0x" << (expected)
