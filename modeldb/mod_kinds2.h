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

// Codes of face texture layers: base textures 'BAS1'.., light maps 'LM_1'..
// (consecutive values: 'LM_1' + 2 is 'LM_3').
constexpr uint32_t MOD_LAYER_BASE1 = 'BAS1';
constexpr uint32_t MOD_LAYER_BASE9 = 'BAS9';
constexpr uint32_t MOD_LAYER_LM1 = 'LM_1';
constexpr uint32_t MOD_LAYER_LM9 = 'LM_9';

// One texture layer of a face.
struct modINFOTYPE {
  int32_t texRef;     // ID of a 'GLTX' node of the model; -1: none
  uint32_t* uvIndex;  // one index into the mesh's UV list per corner, or null
  uint32_t code;      // 'BAS1'..'BAS4', 'LM_1'..'LM_8', 'DET1', 'ALP1'..'ALP4'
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
  // The arrays lie in the mesh's face store (faces read from a file) instead
  // of a block each: anything that grows or frees one calls modMeshOwnFace
  // first. Zero for faces built by hand.
  bool stored;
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
  void* faceStore;  // the blocks holding the arrays of stored faces; never copied
};

// Entry chunks of the mesh's lists in QV files. Face, weight and env entries
// carry no extra field: their count (corners, bones, values) is the first
// u32 of the payload.
constexpr uint32_t MODB_FACE_ENTRY = 0x8218;
constexpr uint32_t MODB_FACE_TEX_LIST = 0x063A;
constexpr uint32_t MODB_FACE_TEX_UVIND = 0x343F;
constexpr uint32_t MODB_WEIGHT_ENTRY = 0x322B;
constexpr uint32_t MODB_ENV_ENTRY = 0x3233;
constexpr uint32_t MODB_FACE_STRIPE_ENTRY = 0x0241;
constexpr uint32_t MODB_FACE_STRIPE_DATA = 0x3442;

// ---- Types: textures and materials -----------------------------------------------

struct pxaPICTURE;

// 'TEXR': a texture reference by file name, with its mapping parameters.
struct modTEXTURE {
  modOBJECT obj;
  char* fileName;  // owned; null when none
  uint32_t valueA;
  uint32_t valueB;
  uint32_t pairC[2];  // 1, 1 at creation
  float pairD[2];
  float pairE[2];
  uint32_t quadF[4];
  uint32_t valueG;
  float h[8];       // H1 to H8
  uint32_t valueI;  // copied, not saved
  r3dV offset;
  r3dV rotation;
  r3dV scale;  // 1, 1, 1 at creation
  uint32_t pairJ[2];
};

// 'GLTX': a texture with its whole picture. Faces name it by its ID; its
// name is the texture's name in the texture manager.
struct modGLBTEXTURE {
  modOBJECT obj;
  uint32_t valueA;
  uint32_t valueB;
  pxaPICTURE* picture;  // owned, or null
  char* name;           // owned, or null
  void* texture;        // the texture manager's, bound at conversion; not saved
};

// 'MATR': a material.
struct modMATERIAL {
  modOBJECT obj;
  uint32_t valueA;
  float colour1[3];
  float colour2[3];
  float colour3[3];
  float exponent;
  float floatB, floatC, floatD;
  uint32_t valueE;
  float floatF;
  int32_t shininess;  // 0 to 100, derived from the exponent by model processing
};

// One argument of a material shader; the words after the value stay 0.
struct modSHADERARG {
  uint32_t value;
  uint32_t reserved[3];
};

// 'MSHD': a material shader; faces name it by its ID (their tag).
struct modMATSHADER {
  modOBJECT obj;
  uint32_t code;
  int32_t argCount;
  modSHADERARG* args;  // owned
};

// ---- Types: volumes, collision grids, hiding data ------------------------------

struct r3dBVOL;

// Volume types of 'EVOL' nodes.
constexpr int32_t MOD_VOL_NONE = 0;
constexpr int32_t MOD_VOL_BOX = 1;
constexpr int32_t MOD_VOL_PRISM = 2;
constexpr int32_t MOD_VOL_CYLINDER = 3;
constexpr int32_t MOD_VOL_SPHERE = 4;
constexpr int32_t MOD_VOL_OBOX = 5;  // origin and three edge vectors

// ExState bits of 'EVOL' nodes: an active or a deactivated volume.
constexpr uint32_t MOD_VOL_STX_ACTIVE = 0x01;
constexpr uint32_t MOD_VOL_STX_DEACTIVE = 0x02;

// 'EVOL': one enclosing volume.
struct modVOLUME {
  modOBJECT obj;
  int32_t type;  // MOD_VOL_*
  union {
    BBOX box;
    BPRIZM prism;
    BCYL cyl;
    BSPHERE sphere;
    r3dOBOX obox;
  };
  float margin;  // -1 at creation: none; model processing grows it
  char text[MOD_TEXT_MAX];
};

// 'CVOL': the names of the 'INST' or 'DYNM' nodes whose volumes its 'EVOL'
// children are.
struct modCHARVOL {
  modOBJECT obj;
  int32_t nameCount;
  char** names;  // owned strings
};

// ExState bit of 'COLL' nodes: a local collision grid.
constexpr uint32_t MOD_COLL_STX_LOCAL = 0x01;

// Largest cell grid the collision and hiding kinds accept, so that a few
// bytes of a file never ask for a huge table.
constexpr int64_t MOD_GRID_CELLS_MAX = int64_t{1} << 24;

// The header of a cell grid, laid out as the voxel grids' header (cell
// counts, box, cell sizes). Cell index = (x * cellsY + y) * cellsZ + z.
struct modGRID {
  int32_t cellsX, cellsY, cellsZ;
  r3dV min, max;
  r3dV cellSize;  // from the box and the counts; not saved
};

// 'COLL': per cell of a voxel grid the meshes (by ID) that touch it, and per
// entry optionally the set of the mesh's faces that do.
struct modCOLLISION {
  modOBJECT obj;
  modGRID grid;
  uint16_t* counts;   // entries per cell, or null
  int32_t* starts;    // first entry of each cell: running sum of the counts
  uint16_t* entries;  // mesh IDs, cell after cell
  int32_t entryCount;
  uint8_t** faceBits;    // per entry its bit set, all in one block that the
                         // first pointer owns; or null
  uint32_t* faceCounts;  // per entry the faces of its mesh (at least 1)
};

// Chunks of the collision grid in QV files.
constexpr uint32_t MODB_COLL_STARTVOX = 0x809D;
constexpr uint32_t MODB_COLL_VOXNMB = 0x809C;
constexpr uint32_t MODB_COLL_NFACE_PEROBJ = 0x349F;
constexpr uint32_t MODB_COLL_PERFACE_INFO = 0x1500;

// One dynamic object of the hiding data.
struct modHIDEOBJECT {
  char name[MOD_TEXT_MAX];
  uint8_t* cells;  // cellsX * cellsY * cellsZ / 8 + 1 bytes
};

// 'HHID': per cell of a voxel grid a visibility bit set, and per dynamic
// object a set over the cells.
struct modHIDING {
  modOBJECT obj;
  modGRID grid;
  int32_t bitCount;
  uint8_t** cells;  // per cell null or bitCount / 8 + 1 bytes (owned); or null
  int32_t objectCount;
  modHIDEOBJECT* objects;
};

// A list of four-word entries whose fourth word is an owned buffer.
struct modVOLLISTENTRY {
  uint32_t value;
  uint32_t a;
  uint32_t b;
  void* buffer;
};
struct modVOLLIST {
  uint32_t value;
  int32_t count;
  modVOLLISTENTRY* entries;
};

// ---- Public functions: meshes ---------------------------------------------------------

// Frees a face's per-corner arrays and its layers with their UV indices; its
// pointers and counts become zero, the other fields stay. A stored face's
// arrays go with its mesh's face store.
void modMeshFreeFace(modFACE* face);
// Gives a stored face a block of its own for each array (a face with its own
// arrays stays as it is), so that they can be grown or freed one by one; 0 on
// short memory, the face unchanged.
int modMeshOwnFace(modFACE* face);

// ---- Public functions: volumes and grids -------------------------------------------

// The volume of an 'EVOL' node as a tagged bounding volume (an oriented box
// becomes R3D_BVOL_OBOX); null for another node, a null descriptor or a
// volume without shape.
r3dBVOL* modVolToBVol(const modOBJECT* volume, r3dBVOL* out);
// Frees the entries' buffers (last first) and the entry array; the count and
// the list's value become 0.
void modVolListFree(modVOLLIST* list);
// The sum of a 'COLL' node's per-cell entry counts; 0 for another node or a
// grid without counts or cells.
int32_t modpCdtGetEntries(const modOBJECT* collision);
// Computes a 'COLL' node's cell size, its per-cell starts and, when it has
// face bit sets, where each entry's set begins in their block; 0 for another
// node, a grid without counts, or short memory.
int modpCdtFillEntries(modOBJECT* collision);
