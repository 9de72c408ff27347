// Internal to engine/d3d8: the object manager. Turns the vertex and face
// arrays of a render object into vertex and index buffers the object draw
// runs over: one of 15 vertex formats chosen from the object's material
// shaders, one fill routine per format, 5000 prepare pools, 5000 vertex- and
// 5000 index-buffer records handed out by batch, sharing of prepared data
// between objects of equal geometry by reference count, and the front end's
// update, release, share, shader and batch slots.
// Depends on the render objects (engine/obj), the texture roles (engine/txm),
// the system record and result checks of the driver, and gfx8 buffers.
// Errors: 0 results with the error channel's lines; failing gfx8 calls go
// through the result check. An object whose preparation failed has no
// prepared data and is not drawn until its next update.
// Ownership: the manager owns the pools, buffer records and gfx8 buffers; an
// object's driver data points at a container shared by reference count and
// freed by the release slot.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "engine/obj/obj.h"
#include "platform/gfx8/gfx8.h"

// ---- Types -----------------------------------------------------------------

constexpr int32_t D3D8R_POOLS = 5000;           // prepare pools, one per prepared object
constexpr int32_t D3D8R_BUFFER_RECORDS = 5000;  // of vertex buffers, and of index buffers
constexpr int32_t D3D8R_POOL_SHADERS = 50;      // shader entries of one pool
constexpr int32_t D3D8R_VFORMATS = 16;          // format indices 1..15; 0 = none

// Object state flags read here.
constexpr uint32_t D3D8R_OBJ_DYNAMIC = 0x800;  // rewritten often: never shares a buffer
constexpr uint32_t D3D8R_OBJ_LIT = OBJ_LIT;    // needs normals
constexpr uint32_t D3D8R_OBJ_ENVMAP = 0x40000000;
// Object render flags read here.
constexpr uint32_t D3D8R_RF_INDEXED = 0x800000;
constexpr uint32_t D3D8R_RF_ENVDETAIL = 0x4000000;  // special detail routine: format 15, never drawn

// Change mask bits.
constexpr uint32_t D3D8R_CHG_POSITIONS = 0x1;
constexpr uint32_t D3D8R_CHG_COLOURS = 0x2;
constexpr uint32_t D3D8R_CHG_TEXCOORDS = 0x4;
constexpr uint32_t D3D8R_CHG_NORMALS = 0x10;
constexpr uint32_t D3D8R_CHG_RESELECTED = 0x20000000;  // a shader changed its vertex format
constexpr uint32_t D3D8R_CHG_REBUILD = 0x80000000;
constexpr uint32_t D3D8R_CHG_ALL = 0xFFFFFFFFu;

// Pool kinds.
constexpr int32_t D3D8R_KIND_PLAIN = 0;
constexpr int32_t D3D8R_KIND_LIT = 1;
constexpr int32_t D3D8R_KIND_ENV = 3;

// Primitive kinds of a pool and of its shader entries.
constexpr int32_t D3D8R_PRIM_LIST = 1;
constexpr int32_t D3D8R_PRIM_STRIP = 2;  // never made here; the draw refuses it
constexpr int32_t D3D8R_PRIM_FANS = 4;

// Vertices a face of `corners` takes in a buffer drawn without indices: its
// fan as a list of triangles, the same triangles in the same order (so that
// neighbouring faces of a shader go as one draw); a face too small to draw
// keeps its corners.
constexpr int32_t d3d8rFaceBufferVertices(int32_t corners) { return corners < 3 ? corners : 3 * (corners - 2); }

// Face fill: writes the face's triangles at dest (d3d8rFaceBufferVertices),
// answers how many vertices.
using d3d8rFILLFACECB = int32_t (*)(const objINSTANCE* obj, int32_t face, uint8_t* dest, uint32_t mask);
// Vertex fill: writes `count` vertices from `first` at dest, answers count.
using d3d8rFILLVERTCB = int32_t (*)(const objINSTANCE* obj, int32_t first, int32_t count, uint8_t* dest,
                                    uint32_t mask);
// 0: the object draw leaves objects of this format alone.
using d3d8rCHECKCB = int (*)(const objINSTANCE* obj);

// One entry of the vertex format table.
struct d3d8rVFORMAT {
  int32_t index;      // 1..15
  uint32_t size;      // bytes per vertex
  uint32_t fvf;       // 0 for format 15, which has none
  bool normal;        // a normal follows the position
  int32_t pairs;      // 2D coordinate pairs the face fill writes
  int32_t blocks[3];  // coordinate block of each 2D set written by the vertex fill, -1 = none
  d3d8rFILLFACECB fillFace;
  d3d8rFILLVERTCB fillVertex;  // null: indexed objects cannot use the format
  d3d8rCHECKCB check;          // null: always drawn
};

// One run of a shader whose faces have more than three corners: the
// triangles of neighbouring faces go as one list; a face of fewer corners is
// stepped over. Runs follow each other in the buffer, so a run is its kind
// and the vertices it covers: kind in the top bits, vertices below.
using d3d8rDRAWRUN = uint32_t;
constexpr uint32_t D3D8R_RUN_LIST = 0u << 30;
constexpr uint32_t D3D8R_RUN_SKIP = 2u << 30;
constexpr uint32_t D3D8R_RUN_KIND = 3u << 30;
constexpr uint32_t D3D8R_RUN_VERTICES = 0xFFFFFF;  // at most this many vertices in one run

// What one material shader of a prepared object draws.
struct d3d8rPOOLSHADER {
  int32_t primitive;  // D3D8R_PRIM_*
  int32_t first;      // first vertex (drawn without indices) or first index
  int32_t count;      // vertices or indices
  int32_t format;     // the shader's own vertex format when prepared
  // Fans drawn without indices whose runs are one list (the usual case): its
  // vertices, so the draw need not look the runs up; 0 otherwise.
  int32_t oneList;
};

// A prepare pool: the buffers and ranges of one prepared object.
struct d3d8rPREPAREPOOL {
  int32_t kind;  // D3D8R_KIND_*
  const d3d8rVFORMAT* format;
  int32_t inUse;
  int32_t refill;  // the buffers are gone or stale: prepare again before drawing
  gfx8VertexBuffer* vb;
  gfx8IndexBuffer* ib;         // null for objects drawn without indices
  int32_t vbRecord, ibRecord;  // -1 = none
  int32_t baseVertex, vertexCount;
  int32_t firstIndex, indexCount;
  int32_t primitive;
  int32_t shaderCount;
  d3d8rPOOLSHADER shaders[D3D8R_POOL_SHADERS];
  int32_t objVertexCount, objFaceCount;  // of the object when prepared
};

// The object's driver data: a prepare pool shared by every object pointing here.
struct d3d8rCONTAINER {
  d3d8rPREPAREPOOL* pool;
  int32_t refs;
};

// Vertex- and index-buffer records.
constexpr uint32_t D3D8R_BUF_BATCH = 0x2;    // created in a batch
constexpr uint32_t D3D8R_BUF_DYNAMIC = 0x4;  // of dynamic objects
// Usage flags of a range request.
constexpr uint32_t D3D8R_USE_PRIVATE = 0x1;  // never shares a buffer
constexpr uint32_t D3D8R_USE_DYNAMIC = 0x2;

struct d3d8rVBRECORD {
  uint32_t flags;
  int32_t format;
  int32_t batch;
  gfx8VertexBuffer* buffer;
  int32_t refs;
  int32_t used, capacity;  // vertices
};

struct d3d8rIBRECORD {
  uint32_t flags;
  gfx8IndexBuffer* buffer;
  int32_t refs;
  int32_t used, capacity;  // indices
};

// Figures for the debug display.
struct d3d8rOBJSTATS {
  int64_t allocatedBytes;  // of the gfx8 buffers alive
  int64_t usedBytes;       // of the ranges handed out
  int32_t vertexBuffers, indexBuffers;
  int32_t poolsInUse;
  int32_t batch;  // current batch number (starts at 1)
  int32_t batchMode;
};

// ---- Object manager (d3d8_obj.cpp) -------------------------------------------

// Attach and detach: the container heap and the prepare-pool heap. The heaps
// outlive devices; d3d8rObjMngTerm keeps a heap still holding elements.
int d3d8rObjMngInit();
void d3d8rObjMngTerm();
// Device open and close: the format table; the buffers and their records.
int _d3d8rObjMngInitHW();
void d3d8rObjMngTermHw();
// Command 5: every pool hands back its ranges and is marked for refill.
void d3d8rReleaseBuffers();

// Front-end slots 2, 3, 4, 21 and 25.
int _d3d8rObjUpdateCB(objINSTANCE* obj, uint32_t mask);
int _d3d8rObjReleaseCB(objINSTANCE* obj);
int _d3d8rObjShareCB(objINSTANCE* source, objINSTANCE* target, int32_t share);
int _d3d8rShaderCB(int32_t code, objINSTANCE* obj, int32_t shader);
void _d3d8rObjBatchCB(int32_t end);

int _d3d8rObjUpdateCB_VB(objINSTANCE* obj, uint32_t mask);
int _d3d8rObjUpdateCB_IB(objINSTANCE* obj, uint32_t mask);
int _d3d8rShaderReselect(objINSTANCE* obj, int32_t shader);

// Vertex format of one shader (1..15), and the largest over the object's
// shaders (0 without shaders).
int32_t _d3d8rVBFindVertexFormat(const objINSTANCE* obj, int32_t shader);
int32_t _d3d8rObjFindVertexFormat(const objINSTANCE* obj);

// The prepared pool of an object that can be drawn now (in use, filled, not
// marked for refill), else null.
const d3d8rPREPAREPOOL* d3d8rObjGetPrepared(const objINSTANCE* obj);
// The runs of a shader of a pool whose faces are fans drawn without indices,
// from the shader's first vertex on: written with the vertices, so they always
// describe what the buffer holds. Null with *count 0 for other pools.
const d3d8rDRAWRUN* d3d8rObjPoolRuns(const d3d8rPREPAREPOOL* pool, int32_t shader, int32_t* count);
// Entry 1..15 of the format table (null for other indices).
const d3d8rVFORMAT* d3d8rGetVertexFormat(int32_t index);
void d3d8rObjGetStats(d3d8rOBJSTATS* out);
