// Curve files: the text format of 2D Bezier segments (kind 0x421 splines) and
// the .acv curves of image-editing programs (kind 0x511, big-endian words).
// Files come through the data I/O library, which reads packs, disk and
// memory streams and writes under a temporary name, so a failed export leaves
// the old file.
// Numbers are printed and parsed independently of the locale.
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "math/r3d.h"

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr int ACV_MAX_POINTS = 255;

// Closes a handle and makes the earlier current handle current again. A
// handle that failed is put in the error state first, so that a file opened
// for writing does not replace its target.
void _close(tioHANDLE* h, tioHANDLE* previous, bool failed) {
  if (failed) tiohSetErrorState(h, 1);
  tiohTermHandle(h);
  tioSetHandle(previous);
}

// ---- Text format -----------------------------------------------------------

struct _TextOut {
  tioHANDLE* h;
  bool ok = true;

  void raw(const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (ok && n > 0) ok = tiohbWrite(h, text, 1, n) == n && !tiohGetErrorState(h);
  }
  void integer(int64_t v, const char* after) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof(buf) - 1, v);
    *r.ptr = 0;
    raw(buf);
    raw(after);
  }
  // "%3.3f   %3.3f" plus the given ending.
  void pair(const float* p, const char* after) {
    for (int i = 0; i < 2; ++i) {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof(buf) - 1, static_cast<double>(p[i]), std::chars_format::fixed, 3);
      if (r.ec != std::errc()) {
        ok = false;
        return;
      }
      *r.ptr = 0;
      raw(buf);
      raw(i == 0 ? "   " : after);
    }
  }
};

bool _finiteKey(const r3dSPLKEYB2& k) {
  const float v[6] = {k.x, k.y, k.in[0], k.in[1], k.out[0], k.out[1]};
  for (float f : v)
    if (!std::isfinite(f)) return false;
  return true;
}

// Steps to the next non-empty line and reads n numbers from it. A line that
// runs out of numbers, or the end of the file, is a failure.
bool _readLineFloats(tioHANDLE* h, int n, float* out) {
  if (!tiohReadLine(h)) return false;
  for (int i = 0; i < n; ++i) {
    tiohSkipSpaces(h);
    const char* p = tiohCurPointer(h);
    if (!p || !((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.')) return false;
    out[i] = tiohReadFloat(h);
    // A lone sign or point reads as 0 without moving on: not a number.
    if (tiohGetErrorState(h) || tiohCurPointer(h) == p || !std::isfinite(out[i])) return false;
  }
  return true;
}

bool _readLineInt(tioHANDLE* h, int32_t* out) {
  if (!tiohReadLine(h)) return false;
  tiohSkipSpaces(h);
  const char* p = tiohCurPointer(h);
  if (!p || !((*p >= '0' && *p <= '9') || *p == '-' || *p == '+')) return false;
  *out = tiohReadInt(h);
  return !tiohGetErrorState(h);
}

// Reads the keys of the text format into s; false on any damage.
bool _readTextKeys(tioHANDLE* h, r3dSpline* s, int32_t n) {
  float prevX = 0.0f;
  for (int32_t k = 0; k <= n; ++k) {
    r3dSPLKEYB2 key{};
    float point[2], dropped[2];
    if (k == 0) {
      if (!_readLineFloats(h, 2, point) || !_readLineFloats(h, 2, key.out)) return false;
      key.in[0] = point[0] - 1.0f;
      key.in[1] = point[1];
    } else {
      if (!_readLineFloats(h, 2, key.in) || !_readLineFloats(h, 2, point)) return false;
      if (k < n) {
        if (!_readLineFloats(h, 2, dropped) || !_readLineFloats(h, 2, key.out)) return false;
      } else {
        key.out[0] = point[0] + 1.0f;
        key.out[1] = point[1];
      }
      // y(x) needs rising x; a repeated or falling key is damage.
      if (!(point[0] > prevX)) {
        vekWarning("Curve file %s: key %d does not follow the previous key\n", tiohFileName(h),
                   static_cast<int>(k));
        return false;
      }
    }
    key.x = point[0];
    key.y = point[1];
    prevX = key.x;
    if (r3dSplInsertKey(s, k, &key) != k) return false;
  }
  int32_t flags = 0, value = 0;
  if (!_readLineInt(h, &flags) || !_readLineInt(h, &value)) return false;
  s->flags = static_cast<uint32_t>(flags);
  s->value = value;
  return !tiohGetErrorState(h);
}

// ---- .acv format -----------------------------------------------------------

// A number as one byte: rescaled into 1..255 when asked, rounded half away
// from zero; -1 when it does not fit.
int _acvByte(float q, bool rescale, float lo, float hi) {
  double v = q;
  if (rescale) {
    if (q < lo) v = 1.0;
    else if (q > hi) v = 255.0;
    else if (std::fabs(hi - lo) < 1e-6f) v = 0.0;
    else v = (static_cast<double>(q) - lo) * 254.0 / (static_cast<double>(hi) - lo) + 1.0;
  }
  if (!std::isfinite(v)) return -1;
  const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  return r >= 0.0 && r <= 255.0 ? static_cast<int>(r) : -1;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

r3dSpline* r3dSplhImportTxt(tioHANDLE* h) {
  if (!h) return nullptr;
  tioHANDLE* previous = tioGetHandle();
  tioSetHandle(h);
  tiohSetCStyle(h);
  r3dSpline* s = nullptr;
  int32_t n = 0;
  if (_readLineInt(h, &n) && n > 0) {
    s = r3dSplCreate(R3D_SPL_BEZIER2, 0, 0);
    if (s && (!_readTextKeys(h, s, n) || tiohGetErrorState(h))) {
      r3dSplDestroy(s);
      s = nullptr;
    }
  }
  if (!s && n != 0) vekWarning("Curve file %s is damaged\n", tiohFileName(h));
  tioSetHandle(previous);
  return s;
}

r3dSpline* r3dSplImportTxt(const char* fileName) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_READ);
  if (!h) return nullptr;
  r3dSpline* s = r3dSplhImportTxt(h);
  _close(h, previous, false);
  return s;
}

int r3dSplExportTxt(const r3dSpline* spline, const char* fileName) {
  // Only a 2D Bezier curve of at least one segment can be written (and read back).
  if (!spline || spline->kind != R3D_SPL_BEZIER2 || spline->keyCount < 2 || !spline->keys) return 0;
  const auto* keys = static_cast<const r3dSPLKEYB2*>(spline->keys);
  for (int32_t k = 0; k < spline->keyCount; ++k)
    if (!_finiteKey(keys[k])) return 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_WRITE | TIO_BINARY);
  if (!h) return 0;
  _TextOut out{h};
  const int32_t n = spline->keyCount - 1;
  out.integer(n, "\n\n");
  const float p0[2] = {keys[0].x, keys[0].y};
  out.pair(p0, "\n");
  out.pair(keys[0].out, "\n");
  for (int32_t k = 1; k < n; ++k) {
    const float p[2] = {keys[k].x, keys[k].y};
    out.pair(keys[k].in, "\n");
    out.pair(p, "\n\n");
    out.pair(p, "\n");
    out.pair(keys[k].out, "\n");
  }
  const float pn[2] = {keys[n].x, keys[n].y};
  out.pair(keys[n].in, "\n");
  out.pair(pn, "\n\n");
  out.integer(static_cast<int32_t>(spline->flags), "\n");
  out.integer(spline->value, "\n");
  const bool ok = out.ok && !tiohGetErrorState(h);
  _close(h, previous, !ok);
  return ok ? 1 : 0;
}

r3dSpline* r3dSplhImportACV(tioHANDLE* h) {
  if (!h) return nullptr;
  uint8_t head[6];
  r3dSpline* s = nullptr;
  bool ok = tiohbRead(h, head, 1, 6) == 6 && !tiohGetErrorState(h) && head[0] == 0 && head[1] == 1 &&
            head[2] == 0 && head[4] == 0;
  if (ok) s = r3dSplCreate(R3D_SPL_POLY, 0, 0);
  ok = ok && s;
  for (int i = 0; ok && i < head[5]; ++i) {
    uint8_t p[4];
    ok = tiohbRead(h, p, 1, 4) == 4 && !tiohGetErrorState(h) && p[0] == 0 && p[2] == 0;
    if (!ok) break;
    const r3dSPLKEY key{0, static_cast<float>(p[3]), static_cast<float>(p[1])};
    // The polynomial divides by every difference of key times: a repeated
    // input value is refused.
    for (int32_t k = 0; ok && k < s->keyCount; ++k)
      ok = static_cast<const r3dSPLKEY*>(s->keys)[k].time != key.time;
    ok = ok && r3dSplInsertKey(s, 0, &key) >= 0;
  }
  if (!ok) {
    if (s) vekWarning("Curve file %s is damaged\n", tiohFileName(h));
    r3dSplDestroy(s);
    s = nullptr;
  }
  return s;
}

r3dSpline* r3dSplImportACV(const char* fileName) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_READ | TIO_BINARY);
  if (!h) return nullptr;
  r3dSpline* s = r3dSplhImportACV(h);
  _close(h, previous, false);
  return s;
}

int r3dSplExportACV(const r3dSpline* spline, const char* fileName) {
  if (!spline || spline->kind != R3D_SPL_POLY || spline->keyCount < 1 || !spline->keys) return 0;
  // The point count is one byte.
  if (spline->keyCount > ACV_MAX_POINTS) return 0;
  const auto* keys = static_cast<const r3dSPLKEY*>(spline->keys);
  float tMin = keys[0].time, tMax = tMin, vMin = keys[0].value, vMax = vMin;
  for (int32_t k = 1; k < spline->keyCount; ++k) {
    tMin = std::fmin(tMin, keys[k].time);
    tMax = std::fmax(tMax, keys[k].time);
    vMin = std::fmin(vMin, keys[k].value);
    vMax = std::fmax(vMax, keys[k].value);
  }
  const bool rescale = tMin < 0 || vMin < 0 || tMax > 255 || vMax > 255;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_WRITE | TIO_BINARY);
  if (!h) return 0;
  const uint8_t head[6] = {0, 1, 0, 1, 0, static_cast<uint8_t>(spline->keyCount)};
  bool ok = tiohbWrite(h, head, 1, 6) == 6;
  for (int32_t k = 0; ok && k < spline->keyCount; ++k) {
    const int out = _acvByte(keys[k].value, rescale, vMin, vMax);
    const int in = _acvByte(keys[k].time, rescale, tMin, tMax);
    ok = out >= 0 && in >= 0;
    if (!ok) break;
    const uint8_t p[4] = {0, static_cast<uint8_t>(out), 0, static_cast<uint8_t>(in)};
    ok = tiohbWrite(h, p, 1, 4) == 4;
  }
  ok = ok && !tiohGetErrorState(h);
  _close(h, previous, !ok);
  return ok ? 1 : 0;
}
