// Surfaces: texture references found by file name, material shininess.
#include <strings.h>

#include <cmath>
#include <cstring>

#include "modeldb/proc/proc_local.h"

// ---- Internal functions ---------------------------------------------------------

namespace {

constexpr int32_t kShininessMax = 100;

}  // namespace

// ---- Public functions -------------------------------------------------------------

const char* modpTexExtractName(const modOBJECT* texture) {
  if (!_modpIs(texture, MOD_TEXTURE)) return nullptr;
  const char* path = reinterpret_cast<const modTEXTURE*>(texture)->fileName;
  if (!path) return nullptr;
  // A forward slash decides even when backslashes follow it.
  const char* cut = std::strrchr(path, '/');
  if (!cut) cut = std::strrchr(path, '\\');
  return cut ? cut + 1 : path;
}

modOBJECT* modpTexFindName(modOBJECT* start, const char* fileName) {
  if (!fileName) return nullptr;
  return _modpWalk(start, MOD_TEXTURE, [=](modOBJECT* n) {
    const char* name = modpTexExtractName(n);
    return !(name && strcasecmp(name, fileName) == 0);
  });
}

int32_t modpMatExp2Shin(modOBJECT* start) {
  int32_t count = 0;
  _modpWalk(start, MOD_MATERIAL, [&](modOBJECT* n) {
    modMATERIAL* m = reinterpret_cast<modMATERIAL*>(n);
    // An exponent of -1 or less (or NaN) has no logarithm, and one between
    // -1 and 0 a negative one: they give no shine.
    const float e = m->exponent;
    const float shine = e > 0.0f ? std::log(e + 1.0f) * 15.0f : 0.0f;
    m->shininess = shine >= static_cast<float>(kShininessMax) ? kShininessMax : static_cast<int32_t>(shine);
    ++count;
    return true;
  });
  return count;
}
