// Tests of the PNG writer: the file libpng reads back holds the pixels in
// order with the top row first; bad sizes and unwritable places are refused
// and leave nothing behind.
#include "platform/png/pngfile.h"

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
  const std::string path = drovak::testing::scratchPath("order.png");
  std::string error;
  ASSERT_TRUE(pngWriteRgb(path.c_str(), pixels.data(), 3, 2, &error)) << error;
  EXPECT_FALSE(fs::exists(path + ".tmp"));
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

}  // namespace
