// The world of a race: what lives on a race map besides the cars and the
// referee, in folders from the bottom up: the world-object collisions and
// the per-face helpers (collisions/ocol.h), the inhabitants' shared
// machinery and the character light (inhab/inhab.h), the loose props
// (props/props.h), the hazards: bursts, fog, road cars (hazards/hazards.h),
// the scenery: checkpoint arrows, animated objects, glints
// (scenery/scenery.h), the creatures (creatures/creatures.h); the water
// (water/water.h, water/waterfx.h) sits above them in libraries of its own.
// A folder includes its own face and those of the folders below it, never
// this umbrella. Include the narrow face where one is enough.
// Depends on the faces below, each naming its own dependencies.
// Errors, ownership, threads: as each face states.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/r3dtypes.h"
#include "game/gm_messages.h"
#include "race/race.h"
#include "race/world/collisions/ocol.h"
#include "race/world/creatures/creatures.h"
#include "race/world/hazards/hazards.h"
#include "race/world/inhab/inhab.h"
#include "race/world/props/props.h"
#include "race/world/scenery/scenery.h"
