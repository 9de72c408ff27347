// The object renderer against the recording gfx8 fake: the front end's
// slots, views, the dynamic buffers, transforms, render targets, fog, the
// choice of draw routine per material shader and the passes each draws.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/d3d8/tests/d3d8r_rig.h"
#include "engine/rend/rend.h"
#include "engine/shd/shd.h"
#include "math/geometry/r3dgeo.h"
#include "testing/level.h"

namespace d3d8rtest {
namespace {

// The rig opens with these on. Linear filtering is left out, so the filter test sets that bit
// itself, and the fog test clears its own bit later to see the flag stay off.
constexpr uint32_t kOptions = RHW_OPT_FOG | RHW_OPT_LIGHTMAPS | RHW_OPT_ENVMAPS | RHW_OPT_MULTISTAGE;

// A failed open in SetUp is fatal, so googletest skips the test body, and the bodies can use the
// device without checking it first.
class D3d8rFake : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.open(false, kOptions)); }
  // The record keeps growing over a test, so the tests take this number before a step and compare
  // the difference after it.
  uint64_t draws() const { return rig.record()->draws.size(); }
  Rig rig;
};

// Both types hold 16 floats in the same order, r3dM flat and gfx8Matrix as four rows, so a plain
// copy is enough: flat element 5 becomes m[1][1], and the translation at 12 to 14 lands in row 3.
gfx8Matrix asGfx(const r3dM& m) {
  gfx8Matrix g;
  std::memcpy(g.m, m.m, sizeof g.m);
  return g;
}

// The elements are compared with a tolerance, because the expected matrix is computed again from
// the camera. The row and column are printed for an element that differs.
void expectMatrix(const gfx8Matrix& a, const gfx8Matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

TEST_F(D3d8rFake, InstallFillsTheFrontEndSlotsWithTheViewEndInSlotOrder) {
  rendDRIVER t{};
  rendGetDriver(&t);
  ASSERT_NE(t.softTri, nullptr);
  // The triangle and post-draw slots are checked by calling them with nulls and zeros: they have
  // to be filled, and answer 0.
  EXPECT_EQ(t.softTri(0, nullptr, nullptr), 0);
  EXPECT_EQ(t.objDraw, d3d8rDrawObject);
  EXPECT_EQ(t.objPreDraw, d3d8rPreDrawObject);
  ASSERT_NE(t.objPostDraw, nullptr);
  EXPECT_EQ(t.objPostDraw(nullptr, 0, 0), 0);
  EXPECT_EQ(t.beginView, d3d8rBeginView);
  EXPECT_EQ(t.viewDone, d3d8rEndView);
  EXPECT_NE(t.preFlush, nullptr);
  EXPECT_EQ(t.postFlush, d3d8rResetViewport);
  EXPECT_EQ(t.screenLine, d3d8rDrawScreenLine);
  EXPECT_EQ(t.worldLine, d3d8rDrawWorldLine);
  EXPECT_EQ(t.screenPoly, d3d8rDrawScreenPoly);
  EXPECT_EQ(t.worldPoly, d3d8rDrawWorldPoly);
  EXPECT_EQ(t.blend, d3d8SetMaterialBlend);
  EXPECT_EQ(t.flush, d3d8rFlush);
  EXPECT_EQ(t.renderTarget, d3d8rRenderTarget);
  // These slots have different function types, so they are cast to void* to fit in one list. Here
  // it matters just that they are filled.
  for (void* slot : {(void*)t.objUpdate, (void*)t.objRelease, (void*)t.objShare, (void*)t.material,
                     (void*)t.shader, (void*)t.setLight, (void*)t.lightOn, (void*)t.ambient, (void*)t.objBatch})
    EXPECT_NE(slot, nullptr);
  // The solid fill mode is expected before any view has begun, so it comes from opening the rig
  // and not from a draw.
  EXPECT_EQ(rig.renderState(GFX8_RS_FILLMODE), uint32_t(GFX8_FILL_SOLID));
}

TEST_F(D3d8rFake, BeginViewSetsTheCameraMatricesViewportAndViewDirection) {
  struct Case {
    bool perspective;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.perspective);
    // Bit 0 of the camera's flags chooses perspective. Both ways are written out, since the second
    // pass of the loop meets the flags the first one left.
    if (c.perspective) rig.camera.flags |= 1u;
    else rig.camera.flags &= ~1u;
    rig.begin();
    // The expected projection is built from the camera's own fields with near 1 and far 100. The
    // perspective form takes the aspect ratio negated, so leaving out the minus would flip the
    // sign of the x scale and fail the comparison.
    r3dM proj;
    if (c.perspective)
      r3dMPerspectiveFovLH(rig.camera.fovV, -(rig.camera.windowW / rig.camera.windowH), 1.0f, 100.0f, &proj);
    else r3dMOrthoLH(rig.camera.windowW, rig.camera.windowH, 1.0f, 100.0f, &proj);
    gfx8Matrix got;
    ASSERT_EQ(rig.device()->GetTransform(GFX8_TS_PROJECTION, &got), GFX8_OK);
    expectMatrix(got, asGfx(proj));
    gfx8Viewport vp{};
    rig.device()->GetViewport(&vp);
    EXPECT_EQ(vp.width, 64u);
    EXPECT_EQ(vp.height, 64u);
    // The view direction (0, 0, 1) as a colour: 128, 128, 255.
    EXPECT_EQ(rig.renderState(GFX8_RS_TEXTUREFACTOR), 0x008080FFu);
    EXPECT_EQ(rig.renderState(GFX8_RS_CULLMODE), uint32_t(GFX8_CULL_CW));
    // The view is 64 x 64, so the scale to screen is half of that, 32. The y scale is negative
    // because screen rows grow downwards while view y grows upwards.
    EXPECT_EQ(rig.camera.screenMatrix.m[0], 32.0f);
    EXPECT_EQ(rig.camera.screenMatrix.m[5], -32.0f);
    rig.end();
    // Ending the view gives the viewport its back buffer width of 640 again and clears the camera
    // pointer, so later code can't pick up a camera whose view is over.
    rig.device()->GetViewport(&vp);
    EXPECT_EQ(vp.width, 640u);
    EXPECT_EQ(d3d8rState.depthA, 1.0f);
    EXPECT_EQ(d3d8rState.camera, nullptr);
  }
}

TEST_F(D3d8rFake, ScreenPolygonDepthFollowsTheViewOrIsAtTheFront) {
  rig.begin();
  struct Case {
    uint32_t flags;
    float z, rhw;
    uint32_t zbias;
  };
  // With near 1 and far 100 the depth scale is q = 100/99. A vertex at view depth 10 gets z = q -
  // q/10, about 0.909, and rhw = 1/10, with a bias of 3. With flag 0x200000 the depth is ignored:
  // z is 0, rhw just under 1 and the bias 0.
  for (Case c : {Case{0, 100.0f / 99.0f - (100.0f / 99.0f) / 10.0f, 0.1f, 3}, Case{0x200000, 0.0f, 0.99999f, 0}}) {
    rendVERTEX v[3] = {};
    // The call converts the vertices in place, so each case needs a fresh array at view depth 10.
    for (rendVERTEX& x : v) x.z = 10.0f;
    rendMATERIAL m{};
    m.flags = c.flags;
    EXPECT_EQ(d3d8rDrawScreenPoly(3, v, &m), 1);
    EXPECT_NEAR(v[0].z, c.z, 1e-5f);
    EXPECT_NEAR(v[2].rhw, c.rhw, 1e-6f);
    EXPECT_EQ(rig.renderState(GFX8_RS_ZBIAS), c.zbias);
    EXPECT_EQ(rig.record()->draws.back().type, uint32_t(GFX8_PT_TRIANGLEFAN));
  }
  rig.end();
}

TEST_F(D3d8rFake, ScreenQuadRunsAreTriangleListsWithTheDepthsOfPolygons) {
  rig.begin();
  // 300 quads: the first two runs fill 128 quads each, the last takes 44.
  constexpr int32_t kQuads = 300;
  std::vector<rendVERTEX> v(4 * kQuads);
  for (size_t i = 0; i < v.size(); ++i) {
    // Each corner carries its own index as x and as colour, so a vertex read back from the buffer
    // tells which given corner it came from. Indices up to 1199 are exact as floats.
    v[i].x = float(i);
    v[i].z = 10.0f;
    v[i].color = uint32_t(i);
  }
  // A copy of the input, to show that the quad path leaves the caller's vertices alone, unlike
  // d3d8rDrawScreenPoly, which writes the converted depth back into them.
  const std::vector<rendVERTEX> given = v;
  rendMATERIAL m{};
  uint32_t polygonsBefore = 0, triangles = 0, polygons = 0;
  // The statistics are running totals, so the polygon count is read before and after. The triangle
  // count is fetched because the call returns both, but it is not compared.
  d3d8rGetStats(&triangles, &polygonsBefore);
  const size_t drawsBefore = draws();
  ASSERT_EQ(d3d8rDrawScreenQuads(kQuads, v.data(), &m), 1);
  EXPECT_EQ(std::memcmp(v.data(), given.data(), v.size() * sizeof(rendVERTEX)), 0);  // left as given
  d3d8rGetStats(&triangles, &polygons);
  EXPECT_EQ(polygons - polygonsBefore, uint32_t(kQuads));
  ASSERT_EQ(draws() - drawsBefore, 3u);
  const uint32_t runs[3] = {128, 128, 44};
  for (size_t d = 0; d < 3; ++d) {
    const gfx8FakeDraw& draw = rig.record()->draws[drawsBefore + d];
    EXPECT_EQ(draw.type, uint32_t(GFX8_PT_TRIANGLELIST));
    // A quad becomes two separate triangles, six vertices: a full run has 128 * 6 = 768 and the
    // last 44 * 6 = 264.
    EXPECT_EQ(draw.vertices, runs[d] * 6);
    EXPECT_EQ(draw.fvf, D3D8R_SCREEN_FVF);
  }
  EXPECT_EQ(rig.renderState(GFX8_RS_CULLMODE), uint32_t(GFX8_CULL_NONE));
  EXPECT_EQ(rig.renderState(GFX8_RS_ZBIAS), 3u);
  // The last run's first quad (corners 1024..1027 of the given) as the
  // triangles 0 1 2 and 0 2 3, with the depth a polygon of it gets.
  const gfx8FakeDraw& last = rig.record()->draws.back();
  // Two full runs take 256 quads, so the last run begins at given corner 256 * 4 = 1024.
  uint8_t* bytes = nullptr;
  // The recorded start is in vertices while Lock takes bytes, hence the factor of the vertex size.
  // The read-only lock leaves what the draw used in place.
  ASSERT_EQ(d3d8rState.screenVB->Lock(last.first * sizeof(d3d8rSCREENVERTEX), 6 * sizeof(d3d8rSCREENVERTEX),
                                      &bytes, GFX8_LOCK_READONLY),
            GFX8_OK);
  d3d8rSCREENVERTEX got[6];
  // The vertices are copied out and the buffer unlocked before the polygon below is drawn. That
  // draw adds to the record which `last` refers into, so `last` is not used after this point.
  std::memcpy(got, bytes, sizeof got);
  ASSERT_EQ(d3d8rState.screenVB->Unlock(), GFX8_OK);
  // The polygon call converts these four in place, so afterwards they hold the depth and rhw the
  // quad path has to match.
  rendVERTEX poly[4] = {given[1024], given[1025], given[1026], given[1027]};
  ASSERT_EQ(d3d8rDrawScreenPoly(4, poly, &m), 1);
  const int corner[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].x, float(1024 + corner[i]));
    EXPECT_EQ(got[i].colour, uint32_t(1024 + corner[i]));
    // The comparison is exact, without a tolerance: both paths have to compute depth the same way,
    // or quads and polygons at one depth could be ordered differently.
    EXPECT_EQ(got[i].z, poly[corner[i]].z);
    EXPECT_EQ(got[i].rhw, poly[corner[i]].rhw);
  }
  // Screen quads without depth are at the front, without the bias.
  m.flags = 0x200000;
  ASSERT_EQ(d3d8rDrawScreenQuads(1, given.data(), &m), 1);
  EXPECT_EQ(rig.renderState(GFX8_RS_ZBIAS), 0u);
  // A count of zero and a null vertex array are both refused with 0.
  EXPECT_EQ(d3d8rDrawScreenQuads(0, given.data(), &m), 0);
  EXPECT_EQ(d3d8rDrawScreenQuads(1, nullptr, &m), 0);
  rig.end();
}

// Texts switch the linear filter on and back around their quads. A switch
// back is held until the filters are next used, and a switch on before then
// cancels it; yet every draw, of either kind, meets the filters of the
// options as they were when it was made, on both stages.
TEST_F(D3d8rFake, EveryDrawMeetsTheFiltersOfItsOptionsWhileSwitchesBackAreHeld) {
  // This is a reference into the current mode, so the lambdas below change the live options. The
  // texture option hook has to run after a change for the driver to take it up.
  uint32_t& flags = d3d8SystemPtr->curMode->mode.curFlags;
  const uint32_t plain = flags & ~RHW_OPT_LINEAR;
  auto setLinear = [&](bool on) {
    flags = on ? plain | RHW_OPT_LINEAR : plain;
    ASSERT_EQ(_d3d8TexOptionsHook(1), 1);
  };
  // Both stages are checked for magnification and minification, four states in all, which is also
  // the number the count further down expects.
  auto expectFilters = [&](bool linear) {
    const uint32_t want = linear ? GFX8_TEXF_LINEAR : GFX8_TEXF_POINT;
    for (uint32_t stage : {0u, 1u}) {
      EXPECT_EQ(rig.stageState(stage, GFX8_TSS_MAGFILTER), want) << stage;
      EXPECT_EQ(rig.stageState(stage, GFX8_TSS_MINFILTER), want) << stage;
    }
  };
  // Read right after each draw: what the device holds then is what the draw met.
  auto drawPoly = [&](bool linear) {
    rendVERTEX v[3] = {};
    rendMATERIAL m{};
    ASSERT_EQ(d3d8rDrawScreenPoly(3, v, &m), 1);
    expectFilters(linear);
  };
  objINSTANCE* object = rig.quad({{rig.solid("base", 0xFFFF0000), TXM_ROLE_BASE}});
  auto drawObject = [&](bool linear) {
    // Without a new draw the filter check would prove nothing, so the helper first makes sure that
    // the object was really drawn.
    const size_t before = draws();
    rendDrawObj(object, -1, 0, object->faceCount);
    ASSERT_GT(draws(), before);
    expectFilters(linear);
  };
  rig.begin();
  // One point-filtered draw first settles the device on point filters, so that the count below
  // starts from a known state.
  setLinear(false);
  drawPoly(false);
  rig.device()->ResetCounters();
  const size_t drawsBefore = draws();
  constexpr int kTexts = 10;
  // A pass ends with its switch back still held, and the next pass's switch on cancels it. The
  // device therefore stays on linear from the first pass on, while the options change 20 times.
  for (int i = 0; i < kTexts; ++i) {
    setLinear(true);
    drawPoly(true);
    setLinear(false);
  }
  EXPECT_EQ(draws() - drawsBefore, size_t(kTexts));
  // The first switch on alone, the magnification and minification filters
  // of two stages; sent at once, ten switches on and back are 80 states.
  EXPECT_EQ(rig.device()->CallCount(GFX8_CALL_SETTEXTURESTAGESTATE), 4u);
  drawObject(false);

  // A held switch is sent before an object's draw too, and before anything
  // reads or sets a filter state or resets the cache.
  setLinear(true);
  drawPoly(true);
  setLinear(false);
  drawObject(false);
  const struct {
    const char* name;
    std::function<void()> use;
  } kUses[] = {
      {"cachedRead", [] { d3d8GetCachedStageState(0, GFX8_TSS_MIPMAPLODBIAS); }},
      {"filterSet", [] { d3d8SetTextureStageState(0, GFX8_TSS_MAXANISOTROPY, 1); }},
      {"cacheReset", [] { d3d8ResetStateCache(); }},
      {"stagesChanged", [] { d3d8SetMultiTexture(1); }},
  };
  // No draw follows the use, so point filters on the device show that the use itself sent the held
  // switch back. The linear draw before it makes sure there was something to switch back from.
  for (const auto& u : kUses) {
    SCOPED_TRACE(u.name);
    setLinear(true);
    drawPoly(true);
    setLinear(false);
    u.use();
    expectFilters(false);
  }
  rig.end();
}

TEST_F(D3d8rFake, WorldPolygonsAppendAndDiscardNearTheBufferEnd) {
  rig.begin();
  // The vertices can stay zero, because the checks look at buffer positions and states, not at
  // geometry.
  rendWVERTEX v[3] = {};
  // The first lock of a frame discards: the polygon starts at 0.
  ASSERT_EQ(d3d8rDrawWorldPoly(3, v, nullptr), 1);
  EXPECT_EQ(rig.record()->draws.back().first, 0u);
  ASSERT_EQ(d3d8rDrawWorldPoly(3, v, nullptr), 1);
  EXPECT_EQ(rig.record()->draws.back().first, 3u);
  // Moving the write position by hand avoids filling the buffer. From 2498 three vertices would
  // run up to 2501, past its end, so the polygon has to start again at 0 in one piece.
  d3d8rState.worldPos = 2498;
  ASSERT_EQ(d3d8rDrawWorldPoly(3, v, nullptr), 1);
  EXPECT_EQ(rig.record()->draws.back().first, 0u);
  EXPECT_EQ(rig.record()->draws.back().vertices, 3u);
  EXPECT_EQ(rig.renderState(GFX8_RS_CULLMODE), uint32_t(GFX8_CULL_CCW));
  // World polygons take a bias of 8, where screen polygons with depth take 3.
  EXPECT_EQ(rig.renderState(GFX8_RS_ZBIAS), 8u);
  rig.end();
}

TEST_F(D3d8rFake, LinesAndMaskedPolygonsUseTheirBuffersAndStages) {
  rig.begin();
  rendVERTEX s[2] = {};
  s[0].z = s[1].z = 10.0f;
  rendWVERTEX w[3] = {};
  ASSERT_EQ(d3d8rDrawScreenLine(&s[0], &s[1], nullptr), 1);
  // Copied by value, since the later draws add to the record and a reference into it might not
  // stay valid.
  const gfx8FakeDraw screen = rig.record()->draws.back();
  EXPECT_EQ(screen.type, uint32_t(GFX8_PT_LINELIST));
  EXPECT_EQ(screen.fvf, D3D8R_SCREEN_FVF);
  EXPECT_EQ(s[0].z, 10.0f);  // the line's vertices are converted in a copy
  ASSERT_EQ(d3d8rDrawWorldLine(&w[0], &w[1], nullptr), 1);
  EXPECT_EQ(rig.record()->draws.back().type, uint32_t(GFX8_PT_LINELIST));
  EXPECT_EQ(rig.record()->draws.back().fvf, D3D8R_WORLD_FVF);
  ASSERT_EQ(d3d8rDrawWorldPolyMasked(3, w, nullptr), 1);
  EXPECT_EQ(rig.record()->draws.back().type, uint32_t(GFX8_PT_TRIANGLEFAN));
  // For the mask, stage 1 passes a single argument through as colour and multiplies the alpha. It
  // reads the second set of texture coordinates, index 1.
  EXPECT_EQ(rig.stageState(1, GFX8_TSS_COLOROP), uint32_t(GFX8_TOP_SELECTARG1));
  EXPECT_EQ(rig.stageState(1, GFX8_TSS_ALPHAOP), uint32_t(GFX8_TOP_MODULATE));
  EXPECT_EQ(rig.stageState(1, GFX8_TSS_TEXCOORDINDEX), 1u);
  EXPECT_EQ(rig.renderState(GFX8_RS_CULLMODE), uint32_t(GFX8_CULL_CCW));
  // Polygons of more vertices than a clipped polygon can have are refused.
  rendWVERTEX many[REND_CLIP_MAX + 1] = {};
  EXPECT_EQ(d3d8rDrawWorldPoly(REND_CLIP_MAX + 1, many, nullptr), 0);
  rig.end();
}

TEST_F(D3d8rFake, TransformsReachTheDeviceOnlyWhenTheyChange) {
  gfx8Device* d = rig.device();
  auto calls = [&] { return d->CallCount(GFX8_CALL_SETTRANSFORM); };
  uint64_t before = calls();
  // Null stands for the identity, which is what the device already has, so no call is made.
  d3d8rSetTransform(GFX8_TS_TEXTURE0, nullptr);  // already identity
  EXPECT_EQ(calls(), before);
  gfx8Matrix m{};
  // Any matrix other than the identity will do; this one differs from it in its four diagonal
  // elements.
  m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 2.0f;
  d3d8rSetTransform(GFX8_TS_TEXTURE0, &m);
  d3d8rSetTransform(GFX8_TS_TEXTURE0, &m);  // a matrix always goes through
  EXPECT_EQ(calls(), before + 2);
  _d3d8rCacheTransform(GFX8_TS_TEXTURE0, &m);  // the cached form skips it
  EXPECT_EQ(calls(), before + 2);
  // The first null leaves the matrix for the identity and costs one call, the second finds it
  // already set. With the two sends above that makes three.
  d3d8rSetTransform(GFX8_TS_TEXTURE0, nullptr);
  d3d8rSetTransform(GFX8_TS_TEXTURE0, nullptr);
  EXPECT_EQ(calls(), before + 3);
}

TEST_F(D3d8rFake, SelectingATargetNeverCreatedIsRefusedAndKeepsTheBackBuffer) {
  // A zeroed holder has neither the created flag nor a texture, so both selecting and creating
  // have to fail.
  rendRENDERTARGET rt{};
  EXPECT_EQ(d3d8rRenderTarget(REND_RT_SELECT, &rt), 0);
  EXPECT_EQ(d3d8rRenderTarget(REND_RT_CREATE, &rt), 0);  // no texture
  gfx8Surface* target = nullptr;
  gfx8Surface* back = nullptr;
  // GetRenderTarget and GetBackBuffer each add a reference, which the test has to release again.
  // The pointers are compared while both are still held.
  rig.device()->GetRenderTarget(&target);
  rig.device()->GetBackBuffer(0, &back);
  EXPECT_EQ(target, back);
  target->Release();
  back->Release();
  EXPECT_EQ(d3d8rRenderTarget(2, &rt), 1);  // other operations do nothing
}

TEST_F(D3d8rFake, RenderTargetsSwitchAndComeBack) {
  const imPIXEL black{0, 0, 0, 1, 0};
  txmTEXTURE* t = txmCreateColorTexture("target", 32, 32, 1, PXA_FMT_RGB888, 0x10000, TXM_CF_NEW_SLOT, &black);
  ASSERT_TRUE(txmLoadTexture(t, nullptr));
  rendRENDERTARGET rt{0, 32, 32, 16, t, nullptr};
  ASSERT_EQ(d3d8rRenderTarget(REND_RT_CREATE, &rt), 1);
  EXPECT_TRUE(rt.flags & REND_RT_CREATED);
  // The reference that GetRenderTarget adds is released at once, so the helper leaves the counts
  // as it found them and can't upset the destroy or the release check at the end.
  auto targetWidth = [&] {
    gfx8Surface* s = nullptr;
    gfx8SurfaceDesc desc{};
    rig.device()->GetRenderTarget(&s);
    s->GetDesc(&desc);
    s->Release();
    return desc.width;
  };
  ASSERT_EQ(d3d8rRenderTarget(REND_RT_SELECT, &rt), 1);
  EXPECT_EQ(targetWidth(), 32u);
  // The frame's viewport fits the target.
  d3d8rBeginFrame();
  // The viewport is 32 wide here, as the selected target, and not 640 as the back buffer.
  gfx8Viewport vp{};
  rig.device()->GetViewport(&vp);
  EXPECT_EQ(vp.width, 32u);
  // A null holder stands for the back buffer. The stored back buffer description has to be 640
  // wide again as well, since other code reads the size from there.
  ASSERT_EQ(d3d8rRenderTarget(REND_RT_SELECT, nullptr), 1);
  EXPECT_EQ(targetWidth(), 640u);
  EXPECT_EQ(d3d8SystemPtr->backBufferDesc.width, 640u);
  // Back on the back buffer the holder is empty: selecting it again is refused.
  EXPECT_EQ(d3d8rRenderTarget(REND_RT_SELECT, nullptr), 0);
  // The destroy clears the created flag, and the holder is then refused just like one that was
  // never created.
  ASSERT_EQ(d3d8rRenderTarget(REND_RT_DESTROY, &rt), 1);
  EXPECT_FALSE(rt.flags & REND_RT_CREATED);
  EXPECT_EQ(d3d8rRenderTarget(REND_RT_SELECT, &rt), 0);
  EXPECT_FALSE(rig.logged("D3D8_CHECK_RELEASE"));
}

TEST_F(D3d8rFake, FogClampsItsRangeAndTogglesTableFog) {
  // Colour, start, end and density. The start is negative and the end lies before it; both come
  // out as 0, while the density goes through unchanged.
  rhwFOG fog{0xFF336699, -5.0f, -10.0f, 0.25f};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_FOG, &fog, 0), 1);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGCOLOR), 0xFF336699u);
  // The toggle returns the state it replaces: 0 for the first switch on, then 1 when fog is
  // switched off below.
  EXPECT_EQ(d3d8rToggleFog(1), 0);
  EXPECT_EQ(d3d8rGetFog(), 1);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGENABLE), 1u);
  // Render states are 32-bit words, so the float values are stored as their bits and have to be
  // turned back before comparing.
  EXPECT_EQ(gfx8BitsFloat(rig.renderState(GFX8_RS_FOGSTART)), 0.0f);
  EXPECT_EQ(gfx8BitsFloat(rig.renderState(GFX8_RS_FOGEND)), 0.0f);
  EXPECT_EQ(gfx8BitsFloat(rig.renderState(GFX8_RS_FOGDENSITY)), 0.25f);
  // Fog is done per pixel through the table mode, so the vertex mode has to be none.
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGTABLEMODE), uint32_t(GFX8_FOG_EXP));
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGVERTEXMODE), uint32_t(GFX8_FOG_NONE));
  EXPECT_EQ(d3d8rToggleFog(0), 1);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGENABLE), 0u);
  // Without the fog option the flag stays off.
  d3d8SystemPtr->curMode->mode.curFlags &= ~RHW_OPT_FOG;
  d3d8rToggleFog(1);
  EXPECT_EQ(d3d8rGetFog(), 0);
}

// ---- Shaders ------------------------------------------------------------------

class D3d8rShaders : public D3d8rFake {
 protected:
  void SetUp() override {
    // The base has to open the device first, because the textures below are made on it.
    D3d8rFake::SetUp();
    base1 = rig.solid("b1", 0xFFFF0000);
    base2 = rig.solid("b2", 0xFF0000FF);
    alpha1 = rig.solid("a1", 0xFF808080);
    light = rig.solid("lm", 0xFF808080);
  }
  // Selection leaves its record in the driver field of the object's first shader. Null means that
  // no routine was chosen or that the record has been released.
  const d3d8rMATSHADER* routine(objINSTANCE* o) const {
    return static_cast<const d3d8rMATSHADER*>(o->shaders[0].driver);
  }
  txmTEXTURE *base1 = nullptr, *base2 = nullptr, *alpha1 = nullptr, *light = nullptr;
};

TEST_F(D3d8rShaders, EachRoleCombinationSelectsItsRoutineAndPasses) {
  // The roles of one kind are consecutive numbers, so the second base layer is the first plus one.
  const int32_t B1 = TXM_ROLE_BASE, B2 = TXM_ROLE_BASE + 1, A1 = TXM_ROLE_ALPHA, LM = TXM_ROLE_LIGHT;
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    uint32_t renderFlags;
    d3d8rDRAWCB draw;
    d3d8rENDCB end;
    size_t draws;  // per frame
  };
  // Roles and render flags together choose the routine. Two bases add in a second pass, but flag
  // 0x1000000 folds them into one modulated pass; an alpha mask turns them into two layers, and a
  // light map adds a third pass there. A base with a light map still needs one draw.
  const Case cases[] = {
      {"untextured", {}, 0, _d3d8rDrawUntextured, nullptr, 1},
      {"light map alone", {{light, LM}}, 0, _d3d8rDrawBase, nullptr, 1},
      {"two layers", {{base1, B1}, {base2, B2}, {alpha1, A1}}, 0, _d3d8rDrawTwoLayers, _d3d8rEndTwoLayers, 2},
      {"two layers, light map",
       {{base1, B1}, {base2, B2}, {alpha1, A1}, {light, LM}},
       0,
       _d3d8rDrawTwoLayers,
       _d3d8rEndTwoLayers,
       3},
      {"two bases, light map", {{base1, B1}, {base2, B2}, {light, LM}}, 0, _d3d8rDrawNothing, nullptr, 0},
      {"second add", {{base1, B1}, {base2, B2}}, 0, _d3d8rDrawSecondAdd, nullptr, 2},
      {"second modulate", {{base1, B1}, {base2, B2}}, 0x1000000, _d3d8rDrawSecondModulate, nullptr, 1},
      {"alpha mask", {{base1, B1}, {alpha1, A1}}, 0, _d3d8rDrawAlphaMask, nullptr, 1},
      {"base", {{base1, B1}}, 0, _d3d8rDrawBase, nullptr, 1},
      {"base without fog", {{base1, B1}}, 0x20, _d3d8rDrawBase, _d3d8rEndAlphaTest, 1},
      {"base, light map", {{base1, B1}, {light, LM}}, 0, _d3d8rDrawBase, nullptr, 1},
      {"environment detail", {{base1, B1}}, 0x4000000, _d3d8rDrawEnvDetail, _d3d8rEndEnvDetail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rig's quad comes back with its shader selected, so the routine can be checked before
    // anything is drawn.
    objINSTANCE* o = rig.quad(c.layers, 5.0f, 0xFFFFFFFF, c.renderFlags);
    const d3d8rMATSHADER* r = routine(o);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->draw, c.draw);
    EXPECT_EQ(r->end, c.end);
    // The routines differ in how they set up a pass, while the drawing of the primitives is shared
    // by every row of the table.
    EXPECT_EQ(r->pass, _d3d8rDrawShaderPrims);
    rig.begin();
    size_t before = rig.record()->draws.size();
    rendDrawObj(o, -1, 0, o->faceCount);
    EXPECT_EQ(rig.record()->draws.size() - before, c.draws);
    rig.end();
  }
  // Two bases with a light map but no mask draw nothing, and this message is how the log tells
  // why.
  EXPECT_TRUE(rig.logged("light map but no alpha mask"));
}

TEST_F(D3d8rShaders, AnAlphaMaskAloneIsNotSelectedAndFaceColoursNeedTheFactorFlag) {
  objINSTANCE* mask = rig.quad({{alpha1, TXM_ROLE_ALPHA}});
  EXPECT_EQ(routine(mask), nullptr);
  objINSTANCE* o = rig.quad({{base1, TXM_ROLE_BASE}}, 5.0f, 0xFFFFFFFF, 0x100);
  // The array is static because the object keeps the pointer, and the rig, a member of the
  // fixture, outlives the test body.
  static uint32_t colours[1] = {0xFF00FF00};
  o->faceColors = colours;
  // The quad was selected before it had face colours, and selecting again is refused while a
  // record exists. The old record therefore has to go first.
  _d3d8rShaderRelease(o, 0);
  ASSERT_EQ(_d3d8rShaderSelect(o, 0), 1);
  EXPECT_EQ(routine(o)->draw, _d3d8rDrawFaceColor);
}

TEST_F(D3d8rShaders, ObjectColourReachesTheEnvironmentColourOnlyWhenAsked) {
  // The default is set before the quad is made, since selection copies the texture into the
  // shader's data.
  d3d8rSetDefaultEnvTexture(alpha1);
  objINSTANCE* o = rig.quad({{base1, TXM_ROLE_BASE}}, 5.0f, 0xFFFFFFFF, 0, 0x40000000, 0x11223344);
  ASSERT_NE(routine(o), nullptr);
  EXPECT_EQ(routine(o)->data->envTexture, alpha1);
  EXPECT_EQ(routine(o)->data->colour, 0x11223344u);
  EXPECT_EQ(routine(o)->data->envWord, 3u);
  struct Case {
    uint32_t exFlags, colour, expected;
  };
  // Both calls return 1, but just the second changes the stored colour: without 0x20 in exFlags it
  // stays 0x11223344, although the object's own colour is already 0x55667788.
  for (Case c : {Case{0, 0x55667788, 0x11223344}, Case{0x20, 0x55667788, 0x55667788}}) {
    o->exFlags = c.exFlags;
    o->color = c.colour;
    EXPECT_EQ(_d3d8rShaderChangeObjColor(o, 0), 1);
    EXPECT_EQ(routine(o)->data->colour, c.expected);
  }
  // The default is driver-wide state, so it is cleared again for the tests that follow.
  d3d8rSetDefaultEnvTexture(nullptr);
  _d3d8rShaderRelease(o, 0);
  EXPECT_EQ(_d3d8rShaderChangeObjColor(o, 0), 0);
  EXPECT_TRUE(rig.logged("_d3d8rShaderChangeObjColor: ERROR: matShader has not been allocated"));
}

TEST_F(D3d8rShaders, SelectingTwiceLogsAndKeepsTheFirstRecord) {
  // Making the quad already selects its shader, so the explicit call below is the second one. The
  // pointer comparison shows that the first record was not replaced.
  objINSTANCE* o = rig.quad({{base1, TXM_ROLE_BASE}});
  const d3d8rMATSHADER* first = routine(o);
  EXPECT_EQ(_d3d8rShaderSelect(o, 0), 0);
  EXPECT_EQ(routine(o), first);
  EXPECT_TRUE(rig.logged("matShader already selected for object quad0, shader = 0"));
}

TEST_F(D3d8rShaders, TwoLayersUnderFogDrawWithHalfTheFogColourUntilTheEnd) {
  d3d8SetRenderState(GFX8_RS_FOGCOLOR, 0xFF8040FE);
  d3d8rToggleFog(1);
  d3d8rSHADERDATA d{};
  // Sorting zero textures puts the role table into its empty state, so that the entries set by
  // hand below are the only ones filled.
  txmSortMaterialTextures(0, nullptr, nullptr, &d.roles);
  // Entry 0 is the first base layer and entry 8 the alpha mask. The second base stays empty, which
  // is what cuts the routine down to one pass.
  d.roles.textures[0] = base1;
  d.roles.textures[8] = alpha1;
  // Without a second layer the routine draws one pass.
  EXPECT_EQ(_d3d8rDrawTwoLayers(0, 0, 0, &d), D3D8R_PASS_LAST);
  // Each byte is halved and rounded down: FF to 7F, 80 to 40, 40 to 20 and FE to 7F.
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGCOLOR), 0x7F40207Fu);
  EXPECT_EQ(rig.renderState(GFX8_RS_ALPHABLENDENABLE), 0u);
  _d3d8rEndTwoLayers(1, &d);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGCOLOR), 0xFF8040FEu);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGENABLE), 1u);
}

TEST_F(D3d8rShaders, TwoLayersWithALightMapUnderFogAddTwoFogPasses) {
  rhwFOG fog{0xFF00FF00, 1.0f, 50.0f, 0.1f};
  d3d8DrvProc(RHW_CMD_FOG, &fog, 0);
  d3d8rToggleFog(1);
  objINSTANCE* o = rig.quad(
      {{base1, TXM_ROLE_BASE}, {base2, TXM_ROLE_BASE + 1}, {alpha1, TXM_ROLE_ALPHA}, {light, TXM_ROLE_LIGHT}});
  rig.begin();
  size_t before = rig.record()->draws.size();
  rendDrawObj(o, -1, 0, o->faceCount);
  // Three passes as without fog, two layers and the light map, and then the two that put the fog
  // on top.
  EXPECT_EQ(rig.record()->draws.size() - before, 5u);
  // The last pass adds the fog colour over the black texture; the end puts fog back.
  EXPECT_EQ(rig.renderState(GFX8_RS_DESTBLEND), uint32_t(GFX8_BLEND_ONE));
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGCOLOR), 0xFF00FF00u);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGENABLE), 1u);
  EXPECT_EQ(d3d8rGetFog(), 1);
  // A blended object stops after the light map.
  o->renderFlags |= 0x1;
  before = rig.record()->draws.size();
  rendDrawObj(o, -1, 0, o->faceCount);
  rendFlushDeferred();
  EXPECT_EQ(rig.record()->draws.size() - before, 3u);
  rig.end();
}

TEST_F(D3d8rShaders, AnObjectWithoutFogIsDrawnSoAndFogReturnsForTheNext) {
  rhwFOG fog{0xFF000000, 1.0f, 50.0f, 0.1f};
  d3d8DrvProc(RHW_CMD_FOG, &fog, 0);
  d3d8rToggleFog(1);
  d3d8rSHADERDATA d{};
  txmSortMaterialTextures(0, nullptr, nullptr, &d.roles);
  d.roles.textures[0] = base1;
  // Flag 0x20 asks for no fog. The routine switches it off on the device, and the end routine has
  // to put it back or the next object would lose its fog too.
  EXPECT_EQ(_d3d8rDrawBase(0, 0x20, 0, &d), D3D8R_PASS_LAST);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGENABLE), 0u);
  _d3d8rEndAlphaTest(1, &d);
  EXPECT_EQ(rig.renderState(GFX8_RS_FOGENABLE), 1u);
  EXPECT_EQ(d3d8rGetFog(), 1);
}

TEST_F(D3d8rShaders, DirtBlendHalfWaySetsTheFactorInAllFourBytes) {
  objINSTANCE* o = rig.quad({{base1, TXM_ROLE_BASE}});
  rig.begin();
  size_t before = rig.record()->draws.size();
  d3d8rDrawObjTexBlend(o, base1, base2, alpha1, 0.5f);
  // 0.5 * 255 is 127.5, cut to 127 or 0x7F. It is repeated in the alpha and colour bytes alike.
  EXPECT_EQ(rig.renderState(GFX8_RS_TEXTUREFACTOR), 0x7F7F7F7Fu);
  EXPECT_EQ(rig.stageState(1, GFX8_TSS_COLOROP), uint32_t(GFX8_TOP_BLENDFACTORALPHA));
  EXPECT_EQ(rig.record()->draws.size() - before, 1u);
  // The first texture names the shader to draw over. The object has base1 and not base2, so the
  // count stays at one.
  d3d8rDrawObjTexBlend(o, base2, base2, alpha1, 0.5f);  // no shader of that texture
  EXPECT_EQ(rig.record()->draws.size() - before, 1u);
  rig.end();
}

// The shadow textures, and a level of one mesh whose prism is its box (as
// the level's set-up gives it): a receiver for the shadow sources.
scnSCENE* shadowLevel(Rig& rig, const drovak::testing::LevelMesh& mesh) {
  for (const char* name : {"sh_char", "shex_wht", "shex_wht_inv"}) rig.solid(name, 0xFFFFFFFF);
  const BBOX world{-50, -10, -50, 50, 10, 50};
  scnSCENE* scene = drovak::testing::makeLevel({mesh}, world, 2, 1, 2, drovak::testing::FaceSource::All);
  if (!scene) return nullptr;
  objINSTANCE* floor = scene->statics[0];
  const BBOX& b = floor->box;
  // The footprint is the box's rectangle in x and z, going round its four corners, and the height
  // runs from miny to maxy.
  floor->prism =
      BPRIZM{4, {{b.minx, b.minz}, {b.maxx, b.minz}, {b.maxx, b.maxz}, {b.minx, b.maxz}}, b.miny, b.maxy};
  // A floor with all corners at one height spans no height at all, so the prism is grown a little
  // to have a volume that a source can meet.
  r3dBPrizmInflate(&floor->prism, 0.01f, 0.01f, 0.01f);
  floor->flags |= OBJ_HAS_PRISM;
  return scene;
}

TEST_F(D3d8rShaders, AReceivingFaceDrawsAtMostTwentyNineProjections) {
  scnSCENE* scene = shadowLevel(rig, drovak::testing::quadMesh({-2, 0, 2}, {2, 0, 2}, {2, 0, -2}, {-2, 0, -2}));
  ASSERT_NE(scene, nullptr);
  objINSTANCE* floor = scene->statics[0];
  ASSERT_EQ(shdInit(), 1);
  ASSERT_EQ(shdInitMap(scene), 1);
  // The source hangs half a unit over the middle of the 4 x 4 quad, so with a reach of 1 it
  // touches the face.
  const r3dV above{0.0f, 0.5f, 0.0f};
  for (int i = 0; i < 30; ++i)
    shdAddSource(nullptr, &above, 1.0f, 0x80000000u, SHD_KIND_WHITE, 0, nullptr, nullptr);
  rig.begin();  // the frame's receivers start here
  // The order matters: sources are gathered for the frame, then the floor is marked against them,
  // and the effects draw what the marking found.
  shdGatherSources(scene);
  shdMarkReceiver(floor);
  ASSERT_TRUE(floor->flags & OBJ_SHADOW_RECEIVER);
  // The counter is cleared by hand so that it holds the projections of this object's draw alone.
  d3d8rState.projections = 0;
  size_t before = rig.record()->draws.size();
  d3d8rDrawObjEffects(floor);
  // Thirty sources reach the face and 29 are drawn, so the cap turns one away.
  ASSERT_EQ(rig.record()->draws.size() - before, 29u);
  EXPECT_EQ(d3d8rState.projections, 29u);
  EXPECT_EQ(rig.record()->draws.back().type, uint32_t(GFX8_PT_TRIANGLEFAN));
  // Projections lie on a surface that is already drawn, so they leave the depth buffer as it is.
  EXPECT_EQ(rig.renderState(GFX8_RS_ZWRITEENABLE), 0u);
  rig.end();
  // The shadow code is shut down before the scene is destroyed, in the reverse order of the
  // set-up: first the map, then the module, then the scene it worked on.
  shdTermMap();
  shdTerm();
  scnDestroy(scene);
}

// A floor of 3 x 3 tiles (two triangles each, as quads) under sources that
// reach every tile: one source draws them all in one list of their
// triangles; two sources alternate tile by tile (the later source first, as
// fan by fan), so no two neighbours share a state and each stays a fan.
TEST_F(D3d8rShaders, ProjectionsOfOneSourceOnManyFacesShareOneDraw) {
  constexpr int32_t kTiles = 3, kFaces = kTiles * kTiles;
  scnSCENE* scene = shadowLevel(rig, drovak::testing::floorTiles(kTiles));
  ASSERT_NE(scene, nullptr);
  objINSTANCE* floor = scene->statics[0];
  ASSERT_EQ(floor->faceCount, kFaces);
  ASSERT_EQ(shdInit(), 1);
  ASSERT_EQ(shdInitMap(scene), 1);
  // The middle of the floor, reaching its corners (2.1 away).
  const r3dV above{1.5f, 0.5f, 1.5f};
  struct Case {
    int32_t sources;
    size_t draws;
    // One source: 9 faces of two triangles make one list of 9 * 2 * 3 = 54 vertices. Two sources:
    // 2 * 9 = 18 fans of 4 vertices each.
    uint32_t type, vertices;  // of the last draw
  } cases[] = {{1, 1, GFX8_PT_TRIANGLELIST, 3 * 2 * kFaces}, {2, 2 * kFaces, GFX8_PT_TRIANGLEFAN, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sources);
    // The sources of the case before would otherwise still be there and be counted again.
    shdDropAllSources();
    for (int32_t i = 0; i < c.sources; ++i)
      shdAddSource(nullptr, &above, 3.0f, 0x80000000u, SHD_KIND_WHITE, 0, nullptr, nullptr);
    rig.begin();
    shdGatherSources(scene);
    shdMarkReceiver(floor);
    ASSERT_TRUE(floor->flags & OBJ_SHADOW_RECEIVER);
    d3d8rState.projections = 0;
    const size_t before = rig.record()->draws.size();
    d3d8rDrawObjEffects(floor);
    EXPECT_EQ(d3d8rState.projections, uint32_t(c.sources * kFaces));
    ASSERT_EQ(rig.record()->draws.size() - before, c.draws);
    EXPECT_EQ(rig.record()->draws.back().type, c.type);
    EXPECT_EQ(rig.record()->draws.back().vertices, c.vertices);
    rig.end();
  }
  shdTermMap();
  shdTerm();
  scnDestroy(scene);
}

// A floor of 12 x 12 tiles (nine blocks of faces) under one source over its
// first corner tile, reaching that tile and its three neighbours: four
// projections. Each change moves the floor so that its last corner tile lies
// under the source instead; the projections follow at once (the first frame
// of a change tries every face) and in the frame after (blocks made anew),
// where bounds kept from before would turn the last block away.
TEST_F(D3d8rShaders, ProjectionsFollowTheFloorWhenItChanges) {
  constexpr int32_t kTiles = 12;
  scnSCENE* scene = shadowLevel(rig, drovak::testing::floorTiles(kTiles));
  ASSERT_NE(scene, nullptr);
  objINSTANCE* floor = scene->statics[0];
  ASSERT_EQ(floor->faceCount, kTiles * kTiles);
  ASSERT_EQ(shdInit(), 1);
  ASSERT_EQ(shdInitMap(scene), 1);
  // The source is over the middle of the first tile with a reach of 1. The corner (1, 1), shared
  // by four tiles, is about 0.77 away and within reach, while the next tiles begin at 2, which is
  // 1.5 away in x or z alone.
  const r3dV above{0.5f, 0.3f, 0.5f};
  const std::vector<r3dV> start(floor->vertices, floor->vertices + floor->vertexCount);
  // The last tile runs from 11 to 12 in x and z, so moving the floor by -11 puts it exactly where
  // the first one was. The same four projections are then expected from other faces.
  const r3dV shift{-(kTiles - 1.0f), 0.0f, -(kTiles - 1.0f)};
  std::vector<r3dV> moved = start;
  for (r3dV& v : moved) v = r3dV{v.x + shift.x, v.y, v.z + shift.z};
  // One frame: the projections drawn.
  auto frame = [&] {
    rig.begin();
    shdDropAllSources();
    shdAddSource(nullptr, &above, 1.0f, 0x80000000u, SHD_KIND_WHITE, 0, nullptr, nullptr);
    shdGatherSources(scene);
    // The receivers are reset inside the frame, after the new sources are gathered, so that the
    // floor is marked against these and not held to an earlier marking.
    shdResetReceivers();
    shdMarkReceiver(floor);
    d3d8rState.projections = 0;
    d3d8rDrawObjEffects(floor);
    const uint32_t made = d3d8rState.projections;
    rig.end();
    return made;
  };
  // This writes through floor->vertices, so the pointer has to be back on the floor's own array
  // first, or the copy would overwrite `moved`.
  auto restore = [&] {
    std::copy(start.begin(), start.end(), floor->vertices);
    floor->flags |= OBJ_WORLD_VERTICES;
    floor->world = r3dMIdentity;
  };
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"vertices moved in place", [&] { std::copy(moved.begin(), moved.end(), floor->vertices); }},
      {"another vertex array", [&] { floor->vertices = moved.data(); }},
      {"local vertices under a moved matrix",
       [&] {
         floor->flags &= ~OBJ_WORLD_VERTICES;
         floor->world = r3dMIdentity;
         floor->world.m[12] = shift.x;
         floor->world.m[14] = shift.z;
       }},
  };
  r3dV* const own = floor->vertices;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    floor->vertices = own;
    restore();
    // Three unchanged frames let the blocks and their bounds settle, so that the change below
    // really meets kept data.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(frame(), 4u);
    c.apply();
    // Frame 0 is the one that notices the change, frame 1 works with the blocks made anew and
    // frame 2 with blocks that are kept again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(), 4u) << "frame " << i;
  }
  // The floor gets its own array back before the scene is destroyed, because `moved` belongs to
  // this test.
  floor->vertices = own;
  restore();
  shdTermMap();
  shdTerm();
  scnDestroy(scene);
}

}  // namespace
}  // namespace d3d8rtest
