// The scene: the loaded map's container of the static level, 300 prototypes
// and 500 scene objects with their live list; scene objects with dirty bits,
// placement, bounding volumes and script values; their animation (three play
// modes, windows, skinning, cross-fades); the collision cell grid record.
// Depends on engine/obj (render object trees), engine/vox (the grid's cell
// header), math (matrices, splines, bounding-volume tests) and message scripts.
// Errors: creation returns null or 0 (out of slots or memory, failed clone or
// volumes; a half-made object is destroyed first); destroy and free accept null.
// Ownership: the scene owns its tables, level, grid and work buffer; an object
// owns its tree clone, own sequences, volumes, render block and own script; a
// prototype owns its tree, sequences with their curves, volumes and script.
// Threads: main thread only; hooks and callbacks run inside create and destroy.
#pragma once

#include <cstdint>

#include "core/framework/vek.h"
#include "core/r3dtypes.h"
#include "engine/obj/obj.h"
#include "engine/vox/vox.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

struct scrpSCRIPT;
struct modOBJECT;
struct gmpADDRESS;
struct scnSCENE;
struct scnPROTO;
struct scnINSTANCE;

// ---- Constants -------------------------------------------------------------

constexpr int32_t SCN_MAX_PROTOS = 300;
constexpr int32_t SCN_MAX_INSTS = 500;
constexpr uint32_t SCN_PROTO_MAGIC = 'APRO';
constexpr uint32_t SCN_INST_MAGIC = 'AINS';
constexpr int32_t SCN_NAME_MAX = 32;  // 31 characters and the terminator
constexpr int32_t SCN_SOUND_SLOTS = 4;

// Object flags.
constexpr uint32_t SCNF_HIDDEN = 0x01;
constexpr uint32_t SCNF_DISABLED = 0x02;
constexpr uint32_t SCNF_NOQUERY = 0x10;
constexpr uint32_t SCNF_NOVOLSEARCH = 0x20;
constexpr uint32_t SCNF_NOCONSTRAINTS = 0x40;
constexpr uint32_t SCNF_INSTBOX = 0x400;
constexpr uint32_t SCNF_OWNSEQ = 0x1000;
constexpr uint32_t SCNF_NODISTCULL = 0x4000;
constexpr uint32_t SCNF_RAYBOXES = 0x10000;
constexpr uint32_t SCNF_FACEVOL = 0x40000;
constexpr uint32_t SCNF_PLACEVOL = 0x80000;
constexpr uint32_t SCNF_NOSOUND = 0x100000;
constexpr uint32_t SCNF_PERSISTENT = 0x1000000;
constexpr uint32_t SCNF_DRAWN = 0x8000000;

// Dirty bits.
constexpr uint32_t SCND_NORMALS = 0x01;
constexpr uint32_t SCND_BOXES = 0x02;
constexpr uint32_t SCND_MATRICES = 0x04;
constexpr uint32_t SCND_POSE = 0x08;
constexpr uint32_t SCND_SKIN = 0x10;
constexpr uint32_t SCND_ALLVOLS = 0x20;
constexpr uint32_t SCND_INVERSE = 0x40;
constexpr uint32_t SCND_VOLS = 0x80;
constexpr uint32_t SCND_PLACEMENT = 0x100;
constexpr uint32_t SCND_CURVOL = 0x200;

// Volume types.
enum : int32_t {
  SCNV_NONE = 0,
  SCNV_BOX = 1,
  SCNV_PRISM = 2,
  SCNV_CYLINDER = 3,
  SCNV_SPHERE = 4,
  SCNV_FACES = 5,
  SCNV_OBOX = 6
};
constexpr uint32_t SCNV_F_GROW = 0x01;  // grow the enclosing sphere over the tree's vertices

// Hook codes.
enum : int32_t {
  SCN_HOOK_PROTO_SETUP = 0,
  SCN_HOOK_PROTO_FREE = 1,
  SCN_HOOK_INST_CREATED = 2,
  SCN_HOOK_INST_DESTROY = 3
};

// Placement flags.
constexpr uint32_t SCNP_CHILDMATRIX = 0x01;
constexpr uint32_t SCNP_MATRIX = 0x02;
constexpr uint32_t SCNP_WINDOW = 0x04;

// ---- Types -----------------------------------------------------------------

// The collision cell grid of the level: cell header, per-cell entries of mesh
// numbers, per-entry face lists and per-mesh work arrays. Each per-mesh or
// per-entry array set is separate allocations unless its block is set.
struct scnGRID {
  uint32_t flags;
  voxGRID cells;  // counts, box, cell size
  uint16_t* cellEntryCount;
  int32_t* cellFirstEntry;
  int32_t* entries;
  uint16_t* meshMarks;
  int32_t meshCapacity;
  uint16_t* entryFaceCount;
  int32_t* entryFirstFace;
  uint16_t* faces;
  void* reservedBlock;
  uint32_t reserved0;
  uint16_t** meshFaceMarks;
  void* meshFaceMarksBlock;
  uint32_t entryCount;
  uint8_t** entryFaceBits;
  void* entryFaceBitsBlock;
  uint16_t* meshBitsLength;
  uint16_t** meshFaceMarks2;
  void* meshFaceMarks2Block;
  void*** meshPointers;
  void* meshPointersBlock;
  uint16_t* meshValues;
  uint32_t reserved1[16];
  r3dM matrix;  // world-to-grid of a face grid
  uint32_t reserved2[5];
  // What a query module derives from the level's meshes for its own speed,
  // made on demand; freed with the grid by the function it leaves here.
  void* queryIndex;
  void (*queryIndexFree)(void* index);
};

// One bounding volume of a scene object.
struct scnBVOL {
  uint32_t flags;
  objINSTANCE* node;  // carrier; null = the placement
  r3dV centre;        // enclosing sphere, world
  float radius;
  int32_t type;
  union {
    BBOX box;
    BPRIZM prism;
    BCYL cyl;
    BSPHERE sphere;
    r3dOBOX obox;
  } shape;
  union {
    float f[12];
    scnGRID* grid;  // type 5: face grid or null, owned
  } local;
};

// The animation of one node in one sequence.
struct scnSEQTRACK {
  uint8_t flags;  // 1 not animated, 2 base matrix only
  float defaults[9];
  r3dM base;
  r3dSpline* curves[9];
  r3dSpline* visibility;
  r3dM fadeFrom;
  r3dM fadeTo;
  float reserved[16];
};
constexpr uint8_t SCNT_SKIP = 0x01;
constexpr uint8_t SCNT_BASEONLY = 0x02;

struct scnSEQUENCE {
  float length;
  float speed;
  int32_t mode;  // 0 once, 1 clamp, 2 wrap
  float winStart;
  float winEnd;
  int16_t trackCount;
  scnSEQTRACK* tracks;  // indexed by node ID
  char name[SCN_NAME_MAX];
};

using scnHOOK = int32_t (*)(void* record, int32_t code);
using scnINSTCB = int32_t (*)(scnINSTANCE* object, vekPtrInt user);
using scnPROTOCB = int32_t (*)(scnPROTO* proto, vekPtrInt user);
using scnUPDATECB = void (*)(scnINSTANCE* object, uint32_t user);
using scnPRERENDERCB = void (*)(scnINSTANCE* object, void* camera, uint32_t user);
using scnFORALLCB = int32_t (*)(scnINSTANCE* object, void* user);

struct scnPROTO {
  uint32_t magic;
  objINSTANCE* tree;
  uint32_t flags;
  char name[SCN_NAME_MAX];
  char className[SCN_NAME_MAX];
  int16_t seqCount;
  scnSEQUENCE* seqs;
  int16_t initSeq;
  float initTime;
  float radius;  // -1 = from the box
  uint32_t reserved0;
  int32_t volCount;
  scnBVOL* vols;
  float volScale;
  int32_t seqVolsMade;
  scnBVOL* seqVols;
  scrpSCRIPT* script;
  modOBJECT* model;
  uint32_t reserved1;
  void* sound[SCN_SOUND_SLOTS];
};

struct scnPLACEMENT {
  uint32_t flags;
  uint32_t reserved0;
  int16_t seq;
  float startTime;
  float winStart, winEnd;
  r3dV pos;
  r3dV forward;
  r3dV up;
  float scale;
  r3dM childMatrix;  // second matrix
  r3dM matrix;       // first matrix
  char name[SCN_NAME_MAX];
  uint32_t reserved1;
  scrpSCRIPT* script;
  modOBJECT* model;
  uint32_t reserved2[9];
};

struct scnINSTANCE {
  uint32_t magic;
  uint32_t flags;
  uint32_t dirty;
  uint32_t layers;
  objINSTANCE* tree;
  char name[SCN_NAME_MAX];
  char className[SCN_NAME_MAX];
  int16_t seqCount;
  scnSEQUENCE* seqs;
  float radius;
  float cullDist;
  scnINSTANCE* next;
  scnINSTANCE* prev;
  int32_t volCount;
  scnBVOL* vols;
  float volScale;
  scnBVOL* seqVols;
  scrpSCRIPT* script;
  uint32_t reserved0;
  void* sound[SCN_SOUND_SLOTS];
  float scale;
  // Animation state.
  int16_t seq;
  float time;
  float winStart, winEnd;
  int32_t mode;
  int32_t fading;
  int32_t prevSeq;
  int32_t reqSeq;
  float prevTime;
  float reqOffset;
  float fadeDuration;
  float fadeElapsed;
  float startOffset;
  int32_t reserved1;
  scnUPDATECB updateCB;
  uint32_t updateUser;
  scnPRERENDERCB preRenderCB;
  uint32_t preRenderUser;
  scnSCENE* scene;
  scnPROTO* proto;
  void* classData;
  uint32_t classId;
  int32_t number;
  gmpADDRESS* address;
  r3dM placement;
  r3dM invPlacement;
  scnBVOL curVol;
  uint32_t reserved2[3];
  void* renderBlock;  // freed with the object
  uint32_t reserved3[8];
};

struct scnSCENE {
  objINSTANCE* level;
  int16_t staticCount;
  int16_t collisionMeshCount;
  objINSTANCE** statics;
  r3dV cellOrigin;
  int16_t cellCount[3];
  r3dV cellSize;
  void** cellLists;
  void* cellBlock;
  scnGRID* grid;
  char levelName[SCN_NAME_MAX];
  scnPROTO* protos;    // SCN_MAX_PROTOS
  scnINSTANCE* insts;  // SCN_MAX_INSTS
  scnINSTANCE* firstLive;
  int32_t usedSlots;
  objWORK work;  // world-vertex scratch of transforms and pickers
};

// One (object, volume) pair found by scnQueryVolumes.
struct scnVOLHIT {
  scnINSTANCE* object;
  int32_t volume;
};

// ---- Hooks -----------------------------------------------------------------

extern scnHOOK scnProtoHook;       // (prototype or object, SCN_HOOK_*)
extern scnINSTCB scnCreateCB;      // last in scnCreateInstProto
extern scnINSTCB scnDestroyCB;     // first in scnDestroyInst
extern scnPROTOCB scnProtoFreeCB;  // in scnFreeProto after the hook

// ---- Scene, prototypes and objects ----------------------------------------

scnSCENE* scnCreate();
void scnDestroy(scnSCENE* scene);
void scnFreeLevel(scnSCENE* scene);
void scnDestroyAllInst(scnSCENE* scene);
scnPROTO* scnFindProtoName(scnSCENE* scene, const char* name);
// A cleared slot with volume scale 1; the prototype hook runs with code 0.
scnPROTO* scnAllocProto(scnSCENE* scene);
void scnFreeProto(scnSCENE* scene, scnPROTO* proto);
scnINSTANCE* scnCreateInstProto(scnSCENE* scene, scnPROTO* proto, const scnPLACEMENT* placement);
void scnDestroyInst(scnSCENE* scene, scnINSTANCE* object);
void scnForAllInst(scnSCENE* scene, scnFORALLCB callback, void* user);
scnINSTANCE* scnGetNextInst(scnSCENE* scene, scnINSTANCE* object);
scnINSTANCE* scnFindInstName(scnSCENE* scene, const char* name);
void scnSetFlagsAllInst(scnSCENE* scene, uint32_t bits);
void scnClearFlagsAllInst(scnSCENE* scene, uint32_t bits);
void scnQueryOnly(scnSCENE* scene, scnINSTANCE* caller, uint32_t flagMask, uint32_t layerMask);
void scnQueryExclude(scnSCENE* scene, scnINSTANCE* caller, uint32_t flagMask, uint32_t layerMask);
void scnQueryVolumes(scnSCENE* scene, const r3dV* start, const r3dV* end, float radius, scnVOLHIT* out,
                     int32_t* count, int32_t capacity);
// Grows the work buffer to hold `vertices` world vertices; 0 when out of memory.
int scnGrowWorkBuffer(scnSCENE* scene, int32_t vertices);

// ---- Collision cell grid ---------------------------------------------------

scnGRID* scnCreateGrid(int32_t cellsX, int32_t cellsY, int32_t cellsZ, int32_t meshCapacity);
void scnFreeGrid(scnGRID* grid);
uint32_t scnGridGetEntryCount(const scnGRID* grid);
uint32_t scnGridGetFaceCount(const scnGRID* grid);
uint32_t scnGridGetDataSize(const scnGRID* grid);

// ---- Scene objects ---------------------------------------------------------

void scnMarkDirty(scnINSTANCE* object, uint32_t request);
void scnUpdate(scnINSTANCE* object, uint32_t request);
void scnSetUpdateCB(scnINSTANCE* object, scnUPDATECB callback, uint32_t user);
void scnInitPlacement(const objINSTANCE* node, const char* parentName, scnPLACEMENT* out);
// Null applies the default descriptor; the object takes over its script.
void scnApplyPlacement(scnINSTANCE* object, const scnPLACEMENT* placement);
int scnMakeVolumes(scnINSTANCE* object, scnPROTO* proto);
int scnMakeSeqVolumes(scnINSTANCE* object, uint32_t mode, float step);
// Takes over `seqVols` (vekCalloc, one per sequence and at least one) when
// not null.
int scnProtoSetData(scnPROTO* proto, scnBVOL* seqVols);
int scnVolNearPoint(const r3dV* point, scnINSTANCE* object, int32_t vol, float radius, r3dV* outPoint,
                    float* outDist, int32_t* outFace);
int scnVolNearVSeg(const r3dV* point, float height, scnINSTANCE* object, int32_t vol, float radius, r3dV* outPoint,
                   float* outDist, int32_t* outFace);
int scnVolHitRay(const r3dV* start, const r3dV* dir, scnINSTANCE* object, int32_t vol, float length,
                 r3dV* outPoint, float* outDist, int32_t* outFace);
void scnVolGetFace(scnINSTANCE* object, int32_t vol, int32_t face, r3dPOLY* outPoly, r3dV* outNormal);
// Valid until the next call for a node of a scene object.
BSPHERE* objGetBoundSphere(objINSTANCE* node);
void scnRotateX(scnINSTANCE* object, float degrees, int mode);
void scnRotateY(scnINSTANCE* object, float degrees, int mode);
void scnSetPos(scnINSTANCE* object, float x, float y, float z, int mode);
void scnSetMatrix(scnINSTANCE* object, const r3dM* matrix, int mode);
void scnSetPosHeading(scnINSTANCE* object, const r3dV* pos, const r3dV* dir);
void scnSetPosAxes(scnINSTANCE* object, const r3dV* pos, const r3dV* forward, const r3dV* up);
void scnGetModelMatrix(const scnINSTANCE* object, r3dM* out);
int scnIsFartherXZ(const scnINSTANCE* object, const r3dM* matrix, float limit);
int scnGetScriptInt(const scnINSTANCE* object, const char* section, const char* key, int32_t* out);
int scnGetScriptFloat(const scnINSTANCE* object, const char* section, const char* key, float* out);
int scnGetScriptString(const scnINSTANCE* object, const char* section, const char* key, char* out, int32_t size);

// ---- Animation -------------------------------------------------------------

int32_t scnFindSeqName(const scnINSTANCE* object, const char* name);
void scnSetAnim(scnINSTANCE* object, int32_t seq, float offset);
void scnSetAnimWindow(scnINSTANCE* object, int32_t seq, float start, float end, float offset);
int scnAnimate(scnINSTANCE* object, float dt, int32_t action, float* overshoot);
void scnApplyAnim(scnINSTANCE* object);
void scnUpdateSkin(scnINSTANCE* object);
void scnStartAnim(scnINSTANCE* object, int32_t seq, float offset, float fade);
