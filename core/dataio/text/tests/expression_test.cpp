// Tests of the expression evaluator: the operator table with its grouping and
// priorities, numbers, vectors, strings, functions and the reported errors.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/dataio/text/tests/text_fixture.h"

namespace {

// What is left of an evaluation once its variable and handle are gone. ok is false when no
// variable came back; otherwise type tells which field was filled: number for 1 and 2, text for 5,
// vec for 6 and 7. The others keep their defaults.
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
  // Evaluates the expression at the start of the text, on a handle of its own. The value is copied
  // out before the variable and the handle are released. A failed evaluation gives ok false, and
  // its message is then found through lastError.
  Result eval(const char* text) {
    Result r;
    tioHANDLE* h = open(text, 0x2001);
    tiohSetCStyle(h);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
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
        // vec has room for the three floats of type 7, the larger of the two vector types.
        tioGetVarValue(v, v->type, r.vec);
      }
      tioDestroyVar(v);
    }
    close(h);
    return r;
  }
};

// Equal priorities group to the right, unlike in C: 10 - 4 - 3 is 10 - (4 - 3) = 9. The bit
// operators share one priority, so 5 & 3 | 8 is 5 & (3 | 8) = 5 & 11 = 1, where C would give 9.
// The type is checked with the value, since 7 / 2 stays an integer and gives 3 while one float
// operand makes it 3.5.
TEST_F(Expressions, NumbersWithTheKeptGroupingAndPriorities) {
  // Rows worth a second look: 'AB' packs one byte per character, 65 * 256 + 66 = 16706.
  // Int(16777217) loses its last unit because the argument passes through a float, which holds 24
  // significant bits. 010 is octal, so 0x10 + 010 is 16 + 8. INT_MIN divided by -1 has no int32
  // result and would trap or be undefined in plain C++; the evaluator must give INT_MIN, and 0 for
  // the remainder.
  struct Case {
    const char* text;
    uint32_t type;
    double value;
  } cases[] = {
      {"2 + 3 * 4", 1, 14},
      {"(2 + 3) * 4", 1, 20},
      {"10 - 4 - 3", 1, 9},
      {"2 * 3 - 1", 1, 5},
      {"7 / 2", 1, 3},
      {"7 / 2.0", 2, 3.5},
      {"-3 * 2", 1, -6},
      {"'AB'", 1, 'A' * 256 + 'B'},
      {"7 % 3", 1, 1},
      {"1 < 2 && 3 >= 3", 1, 1},
      {"5 & 3 | 8", 1, 1},
      {"6 ^ 3", 1, 5},
      {"!0 + ~0", 1, 0},
      {"2.5 == 2.5", 1, 1},
      {"1 != 1.0", 1, 0},
      {"Int(2.9)", 1, 2},
      {"Int(-2.9)", 1, -2},
      {"Int(16777217)", 1, 16777216},
      {"Float(3) / 2", 2, 1.5},
      {"pow(2, 10)", 2, 1024},
      {"abs(-2.5)", 2, 2.5},
      {"StrLen(\"abcd\")", 1, 4},
      {"0x10 + 010", 1, 24},
      {"-2147483647 - 1", 1, INT_MIN},
      {"(-2147483647 - 1) / -1", 1, INT_MIN},
      {"(-2147483647 - 1) % -1", 1, 0},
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
  // The product binds tighter than the sum: (2, 4, 6) + (1, 1, 1) = (3, 5, 7).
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
  // Three elements make 0 to 2 the valid indexes; 3 must give no variable at all instead of
  // reading past the array.
  EXPECT_EQ(tiohTranslate(h, 0, nullptr), nullptr);
  EXPECT_EQ(lastError(), "Error Index out of range: 3");
  close(h);
}

// Each bad expression must give null and exactly one report, so a failure deep in an expression
// may not be reported again on the way out. The divisor 0.000000001 is not zero but is refused as
// if it were, and 'ABCDE' has one character more than the four bytes of an integer.
TEST_F(Expressions, ErrorsAreReportedOnce) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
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
    // Without this the reports of earlier rows would add to the count checked below.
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
  // Looks up the integer remainder and then calls it directly with a float as first operand. Going
  // through an expression would match the operand types first and never reach the check inside the
  // function.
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

// A chain of binary operators at one level is not nesting: any length of it
// evaluates, with the kept grouping (equal priorities to the right).
namespace {

// An operator of the chains; a higher priority binds tighter. Chains hold indexes into the table
// below, so its order matters: 0 must stay "+" for the plain chains, and the hand-written checks
// count on 1 being "-" and 2 being "*".
struct ChainOp {
  const char* name;
  int priority;
};

// The built-in integer operators a chain is made of, with their priorities.
const ChainOp kChainOps[] = {{"+", 28}, {"-", 28}, {"*", 33}, {"<", 12}, {"==", 11}, {"&", 6}, {"|", 6}, {"^", 6}};

// Works on unsigned values so that overflow wraps instead of being undefined, which long chains of
// products need. Only "<" depends on the sign and casts back for it. The first character is enough
// to tell the operators apart; "^" is the default.
uint32_t applyChainOp(const char* op, uint32_t a, uint32_t b) {
  switch (op[0]) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '<': return static_cast<int32_t>(a) < static_cast<int32_t>(b) ? 1 : 0;
    case '=': return a == b ? 1 : 0;
    case '&': return a & b;
    case '|': return a | b;
    default: return a ^ b;
  }
}

// Terms 1-9 joined by the operators at `ops` (indexes into kChainOps); the
// line breaks after an operator, which continues the expression.
std::string chainText(const std::vector<uint32_t>& terms, const std::vector<int>& ops) {
  std::string text = std::to_string(terms[0]);
  for (size_t i = 0; i < ops.size(); ++i) {
    // Every fiftieth operator ends its line, so a long chain spans many lines and also tests that
    // the evaluator reads on.
    text += std::string(" ") + kChainOps[ops[i]].name + (i % 50 == 49 ? "\n" : " ");
    text += std::to_string(terms[i + 1]);
  }
  return text + "\n";
}

// The grouping by an independent route (two stacks): a waiting operator is
// applied before the next one only when it binds strictly tighter, so equal
// priorities group to the right. `postfix` gets the steps in their order.
int32_t chainValue(const std::vector<uint32_t>& terms, const std::vector<int>& ops,
                   std::string* postfix = nullptr) {
  std::vector<uint32_t> values{terms[0]};
  std::vector<int> waiting;
  std::string steps = std::to_string(terms[0]) + " ";
  // The right operand is on top and the left one beneath it; the result replaces the left one.
  // Swapping them would go unnoticed for "+" but not for "-" or "<".
  auto reduce = [&] {
    uint32_t b = values.back();
    values.pop_back();
    values.back() = applyChainOp(kChainOps[waiting.back()].name, values.back(), b);
    steps += std::string(kChainOps[waiting.back()].name) + " ";
    waiting.pop_back();
  };
  // Traced for 10 - 4 - 3: the second minus does not bind less tightly than the first, so both
  // wait. The loop after this one then applies the last first, 4 - 3 = 1 and 10 - 1 = 9, and the
  // steps read "10 4 3 - - ". There is always one value more than there are waiting operators.
  for (size_t i = 0; i < ops.size(); ++i) {
    while (!waiting.empty() && kChainOps[waiting.back()].priority > kChainOps[ops[i]].priority) reduce();
    waiting.push_back(ops[i]);
    values.push_back(terms[i + 1]);
    steps += std::to_string(terms[i + 1]) + " ";
  }
  while (!waiting.empty()) reduce();
  if (postfix) *postfix = steps;
  return static_cast<int32_t>(values.back());
}

// Fills in count terms and count - 1 operators; count must be at least 1. The seed is fixed, so a
// failing chain comes back the same on each run. An unmixed chain is all ones joined by "+", and
// its value is its length.
void makeChain(size_t count, bool mixed, std::vector<uint32_t>* terms, std::vector<int>* ops) {
  uint32_t seed = 12345;
  // Takes the upper 16 bits, because the low bits of such a generator repeat after very few steps.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  terms->assign(1, mixed ? 1 + next() % 9 : 1);
  ops->clear();
  for (size_t i = 1; i < count; ++i) {
    ops->push_back(mixed ? static_cast<int>(next() % (sizeof kChainOps / sizeof kChainOps[0])) : 0);
    terms->push_back(mixed ? 1 + next() % 9 : 1);
  }
}

}  // namespace

TEST_F(Expressions, ChainsOfAnyLengthEvaluateWithTheKeptGrouping) {
  EXPECT_EQ(chainValue({10, 4, 3}, {1, 1}), 9) << "the reference groups as the evaluator does";
  // Here "*" is applied when "-" arrives, but "+" keeps waiting for its equal: 2 + (12 - 5) = 9.
  EXPECT_EQ(chainValue({2, 3, 4, 5}, {0, 2, 1}), 2 + (3 * 4 - 5));
  struct Case {
    size_t terms;
    bool mixed;
  } cases[] = {{150, true}, {10000, false}, {10000, true}};
  for (const Case& c : cases) {
    std::vector<uint32_t> terms;
    std::vector<int> ops;
    makeChain(c.terms, c.mixed, &terms, &ops);
    std::string text = chainText(terms, ops);
    Result r = eval(text.c_str());
    ASSERT_TRUE(r.ok) << c.terms << " terms: " << lastError();
    EXPECT_EQ(r.type, 1u);
    // The plain chain is checked against its own length, so it does not depend on the reference
    // being right.
    EXPECT_EQ(r.number, c.mixed ? chainValue(terms, ops) : static_cast<double>(c.terms)) << c.terms;
  }
}

// The compile callback sees the operands as read and each operator when it
// is applied: the postfix order of the kept grouping.
TEST_F(Expressions, CompiledChainsHandEveryStepToTheCallbackInPostfixOrder) {
  // Static because the callback is a plain function pointer: a lambda that captured a local string
  // would not convert to one.
  static std::string steps;
  for (size_t count : {150, 10000}) {
    steps.clear();
    std::vector<uint32_t> terms;
    std::vector<int> ops;
    makeChain(count, true, &terms, &ops);
    std::string text = chainText(terms, ops);
    tioHANDLE* h = open(text.c_str(), 0x2001);
    tiohSetCStyle(h);
    ASSERT_EQ(tiohReadLine(h), 1);
    tioVAR* v = tiohTranslate(h, 0, [](vekPtrInt code, int32_t, tioVAR** operands) -> int32_t {
      // code is either the operand marker, with the value in operands[0], or the address of the
      // function applied, whose name is recorded. Both this and the reference end each step with a
      // space, so the strings compare directly.
      steps += code == TIO_COMPILE_OPERAND ? std::to_string(operands[0]->value.i)
                                           : std::string(reinterpret_cast<const tioFUNC*>(code)->name);
      steps += " ";
      return 1;
    });
    ASSERT_NE(v, nullptr) << count << ": " << lastError();
    std::string postfix;
    EXPECT_EQ(v->value.i, chainValue(terms, ops, &postfix)) << count;
    EXPECT_EQ(steps, postfix) << count;
    tioDestroyVar(v);
    close(h);
  }
}

TEST_F(Expressions, ParenthesesStillCountAgainstTheCap) {
  // Exactly TIO_EXPR_DEPTH parentheses are already refused and one fewer is accepted. The fixed
  // 500 has to stay at or above the cap: were the cap raised past it, that row would evaluate and
  // the test fail.
  for (int depth : {500, TIO_EXPR_DEPTH}) {
    std::string deep =
        std::string(static_cast<size_t>(depth), '(') + "1 + 1" + std::string(static_cast<size_t>(depth), ')');
    clearReports();
    EXPECT_FALSE(eval(deep.c_str()).ok) << depth;
    EXPECT_EQ(lastError(), "Error Expression nested too deeply") << depth;
  }
  std::string fine = std::string(TIO_EXPR_DEPTH - 1, '(') + "1 + 1" + std::string(TIO_EXPR_DEPTH - 1, ')');
  Result r = eval(fine.c_str());
  ASSERT_TRUE(r.ok) << lastError();
  EXPECT_EQ(r.number, 2);
}

TEST_F(Expressions, NumberReadersTakeExpressionsWhenAllowed) {
  tioHANDLE* h = open("-(2 + 3) 1.5 * 2\n", 0x2001);
  tiohSetCStyle(h);
  ASSERT_EQ(tiohReadLine(h), 1);
  // The text starts with a sign and a parenthesis and not with a number, so it is evaluated;
  // reading stops after the closing parenthesis, which leaves 1.5 for the next call.
  EXPECT_EQ(tiohReadInt(h), -5);
  EXPECT_FLOAT_EQ(tiohReadFloat(h), 1.5f);  // a number is read as such, not as an expression
  close(h);
  // Opened with 0x1 instead of 0x2001, the handle takes plain numbers only: the parenthesis is an
  // error and the result is 0.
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
  // The third argument is 1 here and 0 for the array above: it marks the variable as having no
  // value, so the 0 that follows must not be used as one.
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
  // Only fills the parameter; no expression is evaluated here, so it is not called.
  auto noop = [](tioFUNC*, int, tioVAR** ops) -> tioVAR* { return ops[0]; };
  uint8_t ii[2] = {13, 13};
  tioHANDLE* h = open("x\n");
  EXPECT_NE(tioRegisterFunc("<", 2, 1, 12, 2, ii, noop), nullptr);
  // Refused because "<" with the same operand types is already there and matches the start of
  // "<=", so the longer name could not be reached. The lookup further down shows it: asking for
  // "<=" gives "<".
  EXPECT_EQ(tioRegisterFunc("<=", 2, 1, 12, 2, ii, noop), nullptr);
  EXPECT_EQ(tioRegisterFunc("<", 2, 1, 12, 2, ii, noop), nullptr);
  uint8_t many[21] = {};
  EXPECT_EQ(tioRegisterFunc("big", 4, 1, 0, 21, many, noop), nullptr);
  // Types are compared over the given count only: a shorter overload reads no further.
  uint8_t fff[3] = {2, 2, 2};
  uint8_t f1[1] = {2};
  EXPECT_NE(tioRegisterFunc("Three", 4, 2, 0, 3, fff, noop), nullptr);
  // The same name with another argument count is a separate overload; only the exact repeat on the
  // next line is refused.
  EXPECT_NE(tioRegisterFunc("Three", 4, 2, 0, 1, f1, noop), nullptr);
  EXPECT_EQ(tioRegisterFunc("Three", 4, 2, 0, 1, f1, noop), nullptr);
  // The current handle's table is searched first, then the default one.
  tioFUNC* f = tioFindFunc("<=", 2, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "<");
  close(h);
  // The "<" registered above went with its handle, so the same lookup now reaches the default
  // table.
  f = tioFindFunc("<=", 2, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->name, "<=");
}
