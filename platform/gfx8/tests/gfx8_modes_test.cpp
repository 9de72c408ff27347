// The OpenGL system's mode lists over scripted displays (gfx8SetDisplays):
// each adapter offers what its display lists, its desktop size and the usual
// sizes up to the desktop, in 32 and 16 bits, smallest first.
#include "platform/gfx8/gfx8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Size = std::pair<uint32_t, uint32_t>;

gfx8Imports quietImports() { return {GFX8_IMPORTS_VERSION, nullptr, nullptr}; }

class Modes : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
  void TearDown() override {
    if (system_) system_->Release();
    gfx8SetDisplays(nullptr, -1);
  }
  // The adapter's modes of one format, as sizes in list order.
  std::vector<Size> sizes(uint32_t adapter, uint32_t format) const {
    std::vector<Size> out;
    for (uint32_t i = 0; i < system_->GetAdapterModeCount(adapter); ++i) {
      gfx8DisplayMode m{};
      EXPECT_EQ(system_->EnumAdapterModes(adapter, i, &m), GFX8_OK);
      if (m.format == format) out.emplace_back(m.width, m.height);
    }
    return out;
  }
  gfx8System* system_ = nullptr;
};

}  // namespace

TEST_F(Modes, EachDisplayOffersTheUsualSizesUpToItsDesktop) {
  const gfx8DisplayMode only1024[] = {{1024, 768, 60, GFX8_FMT_X8R8G8B8}};
  const gfx8DisplayMode own[] = {{1152, 864, 75, GFX8_FMT_X8R8G8B8}, {1280, 1024, 60, GFX8_FMT_X8R8G8B8}};
  const gfx8DisplayMode tiny[] = {{320, 240, 60, GFX8_FMT_X8R8G8B8}};
  const struct {
    const char* what;
    gfx8Display display;
    std::vector<Size> expected;
  } cases[] = {
      {"one desktop mode of 1024x768",
       {"a", {1024, 768, 60, GFX8_FMT_X8R8G8B8}, only1024, 1},
       {{640, 480}, {800, 600}, {1024, 768}}},
      {"a full HD desktop that lists nothing",
       {"b", {1920, 1080, 60, GFX8_FMT_X8R8G8B8}, nullptr, 0},
       {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1280, 1024}, {1600, 900}, {1920, 1080}}},
      {"its own sizes besides the usual ones",
       {"c", {1280, 1024, 60, GFX8_FMT_X8R8G8B8}, own, 2},
       {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720}, {1280, 960}, {1280, 1024}}},
      {"a desktop smaller than every usual size", {"d", {320, 240, 60, GFX8_FMT_X8R8G8B8}, tiny, 1}, {{320, 240}}},
  };
  std::vector<gfx8Display> displays;
  for (const auto& c : cases) displays.push_back(c.display);
  gfx8SetDisplays(displays.data(), static_cast<int32_t>(displays.size()));
  const gfx8Imports imports = quietImports();
  system_ = gfx8CreateSystem(&imports);
  ASSERT_NE(system_, nullptr) << "no OpenGL 3.3 core context";
  ASSERT_EQ(system_->GetAdapterCount(), std::size(cases));
  for (uint32_t a = 0; a < std::size(cases); ++a) {
    SCOPED_TRACE(cases[a].what);
    EXPECT_EQ(sizes(a, GFX8_FMT_X8R8G8B8), cases[a].expected);
    EXPECT_EQ(sizes(a, GFX8_FMT_R5G6B5), cases[a].expected);
    gfx8DisplayMode desktop{};
    ASSERT_EQ(system_->GetAdapterDisplayMode(a, &desktop), GFX8_OK);
    EXPECT_EQ(Size(desktop.width, desktop.height),
              Size(cases[a].display.desktop.width, cases[a].display.desktop.height));
  }
  // A listed size keeps its own refresh rate.
  gfx8DisplayMode m{};
  ASSERT_EQ(system_->EnumAdapterModes(2, 3, &m), GFX8_OK);
  EXPECT_EQ(Size(m.width, m.height), Size(1152, 864));
  EXPECT_EQ(m.refreshRate, 75u);
}

// A display listing a size at several rates offers it once, at the highest;
// one listing more sizes than the options can list offers the largest 80.
TEST_F(Modes, EachSizeOnceAndAtMostEighty) {
  std::vector<gfx8DisplayMode> listed;
  for (uint32_t i = 0; i < 100; ++i)
    for (uint32_t hz : {60u, 85u, 75u}) listed.push_back({1000 + 8 * i, 700 + 6 * i, hz, GFX8_FMT_X8R8G8B8});
  const gfx8Display display{"many", {1792, 1294, 60, GFX8_FMT_X8R8G8B8}, listed.data(), uint32_t(listed.size())};
  gfx8SetDisplays(&display, 1);
  const gfx8Imports imports = quietImports();
  system_ = gfx8CreateSystem(&imports);
  ASSERT_NE(system_, nullptr) << "no OpenGL 3.3 core context";
  const std::vector<Size> got = sizes(0, GFX8_FMT_X8R8G8B8);
  ASSERT_EQ(got.size(), 80u);
  // 100 listed and 8 usual sizes up to the desktop: the 28 smallest go (640 x
  // 480, 800 x 600, 1024 x 768 and the first 25 listed).
  EXPECT_EQ(got.front(), Size(1000 + 8 * 25, 700 + 6 * 25));
  EXPECT_EQ(got.back(), Size(1792, 1294));
  for (size_t i = 1; i < got.size(); ++i) EXPECT_NE(got[i], got[i - 1]);
  gfx8DisplayMode m{};
  ASSERT_EQ(system_->EnumAdapterModes(0, 0, &m), GFX8_OK);
  EXPECT_EQ(m.refreshRate, 85u);
}
