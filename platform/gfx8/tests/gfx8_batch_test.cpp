// Held draws of the OpenGL device: a frame of many small screen draws (quads
// and fans under three textures and three blends, over one another and apart,
// corner colours on fractional edges, lines, a world draw, clears and a
// texture rewritten between them) comes out of the batches as it does drawn
// one by one, colour and depth, in far fewer GL draws; the check of the test
// face finds batches sent out of order; held draws go out before a clear over
// them, a texture's new content or its end, and a change of target.

#include "platform/gfx8/gfx8_testface.h"
#include "platform/gfx8/tests/gfx8_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class Gfx8Batches : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(h.device, nullptr) << "no headless OpenGL 3.3 core device"; }
  void TearDown() override {
    _gfx8SetBatching(true);
    _gfx8SetBatchCheck(0);
    _gfx8ReverseBatchesForTest(false);
    if (h.device) h.reset();
  }
  gfx8Harness& h = gfx8Harness::sharedOrEmpty();
};

constexpr uint32_t kDark = 0xFF202020;

void alphaBlend(gfx8Device* d) {
  d->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1);
  d->SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
  d->SetRenderState(GFX8_RS_DESTBLEND, GFX8_BLEND_INVSRCALPHA);
}

void additive(gfx8Device* d) {
  d->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1);
  d->SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_ONE);
  d->SetRenderState(GFX8_RS_DESTBLEND, GFX8_BLEND_ONE);
}

void opaque(gfx8Device* d) { d->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 0); }

// Stage 0 modulates the texture (or, with none, passes the vertex colour).
void textured(gfx8Device* d, gfx8Texture* t) {
  d->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_MODULATE);
  d->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
  d->SetTextureStageState(0, GFX8_TSS_COLORARG2, GFX8_TA_DIFFUSE);
  d->SetTextureStageState(0, GFX8_TSS_ALPHAOP, GFX8_TOP_MODULATE);
  d->SetTextureStageState(0, GFX8_TSS_ALPHAARG1, GFX8_TA_TEXTURE);
  d->SetTextureStageState(0, GFX8_TSS_ALPHAARG2, GFX8_TA_DIFFUSE);
  d->SetTexture(0, t);
}

// A quad with a colour for each corner, as a fan or as a list of two triangles.
void cornerQuad(gfx8Harness& h, float x0, float y0, float x1, float y1, float z, const uint32_t c[4], bool fan) {
  const gfx8TestRhw q[4] = {{x0, y0, z, 1, c[0], 0.1f, 0.2f},
                            {x1, y0, z, 1, c[1], 0.9f, 0.2f},
                            {x1, y1, z, 1, c[2], 0.9f, 0.7f},
                            {x0, y1, z, 1, c[3], 0.1f, 0.7f}};
  if (fan) {
    h.draw(GFX8_TEST_RHW_FVF, q, sizeof(gfx8TestRhw), 4, GFX8_PT_TRIANGLEFAN, 2);
    return;
  }
  const gfx8TestRhw list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
  h.draw(GFX8_TEST_RHW_FVF, list, sizeof(gfx8TestRhw), 6, GFX8_PT_TRIANGLELIST, 2);
}

struct Textures {
  gfx8Texture* t[3] = {};
  explicit Textures(gfx8Harness& h) {
    t[0] = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xC0FF8040);
    t[1] = h.solidTexture(GFX8_FMT_A8R8G8B8, 0x8040C0FF);
    t[2] = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFF80FF80);
  }
  ~Textures() {
    for (gfx8Texture* x : t)
      if (x) x->Release();
  }
};

// One frame of the kind the interface draws, much folded into 64 x 64: rows
// of small quads switching texture and blend from one to the next, quads
// over one another, fans and lines, then whatever must keep its place among
// them.
void drawScene(gfx8Harness& h, const Textures& tex) {
  gfx8Device* d = h.device;
  h.clear(kDark, 1.0f);
  const uint32_t corners[4] = {0x80FF0000, 0xC000FF00, 0x400000FF, 0xFFFFFF00};
  // Which texture and blend the i-th quad takes: four states in turn.
  auto state = [&](int32_t i) {
    textured(d, i % 4 == 3 ? nullptr : tex.t[i % 4]);
    if (i % 4 == 1) additive(d);
    else if (i % 4 == 2) opaque(d);
    else alphaBlend(d);
  };
  // Three rows of quads apart from one another, corners on fractional pixels.
  for (int32_t i = 0; i < 15; ++i) {
    const float x = 1.3f + float(i % 5) * 12.2f, y = 1.7f + float(i / 5) * 11.4f;
    state(i);
    cornerQuad(h, x, y, x + 5.6f, y + 5.3f, 0.25f + 0.02f * float(i % 5), corners, true);
  }
  // Three quads over one another, the middle one of another state and a list.
  for (int32_t i = 0; i < 3; ++i) {
    const float x = 30.4f + 4.1f * float(i), y = 35.6f + 2.3f * float(i);
    state(i);
    cornerQuad(h, x, y, x + 13.2f, y + 9.7f, 0.3f, corners, i != 1);
  }
  // A six-cornered fan and lines over the rows.
  textured(d, tex.t[1]);
  alphaBlend(d);
  const gfx8TestRhw fan[6] = {{32, 40, 0.3f, 1, 0xFFFFFFFF, 0.5f, 0.5f}, {44, 36, 0.3f, 1, 0x80FF00FF, 1, 0},
                              {48, 44, 0.3f, 1, 0xFF00FFFF, 1, 1},       {40, 52, 0.3f, 1, 0x40FFFFFF, 0, 1},
                              {26, 50, 0.3f, 1, 0xFFFF0000, 0, 0.5f},    {24, 42, 0.3f, 1, 0xFF0000FF, 0, 0}};
  h.draw(GFX8_TEST_RHW_FVF, fan, sizeof(gfx8TestRhw), 6, GFX8_PT_TRIANGLEFAN, 4);
  // Fans of three, five and seven corners on a ring, corner colours apart.
  for (uint32_t n : {3u, 5u, 7u}) {
    gfx8TestRhw ring[7];
    const float cx = 10.5f + 9.7f * float(n), cy = 56.3f;
    for (uint32_t k = 0; k < n; ++k) {
      const float a = 6.2831853f * float(k) / float(n) + 0.3f;
      ring[k] = {cx + 7.3f * std::cos(a), cy + 6.1f * std::sin(a), 0.3f, 1, corners[k % 4], 0.5f, 0.5f};
    }
    additive(d);
    h.draw(GFX8_TEST_RHW_FVF, ring, sizeof(gfx8TestRhw), n, GFX8_PT_TRIANGLEFAN, n - 2);
  }
  textured(d, nullptr);
  const gfx8TestRhw lines[4] = {{2.5f, 60.5f, 0.1f, 1, 0xFFFFFFFF, 0, 0},
                                {61.5f, 38.5f, 0.1f, 1, 0xFF00FF00, 0, 0},
                                {5.5f, 3.5f, 0.1f, 1, 0xFF0000FF, 0, 0},
                                {5.5f, 58.5f, 0.1f, 1, 0xFFFF00FF, 0, 0}};
  h.draw(GFX8_TEST_RHW_FVF, lines, sizeof(gfx8TestRhw), 4, GFX8_PT_LINELIST, 2);
  // A clear over some of the rows, and one beside everything drawn so far.
  const gfx8Rect over{10, 8, 30, 16}, beside{56, 56, 64, 64};
  d->Clear(1, &over, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, 0xFF406080, 0.5f, 0);
  d->Clear(1, &beside, GFX8_CLEAR_TARGET, 0xFF806040, 1.0f, 0);
  // The first texture rewritten: quads before it keep its old colour.
  gfx8LockedRect lr{};
  tex.t[0]->LockRect(0, &lr, nullptr, 0);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, "\x10\xF0\x30\xE0", 4);
  tex.t[0]->UnlockRect(0);
  textured(d, tex.t[0]);
  alphaBlend(d);
  h.quad(8.4f, 30.2f, 30.9f, 47.6f, 0.2f, 0xFFFFFFFF);
  // A world draw among them (its pixels are unknown to the batches).
  d->SetTransform(GFX8_TS_WORLD, nullptr);
  const gfx8Matrix id = gfx8TestIdentity();
  for (uint32_t k : {GFX8_TS_WORLD, GFX8_TS_VIEW, GFX8_TS_PROJECTION}) d->SetTransform(k, &id);
  opaque(d);
  textured(d, nullptr);
  const gfx8TestVertex world[3] = {{-0.2f, -0.9f, 0.35f, 0, 0, -1, 0xFF00C0C0, 0, 0},
                                   {0.9f, -0.9f, 0.35f, 0, 0, -1, 0xFF00C0C0, 0, 0},
                                   {0.9f, 0.1f, 0.35f, 0, 0, -1, 0xFF00C0C0, 0, 0}};
  h.draw(GFX8_TEST_VERTEX_FVF, world, sizeof(gfx8TestVertex), 3, GFX8_PT_TRIANGLELIST, 1);
  // Last, a quad over everything that shows only where the depth written
  // before lies behind it: the depth buffer made visible.
  d->SetRenderState(GFX8_RS_ZFUNC, GFX8_CMP_LESS);
  alphaBlend(d);
  h.quad(0, 0, 64, 64, 0.27f, 0x80FFFFFF);
  d->SetRenderState(GFX8_RS_ZFUNC, GFX8_CMP_LESSEQUAL);
}

// The scene's frame and the GL draws it took.
std::vector<uint32_t> sceneFrame(gfx8Harness& h, bool batches, uint64_t* glDraws) {
  _gfx8SetBatching(batches);
  Textures tex(h);
  const uint64_t before = _gfx8GlDrawCount();
  drawScene(h, tex);
  h.grab();
  *glDraws = _gfx8GlDrawCount() - before;
  h.reset();
  return h.frame;
}

TEST_F(Gfx8Batches, AFrameOfManySmallDrawsIsTheFrameOfDrawsOneByOne) {
  uint64_t oneByOne = 0, batched = 0;
  const std::vector<uint32_t> expected = sceneFrame(h, false, &oneByOne);
  const std::vector<uint32_t> frame = sceneFrame(h, true, &batched);
  ASSERT_EQ(frame.size(), expected.size());
  size_t differ = 0;
  for (size_t i = 0; i < frame.size(); ++i) differ += frame[i] != expected[i] ? 1 : 0;
  EXPECT_EQ(differ, 0u);
  // 15 quads, the 3 over one another, the 4 fans, the lines, the late
  // quad, the world draw and the last quad, one by one.
  EXPECT_EQ(oneByOne, 26u);
  // In batches: before the clear over the rows, the rows' 15 quads in their
  // 4 states' batches, which the 3 over one another join in turn (the list
  // among them a second draw of its batch), the six-cornered fan's, the
  // rings' (its state seen before, but the fan lies between) and the lines';
  // then the late quad, the world draw and the last quad: 11.
  EXPECT_EQ(batched, 11u);
  // The scene drew what it meant to: the clear over the rows (0x406080,
  // depth 0.5) and the one beside them (0x806040, depth 1) each under the
  // last quad's half white, which lies in front of both; the rewritten
  // texture's green in the late quad (by its middle), and the world draw's
  // cyan seen through the last quad.
  h.frame = frame;
  EXPECT_COLOUR(h.at(20, 12), 0xA0B0C0u, 1);
  EXPECT_COLOUR(h.at(60, 60), 0xC0B0A0u, 1);
  EXPECT_GT((h.at(20, 44) >> 8) & 0xFF, 0xC0u) << std::hex << h.at(20, 44);
  EXPECT_GT(h.at(58, 20) & 0xFF, 0x80u) << std::hex << h.at(58, 20);
}

TEST_F(Gfx8Batches, TheCheckFindsBatchesSentOutOfOrder) {
  Textures tex(h);
  _gfx8SetBatchCheck(1);
  const gfx8BatchCheckFigures before = gfx8BatchCheckNow();
  drawScene(h, tex);
  h.device->Present();
  const gfx8BatchCheckFigures honest = gfx8BatchCheckNow();
  EXPECT_GE(honest.flushes - before.flushes, 3u);
  EXPECT_EQ(honest.draws - before.draws, 25u);  // all but the world draw
  EXPECT_EQ(honest.mismatches, before.mismatches);
  // The same frame with each sending's batches in reverse order: what lies
  // over what changes, and the check says so.
  h.reset();
  _gfx8ReverseBatchesForTest(true);
  drawScene(h, tex);
  h.device->Present();
  const gfx8BatchCheckFigures reversed = gfx8BatchCheckNow();
  EXPECT_GT(reversed.mismatches, honest.mismatches);
  EXPECT_GT(reversed.pixels, honest.pixels);
}

// A texture of three levels in their own colours, drawn with mipmaps: level
// 0 red, 1 green, 2 blue.
gfx8Texture* levelsTexture(gfx8Harness& h) {
  gfx8Texture* t = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFFFF0000, 8, 3);
  const uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (uint32_t l = 1; t && l < 3; ++l) {
    gfx8SurfaceDesc d{};
    t->GetLevelDesc(l, &d);
    gfx8LockedRect lr{};
    t->LockRect(l, &lr, nullptr, 0);
    for (uint32_t y = 0; y < d.height; ++y)
      for (uint32_t x = 0; x < d.width; ++x)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, &colours[l], 4);
    t->UnlockRect(l);
  }
  return t;
}

// A quad mapping the whole texture onto the pixels from (x0, y0) to (x1, y1).
void pictureQuad(gfx8Harness& h, float x0, float y0, float x1, float y1) {
  const gfx8TestRhw q[4] = {{x0, y0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                            {x1, y0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                            {x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                            {x0, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  h.draw(GFX8_TEST_RHW_FVF, q, sizeof(gfx8TestRhw), 4, GFX8_PT_TRIANGLEFAN, 2);
}

// Stretched pictures sample level 0 by the magnification filter alone, with
// no level of detail worked out for their pixels; pictures near their size
// or shrunk sample as asked; the frame is the one of the draws sent one by
// one, all sampled as asked, and each shows the level GL picks.
TEST_F(Gfx8Batches, StretchedPicturesSampleLevelZeroAsGlPicksIt) {
  gfx8Texture* t = levelsTexture(h);
  ASSERT_NE(t, nullptr);
  gfx8Device* d = h.device;
  h.clear(kDark, 1.0f);
  textured(d, t);
  for (uint32_t mip : {uint32_t(GFX8_TEXF_POINT), uint32_t(GFX8_TEXF_LINEAR)}) {
    SCOPED_TRACE(mip);
    d->SetTextureStageState(0, GFX8_TSS_MAGFILTER, GFX8_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX8_TSS_MINFILTER, GFX8_TEXF_LINEAR);
    d->SetTextureStageState(0, GFX8_TSS_MIPFILTER, mip);
    _gfx8SetBatchCheck(1);
    const gfx8BatchCheckFigures before = gfx8BatchCheckNow();
    const uint64_t magnified = _gfx8MagnifiedBatchCount();
    // Four pixels a texel, alone in its batch (opaque); then, additive, a
    // texel a pixel and two texels a pixel, which batch together.
    opaque(d);
    pictureQuad(h, 2, 2, 34, 34);
    additive(d);
    pictureQuad(h, 40, 2, 48, 10);
    pictureQuad(h, 40, 20, 44, 24);
    h.grab();
    h.device->Present();
    const gfx8BatchCheckFigures after = gfx8BatchCheckNow();
    EXPECT_EQ(after.draws - before.draws, 3u);
    EXPECT_EQ(after.mismatches, before.mismatches) << after.pixels - before.pixels << " values differed";
    EXPECT_EQ(_gfx8MagnifiedBatchCount() - magnified, 1u);
    EXPECT_COLOUR(h.at(18, 18), 0xFF0000u, 0);
    // Over the dark ground: level 0 at a texel a pixel, level 1 at two.
    EXPECT_COLOUR(h.at(44, 6), 0xFF2020u, 2);
    EXPECT_COLOUR(h.at(42, 22), 0x20FF20u, mip == GFX8_TEXF_LINEAR ? 0x60 : 0);
    _gfx8SetBatchCheck(0);
    h.clear(kDark, 1.0f);
  }
  // Through the stage's matrix: scaled by 8 the stretched picture shows two
  // texels a pixel (level 1, as asked); by a half, it stays magnified.
  d->SetTextureStageState(0, GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_COUNT2);
  opaque(d);
  for (const float scale : {8.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    gfx8Matrix m = gfx8TestIdentity();
    m.m[0][0] = m.m[1][1] = scale;
    d->SetTransform(GFX8_TS_TEXTURE0, &m);
    _gfx8SetBatchCheck(1);
    const gfx8BatchCheckFigures before = gfx8BatchCheckNow();
    const uint64_t magnified = _gfx8MagnifiedBatchCount();
    pictureQuad(h, 2, 2, 34, 34);
    h.grab();
    h.device->Present();
    EXPECT_EQ(gfx8BatchCheckNow().mismatches, before.mismatches);
    EXPECT_EQ(_gfx8MagnifiedBatchCount() - magnified, scale < 1.0f ? 1u : 0u);
    EXPECT_COLOUR(h.at(18, 18), scale < 1.0f ? 0xFF0000u : 0x00FF00u, 0x60);
    _gfx8SetBatchCheck(0);
    h.clear(kDark, 1.0f);
  }
  d->SetTextureStageState(0, GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_DISABLE);
  textured(d, nullptr);
  t->Release();
}

// Each case holds a quad, does something that reads or changes its pixels or
// what it samples, and looks at a pixel of the quad.
TEST_F(Gfx8Batches, HeldDrawsGoOutBeforeWhatNeedsThem) {
  struct Case {
    const char* what;
    void (*after)(gfx8Harness& h, gfx8Texture** t);
    uint32_t expected;  // the pixel (20, 20)
  };
  const Case cases[] = {
      {"a clear over the quad",
       [](gfx8Harness& h, gfx8Texture**) {
         const gfx8Rect r{16, 16, 24, 24};
         h.device->Clear(1, &r, GFX8_CLEAR_TARGET, 0xFF102030, 1.0f, 0);
       },
       0x102030u},
      {"a clear beside it",
       [](gfx8Harness& h, gfx8Texture**) {
         const gfx8Rect r{40, 40, 48, 48};
         h.device->Clear(1, &r, GFX8_CLEAR_TARGET, 0xFF102030, 1.0f, 0);
       },
       0xFF8040u},
      {"its texture rewritten",
       [](gfx8Harness&, gfx8Texture** t) {
         gfx8LockedRect lr{};
         (*t)->LockRect(0, &lr, nullptr, 0);
         std::memset(lr.bits, 0, size_t(lr.pitch) * 4);
         (*t)->UnlockRect(0);
       },
       0xFF8040u},
      {"its texture's last reference gone",
       [](gfx8Harness& h, gfx8Texture** t) {
         h.device->SetTexture(0, nullptr);
         (*t)->Release();
         *t = nullptr;
       },
       0xFF8040u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx8Texture* t = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFFFF8040);
    h.clear(kDark, 1.0f);
    textured(h.device, t);
    h.quad(10, 10, 30, 30, 0.5f, 0xFFFFFFFF);
    c.after(h, &t);
    h.grab();
    EXPECT_COLOUR(h.at(20, 20), c.expected, 0);
    h.reset();
    if (t) t->Release();
  }
}

TEST_F(Gfx8Batches, HeldDrawsGoToTheTargetTheyWereMadeFor) {
  gfx8Texture* target = nullptr;
  ASSERT_EQ(
      h.device->CreateTexture(64, 64, 1, GFX8_USAGE_RENDERTARGET, GFX8_FMT_X8R8G8B8, GFX8_POOL_DEFAULT, &target),
      GFX8_OK);
  gfx8Surface* surface = nullptr;
  gfx8Surface* back = nullptr;
  gfx8Surface* depth = nullptr;
  target->GetSurfaceLevel(0, &surface);
  h.device->GetRenderTarget(&back);
  h.device->GetDepthStencilSurface(&depth);
  h.clear(kDark, 1.0f);
  h.quad(10, 10, 30, 30, 0.5f, 0xFF00FF00);
  // The quad is held while the target changes: it lands in the back buffer.
  h.device->SetRenderTarget(surface, nullptr);
  h.device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFF000080, 1.0f, 0);
  h.device->SetRenderTarget(back, depth);
  h.grab();
  EXPECT_COLOUR(h.at(20, 20), 0x00FF00u, 0);
  surface->Release();
  back->Release();
  if (depth) depth->Release();
  target->Release();
}

}  // namespace
