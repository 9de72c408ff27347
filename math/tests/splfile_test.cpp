// Curve files: text Bezier curves and .acv curves written and read back, and
// damaged files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "math/r3d.h"
#include "math/tests/math_test_util.h"
#include "testing/scratch.h"

namespace {

// Runs each curve test in an emptied scratch folder between tio start-up and shutdown. Tests
// either build a spline, export it and compare the raw bytes, or write hand-made bytes and import
// them. Raw access goes through standard streams, so an error made alike by tio's reading and
// writing still shows. Refusals are judged by the result, 0 from exporters and null from
// importers, and for most exports also by what is left on disk. The current tio handle is state
// shared with the library, which the memory stream test sets and TearDown clears.
class CurveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    dir_ = drovak::testing::scratchPath("curves");
    // Files left by an earlier test or run would make the checks that a refused export wrote
    // nothing fail.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // ReadersOverMemoryStreams terminates a handle it had made current, so the current handle is
    // cleared before tio shuts down.
    tioSetHandle(nullptr);
    tioTerm(0);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void WriteBytes(const char* name, const std::string& bytes) const {
    // Binary mode keeps line ends as given; the stream's destructor flushes and closes the file
    // before an importer opens it.
    std::ofstream f(Path(name), std::ios::binary);
    f << bytes;
  }
  std::string ReadBytes(const char* name) const {
    std::ifstream f(Path(name), std::ios::binary);
    // A file that can't be opened reads as an empty string, not as an error.
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  bool Exists(const char* name) const { return std::filesystem::exists(dir_ / name); }

  static SplinePtr Bezier3() {
    // Flags 2 and value 7 are nonzero so that a reader which drops them is noticed.
    SplinePtr s(r3dSplCreate(R3D_SPL_BEZIER2, 2, 7));
    const r3dSPLKEYB2 k[3] = {Bez(0, 0, -0.5f, 0.25f, 0.25f, 1), Bez(1, 2, 0.75f, 2.5f, 1.5f, 1.125f),
                              Bez(4, -1, 3, -2, 4.5f, 0)};
    // Bezier keys go in at the given index, which may not exceed the current count, so they are
    // added in ascending x.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r3dSplInsertKey(s.get(), i, &k[i]), i);
    return s;
  }
  static SplinePtr Poly(std::initializer_list<std::pair<float, float>> keys) {
    SplinePtr s(r3dSplCreate(R3D_SPL_POLY, 0, 0));
    for (const auto& k : keys) {
      const r3dSPLKEY key{0, k.first, k.second};
      // Poly keys are placed by time, not by the index 0 passed here, so the list may come in any
      // order.
      EXPECT_GE(r3dSplInsertKey(s.get(), 0, &key), 0);
    }
    return s;
  }

  std::filesystem::path dir_;
};

// ---- Text curves -----------------------------------------------------------

TEST_F(CurveFiles, TextLayout) {
  SplinePtr s(r3dSplCreate(R3D_SPL_BEZIER2, 0, 3));
  // The outer handles, (-1, 0) of the first key and (2, 1) of the last, must not appear in the
  // text. The thirds show the rounding to three decimals: 0.3333333 becomes 0.333 and 0.6666667
  // becomes 0.667.
  const r3dSPLKEYB2 a = Bez(0, 0, -1, 0, 0.3333333f, 0.5f), b = Bez(1, 1, 0.6666667f, 1, 2, 1);
  r3dSplInsertKey(s.get(), 0, &a);
  r3dSplInsertKey(s.get(), 1, &b);
  ASSERT_EQ(r3dSplExportTxt(s.get(), Path("a.spl").c_str()), 1);
  // The layout is the segment count, a blank line, the points as key, out-handle, in-handle, key,
  // then a blank line, the flags and the value. Neighbouring segments share a key, so n segments
  // take 3n + 1 points.
  EXPECT_EQ(ReadBytes("a.spl"), "1\n\n0.000   0.000\n0.333   0.500\n0.667   1.000\n1.000   1.000\n\n0\n3\n");
}

TEST_F(CurveFiles, TextRoundTrip) {
  SplinePtr s = Bezier3();
  ASSERT_EQ(r3dSplExportTxt(s.get(), Path("b.spl").c_str()), 1);
  SplinePtr r(r3dSplImportTxt(Path("b.spl").c_str()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->kind, R3D_SPL_BEZIER2);
  EXPECT_EQ(r->flags, 2u);
  EXPECT_EQ(r->value, 7);
  // The loop below reads three keys through raw pointers, so a wrong count has to end the test
  // here.
  ASSERT_EQ(r->keyCount, 3);
  const auto* in = static_cast<const r3dSPLKEYB2*>(s->keys);
  const auto* out = static_cast<const r3dSPLKEYB2*>(r->keys);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(out[k].x, in[k].x, 1e-3f);
    EXPECT_NEAR(out[k].y, in[k].y, 1e-3f);
    EXPECT_EQ(out[k].flags, 0u);
    EXPECT_EQ(out[k].param, 0.0f);
    // The first in-handle and the last out-handle are not stored.
    const float inWant[2] = {k == 0 ? in[k].x - 1 : in[k].in[0], k == 0 ? in[k].y : in[k].in[1]};
    // The reader fills an outer handle in level with its key and one unit away in x. Key 2 at (4,
    // -1) comes back with out-handle (5, -1) instead of (4.5, 0), and key 0 with in-handle (-1, 0)
    // instead of (-0.5, 0.25).
    const float outWant[2] = {k == 2 ? in[k].x + 1 : in[k].out[0], k == 2 ? in[k].y : in[k].out[1]};
    EXPECT_NEAR(out[k].in[0], inWant[0], 1e-3f) << k;
    EXPECT_NEAR(out[k].in[1], inWant[1], 1e-3f) << k;
    EXPECT_NEAR(out[k].out[0], outWant[0], 1e-3f) << k;
    EXPECT_NEAR(out[k].out[1], outWant[1], 1e-3f) << k;
  }
  // 2.5 lies between keys 1 and 2, a segment whose two handles are both stored, so the replaced
  // outer handles don't affect it.
  EXPECT_NEAR(r3dSplEval(r.get(), 2.5f, nullptr), r3dSplEval(s.get(), 2.5f, nullptr), 1e-2f);
}

TEST_F(CurveFiles, TextWithWindowsLineEnds) {
  WriteBytes("crlf.spl",
             "1\r\n\r\n0.000   0.000\r\n0.250   0.500\r\n0.750   1.000\r\n1.000   1.000\r\n\r\n1\r\n-4\r\n");
  SplinePtr r(r3dSplImportTxt(Path("crlf.spl").c_str()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->keyCount, 2);
  EXPECT_EQ(r->flags, 1u);
  EXPECT_EQ(r->value, -4);
  // Key 1 takes its in-handle from the third of the four points.
  EXPECT_FLOAT_EQ(static_cast<const r3dSPLKEYB2*>(r->keys)[1].in[0], 0.75f);
}

TEST_F(CurveFiles, DamagedTextRefused) {
  const std::string good = "1\n\n0.000   0.000\n0.250   0.500\n0.750   1.000\n1.000   1.000\n\n0\n0\n";
  // Each text breaks one rule: at least one segment, two numbers per point, rising key x, enough
  // points for the count. A count of 2000000000 would need 6000000001 points, more than 32 bits
  // hold, while the file has two. A lone "-" or "." is not a number.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"zero.spl", "0\n\n0\n0\n"},
      {"empty.spl", ""},
      {"words.spl", "1\n\n0.000   zero\n0.250   0.500\n0.750   1.000\n1.000   1.000\n\n0\n0\n"},
      {"short.spl", "1\n\n0.000\n0.250   0.500\n0.750   1.000\n1.000   1.000\n\n0\n0\n"},
      {"back.spl", "1\n\n1.000   0.000\n0.250   0.500\n0.750   1.000\n1.000   1.000\n\n0\n0\n"},  // x repeats
      {"huge.spl", "2000000000\n\n0.000   0.000\n0.250   0.500\n"},
      {"neg.spl", "-3\n\n0.000   0.000\n"},
      {"sign.spl", "1\n\n-   0.000\n0.250   0.500\n0.750   1.000\n1.000   1.000\n\n0\n0\n"},
      {"point.spl", "1\n\n0.000   0.000\n0.250   .\n0.750   1.000\n1.000   1.000\n\n0\n0\n"},
  };
  for (const Case& c : cases) {
    WriteBytes(c.name, c.text);
    EXPECT_EQ(r3dSplImportTxt(Path(c.name).c_str()), nullptr) << c.name;
  }
  // Every truncation of a good file is refused.
  size_t lineEnd = 0;
  int n = 0;
  // Cuts fall just after a line end, and the last line end is left out because that cut would be
  // the whole file. The nine lines give eight cuts, the longest lacking only the value line.
  while ((lineEnd = good.find('\n', lineEnd + 1)) != std::string::npos && lineEnd + 1 < good.size()) {
    WriteBytes("cut.spl", good.substr(0, lineEnd + 1));
    EXPECT_EQ(r3dSplImportTxt(Path("cut.spl").c_str()), nullptr) << "cut after byte " << lineEnd;
    ++n;
  }
  // Guards against a loop that ends early and so tests almost nothing.
  EXPECT_GT(n, 5);
  // The uncut text must load, which shows that the refusals above come from the damage.
  WriteBytes("good.spl", good);
  SplinePtr ok(r3dSplImportTxt(Path("good.spl").c_str()));
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(r3dSplImportTxt(Path("missing.spl").c_str()), nullptr);
}

TEST_F(CurveFiles, TextExportRefusals) {
  SplinePtr one(r3dSplCreate(R3D_SPL_BEZIER2, 0, 0));
  const r3dSPLKEYB2 k = Bez(0, 0, -1, 0, 1, 0);
  r3dSplInsertKey(one.get(), 0, &k);
  EXPECT_EQ(r3dSplExportTxt(one.get(), Path("one.spl").c_str()), 0);  // no segment
  SplinePtr poly = Poly({{0, 1}, {1, 2}});
  EXPECT_EQ(r3dSplExportTxt(poly.get(), Path("poly.spl").c_str()), 0);
  SplinePtr nan = Bezier3();
  // The NaN is written straight into the stored key, in the y of an out-handle that the export
  // would have to print.
  static_cast<r3dSPLKEYB2*>(nan->keys)[1].out[1] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(r3dSplExportTxt(nan.get(), Path("nan.spl").c_str()), 0);
  EXPECT_FALSE(Exists("one.spl") || Exists("poly.spl") || Exists("nan.spl"));
  SplinePtr s = Bezier3();
  EXPECT_EQ(r3dSplExportTxt(s.get(), Path("no/such/folder/x.spl").c_str()), 0);
}

// ---- .acv curves -----------------------------------------------------------

std::string Acv(std::initializer_list<int> bytes) {
  std::string s;
  // Appending byte by byte keeps zeros, at which a string built from a plain literal would end.
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Numbers are 16 bits, high byte first. The points are stored with inputs 128, 0, 255 and must
// come out sorted by input. The trailing 9, 9 belongs to the second curve, which is incomplete and
// must not matter.
TEST_F(CurveFiles, AcvRead) {
  // Version 1, two curves (only the first is read), three points as (output, input).
  WriteBytes("c.acv", Acv({0, 1, 0, 2, 0, 3, 0, 200, 0, 128, 0, 0, 0, 0, 0, 255, 0, 255, 0, 9, 0, 9}));
  SplinePtr s(r3dSplImportACV(Path("c.acv").c_str()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, R3D_SPL_POLY);
  ASSERT_EQ(s->keyCount, 3);
  const auto* k = static_cast<const r3dSPLKEY*>(s->keys);
  const float times[3] = {0, 128, 255}, values[3] = {0, 200, 255};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(k[i].time, times[i]);
    EXPECT_EQ(k[i].value, values[i]);
  }
  EXPECT_FLOAT_EQ(r3dSplEval(s.get(), 128, nullptr), 200);
}

TEST_F(CurveFiles, DamagedAcvRefused) {
  // High bytes make numbers too large: 1, 1 is 257 curves or points, 1, 5 is an output of 261 and
  // 2, 5 an input of 517. short.acv declares two points but ends after the second one's output.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"version.acv", Acv({0, 4, 0, 1, 0, 1, 0, 5, 0, 5})},
      {"curves.acv", Acv({0, 1, 1, 1, 0, 1, 0, 5, 0, 5})},
      {"count.acv", Acv({0, 1, 0, 1, 1, 1, 0, 5, 0, 5})},
      {"high.acv", Acv({0, 1, 0, 1, 0, 1, 1, 5, 0, 5})},
      {"high2.acv", Acv({0, 1, 0, 1, 0, 1, 0, 5, 2, 5})},
      {"short.acv", Acv({0, 1, 0, 1, 0, 2, 0, 5, 0, 5, 0, 6})},
      {"head.acv", Acv({0, 1, 0})},
      {"dup.acv", Acv({0, 1, 0, 1, 0, 2, 0, 5, 0, 7, 0, 9, 0, 7})},  // same input twice
  };
  for (const Case& c : cases) {
    WriteBytes(c.name, c.bytes);
    EXPECT_EQ(r3dSplImportACV(Path(c.name).c_str()), nullptr) << c.name;
  }
  EXPECT_EQ(r3dSplImportACV(Path("missing.acv").c_str()), nullptr);
}

// Both readers over memory streams read what they read from files, leave the
// stream open and the caller's current handle current.
TEST_F(CurveFiles, ReadersOverMemoryStreams) {
  const std::string text = "1\n\n0.000   0.000\n0.250   0.500\n0.750   1.000\n1.000   1.000\n\n3\n4\n";
  const std::string acv = Acv({0, 1, 0, 1, 0, 2, 0, 9, 0, 1, 0, 7, 0, 200});
  // An unrelated stream that serves only as the caller's current handle.
  tioHANDLE* mine = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  ASSERT_NE(mine, nullptr);
  struct Case {
    const std::string* bytes;
    uint32_t mode;
    r3dSpline* (*reader)(tioHANDLE*);
    int32_t keys;
  } cases[] = {{&text, TIO_READ, r3dSplhImportTxt, 2}, {&acv, TIO_READ | TIO_BINARY, r3dSplhImportACV, 2}};
  for (const Case& c : cases) {
    tioHANDLE* h = tioInitMemory(c.bytes->data(), static_cast<int32_t>(c.bytes->size()), c.mode);
    ASSERT_NE(h, nullptr);
    // Set after h is opened, so mine is current when the reader starts, whatever opening a stream
    // does to the current handle.
    tioSetHandle(mine);
    SplinePtr s(c.reader(h));
    EXPECT_EQ(tioGetHandle(), mine);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->keyCount, c.keys);
    EXPECT_EQ(tiohTermHandle(h), 1);  // still open
  }
  WriteBytes("m.spl", text);
  SplinePtr fromFile(r3dSplImportTxt(Path("m.spl").c_str()));
  ASSERT_NE(fromFile, nullptr);
  EXPECT_EQ(fromFile->flags, 3u);
  EXPECT_EQ(fromFile->value, 4);
  // A damaged stream is refused like a damaged file.
  const std::string cut = text.substr(0, 20);
  tioHANDLE* h = tioInitMemory(cut.data(), static_cast<int32_t>(cut.size()), TIO_READ);
  EXPECT_EQ(r3dSplhImportTxt(h), nullptr);
  tiohTermHandle(h);
  EXPECT_EQ(r3dSplhImportTxt(nullptr), nullptr);
  EXPECT_EQ(r3dSplhImportACV(nullptr), nullptr);
  tiohTermHandle(mine);
}

TEST_F(CurveFiles, AcvWriteAndRoundTrip) {
  SplinePtr s = Poly({{0, 10}, {64, 90.4f}, {255, 255}});
  ASSERT_EQ(r3dSplExportACV(s.get(), Path("w.acv").c_str()), 1);
  // Output comes before input in each pair, so the key at time 64 is written as 90, 64. All
  // numbers lie within 0 to 255 and are not rescaled; only the fraction of 90.4 is lost.
  EXPECT_EQ(ReadBytes("w.acv"), Acv({0, 1, 0, 1, 0, 3, 0, 10, 0, 0, 0, 90, 0, 64, 0, 255, 0, 255}));
  SplinePtr r(r3dSplImportACV(Path("w.acv").c_str()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->keyCount, 3);
  EXPECT_EQ(static_cast<const r3dSPLKEY*>(r->keys)[1].value, 90);
}

TEST_F(CurveFiles, AcvWriteRescales) {
  // The value 300 exceeds a byte, and both axes are then mapped onto 1 to 255: values 100 and 300
  // become 1 and 255, and time 0 becomes 1 although it would have fitted.
  SplinePtr s = Poly({{0, 100}, {255, 300}});
  ASSERT_EQ(r3dSplExportACV(s.get(), Path("r.acv").c_str()), 1);
  EXPECT_EQ(ReadBytes("r.acv"), Acv({0, 1, 0, 1, 0, 2, 0, 1, 0, 1, 0, 255, 0, 255}));
}

TEST_F(CurveFiles, AcvExportRefusals) {
  SplinePtr empty(r3dSplCreate(R3D_SPL_POLY, 0, 0));
  EXPECT_EQ(r3dSplExportACV(empty.get(), Path("e.acv").c_str()), 0);
  SplinePtr lin(r3dSplCreate(R3D_SPL_LINEAR, 0, 0));
  const r3dSPLKEY k{0, 1, 1};
  r3dSplInsertKey(lin.get(), 0, &k);
  EXPECT_EQ(r3dSplExportACV(lin.get(), Path("l.acv").c_str()), 0);
  SplinePtr many(r3dSplCreate(R3D_SPL_POLY, 0, 0));
  // Times 0 to 255 and the value 1 all fit a byte, so only the number of keys can cause the
  // refusal.
  for (int i = 0; i < 256; ++i) {
    const r3dSPLKEY key{0, static_cast<float>(i), 1};
    r3dSplInsertKey(many.get(), i, &key);
  }
  EXPECT_EQ(r3dSplExportACV(many.get(), Path("m.acv").c_str()), 0);
  EXPECT_FALSE(Exists("e.acv") || Exists("l.acv") || Exists("m.acv"));
  // A number that fits no byte stops the export and leaves the old file alone.
  WriteBytes("keep.acv", "old");
  SplinePtr nan = Poly({{0, 1}, {5, std::numeric_limits<float>::quiet_NaN()}});
  EXPECT_EQ(r3dSplExportACV(nan.get(), Path("keep.acv").c_str()), 0);
  // An export that opened the target for writing before checking the numbers would have emptied
  // it.
  EXPECT_EQ(ReadBytes("keep.acv"), "old");
}

}  // namespace
