// Image tests of gfx8 textures: every format the renderer asks for decoded
// to the right colour, compressed blocks, mip level choice and LOD bias,
// addressing, texture transforms, cube-map faces and the camera-space
// reflection vector, system-memory and managed updates and drawing into a
// texture.

#include "platform/gfx8/gfx8_testface.h"
#include "platform/gfx8/tests/gfx8_harness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Draws small textures onto a 64x64 frame and compares single pixels of the grabbed frame with
// colours known in advance. The fixture makes stage 0 output the texture alone, so a pixel shows
// the sampled texel with no vertex colour mixed in. A test fills a texture, binds it, clears,
// draws a quad, grabs and reads a pixel; probe bundles these steps and adds a second pass for
// alpha. The harness and its device are shared, so each test unbinds its texture from stage 0
// before releasing it. Tests that draw into a texture put the frame's own target and depth back
// before they sample it.
class Gfx8Texture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps googletest from running the test body, which is why the tests use
    // h.device without checking it again.
    ASSERT_NE(h.device, nullptr) << "no headless OpenGL 3.3 core device";
    // Show the texture alone, point sampled.
    h.device->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
    h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAOP, GFX8_TOP_SELECTARG1);
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAARG1, GFX8_TA_TEXTURE);
  }
  // Colour and alpha of the texture at the quad's centre.
  void probe(gfx8BaseTexture* t, uint32_t* rgb, uint32_t* alpha, uint32_t x = 32, uint32_t y = 32) {
    h.device->SetTexture(0, t);
    h.clear(0xFF000000);
    h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
    h.grab();
    *rgb = h.at(x, y) & 0xFFFFFF;
    // The second pass reads alpha through the colour channels: stage 1 copies the alpha coming out
    // of stage 0 into red, green and blue, so any one of them holds it and the low byte is enough.
    // The frame's own alpha is not relied on.
    h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
    h.device->SetTextureStageState(1, GFX8_TSS_COLORARG1, GFX8_TA_CURRENT | GFX8_TA_ALPHAREPLICATE);
    h.clear(0xFF000000);
    h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
    h.grab();
    *alpha = h.at(x, y) & 0xFF;
    // Stage 1 has to be off again, or the first pass of the next probe would show alpha where the
    // colour is expected.
    h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_DISABLE);
    h.device->SetTexture(0, nullptr);
  }
  gfx8Harness& h = gfx8Harness::sharedOrEmpty();
};

TEST_F(Gfx8Texture, PackedFormatsDecodeToTheirColours) {
  struct Case {
    uint32_t format, argb, rgb, alpha;
  };
  // The colours are chosen to survive the trip through few bits: each channel equals its kept top
  // bits repeated down the byte. For R5G6B5, green 0x82 keeps 100000, which widens to 10000010 =
  // 0x82; 0x84 does the same for 5 bits, 0x92 for 3 and 0x55 for 2. Formats without alpha must
  // read as opaque even where argb has a zero top byte, and A8 must read as black with its alpha.
  const Case cases[] = {
      {GFX8_FMT_A8R8G8B8, 0x80123456, 0x123456, 0x80}, {GFX8_FMT_X8R8G8B8, 0x00123456, 0x123456, 0xFF},
      {GFX8_FMT_R8G8B8, 0x00123456, 0x123456, 0xFF},   {GFX8_FMT_R5G6B5, 0x00FF8200, 0xFF8200, 0xFF},
      {GFX8_FMT_X1R5G5B5, 0x0000FF84, 0x00FF84, 0xFF}, {GFX8_FMT_A1R5G5B5, 0x0084FF00, 0x84FF00, 0x00},
      {GFX8_FMT_A1R5G5B5, 0x8084FF00, 0x84FF00, 0xFF}, {GFX8_FMT_A4R4G4B4, 0x8844CC22, 0x44CC22, 0x88},
      {GFX8_FMT_X4R4G4B4, 0x0044CC22, 0x44CC22, 0xFF}, {GFX8_FMT_R3G3B2, 0x00FF9255, 0xFF9255, 0xFF},
      {GFX8_FMT_A8, 0x80FFFFFF, 0x000000, 0x80},       {GFX8_FMT_A8R3G3B2, 0x40FF9255, 0xFF9255, 0x40},
  };
  for (const Case& c : cases) {
    gfx8Texture* t = h.solidTexture(c.format, c.argb);
    ASSERT_NE(t, nullptr) << c.format;
    uint32_t rgb = 0, alpha = 0;
    probe(t, &rgb, &alpha);
    EXPECT_COLOUR(rgb, c.rgb, 1) << "format " << c.format;
    EXPECT_NEAR(int(alpha), int(c.alpha), 1) << "format " << c.format;
    t->Release();
  }
}

// A 4x4 block: colour 0 red, colour 1 blue, rows of indices 0, 1, 0, 1.
void _colourBlock(uint8_t* b) {
  // Both end colours are R5G6B5, stored low byte first. Colour 0 is the larger number, which puts
  // a DXT1 block in its four-colour mode, where no index means transparent.
  const uint16_t c0 = 0xF800, c1 = 0x001F;
  b[0] = uint8_t(c0);
  b[1] = uint8_t(c0 >> 8);
  b[2] = uint8_t(c1);
  b[3] = uint8_t(c1 >> 8);
  // One byte for each row, two bits for each texel: 0x55 is 01 01 01 01, so all four texels of
  // that row take colour 1.
  b[4] = 0x00;
  b[5] = 0x55;
  b[6] = 0x00;
  b[7] = 0x55;
}

TEST_F(Gfx8Texture, CompressedBlocksDecode) {
  struct Case {
    uint32_t format;
    uint32_t alphaTop, alphaRow1;
  };
  // The DXT3 values are 4-bit alphas widened to 8 bits: 8 * 17 = 0x88 and 3 * 17 = 0x33. DXT1 is
  // opaque in both rows, and DXT5 picks its two end values, 255 and 0, directly.
  const Case cases[] = {{GFX8_FMT_DXT1, 0xFF, 0xFF}, {GFX8_FMT_DXT3, 0x88, 0x33}, {GFX8_FMT_DXT5, 0xFF, 0x00}};
  for (const Case& c : cases) {
    gfx8Texture* t = nullptr;
    ASSERT_EQ(h.device->CreateTexture(4, 4, 1, 0, c.format, GFX8_POOL_MANAGED, &t), GFX8_OK);
    gfx8LockedRect lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX8_OK);
    uint8_t* b = static_cast<uint8_t*>(lr.bits);
    if (c.format == GFX8_FMT_DXT1) {
      // The pitch of a compressed level counts a row of blocks, not of texels. A 4x4 level is one
      // block wide, so it is the block size: 8 bytes for DXT1, 16 for DXT3 and DXT5.
      EXPECT_EQ(lr.pitch, 8);
      _colourBlock(b);
    } else {
      EXPECT_EQ(lr.pitch, 16);
      if (c.format == GFX8_FMT_DXT3) {
        // 4 bits a texel: row 0 all 8, row 1 all 3.
        const uint8_t a[8] = {0x88, 0x88, 0x33, 0x33, 0, 0, 0, 0};
        std::memcpy(b, a, 8);
      } else {
        // Alpha 0 = 255, alpha 1 = 0; row 0 index 0, row 1 index 1 (3 bits a texel).
        const uint8_t a[8] = {0xFF, 0x00, 0x00, 0x90, 0x24, 0x00, 0x00, 0x00};
        // The six bytes after the two end values form one little-endian field of 3-bit indices.
        // 0x90 and 0x24 set its bits 12, 15, 18 and 21, the low bits of the indices of texels 4 to
        // 7, so exactly row 1 gets index 1.
        std::memcpy(b, a, 8);
      }
      // In DXT3 and DXT5 the 8 alpha bytes come first and the colour block follows them.
      _colourBlock(b + 8);
    }
    t->UnlockRect(0);
    uint32_t rgb = 0, alpha = 0;
    // The quad stretches 4 texels over 64 pixels, 16 pixels a texel, so pixel row 4 falls in texel
    // row 0 and pixel row 20 in texel row 1. The column does not matter, as each row has a single
    // colour.
    probe(t, &rgb, &alpha, 32, 4);  // texel row 0
    EXPECT_COLOUR(rgb, 0xFF0000u, 1) << c.format;
    EXPECT_NEAR(int(alpha), int(c.alphaTop), 1) << c.format;
    probe(t, &rgb, &alpha, 32, 20);  // texel row 1
    EXPECT_COLOUR(rgb, 0x0000FFu, 1) << c.format;
    EXPECT_NEAR(int(alpha), int(c.alphaRow1), 1) << c.format;
    t->Release();
  }
}

TEST_F(Gfx8Texture, MipLevelFollowsTheScreenSizeAndBias) {
  gfx8Texture* t = nullptr;
  // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 texels a side, which makes the
  // five levels checked next.
  ASSERT_EQ(h.device->CreateTexture(16, 16, 0, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_OK);
  ASSERT_EQ(t->GetLevelCount(), 5u);
  const uint32_t colours[5] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFFFFFF};
  for (uint32_t l = 0; l < 5; ++l) {
    gfx8SurfaceDesc d{};
    t->GetLevelDesc(l, &d);
    EXPECT_EQ(d.width, 16u >> l);
    gfx8LockedRect lr{};
    t->LockRect(l, &lr, nullptr, 0);
    for (uint32_t y = 0; y < d.height; ++y)
      for (uint32_t x = 0; x < d.width; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &colours[l], 4);
    t->UnlockRect(l);
  }
  h.device->SetTexture(0, t);
  // Point filtering between levels picks one level and never blends two, so each case can expect
  // the exact colour of a level.
  h.device->SetTextureStageState(0, GFX8_TSS_MIPFILTER, GFX8_TEXF_POINT);
  struct Case {
    float size;
    float bias;
    uint32_t colour;
  };
  // The level is log2 of the texels per pixel plus the bias. The 16-texel image on 8 pixels has 2
  // texels per pixel, so level 1 (green), and a bias of -1 takes it back to level 0 (red). On 4
  // pixels it is log2(4) = level 2 (blue).
  const Case cases[] = {
      {16, 0, 0xFF0000}, {8, 0, 0x00FF00}, {4, 0, 0x0000FF}, {16, 1, 0x00FF00}, {8, -1, 0xFF0000}};
  for (const Case& c : cases) {
    // Render and stage states are 32-bit integers, so a float bias is passed as its bit pattern,
    // not converted to a whole number.
    h.device->SetTextureStageState(0, GFX8_TSS_MIPMAPLODBIAS, gfx8FloatBits(c.bias));
    h.clear(0xFF000000);
    h.quad(0, 0, c.size, c.size, 0.5f, 0xFFFFFFFF);
    h.grab();
    // Pixel (1, 1) lies inside even the smallest quad, which is 4 pixels wide.
    EXPECT_COLOUR(h.at(1, 1), c.colour, 0) << c.size << " " << c.bias;
  }
  h.device->SetTexture(0, nullptr);
  t->Release();
}

// 2x1 texture: red then green.
gfx8Texture* _twoTexels(gfx8Harness& h) {
  // The caller owns the returned texture and must release it.
  gfx8Texture* t = nullptr;
  h.device->CreateTexture(2, 1, 1, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_MANAGED, &t);
  gfx8LockedRect lr{};
  t->LockRect(0, &lr, nullptr, 0);
  const uint32_t px[2] = {0xFFFF0000, 0xFF00FF00};
  std::memcpy(lr.bits, px, 8);
  t->UnlockRect(0);
  return t;
}

TEST_F(Gfx8Texture, TexelsLandOnPixelsOneToOneEvenWhenFiltered) {
  gfx8Texture* t = nullptr;
  ASSERT_EQ(h.device->CreateTexture(4, 4, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_OK);
  gfx8LockedRect lr{};
  t->LockRect(0, &lr, nullptr, 0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      // Red counts the columns and green the rows, from 0 up to 3 * 0x50 = 0xF0, so every texel
      // has its own colour. Being half a texel off would blend neighbours and change a channel by
      // about 0x28, far beyond the tolerance of 1.
      uint32_t c = 0xFF000000u | (x * 0x50) << 16 | (y * 0x50) << 8;
      std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &c, 4);
    }
  t->UnlockRect(0);
  h.device->SetTexture(0, t);
  h.device->SetTextureStageState(0, GFX8_TSS_MAGFILTER, GFX8_TEXF_LINEAR);
  h.device->SetTextureStageState(0, GFX8_TSS_MINFILTER, GFX8_TEXF_LINEAR);
  h.clear(0xFF000000);
  // Texel centres meet pixel centres when the quad's edges sit half a pixel out.
  h.quad(9.5f, 19.5f, 13.5f, 23.5f, 0.5f, 0xFFFFFFFF);
  h.grab();
  // Pixel 10 + x samples u = (10 + x - 9.5) / 4 = (x + 0.5) / 4, the centre of texel x. There a
  // linear filter gives the neighbours no weight, so the texel comes back unchanged.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_COLOUR(h.at(10 + x, 20 + y), (x * 0x50) << 16 | (y * 0x50) << 8, 1) << x << "," << y;
  h.device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(Gfx8Texture, AddressingWrapsOrClamps) {
  gfx8Texture* t = _twoTexels(h);
  h.device->SetTexture(0, t);
  // u runs 0..2 across the frame: at x = 40 it is 1.25.
  for (uint32_t mode : {GFX8_TADDRESS_WRAP, GFX8_TADDRESS_CLAMP}) {
    h.device->SetTextureStageState(0, GFX8_TSS_ADDRESSU, mode);
    h.clear(0xFF000000);
    h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF, 0, 0, 2, 1);
    h.grab();
    // Wrapping turns u = 1.25 into 0.25, in the red left texel; clamping holds it at the right
    // edge, which is green.
    EXPECT_COLOUR(h.at(40, 32), mode == GFX8_TADDRESS_WRAP ? 0xFF0000u : 0x00FF00u, 0) << mode;
  }
  h.device->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(Gfx8Texture, TextureTransformTakesItsTranslationFromTheThirdRow) {
  gfx8Texture* t = _twoTexels(h);
  h.device->SetTexture(0, t);
  gfx8Matrix m = gfx8TestIdentity();
  // A two-component coordinate has no fourth component to pick up the last row. Its third counts
  // as 1, so row 2 acts as the translation.
  m.m[2][0] = 0.5f;  // u + 0.5
  h.device->SetTransform(GFX8_TS_TEXTURE0, &m);
  // A count beyond four is no transform (and no projection).
  for (uint32_t flags : {GFX8_TTFF_DISABLE, GFX8_TTFF_COUNT2, 7u | GFX8_TTFF_PROJECTED}) {
    h.device->SetTextureStageState(0, GFX8_TSS_TEXTURETRANSFORMFLAGS, flags);
    h.clear(0xFF000000);
    ASSERT_EQ(h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF, 0, 0, 0.5f, 1), GFX8_OK) << flags;
    h.grab();
    // The quad's u runs from 0 to 0.5, so the middle pixel has u = 0.25 and shows red. Only when
    // the transform applies does it become 0.75 and show green.
    EXPECT_COLOUR(h.at(32, 32), flags == GFX8_TTFF_COUNT2 ? 0x00FF00u : 0xFF0000u, 0) << flags;
  }
  h.device->SetTexture(0, nullptr);
  t->Release();
}

// Indexed by cube face in the order +x, -x, +y, -y, +z, -z. The directions in the major-axis test
// follow the same order, so the two must change together.
const uint32_t kFaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};

// Gives a cube of 2x2 faces, each filled with its own colour, or null if the device refuses to
// create it. The caller releases it.
gfx8CubeTexture* _cube(gfx8Harness& h) {
  gfx8CubeTexture* c = nullptr;
  if (h.device->CreateCubeTexture(2, 1, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_MANAGED, &c) != GFX8_OK) return nullptr;
  for (uint32_t f = 0; f < 6; ++f) {
    gfx8LockedRect lr{};
    c->LockRect(f, 0, &lr, nullptr, 0);
    for (int i = 0; i < 4; ++i)
      std::memcpy(static_cast<uint8_t*>(lr.bits) + (i / 2) * lr.pitch + (i % 2) * 4, &kFaceColours[f], 4);
    c->UnlockRect(f, 0);
  }
  return c;
}

TEST_F(Gfx8Texture, CubeMapPicksTheFaceOfTheMajorAxis) {
  struct V {
    float x, y, z, rhw;
    uint32_t c;
    float s, t, r;
  };
  // The size flag makes texture coordinate set 0 three floats wide, so the whole direction reaches
  // the cube lookup. The fields of V must stay in the order this format describes: position with
  // rhw, colour, then coordinates.
  const uint32_t fvf = GFX8_FVF_XYZRHW | GFX8_FVF_DIFFUSE | gfx8FvfTex(1) | gfx8FvfTexSize3(0);
  gfx8CubeTexture* cube = _cube(h);
  ASSERT_NE(cube, nullptr);
  h.device->SetTexture(0, cube);
  // In each direction the component of magnitude 1 outweighs the 0.2 and 0.1 beside it, so its
  // axis and sign decide the face. All four corners carry the same direction, so the whole quad
  // samples a single point of the cube.
  const float dirs[6][3] = {{1, 0.2f, 0.1f},  {-1, 0.1f, 0.2f}, {0.2f, 1, 0.1f},
                            {0.1f, -1, 0.2f}, {0.2f, 0.1f, 1},  {0.1f, 0.2f, -1}};
  for (uint32_t f = 0; f < 6; ++f) {
    const float* d = dirs[f];
    V q[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, d[0], d[1], d[2]},
              {64, 0, 0.5f, 1, 0xFFFFFFFF, d[0], d[1], d[2]},
              {64, 64, 0.5f, 1, 0xFFFFFFFF, d[0], d[1], d[2]},
              {0, 64, 0.5f, 1, 0xFFFFFFFF, d[0], d[1], d[2]}};
    h.clear(0xFF000000);
    ASSERT_EQ(h.draw(fvf, q, sizeof(V), 4, GFX8_PT_TRIANGLEFAN, 2), GFX8_OK);
    h.grab();
    EXPECT_COLOUR(h.at(32, 32), kFaceColours[f] & 0xFFFFFF, 0) << "face " << f;
  }
  h.device->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(Gfx8Texture, ReflectionVectorLooksIntoTheFaceTheNormalTurnsTo) {
  gfx8CubeTexture* cube = _cube(h);
  ASSERT_NE(cube, nullptr);
  h.device->SetTexture(0, cube);
  h.device->SetTextureStageState(0, GFX8_TSS_TEXCOORDINDEX, GFX8_TCI_CAMERASPACEREFLECTIONVECTOR);
  h.device->SetRenderState(GFX8_RS_LOCALVIEWER, 0);
  gfx8Matrix proj = gfx8TestPerspective(1.0f, 1.0f, 1.0f, 100.0f);
  h.device->SetTransform(GFX8_TS_PROJECTION, &proj);
  struct Case {
    float nx, ny, nz;
    uint32_t face;
  };
  // This is the sine and cosine of 45 degrees. At the centre of the wall the view ray is d = (0,
  // 0, 1), and its reflection is d - 2(d.n)n. For n = (s, 0, -s), d.n is -s, which gives (2s*s, 0,
  // 1 - 2s*s) = (1, 0, 0), the +x face.
  const float s = 0.70710678f;
  // Facing the viewer the view ray comes straight back (-z); turned 45 degrees it goes sideways.
  const Case cases[] = {
      {0, 0, -1, GFX8_CUBE_NEGATIVE_Z}, {s, 0, -s, GFX8_CUBE_POSITIVE_X}, {0, s, -s, GFX8_CUBE_POSITIVE_Y}};
  for (const Case& c : cases) {
    gfx8TestVertex q[4];
    const float p[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (int i = 0; i < 4; ++i) q[i] = {p[i][0], p[i][1], 10, c.nx, c.ny, c.nz, 0xFFFFFFFF, 0, 0};
    h.clear(0xFF000000);
    ASSERT_EQ(h.draw(GFX8_TEST_VERTEX_FVF, q, sizeof(gfx8TestVertex), 4, GFX8_PT_TRIANGLEFAN, 2), GFX8_OK);
    h.grab();
    EXPECT_COLOUR(h.at(32, 32), kFaceColours[c.face] & 0xFFFFFF, 0) << c.face;
  }
  h.device->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(Gfx8Texture, SystemMemoryCopyReachesTheDeviceTexture) {
  gfx8Texture* staging = h.solidTexture(GFX8_FMT_X8R8G8B8, 0xFF00FF00, 8, 0);
  gfx8Texture* sys = nullptr;
  gfx8Texture* dev = nullptr;
  // The source chain is 8, 4, 2, 1 and the destination below is 4, 2, 1, so UpdateTexture has to
  // skip the source's top level and pair the 4x4 levels.
  ASSERT_EQ(h.device->CreateTexture(8, 8, 0, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_SYSTEMMEM, &sys), GFX8_OK);
  ASSERT_EQ(h.device->CreateTexture(4, 4, 0, 0, GFX8_FMT_X8R8G8B8, GFX8_POOL_DEFAULT, &dev), GFX8_OK);
  gfx8Surface* from = nullptr;
  gfx8Surface* to = nullptr;
  for (uint32_t l = 0; l < sys->GetLevelCount(); ++l) {
    staging->GetSurfaceLevel(l, &from);
    sys->GetSurfaceLevel(l, &to);
    // A null rectangle list with a count of 0 copies the whole surface.
    ASSERT_EQ(h.device->CopyRects(from, nullptr, 0, to, nullptr), GFX8_OK);
    // GetSurfaceLevel hands out a new reference on each call, so both surfaces are released in
    // every round.
    from->Release();
    to->Release();
  }
  EXPECT_EQ(h.device->SetTexture(0, sys), GFX8_ERR_INVALIDCALL);  // system memory is not drawable
  ASSERT_EQ(h.device->UpdateTexture(sys, dev), GFX8_OK);          // levels matched by size: 4x4 onwards
  uint32_t rgb = 0, alpha = 0;
  probe(dev, &rgb, &alpha);
  EXPECT_COLOUR(rgb, 0x00FF00u, 0);
  staging->Release();
  sys->Release();
  dev->Release();
}

TEST_F(Gfx8Texture, ManagedCopyReachesAManagedTextureAlreadyDrawn) {
  gfx8Texture* from = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFF0000FF, 8, 0);
  gfx8Texture* to = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFFFF0000, 8, 0);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  uint32_t rgb = 0, alpha = 0;
  probe(to, &rgb, &alpha);  // uploaded once, so the copy must replace what the device holds
  EXPECT_COLOUR(rgb, 0xFF0000u, 0);
  ASSERT_EQ(h.device->UpdateTexture(from, to), GFX8_OK);
  probe(to, &rgb, &alpha);
  EXPECT_COLOUR(rgb, 0x0000FFu, 0);
  from->Release();
  to->Release();
}

// A texture target of the given side with its level surface, and the frame's
// own target and depth to return to.
struct _Target {
  gfx8Texture* rt = nullptr;
  gfx8Surface *surface = nullptr, *back = nullptr, *depth = nullptr;
  // Call this before changing the render target, since it records whatever is bound at that moment
  // as the frame's own target and depth. If the texture cannot be created it returns false and
  // leaves all four pointers null.
  bool open(gfx8Device* d, uint32_t side) {
    if (d->CreateTexture(side, side, 1, GFX8_USAGE_RENDERTARGET, GFX8_FMT_X8R8G8B8, GFX8_POOL_DEFAULT, &rt) !=
        GFX8_OK)
      return false;
    rt->GetSurfaceLevel(0, &surface);
    d->GetRenderTarget(&back);
    d->GetDepthStencilSurface(&depth);
    return true;
  }
  // Drops the references open took, skipping those never filled in. As a destructor it also runs
  // when a failed ASSERT leaves the test early.
  ~_Target() {
    for (gfx8Resource* r : {static_cast<gfx8Resource*>(surface), static_cast<gfx8Resource*>(back),
                            static_cast<gfx8Resource*>(depth), static_cast<gfx8Resource*>(rt)})
      if (r) r->Release();
  }
};

TEST_F(Gfx8Texture, DrawingIntoATextureTarget) {
  _Target target;
  ASSERT_TRUE(target.open(h.device, 32));
  gfx8Texture* rt = target.rt;
  gfx8Surface *surface = target.surface, *back = target.back, *depth = target.depth;
  gfx8Surface* ownDepth = nullptr;
  ASSERT_EQ(h.device->CreateDepthStencilSurface(32, 32, GFX8_FMT_D16, &ownDepth), GFX8_OK);
  h.clear(0xFF0000FF);
  // The depth buffer has the same 32x32 size as the target; the frame's own depth is bound again
  // together with the back buffer later.
  ASSERT_EQ(h.device->SetRenderTarget(surface, ownDepth), GFX8_OK);
  // The back buffer stays readable while a texture is the target.
  h.grab();
  EXPECT_COLOUR(h.at(40, 40), 0x0000FFu, 0);
  h.device->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // No texture is bound while drawing into the target, so the colour comes from the vertices until
  // the texture argument is set again below.
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_DIFFUSE);
  h.device->SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
  h.quad(0, 0, 32, 16, 0.3f, 0xFF00FF00);  // top half green
  // Drawn second but farther away (0.6 against 0.3), this quad must fail the depth test over the
  // green half. Without a working depth buffer for the texture target, red would cover everything.
  h.quad(0, 0, 32, 32, 0.6f, 0xFFFF0000);  // behind it: red only below
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
  // The texture has to stop being the target before it is sampled, because reading an image while
  // drawing into it is undefined in OpenGL.
  ASSERT_EQ(h.device->SetRenderTarget(back, depth), GFX8_OK);
  gfx8LockedRect lr{};
  // A render target texture in the default pool cannot be locked for the CPU, so the test checks
  // its contents by drawing it.
  EXPECT_EQ(rt->LockRect(0, &lr, nullptr, 0), GFX8_ERR_INVALIDCALL);
  h.device->SetTexture(0, rt);
  h.clear(0xFF000000);
  h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
  h.grab();
  // Two pixels show one texel, so row 8 is texel row 4, in the green half, and row 56 is texel row
  // 28, in the red half. Testing both ends also catches an image that comes back upside down, as
  // OpenGL counts rows from the bottom.
  EXPECT_COLOUR(h.at(32, 8), 0x00FF00u, 0);
  EXPECT_COLOUR(h.at(32, 56), 0xFF0000u, 0);
  h.device->SetTexture(0, nullptr);
  ownDepth->Release();
}

TEST_F(Gfx8Texture, TargetLargerThanTheFrameWithoutDepthIsDrawnWhole) {
  _Target target;
  ASSERT_TRUE(target.open(h.device, 128));
  ASSERT_EQ(h.device->SetRenderTarget(target.surface, nullptr), GFX8_OK);  // no depth at all
  // Only the colour is cleared, as there is no depth buffer bound to clear.
  h.device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_DIFFUSE);
  // The green square fills texels 100 to 119 in both directions, wholly outside the first 64x64. A
  // viewport or clip area left at the frame's size would lose it, and the red clear would stop
  // short as well.
  h.quad(99.5f, 99.5f, 119.5f, 119.5f, 0.5f, 0xFF00FF00);  // beyond the 64x64 frame
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
  ASSERT_EQ(h.device->SetRenderTarget(target.back, target.depth), GFX8_OK);
  h.device->SetTexture(0, target.rt);
  h.clear(0xFF000000);
  h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);  // pixel x shows texel 2x + 1
  h.grab();
  EXPECT_COLOUR(h.at(55, 55), 0x00FF00u, 0);  // texel 111
  EXPECT_COLOUR(h.at(40, 40), 0xFF0000u, 0);  // texel 81: cleared
  EXPECT_COLOUR(h.at(20, 60), 0xFF0000u, 0);
  h.device->SetTexture(0, nullptr);
}

}  // namespace

namespace {

// A texture's CPU copy goes once it is drawn (GL holds the images), and a
// lock brings every byte of it back: a read sees what was written, a write
// of one corner keeps the rest, and what is drawn then is the new image.
TEST_F(Gfx8Texture, ACopyLetGoAfterTheUploadComesBackWithTheLock) {
  gfx8Texture* t = nullptr;
  ASSERT_EQ(h.device->CreateTexture(8, 8, 2, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_OK);
  // Packs the level, column and row into separate bits, so all texels of both levels differ and a
  // mixed-up row, column or level shows. Texel (7, 7) of level 0, for example, is 0xFF007070.
  auto pattern = [](uint32_t level, uint32_t x, uint32_t y) {
    return 0xFF000000u | (level << 20) | (x << 12) | (y << 4);
  };
  for (uint32_t l = 0; l < 2; ++l) {
    gfx8LockedRect lr{};
    ASSERT_EQ(t->LockRect(l, &lr, nullptr, 0), GFX8_OK);
    for (uint32_t y = 0; y < (8u >> l); ++y)
      for (uint32_t x = 0; x < (8u >> l); ++x) {
        const uint32_t c = pattern(l, x, y);
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, &c, 4);
      }
    t->UnlockRect(l);
  }
  uint64_t before = 0, buffers = 0, drawn = 0, locked = 0;
  // The byte counts are only compared with other readings from this test, so what else is held in
  // memory cancels out as long as it does not change.
  _gfx8CpuCopyBytes(&before, &buffers);
  uint32_t rgb = 0, alpha = 0;
  // The quad shows 8 texels on 64 pixels, 8 pixels each, so pixel 4 falls in texel 0 and pixel 60,
  // used further down, in texel 7.
  probe(t, &rgb, &alpha, 4, 4);  // texel (0, 0) of level 0
  EXPECT_EQ(rgb, pattern(0, 0, 0) & 0xFFFFFF);
  _gfx8CpuCopyBytes(&drawn, &buffers);
  // Both levels go after the draw, though only level 0 is seen: 256 bytes for 8x8 texels plus 64
  // for 4x4, 320 in all.
  EXPECT_EQ(before - drawn, 8u * 8 * 4 + 4u * 4 * 4);
  // A read of level 1 gives its bytes back; a write of level 0's first texel keeps the others.
  gfx8LockedRect lr{};
  ASSERT_EQ(t->LockRect(1, &lr, nullptr, GFX8_LOCK_READONLY), GFX8_OK);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      uint32_t c = 0;
      std::memcpy(&c, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, 4);
      EXPECT_EQ(c, pattern(1, x, y)) << x << ", " << y;
    }
  t->UnlockRect(1);
  _gfx8CpuCopyBytes(&locked, &buffers);
  // Locking level 1 alone brings back the copies of both levels, so the count returns to its full
  // earlier value and not just 64 bytes higher.
  EXPECT_EQ(locked, before);
  const gfx8Rect corner{0, 0, 1, 1};
  // The lock covers a single texel, and bits points at it. The other 63 texels of the level must
  // come from the restored copy, or the next upload would replace them with something else.
  ASSERT_EQ(t->LockRect(0, &lr, &corner, 0), GFX8_OK);
  const uint32_t red = 0xFFFF0000;
  std::memcpy(lr.bits, &red, 4);
  t->UnlockRect(0);
  probe(t, &rgb, &alpha, 4, 4);
  EXPECT_EQ(rgb, 0xFF0000u);
  probe(t, &rgb, &alpha, 60, 60);  // texel (7, 7), left as it was
  EXPECT_EQ(rgb, pattern(0, 7, 7) & 0xFFFFFF);
  // Written again after its copy went: the copy stays from then on.
  uint64_t kept = 0;
  _gfx8CpuCopyBytes(&kept, &buffers);
  EXPECT_EQ(kept, before);
  t->Release();
}

}  // namespace
