// Animated textures: the name grammar, the map scan and the per-frame fades,
// blinks and scrolls of the 'ATEX' address.
#include "engine/atx/atx.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/framework/vek.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"

namespace {

// ---- Types and state ---------------------------------------------------------

constexpr float kTiny = 1e-6f;
constexpr uint32_t kHiddenFlags = OBJ_DISABLED | OBJ_NO_RENDER;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr uint32_t kChangedUV = 4;  // change mask of texture coordinates
// Numbers longer than this break the grammar rather than overflow.
constexpr int kMaxDigits = 6;

// Second colour of each blink pair; the first is white.
struct Rgb {
  float r, g, b;
};
constexpr Rgb kBlinkColours[5] = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {0, 255, 255}, {32, 32, 32}};

atexENTRY gTable[ATEX_MAX_ENTRIES];
int32_t gCount = 0;
scnSCENE* gScene = nullptr;

// ---- Name grammar --------------------------------------------------------------

// A cursor over one name; letters compare without case.
struct Reader {
  const char* p;

  bool take(char c) {
    if (std::toupper(static_cast<unsigned char>(*p)) != c) return false;
    ++p;
    return true;
  }
  bool takeWord(const char* w) {
    const char* start = p;
    for (; *w; ++w)
      if (!take(*w)) {
        p = start;
        return false;
      }
    return true;
  }
  // A run of decimal digits; -1 when none or too long.
  int32_t number() {
    int32_t n = 0, digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      if (++digits > kMaxDigits) return -1;
      n = n * 10 + (*p++ - '0');
    }
    return digits ? n : -1;
  }
  bool tokenEnds() const { return *p == '_' || *p == 0; }
};

// speed = R | S [n] | n (n > 0: a zero speed or step would never settle).
bool readSpeed(Reader& r, atexENTRY* e) {
  if (r.take('R')) {
    e->flags |= ATEX_RANDOM;
    return true;
  }
  if (r.take('S')) {
    e->flags |= ATEX_SMOOTH;
    const bool given = std::isdigit(static_cast<unsigned char>(*r.p)) != 0;
    const int32_t n = given ? r.number() : 10;
    e->speed = static_cast<float>(n) * 0.1f;
    return n > 0;
  }
  const int32_t n = r.number();
  e->flags |= ATEX_STEPPED;
  e->speed = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
  return n > 0;
}

// The token after "ANIM": T [n] (H|S), U speed [T n], V speed [T n], or nothing.
bool readAnim(Reader& r, atexENTRY* e) {
  if (r.tokenEnds()) return true;  // a bare token animates nothing
  if (r.take('T')) {
    e->flags |= ATEX_FADE;
    const bool given = std::isdigit(static_cast<unsigned char>(*r.p)) != 0;
    const int32_t n = given ? r.number() : 0;
    if (n < 0) return false;
    e->period = static_cast<float>(n) * 0.1f;
    if (r.take('S')) e->flags |= ATEX_SOFT;
    else if (!r.take('H')) return false;
    return r.tokenEnds();
  }
  if (r.take('U')) e->flags |= ATEX_SCROLL_U;
  else if (r.take('V')) e->flags |= ATEX_SCROLL_V;
  else return false;
  if (!readSpeed(r, e)) return false;
  e->period = 1.0f;
  if (r.take('T')) {
    const int32_t n = r.number();
    if (n < 0) return false;
    e->period = static_cast<float>(n) * 0.1f;
  }
  return r.tokenEnds();
}

bool readBlink(Reader& r, atexENTRY* e) {
  const int32_t n = r.number();
  if (n < 0) return false;
  e->flags |= ATEX_BLINK;
  e->index = n;
  e->period = 1.0f;
  return r.tokenEnds();
}

// ---- Animation ------------------------------------------------------------------

uint8_t toByte(float v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Timer and phase of fades, blinks and stepped scrolls: one period lost per
// crossing. True when the period was crossed.
bool advance(atexENTRY* e, float dt) {
  e->timer += dt;
  if (e->timer <= e->period) return false;
  e->timer -= e->period;
  return true;
}

void fade(atexENTRY* e, float dt) {
  if (advance(e, dt)) e->flags ^= ATEX_PHASE;
  const bool on = (e->flags & ATEX_PHASE) != 0;
  float alpha = on ? 255.0f : 0.0f;
  if (e->flags & ATEX_SOFT) {
    const float rest = e->period < kTiny ? 0.0f : (e->period - e->timer) * 255.0f / e->period;
    alpha = on ? rest : 255.0f - rest;
  }
  e->object->color = (uint32_t{toByte(alpha)} << 24) | kWhite;
  e->object->renderFlags |= OBJ_RF_CHANGED;
}

void blink(atexENTRY* e, float dt) {
  if (advance(e, dt)) e->flags ^= ATEX_PHASE;
  const Rgb white{255, 255, 255};
  const Rgb& pair = kBlinkColours[e->index - 1];
  const bool on = (e->flags & ATEX_PHASE) != 0;
  const Rgb& from = on ? white : pair;
  const Rgb& to = on ? pair : white;
  Rgb c{0, 0, 0};
  if (e->period >= kTiny) {
    const float t = e->timer / e->period;
    c = {from.r + t * (to.r - from.r), from.g + t * (to.g - from.g), from.b + t * (to.b - from.b)};
  }
  e->object->color = 0xFF000000u | (uint32_t{toByte(c.r)} << 16) | (uint32_t{toByte(c.g)} << 8) | toByte(c.b);
  e->object->renderFlags |= OBJ_RF_CHANGED;
}

// One texture axis: the member of r2dV that scrolls. Random jitter on u keeps
// the offsets from the first coordinate, on v from the smallest; it draws
// from the effects' generator, once per viewport camera a frame.
void scroll(atexENTRY* e, float dt, float r2dV::*axis) {
  objINSTANCE* o = e->object;
  if (o->uvCount <= 0 || !o->uvs) return;
  r2dV* uv = o->uvs;
  const int32_t n = o->uvCount;
  switch (e->flags & ATEX_MODE_MASK) {
    case ATEX_RANDOM: {
      const float r = static_cast<float>(r3dFxRand()) * R3D_RAND_SCALE;
      float base = uv[0].*axis;
      if (axis == &r2dV::y)
        for (int32_t i = 1; i < n; i++) base = std::fmin(base, uv[i].*axis);
      for (int32_t i = 0; i < n; i++) {
        const float d = uv[i].*axis - base;
        uv[i].*axis = std::fabs(d) < kTiny ? r : r + d;
      }
      break;
    }
    case ATEX_SMOOTH:
      for (int32_t i = 0; i < n; i++) uv[i].*axis += dt / e->speed;
      break;
    case ATEX_STEPPED:
      if (advance(e, dt))
        for (int32_t i = 0; i < n; i++) uv[i].*axis += e->speed;
      break;
    default: break;
  }
  // Keep the coordinates near zero so that they do not lose precision.
  float low = uv[0].*axis;
  for (int32_t i = 1; i < n; i++) low = std::fmin(low, uv[i].*axis);
  if (low >= 1.0f && std::isfinite(low)) {
    const float whole = std::trunc(low);
    for (int32_t i = 0; i < n; i++) uv[i].*axis -= whole;
  }
  rendObjMarkChanged(o, kChangedUV);
}

// ---- Map scan ---------------------------------------------------------------------

struct Scan {
  bool full;  // the table overflowed (warned once)
};

int scanNode(objINSTANCE* node, void* user) {
  auto* scan = static_cast<Scan*>(user);
  atexENTRY e;
  const int found = atexParseName(node->name, &e);
  if (found < 0) return 0;
  if (found > 0) {
    if (gCount < ATEX_MAX_ENTRIES) {
      e.object = node;
      if (e.flags & ATEX_FADE) node->renderFlags |= ATEX_FADE_RENDER_FLAGS;
      gTable[gCount++] = e;
    } else if (!scan->full) {
      scan->full = true;
      vekWarning("ATEX: more than %d animated objects; the rest stay still", ATEX_MAX_ENTRIES);
    }
  }
  return objForAllVisibleChild(node, scanNode, user);
}

}  // namespace

// ---- Public functions ------------------------------------------------------------

int atexParseName(const char* name, atexENTRY* out) {
  *out = atexENTRY{nullptr, 0, 0, 0.0f, 0.0f, 0.0f};
  int found = 0;
  Reader r{name ? name : ""};
  while (*r.p) {
    const bool anim = r.takeWord("ANIM");
    if (anim || r.takeWord("BLINK")) {
      if (found || !(anim ? readAnim(r, out) : readBlink(r, out))) return -1;
      found = 1;
    }
    while (*r.p && *r.p != '_') ++r.p;
    if (*r.p) ++r.p;
  }
  return found;
}

void atexSetScene(scnSCENE* scene) { gScene = scene; }

void atexAnimate(float dt) {
  for (int32_t i = 0; i < gCount; i++) {
    atexENTRY* e = &gTable[i];
    const objINSTANCE* o = e->object;
    if ((o->flags & kHiddenFlags) || !(o->layerMask & 1u)) continue;
    if (e->flags & ATEX_FADE) fade(e, dt);
    if ((e->flags & ATEX_BLINK) && e->index >= 1 && e->index <= 5) blink(e, dt);
    if (e->flags & ATEX_SCROLL_U) scroll(e, dt, &r2dV::x);
    if (e->flags & ATEX_SCROLL_V) scroll(e, dt, &r2dV::y);
  }
}

int32_t atexGetCount() { return gCount; }

atexENTRY* atexGetEntry(int32_t i) { return i >= 0 && i < gCount ? &gTable[i] : nullptr; }

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kAtexQuiet[] = {GMP_DRAW, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t atexProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  switch (message) {
    case GMP_AFTER_CAMERA_CHANGE: atexAnimate(gmpElapsedTime); return 1;
    case GMP_INIT_MAP: {
      gCount = 0;
      if (!gScene || !gScene->level) return 1;
      Scan scan{false};
      return objForAllVisibleChild(gScene->level, scanNode, &scan) ? 1 : 0;
    }
    case GMP_TERM_MAP: gCount = 0; return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(atexProc, kAtexQuiet, static_cast<int32_t>(std::size(kAtexQuiet)));
      return 1;
    case GMP_DESTROY:
    case GMP_TIMER:
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}
