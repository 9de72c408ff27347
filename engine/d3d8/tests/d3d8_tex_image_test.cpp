// The texture side on the headless OpenGL device: a picture uploaded through
// the texture manager and the driver is drawn on a quad, bound by the stage
// binding, and its texels are read back from the grabbed frame.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/tests/d3d8_devtest.h"

namespace {

// Screen vertex: x, y, z, rhw, colour, one coordinate pair.
struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
constexpr uint32_t kFvf = GFX8_FVF_XYZRHW | GFX8_FVF_DIFFUSE | gfx8FvfTex(1);

class TexImage : public d3d8test::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    d3d8SetSystemFactory(nullptr);  // the OpenGL system, headless
    ASSERT_TRUE(txmInit(nullptr, 16));
  }
  void TearDown() override {
    if (vb) {
      d3d8SetStreamSource(0, nullptr, 0);
      D3D8_RELEASE(vb);
    }
    txmTermHW();
    txmTerm();
    DriverTest::TearDown();
  }
  // Draws the texture bound on stage 0 alone, point sampled, over the
  // 64 x 64 square at the top left, and grabs that square.
  void drawAndGrab(bool blend = false) {
    gfx8Device* dev = device();
    // Blended over the black clear, a texel shows its colour times its alpha.
    d3d8SetRenderState(GFX8_RS_ALPHABLENDENABLE, blend ? 1 : 0);
    d3d8SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
    d3d8SetRenderState(GFX8_RS_DESTBLEND, GFX8_BLEND_INVSRCALPHA);
    d3d8SetStageColour(0, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE);
    d3d8SetStageAlpha(0, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE);
    d3d8SetStageColour(1, GFX8_TOP_DISABLE);
    d3d8SetStageAlpha(1, GFX8_TOP_DISABLE);
    for (uint32_t f : {GFX8_TSS_MAGFILTER, GFX8_TSS_MINFILTER}) d3d8SetTextureStageState(0, f, GFX8_TEXF_POINT);
    d3d8SetTextureStageState(0, GFX8_TSS_MIPFILTER, GFX8_TEXF_NONE);
    d3d8SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_FALSE);
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {64, 64, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                            {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof quad, GFX8_USAGE_WRITEONLY, kFvf, GFX8_POOL_MANAGED, &vb), GFX8_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), GFX8_OK);
    std::memcpy(data, quad, sizeof quad);
    vb->Unlock();
    d3d8SetStreamSource(0, vb, sizeof(Vertex));
    d3d8SetVertexShader(kFvf);
    rhwCLEAR black{0, 1, 0, 0, 0, 0, 1, 0xFF000000u};
    ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &black, 0), 1);
    ASSERT_EQ(d3d8BeginScene(), 1);
    ASSERT_EQ(dev->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2), GFX8_OK);
    ASSERT_EQ(d3d8EndScene(), 1);
    rhwGRAB grab{0, 0, &frame, 0, 0, 63, 63};
    ASSERT_EQ(d3d8DrvProc(RHW_CMD_GRABRECT, &grab, 0), 1);
  }
  uint32_t at(uint32_t x, uint32_t y) const {
    uint32_t v;
    std::memcpy(&v, frame.levels[0] + (size_t(y) * frame.header.width + x) * 4, 4);
    return v & 0xFFFFFF;
  }
  gfx8VertexBuffer* vb = nullptr;
  pxaPICTURE frame{};
  ~TexImage() override { vekFree(frame.levels[0]); }
};

TEST_F(TexImage, UploadedTexelsAreDrawn) {
  const int32_t opened = open(RHW_REQ_WINDOW, 640, 480, GFX8_FMT_X8R8G8B8);
  if (!adapter) GTEST_SKIP() << "no headless OpenGL 3.3 core device";
  ASSERT_EQ(opened, 1);
  ASSERT_TRUE(txmInitHW());
  // A 2 x 2 picture in 4-bit channels: red, green / blue, white.
  txmTEXTURE* t = txmCreateColorTexture("quads", 2, 2, 1, PXA_FMT_ARGB4444, 0, 0, nullptr);
  ASSERT_NE(t, nullptr);
  const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t c = colours[i];
    imPIXEL p{float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f, 1.0f, 0};
    pxaSetImPixel(t->source, i % 2, i / 2, 0, &p);
  }
  ASSERT_TRUE(txmLoadTexture(t, nullptr));
  gfx8SurfaceDesc d{};
  txmD3D8GetHWData(t)->device->GetLevelDesc(0, &d);
  EXPECT_EQ(d.format, uint32_t(GFX8_FMT_A4R4G4B4));
  ASSERT_EQ(_txmD3D8SetSource(t, 0), 1);
  ASSERT_EQ(_txmD3D8SetAddress(t, 0), 1);
  drawAndGrab();
  EXPECT_EQ(at(16, 16), 0xFF0000u);
  EXPECT_EQ(at(48, 16), 0x00FF00u);
  EXPECT_EQ(at(16, 48), 0x0000FFu);
  EXPECT_EQ(at(48, 48), 0xFFFFFFu);
}

// A 4-bit alpha, 4-bit intensity picture draws its grey at its alpha.
TEST_F(TexImage, AlphaIntensityTexelsAreDrawnWithTheirAlpha) {
  const int32_t opened = open(RHW_REQ_WINDOW, 640, 480, GFX8_FMT_X8R8G8B8);
  if (!adapter) GTEST_SKIP() << "no headless OpenGL 3.3 core device";
  ASSERT_EQ(opened, 1);
  ASSERT_TRUE(txmInitHW());
  txmTEXTURE* t = txmCreateColorTexture("greys", 2, 2, 1, PXA_FMT_AI44, 0, 0, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->source->header.bytesPerPixel, 1u);
  // Alpha in the high nibble, intensity in the low one.
  const uint8_t texels[4] = {0xFF, 0xF8, 0x8F, 0x0F};
  std::memcpy(t->source->levels[0], texels, sizeof texels);
  ASSERT_TRUE(txmLoadTexture(t, nullptr));
  ASSERT_EQ(_txmD3D8SetSource(t, 0), 1);
  ASSERT_EQ(_txmD3D8SetAddress(t, 0), 1);
  drawAndGrab(true);
  const struct {
    uint32_t x, y;
    int grey;  // intensity times alpha, nibbles widened to bytes
  } probes[] = {{16, 16, 0xFF}, {48, 16, 0x88}, {16, 48, 0x88}, {48, 48, 0x00}};
  for (const auto& p : probes) {
    const uint32_t got = at(p.x, p.y);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((got >> shift) & 0xFF), p.grey, 2) << std::hex << got;
  }
}

}  // namespace
