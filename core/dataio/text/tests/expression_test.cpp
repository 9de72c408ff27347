// Tests of the expression evaluator: the operator table with its grouping and
// priorities, numbers, vectors, strings, functions and the reported errors.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "core/dataio/text/tests/text_fixture.h"

namespace {

struct Result {
  bool ok = false;
  uint32_t type = 0;
  double number = 0;
  float vec[3] = {};
  std::string text;
};

}  // namespace

class Expressions : public TioTextFixture {
 protected:
  Result eval(const char* text) {
    Result r;
    tioHANDLE* h = open(text, 0x2001);
    tiohSetCStyle(h);
    EXPECT_EQ(tiohReadLine(h), 1);
    tioVAR* v = tiohTranslate(h, 0, nullptr);
    if (v) {
      r.ok = true;
      r.type = v->type;
      if (v->type == 1) {
        int32_t i = 0;
        tioGetVarValue(v, 1, &i);
        r.number = i;
      } else if (v->type == 2) {
        r.number = _tioGetVarFloat(v);
      } else if (v->type == 5) {
        char buf[256] = "";
        tioGetVarValue(v, 5, static_cast<int32_t>(sizeof buf), buf);
        r.text = buf;
      } else if (v->type == 6 || v->type == 7) {
        tioGetVarValue(v, v->type, r.vec);
      }
      tioDestroyVar(v);
    }
    close(h);
    return r;
  }
};

TEST_F(Expressions, NumbersWithTheKeptGroupingAndPriorities) {
  struct Case { const char* text; uint32_t type; double value; } cases[] = {
      {"2 + 3 * 4", 1, 14},        {"(2 + 3) * 4", 1, 20},     {"10 - 4 - 3", 1, 9},
      {"2 * 3 - 1", 1, 5},         {"7 / 2", 1, 3},             {"7 / 2.0", 2, 3.5},
      {"-3 * 2", 1, -6},           {"'AB'", 1, 'A' * 256 + 'B'}, {"7 % 3", 1, 1},
      {"1 < 2 && 3 >= 3", 1, 1},   {"5 & 3 | 8", 1, 1},         {"6 ^ 3", 1, 5},
      {"!0 + ~0", 1, 0},           {"2.5 == 2.5", 1, 1},        {"1 != 1.0", 1, 0},
      {"Int(2.9)", 1, 2},          {"Int(-2.9)", 1, -2},        {"Int(16777217)", 1, 16777216},
      {"Float(3) / 2", 2, 1.5},    {"pow(2, 10)", 2, 1024},     {"abs(-2.5)", 2, 2.5},
      {"StrLen(\"abcd\")", 1, 4},  {"0x10 + 010", 1, 24},       {"-2147483647 - 1", 1, INT_MIN},
      {"(-2147483647 - 1) / -1", 1, INT_MIN}, {"(-2147483647 - 1) % -1", 1, 0},
      {"1 +\n 2", 1, 3},
  };
  for (const auto& c : cases) {
    Result r = eval(c.text);
    ASSERT_TRUE(r.ok) << c.text << ": " << lastError();
    EXPECT_EQ(r.type, c.type) << c.text;
    EXPECT_DOUBLE_EQ(r.number, c.value) << c.text;
  }
}

TEST_F(Expressions, VectorsStringsAndIndexes) {
  Result r = eval("MakeR3DV(1, 2, 3) * 2 + MakeR3DV(1, 1, 1)");
  ASSERT_TRUE(r.ok) << lastError();
  EXPECT_EQ(r.type, 7u);
  EXPECT_FLOAT_EQ(r.vec[0], 3);
  EXPECT_FLOAT_EQ(r.vec[1], 5);
  EXPECT_FLOAT_EQ(r.vec[2], 7);
  r = eval("MakeR2DV(1, 2) == MakeR2DV(1.0, 2.0)");
  EXPECT_EQ(r.number, 1);
  r = eval("\"ab\" + \"cd\"");
  EXPECT_EQ(r.text, "abcd");
  EXPECT_EQ(eval("\"a\" <= \"a\"").number, 0);  // evaluated by "<"
  EXPECT_EQ(eval("\"a\" < \"b\"").number, 1);
  EXPECT_EQ(eval("\"A\" == \"a\"").number, 0);  // C style compares with case

  tioHANDLE* h = open("arr[1] + 1\narr[3]\n", 0x2001);
  tiohSetCStyle(h);
  int32_t elements[3] = {10, 20, 30};
  tioAddVar_AUTO("arr", 8, 0, 3, elements);
  ASSERT_EQ(tiohReadLine(h), 1);
  tioVAR* v = tiohTranslate(h, 0, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(_tioGetVarInt(v), 21);  // "[" applies to the whole expression before it
  tioDestroyVar(v);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_EQ(tiohTranslate(h, 0, nullptr), nullptr);
  EXPECT_EQ(lastError(), "Error Index out of range: 3");
  close(h);
}

TEST_F(Expressions, ErrorsAreReportedOnce) {
  struct Case { const char* text; const char* error; } cases[] = {
      {"7 / 0", "Error Divide by zero"},
      {"7 % 0", "Error Divide by zero"},
      {"7.0 / 0.000000001", "Error Divide by zero"},
      {"1 + \"a\"", "Error + - bad operands"},
      {"-\"a\"", "Error -: bar operand (type error)"},
      {"nothing + 1", "Error Variable not found: nothing"},
      {"Nope(1)", "Error Function not found: Nope"},
      {"MakeR2DV(\"a\", 1)", "Error Type casting error (argument 0, function MakeR2DV)"},
      {"'ABCDE'", "Error Wrong integer string definition (missing ')"},
      {"* 2", "Error Syntax error"},
      {"(1 + 2", "Error Unexpected end of text: ')' expected"},
  };
  for (const auto& c : cases) {
    clearReports();
    Result r = eval(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(errors_.size(), 1u) << c.text;
    EXPECT_EQ(lastError(), c.error) << c.text;
  }
}

// The remainder's own check of its operands reports in its own words.
TEST_F(Expressions, RemainderRefusesOtherOperandsByName) {
  tioHANDLE* h = open("x\n");
  uint8_t ii[2] = {1, 1};
  tioFUNC* f = tioFindFunc("%", TIO_FUNC_BINARY, ii);
  ASSERT_NE(f, nullptr);
  tioVAR* ops[2] = {tioCreateVar(2), tioCreateVar(1)};
  tioFillVar(ops[0], 7.0);
  tioFillVar(ops[1], 2);
  EXPECT_EQ(f->proc(f, 2, ops), nullptr);
  EXPECT_EQ(lastError(), "Error %: Bad operands");
  tioDestroyVar(ops[1]);
  close(h);
}

TEST_F(Expressions, NestingDepthIsCapped) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  Result r = eval(deep.c_str());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(lastError(), "Error Expression nested too deeply");
  std::string fine = std::string(50, '(') + "1" + std::string(50, ')');
  EXPECT_TRUE(eval(fine.c_str()).ok);
}

TEST_F(Expressions, NumberReadersTakeExpressionsWhenAllowed) {
  tioHANDLE* h = open("-(2 + 3) 1.5 * 2\n", 0x2001);
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_EQ(tiohReadInt(h), -5);
  EXPECT_FLOAT_EQ(tiohReadFloat(h), 1.5f);  // a number is read as such, not as an expression
  close(h);
  h = open("(1 + 2)\n", 0x1);
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_EQ(tiohReadInt(h), 0);
  EXPECT_EQ(lastError(), "Error Integer numeric expected");
  close(h);
}

TEST_F(Expressions, UninitialisedVariablesAndReaders) {
  tioHANDLE* h = open("flag + 1\n3 * 2.5\n2 * 3\n", 0x2001);
  tiohSetCStyle(h);
  tioAddVar_AUTO("flag", 1, 1, 0);
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_EQ(tiohTranslate(h, 0, nullptr), nullptr);
  EXPECT_EQ(lastError(), "Error Uninitialized variable in expression");
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_EQ(tiohReadExp_I(h), 7);  // 7.5 cast to int
  ASSERT_EQ(tiohReadLine(h), 1);
  EXPECT_FLOAT_EQ(tiohReadExp_F(h), 6.0f);
  close(h);
}

TEST_F(Expressions, RegistrationKeepsLongestFirstAndRefusesShadowedNames) {
  auto noop = [](tioFUNC*, int, tioVAR** ops) -> tioVAR* { return ops[0]; };
  uint8_t ii[2] = {13, 13};
  tioHANDLE* h = open("x\n");
  EXPECT_NE(tioRegisterFunc("<", 2, 1, 12, 2, ii, noop), nullptr);
  EXPECT_EQ(tioRegisterFunc("<=", 2, 1, 12, 2, ii, noop), nullptr);
  EXPECT_EQ(tioRegisterFunc("<", 2, 1, 12, 2, ii, noop), nullptr);
  uint8_t many[21] = {};
  EXPECT_EQ(tioRegisterFunc("big", 4, 1, 0, 21, many, noop), nullptr);
  // Types are compared over the given count only: a shorter overload reads no further.
  uint8_t fff[3] = {2, 2, 2};
  uint8_t f1[1] = {2};
  EXPECT_NE(tioRegisterFunc("Three", 4, 2, 0, 3, fff, noop), nullptr);
  EXPECT_NE(tioRegisterFunc("Three", 4, 2, 0, 1, f1, noop), nullptr);
  EXPECT_EQ(tioRegisterFunc("Three", 4, 2, 0, 1, f1, noop), nullptr);
  // The current handle's table is searched first, then the default one.
  tioFUNC* f = tioFindFunc("<=", 2, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "<");
  close(h);
  f = tioFindFunc("<=", 2, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "<=");
}
