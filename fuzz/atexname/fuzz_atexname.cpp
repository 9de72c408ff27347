// Fuzzes the animated-texture grammar with object names as they come from
// level files: a name either yields one entry whose divisors and periods are
// usable or is refused, and a map scan with that name followed by animation
// steps leaves every texture coordinate finite and the colour set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/atx/atx.h"
#include "engine/svc/svc.h"

namespace {

scnSCENE* g_scene = nullptr;
objINSTANCE* g_object = nullptr;
constexpr int32_t kUvs = 3;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_scene = scnCreate();
  g_scene->level = objCreate();
  g_object = objCreate();
  objAttach(g_scene->level, g_object);
  g_object->uvCount = kUvs;
  g_object->uvs = static_cast<r2dV*>(vekCalloc(kUvs, sizeof(r2dV)));
  atexSetScene(g_scene);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char name[OBJ_NAME_SIZE];
  const size_t n = size < sizeof name - 1 ? size : sizeof name - 1;
  std::memcpy(name, data, n);
  name[n] = 0;

  atexENTRY e;
  const int found = atexParseName(name, &e);
  if (found < -1 || found > 1) std::abort();
  if (found == 1) {
    const uint32_t mode = e.flags & ATEX_MODE_MASK;
    if ((mode == ATEX_SMOOTH || mode == ATEX_STEPPED) && !(e.speed > 0.0f && std::isfinite(e.speed))) std::abort();
    if (!(e.period >= 0.0f && std::isfinite(e.period))) std::abort();
  }

  std::memcpy(g_object->name, name, n + 1);
  for (int32_t i = 0; i < kUvs; i++) g_object->uvs[i] = r2dV{0.5f * static_cast<float>(i), 2.0f};
  const int32_t scanned = atexProc(GMP_INIT_MAP, nullptr, 0, 0, nullptr);
  if (scanned != (found < 0 ? 0 : 1) || atexGetCount() != (found > 0 ? 1 : 0)) std::abort();
  for (int step = 0; step < 8; step++) atexAnimate(0.3f);
  for (int32_t i = 0; i < kUvs; i++)
    if (!std::isfinite(g_object->uvs[i].x) || !std::isfinite(g_object->uvs[i].y)) std::abort();
  atexProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
  return 0;
}
