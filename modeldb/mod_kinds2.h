// Kind data of the surface and space kinds of the model database: meshes,
// texture references, global textures, materials and their shaders, volumes,
// character volumes, collision grids and hiding data; and the small helpers
// that work on them. Included by mod_kinds.h; depends on nothing beyond mod.h.
// Errors: results only (0 or null). Ownership: every array and string a record
// points to belongs to the node and goes with MOD_MSG_FREE; pointers marked
// "bound at run time" are borrowed and never freed or saved.
// Threads: main thread only, as the rest of the database.
#pragma once

// ---- Types: 'MESH' ------------------------------------------------------------

// ExState bits of 'MESH' nodes: the prism and the sphere hold data, the node
// has no bounding box (none is written; model processing uses the same bit).
constexpr uint32_t MOD_MESH_STX_PRISM = 0x20;
constexpr uint32_t MOD_MESH_STX_SPHERE = 0x40;
constexpr uint32_t MOD_MESH_STX_NOBBOX = 0x80;

// Render objects index vertices and faces in 16 bits; larger meshes are refused.
constexpr int32_t MOD_MESH_MAX = 65535;

// One texture layer of a face.
struct modINFOTYPE {
  int32_t texRef;      // ID of a 'GLTX' node of the model; -1: none
  uint32_t* uvIndex;   // one index into the mesh's UV list per corner, or null
  uint32_t code;       // 'BAS1'..'BAS4', 'LM_1'..'LM_8', 'DET1', 'ALP1'..'ALP4'
  uint32_t valueF;
  modOBJECT* texture;  // the 'GLTX' node, bound at run time
};

struct modFACE {
  int32_t cornerCount;
  uint32_t* vertIndex;     // cornerCount indices, or null
  r3dV* cornerNormals;     // or null
  uint8_t* cornerBytes;    // or null
  uint32_t colour;         // ARGB; the top byte is the opacity
  uint32_t* cornerValues;  // or null
  r3dV normal;
  uint32_t valueD;
  int32_t infoCount;
  modINFOTYPE* info;  // the layers, in the order added
  int32_t tag;        // ID of the face's 'MSHD' node; -1: none
  modOBJECT* shader;  // the 'MSHD' node, bound at run time; copied, not saved
};

// Skin influences of one vertex. The arrays of all vertices lie one after the
// other in three pools that the first vertex's record owns.
struct modWEIGHT {
  int32_t boneCount;
  uint32_t* boneIds;
  float* weights;     // percent; they sum to 100
  modOBJECT** bones;  // bound at run time
};

struct modENVENTRY {
  int32_t count;
  uint32_t* values;  // count each, or null
  float* a;
  float* b;
  float* c;
  uint32_t value;  // copied, not saved
};

struct modSTRIPE {
  uint32_t data[5];
  uint32_t value;  // copied, not saved
};

struct modMESH {
  modOBJECT obj;
  modTRS trs;
  BBOX box;
  BPRIZM prism;
  BSPHERE sphere;
  r3dV pointA;
  int32_t vertCount;
  int32_t uvCount;
  r3dV* verts;
  r3dV* normals;  // vertCount, or null
  r2dV* uvs;      // shared by all faces and layers
  int32_t faceCount;
  modFACE* faces;
  int32_t pairCount;
  uint32_t* pairs;     // pairCount x 2 values
  modWEIGHT* weights;  // vertCount records, or null
  uint32_t valueA;
  int32_t envCount;
  modENVENTRY* env;
  r3dV bindPos;
  r3dV bindRot;    // degrees about X, Y, Z
  r3dV bindScale;  // 1, 1, 1 at creation
  uint32_t valueB;
  uint32_t valueC;
  r3dV pointB;
  int32_t shapeCount;
  r3dV* shapes;  // shapeCount x vertCount positions, shape after shape
  int32_t stripeCount;
  modSTRIPE* stripes;
};

// Entry chunks of the mesh's lists in QV files.
constexpr uint32_t MODB_FACE_ENTRY = 0x8218;
constexpr uint32_t MODB_FACE_TEX_LIST = 0x063A;
constexpr uint32_t MODB_FACE_TEX_UVIND = 0x343F;
constexpr uint32_t MODB_WEIGHT_ENTRY = 0x322B;
constexpr uint32_t MODB_ENV_ENTRY = 0x3233;
constexpr uint32_t MODB_FACE_STRIPE_ENTRY = 0x0241;
constexpr uint32_t MODB_FACE_STRIPE_DATA = 0x3442;
