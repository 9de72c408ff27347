// The creatures' developer controls: another visibility prism for a gull, a
// crab or a spider, and whether a creature is out, for the game's tests and
// benchmarks, which drive the demo map's creatures without their records.
// Depends on the creatures' records.
#include "race/world/creatures/creatures_local.h"

#include "engine/scn/scn.h"

// ---- public functions ------------------------------------------------------

int32_t worldSetVisibility(scnINSTANCE* creature, const BPRIZM* prism) {
  if (!prism) return 0;
  if (auto* g = static_cast<gullRECORD*>(inhRecord(creature, GULL_CLASS_ID))) {
    g->visibility = *prism;
    return 1;
  }
  if (auto* c = static_cast<crabRECORD*>(inhRecord(creature, WORLD_CLASS_CRAB))) {
    // In place: the crab's tracker keeps a pointer to it.
    c->visibility.type = R3D_BVOL_PRISM;
    c->visibility.prism = *prism;
    return 1;
  }
  if (auto* s = static_cast<spdrRECORD*>(inhRecord(creature, WORLD_CLASS_SPIDER))) {
    s->visibility = *prism;
    return 1;
  }
  return 0;
}

int32_t worldCreatureIsOut(const scnINSTANCE* creature) {
  if (!creature) return 0;
  if (const auto* p = static_cast<const peopRECORD*>(inhRecord(creature, WORLD_CLASS_PEOPLE))) return p->active;
  if (const auto* g = static_cast<const gullRECORD*>(inhRecord(creature, GULL_CLASS_ID))) return g->active;
  if (const auto* c = static_cast<const crabRECORD*>(inhRecord(creature, WORLD_CLASS_CRAB))) return c->active;
  if (const auto* s = static_cast<const spdrRECORD*>(inhRecord(creature, WORLD_CLASS_SPIDER)))
    return s->moving ? 1 : 0;
  if (creature->classId == VULT_CLASS_ID) return _vultIsShown(creature);
  if (creature->classId == WORLD_CLASS_STONE) return creature->classData ? 1 : 0;
  return 0;
}
