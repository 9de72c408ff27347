// The particle renderer through a recording front-end driver: quads sorted
// far to near, sizes, colours and blends, rotation, what a view collects,
// the visible cap, textures and material words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/part/part.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"
#include "testing/framework.h"
#include "testing/rendrec.h"

namespace {

using drovak::testing::Channels;
using drovak::testing::RendCall;

// The test emitters take this as updateCB; it changes neither the particle nor the float, so sizes
// and colours can be worked out from the values a test set itself.
int keepParticle(partEMITTER*, partPARTICLE*, float*) { return 1; }

// Filled through rendSetBlendCB. It outlives a test, so SetUp empties it, and a test that looks at
// one view must clear it just before that view.
std::vector<uint32_t> g_blends;
void recordBlend(uint32_t flags) { g_blends.push_back(flags); }

constexpr float kCx = 320, kCy = 240;  // the view centre of the fixture's camera

// Sets up the modules, two textures and a camera at the origin looking along +z. Tests make
// emitters with emitter(), place particles with put() and draw one view with view(), then compare
// the recorded driver calls.
class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    g_blends.clear();
    ASSERT_EQ(gmpInit(64, 16, 16, 256), 1);
    ASSERT_EQ(gmpInitClasses(8), 1);
    ASSERT_EQ(partInitClass(PART_CLASS, PART_PRIORITY), 1);
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    const imPIXEL white{1, 1, 1, 1, 0};
    // The name must be "particle" and the texture must exist before the GMP_INIT_APP broadcast
    // below, because partRendInit looks it up once with txmFind and keeps the pointer.
    particle = txmCreateColorTexture("particle", 4, 4, 1, PXA_FMT_ARGB8888, 0, 0, &white);
    spark = txmCreateColorTexture("spark", 4, 4, 1, PXA_FMT_ARGB8888, 0, 0, &white);
    ASSERT_TRUE(particle && spark);
    rendSetBlendCB(recordBlend);
    // Prints are captured around the broadcast alone, so the first test can expect exactly the one
    // line that partRendInit writes.
    reports.take(Channels::kVekPrints);
    ASSERT_EQ(gmpBroadcast(GMP_INIT_APP, 0, GMPB_CLASSES | GMPB_NOADDRESS), 1);
    reports.release();
    r3dCameraInit(&cam);
    // At 640 pixels wide viewScale is 640 / 640 = 1, so expected half sizes are simply halfWidth /
    // depth and halfHeight / depth.
    r3dCameraSetViewport(&cam, 0, 0, 640, 480);
    const r3dV pos{0, 0, 0}, dir{0, 0, 1}, up{0, 1, 0};
    r3dCameraSetPosDirUp(&cam, &pos, &dir, &up);
  }
  void TearDown() override {
    // partRendTerm destroys the default texture through the txm module, so it has to run before
    // txmTerm.
    partRendTerm();
    gmpTerm();
    txmTerm();
  }

  // The defaults give round numbers: at depth 10 a quad has half sizes 100 / 10 = 10 and 50 / 10 =
  // 5 pixels. Without fading its colour is 0xC80A141E, which is alpha 200, red 10, green 20, blue
  // 30.
  partEMITTER* emitter(uint32_t flags = 0, uint32_t drawFlags = PART_DRAW_NO_FADE) {
    partEMITTER d{};
    d.flags = flags;
    d.drawFlags = drawFlags;
    d.rate = 10000;
    d.emissionTime = 1;
    d.updateCB = keepParticle;
    d.cameraFilter = -1;
    d.alpha = 200;
    d.red = 10;
    d.green = 20;
    d.blue = 30;
    d.halfWidth[0] = 100;
    d.halfHeight[0] = 50;
    partEMITTER* e = partCreateEmitter(&d, 1.1f, 0);
    EXPECT_NE(e, nullptr);
    return e;
  }
  // Emits one particle and returns the emitter's own copy, found at liveTail, so a test can still
  // change its fields before the view is drawn. With lifetime 1, life is directly the fraction of
  // life left that the renderer uses for fading and splines.
  static partPARTICLE* put(partEMITTER* e, const r3dV& at, float angle = 0, float life = 1) {
    partPARTICLE p{};
    p.flags = PARTP_COMPLETE;
    p.position = at;
    p.lifetime = 1;
    p.life = life;
    p.angle = angle;
    p.widthScale = p.heightScale = 1;
    EXPECT_EQ(partEmit(e, &p), 1);
    return partGetParticle(e, e->liveTail);
  }
  // One view that collects the given emitters; the screen polygons drawn.
  std::vector<RendCall> view(std::initializer_list<partEMITTER*> emitters) {
    rec.calls.clear();
    // The order matters: the begin hook empties the visible list and stores the camera,
    // partRendEmitter adds to that list, and nothing is drawn until the end hook sorts it. An
    // emitter collected before rendBeginView would be dropped.
    rendBeginView(&cam);
    for (partEMITTER* e : emitters) partRendEmitter(&cam, e);
    rendEndView();
    return rec.only(RendCall::kScreenPoly);
  }

  drovak::testing::RendRecorder rec;
  r3dCamera cam{};
  txmTEXTURE* particle = nullptr;
  txmTEXTURE* spark = nullptr;
  drovak::testing::Reports reports;
};

// Checks one quad: centre, half sizes, depth and colour.
void expectQuad(const RendCall& c, float cx, float cy, float w, float h, float z, float rhw, uint32_t color) {
  // Stops this helper only, not the calling test; it guards the indexing below. The corner table
  // repeats the order used by quad() in the renderer: top left, bottom left, bottom right, top
  // right.
  ASSERT_EQ(c.vertices.size(), 4u);
  const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int k = 0; k < 4; ++k) {
    const rendVERTEX& v = c.vertices[static_cast<size_t>(k)];
    EXPECT_NEAR(v.x, cx + corner[k][0] * w, 1e-3) << k;
    EXPECT_NEAR(v.y, cy + corner[k][1] * h, 1e-3) << k;
    EXPECT_FLOAT_EQ(v.u, corner[k][0] > 0 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(v.v, corner[k][1] > 0 ? 1.0f : 0.0f);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.rhw, rhw);
    EXPECT_EQ(v.color, color) << std::hex << v.color;
  }
}

// ---- Order, sizes, colours --------------------------------------------------------

TEST_F(Renderer, QuadsAreDrawnFarToNearAtTheirProjectedCentres) {
  ASSERT_EQ(reports.prints, (std::vector<std::string>{"partRendInit: _PART_MAX_VISIBLE = 10000\n"}));
  partEMITTER* near = emitter();
  partEMITTER* far = emitter();
  // Collected in the order 10, 20, 30 and expected back as 30, 20, 10, so the result depends on
  // the sort and not on the order of emitters or particles.
  put(near, {0, 0, 10});
  put(far, {0, 0, 30});
  put(near, {-4, 2, 20});  // camera x is world -x
  const auto polys = view({near, far});
  ASSERT_EQ(polys.size(), 3u);
  const uint32_t color = 0xC80A141Eu;
  expectQuad(polys[0], kCx, kCy, 100.0f / 30, 50.0f / 30, 30, 1.0f / 30, color);
  r3dV inView;
  r2dV screen;
  const r3dV at{-4, 2, 20};
  // Gets the expected centre by the front end's own projection of the world point, a separate
  // route from the viewX and viewY that partRendEmitter computes.
  ASSERT_EQ(rendProjectPoint(&cam, &at, &inView, &screen), 1);
  expectQuad(polys[1], screen.x, screen.y, 5, 2.5f, 20, 1.0f / 20, color);
  expectQuad(polys[2], kCx, kCy, 10, 5, 10, 0.1f, color);
  EXPECT_GT(screen.x, kCx);
  EXPECT_LT(screen.y, kCy);
  for (const RendCall& c : polys) EXPECT_EQ(c.material.flags & 0x7u, RENDM_BLEND | RENDM_ALPHA);
  EXPECT_EQ(g_blends, (std::vector<uint32_t>{RENDM_BLEND | RENDM_ALPHA}));  // once, on the change
}

TEST_F(Renderer, ColoursFadeWithAgeOrArePremultipliedForAdditiveEmitters) {
  // byteOf cuts fractions off. In the additive case at half life alpha is 200 x 0.5 = 100, so the
  // factor is 100 / 256 = 0.39 and 10, 20, 30 become 3.9, 7.8, 11.7, drawn as 03, 07, 0B with the
  // alpha byte fixed at FF. A life of exactly 0 is still drawn, since collection skips negative
  // values only.
  struct Case {
    uint32_t flags, drawFlags;
    float life;
    uint32_t color, blend;
  } cases[] = {
      {0, PART_DRAW_NO_FADE, 0.5f, 0xC80A141Eu, RENDM_BLEND | RENDM_ALPHA},
      {0, 0, 0.5f, 0x640A141Eu, RENDM_BLEND | RENDM_ALPHA},            // alpha 200 x 0.5
      {0, 0, 0.0f, 0x000A141Eu, RENDM_BLEND | RENDM_ALPHA},            // at the end of its life
      {PART_ADDITIVE, 0, 0.5f, 0xFF03070Bu, RENDM_BLEND | RENDM_ADD},  // x 100 / 256
      {PART_ADDITIVE, PART_DRAW_NO_FADE, 1, 0xFF070F17u, RENDM_BLEND | RENDM_ADD},
  };
  for (const Case& c : cases) {
    partEMITTER* e = emitter(c.flags, c.drawFlags);
    put(e, {0, 0, 10}, 0, c.life);
    g_blends.clear();
    const auto polys = view({e});
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].vertices[0].color, c.color) << std::hex << polys[0].vertices[0].color;
    EXPECT_EQ(polys[0].material.flags & 0x7u, c.blend);
    partEndEmitter(e);
  }
}

TEST_F(Renderer, SplinesColourParticlesOverTheirAge) {
  partEMITTER* e = emitter();
  r3dSpline* s[3];
  // The splines are read at the fraction of life left, so key 0 is the end of life and key 1 its
  // start. At 0.25 red is 25 (0x19), green 300 is cut to 255 and blue -50 to 0.
  const float ends[3][2] = {{0, 100}, {300, 300}, {-50, -50}};  // clamped to 0..255
  for (int k = 0; k < 3; ++k) {
    s[k] = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
    const r3dSPLKEY a{0, 0, ends[k][0]}, b{0, 1, ends[k][1]};
    r3dSplInsertKey(s[k], 0, &a);
    r3dSplInsertKey(s[k], 1, &b);
    // The renderer uses the splines only when all three pointers are set; with one missing the
    // particle's own colour stays.
    e->colorSplines[k] = s[k];
  }
  put(e, {0, 0, 10}, 0, 0.25f);
  const auto polys = view({e});
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].vertices[0].color, 0xC819FF00u);  // red 25 at a quarter of its life left
  // The emitter still points at the splines, so it is ended before they are destroyed.
  partEndEmitter(e);
  for (r3dSpline* k : s) r3dSplDestroy(k);
}

TEST_F(Renderer, SizesComeFromTheDepthRampWithBiasAndScales) {
  // The ramp runs from depth 10 to 40, width 4 down to 1 and height 2 up to 8. Depth 25 is halfway
  // and gives 2.5 and 5. At depth 5 the line would give 4.5 and 1, which clamp to 4 and 2; at 80
  // it would give -3 and 16, which clamp to 1 and 8. One size shrinks while the other grows, so
  // the clamp has to work whichever end is larger.
  struct Case {
    uint32_t drawFlags;
    float z, bias, widthScale;
    float w, h, drawnZ;
  } cases[] = {
      {0, 10, 0, 1, 10, 5, 10},
      {0, 10, 5, 2, 20, 5, 15},   // the bias moves the depth, not the size
      {0, 10, -20, 1, 10, 5, 1},  // never nearer than the near plane
      {PART_DRAW_RAMP, 25, 0, 1, 2.5f, 5, 25},
      {PART_DRAW_RAMP, 5, 0, 1, 4, 2, 5},    // clamped to the near sizes
      {PART_DRAW_RAMP, 80, 0, 1, 1, 8, 80},  // and to the far ones
  };
  for (const Case& c : cases) {
    partEMITTER d{};
    d.drawFlags = c.drawFlags | PART_DRAW_NO_FADE;
    d.rate = 10;
    d.updateCB = keepParticle;
    d.alpha = 255;
    d.depthBias = c.bias;
    d.halfWidth[0] = c.drawFlags ? 4 : 100;
    d.halfWidth[1] = 1;
    d.halfHeight[0] = c.drawFlags ? 2 : 50;
    d.halfHeight[1] = 8;
    d.rampDepth[0] = 10;
    d.rampDepth[1] = 40;
    partEMITTER* e = partCreateEmitter(&d, 1, 0);
    ASSERT_NE(e, nullptr);
    put(e, {0, 0, c.z})->widthScale = c.widthScale;
    const auto polys = view({e});
    ASSERT_EQ(polys.size(), 1u) << c.z;
    expectQuad(polys[0], kCx, kCy, c.w, c.h, c.drawnZ, cam.nearDist / c.drawnZ, 0xFF000000u);
    partEndEmitter(e);
  }
  // A narrower viewport scales both half sizes by its width.
  r3dCameraSetViewport(&cam, 0, 0, 320, 480);
  partEMITTER* e = emitter();
  put(e, {0, 0, 10});
  const auto polys = view({e});
  ASSERT_EQ(polys.size(), 1u);
  // Vertex 2 is bottom right and vertex 0 top left, so the difference is the full height.
  // viewScale is 320 / 640 = 0.5 and scales the height too, although the viewport is still 480
  // high and viewScaleY stays 1.
  EXPECT_NEAR(polys[0].vertices[2].y - polys[0].vertices[0].y, 2 * 5 * 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(e->viewScaleY, 1.0f);
}

TEST_F(Renderer, AnglesTurnTheQuadWithAPositiveCosine) {
  partEMITTER* e = emitter();
  const float w = 10, h = 5;
  // s and c are the sine and cosine the quad should be turned by. For 150 degrees the sine is 0.5
  // and the positive root is 0.866, the same pair as for 30 degrees, so both angles draw the same
  // quad.
  struct Case {
    float angle, s, c;
  } cases[] = {
      {0, 0, 1},  {180, 0, 1},  // 180 degrees leaves the quad as it is
      {90, 1, 0}, {270, -1, 0}, {30, 0.5f, 0.8660254f}, {150, 0.5f, 0.8660254f},  // past 90 the quad turns back
  };
  const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const Case& c : cases) {
    // Removes the previous case's particle; otherwise the view would hold two quads and the size
    // check would fail.
    partKillParticles(e);
    put(e, {0, 0, 10}, c.angle);
    const auto polys = view({e});
    ASSERT_EQ(polys.size(), 1u);
    for (int k = 0; k < 4; ++k) {
      const float dx = corner[k][0] * w, dy = corner[k][1] * h;
      EXPECT_NEAR(polys[0].vertices[static_cast<size_t>(k)].x, kCx + dx * c.c - dy * c.s, 1e-3) << c.angle;
      EXPECT_NEAR(polys[0].vertices[static_cast<size_t>(k)].y, kCy + dx * c.s + dy * c.c, 1e-3) << c.angle;
    }
  }
}

// ---- What a view collects -----------------------------------------------------------

TEST_F(Renderer, ViewsSkipParticlesBehindHiddenEmittersAndOtherViewports) {
  partEMITTER* e = emitter();
  partPARTICLE* behind = put(e, {0, 0, -5});
  partPARTICLE* onNear = put(e, {0, 0, 1});  // not beyond the near distance
  put(e, {0, 0, 10});
  EXPECT_EQ(view({e}).size(), 1u);
  EXPECT_TRUE(behind->flags & PARTP_BEHIND);
  EXPECT_TRUE(onNear->flags & PARTP_BEHIND);

  e->flags |= PART_HIDDEN;
  EXPECT_TRUE(view({e}).empty());
  partStep(e, 0);  // a step shows it again
  EXPECT_EQ(view({e}).size(), 1u);

  struct Case {
    int32_t filter, viewport, collected;
  } cases[] = {{-1, 1, 1}, {1, 1, 1}, {0, 1, 0}};
  gmCAMERA camera{};
  camera.camera = cam;
  for (const Case& c : cases) {
    e->cameraFilter = c.filter;
    camera.index = c.viewport;
    rendBeginView(&camera.camera);
    // Goes through the render broadcast because partRendEmitter itself does not look at
    // cameraFilter. The count has to be read before rendEndView, which sets it back to 0.
    gmpBroadcast(GMP_RENDER, &camera, GMPB_PRIORITY);
    EXPECT_EQ(partRendGetCount(), c.collected) << c.filter;
    rendEndView();
  }
}

// The flag is read from the first list entry before the sort, so collection order decides, not
// depth. After the sort the first entry would be plain, at depth 20, in both views.
TEST_F(Renderer, TheUnsupportedFlagOfTheFirstCollectedEmitterHidesTheWholeView) {
  partEMITTER* odd = emitter(0, PART_DRAW_UNSUPPORTED | PART_DRAW_NO_FADE);
  partEMITTER* plain = emitter();
  put(odd, {0, 0, 10});
  put(plain, {0, 0, 20});
  reports.take(Channels::kVekErrors);
  EXPECT_TRUE(view({odd, plain}).empty());
  EXPECT_EQ(reports.all.back(), "UNSUPPORTED");
  reports.clear();
  EXPECT_EQ(view({plain, odd}).size(), 2u);  // only the first one is asked
  EXPECT_TRUE(reports.all.empty());
  reports.release();
}

TEST_F(Renderer, AViewCollectsAtMostTheVisibleCap) {
  partEMITTER* e = emitter();
  // The emitter must have room for more particles than the renderer keeps, or the emitter's own
  // limit would be tested instead of the cap.
  ASSERT_GT(e->capacity, PART_MAX_VISIBLE + 10);
  for (int32_t k = 0; k < PART_MAX_VISIBLE + 10; ++k) put(e, {0, 0, 10.0f + static_cast<float>(k) * 0.001f});
  rendBeginView(&cam);
  partRendEmitter(&cam, e);
  EXPECT_EQ(partRendGetCount(), PART_MAX_VISIBLE);
  rendEndView();
  EXPECT_EQ(rec.only(RendCall::kScreenPoly).size(), static_cast<size_t>(PART_MAX_VISIBLE));
  EXPECT_EQ(partRendGetCount(), 0);
}

// ---- Textures and material words -------------------------------------------------------

TEST_F(Renderer, MaterialFollowsTheParticleTextureAndFrontEndFlag) {
  EXPECT_EQ(partRendGetDefaultTexture(), particle);
  partEMITTER* own = emitter(0, PART_DRAW_NO_FADE | PART_DRAW_FRONT_END);
  own->texture = spark;
  partEMITTER* plain = emitter();
  EXPECT_EQ(plain->texture, particle);  // a null texture becomes the default one
  put(own, {0, 0, 30});
  put(own, {0, 0, 20})->texture = 0;  // any index but -1: the default texture
  put(plain, {0, 0, 10});
  view({own, plain});
  struct Seen {
    RendCall::Kind kind;
    txmTEXTURE* texture;
    bool frontEnd;
  };
  // Every recorded call is compared in order, so a material set again without a change of texture
  // or flag would make the list too long. The particle at 20 changes the texture alone and the one
  // at 10 the front-end flag alone; either is enough for a new material.
  std::vector<Seen> got;
  for (const RendCall& c : rec.calls)
    got.push_back({c.kind, c.material.textures[0], (c.material.flags & RENDM_NO_DRIVER_XFORM) != 0});
  const Seen want[] = {
      {RendCall::kMaterial, particle, false},  // the batch starts with the default texture
      {RendCall::kMaterial, spark, true},     {RendCall::kScreenPoly, spark, true},
      {RendCall::kMaterial, particle, true},  {RendCall::kScreenPoly, particle, true},
      {RendCall::kMaterial, particle, false}, {RendCall::kScreenPoly, particle, false},
  };
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].kind, want[k].kind) << k;
    EXPECT_EQ(got[k].texture, want[k].texture) << k;
    EXPECT_EQ(got[k].frontEnd, want[k].frontEnd) << k;
  }
  EXPECT_EQ(rec.calls[0].material.flags, RENDM_BLEND | RENDM_ADD);
  EXPECT_EQ(rec.calls[0].material.textureCount, 1);
}

std::vector<float> g_seenSizes;
// Runs after the half sizes and colour are worked out and before the corners are built, so what it
// writes through the pointers is what gets drawn.
void growAndTint(partEMITTER*, partPARTICLE*, float* w, float* h, uint32_t* color) {
  g_seenSizes = {*w, *h};
  *w *= 2;
  *color = 0x80FF0000u;
}
r3dCamera* g_preDrawCamera = nullptr;
// Runs first for each drawn particle, before its size, colour and corners are computed, so a
// change to the particle here shows in the same view.
void noteCamera(r3dCamera* camera, partPARTICLE* p) {
  g_preDrawCamera = camera;
  p->angle = 0;
}

TEST_F(Renderer, CallbacksSeeAndChangeEachDrawnParticle) {
  partEMITTER* e = emitter();
  e->drawCB = growAndTint;
  e->preDrawCB = noteCamera;
  put(e, {0, 0, 10}, 45);
  const auto polys = view({e});
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(g_preDrawCamera, &cam);
  EXPECT_EQ(g_seenSizes, (std::vector<float>{10, 5}));
  expectQuad(polys[0], kCx, kCy, 20, 5, 10, 0.1f, 0x80FF0000u);  // the angle was reset before drawing
}

// ---- Batches -----------------------------------------------------------------------

struct Batch {
  uint32_t blend;
  std::vector<rendVERTEX> vertices;
};
std::vector<Batch> g_batches;
// Copies the vertices, because the renderer fills the same array again after each flush and the
// pointer is good only during the call.
int recordBatch(int32_t quads, const rendVERTEX* v, const rendMATERIAL* m) {
  g_batches.push_back(
      {m->flags & (RENDM_BLEND | RENDM_ALPHA | RENDM_ADD), std::vector<rendVERTEX>(v, v + 4 * quads)});
  return 1;
}

TEST_F(Renderer, QuadsOfOneStateInARowGoAsOneBatchAndQuadsOffTheViewAreLeftOut) {
  // World x of a particle at depth z whose centre lands `dx` pixels right of the view's centre.
  r3dV inView;
  r2dV probe;
  const r3dV unit{-1, 0, 10};
  ASSERT_EQ(rendProjectPoint(&cam, &unit, &inView, &probe), 1);
  ASSERT_GT(probe.x, kCx);
  // The shift on screen grows with world x and falls with depth, so one probe at depth 10 gives
  // the scale. Asking for the probe's own shift at depth 10 returns -1, the probe's world x.
  const auto xAt = [&](float dx, float z) { return -dx * z / (10 * (probe.x - kCx)); };
  const auto scene = [&] {
    partEMITTER* alpha = emitter();
    partEMITTER* add = emitter(PART_ADDITIVE);
    put(alpha, {0, 0, 60});
    put(alpha, {0, 1, 50});
    // The centre lands at x = 652 and the half width is about 9.5, so the left edge is near 642.5,
    // past the right border of 640 plus the one pixel margin. The next one has its left edge near
    // 635 and stays.
    put(alpha, {xAt(320 + 12, 10.5f), 0, 10.5f});   // half width 100 / 10.5 < 10 px: wholly right of the view
    put(alpha, {xAt(320 + 5, 10.25f), 0, 10.25f});  // straddles the right edge
    put(add, {0, 0, 20});
    put(add, {0, 0, 15});
    put(alpha, {0, -1, 10});
    put(alpha, {0, 0, -5});  // behind the camera
    return std::vector<partEMITTER*>{alpha, add};
  };
  // Without a batch routine: a screen polygon each.
  std::vector<partEMITTER*> made = scene();
  const auto polys = view({made[0], made[1]});
  partKillAll();
  ASSERT_EQ(polys.size(), 6u);  // eight put, one off the view and one behind the camera left out
  // With one: the same quads, batched while texture, depth word and blend stay.
  rendDRIVER d;
  rendGetDriver(&d);
  // The screen polygon routine is passed on unchanged, because drawOne adds no quad to the batch
  // when the driver has none.
  rendSetScreenQuadsCB(d.screenPoly, recordBatch);
  g_batches.clear();
  made = scene();
  EXPECT_TRUE(view({made[0], made[1]}).empty());
  // Taken out before the fatal checks below, so a failing one cannot leave recordBatch installed
  // for later tests.
  rendSetScreenQuadsCB(nullptr, nullptr);
  const uint32_t alphaBlend = RENDM_BLEND | RENDM_ALPHA, addBlend = RENDM_BLEND | RENDM_ADD;
  // The off-view particle at 10.5 still switches the blend back to alpha and so sends the additive
  // batch, but adds no quad; the one at 10.25 then opens the third batch.
  ASSERT_EQ(g_batches.size(), 3u);
  const uint32_t blends[] = {alphaBlend, addBlend, alphaBlend};
  const size_t quads[] = {2, 2, 2};  // far to near: alpha 60, 50; additive 20, 15; alpha 10.25, 10
  size_t next = 0;
  for (size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(g_batches[b].blend, blends[b]) << b;
    ASSERT_EQ(g_batches[b].vertices.size(), 4 * quads[b]) << b;
    for (size_t k = 0; k < g_batches[b].vertices.size(); ++k, ++next) {
      const rendVERTEX& got = g_batches[b].vertices[k];
      const rendVERTEX& want = polys[next / 4].vertices[next % 4];
      // Compares bytes, not near values: batching must change how quads are handed over and
      // nothing in the vertices. next counts vertices across the batches, so next / 4 is the
      // matching polygon.
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << b << " " << k;
      for (const float x : got.extra) EXPECT_EQ(x, 0.0f) << b << " " << k;  // the front end leaves them zero
    }
  }
  const float depths[] = {60, 50, 20, 15, 10.25f, 10};
  for (size_t q = 0; q < 6; ++q) EXPECT_FLOAT_EQ(polys[q].vertices[0].z, depths[q]) << q;
  EXPECT_GT(polys[4].vertices[2].x, 640.0f);  // the straddling quad is kept
  EXPECT_LT(polys[4].vertices[0].x, 640.0f);
}

}  // namespace
