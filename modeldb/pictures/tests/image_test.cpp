// Floating-point images: sizes, mip chains of a known picture with and
// without gamma, bilinear sampling and resampling, crop, tile, flip, rotate,
// fills, state words, quantising and packed buffers.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>

#include "modeldb/pictures/imimage.h"
#include "modeldb/pictures/tests/pictures_test_util.h"

namespace {

// A picture whose pixel (x, y) has R = x, G = y, B = x * y (scaled), A = 1.
ImagePtr Known(int32_t w, int32_t h, float scale = 1.0f) {
  ImagePtr im(imCreateImage(w, h));
  // Rows count from the bottom, so Known(4, 3) has G = 0 along its lower edge. The state word is 0
  // everywhere.
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y)
      *imPixelAt(im.get(), x, y) = imPIXEL{x * scale, y * scale, x * y * scale * scale, 1.0f, 0};
  return im;
}

TEST(Image, Sizes) {
  EXPECT_EQ(imCreateImage(0, 5), nullptr);
  EXPECT_EQ(imCreateImage(5, -1), nullptr);
  // The byte count would pass size_t: refused, not wrapped.
  EXPECT_EQ(imCreateImage(INT32_MAX, INT32_MAX), nullptr);
  ImagePtr im(imCreateImage(3, 2));
  ASSERT_NE(im, nullptr);
  // The index is x * height + y: column 2, row 1 of a 3 x 2 image is 2 * 2 + 1 = 5, the last
  // pixel.
  EXPECT_EQ(imPixelAt(im.get(), 2, 1), &im->pixels[2 * 2 + 1]);  // column by column
  EXPECT_EQ(imPixelAt(im.get(), 3, 0), nullptr);
  EXPECT_EQ(imPixelAt(im.get(), 0, 2), nullptr);
}

TEST(Image, MipCounts) {
  // Halving stops when a side turns odd. 64 halves six times to 1; 6 x 4 halves once to 3 x 2,
  // where 3 is odd.
  EXPECT_EQ(imGetMaxAddMipMapCount(256, 64), 6);
  EXPECT_EQ(imGetMaxAddMipMapCount(6, 4), 1);
  EXPECT_EQ(imGetMaxAddMipMapCount(0, 4), 0);
  ImagePtr im(imCreateImage(256, 64));
  ASSERT_EQ(imGenerateAddMipMapsEx(im.get(), 10), 1);
  EXPECT_EQ(im->mipCount, 6);
  EXPECT_EQ(im->mips[5]->width, 4);
  EXPECT_EQ(im->mips[5]->height, 1);
  ImagePtr small(imCreateImage(6, 4));
  ASSERT_EQ(imGenerateAddMipMaps(small.get()), 1);
  EXPECT_EQ(small->mipCount, 1);
}

TEST(Image, MipChainOfAKnownPicture) {
  // 4 x 4 with R = x / 4, G = y / 4: level 1 averages 2 x 2 boxes, level 2
  // the whole base (not the level above).
  ImagePtr im = Known(4, 4, 0.25f);
  ASSERT_EQ(imGenerateAddMipMaps(im.get()), 1);
  ASSERT_EQ(im->mipCount, 2);
  const imIMAGE* m1 = im->mips[0];
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) {
      const imPIXEL* p = imPixelAt(m1, x, y);
      // Pixel x averages columns 2x and 2x + 1, whose mean is 2x + 0.5; for x = 1 that is 2.5 *
      // 0.25 = 0.625. Blue is a product, and over a full box the mean of x * y equals the product
      // of the two means.
      EXPECT_FLOAT_EQ(p->r, (2 * x + 0.5f) * 0.25f);
      EXPECT_FLOAT_EQ(p->g, (2 * y + 0.5f) * 0.25f);
      EXPECT_FLOAT_EQ(p->b, (2 * x + 0.5f) * (2 * y + 0.5f) * 0.0625f);
      EXPECT_FLOAT_EQ(p->a, 1.0f);
      EXPECT_EQ(p->state, 0);
    }
  const imPIXEL* p2 = imPixelAt(im->mips[1], 0, 0);
  EXPECT_FLOAT_EQ(p2->r, 1.5f * 0.25f);
  EXPECT_FLOAT_EQ(p2->b, 1.5f * 1.5f * 0.0625f);
}

TEST(Image, GammaMips) {
  ImagePtr im(imCreateImage(2, 2));
  imPixelAt(im.get(), 0, 0)->r = 1.0f;
  imPixelAt(im.get(), 1, 1)->r = 1.0f;
  struct Case {
    float gamma, want;
  };
  // Two of the four pixels are 1, so the plain mean is 0.5; 0 and 1 are unchanged by a positive
  // power, which leaves just the final root to test. Gamma 2 gives about 0.7071. For NaN the
  // expected exponent is 100, so the result is practically 0.
  const Case cases[] = {{2.0f, std::sqrt(0.5f)}, {1.0f, 0.5f}, {std::nanf(""), std::pow(0.5f, 100.0f)}};
  for (const Case& c : cases) {
    ASSERT_EQ(imGenerateAddGammaMipMaps(im.get(), 1, c.gamma), 1);
    // The count must stay 1 in every round: new mip images replace the old ones.
    ASSERT_EQ(im->mipCount, 1);
    EXPECT_NEAR(imPixelAt(im->mips[0], 0, 0)->r, c.want, 1e-6f) << c.gamma;
  }
}

TEST(Image, DuplicateCopyAndStates) {
  ImagePtr im = Known(4, 2);
  ASSERT_EQ(imGenerateAddMipMaps(im.get()), 1);
  imSetStateYesForAllPixels(im.get(), 0x5);
  imSetStateNoForAllPixels(im.get(), 0x1);
  EXPECT_EQ(imPixelAt(im.get(), 3, 1)->state, 0x4);
  ImagePtr copy(imDuplicateImage(im.get()));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->mipCount, 1);
  EXPECT_NE(copy->mips[0], im->mips[0]);
  EXPECT_EQ(imPixelAt(copy->mips[0], 1, 0)->r, imPixelAt(im->mips[0], 1, 0)->r);
  // -1 has every bit set, so this wipes the copy's states; the 0x4 found below must come from
  // imCopyStates.
  imSetStateNoForAllPixels(copy.get(), -1);
  ASSERT_EQ(imCopyStates(copy.get(), im.get()), 1);
  EXPECT_EQ(imPixelAt(copy.get(), 2, 0)->state, 0x4);
  ImagePtr other(imCreateImage(4, 2));
  EXPECT_EQ(imCopyImage(other.get(), im.get()), 0);  // mip counts differ
  EXPECT_EQ(imCopyStates(other.get(), im.get()), 0);
}

TEST(Image, BilinearSample) {
  // The four pixels around the centre of a 4 x 2 image, the others far off.
  ImagePtr im(imCreateImage(4, 2));
  const imPIXEL far{9, 9, 9, 9, 0};
  imFill(im.get(), &far);
  imPixelAt(im.get(), 1, 0)->r = 0.1f;
  imPixelAt(im.get(), 1, 1)->r = 0.2f;
  imPixelAt(im.get(), 2, 0)->r = 0.3f;
  imPixelAt(im.get(), 2, 1)->r = 0.4f;
  const r2dV centre{2.0f, 1.0f};
  imPIXEL out{0, 0, 0, 0, 0x77};
  // Point (2, 1) is the corner shared by the four pixels, since pixel centres lie at halves, so
  // each weighs a quarter: (0.1 + 0.2 + 0.3 + 0.4) / 4 = 0.25. The state word of the output is not
  // touched.
  imCalcAveragePixel(im.get(), &centre, &out);
  EXPECT_FLOAT_EQ(out.r, 0.25f);
  EXPECT_EQ(out.state, 0x77);
  // Far outside the image the sample stays on its pixels.
  const r2dV outside[] = {{1e9f, -1e9f}, {-50, 50}, {std::nanf(""), 0}};
  // No value is compared here; the loop just has to run through without a read outside the pixels.
  for (const r2dV& at : outside) imCalcAveragePixel(im.get(), &at, &out);
}

TEST(Image, Resample) {
  ImagePtr one(imCreateImage(1, 1));
  *imPixelAt(one.get(), 0, 0) = imPIXEL{0.2f, 0.4f, 0.6f, 0.8f, 3};
  one->format.bitsPerPixel = 32;
  ImagePtr big(imResample(one.get(), 4, 4));
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->format.bitsPerPixel, 32u);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      EXPECT_FLOAT_EQ(imPixelAt(big.get(), x, y)->g, 0.4f);
      EXPECT_EQ(imPixelAt(big.get(), x, y)->state, 0);
    }
  EXPECT_EQ(imResample(one.get(), 0, 4), nullptr);
}

TEST(Image, Preview) {
  const imPIXEL bg{0, 0, 1, 1, 0};
  ImagePtr src = Known(2, 2, 0.5f);
  ImagePtr fit(imResamplePreview(src.get(), 4, 3, &bg));
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(imPixelAt(fit.get(), 0, 0)->b, 1.0f);
  // Copied unscaled with its lower-left corner at ((4 - 2) / 2, (3 - 2) / 2).
  EXPECT_EQ(imPixelAt(fit.get(), 1, 0)->b, 0.0f);
  // Integer division puts the corner at (1, 0), so (2, 1) shows source pixel (1, 1), and row 2
  // stays background.
  EXPECT_EQ(imPixelAt(fit.get(), 2, 1)->r, 0.5f);
  EXPECT_EQ(imPixelAt(fit.get(), 2, 1)->g, 0.5f);
  EXPECT_EQ(imPixelAt(fit.get(), 1, 2)->b, 1.0f);
  // Too wide: scaled to the full width, the height kept in proportion.
  ImagePtr wide(imCreateImage(8, 2));
  const imPIXEL red{1, 0, 0, 1, 0};
  imFill(wide.get(), &red);
  ImagePtr scaled(imResamplePreview(wide.get(), 4, 4, &bg));
  ASSERT_NE(scaled, nullptr);
  int redCount = 0;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) redCount += imPixelAt(scaled.get(), x, y)->r == 1.0f;
  EXPECT_EQ(redCount, 4);  // 4 x 1, placed at row (4 - 1) / 2
  EXPECT_EQ(imPixelAt(scaled.get(), 0, 1)->r, 1.0f);
}

TEST(Image, CropRepeatFlip) {
  ImagePtr im = Known(4, 3);
  ImagePtr crop(imCropImage(im.get(), 1, 1, 2, 2));
  ASSERT_NE(crop, nullptr);
  EXPECT_EQ(imPixelAt(crop.get(), 1, 0)->r, 2.0f);
  EXPECT_EQ(imPixelAt(crop.get(), 1, 0)->g, 1.0f);
  EXPECT_EQ(imCropImage(im.get(), 3, 0, 2, 1), nullptr);
  // An empty width does not excuse a start on the far edge: x = 4 is already outside.
  EXPECT_EQ(imCropImage(im.get(), 4, 0, 0, 1), nullptr);
  EXPECT_EQ(imCropImage(im.get(), 0, 0, -1, 1), nullptr);
  ImagePtr tiles(imRepeatImage(im.get(), 2, 3));
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles->width, 8);
  EXPECT_EQ(tiles->height, 9);
  // Tiles wrap by remainder: 5 mod 4 = 1 and 7 mod 3 = 1, so this is source pixel (1, 1).
  EXPECT_EQ(imPixelAt(tiles.get(), 5, 7)->r, 1.0f);
  EXPECT_EQ(imPixelAt(tiles.get(), 5, 7)->g, 1.0f);
  EXPECT_EQ(imRepeatImage(im.get(), 0, 1), nullptr);
  EXPECT_EQ(imRepeatImage(im.get(), INT32_MAX, 1), nullptr);
  // 1 swaps top and bottom, 0 swaps left and right: row 0 of v shows source row 2, column 0 of h
  // shows source column 3.
  ImagePtr v(imFlipImage(im.get(), 1)), h(imFlipImage(im.get(), 0));
  EXPECT_EQ(imPixelAt(v.get(), 1, 0)->g, 2.0f);
  EXPECT_EQ(imPixelAt(h.get(), 0, 2)->r, 3.0f);
}

TEST(Image, Rotate) {
  ImagePtr im = Known(3, 2);
  im->format.bitsPerPixel = 24;
  struct Case {
    int32_t turns;
    int32_t w, h;
    int32_t x, y;  // where the source pixel (2, 0) goes
    bool format;
  };
  // One turn is clockwise: the lower-right pixel (2, 0) lands lower left at (0, 0) of a 2 x 3
  // image. Turns count modulo 4, also below zero, so -1 acts as 3 and 5 as 1. The format survives
  // an even number of turns and is cleared by an odd one.
  const Case cases[] = {{0, 3, 2, 2, 0, true}, {1, 2, 3, 0, 0, false}, {2, 3, 2, 0, 1, true},
                        {3, 2, 3, 1, 2, false}, {-1, 2, 3, 1, 2, false}, {5, 2, 3, 0, 0, false}};
  for (const Case& c : cases) {
    ImagePtr r(imRotateImage(im.get(), c.turns));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, c.w) << c.turns;
    EXPECT_EQ(r->height, c.h) << c.turns;
    const imPIXEL* p = imPixelAt(r.get(), c.x, c.y);
    ASSERT_NE(p, nullptr) << c.turns;
    EXPECT_EQ(p->r, 2.0f) << c.turns;
    EXPECT_EQ(p->g, 0.0f) << c.turns;
    EXPECT_EQ(r->format.bitsPerPixel, c.format ? 24u : 0u) << c.turns;
  }
}

TEST(Image, FillRect) {
  ImagePtr im(imCreateImage(3, 3));
  imPixelAt(im.get(), 0, 0)->state = 9;
  const imPIXEL p{1, 1, 1, 1, 5};
  // Clipping leaves one pixel of this rectangle, (0, 0). Its state stays 9 although the fill pixel
  // carries 5.
  imFillRect(im.get(), -1, -1, 2, 2, &p);
  EXPECT_EQ(imPixelAt(im.get(), 0, 0)->r, 1.0f);
  EXPECT_EQ(imPixelAt(im.get(), 0, 0)->state, 9);
  EXPECT_EQ(imPixelAt(im.get(), 1, 0)->r, 0.0f);
  imFillRect(im.get(), 1, 1, -1, 5, &p);
  EXPECT_EQ(imPixelAt(im.get(), 1, 1)->r, 0.0f);
}

TEST(Image, RoundPixel) {
  struct Case {
    imPIXEL in;
    int32_t levels[4];
    int32_t out[4];
  };
  // A code is at most levels - 1, so 1.0 in 32 levels gives 31, and 0 or 1 levels give 0. Negative
  // and NaN inputs give 0 too. In the carry case 0.3 * 2 = 0.6 alone would be cut to 0.
  const Case cases[] = {
      {{1, 1, 1, 1, 0}, {32, 32, 32, 2}, {31, 31, 31, 1}},
      {{0, 0, 0, 0, 0}, {32, 32, 32, 2}, {0, 0, 0, 0}},
      {{2, -1, std::nanf(""), 0.5f, 0}, {4, 4, 4, 4}, {3, 0, 0, 2}},
      {{0.5f, 0.5f, 0.5f, 0.5f, 0}, {0, 4, 0, 0}, {0, 2, 0, 0}},
      // The red error (r = 1 of 2 levels: 1.0 - 0.6) lifts green over a level.
      {{0.6f, 0.3f, 0, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}},
      {{0.9f, 0.9f, 0.9f, 0.9f, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t o[4];
    imRoundPixel(&c.in, c.levels[0], c.levels[1], c.levels[2], c.levels[3], &o[0], &o[1], &o[2], &o[3]);
    EXPECT_EQ(std::vector<int32_t>(o, o + 4), std::vector<int32_t>(c.out, c.out + 4)) << c.in.r << " " << c.in.g;
  }
  imPIXEL_BYTE b;
  const imPIXEL p{1.0f, -0.2f, 0.5f, 0.0f, 0};
  imPixel2Bytes(&p, &b);
  EXPECT_EQ(b.r, 254);
  EXPECT_EQ(b.g, 0);
  EXPECT_EQ(b.b, 127);
}

TEST(Image, PackedBuffers) {
  // R5 G6 B5 with 2 bytes of row padding; rows from the top.
  ImagePtr im(imCreateImage(2, 2));
  *imPixelAt(im.get(), 0, 1) = imPIXEL{1, 0, 0, 1, 0};  // top left
  *imPixelAt(im.get(), 1, 0) = imPIXEL{0, 1, 0.5f, 0, 0};  // bottom right
  // Two rows of 2 * 2 + 2 bytes: the lower one starts at 6, so its second pixel is at 8.
  uint8_t buf[12];
  std::memset(buf, 0xEE, sizeof buf);
  ASSERT_EQ(imImage2Buffer(im.get(), 0, buf, 2, 2, 0xF800, 0x07E0, 0x001F, 0), 1);
  EXPECT_EQ(buf[0] | buf[1] << 8, 0xF800);
  EXPECT_EQ(buf[4], 0xEE);  // padding left alone
  // Blue 0.5 in 5 bits: 0.5 * 31 = 15.5, cut to 15.
  EXPECT_EQ(buf[8] | buf[9] << 8, 0x07E0 | 15);
  EXPECT_EQ(imImage2Buffer(im.get(), 1, buf, 2, 0, 0xF800, 0x07E0, 0x001F, 0), 0);  // no mips
  imIMAGE* back = nullptr;
  ASSERT_EQ(imBuffer2Image(&back, buf, 2, 2, 2, 2, 0xF800, 0x07E0, 0x001F, 0), 1);
  ImagePtr owned(back);
  // Reading back divides by 2^bits, not by the largest code, so full red returns as 0.96875.
  // pxaGetImPixel does the latter and would give 1.0.
  EXPECT_FLOAT_EQ(imPixelAt(back, 0, 1)->r, 31.0f / 32.0f);
  EXPECT_FLOAT_EQ(imPixelAt(back, 1, 0)->b, 15.0f / 32.0f);
  // An image already in the pointer is left alone.
  EXPECT_EQ(imBuffer2Image(&back, buf, 2, 2, 2, 2, 0xF800, 0x07E0, 0x001F, 0), 0);
  EXPECT_EQ(back, owned.get());
  const uint8_t byte = 255;
  imIMAGE* a = nullptr;
  ASSERT_EQ(imBuffer2Image(&a, &byte, 1, 1, 1, 0, 0, 0, 0, 0xFF), 1);
  EXPECT_FLOAT_EQ(imPixelAt(a, 0, 0)->a, 255.0f / 256.0f);
  imDestroyImage(a);
}

}  // namespace
