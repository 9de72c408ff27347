// Visibility volumes and the trigger-volume manager. The address 'VVOL' sets
// the layer-mask bit of a viewport on static-level objects: a 'MESH' node
// with a "Visibility" key makes an object visible only while the viewport's
// camera is inside the node's volume, and the scene's visibility grid lists
// what each grid cell can see. The address 'VMNG' collects the map's 'EVOL'
// nodes, binds them by name prefix to registered kinds or to addresses, and
// sends GM_FOG_ENTER / GM_FOG_LEAVE as a watched point (a local player's
// car, a viewport camera) crosses a volume.
// Depends on engine/scn and engine/obj (static level, layer masks, grid),
// engine/mod2 (volume scripts), engine/svc (cameras, players, typed keys,
// the map record whose level GMP_INIT_MAP hands both addresses),
// modeldb (volume nodes and point tests) and core/messages.
// Errors: GMP_INIT_MAP answers 0 when a visibility volume names a missing
// object, memory runs short or more than VMNG_MAX_VOLUMES volumes exist;
// the reasons go to the warning and error channels. Registrations answer 0.
// Ownership: visibility volumes point at objects of the scene's level; each
// trigger volume owns a copy of its node and its compiled script, freed at
// GMP_TERM_MAP; a grid this module loads belongs to the scene.
// Threads: main thread only; both tables are process-wide.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "modeldb/mod.h"

struct scrpSCRIPT;

// ---- Visibility volumes ('VVOL') -----------------------------------------------

constexpr uint32_t VVOL_CLASS = 'VVOL';
constexpr int32_t VVOL_GROW = 10;  // the table grows by this many entries
// ID of the 'HHID' node of the visibility grid ("HH information").
constexpr int32_t VVOL_GRID_ID = static_cast<int32_t>(0xC8484944u);

enum : int32_t { VVOL_BOX = 1, VVOL_PRISM = 2, VVOL_SPHERE = 3 };

struct vvolVOLUME {
  objINSTANCE* object;  // the object whose visibility it controls
  int32_t type;         // VVOL_*
  union {
    BBOX box;
    BPRIZM prism;
    BSPHERE sphere;
  };
};

// The scene whose level and grid the volumes act on.
void vvolSetScene(scnSCENE* scene);

// Handler of the 'VVOL' address. GMP_CREATE registers the typed keys "HH1"
// (volumes off: every controlled object shows in every viewport) and "HH2"
// (grid off: every static object shows); typing one again switches back.
// GMP_INIT_MAP (parameter: the map record) collects the volumes of the
// record's level and loads its grid.
int32_t vvolProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

int32_t vvolGetCount();
const vvolVOLUME* vvolGetVolume(int32_t i);

// Layer bit `viewport` of the controlled and grid objects for a camera at
// `pos` (what GMP_AFTER_CAMERA_CHANGE does with the camera it is given).
void vvolUpdateView(const r3dV* pos, int32_t viewport);

// ---- Trigger volumes ('VMNG') ----------------------------------------------------

constexpr uint32_t VMNG_CLASS = 'VMNG';
constexpr int32_t VMNG_MAX_KINDS = 51;
constexpr int32_t VMNG_MAX_VOLUMES = 100;
constexpr int32_t VMNG_PREFIX_MAX = 99;

// Watched points: the car of local player n - 10, viewport camera n - 20, or
// the volume's own point callback (1).
constexpr int32_t VMNG_TARGET_CALLBACK = 1;
constexpr int32_t VMNG_TARGET_PLAYER = 10;
constexpr int32_t VMNG_TARGET_CAMERA = 20;

// Handler of the 'VMNG' address; GMP_INIT_MAP (parameter: the map record)
// collects the record's level volumes, GMP_DESTROY also frees them.
int32_t vmngProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// Volumes whose names begin with the prefix (letter case aside) send to the
// address (classId, number); 0 when the prefix is registered or the table is
// full. Unbound volumes are bound at once; the last matching kind wins.
int vmngRegisterKind(const char* prefix, uint32_t classId, int32_t number, int32_t target);
// Binds the first volume whose name begins with the prefix to the address; 1
// when one did.
int vmngBindVolume(const char* prefix, gmpADDRESS* address, int32_t target);
// Up to n volume nodes whose names begin with the prefix, in collection
// order; their number.
int32_t vmngFindVolumes(const char* prefix, int32_t n, modOBJECT** out);
// Index of the first of the n volumes that holds the point, or -1.
int32_t vmngFindPointVolume(const r3dV* point, int32_t n, modOBJECT* const* list);
// The point itself when a volume holds it, else the nearest surface point of
// the n volumes; 1 when a volume gave a point. out starts as (0, 0, 0).
int vmngClosestPoint(const r3dV* point, int32_t n, modOBJECT* const* list, r3dV* out);

int32_t vmngGetVolumeCount();
// The script of volume i (the messages' parameter), or null.
scrpSCRIPT* vmngGetScript(int32_t i);
