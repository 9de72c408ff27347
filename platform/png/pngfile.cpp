// PNG writing through libpng's simplified interface: the pixels become RGB
// rows, libpng encodes them in memory, the path layer's save puts the file
// in place whole.
#include "platform/png/pngfile.h"

#include <png.h>

#include "platform/win/winpath.h"

#include <cerrno>
#include <cstring>
#include <vector>

// ---- internal functions ----------------------------------------------------

namespace {

// Returns false in every case, so that a caller can report and leave in one statement. A null
// `error` drops the reason.
bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool pngWriteRgb(const char* path, const uint32_t* pixels, int32_t width, int32_t height, std::string* error) {
  if (!path || !path[0] || !pixels) return fail(error, "no file name or no pixels");
  // The limit also bounds the sums below: at most 16384 * 16384 * 3 = 805306368 bytes, which fits
  // a 32-bit size_t, and a row of 49152 bytes.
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
  png_alloc_size_t size = 0;
  std::vector<uint8_t> encoded;
  // Without a buffer libpng only works out the size needed. The second call, with a buffer of that
  // size, does the writing.
  bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), png_int_32(width) * 3, nullptr);
  if (ok) {
    encoded.resize(size);
    ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), png_int_32(width) * 3, nullptr);
  }
  if (!ok) {
    const std::string reason = image.message[0] ? image.message : "libpng failed";
    png_image_free(&image);
    return fail(error, "cannot encode " + std::string(path) + ": " + reason);
  }
  // The second call sets `size` to the number of bytes it wrote, so that is what is saved, not the
  // length of the vector.
  if (!winWriteFileAtomic(path, encoded.data(), size))
    return fail(error, "cannot write " + std::string(path) + ": " + std::strerror(errno));
  return true;
}
