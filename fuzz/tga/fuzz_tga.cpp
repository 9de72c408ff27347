// libFuzzer target of the TGA reader: the bytes read from a memory stream; a
// loaded image must have the header's size, and is written back into memory
// and read again.
#include <cstdint>
#include <cstdlib>

#include "core/dataio/tio.h"
#include "modeldb/pictures/tga.h"
#include "testing/framework.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  if (!drovak::testing::startFuzzing(
          {.parts = drovak::testing::Parts::kData, .reports = Channels::kVekErrors | Channels::kVekWarnings}))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  tioHANDLE* in = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY);
  if (!in) std::abort();
  tgaHEADER h;
  imIMAGE* image = tgahLoadImage(in, &h);
  tiohTermHandle(in);
  if (!image) return 0;
  if (image->width != h.width || image->height != h.height) std::abort();
  if (static_cast<int64_t>(image->width) * image->height <= 4096) {
    tioHANDLE* out = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
    if (!out || tgahWriteImage(image, out) != 1) std::abort();
    tioHANDLE* back = tioInitMemory(tiohGetMemoryPtr(out), tiohGetFileSize(out), TIO_READ | TIO_BINARY);
    tiohTermHandle(out);
    imIMAGE* again = back ? tgahLoadImage(back, nullptr) : nullptr;
    tiohTermHandle(back);
    if (!again || again->width != image->width || again->height != image->height) std::abort();
    imDestroyImage(again);
  }
  imDestroyImage(image);
  return 0;
}
