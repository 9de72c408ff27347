// Script nodes: scrambling through files (built-in and file-given
// parameters) and the compilation of a node's text into a message script.
#include <string>

#include "core/messages/scripts/scrp.h"
#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

// The script system starts after the base fixture and ends before it, so nothing of it outlives
// what ModelTest sets up.
class ScriptKind : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ASSERT_EQ(scrpInit(), 1);
  }
  void TearDown() override {
    scrpTerm();
    ModelTest::TearDown();
  }
  modOBJECT* scriptNode(const std::string& text, const char* name = "car") {
    modOBJECT* n = modCreate(MOD_SCRIPT);
    vekStrCopy(n->name, MOD_NAME_MAX, name);
    // The length leaves out the closing zero. vekStrDup sees a plain C string and stops at the
    // first zero, so a text with a zero inside has to be put in by hand.
    as<modSCRIPT>(n)->length = static_cast<uint32_t>(text.size());
    as<modSCRIPT>(n)->text = vekStrDup(text.c_str());
    return n;
  }
  // scrpConvert over a memory stream of the node's text, as the prototype
  // builder calls it.
  scrpSCRIPT* convert(modOBJECT* n) {
    // scrpConvert gets just the node, so the text reaches it through the current handle. The
    // handle found here is put back at the end, or later reads would go to a closed stream.
    tioHANDLE* previous = tioGetHandle();
    const modSCRIPT* s = as<modSCRIPT>(n);
    tioHANDLE* h =
        tioInitMemory(s->text, static_cast<int32_t>(s->length), TIO_READ | TIO_DIAG_LINE | TIO_PREPROCESS);
    EXPECT_NE(h, nullptr);
    tioSetHandle(h);
    scrpSCRIPT* script = scrpConvert(n);
    tiohTermHandle(h);
    tioSetHandle(previous);
    return script;
  }
};

const std::string kText = "Section Keys \"Car\"\n  Speed = 2.5\n  Gears (Int) = 5\nEnd\n";

TEST_F(ScriptKind, ConvertCompilesTheNodeTextUnderItsName) {
  modOBJECT* n = scriptNode(kText);
  scrpSCRIPT* script = convert(n);
  ASSERT_NE(script, nullptr);
  EXPECT_STREQ(script->name, "car");
  float speed = 0.0f;
  int32_t gears = 0;
  EXPECT_EQ(scrpGetFloat(script, "Car", "Speed", &speed), 1);
  EXPECT_EQ(scrpGetInt(script, "Car", "Gears", &gears), 1);
  EXPECT_EQ(speed, 2.5f);
  EXPECT_EQ(gears, 5);
  // The stream runs over the node's own buffer, so this proves that preprocessing and parsing left
  // the text as it was.
  EXPECT_EQ(std::string(as<modSCRIPT>(n)->text, as<modSCRIPT>(n)->length), kText);
  scrpDestroy(script);
  modDestroy(n);
}

TEST_F(ScriptKind, ConvertRefusesBadTextsAndOtherKinds) {
  modOBJECT* n = scriptNode("Section Keys \"Car\"\n  Speed (Colour) = 1\nEnd\n");
  EXPECT_EQ(convert(n), nullptr);
  EXPECT_FALSE(reports.errors.empty());
  modDestroy(n);
  // The camera goes straight to scrpConvert, because convert() would read modSCRIPT fields that a
  // camera does not have.
  modOBJECT* cam = modCreate(MOD_CAMERA);
  EXPECT_EQ(scrpConvert(cam), nullptr);
  modDestroy(cam);
}

TEST_F(ScriptKind, ScrambledTextLoadsBackAndCompiles) {
  modOBJECT* n = scriptNode(kText);
  n->exState = MOD_SCRI_STX_SCRAMBLED;
  modOBJECT* back = roundTrip(n);
  ASSERT_NE(back, nullptr);
  scrpSCRIPT* script = convert(back);
  ASSERT_NE(script, nullptr);
  scrpDestroy(script);
  modDestroy(back);
  modDestroy(n);
}

// A file whose header gives its own scramble parameters, with one script
// entry scrambled by them.
std::vector<uint8_t> scrambledFile(uint32_t seed, uint32_t mul, uint32_t add, const std::string& text) {
  std::string bytes = text;
  // Scrambling is an XOR with a running key, so the same pass also undoes it. The key starts as
  // the seed's low byte and stays below 256, so the 64-bit product cannot overflow. With seed
  // 0x1234, mul 0xDEADBEEF and add 0xFFFFFFFF the first key is 0x34 and the second 0x8B.
  uint64_t key = seed & 0xFF;
  for (char& c : bytes) {
    c = static_cast<char>(c ^ static_cast<char>(key));
    key = (add + key * mul) % 256;
  }
  ChunkBytes b = fileStart();
  b.chunk(MODB_HEADER_ENTRY, MOD_SCRIPT, [&](ChunkBytes& h) {
    h.chString(MODB_KIND_NAME, "MOD_SCRIPT").chDWord(0x3820, seed).chDWord(0x3821, mul).chDWord(0x3822, add);
  });
  entry(b, MOD_SCRIPT, MOD_SCRI_STX_SCRAMBLED, 0, [&](ChunkBytes& e) {
    // The payload is a 32-bit byte count followed by the scrambled bytes, without a closing zero.
    e.chunk(0x807E, 0,
            [&](ChunkBytes& s) { s.u32(static_cast<uint32_t>(bytes.size())).raw(bytes.data(), bytes.size()); });
  });
  return b.bytes();
}

TEST_F(ScriptKind, HeaderScrambleParametersHoldForTheirFileOnly) {
  modOBJECT* n = loadQV(scrambledFile(0x1234, 0xDEADBEEF, 0xFFFFFFFF, kText));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(std::string(as<modSCRIPT>(n)->text, as<modSCRIPT>(n)->length), kText);
  // The next file is read with the built-in parameters again, and a save
  // always writes them.
  modOBJECT* back = roundTrip(n);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(std::string(as<modSCRIPT>(back)->text, as<modSCRIPT>(back)->length), kText);
  modDestroy(back);
  modDestroy(n);
}

TEST_F(ScriptKind, EmptyAndZeroBearingTexts) {
  // The explicit length 3 keeps the zero and the "b" behind it in the string.
  for (const std::string& text : {std::string(), std::string("a\0b", 3)}) {
    modOBJECT* n = scriptNode("");
    vekFree(as<modSCRIPT>(n)->text);
    // One byte more than the text keeps the request above zero for the empty case. No terminator
    // is copied, so the length field alone marks the end.
    as<modSCRIPT>(n)->text = static_cast<char*>(vekMalloc(text.size() + 1));
    text.copy(as<modSCRIPT>(n)->text, text.size());
    as<modSCRIPT>(n)->length = static_cast<uint32_t>(text.size());
    n->exState = MOD_SCRI_STX_SCRAMBLED;
    modOBJECT* back = roundTrip(n);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(as<modSCRIPT>(back)->text, as<modSCRIPT>(back)->length), text);
    modDestroy(back);
    modDestroy(n);
  }
}

}  // namespace
