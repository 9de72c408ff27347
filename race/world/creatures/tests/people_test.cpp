// The people's data, headless: the walker path files (names taken from a
// level, every second point kept, counts and values checked against the
// bytes, the writer's files read back) and the sole prints walking people
// leave (alternating feet, the delay, the path states that print, the video
// switch and the prototype that never prints, the prints' mapping).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/flare/flare.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "math/r3d.h"
#include "race/world/creatures/creatures_local.h"
#include "testing/framework.h"
#include "testing/scratch.h"

namespace {

// Point k of a test path: time k / 2, x = k, state k.
peopPATH_POINT point(int32_t k) {
  // Times are halves and the other values small whole numbers, so floats hold them exactly and the
  // tests can compare with EXPECT_EQ after a trip through a file.
  const float f = static_cast<float>(k);
  return {0.5f * f, {f, 0.0f, 2.0f * f}, {0.0f, 0.0f, 1.0f}, f};
}

// The states count up with k, so a kept point tells by its values which source point it came from.
std::vector<peopPATH_POINT> points(int32_t n) {
  std::vector<peopPATH_POINT> out;
  for (int32_t k = 0; k < n; ++k) out.push_back(point(k));
  return out;
}

// The file the writer makes, read back as bytes.
std::vector<uint8_t> fileBytes(const std::vector<peopPATH_POINT>& pts) {
  // The check on the write is an EXPECT because GoogleTest's ASSERT macros return nothing, which a
  // function with a result can't do.
  const std::string path = drovak::testing::scratchPath("bytes.dat");
  EXPECT_EQ(peoplePathWrite(path.c_str(), pts.data(), static_cast<int32_t>(pts.size())), 1);
  const std::string text = drovak::testing::readText(path);
  return {text.begin(), text.end()};
}

// Low byte first: 5 becomes 05 00 00 00. Only the count changes, not the points, so the header can
// be made to disagree with the size. The vector must already reach four bytes past
// PEOP_PATH_COUNT_AT.
void setCount(std::vector<uint8_t>& bytes, uint32_t n) {
  for (int i = 0; i < 4; ++i) bytes[PEOP_PATH_COUNT_AT + i] = static_cast<uint8_t>(n >> (8 * i));
}

// Copied bytewise because the offset need not be aligned for a float. The caller keeps at + 4
// within the vector.
void setFloat(std::vector<uint8_t>& bytes, size_t at, float f) { std::memcpy(&bytes[at], &f, sizeof f); }

class PeoplePath : public ::testing::Test {
 protected:
  // GoogleTest calls TearDown even when SetUp fails, so stop() also runs after a start that
  // failed.
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData})) << framework.failure();
  }
  void TearDown() override { framework.stop(); }
  drovak::testing::Framework framework;
};

TEST(PeoplePathName, OnlyPlainNamesBelowTheDataFolder) {
  // The two lengths sit on either side of the limit. Both strings must outlive the table below,
  // which keeps only their c_str() pointers.
  const std::string longest(PEOP_PATH_NAME_MAX, 'a');
  const std::string tooLong(PEOP_PATH_NAME_MAX + 1, 'a');
  const struct {
    const char* name;
    int32_t safe;
  } cases[] = {{"walk_1", 1},        {longest.c_str(), 1}, {"", 0},
               {tooLong.c_str(), 0}, {"/etc/passwd", 0},   {"paths/walk", 0},
               {"paths\\walk", 0},   {"C:walk", 0},        {"..", 0},
               {"walk..1", 0}};
  for (const auto& c : cases) EXPECT_EQ(peopleIsSafePathName(c.name), c.safe) << c.name;
  EXPECT_EQ(peopleIsSafePathName(nullptr), 0);
}

TEST_F(PeoplePath, FivePointsKeepPointsZeroAndTwoThroughTheWriterAndTheFile) {
  const std::string path = drovak::testing::scratchPath("walk5.dat");
  const std::vector<peopPATH_POINT> pts = points(5);
  ASSERT_EQ(peoplePathWrite(path.c_str(), pts.data(), 5), 1);
  // The cursor starts with 7 and 3.0 left in it, so the zero checks on index and time show that
  // loading resets them.
  PeoplePathCursor cursor{7, 3.0f, 0, nullptr};
  ASSERT_EQ(peoplePathLoadFile(path.c_str(), &cursor), 1);
  // Five points give 5 / 2 = 2, rounded down: points 0 and 2 stay, and the last one, 4, is
  // dropped.
  ASSERT_EQ(cursor.count, 2);
  EXPECT_EQ(cursor.index, 0);
  EXPECT_EQ(cursor.time, 0.0f);
  for (int32_t k = 0; k < 2; ++k) {
    // Kept point k is source point 2k, so k = 1 must read time 1, x 2, z 4 and state 2.
    const peopPATH_POINT want = point(2 * k);
    const peopPATH_POINT& got = cursor.points[k];
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.position.x, want.position.x);
    EXPECT_EQ(got.position.z, want.position.z);
    EXPECT_EQ(got.heading.z, 1.0f);
    EXPECT_EQ(got.state, want.state);
  }
  peoplePathFree(&cursor);
  EXPECT_EQ(cursor.points, nullptr);
  EXPECT_EQ(peoplePathLoadFile(drovak::testing::scratchPath("missing.dat").c_str(), &cursor), 0);
}

TEST_F(PeoplePath, DamagedFilesFailAsAMissingOneDoes) {
  const std::vector<uint8_t> good = fileBytes(points(4));
  // The offsets used below rest on this size: a header, then the records back to back with nothing
  // after them.
  ASSERT_EQ(good.size(), static_cast<size_t>(PEOP_PATH_HEADER + 4 * PEOP_PATH_POINT));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t ok;
  };
  std::vector<Case> cases;
  cases.push_back({"four points keep two", good, 1});
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + PEOP_PATH_HEADER), 0});
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + PEOP_PATH_HEADER - 1), 0});
  std::vector<uint8_t> three = fileBytes(points(3));
  // 3 / 2 leaves a single point, and a path of one point is refused.
  cases.push_back({"three points keep one", three, 0});
  std::vector<uint8_t> larger = good;
  setCount(larger, 5);
  cases.push_back({"count beyond the bytes", larger, 0});
  std::vector<uint8_t> huge = good;
  // As a signed 32-bit number this is -1, and multiplied by the record size it wraps in 32 bits,
  // so a careless size check would let it through.
  setCount(huge, 0xFFFFFFFFu);
  cases.push_back({"count of 2^32 - 1", huge, 0});
  std::vector<uint8_t> nanKept = good;
  // Record 2 has an even index and is kept, so its NaN must fail the whole file.
  setFloat(nanKept, PEOP_PATH_HEADER + 2 * PEOP_PATH_POINT + 8, std::numeric_limits<float>::quiet_NaN());
  cases.push_back({"NaN in a kept point", nanKept, 0});
  std::vector<uint8_t> infTime = good;
  setFloat(infTime, PEOP_PATH_HEADER, std::numeric_limits<float>::infinity());
  cases.push_back({"infinite time", infTime, 0});
  std::vector<uint8_t> nanDropped = good;
  // The same offset in record 1, which is skipped: values count only in points that are kept.
  setFloat(nanDropped, PEOP_PATH_HEADER + PEOP_PATH_POINT + 8, std::numeric_limits<float>::quiet_NaN());
  cases.push_back({"NaN in a dropped point", nanDropped, 1});
  for (const Case& c : cases) {
    // A fresh cursor for each case, so a refused file must leave the count at 0 and the points
    // null.
    PeoplePathCursor cursor{};
    EXPECT_EQ(peoplePathParse(c.bytes.data(), c.bytes.size(), &cursor), c.ok) << c.what;
    EXPECT_EQ(cursor.count, c.ok ? 2 : 0) << c.what;
    EXPECT_EQ(cursor.points != nullptr, c.ok == 1) << c.what;
    // Runs after refused files too, so freeing has to accept null points.
    peoplePathFree(&cursor);
  }
}

// ---- sole prints -----------------------------------------------------------------

void setInt(vekPtrInt store, const char* section, const char* key, int32_t value) {
  // Section first, then key, then value. SetUp comes here four times for one section, so adding
  // one that already exists must do no harm.
  vekCfgAddSection(store, section);
  vekCfgAddInt(store, section, key);
  vekCfgSetInt(store, section, key, value);
}

class PeopleSoles : public ::testing::Test {
 protected:
  void SetUp() override {
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors}))
        << framework.failure();
    ASSERT_EQ(txmInit(nullptr, 16), 1);
    ASSERT_EQ(flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY), 1);
    // Stored as whole hundredths. They have to be set before peopleInitSoles, which the tests call
    // later and which takes them into its tuning.
    setInt(VEKCFG_SESSION, PEOP_SOLE_SECTION, PEOP_SOLE_KEY_DELAY, 50);    // 0.5 s
    setInt(VEKCFG_SESSION, PEOP_SOLE_SECTION, PEOP_SOLE_KEY_SHIFT_X, 10);  // 0.1
    setInt(VEKCFG_SESSION, PEOP_SOLE_SECTION, PEOP_SOLE_KEY_SHIFT_Y, 2);   // 0.02
    setInt(VEKCFG_SESSION, PEOP_SOLE_SECTION, PEOP_SOLE_KEY_SIZE, 8);      // 0.08
    r3dMFromPosDirXZ(&at, &facing, &placement);
  }
  void TearDown() override {
    // Taken down in the reverse of the order in SetUp, with the framework last.
    flareTermShine();
    txmTerm();
    framework.stop();
  }
  // Kept out of SetUp so that one test can run without the texture.
  void makeTexture() {
    txmCREATE create{PEOP_TEX_SOLE, 0, 0};
    ASSERT_NE(txmCreateTexture(&create), nullptr);
  }
  int32_t shineCount() {
    int32_t n = 0;
    for (int32_t i = 0; i < FLARE_MAX_SHINES; ++i) n += flareGetShine(i)->used ? 1 : 0;
    return n;
  }
  drovak::testing::Framework framework;
  const r3dV at{3.0f, 0.0f, 4.0f}, facing{0.0f, 0.0f, 1.0f};
  r3dM placement{};
};

TEST_F(PeopleSoles, WithoutTheTextureThePersonFails) {
  // A non-null dummy that is never dereferenced: finding null afterwards proves that the failing
  // call cleared the output.
  peopSOLES* soles = reinterpret_cast<peopSOLES*>(1);
  EXPECT_EQ(peopleInitSoles(nullptr, &soles), 0);
  EXPECT_EQ(soles, nullptr);
  ASSERT_EQ(framework.reports.errors.size(), 1u);
  EXPECT_NE(framework.reports.errors[0].find(PEOP_TEX_SOLE), std::string::npos);
}

TEST_F(PeopleSoles, AlternateFeetEveryDelayOnlyWhileWalkingOnAPrintingState) {
  makeTexture();
  peopSOLES* soles = nullptr;
  ASSERT_EQ(peopleInitSoles(nullptr, &soles), 1);
  ASSERT_NE(soles, nullptr);
  EXPECT_FLOAT_EQ(soles->tuning.timeDelay, 0.5f);
  // 1/8 s steps for 2 s: a print at 1/8, 5/8, 9/8 and 13/8 s (countdown at or below 0).
  int32_t made = 0;
  // 1/8 is exact in binary, so the countdown from 0.5 reaches zero after exactly four steps and
  // rounding can't shift a print by a step.
  for (int32_t i = 0; i < 16; ++i) made += peopleStepSoles(soles, &placement, PEOP_REQ_WALK, 1, 0.125f);
  EXPECT_EQ(made, 4);
  EXPECT_EQ(shineCount(), 4);
  // The first print is the right foot's (+x side of a person facing +z: the
  // placement's X axis), the second the left's.
  r3dV x;
  r3dMGetXAxis(&placement, &x);
  const flareSHINE* first = flareGetShine(0);
  const flareSHINE* second = flareGetShine(1);
  // The mean of the four corners is the print's centre, whatever way the quad is turned.
  const float cx1 = 0.25f * (first->quad[0].x + first->quad[1].x + first->quad[2].x + first->quad[3].x);
  const float cx2 = 0.25f * (second->quad[0].x + second->quad[1].x + second->quad[2].x + second->quad[3].x);
  // The centres lie 0.1 to either side of x = 3, measured along the placement's own X axis.
  EXPECT_NEAR(cx1, at.x + 0.1f * x.x, 1e-5f);
  EXPECT_NEAR(cx2, at.x - 0.1f * x.x, 1e-5f);
  EXPECT_NEAR(first->quad[0].y, 0.02f, 1e-6f);
  EXPECT_EQ(first->callback, _peopleSoleRight);
  EXPECT_EQ(second->callback, _peopleSoleLeft);
  EXPECT_FLOAT_EQ(first->life, 30.0f);
  EXPECT_FLOAT_EQ(first->fadeIn, 0.2f);
  EXPECT_FLOAT_EQ(first->fadeOut, 10.0f);
  // Standing, kicking while walking, or on a state that leaves none: no print.
  const struct {
    uint32_t requests;
    int32_t state;
    int32_t prints;
  } cases[] = {{0, 1, 0},
               {PEOP_REQ_WALK | PEOP_REQ_KICK, 1, 0},
               {PEOP_REQ_WALK, 0, 0},
               {PEOP_REQ_WALK, 4, 0},
               {PEOP_REQ_WALK, 2, 1},
               {PEOP_REQ_WALK, 3, 1},
               {PEOP_REQ_WALK, 5, 1}};
  for (const auto& c : cases) {
    // Makes a print due in each case, so a result of 0 can come only from the requests or the
    // state, not from the delay.
    soles->countdown = 0.0f;
    EXPECT_EQ(peopleStepSoles(soles, &placement, c.requests, c.state, 0.01f), c.prints)
        << c.requests << " state " << c.state;
  }
  peopleFreeSoles(&soles);
  EXPECT_EQ(soles, nullptr);
}

TEST_F(PeopleSoles, TheVideoSwitchAndTheRepairManLeaveNone) {
  makeTexture();
  setInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY, 0);
  peopSOLES* soles = nullptr;
  // Switched off is no failure: the call returns 1 with null soles, where a missing texture
  // returns 0.
  EXPECT_EQ(peopleInitSoles(nullptr, &soles), 1);
  EXPECT_EQ(soles, nullptr);
  vekCfgSetInt(VEKCFG_APP, PEOP_SOLE_VIDEO_SECTION, PEOP_SOLE_VIDEO_KEY, 1);
  scnPROTO proto{};
  vekStrCopy(proto.name, sizeof proto.name, PEOP_SOLE_NO_PRINTS_PROTO);
  scnINSTANCE person{};
  person.proto = &proto;
  EXPECT_EQ(peopleInitSoles(&person, &soles), 1);
  EXPECT_EQ(soles, nullptr);
  // The control case: only the name changes on the same instance, so the null before it came from
  // the name.
  vekStrCopy(proto.name, sizeof proto.name, "Walker");
  EXPECT_EQ(peopleInitSoles(&person, &soles), 1);
  EXPECT_NE(soles, nullptr);
  peopleFreeSoles(&soles);
}

TEST(PeopleSoleMapping, GreyFromAlphaMirroredCoordinatesAndMultiply) {
  for (int32_t left = 0; left < 2; ++left) {
    rendWVERTEX quad[4]{};
    const uint32_t alphas[4] = {0, 255, 127, 64};
    // The low 24 bits are filler that the callback must overwrite, while the alpha in the top byte
    // must survive.
    for (int32_t i = 0; i < 4; ++i) quad[i].color = alphas[i] << 24 | 0x123456u;
    rendMATERIAL material{};
    material.flags = RENDM_BLEND | RENDM_ALPHA;
    (left ? _peopleSoleLeft : _peopleSoleRight)(nullptr, quad, &material);
    // The alpha flag gives way to multiply, and blend stays.
    EXPECT_EQ(material.flags, RENDM_BLEND | RENDM_MULTIPLY);
    const float uLeft[4] = {1, 1, 0, 0}, vLeft[4] = {1, 0, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
      // Truncated, not rounded: alphas 0, 255, 127 and 64 give greys 128, 0, 64 and 95 (from
      // 95.87). The more opaque the corner, the darker the grey.
      const uint32_t grey = static_cast<uint32_t>((1.0f - alphas[i] / 255.0f) * 128.0f);
      EXPECT_EQ(quad[i].color, alphas[i] << 24 | grey << 16 | grey << 8 | grey) << i;
      // The right foot's coordinates are the left's mirrored in u.
      EXPECT_EQ(quad[i].u, left ? uLeft[i] : 1.0f - uLeft[i]) << i;
      EXPECT_EQ(quad[i].v, vLeft[i]) << i;
    }
  }
}

}  // namespace
