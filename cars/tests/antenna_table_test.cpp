// The antenna's bend table and its cache file: a table written by the writer
// loads back; counts of 0 and 200, a wrong header, a wrong or missing closing
// mark and a non-finite entry are refused and leave the table empty; the
// angle for a clearance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "cars/car_antenna_table.h"
#include "testing/framework.h"
#include "testing/scratch.h"

namespace {

class AntennaTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_framework.start({.parts = drovak::testing::Parts::kData}); }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
};

// Angles from π/2 in steps of π/100, heights rising by 0.01 from 0.05.
carANTENNA_TABLE rising(int32_t count) {
  carANTENNA_TABLE t{};
  t.count = count;
  for (int32_t i = 0; i < count; i++) {
    const float angle = 1.5707964f + 0.031415926f * float(i);
    t.entries[i] = {angle, angle, 0.05f + 0.01f * float(i)};
  }
  return t;
}

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
  }
  return out;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST_F(AntennaTable, WrittenTableLoadsBackInTheFileLayout) {
  const std::string path = drovak::testing::scratchPath("car_antenna_Car1_H2F.data");
  const carANTENNA_TABLE t = rising(3);
  ASSERT_EQ(carAntennaSaveTable(&t, path.c_str()), 1);
  // 16 header bytes, the count, 3 x 12 entry bytes, the closing mark.
  const std::vector<uint8_t> bytes = bytesOf(path);
  ASSERT_EQ(bytes.size(), 16u + 4u + 36u + 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "ARAC   1   0ARAC");
  EXPECT_EQ(bytes[16], 3);
  EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "ARAC");
  float height2 = 0.0f;  // entry 2's third float
  std::memcpy(&height2, bytes.data() + 20 + 2 * 12 + 8, 4);
  EXPECT_FLOAT_EQ(height2, 0.07f);

  carANTENNA_TABLE back{};
  ASSERT_EQ(carAntennaLoadTable(&back, path.c_str()), 1);
  ASSERT_EQ(back.count, 3);
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(back.entries[i].angle, t.entries[i].angle);
    EXPECT_EQ(back.entries[i].angle2, t.entries[i].angle2);
    EXPECT_EQ(back.entries[i].height, t.entries[i].height);
  }
}

TEST_F(AntennaTable, DamagedFilesAreRefusedAndLeaveTheTableEmpty) {
  const std::string path = drovak::testing::scratchPath("antenna_damaged.data");
  const carANTENNA_TABLE three = rising(3);
  ASSERT_EQ(carAntennaSaveTable(&three, path.c_str()), 1);
  const std::vector<uint8_t> good = bytesOf(path);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Counts 0 and 200 as the writer writes them: the full table is built again.
  for (int32_t count : {0, 200}) {
    const carANTENNA_TABLE t = rising(count);
    ASSERT_EQ(carAntennaSaveTable(&t, path.c_str()), 1);
    cases.push_back({count ? "count 200" : "count 0", bytesOf(path)});
  }
  std::vector<uint8_t> b = good;
  b[5] = '2';
  cases.push_back({"header", b});
  b = good;
  b.back() = 'X';
  cases.push_back({"closing mark", b});
  b = good;
  b.resize(b.size() - 4);
  cases.push_back({"no closing mark", b});
  b = good;
  b.resize(30);
  cases.push_back({"cut in the entries", b});
  b = good;
  b[16] = 4;  // one entry more than there is: the mark is read as an entry
  cases.push_back({"count too large", b});
  b = good;
  std::memcpy(b.data() + 20 + 8, &nan, 4);
  cases.push_back({"NaN height", b});
  cases.push_back({"empty", {}});
  for (const Case& c : cases) {
    writeBytes(path, c.bytes);
    carANTENNA_TABLE t = rising(5);
    EXPECT_EQ(carAntennaLoadTable(&t, path.c_str()), 0) << c.what;
    EXPECT_EQ(t.count, 0) << c.what;
  }
  // A missing file is no error: the table is built.
  carANTENNA_TABLE t = rising(5);
  EXPECT_EQ(carAntennaLoadTable(&t, drovak::testing::scratchPath("no_such_antenna.data").c_str()), 0);
  EXPECT_EQ(t.count, 0);
}

TEST_F(AntennaTable, ClearanceGivesTheEntryJustBelowIt) {
  const carANTENNA_TABLE t = rising(4);  // heights 0.05, 0.06, 0.07, 0.08
  struct Case {
    float clearance;
    int32_t entry;
  } cases[] = {{0.0f, 0}, {0.05f, 0}, {0.055f, 0}, {0.065f, 1}, {0.0799f, 2}, {0.08f, 3}, {2000000.0f, 3}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(carAntennaTableAngle(&t, c.clearance), t.entries[c.entry].angle) << c.clearance;
  const carANTENNA_TABLE empty{};
  EXPECT_EQ(carAntennaTableAngle(&empty, 1.0f), 0.0f);
}

}  // namespace
