// The inhabitants' common class pattern, animation sets and ground probe.
// Depends on the message framework's life-cycle numbers, the engine's
// animation and line of sight and the game's scene.
#include "race/world/inhab/inhab.h"

#include <cstring>

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "game/objects/gm_objects.h"

// ---- public functions ------------------------------------------------------

int32_t inhClassMessage(uint32_t message, int32_t* result) {
  switch (message) {
    case GMP_INIT_APP:
    case GMP_INIT_MAP:
    case GMP_TERM_APP:
    case GMP_TERM_MAP:
    case GMP_SYSTEM_STOP:
    case GMP_SYSTEM_RESUME:
    case GMP_TIMER_CLASS: *result = 1; return 1;
    default: return 0;
  }
}

int32_t inhClassAnswer(uint32_t message) {
  int32_t result = 0;
  return inhClassMessage(message, &result) ? result : 0;
}

int32_t inhHandle(uint32_t message, gmpADDRESS* sender, intptr_t param, intptr_t userData, gmpADDRESS* self,
                  inhCLASSFN classFn, inhINSTANCEFN instanceFn) {
  int32_t result = 0;
  // System messages are settled before self or userData is looked at, so neither classFn nor
  // instanceFn sees a message taken here.
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (!self) {
    // The class goes first, so it can replace the common answer of 1 for a life-cycle message;
    // returning 0 falls through to that answer.
    if (classFn && classFn(message, &result)) return result;
    return inhClassAnswer(message);
  }
  auto* object = reinterpret_cast<scnINSTANCE*>(userData);
  // userData arrives as a plain integer, so the magic number must match before instanceFn may
  // treat it as a scene object.
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  return instanceFn(message, param, object, self);
}

void* inhCreateRecord(scnINSTANCE* object, size_t size) {
  if (!object) return nullptr;
  void* record = vekCalloc(1, size);
  object->classData = record;
  return record;
}

void inhFreeRecord(scnINSTANCE* object) {
  if (!object || !object->classData) return;
  vekFree(object->classData);
  // Clearing the slot makes a second call return early and lets inhRecord answer null instead of a
  // freed record.
  object->classData = nullptr;
}

void* inhRecord(const scnINSTANCE* object, uint32_t classId) {
  if (!object || object->magic != SCN_INST_MAGIC || object->classId != classId) return nullptr;
  return object->classData;
}

int32_t inhAnimSetup(inhANIM_SET* set, const scnINSTANCE* object) {
  int32_t found = 0;
  // Both tables start at -1, so a repeated set-up keeps no index from an earlier object.
  for (int32_t i = 0; i < INH_MAX_ANIMS; i++) set->seqOf[i] = set->animOf[i] = -1;
  const int32_t count = set->count < INH_MAX_ANIMS ? set->count : INH_MAX_ANIMS;
  for (int32_t a = 0; a < count; a++) {
    const int32_t seq = scnFindSeqName(object, set->names[a]);
    if (seq < 0) continue;
    set->seqOf[a] = seq;
    // Animation 2 found as sequence 5 gives seqOf[2] = 5 and animOf[5] = 2. A sequence of 16 or
    // more has no slot here, yet it still counts as found and can be played through seqOf.
    if (seq < INH_MAX_ANIMS) set->animOf[seq] = a;
    found++;
  }
  return found;
}

int32_t inhFilterAnim(int32_t anim) { return anim; }

void inhAnimStep(scnINSTANCE* object, const inhANIM_SET* set, int32_t* current, int32_t wanted, float dt) {
  const int32_t n = set->count < INH_MAX_ANIMS ? set->count : INH_MAX_ANIMS;
  wanted = inhFilterAnim(wanted);
  // A wanted index that is out of range, already playing or without a sequence changes nothing;
  // the current animation just advances below.
  if (wanted >= 0 && wanted < n && wanted != *current && set->seqOf[wanted] >= 0) {
    // With nothing valid playing there is no matrix row, so any start is allowed. Otherwise, with
    // count 3, going from 1 to 2 reads entry 1 * 3 + 2 = 5.
    const bool allowed =
        *current < 0 || *current >= n || set->transitions[*current * n + wanted] == INH_MAY_SWITCH;
    if (allowed) {
      scnStartAnim(object, set->seqOf[wanted], 0.0f, -1.0f);
      *current = wanted;
    }
  }
  if (*current < 0 || *current >= n) return;
  const inhANIM_DESC& desc = set->descs[*current];
  const int32_t ended = scnAnimate(object, dt, desc.playMode, nullptr);
  // The follow-up bypasses the transition matrix. Without a usable one, *current stays on the
  // finished animation.
  if (ended && desc.playMode == INH_PLAY_ONCE && desc.followUp >= 0 && desc.followUp < n &&
      set->seqOf[desc.followUp] >= 0) {
    scnStartAnim(object, set->seqOf[desc.followUp], 0.0f, INH_FOLLOWUP_FADE);
    *current = desc.followUp;
  }
}

int32_t inhProbeDown(const r3dV* start, float length, walkGROUND* hit) {
  return inhProbeDownIn(gmGetScene(), start, length, hit);
}

int32_t inhProbeDownIn(scnSCENE* scene, const r3dV* start, float length, walkGROUND* hit) {
  const r3dV down{0.0f, -1.0f, 0.0f};
  std::memset(hit, 0, sizeof *hit);
  // Set before the scene check, so a null scene also reports no ground.
  hit->dist = WALK_NO_GROUND;
  if (!scene) return 0;
  return visCastRay(scene, start, &down, length, nullptr, nullptr, 0, VIS_STATIC_ONLY, hit) ? 1 : 0;
}

int32_t inhUpdateGround(scnSCENE* scene, const r3dV* position, walkGROUND* ground) {
  return inhUpdateGroundFrom(scene, position, 0.0f, ground);
}

int32_t inhUpdateGroundFrom(scnSCENE* scene, const r3dV* position, float rise, walkGROUND* ground) {
  // Must be read before *ground is overwritten below.
  const bool hadGround = (ground->flags & VIS_HIT) != 0;
  const r3dV start{position->x, position->y + rise, position->z};
  walkGROUND hit;
  if (inhProbeDownIn(scene, &start, INH_PROBE_LENGTH, &hit)) {
    // With position y 5, rise 1 and ground at 3, the ray measures 3 and 2 is stored. Ground at 5.5
    // gives -0.5: negative means the position is below the surface.
    hit.dist -= rise;
    *ground = hit;
    return 1;
  }
  *ground = hit;
  ground->flags = 0;
  // The cleared flags make the short distance last for one miss: the first after a hit stores 10,
  // the next 2000000.
  ground->dist = hadGround ? WALK_LOST_GROUND : WALK_NO_GROUND;
  return 0;
}
