// The built-in operators and functions that tioInit registers into the
// default handle's table, in their fixed order. Integer arithmetic wraps
// instead of overflowing, and INT_MIN / -1 and INT_MIN % -1 give INT_MIN and
// 0 instead of trapping; float to int conversions saturate.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/dataio/text/tiotext_local.h"

// ---- Internal functions -----------------------------------------------------

namespace {

// Bytes, because tioRegisterFunc takes a signature as an array of bytes and the evaluator compares
// it with memcmp.
constexpr uint8_t I = TIO_T_INT, F = TIO_T_FLOAT, S = TIO_T_STRING, R2 = TIO_T_R2DV, R3 = TIO_T_R3DV,
                  AI = TIO_T_INTARRAY, AF = TIO_T_FLOATARRAY, AR2 = TIO_T_R2DVARRAY, AR3 = TIO_T_R3DVARRAY;

// Ends a failed operator. An operator owns v[0] and either returns it as the result or destroys
// it; the other operands belong to the evaluator, which frees them after the call, so they must
// not be destroyed here.
tioVAR* fail(tioVAR** v, const char* format, const char* arg = nullptr) {
  // Without an argument the text goes through "%s", so a percent sign in a message such as "Divide
  // by zero" variants for % is printed and not taken as a format.
  if (arg) tioError(format, arg);
  else tioError("%s", format);
  tioDestroyVar(v[0]);
  v[0] = nullptr;
  return nullptr;
}

// Anything that is not an int is read as a float, so callers must pass only these two types.
double num(const tioVAR* v) { return v->type == TIO_T_INT ? v->value.i : v->value.f; }

// Casting a double outside the int range is undefined, so the limits are tested first: 3e9 gives
// INT32_MAX, NaN gives 0, and -3.9 is cut to -3. Both limits are exact as doubles.
int32_t truncInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// Turns the result slot into a plain value of another type.
void retype(tioVAR* v, uint32_t type) {
  // Strings and arrays refer to memory of their own and have to be emptied while the type still
  // says so, before it is overwritten.
  if (v->type == TIO_T_STRING || (v->type >= TIO_T_INTARRAY && v->type <= TIO_T_WORDARRAY)) tioEmptyVar(v);
  v->type = type;
  v->count = 0;
  // Clears the old value completely, so callers must have copied whatever they still need from it.
  std::memset(&v->value, 0, sizeof v->value);
}

// The argument is evaluated before the slot is cleared, so it may be computed from the same
// variable.
void setInt(tioVAR* v, int32_t x) {
  retype(v, TIO_T_INT);
  v->value.i = x;
}

void setFloat(tioVAR* v, double x) {
  retype(v, TIO_T_FLOAT);
  v->value.f = static_cast<float>(x);
}

int vecLen(uint32_t type) { return type == TIO_T_R2DV ? 2 : 3; }

// ---- Prefix ----

tioVAR* pPlus(tioFUNC*, int32_t, tioVAR** v) { return v[0]; }
tioVAR* pMinus(tioFUNC*, int32_t, tioVAR** v) {
  // Negating through unsigned wraps, so INT_MIN stays INT_MIN instead of overflowing.
  if (v[0]->type == TIO_T_INT) v[0]->value.i = static_cast<int32_t>(0u - v[0]->value.u);
  else v[0]->value.f = -v[0]->value.f;
  return v[0];
}
tioVAR* pNot(tioFUNC*, int32_t, tioVAR** v) {
  v[0]->value.i = v[0]->value.i == 0;
  return v[0];
}
tioVAR* pCompl(tioFUNC*, int32_t, tioVAR** v) {
  v[0]->value.i = ~v[0]->value.i;
  return v[0];
}

// ---- Arithmetic on numbers ----

tioVAR* bArith(tioFUNC* f, int32_t, tioVAR** v) {
  // One body serves the arithmetic signatures; the first character of the registered name selects
  // the operation.
  char op = f->name[0];
  if (v[0]->type == TIO_T_INT && v[1]->type == TIO_T_INT) {
    // Sums, differences and products use the unsigned copies, where overflow is defined:
    // 2147483647 + 1 becomes INT_MIN. Division needs the signed ones.
    uint32_t a = v[0]->value.u, b = v[1]->value.u;
    int32_t ia = v[0]->value.i, ib = v[1]->value.i;
    switch (op) {
      case '+': v[0]->value.u = a + b; break;
      case '-': v[0]->value.u = a - b; break;
      case '*': v[0]->value.u = a * b; break;
      case '/':
      case '%':
        if (ib == 0) return fail(v, "Divide by zero");
        // The true quotient, 2147483648, does not fit an int, and the processor may trap on either
        // operation, so the results are set by hand.
        if (ia == INT32_MIN && ib == -1) v[0]->value.i = op == '/' ? INT32_MIN : 0;
        else v[0]->value.i = op == '/' ? ia / ib : ia % ib;
        break;
    }
    return v[0];
  }
  // A mixed pair is computed in float, so an int above 2^24 can lose its low bits: 16777217
  // becomes 16777216.
  float a = static_cast<float>(num(v[0])), b = static_cast<float>(num(v[1])), r = 0;
  switch (op) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '*': r = a * b; break;
    case '/':
      // Divisors closer to zero than 1e-8 count as zero, so 1.0 / 1e-9 is reported instead of
      // giving a huge value.
      if (b > -1e-8f && b < 1e-8f) return fail(v, "Divide by zero");
      r = a / b;
      break;
    case '%': return fail(v, "%: Bad operands");
  }
  setFloat(v[0], r);
  return v[0];
}

tioVAR* bConcat(tioFUNC*, int32_t, tioVAR** v) {
  // The joined text is built in a separate string because tioFillVar replaces the contents of
  // v[0]. A null string counts as empty.
  std::string text = v[0]->value.s ? v[0]->value.s : "";
  text += v[1]->value.s ? v[1]->value.s : "";
  if (!tioFillVar(v[0], text.c_str())) return fail(v, "\"\"+\"\": Not enought memory");
  return v[0];
}

tioVAR* bVecAdd(tioFUNC* f, int32_t, tioVAR** v) {
  for (int i = 0; i < vecLen(v[0]->type); ++i)
    v[0]->value.v[i] =
        f->name[0] == '+' ? v[0]->value.v[i] + v[1]->value.v[i] : v[0]->value.v[i] - v[1]->value.v[i];
  return v[0];
}

// Takes the vector on either side. The result goes into v[0], which may hold the number, so the
// products are gathered in r before retype clears the slot: 3 * {1, 2} gives {3, 6}, with the
// third component 0.
tioVAR* bVecScale(tioFUNC*, int32_t, tioVAR** v) {
  bool vecFirst = v[0]->type == TIO_T_R2DV || v[0]->type == TIO_T_R3DV;
  const tioVAR* vec = vecFirst ? v[0] : v[1];
  float s = static_cast<float>(num(vecFirst ? v[1] : v[0]));
  uint32_t type = vec->type;
  float r[3] = {};
  for (int i = 0; i < vecLen(type); ++i) r[i] = vec->value.v[i] * s;
  retype(v[0], type);
  std::memcpy(v[0]->value.v, r, sizeof r);
  return v[0];
}

// ---- Comparisons and logic ----

int cmpCode(const char* n) {
  if (!std::strcmp(n, "==")) return 0;
  if (!std::strcmp(n, "!=")) return 1;
  if (!std::strcmp(n, ">=")) return 2;
  if (!std::strcmp(n, "<=")) return 3;
  if (!std::strcmp(n, "<")) return 4;
  return 5;  // ">"
}

bool compare(int code, int order) {
  switch (code) {
    case 0: return order == 0;
    case 1: return order != 0;
    case 2: return order >= 0;
    case 3: return order <= 0;
    case 4: return order < 0;
    default: return order > 0;
  }
}

tioVAR* bCompare(tioFUNC* f, int32_t, tioVAR** v) {
  int order;
  if (v[0]->type == TIO_T_INT && v[1]->type == TIO_T_INT) {
    // Yields -1, 0 or 1 without subtracting the operands, which could overflow.
    order = (v[0]->value.i > v[1]->value.i) - (v[0]->value.i < v[1]->value.i);
  } else {
    // Doubles hold every int and float exactly, so a mixed comparison does not round the int as
    // mixed arithmetic does.
    double a = num(v[0]), b = num(v[1]);
    order = (a > b) - (a < b);
  }
  setInt(v[0], compare(cmpCode(f->name), order));
  return v[0];
}

tioVAR* bStrCompare(tioFUNC* f, int32_t, tioVAR** v) {
  // Uses the comparison that also matches function names, so strings are equal when it treats two
  // names as equal.
  int order = _tioNameCompare(v[0]->value.s ? v[0]->value.s : "", v[1]->value.s ? v[1]->value.s : "");
  setInt(v[0], compare(cmpCode(f->name), (order > 0) - (order < 0)));
  return v[0];
}

tioVAR* bVecCompare(tioFUNC* f, int32_t, tioVAR** v) {
  bool equal = true;
  // Each component may differ by up to 1e-8, an absolute tolerance that does not grow with the
  // values.
  for (int i = 0; i < vecLen(v[0]->type); ++i)
    if (std::fabs(v[0]->value.v[i] - v[1]->value.v[i]) > 1e-8f) equal = false;
  // For "!=" the left side is false, which inverts the outcome: equal vectors give 0.
  setInt(v[0], (f->name[0] == '=') == equal);
  return v[0];
}

tioVAR* bLogic(tioFUNC* f, int32_t, tioVAR** v) {
  // Both operands are already evaluated at this point, so && and || do not short-circuit.
  int32_t a = v[0]->value.i, b = v[1]->value.i;
  const char* n = f->name;
  int32_t r;
  // The doubled names are tested before the first characters, or "&&" would be taken for "&": 6 &&
  // 1 is 1 while 6 & 1 is 0.
  if (!std::strcmp(n, "&&")) r = a && b;
  else if (!std::strcmp(n, "||")) r = a || b;
  else if (n[0] == '&') r = a & b;
  else if (n[0] == '|') r = a | b;
  else r = a ^ b;
  v[0]->value.i = r;
  return v[0];
}

// ---- Index and member ----

tioVAR* bIndex(tioFUNC*, int32_t, tioVAR** v) {
  tioHANDLE* h = tioExprHandle();
  // "[" is a binary operator whose right side is the index. When this runs the index is evaluated
  // and the text stands at the closing bracket, which has to be consumed here.
  if (tiohReadChar(h, ']') != ']') {
    tioDestroyVar(v[0]);
    return nullptr;
  }
  int32_t i = v[1]->value.i;
  tioVAR* a = v[0];
  // Checked before any element is touched; an empty array rejects every index.
  if (i < 0 || i >= a->count || !a->value.p) {
    tioError("Index out of range: %i", i);
    tioDestroyVar(v[0]);
    return nullptr;
  }
  uint32_t type = a->type;
  // The element is copied to locals first, because turning v[0] into the result empties the array
  // it comes from.
  float r[3] = {};
  int32_t iv = 0;
  if (type == TIO_T_INTARRAY) iv = static_cast<const int32_t*>(a->value.p)[i];
  else if (type == TIO_T_FLOATARRAY) r[0] = static_cast<const float*>(a->value.p)[i];
  else
    std::memcpy(r, static_cast<const float*>(a->value.p) + (type == TIO_T_R2DVARRAY ? 2 : 3) * i,
                sizeof(float) * (type == TIO_T_R2DVARRAY ? 2 : 3));
  if (type == TIO_T_INTARRAY) {
    setInt(a, iv);
  } else if (type == TIO_T_FLOATARRAY) {
    setFloat(a, r[0]);
  } else {
    retype(a, type == TIO_T_R2DVARRAY ? TIO_T_R2DV : TIO_T_R3DV);
    std::memcpy(a->value.v, r, sizeof r);
  }
  return a;
}

tioVAR* bMember(tioFUNC*, int32_t, tioVAR** v) {
  const char* m = v[1]->value.s ? v[1]->value.s : "";
  // "z" is accepted for three-component vectors only; on a two-component one it fails like an
  // unknown name.
  int index = !std::strcmp(m, "x")                                 ? 0
              : !std::strcmp(m, "y")                               ? 1
              : (!std::strcmp(m, "z") && v[0]->type == TIO_T_R3DV) ? 2
                                                                   : -1;
  if (index < 0) return fail(v, "%s: bar extension for vector", m);
  setFloat(v[0], v[0]->value.v[index]);
  return v[0];
}

// ---- Functions ----

tioVAR* fInt(tioFUNC*, int32_t, tioVAR** v) {
  if (v[0]->type != TIO_T_INT && v[0]->type != TIO_T_FLOAT) return fail(v, "int(): bar operand");
  setInt(v[0], v[0]->type == TIO_T_INT ? v[0]->value.i : truncInt(v[0]->value.f));
  return v[0];
}

tioVAR* fFloat(tioFUNC*, int32_t, tioVAR** v) {
  if (v[0]->type != TIO_T_INT && v[0]->type != TIO_T_FLOAT) return fail(v, "float(): bar operand");
  setFloat(v[0], static_cast<float>(num(v[0])));
  return v[0];
}

tioVAR* fMakeVec(tioFUNC* f, int32_t n, tioVAR** v) {
  float r[3] = {};
  // All components are read before v[0] is retyped, since v[0] is also the first argument. A
  // missing third one stays 0.
  for (int i = 0; i < n && i < 3; ++i) r[i] = v[i]->value.f;
  retype(v[0], f->result);
  std::memcpy(v[0]->value.v, r, sizeof r);
  return v[0];
}

tioVAR* fStrLen(tioFUNC*, int32_t, tioVAR** v) {
  setInt(v[0], v[0]->value.s ? static_cast<int32_t>(std::strlen(v[0]->value.s)) : 0);
  return v[0];
}

tioVAR* fPow(tioFUNC*, int32_t, tioVAR** v) {
  v[0]->value.f = std::pow(v[0]->value.f, v[1]->value.f);
  return v[0];
}

tioVAR* fAbs(tioFUNC*, int32_t, tioVAR** v) {
  v[0]->value.f = std::fabs(v[0]->value.f);
  return v[0];
}

// Packs the operand types into a zero-filled array of full width. The list length is the operand
// count and must not exceed TIO_FUNC_OPERANDS.
void reg(const char* name, int32_t kind, uint32_t result, int32_t priority, std::initializer_list<uint8_t> types,
         tioFUNCPROC proc) {
  uint8_t t[TIO_FUNC_OPERANDS] = {};
  int n = 0;
  for (uint8_t x : types) t[n++] = x;
  tioRegisterFunc(name, kind, result, priority, n, t, proc);
}

}  // namespace

// ---- Public functions -------------------------------------------------------

void _tioRegisterBuiltinFuncs() {
  const int P = TIO_FUNC_PREFIX, B = TIO_FUNC_BINARY;
  reg("+", P, I, 39, {I}, pPlus);
  reg("+", P, F, 39, {F}, pPlus);
  reg("-", P, I, 39, {I}, pMinus);
  reg("-", P, F, 39, {F}, pMinus);
  reg("!", P, I, 39, {I}, pNot);
  reg("~", P, I, 40, {I}, pCompl);
  for (const char* op : {"+", "-", "*", "/"}) {
    // Higher numbers bind first, and "*" is above "/": 8 / 2 * 3 is 8 / (2 * 3), which is 1 in
    // ints. The evaluator takes the priority from the first record of a name, so the order of
    // registration matters.
    int32_t priority = op[0] == '*' ? 33 : op[0] == '/' ? 32 : 28;
    reg(op, B, I, priority, {I, I}, bArith);
    reg(op, B, F, priority, {I, F}, bArith);
    reg(op, B, F, priority, {F, I}, bArith);
    reg(op, B, F, priority, {F, F}, bArith);
  }
  reg("%", B, I, 32, {I, I}, bArith);
  reg("+", B, S, 28, {S, S}, bConcat);
  for (const char* op : {"+", "-"}) {
    reg(op, B, R2, 28, {R2, R2}, bVecAdd);
    reg(op, B, R3, 28, {R3, R3}, bVecAdd);
  }
  for (uint8_t vec : {R2, R3})
    for (uint8_t n : {I, F}) {
      reg("*", B, vec, 28, {vec, n}, bVecScale);
      reg("*", B, vec, 28, {n, vec}, bVecScale);
    }
  for (const char* op : {"==", "!=", ">=", "<=", "<", ">"}) {
    // Ordering binds tighter than equality, so 1 == 2 < 3 is 1 == (2 < 3), which is 1. The table
    // puts longer names first, so "<=" is found before "<" whatever the order here.
    int32_t priority = op[0] == '=' || op[0] == '!' ? 11 : 12;
    reg(op, B, I, priority, {I, I}, bCompare);
    reg(op, B, I, priority, {I, F}, bCompare);
    reg(op, B, I, priority, {F, I}, bCompare);
    reg(op, B, I, priority, {F, F}, bCompare);
  }
  reg("==", B, I, 11, {S, S}, bStrCompare);
  reg("!=", B, I, 11, {S, S}, bStrCompare);
  reg("<", B, I, 12, {S, S}, bStrCompare);
  reg(">", B, I, 12, {S, S}, bStrCompare);
  for (const char* op : {"==", "!="}) {
    reg(op, B, I, 11, {R2, R2}, bVecCompare);
    reg(op, B, I, 11, {R3, R3}, bVecCompare);
  }
  // Both share one priority and equal priorities group to the right, so 0 && 1 || 1 is 0 && (1 ||
  // 1), which is 0.
  reg("&&", B, I, 5, {I, I}, bLogic);
  reg("||", B, I, 5, {I, I}, bLogic);
  reg("&", B, I, 6, {I, I}, bLogic);
  reg("|", B, I, 6, {I, I}, bLogic);
  reg("^", B, I, 6, {I, I}, bLogic);
  // With priority 0 the right side takes in every operator up to the bracket, so a[i + 1]
  // evaluates the whole sum first.
  reg("[", B, I, 0, {AI, I}, bIndex);
  reg("[", B, F, 0, {AF, I}, bIndex);
  reg("[", B, R2, 0, {AR2, I}, bIndex);
  reg("[", B, R3, 0, {AR3, I}, bIndex);
  reg(".", TIO_FUNC_MEMBER, F, 0, {R2, S}, bMember);
  reg(".", TIO_FUNC_MEMBER, F, 0, {R3, S}, bMember);
  const int Fn = TIO_FUNC_FUNCTION;
  // A call looks its function up by name alone, so the first record decides the type the argument
  // is cast to: Int(5) receives 5.0.
  reg("Int", Fn, I, 0, {F}, fInt);
  reg("Int", Fn, I, 0, {I}, fInt);
  reg("Float", Fn, F, 0, {F}, fFloat);
  reg("Float", Fn, F, 0, {I}, fFloat);
  reg("MakeR2DV", Fn, R2, 0, {F, F}, fMakeVec);
  reg("MakeR3DV", Fn, R3, 0, {F, F, F}, fMakeVec);
  reg("MakePoint", Fn, R3, 0, {F, F, F}, fMakeVec);
  reg("StrLen", Fn, I, 0, {S}, fStrLen);
  reg("pow", Fn, F, 0, {F, F}, fPow);
  // Declared for float alone, so an int argument is cast and the result is a float.
  reg("abs", Fn, F, 0, {F}, fAbs);
}
