// Floating-point images: mip maps, bilinear sampling and resampling, crop,
// tile, flip and rotate.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "math/r3d.h"
#include "modeldb/pictures/imimage.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// A new image of the given size with the source's format.
imIMAGE* _like(const imIMAGE* src, int32_t width, int32_t height) {
  // Only the format carries over. The new image starts with zeroed pixels and no mip images, and a
  // size that imCreateImage refuses comes back as null.
  imIMAGE* out = imCreateImage(width, height);
  if (out) out->format = src->format;
  return out;
}

// A pixel index from a float coordinate, kept inside 0..n-1 (positions far
// outside the image, or not numbers, must not reach outside the pixels).
int32_t _index(double v, int32_t n) {
  // Written as a negated test so that a NaN, which fails every comparison, also lands on 0. Both
  // range tests must come before the cast, which is undefined for values an int32_t cannot hold.
  if (!(v >= 0.0)) return 0;
  if (v >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<int32_t>(v);
}

// The texel-centre grid coordinate below u, one axis of imCalcAveragePixel.
void _snap(float u, int32_t n, float* a, float* b) {
  const float step = 1.0f / static_cast<float>(n);
  float ua = u;
  // Shifting by half a step makes the floor land on texel centres. With n = 4 and u = 0.5,
  // floor(0.375 / 0.25) = 1 gives ua = 0.375 and ub = 0.625. For sides beyond about a million
  // texels the step is too small and u is used as it is.
  if (step >= 1e-6f) ua = std::floor((u - 0.5f * step) / step) * step + 0.5f * step;
  float ub = ua + step;
  // Within half a texel of a border there is no centre on the outer side, so both coordinates
  // become the border centre. With n = 4, u = 0.05 first gives -0.125 and 0.125, then 0.125 twice.
  if (ua < 0.0f) ua = ub;
  if (ua > 1.0f) ua -= step;
  if (ub < 0.0f) ub += step;
  if (ub > 1.0f) ub -= step;
  *a = ua;
  *b = ub;
}

}  // namespace

// ---- Public functions: mip maps --------------------------------------------

int32_t imGetMaxAddMipMapCount(int32_t width, int32_t height) {
  // Zero stays even however often it is halved, so it would keep the loop below running for ever.
  if (width <= 0 || height <= 0) return 0;
  int32_t n = 0;
  while (width % 2 == 0 && height % 2 == 0) {
    width /= 2;
    height /= 2;
    ++n;
  }
  return n;
}

int imGenerateAddGammaMipMaps(imIMAGE* image, int32_t count, float gamma) {
  if (!image) return 0;
  // The negated comparison also turns a NaN gamma into 0.01.
  if (!(gamma >= 0.01f)) gamma = 0.01f;
  if (gamma > 100.0f) gamma = 100.0f;
  // The old mip images go before anything is built, so a failure further down leaves the image
  // with none.
  imDestroyMipMaps(image);
  // A count of 0 or less skips the loop: the call then answers 1 and the image simply has no mip
  // images.
  const int32_t n = std::min({count, imGetMaxAddMipMapCount(image->width, image->height), IM_MIP_MAX});
  const double g = gamma, inv = 1.0 / g;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t d = 1 << k;
    if (image->width % d || image->height % d) {
      imDestroyMipMaps(image);
      return 0;
    }
    imIMAGE* mip = imCreateImage(image->width / d, image->height / d);
    if (!mip) {
      imDestroyMipMaps(image);
      return 0;
    }
    // Each level is averaged straight from the base pixels, not from the level before it, so level
    // 2 reads 4 x 4 = 16 pixels for each result.
    const double area = static_cast<double>(d) * d;
    for (int32_t x = 0; x < mip->width; ++x)
      for (int32_t y = 0; y < mip->height; ++y) {
        double sum[4] = {0, 0, 0, 0};
        for (int32_t i = 0; i < d; ++i)
          for (int32_t j = 0; j < d; ++j) {
            const imPIXEL* p = imPixelAt(image, x * d + i, y * d + j);
            const float v[4] = {p->r, p->g, p->b, p->a};
            // Alpha goes through the same power as the colours. With gamma 2, a box that is half 0
            // and half 1 has a mean of 0.5 and comes out as about 0.707, brighter than the plain
            // average.
            for (int c = 0; c < 4; ++c) sum[c] += std::pow(static_cast<double>(v[c]), g);
          }
        imPIXEL* q = imPixelAt(mip, x, y);
        q->r = static_cast<float>(std::pow(sum[0] / area, inv));
        q->g = static_cast<float>(std::pow(sum[1] / area, inv));
        q->b = static_cast<float>(std::pow(sum[2] / area, inv));
        q->a = static_cast<float>(std::pow(sum[3] / area, inv));
      }
    // Level k sits in slot k - 1, and the count rises only once the slot is filled, so the first
    // mipCount slots always hold an image.
    image->mips[k - 1] = mip;
    image->mipCount = k;
  }
  return 1;
}

// With gamma 1 both powers drop out and each mip pixel is the plain mean of its box.
int imGenerateAddMipMapsEx(imIMAGE* image, int32_t count) { return imGenerateAddGammaMipMaps(image, count, 1.0f); }

int imGenerateAddMipMaps(imIMAGE* image) { return imGenerateAddGammaMipMaps(image, IM_MIP_MAX, 1.0f); }

// ---- Public functions: sampling --------------------------------------------

void imCalcAveragePixel(const imIMAGE* image, const r2dV* position, imPIXEL* out) {
  if (!image || !position || !out) return;
  const int32_t w = image->width, h = image->height;
  // Positions count pixel edges, so the centre of pixel 0 is at 0.5. Dividing by the size gives
  // the 0..1 coordinates that _snap works in.
  const float u = position->x / static_cast<float>(w), v = position->y / static_cast<float>(h);
  float ua, ub, va, vb;
  _snap(u, w, &ua, &ub);
  _snap(v, h, &va, &vb);
  // Scaling a texel centre back up gives index + 0.5, and the floor removes the half: with w = 4,
  // ua = 0.375 gives 1.5 and so column 1.
  const int32_t x0 = _index(std::floor(static_cast<double>(w) * ua), w);
  const int32_t y0 = _index(std::floor(static_cast<double>(h) * va), h);
  // In the last column or row the neighbour is the pixel itself, which keeps all four lookups
  // inside the image and their pointers non-null.
  const int32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
  // The corners run up the left column first, then up the right one; r3dBilinear receives them in
  // this order, so swapping b and c would exchange the axes.
  const imPIXEL* a = imPixelAt(image, x0, y0);
  const imPIXEL* b = imPixelAt(image, x0, y1);
  const imPIXEL* c = imPixelAt(image, x1, y0);
  const imPIXEL* d = imPixelAt(image, x1, y1);
  const r2dV c0{ua, va}, c1{ub, vb}, p{u, v};
  // Just the four channels are written; the state word of *out stays as it was.
  out->r = r3dBilinear(&c0, &c1, &p, a->r, b->r, c->r, d->r);
  out->g = r3dBilinear(&c0, &c1, &p, a->g, b->g, c->g, d->g);
  out->b = r3dBilinear(&c0, &c1, &p, a->b, b->b, c->b, d->b);
  out->a = r3dBilinear(&c0, &c1, &p, a->a, b->a, c->a, d->a);
}

imIMAGE* imResample(const imIMAGE* image, int32_t width, int32_t height) {
  if (!image) return nullptr;
  imIMAGE* out = _like(image, width, height);
  if (!out) return nullptr;
  for (int32_t x = 0; x < width; ++x)
    for (int32_t y = 0; y < height; ++y) {
      // Pixel centres map to pixel centres. Shrinking a width of 4 to 2 puts x = 0 at 4 x 0.5 / 2
      // = 1.0, midway between the centres of source columns 0 and 1.
      const r2dV at{static_cast<float>(image->width) * (static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                    static_cast<float>(image->height) * (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
      imCalcAveragePixel(image, &at, imPixelAt(out, x, y));
    }
  return out;
}

imIMAGE* imResamplePreview(const imIMAGE* image, int32_t width, int32_t height, const imPIXEL* background) {
  if (!image || !background) return nullptr;
  imIMAGE* out = _like(image, width, height);
  if (!out) return nullptr;
  imFill(out, background);
  const int32_t w = image->width, h = image->height;
  // An image that fits both ways is never enlarged. It is copied pixel for pixel, state words
  // included, to the middle, and an odd spare column or row falls on the right or top.
  if (w <= width && h <= height) {
    const int32_t ox = (width - w) / 2, oy = (height - h) / 2;
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y) *imPixelAt(out, ox + x, oy + y) = *imPixelAt(image, x, y);
    return out;
  }
  // Keep the aspect: the side that overflows more fills the new size.
  int64_t sw, sh;
  // Cross-multiplying compares h / height with w / width without rounding, in 64 bits because the
  // products can pass int32_t. For 400 x 200 into 100 x 100, 20000 < 40000, so the width fills, sh
  // is 50 and oy is 25.
  if (static_cast<int64_t>(h) * width >= static_cast<int64_t>(w) * height) {
    sw = static_cast<int64_t>(height) * w / h;
    sh = height;
  } else {
    sw = width;
    sh = static_cast<int64_t>(width) * h / w;
  }
  const int64_t ox = (width - sw) / 2, oy = (height - sh) / 2;
  for (int64_t x = 0; x < sw; ++x)
    for (int64_t y = 0; y < sh; ++y) {
      const r2dV at{static_cast<float>(w) * (static_cast<float>(x) + 0.5f) / static_cast<float>(sw),
                    static_cast<float>(h) * (static_cast<float>(y) + 0.5f) / static_cast<float>(sh)};
      imPIXEL* p = imPixelAt(out, static_cast<int32_t>(ox + x), static_cast<int32_t>(oy + y));
      imCalcAveragePixel(image, &at, p);
    }
  return out;
}

// ---- Public functions: geometry --------------------------------------------

imIMAGE* imCropImage(const imIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height) {
  // A width or height of 0 passes this test but is refused by imCreateImage, so it ends in null as
  // well.
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height || width < 0 || height < 0) return nullptr;
  // The sums are taken in 64 bits because x + width could overflow an int32_t.
  if (static_cast<int64_t>(x) + width > image->width || static_cast<int64_t>(y) + height > image->height)
    return nullptr;
  imIMAGE* out = _like(image, width, height);
  if (!out) return nullptr;
  // A column lies in one piece in memory, so each one is a single copy of `height` pixels starting
  // at row y, state words included.
  for (int32_t i = 0; i < width; ++i)
    std::memcpy(imPixelAt(out, i, 0), imPixelAt(image, x + i, y), static_cast<size_t>(height) * sizeof(imPIXEL));
  return out;
}

imIMAGE* imRepeatImage(const imIMAGE* image, int32_t nx, int32_t ny) {
  if (!image || nx < 1 || ny < 1) return nullptr;
  const int64_t w = static_cast<int64_t>(image->width) * nx, h = static_cast<int64_t>(image->height) * ny;
  // The products are checked in 64 bits before they are narrowed; the byte count is left to
  // imCreateImage.
  if (w > INT32_MAX || h > INT32_MAX) return nullptr;
  imIMAGE* out = _like(image, static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (!out) return nullptr;
  for (int32_t x = 0; x < out->width; ++x)
    for (int32_t y = 0; y < out->height; ++y)
      *imPixelAt(out, x, y) = *imPixelAt(image, x % image->width, y % image->height);
  return out;
}

imIMAGE* imFlipImage(const imIMAGE* image, int vertical) {
  imIMAGE* out = imDuplicateImage(image);
  // imDuplicateImage answers null for a null image, so this test must come before the source's
  // size is read.
  if (!out) return nullptr;
  const int32_t w = image->width, h = image->height;
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y)
      *imPixelAt(out, x, y) = vertical ? *imPixelAt(image, x, h - 1 - y) : *imPixelAt(image, w - 1 - x, y);
  return out;
}

imIMAGE* imRotateImage(const imIMAGE* image, int32_t quarterTurns) {
  if (!image) return nullptr;
  // The mask also brings negative and large turns into 0..3: -1 becomes 3 and 5 becomes 1.
  const int32_t turn = quarterTurns & 3;
  const int32_t w = image->width, h = image->height;
  if (turn == 0) return imDuplicateImage(image);
  if (turn == 2) {
    imIMAGE* out = imDuplicateImage(image);
    if (!out) return nullptr;
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = 0; y < h; ++y) *imPixelAt(out, w - 1 - x, h - 1 - y) = *imPixelAt(image, x, y);
    return out;
  }
  // A quarter turn either way: no format, no mips.
  imIMAGE* out = imCreateImage(h, w);
  if (!out) return nullptr;
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      // With y counted upwards, turn 1 is clockwise: the bottom left pixel (0, 0) goes to (0, w -
      // 1), the top left. Turn 3 is anticlockwise and sends it to (h - 1, 0), the bottom right.
      imPIXEL* to = turn == 1 ? imPixelAt(out, y, w - 1 - x) : imPixelAt(out, h - 1 - y, x);
      *to = *imPixelAt(image, x, y);
    }
  return out;
}
