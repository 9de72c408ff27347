// Internals of the world-object collisions and the per-face helpers shared
// by their sources and tests: the tables' records, the fixed table of pairs
// with its responses, and views of the frame's lists.
#pragma once

#include "race/world/collisions/ocol.h"

constexpr int32_t OCOL_TABLE_CLASSES = 8;
constexpr int32_t OCOL_TABLE_PAIRS = 10;
constexpr int32_t OCOL_CAR_SPHERES = 32;  // room for a car's spheres before the cut to OCOL_MAX_SPHERES
constexpr int32_t OCOL_MAX_CAMERAS = 10;
constexpr float OCOL_HIT_WINDOW = 0.5f;     // seconds the car step measures a rammed car
constexpr float OCOL_NEW_CONTACT = 2.0f;    // car-contact timers above this: a new contact
constexpr float OCOL_CENTRE_RAISE = 0.1f;   // a new ram by the player lifts one car's centre
constexpr float OCOL_FASTER = 1.1f;         // horizontal speed ratio naming the faster car
constexpr float OCOL_STONE_JITTER = 0.01f;  // a player's push on a stone is not exactly central
constexpr float OCOL_STONE_BONUS_TIME = 0.3f;
constexpr float OCOL_STONE_BONUS_SPEED = 1.9444445f;  // m/s: 7 km/h
constexpr float OCOL_BONUS_TIME = 2.0f;               // people, guards, dogs
constexpr float OCOL_PEOPLE_SOUND_KMH = 10.0f;
constexpr float OCOL_PEOPLE_KNOCK_KMH = 15.0f;
constexpr float OCOL_DOG_KMH = 15.0f;
constexpr float OCOL_DOG_PUSH = 0.5f;
constexpr float OCOL_DOG_LIFT = 0.12f;
constexpr float OCOL_DOG_MESSAGE_TIME = 5.0f;
constexpr float OCOL_BONUS = 5.0f;  // boost of a bonus
constexpr float OCOL_TYPE2_MASS = 1.0f;

struct ocolCLASS {
  uint32_t classId;
  ocolSPHEREFN spheres;
};
struct ocolPAIR {
  const ocolCLASS* a;
  const ocolCLASS* b;
  ocolPRECHECKFN precheck;
  ocolRESPONSEFN response;
};
struct ocolCANDIDATE {
  scnINSTANCE* a;
  scnINSTANCE* b;
  const ocolPAIR* pair;
};

// The table of pairs in order, with their pre-checks and responses.
struct ocolTABLEPAIR {
  uint32_t classA;
  uint32_t classB;
  ocolPRECHECKFN precheck;
  ocolRESPONSEFN response;
};
const ocolTABLEPAIR* _ocolTablePairs();

// One candidate: 1 when its first touching sphere pair ran the response.
int32_t ocolPairTest(scnINSTANCE* a, scnINSTANCE* b, const ocolPAIR* pair);
// After a contact: opens the rammed car's hit window when local player 0's
// car made a new car-car contact.
void _ocolArmImpact(scnINSTANCE* a, scnINSTANCE* b);

// The responses of the table.
int32_t ocolCarCarResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                           const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarStoneResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                             const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolStoneStoneResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                               const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarPeopleResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                              const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarGuardResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                             const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarCrabResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                            const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarSpiderResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                              const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarRoadCarResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                               const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolStoneRoadCarResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                                 const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
int32_t ocolCarDogResponse(scnINSTANCE* a, scnINSTANCE* b, int32_t i, int32_t j, const carCOLL_SPHERE* sa,
                           const carCOLL_SPHERE* sb, const r3dV* point, const r3dV* normal);
