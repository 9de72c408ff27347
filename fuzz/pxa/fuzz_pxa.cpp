// libFuzzer target of the .pxa reader: the bytes as a whole file read from
// the current handle and as a picture embedded in a chunk payload. Whatever
// loads is converted to an image, and every level into RGBA8 and R5G6B5
// buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/dataio/tio.h"
#include "modeldb/pictures/pxa.h"
#include "testing/framework.h"

namespace {

void exercise(pxaPICTURE* p) {
  if (!p) return;
  const pxaHEADER& h = p->header;
  for (uint32_t level = 0; level < h.mipCount; ++level) {
    const uint64_t pixels = static_cast<uint64_t>(h.width >> level) * (h.height >> level);
    if (pixels > (1u << 20)) continue;
    std::vector<uint8_t> buffer(pixels * 4 + 1);
    const int l = static_cast<int>(level);
    if (pxaPicture2Buffer(p, l, buffer.data(), 4, 0, 0xFF, 0xFF00, 0xFF0000, 0xFF000000) != 1) std::abort();
    pxaPicture2Buffer(p, l, buffer.data(), 2, 0, 0xF800, 0x07E0, 0x001F, 0);
    imPIXEL px;
    pxaGetImPixel(p, static_cast<int32_t>((h.width >> level) / 2), 0, l, &px);
  }
  if (static_cast<uint64_t>(h.width) * h.height <= (1u << 16)) imDestroyImage(pxaPXA2Image(p));
  pxaDestroyImage(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  if (!drovak::testing::startFuzzing(
          {.parts = drovak::testing::Parts::kData, .reports = Channels::kVekErrors | Channels::kVekWarnings}))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY);
  if (!h) std::abort();
  tioSetHandle(h);
  exercise(pxaLoadPicture(nullptr));
  tiohbSeek(h, 0, SEEK_SET);
  exercise(pxahReadEmbedded(h, static_cast<uint32_t>(size)));
  tiohTermHandle(h);
  tioSetHandle(nullptr);
  return 0;
}
