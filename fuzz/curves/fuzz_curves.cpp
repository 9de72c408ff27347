// Fuzzes both curve file readers with the same bytes, written to a scratch
// file under /tmp. A curve that is read must hold keys in ascending order and
// evaluate to finite values at and between its keys.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/dataio/tio.h"
#include "math/r3d.h"

namespace {

std::string g_dir;
std::string g_file;

void removeDir() {
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/drovak-fuzz-curves-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  g_dir = tmpl;
  g_file = g_dir + "/curve";
  std::atexit(removeDir);
  vekSetErrorCB([](const char*) { return 1; });
  vekSetWarningCB([](const char*) { return 1; });
  if (tioInit() != 1) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  FILE* f = std::fopen(g_file.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  check(r3dSplImportTxt(g_file.c_str()));
  check(r3dSplImportACV(g_file.c_str()));
  return 0;
}
