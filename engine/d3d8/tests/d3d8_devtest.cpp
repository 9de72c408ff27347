// The device-side fixture: the fake system behind the driver's factory and
// the collected log.

#include "engine/d3d8/tests/d3d8_devtest.h"

#include <cstring>

namespace d3d8test {

namespace {

// The factory and the log callback are plain functions without a context argument, so they reach
// the running fixture through this pointer, set between SetUp and TearDown.
DriverTest* current = nullptr;

gfx8System* makeSystem() {
  ++current->factoryCalls;
  return gfx8CreateFakeSystem(current->setup);
}

int collect(uint32_t, const char* text) {
  if (current && text) current->log.emplace_back(text);
  return 1;
}

void clear(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
  // A failed ASSERT_EQ leaves only this helper, so the caller's later clears still run.
  rhwCLEAR c{1, 1, left, top, right, bottom, 1, colour};
  ASSERT_EQ(d3d8DrvProc(RHW_CMD_CLEAR, &c, 0), 1);
}

}  // namespace

GrabbedPicture::~GrabbedPicture() { vekFree(picture.levels[0]); }

uint32_t GrabbedPicture::pixel(uint32_t x, uint32_t y) const {
  uint32_t v;
  // Rows are read as tightly packed, four bytes a pixel: at width 640, pixel (637, 479) starts at
  // byte (479 * 640 + 637) * 4 = 1228788.
  std::memcpy(&v, picture.levels[0] + (size_t(y) * picture.header.width + x) * 4, 4);
  return v;
}

void drawKnownFrame() {
  // Black goes first because the later clears paint over it; right and bottom are exclusive, so
  // 637 to 640 covers three pixels.
  clear(0, 0, 640, 480, 0xFF000000u);
  clear(0, 0, 2, 1, 0xFF112233u);
  clear(637, 479, 640, 480, 0xFF445566u);
}

void DriverTest::SetUp() {
  current = this;
  setup.adapters.push_back(gfx8FakeDefaultAdapter());
  previousFactory_ = d3d8SetSystemFactory(makeSystem);
  previousLog_ = vekSetLogCB(collect);
  previousLevel_ = vekGetLogLevel();
  vekSetLogLevel(10);
}

// Closes the driver while the log callback is still installed, so closing messages are collected
// too; current is cleared last because that callback uses it.
void DriverTest::TearDown() {
  if (d3d8SystemPtr) {
    d3d8DrvProc(RHW_CMD_CLOSE, nullptr, 0);
    d3d8DrvProc(RHW_CMD_FREEMODES, nullptr, 0);
  }
  d3d8FreeDrvList();
  vekSetLogLevel(previousLevel_);
  vekSetLogCB(previousLog_);
  d3d8SetSystemFactory(previousFactory_);
  current = nullptr;
}

d3d8ADAPTER* DriverTest::enumerate() {
  if (!d3d8EnumDevices()) return nullptr;
  rhwDRIVER* drivers[RHW_MAX_DRIVERS] = {};
  if (d3d8GetDrvList(drivers, 1) <= 0) return nullptr;
  // The cast relies on the driver record lying at the start of the adapter record.
  adapter = reinterpret_cast<d3d8ADAPTER*>(drivers[0]);
  return adapter;
}

d3d8MODE* DriverTest::findMode(int32_t width, int32_t height, uint32_t format) {
  if (!adapter) return nullptr;
  for (int32_t i = 0; i < adapter->enumModeCount; ++i) {
    d3d8MODE* m = &adapter->enumModes[i];
    if (m->mode.width == width && m->mode.height == height && m->display.format == format) return m;
  }
  return nullptr;
}

// Any failed step answers 0, so the result alone does not tell which one failed.
int32_t DriverTest::open(uint32_t flags, int32_t width, int32_t height, uint32_t format) {
  if (!adapter && !enumerate()) return 0;
  if (!d3d8DrvProc(RHW_CMD_ATTACH, adapter, 0)) return 0;
  d3d8MODE* mode = findMode(width, height, format);
  if (!mode) return 0;
  mode->mode.curFlags = flags;
  if (!d3d8DrvProc(RHW_CMD_SETMODE, mode, 0)) return 0;
  return d3d8DrvProc(RHW_CMD_OPEN, nullptr, 0);
}

uint32_t DriverTest::renderState(uint32_t state) const {
  // This marker value comes back when there is no device to ask.
  uint32_t value = 0xDEADBEEF;
  if (device()) device()->GetRenderState(state, &value);
  return value;
}

uint32_t DriverTest::stageState(uint32_t stage, uint32_t type) const {
  uint32_t value = 0xDEADBEEF;
  if (device()) device()->GetTextureStageState(stage, type, &value);
  return value;
}

bool DriverTest::logged(const std::string& line) const {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

}  // namespace d3d8test
