// Fuzzes both curve file readers with the same bytes, read from memory
// streams. A curve that is read must hold keys in ascending order and
// evaluate to finite values at and between its keys.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/dataio/tio.h"
#include "math/r3d.h"
#include "testing/framework.h"

namespace {

void check(r3dSpline* s) {
  if (!s) return;
  if (s->keyCount < 0 || (s->keyCount > 0 && !s->keys)) std::abort();
  for (int32_t i = 0; i < s->keyCount; ++i) {
    const float* k = static_cast<const float*>(r3dSplKey(s, i));
    // Both kinds keep a coordinate that must rise: the time of 0x511, x of 0x421.
    const float t = s->kind == R3D_SPL_BEZIER2 ? k[2] : k[1];
    if (i > 0) {
      const float* p = static_cast<const float*>(r3dSplKey(s, i - 1));
      if (!(t > (s->kind == R3D_SPL_BEZIER2 ? p[2] : p[1]))) std::abort();
    }
    if (s->kind == R3D_SPL_POLY && s->keyCount <= 32) {
      if (!std::isfinite(r3dSplEval(s, t, nullptr))) std::abort();
      if (!std::isfinite(r3dSplEval(s, t + 0.5f, nullptr))) std::abort();
    }
  }
  r3dSplDestroy(s);
}

// One reader over a memory stream of the bytes; the stream is closed after.
void read(const uint8_t* data, size_t size, uint32_t mode, r3dSpline* (*reader)(tioHANDLE*)) {
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), mode);
  if (!h) std::abort();
  check(reader(h));
  tiohTermHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  if (!drovak::testing::startFuzzing(
          {.parts = drovak::testing::Parts::kData, .reports = Channels::kVekErrors | Channels::kVekWarnings}))
    std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  read(data, size, TIO_READ, r3dSplhImportTxt);
  read(data, size, TIO_READ | TIO_BINARY, r3dSplhImportACV);
  return 0;
}
