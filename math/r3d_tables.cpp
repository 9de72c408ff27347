// Library start and end: a reference-counted r3dInit/r3dTerm pair that builds
// and frees the shared trigonometric lookup tables (tenths of a degree, and
// the arc cosine of 0..1 in 30000 steps). Uses the framework for memory and
// the log.
#include <cmath>

#include "core/framework/vek.h"
#include "math/r3d.h"

// ---- State -----------------------------------------------------------------

float* r3dTableCos = nullptr;
float* r3dTableSin = nullptr;
float* r3dTableTan = nullptr;
float* r3dTableACos = nullptr;

namespace {
int32_t g_refCount = 0;

struct _Table {
  float** ptr;
  int entries;
  const char* failText;
};
const _Table kTables[4] = {
    {&r3dTableCos, R3D_TABLE_TRIG, "r3dTableCos() failed\n"},
    {&r3dTableSin, R3D_TABLE_TRIG, "r3dTableSin() failed\n"},
    {&r3dTableTan, R3D_TABLE_TRIG, "r3dTableTan() failed\n"},
    {&r3dTableACos, R3D_TABLE_ACOS, "r3dTableACos() failed\n"},
};

void _freeTables() {
  for (const _Table& t : kTables) {
    vekFree(*t.ptr);
    *t.ptr = nullptr;
  }
}
}  // namespace

// ---- Public functions ------------------------------------------------------

int r3dInit() {
  if (g_refCount >= 1) {
    ++g_refCount;
    return 1;
  }
  g_refCount = 1;
  vekLogPrintf(5, "r3dInit() entry\n");
  for (const _Table& t : kTables) {
    *t.ptr = static_cast<float*>(vekMalloc(sizeof(float) * static_cast<size_t>(t.entries)));
    if (!*t.ptr) {
      vekLogPrintf(8, "%s", t.failText);
      _freeTables();
      g_refCount = 0;
      return 0;
    }
  }
  for (int i = 0; i < R3D_TABLE_TRIG; ++i) {
    // The angle is formed in single precision from the 32-bit constants; the
    // functions run in double, so entry 900 is the (huge, finite) tangent of
    // the float nearest to pi/2.
    const double a = static_cast<float>(static_cast<float>(i) * 0.1f) * R3D_DEG2RAD;
    r3dTableCos[i] = static_cast<float>(std::cos(a));
    r3dTableSin[i] = static_cast<float>(std::sin(a));
    r3dTableTan[i] = static_cast<float>(std::tan(a));
  }
  for (int i = 0; i < R3D_TABLE_ACOS; ++i) r3dTableACos[i] = static_cast<float>(std::acos(i * (1.0 / 30000.0)));
  vekLogPrintf(5, "r3dInit() exit\n");
  return 1;
}

void r3dTerm() {
  // An unmatched call is ignored rather than driving the count negative.
  if (g_refCount <= 0) return;
  if (g_refCount-- >= 2) return;
  _freeTables();
}
