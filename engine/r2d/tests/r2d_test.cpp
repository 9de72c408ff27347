// 2D drawing: rectangle conversions and point tests, and the materials and
// vertices that filled, framed and textured rectangles, textured polygons
// and lines hand to a recording driver, in normalised and pixel units.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "testing/rendrec.h"

namespace {

using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

// Gives each test a screen of the default size and its own recorder. GoogleTest constructs the
// fixture before SetUp and destroys it after TearDown, so rec exists around both r2dInit and
// r2dTerm. The expected pixels below rest on 640 by 480: normalised 0.25 across is 160, 0.5 down
// is 240.
class R2dTest : public ::testing::Test {
 protected:
  // The size is handed in anew for each test, because one of them changes it through
  // r2dSetScreenSize.
  void SetUp() override { r2dInit(R2D_SCREEN_WIDTH, R2D_SCREEN_HEIGHT); }
  void TearDown() override { r2dTerm(); }
  RendRecorder rec;
};

// Position and first coordinate set are compared with EXPECT_FLOAT_EQ, which allows a few units in
// the last place for rounding; z, rhw and the further coordinate words must be exactly zero. tv is
// the expected v coordinate, v the vertex itself.
void expectCorner(const rendVERTEX& v, float x, float y, uint32_t color, float u, float tv) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_EQ(v.z, 0.0f);
  EXPECT_EQ(v.rhw, 0.0f);
  EXPECT_EQ(v.color, color);
  EXPECT_FLOAT_EQ(v.u, u);
  EXPECT_FLOAT_EQ(v.v, tv);
  for (float e : v.extra) EXPECT_EQ(e, 0.0f);
}

// The screen polygons of quads drawn together: after one material set,
// `count` alpha-blended quads of the texture.
std::vector<RendCall> drawnTogether(const RendRecorder& rec, size_t count, const txmTEXTURE* texture) {
  // These checks do not end the test when they fail, so the returned vector can have another
  // length than count; callers assert its size before indexing it.
  EXPECT_EQ(rec.only(RendCall::kMaterial).size(), 1u);
  std::vector<RendCall> polys = rec.only(RendCall::kScreenPoly);
  EXPECT_EQ(polys.size(), count);
  for (const RendCall& p : polys) {
    // 0x200003 is RENDM_NO_DRIVER_XFORM with RENDM_BLEND and RENDM_ALPHA. The callers also pass
    // R2D_FRAME, which must leave no mark on the material.
    EXPECT_EQ(p.material.flags, 0x200003u);
    EXPECT_EQ(p.material.textures[0], texture);
  }
  return polys;
}

// ---- Conversions and point tests ------------------------------------------------

TEST_F(R2dTest, ConvertsBetweenNormalisedAndPixelRectangles) {
  const r2dRECT norm{0.25f, 0.5f, 0.75f, 1.0f};
  r2dRECT px{};
  // On 640 by 480 the x values scale by the width and the y values by the height: 0.25 * 640 =
  // 160, 0.75 * 640 = 480, 0.5 * 480 = 240, 1.0 * 480 = 480.
  r2dToScreenRect(&norm, &px);
  EXPECT_FLOAT_EQ(px.left, 160.0f);
  EXPECT_FLOAT_EQ(px.top, 240.0f);
  EXPECT_FLOAT_EQ(px.right, 480.0f);
  EXPECT_FLOAT_EQ(px.bottom, 480.0f);
  r2dRECT back{};
  r2dFromScreenRect(&px, &back);
  EXPECT_FLOAT_EQ(back.left, 0.25f);
  EXPECT_FLOAT_EQ(back.bottom, 1.0f);

  // The size current at the call counts.
  r2dSetScreenSize(800, 600);
  EXPECT_EQ(r2dGetScreenWidth(), 800);
  // The same rectangle now gives 0.25 * 800 = 200 and 1.0 * 600 = 600, so a scale worked out for
  // the earlier size must not be reused.
  r2dToScreenRect(&norm, &px);
  EXPECT_FLOAT_EQ(px.left, 200.0f);
  EXPECT_FLOAT_EQ(px.bottom, 600.0f);

  // No width: the output stays as it was; null arguments do nothing.
  r2dSetScreenSize(0, 480);
  // The nines show whether the output was written: going from pixels to normalised units means
  // dividing by the width, which is 0 here.
  r2dRECT kept{9.0f, 9.0f, 9.0f, 9.0f};
  r2dFromScreenRect(&px, &kept);
  EXPECT_EQ(kept.left, 9.0f);
  r2dToScreenRect(nullptr, &kept);
  r2dToScreenRect(&norm, nullptr);
  EXPECT_EQ(kept.top, 9.0f);
}

TEST_F(R2dTest, PointsOnTheEdgeCountAsInside) {
  const r2dRECT r{10.0f, 20.0f, 30.0f, 40.0f};
  struct Case {
    r2dV p;
    int inside;
  };
  // In order: a point well inside, one on the left edge, the bottom right corner, one on the top
  // edge; then one just left of 10, one just below 40 and one far off on both axes.
  const Case cases[] = {
      {{15.0f, 25.0f}, 1}, {{10.0f, 30.0f}, 1},  {{30.0f, 40.0f}, 1}, {{20.0f, 20.0f}, 1},
      {{9.99f, 30.0f}, 0}, {{20.0f, 40.01f}, 0}, {{-5.0f, -5.0f}, 0},
  };
  // The point is printed on failure, since all cases are checked by the same statement.
  for (const Case& c : cases) EXPECT_EQ(r2dRectContains(&r, &c.p), c.inside) << c.p.x << "," << c.p.y;
  const r2dV p{15.0f, 25.0f};
  EXPECT_EQ(r2dRectContains(nullptr, &p), 0);
  EXPECT_EQ(r2dRectContains(&r, nullptr), 0);
}

// ---- Rectangles -------------------------------------------------------------------

TEST_F(R2dTest, FilledRectangleMaterialsFollowTheFlags) {
  struct Case {
    uint32_t flags;
    uint32_t material;
  };
  // RENDM_NO_DRIVER_XFORM (0x200000) is in each result. R2D_ALPHA and R2D_ADDITIVE bring the blend
  // bit with them, giving 3 and 5, and together 7; adding R2D_BLEND to R2D_ALPHA therefore changes
  // nothing.
  const Case cases[] = {
      {0, 0x200000},
      {R2D_ADDITIVE, 0x200005},
      {R2D_ALPHA, 0x200003},
      {R2D_BLEND, 0x200001},
      {R2D_ADDITIVE | R2D_ALPHA, 0x200007},
      {R2D_ALPHA | R2D_BLEND, 0x200003},
  };
  const r2dRECT norm{0.25f, 0.5f, 0.75f, 1.0f};
  for (const Case& c : cases) {
    // Without this the calls of the previous case would stay in front, and indices 0 and 1 would
    // not be this case's material and polygon.
    rec.calls.clear();
    EXPECT_EQ(r2dDrawRect(&norm, 0x80112233u, c.flags), 1);
    // An ASSERT, because the lines below index both calls and would read past the end of a shorter
    // list.
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].kind, RendCall::kMaterial);
    EXPECT_EQ(rec.calls[0].material.flags, c.material) << std::hex << c.flags;
    EXPECT_EQ(rec.calls[0].material.textureCount, 0);
    const RendCall& poly = rec.calls[1];
    EXPECT_EQ(poly.kind, RendCall::kScreenPoly);
    EXPECT_EQ(poly.material.flags, c.material);
    ASSERT_EQ(poly.vertices.size(), 4u);
    // Corners run top left, bottom left, bottom right, top right. Untextured corners carry
    // coordinates 0, 0.
    expectCorner(poly.vertices[0], 160, 240, 0x80112233u, 0, 0);
    expectCorner(poly.vertices[1], 160, 480, 0x80112233u, 0, 0);
    expectCorner(poly.vertices[2], 480, 480, 0x80112233u, 0, 0);
    expectCorner(poly.vertices[3], 480, 240, 0x80112233u, 0, 0);
  }
}

TEST_F(R2dTest, FramedRectangleDrawsFourEdgesWithTheCurrentMaterial) {
  const r2dRECT norm{0.5f, 0.25f, 1.0f, 0.5f};
  r2dDrawRect(&norm, 0xFF00FF00u, R2D_FRAME | R2D_ALPHA);
  ASSERT_EQ(rec.calls.size(), 5u);
  EXPECT_EQ(rec.calls[0].kind, RendCall::kMaterial);
  // The normalised rectangle in pixels: 0.5 * 640 = 320, 0.25 * 480 = 120, 1.0 * 640 = 640, 0.5 *
  // 480 = 240.
  const float l = 320, t = 120, r = 640, b = 240;
  // Each edge starts where the one before ended, down the left side, along the bottom, up the
  // right side and back along the top, so the outline closes at the top left corner.
  const float ends[4][4] = {{l, t, l, b}, {l, b, r, b}, {r, b, r, t}, {r, t, l, t}};
  for (int i = 0; i < 4; ++i) {
    // Call 0 is the material, so edge i is call 1 + i. One material set serves the four lines.
    const RendCall& line = rec.calls[1 + i];
    ASSERT_EQ(line.kind, RendCall::kScreenLine);
    EXPECT_EQ(line.material.flags, 0x200003u);
    expectCorner(line.vertices[0], ends[i][0], ends[i][1], 0xFF00FF00u, 0, 0);
    expectCorner(line.vertices[1], ends[i][2], ends[i][3], 0xFF00FF00u, 0, 0);
  }
}

TEST_F(R2dTest, TexturedQuadsCarryTheTextureAndItsCoordinates) {
  txmTEXTURE texture{};
  // This is px in normalised units (0.5 * 640 = 320, 0.5 * 480 = 240), so both entry points can be
  // held to one set of corners.
  const r2dRECT norm{0.0f, 0.0f, 0.5f, 0.5f};
  const r2dRECT px{0.0f, 0.0f, 320.0f, 240.0f};
  const r2dRECT uv{0.25f, 0.125f, 0.75f, 0.5f};
  struct Case {
    bool pixels;
    const r2dRECT* uv;
    r2dRECT want;
  };
  // A null uv means the whole texture, 0 to 1 on both axes; otherwise the given rectangle must
  // arrive unchanged.
  const Case cases[] = {
      {false, nullptr, {0, 0, 1, 1}},
      {false, &uv, uv},
      {true, nullptr, {0, 0, 1, 1}},
      {true, &uv, uv},
  };
  for (const Case& c : cases) {
    rec.calls.clear();
    // The frame flag does not apply to textured quads.
    const uint32_t flags = R2D_ALPHA | R2D_FRAME;
    EXPECT_EQ(c.pixels ? r2dDrawTexRectPix(&px, &texture, 0xFFFFFFFFu, flags, c.uv)
                       : r2dDrawTexRect(&norm, &texture, 0xFFFFFFFFu, flags, c.uv),
              1);
    ASSERT_EQ(rec.calls.size(), 2u);
    const RendCall& poly = rec.calls[1];
    ASSERT_EQ(poly.kind, RendCall::kScreenPoly);
    EXPECT_EQ(poly.material.flags, 0x200003u);
    EXPECT_EQ(poly.material.textureCount, 1);
    // Compared by address: the driver must be given the caller's texture itself.
    EXPECT_EQ(poly.material.textures[0], &texture);
    EXPECT_EQ(poly.material.roles[0], TXM_ROLE_BASE);
    ASSERT_EQ(poly.vertices.size(), 4u);
    const r2dRECT& w = c.want;
    expectCorner(poly.vertices[0], 0, 0, 0xFFFFFFFFu, w.left, w.top);
    expectCorner(poly.vertices[1], 0, 240, 0xFFFFFFFFu, w.left, w.bottom);
    expectCorner(poly.vertices[2], 320, 240, 0xFFFFFFFFu, w.right, w.bottom);
    expectCorner(poly.vertices[3], 320, 0, 0xFFFFFFFFu, w.right, w.top);
  }
  // A missing rectangle is refused with 0, whether or not a texture is given.
  EXPECT_EQ(r2dDrawTexRect(nullptr, &texture, 0, 0, nullptr), 0);
  EXPECT_EQ(r2dDrawRect(nullptr, 0, 0), 0);
}

// Quads of one texture drawn together hand the driver what one call each
// would, under one material: the same corners in the same order.
TEST_F(R2dTest, TexturedQuadsTogetherDrawAsOneCallEach) {
  txmTEXTURE texture{};
  // The third rectangle starts at a half pixel, so a batch that rounded its positions would differ
  // from the expected corners.
  const r2dRECT rects[3] = {{0, 0, 8, 8}, {8, 0, 100, 8}, {100.5f, 8, 108.5f, 16}};
  // uvB has its left greater than its right, which mirrors the texture; the batch must keep that
  // order. The null between the two in uvs stands for the whole texture.
  const r2dRECT uvA{0.0f, 0.0f, 0.125f, 0.25f}, uvB{0.125f, 0.0f, 0.0f, 0.25f};
  const r2dRECT* uvs[3] = {&uvA, nullptr, &uvB};
  const uint32_t colour = 0x80FFFFFFu, flags = R2D_ALPHA | R2D_FRAME;
  // Drawn one by one first, to record what the batch has to reproduce.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(r2dDrawTexRectPix(&rects[i], &texture, colour, flags, uvs[i]), 1);
  const std::vector<RendCall> one = rec.only(RendCall::kScreenPoly);
  rec.calls.clear();
  ASSERT_EQ(r2dDrawTexRectsPix(3, rects, &texture, colour, flags, uvs), 1);
  const std::vector<RendCall> together = drawnTogether(rec, 3, &texture);
  ASSERT_EQ(together.size(), 3u);
  ASSERT_EQ(one.size(), 3u);
  for (size_t q = 0; q < 3; ++q) {
    ASSERT_EQ(together[q].vertices.size(), 4u);
    // One branch is a temporary, so the conditional yields a copy, and binding it to the const
    // reference keeps that copy alive to the end of the loop body.
    const r2dRECT& uv = uvs[q] ? *uvs[q] : r2dRECT{0, 0, 1, 1};
    // Two opposite corners are held to the input itself; the inner loop then compares all four
    // with the single calls, which alone would not notice an error common to both paths.
    expectCorner(together[q].vertices[0], rects[q].left, rects[q].top, colour, uv.left, uv.top);
    expectCorner(together[q].vertices[2], rects[q].right, rects[q].bottom, colour, uv.right, uv.bottom);
    for (size_t k = 0; k < 4; ++k) {
      // Exact equality is meant here: both paths must arrive at the same floats, with no allowance
      // for rounding.
      EXPECT_EQ(together[q].vertices[k].x, one[q].vertices[k].x);
      EXPECT_EQ(together[q].vertices[k].y, one[q].vertices[k].y);
      EXPECT_EQ(together[q].vertices[k].u, one[q].vertices[k].u);
      EXPECT_EQ(together[q].vertices[k].v, one[q].vertices[k].v);
    }
  }
  rec.calls.clear();
  EXPECT_EQ(r2dDrawTexRectsPix(0, rects, &texture, colour, flags, uvs), 0);
  // 64 quads is the largest batch taken. The arrays hold only three entries, so the count has to
  // be refused before any rectangle is read.
  EXPECT_EQ(r2dDrawTexRectsPix(65, rects, &texture, colour, flags, uvs), 0);
  EXPECT_EQ(r2dDrawTexRectsPix(3, nullptr, &texture, colour, flags, uvs), 0);
  // A null uvs array is refused, unlike a null entry inside it.
  EXPECT_EQ(r2dDrawTexRectsPix(3, rects, &texture, colour, flags, nullptr), 0);
  // A refused call must not even set a material.
  EXPECT_TRUE(rec.calls.empty());
}

// A triangle keeps its corners' order and coordinates; the counts the front
// end cannot take are refused before anything is drawn.
TEST_F(R2dTest, TexturedPolygonsCarryEachCornersCoordinates) {
  txmTEXTURE texture{};
  const r2dV points[3] = {{10.0f, 20.0f}, {30.0f, 40.0f}, {50.0f, 0.0f}};
  const r2dV uv[3] = {{0.0f, 0.5f}, {0.25f, 1.0f}, {1.0f, 0.0f}};
  EXPECT_EQ(r2dDrawTexPolyPix(3, points, uv, &texture, 0xEFFFFFFFu, R2D_ALPHA | R2D_FRAME), 1);
  // The count of one below also shows that the triangle reaches the driver whole.
  const std::vector<RendCall> polys = rec.only(RendCall::kScreenPoly);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].material.flags, 0x200003u);
  EXPECT_EQ(polys[0].material.textures[0], &texture);
  ASSERT_EQ(polys[0].vertices.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    expectCorner(polys[0].vertices[i], points[i].x, points[i].y, 0xEFFFFFFFu, uv[i].x, uv[i].y);
  rec.calls.clear();
  // One corner more than REND_POLY_MAX, 21 in all, with real storage behind each, used for both
  // the points and the coordinates.
  const r2dV many[REND_POLY_MAX + 1] = {};
  // Two corners are one short of a triangle, the smallest polygon taken.
  EXPECT_EQ(r2dDrawTexPolyPix(2, points, uv, &texture, 0, 0), 0);
  EXPECT_EQ(r2dDrawTexPolyPix(REND_POLY_MAX + 1, many, many, &texture, 0, 0), 0);
  EXPECT_EQ(r2dDrawTexPolyPix(3, nullptr, uv, &texture, 0, 0), 0);
  EXPECT_EQ(r2dDrawTexPolyPix(3, points, nullptr, &texture, 0, 0), 0);
  EXPECT_TRUE(rec.calls.empty());
}

// Turned quads together: one material, and each quad's corners as a
// four-corner polygon of its own would hand them over.
TEST_F(R2dTest, TurnedQuadsTogetherDrawAsFourCornerPolygons) {
  txmTEXTURE texture{};
  // The first quad is skewed and reaches y = -5, above the screen, and its corners must still
  // arrive unclipped. The second is an upright rectangle.
  const r2dV points[8] = {{10.0f, 20.0f}, {30.0f, 40.0f}, {50.0f, 0.0f}, {20.0f, -5.0f},
                          {0.5f, 0.5f},   {0.5f, 9.5f},   {7.25f, 9.5f}, {7.25f, 0.5f}};
  // In the second quad u grows from corner 0 to corner 1, where the position moves down, so the
  // image lies turned; a left, top, right, bottom rectangle could not express this.
  const r2dV uv[8] = {{0.0f, 0.5f}, {1.0f, 0.5f}, {1.0f, 1.0f}, {0.0f, 1.0f},
                      {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}, {0.0f, 0.5f}};
  const uint32_t colour = 0xEFFFFFFFu, flags = R2D_ALPHA | R2D_FRAME;
  // Quad q owns the four entries from 4 * q on, in both arrays.
  for (int q = 0; q < 2; ++q)
    ASSERT_EQ(r2dDrawTexPolyPix(4, points + 4 * q, uv + 4 * q, &texture, colour, flags), 1);
  const std::vector<RendCall> one = rec.only(RendCall::kScreenPoly);
  rec.calls.clear();
  ASSERT_EQ(r2dDrawTexQuadsPix(2, points, uv, &texture, colour, flags), 1);
  const std::vector<RendCall> together = drawnTogether(rec, 2, &texture);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(together.size(), 2u);
  for (size_t q = 0; q < 2; ++q) {
    ASSERT_EQ(together[q].vertices.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
      // For example corner 2 of quad 1 is entry 6, the point (7.25, 9.5) with coordinates (1.0,
      // 0.5).
      const size_t i = 4 * q + k;
      expectCorner(together[q].vertices[k], points[i].x, points[i].y, colour, uv[i].x, uv[i].y);
      EXPECT_EQ(together[q].vertices[k].x, one[q].vertices[k].x);
      EXPECT_EQ(together[q].vertices[k].v, one[q].vertices[k].v);
    }
  }
  rec.calls.clear();
  EXPECT_EQ(r2dDrawTexQuadsPix(0, points, uv, &texture, colour, flags), 0);
  // As with rectangles, 64 is the limit, and only eight points exist here, so refusal must come
  // before they are read.
  EXPECT_EQ(r2dDrawTexQuadsPix(65, points, uv, &texture, colour, flags), 0);
  EXPECT_EQ(r2dDrawTexQuadsPix(2, nullptr, uv, &texture, colour, flags), 0);
  EXPECT_EQ(r2dDrawTexQuadsPix(2, points, nullptr, &texture, colour, flags), 0);
  EXPECT_TRUE(rec.calls.empty());
}

// Calls one after another each hand over their own corners only: nothing of
// a larger batch or polygon drawn before shows in a quad, a line or a
// triangle after it.
TEST_F(R2dTest, EachCallHandsOverOnlyItsOwnCorners) {
  txmTEXTURE texture{};
  std::vector<r2dRECT> rects;
  std::vector<const r2dRECT*> uvs;
  const r2dRECT uv{0.5f, 0.25f, 0.75f, 1.0f};
  // 64 rectangles fill the largest batch with positions and coordinates that the later small calls
  // do not use as a set.
  for (int i = 0; i < 64; ++i) {
    const auto f = static_cast<float>(i);
    rects.push_back(r2dRECT{f, f + 1.0f, f + 2.0f, f + 3.0f});
    uvs.push_back(&uv);
  }
  r2dV points[REND_POLY_MAX], coords[REND_POLY_MAX];
  for (int i = 0; i < REND_POLY_MAX; ++i) {
    // The points lie on one line, from x = 100 to 119 at y = 200. Their shape does not matter;
    // they are there to occupy the greatest number of corners.
    points[i] = r2dV{100.0f + static_cast<float>(i), 200.0f};
    coords[i] = r2dV{0.5f, 0.5f};
  }
  // The second round runs the same calls after the small ones of the first, so what those left
  // behind is tested as well.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(r2dDrawTexRectsPix(64, rects.data(), &texture, 0x11223344u, R2D_ALPHA, uvs.data()), 1);
    ASSERT_EQ(r2dDrawTexPolyPix(REND_POLY_MAX, points, coords, &texture, 0x55667788u, 0), 1);
    // Drops the two large draws from the record, leaving only the three small calls to be counted.
    rec.calls.clear();
    // Untextured: coordinates 0 where the polygon had 0.5.
    const r2dRECT px{1.0f, 2.0f, 3.0f, 4.0f};
    // A null texture is accepted and gives an untextured quad, whereas a null rectangle is
    // refused.
    ASSERT_EQ(r2dDrawTexRectPix(&px, nullptr, 0xFF0000FFu, 0, nullptr), 1);
    const r2dV a{7.0f, 8.0f}, b{9.0f, 10.0f};
    ASSERT_EQ(r2dDrawLinePix(&a, &b, 0xFF00FF00u), 1);
    const r2dV tri[3] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {1.0f, 2.0f}};
    const r2dV triUv[3] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    ASSERT_EQ(r2dDrawTexPolyPix(3, tri, triUv, &texture, 0xFFFFFFFFu, 0), 1);
    const std::vector<RendCall> polys = rec.only(RendCall::kScreenPoly);
    const std::vector<RendCall> lines = rec.only(RendCall::kScreenLine);
    // Filtering by kind keeps the order of calls, so polys[0] is the quad and polys[1] the
    // triangle; the line between them is in the other list.
    ASSERT_EQ(polys.size(), 2u);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(polys[0].vertices.size(), 4u);
    expectCorner(polys[0].vertices[0], 1, 2, 0xFF0000FFu, 0, 0);
    expectCorner(polys[0].vertices[1], 1, 4, 0xFF0000FFu, 0, 0);
    expectCorner(polys[0].vertices[2], 3, 4, 0xFF0000FFu, 0, 0);
    expectCorner(polys[0].vertices[3], 3, 2, 0xFF0000FFu, 0, 0);
    ASSERT_EQ(lines[0].vertices.size(), 2u);
    expectCorner(lines[0].vertices[0], 7, 8, 0xFF00FF00u, 0, 0);
    expectCorner(lines[0].vertices[1], 9, 10, 0xFF00FF00u, 0, 0);
    ASSERT_EQ(polys[1].vertices.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      expectCorner(polys[1].vertices[i], tri[i].x, tri[i].y, 0xFFFFFFFFu, triUv[i].x, triUv[i].y);
  }
}

// ---- Lines --------------------------------------------------------------------------

TEST_F(R2dTest, LinesBlendOnlyWhenTheColourIsTranslucent) {
  struct Case {
    bool pixels;
    uint32_t color;
    uint32_t material;
  };
  // The alpha byte decides: 0xFF draws opaque, while 0xFE, one step below, already gets the blend
  // and alpha bits.
  const Case cases[] = {
      {false, 0xFF123456u, 0x200000},
      {false, 0x80123456u, 0x200003},
      {true, 0xFEFFFFFFu, 0x200003},
      {true, 0xFF000000u, 0x200000},
  };
  // Both pairs name the same line: (0.5, 0.25) is pixel (320, 120) and (1.0, 0.0) is pixel (640,
  // 0), so one expectation serves both functions.
  const r2dV na{0.5f, 0.25f}, nb{1.0f, 0.0f};
  const r2dV pa{320.0f, 120.0f}, pb{640.0f, 0.0f};
  for (const Case& c : cases) {
    rec.calls.clear();
    EXPECT_EQ(c.pixels ? r2dDrawLinePix(&pa, &pb, c.color) : r2dDrawLine(&na, &nb, c.color), 1);
    const std::vector<RendCall> lines = rec.only(RendCall::kScreenLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].material.flags, c.material);
    // A line's colour travels twice, as the material's factor and in both vertices.
    EXPECT_EQ(lines[0].material.factor, c.color);
    EXPECT_EQ(lines[0].material.textureCount, 0);
    expectCorner(lines[0].vertices[0], 320, 120, c.color, 0, 0);
    expectCorner(lines[0].vertices[1], 640, 0, c.color, 0, 0);
  }
  EXPECT_EQ(r2dDrawLine(nullptr, &nb, 0), 0);
}

}  // namespace
