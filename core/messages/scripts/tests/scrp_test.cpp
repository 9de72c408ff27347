// Tests of the message-script compiler: keys sections of every type, the
// getters, handlers with labels and jumps, the word layout and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/messages/scripts/scrp.h"

namespace {

// Sits at namespace scope because the error callback is a lambda without captures and can't reach
// the fixture's members. SetUp empties it, so each test starts with no errors.
std::vector<std::string> g_errors;

// The script compiler works on top of the text layer, so tioInit comes first and TearDown ends the
// two in reverse order.
class Scripts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    ASSERT_EQ(scrpInit(), 1);
    g_errors.clear();
    tioSetErrorCB([](const char* t) {
      g_errors.push_back(t);
      return 1;
    });
    // Scripts in the tests use these by name, and the expected numbers depend on them: message
    // GMP_CREATE becomes 1 and LIMIT * 2 becomes 10.
    scrpAddConst("GMP_CREATE", 1);
    scrpAddConst("LIMIT", 5);
  }
  void TearDown() override {
    scrpTerm();
    tioTerm(0);
  }
  // Returns null when the compile fails; otherwise the test owns the script and frees it with
  // scrpDestroy. The length leaves out the terminating zero.
  scrpSCRIPT* compile(const std::string& text) {
    return scrpConvertText("test", text.c_str(), static_cast<int32_t>(text.size()));
  }
  // The latest error, or an empty string when there is none, so it can be printed with any failed
  // assertion.
  std::string error() { return g_errors.empty() ? "" : g_errors.back(); }
};

}  // namespace

TEST_F(Scripts, KeysOfEveryTypeAndTheGetters) {
  scrpSCRIPT* s = compile(
      "Section Keys \"Car\"\n"
      "  Speed = 10\n"
      "  Count (Int) = 3\n"
      "  Flag (Bool)\n"
      "  Name (String) = \"Red \" + \"car\"\n"
      "  Pos (r3dV) = {1, 2, LIMIT}\n"
      "  Pts (r2dV[2]) = {0, 0}, {1, 1}\n"
      "  Gears (Float[3]) = 1.5, 2.5, 3.5\n"
      "  Ratio = 2.7\n"
      "  speed = 12\n"
      "End\n"
      "Section Other\n"
      "  anything at all ( here\n"
      "End\n"
      "Section Keys \"Car\"\n"
      "  Extra (Int) = LIMIT * 2\n"
      "End\n");
  ASSERT_NE(s, nullptr) << error();
  EXPECT_STREQ(s->name, "test");
  // The two "Car" sections are merged into one, which is why Extra is found beside Speed. Section
  // Other adds nothing, and its malformed line raises no error.
  ASSERT_EQ(s->sectionCount, 1);
  float f = 0;
  int32_t i = 0;
  // A repeated key is recognised without regard to case, but the getters match case exactly. The
  // key now carries the later spelling, so the old one is missing.
  EXPECT_EQ(scrpGetFloat(s, "Car", "Speed", &f), -1);  // "speed" replaced it in place
  EXPECT_EQ(scrpGetFloat(s, "Car", "speed", &f), 1);
  EXPECT_FLOAT_EQ(f, 12.0f);
  EXPECT_EQ(scrpGetInt(s, "Car", "Count", &i), 1);
  EXPECT_EQ(i, 3);
  // A key with no value still counts as found and reads as 0.
  EXPECT_EQ(scrpGetInt(s, "Car", "Flag", &i), 1);
  EXPECT_EQ(i, 0);
  // Reading 2.7 as an integer drops the fraction.
  EXPECT_EQ(scrpGetInt(s, "Car", "Ratio", &i), 1);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(scrpGetInt(s, "Car", "Extra", &i), 1);
  EXPECT_EQ(i, 10);
  // "Red car" is seven characters, so with its terminating zero it fills the buffer exactly.
  char name[8];
  EXPECT_EQ(scrpGetString(s, "Car", "Name", sizeof name, name), 1);
  EXPECT_STREQ(name, "Red car");
  // A string is not converted to a number; the wrong type gives the same -1 as a missing key.
  EXPECT_EQ(scrpGetInt(s, "Car", "Name", &i), -1);
  EXPECT_EQ(scrpGetInt(s, "car", "Count", &i), -1);  // section names match exactly
  float gears[5] = {};
  EXPECT_EQ(scrpGetFloatArray(s, "Car", "Gears", 5, gears), 3);
  EXPECT_FLOAT_EQ(gears[2], 3.5f);
  // The result is the number of elements copied, here limited by the caller's 2 and not the 3
  // declared.
  EXPECT_EQ(scrpGetFloatArray(s, "Car", "Gears", 2, gears), 2);

  const scrpSECTION& sec = s->sections[0];
  const scrpKEY* pos = nullptr;
  const scrpKEY* pts = nullptr;
  // No getter returns vectors, so the keys are searched directly.
  for (int k = 0; k < sec.count; ++k) {
    if (!std::strcmp(sec.keys[k].name, "Pos")) pos = &sec.keys[k];
    if (!std::strcmp(sec.keys[k].name, "Pts")) pts = &sec.keys[k];
  }
  ASSERT_TRUE(pos && pts);
  EXPECT_EQ(pos->type, SCRP_R3DV);
  // A single vector keeps x in the value union and y and z in the key's own fields.
  EXPECT_FLOAT_EQ(pos->value.f, 1);
  EXPECT_FLOAT_EQ(pos->y, 2);
  EXPECT_FLOAT_EQ(pos->z, 5);
  EXPECT_EQ(pts->type, SCRP_R2DV | SCRP_ARRAY);
  EXPECT_EQ(pts->count, 2);
  // Array elements lie packed as x, y pairs: the floats are 0, 0, 1, 1, and index 3 is the y of
  // the second element.
  EXPECT_FLOAT_EQ(static_cast<const float*>(pts->value.p)[3], 1);
  scrpDestroy(s);
}

TEST_F(Scripts, HandlersCompileToPostfixWordsWithLabels) {
  scrpSCRIPT* s = compile(
      "Section OnMessage PRE, GMP_CREATE, \"sender\"\n"
      "  Goto done\n"
      "  LIMIT + GMP_CREATE * 2\n"
      "  If LIMIT > 3 goto done\n"
      "done:\n"
      "  Int(2.5)\n"
      "End\n"
      "Section OnMessage post, 7\n"
      "End\n");
  ASSERT_NE(s, nullptr) << error();
  ASSERT_EQ(s->handlerCount, 2);
  const scrpHANDLER& h = s->handlers[0];
  EXPECT_EQ(h.pre, 1);
  EXPECT_EQ(h.message, 1);
  ASSERT_NE(h.sender, nullptr);
  EXPECT_EQ(h.sender->type, TIO_T_STRING);
  ASSERT_EQ(h.lineCount, 5);

  // Words refer to variables by index, so expected words are built by looking names up in the
  // handler's own list. The result has the type of a word and can be compared with one directly.
  auto varIndex = [&](const char* name) {
    return static_cast<vekPtrInt>(_tioVListFindVar(h.variables, name, TIO_ANYTYPE));
  };
  vekPtrInt done = varIndex("done");
  ASSERT_GE(done, 0);
  EXPECT_EQ(h.variables->slots[done]->type, SCRP_T_LABEL);
  EXPECT_EQ(h.variables->slots[done]->value.i, 3);  // the index of the "done:" line

  // The jump stands before its label in the text, yet its operand is already the label's final
  // index.
  std::vector<vekPtrInt> line0(h.lines[0].words, h.lines[0].words + h.lines[0].count);
  EXPECT_EQ(line0, (std::vector<vekPtrInt>{SCRP_W_GOTO, done}));

  // a + b * 2: both operands, the literal, then "*" and "+".
  const scrpLINE& l1 = h.lines[1];
  // Three operands and two operators take two words each. In postfix order the line reads 5 1 2 *
  // +, which gives 7.
  ASSERT_EQ(l1.count, 10);
  EXPECT_EQ(l1.words[0], SCRP_W_VAR);
  // Named constants are also reached through the handler's variable list here, with SCRP_W_VAR and
  // not SCRP_W_CONST.
  EXPECT_EQ(l1.words[1], varIndex("LIMIT"));
  EXPECT_EQ(l1.words[2], SCRP_W_VAR);
  EXPECT_EQ(l1.words[3], varIndex("GMP_CREATE"));
  EXPECT_EQ(l1.words[4], SCRP_W_VAR);
  // The literal is found through the index in its operand word, since it has no name in the script
  // to look up.
  EXPECT_EQ(h.variables->slots[l1.words[5]]->value.i, 2);
  EXPECT_EQ(l1.words[6], SCRP_W_OP);
  EXPECT_STREQ(reinterpret_cast<tioFUNC*>(l1.words[7])->name, "*");
  EXPECT_EQ(l1.words[8], SCRP_W_OP);
  EXPECT_STREQ(reinterpret_cast<tioFUNC*>(l1.words[9])->name, "+");

  const scrpLINE& l2 = h.lines[2];
  ASSERT_GE(l2.count, 2);
  // The condition's words come first and the jump last, so the value is ready when the jump tests
  // it.
  EXPECT_EQ(l2.words[l2.count - 2], SCRP_W_IFGOTO);
  EXPECT_EQ(l2.words[l2.count - 1], done);
  // A label line holds no words but keeps its place, so that line indexes stay equal to label
  // values.
  EXPECT_EQ(h.lines[3].count, 0);
  const scrpLINE& l4 = h.lines[4];
  // Two words push the literal and two apply the function. With a single argument there is no
  // SCRP_W_ARG.
  ASSERT_EQ(l4.count, 4);
  EXPECT_EQ(l4.words[2], SCRP_W_OP);
  EXPECT_STREQ(reinterpret_cast<tioFUNC*>(l4.words[3])->name, "Int");
  // The keyword is accepted in lower case, and a handler with an empty body is still kept.
  EXPECT_EQ(s->handlers[1].pre, 0);
  EXPECT_EQ(s->handlers[1].message, 7);
  scrpDestroy(s);
}

TEST_F(Scripts, ErrorsFailTheCompile) {
  // Each row pairs a script with a part of the error it must report. The rows with a bare Goto
  // followed by another line check that a label name is not taken from the next line.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"Section OnMessage PRE, 1\n Goto nowhere\nEnd\n", "Label nowhere not found"},
      {"Section OnMessage PRE, 1\nx:\nx:\nEnd\n", "x: label name already exist"},
      {"Section OnMessage PRE, 1\n LIMIT + 1\n Goto LIMIT\nEnd\n", "LIMIT: not a label"},
      {"Section OnMessage DURING, 1\nEnd\n", "Undefined word DURING (PRE or POST keyword expected)"},
      {"Section OnMessage PRE, 1\n 1 + 2 )\nEnd\n", "Extra characters in line )"},
      {"Section OnMessage PRE, 1, 2.5\nEnd\n", "Wrong sender identification: integer or )"},
      {"Section Keys \"K\"\n a (Vector) = 1\nEnd\n",
       "Wrong type: 'Int', 'Bool', 'Float', 'r3dV' or 'String' expected"},
      {"Section Keys \"K\"\n a (String[2]) = \"x\"\nEnd\n", "Unexpected array dimension after 'String' keyword"},
      {"Section Keys \"K\"\n a (Int[0]) = 1\nEnd\n", "Wrong number of elements in array a: 0"},
      {"Section Keys \"K\"\n a (Float)\nEnd\n", "Can't find value for non-integer variable"},
      {"Section Keys \"K\"\n a 10\nEnd\n", "Can't find value for non-integer variable"},
      {"Section Keys \"K\"\n = 5\nEnd\n", "Key name expected"},
      {"Section Keys \"K\"\n a (String) \"x\"\nEnd\n", "Can't find value for non-integer variable"},
      {"Section Keys \"K\"\n a (Int) 5\nEnd\n", "Extra characters in line 5"},
      {"Section OnMessage PRE, 1\n Goto\n x\nx:\nEnd\n", "Label name expected"},
      {"Section OnMessage PRE, 1\n If 1 goto\nx:\nEnd\n", "Label name expected"},
      {"Section Keys \"K\"\n a (Int[2]) = 1, 2, 3\nEnd\n",
       "Wrong number of elements in array a: 3 values, 2 declared"},
      {"Section Keys \"K\"\n a (Int[3]) = 1, 2\nEnd\n",
       "Wrong number of elements in array a: 2 values, 3 declared"},
      {"Section Keys \"K\"\n a = 1\n", "Unexpected end of script: 'End' expected"},
      {"Keys\n", "Undefined word Keys ('Section' keyword expected)"},
  };
  for (const auto& c : cases) {
    // Without this, an error left by the previous row could satisfy the checks of this one.
    g_errors.clear();
    scrpSCRIPT* s = compile(c.text);
    EXPECT_EQ(s, nullptr) << c.text;
    ASSERT_FALSE(g_errors.empty()) << c.text;
    std::string e = g_errors.back();
    // Only the last error is compared, and as a substring, because the reported text also carries
    // the file and line.
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
    if (s) scrpDestroy(s);
  }
}

TEST_F(Scripts, Constants) {
  EXPECT_EQ(scrpGetConst("LIMIT"), 5);
  // Adding an existing name succeeds and replaces its value.
  EXPECT_EQ(scrpAddConst("LIMIT", 6), 1);
  EXPECT_EQ(scrpGetConst("LIMIT"), 6);
  // A missing constant reads as 0, just like one whose value is 0; only the reported error tells
  // them apart.
  EXPECT_EQ(scrpGetConst("MISSING"), 0);
  EXPECT_EQ(error(), "Error Variable MISSING not found");
}

// Lines longer than the text reader's first buffer (4096 bytes) compile
// whole: a key of 2049 ones (4097 characters) once came in two pieces, the
// first worth 2048 and the second a line of its own.
TEST_F(Scripts, LongLinesCompileWhole) {
  std::string sum = "1";
  // The loop adds 2048 pairs of characters to the first "1", giving 1 + 4096 = 4097 characters and
  // a sum of 2049.
  for (int n = 1; n < 2049; ++n) sum += "+1";
  // The comment ends in text that looks like a key. If the line were cut after 4096 characters,
  // the rest would lose its "//" and be read as script.
  const std::string comment = "  // " + std::string(5000, 'c') + " Sum (Int) = 1";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"LF", "Section Keys \"K\"\n" + comment + "\n  Sum (Int) = " + sum + "\nEnd\n"},
      {"CR LF", "Section Keys \"K\"\r\n" + comment + "\r\n  Sum (Int) = " + sum + "\r\nEnd\r\n"},
      {"no line end at the end", "Section Keys \"K\"\n  Sum (Int) = " + sum + "\n" + comment + "\nEnd"},
  };
  for (const Case& c : cases) {
    g_errors.clear();
    scrpSCRIPT* s = compile(c.text);
    ASSERT_NE(s, nullptr) << c.name << ": " << error();
    int32_t value = 0;
    EXPECT_EQ(scrpGetInt(s, "K", "Sum", &value), 1) << c.name;
    // A sum cut short would give a smaller number.
    EXPECT_EQ(value, 2049) << c.name;
    ASSERT_EQ(s->sectionCount, 1) << c.name;
    // A single key shows that no piece of the comment or of the sum was compiled as a line of its
    // own.
    EXPECT_EQ(s->sections[0].count, 1) << c.name;
    scrpDestroy(s);
  }
}
