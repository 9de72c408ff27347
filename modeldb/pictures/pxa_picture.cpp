// .pxa pictures in memory: life cycle, single pixels, crop and fill, and the
// conversions to and from floating-point images.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "modeldb/pictures/pictures_local.h"
#include "modeldb/pictures/pxa.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// Stream reads and writes take int sizes: no level may be larger.
constexpr uint64_t LEVEL_BYTES_MAX = 0x7FFFFFFFu;

// The shift is not held at 1: a side of 4 gives 4, 2, 1 and then 0 at level 3, so callers that
// need a real level must test for 0.
uint32_t _levelW(const pxaHEADER* h, int32_t level) { return h->width >> level; }
uint32_t _levelH(const pxaHEADER* h, int32_t level) { return h->height >> level; }

// The tests run left to right, so a null picture, a wrong magic or a level past the array ends the
// chain before levels[level] is read.
bool _hasLevel(const pxaPICTURE* p, int32_t level) {
  return p && p->header.magic == PXA_MAGIC && level >= 0 && level < PXA_LEVELS_MAX &&
         static_cast<uint32_t>(level) < p->header.mipCount && p->levels[level];
}

// The pixel at row y (from the top), column x of a level; null outside it.
uint8_t* _pixel(const pxaPICTURE* p, int32_t x, int32_t y, int32_t level) {
  if (!_hasLevel(p, level) || x < 0 || y < 0) return nullptr;
  const uint32_t w = _levelW(&p->header, level);
  if (static_cast<uint32_t>(x) >= w || static_cast<uint32_t>(y) >= _levelH(&p->header, level)) return nullptr;
  // Rows lie without padding, and the offset is built in 64 bits. Column 2 of row 1 in a level 8
  // wide at 3 bytes a pixel starts at (1 * 8 + 2) * 3 = 30.
  return p->levels[level] + (static_cast<uint64_t>(y) * w + static_cast<uint32_t>(x)) * p->header.bytesPerPixel;
}

// The image of level i of an image: the image itself or its mip image i - 1.
imIMAGE* _imageLevel(imIMAGE* image, int32_t level) { return level == 0 ? image : image->mips[level - 1]; }
const imIMAGE* _imageLevel(const imIMAGE* image, int32_t level) {
  return level == 0 ? image : image->mips[level - 1];
}

// Copies the picture's levels into the image and as many of its mip images
// as it has, while the level sizes stay even.
void _copyToImage(const pxaPICTURE* p, imIMAGE* image) {
  const int32_t levels = 1 + image->mipCount;
  for (int32_t level = 0; level < levels && level < static_cast<int32_t>(p->header.mipCount); ++level) {
    // Copying stops at the first level whose parent has an odd side: 6 x 4 gives 3 x 2 at level 1,
    // and level 2 is not copied because 3 is odd. Image levels after the stop keep the pixels they
    // had.
    if (level > 0 && ((_levelW(&p->header, level - 1) | _levelH(&p->header, level - 1)) & 1)) break;
    imIMAGE* to = _imageLevel(image, level);
    const int32_t w = static_cast<int32_t>(_levelW(&p->header, level));
    const int32_t h = static_cast<int32_t>(_levelH(&p->header, level));
    if (!to || to->width != w || to->height != h) break;
    // The picture counts rows from the top and the image from the bottom, so image row 0 reads
    // picture row h - 1. With h = 4, image row 3 takes row 0.
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y) pxaGetImPixel(p, x, h - 1 - y, level, imPixelAt(to, x, y));
  }
}

}  // namespace

// ---- Public functions: life cycle ------------------------------------------

pxaPICTURE* _pxaCreateLevels(const pxaHEADER* header, bool zeroed) {
  if (!pxaHeaderIsSound(header)) return nullptr;
  // The zeroed struct matters when a later level fails: pxaDestroyImage walks the whole levels
  // array, and slots not yet reached must be null.
  auto* p = static_cast<pxaPICTURE*>(vekCalloc(1, sizeof(pxaPICTURE)));
  if (!p) return nullptr;
  p->header = *header;
  for (uint32_t i = 0; i < header->mipCount; ++i) {
    // Three pixels of headroom, as every reader of the levels expects. The
    // pixels are bounded first: sides near 2^31 would wrap the product.
    const uint64_t pixels = _pxaLevelPixels(header, static_cast<int>(i)) + 3;
    const uint64_t bytes = pixels * header->bytesPerPixel;
    const uint64_t headroom = 3ull * header->bytesPerPixel;
    // The order of the operands matters: two sides of 2^31 give 2^62 + 3 pixels, and four bytes
    // each would wrap to 12, which passes the second test. The first test stops that, and memory
    // is asked for once both have passed.
    if (pixels > LEVEL_BYTES_MAX || bytes > LEVEL_BYTES_MAX ||
        !(p->levels[i] = static_cast<uint8_t*>(zeroed ? vekCalloc(1, bytes) : vekMalloc(bytes)))) {
      pxaDestroyImage(p);
      return nullptr;
    }
    // Without zeroing, the caller must fill the pixels itself; just the headroom is cleared here.
    // A 4 x 4 level at 2 bytes has 19 * 2 = 38 bytes, of which 32 to 37 are set to 0.
    if (!zeroed) std::memset(p->levels[i] + (bytes - headroom), 0, headroom);
  }
  return p;
}

pxaPICTURE* pxaCreateImage(const pxaHEADER* header) { return _pxaCreateLevels(header, true); }

// Also used on half-built pictures. Pointers got from pxaGetMipmap belong to the picture and end
// with it.
void pxaDestroyImage(pxaPICTURE* p) {
  if (!p) return;
  for (uint8_t* level : p->levels) vekFree(level);
  vekFree(p->extra);
  vekFree(p);
}

int pxaSetExtraBlock(pxaPICTURE* p, const void* data, uint32_t size) {
  if (!p || (size && !data)) return 0;
  uint8_t* copy = nullptr;
  if (size) {
    if (!(copy = static_cast<uint8_t*>(vekMalloc(size)))) return 0;
    std::memcpy(copy, data, size);
  }
  // The old block goes only after the copy exists: a failed allocation leaves the picture as it
  // was, and data may point into the old block. Size 0 removes the block and counts as success.
  vekFree(p->extra);
  p->extra = copy;
  p->extraSize = size;
  return 1;
}

pxaPICTURE* pxaDuplicateImage(const pxaPICTURE* src) {
  if (!src) return nullptr;
  pxaPICTURE* p = pxaCreateImage(&src->header);
  if (!p) return nullptr;
  for (uint32_t i = 0; i < src->header.mipCount; ++i)
    std::memcpy(p->levels[i], src->levels[i],
                _pxaLevelPixels(&src->header, static_cast<int>(i)) * src->header.bytesPerPixel);
  if (!pxaSetExtraBlock(p, src->extra, src->extra ? src->extraSize : 0)) {
    pxaDestroyImage(p);
    return nullptr;
  }
  return p;
}

uint8_t* pxaGetMipmap(const pxaPICTURE* p, int32_t level) {
  return _hasLevel(p, level) ? p->levels[level] : nullptr;
}

pxaPICTURE* pxaCropImage(const pxaPICTURE* src, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!_hasLevel(src, 0) || x < 0 || y < 0 || width < 0 || height < 0) return nullptr;
  const pxaHEADER& sh = src->header;
  // Nothing is clipped: on a width of 8, x = 6 with width 3 reaches 9 and is refused. The tests of
  // x and y alone catch an empty rectangle on the far edge, as x = 8 with width 0 passes the sum.
  if (static_cast<uint64_t>(x) + static_cast<uint32_t>(width) > sh.width ||
      static_cast<uint64_t>(y) + static_cast<uint32_t>(height) > sh.height ||
      static_cast<uint32_t>(x) >= sh.width || static_cast<uint32_t>(y) >= sh.height)
    return nullptr;
  pxaHEADER h = sh;
  h.width = static_cast<uint32_t>(width);
  h.height = static_cast<uint32_t>(height);
  h.mipCount = 1;
  h.dataOffset = PXA_HEADER_SIZE;
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return nullptr;
  const size_t row = static_cast<size_t>(width) * sh.bytesPerPixel;
  for (int32_t r = 0; r < height; ++r) std::memcpy(_pixel(p, 0, r, 0), _pixel(src, x, y + r, 0), row);
  return p;
}

// ---- Public functions: pixels ------------------------------------------------

void pxaFillRect(pxaPICTURE* p, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                 const imPIXEL* pixel) {
  if (!_hasLevel(p, level) || !pixel || width < 0 || height < 0) return;
  const uint32_t v = pxaHeaderMakePixelDWord(&p->header, pixel);
  const int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  // The ends are summed in 64 bits because pxaFill passes INT32_MAX. Negative starts are cut off:
  // x = -1 with width 2 gives x0 = 0 and x1 = 1, so column 0 alone is filled.
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, _levelW(&p->header, level));
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, _levelH(&p->header, level));
  const int size = static_cast<int>(p->header.bytesPerPixel);
  for (int64_t r = y0; r < y1; ++r)
    for (int64_t c = x0; c < x1; ++c)
      _imStorePacked(_pixel(p, static_cast<int32_t>(c), static_cast<int32_t>(r), level), size, v);
}

void pxaFill(pxaPICTURE* p, int32_t level, const imPIXEL* pixel) {
  if (_hasLevel(p, level)) pxaFillRect(p, level, 0, 0, INT32_MAX, INT32_MAX, pixel);
}

int pxaCopyChannel(pxaPICTURE*, char, const pxaPICTURE*, uint16_t, int32_t) { return 0; }

void pxaGetImPixel(const pxaPICTURE* p, int32_t x, int32_t y, int32_t level, imPIXEL* out) {
  const uint8_t* at = out ? _pixel(p, x, y, level) : nullptr;
  if (!at) return;
  // Channels the picture lacks read as 0, alpha too: a format without alpha gives a = 0, not 1.
  // The state field is left as it was.
  out->r = out->g = out->b = out->a = 0.0f;
  const uint32_t v = _imLoadPacked(at, static_cast<int>(p->header.bytesPerPixel));
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(&p->header, ch);
  for (int i = 0; i < n; ++i) {
    const uint32_t max = _imOnes(ch[i].bits);
    const float value = static_cast<float>(static_cast<double>((v >> ch[i].low) & max) / max);
    switch (ch[i].letter) {
      case 'R': out->r = value; break;
      case 'G': out->g = value; break;
      case 'B': out->b = value; break;
      case 'A': out->a = value; break;
      case 'I': out->r = out->g = out->b = value; break;
      default: break;
    }
  }
}

void pxaSetImPixel(pxaPICTURE* p, int32_t x, int32_t y, int32_t level, const imPIXEL* pixel) {
  uint8_t* at = pixel ? _pixel(p, x, y, level) : nullptr;
  if (!at) return;
  const int size = static_cast<int>(p->header.bytesPerPixel);
  // Read, change, store: bits of channels other than R, G, B and A survive, because the switch
  // skips them and the old value is the base.
  uint32_t v = _imLoadPacked(at, size);
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(&p->header, ch);
  for (int i = 0; i < n; ++i) {
    float value;
    switch (ch[i].letter) {
      case 'R': value = pixel->r; break;
      case 'G': value = pixel->g; break;
      case 'B': value = pixel->b; break;
      case 'A': value = pixel->a; break;
      default: continue;
    }
    const uint32_t max = _imOnes(ch[i].bits);
    // Cut, not rounded: 0.5 in 4 bits is 7.5 and becomes 7. pxaFillRect packs through
    // pxaHeaderMakePixelDWord instead, so the two can store different codes for the same colour.
    const double scaled = std::trunc(static_cast<double>(value) * max);
    // The negated comparison sends NaN as well as negative values to 0, and values at or above max
    // are capped, so the cast stays in range.
    const uint32_t q = !(scaled > 0.0) ? 0u : scaled >= max ? max : static_cast<uint32_t>(scaled);
    v = (v & ~(max << ch[i].low)) | (q << ch[i].low);
  }
  _imStorePacked(at, size, v);
}

// ---- Public functions: conversions with images -----------------------------------

int pxaPXACopyToImage(const pxaPICTURE* p, imIMAGE* image) {
  if (!_hasLevel(p, 0) || !image) return 0;
  if (static_cast<uint32_t>(image->width) != p->header.width ||
      static_cast<uint32_t>(image->height) != p->header.height ||
      static_cast<uint32_t>(image->mipCount) + 1 != p->header.mipCount)
    return 0;
  _copyToImage(p, image);
  return 1;
}

imIMAGE* pxaPXA2Image(const pxaPICTURE* p) {
  if (!_hasLevel(p, 0) || p->header.width > INT32_MAX || p->header.height > INT32_MAX) return nullptr;
  imIMAGE* image = imCreateImage(static_cast<int32_t>(p->header.width), static_cast<int32_t>(p->header.height));
  if (!image) return nullptr;
  // Levels whose sides reach 0 have no image.
  for (uint32_t i = 1; i < p->header.mipCount && _levelW(&p->header, i) && _levelH(&p->header, i); ++i) {
    imIMAGE* mip =
        imCreateImage(static_cast<int32_t>(_levelW(&p->header, i)), static_cast<int32_t>(_levelH(&p->header, i)));
    if (!mip) {
      imDestroyImage(image);
      return nullptr;
    }
    image->mips[i - 1] = mip;
    // Pointer and count advance together, so that imDestroyImage can release the mip images made
    // so far if the next one fails.
    image->mipCount = static_cast<int32_t>(i);
  }
  _copyToImage(p, image);
  pxaFormat2Image(&p->header, &image->format);
  return image;
}

// The header supplies the pixel layout; its sizes, level count and data offset are replaced by the
// image's. Without a header the image's format must match a known one, or the result is null.
pxaPICTURE* pxaImage2PXA(const imIMAGE* image, const pxaHEADER* header) {
  if (!image) return nullptr;
  pxaHEADER h{};
  if (header) {
    if (header->magic != PXA_MAGIC) return nullptr;
    h = *header;
  } else {
    const int id = pxaHeaderCheckImgFormat(&image->format);
    if (id < 0) return nullptr;
    pxaHeaderApplyFormat(&h, id);
  }
  h.width = static_cast<uint32_t>(image->width);
  h.height = static_cast<uint32_t>(image->height);
  // A picture holds at most 10 levels: further mip images are left out.
  h.mipCount = static_cast<uint32_t>(std::min(image->mipCount + 1, PXA_LEVELS_MAX));
  h.dataOffset = PXA_HEADER_SIZE;
  for (uint32_t level = 1; level < h.mipCount; ++level) {
    const imIMAGE* m = image->mips[level - 1];
    if (!m || static_cast<uint32_t>(m->width) != _levelW(&h, level) ||
        static_cast<uint32_t>(m->height) != _levelH(&h, level))
      return nullptr;
  }
  pxaPICTURE* p = pxaCreateImage(&h);
  if (!p) return nullptr;
  const int size = static_cast<int>(h.bytesPerPixel);
  for (uint32_t level = 0; level < h.mipCount; ++level) {
    const imIMAGE* src = _imageLevel(image, static_cast<int32_t>(level));
    for (int32_t r = 0; r < src->height; ++r)
      for (int32_t x = 0; x < src->width; ++x)
        _imStorePacked(_pixel(p, x, r, static_cast<int32_t>(level)), size,
                       pxaHeaderMakePixelDWord(&h, imPixelAt(src, x, src->height - 1 - r)));
  }
  return p;
}

imIMAGE* pxaLoadImage(const char* fileName, pxaHEADER* header) {
  pxaPICTURE* p = pxaLoadPicture(fileName);
  if (!p) return nullptr;
  imIMAGE* image = pxaPXA2Image(p);
  // The caller's header stays untouched when the load or the conversion fails. The error code of a
  // failed pxaLoadPicture is passed on as it stands.
  if (image && header) *header = p->header;
  pxaDestroyImage(p);
  vekErrorCode = image ? PXA_ERR_NONE : PXA_ERR_MEMORY;
  return image;
}

int pxaWriteImage(const imIMAGE* image, const char* fileName) {
  if (!image) {
    vekErrorCode = PXA_ERR_ARGUMENT;
    return 0;
  }
  pxaHEADER h{};
  int id = -1;
  for (int f = 0; f < PXA_FMT_COUNT && id < 0; ++f) {
    imFORMAT row;
    pxaApplyImgFormat(&row, f);
    if (row.bitsPerPixel == image->format.bitsPerPixel && !std::memcmp(row.bits, image->format.bits, IM_CH_COUNT))
      id = f;
  }
  if (id >= 0) {
    pxaHeaderApplyFormat(&h, id);
  } else {
    // A layout of its own: the channels packed from bit 0 up in slot order.
    static const char letters[IM_CH_COUNT] = {'R', 'G', 'B', 'A', 'I', '1', '2', '3'};
    h.magic = PXA_MAGIC;
    h.headerSize = PXA_HEADER_SIZE;
    uint32_t sum = 0;
    bool ok = true;
    // R 4 and A 4 in 8 bits give R bits 3 to 0 and A bits 7 to 4. One channel above 8 bits spoils
    // the layout, and the rest are skipped.
    for (int c = 0; c < IM_CH_COUNT; ++c) {
      const uint32_t bits = image->format.bits[c];
      if (bits > 8) ok = false;
      if (!bits || !ok) continue;
      h.letters[h.channelCount] = letters[c];
      h.ranges[h.channelCount] = pxaRange(static_cast<int>(sum + bits - 1), static_cast<int>(sum));
      ++h.channelCount;
      sum += bits;
    }
    // The channels must add up to the stated pixel size: 8 bits of red in a 12-bit pixel are
    // refused, as is an empty format.
    if (!ok || sum == 0 || sum != image->format.bitsPerPixel || sum > 32) {
      vekErrorCode = PXA_ERR_WRITABLE;
      return 0;
    }
    h.bytesPerPixel = (sum + 7) / 8;
  }
  pxaPICTURE* p = pxaImage2PXA(image, &h);
  if (!p) {
    vekErrorCode = PXA_ERR_MEMORY;
    return 0;
  }
  const int ok = pxaWriteFile(fileName, p);
  pxaDestroyImage(p);
  return ok;
}
