// Primitives: the world-polygon path (driver transform, back faces, near and
// window clipping, projection), the transparent queues, lines, point
// projection, debug shapes, deferred objects and batches of screen quads.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/rend/tests/rendtest.h"

using namespace rendtest;

namespace {

// ---- Helpers -----------------------------------------------------------------

constexpr uint32_t kGlass = RENDM_TRANSPARENT | RENDM_BLEND | RENDM_ALPHA;

// Filled by logCB and shared with the test that installs it. The callback is a plain function
// without a context argument, so the text has to land in a global, which the test clears before
// use.
std::vector<std::string> g_log;

// A null text is stored as an empty string, because building a std::string from null is undefined.
int logCB(uint32_t, const char* text) {
  g_log.emplace_back(text ? text : "");
  return 1;
}

// Vertex in whichever space the caller means: world space for the driver's transform, camera space
// under RENDM_CAMERA_SPACE. Fields not named here stay zero.
rendWVERTEX wv(float x, float y, float z, uint32_t color = 0xff808080u, float u = 0, float v = 0) {
  rendWVERTEX w{};
  w.x = x, w.y = y, w.z = z, w.color = color, w.u = u, w.v = v;
  return w;
}

// World point of a camera-space point of the fixture's camera.
rendWVERTEX fromView(const r3dCamera& cam, float x, float y, float z, uint32_t color = 0xff808080u) {
  // Elements 0-2, 4-6 and 8-10 are the camera's x, y and z axes in the world, and 12-14 its
  // position. The sum is therefore position + x * right + y * up + z * forward, the inverse of
  // what the front end does when it projects.
  const float* m = cam.matrix.m;
  return wv(m[12] + x * m[0] + y * m[4] + z * m[8], m[13] + x * m[1] + y * m[5] + z * m[9],
            m[14] + x * m[2] + y * m[6] + z * m[10], color);
}

// Fields beyond the flags and the texture count stay zero, so the routes taken in the tests depend
// on these two alone.
rendMATERIAL material(uint32_t flags, int32_t textures = 0) {
  rendMATERIAL m{};
  m.flags = flags;
  m.textureCount = textures;
  return m;
}

using Primitives = RendFixture;

// ---- Transparent queues -----------------------------------------------------------

TEST_F(Primitives, ScreenQueueDrawsFarToNear) {
  const rendMATERIAL glass = material(kGlass);
  beginView();
  // Submitted as 5, 20, 10, an order that is neither rising nor falling, so neither keeping nor
  // reversing it would give the expected 20, 10, 5. The three vertices share one z, which makes
  // the result independent of how a polygon's depth is taken from them.
  for (float z : {5.0f, 20.0f, 10.0f}) {
    rendVERTEX v[3]{};
    for (rendVERTEX& p : v) p.z = z;
    ASSERT_EQ(rendRenderPolyCompat(3, v, &glass), 1);
  }
  // Nothing may reach the slot before the view ends, since a later polygon could still lie farther
  // away.
  EXPECT_TRUE(rec().screenPolys.empty());
  endView();
  ASSERT_EQ(rec().screenPolys.size(), 3u);
  EXPECT_EQ(rec().screenPolys[0].v[0].z, 20.0f);
  EXPECT_EQ(rec().screenPolys[1].v[0].z, 10.0f);
  EXPECT_EQ(rec().screenPolys[2].v[0].z, 5.0f);
}

// Fills the queue to exactly REND_QUEUE_SIZE, then checks that one more polygon returns 0 and logs
// one message, that the queued ones still draw, and that the next view starts with room again.
TEST_F(Primitives, FullScreenQueueRefusesWithItsMessageUntilTheViewEnds) {
  g_log.clear();
  // The level and the callback are process-wide, so both are saved here and put back at the end.
  // The level is raised for the time of the test so that the message reaches logCB.
  const uint32_t level = vekGetLogLevel();
  vekSetLogLevel(9);
  vekLOGCB previous = vekSetLogCB(logCB);
  const rendMATERIAL glass = material(kGlass);
  rendVERTEX v[3]{};
  beginView();
  for (int i = 0; i < REND_QUEUE_SIZE; ++i) ASSERT_EQ(rendRenderPolyCompat(3, v, &glass), 1) << i;
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(rendRenderPolyCompat(3, v, &glass), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"rendRenderPolyCompat(): NTranspPoly >= MAX_TRANSP_POLY\n"}));
  endView();
  // The refused polygon is dropped and displaces nothing: exactly the accepted ones come out.
  EXPECT_EQ(rec().screenPolys.size(), static_cast<size_t>(REND_QUEUE_SIZE));
  beginView();
  EXPECT_EQ(rendRenderPolyCompat(3, v, &glass), 1);
  endView();
  vekSetLogCB(previous);
  vekSetLogLevel(level);
}

// ---- Runs of screen quads ---------------------------------------------------------

std::vector<int32_t> g_runs;  // quads of each run the quad routine took
// Records only the length of the run. It leaves rec().screenPolys untouched, so a test can tell
// the run path from the polygon path.
int takeRun(int32_t quads, const rendVERTEX*, const rendMATERIAL*) {
  g_runs.push_back(quads);
  return 1;
}
// Its only use is to have another address than the routine in the slot, which makes the pairing
// fail.
int otherPoly(int32_t, rendVERTEX*, const rendMATERIAL*) { return 1; }

// Three quads, corners numbered through x so each arrives in its place.
std::vector<rendVERTEX> threeQuads() {
  // Corner i of quad q gets x = 4 * q + i, so corner 1 of quad 2 carries 9. A swapped or skipped
  // corner shows up as a wrong number.
  std::vector<rendVERTEX> v(12);
  for (size_t i = 0; i < v.size(); ++i) v[i].x = static_cast<float>(i);
  return v;
}

// A quad routine is registered together with the polygon routine it stands for. The run goes to it
// only while that same polygon routine sits in the driver's slot; otherwise each quad goes through
// the slot as a polygon of four, so a replaced slot misses nothing.
TEST_F(Primitives, QuadRunsGoToTheQuadRoutineOnlyBehindItsOwnPolygonRoutine) {
  const std::vector<rendVERTEX> v = threeQuads();
  rendDRIVER table;
  rendGetDriver(&table);
  // Taken from the installed table, because the pairing compares against the routine that is
  // really in the slot.
  const rendSCREENPOLYCB recording = table.screenPoly;
  const rendMATERIAL glass = material(kGlass);
  const rendMATERIAL given = material(0);
  struct Case {
    const char* what;
    rendSCREENPOLYCB paired;  // the polygon routine the quad routine stands for
    const rendMATERIAL* material;
    bool run;  // one run of three; else three polygons of four
  };
  const Case cases[] = {
      {"paired with the slot's routine", recording, nullptr, true},
      {"a given material is made current once", recording, &given, true},
      {"another routine in the slot sees every quad", otherPoly, nullptr, false},
      {"no quad routine", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rendSetMaterial(&given);  // an opaque current material, whatever ran before
    // Cleared after rendSetMaterial above, so that a call made there cannot enter the s18 count
    // below.
    rec() = Recorder{};
    g_runs.clear();
    rendSetScreenQuadsCB(c.paired, c.paired ? takeRun : nullptr);
    beginView();
    EXPECT_EQ(rendRenderScreenQuads(3, v.data(), c.material), 1);
    endView();
    // With a null material the quads use the current one and s18 is not called. With a given
    // material, a run of three calls it once instead of once for each quad.
    EXPECT_EQ(countCalls("s18"), c.material ? (c.run ? 1 : 3) : 0);
    if (c.run) {
      EXPECT_EQ(g_runs, std::vector<int32_t>{3});
      EXPECT_TRUE(rec().screenPolys.empty());
      continue;
    }
    EXPECT_TRUE(g_runs.empty());
    ASSERT_EQ(rec().screenPolys.size(), 3u);
    for (size_t q = 0; q < 3; ++q) {
      ASSERT_EQ(rec().screenPolys[q].v.size(), 4u);
      for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rec().screenPolys[q].v[i].x, static_cast<float>(4 * q + i));
    }
  }
  // Transparent quads join the screen queue one by one, even behind the pair.
  rec() = Recorder{};
  g_runs.clear();
  // The pair matches the slot here, so only the transparent material can keep the quads away from
  // takeRun. They need separate places in the queue to be sorted by depth.
  rendSetScreenQuadsCB(recording, takeRun);
  beginView();
  EXPECT_EQ(rendRenderScreenQuads(3, v.data(), &glass), 1);
  EXPECT_TRUE(rec().screenPolys.empty());
  endView();
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(rec().screenPolys.size(), 3u);
  // Nothing to draw is refused.
  EXPECT_EQ(rendRenderScreenQuads(0, v.data(), nullptr), 0);
  // A null vertex pointer is refused like a zero count, before either routine is called; the still
  // empty g_runs confirms it.
  EXPECT_EQ(rendRenderScreenQuads(1, nullptr, nullptr), 0);
  EXPECT_EQ(g_runs.size(), 0u);
  // Ending the front end forgets the pair.
  rendTerm();
  ASSERT_EQ(rendInit(64), 1);
  // The recording driver is installed again but rendSetScreenQuadsCB is not called again. A quad
  // arriving as a polygon therefore shows that the pair did not outlive rendTerm.
  installRecordingDriver(false);
  rendSetMaterial(&given);
  rec() = Recorder{};
  beginView();
  EXPECT_EQ(rendRenderScreenQuads(1, v.data(), nullptr), 1);
  endView();
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(rec().screenPolys.size(), 1u);
}

// More than 20 vertices never reach a queue or a slot.
TEST_F(Primitives, OversizedPolygonsAreRefused) {
  // The world slots are installed as well, so a polygon that slipped past the size check would be
  // recorded by one of the three slots counted at the end.
  installRecordingDriver(true);
  std::vector<rendVERTEX> sv(REND_POLY_MAX + 1);
  std::vector<rendWVERTEX> wvs(REND_POLY_MAX + 1);
  const rendMATERIAL opaque = material(RENDM_CURRENT);
  const rendMATERIAL glass = material(kGlass);
  beginView();
  // The opaque material tests the direct path and the glass one the queues; the limit has to hold
  // on both.
  for (const rendMATERIAL* m : {&opaque, &glass}) {
    EXPECT_EQ(rendRenderPolyCompat(REND_POLY_MAX + 1, sv.data(), m), 0);
    EXPECT_EQ(rendRenderWorldPoly(REND_POLY_MAX + 1, wvs.data(), m), 0);
    EXPECT_EQ(rendRenderWorldPoly2(REND_POLY_MAX + 1, wvs.data(), m), 0);
    EXPECT_EQ(rendRenderPoly(&cam, REND_POLY_MAX + 1, wvs.data(), 0, m), 0);
  }
  r3dPOLY points{};
  // The lower bound: two points make no polygon and are refused too.
  points.count = 2;
  EXPECT_EQ(rendRenderPolyColor(&cam, &points, 0, &opaque, 0), 0);
  endView();
  // Counted after endView, so an oversized polygon that had been queued instead of refused would
  // have been drawn by now and be seen.
  EXPECT_EQ(countCalls("s15") + countCalls("s16") + countCalls("poly2"), 0);
}

// ---- World polygons ------------------------------------------------------------------

struct RouteCase {
  // One route: a material's flags and texture count, the slot its polygon must arrive in, and
  // whether it arrives at once or only when the view ends.
  const char* what;
  uint32_t flags;
  int32_t textures;
  const char* slot;
  bool atViewEnd;
};

// One texture goes to s16 and two go to poly2. RENDM_NO_DRIVER_XFORM and RENDM_CAMERA_SPACE make
// the front end transform the polygon itself and send it to the screen slot s15, even though the
// world slots are present.
TEST_F(Primitives, WorldPolygonsTakeTheDriversTransformUnlessTheMaterialSaysNot) {
  const RouteCase cases[] = {
      {"opaque", 0, 1, "s16", false},
      {"two textures", 0, 2, "poly2", false},
      {"transparent", kGlass, 1, "s16", true},
      {"transparent, two textures", kGlass, 2, "poly2", true},
      {"front-end transform", RENDM_NO_DRIVER_XFORM, 1, "s15", false},
      {"camera space", RENDM_CAMERA_SPACE, 1, "s15", false},
  };
  installRecordingDriver(true);
  const rendWVERTEX quad[4] = {fromView(cam, -1, -1, 10), fromView(cam, 1, -1, 10), fromView(cam, 1, 1, 10),
                               fromView(cam, -1, 1, 10)};
  // The same square in camera space. A RENDM_CAMERA_SPACE material skips the world-to-camera step,
  // so it must be fed these coordinates instead of the world ones.
  const rendWVERTEX viewQuad[4] = {wv(-1, -1, 10), wv(1, -1, 10), wv(1, 1, 10), wv(-1, 1, 10)};
  for (const RouteCase& c : cases) {
    rec().calls.clear();
    const rendMATERIAL m = material(c.flags, c.textures);
    beginView();
    EXPECT_EQ(rendRenderPoly(&cam, 4, (c.flags & RENDM_CAMERA_SPACE) ? viewQuad : quad, 0, &m), 1) << c.what;
    // Checked on both sides of endView: a transparent polygon counts 0 here and 1 afterwards,
    // while an opaque one counts 1 both times and so is not drawn again.
    EXPECT_EQ(countCalls(c.slot), c.atViewEnd ? 0 : 1) << c.what;
    endView();
    EXPECT_EQ(countCalls(c.slot), 1) << c.what;
  }
}

// Each 8-bit channel within one step (colours are truncated).
bool nearColor(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    // Both channels are widened to signed int before subtracting, as an unsigned 0 - 1 would wrap
    // to a huge value. For example, 0xff against 0xfe passes with d = 1 and 0xff against 0xfd
    // fails with d = 2.
    const int d = static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

// Without slot 16 the front end transforms, projects and maps to the
// viewport; colours follow the plane through the first three vertices.
TEST_F(Primitives, OpaqueWorldPolygonReachesTheScreenSlot) {
  // Blue rises from 0 to 0xff along x and green along y, so the four colours lie on one plane. The
  // plane through the first three gives the fourth corner blue 0 and green 0xff, which is its own
  // colour, so the fourth can be compared too.
  const rendWVERTEX quad[4] = {fromView(cam, -1, -1, 10, 0xff000000u), fromView(cam, 1, -1, 10, 0xff0000ffu),
                               fromView(cam, 1, 1, 10, 0xff00ffffu), fromView(cam, -1, 1, 10, 0xff00ff00u)};
  const rendMATERIAL m = material(0);
  beginView();
  EXPECT_EQ(rendRenderPoly(&cam, 4, quad, 0, &m), 1);
  endView();
  ASSERT_EQ(rec().screenPolys.size(), 1u);
  const std::vector<rendVERTEX>& v = rec().screenPolys[0].v;
  ASSERT_EQ(v.size(), 4u);
  // Pixels per unit of the view plane, where a point's coordinates are x / z and y / z. The
  // corners at ±1 and depth 10 therefore sit at ±0.1.
  const float sx = cam.viewportW / cam.windowW, sy = cam.viewportH / cam.windowH;
  const float xs[4] = {-0.1f, 0.1f, 0.1f, -0.1f}, ys[4] = {-0.1f, -0.1f, 0.1f, 0.1f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[i].x, (xs[i] - cam.windowX) * sx, 1e-3f) << i;
    // The y axis turns over: the window's top edge, windowY + windowH, becomes pixel row 0.
    EXPECT_NEAR(v[i].y, (cam.windowY + cam.windowH - ys[i]) * sy, 1e-3f) << i;
    EXPECT_NEAR(v[i].z, 10.0f, 1e-4f);
    // rhw is scaled by the near distance, so it is 1 on the near plane and falls with depth.
    EXPECT_NEAR(v[i].rhw, cam.nearDist / 10.0f, 1e-6f);
    EXPECT_TRUE(nearColor(v[i].color, quad[i].color)) << std::hex << v[i].color << " " << quad[i].color;
  }
}

struct FacingCase {
  const char* what;
  bool away;
  bool cull;
  uint32_t flags;
  bool drawn;
};

TEST_F(Primitives, BackFacesAreDroppedUnlessTwoSidedOrCullingIsOff) {
  const FacingCase cases[] = {
      {"front", false, true, 0, true},
      {"back, culled", true, true, 0, false},
      {"back, two-sided", true, true, RENDM_TWO_SIDED, true},
      {"back, culling off", true, false, 0, true},
  };
  // Seen from the camera with x to the right and y up, this order runs counter-clockwise, which
  // counts as the front. The second triangle has the same corners in reverse order.
  const rendWVERTEX front[3] = {wv(-1, -1, 10), wv(1, -1, 10), wv(1, 1, 10)};
  const rendWVERTEX back[3] = {wv(1, 1, 10), wv(1, -1, 10), wv(-1, -1, 10)};
  for (const FacingCase& c : cases) {
    rec().screenPolys.clear();
    if (c.cull) rendSetFlags(REND_F_CULL);
    else rendClearFlags(REND_F_CULL);
    const rendMATERIAL m = material(RENDM_CAMERA_SPACE | c.flags);
    beginView();
    // A culled polygon still returns 1: being dropped is a normal outcome, unlike the 0 for
    // refused input.
    EXPECT_EQ(rendRenderPoly(&cam, 3, c.away ? back : front, 0, &m), 1) << c.what;
    EXPECT_EQ(rec().screenPolys.size(), c.drawn ? 1u : 0u) << c.what;
    if (c.drawn) {
      // REND_F_BACKFACE tells which side the polygon just drawn has shown. A dropped polygon is
      // not checked for it.
      EXPECT_EQ(rendTestFlags(REND_F_BACKFACE) != 0, c.away) << c.what;
    }
    endView();
  }
}

TEST_F(Primitives, PolygonNearerThanTheNearPlaneDrawsNothing) {
  const rendWVERTEX near[3] = {wv(-1, -1, 0.5f), wv(1, -1, 0.5f), wv(1, 1, 0.5f)};
  const rendMATERIAL m = material(RENDM_CAMERA_SPACE);
  beginView();
  // Clipping everything away is a success as well, so the result is 1 although nothing reaches the
  // slot.
  EXPECT_EQ(rendRenderPoly(&cam, 3, near, 0, &m), 1);
  endView();
  EXPECT_TRUE(rec().screenPolys.empty());
}

// A quad through the near plane and past the window's sides: every output
// vertex lies in the viewport at or beyond the near plane, colours
// interpolated between the corners.
TEST_F(Primitives, ClipAgainstTheNearPlaneAndTheWindow) {
  // The depth runs from 0.5 to 2 across the near plane, and x = ±3 is outside the window even at
  // the far edge, where x / z is 1.5. Both kinds of clipping therefore have to cut this quad.
  const rendWVERTEX quad[4] = {wv(-3, -1, 0.5f, 0xff000000u), wv(3, -1, 0.5f, 0xff000000u),
                               wv(3, 1, 2, 0xffff0000u), wv(-3, 1, 2, 0xffff0000u)};
  const rendMATERIAL m = material(RENDM_CAMERA_SPACE);
  beginView();
  EXPECT_EQ(rendRenderPoly(&cam, 4, quad, 0, &m), 1);
  endView();
  ASSERT_EQ(rec().screenPolys.size(), 1u);
  const std::vector<rendVERTEX>& v = rec().screenPolys[0].v;
  ASSERT_GE(v.size(), 4u);
  // These show that the cuts really happened, since the range checks in the loop would also hold
  // for a polygon clipped too far. bottomEdge stands for a vertex on the near plane, the lower
  // border of what is left.
  bool leftEdge = false, bottomEdge = false;
  for (const rendVERTEX& p : v) {
    EXPECT_GE(p.x, -1e-3f);
    EXPECT_LE(p.x, 640 + 1e-3f);
    EXPECT_GE(p.y, -1e-3f);
    EXPECT_LE(p.y, 480 + 1e-3f);
    EXPECT_GE(p.z, cam.nearDist - 1e-5f);
    EXPECT_LE(p.rhw, 1.0f + 1e-5f);
    leftEdge = leftEdge || std::fabs(p.x) < 1e-2f;
    // y = -1 + 2 (z - 0.5) / 1.5 in the plane; red follows the same fraction.
    const float f = (p.z - 0.5f) / 1.5f;
    // At z = 1.25 the fraction is 0.75 / 1.5 = 0.5 and red should be 127.5. The tolerance of just
    // over 1 allows for truncation to whole steps.
    EXPECT_NEAR(static_cast<float>((p.color >> 16) & 0xff), 255 * f, 1.01f) << p.z;
    EXPECT_EQ(p.color >> 24, 0xffu);
    bottomEdge = bottomEdge || std::fabs(p.z - cam.nearDist) < 1e-4f;
  }
  EXPECT_TRUE(leftEdge);
  EXPECT_TRUE(bottomEdge);
}

// One vertex of a 20-gon behind the near plane: the clip makes 21 vertices,
// which the clip buffers hold.
TEST_F(Primitives, ClippedTwentyGonKeepsItsGrowth) {
  rendWVERTEX ring[REND_POLY_MAX];
  for (int i = 0; i < REND_POLY_MAX; ++i) {
    // Steps of 18 degrees starting at -90, so vertex 0 is the lowest point of the ring and its
    // neighbours lie evenly on both sides.
    const float a = (-90.0f + 18.0f * static_cast<float>(i)) * 3.14159265f / 180.0f;
    // Depth rises with height: vertex 0 gets z = 0.9, while its neighbours at sin = -0.951 already
    // get about 1.14. Since z = 5.9 + 10 * y, the ring stays flat. The small radius keeps it
    // inside the window, so only the near plane cuts it.
    ring[i] = wv(0.5f * std::cos(a), 0.5f * std::sin(a), 0.9f + 5.0f * (std::sin(a) + 1.0f));
  }
  const rendMATERIAL m = material(RENDM_CAMERA_SPACE | RENDM_TWO_SIDED);
  beginView();
  EXPECT_EQ(rendRenderPoly(&cam, REND_POLY_MAX, ring, 0, &m), 1);
  endView();
  ASSERT_EQ(rec().screenPolys.size(), 1u);
  // The cut replaces one vertex by the two crossing points on its edges: 20 - 1 + 2 = 21. The
  // input limit does not apply to the clipped result.
  EXPECT_EQ(rec().screenPolys[0].v.size(), static_cast<size_t>(REND_POLY_MAX + 1));
}

TEST_F(Primitives, NoClipProjectsOnlyAndKeepsColours) {
  const rendWVERTEX tri[3] = {wv(-1, -1, 10, 0x11223344u, 0.5f, 0.25f), wv(1, -1, 10, 0x55667788u),
                              wv(1, 1, 10, 0x99aabbccu)};
  const rendMATERIAL m = material(RENDM_CAMERA_SPACE, 1);
  beginView();
  // The fourth argument is 1 here and turns clipping off. Colours and texture coordinates then
  // pass through without interpolation, so they are compared exactly rather than within a step.
  EXPECT_EQ(rendRenderPoly(&cam, 3, tri, 1, &m), 1);
  endView();
  ASSERT_EQ(rec().screenPolys.size(), 1u);
  const std::vector<rendVERTEX>& v = rec().screenPolys[0].v;
  EXPECT_EQ(v[0].color, 0x11223344u);
  EXPECT_EQ(v[2].color, 0x99aabbccu);
  EXPECT_EQ(v[0].u, 0.5f);
  EXPECT_EQ(v[0].v, 0.25f);
}

// ---- Lines and points ------------------------------------------------------------------

TEST_F(Primitives, ProjectPoint) {
  struct Case {
    float x, y, z;
    // Result 1 needs a point beyond the near plane and inside the window. The last two cases have
    // the depth of the first but lie at 50 / 10 = 5 on the view plane, far outside.
    int result;
  } cases[] = {{0, 0, 10, 1}, {0, 0, 0.5f, 0}, {0, 0, -10, 0}, {50, 0, 10, 0}, {0, -50, 10, 0}};
  for (const Case& c : cases) {
    const rendWVERTEX w = fromView(cam, c.x, c.y, c.z);
    const r3dV p{w.x, w.y, w.z};
    r3dV view{};
    r2dV screen{-1, -1};
    EXPECT_EQ(rendProjectPoint(&cam, &p, &view, &screen), c.result) << c.x << " " << c.y << " " << c.z;
    if (c.result) {
      // The one visible case lies on the view axis, so it must land in the middle of the 640 by
      // 480 viewport.
      EXPECT_NEAR(screen.x, 320, 1e-3f);
      EXPECT_NEAR(screen.y, 240, 1e-3f);
      EXPECT_NEAR(view.z, c.z, 1e-4f);
    }
  }
}

// View-plane points map to pixels through the window and the viewport,
// inside the window or not.
TEST_F(Primitives, ViewToScreen) {
  const float hw = cam.windowW / 2, hh = cam.windowH / 2;
  struct Case {
    float x, y, sx, sy;
  } cases[] = {{0, 0, 320, 240}, {-hw, hh, 0, 0}, {hw, -hh, 640, 480}, {2 * hw, 0, 960, 240}};
  for (const Case& c : cases) {
    const r2dV view{c.x, c.y};
    r2dV screen{};
    rendViewToScreen(&cam, &view, &screen);
    EXPECT_NEAR(screen.x, c.sx, 1e-3f) << c.x;
    EXPECT_NEAR(screen.y, c.sy, 1e-3f) << c.y;
  }
}

TEST_F(Primitives, Line3DPrefersTheWorldSlotAndElseClipsToTheScreen) {
  // One end is nearer than the near plane and the other well beyond it, so the screen path has to
  // shorten the line.
  const rendWVERTEX a = fromView(cam, 0, 0, 0.5f), b = fromView(cam, 0, 0, 10);
  const r3dV pa{a.x, a.y, a.z}, pb{b.x, b.y, b.z};
  beginView();
  EXPECT_EQ(rendDrawLine3D(&cam, &pa, &pb, 0xff00ff00u), 1);
  ASSERT_EQ(rec().screenLines.size(), 1u);
  const rendVERTEX& s = rec().screenLines[0].first;
  // The smaller depth is taken because the order of the clipped ends is not part of the rule. It
  // equals the near distance, no longer the 0.5 that went in.
  EXPECT_NEAR(std::fmin(s.z, rec().screenLines[0].second.z), cam.nearDist, 1e-5f);
  EXPECT_EQ(s.color, 0xff00ff00u);
  // Wholly behind the camera: clipped away.
  const rendWVERTEX c = fromView(cam, 0, 0, -5);
  const r3dV pc{c.x, c.y, c.z};
  EXPECT_EQ(rendDrawLine3D(&cam, &pc, &pc, 0), 1);
  EXPECT_EQ(rec().screenLines.size(), 1u);
  // Answers 9 only if the colour and the blend flags arrive as expected. Getting 9 back for a line
  // behind the camera shows that the world slot takes lines unclipped and that its result is
  // passed on.
  rendSetWorldLineCB([](const rendWVERTEX* wa, const rendWVERTEX*, const rendMATERIAL* m) {
    return wa->color == 0xff0000ffu && m->flags == (RENDM_BLEND | RENDM_ALPHA) ? 9 : -1;
  });
  EXPECT_EQ(rendDrawLine3D(&cam, &pc, &pc, 0xff0000ffu), 9);
  rendSetWorldLineCB(nullptr);
  rendSetScreenLineCB(nullptr);
  // With neither line slot installed there is nothing to draw with, and the result is 0.
  EXPECT_EQ(rendDrawLine3D(&cam, &pa, &pb, 0), 0);
  endView();
}

TEST_F(Primitives, DebugShapesDrawTheirEdges) {
  int lines = 0;
  // The line callback is a plain function pointer, so its lambda cannot capture the local count.
  // The static pointer gives it a way there.
  static int* counter;
  counter = &lines;
  rendSetWorldLineCB([](const rendWVERTEX*, const rendWVERTEX*, const rendMATERIAL*) { return ++*counter, 1; });
  const BBOX box{-1, -1, 9, 1, 1, 11};
  const BPRIZM prism{4, {{-1, 9}, {1, 9}, {1, 11}, {-1, 11}}, -1, 1};
  const r3dOBOX obox{{0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const BCYL cyl{{0, 0, 10}, 1, 2};
  const BSPHERE ball{{0, 0, 10}, 1};
  struct Case {
    const char* what;
    // Untyped, so that shapes of different types fit in one table. Each lambda casts back to its
    // own shape's type, so a row's function and pointer must be changed together.
    void (*draw)(r3dCamera*, const void*);
    const void* shape;
    // The boxes and the four-cornered prism have 4 bottom, 4 top and 4 upright edges, 12 in all.
    // The spheres draw two lines for each cell of their grid: 18 * 18 * 2 = 648 by default and 6 *
    // 4 * 2 = 48 for the coarse one.
    int lines;
  } cases[] = {
      {"box", [](r3dCamera* c, const void* s) { rendDrawBBox(c, static_cast<const BBOX*>(s), 1); }, &box, 12},
      {"prism", [](r3dCamera* c, const void* s) { rendDrawBPrizm(c, static_cast<const BPRIZM*>(s), 1); }, &prism,
       12},
      {"oriented box", [](r3dCamera* c, const void* s) { rendDrawOBox(c, static_cast<const r3dOBOX*>(s), 1); },
       &obox, 12},
      {"cylinder", [](r3dCamera* c, const void* s) { rendDrawCylinder(c, static_cast<const BCYL*>(s), 1); }, &cyl,
       18 * 5},
      {"sphere",
       [](r3dCamera* c, const void* s) { rendDrawSphere(c, static_cast<const BSPHERE*>(s), 1, nullptr); }, &ball,
       18 * 18 * 2},
      {"sphere 6 x 4 turned",
       [](r3dCamera* c, const void* s) {
         const r3dV d{1, 0, 0};
         rendDrawSphereEx(c, static_cast<const BSPHERE*>(s), 1, &d, 6, 4);
       },
       &ball, 6 * 4 * 2},
  };
  for (const Case& c : cases) {
    lines = 0;
    c.draw(&cam, c.shape);
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

// Filled shapes are transparent: their six faces wait for the end of the view.
TEST_F(Primitives, FilledShapesQueueSixTransparentFaces) {
  installRecordingDriver(true);
  const BBOX box{-1, -1, 9, 1, 1, 11};
  const BPRIZM prism{4, {{-1, 9}, {1, 9}, {1, 11}, {-1, 11}}, -1, 1};
  beginView();
  rendFillBBox(&cam, &box, 0x80ff0000u);
  rendFillBPrizm(&cam, &prism, 0x80ff0000u);
  EXPECT_EQ(countCalls("s16"), 0);
  endView();
  EXPECT_EQ(countCalls("s16"), 12);
  for (const ScreenPoly& p : rec().worldPolys) {
    EXPECT_EQ(p.flags, kGlass);
    EXPECT_EQ(p.v[0].color, 0x80ff0000u);
  }
}

// ---- Deferred objects -------------------------------------------------------------------

objINSTANCE* deferredAt(const r3dCamera& cam, float dist) {
  // The objects are made at the same point and differ only in the prism set below, so their
  // drawing order must come from the prism. Only x and z of the camera-space point enter it; the
  // height stays -1 to 1.
  objINSTANCE* o = makeNode(r3dV{0, 0, 0});
  o->renderFlags |= OBJ_RF_BLENDED;
  const rendWVERTEX c = fromView(cam, 0, 0, dist);
  o->prism = BPRIZM{4, {{c.x - 1, c.z - 1}, {c.x + 1, c.z - 1}, {c.x + 1, c.z + 1}, {c.x - 1, c.z + 1}}, -1, 1};
  return o;
}

TEST_F(Primitives, DeferredObjectsDrawFarToNear) {
  objINSTANCE* nearer = deferredAt(cam, 10);
  objINSTANCE* farther = deferredAt(cam, 30);
  objINSTANCE* a = deferredAt(cam, 10.2f);
  objINSTANCE* b = deferredAt(cam, 10.4f);
  // Handed to the fixture's list of roots, as these nodes have no parent that would own them.
  roots.insert(roots.end(), {nearer, farther, a, b});
  beginView();
  // Returns 1 for an object put in the queue, where an object drawn at once passes on the draw
  // routine's answer.
  EXPECT_EQ(rendDrawObj(nearer, 0, 0, 1), 1);
  EXPECT_EQ(rendDrawObj(farther, 0, 0, 1), 1);
  EXPECT_TRUE(rec().drawn.empty());
  rendFlushDeferred();
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{farther, nearer}));
  // While the flag is set, a deferred object draws at once.
  EXPECT_NE(rendTestFlags(REND_F_DEFERRED), 0u);
  // The flush has left the flag set. Without clearing it, the next two objects would be drawn at
  // once and the queue would not be tested.
  rendClearFlags(REND_F_DEFERRED);
  rec().drawn.clear();
  rendDrawObj(a, 0, 0, 1);
  rendDrawObj(b, 0, 0, 1);
  rendFlushDeferred();
  EXPECT_EQ(rec().drawn.size(), 2u);  // 0.2 apart: either order
  rendFlushDeferred();
  EXPECT_EQ(rec().drawn.size(), 2u);  // emptied
  endView();
  // Without a camera: the order of queueing.
  rendClearFlags(REND_F_DEFERRED);
  rec().drawn.clear();
  rendDrawObj(nearer, 0, 0, 1);
  rendDrawObj(farther, 0, 0, 1);
  rendFlushDeferred();
  // The nearer object comes first, the reverse of the sorted order above, so no sort has taken
  // place.
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{nearer, farther}));
}

TEST_F(Primitives, TreeWalkDefersMarkedNodes) {
  objINSTANCE* o = deferredAt(cam, 10);
  // Unlike a direct rendDrawObj, the walk makes the view test first, so the node needs a box ahead
  // of the camera to get as far as the queue.
  o->box = BBOX{-1, -1, 9, 1, 1, 11};
  roots.push_back(o);
  beginView();
  rendSetFlags(REND_F_DEFERRED);  // the walk defers all the same
  int32_t clip = 0;
  rendRenderTree(o, &clip);
  EXPECT_TRUE(rec().drawn.empty());
  rendFlushDeferred();
  EXPECT_EQ(rec().drawn, (std::vector<objINSTANCE*>{o}));
  endView();
}

// ---- Screen quads straight to the driver -----------------------------------------------------

std::vector<int32_t> g_batches;  // quads of each batch the quads routine saw
// Counterpart of takeRun that also reads the vertices, to check that a batch arrives as one
// unbroken array of four corners per quad.
int recordQuads(int32_t quads, const rendVERTEX* v, const rendMATERIAL*) {
  g_batches.push_back(quads);
  // Corner 0 of each quad carries the quad's number in x.
  for (int32_t q = 0; q < quads; ++q) EXPECT_EQ(v[4 * q].x, float(q)) << q;
  return 1;
}

// rendDriverScreenQuads is called outside a view and does not queue: blended quads are recorded
// before it returns. The pairing rule is that of rendRenderScreenQuads.
TEST_F(Primitives, QuadsStraightToTheDriverGoAsOneRunOnlyBehindItsOwnPolygonRoutine) {
  g_batches.clear();
  rendVERTEX v[4 * 3]{};
  // Corner k of quad q gets x = q + 0.25 * k, so the last corner of the last quad is 2.75. These
  // values are exact in a float and can be compared for equality.
  for (int32_t q = 0; q < 3; ++q)
    for (int32_t k = 0; k < 4; ++k) v[4 * q + k].x = float(q) + 0.25f * float(k);
  rendMATERIAL m{};
  m.flags = RENDM_BLEND | RENDM_ALPHA;
  struct Case {
    const char* what;
    bool install, ownTable;
    int32_t polys;
    std::vector<int32_t> batches;
  };
  const Case cases[] = {
      {"no quads routine: a polygon each", false, true, 3, {}},
      {"the table's own routine: one batch", true, true, 0, {3}},
      {"another table put in place: a polygon each", true, false, 3, {}},
  };
  // Kept for the whole test, both to name the paired routine and to put the table back after each
  // case.
  rendDRIVER own;
  rendGetDriver(&own);
  for (const Case& c : cases) {
    rendSetScreenQuadsCB(own.screenPoly, c.install ? recordQuads : nullptr);
    // Differs from the driver's table only in the polygon routine, which records in the same form.
    // The checks below can then serve both tables.
    rendDRIVER other = own;
    other.screenPoly = [](int32_t n, rendVERTEX* x, const rendMATERIAL* mm) {
      rec().screenPolys.push_back(ScreenPoly{std::vector<rendVERTEX>(x, x + n), mm ? mm->flags : 0});
      return 1;
    };
    if (!c.ownTable) rendSetDriver(&other);  // a recorder's table in the driver's place
    rec().screenPolys.clear();
    g_batches.clear();
    EXPECT_EQ(rendDriverScreenQuads(3, v, &m), 1) << c.what;
    EXPECT_EQ(int32_t(rec().screenPolys.size()), c.polys) << c.what;
    EXPECT_EQ(g_batches, c.batches) << c.what;
    // The polygons are the quads in order, four corners each, in the material given.
    for (size_t q = 0; q < rec().screenPolys.size(); ++q) {
      const ScreenPoly& p = rec().screenPolys[q];
      ASSERT_EQ(p.v.size(), 4u) << c.what;
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(p.v[k].x, float(q) + 0.25f * float(k)) << c.what;
      EXPECT_EQ(p.flags, m.flags) << c.what;
    }
    // Restored in each turn, so that a replaced table does not carry over into the next case or
    // the fixture's clean-up.
    rendSetDriver(&own);
  }
  // A negative count is refused before the vertices are read, and so is a null pointer with a
  // valid count.
  EXPECT_EQ(rendDriverScreenQuads(-1, v, &m), 0);
  EXPECT_EQ(rendDriverScreenQuads(1, nullptr, &m), 0);
}

}  // namespace
