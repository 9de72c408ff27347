// The slider and sound data readers against files made by their writers and,
// for damage, by hand-built chunk trees: both slider forms, the ".bak"
// fall-backs, the limits of 50 and 1000 records with their one warning, and
// walks that must refuse end offsets that do not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"
#include "platform/win/winpath.h"
#include "testing/chunkbytes.h"
#include "testing/framework.h"
#include "testing/scratch.h"

using drovak::testing::ChunkBytes;
using drovak::testing::readBytes;
using drovak::testing::scratchPath;
using drovak::testing::writeBytes;

namespace {

using drovak::testing::Channels;

// The framework is started once for the suite with the data part alone, while gtest builds a new
// fixture object for each test, so the reports begin empty every time.
class Readers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(s_framework.start({.parts = drovak::testing::Parts::kData})) << s_framework.failure();
  }
  static void TearDownTestSuite() { s_framework.stop(); }

  // Counts the warnings that contain the given text. A warning that contains it twice still counts
  // once, so a result of 1 means exactly one matching report.
  int32_t countWarnings(const std::string& part) const {
    int32_t n = 0;
    for (const std::string& w : reports.warnings) n += w.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  inline static drovak::testing::Framework s_framework;
  // Collects errors and warnings for the length of one test. A test that loops over several files
  // clears the list it checks, or the counts would add up across the rounds.
  drovak::testing::Reports reports{Channels::kTioErrors | Channels::kTioWarnings};
};

// The records of a reader, freed when the test ends.
struct Sliders {
  vekSlider** array = nullptr;
  // Overwritten by the constructor with the reader's result: -1 for a refused file, otherwise the
  // number of records in the array.
  int32_t count = -1;
  explicit Sliders(const std::string& path) { count = vekgReadSliders(path.c_str(), &array); }
  // A refused file leaves the array null and the count at -1. The count is raised to 0 so that the
  // free function is not handed a negative number.
  ~Sliders() { vekgFreeSliders(array, count < 0 ? 0 : count); }
  // The index is not checked, so a test asserts the count before it looks at a record.
  const vekSlider& operator[](int32_t i) const { return *array[i]; }
};

// The same holder for sound entries: it reads in the constructor and owns the array until its
// destructor frees it, also when an assertion leaves the test early.
struct SoundDat {
  vekSoundDatEntry** array = nullptr;
  int32_t count = -1;
  explicit SoundDat(const std::string& path) { count = vekgReadSoundDat(path.c_str(), &array); }
  ~SoundDat() { vekgFreeSoundDat(array, count < 0 ? 0 : count); }
  const vekSoundDatEntry& operator[](int32_t i) const { return *array[i]; }
};

// The length comes from the string and nothing is appended, so an empty text gives a file of zero
// bytes.
bool writeText(const std::string& path, const std::string& text) {
  return winWriteFileAtomic(path.c_str(), text.data(), text.size());
}

// One slider of each kind: float, plain and spline. They also bring a semicolon inside an
// explanation, an empty explanation and a range that starts below zero.
std::vector<vekSlider> sampleSliders() {
  return {vekgMakeSlider("Grip", VEK_SLIDER_FLOAT, 0, 100, 25, 0.5f, 2.5f, "Tyre grip; higher holds"),
          vekgMakeSlider("Laps", 0, 1, 9, 3, 0.0f, 0.0f, ""),
          vekgMakeSlider("Curve", VEK_SLIDER_SPLINE, -5, 5, 0, -1.0f, 1.0f, "Steering curve")};
}

// The floats are compared exactly. That works in the text form too because the values used, such
// as 0.5, 2.5 and 0.25, have exact binary forms. The size is checked against the constant and not
// against the expected record.
void expectSame(const vekSlider& got, const vekSlider& want) {
  EXPECT_EQ(got.size, VEK_SLIDER_SIZE);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_STREQ(got.name, want.name);
  EXPECT_EQ(got.first, want.first);
  EXPECT_EQ(got.last, want.last);
  EXPECT_EQ(got.current, want.current);
  EXPECT_EQ(got.firstValue, want.firstValue);
  EXPECT_EQ(got.lastValue, want.lastValue);
  EXPECT_STREQ(got.explain, want.explain);
}

// Slider i is named "S" plus i and has i as its current value, so a record shows which position it
// was written at. From i = 11 on the current value lies outside the range 0 to 10.
std::vector<vekSlider> numberedSliders(int n) {
  std::vector<vekSlider> v;
  for (int i = 0; i < n; ++i)
    v.push_back(vekgMakeSlider(("S" + std::to_string(i)).c_str(), 0, 0, 10, i, 0, 0, ""));
  return v;
}

// ---- Slider files --------------------------------------------------------------

TEST_F(Readers, BothSliderFormsReadBackWhatTheirWritersWrote) {
  const std::vector<vekSlider> want = sampleSliders();
  for (const char* name : {"forms.ini", "forms.vek"}) {
    SCOPED_TRACE(name);
    const std::string path = scratchPath(name);
    // The reader gets nothing but the path, so the writer has to be picked to suit the extension:
    // chunks for .vek, text for .ini.
    ASSERT_TRUE(std::string(name).ends_with(".vek") ? vekgWriteSliderFile(path.c_str(), want)
                                                    : vekgWriteSliderText(path.c_str(), want));
    Sliders got(path);
    ASSERT_EQ(got.count, 3);
    for (int32_t i = 0; i < got.count; ++i) expectSame(got[i], want[static_cast<size_t>(i)]);
    EXPECT_TRUE(reports.warnings.empty());
  }
  // The stored names are scrambled: no plain name in the chunk form.
  const std::vector<uint8_t> bytes = vekgSliderBytes(want);
  // The string is built from the whole byte range, so zero bytes do not end the search early.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("Grip"), std::string::npos);
}

// HIDDEN is 0, so the line with 7 8 9 is dropped and the values stay 1 2 3. The unknown mask word
// and the unknown keyword each give a warning, and neither changes the slider read so far: the
// FLOAT flag survives "Mask round".
TEST_F(Readers, TextKeywordsMatchInAnyCaseAndThePreprocessorWorks) {
  const std::string path = scratchPath("case.ini");
  ASSERT_TRUE(writeText(path,
                        "// tuning of the demo\n"
                        "#define HIDDEN 0\n"
                        "key \"Speed\"\n"
                        "MASK FLOAT\n"
                        "vAlUeS 1 2 3\n"
                        "fvalues 0.25 -4\n"
                        "#if HIDDEN\n"
                        "Values 7 8 9\n"
                        "#endif\n"
                        "EXPLAIN     top speed; in km/h\n"
                        "Mask round\n"
                        "Colour red\n"));
  Sliders got(path);
  ASSERT_EQ(got.count, 1);
  expectSame(got[0], vekgMakeSlider("Speed", VEK_SLIDER_FLOAT, 1, 2, 3, 0.25f, -4.0f, "top speed; in km/h"));
  EXPECT_EQ(countWarnings("Unexpected keyword round"), 1);
  EXPECT_EQ(countWarnings("Unexpected keyword Colour"), 1);
}

// Values before any Key is reported as an error, yet the result is 0 and not -1, and the Key after
// it adds no slider.
TEST_F(Readers, TextEdgeCases) {
  const struct {
    const char* name;
    const char* text;
    int32_t count;
    const char* error;  // a report the reader must give, or null
  } cases[] = {
      {"empty.ini", "", 0, nullptr},
      {"values-first.ini", "Values 1 2 3\nKey \"Late\"\n", 0, "Unexpected keyword Values"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reports.errors.clear();
    const std::string path = scratchPath(c.name);
    ASSERT_TRUE(writeText(path, c.text));
    Sliders got(path);
    EXPECT_EQ(got.count, c.count);
    // A count of 0 still comes with an array, unlike a refusal, which leaves the pointer alone.
    EXPECT_NE(got.array, nullptr);
    if (c.error) {
      // Exactly one error is required before the first one is read, which also keeps the index
      // valid.
      ASSERT_EQ(reports.errors.size(), 1u);
      EXPECT_NE(reports.errors[0].find(c.error), std::string::npos) << reports.errors[0];
    }
  }
}

TEST_F(Readers, AMissingIniFallsBackToItsBakButAVekNever) {
  const std::vector<vekSlider> want = sampleSliders();
  ASSERT_TRUE(vekgWriteSliderText(scratchPath("only-bak.bak").c_str(), want));
  Sliders fromBak(scratchPath("only-bak.ini"));
  EXPECT_EQ(fromBak.count, 3);

  // The .bak holds a good chunk file, so the refusal below comes from the missing .vek and not
  // from bad content.
  ASSERT_TRUE(vekgWriteSliderFile(scratchPath("binary-bak.bak").c_str(), want));
  // A marker address that is never dereferenced. Finding it unchanged after the call shows that a
  // failed read does not write to the caller's pointer.
  vekSlider** untouched = reinterpret_cast<vekSlider**>(0x1);
  EXPECT_EQ(vekgReadSliders(scratchPath("binary-bak.vek").c_str(), &untouched), -1);
  EXPECT_EQ(untouched, reinterpret_cast<vekSlider**>(0x1));
  EXPECT_EQ(vekgReadSliders(scratchPath("nothing-at-all.ini").c_str(), &untouched), -1);
}

TEST_F(Readers, FiftySlidersAtMostWithOneWarningAndTheFiftiethUnchanged) {
  // Two more than the limit, so that a warning given per surplus slider would show up as 2.
  std::vector<vekSlider> many = numberedSliders(52);
  for (const char* name : {"many.ini", "many.vek"}) {
    SCOPED_TRACE(name);
    reports.warnings.clear();
    const std::string path = scratchPath(name);
    ASSERT_TRUE(std::string(name).ends_with(".vek") ? vekgWriteSliderFile(path.c_str(), many)
                                                    : vekgWriteSliderText(path.c_str(), many));
    Sliders got(path);
    ASSERT_EQ(got.count, VEK_SLIDER_MAX);
    // Index 49 holds S49 with the current value 49. It has to come back as written, neither
    // clamped to its last value 10 nor overwritten by the surplus sliders.
    expectSame(got[VEK_SLIDER_MAX - 1], many[VEK_SLIDER_MAX - 1]);
    EXPECT_EQ(countWarnings("Too many sliders in file"), 1);
  }
}

TEST_F(Readers, AnUnknownFieldChunkIsReportedAndTheDefinitionKept) {
  ChunkBytes b;
  b.chunk(VEKG_SLD_ROOT, 0, [](ChunkBytes& root) {
    root.f32(VEKG_SLD_VERSION);
    root.chunk(VEKG_SLD_DEF, 0, [](ChunkBytes& def) {
      // The unknown field stands before the known one on purpose: the value 4 is found only if the
      // walk steps over the unknown chunk and goes on.
      def.chDWord(0x3026, 7);
      def.chDWord(VEKG_SLD_CURRENT, 4);
    });
    root.chDWord(0x3099, 1);  // not a definition: skipped with its own warning
  });
  const std::string path = scratchPath("unknown.vek");
  ASSERT_TRUE(writeBytes(path, b.bytes()));
  Sliders got(path);
  ASSERT_EQ(got.count, 1);
  EXPECT_EQ(got[0].current, 4);
  EXPECT_EQ(countWarnings("Unexpected chunk 0x00003026"), 1);
  EXPECT_EQ(countWarnings("Unexpected chunk 0x00003099, 0x00000220 expecting"), 1);
}

// Damaged trees: every one is refused (-1), and what was read before is freed
// (the leak checker of the sanitized build sees any record left behind).
std::vector<std::pair<const char*, std::vector<uint8_t>>> damagedSliderFiles() {
  const std::vector<uint8_t> good = vekgSliderBytes(numberedSliders(3));
  std::vector<std::pair<const char*, std::vector<uint8_t>>> out;
  // Returns a copy of the good file with the four bytes at the given offset replaced by an end
  // offset, lowest byte first: 0x0102 is stored as 02 01 00 00.
  auto patched = [&](size_t at, uint32_t end) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(end >> (8 * i));
    return b;
  };
  // Offsets: root header 0..5, version 6..9, first definition at 10.
  out.emplace_back("root end past the file", patched(2, static_cast<uint32_t>(good.size()) + 1));
  // The definition's header takes bytes 10 to 15, two for the id and four for the end at 12. An
  // end of 12 therefore points into the header itself.
  out.emplace_back("definition end before its header", patched(12, 12));
  out.emplace_back("definition end past the root", patched(12, static_cast<uint32_t>(good.size()) + 40));
  // The first field starts at 16 with its end stored at 18. An end of 10 leads back to the start
  // of the definition, so a walk that followed it would not move forward.
  out.emplace_back("field end before its header", patched(18, 10));
  // The stored ends still describe the full length, so the root now reaches three bytes past the
  // data.
  out.emplace_back("truncated", std::vector<uint8_t>(good.begin(), good.end() - 3));
  // Well formed apart from its root id, which belongs to sound data.
  out.emplace_back("foreign root", ChunkBytes().chunk(VEKG_SND_ROOT, 0, [](ChunkBytes& r) { r.f32(1); }).bytes());
  ChunkBytes shortField;
  shortField.chunk(VEKG_SLD_ROOT, 0, [](ChunkBytes& root) {
    root.f32(1);
    root.chunk(VEKG_SLD_DEF, 0,
               [](ChunkBytes& def) { def.chunk(VEKG_SLD_FIRST, 0, [](ChunkBytes& f) { f.u16(1); }); });
  });
  // All the end offsets fit here; only the size of the field's content is wrong for a dword.
  out.emplace_back("dword field of two bytes", shortField.bytes());
  // A root too short for its version, whatever bytes follow it.
  std::vector<uint8_t> shortRoot = patched(2, 6);
  // An end of 6 closes the root right after its header, so the version at 6 to 9 lies outside it
  // although the bytes are there.
  out.emplace_back("root without room for its version", shortRoot);
  return out;
}

TEST_F(Readers, DamagedSliderChunksAreRefused) {
  for (const auto& [what, bytes] : damagedSliderFiles()) {
    SCOPED_TRACE(what);
    const std::string path = scratchPath("damaged.vek");
    ASSERT_TRUE(writeBytes(path, bytes));
    Sliders got(path);
    EXPECT_EQ(got.count, -1);
  }
}

// ---- Sound data files ----------------------------------------------------------

TEST_F(Readers, SoundDataReadsBackWhatItsWriterWrote) {
  const std::string path = scratchPath(VEKG_SOUND_FILE);
  ASSERT_TRUE(
      vekgWriteSoundDat(path.c_str(), {vekgMakeSoundDat("engine", 80, 1), vekgMakeSoundDat("horn", 0, 0)}));
  SoundDat got(path);
  ASSERT_EQ(got.count, 2);
  EXPECT_EQ(got[0].size, VEK_SOUNDDAT_SIZE);
  EXPECT_STREQ(got[0].name, "engine");
  EXPECT_EQ(got[0].value1, 80u);
  EXPECT_EQ(got[0].value2, 1u);
  EXPECT_STREQ(got[1].name, "horn");

  // The same file is written again without entries. As with sliders, reading it gives a count of 0
  // and an array that is not null.
  ASSERT_TRUE(vekgWriteSoundDat(path.c_str(), {}));
  SoundDat empty(path);
  EXPECT_EQ(empty.count, 0);
  EXPECT_NE(empty.array, nullptr);
}

// The second entry has two names and only the second value: the later name replaces the earlier
// one. In the first entry both absent values read as 0.
TEST_F(Readers, SoundEntriesKeepTheirLastNameAndMissingValuesStayZero) {
  ChunkBytes b;
  b.chunk(VEKG_SND_ROOT, 0, [](ChunkBytes& root) {
    root.f32(1);
    root.chunk(VEKG_SND_ENTRY, 0, [](ChunkBytes& e) { e.chString(VEKG_SND_NAME, "only"); });
    root.chunk(VEKG_SND_ENTRY, 0, [](ChunkBytes& e) {
      e.chString(VEKG_SND_NAME, "first");
      e.chString(VEKG_SND_NAME, "second");
      e.chDWord(VEKG_SND_VALUE2, 3);
    });
  });
  const std::string path = scratchPath("names.dat");
  ASSERT_TRUE(writeBytes(path, b.bytes()));
  SoundDat got(path);
  ASSERT_EQ(got.count, 2);
  EXPECT_STREQ(got[0].name, "only");
  EXPECT_EQ(got[0].value1, 0u);
  EXPECT_EQ(got[0].value2, 0u);
  EXPECT_STREQ(got[1].name, "second");
  EXPECT_EQ(got[1].value2, 3u);
}

TEST_F(Readers, AForeignOrDamagedSoundFileFallsBackToItsBak) {
  // An intact file of the other format, so it is its root that gets it refused and not any damage.
  const std::vector<uint8_t> slider = vekgSliderBytes(sampleSliders());
  const std::vector<uint8_t> damaged = [] {
    std::vector<uint8_t> b = vekgSoundDatBytes({vekgMakeSoundDat("a", 1, 1)});
    b.resize(b.size() - 2);
    return b;
  }();
  for (const auto* bytes : {&slider, &damaged}) {
    ASSERT_TRUE(writeBytes(scratchPath("chn.dat"), *bytes));
    // Both files are spoiled anew in each round. Otherwise the second round would find the good
    // .bak left by the first, and the checks for -1 would fail.
    ASSERT_TRUE(writeBytes(scratchPath("chn.bak"), *bytes));
    EXPECT_EQ(SoundDat(scratchPath("chn.bak")).count, -1);
    // With both files bad the fall-back has nothing to offer. Once the .bak is replaced by a good
    // one, the same .dat path yields its single entry.
    EXPECT_EQ(SoundDat(scratchPath("chn.dat")).count, -1);
    ASSERT_TRUE(vekgWriteSoundDat(scratchPath("chn.bak").c_str(), {vekgMakeSoundDat("music", 0, 0)}));
    SoundDat fromBak(scratchPath("chn.dat"));
    ASSERT_EQ(fromBak.count, 1);
    EXPECT_STREQ(fromBak[0].name, "music");
  }
}

TEST_F(Readers, AThousandSoundEntriesAtMostWithOneWarning) {
  std::vector<vekSoundDatEntry> many;
  // Entries s0 to s1001 are written. The last one kept is s999 at index 999, so the first thousand
  // stay in file order, and the two left over share one warning.
  for (int i = 0; i < VEK_SOUNDDAT_MAX + 2; ++i)
    many.push_back(vekgMakeSoundDat(("s" + std::to_string(i)).c_str(), 1, 1));
  const std::string path = scratchPath("many.dat");
  ASSERT_TRUE(vekgWriteSoundDat(path.c_str(), many));
  SoundDat got(path);
  ASSERT_EQ(got.count, VEK_SOUNDDAT_MAX);
  EXPECT_STREQ(got[VEK_SOUNDDAT_MAX - 1].name, "s999");
  EXPECT_EQ(countWarnings("Too many sound entries in file"), 1);
}

}  // namespace
