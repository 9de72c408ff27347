// The driver's device on the OpenGL gfx8 system, headless: a grab of a known
// frame comes out top row first from the back and the front buffer, and the
// gamma ramp shows on the displayed frame.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/tests/d3d8_devtest.h"

namespace {

// Each test gets a device of its own: SetUp enumerates, attaches the first adapter, sets a 640x480
// mode at 32 bits and opens, in that order, since each step uses what the one before it produced.
class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(d3d8EnumDevices(), 1);
    rhwDRIVER* drivers[RHW_MAX_DRIVERS] = {};
    ASSERT_GT(d3d8GetDrvList(drivers, 1), 0);
    adapter_ = reinterpret_cast<d3d8ADAPTER*>(drivers[0]);
    ASSERT_EQ(d3d8DrvProc(RHW_CMD_ATTACH, adapter_, 0), 1);
    d3d8MODE* mode = nullptr;
    // Stops at the first match; mode stays null when no entry fits, and the assertion below ends
    // the setup before it is dereferenced.
    for (int32_t i = 0; i < adapter_->enumModeCount && !mode; ++i) {
      d3d8MODE* m = &adapter_->enumModes[i];
      if (m->mode.width == 640 && m->mode.height == 480 && m->mode.bpp == 32) mode = m;
    }
    ASSERT_NE(mode, nullptr);
    mode->mode.curFlags = RHW_REQ_WINDOW;
    ASSERT_EQ(d3d8DrvProc(RHW_CMD_SETMODE, mode, 0), 1);  // no window: the device makes a hidden one
    ASSERT_EQ(d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0), 1);
  }
  void TearDown() override {
    // gtest runs TearDown even after a failed assertion in SetUp, so the device may not exist
    // here; the driver list is freed either way.
    if (d3d8SystemPtr) {
      d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0);
      d3d8DrvProc(RHW_CMD_FREEMODES, nullptr, 0);
    }
    d3d8FreeDrvList();
  }
  d3d8ADAPTER* adapter_ = nullptr;
};

using d3d8test::drawKnownFrame;

// Red, green and blue of a grabbed pixel (the front buffer's alpha is the
// device's).
uint32_t rgb(const d3d8test::GrabbedPicture& p, uint32_t x, uint32_t y) { return p.pixel(x, y) & 0x00FFFFFFu; }

TEST_F(GlDeviceTest, GrabOfTheBackBufferIsTopRowFirst) {
  drawKnownFrame();
  d3d8test::GrabbedPicture out;
  rhwGRAB grab{0, 0, &out.picture, 0, 0, 0, 0};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GRAB, &grab, 0), 1);
  ASSERT_EQ(out.picture.header.width, 640u);
  ASSERT_EQ(out.picture.header.height, 480u);
  // The two marks differ in colour and sit in opposite corners, so a picture upside down or
  // mirrored fails.
  EXPECT_EQ(rgb(out, 0, 0), 0x112233u);
  EXPECT_EQ(rgb(out, 1, 0), 0x112233u);
  EXPECT_EQ(rgb(out, 2, 0), 0u);
  EXPECT_EQ(rgb(out, 0, 479), 0u);
  EXPECT_EQ(rgb(out, 639, 479), 0x445566u);
  EXPECT_EQ(rgb(out, 639, 0), 0u);
}

TEST_F(GlDeviceTest, GrabOfTheFrontBufferShowsThePresentedFrame) {
  drawKnownFrame();
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, 0), 1);
  d3d8test::GrabbedPicture out;
  // The corners are inclusive: 636 to 639 gives 4 columns and 478 to 479 gives 2 rows, so grabbed
  // pixel (1, 1) is frame pixel (637, 479).
  rhwGRAB grab{1, 0, &out.picture, 636, 478, 639, 479};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GRABRECT, &grab, 0), 1);
  ASSERT_EQ(out.picture.header.width, 4u);
  ASSERT_EQ(out.picture.header.height, 2u);
  EXPECT_EQ(rgb(out, 0, 1), 0u);
  EXPECT_EQ(rgb(out, 1, 1), 0x445566u);
  EXPECT_EQ(rgb(out, 3, 1), 0x445566u);
  EXPECT_EQ(rgb(out, 3, 0), 0u);
}

TEST_F(GlDeviceTest, GammaRampShowsOnTheDisplayedFrame) {
  rhwCLEAR grey{0, 1, 0, 0, 0, 0, 1, 0xFF804000u};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &grey, 0), 1);
  float gamma = 2.0f;
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_GAMMA, &gamma, 0), 1);
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_PRESENT, nullptr, 0), 1);
  std::vector<uint32_t> shown;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(d3d8SystemPtr->device->ReadDisplayedFrame(&shown, &w, &h), GFX8_OK);
  ASSERT_EQ(shown.size(), size_t(w) * h);
  // Exponent 0.5 is 1 / gamma. 0x80 gives floor(180.66) = 180 and 0x40 gives floor(127.75) = 127,
  // so 0xB47F00 is expected; blue stays 0.
  auto level = [](uint32_t v) { return uint32_t(std::floor(255.0 * std::pow(v * 0.003921569, 0.5))); };
  const uint32_t expected = (level(0x80) << 16) | (level(0x40) << 8);
  for (size_t i : {size_t(0), shown.size() / 2, shown.size() - 1})
    EXPECT_EQ(shown[i] & 0x00FFFFFFu, expected) << i;
}

}  // namespace
