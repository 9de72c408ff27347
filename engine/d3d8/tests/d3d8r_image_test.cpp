// Image tests of the object renderer on the headless OpenGL device: quads
// drawn through each draw routine, a lit quad, fog and a transparent quad
// behind an opaque one, probed in the middle of the 64x64 view and checked
// against colours worked out by hand; a batch of screen quads against the
// same quads drawn one by one, and an object's faces drawn as one list
// against the same faces drawn as fans.

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/tests/d3d8r_rig.h"
#include "engine/rend/rend.h"

namespace d3d8rtest {
namespace {

constexpr uint32_t kOptions = RHW_OPT_LIGHTMAPS | RHW_OPT_ENVMAPS | RHW_OPT_MULTISTAGE | RHW_OPT_FOG;
constexpr int kTolerance = 3;
const int32_t B1 = TXM_ROLE_BASE, B2 = TXM_ROLE_BASE + 1, A1 = TXM_ROLE_ALPHA, LM = TXM_ROLE_LIGHT;

#define EXPECT_RGB(actual, expected) \
  EXPECT_LE(distance((actual), (expected)), kTolerance) << std::hex << "0x" << (actual) << " vs 0x" << (expected)

// One device for the whole program: opening one costs far more than a frame.
class D3d8rImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = new Rig;
    if (!shared->open(true, kOptions)) return;
    red = shared->solid("red", 0xFFFF0000);
    blue = shared->solid("blue", 0xFF0000FF);
    green = shared->solid("green", 0xFF00FF00);
    grey = shared->solid("grey", 0xFF808080);
    quarter = shared->solid("quarter", 0xFF404040);
    halfAlpha = shared->solid("halfalpha", 0x80FFFFFF);
    ready = true;
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(ready) << "no headless OpenGL device"; }
  void TearDown() override {
    rig.clearObjects();
    d3d8rToggleFog(0);
    rendEnableLight(-1, 0);
    d3d8rSetDefaultEnvTexture(nullptr);
    d3d8SystemPtr->curMode->mode.curFlags = RHW_REQ_WINDOW | kOptions;
  }
  // Draws the objects in order in one view and reads the middle pixel.
  uint32_t draw(std::initializer_list<objINSTANCE*> objects, uint32_t clear = 0xFF000000, uint32_t x = 32) {
    rig.begin(clear);
    for (objINSTANCE* o : objects) rendDrawObj(o, -1, 0, o->faceCount);
    rig.end();
    return rig.pixel(x, 32);
  }
  void fog(uint32_t colour, float density) {
    rhwFOG f{colour, 0.0f, 100.0f, density};
    d3d8DrvProc(RHW_CMD_FOG, &f, 0);
    d3d8rToggleFog(1);
  }
  static inline Rig* shared = nullptr;
  static inline bool ready = false;
  static inline txmTEXTURE *red = nullptr, *blue = nullptr, *green = nullptr, *grey = nullptr, *quarter = nullptr,
                           *halfAlpha = nullptr;
  Rig& rig = *shared;
};

TEST_F(D3d8rImage, EachRoutineDrawsItsColours) {
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    uint32_t vertex, renderFlags, clear, expected;
  };
  const Case cases[] = {
      {"untextured", {}, 0xFF20C040, 0, 0xFF000000, 0x20C040},
      {"base", {{red, B1}}, 0xFFFFFFFF, 0, 0xFF000000, 0xFF0000},
      {"base times vertex colour", {{red, B1}}, 0xFF808080, 0, 0xFF000000, 0x800000},
      {"base and light map", {{red, B1}, {grey, LM}}, 0xFFFFFFFF, 0, 0xFF000000, 0x800000},
      // red x 0.25 + blue x 0.75
      {"two layers", {{red, B1}, {blue, B2}, {quarter, A1}}, 0xFFFFFFFF, 0, 0xFF000000, 0x4000BF},
      {"two layers and light map",
       {{red, B1}, {blue, B2}, {quarter, A1}, {grey, LM}},
       0xFFFFFFFF,
       0,
       0xFF000000,
       0x200060},
      // the second layer weighted by the vertex alpha (one half)
      {"second add", {{red, B1}, {blue, B2}}, 0x80FFFFFF, 0, 0xFF000000, 0xFF0080},
      {"second modulate", {{red, B1}, {grey, B2}}, 0xFFFFFFFF, 0x1000000, 0xFF000000, 0x800000},
      // the mask's alpha one half, alpha blended over blue
      {"alpha mask", {{red, B1}, {halfAlpha, A1}}, 0xFFFFFFFF, 0x3, 0xFF0000FF, 0x800080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objINSTANCE* o = rig.quad(c.layers, 5.0f, c.vertex, c.renderFlags);
    EXPECT_RGB(draw({o}, c.clear), c.expected);
  }
}

TEST_F(D3d8rImage, FaceColoursTakeTheObjectColour) {
  objINSTANCE* o = rig.quad({{green, B1}}, 5.0f, 0xFFFFFFFF, 0x100);
  static uint32_t colours[1] = {0xFFFFFFFF};
  o->faceColors = colours;
  o->color = 0xFF808080;
  _d3d8rShaderRelease(o, 0);
  ASSERT_EQ(_d3d8rShaderSelect(o, 0), 1);
  EXPECT_RGB(draw({o}), 0x008000u);
}

TEST_F(D3d8rImage, EnvironmentMapIsAddedByTheEnvironmentColourAlpha) {
  d3d8rSetDefaultEnvTexture(green);
  objINSTANCE* o = rig.quad({{red, B1}}, 5.0f, 0xFFFFFFFF, 0, 0x40000000, 0x80FFFFFF);
  // red + one half of green
  EXPECT_RGB(draw({o}), 0xFF8000u);
}

TEST_F(D3d8rImage, FogMixesTheFogColourByDepth) {
  fog(0xFF0000FF, 0.1386294f);  // exp(-0.1386 x 5): one half at depth 5
  objINSTANCE* o = rig.quad({}, 5.0f, 0xFFFFFFFF);
  EXPECT_RGB(draw({o}), 0x8080FFu);
  d3d8rToggleFog(0);
  EXPECT_RGB(draw({o}), 0xFFFFFFu);
}

TEST_F(D3d8rImage, TwoLayersUnderFogMatchOneLayerOfTheirMix) {
  // The fog passes add up to the fog of a single layer of the mixed colour:
  // half the fog colour on each of two added layers, or (with a light map)
  // a pass multiplying by the fog factor and one adding the fog colour.
  struct Case {
    const char* name;
    bool light;
    uint32_t expected;  // mix x 0.5 + green x 0.5
  };
  for (Case c : {Case{"no light map", false, 0x20805F}, Case{"light map", true, 0x108030}}) {
    SCOPED_TRACE(c.name);
    fog(0xFF00FF00, 0.1386294f);
    std::vector<Layer> layers = {{red, B1}, {blue, B2}, {quarter, A1}};
    if (c.light) layers.push_back({grey, LM});
    objINSTANCE* o = rig.quad(layers);
    EXPECT_RGB(draw({o}), c.expected);
    EXPECT_EQ(rig.renderState(GFX8_RS_FOGCOLOR) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(d3d8rGetFog(), 1);
    rig.clearObjects();
  }
}

TEST_F(D3d8rImage, LitQuadTakesTheLightAtItsAngle) {
  rendLIGHT light{};
  light.type = REND_LIGHT_DIRECTIONAL;
  light.diffuse = 0x00FFFFFF;
  // 60 degrees off the quad's normal: N.L = one half.
  light.direction = r3dV{0.0f, 0.8660254f, 0.5f};
  d3d8SystemPtr->curMode->mode.curFlags |= RHW_OPT_HWLIGHTS;
  rendSetAmbient(0);
  rendSetLight(0, &light);
  rendEnableLight(0, 1);
  rendEnableLight(-1, 1);
  objINSTANCE* o = rig.quad({}, 5.0f, 0xFFFFFFFF, 0, 0x40000);
  EXPECT_RGB(draw({o}), 0x808080u);
}

TEST_F(D3d8rImage, TransparentQuadBehindAnOpaqueOneShowsOnlyBesideIt) {
  // The opaque red quad covers the left half of the view (world +x is on
  // the left); the half-transparent green one lies behind, over all of it.
  objINSTANCE* opaque = rig.quad({{red, B1}}, 5.0f);
  for (int32_t v = 0; v < 4; ++v)
    if (opaque->vertices[v].x < 0) opaque->vertices[v].x = 0;
  rendObjMarkChanged(opaque, 0xFFFFFFFFu);
  rendUpdateObj(opaque);
  objINSTANCE* glass = rig.quad({{green, B1}}, 10.0f, 0x80FFFFFF, 0x3);
  EXPECT_RGB(draw({opaque, glass}, 0xFF000000, 16), 0xFF0000u);
  EXPECT_RGB(rig.pixel(48, 32), 0x008000u);
}

TEST_F(D3d8rImage, ScreenAndWorldPolygonsDrawTheirVertexColours) {
  rendMATERIAL untextured{};
  rig.begin();
  d3d8SetMaterial(&untextured);
  // A screen square over pixels 8..23 at camera depth 10, and a world square
  // at depth 5 on the right half (world -x), counter-clockwise on the screen
  // since world polygons are drawn culling clockwise ones.
  rendVERTEX s[4] = {};
  const float corners[4][2] = {{7.5f, 7.5f}, {23.5f, 7.5f}, {23.5f, 23.5f}, {7.5f, 23.5f}};
  for (int i = 0; i < 4; ++i) {
    s[i].x = corners[i][0];
    s[i].y = corners[i][1];
    s[i].z = 10.0f;
    s[i].color = 0xFF00FF00;
  }
  EXPECT_EQ(d3d8rDrawScreenPoly(4, s, &untextured), 1);
  rendWVERTEX w[4] = {};
  const float at[4][2] = {{-4, -4}, {-4, 4}, {0, 4}, {0, -4}};
  for (int i = 0; i < 4; ++i) {
    w[i].x = at[i][0];
    w[i].y = at[i][1];
    w[i].z = 5.0f;
    w[i].color = 0xFFFF0000;
  }
  EXPECT_EQ(d3d8rDrawWorldPoly(4, w, &untextured), 1);
  rig.end();
  EXPECT_RGB(rig.pixel(8, 8), 0x00FF00u);
  EXPECT_RGB(rig.pixel(23, 23), 0x00FF00u);
  EXPECT_RGB(rig.pixel(24, 24), 0x000000u);
  EXPECT_RGB(rig.pixel(40, 32), 0xFF0000u);
}

// Screen quads drawn as runs and drawn one polygon each: the frames of the
// rig's 64 x 64 view, (run, polygons).
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> drawnBothWays(Rig& rig,
                                                                      const std::vector<rendVERTEX>& quads,
                                                                      uint32_t background) {
  rendMATERIAL blend{};
  blend.flags = RENDM_NO_DRIVER_XFORM | RENDM_BLEND | RENDM_ALPHA;
  const int32_t n = int32_t(quads.size() / 4);
  auto frame = [&](bool run) {
    std::vector<rendVERTEX> v = quads;  // the polygon path rewrites depths in place
    rig.begin(background);
    d3d8SetMaterial(&blend);
    if (run) {
      EXPECT_EQ(d3d8rDrawScreenQuads(n, v.data(), &blend), 1);
    } else {
      for (int32_t q = 0; q < n; ++q) EXPECT_EQ(d3d8rDrawScreenPoly(4, &v[size_t(4 * q)], &blend), 1);
    }
    rig.end();
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) pixels.push_back(rig.pixel(x, y) & 0xFFFFFFu);
    return pixels;
  };
  std::vector<uint32_t> polygons = frame(false);
  return {frame(true), polygons};
}

// Overlapping half-transparent quads with a colour per corner on fractional
// pixel edges: drawn as one run they give the very frame they give drawn
// one polygon at a time, to the bit.
TEST_F(D3d8rImage, ScreenQuadRunsDrawThePixelsOfTheirPolygons) {
  constexpr int32_t kQuads = 5;
  std::vector<rendVERTEX> v(4 * kQuads);
  const uint32_t colours[4] = {0x80FF0000, 0xC000FF00, 0x400000FF, 0xFFFFFF00};
  for (int32_t q = 0; q < kQuads; ++q) {
    const float l = 3.3f + 9.1f * float(q), t = 5.7f + 6.4f * float(q), r = l + 17.6f, b = t + 13.2f;
    const float corners[4][2] = {{l, t}, {l, b}, {r, b}, {r, t}};
    for (int32_t i = 0; i < 4; ++i) {
      rendVERTEX& c = v[size_t(4 * q + i)];
      c.x = corners[i][0];
      c.y = corners[i][1];
      c.color = colours[(i + q) % 4];
    }
  }
  const auto [run, polygons] = drawnBothWays(rig, v, 0xFF202020);
  EXPECT_EQ(run, polygons);
  // The quads did draw: by the first one's top left corner (pixel 4, 6) its
  // red, half transparent, over the dark grey gives red about 0x8F and green
  // well below it; the background stays outside.
  const uint32_t corner = polygons[6 * 64 + 4];
  EXPECT_GT((corner >> 16) & 0xFF, 0x80u) << std::hex << corner;
  EXPECT_LT((corner >> 8) & 0xFF, 0x40u) << std::hex << corner;
  EXPECT_RGB(polygons[63 * 64 + 0], 0x202020u);
}

// Overlapping translucent quads, turned and at several depths, more than one
// dynamic draw holds: the runs leave every pixel as the polygons do.
TEST_F(D3d8rImage, ScreenQuadRunsLongerThanADrawKeepThePixels) {
  constexpr int32_t kQuads = 600;
  std::vector<rendVERTEX> quads(4 * kQuads);
  for (int32_t q = 0; q < kQuads; ++q) {
    const float cx = float((q * 37) % 70) - 3.0f, cy = float((q * 53) % 70) - 3.0f;
    const float turn = 0.1f * float(q), half = 2.0f + float(q % 5);
    const float c = std::cos(turn) * half, s = std::sin(turn) * half;
    const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int k = 0; k < 4; ++k) {
      rendVERTEX& v = quads[size_t(4 * q + k)];
      v.x = cx + corner[k][0] * c - corner[k][1] * s;
      v.y = cy + corner[k][0] * s + corner[k][1] * c;
      v.z = 40.0f - 0.05f * float(q);
      v.rhw = 1.0f / v.z;
      v.color = (0x30u + uint32_t(q % 7) * 0x18u) << 24 | uint32_t(q * 2654435761u) >> 8;
    }
  }
  const auto [run, polygons] = drawnBothWays(rig, quads, 0xFF203040);
  EXPECT_EQ(run, polygons);
  int32_t background = 0;
  for (uint32_t p : polygons) background += p == 0x203040u;
  EXPECT_LT(background, 64 * 64 / 10);  // the quads cover most of the view
}

// An object's faces of more than three corners, written as the triangles of
// their fans and drawn as one list a shader, give the very frame of each face
// drawn as its own fan from the same vertices under the same states.
TEST_F(D3d8rImage, ObjectFacesDrawnAsOneListGiveTheFrameOfTheirFans) {
  // Inside the view (x and y within 5 at depth 5); x grows to the left of
  // the view, y upwards.
  const std::vector<r3dV> at = {{-3.5f, -3.5f, 5}, {-0.5f, -3.25f, 5}, {2.65f, -3.6f, 5},  {-3.4f, -0.35f, 5},
                                {-0.3f, 0.15f, 5}, {3.05f, -0.2f, 5},  {-3.65f, 2.95f, 5}, {0.1f, 3.3f, 5},
                                {3.7f, 3.55f, 5},  {1.55f, 1.65f, 5}};
  const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
                                         0xFFFF00FF, 0xFF808080, 0xFF204060, 0xFFC08040, 0xFFFFFFFF};
  // Two quads, a pentagon, then three triangles, all turned the same way.
  const std::vector<std::vector<uint16_t>> faces = {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 9, 7, 6},
                                                    {4, 5, 9},    {5, 8, 9},    {9, 8, 7}};
  struct Case {
    const char* name;
    std::vector<Layer> layers;
  };
  const Case cases[] = {{"untextured", {}}, {"base", {{grey, B1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    objINSTANCE* o = rig.mesh(at, colours, faces, c.layers);
    const d3d8rPREPAREPOOL* pool = d3d8rObjGetPrepared(o);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->shaderCount, 1);
    const uint32_t size = pool->format->size;
    // 6 + 6 + 9 + 3 + 3 + 3 vertices: each face's triangles.
    ASSERT_EQ(pool->shaders[0].count, 30);
    uint8_t* data = nullptr;
    ASSERT_EQ(pool->vb->Lock(uint32_t(pool->baseVertex) * size, 30 * size, &data, GFX8_LOCK_READONLY), GFX8_OK);
    const std::vector<uint8_t> listed(data, data + 30 * size);
    pool->vb->Unlock();
    // The fans back from the triangles: corners 0, 1, 2 of the first, then
    // the last corner of each further one.
    std::vector<uint8_t> fans;
    size_t from = 0;
    for (const std::vector<uint16_t>& f : faces) {
      auto put = [&](size_t v) { fans.insert(fans.end(), &listed[v * size], &listed[v * size] + size); };
      for (size_t k = 0; k < 3; ++k) put(from + k);
      for (size_t t = 1; t + 2 < f.size(); ++t) put(from + 3 * t + 2);
      from += 3 * (f.size() - 2);
    }
    gfx8VertexBuffer* fanBuffer = nullptr;
    ASSERT_EQ(rig.device()->CreateVertexBuffer(uint32_t(fans.size()), GFX8_USAGE_WRITEONLY, pool->format->fvf,
                                               GFX8_POOL_MANAGED, &fanBuffer),
              GFX8_OK);
    ASSERT_EQ(fanBuffer->Lock(0, uint32_t(fans.size()), &data, 0), GFX8_OK);
    std::memcpy(data, fans.data(), fans.size());
    fanBuffer->Unlock();

    auto frame = [&](bool asFans) {
      rig.begin(0xFF102030);
      rendDrawObj(o, -1, 0, o->faceCount);
      if (asFans) {
        // The object's draw left its states: the same faces again, a fan each,
        // over a cleared frame.
        rig.device()->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        d3d8SetStreamSource(0, fanBuffer, size);
        uint32_t first = 0;
        for (const std::vector<uint16_t>& f : faces) {
          EXPECT_EQ(rig.device()->DrawPrimitive(GFX8_PT_TRIANGLEFAN, first, uint32_t(f.size() - 2)), GFX8_OK);
          first += uint32_t(f.size());
        }
        d3d8SetStreamSource(0, nullptr, 0);
      }
      rig.end();
      std::vector<uint32_t> pixels;
      for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) pixels.push_back(rig.pixel(x, y));
      return pixels;
    };
    const std::vector<uint32_t> list = frame(false), fan = frame(true);
    fanBuffer->Release();
    EXPECT_EQ(list, fan);
    // The faces did draw: by vertex 0 (pixel 54, 54) its red, by vertex 2
    // (pixel 15, 55) its blue; the corners of the view stay background.
    const uint32_t nearRed = list[52 * 64 + 52], nearBlue = list[52 * 64 + 17];
    EXPECT_GT((nearRed >> 16) & 0xFF, 0x60u) << std::hex << nearRed;
    EXPECT_LT(nearRed & 0xFF, 0x30u) << std::hex << nearRed;
    EXPECT_GT(nearBlue & 0xFF, 0x60u) << std::hex << nearBlue;
    EXPECT_LT((nearBlue >> 16) & 0xFF, 0x40u) << std::hex << nearBlue;
    for (uint32_t corner : {0u, 63u, 63u * 64u, 63u * 64u + 63u}) EXPECT_RGB(list[corner], 0x102030u) << corner;
  }
}

}  // namespace
}  // namespace d3d8rtest
