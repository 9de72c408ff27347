// Shadows: blob shadow sources registered each frame, per-source maps of the
// static level objects each source reaches, the table of this frame's
// receivers, and the projection of a source onto a face plane (texture
// coordinates and intensity) for the renderer's extra shadow pass.
// Depends on engine/ofl (sphere queries of the level), engine/scn (scene,
// static table), engine/txm (the shadow textures) and math/geometry.
// Errors: shdInit, shdInitMap give 0 and log; refused sources are logged and
// dropped; every call before initialisation or without maps does nothing.
// Ownership: the module owns its lists and maps and the bounds it keeps of
// receivers' faces (dropped with the maps); sources point at their owner and
// texture without owning them.
// Threads: main thread only; the face projection cache and the iterator of
// shdNextFaceSource are module state, one face at a time.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "engine/scn/scn.h"
#include "math/r3d.h"

struct txmTEXTURE;

// ---- Constants -------------------------------------------------------------

constexpr int32_t SHD_MAX_SOURCES = 100;
constexpr int32_t SHD_MAX_RECEIVERS = 100;
constexpr int32_t SHD_RECEIVER_SOURCES = 30;  // sources listed per receiver
// Faces of a receiver tested together: face f lies in block f / SHD_BLOCK_FACES.
constexpr int32_t SHD_BLOCK_FACES = 16;

// Source kinds: 1 to 3 pick the texture and the intensity rule; 4 reaches
// only level objects with state bit SHD_OBJ_KIND4_TARGET.
enum : int32_t {
  SHD_KIND_WHITE = 1,      // "shex_wht"
  SHD_KIND_WHITE_INV = 2,  // "shex_wht_inv"
  SHD_KIND_OWN = 3,        // the source's own texture, else "sh_char"
  SHD_KIND_MARKED = 4
};
constexpr uint32_t SHD_OBJ_KIND4_TARGET = 0x4000;

// The textures looked up by shdInit.
enum : int32_t {
  SHD_TEX_DEFAULT = 0,    // "sh_char": kind 3 sources without their own
  SHD_TEX_WHITE = 1,      // "shex_wht": kind 1
  SHD_TEX_WHITE_INV = 2,  // "shex_wht_inv": kind 2
  SHD_TEX_COUNT = 3
};

// The shadow disc covers this fraction of the texture around its centre.
constexpr float SHD_DISC_SCALE = 0.453125f;

// ---- Types -----------------------------------------------------------------

struct shdSOURCE {
  scnINSTANCE* owner;  // may be null
  int32_t kind;
  int32_t reserved0;
  r3dV position;
  r3dV queryEnd;  // the position as of the last gathering
  float radius;
  float reserved1[3];
  uint32_t color;       // ARGB; the renderer scales R, G, B by the intensity
  txmTEXTURE* texture;  // kind 3 only, else null
  r3dM matrix;          // applied by the renderer to the projected coordinates
  uint8_t* shaded;      // one byte per static level object: 1 = reached
};

// One answer of shdNextFaceSource.
struct shdFACESOURCE {
  float intensity;        // 1 on the face plane, 1/255 at the edge of the reach
  int32_t source;         // index for shdGetSource
  r2dV uv[R3D_POLY_MAX];  // per face vertex
};

// ---- Life cycle --------------------------------------------------------------

// 1, or 0 when a texture is missing or a list cannot be made (initialisation
// goes on past a missing texture).
int shdInit();
void shdTerm();
// The per-source maps for the scene's static objects; 0 (and logged) when
// shdInit did not succeed or memory runs out.
int shdInitMap(scnSCENE* scene);
void shdTermMap();

// ---- Per frame ---------------------------------------------------------------

// Refused (logged) when the radius is below 1e-6 or 100 sources are listed;
// ignored without maps. `matrix` null means identity.
void shdAddSource(scnINSTANCE* owner, const r3dV* position, float radius, uint32_t color, int32_t kind,
                  int32_t reserved, txmTEXTURE* texture, const r3dM* matrix);
void shdDropAllSources();
// Fills every source's map with the static objects it reaches.
void shdGatherSources(scnSCENE* scene);
// The front end's begin of frame: no receivers yet.
void shdResetReceivers();
// Makes a drawn level node a receiver of this frame (state OBJ_SHADOW_RECEIVER
// and its receiver index), or not (index -1, bit cleared).
void shdMarkReceiver(objINSTANCE* node);
// The next source that shades the face (world polygon and unit normal) of a
// receiver: 1 with `out` filled, 0 when none is left (always for a zero
// normal or a polygon of no or too many corners). `first` starts over and
// drops the face cache; `reserved` is not read.
int shdNextFaceSource(objINSTANCE* node, uint32_t reserved, const r3dPOLY* face, const r3dV* normal,
                      shdFACESOURCE* out, int first);
// 0 when shdNextFaceSource would give no source for the face (world
// polygon) of a receiver with the unit `normal`, or, for null, the normal
// r3dVNormalize makes of the cross product of its first two edges: such a
// face may be passed by before its normal is made. 1 when a source may reach
// it, and for a normal not near unit length or corners not finite or far out.
int shdFaceInReach(const objINSTANCE* node, const r3dPOLY* face, const r3dV* normal);
// The world polygon of face f of a node: its corners, through the world
// matrix unless the node has world vertices. 0 when the face has fewer than
// 3 or more than R3D_POLY_MAX corners or a corner index out of range.
int shdFacePoly(const objINSTANCE* node, int32_t f, r3dPOLY* out);
// The number of blocks of a receiver's faces for shdBlockInReach this frame,
// or 0 when each face is to be tried (not a receiver, or its mesh changed
// since the last frame). The blocks' bounds are kept while the node's
// vertex, face and normal arrays, the vertices and normals in them and, for
// local vertices, its world matrix stay the same (a level mesh's corner
// lists are not rewritten in place).
int32_t shdReceiverBlocks(const objINSTANCE* node);
// After shdReceiverBlocks of the node this frame: 0 when shdFaceInReach gives
// 0 for every face of the block that shdFacePoly reads (with the node's face
// normal, or null without normals), 1 otherwise.
int shdBlockInReach(const objINSTANCE* node, int32_t block);
// After shdReceiverBlocks of the node this frame: what shdFaceInReach gives
// for face f (its polygon by shdFacePoly), from the face's kept bounds; 0
// for a face shdFacePoly does not read.
int shdKeptFaceInReach(const objINSTANCE* node, int32_t f);

// ---- Queries for the renderer ---------------------------------------------------

int32_t shdGetSourceCount();
// Source `index` of this frame, or null when out of range.
const shdSOURCE* shdGetSource(int32_t index);
// A texture of shdInit (SHD_TEX_*), or null when missing or out of range.
txmTEXTURE* shdGetTexture(int32_t slot);
int32_t shdGetReceiverCount();
