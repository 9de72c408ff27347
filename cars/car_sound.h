// The cars' sounds: the triggers of a car's collision channel, the sound
// requests the world's collisions leave in the car record, and the
// sound-channel nodes the cars look up in the model database.
// Depends on the car's record (cars/car_record.h).
// Errors: a missing node or state is logged and the car stays silent.
// Ownership: the channels belong to the car's sound block.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_record.h"

// Sound triggers of the car's collision channel, each played once: the
// car-car hit, the object hit, the reset. The reset sets its own; the world's
// collisions leave requests in the record (crashRequest) that the car's
// sound frame takes.
constexpr int32_t CAR_SOUND_HIT_CAR = 0, CAR_SOUND_HIT_OBJECT = 1, CAR_SOUND_RESET = 2;
void carSoundHit(carCAR_DATA* car, int32_t trigger);
// The sound-channel nodes the cars look up by name in the model database's
// root, each with the number of states ('SOND' children) it must have.
// Player cars use the motor, second motor and wheel-spin nodes of their type
// (0, 1, 2 in turn), other cars the last two.
struct carSOUND_NODE {
  const char* name;
  int32_t states;
};
inline constexpr carSOUND_NODE CAR_SOUND_NODES[] = {
    {"car_motor", 7},      {"car_motor_b", 7},    {"car_motor_h", 7},   {"car_motor_2", 3},   {"car_motor_b_2", 3},
    {"car_motor_h_2", 3},  {"car_suspension", 3}, {"car_CDT&Boost", 7}, {"car_Surfaces", 18}, {"car_motor_ws", 3},
    {"car_motor_b_ws", 3}, {"car_motor_h_ws", 3}, {"carAI_motor", 1},   {"carAI_Surfaces", 4}};
constexpr int32_t CAR_SOUND_NODE_COUNT = int32_t(sizeof CAR_SOUND_NODES / sizeof CAR_SOUND_NODES[0]);

// The sound requests of the world block (crashRequest): a car crash, an
// object hit.
constexpr int32_t CAR_SOUND_CAR_CRASH = 0;
constexpr int32_t CAR_SOUND_OBJECT_HIT = 1;
