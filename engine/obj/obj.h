// Render objects: the tree of nodes the engine draws, picks and collides
// with, one node per mesh, with clones that share the heavy arrays, walks,
// world matrices, boxes, normals, face matrices, render packets and shader
// lists, searches, flag setters and face picking.
// Depends on math/geometry for matrices, bounds, polygons and picking tests;
// textures and scene objects are only pointed at (engine/txm, the scene).
// Errors: null or 0 results; packet and shader failures are also logged.
// Ownership: a node owns every array whose sharing bit is clear plus the
// pools, packets and shader list; objDestroy frees a whole subtree.
// Threads: main thread only; searches, setters and the vertex gatherer are not
// re-entrant from a callback of the same kind.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

struct txmTEXTURE;
struct scnINSTANCE;

// ---- Types -----------------------------------------------------------------

// State flags (first word).
constexpr uint32_t OBJ_HIDDEN = 0x01;
constexpr uint32_t OBJ_DISABLED = 0x02;
constexpr uint32_t OBJ_NO_RENDER = 0x04;
constexpr uint32_t OBJ_CHILDREN_ONLY = 0x08;
constexpr uint32_t OBJ_WORLD_VERTICES = 0x10;
constexpr uint32_t OBJ_PLACEMENT_ROOT = 0x20;
constexpr uint32_t OBJ_ZERO_SCALE = 0x40;
constexpr uint32_t OBJ_CHANGED = 0x100;
constexpr uint32_t OBJ_DRAWN = 0x200;
constexpr uint32_t OBJ_BOX_INVALID = 0x2000;
constexpr uint32_t OBJ_SHADOW_RECEIVER = 0x8000;
constexpr uint32_t OBJ_LIT = 0x40000;  // drawn with normals and the lights
constexpr uint32_t OBJ_HAS_PRISM = 0x10000000;
constexpr uint32_t OBJ_HAS_SPHERE = 0x20000000;

// Sharing flags (second word): the arrays belong to another node.
constexpr uint32_t OBJ_SHARE_VERTEX_DATA = 0x10;  // vertices, vertex normals, colours, UVs
constexpr uint32_t OBJ_SHARE_VERTICES = 0x20;
constexpr uint32_t OBJ_SHARE_FACES = 0x40;
constexpr uint32_t OBJ_SHARE_SKIN = 0x80;
constexpr uint32_t OBJ_SHARE_STRIPS = 0x100;
constexpr uint32_t OBJ_SHARE_FACE_POOLS = 0x200;

// Render flags.
constexpr uint32_t OBJ_RF_BLENDED = 0x01;
constexpr uint32_t OBJ_RF_BLEND_BITS = 0x127;
constexpr uint32_t OBJ_RF_CHANGED = 0x100;

// Render packet kinds.
constexpr int32_t OBJ_PACKET_FACES = 0;
constexpr int32_t OBJ_PACKET_STRIP = 2;

constexpr int32_t OBJ_NAME_SIZE = 64;

struct objINSTANCE;

struct objFACE {
  uint8_t vertexCount;  // 3 or 4
  uint8_t layerCount;
  uint8_t infoCount;  // stride of the UV index list
  uint16_t* vertices;
  txmTEXTURE** textures;
  uint16_t* uvs;  // UV of vertex j in layer i at j * infoCount + i
  int32_t* roles;
  uint32_t material;  // the mesh face's tag
};

struct objSKINWEIGHT {
  float weight;
  r3dV position;  // the vertex in the bone's space
  objINSTANCE* bone;
  int32_t boneId;
};

struct objSKINVERTEX {
  int32_t count;
  objSKINWEIGHT* first;
};

// One strip of a strip table; no converter makes them, kind 2 packets read them.
struct objSTRIP {
  int32_t firstFace;
  int32_t faceCount;
};

struct objSTRIPTABLE {
  int32_t count;
  objSTRIP* strips;
};

struct objPACKET {
  int32_t kind;
  int32_t first;  // first face (kind 0) or strip index (kind 2)
  int32_t count;
  objINSTANCE* owner;
  uint32_t driver[2];
};

struct objSHADER {
  uint32_t material;
  int32_t firstPacket;
  int32_t packetCount;
  objINSTANCE* owner;
  uint32_t reserved;
  void* driver;  // the driver's draw-routine record of this shader; null when none
};

using objPREDRAWCB = void (*)(objINSTANCE* node, uint32_t user);

struct objINSTANCE {
  uint32_t flags;
  uint32_t shareFlags;
  uint32_t exFlags;
  uint32_t layerMask;
  uint32_t changeMask;
  uint32_t renderFlags;
  char name[OBJ_NAME_SIZE];
  int16_t id;
  objINSTANCE* parent;
  objINSTANCE* child;
  objINSTANCE* prev;
  objINSTANCE* next;
  r3dM world;
  r3dM local;
  int32_t faceCount;
  objFACE* faces;
  r3dV* faceNormals;
  objSTRIPTABLE* strips;
  int32_t vertexCount;
  r3dV* vertices;
  r3dV* vertexNormals;
  uint32_t* vertexColors;
  int32_t uvCount;
  r2dV* uvs;
  int32_t faceVertexTotal;
  int32_t faceUvTotal;
  int32_t layerTotal;
  uint16_t* faceVertexPool;
  uint16_t* faceUvPool;
  txmTEXTURE** texturePool;
  int32_t* rolePool;
  objSKINVERTEX* skinVertices;
  int32_t skinWeightCount;
  objSKINWEIGHT* skinWeights;
  int32_t indexCount;
  uint16_t* indices;
  scnINSTANCE* owner;
  int32_t boundVolume;
  BBOX box;
  BPRIZM prism;
  BSPHERE sphere;
  shpSHAPE* faceShapes;  // one per face
  void* aux;
  int32_t queryStamp;
  r3dM* faceMatrices;
  r3dM* invFaceMatrices;
  void* faceEdges;
  uint32_t color;
  uint32_t reserved;
  int32_t envWord;
  int32_t clipState;
  int32_t shaderCount;
  objSHADER* shaders;
  int32_t packetCount;
  objPACKET* packets;
  objPREDRAWCB preDraw;
  uint32_t preDrawUser;
  void* driverData;
  int32_t shadowReceiver;
  // Read by the driver's shader selection; neither is owned by the node.
  txmTEXTURE* envTexture;  // environment map; null: the front end's default
  uint32_t* faceColors;    // per-face colours; null when the mesh has none
  // The renderer's last view test of the volume against its own frustum: the
  // frustum's number (0: none), the kind of volume and its numbers as read,
  // and the answer. Only the renderer reads or writes these.
  uint64_t cullFrustum;
  uint32_t cullKind;
  int32_t cullAnswer;
  float cullVolume[10];
};

// The vertex work buffer the scene lends to transforms and picking; a caller
// passes the scene's one. Transforms that need more than `capacity` vertices
// refuse.
struct objWORK {
  int32_t capacity;
  r3dV* vertices;
};

using objWALKCB = int (*)(objINSTANCE* child, void* user);

// ---- Life cycle and links -------------------------------------------------

objINSTANCE* objCreate();
void objAttach(objINSTANCE* parent, objINSTANCE* child);
void objDetach(objINSTANCE* node);
int objDestroy(objINSTANCE* node);
void objFreeData(objINSTANCE* node);
// Clone of a tree; `share` holds OBJ_SHARE_VERTEX_DATA, _VERTICES and _FACES.
objINSTANCE* objCreateInstance(objINSTANCE* tree, uint32_t share, int recursive);

// ---- Walks ------------------------------------------------------------------

// 1 when every callback answered nonzero; the next sibling is read before
// each call, so a callback may detach its child.
int objForAllVisibleChild(objINSTANCE* node, objWALKCB cb, void* user);
int objForAllChild(objINSTANCE* node, objWALKCB cb, void* user);

// ---- Transforms, bounds, normals ---------------------------------------------

void objGetWorldPos(const objINSTANCE* node, r3dV* out);
void objGetWorldAxisX(const objINSTANCE* node, r3dV* out);
void objGetWorldAxisZ(const objINSTANCE* node, r3dV* out);
int objUpdateWorldMatrix(objINSTANCE* node);
// The node's own world matrix from its local one and its parent's world, the
// children left alone: the step objUpdateWorldMatrix takes at each node. 0
// when the node's scale is about zero (flagged; its subtree is then not built).
int objUpdateNodeWorldMatrix(objINSTANCE* node);
int objCalcBoxTree(objINSTANCE* node);
void objCalcBox(const objINSTANCE* node, BBOX* out);
constexpr int32_t OBJ_GATHER_MAX = 5000;
void objCalcBoxInMatrix(objINSTANCE* node, BBOX* out, const r3dM* matrix);
void objCalcBPrizm(objINSTANCE* node, BPRIZM* out);
int objExtendSphere(objINSTANCE* node, BSPHERE* sphere);
int32_t objGetWorldVertices(objINSTANCE* node, int32_t capacity, r3dV* out);
// 0 when the work buffer is too small for the node's vertices.
int objTransformVerts(objWORK* work, const objINSTANCE* node, const r3dM* matrix);
int objCalcFaceNormals(objINSTANCE* node, objWORK* work);
int objUpdateFaceNormals(objINSTANCE* node);
objINSTANCE* objAllocVertexNormals(objINSTANCE* node);
int objCalcVertexNormals(objINSTANCE* node);
int objCalcLocalVertexNormals(objINSTANCE* node);
int objAverageFaceNormals(objINSTANCE* node);
int objAllocFaceMatrices(objINSTANCE* node);
int objCalcFaceMatrices(objINSTANCE* node);
int32_t objGetMaxVertexCount(const objINSTANCE* node);

// ---- Searches and flags -------------------------------------------------------

// Exact names, letter case included; the node itself first, then its visible
// subtree depth first (the *All forms include hidden nodes).
objINSTANCE* objFindName(objINSTANCE* node, const char* name);
objINSTANCE* objFindNamePrefix(objINSTANCE* node, const char* prefix);
objINSTANCE* objFindID(objINSTANCE* node, int32_t id);
objINSTANCE* objFindNameAll(objINSTANCE* node, const char* name);
objINSTANCE* objFindIDAll(objINSTANCE* node, int32_t id);
void objSetFlagsTree(objINSTANCE* node, uint32_t bits);
void objClearFlagsTree(objINSTANCE* node, uint32_t bits);
void objSetRenderFlagsTree(objINSTANCE* node, uint32_t bits);
void objSetExFlagsTree(objINSTANCE* node, uint32_t bits);
void objSetBlendTree(objINSTANCE* node, int32_t mode, uint32_t alpha);
void objSetColorTree(objINSTANCE* node, uint32_t color);

// Stamps of the spatial queries: 1 with the next stamp while below `limit`;
// otherwise the counter restarts at 1, every node of `level` (visible walk)
// gets stamp 0, and 0 is returned. The first call clears.
int objNextQueryStamp(objINSTANCE* level, int32_t limit);
int32_t objGetQueryStamp();
void objClearQueryStamps(objINSTANCE* level);

// ---- Packets and shaders --------------------------------------------------------

int objBuildRenderPackets(objINSTANCE* node, int strips);
int objBuildShaderList(objINSTANCE* node);
int32_t objRenderPacketGetFace(const objPACKET* packet);

// ---- Picking ------------------------------------------------------------------

int objFacesNearPoint(objWORK* work, const r3dV* point, float limit, objINSTANCE* node, r3dV* outPoint,
                      float* outDist, int32_t* outFace);
int objFacesNearVSeg(objWORK* work, const r3dV* point, float height, objINSTANCE* node, r3dV* outPoint,
                     float* outDist, int32_t* outFace);
int objFacesHitRay(objWORK* work, const r3dV* start, const r3dV* dir, float length, objINSTANCE* node,
                   r3dV* outPoint, float* outDist, int32_t* outFace);
