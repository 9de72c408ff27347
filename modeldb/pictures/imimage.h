// Floating-point images, the working format of the picture library: four float
// channels and a state word a pixel, up to 14 mip images, gamma-correct mip
// maps, bilinear resampling, crop, tile, flip, rotate and fill, quantising with
// error carry, and packing to and from caller buffers of any RGBA mask layout.
// Depends on the framework for memory and on the math library's bilinear
// interpolation.
// Errors: functions answer null or 0 and leave their inputs unchanged; bad
// sizes (a side <= 0, a byte count beyond size_t) are refused the same way.
// Ownership: images from imCreateImage and every function that returns an
// image are freed with imDestroyImage, which also frees their mip images.
// Threads: no state; an image belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/r3dtypes.h"

// ---- Types -----------------------------------------------------------------

// Channels nominally 0..1; the state word belongs to the caller.
struct imPIXEL {
  float r, g, b, a;
  uint16_t state;
};

struct imPIXEL_BYTE {
  uint8_t r, g, b, a;
};

// Channel slots of imFORMAT::bits.
constexpr int IM_CH_R = 0;
constexpr int IM_CH_G = 1;
constexpr int IM_CH_B = 2;
constexpr int IM_CH_A = 3;
constexpr int IM_CH_I = 4;
constexpr int IM_CH_X1 = 5;  // the extra channels '1', '2', '3'
constexpr int IM_CH_COUNT = 8;

// Origin kinds of imFORMAT (ignored when formats are matched).
constexpr uint32_t IM_ORIGIN_LIBRARY = 0;
constexpr uint32_t IM_ORIGIN_TGA = 2;

// The packed layout an image came from or is meant for.
struct imFORMAT {
  uint32_t origin;
  uint32_t bitsPerPixel;
  uint8_t bits[IM_CH_COUNT];  // R, G, B, A, I, 1, 2, 3
};

constexpr int IM_MIP_MAX = 14;

// Pixels are stored column by column: (x, y), y counted up from the bottom
// row, is pixels[x * height + y]. Files and buffers put their top row at
// y = height - 1.
struct imIMAGE {
  imPIXEL* pixels;
  int32_t width;
  int32_t height;
  imFORMAT format;
  int32_t mipCount;
  imIMAGE* mips[IM_MIP_MAX];  // each without mips of its own
};

// ---- Life cycle ------------------------------------------------------------

imIMAGE* imCreateImage(int32_t width, int32_t height);
void imDestroyImage(imIMAGE* image);
imIMAGE* imDuplicateImage(const imIMAGE* image);
int imCopyImage(imIMAGE* dst, const imIMAGE* src);
void imDestroyMipMaps(imIMAGE* image);

// The pixel at column x, height y above the bottom; null outside the image.
imPIXEL* imPixelAt(const imIMAGE* image, int32_t x, int32_t y);

// ---- State words (top level only) ---------------------------------------------

void imSetStateYesForAllPixels(imIMAGE* image, int16_t bits);
void imSetStateNoForAllPixels(imIMAGE* image, int16_t bits);
int imCopyStates(imIMAGE* dst, const imIMAGE* src);

// ---- Mip maps --------------------------------------------------------------

// How often both sides halve while both stay even (256 x 64 gives 6).
int32_t imGetMaxAddMipMapCount(int32_t width, int32_t height);
// Each mip image k is the box of 2^k x 2^k base pixels averaged as
// (mean of v^gamma)^(1/gamma); gamma is clamped to 0.01..100.
int imGenerateAddGammaMipMaps(imIMAGE* image, int32_t count, float gamma);
int imGenerateAddMipMapsEx(imIMAGE* image, int32_t count);
int imGenerateAddMipMaps(imIMAGE* image);

// ---- Sampling and geometry (new images; null for bad arguments) ---------------

// The bilinear sample at a position in pixel units.
void imCalcAveragePixel(const imIMAGE* image, const r2dV* position, imPIXEL* out);
imIMAGE* imResample(const imIMAGE* image, int32_t width, int32_t height);
imIMAGE* imResamplePreview(const imIMAGE* image, int32_t width, int32_t height, const imPIXEL* background);
imIMAGE* imCropImage(const imIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height);
imIMAGE* imRepeatImage(const imIMAGE* image, int32_t nx, int32_t ny);
imIMAGE* imFlipImage(const imIMAGE* image, int vertical);
imIMAGE* imRotateImage(const imIMAGE* image, int32_t quarterTurns);
void imFillRect(imIMAGE* image, int32_t x, int32_t y, int32_t width, int32_t height, const imPIXEL* pixel);
void imFill(imIMAGE* image, const imPIXEL* pixel);

// ---- Quantising and packing ----------------------------------------------------

// Quantises to the given level counts (0 = channel absent, output 0); the
// rounding error of R is carried into G, and of R and G into B.
void imRoundPixel(const imPIXEL* pixel, int32_t levelsR, int32_t levelsG, int32_t levelsB, int32_t levelsA,
                  int32_t* r, int32_t* g, int32_t* b, int32_t* a);
void imPixel2Bytes(const imPIXEL* pixel, imPIXEL_BYTE* out);
// Writes the image (level 0) or its mip image level - 1 into a packed buffer,
// rows from the top, `padding` bytes skipped after each row; pixel sizes 1..4.
int imImage2Buffer(const imIMAGE* image, int32_t level, void* buffer, int32_t pixelSize, int32_t padding,
                   uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA);
// When *image is null, creates a width x height image from a packed buffer
// (channel = masked value / 2^bits); an image already there is left alone.
int imBuffer2Image(imIMAGE** image, const void* buffer, int32_t width, int32_t height, int32_t pixelSize,
                   int32_t padding, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA);
