// Floating-point images: life cycle, state words, fills, quantising and the
// packed buffers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/framework/vek.h"
#include "modeldb/pictures/imimage.h"
#include "modeldb/pictures/pictures_local.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// Both sides are widened before multiplying, so the product cannot overflow as an int32_t would;
// imCreateImage has already checked that it fits.
size_t _pixelCount(const imIMAGE* image) {
  return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

// The sizes of the mip images are not compared here, so callers that touch them check those
// themselves.
bool _sameShape(const imIMAGE* a, const imIMAGE* b) {
  return a->width == b->width && a->height == b->height && a->mipCount == b->mipCount;
}

// fmax and fmin return the other operand when one is NaN, so a NaN channel becomes `lo`.
float _clamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// floor(levels x v), at most levels - 1, for v already in 0..0.999999.
int32_t _level(int32_t levels, float v) {
  double q = std::floor(static_cast<double>(levels) * static_cast<double>(v));
  return q > levels - 1 ? levels - 1 : static_cast<int32_t>(q);
}

// The error that quantising v to q of `levels` leaves; none for fewer than 2 levels.
float _error(int32_t levels, int32_t q, float v) {
  // A positive error means the quantised value is the brighter one. With 4 levels, 0.5 becomes
  // level 2, which stands for 2/3, and leaves about +0.167.
  return levels > 1 ? static_cast<float>(q) / static_cast<float>(levels - 1) - v : 0.0f;
}

// One colour mask taken apart. When _imMaskRun refuses the mask, `on` stays false and the channel
// is skipped.
struct _Channel {
  bool on = false;
  int low = 0, bits = 0;
};

}  // namespace

// ---- Public functions: life cycle ------------------------------------------

imIMAGE* imCreateImage(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return nullptr;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  // Dividing the limit instead of multiplying the sizes keeps the test itself from wrapping; the
  // test above guarantees that h is not 0.
  if (w > std::numeric_limits<size_t>::max() / sizeof(imPIXEL) / h) return nullptr;
  // Zeroed memory already means no mip images and null slots, so the image can go to
  // imDestroyImage from the start.
  auto* image = static_cast<imIMAGE*>(vekCalloc(1, sizeof(imIMAGE)));
  if (!image) return nullptr;
  image->pixels = static_cast<imPIXEL*>(vekCalloc(w * h, sizeof(imPIXEL)));
  if (!image->pixels) {
    vekFree(image);
    return nullptr;
  }
  image->width = width;
  image->height = height;
  return image;
}

void imDestroyMipMaps(imIMAGE* image) {
  if (!image) return;
  // All slots are visited, not just mipCount of them, so an image stored before the count was
  // raised is freed too. Null slots cost nothing, as imDestroyImage returns at once for them.
  for (int32_t i = 0; i < IM_MIP_MAX; ++i) {
    imDestroyImage(image->mips[i]);
    image->mips[i] = nullptr;
  }
  image->mipCount = 0;
}

void imDestroyImage(imIMAGE* image) {
  if (!image) return;
  // Must run before the image itself is freed, since the mip pointers live inside it.
  imDestroyMipMaps(image);
  vekFree(image->pixels);
  vekFree(image);
}

imIMAGE* imDuplicateImage(const imIMAGE* image) {
  // mipCount bounds the index into the fixed mips array, so a value out of range is refused before
  // it is used.
  if (!image || image->mipCount < 0 || image->mipCount > IM_MIP_MAX) return nullptr;
  imIMAGE* copy = imCreateImage(image->width, image->height);
  if (!copy) return nullptr;
  for (int32_t i = 0; i < image->mipCount; ++i) {
    const imIMAGE* m = image->mips[i];
    if (!m || !(copy->mips[i] = imCreateImage(m->width, m->height))) {
      imDestroyImage(copy);
      return nullptr;
    }
    // The count has to end up equal to the source's, or imCopyImage would refuse the pair as
    // different shapes.
    copy->mipCount = i + 1;
  }
  imCopyImage(copy, image);
  return copy;
}

int imCopyImage(imIMAGE* dst, const imIMAGE* src) {
  if (!dst || !src || !_sameShape(dst, src)) return 0;
  // Copying an image onto itself is already done, and memcpy must not be given overlapping ranges.
  if (dst == src) return 1;
  dst->format = src->format;
  std::memcpy(dst->pixels, src->pixels, _pixelCount(src) * sizeof(imPIXEL));
  for (int32_t i = 0; i < src->mipCount; ++i) {
    imIMAGE* d = dst->mips[i];
    const imIMAGE* s = src->mips[i];
    if (d->width != s->width || d->height != s->height) return 0;
    d->format = s->format;
    std::memcpy(d->pixels, s->pixels, _pixelCount(s) * sizeof(imPIXEL));
  }
  return 1;
}

imPIXEL* imPixelAt(const imIMAGE* image, int32_t x, int32_t y) {
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) return nullptr;
  // With a height of 4, pixel (2, 1) is at index 2 x 4 + 1 = 9. Walking y in the inner loop
  // therefore reads memory in order.
  return &image->pixels[static_cast<size_t>(x) * static_cast<size_t>(image->height) + static_cast<size_t>(y)];
}

// ---- Public functions: state words -------------------------------------------

void imSetStateYesForAllPixels(imIMAGE* image, int16_t bits) {
  if (!image) return;
  const size_t n = _pixelCount(image);
  for (size_t i = 0; i < n; ++i) image->pixels[i].state |= static_cast<uint16_t>(bits);
}

void imSetStateNoForAllPixels(imIMAGE* image, int16_t bits) {
  if (!image) return;
  const size_t n = _pixelCount(image);
  // The complement is computed as an int, so it is cast back to 16 bits before the AND. Bits not
  // named in `bits` keep their value.
  for (size_t i = 0; i < n; ++i) image->pixels[i].state &= static_cast<uint16_t>(~static_cast<uint16_t>(bits));
}

int imCopyStates(imIMAGE* dst, const imIMAGE* src) {
  if (!dst || !src) return 0;
  if (dst == src) return 1;
  if (!_sameShape(dst, src)) return 0;
  auto copy = [](imIMAGE* d, const imIMAGE* s) {
    const size_t n = _pixelCount(s);
    for (size_t i = 0; i < n; ++i) d->pixels[i].state = s->pixels[i].state;
  };
  // Every mip size is compared before the first write, so a refusal leaves dst untouched.
  for (int32_t i = 0; i < src->mipCount; ++i)
    if (dst->mips[i]->width != src->mips[i]->width || dst->mips[i]->height != src->mips[i]->height) return 0;
  copy(dst, src);
  for (int32_t i = 0; i < src->mipCount; ++i) copy(dst->mips[i], src->mips[i]);
  return 1;
}

// ---- Public functions: fills -----------------------------------------------------

void imFillRect(imIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height, const imPIXEL* pixel) {
  if (!image || !pixel || width < 0 || height < 0) return;
  // The rectangle is clipped in 64 bits, where x + width cannot overflow. For x = -3 and width = 5
  // it covers columns 0 and 1; one wholly outside gives an empty range and draws nothing.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, image->width);
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, image->height);
  for (int64_t i = x0; i < x1; ++i)
    for (int64_t j = y0; j < y1; ++j) {
      imPIXEL* p = imPixelAt(image, static_cast<int32_t>(i), static_cast<int32_t>(j));
      // The channels are copied one by one, not as a whole pixel, so that the state word survives
      // a fill.
      p->r = pixel->r;
      p->g = pixel->g;
      p->b = pixel->b;
      p->a = pixel->a;
    }
}

void imFill(imIMAGE* image, const imPIXEL* pixel) {
  if (image) imFillRect(image, 0, 0, image->width, image->height, pixel);
}

// ---- Public functions: quantising and packing ------------------------------------

void imRoundPixel(const imPIXEL* pixel, int32_t levelsR, int32_t levelsG, int32_t levelsB, int32_t levelsA,
                  int32_t* r, int32_t* g, int32_t* b, int32_t* a) {
  // Staying just below 1 keeps levels x value below the level count, so full brightness falls in
  // the top level.
  constexpr float top = 0.999999f;
  // Alpha neither receives nor passes on any rounding error.
  const float R = _clamp(pixel->r, 0.0f, top), A = _clamp(pixel->a, 0.0f, top);
  int32_t qr = 0, qg = 0, qb = 0, qa = 0;
  float eR = 0.0f, eG = 0.0f;
  if (levelsR > 0) {
    qr = _level(levelsR, R);
    eR = _error(levelsR, qr, R);
  }
  if (levelsG > 0) {
    // With 4 levels each and R = G = 0.5, the carried +0.167 lifts G to about 0.667 before it is
    // quantised. An absent R leaves eR at 0, so nothing is carried.
    const float G = _clamp(_clamp(pixel->g, 0.0f, top) + eR, 0.0f, top);
    qg = _level(levelsG, G);
    eG = _error(levelsG, qg, G);
  }
  if (levelsB > 0) {
    float B = _clamp(_clamp(pixel->b, 0.0f, top) + eR, 0.0f, top);
    // The two errors are added with a clamp after each, so the order matters: 0.9 + 0.2 is held at
    // the top before -0.1 is added, giving about 0.9 and not 1.0.
    B = _clamp(B + eG, 0.0f, top);
    qb = _level(levelsB, B);
  }
  if (levelsA > 0) qa = _level(levelsA, A);
  // Each output pointer may be null when the caller does not need that channel.
  if (r) *r = qr;
  if (g) *g = qg;
  if (b) *b = qb;
  if (a) *a = qa;
}

void imPixel2Bytes(const imPIXEL* pixel, imPIXEL_BYTE* out) {
  // The product is cut off, not rounded: 0.5 gives 127, and 1.0, held at 0.9999, gives 254.
  auto byte = [](float v) { return static_cast<uint8_t>(_clamp(v, 0.0f, 0.9999f) * 255.0f); };
  out->r = byte(pixel->r);
  out->g = byte(pixel->g);
  out->b = byte(pixel->b);
  out->a = byte(pixel->a);
}

int imImage2Buffer(const imIMAGE* image, int32_t level, void* buffer, int32_t pixelSize, int32_t padding,
                   uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA) {
  // Level equal to mipCount is allowed, because level 0 is the base image and level n is slot n -
  // 1.
  if (!image || !buffer || level < 0 || level > image->mipCount || pixelSize < 1 || pixelSize > 4 || padding < 0)
    return 0;
  const imIMAGE* src = level == 0 ? image : image->mips[level - 1];
  const uint32_t masks[4] = {maskR, maskG, maskB, maskA};
  _Channel ch[4];
  for (int c = 0; c < 4; ++c) ch[c].on = _imMaskRun(masks[c], &ch[c].low, &ch[c].bits);
  auto* out = static_cast<uint8_t*>(buffer);
  for (int32_t row = 0; row < src->height; ++row) {
    // Buffers begin with the top row, which is y = height - 1 in the image.
    const int32_t y = src->height - 1 - row;
    for (int32_t x = 0; x < src->width; ++x) {
      const imPIXEL* p = imPixelAt(src, x, y);
      const float v[4] = {p->r, p->g, p->b, p->a};
      uint32_t packed = 0;
      for (int c = 0; c < 4; ++c) {
        if (!ch[c].on) continue;
        // Values outside 0..1 would spill into the neighbouring channels.
        const double scaled = _clamp(v[c], 0.0f, 1.0f) * (std::ldexp(1.0, ch[c].bits) - 0.0001);
        // Taking 0.0001 off the scale keeps 1.0 from reaching 2^bits. A 5-bit channel at bit 10
        // turns 1.0 into 31.9999, cut to 31 and shifted to bits 10..14.
        packed |= static_cast<uint32_t>(scaled) << ch[c].low;
      }
      _imStorePacked(out, pixelSize, packed);
      out += pixelSize;
    }
    out += padding;
  }
  return 1;
}

int imBuffer2Image(imIMAGE** image, const void* buffer, int32_t width, int32_t height, int32_t pixelSize,
                   int32_t padding, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA) {
  // A non-null *image is refused rather than replaced, so the caller must set the pointer to null
  // first.
  if (!image || *image) return 0;
  if (!buffer || pixelSize < 1 || pixelSize > 4 || padding < 0) return 0;
  imIMAGE* img = imCreateImage(width, height);
  if (!img) return 0;
  const uint32_t masks[4] = {maskR, maskG, maskB, maskA};
  _Channel ch[4];
  for (int c = 0; c < 4; ++c) ch[c].on = _imMaskRun(masks[c], &ch[c].low, &ch[c].bits);
  // The buffer's length is not known here: the caller must supply `height` rows of width x
  // pixelSize bytes with `padding` bytes between them.
  const auto* in = static_cast<const uint8_t*>(buffer);
  for (int32_t row = 0; row < height; ++row) {
    const int32_t y = height - 1 - row;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = _imLoadPacked(in, pixelSize);
      in += pixelSize;
      // A channel whose mask is 0 or broken into several runs keeps this 0, alpha included.
      float out[4] = {0, 0, 0, 0};
      for (int c = 0; c < 4; ++c)
        if (ch[c].on)
          out[c] = static_cast<float>(static_cast<double>((v & masks[c]) >> ch[c].low) / std::ldexp(1.0, ch[c].bits));
      imPIXEL* p = imPixelAt(img, x, y);
      p->r = out[0];
      p->g = out[1];
      p->b = out[2];
      p->a = out[3];
    }
    in += padding;
  }
  *image = img;
  return 1;
}
