// Test fixture of the driver's device side: the driver enumerates the
// recording gfx8 fake (one default adapter unless a test changes the setup
// first), the log is collected, and the device is opened on a chosen mode.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8_fake.h"

namespace d3d8test {

// A picture a screen grab filled; frees the pixels the grab allocated.
struct GrabbedPicture {
  pxaPICTURE picture{};
  ~GrabbedPicture();
  uint32_t pixel(uint32_t x, uint32_t y) const;  // 0xAARRGGBB
};

// Clears a 640 x 480 frame through the driver procedure: black, with two
// pixels 0x112233 at the left of the top row and three 0x445566 at the right
// of the bottom row.
void drawKnownFrame();

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Enumerates the fake as set up in `setup`; the first adapter record, or
  // null when none qualified.
  d3d8ADAPTER* enumerate();
  // Enumerates when not done yet, attaches to the first adapter, sets the
  // mode of that size and format with the given request flags and opens.
  // Answers the open command's result.
  int32_t open(uint32_t flags = RHW_REQ_WINDOW, int32_t width = 640, int32_t height = 480,
               uint32_t format = GFX8_FMT_X8R8G8B8);
  d3d8MODE* findMode(int32_t width, int32_t height, uint32_t format);
  gfx8Device* device() const { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }
  uint32_t renderState(uint32_t state) const;
  uint32_t stageState(uint32_t stage, uint32_t type) const;
  bool logged(const std::string& line) const;

 public:  // the factory and the log callback fill these
  gfx8FakeSetup setup;
  d3d8ADAPTER* adapter = nullptr;
  int factoryCalls = 0;
  std::vector<std::string> log;

 private:
  d3d8SYSTEMFACTORY previousFactory_ = nullptr;
  vekLOGCB previousLog_ = nullptr;
  uint32_t previousLevel_ = 0;
};

}  // namespace d3d8test
