// Car path files and arrays: the writer's file read back field for field,
// files laid out by hand (the older 40-byte header, changed record sizes, an
// unknown header chunk, a cycle index outside the path) and damaged ones
// (counts, sizes, levels, crush kinds, truncation, missing chunks), which
// leave the path empty; the polyline length, copies that check capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cars/car_path.h"
#include "core/dataio/tio.h"
#include "math/r3dvalue.h"
#include "testing/chunkbytes.h"
#include "testing/framework.h"
#include "testing/scratch.h"

using namespace r3dval;
using drovak::testing::Channels;
using drovak::testing::ChunkBytes;
using drovak::testing::Reports;

namespace {

class PathFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kData}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
  void TearDown() override { carPathFree(&path); }
  carPATH path{};
  carPATH_FILE file{};
};

// Sample i: time 0.02 i, every state value i + k/100, control word i | 0x20 on
// the odd ones with crush index i / 2 above.
void fill(carPATH* p, int32_t samples, int32_t crush) {
  ASSERT_EQ(carPathAlloc(p, samples, crush), 1);
  for (int32_t i = 0; i < samples; i++) {
    carPATH_REC& r = p->samples[i];
    r.time = 0.02f * float(i);
    for (int32_t k = 0; k < carSV_SIZE; k++) r.state.v[k] = float(i) + float(k) / 100.0f;
    r.control = uint32_t(i & 0xDF) | (i % 2 ? (carCF_CRUSH | uint32_t(i / 2) << CAR_PATH_CRUSH_SHIFT) : 0u);
  }
  for (int32_t i = 0; i < crush; i++) p->crush[i] = carCRUSH_SOUND{1 + i % 10, i % 2, 3.5f * float(i)};
  p->count = samples;
  p->crushCount = crush;
}

std::vector<uint8_t> writeToMemory(const carPATH* p, const carPATH_FILE& f) {
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  EXPECT_EQ(carPathWrite(w, p, &f), 1);
  const uint8_t* b = static_cast<const uint8_t*>(tiohGetMemoryPtr(w));
  std::vector<uint8_t> bytes(b, b + tiohGetFileSize(w));
  tiohTermHandle(w);
  return bytes;
}

int32_t readFromMemory(const std::vector<uint8_t>& bytes, carPATH* p, carPATH_FILE* f) {
  tioHANDLE* h = tioInitMemory(bytes.data(), int32_t(bytes.size()), TIO_READ | TIO_BINARY);
  const int32_t ok = carPathRead(h, p, f);
  tiohTermHandle(h);
  return ok;
}

// A path file laid out by hand, field by field as the format says; each
// field can be changed or left out.
struct Layout {
  uint16_t rootId = 0x2250;
  uint16_t headerId = 0x0260;
  int32_t cycle = 1;
  uint16_t pathSize = 36;
  uint16_t recSize = 136;
  uint16_t crushSize = 12;
  int32_t levels[4] = {1, 2, 3, 1};  // booster, resonator, tyre, skin
  bool unknownChunk = false;
  int32_t count = 3;  // in the header record
  int32_t crushCount = 1;
  int32_t samples = 3;  // records in the samples chunk
  int32_t crushSounds = 1;
  int32_t crushSurface = 4;
  bool data1 = true, data2 = true, data3 = true;
  size_t cut = 0;  // bytes cut off the end
};

std::vector<uint8_t> layOut(const Layout& l) {
  ChunkBytes b;
  b.chunk(l.rootId, 0, [&](ChunkBytes& r) {
    r.u16(1);
    r.chunk(l.headerId, 0, [&](ChunkBytes& h) {
      h.chWord(0x2061, uint16_t(l.cycle)).chWord(0x2069, 2).chString(0x4074, "Time path FULL: 0.04");
      if (l.unknownChunk) h.chWord(0x2099, 7);
      h.chWord(0x2070, uint16_t(l.levels[0])).chWord(0x2071, uint16_t(l.levels[1]));
      h.chWord(0x2072, uint16_t(l.levels[2])).chWord(0x2073, uint16_t(l.levels[3]));
      h.chWord(0x2066, l.pathSize).chWord(0x2067, l.recSize).chWord(0x2068, l.crushSize);
    });
    if (l.data1)
      r.chunk(0x0263, 0, [&](ChunkBytes& d) {
        d.u32(9).f32(1.5f).u32(uint32_t(l.levels[0])).u32(uint32_t(l.levels[1])).u32(uint32_t(l.levels[2]));
        if (l.pathSize == 40) d.u32(0xDEADBEEF);  // the older form's extra word
        d.u32(uint32_t(l.count)).u32(0).u32(uint32_t(l.crushCount)).u32(0);
      });
    if (l.data2)
      r.chunk(0x0264, 0, [&](ChunkBytes& d) {
        for (int32_t i = 0; i < l.samples; i++) {
          d.f32(0.02f * float(i));
          for (int32_t k = 0; k < carSV_SIZE; k++) d.f32(float(10 * i + k));
          d.u32(i == 1 ? (0x24u | (0u << 16)) : 0x01u);
        }
      });
    if (l.data3)
      r.chunk(0x0265, 0, [&](ChunkBytes& d) {
        for (int32_t i = 0; i < l.crushSounds; i++) d.u32(uint32_t(l.crushSurface)).u32(1).f32(2.5f);
      });
  });
  std::vector<uint8_t> bytes = b.bytes();
  bytes.resize(bytes.size() - l.cut);
  return bytes;
}

// ---- round trip ----------------------------------------------------------------

TEST_F(PathFile, WhatTheWriterWritesReadsBackFieldForField) {
  carPATH written{};
  fill(&written, 40, 20);
  written.index = 17;
  written.time = 0.5f;
  const carPATH_FILE f{7, 2, 3, 1, 2, 3};
  // Through a file, written under a temporary name beside its target.
  const std::string name = drovak::testing::scratchDir("roundtrip") + "/path.dat";
  ASSERT_EQ(carPathWriteFile(name.c_str(), &written, &f), 1);
  tioHANDLE* h = tioInitFile(name.c_str(), TIO_READ | TIO_BINARY);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(carPathRead(h, &path, &file), 1);
  tiohTermHandle(h);
  ASSERT_EQ(path.count, 40);
  ASSERT_EQ(path.crushCount, 20);
  EXPECT_EQ(path.capacity, 40);
  EXPECT_EQ(path.crushCapacity, 20);
  EXPECT_EQ(std::memcmp(path.samples, written.samples, 40 * sizeof(carPATH_REC)), 0);
  EXPECT_EQ(std::memcmp(path.crush, written.crush, 20 * sizeof(carCRUSH_SOUND)), 0);
  EXPECT_EQ(path.index, 0);  // the cursor starts at the path's start
  EXPECT_EQ(path.time, 0.0f);
  EXPECT_EQ(path.booster, 3);
  EXPECT_EQ(path.resonator, 1);
  EXPECT_EQ(path.tire, 2);
  EXPECT_EQ(file.cycle, 7);
  EXPECT_EQ(file.carType, 2);
  EXPECT_EQ(file.skin, 3);
  carPathFree(&written);
}

TEST_F(PathFile, AnEmptyPathIsNotWritten) {
  carPATH empty{};
  const carPATH_FILE f{};
  tioHANDLE* w = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  EXPECT_EQ(carPathWrite(w, &empty, &f), 0);
  tiohTermHandle(w);
  EXPECT_EQ(carPathWriteFile((drovak::testing::scratchDir("empty") + "/e.dat").c_str(), &empty, &f), 0);
}

// ---- files laid out by hand ------------------------------------------------------

TEST_F(PathFile, HandMadeFilesLoadOrAreRefused) {
  struct Case {
    const char* what;
    Layout layout;
    int32_t loads;
    const char* report;  // an error or warning that names the fault
  };
  std::vector<Case> cases;
  cases.push_back({"as the format says", Layout{}, 1, nullptr});
  {
    Layout l;
    l.pathSize = 40;
    cases.push_back({"older 40-byte header", l, 1, nullptr});
  }
  {
    Layout l;
    l.unknownChunk = true;
    cases.push_back({"unknown header chunk", l, 1, "Unexpected chunk 0x00002099"});
  }
  {
    Layout l;
    l.cycle = 5000;
    cases.push_back({"cycle outside the path", l, 1, nullptr});
  }
  {
    Layout l;
    l.recSize = 132;
    cases.push_back({"sample size 132", l, 0, "Size of structure carPATH_REC is changed"});
  }
  {
    Layout l;
    l.pathSize = 44;
    cases.push_back({"header size 44", l, 0, "Size of structure carPATH is changed"});
  }
  {
    Layout l;
    l.crushSize = 16;
    cases.push_back({"crush size 16", l, 0, "Size of structure carCRUSH_SOUND is changed"});
  }
  {
    Layout l;
    l.rootId = 0x2251;
    cases.push_back({"no version chunk", l, 0, "no chunk version"});
  }
  {
    Layout l;
    l.headerId = 0x0261;
    cases.push_back({"no header chunk", l, 0, "no chunk header"});
  }
  {
    Layout l;
    l.data1 = false;
    cases.push_back({"no header record", l, 0, "no chunk data1"});
  }
  {
    Layout l;
    l.data2 = false;
    cases.push_back({"no samples", l, 0, "no chunk data2"});
  }
  {
    Layout l;
    l.data3 = false;
    cases.push_back({"no crush sounds", l, 0, nullptr});  // the file ends where the chunk should start
  }
  {
    Layout l;
    l.count = 4;
    cases.push_back({"count above the samples held", l, 0, "Damaged chunk 0264"});
  }
  {
    Layout l;
    l.count = 2;
    cases.push_back({"count below the samples held", l, 0, "Damaged chunk 0264"});
  }
  {
    Layout l;
    l.crushCount = 2;
    cases.push_back({"crush count above the sounds held", l, 0, "Damaged chunk 0265"});
  }
  {
    Layout l;
    l.count = -1;
    cases.push_back({"negative count", l, 0, "too many samples"});
  }
  {
    Layout l;
    l.count = 100001;
    l.samples = 0;
    cases.push_back({"count above 100000", l, 0, "too many samples"});
  }
  {
    Layout l;
    l.count = 0x7FFFFFFF / 136 * 2;  // 32-bit byte counts would wrap
    cases.push_back({"count whose bytes overflow", l, 0, "too many samples"});
  }
  for (int32_t k = 0; k < 4; k++) {
    Layout l;
    l.levels[k] = 4;
    cases.push_back({"level or skin 4", l, 0, "out of range"});
  }
  {
    Layout l;
    l.crushSurface = 11;
    cases.push_back({"crush kind 11", l, 0, "out of range"});
  }
  {
    Layout l;
    l.cut = 20;
    cases.push_back({"cut inside the crush sounds", l, 0, "Damaged chunk"});
  }
  {
    Layout l;
    l.data3 = false;
    l.cut = 100;
    cases.push_back({"cut inside the samples", l, 0, "Damaged chunk"});
  }
  for (const Case& c : cases) {
    Reports reports(Channels::kTioErrors | Channels::kTioWarnings);
    carPATH p{};
    carPATH_FILE f{};
    EXPECT_EQ(readFromMemory(layOut(c.layout), &p, &f), c.loads) << c.what;
    if (c.report) {
      EXPECT_TRUE(reports.error(c.report) || reports.warning(c.report)) << c.what;
    }
    if (c.loads) {
      EXPECT_EQ(reports.errors.size(), 0u) << c.what << ": " << (reports.errors.empty() ? "" : reports.errors[0]);
      EXPECT_EQ(p.count, c.layout.count) << c.what;
      EXPECT_EQ(p.samples[2].state.v[5], 25.0f) << c.what;  // sample 2, value 5
      EXPECT_EQ(p.samples[1].control, 0x24u) << c.what;     // Jump and a crush sound
      EXPECT_EQ(f.cycle, c.layout.cycle < c.layout.count ? c.layout.cycle : 0) << c.what;  // 5000 of 3: 0
      EXPECT_EQ(f.carType, 2) << c.what;  // another type than a car's own loads
      EXPECT_EQ(p.booster, 1);
      EXPECT_EQ(p.resonator, 2);
      EXPECT_EQ(p.tire, 3);
      EXPECT_EQ(f.skin, 1);
      EXPECT_EQ(p.crush[0].surface, 4);
    } else {
      EXPECT_EQ(p.samples, nullptr) << c.what;  // nothing half read is kept
      EXPECT_EQ(p.count, 0) << c.what;
      EXPECT_EQ(p.crush, nullptr) << c.what;
    }
    carPathFree(&p);
  }
}

// The writer's own file cut at every length never loads.
TEST_F(PathFile, EveryTruncationIsRefused) {
  carPATH written{};
  fill(&written, 3, 2);
  const std::vector<uint8_t> whole = writeToMemory(&written, carPATH_FILE{1, 0, 0, 0, 0, 0});
  carPathFree(&written);
  Reports quiet(Channels::kTioErrors | Channels::kTioWarnings);
  for (size_t n = 0; n < whole.size(); n++) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
    carPATH p{};
    carPATH_FILE f{};
    EXPECT_EQ(readFromMemory(cut, &p, &f), 0) << n;
    EXPECT_EQ(p.samples, nullptr);
  }
  carPATH p{};
  carPATH_FILE f{};
  EXPECT_EQ(readFromMemory(whole, &p, &f), 1);
  carPathFree(&p);
}

// ---- samples and copies ---------------------------------------------------------------

TEST_F(PathFile, LengthRunsForwardAndWrapsAfterTheLastSample) {
  // Twelve samples at x = i², so each segment has its own length 2i + 1.
  ASSERT_EQ(carPathAlloc(&path, 12, 0), 1);
  path.count = 12;
  for (int32_t i = 0; i < 12; i++) path.samples[i].state.v[carSV_POS] = float(i * i);
  const float wrap = 21.0f + 121.0f + 1.0f + 3.0f + 5.0f;  // 10→11, 11→0, 0→1, 1→2, 2→3
  EXPECT_FLOAT_EQ(carPathLength(&path, 10, 3), wrap);
  EXPECT_FLOAT_EQ(carPathLength(&path, 0, 11), 121.0f);
  EXPECT_EQ(carPathLength(&path, 4, 4), 0.0f);
  EXPECT_EQ(carPathLength(&path, -1, 3), 0.0f);
  EXPECT_EQ(carPathLength(&path, 0, 12), 0.0f);
  EXPECT_EQ(carPathLength(nullptr, 0, 1), 0.0f);
}

TEST_F(PathFile, ACopyNeedsTheRoomNotTheCount) {
  carPATH from{};
  fill(&from, 8, 3);
  // The ghost's path: 2 samples held, room for 5.
  fill(&path, 2, 1);
  ASSERT_EQ(carPathResizeSamples(&path, 5), 1);
  EXPECT_EQ(path.samples[1].time, 0.02f);      // what it held is kept
  EXPECT_EQ(carPathCopy(&path, &from, 8), 0);  // no room: nothing copied
  EXPECT_EQ(path.count, 2);
  EXPECT_EQ(carPathCopy(&path, &from, 5), 0);  // the crush sounds do not fit
  ASSERT_EQ(carPathResizeCrush(&path, 3), 1);
  EXPECT_EQ(carPathCopy(&path, &from, 5), 1);
  EXPECT_EQ(path.count, 5);
  EXPECT_EQ(path.crushCount, 3);
  EXPECT_EQ(std::memcmp(path.samples, from.samples, 5 * sizeof(carPATH_REC)), 0);
  EXPECT_EQ(path.crush[2].surface, from.crush[2].surface);
  // A recording grown to the capacity: every sample of it fits.
  ASSERT_EQ(carPathResizeSamples(&path, 8), 1);
  EXPECT_EQ(carPathCopy(&path, &from, 8), 1);
  EXPECT_EQ(carPathResizeSamples(&path, CAR_PATH_CAPACITY + 1), 0);
  carPathFree(&from);
}

TEST_F(PathFile, RecordingRoomIsZeroed) {
  ASSERT_EQ(carPathAlloc(&path, CAR_PATH_CAPACITY, CAR_PATH_CAPACITY), 1);
  EXPECT_EQ(path.capacity, CAR_PATH_CAPACITY);
  EXPECT_EQ(path.count, 0);
  EXPECT_EQ(path.samples[CAR_PATH_CAPACITY - 1].time, 0.0f);
  EXPECT_EQ(path.crush[CAR_PATH_CAPACITY - 1].surface, 0);
  EXPECT_EQ(carPathAlloc(&path, CAR_PATH_CAPACITY + 1, 0), 0);
  EXPECT_EQ(path.samples, nullptr);
}

}  // namespace
