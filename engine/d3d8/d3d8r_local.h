// Internal to engine/d3d8: the object renderer. It fills the front end's
// driver table, owns the two dynamic vertex buffers of immediate polygons and
// lines, begins and ends views, keeps fog and the transform cache, switches
// render targets, and draws render objects through the draw routines chosen
// for each of their material shaders (d3d8r_shader.cpp), plus the shadow
// projection pass, the environment detail pass and the car's dirt blend.
// Everything goes through the state cache and the system record of the driver.
#pragma once

#include <cstdint>

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "math/geometry/r3dgeo.h"
#include "platform/gfx8/gfx8.h"

// ---- Types -----------------------------------------------------------------

// Vertices of each dynamic buffer; a lock that would reach it discards.
constexpr uint32_t D3D8R_DYN_VERTICES = 2500;

// Screen buffer vertex: x, y, z, rhw, colour, two coordinate pairs (36 bytes).
struct d3d8rSCREENVERTEX {
  float x, y, z, rhw;
  uint32_t colour;
  float uv[2][2];
};
constexpr uint32_t D3D8R_SCREEN_FVF = GFX8_FVF_XYZRHW | GFX8_FVF_DIFFUSE | gfx8FvfTex(2);

// World buffer vertex: x, y, z, colour, four coordinate pairs (48 bytes).
struct d3d8rWORLDVERTEX {
  float x, y, z;
  uint32_t colour;
  float uv[4][2];
};
constexpr uint32_t D3D8R_WORLD_FVF = GFX8_FVF_XYZ | GFX8_FVF_DIFFUSE | gfx8FvfTex(4);

static_assert(sizeof(d3d8rSCREENVERTEX) == 36 && sizeof(d3d8rWORLDVERTEX) == 48);

// Shader data: the texture roles of one material shader of an object, and
// the words the shader selection adds for the draw routines.
struct d3d8rSHADERDATA {
  txmROLES roles;
  txmTEXTURE* envTexture;  // null: no environment pass
  uint32_t envWord;        // coordinate set of the environment stage
  uint32_t colour;         // environment colour (the object's colour)
};

// Draw routine protocol: answer 1 = nothing to draw, stop; 0 = draw this pass
// and stop; 2 = draw this pass and call again with the next pass.
constexpr int D3D8R_PASS_STOP = 1;
constexpr int D3D8R_PASS_LAST = 0;
constexpr int D3D8R_PASS_MORE = 2;

using d3d8rDRAWCB = int (*)(int32_t pass, uint32_t renderFlags, uint32_t colour, d3d8rSHADERDATA* data);
using d3d8rENDCB = void (*)(int32_t passes, d3d8rSHADERDATA* data);
using d3d8rPASSCB = int (*)(objINSTANCE* obj, int32_t shader);

// Draw-routine record, one per material shader of an object (objSHADER::driver).
struct d3d8rMATSHADER {
  d3d8rDRAWCB draw;
  d3d8rENDCB end;  // may be null
  d3d8rPASSCB pass;
  d3d8rSHADERDATA* data;
};

// Default render-target holder: the back buffer's surfaces while a texture is
// the target.
struct d3d8rHOLDER {
  gfx8Surface* colour;
  gfx8Surface* depth;
};

// ---- State -----------------------------------------------------------------

struct d3d8rSTATE {
  vekPOOL* heapMatShader;   // d3d8rMATSHADER records
  vekPOOL* heapShaderData;  // d3d8rSHADERDATA records
  gfx8VertexBuffer* screenVB;
  gfx8VertexBuffer* worldVB;
  uint32_t screenPos, worldPos;  // fill positions in vertices
  d3d8rHOLDER* holder;
  float depthA, depthB;  // screen depth = A - B / z
  r3dCamera* camera;     // of the view being drawn
  int32_t fogOn;
  float fogStart, fogEnd, fogDensity;
  uint32_t triangles, polygons, projections;  // of the current view
  uint32_t viewTriangles, viewPolygons;       // of the views begun before it
  // Transform cache: identity mark and last matrix of each kind.
  bool transformIdentity[GFX8_TS_COUNT];
  gfx8Matrix transform[GFX8_TS_COUNT];
  txmTEXTURE* defaultEnv;
};
extern d3d8rSTATE d3d8rState;

// ---- Object renderer (d3d8r.cpp) ---------------------------------------------

int d3d8rInit();
void d3d8rTerm();
int d3d8rInitHw();
void d3d8rTermHw();
int d3d8rInstallCallbacks();
// The environment map of environment-mapped objects that name none.
void d3d8rSetDefaultEnvTexture(txmTEXTURE* texture);
int d3d8rBeginFrame();
int d3d8rSetFog(uint32_t colour, float start, float end, float density);
// d3d8rToggleFog, a hook of the driver record, is declared with the record
// (d3d8_sys_local.h).
int32_t d3d8rGetFog();
// d3d8rSetTransform (public: d3d8.h): null sets identity unless the kind
// already is; a matrix is always set.
// Sets a matrix only when it differs from the one the cache holds.
int _d3d8rCacheTransform(uint32_t kind, const gfx8Matrix* m);
void d3d8rBeginView(r3dCamera* camera);
void d3d8rEndView();
void d3d8rResetViewport();
int d3d8rFlush();
int d3d8rRenderTarget(int32_t operation, rendRENDERTARGET* target);
int d3d8rDrawScreenLine(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material);
int d3d8rDrawWorldLine(const rendWVERTEX* a, const rendWVERTEX* b, const rendMATERIAL* material);
// Converts the vertices' camera depths in place (the material's first driver
// word holds the depth offset of flag 0x100000 as float bits).
int d3d8rDrawScreenPoly(int32_t count, rendVERTEX* vertices, const rendMATERIAL* material);
// Quads of four corners in fan order, as screen polygons each but in one draw.
int d3d8rDrawScreenQuads(int32_t quads, rendVERTEX* vertices, const rendMATERIAL* material);
int d3d8rDrawWorldPoly(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material);
int d3d8rDrawWorldPolyMasked(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material);
// Triangles and polygons drawn since the frame began.
void d3d8rGetStats(uint32_t* triangles, uint32_t* polygons);

// Appends vertices to a dynamic buffer and draws them (the lock protocol of
// both buffers); false when the buffer cannot be locked.
bool _d3d8rDynDraw(bool world, const void* vertices, uint32_t count, uint32_t primitive, uint32_t primitives,
                   uint32_t extraLockFlags);
// The white and black textures of the texture manager.
txmTEXTURE* _d3d8rWhite();
txmTEXTURE* _d3d8rBlack();
// Binds a texture to a stage with its addressing (null binds nothing).
void _d3d8rBind(txmTEXTURE* texture, uint32_t stage);
// Sets a colour or alpha operation of a stage with its two arguments.
void _d3d8rColourOp(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2);
void _d3d8rAlphaOp(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2);
// Current mode flags: light maps, environment maps, wireframe.
bool _d3d8rLightMapsOn();
bool _d3d8rEnvMapsOn();
// Logs a specified behaviour that looks wrong, once per key.
void _d3d8rNoteOnce(int key, const char* text);

// ---- Object draw (d3d8r_draw_obj.cpp) -----------------------------------------

int d3d8rDrawObject(objINSTANCE* obj, int32_t clip, int32_t firstFace, int32_t faceCount);
int d3d8rPreDrawObject(objINSTANCE* obj, int32_t firstFace, int32_t faceCount);
int _d3d8rShaderSelect(objINSTANCE* obj, int32_t shader);
int _d3d8rShaderChangeObjColor(objINSTANCE* obj, int32_t shader);
int _d3d8rShaderRelease(objINSTANCE* obj, int32_t shader);
int _d3d8rDrawShaderPrims(objINSTANCE* obj, int32_t shader);
// Stream, format, indices and world matrix of a prepared object; false when
// it has no prepared data or a call fails.
bool _d3d8rSetObjectStreams(objINSTANCE* obj);
// Depth write off only for blended objects that do not ask to keep it.
void _d3d8rObjectDepthWrite(const objINSTANCE* obj);

// ---- Draw routines (d3d8r_shader.cpp) ------------------------------------------

int _d3d8rDrawTwoLayers(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
void _d3d8rEndTwoLayers(int32_t passes, d3d8rSHADERDATA* data);
int _d3d8rDrawUntextured(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
int _d3d8rDrawBase(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
int _d3d8rDrawFaceColor(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
int _d3d8rDrawSecondModulate(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
int _d3d8rDrawSecondAdd(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
int _d3d8rDrawAlphaMask(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
int _d3d8rDrawEnvDetail(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
void _d3d8rEndEnvDetail(int32_t passes, d3d8rSHADERDATA* data);
int _d3d8rDrawNothing(int32_t pass, uint32_t flags, uint32_t colour, d3d8rSHADERDATA* data);
void _d3d8rEndAlphaTest(int32_t passes, d3d8rSHADERDATA* data);

// ---- Polygons and effects (d3d8r_draw_poly.cpp) ----------------------------------

int d3d8rDrawScreenFan(int32_t count, const d3d8rSCREENVERTEX* vertices);
int d3d8rDrawWorldFan(int32_t count, const d3d8rWORLDVERTEX* vertices);
void d3d8rDrawObjEffects(objINSTANCE* obj);
// The environment detail pass and the dirt blend: public (d3d8.h).
