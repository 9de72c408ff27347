// Value quantisation for the network messages: n-bit codes over a range,
// directions as yaw and pitch codes, vectors as direction plus length in one
// word, and quaternions as a vector word plus a 16-bit scalar. The bit layouts
// are part of the wire format.
#include <cmath>

#include "math/math_local.h"
#include "math/r3d.h"

using namespace r3d_;

// ---- Internal functions ----------------------------------------------------

namespace {

uint32_t _mask(int bits) {
  const uint32_t n = static_cast<uint32_t>(bits) & 31u;
  return (1u << n) - 1u;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

uint32_t r3dQuantize(float value, int bits, float lo, float hi) {
  const uint32_t M = _mask(bits);
  // NaN would survive both range tests and convert to an undefined integer.
  if (std::isnan(value)) value = 0.0f;
  if (value < lo) return 0;
  if (value > hi) return M;
  // Double precision: with wide codes a single-precision product can round
  // across the .5 that decides the code.
  const double range = static_cast<double>(hi) - lo;
  const double g = std::fabs(range) < EPS ? 0.0 : M * (static_cast<double>(value) - lo) / range;
  // Half away from zero; g is never negative here (lo <= value).
  return g > 0 ? static_cast<uint32_t>(g + 0.5) : 0u;
}

float r3dDequantize(uint32_t code, int bits, float lo, float hi) {
  const uint32_t M = _mask(bits);
  if (M == 0) return 0.0f;
  const uint32_t e = code & M;
  return static_cast<float>(lo + e * (static_cast<double>(hi) - lo) / M);
}

uint32_t r3dPackDir(const r3dV* dir, int bits) {
  const int h = bits / 2;
  float yaw, pitch;
  r3dVToYawPitch(dir, &yaw, &pitch);
  return r3dQuantize(yaw, h, -180.0f, 180.0f) | (r3dQuantize(pitch, h, -90.0f, 90.0f) << h);
}

void r3dUnpackDir(uint32_t packed, int bits, r3dV* out) {
  const int h = bits / 2;
  const float yaw = r3dDequantize(packed, h, -180.0f, 180.0f);
  const float pitch = r3dDequantize(h >= 32 ? 0u : packed >> h, h, -90.0f, 90.0f);
  r3dVFromYawPitch(yaw, pitch, out);
}

uint32_t r3dPackVector(const r3dV* v, int dirBits, float lo, float hi) {
  r3dV u = *v;
  r3dVNormalize(&u);
  const uint32_t len = r3dQuantize(r3dVLength(v), 32 - dirBits, lo, hi);
  return r3dPackDir(&u, dirBits) | (dirBits >= 32 ? 0u : len << dirBits);
}

void r3dUnpackVector(uint32_t word, int dirBits, float lo, float hi, r3dV* out) {
  r3dV d;
  r3dUnpackDir(word, dirBits, &d);
  const float l = r3dDequantize(dirBits >= 32 ? 0u : word >> dirBits, 32 - dirBits, lo, hi);
  *out = mul(d, l);
}

void r3dPackQuat(const r3dQ* q, r3dPACKEDQUAT* out) {
  const r3dV v = V(q->x, q->y, q->z);
  out->vec = r3dPackVector(&v, 20, 0.0f, 1.5f);
  out->w = static_cast<uint16_t>(r3dQuantize(q->w, 16, -1.5f, 1.5f));
}

void r3dUnpackQuat(const r3dPACKEDQUAT* in, r3dQ* out) {
  r3dV v;
  r3dUnpackVector(in->vec, 20, 0.0f, 1.5f, &v);
  *out = r3dQ{r3dDequantize(in->w, 16, -1.5f, 1.5f), v.x, v.y, v.z};
}

void r3dPackedQuatWrite(const r3dPACKEDQUAT* in, uint8_t out[R3D_PACKEDQUAT_BYTES]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(in->vec >> (8 * i));
  out[4] = static_cast<uint8_t>(in->w);
  out[5] = static_cast<uint8_t>(in->w >> 8);
}

void r3dPackedQuatRead(const uint8_t in[R3D_PACKEDQUAT_BYTES], r3dPACKEDQUAT* out) {
  out->vec = static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
             static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
  out->w = static_cast<uint16_t>(in[4] | in[5] << 8);
}
