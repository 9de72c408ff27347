// Image tests of the OpenGL gfx8 device: frames of 64x64 drawn headless and
// probed pixel by pixel against values worked out by hand (clears, grabs,
// pre-transformed pixels, stage operations, blending, alpha test, depth bias,
// culling with a mirrored projection, buffers, gamma).

#include "platform/gfx8/gfx8_testface.h"
#include "platform/gfx8/tests/gfx8_harness.h"
#include "testing/gfx8device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for the tests that draw on the shared device. gtest builds a new fixture object for each
// test, but they all refer to the same harness, so a state set by one body lives in the device,
// not in the fixture.
class Gfx8Image : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so the bodies use h.device
  // without a null check of their own.
  void SetUp() override { ASSERT_NE(h.device, nullptr) << "no headless OpenGL 3.3 core device"; }
  // Bound when the fixture object is built, which is before SetUp looks at the device.
  gfx8Harness& h = gfx8Harness::sharedOrEmpty();
};

// A device of its own drawing into `window` at `width` x `height`, cleared
// to 0x2040C0 and presented; what the window shows then, read back.
struct WindowFrame : drovak::testing::Gfx8Device {
  // Pixels row by row: (x, y) is at y * width + x. Read it only when ok is true, as an earlier
  // failure leaves it empty.
  std::vector<uint32_t> shown;
  // The size of the window's image, not of the frame: a 40 x 30 frame in a 160 x 60 window gives
  // 160 and 60 here.
  uint32_t width = 0, height = 0;
  // True only when opening, clearing, presenting and reading back all succeeded.
  bool ok = false;
  WindowFrame(void* window, uint32_t frameWidth, uint32_t frameHeight) {
    // The chain stops at the first failure, so device is not touched when opening failed. Present
    // has to come before ReadDisplayedFrame, which reads what the window shows and not the back
    // buffer.
    ok = drovak::testing::openGfx8Device(this, frameWidth, frameHeight, GFX8_FMT_X8R8G8B8, window) &&
         device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFF2040C0, 1.0f, 0) == GFX8_OK &&
         device->Present() == GFX8_OK && device->ReadDisplayedFrame(&shown, &width, &height) == GFX8_OK;
  }
  // Runs whether or not opening succeeded. Callers keep this object in an inner scope so that it
  // ends before they destroy the window.
  ~WindowFrame() { drovak::testing::closeGfx8Device(this); }
};

// A host without a window of its own asks gfx8 for one and hands it to the
// device, which draws and presents in it; the window outlives the device.
TEST(Gfx8Window, ADeviceDrawsAndPresentsInAWindowItsHostMade) {
  // Checked first, so that a machine without the needed OpenGL fails with this reason and not with
  // a puzzling window error further down.
  ASSERT_NE(gfx8Harness::sharedOrEmpty().device, nullptr) << "no headless OpenGL 3.3 core device";
  // A width of 0 yields no window: the call reports it by returning null.
  EXPECT_EQ(gfx8CreateWindow("test", 0, 16, 0), nullptr);
  void* window = gfx8CreateWindow("test", 32, 16, 0);
  ASSERT_NE(window, nullptr);
  {
    // The braces end the frame's life, and with it the device, before gfx8DestroyWindow takes the
    // window away below.
    const WindowFrame f(window, 32, 16);
    ASSERT_TRUE(f.ok);
    // 512 pixels in all, which makes shown[0] the first pixel and shown.back() the last one;
    // checking both corners shows that the clear reached the whole window.
    ASSERT_EQ(f.width * f.height, 32u * 16u);
    // EXPECT_COLOUR forces the alpha of both sides to 0xFF, so the expected value can be written
    // as plain RGB.
    EXPECT_COLOUR(f.shown[0], 0x2040C0u, 0);
    EXPECT_COLOUR(f.shown.back(), 0x2040C0u, 0);
  }
  gfx8DestroyWindow(window);
  // Destroying a null window has to be harmless; the test passes here simply by getting past the
  // call.
  gfx8DestroyWindow(nullptr);
  // Another device was opened and closed in the meantime, so the shared one is put back to its
  // opening state for the tests that follow.
  gfx8Harness::sharedOrEmpty().reset();
}

// ---- Presentation: the frame in a window of another size ----

// The frame fills the display's height or width with its aspect kept,
// centred: a 4:3 frame on 16:9 has bars of (1920 - 1440) / 2 = 240 pixels at
// the sides, on 5:4 bars of (1024 - 960) / 2 = 32 above and below.
TEST(Gfx8Present, TheFrameKeepsItsAspectCentredInTheDisplay) {
  // Display size, frame size, then the expected rectangle as left, top, right, bottom with right
  // and bottom exclusive. Example: 800x600 on 1366x768 is limited by height, 800 * 768 / 600 =
  // 1024 wide, so the bars are (1366 - 1024) / 2 = 171 and the right edge is 171 + 1024 = 1195. A
  // zero display width or frame height must give an empty rectangle and no division by zero.
  const struct {
    uint32_t dw, dh, fw, fh;
    gfx8Rect rect;
  } cases[] = {
      {640, 480, 640, 480, {0, 0, 640, 480}},     {1920, 1080, 640, 480, {240, 0, 1680, 1080}},
      {1280, 1024, 640, 480, {0, 32, 1280, 992}}, {1366, 768, 800, 600, {171, 0, 1195, 768}},
      {160, 60, 40, 30, {40, 0, 120, 60}},        {0, 480, 640, 480, {0, 0, 0, 0}},
      {640, 480, 640, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fw) + "x" + std::to_string(c.fh) + " in " + std::to_string(c.dw) + "x" +
                 std::to_string(c.dh));
    const gfx8Rect r = gfx8PresentRect(c.dw, c.dh, c.fw, c.fh);
    EXPECT_EQ(r.left, c.rect.left);
    EXPECT_EQ(r.top, c.rect.top);
    EXPECT_EQ(r.right, c.rect.right);
    EXPECT_EQ(r.bottom, c.rect.bottom);
  }
}

// A display point maps to (point - bar) x frame / scaled size; on a bar or
// outside it clamps to the frame's edge.
TEST(Gfx8Present, DisplayPointsMapToTheFramePixelShownThere) {
  // x, y is the display point and fx, fy the frame pixel expected for it. Fractions are dropped:
  // display point 1679, 1079 gives (1679 - 240) x 640 / 1440 = 639.6 and 1079 x 480 / 1080 =
  // 479.6, hence 639, 479. An empty display maps to 0, 0.
  const struct {
    uint32_t dw, dh, fw, fh;
    int32_t x, y, fx, fy;
  } cases[] = {
      {640, 480, 640, 480, 123, 45, 123, 45},      // same size: the same pixel
      {1920, 1080, 640, 480, 240, 0, 0, 0},        // the frame's top left corner
      {1920, 1080, 640, 480, 960, 540, 320, 240},  // the middle
      {1920, 1080, 640, 480, 1679, 1079, 639, 479},
      {1920, 1080, 640, 480, 100, 540, 0, 240},    // on the left bar
      {1920, 1080, 640, 480, 1800, 10, 639, 4},    // on the right bar: 10 x 480 / 1080
      {1920, 1080, 640, 480, -5, 2000, 0, 479},    // outside the display
      {1280, 1024, 640, 480, 640, 10, 320, 0},     // on the bar above
      {1280, 1024, 640, 480, 640, 512, 320, 240},  // (512 - 32) x 480 / 960
      {0, 0, 640, 480, 10, 10, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh) + " at " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    const gfx8Point p = gfx8DisplayToFrame(c.dw, c.dh, c.fw, c.fh, c.x, c.y);
    EXPECT_EQ(p.x, c.fx);
    EXPECT_EQ(p.y, c.fy);
  }
}

// A 40 x 30 frame in a 160 x 60 window is shown 80 x 60 from x 40 to 120,
// black beside it.
TEST(Gfx8Present, AWiderWindowShowsTheFrameBetweenBlackBars) {
  ASSERT_NE(gfx8Harness::sharedOrEmpty().device, nullptr) << "no headless OpenGL 3.3 core device";
  void* window = gfx8CreateWindow("bars", 160, 60, 0);
  ASSERT_NE(window, nullptr);
  {
    // The scale is the smaller of 160 / 40 = 4 and 60 / 30 = 2, so the frame is shown at twice its
    // size and fills the height.
    const WindowFrame f(window, 40, 30);
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.width, 160u);
    ASSERT_EQ(f.height, 60u);
    // First, middle and last row: the bars and the frame both run the full height of the window.
    for (uint32_t y : {0u, 29u, 59u}) {
      SCOPED_TRACE(y);
      // Columns 39 and 120 are the bar pixels that touch the frame; 40 and 119 below are the
      // frame's own outermost columns. A shift by a single pixel fails one of the four.
      for (uint32_t x : {0u, 39u, 120u, 159u}) EXPECT_COLOUR(f.shown[y * f.width + x], 0x000000u, 0) << x;
      for (uint32_t x : {40u, 80u, 119u}) EXPECT_COLOUR(f.shown[y * f.width + x], 0x2040C0u, 0) << x;
    }
  }
  gfx8DestroyWindow(window);
  gfx8Harness::sharedOrEmpty().reset();
}

// OpenGL counts rows from the bottom while rectangles and grabs count from the top. Two halves of
// different colour show a flip, and the probes at rows 31 and 32 show a boundary that is off by
// one.
TEST_F(Gfx8Image, ClearRectanglesKeepTheirRowsInTheGrab) {
  h.clear(0xFF000000);
  // The bottom edge is exclusive: the first rectangle covers rows 0 to 31, the second rows 32 to
  // 63.
  gfx8Rect top{0, 0, 64, 32}, bottom{0, 32, 64, 64};
  ASSERT_EQ(h.device->Clear(1, &top, GFX8_CLEAR_TARGET, 0xFFFF0000, 1.0f, 0), GFX8_OK);
  ASSERT_EQ(h.device->Clear(1, &bottom, GFX8_CLEAR_TARGET, 0xFF0000FF, 1.0f, 0), GFX8_OK);
  h.grab();
  EXPECT_COLOUR(h.at(5, 0), 0xFF0000u, 0);
  EXPECT_COLOUR(h.at(5, 31), 0xFF0000u, 0);
  EXPECT_COLOUR(h.at(5, 32), 0x0000FFu, 0);
  EXPECT_COLOUR(h.at(63, 63), 0x0000FFu, 0);
}

// A clear without rectangles fills the viewport, not the whole back buffer.
TEST_F(Gfx8Image, ClearStaysInsideTheViewport) {
  // The background is cleared before the viewport shrinks, otherwise the pixels outside it would
  // hold whatever was drawn earlier.
  h.clear(0xFF000000);
  // Starts at column 16 and row 8, 32 wide and 16 high, so it covers columns 16 to 47 and rows 8
  // to 23.
  gfx8Viewport vp{16, 8, 32, 16, 0.0f, 1.0f};
  ASSERT_EQ(h.device->SetViewport(&vp), GFX8_OK);
  h.device->Clear(0, nullptr, GFX8_CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  h.grab();
  // The first two probes are opposite corners inside the viewport; the other three lie one pixel
  // beyond its left, right and bottom edges.
  EXPECT_COLOUR(h.at(16, 8), 0x00FF00u, 0);
  EXPECT_COLOUR(h.at(47, 23), 0x00FF00u, 0);
  EXPECT_COLOUR(h.at(15, 8), 0x000000u, 0);
  EXPECT_COLOUR(h.at(48, 23), 0x000000u, 0);
  EXPECT_COLOUR(h.at(16, 24), 0x000000u, 0);
}

TEST_F(Gfx8Image, PreTransformedQuadCoversExactlyItsPixels) {
  h.clear(0xFF000000);
  // Pixel centres lie on integers: edges half a pixel out cover pixels 10..19.
  ASSERT_EQ(h.quad(9.5f, 9.5f, 19.5f, 19.5f, 0.5f, 0xFFFFFFFF), GFX8_OK);
  h.grab();
  // Walks the top row, the left column and the bottom row of the covered square.
  for (uint32_t i = 10; i < 20; ++i) {
    EXPECT_COLOUR(h.at(i, 10), 0xFFFFFFu, 0) << i;
    EXPECT_COLOUR(h.at(10, i), 0xFFFFFFu, 0) << i;
    EXPECT_COLOUR(h.at(i, 19), 0xFFFFFFu, 0) << i;
  }
  // Walks the ring of pixels just outside the square, corners included, which must all have stayed
  // black. Together with the loop above this pins the edges to the exact pixel.
  for (uint32_t i = 9; i <= 20; ++i) {
    EXPECT_COLOUR(h.at(9, i), 0u, 0) << i;
    EXPECT_COLOUR(h.at(20, i), 0u, 0) << i;
    EXPECT_COLOUR(h.at(i, 9), 0u, 0) << i;
    EXPECT_COLOUR(h.at(i, 20), 0u, 0) << i;
  }
}

// GetFrontBuffer has to return the frame last presented, although the back buffer has been cleared
// to another colour since.
TEST_F(Gfx8Image, PresentedFrameIsGrabbedTopRowFirst) {
  h.clear(0xFF000000);
  // Covers columns 0 to 7 and rows 0 to 3. Being wider than high and sitting in one corner, it
  // shows a vertical flip as well as swapped axes.
  h.quad(-0.5f, -0.5f, 7.5f, 3.5f, 0.5f, 0xFFFF8000);  // top-left corner
  ASSERT_EQ(h.device->Present(), GFX8_OK);
  h.clear(0xFF0000FF);  // the next frame must not show in the grab
  gfx8Texture* t = nullptr;
  // The surface is larger than the 64x64 frame; the probes below stay within the frame's part of
  // it.
  ASSERT_EQ(h.device->CreateTexture(128, 128, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_SYSTEMMEM, &t), GFX8_OK);
  gfx8Surface* s = nullptr;
  t->GetSurfaceLevel(0, &s);
  ASSERT_EQ(h.device->GetFrontBuffer(s), GFX8_OK);
  gfx8LockedRect lr{};
  ASSERT_EQ(s->LockRect(&lr, nullptr, GFX8_LOCK_READONLY), GFX8_OK);
  // Rows are lr.pitch bytes apart, which need not equal width * 4, so the address is built from
  // the pitch. memcpy reads the pixel without relying on alignment or on the type of the mapped
  // memory.
  auto px = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
    return v;
  };
  // Compared with EXPECT_EQ and not EXPECT_COLOUR, so the alpha byte must be 0xFF as well.
  EXPECT_EQ(px(0, 0), 0xFFFF8000u);
  EXPECT_EQ(px(7, 3), 0xFFFF8000u);
  EXPECT_EQ(px(8, 3), 0xFF000000u);
  EXPECT_EQ(px(0, 4), 0xFF000000u);
  EXPECT_EQ(px(63, 63), 0xFF000000u);
  s->UnlockRect();
  s->Release();
  t->Release();
}

// ---- Texture stage operations ----

struct StageCase {
  // Doubles as the gtest name once its spaces are replaced, so it must be unique and otherwise
  // hold only letters, digits and underscores.
  const char* name;
  // The colour operation and its two arguments for stage 0.
  uint32_t op, arg1, arg2;
  // The test masks off the alpha byte, so whole constants such as kTexel can stand here.
  uint32_t expected;  // RGB
};

// The three inputs carry different alphas, 0x80, 0x40 and 0xC0, so an operation that blends by the
// wrong alpha source gives a visibly different colour. The blend helpers below repeat these alphas
// as literals and must change with them.
constexpr uint32_t kDiffuse = 0x80408020;  // a 0x80, r 0x40, g 0x80, b 0x20
constexpr uint32_t kFactor = 0x40802060;   // a 0x40, r 0x80, g 0x20, b 0x60
constexpr uint32_t kTexel = 0xC010F080;    // a 0xC0, r 0x10, g 0xF0, b 0x80

// Works out an expected colour by applying f to each of the four bytes as values from 0 to 1.
// Example for modulate, red of kDiffuse and kFactor: 64 / 255 * 128 / 255 * 255 = 32.1, so 0x20.
uint32_t _perChannel(uint32_t a, uint32_t b, float (*f)(float, float)) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    float v = f(float((a >> s) & 255) / 255.0f, float((b >> s) & 255) / 255.0f);
    // Clamped only after f, as the stage result is: texel plus factor green, 0xF0 + 0x20, becomes
    // 0xFF, and texel minus diffuse red, 0x10 - 0x40, becomes 0. Without the clamp a carry would
    // spill into the next byte.
    out |= uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)) << s;
  }
  return out;
}

// Inherits the device check from Gfx8Image, so each parameterised case also fails early when there
// is no device.
class Gfx8Stages : public Gfx8Image, public ::testing::WithParamInterface<StageCase> {};

// Draws one full-screen quad in which texel, diffuse colour and factor are constant. Each pixel
// then holds the result of the operation, and texture coordinates or filtering cannot affect it.
TEST_P(Gfx8Stages, FlatQuadShowsTheOperation) {
  const StageCase& c = GetParam();
  gfx8Texture* tex = h.solidTexture(GFX8_FMT_A8R8G8B8, kTexel);
  ASSERT_NE(tex, nullptr);
  h.device->SetTexture(0, tex);
  h.device->SetRenderState(GFX8_RS_TEXTUREFACTOR, kFactor);
  h.device->SetTextureStageState(0, GFX8_TSS_COLOROP, c.op);
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, c.arg1);
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG2, c.arg2);
  h.clear(0xFF000000);
  ASSERT_EQ(h.quad(0, 0, 64, 64, 0.5f, kDiffuse), GFX8_OK);
  h.grab();
  // A tolerance of 2 levels leaves room for the GPU's rounding, which may differ from the rounding
  // in _perChannel.
  EXPECT_COLOUR(h.at(32, 32), c.expected & 0xFFFFFF, 2) << c.name;
  // Unbound before the release below, so that the shared device does not go on using this texture
  // in later tests.
  h.device->SetTexture(0, nullptr);
  tex->Release();
}

float _mod(float a, float b) { return a * b; }
float _mod2(float a, float b) { return 2 * a * b; }
float _add(float a, float b) { return a + b; }
// Signed add treats 0.5 as zero, so two inputs of 0.5 give 0.5 and not 1.
float _adds(float a, float b) { return a + b - 0.5f; }
float _sub(float a, float b) { return a - b; }
// a is weighted by the alpha of kFactor, b by the rest: about a quarter of the first argument and
// three quarters of the second.
float _lerpFactor(float a, float b) { return a * 0x40 / 255.0f + b * (1 - 0x40 / 255.0f); }
// Weighted by the alpha of kDiffuse. The case that blends by current alpha uses it too.
float _lerpDiffuse(float a, float b) { return a * 0x80 / 255.0f + b * (1 - 0x80 / 255.0f); }
// Weighted by the alpha of kTexel, although in its test case neither argument is the texture.
float _lerpTexture(float a, float b) { return a * 0xC0 / 255.0f + b * (1 - 0xC0 / 255.0f); }
float _modAlphaAdd(float a, float b) { return a + (0xC0 / 255.0f) * b; }  // texel alpha
// The second argument is ignored but needed to fit the function pointer that _perChannel takes.
float _complement(float a, float) { return 1 - a; }
float _mod4(float a, float b) { return 4 * a * b; }
// The doubling applies to the unclamped sum, so a negative a + b - 0.5 stays negative until
// _perChannel clamps it.
float _adds2(float a, float b) { return 2 * (a + b - 0.5f); }
// Equal to 1 - (1 - a)(1 - b), so it approaches 1 without ever passing it for inputs from 0 to 1.
float _smooth(float a, float b) { return a + b - a * b; }
float _modAddAlpha(float a, float b) { return a * b + 0xC0 / 255.0f; }  // texel alpha

INSTANTIATE_TEST_SUITE_P(
    Ops, Gfx8Stages,
    ::testing::Values(
        StageCase{"selectarg1 texture", GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE, kTexel},
        StageCase{"selectarg2 factor", GFX8_TOP_SELECTARG2, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR, kFactor},
        StageCase{"modulate", GFX8_TOP_MODULATE, GFX8_TA_DIFFUSE, GFX8_TA_TFACTOR,
                  _perChannel(kDiffuse, kFactor, _mod)},
        StageCase{"modulate texture", GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  _perChannel(kTexel, kDiffuse, _mod)},
        StageCase{"modulate2x", GFX8_TOP_MODULATE2X, GFX8_TA_DIFFUSE, GFX8_TA_TFACTOR,
                  _perChannel(kDiffuse, kFactor, _mod2)},
        StageCase{"add", GFX8_TOP_ADD, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR, _perChannel(kTexel, kFactor, _add)},
        StageCase{"addsigned", GFX8_TOP_ADDSIGNED, GFX8_TA_DIFFUSE, GFX8_TA_TFACTOR,
                  _perChannel(kDiffuse, kFactor, _adds)},
        StageCase{"subtract", GFX8_TOP_SUBTRACT, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  _perChannel(kTexel, kDiffuse, _sub)},
        StageCase{"blend factor alpha", GFX8_TOP_BLENDFACTORALPHA, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  _perChannel(kTexel, kDiffuse, _lerpFactor)},
        StageCase{"blend diffuse alpha", GFX8_TOP_BLENDDIFFUSEALPHA, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR,
                  _perChannel(kTexel, kFactor, _lerpDiffuse)},
        StageCase{"blend texture alpha", GFX8_TOP_BLENDTEXTUREALPHA, GFX8_TA_TFACTOR, GFX8_TA_DIFFUSE,
                  _perChannel(kFactor, kDiffuse, _lerpTexture)},
        StageCase{"modulate alpha add colour", GFX8_TOP_MODULATEALPHA_ADDCOLOR, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  _perChannel(kTexel, kDiffuse, _modAlphaAdd)},
        StageCase{"modulate4x", GFX8_TOP_MODULATE4X, GFX8_TA_DIFFUSE, GFX8_TA_TFACTOR,
                  _perChannel(kDiffuse, kFactor, _mod4)},
        StageCase{"addsigned2x", GFX8_TOP_ADDSIGNED2X, GFX8_TA_DIFFUSE, GFX8_TA_TFACTOR,
                  _perChannel(kDiffuse, kFactor, _adds2)},
        StageCase{"addsmooth", GFX8_TOP_ADDSMOOTH, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  _perChannel(kTexel, kDiffuse, _smooth)},
        StageCase{"blend current alpha", GFX8_TOP_BLENDCURRENTALPHA, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR,
                  _perChannel(kTexel, kFactor, _lerpDiffuse)},  // current of stage 0 is the diffuse colour
        StageCase{"modulate colour add alpha", GFX8_TOP_MODULATECOLOR_ADDALPHA, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  _perChannel(kTexel, kDiffuse, _modAddAlpha)},
        StageCase{"complement", GFX8_TOP_SELECTARG1, GFX8_TA_TFACTOR | GFX8_TA_COMPLEMENT, GFX8_TA_DIFFUSE,
                  _perChannel(kFactor, 0, _complement)},
        StageCase{"alpha replicate", GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE | GFX8_TA_ALPHAREPLICATE,
                  GFX8_TA_DIFFUSE, 0xC0C0C0},
        // 4 * ((0x10-0x80)(0x40-0x80) + (0xF0-0x80)(0x80-0x80) + (0x80-0x80)(0x20-0x80)) / 255^2 = 0.55
        StageCase{"dot product", GFX8_TOP_DOTPRODUCT3, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE,
                  0x010101u * uint32_t(std::lround(
                                  std::fmin(1.0f, 4.0f * (float(0x10 - 0x80) / 255 * float(0x40 - 0x80) / 255 +
                                                          float(0x80 - 0x80) / 255 * float(0x20 - 0x80) / 255)) *
                                  255))}),
    [](const ::testing::TestParamInfo<StageCase>& i) {
      // gtest accepts only letters, digits and underscores in parameter names, so "blend factor
      // alpha" becomes "blend_factor_alpha".
      std::string n = i.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

// A grab compared by EXPECT_COLOUR says nothing about alpha, so stage 1 copies the alpha left by
// stage 0 into red, green and blue, where it can be read as a grey.
TEST_F(Gfx8Image, AlphaOperationsShowThroughAReplicatingStage) {
  struct Case {
    uint32_t op, arg1, arg2;
    // Expected alpha byte; multiplied by 0x010101 it becomes the grey to look for, 0xC0 giving
    // 0xC0C0C0.
    uint32_t alpha;
  };
  const Case cases[] = {
      {GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE, 0xC0},
      {GFX8_TOP_SELECTARG2, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR, 0x40},
      {GFX8_TOP_MODULATE, GFX8_TA_DIFFUSE, GFX8_TA_TEXTURE, 0x60},  // 0x80 * 0xC0 / 255
      {GFX8_TOP_ADD, GFX8_TA_DIFFUSE, GFX8_TA_TFACTOR, 0xC0},
  };
  gfx8Texture* tex = h.solidTexture(GFX8_FMT_A8R8G8B8, kTexel);
  h.device->SetTexture(0, tex);
  h.device->SetRenderState(GFX8_RS_TEXTUREFACTOR, kFactor);
  // Stage 1 replaces the colour entirely, so the colour operation that stage 0 happens to have
  // does not matter.
  h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
  h.device->SetTextureStageState(1, GFX8_TSS_COLORARG1, GFX8_TA_CURRENT | GFX8_TA_ALPHAREPLICATE);
  h.device->SetTextureStageState(1, GFX8_TSS_ALPHAOP, GFX8_TOP_SELECTARG1);
  h.device->SetTextureStageState(1, GFX8_TSS_ALPHAARG1, GFX8_TA_CURRENT);
  for (const Case& c : cases) {
    // Only the alpha side of stage 0 varies between the cases; texture, factor and stage 1 stay as
    // set above.
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAOP, c.op);
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAARG1, c.arg1);
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAARG2, c.arg2);
    h.clear(0xFF000000);
    h.quad(0, 0, 64, 64, 0.5f, kDiffuse);
    h.grab();
    EXPECT_COLOUR(h.at(32, 32), 0x010101u * c.alpha, 2) << c.op;
  }
  h.device->SetTexture(0, nullptr);
  tex->Release();
}

// Stage 0 multiplies texture and diffuse, stage 1 adds the factor to that result. The inputs are
// picked so that the sum is 0x70 in all three channels, while stage 0 alone gives three different
// values.
TEST_F(Gfx8Image, StagesChainThroughCurrent) {
  gfx8Texture* tex = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFF808080);
  h.device->SetTexture(0, tex);
  h.device->SetRenderState(GFX8_RS_TEXTUREFACTOR, 0xFF102030);
  h.device->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_MODULATE);
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG2, GFX8_TA_DIFFUSE);
  h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_ADD);
  // Current is what stage 0 produced; reading the diffuse colour here instead would give 0xD0,
  // 0xC0, 0xB0.
  h.device->SetTextureStageState(1, GFX8_TSS_COLORARG1, GFX8_TA_CURRENT);
  h.device->SetTextureStageState(1, GFX8_TSS_COLORARG2, GFX8_TA_TFACTOR);
  h.device->SetTextureStageState(1, GFX8_TSS_ALPHAOP, GFX8_TOP_SELECTARG1);
  h.device->SetTextureStageState(1, GFX8_TSS_ALPHAARG1, GFX8_TA_CURRENT);
  h.clear(0);
  h.quad(0, 0, 64, 64, 0.5f, 0xFFC0A080);
  h.grab();
  // 0x80/255 of (C0, A0, 80) plus (10, 20, 30).
  EXPECT_COLOUR(h.at(10, 10), gfx8TestArgb(255, 0x60 + 0x10, 0x50 + 0x20, 0x40 + 0x30), 2);
  // Disabling stage 1 ends the chain there.
  h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_DISABLE);
  h.clear(0);
  h.quad(0, 0, 64, 64, 0.5f, 0xFFC0A080);
  h.grab();
  // The factor's contribution has vanished, while stage 0 still works with its texture and states
  // untouched.
  EXPECT_COLOUR(h.at(10, 10), gfx8TestArgb(255, 0x60, 0x50, 0x40), 2);
  h.device->SetTexture(0, nullptr);
  tex->Release();
}

// Showing a frame loads the gamma ramp into a texture unit: a texture of a
// later stage on that unit must still be the one drawn with, whichever way
// the frame was shown (a ramp that gives every level back, or not).
TEST_F(Gfx8Image, StageTexturesSurviveShowingAFrame) {
  // White, so that stage 0 hands on white and the product in stage 1 is exactly the colour of the
  // second texture. Losing that texture therefore changes the result at once.
  gfx8Texture* base = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFFFFFFFF);
  gfx8Texture* light = h.solidTexture(GFX8_FMT_A8R8G8B8, 0xFF406080);
  h.device->SetTexture(0, base);
  h.device->SetTexture(1, light);
  h.device->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
  h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
  h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_MODULATE);
  h.device->SetTextureStageState(1, GFX8_TSS_COLORARG1, GFX8_TA_CURRENT);
  h.device->SetTextureStageState(1, GFX8_TSS_COLORARG2, GFX8_TA_TEXTURE);
  // Ramp entries are 16 bits wide with the 8-bit level in the high byte. The first ramp maps level
  // i to i, the second to 255 - i.
  gfx8GammaRamp identity, turned;
  for (int i = 0; i < 256; ++i) {
    identity.red[i] = identity.green[i] = identity.blue[i] = uint16_t(i << 8);
    turned.red[i] = turned.green[i] = turned.blue[i] = uint16_t((255 - i) << 8);
  }
  // The identity ramp comes again after the turned one, so the change in both directions is
  // covered.
  for (const gfx8GammaRamp* ramp : {&identity, &turned, &identity}) {
    h.clear(0);
    h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
    // The ramp is set before Present, the step that puts it to use. The draw after Present is the
    // one being checked.
    ASSERT_EQ(h.device->SetGammaRamp(0, ramp), GFX8_OK);
    ASSERT_EQ(h.device->Present(), GFX8_OK);
    // White times the light texture: its colour, drawn after the ramp's load.
    h.clear(0);
    h.quad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
    // Reads the back buffer, which the ramp does not alter, so the same colour is expected under
    // both ramps.
    h.grab();
    EXPECT_COLOUR(h.at(10, 10), 0x406080u, 2) << (ramp == &turned ? "turned" : "identity");
  }
  h.device->SetTextureStageState(1, GFX8_TSS_COLOROP, GFX8_TOP_DISABLE);
  h.device->SetTexture(0, nullptr);
  h.device->SetTexture(1, nullptr);
  base->Release();
  light->Release();
}

// A stage whose operation reads an unset texture acts as if it merely passed current on. At stage
// 0 current is the diffuse colour, so in each case the quad should appear in its own colour and
// alpha.
TEST_F(Gfx8Image, StageReadingAMissingTexturePassesCurrentOn) {
  struct Case {
    uint32_t stage, op, arg1, arg2;
  };
  const Case cases[] = {
      {0, GFX8_TOP_MODULATE, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE},  // the device's default stage 0
      {0, GFX8_TOP_SELECTARG1, GFX8_TA_TEXTURE, GFX8_TA_DIFFUSE},
      {0, GFX8_TOP_DOTPRODUCT3, GFX8_TA_TEXTURE, GFX8_TA_TFACTOR},
      {1, GFX8_TOP_ADD, GFX8_TA_TEXTURE, GFX8_TA_CURRENT},
      {1, GFX8_TOP_SELECTARG2, GFX8_TA_CURRENT, GFX8_TA_TEXTURE},
  };
  for (const Case& c : cases) {
    // Puts the states of the previous case back, so a stage 1 set-up cannot linger behind a stage
    // 0 case or the other way round.
    h.reset();
    h.device->SetTextureStageState(c.stage, GFX8_TSS_COLOROP, c.op);
    h.device->SetTextureStageState(c.stage, GFX8_TSS_COLORARG1, c.arg1);
    h.device->SetTextureStageState(c.stage, GFX8_TSS_COLORARG2, c.arg2);
    // Alpha gets the same operation and arguments, since it has to pass through just like the
    // colour.
    h.device->SetTextureStageState(c.stage, GFX8_TSS_ALPHAOP, c.op);
    h.device->SetTextureStageState(c.stage, GFX8_TSS_ALPHAARG1, c.arg1);
    h.device->SetTextureStageState(c.stage, GFX8_TSS_ALPHAARG2, c.arg2);
    // Alpha shown through a blend with the frame: half of the quad's 0x80 alpha.
    h.device->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1);
    h.device->SetRenderState(GFX8_RS_SRCBLEND, GFX8_BLEND_SRCALPHA);
    h.device->SetRenderState(GFX8_RS_DESTBLEND, GFX8_BLEND_INVSRCALPHA);
    // A black frame adds nothing to the blend, which leaves the source colour times its alpha.
    h.clear(0xFF000000);
    ASSERT_EQ(h.quad(0, 0, 64, 64, 0.5f, 0x80FF8040), GFX8_OK);
    h.grab();
    // 0xFF8040 times 0x80 / 255 is 0x804020. Had the alpha been lost and become 1, the full
    // 0xFF8040 would show.
    EXPECT_COLOUR(h.at(32, 32), 0x804020u, 2) << c.stage << " " << c.op;
  }
}

// ---- Blending and alpha test ----

TEST_F(Gfx8Image, BlendModesMixSourceAndFrame) {
  // The source and destination factors as the device takes them, and the colour worked out for
  // that pair.
  struct Case {
    uint32_t src, dst;
    uint32_t expected;
  };
  // Frame (0x40, 0x80, 0xC0); source (0xFF, 0x80, 0x00) with alpha 0x80.
  const float a = 0x80 / 255.0f;
  // One channel in 0 to 255 terms: source times its factor plus frame times its factor, capped as
  // the frame buffer caps it. With both factors 1, red is 255 + 64 and gives 255.
  auto mix = [](float s, float d, float fs, float fd) {
    return int(std::lround(std::fmin(255.0f, s * fs + d * fd)));
  };
  auto rgb = [&](float fs[3], float fd[3]) {
    // The same source and frame colours as in the quad and clear of the loop below; change them
    // together.
    const float s[3] = {255, 128, 0}, d[3] = {64, 128, 192};
    return gfx8TestArgb(255, mix(s[0], d[0], fs[0], fd[0]), mix(s[1], d[1], fs[1], fd[1]),
                        mix(s[2], d[2], fs[2], fd[2]));
  };
  // Factors are kept per channel because the colour-based ones differ between channels. Example
  // for source alpha with its inverse, red: 255 * 0.502 + 64 * 0.498 = 159.9, so 0xA0.
  float one[3] = {1, 1, 1}, zero[3] = {0, 0, 0}, sa[3] = {a, a, a}, isa[3] = {1 - a, 1 - a, 1 - a};
  // The source and frame colours as factors, and the inverse of the source: red 1 - 1 = 0, green 1
  // - 128 / 255 = 127 / 255, blue 1 - 0 = 1.
  float sc[3] = {1.0f, 128 / 255.0f, 0}, isc[3] = {0, 127 / 255.0f, 1},
        dc[3] = {64 / 255.0f, 128 / 255.0f, 192 / 255.0f};
  const Case cases[] = {
      {GFX8_BLEND_ONE, GFX8_BLEND_ZERO, rgb(one, zero)},
      {GFX8_BLEND_ZERO, GFX8_BLEND_ONE, rgb(zero, one)},
      {GFX8_BLEND_ONE, GFX8_BLEND_ONE, rgb(one, one)},
      {GFX8_BLEND_SRCALPHA, GFX8_BLEND_INVSRCALPHA, rgb(sa, isa)},
      {GFX8_BLEND_ZERO, GFX8_BLEND_SRCCOLOR, rgb(zero, sc)},
      {GFX8_BLEND_ZERO, GFX8_BLEND_INVSRCCOLOR, rgb(zero, isc)},
      {GFX8_BLEND_DESTCOLOR, GFX8_BLEND_ZERO, rgb(dc, zero)},
      {GFX8_BLEND_SRCALPHA, GFX8_BLEND_ONE, rgb(sa, one)},
  };
  h.device->SetRenderState(GFX8_RS_ALPHABLENDENABLE, 1);
  for (const Case& c : cases) {
    h.device->SetRenderState(GFX8_RS_SRCBLEND, c.src);
    h.device->SetRenderState(GFX8_RS_DESTBLEND, c.dst);
    h.clear(0xFF4080C0);
    h.quad(0, 0, 64, 64, 0.5f, 0x80FF8000);
    h.grab();
    EXPECT_COLOUR(h.at(32, 32), c.expected, 2) << c.src << "," << c.dst;
  }
}

TEST_F(Gfx8Image, AlphaTestComparesWithTheReference) {
  struct Case {
    uint32_t func;
    uint32_t alpha;
    bool drawn;
  };
  // The reference is 0x80, so alphas of 0x7F, 0x80 and 0x81 sit just below, on and just above it
  // and tell the strict comparisons from those that include equality.
  const Case cases[] = {
      {GFX8_CMP_GREATER, 0x80, false}, {GFX8_CMP_GREATER, 0x81, true}, {GFX8_CMP_GREATEREQUAL, 0x80, true},
      {GFX8_CMP_LESS, 0x7F, true},     {GFX8_CMP_LESS, 0x80, false},   {GFX8_CMP_EQUAL, 0x80, true},
      {GFX8_CMP_NEVER, 0xFF, false},   {GFX8_CMP_ALWAYS, 0x00, true},
  };
  h.device->SetRenderState(GFX8_RS_ALPHATESTENABLE, 1);
  h.device->SetRenderState(GFX8_RS_ALPHAREF, 0x80);
  for (const Case& c : cases) {
    h.device->SetRenderState(GFX8_RS_ALPHAFUNC, c.func);
    h.clear(0xFF000000);
    h.quad(0, 0, 64, 64, 0.5f, (c.alpha << 24) | 0x00FFFFFF);
    h.grab();
    // Full white is expected even with alpha 0 under ALWAYS: alpha here only decides whether the
    // pixel is written, it does not fade the colour.
    EXPECT_COLOUR(h.at(32, 32), c.drawn ? 0xFFFFFFu : 0u, 0) << c.func << " " << c.alpha;
  }
}

// ---- Depth ----

TEST_F(Gfx8Image, DecalWinsByDepthBias) {
  // Depth testing is switched on explicitly, and LESS is chosen because it rejects equal depths,
  // which is what makes the effect of the bias visible.
  h.device->SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
  h.device->SetRenderState(GFX8_RS_ZFUNC, GFX8_CMP_LESS);
  h.clear(0xFF000000);
  h.quad(0, 0, 64, 64, 0.5f, 0xFFFF0000);
  h.quad(0, 0, 32, 64, 0.5f, 0xFF00FF00);  // same depth: loses to LESS
  h.device->SetRenderState(GFX8_RS_ZBIAS, 4);
  // Same depth as the red quad underneath, so only the bias can let it through the LESS test.
  h.quad(32, 0, 64, 64, 0.5f, 0xFF0000FF);  // biased: wins
  h.grab();
  EXPECT_COLOUR(h.at(16, 32), 0xFF0000u, 0);
  EXPECT_COLOUR(h.at(48, 32), 0x0000FFu, 0);
  // Nearer geometry still beats the biased decal.
  h.device->SetRenderState(GFX8_RS_ZBIAS, 0);
  // Drawn without bias at 0.4, against the biased decal at 0.5. It must win, which limits how far
  // a bias of 4 may pull a surface forward.
  h.quad(0, 0, 64, 64, 0.4f, 0xFFFFFF00);
  h.grab();
  EXPECT_COLOUR(h.at(48, 32), 0xFFFF00u, 0);
}

// The first quad is nearer, at 0.2, but must leave no depth behind. If it did, the second one at
// 0.6 would be rejected and the pixel would stay red.
TEST_F(Gfx8Image, DepthWriteOffLeavesTheBufferAlone) {
  h.device->SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
  h.clear(0xFF000000);
  // Set after the clear: in OpenGL the depth mask holds back depth clears as well as depth writes
  // by drawing.
  h.device->SetRenderState(GFX8_RS_ZWRITEENABLE, 0);
  h.quad(0, 0, 64, 64, 0.2f, 0xFFFF0000);
  h.device->SetRenderState(GFX8_RS_ZWRITEENABLE, 1);
  h.quad(0, 0, 64, 64, 0.6f, 0xFF00FF00);
  h.grab();
  EXPECT_COLOUR(h.at(32, 32), 0x00FF00u, 0);
}

// ---- Culling ----

struct CullCase {
  // True for a projection with a negative aspect, which flips x and so reverses the winding on
  // screen.
  bool mirrored;
  // Names the winding that is thrown away, not the one that is kept.
  uint32_t cull;
  bool drawn;
};

TEST_F(Gfx8Image, CullingFollowsScreenWindingAlsoWithMirroredProjection) {
  // Seen from the origin: bottom-left, top, bottom-right = clockwise on screen.
  gfx8TestVertex tri[3] = {{-1, -1, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                           {0, 1, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                           {1, -1, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
  const CullCase cases[] = {
      {false, GFX8_CULL_CCW, true}, {false, GFX8_CULL_CW, false}, {false, GFX8_CULL_NONE, true},
      {true, GFX8_CULL_CCW, false}, {true, GFX8_CULL_CW, true},
  };
  for (const CullCase& c : cases) {
    // With aspect -1 the clockwise triangle comes out counter-clockwise, so the expected results
    // for CW and CCW swap.
    gfx8Matrix proj = gfx8TestPerspective(1.0f, c.mirrored ? -1.0f : 1.0f, 1.0f, 100.0f);
    h.device->SetTransform(GFX8_TS_PROJECTION, &proj);
    h.device->SetRenderState(GFX8_RS_CULLMODE, c.cull);
    h.clear(0xFF000000);
    ASSERT_EQ(h.draw(GFX8_TEST_VERTEX_FVF, tri, sizeof(gfx8TestVertex), 3, GFX8_PT_TRIANGLELIST, 1), GFX8_OK);
    h.grab();
    // The triangle is symmetric about the middle column, so the same pixel lies inside it with and
    // without mirroring.
    EXPECT_COLOUR(h.at(32, 34), c.drawn ? 0xFFFFFFu : 0u, 0) << c.mirrored << " " << c.cull;
  }
}

TEST_F(Gfx8Image, PerspectiveMapsWorldUpToScreenTopAndMirrorsX) {
  // A point up and to the right lands top-right; the mirrored projection puts it top-left.
  gfx8TestVertex tri[3] = {{0.5f, 0.5f, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                           {1.5f, 0.5f, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                           {0.5f, 1.5f, 5, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
  for (bool mirrored : {false, true}) {
    gfx8Matrix proj = gfx8TestPerspective(1.0f, mirrored ? -1.0f : 1.0f, 1.0f, 100.0f);
    h.device->SetTransform(GFX8_TS_PROJECTION, &proj);
    h.clear(0xFF000000);
    h.draw(GFX8_TEST_VERTEX_FVF, tri, sizeof(gfx8TestVertex), 3, GFX8_PT_TRIANGLELIST, 1);
    h.grab();
    // Column 38 reflected in a 64-pixel row is 64 - 1 - 38 = 25. The probes after the first take
    // the opposite column and the opposite row, which must be black.
    uint32_t x = mirrored ? 64 - 1 - 38 : 38;
    EXPECT_COLOUR(h.at(x, 26), 0xFFFFFFu, 0) << mirrored;
    EXPECT_COLOUR(h.at(63 - x, 26), 0u, 0) << mirrored;
    EXPECT_COLOUR(h.at(x, 64 - 26), 0u, 0) << mirrored;
  }
}

TEST_F(Gfx8Image, FlatShadingTakesTheFirstVertexColour) {
  gfx8TestRhw tri[3] = {
      {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {64, 0, 0.5f, 1, 0xFF00FF00, 0, 0}, {0, 64, 0.5f, 1, 0xFF0000FF, 0, 0}};
  // OpenGL takes flat colours from the last vertex by default, which would make this triangle
  // blue; the expected colour is the first vertex's red.
  h.device->SetRenderState(GFX8_RS_SHADEMODE, GFX8_SHADE_FLAT);
  h.clear(0xFF000000);
  h.draw(GFX8_TEST_RHW_FVF, tri, sizeof(gfx8TestRhw), 3, GFX8_PT_TRIANGLELIST, 1);
  h.grab();
  EXPECT_COLOUR(h.at(20, 20), 0xFF0000u, 0);
  // This pixel lies closest to the second, green vertex, and under flat shading it must be red all
  // the same.
  EXPECT_COLOUR(h.at(40, 4), 0xFF0000u, 0);
  h.device->SetRenderState(GFX8_RS_SHADEMODE, GFX8_SHADE_GOURAUD);
  h.clear(0xFF000000);
  h.draw(GFX8_TEST_RHW_FVF, tri, sizeof(gfx8TestRhw), 3, GFX8_PT_TRIANGLELIST, 1);
  h.grab();
  // The green weight there is 40 / 64 = 0.625, about 0x9F of 0xFF, so a threshold of 0x80 leaves a
  // margin and still rules out the flat result.
  EXPECT_GT(h.at(40, 4) & 0xFF00, 0x8000u);  // mostly the second vertex's green there
}

TEST_F(Gfx8Image, WireframeDrawsOnlyTheEdges) {
  h.device->SetRenderState(GFX8_RS_FILLMODE, GFX8_FILL_WIREFRAME);
  h.clear(0xFF000000);
  h.quad(8, 8, 56, 56, 0.5f, 0xFFFFFFFF);
  h.grab();
  EXPECT_COLOUR(h.at(30, 8), 0xFFFFFFu, 0);
  EXPECT_COLOUR(h.at(8, 30), 0xFFFFFFu, 0);
  // Inside the quad and clear of both possible diagonals, so it stays black whichever way the quad
  // is split into triangles: y = x is 20 columns off, x + y = 64 is 4.
  EXPECT_COLOUR(h.at(20, 40), 0u, 0);
}

// ---- Buffers ----

TEST_F(Gfx8Image, IndexedDrawingUsesTheBaseVertex) {
  // Vertices 0 to 3 are decoys in one spot, whose triangles have no area; 4 to 7 are the real
  // square. If the base vertex were ignored, nothing would appear in the middle.
  gfx8TestRhw v[8] = {};
  const float q[4][2] = {{16, 16}, {48, 16}, {48, 48}, {16, 48}};
  for (int i = 0; i < 4; ++i) {
    v[i] = {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0};  // decoys
    v[4 + i] = {q[i][0], q[i][1], 0.5f, 1, 0xFF00FF00, 0, 0};
  }
  // Two triangles sharing the diagonal from 0 to 2. With base vertex 4 they address vertices 4 to
  // 7.
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  h.clear(0xFF000000);
  ASSERT_EQ(h.drawIndexed(GFX8_TEST_RHW_FVF, v, sizeof(gfx8TestRhw), 8, idx, 6, 4, GFX8_PT_TRIANGLELIST, 2),
            GFX8_OK);
  h.grab();
  EXPECT_COLOUR(h.at(32, 32), 0x00FF00u, 0);
  EXPECT_COLOUR(h.at(8, 8), 0u, 0);
  // Indices past the end of the vertex buffer are refused, not drawn.
  const uint16_t bad[3] = {0, 1, 9};
  EXPECT_EQ(h.drawIndexed(GFX8_TEST_RHW_FVF, v, sizeof(gfx8TestRhw), 8, bad, 3, 0, GFX8_PT_TRIANGLELIST, 1),
            GFX8_ERR_INVALIDCALL);
}

TEST_F(Gfx8Image, DynamicBufferTakesNoOverwriteAndDiscardLocks) {
  gfx8VertexBuffer* vb = nullptr;
  const uint32_t stride = sizeof(gfx8TestRhw);
  // Room for two quads of four vertices each, so one can be appended behind the other without
  // touching it.
  ASSERT_EQ(h.device->CreateVertexBuffer(8 * stride, GFX8_USAGE_DYNAMIC | GFX8_USAGE_WRITEONLY, GFX8_TEST_RHW_FVF,
                                         GFX8_POOL_DEFAULT, &vb),
            GFX8_OK);
  // Writes one full-height strip from x0 to x1 at vertex number first; the lock takes bytes, hence
  // the multiplication by stride. ASSERT_EQ leaves only the lambda on failure, which is why the
  // lambda returns nothing, and the test itself carries on.
  auto write = [&](uint32_t first, float x0, float x1, uint32_t colour, uint32_t flags) {
    gfx8TestRhw q[4] = {{x0, 0, 0.5f, 1, colour, 0, 0},
                        {x1, 0, 0.5f, 1, colour, 0, 0},
                        {x1, 64, 0.5f, 1, colour, 0, 0},
                        {x0, 64, 0.5f, 1, colour, 0, 0}};
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(first * stride, 4 * stride, &p, flags), GFX8_OK);
    std::memcpy(p, q, sizeof q);
    vb->Unlock();
  };
  h.device->SetVertexShader(GFX8_TEST_RHW_FVF);
  // Bound once, before the first write: the draws that follow must find the data each lock wrote,
  // even when a discard gives the buffer new storage.
  h.device->SetStreamSource(0, vb, stride);
  h.clear(0xFF000000);
  write(0, 0, 16, 0xFFFF0000, GFX8_LOCK_DISCARD);
  h.device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2);
  // NOOVERWRITE promises that data of earlier draws is left alone, and it holds here: the red
  // strip uses vertices 0 to 3, this one 4 to 7.
  write(4, 16, 32, 0xFF00FF00, GFX8_LOCK_NOOVERWRITE);
  h.device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 4, 2);
  // Reuses vertices 0 to 3, which the red strip was drawn from. Discard has to keep that earlier
  // draw intact, so red must still be there in the grab.
  write(0, 32, 48, 0xFF0000FF, GFX8_LOCK_DISCARD);
  h.device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2);
  h.grab();
  EXPECT_COLOUR(h.at(8, 32), 0xFF0000u, 0);
  EXPECT_COLOUR(h.at(24, 32), 0x00FF00u, 0);
  EXPECT_COLOUR(h.at(40, 32), 0x0000FFu, 0);
  // No strip covers columns 48 to 63, so this catches a draw that used stale or misplaced
  // vertices.
  EXPECT_COLOUR(h.at(56, 32), 0u, 0);
  h.device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST_F(Gfx8Image, LineListDrawsLines) {
  gfx8TestRhw l[2] = {{4, 20.0f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {60, 20.0f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  h.clear(0xFF000000);
  ASSERT_EQ(h.draw(GFX8_TEST_RHW_FVF, l, sizeof(gfx8TestRhw), 2, GFX8_PT_LINELIST, 1), GFX8_OK);
  h.grab();
  // The middle of the line, well away from its ends, where the rules on which end pixel is drawn
  // would matter.
  EXPECT_COLOUR(h.at(30, 20), 0xFFFFFFu, 0);
  EXPECT_COLOUR(h.at(30, 30), 0u, 0);
}

// ---- Gamma ----

TEST_F(Gfx8Image, GammaRampChangesOnlyWhatTheWindowShows) {
  h.clear(0xFF204080);
  gfx8GammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    // Each channel gets a different curve, so a ramp applied to the wrong channel is noticed: red
    // is turned over, green kept, blue doubled and capped at 255.
    ramp.red[i] = uint16_t((255 - i) << 8);
    ramp.green[i] = uint16_t(i << 8);
    ramp.blue[i] = uint16_t(std::min(255, 2 * i) << 8);
  }
  ASSERT_EQ(h.device->SetGammaRamp(0, &ramp), GFX8_OK);
  ASSERT_EQ(h.device->Present(), GFX8_OK);
  std::vector<uint32_t> shown;
  uint32_t w = 0, hh = 0;
  ASSERT_EQ(h.device->ReadDisplayedFrame(&shown, &w, &hh), GFX8_OK);
  ASSERT_EQ(w, 64u);
  // From 0x204080: red 255 - 0x20 = 0xDF, green stays 0x40, blue 2 * 128 = 256 is capped to 0xFF.
  EXPECT_EQ(shown[0] & 0xFFFFFF, 0xDF40FFu);
  EXPECT_EQ(shown[64 * 64 - 1] & 0xFFFFFF, 0xDF40FFu);
  h.grab();
  EXPECT_COLOUR(h.at(0, 0), 0x204080u, 0);
  // The formula the renderer uses: level = floor(255 (i/255)^(1/g)) << 8.
  for (int i = 0; i < 256; ++i) {
    // Gamma 2, that is a square root. Level 64 gives 255 * 0.501 = 127.7 and is floored to 127.
    uint16_t l = uint16_t(int(std::floor(255.0 * std::pow(i / 255.0, 1.0 / 2.0))) << 8);
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = l;
  }
  ASSERT_EQ(h.device->SetGammaRamp(GFX8_SGR_CALIBRATE, &ramp), GFX8_OK);  // as the renderer asks
  // Nothing is drawn in between; the same back buffer is shown again, now through the new ramp.
  h.device->Present();
  h.device->ReadDisplayedFrame(&shown, &w, &hh);
  // The same curve as in the loop above, used to work out the three expected channels directly.
  auto g = [](int v) { return uint32_t(std::floor(255.0 * std::sqrt(v / 255.0))); };
  EXPECT_EQ(shown[100] & 0xFFFFFF, (g(0x20) << 16) | (g(0x40) << 8) | g(0x80));
}

// A frame of every level of every channel, one texel a pixel: texel (x, y)
// is level i = 64 y + x, red i mod 256, green i / 16 mod 256, blue 255 - red,
// alpha 7 i mod 256.
uint32_t levelTexel(uint32_t x, uint32_t y) {
  // i runs from 0 to 4095, so green passes through each level once in steps of 16 texels, and red
  // and blue 16 times over. Example: x 5, y 2 gives i = 133, red 133, green 8, blue 122 and alpha
  // 931 mod 256 = 163.
  const uint32_t i = 64 * y + x, r = i & 255, g = (i >> 4) & 255, b = 255 - r, a = (7 * i) & 255;
  return a << 24 | r << 16 | g << 8 | b;
}

// Ramps that give every level back (the renderer's gamma of 1, low bytes
// set or not) show the frame exactly as drawn; one that turns the levels
// over shows each channel as 255 - level, and the next identity ramp undoes
// it. The window's image is opaque whatever alpha the back buffer holds.
TEST(Gfx8Gamma, EveryLevelIsShownThroughTheRamp) {
  ASSERT_NE(gfx8Harness::sharedOrEmpty().device, nullptr) << "no headless OpenGL 3.3 core device";
  struct Ramp {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    uint16_t (*level)(int);
    // Selects the expected image: each channel turned over, or the frame as drawn.
    bool turned;
  };
  // 0.003921569 is slightly more than 1 / 255, so 255 times i times it lands just above i and the
  // floor returns i, not i - 1. The ramp with its low bytes set must show the same picture, as
  // only the high byte carries the level.
  const Ramp ramps[] = {
      {"gamma 1", [](int i) { return uint16_t(int(std::floor(255.0 * (i * 0.003921569))) << 8); }, false},
      {"turned", [](int i) { return uint16_t((255 - i) << 8); }, true},
      {"low bytes set", [](int i) { return uint16_t(i << 8 | 0xFF); }, false},
  };
  // One format keeps the varying alpha of the texels in the back buffer and the other has no
  // alpha, yet both must show an opaque image.
  for (uint32_t format : {GFX8_FMT_X8R8G8B8, GFX8_FMT_A8R8G8B8}) {
    // A harness of its own, because the shared one has a single back buffer format. Its destructor
    // closes the device at the end of each round, after the texture has been released.
    gfx8Harness h;
    ASSERT_TRUE(h.open(64, 64, format));
    gfx8Texture* t = nullptr;
    ASSERT_EQ(h.device->CreateTexture(64, 64, 1, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &t), GFX8_OK);
    gfx8LockedRect lr{};
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), GFX8_OK);
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        const uint32_t c = levelTexel(x, y);
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &c, 4);
      }
    t->UnlockRect(0);
    h.device->SetTextureStageState(0, GFX8_TSS_COLOROP, GFX8_TOP_SELECTARG1);
    h.device->SetTextureStageState(0, GFX8_TSS_COLORARG1, GFX8_TA_TEXTURE);
    // Alpha is taken from the texture as well, so that the back buffer receives the texels' alpha
    // and not the quad's constant 0xFF.
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAOP, GFX8_TOP_SELECTARG1);
    h.device->SetTextureStageState(0, GFX8_TSS_ALPHAARG1, GFX8_TA_TEXTURE);
    h.device->SetTexture(0, t);
    for (const Ramp& ramp : ramps) {
      gfx8GammaRamp g{};
      for (int i = 0; i < 256; ++i) g.red[i] = g.green[i] = g.blue[i] = ramp.level(i);
      ASSERT_EQ(h.device->SetGammaRamp(GFX8_SGR_CALIBRATE, &g), GFX8_OK);
      h.clear(0xFF000000);
      // Texel centres meet pixel centres when the quad's edges sit half a pixel out.
      ASSERT_EQ(h.quad(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFFFFFF), GFX8_OK);
      ASSERT_EQ(h.device->Present(), GFX8_OK);
      std::vector<uint32_t> shown;
      uint32_t w = 0, hh = 0;
      ASSERT_EQ(h.device->ReadDisplayedFrame(&shown, &w, &hh), GFX8_OK);
      ASSERT_EQ(w * hh, 64u * 64u);
      int wrong = 0;
      for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
          const uint32_t rgb = levelTexel(x, y) & 0xFFFFFF;
          // The subtraction turns all three channels over at once: no byte of rgb exceeds 0xFF, so
          // nothing is borrowed from a neighbour.
          const uint32_t want = 0xFF000000u | (ramp.turned ? 0xFFFFFF - rgb : rgb);
          // The count goes up only on a mismatch, since && skips it otherwise. The first three are
          // described in full and the total is checked after the loops, which keeps a wholly wrong
          // frame from printing 4096 messages.
          if (shown[64 * y + x] != want && ++wrong <= 3)
            ADD_FAILURE() << ramp.name << ", format " << format << ": pixel " << x << "," << y << std::hex
                          << " shows 0x" << shown[64 * y + x] << ", not 0x" << want;
        }
      EXPECT_EQ(wrong, 0) << ramp.name << ", format " << format;
    }
    h.device->SetTexture(0, nullptr);
    t->Release();
  }
}

TEST_F(Gfx8Image, ShownFrameKeepsTheTopRowOnTop) {
  h.clear(0xFF000000);
  h.quad(0, 0, 64, 8, 0.5f, 0xFFFFFFFF);
  h.device->Present();
  std::vector<uint32_t> shown;
  uint32_t w = 0, hh = 0;
  h.device->ReadDisplayedFrame(&shown, &w, &hh);
  // Index 2 * 64 + 5 is row 2, column 5, inside the white band of rows 0 to 7; row 60 near the
  // bottom must be black. A picture shown upside down would swap the two.
  EXPECT_EQ(shown[2 * 64 + 5] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shown[60 * 64 + 5] & 0xFFFFFF, 0u);
}

}  // namespace

namespace {

// A host built against another imports record is refused before anything starts.
TEST(Gfx8System, ImportsOfAnotherVersionAreRefused) {
  const gfx8Imports older{GFX8_IMPORTS_VERSION - 1, nullptr, nullptr};
  const gfx8Imports newer{GFX8_IMPORTS_VERSION + 1, nullptr, nullptr};
  // The cast gives the null entry the same type as the two addresses; a braced list with mixed
  // types would not compile in a range loop.
  for (const gfx8Imports* imports : {static_cast<const gfx8Imports*>(nullptr), &older, &newer})
    EXPECT_EQ(gfx8CreateSystem(imports), nullptr);
}

TEST(Gfx8System, HeadlessAdapterOffersTheDriversModesAndFormats) {
  const gfx8Imports silent{GFX8_IMPORTS_VERSION, nullptr, nullptr};  // no log: silence
  gfx8System* sys = gfx8CreateSystem(&silent);
  ASSERT_NE(sys, nullptr);
  ASSERT_GE(sys->GetAdapterCount(), 1u);
  gfx8Caps caps{};
  ASSERT_EQ(sys->GetDeviceCaps(0, &caps), GFX8_OK);
  EXPECT_NE(caps.devCaps & GFX8_DEVCAPS_HWRASTERIZATION, 0u);
  EXPECT_EQ(caps.rasterCaps & GFX8_RASTER_WBUFFER, 0u);  // depth is never W
  EXPECT_EQ(caps.textureCaps & GFX8_TEXCAPS_SQUAREONLY, 0u);
  EXPECT_EQ(caps.maxSimultaneousTextures, 4u);
  EXPECT_EQ(caps.maxActiveLights, 8u);
  // Each capability mask holds one bit per blend mode, at the position given by the mode's value.
  EXPECT_NE(caps.srcBlendCaps & (1u << GFX8_BLEND_SRCALPHASAT), 0u);
  EXPECT_EQ(caps.destBlendCaps & (1u << GFX8_BLEND_SRCALPHASAT), 0u);  // a source factor only
  // These modes must be usable on both sides, so the bit is tested in the two masks combined.
  for (uint32_t b : {GFX8_BLEND_ZERO, GFX8_BLEND_ONE, GFX8_BLEND_SRCCOLOR, GFX8_BLEND_INVSRCCOLOR,
                     GFX8_BLEND_SRCALPHA, GFX8_BLEND_INVSRCALPHA, GFX8_BLEND_DESTCOLOR})
    EXPECT_NE(caps.srcBlendCaps & caps.destBlendCaps & (1u << b), 0u) << b;
  gfx8AdapterInfo info{};
  ASSERT_EQ(sys->GetAdapterInfo(0, &info), GFX8_OK);
  EXPECT_NE(info.description[0], '\0');
  // The 640x480 16-bit mode the driver falls back on, and equal modes next to each other.
  bool found = false;
  gfx8DisplayMode prev{};
  for (uint32_t i = 0; i < sys->GetAdapterModeCount(0); ++i) {
    gfx8DisplayMode m{};
    ASSERT_EQ(sys->EnumAdapterModes(0, i, &m), GFX8_OK);
    found |= m.width == 640 && m.height == 480 && m.format == GFX8_FMT_R5G6B5;
    // Widths are compared only between neighbours of the same format, since the order may start
    // again when the format changes.
    if (i > 0 && m.format == prev.format) {
      EXPECT_LE(prev.width, m.width);
    }
    prev = m;
  }
  EXPECT_TRUE(found);
  // Walks the numeric values from A8R8G8B8 to DXT5, so each number in that range has to be a
  // format the adapter offers as a texture.
  for (uint32_t f = GFX8_FMT_A8R8G8B8; f <= GFX8_FMT_DXT5; ++f)
    EXPECT_EQ(sys->CheckDeviceFormat(0, GFX8_FMT_X8R8G8B8, 0, GFX8_RTYPE_TEXTURE, f), GFX8_OK) << f;
  // A depth format is refused as a texture, which shows that the check does not simply accept
  // everything.
  EXPECT_EQ(sys->CheckDeviceFormat(0, GFX8_FMT_X8R8G8B8, 0, GFX8_RTYPE_TEXTURE, GFX8_FMT_D16),
            GFX8_ERR_NOTAVAILABLE);
  sys->Release();
}

TEST_F(Gfx8Image, SpecularHighlightAddsAfterTheStages) {
  gfx8Matrix proj = gfx8TestPerspective(1.0f, 1.0f, 1.0f, 100.0f);
  h.device->SetTransform(GFX8_TS_PROJECTION, &proj);
  h.device->SetRenderState(GFX8_RS_LIGHTING, 1);
  // With a non-local viewer the view direction is the same for all vertices, so the highlight is
  // even across the quad and does not depend on the probed pixel.
  h.device->SetRenderState(GFX8_RS_LOCALVIEWER, 0);
  // The specular colour is blue only, so the highlight can be told apart from the grey diffuse
  // light.
  gfx8Material m{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, 4};
  h.device->SetMaterial(&m);
  gfx8Light l{};
  l.type = GFX8_LIGHT_DIRECTIONAL;
  l.diffuse = {0.5f, 0.5f, 0.5f, 1};
  l.specular = {1, 1, 1, 1};
  // Straight against the normals (0, 0, -1) used below, so diffuse light arrives at full strength:
  // 0.5 of white is 0x80.
  l.direction = {0, 0, 1};
  h.device->SetLight(0, &l);
  h.device->LightEnable(0, 1);
  gfx8TestVertex q[4];
  const float p[4][2] = {{-30, -30}, {30, -30}, {30, 30}, {-30, 30}};
  for (uint32_t on : {0u, 1u}) {
    h.device->SetRenderState(GFX8_RS_SPECULARENABLE, on);
    for (int i = 0; i < 4; ++i) q[i] = {p[i][0], p[i][1], 10, 0, 0, -1, 0xFFFFFFFF, 0, 0};
    h.clear(0xFF000000);
    h.draw(GFX8_TEST_VERTEX_FVF, q, sizeof(gfx8TestVertex), 4, GFX8_PT_TRIANGLEFAN, 2);
    h.grab();
    // Half diffuse everywhere; with specular the blue channel saturates (N.H = 1, non-local viewer).
    EXPECT_COLOUR(h.at(32, 32), on ? 0x8080FFu : 0x808080u, 2) << on;
  }
}

}  // namespace

namespace {

TEST_F(Gfx8Image, RepeatedDrawWithUnchangedStatesIsOneGlCall) {
  // Each draw on its own: held draws reach GL later, several in one call.
  _gfx8SetBatching(false);
  // A managed buffer filled once, so nothing has to be uploaded again between the draws that are
  // counted.
  gfx8VertexBuffer* vb = nullptr;
  gfx8TestRhw q[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                      {8, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                      {8, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                      {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
  ASSERT_EQ(h.device->CreateVertexBuffer(sizeof q, 0, GFX8_TEST_RHW_FVF, GFX8_POOL_MANAGED, &vb), GFX8_OK);
  uint8_t* p = nullptr;
  vb->Lock(0, 0, &p, 0);
  std::memcpy(p, q, sizeof q);
  vb->Unlock();
  h.device->SetVertexShader(GFX8_TEST_RHW_FVF);
  h.device->SetStreamSource(0, vb, sizeof(gfx8TestRhw));
  // The first draw sends whatever state and bindings have changed, so the count starts only after
  // it.
  ASSERT_EQ(h.device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2), GFX8_OK);
  uint64_t before = h.device->NativeCallCount();
  // Setting states to the values they have does not reach GL either.
  h.device->SetRenderState(GFX8_RS_CULLMODE, GFX8_CULL_NONE);
  h.device->SetRenderState(GFX8_RS_TEXTUREFACTOR, 0xFFFFFFFF);
  ASSERT_EQ(h.device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2), GFX8_OK);
  // Exactly the draw call itself; any redundant state, binding or uniform call would raise the
  // number.
  EXPECT_EQ(h.device->NativeCallCount() - before, 1u);
  // A new texture factor is one uniform more.
  h.device->SetRenderState(GFX8_RS_TEXTUREFACTOR, 0xFF00FF00);
  // The count starts after the factor has been set; the bound of 2 is the uniform plus the draw.
  before = h.device->NativeCallCount();
  h.device->DrawPrimitive(GFX8_PT_TRIANGLEFAN, 0, 2);
  EXPECT_LE(h.device->NativeCallCount() - before, 2u);
  h.device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  // Batching is a switch outside the harness, so it is turned back on here for the tests that run
  // afterwards.
  _gfx8SetBatching(true);
}

}  // namespace
