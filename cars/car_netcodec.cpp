// The cars' network messages as bytes: the state message's quantised
// fields, the impulse's and the best lap's plain words, each read only at
// its exact size and only with finite floats.
// Depends on the math layer's quantisers (r3dQuantize, r3dPackVector,
// r3dPackQuat and their inverses).
#include "cars/car_netcodec.h"

#include <cmath>
#include <cstring>

#include "math/r3d.h"

// ---- internal functions ----------------------------------------------------

namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void putFloat(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  put32(p, v);
}

uint32_t get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

float getFloat(const uint8_t* p) {
  const uint32_t v = get32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

uint32_t posCode(float v) { return r3dQuantize(v, CAR_NET_POS_BITS, -CAR_NET_POS_RANGE, CAR_NET_POS_RANGE); }
float posValue(uint32_t c) { return r3dDequantize(c, CAR_NET_POS_BITS, -CAR_NET_POS_RANGE, CAR_NET_POS_RANGE); }

uint32_t momentumWord(const float* v) {
  const r3dV m = {v[0], v[1], v[2]};
  return r3dPackVector(&m, CAR_NET_MOMENTUM_DIR_BITS, 0.0f, CAR_NET_MOMENTUM_MAX);
}

void momentumValue(uint32_t word, float* v) {
  r3dV m;
  r3dUnpackVector(word, CAR_NET_MOMENTUM_DIR_BITS, 0.0f, CAR_NET_MOMENTUM_MAX, &m);
  v[0] = m.x;
  v[1] = m.y;
  v[2] = m.z;
}

bool finite3(const r3dV& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- public functions ------------------------------------------------------

void carNetEncodeState(const carNET_SNAPSHOT* s, uint8_t out[CAR_NET_STATE_SIZE]) {
  const float* v = s->state.v;
  out[CAR_NET_AT_CONTROL] = s->control;
  putFloat(out + CAR_NET_AT_TIME, s->time);
  for (int i = 0; i < 3; ++i) put16(out + CAR_NET_AT_POS + 2 * i, posCode(v[carSV_POS + i]));
  const r3dQ q = {v[carSV_QUAT], v[carSV_QUAT + 1], v[carSV_QUAT + 2], v[carSV_QUAT + 3]};
  r3dPACKEDQUAT packed;
  r3dPackQuat(&q, &packed);
  r3dPackedQuatWrite(&packed, out + CAR_NET_AT_QUAT);
  put32(out + CAR_NET_AT_MOMENTUM, momentumWord(v + carSV_MOMENTUM));
  put32(out + CAR_NET_AT_ANGMOMENTUM, momentumWord(v + carSV_ANGMOMENTUM));
  for (int i = 0; i < CAR_MAX_WHEELS; ++i)
    out[CAR_NET_AT_SPRINGS + i] =
        static_cast<uint8_t>(r3dQuantize(v[carSV_SPRINGS + i], CAR_NET_SPRING_BITS, 0.0f, CAR_NET_SPRING_MAX));
  out[CAR_NET_AT_STEER] = static_cast<uint8_t>(
      r3dQuantize(v[carSV_STEER], CAR_NET_STEER_BITS, -CAR_NET_STEER_RANGE, CAR_NET_STEER_RANGE));
  std::memcpy(out + CAR_NET_AT_RACE_INFO, s->raceInfo, CAR_NET_RACE_INFO_SIZE);
}

int32_t carNetDecodeState(const uint8_t* bytes, int32_t size, carNET_SNAPSHOT* out) {
  *out = carNET_SNAPSHOT{};
  if (!bytes || size != CAR_NET_STATE_SIZE) return 0;
  const float time = getFloat(bytes + CAR_NET_AT_TIME);
  if (!std::isfinite(time)) return 0;
  float* v = out->state.v;
  out->control = bytes[CAR_NET_AT_CONTROL];
  out->time = time;
  for (int i = 0; i < 3; ++i) v[carSV_POS + i] = posValue(get16(bytes + CAR_NET_AT_POS + 2 * i));
  r3dPACKEDQUAT packed;
  r3dPackedQuatRead(bytes + CAR_NET_AT_QUAT, &packed);
  r3dQ q;
  r3dUnpackQuat(&packed, &q);
  v[carSV_QUAT] = q.w;
  v[carSV_QUAT + 1] = q.x;
  v[carSV_QUAT + 2] = q.y;
  v[carSV_QUAT + 3] = q.z;
  momentumValue(get32(bytes + CAR_NET_AT_MOMENTUM), v + carSV_MOMENTUM);
  momentumValue(get32(bytes + CAR_NET_AT_ANGMOMENTUM), v + carSV_ANGMOMENTUM);
  for (int i = 0; i < CAR_MAX_WHEELS; ++i)
    v[carSV_SPRINGS + i] =
        r3dDequantize(bytes[CAR_NET_AT_SPRINGS + i], CAR_NET_SPRING_BITS, 0.0f, CAR_NET_SPRING_MAX);
  v[carSV_STEER] =
      r3dDequantize(bytes[CAR_NET_AT_STEER], CAR_NET_STEER_BITS, -CAR_NET_STEER_RANGE, CAR_NET_STEER_RANGE);
  std::memcpy(out->raceInfo, bytes + CAR_NET_AT_RACE_INFO, CAR_NET_RACE_INFO_SIZE);
  return 1;
}

void carNetEncodeImpulse(const carNET_IMPULSE* m, uint8_t out[CAR_NET_IMPULSE_SIZE]) {
  put32(out, m->otherClass);
  put32(out + 4, static_cast<uint32_t>(m->otherNumber));
  put32(out + 8, m->carClass);
  put32(out + 12, static_cast<uint32_t>(m->carNumber));
  putFloat(out + 16, m->mark);
  const float f[6] = {m->linear.x, m->linear.y, m->linear.z, m->angular.x, m->angular.y, m->angular.z};
  for (int i = 0; i < 6; ++i) putFloat(out + 20 + 4 * i, f[i]);
}

int32_t carNetDecodeImpulse(const uint8_t* bytes, int32_t size, carNET_IMPULSE* out) {
  *out = carNET_IMPULSE{};
  if (!bytes || size != CAR_NET_IMPULSE_SIZE) return 0;
  carNET_IMPULSE m;
  m.otherClass = get32(bytes);
  m.otherNumber = static_cast<int32_t>(get32(bytes + 4));
  m.carClass = get32(bytes + 8);
  m.carNumber = static_cast<int32_t>(get32(bytes + 12));
  m.mark = getFloat(bytes + 16);
  m.linear = {getFloat(bytes + 20), getFloat(bytes + 24), getFloat(bytes + 28)};
  m.angular = {getFloat(bytes + 32), getFloat(bytes + 36), getFloat(bytes + 40)};
  if (!std::isfinite(m.mark) || !finite3(m.linear) || !finite3(m.angular)) return 0;
  *out = m;
  return 1;
}

void carNetEncodeBestLap(const carNET_BESTLAP* lap, uint8_t out[CAR_NET_BESTLAP_SIZE]) {
  put32(out, static_cast<uint32_t>(lap->carNumber));
  putFloat(out + 4, lap->time);
}

int32_t carNetDecodeBestLap(const uint8_t* bytes, int32_t size, carNET_BESTLAP* out) {
  *out = carNET_BESTLAP{};
  if (!bytes || size != CAR_NET_BESTLAP_SIZE) return 0;
  const float time = getFloat(bytes + 4);
  if (!std::isfinite(time)) return 0;
  out->carNumber = static_cast<int32_t>(get32(bytes));
  out->time = time;
  return 1;
}
