// The car's parts: the upgrade parts of the models (resonator, booster,
// tyres, skin), the running gear the part animation moves, and the draw
// state of a car, with the calls that set them up and the car draw's
// shadow textures.
// Depends on the car's numbers (cars/car_types.h), the math layer and the
// engine's render objects and textures (by pointer).
// Errors: set-ups answer 1/0 and log the reason.
// Ownership: the part records live in the car record; the objects and
// textures they point to belong to the scene and the texture manager.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car_types.h"
#include "math/r3d.h"

struct carCAR_DATA;
struct objINSTANCE;
struct scnINSTANCE;
struct txmTEXTURE;

// The upgrade parts of one car type in one car.
struct carUPGRADE_SLOT {
  int32_t resonator;
  int32_t booster;
  int32_t tire;
  int32_t skin;
  r3dV exhaustPoints[CAR_UPGRADE_LEVELS];  // car frame
  r3dV exhaustDirs[CAR_UPGRADE_LEVELS];
  txmTEXTURE* tireTextures[CAR_UPGRADE_LEVELS];
  objINSTANCE* resonatorParts[CAR_UPGRADE_LEVELS];  // "booster_n"
  objINSTANCE* exhaustEnds[CAR_UPGRADE_LEVELS];     // "booster_n_end"
  objINSTANCE* boosterParts[CAR_UPGRADE_LEVELS];    // "compressor_n"
};

// The named running gear of one tree of a car (the car's own tree and its
// detail levels 0 and 1; level 2 is never animated).
constexpr int32_t CAR_ANIM_TREES = 4;  // level −1, 0, 1, 2
constexpr int32_t CAR_ANIM_MAX_AXLES = 3;
constexpr int32_t CAR_ANIM_MAX_ARMS = 12;
constexpr int32_t CAR_ANIM_MAX_SPRINGS = 12;
struct carANIM_PART {
  objINSTANCE* object;
  r3dM bind;  // local matrix as loaded
};
struct carANIM_SPRING {
  carANIM_PART part;
  int32_t axle;  // attached axle (type 0), −1 none
  float restLength;
  r3dV anchor;  // in the axle's frame
};
// The nodes the spring aims build, ancestors first, as last gathered from
// its targets (car_partanim.cpp); made again when a target or a parent link
// differs.
constexpr int32_t CAR_AIM_CHAIN_MOST = 64;
constexpr int32_t CAR_AIM_TARGETS_MOST = 32;
struct carAIM_CHAIN {
  int32_t made;
  objINSTANCE* tree;
  int32_t targetCount;
  objINSTANCE* targets[CAR_AIM_TARGETS_MOST];
  int32_t count;
  objINSTANCE* node[CAR_AIM_CHAIN_MOST];
  int32_t parent[CAR_AIM_CHAIN_MOST];  // index of the parent's entry; -1 for the tree's root
};
struct carPART_ANIM {
  int32_t found;  // the create procedure succeeded for this tree
  int32_t wheelCount;
  r3dV restPoints[CAR_MAX_WHEELS];  // in the tree's scene-object frame
  carANIM_PART wheels[CAR_MAX_WHEELS];
  int32_t steeredCount;
  carANIM_PART steered[4];
  int32_t axleCount;
  carANIM_PART axles[CAR_ANIM_MAX_AXLES];
  float axleRestHeight[CAR_ANIM_MAX_AXLES];
  int32_t armCount;
  carANIM_PART arms[CAR_ANIM_MAX_ARMS];
  int32_t springCount;
  carANIM_SPRING springs[CAR_ANIM_MAX_SPRINGS];
  carAIM_CHAIN aimChain;
};

// The draw state of a car (render extras): the shadow's heading, the bodies
// of its own tree and of its detail levels, the shadow textures by type.
// Cleared at GMP_INIT; the skin textures the upgrades bind stay in the record.
struct carRENDER_STATE {
  float shadowHeading;                         // degrees
  objINSTANCE* bodies[CAR_LOD_COUNT + 1];      // by level + 1; null when a tree has none
  txmTEXTURE* shadowTextures[CAR_TYPE_COUNT];  // null: the shadows' own default
  // The environment map's roll with the car's motion and its heading
  // (degrees), and the car position of the last draw.
  float envRoll;
  float envHeading;
  r3dV previousPosition;
  // The dirt layer: the skins, the dirt pair of each and the weight of the
  // first of the pair (255 - blend x 255); `dirtChanged` once any differs.
  int32_t dirtChanged;
  txmTEXTURE* dirtSkinA;
  txmTEXTURE* dirtA[2];
  txmTEXTURE* dirtSkinB;
  txmTEXTURE* dirtB[2];
  uint8_t dirtBlend;
  // The environment colours by class last given to the nodes of the tree
  // drawn at each level (by level + 1): while they stay, a node already
  // showing its colour is not marked changed again.
  const objINSTANCE* envTree[CAR_LOD_COUNT + 1];
  uint32_t envColours[CAR_LOD_COUNT + 1][4];
};

// ---- upgrades --------------------------------------------------------------------

int32_t carSetupUpgrades(int32_t scaleTires, int32_t lod, scnINSTANCE* car, scnINSTANCE* object, int32_t type,
                         int32_t resonator, int32_t booster, int32_t tire, int32_t skin);
float carTireFactor(int32_t tire);
float carGetTireFactor(scnINSTANCE* car);
void carScaleWheels(int32_t count, objINSTANCE** objects, float value, int32_t mode);
int32_t carGetExhaustPoint(scnINSTANCE* car, scnINSTANCE* object, int32_t unused, r3dV* point, r3dV* dir);
// 1 when the levels (0..3) and the skin (0..3) of a set-up or a file may be used.
int32_t carValidUpgrades(int32_t resonator, int32_t booster, int32_t tire, int32_t skin);

// The names a car model must hold for its type: the upgrade parts of every
// tree, and the tyre textures of the levels 0..3.
int32_t carUpgradeNames(int32_t type, const char** names, int32_t max);
int32_t carTireTextureNames(int32_t type, const char** names, int32_t max);

// ---- part objects ------------------------------------------------------------------

// The running-gear names of the tree of a detail level (−1 the car itself,
// 0, 1; level 2 needs none); count written.
int32_t carPartNames(int32_t type, int32_t level, const char** names, int32_t max);
int32_t carCreatePartAnims(carCAR_DATA* car, const carSETUP* setup);
int32_t carInitPartAnims(carCAR_DATA* car);
void carFreePartAnims(carCAR_DATA* car);
void carGetWheelMount(const carCAR_DATA* car, int32_t wheel, r3dV* point);

// ---- the car draw ------------------------------------------------------------------

// The blob shadow textures by car type: clamped pictures the shadow darkens by.
inline constexpr const char* CAR_SHADOW_TEXTURES[CAR_TYPE_COUNT] = {"shadows2", "shadows3", "shadows1"};
