// Tests of the PNG writer: the file libpng reads back holds the pixels in
// order with the top row first; bad sizes and unwritable places are refused
// and leave nothing behind; a writer killed at any moment leaves a whole
// shot, and one whose writes fail after any number of bytes none.
#include "platform/png/pngfile.h"

#include "testing/killsave.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The file as 0x00RRGGBB words; false when libpng cannot read it.
bool readBack(const std::string& path, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  *width = image.width;
  *height = image.height;
  pixels->clear();
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    pixels->push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
  return true;
}

TEST(PngFile, WrittenPixelsReadBackInOrder) {
  // Three columns, two rows; the top byte is not part of the picture.
  const std::vector<uint32_t> pixels = {0xFF102030, 0x00FF0000, 0x0000FF00, 0x000000FF, 0x12FFFFFF, 0x00000000};
  const std::string dir = drovak::testing::freshScratchDir("order");
  const std::string path = dir + "/order.png";
  std::string error;
  ASSERT_TRUE(pngWriteRgb(path.c_str(), pixels.data(), 3, 2, &error)) << error;
  EXPECT_EQ(drovak::testing::strayNames(dir, {"order.png"}), std::vector<std::string>{});
  std::vector<uint32_t> read;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(readBack(path, &read, &width, &height));
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(height, 2u);
  const std::vector<uint32_t> expected = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
  EXPECT_EQ(read, expected);
}

TEST(PngFile, BadRequestsAreRefusedAndLeaveNothing) {
  const uint32_t pixel = 0;
  const std::string dir = drovak::testing::scratchDir("refused");
  const std::string missing = dir + "/no such folder/shot.png";
  const struct {
    std::string path;
    const uint32_t* pixels;
    int32_t width, height;
  } cases[] = {
      {dir + "/zero.png", &pixel, 0, 1},
      {dir + "/negative.png", &pixel, 1, -1},
      {dir + "/wide.png", &pixel, PNG_MAX_SIDE + 1, 1},
      {dir + "/none.png", nullptr, 1, 1},
      {"", &pixel, 1, 1},
      {missing, &pixel, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string error;
    EXPECT_FALSE(pngWriteRgb(c.path.c_str(), c.pixels, c.width, c.height, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// Two frames of different sizes and colours, and the colour of the first
// pixel of a file as libpng reads it (1 when it does not read).
struct Frames {
  std::vector<uint32_t> dark = std::vector<uint32_t>(320 * 240, 0x000000u);
  std::vector<uint32_t> light = std::vector<uint32_t>(300 * 200, 0xFFFFFFu);
  bool write(const std::string& path, bool isDark) const {
    std::string error;
    return isDark ? pngWriteRgb(path.c_str(), dark.data(), 320, 240, &error)
                  : pngWriteRgb(path.c_str(), light.data(), 300, 200, &error);
  }
};
uint32_t firstPixel(const std::string& path) {
  std::vector<uint32_t> read;
  uint32_t width = 0, height = 0;
  return readBack(path, &read, &width, &height) && !read.empty() ? read[0] : 1u;
}

TEST(PngFile, KilledWritersLeaveAWholeShotAndOneTemporaryAtMost) {
  const std::string dir = drovak::testing::freshScratchDir("killed");
  const std::string path = dir + "/end.png";
  const Frames frames;
  ASSERT_TRUE(frames.write(path, true));
  const std::string a = drovak::testing::readFiles({path}).at(path).value_or("");
  ASSERT_TRUE(frames.write(path, false));
  const std::string b = drovak::testing::readFiles({path}).at(path).value_or("");
  drovak::testing::KillPlan plan;
  plan.seed = 7551;
  const std::string problem = drovak::testing::killDuringSaves(
      plan, [&](uint64_t i) { frames.write(path, i % 2 != 0); },
      [&](int) {
        const auto now = drovak::testing::readFiles({path}).at(path);
        std::string wrong;
        if (!now || (*now != a && *now != b)) wrong = "the shot is not one of the two; ";
        else if (firstPixel(path) != (*now == a ? 0x000000u : 0xFFFFFFu)) wrong = "the shot reads otherwise; ";
        if (drovak::testing::strayNames(dir, {"end.png"}).size() > 1) wrong += "more than one temporary file";
        return wrong;
      });
  EXPECT_EQ(problem, "");
  ASSERT_TRUE(frames.write(path, true));
  EXPECT_EQ(drovak::testing::strayNames(dir, {"end.png"}), std::vector<std::string>{});
}

TEST(PngFile, AWriteFailingAtAnyByteLeavesTheShotAsItWas) {
  const std::string dir = drovak::testing::freshScratchDir("failing");
  const std::string path = dir + "/end.png";
  std::vector<uint32_t> small(40 * 30);
  for (size_t i = 0; i < small.size(); ++i) small[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;  // not to compress
  std::string error;
  const auto save = [&] { return pngWriteRgb(path.c_str(), small.data(), 40, 30, &error); };
  EXPECT_EQ(drovak::testing::failEveryWrite(save, {path}, dir), "");
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
