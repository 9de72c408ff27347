// The cars' numbers and the racer set-up: car kinds and types, the sizes
// of the car's arrays, the control codes and flags, the state vector, and
// the set-up record the race code fills before a car is created.
// Depends on nothing of the project: plain numbers and records.
// Errors: none (declarations only).
// Ownership: the set-up record belongs to the race code; the car keeps a
// pointer to it.
// Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>

struct scnINSTANCE;

// ---- kinds, types and sizes --------------------------------------------------
// The class ids '$CAR' and 'CARD' and the car's messages are the game's
// (game/gm_messages.h).

constexpr int32_t carKIND_PLAYER = 0;
constexpr int32_t carKIND_AI = 1;
constexpr int32_t carKIND_GHOST = 2;
constexpr int32_t carKIND_PLAYBACK = 3;
constexpr int32_t carKIND_REMOTE = 4;

constexpr int32_t carTYPE_OVERKILL = 0;
constexpr int32_t carTYPE_BUGGY = 1;
constexpr int32_t carTYPE_HUMMER = 2;
constexpr int32_t CAR_TYPE_COUNT = 3;

constexpr int32_t CAR_MAX_WHEELS = 6;
constexpr int32_t CAR_LOD_COUNT = 3;
constexpr int32_t CAR_MAX_CAMERAS = 10;
constexpr int32_t CAR_CONTROL_COUNT = 10;
constexpr int32_t CAR_LAP_FLAGS = 10;
constexpr int32_t CAR_UPGRADE_LEVELS = 4;  // levels 0..3 of resonator, booster, tyre and skin
constexpr int32_t CAR_MAX_EVENTS = 20;
constexpr int32_t CAR_MAX_RESET_ZONES = 20;
constexpr int32_t CAR_MAX_SHORTCUTS = 3;
constexpr int32_t CAR_PATH_SLOTS = 3;
constexpr size_t CAR_FILE_NAME = 512;

// Action codes of the controls.
constexpr int32_t carCTL_BOOST = 1;
constexpr int32_t carCTL_LEFT = 2;
constexpr int32_t carCTL_RIGHT = 3;
constexpr int32_t carCTL_FORW = 4;
constexpr int32_t carCTL_BACK = 5;
constexpr int32_t carCTL_JUMP = 6;
constexpr int32_t carCTL_BRAKE = 7;
constexpr int32_t carCTL_RESET = 8;

// Control flags.
constexpr int32_t carCTLF_HELD = 1;
constexpr int32_t carCTLF_SOURCE_A = 2;
constexpr int32_t carCTLF_ANALOG = 4;
constexpr int32_t carCTLF_SOURCE_B = 8;

// ---- state vector ------------------------------------------------------------

// The dynamic state of a car, integrated over its whole length; recorded in
// paths and sent over the network as it is.
constexpr int32_t carSV_POS = 0;            // 3: centre of mass, world
constexpr int32_t carSV_QUAT = 3;           // 4: orientation, r3dQ order
constexpr int32_t carSV_MOMENTUM = 7;       // 3
constexpr int32_t carSV_ANGMOMENTUM = 10;   // 3
constexpr int32_t carSV_SPRINGS = 13;       // 6: spring lengths
constexpr int32_t carSV_SPRING_DELTA = 19;  // 6: change at the last wheel probe
constexpr int32_t carSV_STEER = 25;         // 1: front wheel angle, degrees
constexpr int32_t carSV_CLEARANCE = 26;     // 6
constexpr int32_t carSV_SIZE = 32;

struct carSTATE_VEC {
  float v[carSV_SIZE];
};

// ---- the racer set-up ----------------------------------------------------------

// One racer of a race, filled by the race code before the car is created;
// the car keeps a pointer. Race code fields first, then the car's own.
struct carSETUP {
  int32_t kind;       // carKIND_*
  int32_t raceState;  // 0 waiting, 1 racing, 2 finish phase
  char name[16];
  int32_t racerIndex;   // 0..5; the player number in split screen
  int32_t tires;        // 0..3
  int32_t boost;        // booster level 0..3
  int32_t resonator;    // 0..3
  int32_t skin;         // 0..3
  int32_t carType;      // 0..2
  int32_t number;       // AI 1..5, ghost 0..3, demo 1..5 or lobby index
  float personalCoeff;  // the "driving" coefficient, 1.0
  float commonCoeff;    // the "opponent" coefficient
  scnINSTANCE* gameObject;
  void* face;
  char fileName[260];      // path or ghost file, empty when none
  void* netPlayer;         // lobby player handle, null for local racers
  int32_t profileWriting;  // the car records a path of its own
};

// The creation record handed with GMP_CREATE of a car; a car made without
// one (a map's own marker) has no set-up.
constexpr uint32_t CAR_CREATE_MAGIC = 'CSET';
struct carCREATE {
  uint32_t magic;  // CAR_CREATE_MAGIC
  carSETUP* setup;
};
