#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/tests/tio_fixture.h"
#include "core/dataio/tfs.h"
#include "platform/win/winpath.h"
#include "testing/chunkbytes.h"

using drovak::testing::readBytes;
using drovak::testing::scratchPath;
using drovak::testing::writeBytes;

namespace {

enum class Back { File, Fd, Memory };

struct StreamCase {
  Back back;
  bool bigEndian;
};

std::string caseName(const ::testing::TestParamInfo<StreamCase>& info) {
  const char* b = info.param.back == Back::File ? "File" : info.param.back == Back::Fd ? "Fd" : "Memory";
  return std::string(b) + (info.param.bigEndian ? "BigEndian" : "LittleEndian");
}

class StreamRoundTrip : public TioTest, public ::testing::WithParamInterface<StreamCase> {
 protected:
  std::string path_;
  std::vector<uint8_t> memory_;

  uint32_t order() const { return GetParam().bigEndian ? TIO_BIGENDIAN : 0; }

  tioHANDLE* openWrite() {
    uint32_t mode = TIO_WRITE | TIO_BINARY | order();
    path_ = scratchPath(std::string("roundtrip_") + caseName({GetParam(), 0}) + ".bin");
    switch (GetParam().back) {
      case Back::File: return tioInitFile(path_.c_str(), mode);
      case Back::Fd: return tioInitHandle(open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), mode);
      case Back::Memory: return tioInitMemory(nullptr, 0, mode);
    }
    return nullptr;
  }

  // Closes the writer and returns the bytes it produced.
  std::vector<uint8_t> finish(tioHANDLE* h) {
    if (GetParam().back == Back::Memory) {
      const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
      memory_.assign(p, p + tiohGetFileSize(h));
      EXPECT_EQ(tiohTermHandle(h), 1);
      return memory_;
    }
    EXPECT_EQ(tiohTermHandle(h), 1);
    return readBytes(path_);
  }

  tioHANDLE* openRead() {
    uint32_t mode = TIO_READ | TIO_BINARY | order();
    switch (GetParam().back) {
      case Back::File: return tioInitFile(path_.c_str(), mode);
      case Back::Fd: return tioInitHandle(open(path_.c_str(), O_RDONLY), mode | TIO_POSITION);
      case Back::Memory: return tioInitMemory(memory_.data(), static_cast<int32_t>(memory_.size()), mode);
    }
    return nullptr;
  }
};

const float kP2[2] = {1.5f, -2.25f};
const float kP3[3] = {3.0f, -4.5f, 1e-3f};
const int16_t kWords[3] = {1, -2, 0x1234};
const int32_t kDwords[2] = {-7, 0x0A0B0C0D};
const uint8_t kBytes[3] = {0xFF, 0x00, 0x7F};

TEST_P(StreamRoundTrip, EveryPrimitiveComesBack) {
  tioHANDLE* w = openWrite();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(tiohbWriteByte(w, 0xFF), 1);
  EXPECT_EQ(tiohbWriteWord(w, 0xBEEF), 2);
  EXPECT_EQ(tiohbWriteDWord(w, 0x11223344), 4);
  EXPECT_EQ(tiohbWriteWordHF(w, 0xBEEF), 2);
  EXPECT_EQ(tiohbWriteDWordHFHF(w, 0x11223344), 4);
  EXPECT_EQ(tiohbWriteString(w, "chunk"), 6);
  EXPECT_EQ(tiohbWritePoint2D(w, kP2), 8);
  EXPECT_EQ(tiohbWritePoint3D(w, kP3), 12);
  EXPECT_EQ(tiohbWritePoint3DZY(w, kP3), 12);
  EXPECT_EQ(tiohbWriteFloat(w, -0.375f), 4);
  EXPECT_EQ(tiohbWriteFloat3210(w, 6.5f), 4);
  EXPECT_EQ(tiohbWrite(w, kBytes, 1, 3), 3);
  EXPECT_EQ(tiohbWrite(w, kWords, 2, 3), 3);
  EXPECT_EQ(tiohbWrite(w, kDwords, 4, 2), 2);
  EXPECT_EQ(tiohbPrintString(w, "n=%d", 42), 5);
  EXPECT_EQ(tiohbTell(w), 1 + 2 + 4 + 2 + 4 + 6 + 8 + 12 + 12 + 4 + 4 + 3 + 6 + 8 + 5);
  EXPECT_EQ(tiohGetErrorState(w), 0);
  // Swapped block writes leave the caller's elements alone.
  EXPECT_EQ(kWords[2], 0x1234);

  std::vector<uint8_t> bytes = finish(w);
  ASSERT_EQ(bytes.size(), 81u);
  // The dword in the handle's order, then the HF word and dword in the other.
  const std::vector<uint8_t> le = {0x44, 0x33, 0x22, 0x11}, be = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 7), GetParam().bigEndian ? be : le);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 9, bytes.begin() + 13), GetParam().bigEndian ? le : be);

  tioHANDLE* r = openRead();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tiohbReadByte(r), 255);
  EXPECT_EQ(tiohbReadWord(r), 0xBEEF);
  EXPECT_EQ(tiohbReadDWord(r), 0x11223344u);
  EXPECT_EQ(tiohbReadWordHF(r), 0xBEEF);
  EXPECT_EQ(tiohbReadDWordHFHF(r), 0x11223344u);
  char text[16];
  EXPECT_EQ(tiohbReadString(r, text, sizeof(text)), 6);
  EXPECT_STREQ(text, "chunk");
  float p2[2], p3[3], zy[3];
  EXPECT_EQ(tiohbReadPoint2D(r, p2), 8);
  EXPECT_EQ(tiohbReadPoint3D(r, p3), 12);
  EXPECT_EQ(tiohbReadPoint3DZY(r, zy), 12);
  EXPECT_EQ(0, std::memcmp(p2, kP2, sizeof(p2)));
  EXPECT_EQ(0, std::memcmp(p3, kP3, sizeof(p3)));
  EXPECT_EQ(0, std::memcmp(zy, kP3, sizeof(zy)));
  EXPECT_EQ(tiohbReadFloat(r), -0.375f);
  EXPECT_EQ(tiohbReadFloat3210(r), 6.5f);
  uint8_t b[3];
  int16_t w16[3];
  int32_t w32[2];
  EXPECT_EQ(tiohbRead(r, b, 1, 3), 3);
  EXPECT_EQ(tiohbRead(r, w16, 2, 3), 3);
  EXPECT_EQ(tiohbRead(r, w32, 4, 2), 2);
  EXPECT_EQ(0, std::memcmp(b, kBytes, 3));
  EXPECT_EQ(0, std::memcmp(w16, kWords, sizeof(w16)));
  EXPECT_EQ(0, std::memcmp(w32, kDwords, sizeof(w32)));
  EXPECT_EQ(tiohbReadString(r, text, sizeof(text)), 5);
  EXPECT_STREQ(text, "n=42");
  EXPECT_EQ(tiohbTell(r), 81);
  EXPECT_NE(tiohbEof(r), 0);
  EXPECT_EQ(tiohGetErrorState(r), 0);
  // Seeking back re-reads; the end is 81 bytes away.
  EXPECT_EQ(tiohbSeek(r, 3, 0), 3);
  EXPECT_EQ(tiohbReadDWord(r), 0x11223344u);
  EXPECT_EQ(tiohbSeek(r, -4, 1), 3);
  EXPECT_EQ(tiohbReadByte(r), GetParam().bigEndian ? 0x11 : 0x44);
  EXPECT_EQ(tiohbSeek(r, 0, 2), 81);
  EXPECT_EQ(tiohbSeek(r, 0, 7), -1);
  EXPECT_EQ(tiohTermHandle(r), 1);
}

TEST_P(StreamRoundTrip, ShortReadsSetTheErrorState) {
  tioHANDLE* w = openWrite();
  ASSERT_NE(w, nullptr);
  tiohbWriteWord(w, 0x0102);
  tiohbWriteByte(w, 3);
  finish(w);
  // A dword needs 4 bytes; 3 remain.
  tioHANDLE* r = openRead();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tiohbReadDWord(r), 0xFFFFFFFFu);
  EXPECT_EQ(tiohGetErrorState(r), 1);
  tiohSetErrorState(r, 0);
  // Every back end stays where the value began, also those that learn of the end by reading.
  EXPECT_EQ(tiohbTell(r), 0);
  EXPECT_EQ(tiohbSeek(r, 2, 0), 2);
  EXPECT_EQ(tiohbReadWord(r), 0xFFFF);
  EXPECT_EQ(tiohbTell(r), 2);
  EXPECT_EQ(tiohbReadByte(r), 3);
  tiohSetErrorState(r, 0);
  // A float cut off by the end consumes what is left, in every back end.
  EXPECT_EQ(tiohbSeek(r, 1, 0), 1);
  EXPECT_EQ(tiohbReadFloat(r), 0.0f);
  EXPECT_EQ(tiohGetErrorState(r), 1);
  EXPECT_EQ(tiohbTell(r), 3);
  tiohSetErrorState(r, 0);
  // A block asks for more than the file holds: the whole elements read are counted.
  EXPECT_EQ(tiohbSeek(r, 0, 0), 0);
  uint16_t words[4];
  EXPECT_EQ(tiohbRead(r, words, 2, 4), 1);
  EXPECT_EQ(tiohGetErrorState(r), 1);
  tiohSetErrorState(r, 0);
  // A binary string cut by the end is damage; a byte read at the end is not.
  EXPECT_EQ(tiohbSeek(r, 0, 0), 0);
  char text[8];
  EXPECT_EQ(tiohbReadString(r, text, sizeof(text)), 3);
  EXPECT_EQ(tiohGetErrorState(r), 1);
  tiohSetErrorState(r, 0);
  EXPECT_EQ(tiohbReadByte(r), -1);
  EXPECT_EQ(tiohbReadString(r, text, sizeof(text)), 0);
  EXPECT_EQ(tiohGetErrorState(r), 0);
  float p[3];
  EXPECT_EQ(tiohbReadPoint3D(r, p), 0);
  EXPECT_EQ(tiohGetErrorState(r), 1);
  tiohTermHandle(r);
}

TEST_P(StreamRoundTrip, ARefusedSeekKeepsTheReadPosition) {
  tioHANDLE* w = openWrite();
  ASSERT_NE(w, nullptr);
  for (int b : {1, 2, 3, 4}) tiohbWriteByte(w, b);
  finish(w);
  tioHANDLE* r = openRead();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tiohbReadByte(r), 1);
  // Memory clamps a seek before the start; files refuse it and stay put.
  const bool clamps = GetParam().back == Back::Memory;
  EXPECT_EQ(tiohbSeek(r, -5, 0), clamps ? 0 : -1);
  EXPECT_EQ(tiohbTell(r), clamps ? 0 : 1);
  EXPECT_EQ(tiohbReadByte(r), clamps ? 1 : 2);
  tiohTermHandle(r);
}

// Files and descriptors read ahead in pieces; seeks inside the piece held,
// behind it and past it, absolute and relative, must read what memory reads.
TEST_P(StreamRoundTrip, SeeksAroundTheReadAheadReadTheRightBytes) {
  constexpr int32_t kSize = 700000;  // more than two pieces
  auto byteAt = [](int32_t i) { return static_cast<uint8_t>(i * 7 + i / 251); };
  std::vector<uint8_t> bytes(kSize);
  for (int32_t i = 0; i < kSize; ++i) bytes[i] = byteAt(i);
  tioHANDLE* w = openWrite();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(tiohbWrite(w, bytes.data(), 1, kSize), kSize);
  finish(w);
  tioHANDLE* r = openRead();
  ASSERT_NE(r, nullptr);
  struct Step {
    int32_t offset;
    int origin;
    int32_t at;  // where the seek lands
  };
  const Step steps[] = {{10, 0, 10},
                        {1000, 0, 1000},
                        {-500, 1, 504},
                        {300000, 0, 300000},
                        {100, 0, 100},
                        {262140, 0, 262140},
                        {-8, 2, kSize - 8},
                        {-400000, 1, 299996},
                        {299990, 0, 299990},
                        {600000, 0, 600000},
                        {kSize - 4, 0, kSize - 4},
                        {0, 0, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    ASSERT_EQ(tiohbSeek(r, s.offset, s.origin), s.at);
    EXPECT_EQ(tiohbTell(r), s.at);
    uint8_t got[4] = {};
    ASSERT_EQ(tiohbRead(r, got, 1, 4), 4);
    for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(got[k], byteAt(s.at + k));
    EXPECT_EQ(tiohbEof(r), s.at + 4 >= kSize ? 1 : 0);
  }
  EXPECT_EQ(tiohGetErrorState(r), 0);
  tiohTermHandle(r);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, StreamRoundTrip,
                         ::testing::Values(StreamCase{Back::File, false}, StreamCase{Back::File, true},
                                           StreamCase{Back::Fd, false}, StreamCase{Back::Fd, true},
                                           StreamCase{Back::Memory, false}, StreamCase{Back::Memory, true}),
                         caseName);

using Stream = TioTest;

TEST_F(Stream, ShortWritesSetTheErrorStateAndFailTheClose) {
  // A full device: the descriptor kind fails at once.
  tioHANDLE* fd = tioInitHandle(open("/dev/full", O_WRONLY), TIO_WRITE | TIO_BINARY);
  ASSERT_NE(fd, nullptr);
  EXPECT_EQ(tiohbWriteDWord(fd, 1), 0);
  EXPECT_EQ(tiohGetErrorState(fd), 1);
  ASSERT_FALSE(reports().empty());
  EXPECT_NE(reports()[0].find("disk full?"), std::string::npos);
  tiohTermHandle(fd);
  // The standard stream fails when its buffer goes out, at the latest on close.
  tioHANDLE* f = tioInitFile("/dev/full", TIO_WRITE | TIO_APPEND | TIO_BINARY);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> block(1 << 16, 0xAB);
  tiohbWrite(f, block.data(), 1, static_cast<int>(block.size()));
  EXPECT_EQ(tiohGetErrorState(f), 1);
  EXPECT_EQ(tiohTermHandle(f), 0);
  tioHANDLE* small = tioInitFile("/dev/full", TIO_WRITE | TIO_APPEND | TIO_BINARY);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(tiohbWriteByte(small, 1), 1);  // still in the buffer
  EXPECT_EQ(tiohTermHandle(small), 0);
  // A block too large to count is refused as a failed write.
  tioHANDLE* mem = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  EXPECT_EQ(tiohbWrite(mem, block.data(), 1 << 16, 1 << 16), 0);
  EXPECT_EQ(tiohGetErrorState(mem), 1);
  tiohTermHandle(mem);
}

TEST_F(Stream, MemoryEdgeCases) {
  const uint8_t three[3] = {1, 2, 0xFF};
  tioHANDLE* h = tioInitMemory(three, 3, TIO_READ | TIO_BINARY);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tiohbSeek(h, 2, 0), 2);
  EXPECT_EQ(tiohbReadWord(h), 0xFFFF);
  EXPECT_EQ(tiohbTell(h), 2);  // a value that does not fit does not move
  EXPECT_EQ(tiohbReadByte(h), 255);
  EXPECT_EQ(tiohbSeek(h, 100, 0), 3);
  EXPECT_EQ(tiohbSeek(h, -5, 0), 0);
  EXPECT_EQ(tiohbSeek(h, -1, 2), 2);
  // A read handle writes nothing.
  EXPECT_EQ(tiohbWriteByte(h, 9), 0);
  EXPECT_EQ(tiohGetFileSize(h), 3);
  tiohTermHandle(h);

  // Writing at position 0 of 10 bytes overwrites and keeps the size.
  tioHANDLE* w = tioInitMemory("0123456789", 10, TIO_WRITE | TIO_BINARY);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(tiohbWriteWord(w, 0x4241), 2);
  EXPECT_EQ(tiohGetFileSize(w), 10);
  EXPECT_EQ(0, std::memcmp(tiohGetMemoryPtr(w), "AB23456789", 10));
  EXPECT_EQ(tiohbReadByte(w), 0);  // a write handle reads nothing
  // A write that starts inside and runs past the end grows the size to its end.
  EXPECT_EQ(tiohbSeek(w, 8, 0), 8);
  EXPECT_EQ(tiohbWriteDWord(w, 0x44434241), 4);
  EXPECT_EQ(tiohGetFileSize(w), 12);
  EXPECT_EQ(0, std::memcmp(tiohGetMemoryPtr(w), "AB234567ABCD", 12));
  tiohTermHandle(w);

  // A float or point that the end cuts off gives 0 and leaves the position at the end.
  for (uint32_t order : {0u, TIO_BIGENDIAN}) {
    h = tioInitMemory(three, 3, TIO_READ | TIO_BINARY | order);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(tiohbReadFloat(h), 0.0f);
    EXPECT_EQ(tiohbTell(h), 3);
    EXPECT_EQ(tiohbSeek(h, 1, 0), 1);
    EXPECT_EQ(tiohbReadFloat3210(h), 0.0f);
    EXPECT_EQ(tiohbTell(h), 3);
    float p[3] = {7, 7, 7};
    EXPECT_EQ(tiohbSeek(h, 1, 0), 1);
    EXPECT_EQ(tiohbReadPoint2D(h, p), 0);
    EXPECT_EQ(tiohbTell(h), 3);
    EXPECT_EQ(p[0], 7.0f);
    EXPECT_EQ(tiohGetErrorState(h), 1);
    tiohTermHandle(h);
  }
}

TEST_F(Stream, StringCountsAgreeAcrossBackEnds) {
  // Text lines: LF and CRLF alike, the count is the bytes taken.
  const char text[] = "one\r\ntwo\nlast";
  std::string path = scratchPath("lines.txt");
  ASSERT_TRUE(writeBytes(path, std::vector<uint8_t>(text, text + sizeof(text) - 1)));
  tioHANDLE* file = tioInitFile(path.c_str(), TIO_READ | TIO_NOPACK);
  ASSERT_NE(file, nullptr);
  tioHANDLE* mem = tioInitMemory(text, sizeof(text) - 1, TIO_READ);
  ASSERT_NE(mem, nullptr);
  for (tioHANDLE* h : {file, mem}) {
    char line[64];
    EXPECT_EQ(tiohbReadString(h, line, sizeof(line)), 5);
    EXPECT_STREQ(line, "one\n");
    EXPECT_EQ(tiohbReadString(h, line, sizeof(line)), 4);
    EXPECT_STREQ(line, "two\n");
    EXPECT_EQ(tiohbReadString(h, line, sizeof(line)), 4);
    EXPECT_STREQ(line, "last");
    EXPECT_EQ(tiohbReadString(h, line, sizeof(line)), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(tiohGetErrorState(h), 0);
  }
  tiohTermHandle(file);
  tiohTermHandle(mem);
  // A binary string without its terminator stops at max - 1 and stays terminated.
  tioHANDLE* bin = tioInitMemory("abcdefgh", 8, TIO_READ | TIO_BINARY);
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(tiohbReadString(bin, small, sizeof(small)), 3);
  EXPECT_STREQ(small, "abc");
  tiohTermHandle(bin);
  // A text handle writes up to its line break, or the whole string and a zero.
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE);
  EXPECT_EQ(tiohbWriteString(w, "ab\ncd"), 3);
  EXPECT_EQ(tiohbWriteString(w, "xy"), 3);
  EXPECT_EQ(0, std::memcmp(tiohGetMemoryPtr(w), "ab\nxy", 6));
  tiohTermHandle(w);
}

TEST_F(Stream, OpenModesAndCodes) {
  struct Case {
    const char* name;
    uint32_t mode;
    bool opens;
    uint32_t code;
  };
  std::string existing = scratchPath("exists.bin");
  ASSERT_TRUE(writeBytes(existing, {1, 2, 3}));
  std::string missing = scratchPath("no/such/folder/x.bin");
  const Case cases[] = {
      {"", TIO_READ, false, VEK_ERR_ARGUMENT},
      {nullptr, TIO_READ, false, VEK_ERR_ARGUMENT},
      {existing.c_str(), TIO_READ | TIO_WRITE, false, VEK_ERR_ARGUMENT},
      {existing.c_str(), 0, false, VEK_ERR_ARGUMENT},
      {missing.c_str(), TIO_READ | TIO_BINARY, false, VEK_ERR_OPEN},
      {existing.c_str(), TIO_WRITE | TIO_NOEXIST, false, VEK_ERR_EXISTS},
      {existing.c_str(), TIO_READ | TIO_BINARY, true, VEK_ERR_NONE},
  };
  for (const Case& c : cases) {
    vekErrorCode = 99;
    tioHANDLE* h = tioInitFile(c.name, c.mode);
    EXPECT_EQ(h != nullptr, c.opens) << (c.name ? c.name : "null") << " " << c.mode;
    EXPECT_EQ(vekErrorCode, c.code) << (c.name ? c.name : "null") << " " << c.mode;
    if (h) tiohTermHandle(h);
  }
  EXPECT_EQ(tioInitMemory(nullptr, 0, TIO_NEWRW), nullptr);
  EXPECT_EQ(tioInitHandle(-1, TIO_READ), nullptr);
}

TEST_F(Stream, NewReadWriteFileAndUpdate) {
  std::string path = scratchPath("rw.bin");
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_NEWRW);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(tiohGetMode(h) & TIO_BINARY, 0u);
  EXPECT_EQ(tiohbWriteDWord(h, 0xCAFEF00D), 4);
  EXPECT_EQ(tiohbSeek(h, 0, 0), 0);
  EXPECT_EQ(tiohbReadDWord(h), 0xCAFEF00Du);
  // Chunks written on it read back through the same handle.
  EXPECT_EQ(tiohbSeek(h, 0, 2), 4);
  tiohbCHUNK c;
  tiohbWriteChunk(h, &c, 0x0100, 0);
  tiohbChWriteWord(h, 0x001, 5);
  tiohbUpdateChunk(h, &c);
  EXPECT_EQ(tiohbSeek(h, 4, 0), 4);
  tiohbReadChunk(h, &c);
  EXPECT_EQ(c.end, 18u);
  EXPECT_EQ(tiohbChReadWord(h, 0x001), 5);
  EXPECT_EQ(tiohGetErrorState(h), 0);
  EXPECT_EQ(tiohTermHandle(h), 1);
  std::vector<uint8_t> bytes = readBytes(path);
  bytes.resize(4);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0D, 0xF0, 0xFE, 0xCA}));
  // Update mode changes a file in place.
  tioHANDLE* u = tioInitFile(path.c_str(), TIO_READ | TIO_BINARY | TIO_UPDATE | TIO_NOPACK);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(tiohbSeek(u, 1, 0), 1);
  EXPECT_EQ(tiohbWriteByte(u, 0x11), 1);
  EXPECT_EQ(tiohTermHandle(u), 1);
  bytes = readBytes(path);
  bytes.resize(4);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0D, 0x11, 0xFE, 0xCA}));
}

TEST_F(Stream, WritesReplaceTheTargetOnlyWhenComplete) {
  std::string path = scratchPath("atomic.bin");
  ASSERT_TRUE(writeBytes(path, {7, 7, 7}));
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  ASSERT_NE(h, nullptr);
  tiohbWriteDWord(h, 1);
  EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{7, 7, 7}));  // untouched while writing
  tiohSetErrorState(h, 1);
  EXPECT_EQ(tiohTermHandle(h), 0);
  EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{7, 7, 7}));  // a failed writer leaves it
  h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  tiohbWriteWord(h, 0x0201);
  EXPECT_EQ(tiohTermHandle(h), 1);
  EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2}));
  // No temporary file is left beside it (a temporary name holds the target's).
  std::vector<winDIRENTRY> entries;
  ASSERT_TRUE(winListDir(scratchPath("").c_str(), &entries));
  for (const winDIRENTRY& e : entries)
    EXPECT_TRUE(e.name == "atomic.bin" || e.name.find("atomic.bin") == std::string::npos) << e.name;
  // Delete on close.
  h = tioInitFile(path.c_str(), TIO_READ | TIO_BINARY | TIO_DELETE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tiohTermHandle(h), 1);
  EXPECT_FALSE(winExists(path.c_str()));
  // A writer that deletes on close leaves no file, not even an older one.
  ASSERT_TRUE(writeBytes(path, {7}));
  h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY | TIO_DELETE);
  ASSERT_NE(h, nullptr);
  tiohbWriteWord(h, 0x0201);
  EXPECT_EQ(tiohTermHandle(h), 1);
  EXPECT_FALSE(winExists(path.c_str()));
}

TEST_F(Stream, WholeFileModes) {
  std::string path = scratchPath("whole.bin");
  std::remove(path.c_str());
  tioHANDLE* w = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY | TIO_WHOLE);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(tiohGetKind(w), TIO_KIND_MEMORY);
  EXPECT_STREQ(tiohFileName(w), path.c_str());
  tiohbWriteDWord(w, 0x04030201);
  EXPECT_FALSE(winExists(path.c_str()));  // nothing until the close
  EXPECT_EQ(tiohTermHandle(w), 1);
  EXPECT_EQ(readBytes(path), (std::vector<uint8_t>{1, 2, 3, 4}));

  tioHANDLE* r = tioInitFile(path.c_str(), TIO_READ | TIO_BINARY | TIO_WHOLE);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(tiohGetKind(r), TIO_KIND_MEMORY);
  EXPECT_EQ(tiohbReadDWord(r), 0x04030201u);
  EXPECT_EQ(tiohTermHandle(r), 1);

  // A write-back that cannot be done keeps the handle; the second close frees it.
  std::string bad = scratchPath("no/such/folder/whole.bin");
  tioHANDLE* lost = tioInitFile(bad.c_str(), TIO_WRITE | TIO_BINARY | TIO_WHOLE);
  ASSERT_NE(lost, nullptr);
  tiohbWriteByte(lost, 1);
  EXPECT_EQ(tiohTermHandle(lost), 0);
  EXPECT_EQ(tioGetHandle(), lost);
  EXPECT_EQ(tiohTermHandle(lost), 1);
}

TEST_F(Stream, CurrentAndDefaultHandles) {
  EXPECT_EQ(tioGetHandle(), nullptr);
  tioHANDLE* a = tioInitMemory("abc", 3, TIO_READ | TIO_BINARY);
  EXPECT_EQ(tioGetHandle(), a);
  EXPECT_EQ(tiohbReadByte(nullptr), 'a');  // null is the current handle
  tioHANDLE* b = tioInitMemory("xyz", 3, TIO_READ | TIO_BINARY);
  EXPECT_EQ(tioGetHandle(), b);
  tiohTermHandle(a);
  EXPECT_EQ(tioGetHandle(), nullptr);    // closing makes the default current
  EXPECT_EQ(tiohbReadByte(nullptr), 0);  // the default handle does nothing
  EXPECT_EQ(tiohbWriteDWord(nullptr, 5), 0);
  EXPECT_EQ(tiohGetFileSize(nullptr), -1);
  EXPECT_EQ(tiohTermHandle(nullptr), 0);
  tioSetHandle(b);
  EXPECT_EQ(tioGetHandle(), b);
  // A record that is not a live handle makes the default current.
  alignas(8) unsigned char junk[64] = {};
  tioSetHandle(reinterpret_cast<tioHANDLE*>(junk));
  EXPECT_EQ(tioGetHandle(), nullptr);
  EXPECT_EQ(tiohTermHandle(a), 0);  // already closed
  tiohTermHandle(b);
}

TEST_F(Stream, TextHandlesCarryTheirState) {
  tioHANDLE* t = tioInitMemory("x", 1, TIO_READ);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(tiohLineNmb(t), 1);
  EXPECT_EQ(tiohCurIndent(t), 0);
  tioHANDLE* b = tioInitMemory("x", 1, TIO_READ | TIO_BINARY);
  EXPECT_EQ(tiohLineNmb(b), 0);
  tiohChangeFileName(b, "renamed.bin");
  EXPECT_STREQ(tiohFileName(b), "renamed.bin");
  tiohTermHandle(b);
  tiohTermHandle(t);
  int fd = open("/dev/null", O_RDONLY);
  tioHANDLE* d = tioInitHandle(fd, TIO_READ | TIO_BINARY);
  EXPECT_STREQ(tiohFileName(d), "");
  EXPECT_EQ(tiohTermHandle(d), 1);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // the handle closed the descriptor it took over
}

TEST_F(Stream, DiagnosticsCarryFileAndLinePrefixes) {
  tioHANDLE* h = tioInitMemory("x", 1, 0x301);
  ASSERT_NE(h, nullptr);
  tiohChangeFileName(h, "a.txt");
  reports().clear();
  tioError("Bad value");
  tioWarning("w %d", 2);
  tioMessage("m");
  tioError(nullptr);
  ASSERT_EQ(reports().size(), 4u);
  EXPECT_EQ(reports()[0], "Error file a.txt; line 1; Bad value");
  EXPECT_EQ(reports()[1], "Warning file a.txt; line 1; w 2");
  EXPECT_EQ(reports()[2], "file a.txt; line 1; m");
  EXPECT_EQ(reports()[3], "Error file a.txt; line 1; Not enough memory");
  tiohTermHandle(h);
  reports().clear();
  tioError("plain");
  EXPECT_EQ(reports().back(), "Error plain");
  tioSetErrorCB(nullptr);
  tioError("dropped");
  EXPECT_EQ(reports().size(), 1u);
  EXPECT_EQ(tiohGetErrorState(nullptr), 0);
  EXPECT_STREQ(tiohGetLastError(nullptr), "");
  EXPECT_EQ(tiohGetLastErrorPos(nullptr), 0);
  // The callbacks live with the default handle: a new start has none.
  tioSetErrorCB(record);
  tioTerm();
  ASSERT_EQ(tioInit(), 1);
  tioError("after restart");
  EXPECT_EQ(reports().size(), 1u);
}

// A fake pack library: one entry, optionally scrambled by XOR 0x5A.
struct FakePack {
  static tioHANDLE*& handle() {
    static tioHANDLE* h = nullptr;
    return h;
  }
  static uint32_t& flags() {
    static uint32_t f = 0;
    return f;
  }
  static uint32_t& size() {
    static uint32_t s = 0;
    return s;
  }
  static int lookup(const char* name, uint32_t* offset, uint32_t* size, uint32_t* flags, char* password,
                    int passwordSize, tioHANDLE** h) {
    if (std::strcmp(name, "data\\packed.txt") != 0) return 0;
    *offset = 2;
    *size = FakePack::size();
    *flags = FakePack::flags();
    vekStrCopy(password, static_cast<size_t>(passwordSize), "pw");
    *h = handle();
    return 1;
  }
  static void unscramble(void* data, uint32_t size, const char*) {
    for (uint32_t i = 0; i < size; ++i) static_cast<uint8_t*>(data)[i] ^= 0x5A;
  }
};

TEST_F(Stream, OpenByNameLooksIntoThePackFirst) {
  std::vector<uint8_t> pack = {'#', '#', 'p', 'a', 'c', 'k', 'e', 'd'};
  std::vector<uint8_t> scrambled = {'#', '#'};
  for (int i = 2; i < 8; ++i) scrambled.push_back(static_cast<uint8_t>(pack[i] ^ 0x5A));
  FakePack::handle() = tioInitMemory(pack.data(), 8, TIO_READ | TIO_BINARY);
  tioSetPackLookup(FakePack::lookup);
  tioSetPackUnscramble(FakePack::unscramble);
  FakePack::size() = 6;
  FakePack::flags() = 0;
  tioHANDLE* h = tioInitFile("data\\packed.txt", TIO_READ | TIO_BINARY);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(tiohGetKind(h), TIO_KIND_MEMORY);
  char text[16];
  tiohbRead(h, text, 1, 6);
  EXPECT_EQ(0, std::memcmp(text, "packed", 6));
  tiohTermHandle(h);
  // Without the pack the disk is asked (and here has nothing).
  EXPECT_EQ(tioInitFile("data\\packed.txt", TIO_READ | TIO_BINARY | TIO_NOPACK), nullptr);
  EXPECT_EQ(vekErrorCode, VEK_ERR_OPEN);
  // An entry that would run past the pack is refused.
  FakePack::size() = 7;
  EXPECT_EQ(tioInitFile("data\\packed.txt", TIO_READ | TIO_BINARY), nullptr);
  // A scrambled entry reads plain.
  tiohTermHandle(FakePack::handle());
  FakePack::handle() = tioInitMemory(scrambled.data(), 8, TIO_READ | TIO_BINARY);
  FakePack::size() = 6;
  FakePack::flags() = TIO_PACK_SCRAMBLED;
  h = tioInitFile("data\\packed.txt", TIO_READ | TIO_BINARY | TIO_WHOLE);
  ASSERT_NE(h, nullptr);
  tiohbRead(h, text, 1, 6);
  EXPECT_EQ(0, std::memcmp(text, "packed", 6));
  tiohTermHandle(h);
  tiohTermHandle(FakePack::handle());
  tioSetPackLookup(nullptr);
  tioSetPackUnscramble(nullptr);
}

TEST(StreamStartup, NothingOpensBeforeInitAndCallsAreHarmless) {
  vekErrorCode = VEK_ERR_NONE;
  EXPECT_EQ(tioInitFile("x", TIO_READ), nullptr);
  EXPECT_EQ(vekErrorCode, VEK_ERR_ARGUMENT);
  EXPECT_EQ(tioInitMemory("x", 1, TIO_READ), nullptr);
  EXPECT_EQ(tiohbReadByte(nullptr), 0);
  EXPECT_EQ(tioInit(), 1);
  EXPECT_EQ(tioInit(), 1);  // counted
  // The file-name module starts in the program's folder.
  EXPECT_EQ(std::string(tfsAddSysDir("x.cfg")), winProgramDir() + "\\x.cfg");
  tioTerm();
  EXPECT_NE(tioInitMemory("x", 1, TIO_READ), nullptr);
  tiohTermHandle(tioGetHandle());
  tioTerm();
  EXPECT_EQ(tioInitMemory("x", 1, TIO_READ), nullptr);
  int32_t out = 7;
  EXPECT_EQ(tioGetVersion(&out), 514);
  EXPECT_EQ(out, 0);
}

}  // namespace
