// libFuzzer target of a car's state message: only exactly 35 bytes with a
// finite time are taken; what is taken holds finite values inside the
// quantisers' ranges, zeros where nothing is sent, and its scalar fields
// encode back to the bytes they came from. What is refused leaves a
// zeroed snapshot.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cars/car_netcodec.h"

namespace {

constexpr float kSlack = 1e-3f;

bool within(float v, float lo, float hi) { return std::isfinite(v) && v >= lo - kSlack && v <= hi + kSlack; }

float length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The bytes that are codes of one value each: control, time, position,
// orientation w, springs, steering, race bytes.
bool scalarByte(int i) {
  return i < CAR_NET_AT_QUAT || (i >= CAR_NET_AT_QUAT + 4 && i < CAR_NET_AT_MOMENTUM) || i >= CAR_NET_AT_SPRINGS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t n = size > 1024 ? 1024 : static_cast<int32_t>(size);
  carNET_SNAPSHOT s;
  std::memset(&s, 0xAB, sizeof s);
  if (!carNetDecodeState(data, n, &s)) {
    if (n == CAR_NET_STATE_SIZE) {
      float time;
      std::memcpy(&time, data + CAR_NET_AT_TIME, sizeof time);
      if (std::isfinite(time)) std::abort();  // refused without a reason
    }
    const carNET_SNAPSHOT zero{};
    if (std::memcmp(&s, &zero, sizeof s) != 0) std::abort();
    return 0;
  }
  if (n != CAR_NET_STATE_SIZE || !std::isfinite(s.time)) std::abort();
  const float* v = s.state.v;
  for (int i = 0; i < 3; i++)
    if (!within(v[carSV_POS + i], -CAR_NET_POS_RANGE, CAR_NET_POS_RANGE)) std::abort();
  if (!within(v[carSV_QUAT], -CAR_NET_QUAT_W_RANGE, CAR_NET_QUAT_W_RANGE)) std::abort();
  if (!within(length3(v + carSV_QUAT + 1), 0.0f, CAR_NET_QUAT_W_RANGE)) std::abort();
  if (!within(length3(v + carSV_MOMENTUM), 0.0f, CAR_NET_MOMENTUM_MAX)) std::abort();
  if (!within(length3(v + carSV_ANGMOMENTUM), 0.0f, CAR_NET_MOMENTUM_MAX)) std::abort();
  for (int i = 0; i < CAR_MAX_WHEELS; i++) {
    if (!within(v[carSV_SPRINGS + i], 0.0f, CAR_NET_SPRING_MAX)) std::abort();
    if (v[carSV_SPRING_DELTA + i] != 0.0f || v[carSV_CLEARANCE + i] != 0.0f) std::abort();
  }
  if (!within(v[carSV_STEER], -CAR_NET_STEER_RANGE, CAR_NET_STEER_RANGE)) std::abort();
  uint8_t again[CAR_NET_STATE_SIZE];
  carNetEncodeState(&s, again);
  for (int i = 0; i < CAR_NET_STATE_SIZE; i++)
    if (scalarByte(i) && again[i] != data[i]) std::abort();
  return 0;
}
