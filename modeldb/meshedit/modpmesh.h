// Mesh editing for tools and loaders: vertex, face and corner edits of 'MESH'
// nodes, face normals, boxes and frozen transforms, the texture layers of
// faces (info types) and their UVs, binding textures, shaders and skin bones
// to the nodes of a model, and the cleaning passes that tidy meshes before
// they are converted for rendering.
// Depends on the model database (mesh records, nodes, keys), the geometry
// library (polygons, boxes) and model processing (transform resets).
// Errors: results only (0, -1 or null, nothing changed); indices read from a mesh are checked.
// Ownership: meshes keep their arrays; modpMeshGetLinArray's array is the caller's (vekFree).
// Threads: main thread only, as the database.
#pragma once

#include <cstdint>

#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"

// ---- Constants ------------------------------------------------------------------

// ExState bits of 'MESH' nodes used by the editing and cleaning functions
// (the no-box bit is the kind's MOD_MESH_STX_NOBBOX).
constexpr uint32_t MODP_MESH_STX_SPLIT = 0x200;        // the geometry split off its parent mesh
constexpr uint32_t MODP_MESH_STX_NOCLEAN = 0x8000;     // left alone by the edge, polygon and rotation passes
constexpr uint32_t MODP_MESH_STX_BINDPOSE = 0x100000;  // the bind pose was taken from the transform

// Modes of the texture-reference functions (bits, may be combined).
constexpr uint32_t MODP_TEX_LAYERS = 0x01;   // texture references of the face layers ('GLTX' IDs)
constexpr uint32_t MODP_TEX_SHADERS = 0x02;  // the faces' shader tags ('MSHD' IDs)

// Two vertices are the same point for modpMeshInsertFace within this on every axis.
constexpr float MODP_MESH_VERT_EPS = 1e-6f;

// ---- Vertices, faces and corners ----------------------------------------------------

// Appends a vertex (a zero normal when the mesh has normals, no skin
// influences when it has weights, the position in every morph shape); its
// index, -1 on failure.
int32_t modpMeshInsertVert(modOBJECT* mesh, const r3dV* position);
// Removes a vertex with its normal, influences and shape positions; corners
// using it are removed, higher corner indices drop by one. 1, 0 for a bad index.
int modpMeshDeleteVert(modOBJECT* mesh, int32_t index);
// Copies at most capacity vertices, in world coordinates (the node's world
// matrix) or as stored; the count written.
int32_t modpMeshGetVertWCS(const modOBJECT* mesh, int32_t capacity, r3dV* out);
int32_t modpMeshGetVertLCS(const modOBJECT* mesh, int32_t capacity, r3dV* out);
// The corners of a face in world coordinates, the first R3D_POLY_MAX of them.
// 1, 0 for a bad face or a corner without vertex.
int modpMeshGetFaceWCS(const modOBJECT* mesh, int32_t face, r3dPOLY* out);
// The corners of a face as stored; *count gets the corner count. 0 for a bad
// face, a corner without vertex, or a capacity below the corner count
// (nothing is written to out then).
int modpMeshGetFaceLCS(const modOBJECT* mesh, int32_t face, int32_t capacity, int32_t* count, r3dV* out);
// Appends a copy of a face of source (which may be the destination): its
// vertices are found or added, its layers' UVs added. 1, 0 on failure.
int modpMeshInsertFace(modOBJECT* destination, const modOBJECT* source, int32_t sourceFace);
// 1, 0 for a bad face.
int modpMeshRemoveFace(modOBJECT* mesh, int32_t face);
// Inserts at position (0 to the corner count) a copy of a source corner: its
// vertex is appended, layers of the destination face take the UV of the source
// face's layer with the same code (a zero UV when there is none). 1, 0 on failure.
int modpMeshInsertFaceVert(modOBJECT* destination, int32_t face, int32_t position, const modOBJECT* source,
                           int32_t sourceFace, int32_t sourceCorner);
// 1, 0 for a bad face or corner.
int modpMeshDeleteFaceVert(modOBJECT* mesh, int32_t face, int32_t corner);
// Every corner using oldIndex uses newIndex. 1, 0 for a node that is not a mesh.
int modpMeshReplaceVertInd(modOBJECT* mesh, uint32_t oldIndex, uint32_t newIndex);

// ---- Normals, boxes, transforms -------------------------------------------------------

// Face normals in world space of every mesh at and below start.
void modpMeshCalcNormals(modOBJECT* start);
int _modpMeshCalcNormals(modOBJECT* mesh);
// Boxes of every mesh at and below start in world coordinates, children first,
// each child's box merged into its parent mesh's; meshes without geometry get
// MOD_MESH_STX_NOBBOX.
void modpMeshCalcBBox(modOBJECT* start);
// Box of all vertices as stored / in world coordinates; 0 without vertices.
int modpMeshCalcBBoxLCS(const modOBJECT* mesh, BBOX* out);
int modpMeshCalcBBoxWCS(const modOBJECT* mesh, BBOX* out);
// Bakes each mesh's world matrix into its vertices and resets its transform.
void modpMeshFreezeLTM(modOBJECT* start);
// Once per mesh (MODP_MESH_STX_BINDPOSE): the bind pose becomes the transform.
void modpMeshExpandInitTRS(modOBJECT* start);

// ---- Texture layers ----------------------------------------------------------------------

// Layer codes: 'BAS1' to 'BAS9' base textures, 'LM_1' to 'LM_9' light maps.
int modpFaceIsTextureBase(uint32_t code);
int modpFaceIsTextureLightmap(uint32_t code);

// A layer pointer holds until the face's layers change; bound textures,
// shaders and bones are borrowed nodes.
modINFOTYPE* modpMeshFaceFindInfoType(modOBJECT* mesh, int32_t face, uint32_t code);
// The existing layer of that code, or a new one (texture -1, no UVs); null on failure.
modINFOTYPE* modpMeshFaceAddInfoType(modOBJECT* mesh, int32_t face, uint32_t code);
// The face's last layer takes the removed one's place. 1 when a layer was removed.
int modpMeshFaceRemoveInfoType(modOBJECT* mesh, int32_t face, uint32_t code);
// The layer on every face; 0 at the first face that failed.
int modpMeshAddInfoType(modOBJECT* mesh, uint32_t code);
// Removes the layer from every face; the face count (0 for a node that is not a mesh).
int32_t modpMeshRemoveInfoType(modOBJECT* mesh, uint32_t code);
// Gives the layers of that code UV entries of their own wherever an entry is
// referenced more than once. 1, 0 when out of memory (nothing changed).
int modpMeshUnshareInfoTypeUVs(modOBJECT* mesh, uint32_t code);
// The UVs of a layer of one of the mesh's faces for its first count corners
// (never more than the face has); the two forms are the same. The count
// written; 0 for a layer without UVs, a layer of another mesh or an index
// outside the UV list.
int32_t modpFaceTexGetUV(const modOBJECT* mesh, const modINFOTYPE* layer, int32_t count, r2dV* out);
int32_t modpFaceTexGetUV_R2DV(const modOBJECT* mesh, const modINFOTYPE* layer, int32_t count, r2dV* out);

// ---- Texture, shader and bone references ---------------------------------------------------

// The first mesh at or below start with a face whose shader tag (mode
// MODP_TEX_SHADERS) or one of whose layers' texture reference (MODP_TEX_LAYERS)
// is number; face gets the face's index (may be null). Null when none.
modOBJECT* modpMeshFindTexRef(modOBJECT* start, uint32_t mode, int32_t number, int32_t* face);
// The same; layer gets the matching layer (null for a shader match). The two
// reserved arguments are not used.
modOBJECT* modpMeshFindTexRefEx(modOBJECT* start, uint32_t mode, int32_t number, void* reserved1, void* reserved2,
                                modINFOTYPE** layer);
// Replaces every matching tag and layer reference; the count replaced.
int32_t modpMeshReplaceTexRef(modOBJECT* start, uint32_t mode, int32_t oldNumber, int32_t newNumber);
// Binds each mesh's layers to the 'GLTX' nodes (MODP_TEX_LAYERS) and faces to
// the 'MSHD' nodes (MODP_TEX_SHADERS) of its nearest 'MODL' by ID; null where
// none. 1, 0 for a null start.
int modpMeshSetTexPtr(modOBJECT* start, uint32_t mode);
// Binds every skin influence to the 'MESH' of the mesh's nearest 'MODL' whose
// ID is the influence's bone ID (null where none); the clear form unbinds.
void modpMeshSetWeightRef(modOBJECT* start);
void modpMeshClearWeightRef(modOBJECT* start);

// ---- Cleaning passes ---------------------------------------------------------------------
// Each walking pass works on every mesh at and below start and returns the
// total of its changes (0 for a null start); a mesh whose key of the pass
// (MODP_KEY_*) has the value "1" is skipped. The underscore forms work on one
// mesh and return its count (0 for a node that is not a mesh).

constexpr const char* MODP_KEY_NOLOSTVERT = "MESH_NoLostVert";
constexpr const char* MODP_KEY_NOLOSTUV = "MESH_NoLostUV";
constexpr const char* MODP_KEY_NOCLEANVERT = "MESH_NoCleanVert";
constexpr const char* MODP_KEY_NOCLEANNODES = "MESH_NoCleanNodes";
constexpr const char* MODP_KEY_NOCLEANLEAFS = "MESH_NoCleanLeafs";
constexpr const char* MODP_KEY_NOCLEANEDGES = "MESH_NoCleanEdges";
constexpr const char* MODP_KEY_NOCLEANPOLYS = "MESH_NoCleanPolys";
constexpr const char* MODP_KEY_NOROTATEPOLY = "MESH_NoRotatePoly";

// Vertices no corner uses; UV entries no layer uses.
int32_t modpMeshRemoveLostVert(modOBJECT* start);
int32_t _modpMeshRemoveLostVert(modOBJECT* mesh);
int32_t modpMeshRemoveLostUV(modOBJECT* start);
int32_t _modpMeshRemoveLostUV(modOBJECT* mesh);
// Merges each vertex into the first earlier one that differs by less than the
// tolerance on every axis; the vertices merged.
int32_t modpMeshCleanVertList(modOBJECT* start, float tolerance);
int32_t _modpMeshCleanVertList(modOBJECT* mesh, float tolerance);
// Moves the geometry of a mesh that has mesh descendants into a new last child
// named prefix + name + suffix (either may be null), with copies of the mesh's
// 'ANIM' children at rest. The meshes split, -1 when a split failed (the walk
// stops there).
int32_t modpMeshCleanNodes(modOBJECT* start, const char* prefix, const char* suffix);
int _modpMeshCleanNodes(modOBJECT* mesh, const char* prefix, const char* suffix);
// Destroys meshes below start (never start itself) that have neither faces nor
// children, children before parents; the count destroyed.
int32_t modpMeshCleanLeafs(modOBJECT* start);
// Corners within the tolerance of the next, corners in line with their
// neighbours, then faces of fewer than 3 corners; corners and faces removed.
int32_t modpMeshCleanEdges(modOBJECT* start, float tolerance);
int32_t _modpMeshCleanEdges(modOBJECT* mesh, float tolerance);
// Faces whose largest triangle has a squared area below the minimum or is
// flat; the faces removed.
int32_t modpMeshCleanPoly(modOBJECT* start, float minimum);
int32_t _modpMeshCleanPoly(modOBJECT* mesh, float minimum);
// Rotates the corners of faces of 4 or more so the largest of their
// consecutive triangles comes first; the faces rotated.
int32_t modpMeshRotatePoly(modOBJECT* start);
int32_t _modpMeshRotatePoly(modOBJECT* mesh);
// Reverses the corner order of a face (-1: every face) and negates its
// normal. 1, 0 for a bad face.
int modpMeshInvertFace(modOBJECT* mesh, int32_t face);
// The meshes of the subtree (flag 0: of the 'MESH' of ID 0 below node) at the
// index of their IDs; count (may be null) gets the mesh count. Null when IDs
// repeat or do not run 0 to count - 1, or there are no meshes. The caller frees
// the array (vekFree).
modOBJECT** modpMeshGetLinArray(modOBJECT* node, int32_t flag, int32_t* count);
