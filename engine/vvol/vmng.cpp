// The trigger-volume manager: the 'VMNG' address, its kinds and volumes,
// binding by name prefix and the enter and leave tests of each frame.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/svc/svc.h"
#include "engine/vvol/vvol.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/proc/modp.h"

namespace {

// ---- Types and state ------------------------------------------------------------

constexpr int32_t kUnbound = -1;
// Both marks are negative so they can't clash with a kind index, which starts at 0.
constexpr int32_t kAddressBound = -2;
constexpr float kFarDistance = 2000000.0f;
// Player targets are therefore 10 to 19 and camera targets 20 to 29. More slots would make the two
// ranges overlap.
constexpr int32_t kSlots = 10;  // players and cameras per target range

// Volumes refer to a kind by its index in gKinds, so an entry must keep its place while volumes
// are bound to it.
struct Kind {
  char prefix[VMNG_PREFIX_MAX + 1];
  size_t length;
  uint32_t classId;
  int32_t number;
  int32_t target;
};

// The watched point of target VMNG_TARGET_CALLBACK; nothing installs one yet.
using PointCB = int (*)(void* arg, r3dV* out);

struct Volume {
  int32_t binding;  // kUnbound, kAddressBound or a kind index
  modOBJECT* node;  // private copy
  scrpSCRIPT* script;
  // Result of the last test. Messages go out only when it changes, and it starts false, so a point
  // already inside at the first test gives an enter message.
  bool inside;
  int32_t target;  // of an address binding
  gmpADDRESS* address;
  PointCB point;
  void* pointArg;
};

Kind gKinds[VMNG_MAX_KINDS];
int32_t gKindCount = 0;
Volume gVolumes[VMNG_MAX_VOLUMES];
int32_t gVolumeCount = 0;

// ---- Internal functions ----------------------------------------------------------

bool begins(const char* name, const char* prefix, size_t length) { return strncasecmp(name, prefix, length) == 0; }

// The inner loop has no break, so the last match stays: with kinds "Fog" and "FogA", a node
// "FogA1" gets index 1. Volumes bound by an earlier call are skipped, so a kind registered after
// the map has loaded takes only those still unbound.
void bindAll() {
  for (int32_t v = 0; v < gVolumeCount; v++) {
    Volume& vol = gVolumes[v];
    if (vol.binding != kUnbound) continue;
    for (int32_t k = 0; k < gKindCount; k++)
      if (begins(vol.node->name, gKinds[k].prefix, gKinds[k].length)) vol.binding = k;
  }
}

void freeVolumes() {
  for (int32_t i = 0; i < gVolumeCount; i++) {
    scrpDestroy(gVolumes[i].script);
    modDestroy(gVolumes[i].node);
  }
  // With the count at zero a second call does nothing, so GMP_TERM_MAP followed by GMP_DESTROY
  // frees nothing twice.
  gVolumeCount = 0;
}

struct Collect {
  bool full;
};

// Sets `full` both when the table has no room and when the node can't be copied; GMP_INIT_MAP then
// answers 0. Volumes stored before that stay in the table.
int collectVolume(modOBJECT* node, void* user) {
  if (gVolumeCount == VMNG_MAX_VOLUMES) {
    static_cast<Collect*>(user)->full = true;
    return 0;
  }
  // Copied before a slot is taken, so a failed copy leaves the count and the table as they were.
  modOBJECT* copy = modDuplicateTree(node);
  if (!copy) {
    static_cast<Collect*>(user)->full = true;
    return 0;
  }
  // The script is compiled from the level's node, not from the copy. The binding waits for the
  // bindAll that follows the walk.
  gVolumes[gVolumeCount++] =
      Volume{kUnbound, copy, mod2CompileScript(node, node->name), false, 0, nullptr, nullptr, nullptr};
  return 1;
}

// The point a target watches; false when its player, camera or callback is
// missing.
bool watched(const Volume& vol, int32_t target, r3dV* out) {
  const svcSERVICES* svc = svcGet();
  // Target 13 is player slot 3 and target 22 is camera slot 2. A number outside both ranges that
  // isn't the callback target gives false, and the volume isn't tested.
  if (target >= VMNG_TARGET_PLAYER && target < VMNG_TARGET_PLAYER + kSlots) {
    const scnINSTANCE* o = svc->getPlayerInst(target - VMNG_TARGET_PLAYER);
    if (!o) return false;
    r3dMGetPos(&o->placement, out);
    return true;
  }
  if (target >= VMNG_TARGET_CAMERA && target < VMNG_TARGET_CAMERA + kSlots) {
    const gmCAMERA* c = svc->cameraGet(target - VMNG_TARGET_CAMERA);
    if (!c) return false;
    r3dMGetPos(&c->camera.matrix, out);
    return true;
  }
  return target == VMNG_TARGET_CALLBACK && vol.point && vol.point(vol.pointArg, out);
}

// Enter and leave messages of every bound volume whose point crossed it.
// A handler may bind, unbind or end the map: the count is read each turn.
void testVolumes(gmpADDRESS* self) {
  for (int32_t i = 0; i < gVolumeCount; i++) {
    Volume& vol = gVolumes[i];
    if (vol.binding == kUnbound || (vol.binding == kAddressBound && !vol.address)) continue;
    const bool byAddress = vol.binding == kAddressBound;
    r3dV p;
    // A missing point leaves `inside` alone: no message goes out until the point is back and found
    // on the other side.
    if (!watched(vol, byAddress ? vol.target : gKinds[vol.binding].target, &p)) continue;
    const bool in = modpVolIsBelongPoint(vol.node, &p) != 0;
    if (in == vol.inside) continue;
    // Stored before the send, because a handler that unbinds or rebinds this volume resets
    // `inside`, and a write after the send would undo that.
    vol.inside = in;
    const gmpMSG<scrpSCRIPT> message = in ? GM_FOG_ENTER : GM_FOG_LEAVE;
    // An address binding sends straight to the stored pointer, while a kind names its receiver by
    // class and number. Nothing reads `vol` after the send, as the handler may have changed or
    // freed the volume.
    if (byAddress) gmpSend(vol.address, message, vol.script, self);
    else gmpSendTo(gKinds[vol.binding].classId, gKinds[vol.binding].number, message, vol.script, self);
  }
}

void unbindAddress(const gmpADDRESS* address) {
  if (!address) return;
  for (int32_t i = 0; i < gVolumeCount; i++)
    if (gVolumes[i].binding == kAddressBound && gVolumes[i].address == address) {
      // The volume goes back to unbound, not to a kind it may have had before. The next
      // vmngRegisterKind can claim it through bindAll.
      gVolumes[i].binding = kUnbound;
      gVolumes[i].address = nullptr;
      gVolumes[i].inside = false;
    }
}

// Nearest point of one volume's surface; false for shapes without one.
bool nearest(const modVOLUME* v, const r3dV* p, r3dV* q, float* d) {
  switch (v->type) {
    case MOD_VOL_BOX: return r3dIntersectRayBBox(p, &v->box, q, d, nullptr) != 0;
    case MOD_VOL_PRISM: return r3dIntersectRayBPrizm(p, &v->prism, q, d, nullptr) != 0;
    // Unlike the box and prism calls, these two count only when the result is exactly 1.
    case MOD_VOL_CYLINDER: return r3dBCylTestPoint(p, &v->cyl, q, d) == 1;
    case MOD_VOL_SPHERE: return r3dBSphereTestPoint(p, &v->sphere, q, d) == 1;
    default: return false;
  }
}

}  // namespace

// ---- Public functions --------------------------------------------------------------

int vmngRegisterKind(const char* prefix, uint32_t classId, int32_t number, int32_t target) {
  if (!prefix || gKindCount == VMNG_MAX_KINDS) return 0;
  // The scan stops after 100 characters, so an overlong prefix is refused without reading all of
  // it. One of 99 characters still fits with its terminator.
  const size_t length = strnlen(prefix, VMNG_PREFIX_MAX + 1);
  if (length > VMNG_PREFIX_MAX) return 0;
  for (int32_t k = 0; k < gKindCount; k++)
    if (strcasecmp(gKinds[k].prefix, prefix) == 0) return 0;
  Kind& kind = gKinds[gKindCount++];
  std::memcpy(kind.prefix, prefix, length + 1);
  kind.length = length;
  kind.classId = classId;
  kind.number = number;
  kind.target = target;
  // Runs after the fields are filled in, since the match reads the new prefix and length.
  bindAll();
  return 1;
}

// Takes the first match even if it is already bound to a kind or another address, so a second call
// with the same prefix rebinds the same volume, not the next one.
int vmngBindVolume(const char* prefix, gmpADDRESS* address, int32_t target) {
  if (!prefix || !address) return 0;
  const size_t length = std::strlen(prefix);
  for (int32_t i = 0; i < gVolumeCount; i++) {
    Volume& vol = gVolumes[i];
    if (!begins(vol.node->name, prefix, length)) continue;
    vol.binding = kAddressBound;
    vol.address = address;
    vol.target = target;
    // Forgets the old receiver's state, so the new address gets an enter message if the point is
    // already inside.
    vol.inside = false;
    return 1;
  }
  return 0;
}

// The nodes handed out are the manager's own copies; they are valid until the volumes are freed at
// the map's end.
int32_t vmngFindVolumes(const char* prefix, int32_t n, modOBJECT** out) {
  if (!prefix || !out) return 0;
  const size_t length = std::strlen(prefix);
  int32_t found = 0;
  for (int32_t i = 0; i < gVolumeCount && found < n; i++)
    if (begins(gVolumes[i].node->name, prefix, length)) out[found++] = gVolumes[i].node;
  return found;
}

int32_t vmngFindPointVolume(const r3dV* point, int32_t n, modOBJECT* const* list) {
  if (!point || !list) return -1;
  for (int32_t i = 0; i < n; i++)
    if (modpVolIsBelongPoint(list[i], point)) return i;
  return -1;
}

int vmngClosestPoint(const r3dV* point, int32_t n, modOBJECT* const* list, r3dV* out) {
  // Checked before the other arguments, so that `out` can be zeroed even when those are refused.
  if (!out) return 0;
  *out = r3dV{0, 0, 0};
  if (!point || !list) return 0;
  // A volume that holds the point wins over any surface, wherever it stands in the list.
  if (vmngFindPointVolume(point, n, list) >= 0) {
    *out = *point;
    return 1;
  }
  float best = kFarDistance;
  int found = 0;
  for (int32_t i = 0; i < n; i++) {
    // The list may mix in empty entries and other node kinds. The kind must be checked before the
    // cast, which reads volume fields.
    if (!list[i] || list[i]->kind != MOD_VOLUME) continue;
    r3dV q;
    float d = 0;
    // The strict comparison keeps the earlier volume on a tie: distances 5, 3, 3 give the second
    // one. Surfaces at kFarDistance or beyond are not taken.
    if (nearest(reinterpret_cast<const modVOLUME*>(list[i]), point, &q, &d) && d < best) {
      best = d;
      *out = q;
      found = 1;
    }
  }
  return found;
}

int32_t vmngGetVolumeCount() { return gVolumeCount; }

scrpSCRIPT* vmngGetScript(int32_t i) { return i >= 0 && i < gVolumeCount ? gVolumes[i].script : nullptr; }

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kVmngQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t vmngProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  switch (message) {
    case GMP_DESTROY:
      freeVolumes();
      gKindCount = 0;
      return 1;
    case GMP_CREATE:
      // A message given a case below must be removed from kVmngQuiet, or broadcasts of it will not
      // reach this procedure.
      gmpSetQuietMessages(vmngProc, kVmngQuiet, static_cast<int32_t>(std::size(kVmngQuiet)));
      gKindCount = 0;
      return 1;
    case GMP_TIMER: testVolumes(self); return 1;
    case GMP_INIT_MAP: {
      // Drops volumes left from an earlier map. The kinds stay, since only GMP_CREATE and
      // GMP_DESTROY clear them, so one registration serves many maps.
      freeVolumes();
      modOBJECT* root = svcMapRoot(GMP_INIT_MAP.read(param));
      Collect c{false};
      if (root) modWalk(root, MOD_VOLUME, collectVolume, &c);
      // Runs even when the walk came up short, so the volumes that were stored work although the
      // answer is 0.
      bindAll();
      return c.full ? 0 : 1;
    }
    case GMP_TERM_MAP: freeVolumes(); return 1;
    // The sender is the address going away; volumes bound to it must drop the pointer before the
    // next frame's test sends to it.
    case GM_INSTANCE_GONE: unbindAddress(sender); return 1;
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}
