// The cars' three network messages as bytes: a car's state (35 bytes, the
// state vector quantised), a contact impulse (44) and a best lap (8), all
// little-endian, and the snapshot a state message carries. Encoders write
// whole messages; decoders take untrusted bytes and refuse a wrong size or a
// value that is not finite, so a receiver and a fuzz target call the same
// checks. No car, no network: plain records and the math layer's quantisers.
// Depends on the state vector (cars/car_types.h) and math/r3d.h.
// Errors: a decoder answers 0 and leaves its output zeroed.
// Ownership: the caller's buffers and records.
// Threads: any.
#pragma once

#include <cstdint>

#include "cars/car_types.h"
#include "core/r3dtypes.h"

// ---- sizes and ranges ------------------------------------------------------------

constexpr int32_t CAR_NET_STATE_SIZE = 35;
constexpr int32_t CAR_NET_IMPULSE_SIZE = 44;
constexpr int32_t CAR_NET_BESTLAP_SIZE = 8;
constexpr int32_t CAR_NET_RACE_INFO_SIZE = 3;  // filled and read by the race referee

// What the state message can carry: a value outside a range arrives clamped
// to it, one inside arrives within half a step of the range over its codes.
constexpr float CAR_NET_POS_RANGE = 200.0f;  // -200..200, 16 bits a coordinate
constexpr int32_t CAR_NET_POS_BITS = 16;
constexpr float CAR_NET_QUAT_W_RANGE = 1.5f;  // w over -1.5..1.5 in 16 bits; x, y, z as r3dPackQuat
constexpr int32_t CAR_NET_MOMENTUM_DIR_BITS = 18;
constexpr float CAR_NET_MOMENTUM_MAX = 100.0f;  // length 0..100 in the other 14 bits
constexpr int32_t CAR_NET_SPRING_BITS = 8;
constexpr float CAR_NET_SPRING_MAX = 0.3f;  // 0..0.3
constexpr int32_t CAR_NET_STEER_BITS = 8;
constexpr float CAR_NET_STEER_RANGE = 50.0f;  // -50..50 degrees

// Byte offsets of the state message.
constexpr int32_t CAR_NET_AT_CONTROL = 0;
constexpr int32_t CAR_NET_AT_TIME = 1;
constexpr int32_t CAR_NET_AT_POS = 5;
constexpr int32_t CAR_NET_AT_QUAT = 11;  // the vector word, then w
constexpr int32_t CAR_NET_AT_MOMENTUM = 17;
constexpr int32_t CAR_NET_AT_ANGMOMENTUM = 21;
constexpr int32_t CAR_NET_AT_SPRINGS = 25;
constexpr int32_t CAR_NET_AT_STEER = 31;
constexpr int32_t CAR_NET_AT_RACE_INFO = 32;

// The impulse's other object when there is none.
constexpr uint32_t CAR_NET_NO_CLASS = 0xFFFFFFFFu;
constexpr int32_t CAR_NET_NO_NUMBER = -1;
constexpr float CAR_NET_IMPULSE_MARK = -1.0f;  // the fixed float after the car's key

// ---- records ---------------------------------------------------------------------

// One state of a car as sent: its control byte (carEncodeControls), state
// vector, race information and the sender's car clock (s).
struct carNET_SNAPSHOT {
  uint8_t control;
  uint8_t raceInfo[CAR_NET_RACE_INFO_SIZE];
  float time;
  carSTATE_VEC state;
};

// A contact impulse: the object that pushed (class id and address number,
// CAR_NET_NO_* when none), the car that takes it ('$CAR' and its number), the
// fixed mark, and the change of linear and angular momentum.
struct carNET_IMPULSE {
  uint32_t otherClass;
  int32_t otherNumber;
  uint32_t carClass;
  int32_t carNumber;
  float mark;
  r3dV linear;
  r3dV angular;
};

// A car's best lap (s) for the car of that address number.
struct carNET_BESTLAP {
  int32_t carNumber;
  float time;
};

// ---- public functions ------------------------------------------------------------

// The state message of a snapshot: elements 0-18 and 25 of the state
// vector quantised, the others not sent.
void carNetEncodeState(const carNET_SNAPSHOT* snapshot, uint8_t out[CAR_NET_STATE_SIZE]);
// 1 and the snapshot for exactly CAR_NET_STATE_SIZE bytes with a finite
// time; elements 19-24 and 26-31 read 0 and the orientation stays as
// decoded (not normalised).
int32_t carNetDecodeState(const uint8_t* bytes, int32_t size, carNET_SNAPSHOT* out);

void carNetEncodeImpulse(const carNET_IMPULSE* impulse, uint8_t out[CAR_NET_IMPULSE_SIZE]);
// 1 for exactly CAR_NET_IMPULSE_SIZE bytes whose seven floats are finite.
int32_t carNetDecodeImpulse(const uint8_t* bytes, int32_t size, carNET_IMPULSE* out);

void carNetEncodeBestLap(const carNET_BESTLAP* lap, uint8_t out[CAR_NET_BESTLAP_SIZE]);
// 1 for exactly CAR_NET_BESTLAP_SIZE bytes with a finite time.
int32_t carNetDecodeBestLap(const uint8_t* bytes, int32_t size, carNET_BESTLAP* out);
