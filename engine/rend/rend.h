// Renderer front end: the 26-slot driver table, the frame and view protocol,
// the current camera, frustum, material and flag words, object culling and
// submission, world and screen polygons with their transparent queues,
// lines, debug shapes and deferred objects.
// Depends on math/geometry (camera, frustum, clipping), engine/obj (the nodes
// it draws), engine/scn (scene objects), engine/txm (material textures) and
// engine/shd (shadow receivers); the driver and the particle system above it
// are reached only through the slot table and the particle hooks.
// Errors: results (1 done or skipped, 0 refused); a full transparent screen
// queue is logged. Empty slots are skipped silently.
// Ownership: the front end copies materials and vertices it keeps; the caller
// owns cameras, objects and records it passes in.
// Threads: main thread only; no locks.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

struct objINSTANCE;
struct scnINSTANCE;
struct scnSCENE;
struct txmTEXTURE;
struct txmROLES;

// ---- Records ---------------------------------------------------------------

constexpr int32_t REND_SLOT_COUNT = 26;
constexpr int32_t REND_POLY_MAX = 20;      // most vertices of a submitted polygon
constexpr int32_t REND_CLIP_MAX = 20 + 5;  // a 20-gon clipped against five planes
constexpr int32_t REND_QUEUE_SIZE = 1200;  // entries of each transparent queue
constexpr int32_t REND_MATERIAL_TEXTURES = 8;
constexpr int32_t REND_VERTEX_EXTRA = 14;

// Renderer flags (u16, travels with the driver table).
constexpr uint32_t REND_F_CULL = 0x1;        // back-face culling on
constexpr uint32_t REND_F_DEFERRED = 0x10;   // deferred objects are being drawn
constexpr uint32_t REND_F_BACKFACE = 0x100;  // the polygon being drawn faces away

// Driver types: the volume used by object view tests.
constexpr uint32_t REND_TYPE_NONE = 0;
constexpr uint32_t REND_TYPE_BOX = 1;
constexpr uint32_t REND_TYPE_PRISM = 2;
constexpr uint32_t REND_TYPE_SPHERE = 3;

// Material flags read by the front end (the driver reads more of the word).
constexpr uint32_t RENDM_BLEND = 0x1;
constexpr uint32_t RENDM_ALPHA = 0x2;
constexpr uint32_t RENDM_ADD = 0x4;
constexpr uint32_t RENDM_DARKEN = 0x10;
constexpr uint32_t RENDM_MULTIPLY = 0x20;
constexpr uint32_t RENDM_FACTOR_COLOR = 0x100;
constexpr uint32_t RENDM_NO_DRIVER_XFORM = 0x00200000;
constexpr uint32_t RENDM_TWO_SIDED = 0x00400000;
// Read by the driver: stage 1 multiplies colour and alpha by the second
// texture, on the vertices' second coordinates.
constexpr uint32_t RENDM_SECOND_MODULATE = 0x01000000;
constexpr uint32_t RENDM_CAMERA_SPACE = 0x10000000;
constexpr uint32_t RENDM_SCREEN_SPACE = 0x20000000;
constexpr uint32_t RENDM_CURRENT = 0x40000000;
constexpr uint32_t RENDM_TRANSPARENT = 0x80000000;  // with RENDM_BLEND: queued to the end of the view

// Change-mask bits the front end reads itself.
constexpr uint32_t REND_CHANGE_COLOR = 0x20;
constexpr uint32_t REND_CHANGE_SHADERS = 0x40000000;

// Shader notice codes (slot 21).
constexpr int32_t REND_SHADER_COLOR = 0;
constexpr int32_t REND_SHADER_SELECT = 1;
constexpr int32_t REND_SHADER_SELECT_DONE = 2;
constexpr int32_t REND_SHADER_RELEASE = 3;

// Results of the object view test and of the draw slots.
constexpr int32_t REND_VISIBLE = 0;
constexpr int32_t REND_OUTSIDE = 1;    // not drawn, children still visited
constexpr int32_t REND_SKIP_TREE = 2;  // node and subtree skipped
constexpr int32_t REND_STOP = 3;       // the whole walk ends

struct rendMATERIAL {
  uint32_t flags;
  uint32_t driver[2];
  uint32_t factor;  // texture factor colour, ARGB; also the colour of 2D lines
  int32_t textureCount;
  txmTEXTURE* textures[REND_MATERIAL_TEXTURES];
  int32_t roles[REND_MATERIAL_TEXTURES];  // txmGetTextureRole numbers, parallel to textures
  txmTEXTURE* envTexture;
  uint32_t driverWord;
  txmROLES* sorted;  // filled on demand by the driver
};

// Screen vertex: pixels, camera depth, reciprocal homogeneous w.
struct rendVERTEX {
  float x, y, z, rhw;
  uint32_t color;  // ARGB
  float u, v;
  float extra[REND_VERTEX_EXTRA];  // further coordinate sets; the front end leaves them zero
};

// World vertex.
struct rendWVERTEX {
  float x, y, z;
  uint32_t color;  // ARGB
  float u, v;
  float extra[REND_VERTEX_EXTRA];
};

// Drivers copy vertices word by word into their buffers.
static_assert(sizeof(rendVERTEX) == 21 * 4 && sizeof(rendWVERTEX) == 20 * 4, "vertex layouts are plain words");

// A screen vertex's position, colour and first coordinate set, depth and
// rhw zero; the further coordinate sets are left as they are. For vertex
// stores whose further words are zero from the start and never written: a
// third of the stores of rendScreenVertex.
inline void rendPlaceScreenVertex(rendVERTEX* out, float x, float y, uint32_t color, float u, float v) {
  out->x = x;
  out->y = y;
  out->z = 0.0f;
  out->rhw = 0.0f;
  out->color = color;
  out->u = u;
  out->v = v;
}

// A screen vertex at (x, y) with its colour and first coordinate set, every
// other word zero. Written word by word: zeroing the whole record first
// compiles to a string store, slow at this size and paid four times a quad.
inline void rendScreenVertex(rendVERTEX* out, float x, float y, uint32_t color, float u, float v) {
  rendPlaceScreenVertex(out, x, y, color, u, v);
  for (float& e : out->extra) e = 0.0f;
}

constexpr uint32_t REND_LIGHT_POINT = 0;
constexpr uint32_t REND_LIGHT_SPOT = 1;
constexpr uint32_t REND_LIGHT_DIRECTIONAL = 2;

struct rendLIGHT {
  uint32_t type;
  uint32_t diffuse, specular, ambient;  // ARGB
  r3dV position;
  r3dV direction;
  float range;
  float falloff;
  float attenuation[3];
  float inner, outer;  // cone angles
};

static_assert(sizeof(rendLIGHT) == 17 * 4, "the light record is plain words");

// Render-target record handed to slot 20.
constexpr uint32_t REND_RT_CREATED = 0x1;
constexpr int32_t REND_RT_CREATE = 0;
constexpr int32_t REND_RT_DESTROY = 1;
constexpr int32_t REND_RT_SELECT = 3;

struct rendRENDERTARGET {
  uint32_t flags;
  int32_t width, height;
  int32_t depth;  // colour bits
  txmTEXTURE* texture;
  void* holder;  // the driver's
};

// ---- Slot types ------------------------------------------------------------

using rendSOFTTRICB = int (*)(int32_t count, const rendVERTEX* vertices, const rendMATERIAL* material);
using rendOBJPRETESTCB = int (*)(objINSTANCE* object, int32_t zero, int32_t faceCount);
using rendOBJUPDATECB = int (*)(objINSTANCE* object, uint32_t mask);
using rendOBJRELEASECB = int (*)(objINSTANCE* object);
using rendOBJSHARECB = int (*)(objINSTANCE* source, objINSTANCE* target, int32_t share);
using rendOBJDRAWCB = int (*)(objINSTANCE* object, int32_t clip, int32_t first, int32_t count);
using rendOBJPREDRAWCB = int (*)(objINSTANCE* object, int32_t first, int32_t count);
using rendOBJPOSTDRAWCB = int (*)(objINSTANCE* object, int32_t first, int32_t count);
using rendINSTFILTERCB = int (*)(scnINSTANCE* object);
using rendBEGINVIEWCB = void (*)(r3dCamera* camera);
using rendVIEWCB = void (*)();  // slots 10, 11, 12
using rendSCREENLINECB = int (*)(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material);
using rendWORLDLINECB = int (*)(const rendWVERTEX* a, const rendWVERTEX* b, const rendMATERIAL* material);
using rendSCREENPOLYCB = int (*)(int32_t count, rendVERTEX* vertices, const rendMATERIAL* material);
// A run of screen quads, four corners each in fan order.
using rendSCREENQUADSCB = int (*)(int32_t quads, const rendVERTEX* vertices, const rendMATERIAL* material);
using rendWORLDPOLYCB = int (*)(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material);
using rendBLENDCB = void (*)(uint32_t flags);
using rendMATERIALCB = int (*)(const rendMATERIAL* material);
using rendFLUSHCB = int (*)();
using rendRENDERTARGETCB = int (*)(int32_t operation, rendRENDERTARGET* target);
using rendSHADERCB = int (*)(int32_t code, objINSTANCE* object, int32_t shader);
using rendSETLIGHTCB = void (*)(int32_t index, const rendLIGHT* light);
using rendLIGHTONCB = void (*)(int32_t index, int32_t on);
using rendAMBIENTCB = void (*)(uint32_t color);
using rendOBJBATCHCB = void (*)(int32_t end);

// The table in slot order 0 to 25, then the driver type and the flag word.
struct rendDRIVER {
  rendSOFTTRICB softTri;            // 0
  rendOBJPRETESTCB objPreTest;      // 1
  rendOBJUPDATECB objUpdate;        // 2
  rendOBJRELEASECB objRelease;      // 3
  rendOBJSHARECB objShare;          // 4
  rendOBJDRAWCB objDraw;            // 5
  rendOBJPREDRAWCB objPreDraw;      // 6
  rendOBJPOSTDRAWCB objPostDraw;    // 7
  rendINSTFILTERCB instFilter;      // 8
  rendBEGINVIEWCB beginView;        // 9
  rendVIEWCB viewDone;              // 10
  rendVIEWCB preFlush;              // 11
  rendVIEWCB postFlush;             // 12
  rendSCREENLINECB screenLine;      // 13
  rendWORLDLINECB worldLine;        // 14
  rendSCREENPOLYCB screenPoly;      // 15
  rendWORLDPOLYCB worldPoly;        // 16
  rendBLENDCB blend;                // 17
  rendMATERIALCB material;          // 18
  rendFLUSHCB flush;                // 19
  rendRENDERTARGETCB renderTarget;  // 20
  rendSHADERCB shader;              // 21
  rendSETLIGHTCB setLight;          // 22
  rendLIGHTONCB lightOn;            // 23
  rendAMBIENTCB ambient;            // 24
  rendOBJBATCHCB objBatch;          // 25
  uint32_t type;
  uint16_t flags;
};

// Particle batch hooks, installed by the particle system; empty ones do nothing.
struct rendPARTICLEHOOKS {
  void (*begin)(r3dCamera* camera);
  void (*flush)();
};

// ---- Front end: set-up, table, flags ------------------------------------------

// 0 when the vertex work buffer of `n` entries cannot be allocated.
int rendInit(int32_t n);
void rendTerm();
rendDRIVER* rendGetDriver(rendDRIVER* table);
void rendSetDriver(const rendDRIVER* table);

void rendSetSoftTriCB(rendSOFTTRICB cb);
void rendSetObjUpdateCB(rendOBJUPDATECB cb);
void rendSetObjReleaseCB(rendOBJRELEASECB cb);
void rendSetObjShareCB(rendOBJSHARECB cb);
void rendSetObjDrawCB(rendOBJDRAWCB cb);
void rendSetObjPreDrawCB(rendOBJPREDRAWCB cb);
void rendSetObjPostDrawCB(rendOBJPOSTDRAWCB cb);
void rendSetBeginViewCB(rendBEGINVIEWCB cb);
void rendSetViewDoneCB(rendVIEWCB cb);
void rendSetPreFlushCB(rendVIEWCB cb);
void rendSetPostFlushCB(rendVIEWCB cb);
void rendSetScreenLineCB(rendSCREENLINECB cb);
void rendSetWorldLineCB(rendWORLDLINECB cb);
void rendSetScreenPolyCB(rendSCREENPOLYCB cb);
void rendSetWorldPolyCB(rendWORLDPOLYCB cb);
void rendSetBlendCB(rendBLENDCB cb);
void rendSetMaterialCB(rendMATERIALCB cb);
void rendSetFlushCB(rendFLUSHCB cb);
void rendSetRenderTargetCB(rendRENDERTARGETCB cb);
void rendSetShaderCB(rendSHADERCB cb);
void rendSetLightCB(rendSETLIGHTCB cb);
void rendSetLightOnCB(rendLIGHTONCB cb);
void rendSetAmbientCB(rendAMBIENTCB cb);
void rendSetObjBatchCB(rendOBJBATCHCB cb);
// The world-polygon routine for materials with exactly two textures; not part
// of the copied table.
void rendSetWorldPoly2CB(rendWORLDPOLYCB cb);
// The routine drawing runs of screen quads at once, paired with the
// screen-polygon routine it stands for: used only while that routine is in
// the table's slot, so a routine put in front of it still sees every quad.
// Not part of the copied table.
void rendSetScreenQuadsCB(rendSCREENPOLYCB poly, rendSCREENQUADSCB quads);
void rendSetParticleHooks(const rendPARTICLEHOOKS* hooks);  // null: none

void rendSetDriverType(uint32_t type);
void rendSetFlags(uint32_t bits);
void rendClearFlags(uint32_t bits);
uint32_t rendTestFlags(uint32_t bits);
void rendSetLayer(int32_t index);  // -1: any layer
int32_t rendGetLayer();

// Current state: camera and frustum of the open view (null outside a view),
// the current material, the vertex work buffer (its size through `count`).
r3dCamera* rendGetCamera();
const r3dFrustum* rendGetFrustum();
const rendMATERIAL* rendGetMaterial();
r3dV* rendGetWorkBuffer(int32_t* count);

// ---- Frames, views, material, lights --------------------------------------

int rendBeginFrame();
void rendEndFrame();
void rendBeginView(r3dCamera* camera);
void rendEndView();
void rendSetMaterial(const rendMATERIAL* material);
void rendSetBlend(uint32_t flags);
void rendFlush();
void rendSetLight(int32_t index, const rendLIGHT* light);
void rendEnableLight(int32_t index, int32_t on);  // index -1: lighting as a whole
void rendSetAmbient(uint32_t color);
void rendBeginObjects();
void rendEndObjects();

// ---- Driver data of objects -------------------------------------------------

int rendObjMarkChanged(objINSTANCE* object, uint32_t mask);  // mask 0xffffffff: everything
int rendUpdateObj(objINSTANCE* object);
int rendReleaseObj(objINSTANCE* object);
int rendShareObjData(objINSTANCE* source, objINSTANCE* target, int32_t share);
void rendUpdateObjTree(objINSTANCE* object);
void rendObjMarkChangedTree(objINSTANCE* object, uint32_t mask);
void rendReleaseObjTree(objINSTANCE* object);

// ---- Culling and submission ---------------------------------------------------
// Clip states: -1 wholly inside (children need no volume test), 0 crossing,
// 1 outside. View-test results: the REND_VISIBLE .. REND_STOP codes.

int rendCullObj(objINSTANCE* object, int32_t* clip);
int rendCullObjCamera(const r3dCamera* camera, const r3dFrustum* frustum, objINSTANCE* object, int32_t* clip,
                      int32_t layer);
int rendTestObjVolume(const r3dCamera* camera, const r3dFrustum* frustum, const objINSTANCE* object);
void rendRenderObj(objINSTANCE* object, int32_t* clip);
int rendDrawObj(objINSTANCE* object, int32_t clip, int32_t first, int32_t count);
int rendRenderTree(objINSTANCE* object, int32_t* clip);        // 0 when the walk was stopped
int rendRenderInst(scnINSTANCE* object, const int32_t* clip);  // clip null: the object's own volume test
int rendRenderStatic(scnSCENE* scene);
// 1 with the light-map brightness (0..1) at `point` of face `face`, else 0
// with `out` untouched.
int rendGetLightMapColor(const objINSTANCE* object, int32_t face, const r3dV* point, float* out);

// ---- Primitives ---------------------------------------------------------------
// A null material means the current one. Polygons of more than REND_POLY_MAX
// vertices are refused (result 0).

int rendRenderPoly(r3dCamera* camera, int32_t count, const rendWVERTEX* vertices, int noClip,
                   const rendMATERIAL* material);
int rendRenderPolyColor(r3dCamera* camera, const r3dPOLY* points, int noClip, const rendMATERIAL* material,
                        uint32_t color);
int rendRenderPolyCompat(int32_t count, const rendVERTEX* vertices, const rendMATERIAL* material);
// `quads` screen quads under one material, four corners each in fan order:
// as many rendRenderPolyCompat calls of four, drawn in one go by a driver
// that takes runs. 1, or 0 for no vertices, a count below 1 or a
// transparent quad the full queue refused.
int rendRenderScreenQuads(int32_t quads, const rendVERTEX* vertices, const rendMATERIAL* material);
// The same quads straight to the driver in the current material, no queue
// (for callers that order their own translucent quads): one run when the
// driver takes runs, else its screen-polygon routine once a quad. 1, or 0 for
// no vertices or a negative count.
int rendDriverScreenQuads(int32_t quads, const rendVERTEX* vertices, const rendMATERIAL* material);
int rendRenderWorldPoly(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material);
int rendRenderWorldPoly2(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material);
int rendDrawScreenLine(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material);
int rendDrawLine3D(r3dCamera* camera, const r3dV* a, const r3dV* b, uint32_t color);
// 1 with the view-plane point (z: camera depth) and the screen point, or 0
// when the point is not in front of the near plane or outside the window.
int rendProjectPoint(const r3dCamera* camera, const r3dV* point, r3dV* view, r2dV* screen);
// Screen pixel of a view-plane point (the camera's window, scale and
// viewport; y grows downwards), wherever it lies.
void rendViewToScreen(const r3dCamera* camera, const r2dV* view, r2dV* screen);

// ---- Debug shapes ---------------------------------------------------------------

void rendDrawBBox(r3dCamera* camera, const BBOX* box, uint32_t color);
void rendDrawBPrizm(r3dCamera* camera, const BPRIZM* prism, uint32_t color);
void rendDrawOBox(r3dCamera* camera, const r3dOBOX* box, uint32_t color);
void rendDrawCylinder(r3dCamera* camera, const BCYL* cylinder, uint32_t color);
void rendDrawSphere(r3dCamera* camera, const BSPHERE* sphere, uint32_t color, const r3dV* dir);
void rendDrawSphereEx(r3dCamera* camera, const BSPHERE* sphere, uint32_t color, const r3dV* dir, int32_t around,
                      int32_t along);
void rendFillBBox(r3dCamera* camera, const BBOX* box, uint32_t color);
void rendFillBPrizm(r3dCamera* camera, const BPRIZM* prism, uint32_t color);

// ---- Deferred objects -------------------------------------------------------------

int rendInitDeferred();
void rendTermDeferred();
void rendFlushDeferred();
