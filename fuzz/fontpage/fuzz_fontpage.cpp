// libFuzzer target of font pages: a picture file read from untrusted bytes
// becomes the shared page of a font with fuzzed cell sizes and character
// list; the page is scanned, its glyphs measured, and the list laid out as
// text with fuzzed flags.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/dataio/tio.h"
#include "engine/font/font.h"
#include "engine/txm/txm.h"
#include "fontpage_input.h"
#include "modeldb/pictures/pxa.h"
#include "testing/framework.h"

namespace {

using namespace fontpage_fuzz;

// The picture stays the caller's. The name "fuzzpage" ties the texture to the font's page, so the
// texture is made before fontLoadPage and destroyed after the font.
void exercise(pxaPICTURE* picture, int32_t cellW, int32_t cellH, uint32_t flags, const std::string& chars) {
  const txmCREATE create{"fuzzpage", 0, TXM_CF_NEW_SLOT};
  txmTEXTURE* t = txmCreateTexture(&create);
  if (!t) std::abort();
  // A refused picture is an accepted outcome: the font part is skipped and the texture still
  // destroyed.
  if (txmSetTextureImage(t, picture, 1) == 1) {
    fontFONT* f = fontCreate(0, "fuzz", 1, 0, 1, 2, cellW, cellH, 0, 0, 0, 0, cellH - 1, cellH - 1);
    if (!f) std::abort();
    fontLoadPage(f, "fuzzpage", chars.c_str(), 1);
    // Without the cast a byte such as 0xC4 would turn negative where char is signed.
    fontSetDefaultChar(f, chars.empty() ? 0 : static_cast<uint8_t>(chars[0]));
    fontGetTextWidth(f, chars.c_str(), flags);
    static fontGLYPHQUAD quads[FONT_DRAW_QUADS];
    const fontRECT rect{-3, -3, 2 * cellW, 3 * cellH};
    int32_t n = 0;
    fontLayoutText(f, chars.c_str(), &rect, flags, 0xFFFFFFFFu, 0, nullptr, quads, FONT_DRAW_QUADS, &n, 1, 1);
    for (int32_t i = 0; i < n; ++i)
      if (quads[i].left > quads[i].right || quads[i].top > quads[i].bottom) std::abort();
    fontDestroy(f);
  }
  txmDestroyTexture(t);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  if (!drovak::testing::startFuzzing(
          {.parts = drovak::testing::Parts::kData, .reports = Channels::kVekErrors | Channels::kVekWarnings}) ||
      txmInit(nullptr, 8) != 1)
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The four prefix bytes must be there before they are read; the upper limit of 1 MiB also keeps
  // the file size within int32_t.
  if (size < static_cast<size_t>(kPrefix) || size > (1u << 20)) return 0;
  const int32_t cellW = 1 + data[0] % kCellMax, cellH = 1 + data[1] % kCellMax;
  // Bits 0-1 stay, bits 4-5 move to 16-17, bits 6-7 move to 20-21 and bits 2-3 are dropped: 0x51
  // becomes 0x110001.
  const uint32_t flags = (data[2] & 0x3u) | ((data[2] & 0x30u) << 12) | ((data[2] & 0xC0u) << 14);
  const size_t count = data[3] % (kCharsMax + 1);
  // If the list claimed more bytes than came, the unsigned fileSize below would wrap to a huge
  // value.
  if (size < kPrefix + count) return 0;
  const std::string chars(reinterpret_cast<const char*>(data + kPrefix), count);
  const uint8_t* file = data + kPrefix + count;
  const size_t fileSize = size - kPrefix - count;
  tioHANDLE* h = tioInitMemory(file, static_cast<int32_t>(fileSize), TIO_READ | TIO_BINARY);
  if (!h) std::abort();
  // The picture is loaded without a name, from the current handle, which is reset after closing so
  // that it does not dangle.
  tioSetHandle(h);
  pxaPICTURE* p = pxaLoadPicture(nullptr);
  tiohTermHandle(h);
  tioSetHandle(nullptr);
  if (!p) return 0;
  // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 and pass the
  // limit. The list is handed on cut at its first NUL.
  if (static_cast<uint64_t>(p->header.width) * p->header.height <= kPixelsMax)
    exercise(p, cellW, cellH, flags, std::string(chars.c_str()));
  pxaDestroyImage(p);
  return 0;
}
