// .pxa pictures: every format through a file and into RGBA8, damaged headers
// and files that end early refused, embedded pictures in a chunk, single
// pixels, the buffer conversion's fixed loops against its general rule, and
// images.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "modeldb/pictures/pictures_local.h"
#include "modeldb/pictures/tests/pictures_test_util.h"

namespace {

using Files = PictureFiles;

// Counts pixels as the area shifted right by two bits per level, without the headroom behind them:
// 8 x 4 at level 1 is 32 >> 2 = 8 pixels. The headroom is thus left out of comparisons.
std::vector<uint8_t> LevelBytes(const pxaPICTURE* p, int level) {
  const size_t n =
      ((static_cast<size_t>(p->header.width) * p->header.height) >> (2 * level)) * p->header.bytesPerPixel;
  return std::vector<uint8_t>(p->levels[level], p->levels[level] + n);
}

// A failed ASSERT ends this helper but not the calling test. The data offset is not compared,
// since it depends on how the picture came about and not on its content.
void ExpectSamePicture(const pxaPICTURE* a, const pxaPICTURE* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pxaHeaderCheckFormat(&a->header), pxaHeaderCheckFormat(&b->header));
  EXPECT_EQ(a->header.width, b->header.width);
  EXPECT_EQ(a->header.height, b->header.height);
  ASSERT_EQ(a->header.mipCount, b->header.mipCount);
  for (uint32_t i = 0; i < a->header.mipCount; ++i)
    EXPECT_EQ(LevelBytes(a, int(i)), LevelBytes(b, int(i))) << "level " << i;
  ASSERT_EQ(a->extraSize, b->extraSize);
  if (a->extraSize) {
    EXPECT_EQ(0, std::memcmp(a->extra, b->extra, a->extraSize));
  }
}

// ---- Formats ---------------------------------------------------------------

TEST(PxaFormat, TableRowsAreFoundAgain) {
  // Header and image formats are built from the same row and must each lead back to its id, so no
  // two rows may look alike to either check.
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    pxaHEADER h{};
    pxaHeaderApplyFormat(&h, id);
    EXPECT_EQ(pxaHeaderCheckFormat(&h), id);
    imFORMAT f;
    ASSERT_EQ(pxaApplyImgFormat(&f, id), 1);
    EXPECT_EQ(f.bitsPerPixel, h.bytesPerPixel * 8);
    EXPECT_EQ(pxaHeaderCheckImgFormat(&f), id);
    // Unused range slots may carry the "none" mark instead of 0.
    for (uint32_t i = h.channelCount; i < PXA_CHANNELS_MAX; ++i) h.ranges[i] = PXA_RANGE_NONE;
    EXPECT_EQ(pxaHeaderCheckFormat(&h), id);
  }
  pxaHEADER none{};
  EXPECT_EQ(pxaHeaderCheckFormat(&none), -1);
  imFORMAT f;
  EXPECT_EQ(pxaApplyImgFormat(&f, 11), 0);
}

TEST(PxaFormat, MasksAndLayouts) {
  EXPECT_EQ(pxaMaskARGBI2Format(0xFF000000, 0xFF0000, 0xFF00, 0xFF, 0), PXA_FMT_ARGB8888);
  EXPECT_EQ(pxaMaskARGBI2Format(0, 0xF800, 0x07E0, 0x001F, 0), PXA_FMT_RGB565);
  EXPECT_EQ(pxaMaskARGBI2Format(0xF0, 0, 0, 0, 0x0F), PXA_FMT_AI44);
  // Blue 0x1E has 4 bits where RGB565 has 5, so no row fits.
  EXPECT_EQ(pxaMaskARGBI2Format(0, 0xF800, 0x07E0, 0x001E, 0), -1);
  pxaHEADER h{};
  _pxaHeaderApplyFormat(&h, 0x8000, 0x7C00, 0x03E0, 0x001F, 0);
  EXPECT_EQ(pxaHeaderCheckFormat(&h), PXA_FMT_ARGB1555);
  // A mask of two runs gives no channel.
  _pxaHeaderApplyFormat(&h, 0, 0xF0F0, 0, 0, 0xFF);
  // Red 0xF0F0 has a gap and is dropped; the 0xFF intensity is what remains, in slot 0, and it
  // sets the pixel size to 1 byte.
  EXPECT_EQ(h.channelCount, 1u);
  EXPECT_EQ(h.letters[0], 'I');
  EXPECT_EQ(h.bytesPerPixel, 1u);
  int32_t a, r, g, b, i;
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8332);
  ASSERT_EQ(pxaGetARGBFormat(&h, &a, &r, &g, &b, &i), 1);
  EXPECT_EQ((std::vector<int32_t>{a, r, g, b, i}), (std::vector<int32_t>{8, 3, 3, 2, 0}));
  h.letters[1] = '1';
  EXPECT_EQ(pxaGetARGBFormat(&h, &a, &r, &g, &b, &i), 0);
  EXPECT_EQ(pxaCompareChanId('A', 'R'), -1);
  EXPECT_EQ(pxaCompareChanId('I', 'B'), 1);
  EXPECT_EQ(pxaCompareChanId('G', 'G'), 0);
  EXPECT_EQ(pxaCompareChanId('I', '1'), -1);
}

TEST(PxaFormat, RequestMemRoundsEachLevel) {
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, PXA_FMT_RGB888);
  h.width = 4;
  h.height = 2;
  h.mipCount = 2;  // 8 pixels (24 bytes) and 2 pixels (6 bytes)
  EXPECT_EQ(pxaGetRequestMem(&h, 1), 30u);
  // Each level is rounded by itself: at 4 and at 8, 24 stays and 6 becomes 8, which makes 32. 3 is
  // no power of two and yields 0.
  EXPECT_EQ(pxaGetRequestMem(&h, 4), 32u);
  EXPECT_EQ(pxaGetRequestMem(&h, 8), 32u);
  EXPECT_EQ(pxaGetRequestMem(&h, 3), 0u);
  h.mipCount = 0;
  EXPECT_EQ(pxaGetRequestMem(&h, 1), 0u);
  // 2^62 + 1 pixels at four bytes: 2^64 + 4 bytes, which must not wrap to 4.
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8888);
  h.width = 1380655685u;
  h.height = 3340214413u;
  h.mipCount = 1;
  EXPECT_EQ(pxaGetRequestMem(&h, 1), 0u);
}

// ---- Files -------------------------------------------------------------------

TEST_F(Files, EveryFormatRoundTrips) {
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    PicturePtr p = PatternPicture(id, 8, 4, 2, static_cast<uint32_t>(id + 1));
    ASSERT_NE(p, nullptr);
    if (id % 3 == 0) {
      ASSERT_EQ(pxaSetExtraBlock(p.get(), "extra", 5), 1);
    }
    const std::string name = Path("f" + std::to_string(id) + ".pxa");
    ASSERT_EQ(pxaWriteFile(name.c_str(), p.get()), 1) << id;
    EXPECT_EQ(vekErrorCode, PXA_ERR_NONE);
    PicturePtr q(pxaLoadPicture(name.c_str()));
    ExpectSamePicture(p.get(), q.get());
    // The level data begins after the extra block: at 165 when the five extra bytes are there, at
    // 160 without them.
    EXPECT_EQ(q->header.dataOffset, PXA_HEADER_SIZE + p->extraSize);
    pxaHEADER h;
    ASSERT_EQ(pxaLoadHeader(name.c_str(), &h), 1);
    EXPECT_EQ(pxaHeaderCheckFormat(&h), id);
  }
}

TEST_F(Files, FileLayout) {
  PicturePtr p = PatternPicture(PXA_FMT_RGB565, 64, 64, 3);
  ASSERT_EQ(pxaWriteFile(Path("a.pxa").c_str(), p.get()), 1);
  const std::vector<uint8_t> b = ReadBytes("a.pxa");
  // The levels follow the header back to back without gaps: 2 * (64 * 64 + 32 * 32 + 16 * 16) =
  // 10752 bytes, 10912 in all.
  ASSERT_EQ(b.size(), 160u + 2 * (4096 + 1024 + 256));
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MAXP");
  // Numbers are stored low byte first, so values under 256 can be checked by their first byte:
  // header size, data offset, bytes per pixel and level count.
  EXPECT_EQ(b[8], 160);
  EXPECT_EQ(b[12], 160);
  EXPECT_EQ(b[24], 2);
  EXPECT_EQ(b[28], 3);
  EXPECT_EQ(b[36], 'R');
  EXPECT_EQ(b[44], 0x0B);  // R: bits 15..11, low byte first
  EXPECT_EQ(b[45], 0x0F);
  EXPECT_EQ(0, std::memcmp(&b[160], p->levels[0], 2));
}

TEST_F(Files, DamagedHeadersAreRefused) {
  PicturePtr p = PatternPicture(PXA_FMT_ARGB4444, 8, 8, 2);
  ASSERT_EQ(pxaWriteFile(Path("good.pxa").c_str(), p.get()), 1);
  const std::vector<uint8_t> good = ReadBytes("good.pxa");
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
  };
  // Each row overwrites one header field of a good file and leaves the rest sound, so the refusal
  // can be traced to that field. 0x1008 names bit 16 as the top of a range in a 16-bit pixel,
  // whose highest bit is 15; 0x0308 has its top, 3, below its bottom, 8.
  const Case cases[] = {
      {"magic", 0, 'PXAN', 4},
      {"header size", 8, 128, 4},
      {"data offset below 160", 12, 159, 4},
      {"width 0", 16, 0, 4},
      {"bytes per pixel 0", 24, 0, 4},
      {"bytes per pixel 5", 24, 5, 4},
      {"mip count 0", 28, 0, 4},
      {"mip count 11", 28, 11, 4},
      {"channel count 9", 32, 9, 4},
      {"range beyond the pixel", 44, 0x1008, 2},
      {"range upside down", 46, 0x0308, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    _imStorePacked(&bad[c.at], c.bytes, c.value);
    WriteBytes("bad.pxa", bad);
    // Reset so that a code left by the round before cannot pass for this one's.
    vekErrorCode = 0;
    EXPECT_EQ(pxaLoadPicture(Path("bad.pxa").c_str()), nullptr) << c.what;
    EXPECT_EQ(vekErrorCode, PXA_ERR_FORMAT) << c.what;
    pxaHEADER h;
    EXPECT_EQ(pxaLoadHeader(Path("bad.pxa").c_str(), &h), 0) << c.what;
  }
  pxaHEADER sound{};
  pxaHeaderApplyFormat(&sound, PXA_FMT_ARGB8888);
  // The header check judges fields, not memory: 2^62 pixels of 4 bytes pass it, and pxaCreateImage
  // is the one to refuse them.
  sound.width = sound.height = 0x80000000u;
  sound.mipCount = 1;
  ASSERT_EQ(pxaHeaderIsSound(&sound), 1);
  EXPECT_EQ(pxaCreateImage(&sound), nullptr);
  EXPECT_EQ(pxaLoadPicture(Path("missing.pxa").c_str()), nullptr);
  EXPECT_EQ(vekErrorCode, PXA_ERR_OPEN);
  pxaHEADER h;
  // Here a null name is an error, unlike in pxaLoadPicture, which reads the current handle then.
  EXPECT_EQ(pxaLoadHeader(nullptr, &h), 0);
  EXPECT_EQ(vekErrorCode, PXA_ERR_OPEN);
  EXPECT_EQ(pxaLoadHeader(Path("good.pxa").c_str(), nullptr), 0);
  EXPECT_EQ(vekErrorCode, PXA_ERR_ARGUMENT);
}

// A file that ends early: cut inside its header it has a bad header; cut
// after it, in the extra block or in a level, it is a read error, found
// before the picture is allocated. So is a sound header that claims more
// bytes than the file holds, up to sides of 2^31 at four bytes a pixel
// (2^64 bytes, which must not wrap to a count the file seems to hold).
TEST_F(Files, FilesEndingEarlyAreReadErrors) {
  PicturePtr p = PatternPicture(PXA_FMT_RGB565, 8, 8, 3);
  ASSERT_EQ(pxaSetExtraBlock(p.get(), "extra", 5), 1);
  ASSERT_EQ(pxaWriteFile(Path("whole.pxa").c_str(), p.get()), 1);
  const std::vector<uint8_t> whole = ReadBytes("whole.pxa");
  // The header, 5 extra bytes, then levels of 64, 16 and 4 pixels of 2 bytes.
  const size_t first = PXA_HEADER_SIZE + 5, last = first + 2 * (64 + 16);
  ASSERT_EQ(whole.size(), last + 2 * 4);
  auto cut = [&](size_t size) { return std::vector<uint8_t>(whole.begin(), whole.begin() + size); };
  auto with = [&](std::initializer_list<std::pair<size_t, uint32_t>> words) {
    std::vector<uint8_t> b = whole;
    for (const auto& [at, value] : words) _imStorePacked(&b[at], 4, value);
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
  } cases[] = {
      {"empty", cut(0), PXA_ERR_FORMAT},
      {"in the header", cut(100), PXA_ERR_FORMAT},
      {"the header's last byte missing", cut(PXA_HEADER_SIZE - 1), PXA_ERR_FORMAT},
      {"right after the header", cut(PXA_HEADER_SIZE), PXA_ERR_IO},
      {"in the extra block", cut(PXA_HEADER_SIZE + 2), PXA_ERR_IO},
      {"at the first level", cut(first), PXA_ERR_IO},
      {"in the first level", cut(first + 65), PXA_ERR_IO},
      {"in the last level", cut(last + 3), PXA_ERR_IO},
      {"the last byte missing", cut(whole.size() - 1), PXA_ERR_IO},
      {"data offset beyond the file", with({{12, 100000}}), PXA_ERR_IO},
      {"width beyond the file", with({{16, 0xFFFFFFFF}}), PXA_ERR_IO},
      {"height beyond the file", with({{20, 0x10000}}), PXA_ERR_IO},
      {"2^64 bytes", with({{16, 0x80000000u}, {20, 0x80000000u}, {24, 4}, {28, 1}}), PXA_ERR_IO},
  };
  for (const auto& c : cases) {
    WriteBytes("cut.pxa", c.bytes);
    vekErrorCode = PXA_ERR_NONE;
    EXPECT_EQ(pxaLoadPicture(Path("cut.pxa").c_str()), nullptr) << c.what;
    EXPECT_EQ(vekErrorCode, c.code) << c.what;
  }
  PicturePtr q(pxaLoadPicture(Path("whole.pxa").c_str()));
  ExpectSamePicture(p.get(), q.get());
}

TEST_F(Files, WritingRefusesBadPicturesAndKeepsTheOldFile) {
  EXPECT_EQ(pxaWriteFile(Path("x.pxa").c_str(), nullptr), 0);
  EXPECT_EQ(vekErrorCode, PXA_ERR_ARGUMENT);
  PicturePtr p = PatternPicture(PXA_FMT_A8, 4, 4, 1);
  ASSERT_EQ(pxaWriteFile(Path("x.pxa").c_str(), p.get()), 1);
  const std::vector<uint8_t> before = ReadBytes("x.pxa");
  // An unsound header must be found before the old file is touched: its bytes are compared with
  // the earlier ones afterwards.
  p->header.headerSize = 100;
  EXPECT_EQ(pxaWriteFile(Path("x.pxa").c_str(), p.get()), 0);
  EXPECT_EQ(vekErrorCode, PXA_ERR_FORMAT);
  EXPECT_EQ(ReadBytes("x.pxa"), before);
  // Restored, so that the next refusal comes from the missing folder and not from the header.
  p->header.headerSize = PXA_HEADER_SIZE;
  EXPECT_EQ(pxaWriteFile(Path("no/such/folder/x.pxa").c_str(), p.get()), 0);
  EXPECT_EQ(vekErrorCode, PXA_ERR_OPEN);
}

TEST_F(Files, BufferToFileWritesOneLevel) {
  PicturePtr p = PatternPicture(PXA_FMT_RGB888, 4, 2, 2);
  // The header still says 2 levels, but the buffer holds one level; the file must state 1.
  ASSERT_EQ(pxaWriteBufferToFile(Path("b.pxa").c_str(), &p->header, p->levels[0]), 1);
  PicturePtr q(pxaLoadPicture(Path("b.pxa").c_str()));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->header.mipCount, 1u);
  EXPECT_EQ(LevelBytes(q.get(), 0), LevelBytes(p.get(), 0));
}

TEST_F(Files, NullNameReadsTheCurrentHandleAndLeavesItCurrent) {
  PicturePtr p = PatternPicture(PXA_FMT_AI88, 4, 4, 2);
  ASSERT_EQ(pxaWriteFile(Path("c.pxa").c_str(), p.get()), 1);
  // Four stray bytes in front: offsets inside the picture must count from where the handle stands,
  // not from the start of the stream.
  std::vector<uint8_t> bytes = {'j', 'u', 'n', 'k'};
  const std::vector<uint8_t> file = ReadBytes("c.pxa");
  bytes.insert(bytes.end(), file.begin(), file.end());
  tioHANDLE* h = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY);
  ASSERT_NE(h, nullptr);
  tioSetHandle(h);
  tiohbSeek(h, 4, SEEK_SET);
  PicturePtr q(pxaLoadPicture(nullptr));
  ExpectSamePicture(p.get(), q.get());
  // The reader neither closes nor replaces a handle it did not open, and it stops right behind the
  // last level.
  EXPECT_EQ(tioGetHandle(), h);
  EXPECT_EQ(tiohbTell(h), static_cast<int32_t>(bytes.size()));
  tiohTermHandle(h);
  // Without a stream of its own the default handle holds nothing to read.
  EXPECT_EQ(pxaLoadPicture(nullptr), nullptr);
  EXPECT_EQ(vekErrorCode, PXA_ERR_IO);
}

TEST_F(Files, EmbeddedInAChunk) {
  PicturePtr p = PatternPicture(PXA_FMT_ARGB8888, 8, 8, 3);
  ASSERT_EQ(pxaSetExtraBlock(p.get(), "xyz", 3), 1);
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  ASSERT_NE(w, nullptr);
  // The size is written in front of the chunk's content, so it must be known before the picture is
  // written; pxaEmbeddedSize supplies it. The embedded form has no extra block, which therefore
  // travels in a chunk of its own.
  ASSERT_EQ(tiohbWriteChunk_S(w, 0x8232, pxaEmbeddedSize(p.get())), 1);
  ASSERT_EQ(pxahWriteEmbedded(w, p.get()), 1);
  ASSERT_EQ(tiohbWriteChunk_S(w, 0x1433, p->extraSize), 1);
  ASSERT_EQ(tiohbWrite(w, p->extra, 1, 3), 3);
  const int32_t size = tiohGetFileSize(w);
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(tiohGetMemoryPtr(w)),
                             static_cast<const uint8_t*>(tiohGetMemoryPtr(w)) + size);
  tiohTermHandle(w);

  tioHANDLE* r = tioInitMemory(bytes.data(), size, TIO_READ | TIO_BINARY);
  tiohbCHUNK c;
  tiohbReadChunk(r, &c);
  ASSERT_EQ(c.id, 0x8232);
  // The reader gets the bytes left in the chunk, counted from the present position, as its limit.
  PicturePtr q(pxahReadEmbedded(r, c.end - static_cast<uint32_t>(tiohbTell(r))));
  ASSERT_NE(q, nullptr);
  // Ending exactly at c.end matters: the next chunk header is read from here without a seek.
  EXPECT_EQ(tiohbTell(r), static_cast<int32_t>(c.end));
  tiohbReadChunk(r, &c);
  ASSERT_EQ(c.id, 0x1433);
  std::vector<uint8_t> extra(c.extra);
  ASSERT_EQ(tiohbRead(r, extra.data(), 1, int(c.extra)), int(c.extra));
  ASSERT_EQ(pxaSetExtraBlock(q.get(), extra.data(), c.extra), 1);
  ExpectSamePicture(p.get(), q.get());

  // A payload too small for the header's pixels is refused before reading
  // them, as a file that ends early is.
  tiohbSeek(r, 0, SEEK_SET);
  tiohbReadChunk(r, &c);
  EXPECT_EQ(pxahReadEmbedded(r, pxaEmbeddedSize(p.get()) - 1), nullptr);
  EXPECT_EQ(vekErrorCode, PXA_ERR_IO);
  tiohTermHandle(r);
}

// ---- Pixels ------------------------------------------------------------------

TEST(PxaPixels, EveryFormatIntoRGBA8) {
  // One source pixel per format and the bytes R, G, B, A it gives: no bit
  // replication, intensity into R, G and B, alpha 0 when the source has none.
  struct Case {
    int format;
    uint32_t pixel;
    uint8_t rgba[4];
  };
  // Codes move to the top of each byte with zeros below, so 5 full bits give 0xF8, not 0xFF.
  // RGB332 0xE9 is 111 010 01: red becomes 0xE0, green 010 becomes 0x40 and blue 01 becomes 0x40.
  const Case cases[] = {
      {PXA_FMT_ARGB8888, 0x80FF4020, {0xFF, 0x40, 0x20, 0x80}},
      {PXA_FMT_ARGB4444, 0xF0A5, {0x00, 0xA0, 0x50, 0xF0}},
      {PXA_FMT_RGB888, 0x123456, {0x12, 0x34, 0x56, 0x00}},
      {PXA_FMT_A8, 0x7F, {0x00, 0x00, 0x00, 0x7F}},
      {PXA_FMT_RGB332, 0xE9, {0xE0, 0x40, 0x40, 0x00}},
      {PXA_FMT_RGB565, 0xF81F, {0xF8, 0x00, 0xF8, 0x00}},
      {PXA_FMT_ARGB8332, 0xCCE9, {0xE0, 0x40, 0x40, 0xCC}},
      {PXA_FMT_ARGB1555, 0x83E0, {0x00, 0xF8, 0x00, 0x80}},
      {PXA_FMT_I8, 0x90, {0x90, 0x90, 0x90, 0x00}},
      {PXA_FMT_AI44, 0x3C, {0xC0, 0xC0, 0xC0, 0x30}},
      {PXA_FMT_AI88, 0x11EE, {0xEE, 0xEE, 0xEE, 0x11}},
  };
  for (const Case& c : cases) {
    PicturePtr p = PatternPicture(c.format, 2, 1, 1);
    ASSERT_NE(p, nullptr);
    const int size = static_cast<int>(p->header.bytesPerPixel);
    // The pixel goes in column 1, not 0, so a wrong step between pixels would show as well.
    _imStorePacked(p->levels[0] + size, size, c.pixel);
    uint8_t out[8];
    ASSERT_EQ(pxaPicture2Buffer(p.get(), 0, out, 4, 0, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), 1);
    EXPECT_EQ(std::vector<uint8_t>(out + 4, out + 8), std::vector<uint8_t>(c.rgba, c.rgba + 4)) << c.format;
  }
}

TEST(PxaPixels, FixedLoopsGiveTheGeneralBytes) {
  struct Layout {
    int size;
    uint32_t r, g, b, a;
  };
  // Target layouts with and without alpha, in 1 to 4 bytes. Where red, green and blue share a
  // mask, as in the last two rows, the target is in effect an intensity format.
  const Layout layouts[] = {
      {4, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
      {4, 0xFF0000, 0xFF00, 0xFF, 0},
      {4, 0xFF000000, 0xFF0000, 0xFF00, 0},
      {4, 0xFF000000, 0xFF0000, 0xFF00, 0xFF},
      {2, 0x0F00, 0x00F0, 0x000F, 0xF000},
      {2, 0xF800, 0x07E0, 0x001F, 0},
      {2, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {3, 0xFF0000, 0xFF00, 0xFF, 0},
      {1, 0xE0, 0x1C, 0x03, 0},
      {1, 0, 0, 0, 0xFF},
      {1, 0xFF, 0xFF, 0xFF, 0},
      {2, 0x00FF, 0x00FF, 0x00FF, 0xFF00},
  };
  std::vector<pxaHEADER> sources;
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    pxaHEADER h{};
    pxaHeaderApplyFormat(&h, id);
    sources.push_back(h);
  }
  pxaHEADER ia{};  // intensity high, alpha low
  _pxaHeaderApplyFormat(&ia, 0x00FF, 0, 0, 0, 0xFF00);
  sources.push_back(ia);
  for (const pxaHEADER& src : sources) {
    pxaHEADER h = src;
    h.width = 6;  // not a power of two: rows are found from their start
    h.height = 5;
    h.mipCount = 2;
    PicturePtr p(pxaCreateImage(&h));
    ASSERT_NE(p, nullptr);
    // The pattern picture serves as a store of bytes: at 4 bytes a pixel it holds enough for every
    // source format tried.
    PicturePtr pattern = PatternPicture(PXA_FMT_ARGB8888, 6, 5, 2, 7);
    std::memcpy(p->levels[0], pattern->levels[0], 30 * h.bytesPerPixel);
    // 30 >> 2 = 7 pixels lie in level 1, one more than the 3 x 2 that its sides show.
    std::memcpy(p->levels[1], pattern->levels[1], 7 * h.bytesPerPixel);
    for (const Layout& l : layouts)
      for (int level = 0; level < 2; ++level) {
        const int padding = 3;
        // Both buffers start as 0xAA and are compared whole, so a write into the row padding or
        // behind the last row by just one of the two conversions counts as a difference. They are
        // sized for level 0 and also serve the smaller level 1.
        std::vector<uint8_t> fast(6 * 5 * (l.size + padding), 0xAA), slow = fast;
        ASSERT_EQ(pxaPicture2Buffer(p.get(), level, fast.data(), l.size, padding, l.r, l.g, l.b, l.a), 1);
        // The general rule is the reference; pxaPicture2Buffer may take a fixed loop for the same
        // masks and has to match it byte for byte.
        ASSERT_EQ(_pxaPicture2BufferGeneral(p.get(), level, slow.data(), l.size, padding, l.r, l.g, l.b, l.a), 1);
        EXPECT_EQ(fast, slow) << "source " << pxaHeaderCheckFormat(&h) << " size " << l.size << " masks "
                              << std::hex << l.r << " " << l.g << " " << l.b << " " << l.a << " level " << level;
      }
  }
}

TEST(PxaPixels, GetAndSet) {
  PicturePtr p = PatternPicture(PXA_FMT_ARGB4444, 4, 4, 2);
  _imStorePacked(p->levels[0], 2, 0xF0F0);  // A and G set
  imPIXEL px{9, 9, 9, 9, 0x55};
  pxaGetImPixel(p.get(), 0, 0, 0, &px);
  EXPECT_EQ(px.a, 1.0f);
  EXPECT_EQ(px.r, 0.0f);
  EXPECT_EQ(px.g, 1.0f);
  EXPECT_EQ(px.b, 0.0f);
  EXPECT_EQ(px.state, 0x55);
  // Below 0 becomes 0, above 1 becomes 15, and 0.5 * 15 = 7.5 is cut to 7, so the digits are A F,
  // R 0, G F, B 7.
  const imPIXEL set{-0.5f, 2.0f, 0.5f, 1.0f, 0};
  pxaSetImPixel(p.get(), 1, 0, 0, &set);
  EXPECT_EQ(_imLoadPacked(p->levels[0] + 2, 2), 0xF0F7u);  // B: 0.5 x 15 = 7
  // Outside the level or the picture: nothing happens.
  pxaSetImPixel(p.get(), 2, 0, 1, &set);
  pxaSetImPixel(p.get(), 0, 0, 2, &set);
  pxaGetImPixel(nullptr, 0, 0, 0, &px);
  PicturePtr i8 = PatternPicture(PXA_FMT_I8, 2, 2, 1);
  i8->levels[0][0] = 0xFF;
  pxaGetImPixel(i8.get(), 0, 0, 0, &px);
  EXPECT_EQ(px.r, 1.0f);
  EXPECT_EQ(px.b, 1.0f);
  EXPECT_EQ(px.a, 0.0f);
}

TEST(PxaPixels, CropAndFill) {
  PicturePtr p = PatternPicture(PXA_FMT_RGB888, 8, 4, 2);
  PicturePtr c(pxaCropImage(p.get(), 2, 1, 3, 2));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->header.mipCount, 1u);
  // Row 1 of the source gives bytes from (8 + 2) * 3 = 30 on, row 2 from 54 on, 3 pixels of 3
  // bytes each.
  EXPECT_EQ(0, std::memcmp(c->levels[0], p->levels[0] + (1 * 8 + 2) * 3, 9));
  EXPECT_EQ(0, std::memcmp(c->levels[0] + 9, p->levels[0] + (2 * 8 + 2) * 3, 9));
  EXPECT_EQ(pxaCropImage(p.get(), 6, 0, 3, 1), nullptr);
  EXPECT_EQ(pxaCropImage(p.get(), 0, 3, 1, 2), nullptr);
  EXPECT_EQ(pxaCropImage(p.get(), 8, 0, 0, 0), nullptr);
  EXPECT_EQ(pxaCropImage(p.get(), 0, 0, -1, 1), nullptr);
  const imPIXEL red{1, 0, 0, 1, 0};
  pxaFillRect(p.get(), 1, -1, -1, 2, 5, &red);  // clipped to column 0 of the 4 x 2 level
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t v = _imLoadPacked(p->levels[1] + (y * 4 + x) * 3, 3);
      // Both directions are tested: column 0 must be red and no other column may be, which also
      // relies on the pattern holding no pure red there.
      EXPECT_EQ(v == 0xFF0000u, x == 0) << x << " " << y;
    }
  pxaFill(p.get(), 0, &red);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(_imLoadPacked(p->levels[0] + i * 3, 3), 0xFF0000u);
  EXPECT_EQ(pxaCopyChannel(p.get(), 'R', c.get(), 0, 0), 0);
  EXPECT_EQ(pxaGetMipmap(p.get(), 2), nullptr);
  EXPECT_EQ(pxaGetMipmap(p.get(), 1), p->levels[1]);
}

TEST(PxaPixels, MakePixelDWordQuantisesWithCarry) {
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB1555);
  const imPIXEL white{1, 1, 1, 1, 0};
  EXPECT_EQ(pxaHeaderMakePixelDWord(&h, &white), 0xFFFFu);
  pxaHeaderApplyFormat(&h, PXA_FMT_AI44);
  const imPIXEL grey{0.5f, 0, 0, 0.0f, 0};
  // 0.5 in 4 bits gives 8 here, whereas pxaSetImPixel stores 7 for a 4-bit channel.
  EXPECT_EQ(pxaHeaderMakePixelDWord(&h, &grey), 0x08u);  // intensity from R
}

// ---- Images --------------------------------------------------------------------

TEST_F(Files, PictureToImageAndBack) {
  // 8 x 4, 4 x 2 and 2 x 1: the sides stay even until the last level, so _copyToImage fills all
  // three.
  PicturePtr p = PatternPicture(PXA_FMT_ARGB8888, 8, 4, 3);
  ImagePtr im(pxaPXA2Image(p.get()));
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->mipCount, 2);
  EXPECT_EQ(im->mips[1]->width, 2);
  EXPECT_EQ(im->format.bitsPerPixel, 32u);
  // The picture's top row is the image's top (y = height - 1).
  imPIXEL top;
  pxaGetImPixel(p.get(), 3, 0, 0, &top);
  EXPECT_EQ(imPixelAt(im.get(), 3, 3)->r, top.r);
  // Without a header the format is found from the image's bit counts, and the 8-bit codes must
  // come through the floats unchanged.
  PicturePtr q(pxaImage2PXA(im.get(), nullptr));
  ExpectSamePicture(p.get(), q.get());
  EXPECT_EQ(pxaPXACopyToImage(p.get(), im.get()), 1);
  // A lowered count makes the image look one level short; it is put back before the image is
  // written and freed.
  im->mipCount = 1;
  EXPECT_EQ(pxaPXACopyToImage(p.get(), im.get()), 0);
  im->mipCount = 2;

  ASSERT_EQ(pxaWriteImage(im.get(), Path("i.pxa").c_str()), 1);
  pxaHEADER h;
  ImagePtr back(pxaLoadImage(Path("i.pxa").c_str(), &h));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(pxaHeaderCheckFormat(&h), PXA_FMT_ARGB8888);
  EXPECT_EQ(h.mipCount, 3u);
}

TEST_F(Files, WriteImageChoosesOrBuildsTheLayout) {
  ImagePtr im(imCreateImage(4, 4));
  // Same total and bits per channel as RGB565, so that known format is chosen.
  im->format = imFORMAT{0, 16, {5, 6, 5, 0}};
  ASSERT_EQ(pxaWriteImage(im.get(), Path("565.pxa").c_str()), 1);
  pxaHEADER h;
  ASSERT_EQ(pxaLoadHeader(Path("565.pxa").c_str(), &h), 1);
  EXPECT_EQ(pxaHeaderCheckFormat(&h), PXA_FMT_RGB565);
  // No row has R 4, A 4 in 8 bits: a layout of its own, R from bit 0.
  im->format = imFORMAT{0, 8, {4, 0, 0, 4}};
  ASSERT_EQ(pxaWriteImage(im.get(), Path("own.pxa").c_str()), 1);
  ASSERT_EQ(pxaLoadHeader(Path("own.pxa").c_str(), &h), 1);
  EXPECT_EQ(h.channelCount, 2u);
  EXPECT_EQ(h.letters[0], 'R');
  EXPECT_EQ(h.ranges[0], pxaRange(3, 0));
  EXPECT_EQ(h.ranges[1], pxaRange(7, 4));
  // A 9-bit channel, no channels at all, and 8 bits in a pixel said to have 12.
  const imFORMAT refused[] = {{0, 16, {9, 7, 0, 0}}, {0, 0, {}}, {0, 12, {8, 0, 0, 0}}};
  for (const imFORMAT& f : refused) {
    im->format = f;
    EXPECT_EQ(pxaWriteImage(im.get(), Path("no.pxa").c_str()), 0);
    EXPECT_EQ(vekErrorCode, PXA_ERR_WRITABLE);
  }
}

}  // namespace
