// PNG writing through libpng's simplified interface: the pixels become RGB
// rows, libpng writes them to a temporary name, a rename puts the file in place.
#include "platform/png/pngfile.h"

#include <png.h>

#include <cstdio>
#include <vector>

// ---- internal functions ----------------------------------------------------

namespace {

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool pngWriteRgb(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string* error) {
  if (!path || !path[0] || !pixels) return fail(error, "no file name or no pixels");
  if (width <= 0 || height <= 0 || width > PNG_MAX_SIDE || height > PNG_MAX_SIDE)
    return fail(error, "a size of " + std::to_string(width) + " x " + std::to_string(height));
  const size_t count = size_t(width) * size_t(height);
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb[3 * i] = uint8_t(pixels[i] >> 16);
    rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
    rgb[3 * i + 2] = uint8_t(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  const std::string temporary = std::string(path) + ".tmp";
  if (!png_image_write_to_file(&image, temporary.c_str(), 0, rgb.data(), png_int_32(width) * 3, nullptr)) {
    const std::string reason = image.message[0] ? image.message : "libpng failed";
    png_image_free(&image);
    std::remove(temporary.c_str());
    return fail(error, "cannot write " + temporary + ": " + reason);
  }
  if (std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    return fail(error, "cannot rename " + temporary + " to " + path);
  }
  return true;
}
