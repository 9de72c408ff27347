// The cars' three network messages as bytes: golden vectors at the
// quantisers' limits, each byte worked out by hand beside it; decode(encode)
// within half a quantiser step, the bound derived from the bit counts; and
// the refused inputs (wrong sizes, floats that are not finite).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "cars/car_netcodec.h"
#include "game/gm_messages.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.14159265358979323846;

using Bytes = std::vector<uint8_t>;

Bytes encodeState(const carNET_SNAPSHOT& s) {
  Bytes out(CAR_NET_STATE_SIZE);
  carNetEncodeState(&s, out.data());
  return out;
}

carNET_SNAPSHOT snapshot(float time, float x, float y, float z) {
  carNET_SNAPSHOT s{};
  s.time = time;
  s.state.v[carSV_POS] = x;
  s.state.v[carSV_POS + 1] = y;
  s.state.v[carSV_POS + 2] = z;
  s.state.v[carSV_QUAT] = 1.0f;
  return s;
}

// Half a step of n bits over a range: the farthest a value inside the range
// lands from where it was.
double halfStep(int bits, double range) { return 0.5 * range / double((1u << bits) - 1); }

// A packed vector: half a yaw step (over 360 degrees) and half a pitch step
// (over 180) of dirBits / 2 bits each turn the direction by at most their
// hypotenuse; the length is off by at most half its own step.
double vectorBound(double length, int dirBits, double maxLength) {
  const int h = dirBits / 2;
  const double turn = std::hypot(halfStep(h, 360.0), halfStep(h, 180.0)) * kPi / 180.0;
  return length * turn + halfStep(32 - dirBits, maxLength) + 1e-4;
}

// ---- golden state messages -------------------------------------------------------

TEST(CarNetCodec, StateAtTheHighLimitsIsWorkedOutByHand) {
  carNET_SNAPSHOT s = snapshot(1.0f, 200.0f, -200.0f, 0.0f);
  s.control = 0xA5;
  const float springs[CAR_MAX_WHEELS] = {0.0f, 0.3f, 0.15f, 0.0f, 0.3f, 0.0f};
  for (int i = 0; i < CAR_MAX_WHEELS; i++) s.state.v[carSV_SPRINGS + i] = springs[i];
  s.state.v[carSV_STEER] = 50.0f;
  s.raceInfo[0] = 1;
  s.raceInfo[1] = 2;
  s.raceInfo[2] = 3;
  const Bytes expected = {
      0xA5,                    // the control byte as it is
      0x00, 0x00, 0x80, 0x3F,  // time 1.0f = 0x3F800000
      0xFF, 0xFF,              // x 200: the top code 65535
      0x00, 0x00,              // y -200: code 0
      0x00, 0x80,              // z 0: 65535 x 200/400 = 32767.5, half up: 32768
      // Orientation x, y, z = 0: yaw 0 gives 1023 x 180/360 = 511.5 -> 512 in
      // bits 0-9; a level zero vector has pitch -90 -> code 0; length 0.
      0x00, 0x02, 0x00, 0x00, 0x55, 0xD5,  // w 1: 65535 x 2.5/3 = 54612.5 -> 54613 = 0xD555
      0x00, 0x01, 0x00, 0x00,              // momentum 0: yaw code 511 x 0.5 = 255.5 -> 256, pitch 0, length 0
      0x00, 0x01, 0x00, 0x00,              // angular momentum 0: the same
      0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00,  // springs over 0..0.3: 0.15 -> 255 x 0.5 = 127.5 -> 128
      0xFF,                                // steering 50: the top code
      0x01, 0x02, 0x03};                   // the race bytes as the referee wrote them
  EXPECT_EQ(encodeState(s), expected);
}

TEST(CarNetCodec, StateBeyondTheLimitsArrivesClamped) {
  carNET_SNAPSHOT s = snapshot(0.0f, 1000.0f, -1000.0f, 100.0f);
  s.state.v[carSV_QUAT] = -1.0f;  // the same rotation as w 1
  s.state.v[carSV_MOMENTUM + 2] = 100.0f;
  s.state.v[carSV_ANGMOMENTUM + 2] = 250.0f;
  const float springs[CAR_MAX_WHEELS] = {-0.1f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < CAR_MAX_WHEELS; i++) s.state.v[carSV_SPRINGS + i] = springs[i];
  s.state.v[carSV_STEER] = -70.0f;
  s.raceInfo[0] = 0xFF;
  s.raceInfo[1] = 0x3F;
  s.raceInfo[2] = 0xC0;
  const Bytes expected = {0x00,                    // no control
                          0x00, 0x00, 0x00, 0x00,  // time 0
                          0xFF, 0xFF,              // x 1000: above the range, the top code
                          0x00, 0x00,              // y -1000: below it, code 0
                          0xFF, 0xBF,              // z 100: 65535 x 300/400 = 49151.25 -> 49151 = 0xBFFF
                          0x00, 0x02, 0x00, 0x00,  // orientation x, y, z 0 as above
                          0xAB, 0x2A,              // w -1: 65535 x 0.5/3 = 10922.5 -> 10923 = 0x2AAB
                          // Momentum (0, 0, 100): yaw 0 and pitch 0 are both the middle code 256
                          // of 9 bits (bits 0-8 and 9-17: 0x20100); length 100 is the top code
                          // 16383 of 14 bits, << 18: 0xFFFC0000. The word 0xFFFE0100.
                          0x00, 0x01, 0xFE, 0xFF, 0x00, 0x01, 0xFE,
                          0xFF,  // angular momentum (0, 0, 250): the length clamped to 100
                          0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00,  // springs -0.1 -> 0, 1.0 -> 255, 0.3 -> 255
                          0x00,                                // steering -70: below -50, code 0
                          0xFF, 0x3F, 0xC0};
  EXPECT_EQ(encodeState(s), expected);
  carNET_SNAPSHOT back;
  ASSERT_EQ(carNetDecodeState(expected.data(), CAR_NET_STATE_SIZE, &back), 1);
  EXPECT_EQ(back.state.v[carSV_POS], CAR_NET_POS_RANGE);
  EXPECT_EQ(back.state.v[carSV_POS + 1], -CAR_NET_POS_RANGE);
  // Half a step off the axis either way: the middle of 511 codes is not
  // exactly 0 degrees.
  EXPECT_NEAR(back.state.v[carSV_ANGMOMENTUM + 2], CAR_NET_MOMENTUM_MAX,
              vectorBound(CAR_NET_MOMENTUM_MAX, CAR_NET_MOMENTUM_DIR_BITS, CAR_NET_MOMENTUM_MAX));
  EXPECT_FLOAT_EQ(back.state.v[carSV_SPRINGS + 1], CAR_NET_SPRING_MAX);
  EXPECT_EQ(back.state.v[carSV_STEER], -CAR_NET_STEER_RANGE);
}

// ---- round trips ------------------------------------------------------------------

TEST(CarNetCodec, StatesComeBackWithinHalfAStep) {
  struct Case {
    float pos[3];
    float quat[4];  // w, x, y, z
    float momentum[3];
    float angular[3];
    float spring;
    float steer;
  } cases[] = {
      {{199.99f, -199.99f, 0.001f}, {1, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.299f, 49.9f},
      {{12.345f, 0.5f, -87.6f},
       {0.7071068f, 0, 0.7071068f, 0},
       {3.0f, -0.4f, 12.0f},
       {0.1f, 2.0f, -0.3f},
       0.12f,
       -3.3f},
      {{-150.0f, 3.0f, 150.0f}, {0.5f, -0.5f, 0.5f, -0.5f}, {-99.0f, 0.0f, 1.0f}, {0, 0, -0.01f}, 0.0f, 0.0f},
      {{0.0f, -0.25f, 66.6f},
       {-0.9238795f, 0.0f, 0.0f, 0.3826834f},
       {0, 55.0f, 0},
       {60.0f, 60.0f, 0},
       0.3f,
       -50.0f},
  };
  for (const Case& c : cases) {
    carNET_SNAPSHOT s = snapshot(12.5f, c.pos[0], c.pos[1], c.pos[2]);
    for (int i = 0; i < 4; i++) s.state.v[carSV_QUAT + i] = c.quat[i];
    for (int i = 0; i < 3; i++) {
      s.state.v[carSV_MOMENTUM + i] = c.momentum[i];
      s.state.v[carSV_ANGMOMENTUM + i] = c.angular[i];
    }
    for (int i = 0; i < CAR_MAX_WHEELS; i++) s.state.v[carSV_SPRINGS + i] = c.spring;
    s.state.v[carSV_STEER] = c.steer;
    for (int i = carSV_SPRING_DELTA; i < carSV_SPRING_DELTA + CAR_MAX_WHEELS; i++) s.state.v[i] = 9.0f;
    for (int i = carSV_CLEARANCE; i < carSV_SIZE; i++) s.state.v[i] = 9.0f;
    const Bytes bytes = encodeState(s);
    carNET_SNAPSHOT back;
    ASSERT_EQ(carNetDecodeState(bytes.data(), CAR_NET_STATE_SIZE, &back), 1);
    EXPECT_EQ(back.time, s.time);
    const double pos = halfStep(CAR_NET_POS_BITS, 2.0 * CAR_NET_POS_RANGE) + 1e-5;
    for (int i = 0; i < 3; i++) EXPECT_NEAR(back.state.v[carSV_POS + i], c.pos[i], pos) << i;
    EXPECT_NEAR(back.state.v[carSV_QUAT], c.quat[0], halfStep(16, 2.0 * CAR_NET_QUAT_W_RANGE) + 1e-6);
    const double xyz = std::sqrt(c.quat[1] * c.quat[1] + c.quat[2] * c.quat[2] + c.quat[3] * c.quat[3]);
    for (int i = 1; i < 4; i++)
      EXPECT_NEAR(back.state.v[carSV_QUAT + i], c.quat[i], vectorBound(xyz, 20, CAR_NET_QUAT_W_RANGE)) << i;
    for (int at : {carSV_MOMENTUM, carSV_ANGMOMENTUM}) {
      const float* v = s.state.v + at;
      const float* b = back.state.v + at;
      const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      const double off =
          std::sqrt((b[0] - v[0]) * (b[0] - v[0]) + (b[1] - v[1]) * (b[1] - v[1]) + (b[2] - v[2]) * (b[2] - v[2]));
      EXPECT_LE(off, vectorBound(length, CAR_NET_MOMENTUM_DIR_BITS, CAR_NET_MOMENTUM_MAX)) << at;
    }
    for (int i = 0; i < CAR_MAX_WHEELS; i++)
      EXPECT_NEAR(back.state.v[carSV_SPRINGS + i], c.spring,
                  halfStep(CAR_NET_SPRING_BITS, CAR_NET_SPRING_MAX) + 1e-6);
    EXPECT_NEAR(back.state.v[carSV_STEER], c.steer,
                halfStep(CAR_NET_STEER_BITS, 2.0 * CAR_NET_STEER_RANGE) + 1e-5);
    // What is not sent arrives as 0.
    for (int i = carSV_SPRING_DELTA; i < carSV_SPRING_DELTA + CAR_MAX_WHEELS; i++)
      EXPECT_EQ(back.state.v[i], 0.0f);
    for (int i = carSV_CLEARANCE; i < carSV_SIZE; i++) EXPECT_EQ(back.state.v[i], 0.0f);
    // The scalar fields are the codes they came from (a direction need not
    // be: at a pole its yaw is any).
    const Bytes again = encodeState(back);
    for (int i = 0; i < CAR_NET_STATE_SIZE; i++) {
      const bool direction = (i >= CAR_NET_AT_QUAT && i < CAR_NET_AT_QUAT + 4) ||
                             (i >= CAR_NET_AT_MOMENTUM && i < CAR_NET_AT_SPRINGS);
      if (!direction) EXPECT_EQ(again[size_t(i)], bytes[size_t(i)]) << i;
    }
  }
}

// ---- refused states --------------------------------------------------------------

TEST(CarNetCodec, StatesOfAWrongSizeOrTimeAreRefused) {
  const Bytes good = encodeState(snapshot(3.0f, 1.0f, 2.0f, 3.0f));
  carNET_SNAPSHOT out;
  ASSERT_EQ(carNetDecodeState(good.data(), CAR_NET_STATE_SIZE, &out), 1);
  struct Case {
    const char* what;
    int32_t size;
    float time;
  } cases[] = {{"one short", CAR_NET_STATE_SIZE - 1, 3.0f},
               {"one long", CAR_NET_STATE_SIZE + 1, 3.0f},
               {"empty", 0, 3.0f},
               {"NaN time", CAR_NET_STATE_SIZE, kNaN},
               {"infinite time", CAR_NET_STATE_SIZE, kInf},
               {"minus infinite time", CAR_NET_STATE_SIZE, -kInf}};
  for (const Case& c : cases) {
    Bytes bytes = good;
    bytes.resize(CAR_NET_STATE_SIZE + 1, 0);
    std::memcpy(bytes.data() + CAR_NET_AT_TIME, &c.time, sizeof c.time);
    out = snapshot(7.0f, 7.0f, 7.0f, 7.0f);
    EXPECT_EQ(carNetDecodeState(bytes.data(), c.size, &out), 0) << c.what;
    EXPECT_EQ(out.time, 0.0f) << c.what;
    EXPECT_EQ(out.state.v[carSV_POS], 0.0f) << c.what;
  }
  EXPECT_EQ(carNetDecodeState(nullptr, CAR_NET_STATE_SIZE, &out), 0);
}

// ---- impulses and best laps --------------------------------------------------------

TEST(CarNetCodec, AnImpulseIsItsWordsLittleEndian) {
  const carNET_IMPULSE m = {CAR_CLASS_ID,        3,        CAR_CLASS_ID, 1, CAR_NET_IMPULSE_MARK,
                            {1.0f, -2.0f, 0.5f}, {0, 0, 0}};
  Bytes bytes(CAR_NET_IMPULSE_SIZE);
  carNetEncodeImpulse(&m, bytes.data());
  const Bytes expected = {0x52, 0x41, 0x43, 0x24,  // '$CAR' = 0x24434152, low byte first
                          0x03, 0x00, 0x00, 0x00,  // the other car: number 3
                          0x52, 0x41, 0x43, 0x24,  // the car that takes it
                          0x01, 0x00, 0x00, 0x00,  // number 1
                          0x00, 0x00, 0x80, 0xBF,  // the mark -1.0f = 0xBF800000
                          0x00, 0x00, 0x80, 0x3F,  // linear 1.0f
                          0x00, 0x00, 0x00, 0xC0,  // -2.0f = 0xC0000000
                          0x00, 0x00, 0x00, 0x3F,  // 0.5f = 0x3F000000
                          0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  carNET_IMPULSE back;
  ASSERT_EQ(carNetDecodeImpulse(bytes.data(), CAR_NET_IMPULSE_SIZE, &back), 1);
  EXPECT_EQ(back.otherClass, m.otherClass);
  EXPECT_EQ(back.otherNumber, 3);
  EXPECT_EQ(back.carNumber, 1);
  EXPECT_EQ(back.mark, -1.0f);
  EXPECT_EQ(back.linear.y, -2.0f);
  // None as the other object: every bit set.
  const carNET_IMPULSE none = {CAR_NET_NO_CLASS, CAR_NET_NO_NUMBER, CAR_CLASS_ID, 0, CAR_NET_IMPULSE_MARK, {}, {}};
  carNetEncodeImpulse(&none, bytes.data());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Bytes(8, 0xFF));
  ASSERT_EQ(carNetDecodeImpulse(bytes.data(), CAR_NET_IMPULSE_SIZE, &back), 1);
  EXPECT_EQ(back.otherNumber, CAR_NET_NO_NUMBER);
}

TEST(CarNetCodec, ImpulsesOfAWrongSizeOrWithAFloatNotFiniteAreRefused) {
  const carNET_IMPULSE m = {CAR_NET_NO_CLASS,     CAR_NET_NO_NUMBER, CAR_CLASS_ID, 0,
                            CAR_NET_IMPULSE_MARK, {1, 2, 3},         {4, 5, 6}};
  Bytes good(CAR_NET_IMPULSE_SIZE + 1, 0);
  carNetEncodeImpulse(&m, good.data());
  carNET_IMPULSE out;
  EXPECT_EQ(carNetDecodeImpulse(good.data(), CAR_NET_IMPULSE_SIZE - 1, &out), 0);
  EXPECT_EQ(carNetDecodeImpulse(good.data(), CAR_NET_IMPULSE_SIZE + 1, &out), 0);
  EXPECT_EQ(carNetDecodeImpulse(nullptr, CAR_NET_IMPULSE_SIZE, &out), 0);
  // Each of the seven floats (offsets 16 to 40) not finite.
  for (int at = 16; at < CAR_NET_IMPULSE_SIZE; at += 4)
    for (float bad : {kNaN, kInf, -kInf}) {
      Bytes bytes = good;
      std::memcpy(bytes.data() + at, &bad, sizeof bad);
      out.linear = {9, 9, 9};
      EXPECT_EQ(carNetDecodeImpulse(bytes.data(), CAR_NET_IMPULSE_SIZE, &out), 0) << at;
      EXPECT_EQ(out.linear.x, 0.0f) << at;
    }
}

TEST(CarNetCodec, ABestLapIsTheCarsNumberAndTheTime) {
  const carNET_BESTLAP lap = {2, 61.25f};
  Bytes bytes(CAR_NET_BESTLAP_SIZE);
  carNetEncodeBestLap(&lap, bytes.data());
  // 61.25 = 1.9140625 x 2^5: exponent 127 + 5 = 0x84, mantissa 0x750000 -> 0x42750000.
  EXPECT_EQ(bytes, (Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x75, 0x42}));
  carNET_BESTLAP back;
  ASSERT_EQ(carNetDecodeBestLap(bytes.data(), CAR_NET_BESTLAP_SIZE, &back), 1);
  EXPECT_EQ(back.carNumber, 2);
  EXPECT_EQ(back.time, 61.25f);
  bytes.push_back(0);
  EXPECT_EQ(carNetDecodeBestLap(bytes.data(), CAR_NET_BESTLAP_SIZE + 1, &back), 0);
  EXPECT_EQ(carNetDecodeBestLap(bytes.data(), CAR_NET_BESTLAP_SIZE - 1, &back), 0);
  for (float bad : {kNaN, kInf, -kInf}) {
    std::memcpy(bytes.data() + 4, &bad, sizeof bad);
    back.time = 5.0f;
    EXPECT_EQ(carNetDecodeBestLap(bytes.data(), CAR_NET_BESTLAP_SIZE, &back), 0);
    EXPECT_EQ(back.time, 0.0f);
  }
}

}  // namespace
