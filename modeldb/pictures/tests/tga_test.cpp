// TGA files: fixtures of 16, 24 and 32 bits, raw and run-length encoded,
// colour-mapped, in both row orders, read to the same image; refused kinds
// and damaged files; written files read back.
#include "modeldb/pictures/tga.h"

#include "modeldb/pictures/tests/pictures_test_util.h"
#include "testing/tgabytes.h"

namespace {

using drovak::testing::tgaBytes;
using drovak::testing::TgaFile;
using drovak::testing::tgaRleRow;

class Tga : public PictureFiles {
 protected:
  // Passes the bytes through a real file, so the loader that takes a path is what runs. The file
  // name is fixed and each call overwrites it. A refused file gives a null pointer, and the reason
  // stays in vekErrorCode for the caller to check.
  ImagePtr Load(const TgaFile& f, tgaHEADER* header = nullptr) {
    WriteBytes("t.tga", tgaBytes(f));
    return ImagePtr(tgaLoadImage(Path("t.tga").c_str(), header));
  }
};

// The 3 x 2 picture of the fixtures, top row first: each pixel's B, G, R, A.
const uint8_t PICTURE[2][3][4] = {
    {{0x00, 0x00, 0xFF, 0xFF}, {0x00, 0xFF, 0x00, 0x80}, {0xFF, 0x00, 0x00, 0x00}},
    {{0x10, 0x20, 0x30, 0x40}, {0x10, 0x20, 0x30, 0x40}, {0xFF, 0xFF, 0xFF, 0xFF}},
};

// The picture's rows as 24- or 32-bit values, top first unless bottom-up,
// each row left to right unless right-to-left.
std::vector<std::vector<uint8_t>> Rows(int bytes, bool bottomUp = false, bool rightToLeft = false) {
  std::vector<std::vector<uint8_t>> rows;
  for (int r = 0; r < 2; ++r) {
    // r is the row's place in the file and y its place in PICTURE: bottom-up, file row 0 takes
    // picture row 1.
    const int y = bottomUp ? 1 - r : r;
    std::vector<uint8_t> row;
    for (int i = 0; i < 3; ++i) {
      const int x = rightToLeft ? 2 - i : i;
      // Alpha is the last of the four bytes, so copying only 3 leaves B, G, R in the order a
      // 24-bit file holds them.
      row.insert(row.end(), PICTURE[y][x], PICTURE[y][x] + bytes);
    }
    rows.push_back(row);
  }
  return rows;
}

// Each row is packed on its own, so no packet spans two rows. Packing the joined bytes instead
// could merge equal pixels across a row end, which the loader refuses (see RefusedFiles).
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& rows, bool rle, int bytes) {
  std::vector<uint8_t> out;
  for (const auto& row : rows) {
    const std::vector<uint8_t> r = rle ? tgaRleRow(row, bytes) : row;
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

void ExpectPicture(const imIMAGE* im, bool alpha) {
  ASSERT_NE(im, nullptr);
  ASSERT_EQ(im->width, 3);
  ASSERT_EQ(im->height, 2);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 3; ++x) {
      // PICTURE counts rows from the top while the image counts them from the bottom, so r = 0 is
      // looked up at y = 1. This holds for every file layout, since the loader evens out the row
      // order.
      const imPIXEL* p = imPixelAt(im, x, 1 - r);
      EXPECT_FLOAT_EQ(p->b, PICTURE[r][x][0] / 255.0f) << x << "," << r;
      EXPECT_FLOAT_EQ(p->g, PICTURE[r][x][1] / 255.0f) << x << "," << r;
      EXPECT_FLOAT_EQ(p->r, PICTURE[r][x][2] / 255.0f) << x << "," << r;
      // A file without alpha is expected to read as 0, not as opaque 1.
      EXPECT_FLOAT_EQ(p->a, alpha ? PICTURE[r][x][3] / 255.0f : 0.0f) << x << "," << r;
    }
}

TEST_F(Tga, TrueColourInEveryLayout) {
  struct Case {
    int bytes;
    bool rle, bottomUp, rightToLeft;
  };
  const Case cases[] = {
      {3, false, false, false}, {3, false, true, false}, {3, true, false, false}, {3, true, true, true},
      {4, false, false, false}, {4, false, true, true},  {4, true, false, false}, {4, true, true, false},
  };
  // The layouts differ only in how the file stores the pixels; all must load to the same picture,
  // so one check serves them all.
  for (const Case& c : cases) {
    TgaFile f;
    f.imageType = c.rle ? 10 : 2;
    f.width = 3;
    f.height = 2;
    f.depth = static_cast<uint8_t>(8 * c.bytes);
    // Top-to-bottom and right-to-left are flags that are set, while bottom-up and left-to-right
    // are their absence. A bottom-up, left-to-right file therefore has a descriptor of 0.
    f.descriptor =
        static_cast<uint8_t>((c.bottomUp ? 0 : TGA_TOP_TO_BOTTOM) | (c.rightToLeft ? TGA_RIGHT_TO_LEFT : 0));
    // The id text lies between the header and the pixels. A loader that did not skip its seven
    // bytes would read shifted colours.
    f.id = "fixture";
    f.pixels = Join(Rows(c.bytes, c.bottomUp, c.rightToLeft), c.rle, c.bytes);
    tgaHEADER h;
    ImagePtr im = Load(f, &h);
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, rle " << c.rle << ", bottom-up " << c.bottomUp);
    ExpectPicture(im.get(), c.bytes == 4);
    EXPECT_EQ(im->format.bitsPerPixel, 8u * c.bytes);
    EXPECT_EQ(im->format.origin, IM_ORIGIN_TGA);
    EXPECT_EQ(h.width, 3);
    // A successful load must also leave the error code at none, not just return an image.
    EXPECT_EQ(vekErrorCode, TGA_ERR_NONE);
  }
}

TEST_F(Tga, SixteenBits) {
  TgaFile f;
  f.width = 2;
  f.height = 1;
  f.depth = 16;
  // The values are little-endian: 0x801F has the top bit for alpha and the low five for blue,
  // 0x03E0 has the middle five for green. A full field of 31 must scale to exactly 1.0.
  f.pixels = {0x1F, 0x80, 0xE0, 0x03};  // A + blue 31; green 31
  ImagePtr im = Load(f);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->format.bits[IM_CH_A], 1);
  const imPIXEL* a = imPixelAt(im.get(), 0, 0);
  const imPIXEL* b = imPixelAt(im.get(), 1, 0);
  EXPECT_EQ(a->a, 1.0f);
  EXPECT_EQ(a->b, 1.0f);
  EXPECT_EQ(a->r, 0.0f);
  EXPECT_EQ(b->g, 1.0f);
  EXPECT_EQ(b->a, 0.0f);
}

TEST_F(Tga, ColourMapped) {
  // Entries (B, G, R) of 24 bits; index 3 lies beyond the map and reads entry 0.
  for (const uint8_t type : {uint8_t(1), uint8_t(9)}) {
    TgaFile f;
    f.colorMapType = 1;
    f.imageType = type;
    f.mapLength = 3;
    f.mapEntryBits = 24;
    f.map = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    f.width = 4;
    f.height = 1;
    f.depth = 8;
    f.descriptor = TGA_TOP_TO_BOTTOM;
    const std::vector<uint8_t> indices = {2, 1, 3, 0};
    // Type 9 is the run-length form of type 1. The packets hold one-byte indices, not colours,
    // hence the element size of 1.
    f.pixels = type == 9 ? tgaRleRow(indices, 1) : indices;
    ImagePtr im = Load(f);
    ASSERT_NE(im, nullptr) << int(type);
    const float want[4] = {9, 6, 3, 3};  // red of entries 2, 1, 0, 0
    for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(imPixelAt(im.get(), x, 0)->r, want[x] / 255.0f) << x;
    // The image takes its format from the map's entries, not from the 8-bit indices in the pixel
    // data.
    EXPECT_EQ(im->format.bitsPerPixel, 24u);
  }
  // The first entry's number shifts the indices; 16-bit entries carry alpha.
  TgaFile f;
  f.colorMapType = 1;
  f.imageType = 1;
  f.mapFirst = 5;
  f.mapLength = 2;
  f.mapEntryBits = 16;
  f.map = {0x00, 0x00, 0x1F, 0x80};
  f.width = 2;
  f.height = 1;
  f.depth = 16;
  // Two-byte little-endian indices, 6 and 4. With the first entry numbered 5, index 6 means entry
  // 1, which is 0x801F: full blue with alpha. Index 4 lies below the map and must still give a
  // pixel, here with no blue, as in entry 0.
  f.pixels = {6, 0, 4, 0};
  ImagePtr im = Load(f);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(imPixelAt(im.get(), 0, 0)->b, 1.0f);
  EXPECT_EQ(imPixelAt(im.get(), 0, 0)->a, 1.0f);
  EXPECT_EQ(imPixelAt(im.get(), 1, 0)->b, 0.0f);
}

TEST_F(Tga, RunByte0x80IsARunOfOne) {
  TgaFile f;
  f.imageType = 10;
  f.width = 2;
  f.height = 1;
  f.depth = 24;
  // The high bit marks a run and the low seven hold its length less one, so 0x80 means one pixel.
  // Taking it as an empty run or a raw packet would put the reader out of step with the bytes that
  // follow.
  f.pixels = {0x80, 1, 2, 3, 0x80, 4, 5, 6};
  ImagePtr im = Load(f);
  ASSERT_NE(im, nullptr);
  EXPECT_FLOAT_EQ(imPixelAt(im.get(), 0, 0)->r, 3 / 255.0f);
  EXPECT_FLOAT_EQ(imPixelAt(im.get(), 1, 0)->r, 6 / 255.0f);
}

TEST_F(Tga, RefusedFiles) {
  // The starting point of the cases: each changes a copy of it, so a refusal comes from that
  // change.
  TgaFile good;
  good.width = 3;
  good.height = 2;
  good.depth = 24;
  good.pixels = Join(Rows(3), false, 3);
  struct Case {
    const char* what;
    void (*change)(TgaFile&);
    // Real TGA kinds that the loader does not take give the unsupported code, headers that
    // contradict themselves mostly the format code, and pixel data that does not fit the header
    // the I/O code.
    uint32_t code;
  };
  const Case cases[] = {
      {"grey",
       [](TgaFile& f) {
         f.imageType = 3;
         f.depth = 8;
       },
       TGA_ERR_UNSUPPORTED},
      {"grey, run-length",
       [](TgaFile& f) {
         f.imageType = 11;
         f.depth = 8;
       },
       TGA_ERR_UNSUPPORTED},
      {"15-bit colour map",
       [](TgaFile& f) {
         f.colorMapType = 1;
         f.imageType = 1;
         f.mapLength = 1;
         f.mapEntryBits = 15;
         f.map = {0, 0};
         f.depth = 8;
       },
       TGA_ERR_UNSUPPORTED},
      {"interleaved", [](TgaFile& f) { f.descriptor = 0x40; }, TGA_ERR_UNSUPPORTED},
      {"origin", [](TgaFile& f) { f.xOrigin = 1; }, TGA_ERR_UNSUPPORTED},
      {"empty colour map",
       [](TgaFile& f) {
         f.colorMapType = 1;
         f.imageType = 1;
         // An index beyond the map falls back to entry 0, so a map needs at least one entry.
         f.mapLength = 0;
         f.mapEntryBits = 24;
         f.depth = 8;
       },
       TGA_ERR_FORMAT},
      {"colour map type 2", [](TgaFile& f) { f.colorMapType = 2; }, TGA_ERR_FORMAT},
      {"mapped type without a map", [](TgaFile& f) { f.imageType = 1; }, TGA_ERR_FORMAT},
      {"true colour with a map", [](TgaFile& f) { f.colorMapType = 1; }, TGA_ERR_FORMAT},
      {"image type 5", [](TgaFile& f) { f.imageType = 5; }, TGA_ERR_FORMAT},
      {"image type 12", [](TgaFile& f) { f.imageType = 12; }, TGA_ERR_FORMAT},
      {"depth 8", [](TgaFile& f) { f.depth = 8; }, TGA_ERR_FORMAT},
      {"width 0", [](TgaFile& f) { f.width = 0; }, TGA_ERR_FORMAT},
      {"index of 12 bits",
       [](TgaFile& f) {
         f.colorMapType = 1;
         f.imageType = 1;
         f.mapLength = 1;
         f.mapEntryBits = 24;
         f.map = {0, 0, 0};
         f.depth = 12;
       },
       TGA_ERR_IO},
      {"pixels cut short", [](TgaFile& f) { f.pixels.pop_back(); }, TGA_ERR_IO},
      // Sides far beyond the bytes: refused before an image of that size is made.
      {"sides beyond the data",
       [](TgaFile& f) {
         // 65535 x 65535 pixels of 3 bytes would need about 12.9 GB, and the file holds 18 bytes
         // of them.
         f.width = 65535;
         f.height = 65535;
       },
       TGA_ERR_IO},
      {"sides beyond the packets",
       [](TgaFile& f) {
         // Run-length data cannot be measured by its size alone, but a packet covers at most 128
         // pixels. One row of 65535 thus needs at least 512 packets, far more than 18 bytes can
         // hold.
         f.imageType = 10;
         f.width = 65535;
         f.height = 65535;
       },
       TGA_ERR_IO},
      {"run across the row end",
       [](TgaFile& f) {
         f.imageType = 10;
         // 0x83 is a run of four pixels in a row of three, so it would spill one pixel into the
         // next row.
         f.pixels = {0x83, 1, 2, 3, 0x82, 1, 2, 3};
       },
       TGA_ERR_IO},
      {"raw packet across the row end",
       [](TgaFile& f) {
         f.imageType = 10;
         // 0x03 announces four literal pixels, and all twelve of their bytes are present. The
         // packet is complete but one pixel longer than the row.
         f.pixels = {0x03, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
       },
       TGA_ERR_IO},
  };
  for (const Case& c : cases) {
    TgaFile f = good;
    c.change(f);
    // Set beforehand so that a code left by the previous case cannot pass for this one's.
    vekErrorCode = 77;
    EXPECT_EQ(Load(f), nullptr) << c.what;
    EXPECT_EQ(vekErrorCode, c.code) << c.what;
  }
  std::vector<uint8_t> header = tgaBytes(good);
  // A TGA header is 18 bytes long, so this file ends inside it. The image loader reports that as a
  // format error, whereas tgaLoadHeader gives the I/O code for a short file (see LoadHeader).
  header.resize(10);
  WriteBytes("short.tga", header);
  EXPECT_EQ(tgaLoadImage(Path("short.tga").c_str(), nullptr), nullptr);
  EXPECT_EQ(vekErrorCode, TGA_ERR_FORMAT);
  EXPECT_EQ(tgaLoadImage(Path("missing.tga").c_str(), nullptr), nullptr);
  EXPECT_EQ(vekErrorCode, TGA_ERR_OPEN);
  // A null path counts as a file that cannot be opened, not as a bad argument.
  EXPECT_EQ(tgaLoadImage(nullptr, nullptr), nullptr);
  EXPECT_EQ(vekErrorCode, TGA_ERR_OPEN);
}

TEST_F(Tga, LoadHeader) {
  TgaFile f;
  f.width = 300;
  f.height = 2;
  f.depth = 32;
  WriteBytes("h.tga", tgaBytes(f));  // no pixels: the header alone is read
  tgaHEADER h;
  ASSERT_EQ(tgaLoadHeader(Path("h.tga").c_str(), &h), 1);
  EXPECT_EQ(h.width, 300);
  EXPECT_EQ(h.format.bitsPerPixel, 32u);
  f.imageType = 7;
  WriteBytes("h.tga", tgaBytes(f));
  EXPECT_EQ(tgaLoadHeader(Path("h.tga").c_str(), &h), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_FORMAT);
  WriteBytes("h.tga", {1, 2, 3});
  EXPECT_EQ(tgaLoadHeader(Path("h.tga").c_str(), &h), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_IO);
  EXPECT_EQ(tgaLoadHeader(nullptr, &h), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_OPEN);
}

TEST_F(Tga, WrittenFilesReadBack) {
  ImagePtr im(imCreateImage(5, 3));
  // Red, green and alpha vary differently over x and y, so swapped channels or flipped rows show
  // up. All values stay within 0 to 1, with alpha reaching (4 + 2) / 6 = 1 in the last corner.
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 3; ++y) *imPixelAt(im.get(), x, y) = imPIXEL{x / 4.0f, y / 2.0f, 0.3f, (x + y) / 6.0f, 0};
  struct Case {
    imFORMAT format;
    float step;  // one quantisation step
  };
  const Case cases[] = {{{0, 32, {8, 8, 8, 8}}, 1 / 255.0f},
                        {{0, 24, {8, 8, 8, 0}}, 1 / 255.0f},
                        {{0, 16, {5, 5, 5, 1}}, 1 / 31.0f}};
  for (const Case& c : cases) {
    // Pixels are held as floats whatever the format says, so changing the format alone writes the
    // same image at another depth.
    im->format = c.format;
    ASSERT_EQ(tgaWriteImage(im.get(), Path("w.tga").c_str()), 1);
    const std::vector<uint8_t> bytes = ReadBytes("w.tga");
    // Header bytes 2, 16 and 17 are the image type (raw true colour), the depth and the
    // descriptor. The descriptor must equal the row-order flag exactly, so its alpha bit count
    // stays 0 even for formats with alpha.
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[16], c.format.bitsPerPixel);
    EXPECT_EQ(bytes[17], TGA_TOP_TO_BOTTOM);
    ImagePtr back(tgaLoadImage(Path("w.tga").c_str(), nullptr));
    ASSERT_NE(back, nullptr);
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 3; ++y) {
        const imPIXEL* a = imPixelAt(im.get(), x, y);
        const imPIXEL* b = imPixelAt(back.get(), x, y);
        // Rounding may move a value by up to one step; the extra hundredth allows for float error.
        EXPECT_NEAR(a->r, b->r, c.step * 1.01f);
        EXPECT_NEAR(a->g, b->g, c.step * 1.01f);
        EXPECT_NEAR(a->b, b->b, c.step * 1.01f);
        // One alpha bit: two levels, so from 0.5 on the bit is set.
        const float alpha = c.format.bits[IM_CH_A] == 1 ? (a->a >= 0.5f ? 1.0f : 0.0f)
                            : c.format.bits[IM_CH_A]    ? a->a
                                                        : 0.0f;
        // At x = 2, y = 1 alpha is 3 / 6 = 0.5, right on the threshold, and must come back as 1 in
        // the 16-bit file.
        EXPECT_NEAR(b->a, alpha, c.step * 1.01f);
      }
  }
}

TEST_F(Tga, WriterRefusals) {
  ImagePtr wide(imCreateImage(TGA_SIDE_MAX + 1, 1));
  wide->format = imFORMAT{0, 24, {8, 8, 8, 0}};
  EXPECT_EQ(tgaWriteImage(wide.get(), Path("wide.tga").c_str()), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_ARGUMENT);
  // The refusal has to come before the file is created, so nothing is left on disk.
  EXPECT_FALSE(std::filesystem::exists(Path("wide.tga")));
  ImagePtr im(imCreateImage(2, 2));
  im->format = imFORMAT{0, 15, {5, 5, 5, 0}};
  EXPECT_EQ(tgaWriteImage(im.get(), Path("15.tga").c_str()), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_FORMAT);
  // Sixteen bits are not enough to be accepted: the 5, 5, 5, 1 split is written above, while 5, 6,
  // 5 is refused.
  im->format = imFORMAT{0, 16, {5, 6, 5, 0}};
  EXPECT_EQ(tgaWriteImage(im.get(), Path("565.tga").c_str()), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_FORMAT);
  im->format = imFORMAT{2, 24, {8, 8, 8, 0}};  // the origin kind is ignored
  EXPECT_EQ(tgaWriteImage(im.get(), nullptr), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_OPEN);
  // The same image that was just refused for its path is written once it has one, so its format
  // was not the obstacle.
  EXPECT_EQ(tgaWriteImage(im.get(), Path("ok.tga").c_str()), 1);
}

TEST_F(Tga, StreamsReadFromTheirPositionAndWriteWholeFiles) {
  ImagePtr im(imCreateImage(3, 2));
  im->format = imFORMAT{0, 32, {8, 8, 8, 8}};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y) *imPixelAt(im.get(), x, y) = imPIXEL{x / 2.0f, y * 1.0f, 0.5f, 1.0f, 0};
  ASSERT_EQ(tgaWriteImage(im.get(), Path("f.tga").c_str()), 1);
  tioHANDLE* out = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  ASSERT_NE(out, nullptr);
  // Three bytes put the stream at a position other than 0, so a writer or reader that assumed the
  // start of the stream would fail here.
  const uint8_t lead[3] = {7, 7, 7};
  ASSERT_EQ(tiohbWrite(out, lead, 1, 3), 3);
  ASSERT_EQ(tgahWriteImage(im.get(), out), 1);
  const auto* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(out));
  // The bytes are copied before the handle is closed, so nothing below depends on the handle's
  // memory.
  const std::vector<uint8_t> bytes(p, p + tiohGetFileSize(out));
  tiohTermHandle(out);
  // The same file as the named writer's, after the bytes already there.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.end()), ReadBytes("f.tga"));
  tioHANDLE* in = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY);
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(tiohbSeek(in, 3, SEEK_SET), 3);
  tgaHEADER h;
  ImagePtr back(tgahLoadImage(in, &h));
  // The load leaves the handle open; closing it is the caller's task, and the image stays usable
  // afterwards.
  tiohTermHandle(in);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(h.width, 3);
  EXPECT_FLOAT_EQ(imPixelAt(back.get(), 2, 1)->r, 1.0f);
  // A null stream is a bad argument, unlike a null path, which gives the open error.
  EXPECT_EQ(tgahLoadImage(nullptr, nullptr), nullptr);
  EXPECT_EQ(vekErrorCode, TGA_ERR_ARGUMENT);
  EXPECT_EQ(tgahWriteImage(im.get(), nullptr), 0);
  EXPECT_EQ(vekErrorCode, TGA_ERR_ARGUMENT);
}

}  // namespace
