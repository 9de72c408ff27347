// Stand-ins of the race's world: the animated level objects, the face cache
// and the world-object collisions answer as for a level without any. Each
// goes when its part of the world lands.
// Depends on nothing but the game's records.
#include "game/gm_local.h"

// ---- public functions ------------------------------------------------------

// Animated level objects, the face cache, the world collision pairs: a level
// without any.
int32_t animSetupTraces() { return 1; }
int32_t animSetupFlora() { return 1; }
int32_t animSetupHatchSmoke() { return 1; }
int32_t animSetupRadars() { return 1; }
int32_t animSetupSubmarines() { return 1; }
void animUpdateRadars(float) {}
void animUpdateSubmarines(float) {}
void animResetRadars() {}
void animResetSubmarines() {}
int32_t objFaceCacheCreate() { return 1; }
void objFaceCacheFree() {}
int32_t ocolInit() { return 1; }
int32_t ocolReset() { return 1; }
int32_t ocolOnInstanceGone(scnINSTANCE*) { return 1; }
