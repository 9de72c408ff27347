#include <fcntl.h>

#include <cstring>
#include <vector>

#include "core/dataio/tests/tio_fixture.h"
#include "core/r3dtypes.h"
#include "testing/chunkbytes.h"

using drovak::testing::ChunkBytes;

namespace {

using Chunks = TioTest;

std::vector<uint8_t> bytesOf(tioHANDLE* h) {
  const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
  return std::vector<uint8_t>(p, p + tiohGetFileSize(h));
}

tioHANDLE* reader(const std::vector<uint8_t>& bytes, uint32_t extra = 0) {
  return tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY | extra);
}

TEST_F(Chunks, HeaderBytesAreExact) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  tiohbWriteByte(w, 0xEE);  // start at 1
  EXPECT_EQ(tiohbChWriteWord(w, 0x123, 0xA1B2), 1);
  EXPECT_EQ(bytesOf(w), (std::vector<uint8_t>{0xEE, 0x23, 0x21, 9, 0, 0, 0, 0xB2, 0xA1}));
  tiohTermHandle(w);

  // Nested chunk: 100 payload bytes, plain and extra-field ids.
  struct Case {
    uint16_t id;
    uint32_t header;
  };
  for (Case c : {Case{0x0013, 6}, Case{0x0413, 10}, Case{0x9013, 10}}) {
    EXPECT_EQ(tiohbHeaderSize(c.id), c.header) << c.id;
    w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
    tiohbWriteWord(w, 0);  // start at 2
    tiohbCHUNK chunk;
    EXPECT_EQ(tiohbWriteChunk(w, &chunk, c.id, 77), 1);
    uint8_t payload[100] = {};
    tiohbWrite(w, payload, 1, 100);
    EXPECT_EQ(tiohbUpdateChunk(w, &chunk), 1);
    EXPECT_EQ(chunk.end, 2 + c.header + 100);
    EXPECT_EQ(tiohbTell(w), static_cast<int32_t>(chunk.end));
    std::vector<uint8_t> b = bytesOf(w);
    EXPECT_EQ(b[2] | b[3] << 8, c.id);
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, static_cast<int>(2 + c.header + 100));
    tiohTermHandle(w);
    tioHANDLE* r = reader(b);
    tiohbSeek(r, 2, 0);
    tiohbCHUNK read;
    EXPECT_EQ(tiohbReadChunk(r, &read), c.header == 10 ? 77u : (c.id & 0xF000u));
    EXPECT_EQ(read.id, c.id);
    EXPECT_EQ(tiohbTell(r), static_cast<int32_t>(2 + c.header));
    tiohTermHandle(r);
  }

  // A volume with id 0 is its payload alone.
  w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  BBOX box = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(tiohbChWriteBBox(w, 0, &box), 1);
  EXPECT_EQ(tiohGetFileSize(w), 24);
  tiohTermHandle(w);

  // A known size with an extra-field id writes the full header.
  w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  EXPECT_EQ(tiohbWriteChunk_S(w, 0x1431, 3), 1);
  EXPECT_EQ(bytesOf(w), (std::vector<uint8_t>{0x31, 0x14, 13, 0, 0, 0, 3, 0, 0, 0}));
  tiohTermHandle(w);

  // A big-endian handle writes every field high byte first.
  w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | TIO_BIGENDIAN);
  tiohbChWriteDWord(w, 0x123, 0x01020304);
  EXPECT_EQ(bytesOf(w), (std::vector<uint8_t>{0x31, 0x23, 0, 0, 0, 10, 1, 2, 3, 4}));
  tiohTermHandle(w);
}

TEST_F(Chunks, TypedChunksRoundTripInBothOrders) {
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | order);
    const float point[3] = {1, -2, 3.5f};
    const int32_t ipoint[3] = {-1, 70000, 3};
    BBOX box = {-1, -2, -3, 4, 5, 6};
    BPRIZM prism{};
    prism.ymin = -1;
    prism.ymax = 2;
    for (int i = 0; i < 4; ++i) prism.c[i] = {static_cast<float>(i), static_cast<float>(-i)};
    BSPHERE sphere = {{1, 2, 3}, 4};
    BCYL cyl = {{5, 6, 7}, 8, 9};
    tioVAR* var = tioCreateVar(TIO_T_STRING);
    vekStrCopy(var->name, sizeof(var->name), "Greeting");
    var->flags = 0x10;
    tioFillVar(var, "hello");
    tiohbCHUNK root;
    tiohbWriteChunk(w, &root, 0x0100, 0);
    EXPECT_EQ(tiohbChWriteWord(w, 0x001, 0xFFFE), 1);
    EXPECT_EQ(tiohbChWriteDWord(w, 0x002, 0xDEADBEEF), 1);
    EXPECT_EQ(tiohbChWriteString(w, 0x003, "name of a thing"), 1);
    EXPECT_EQ(tiohbChWriteFloat(w, 0x004, 0.1f), 1);
    EXPECT_EQ(tiohbChWritePoint(w, 0x005, point), 1);
    EXPECT_EQ(tiohbChWriteIPoint(w, 0x006, ipoint), 1);
    EXPECT_EQ(tiohbChWriteBBox(w, 0x007, &box), 1);
    EXPECT_EQ(tiohbChWriteBPrizm(w, 0x008, &prism), 1);
    EXPECT_EQ(tiohbChWriteBSphere(w, 0x009, &sphere), 1);
    EXPECT_EQ(tiohbChWriteBCyl(w, 0x00A, &cyl), 1);
    EXPECT_EQ(tiohbChWriteVar(w, 0x00B, var), 1);
    EXPECT_EQ(tiohbChWriteVar(w, 0x40C, var), 1);  // with the extra field
    EXPECT_EQ(tiohbChWriteBBox(w, 0, &box), 1);    // payload only
    tiohbUpdateChunk(w, &root);
    std::vector<uint8_t> bytes = bytesOf(w);
    tiohTermHandle(w);

    tioHANDLE* r = reader(bytes, order);
    tiohbCHUNK c;
    tiohbReadChunk(r, &c);
    EXPECT_EQ(c.end, bytes.size());
    EXPECT_EQ(tiohbChReadWord(r, 0x001), 0xFFFE);
    EXPECT_EQ(tiohbChReadDWord(r, 0x3002), 0xDEADBEEFu);  // the full id works too
    char text[64];
    EXPECT_EQ(tiohbChReadString(r, 0x003, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "name of a thing");
    EXPECT_EQ(tiohbChReadFloat(r, 0x004), 0.1f);
    float p[3];
    int32_t ip[3];
    EXPECT_EQ(tiohbChReadPoint(r, 0x005, p), 1);
    EXPECT_EQ(0, std::memcmp(p, point, sizeof(p)));
    EXPECT_EQ(tiohbChReadIPoint(r, 0x006, ip), 1);
    EXPECT_EQ(0, std::memcmp(ip, ipoint, sizeof(ip)));
    BBOX box2;
    BPRIZM prism2{};
    BSPHERE sphere2;
    BCYL cyl2;
    EXPECT_EQ(tiohbChReadBBox(r, 0x007, &box2), 1);
    EXPECT_EQ(0, std::memcmp(&box2, &box, sizeof(box)));
    EXPECT_EQ(tiohbChReadBPrizm(r, 0x008, &prism2), 1);
    EXPECT_EQ(prism2.count, 4);
    EXPECT_EQ(prism2.ymax, 2.0f);
    EXPECT_EQ(prism2.c[3].x, 3.0f);
    EXPECT_EQ(prism2.c[3].y, -3.0f);
    EXPECT_EQ(tiohbChReadBSPhere(r, 0x009, &sphere2), 1);
    EXPECT_EQ(0, std::memcmp(&sphere2, &sphere, sizeof(sphere)));
    EXPECT_EQ(tiohbChReadBCyl(r, 0x00A, &cyl2), 1);
    EXPECT_EQ(0, std::memcmp(&cyl2, &cyl, sizeof(cyl)));
    for (uint32_t id : {0x00Bu, 0x40Cu}) {
      tioVAR* back = tiohbChReadVar(r, id);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->type, TIO_T_STRING);
      EXPECT_EQ(back->flags, 0x10u);
      EXPECT_STREQ(back->name, "Greeting");
      EXPECT_STREQ(back->value.s, "hello");
      tioDestroyVar(back);
    }
    EXPECT_EQ(tiohbChReadBBox(r, 0, &box2), 1);
    EXPECT_EQ(0, std::memcmp(&box2, &box, sizeof(box)));
    EXPECT_EQ(tiohbTell(r), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(tiohGetErrorState(r), 0);
    tiohTermHandle(r);
    tioDestroyVar(var);
  }
}

TEST_F(Chunks, WrongTypeIsReportedAndLeavesTheStreamAfterTheHeader) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  tiohbChWriteFloat(w, 0x012, 1.0f);
  tiohbChWriteString(w, 0x013, "abcdefgh");
  std::vector<uint8_t> bytes = bytesOf(w);
  tiohTermHandle(w);
  tioHANDLE* r = reader(bytes);
  reports().clear();
  EXPECT_EQ(tiohbChReadDWord(r, 0x012), 0u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0], "Error DWORD chunk 5012; expected 0012");
  EXPECT_EQ(tiohbTell(r), 6);
  EXPECT_EQ(tiohGetErrorState(r), 0);
  tiohbSeek(r, 10, 0);
  // A buffer smaller than the string: cut and terminated inside it.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(tiohbChReadString(r, 0x013, small, sizeof(small)), 1);
  EXPECT_STREQ(small, "abc");
  tiohTermHandle(r);
}

TEST_F(Chunks, PeekedBytesAreSkippedOnlyWhereTheStreamHoldsThem) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  tioHANDLE* r = reader(bytes);
  EXPECT_EQ(tiohbPeekChunks(r, 7, 1), nullptr);
  const unsigned char* p = tiohbPeekChunks(r, 6, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[5], 6);
  tiohbSkipPeeked(r, 4);
  EXPECT_EQ(tiohbTell(r), 4);
  tiohbSkipPeeked(r, 3);  // more than is left: ignored
  tiohbSkipPeeked(r, -2);
  EXPECT_EQ(tiohbTell(r), 4);
  tiohTermHandle(r);
}

// Only a memory stream opened for reading alone lends its whole bytes, which
// stay where they are for the handle's life; files (read ahead in pieces) and
// streams that can be written do not.
TEST_F(Chunks, HeldBytesAreThoseOfReadOnlyMemoryStreams) {
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  tioHANDLE* r = reader(bytes);
  tiohbSkipPeeked(r, 2);
  int32_t size = 0;
  const unsigned char* held = tiohbHeldBytes(r, &size);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(held, held + size), bytes);
  EXPECT_EQ(tiohbPeekChunks(r, 1, 1), held + 2);
  tiohTermHandle(r);
  std::vector<uint8_t> data = bytes;
  for (uint32_t mode :
       {TIO_READ | TIO_BINARY | TIO_UPDATE, TIO_WRITE | TIO_BINARY, TIO_READ | TIO_BINARY | TIO_BIGENDIAN}) {
    tioHANDLE* h = tioInitMemory(data.data(), static_cast<int32_t>(data.size()), mode);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(tiohbHeldBytes(h, &size), nullptr) << std::hex << mode;
    tiohTermHandle(h);
  }
  const std::string path = drovak::testing::scratchPath("held.bin");
  tioHANDLE* w = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  tiohbWriteDWord(w, 7);
  tiohTermHandle(w);
  tioHANDLE* f = tioInitFile(path.c_str(), TIO_READ | TIO_BINARY);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(tiohbHeldBytes(f, &size), nullptr);
  tiohTermHandle(f);
}

// A chunk entered in place is the one the reader is inside, as after
// tiohbReadChunk: a header read in it is checked against its end. A header
// that does not fit is left alone, without a report.
TEST_F(Chunks, PeekedChunkIsEnteredOnlyWhereItFits) {
  ChunkBytes b;
  const size_t outer = b.open(0x0100);
  const size_t inner = b.open(0x0401, 7);
  const size_t child = b.open(0x3001);
  b.u32(5).close(child);
  b.close(inner).u16(0).close(outer);
  const uint32_t outerEnd = static_cast<uint32_t>(b.size());
  b.u32(0);  // the stream goes on after the outer chunk
  const uint32_t innerEnd = static_cast<uint32_t>(child + 10);
  // The outer chunk read, then the inner one entered in place.
  auto enter = [&](const ChunkBytes& bytes, tiohbCHUNK* c, int* entered) {
    tioHANDLE* r = reader(bytes.bytes());
    tiohbCHUNK o;
    tiohbReadChunk(r, &o);
    *entered = tiohbEnterPeeked(r, c);
    EXPECT_EQ(tiohbTell(r), static_cast<int32_t>(*entered ? inner + 10 : inner));
    EXPECT_EQ(tiohGetErrorState(r), 0);
    return r;
  };
  tiohbCHUNK c{};
  int entered = 0;
  tioHANDLE* r = enter(b, &c, &entered);
  ASSERT_EQ(entered, 1);
  EXPECT_EQ(c.id, 0x0401);
  EXPECT_EQ(c.end, innerEnd);
  EXPECT_EQ(c.extra, 7u);
  tiohbReadChunk(r, &c);
  EXPECT_EQ(c.id, 0x3001);
  EXPECT_EQ(tiohGetErrorState(r), 0);
  tiohTermHandle(r);
  // The child's end passes the entered chunk's, not the outer's: damaged.
  ChunkBytes longChild = b;
  longChild.patch32(child + 2, innerEnd + 1);
  r = enter(longChild, &c, &entered);
  ASSERT_EQ(entered, 1);
  tiohbReadChunk(r, &c);
  EXPECT_NE(tiohGetErrorState(r), 0);
  tiohTermHandle(r);
  // Left alone: an end inside its header, past the outer chunk, past the stream.
  for (uint32_t end : {static_cast<uint32_t>(inner + 9), outerEnd + 2, static_cast<uint32_t>(b.size() + 1)}) {
    ChunkBytes bad = b;
    bad.patch32(inner + 2, end);
    r = enter(bad, &c, &entered);
    EXPECT_EQ(entered, 0) << end;
    tiohTermHandle(r);
  }
  // Big-endian streams lend no bytes.
  r = reader(b.bytes(), TIO_BIGENDIAN);
  EXPECT_EQ(tiohbEnterPeeked(r, &c), 0);
  EXPECT_EQ(tiohbTell(r), 0);
  tiohTermHandle(r);
}

// Damaged trees: each is refused with the error state, never read past.
TEST_F(Chunks, DamagedTreesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool typed = false;  // read as a DWORD chunk
  };
  std::vector<Case> cases;
  {
    ChunkBytes b;  // end before the header's end
    size_t s = b.open(0x0100);
    b.u32(1).close(s).patch32(s + 2, 3);
    cases.push_back({"end before start", b.bytes()});
  }
  {
    ChunkBytes b;  // child ends past its parent
    size_t p = b.open(0x0100);
    size_t c = b.open(0x3001);
    b.u32(5).close(c);
    b.close(p).patch32(c + 2, static_cast<uint32_t>(b.size()) + 2).u16(0);
    cases.push_back({"past the parent", b.bytes()});
  }
  {
    ChunkBytes b;  // root ends past the file
    size_t p = b.open(0x0100);
    b.u32(5).close(p).patch32(p + 2, 1000);
    cases.push_back({"past the file", b.bytes()});
  }
  {
    // A good tree from the writer, cut three bytes short.
    tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
    tiohbCHUNK root;
    tiohbWriteChunk(w, &root, 0x0100, 0);
    tiohbChWriteString(w, 0x003, "payload");
    tiohbChWriteDWord(w, 0x002, 9);
    tiohbUpdateChunk(w, &root);
    std::vector<uint8_t> cut = bytesOf(w);
    cut.resize(cut.size() - 3);
    tiohTermHandle(w);
    cases.push_back({"truncated file", cut});
  }
  {
    ChunkBytes b;  // header cut short
    b.u16(0x0100).u16(0);
    cases.push_back({"truncated header", b.bytes()});
  }
  {
    ChunkBytes b;  // a dword chunk with room for two bytes
    size_t c = b.open(0x3001);
    b.u16(5).close(c);
    cases.push_back({"payload too small", b.bytes(), true});
  }
  for (const Case& c : cases) {
    tioHANDLE* r = reader(c.bytes);
    // A generic walk: read a header, descend into containers, skip leaves.
    int steps = 0;
    while (!tiohGetErrorState(r) && tiohbTell(r) < static_cast<int32_t>(c.bytes.size()) && steps < 100) {
      tiohbCHUNK ch;
      if (c.typed) {
        tiohbChReadDWord(r, 0x001);
      } else {
        tiohbReadChunk(r, &ch);
        if (!tiohGetErrorState(r) && ch.id != 0x0100) tiohbSeek(r, static_cast<int32_t>(ch.end), 0);
      }
      ++steps;
    }
    EXPECT_EQ(tiohGetErrorState(r), 1) << c.what;
    EXPECT_LT(steps, 100) << c.what;
    // Once in the error state the reader does nothing.
    tiohbCHUNK after;
    EXPECT_EQ(tiohbReadChunk(r, &after), 0u) << c.what;
    EXPECT_EQ(tiohbFindRestart(r, 0x0100, 0, &after), 0) << c.what;
    tiohTermHandle(r);
  }
}

TEST_F(Chunks, NestingIsBounded) {
  ChunkBytes b;
  std::vector<size_t> open;
  for (int i = 0; i < TIOHB_DEPTH_MAX + 1; ++i) open.push_back(b.open(0x0100));
  b.u8(0);
  for (auto it = open.rbegin(); it != open.rend(); ++it) b.close(*it);
  tioHANDLE* r = reader(b.bytes());
  int depth = 0;
  tiohbCHUNK c;
  for (int i = 0; i < TIOHB_DEPTH_MAX + 1; ++i) {
    tiohbReadChunk(r, &c);
    if (tiohGetErrorState(r)) break;
    ++depth;
  }
  EXPECT_EQ(depth, TIOHB_DEPTH_MAX);
  EXPECT_EQ(tiohGetErrorState(r), 1);
  tiohTermHandle(r);
}

TEST_F(Chunks, FindRestartResynchronises) {
  ChunkBytes b;
  b.u8(0x34).u8(0x12);           // a false id at 0...
  b.u32(3);                      // ...whose end is too small
  b.u8(0xAA).u8(0x34).u8(0x12);  // another false id at 7, end past the file
  b.u32(5000);
  size_t real = b.open(0x1234);  // the real chunk at 14
  b.u32(0x55).close(real);
  tioHANDLE* r = reader(b.bytes());
  tiohbCHUNK c{};
  EXPECT_EQ(tiohbFindRestart(r, 0x1234, 0, &c), 1);
  EXPECT_EQ(c.id, 0x1234);
  EXPECT_EQ(c.end, b.size());
  EXPECT_EQ(c.extra, 0x1234u);
  EXPECT_EQ(tiohbTell(r), static_cast<int32_t>(real + 6));
  EXPECT_EQ(tiohbReadDWord(r), 0x55u);
  tiohbSeek(r, 0, 0);
  EXPECT_EQ(tiohbFindRestart(r, 0x7777, 0, nullptr), 0);
  EXPECT_EQ(tiohGetErrorState(r), 0);
  tiohTermHandle(r);
}

TEST_F(Chunks, TheFileBackEndReadsTheSameTree) {
  std::string path = drovak::testing::scratchPath("tree.bin");
  tioHANDLE* w = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  ASSERT_NE(w, nullptr);
  tiohbCHUNK root, child;
  tiohbWriteChunk(w, &root, 0x0100, 0);
  tiohbWriteChunk(w, &child, 0x0101, 0);
  tiohbChWriteDWord(w, 0x002, 7);
  tiohbUpdateChunk(w, &child);
  tiohbChWriteString(w, 0x003, "after");
  tiohbUpdateChunk(w, &root);
  ASSERT_EQ(tiohTermHandle(w), 1);
  tioHANDLE* r = tioInitFile(path.c_str(), TIO_READ | TIO_BINARY);
  ASSERT_NE(r, nullptr);
  tiohbCHUNK c;
  tiohbReadChunk(r, &c);
  tiohbReadChunk(r, &c);
  EXPECT_EQ(c.id, 0x0101);
  EXPECT_EQ(tiohbChReadDWord(r, 0x002), 7u);
  char text[16];
  EXPECT_EQ(tiohbChReadString(r, 0x003, text, sizeof(text)), 1);
  EXPECT_STREQ(text, "after");
  EXPECT_EQ(tiohGetErrorState(r), 0);
  tiohTermHandle(r);
}

// A tree built in memory and written out once is the file a writer to the
// file makes, in both byte orders: the ends patched over headers already
// written (one of them before a block larger than the stdio buffer) land
// alike.
TEST_F(Chunks, MemoryAndFileWritersMakeTheSameTree) {
  constexpr int32_t kBlock = 100000;
  std::vector<uint8_t> block(kBlock);
  for (int32_t i = 0; i < kBlock; ++i) block[i] = static_cast<uint8_t>(i * 7);
  auto write = [&](tioHANDLE* w) {
    tiohbCHUNK root, item, stamp;
    tiohbWriteChunk(w, &root, 0x5020, 0);
    tiohbWriteFloat(w, 1.0f);
    for (uint32_t i = 0; i < 3; ++i) {
      tiohbWriteChunk(w, &item, 0x3230, 0);
      tiohbWriteDWord(w, i);
      tiohbChWriteString(w, 0x4021, i == 1 ? "" : "name");
      tiohbWriteChunk(w, &stamp, 0x2477, 4);
      for (uint16_t k = 0; k < 4; ++k) tiohbWriteWord(w, static_cast<uint16_t>(i * 4 + k));
      tiohbUpdateChunk(w, &stamp);
      if (i == 2) tiohbWrite(w, block.data(), 1, kBlock);
      tiohbUpdateChunk(w, &item);
    }
    return tiohbUpdateChunk(w, &root);
  };
  // Root, version; three items of index, name and stamp; the block in the last.
  const uint32_t size = 6 + 4 + 3 * (6 + 4 + 10 + 8) + 2 * (6 + 5) + (6 + 1) + kBlock;
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    SCOPED_TRACE(order);
    const std::string path = drovak::testing::scratchPath("same-tree.bin");
    tioHANDLE* f = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY | order);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(write(f), 1);
    ASSERT_EQ(tiohTermHandle(f), 1);
    tioHANDLE* m = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | order);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(write(m), 1);
    const std::vector<uint8_t> memory = bytesOf(m);
    tiohTermHandle(m);
    ASSERT_EQ(memory.size(), size);
    EXPECT_EQ(drovak::testing::readBytes(path), memory);
    const uint32_t end = order ? uint32_t(memory[2]) << 24 | memory[3] << 16 | memory[4] << 8 | memory[5]
                               : memory[2] | memory[3] << 8 | memory[4] << 16 | uint32_t(memory[5]) << 24;
    EXPECT_EQ(end, size);
  }
}

// A file of nothing but headers, longer than a descriptor reads ahead at a
// time: some header is cut by the end of the bytes read ahead, the others
// are decoded from them, and every one comes back the same in both orders.
TEST_F(Chunks, TheDescriptorBackEndReadsHeadersAcrossItsReadAhead) {
  constexpr int kHeaders = 60000;                                              // about 400 KiB
  auto idOf = [](int i) -> uint32_t { return i % 3 == 2 ? 0x0601 : 0x0201; };  // every third has an extra dword
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    std::string path = drovak::testing::scratchPath("headers.bin");
    tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY | order);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < kHeaders; ++i) {
      tiohbCHUNK c;
      ASSERT_EQ(tiohbWriteChunk(w, &c, idOf(i), static_cast<uint32_t>(i)), 1);
      ASSERT_EQ(tiohbUpdateChunk(w, &c), 1);
    }
    ASSERT_EQ(tiohMemFlushFile(w, path.c_str(), 0), 1);
    tiohTermHandle(w);
    tioHANDLE* r = tioInitHandle(open(path.c_str(), O_RDONLY), TIO_READ | TIO_BINARY | order);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < kHeaders; ++i) {
      const int32_t start = tiohbTell(r);
      tiohbCHUNK c;
      const uint32_t extra = tiohbReadChunk(r, &c);
      ASSERT_EQ(c.id, idOf(i)) << "header " << i;
      ASSERT_EQ(c.end, static_cast<uint32_t>(start) + (i % 3 == 2 ? 10u : 6u)) << "header " << i;
      ASSERT_EQ(extra, i % 3 == 2 ? static_cast<uint32_t>(i) : 0u) << "header " << i;
      ASSERT_EQ(tiohbTell(r), static_cast<int32_t>(c.end));
    }
    EXPECT_EQ(tiohGetErrorState(r), 0);
    EXPECT_EQ(tiohbEof(r), 1);
    tiohTermHandle(r);
  }
}

}  // namespace
