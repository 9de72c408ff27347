// Direct3D 8 driver, device side: the driver procedure with its commands,
// attach and detach, device open and close with the HW -> mixed -> SW vertex
// processing fallback, frame operations (clear, present, begin and end of
// scene), the screen grab, depth range and W-buffer, the gamma ramp, the
// hardware-light callbacks, the result and release checks every file of the
// driver uses, and the render-state cache with the material states on top.
// Depends on the system record (d3d8_sys_local.h), gfx8 for the device, the
// front end's records (rend.h) and the manager's records (rhw.h).
// Errors: 0 results; failing gfx8 calls go through d3d8CheckResult (two log
// lines at level 0) and make the calling operation answer 0.
// Ownership: the driver owns the device and its gfx8System while open; a
// failed open leaves neither. The cache holds no references (it only
// compares pointers); whatever is bound stays owned by its maker.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "engine/d3d8/d3d8_sys_local.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "platform/gfx8/gfx8.h"

// ---- Types -----------------------------------------------------------------

// Commands, request flags, render options and open errors are the
// manager's (RHW_CMD_*, RHW_REQ_*, RHW_OPT_*, RHW_OPENERR_* in rhw.h); the
// material bits the front end reads itself are RENDM_* in rend.h.

// Material flag bits only the driver reads (the first word of rendMATERIAL).
constexpr uint32_t D3D8_MAT_TEXONLY = 0x200;          // stage 0 shows the texture alone
constexpr uint32_t D3D8_MAT_NOTEXTURE = 0x400;        // stage 0 shows the vertex colour
constexpr uint32_t D3D8_MAT_LIGHTMAP = 0x1000;        // has a light map (when light maps are on)
constexpr uint32_t D3D8_MAT_DETAIL = 0x2000;          // adds the next texture
constexpr uint32_t D3D8_MAT_ENVMAP = 0x4000;          // environment map
constexpr uint32_t D3D8_MAT_BUMP = 0x8000;            // dot-product bump set-up
constexpr uint32_t D3D8_MAT_FORCELIGHTMAP = 0x20000;  // light map in stage 1 whatever the options
// Stage 1 multiplies by a second texture (a bit the front end names).
constexpr uint32_t D3D8_MAT_SECONDMUL = RENDM_SECOND_MODULATE;
constexpr uint32_t D3D8_MAT_SECONDADD = 0x2000000;  // stage 1 adds a second texture

// Blend modes of d3d8SetBlendMode.
constexpr int32_t D3D8_BLEND_OFF = 0;
constexpr int32_t D3D8_BLEND_MULTIPLY = 1;
constexpr int32_t D3D8_BLEND_ALPHA = 2;
constexpr int32_t D3D8_BLEND_ADDALPHA = 3;
constexpr int32_t D3D8_BLEND_DARKEN = 4;
constexpr int32_t D3D8_BLEND_MULTIPLY2X = 5;
constexpr int32_t D3D8_BLEND_ADD = 6;

constexpr int32_t D3D8_CACHE_STAGES = 6;
constexpr int32_t D3D8_CACHE_STREAMS = 10;
constexpr uint32_t D3D8_CACHE_UNKNOWN = 0xFFFFFFFFu;  // "-1": the next request reaches the device
constexpr uint32_t D3D8_FVF_NONE = 0x7FFFFFFFu;
constexpr int32_t D3D8_LIGHTS = 10;

// The render-state cache. Valid only while a device is open; every entry is
// unknown after open, so the first request of any value reaches the device
// (a known flag per entry rather than a -1 marker, which would swallow a
// first request of 0xFFFFFFFF, the white texture factor). Nothing else may
// set a cached state on the device, or the cache goes stale. Pointers are
// compared only: the device keeps its own reference to what is bound, so a
// released texture or buffer cannot come back at the same address meanwhile.
struct d3d8STATECACHE {
  uint32_t renderState[GFX8_RS_COUNT];
  bool renderKnown[GFX8_RS_COUNT];
  uint32_t stageState[D3D8_CACHE_STAGES][GFX8_TSS_COUNT];
  bool stageKnown[D3D8_CACHE_STAGES][GFX8_TSS_COUNT];
  gfx8BaseTexture* texture[D3D8_CACHE_STAGES];
  bool textureKnown[D3D8_CACHE_STAGES];
  gfx8VertexBuffer* stream[D3D8_CACHE_STREAMS];
  uint32_t stride[D3D8_CACHE_STREAMS];  // every stream's, so a new stride on a bound buffer is not lost
  bool streamKnown[D3D8_CACHE_STREAMS];
  uint32_t fvf;  // D3D8_FVF_NONE: none set yet
  gfx8IndexBuffer* indices;
  uint32_t baseVertex;
  bool indicesKnown;
  // Requests of the stage operations, their arguments and coordinate sets
  // that reached the device (or failed to), counted on across resets:
  // unchanged means every stage state a stage set-up writes is as it was
  // (the filters and addressing move between draws without touching them).
  uint32_t stageOpEpoch;
  uint32_t stageFailures;  // stage-state requests the device refused, counted the same way
  // Render-state, texture and stage-state requests (the stage filters aside,
  // which no material sets) that reached the device, and the requests of any
  // kind it refused, counted the same way: unchanged means every state a
  // material sets is as it was.
  uint32_t materialEpoch;
  uint32_t refusals;
};
extern d3d8STATECACHE d3d8StateCache;

// Depth range as last given (nothing reads it for drawing).
struct d3d8DEPTHRANGE {
  float nearZ, farZ;
  float invNear, invFar;
  float scale;   // 0.9999 / (1/near - 1/far)
  float offset;  // near / (far - near) + 0.9999
};

// One hardware light slot as last set.
struct d3d8LIGHTSLOT {
  int32_t enabled;
  gfx8Light light;
};

// ---- Result and release checks ---------------------------------------------

// d3d8CheckResult (d3d8_sys_local.h) answers the code; a non-zero code logs
// "file(line) : " and the result's text.
void d3d8LogReleaseProblem(const void* object, uint32_t refs, const char* file, int32_t line);
// Releases *object (a gfx8 resource, device or system; null is skipped),
// logs a reference count left over, and sets *object to null.
template <class T>
inline void d3d8CheckRelease(T** object, const char* file, int32_t line) {
  if (*object) {
    uint32_t refs = (*object)->Release();
    if (refs) d3d8LogReleaseProblem(*object, refs, file, line);
  }
  *object = nullptr;
}
// Gives back a reference to what the device itself keeps (the back buffer,
// the render target): the device's own reference remains, so a count left
// over is expected there and not reported.
template <class T>
inline void d3d8ReleaseDeviceOwned(T** object) {
  if (*object) (*object)->Release();
  *object = nullptr;
}
#define D3D8_CHECK(call) d3d8CheckResult(int32_t(call), __FILE__, __LINE__)
#define D3D8_RELEASE(pointer) d3d8CheckRelease(&(pointer), __FILE__, __LINE__)

// ---- Driver procedure and device -------------------------------------------

// The object renderer's and the textures' calls the procedure makes. The
// defaults are theirs; a test stands in for them to see the procedure's own
// rules (an object renderer failing on a new device, for one).
struct d3d8RENDERERCALLS {
  int (*init)();
  void (*term)();
  int (*initHw)();
  void (*termHw)();
  int (*installCallbacks)();
  int (*beginFrame)();
  int (*setFog)(uint32_t colour, float start, float end, float density);
  void (*releaseBuffers)();
  int (*texInit)();
  void (*texReport)();
};
// Replaces the calls (null restores the defaults); answers the previous ones.
d3d8RENDERERCALLS d3d8SetRendererCalls(const d3d8RENDERERCALLS* calls);

// d3d8DrvProc itself is declared in d3d8.h.
int32_t d3d8IsAttached();
int32_t d3d8IsOpen();
// Flags of the current mode (request flags and render options); 0 without one.
uint32_t d3d8CurrentModeFlags();
int d3d8InitHW();
void d3d8TermHW();
int d3d8IsDeviceReady();
int d3d8Clear(const rhwCLEAR* clear);
int d3d8ClearAll();
// Shows the frame; the swap interval follows vsync (0 or not) first, the
// device changed only when it differs.
int d3d8Present(uint32_t pending, uint32_t vsync);
int d3d8BeginScene();
int d3d8EndScene();
int d3d8GrabScreen(rhwGRAB* grab);
void d3d8SetDepthRange(float nearZ, float farZ);
const d3d8DEPTHRANGE* d3d8GetDepthRange();
void d3d8SetWBuffer(int32_t on);
void d3d8SetGamma(float gamma);
const gfx8GammaRamp* d3d8GetGammaRamp();

// Light callbacks (front-end slots 22, 23, 24), installed at open; the set
// callback answers the device's result.
int32_t d3d8SetLightCB(int32_t index, const rendLIGHT* source);
void d3d8LightEnableCB(int32_t index, int32_t on);
void d3d8SetAmbientCB(uint32_t colour);
const d3d8LIGHTSLOT* d3d8GetLight(int32_t index);

// ---- Render-state cache ----------------------------------------------------

// Each answers 1, or 0 when the device refused (result check). Float render
// states (fog start, end, density) and the LOD bias compare as floats.
void d3d8ResetStateCache();
int d3d8SetRenderStateF(uint32_t state, float value);
int d3d8SetTextureStageStateF(uint32_t stage, uint32_t type, float value);

// The request of a value the cache already holds is answered where it is
// made: most requests are repeats, and a call apiece costs more than the
// comparison. What the cache does not hold goes to the full setters below.
int _d3d8SetRenderState(uint32_t state, uint32_t value);
int _d3d8SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
int _d3d8SetTexture(uint32_t stage, gfx8BaseTexture* texture);

inline bool d3d8DeviceOpen() { return d3d8SystemPtr && d3d8SystemPtr->device; }

// The float render states.
inline bool d3d8IsFloatRenderState(uint32_t state) {
  return state == GFX8_RS_FOGSTART || state == GFX8_RS_FOGEND || state == GFX8_RS_FOGDENSITY;
}

// The stage filters, which follow the render options, never a material.
inline bool d3d8IsFilterStageState(uint32_t type) {
  return type == GFX8_TSS_MAGFILTER || type == GFX8_TSS_MINFILTER || type == GFX8_TSS_MIPFILTER ||
         type == GFX8_TSS_MIPMAPLODBIAS || type == GFX8_TSS_MAXMIPLEVEL || type == GFX8_TSS_MAXANISOTROPY;
}

inline int d3d8SetRenderState(uint32_t state, uint32_t value) {
  // Float states compare as floats (a NaN never equals itself): the full setter.
  if (!d3d8IsFloatRenderState(state) && state < GFX8_RS_COUNT && d3d8StateCache.renderKnown[state] &&
      d3d8StateCache.renderState[state] == value && d3d8DeviceOpen())
    return 1;
  return _d3d8SetRenderState(state, value);
}

// The open device has the stage state's value as the cache knows it (the
// same bits).
inline bool d3d8StageStateHeld(uint32_t stage, uint32_t type, uint32_t value) {
  return stage < uint32_t(D3D8_CACHE_STAGES) && type < GFX8_TSS_COUNT && d3d8StateCache.stageKnown[stage][type] &&
         d3d8StateCache.stageState[stage][type] == value && d3d8DeviceOpen();
}

inline int d3d8SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  // Any request of a filter state forgets how the filters were set, and the
  // LOD bias compares as a float: the full setter.
  if (!d3d8IsFilterStageState(type) && d3d8StageStateHeld(stage, type, value)) return 1;
  return _d3d8SetTextureStageState(stage, type, value);
}

inline int d3d8SetTexture(uint32_t stage, gfx8BaseTexture* texture) {
  if (stage < uint32_t(D3D8_CACHE_STAGES) && d3d8StateCache.textureKnown[stage] &&
      d3d8StateCache.texture[stage] == texture && d3d8DeviceOpen())
    return 1;
  return _d3d8SetTexture(stage, texture);
}

int _d3d8SetStreamSource(uint32_t stream, gfx8VertexBuffer* buffer, uint32_t stride);
int _d3d8SetVertexShader(uint32_t fvf);
int _d3d8SetIndices(gfx8IndexBuffer* buffer, uint32_t baseVertex);

inline int d3d8SetStreamSource(uint32_t stream, gfx8VertexBuffer* buffer, uint32_t stride) {
  if (stream < uint32_t(D3D8_CACHE_STREAMS) && d3d8StateCache.streamKnown[stream] &&
      d3d8StateCache.stream[stream] == buffer && d3d8StateCache.stride[stream] == stride && d3d8DeviceOpen())
    return 1;
  return _d3d8SetStreamSource(stream, buffer, stride);
}

inline int d3d8SetVertexShader(uint32_t fvf) {
  if (fvf != D3D8_FVF_NONE && d3d8StateCache.fvf == fvf && d3d8DeviceOpen()) return 1;
  return _d3d8SetVertexShader(fvf);
}

inline int d3d8SetIndices(gfx8IndexBuffer* buffer, uint32_t baseVertex) {
  if (d3d8StateCache.indicesKnown && d3d8StateCache.indices == buffer && d3d8StateCache.baseVertex == baseVertex &&
      d3d8DeviceOpen())
    return 1;
  return _d3d8SetIndices(buffer, baseVertex);
}

// A stage's colour or alpha operation with its arguments, through the cache;
// an argument given as D3D8_ARG_NONE is left as it is.
constexpr uint32_t D3D8_ARG_NONE = 0xFFFFFFFFu;
int d3d8SetStageColour(uint32_t stage, uint32_t op, uint32_t arg1 = D3D8_ARG_NONE, uint32_t arg2 = D3D8_ARG_NONE);
int d3d8SetStageAlpha(uint32_t stage, uint32_t op, uint32_t arg1 = D3D8_ARG_NONE, uint32_t arg2 = D3D8_ARG_NONE);
// The value a cached entry holds (D3D8_CACHE_UNKNOWN when unknown).
uint32_t d3d8GetCachedRenderState(uint32_t state);
uint32_t d3d8GetCachedStageState(uint32_t stage, uint32_t type);

// ---- Material states -------------------------------------------------------

void d3d8InitRenderStates();
void d3d8SetMaterialBlend(uint32_t flags);
void d3d8SetBlendMode(int32_t mode);
void d3d8SetMaterialStages(uint32_t flags);
int d3d8SetMaterial(const rendMATERIAL* material);
void d3d8SetTextureFilters(int32_t linear, int32_t mipmaps, int32_t mipFilter, int32_t anisotropic);

// The texture-options hook holds a switch back of the filters made after a
// draw (the fonts switch the linear filter on and back around every text):
// it is sent when the filters are next used, and a switch on again before
// then cancels it. Every draw goes through d3d8BeforeDraw and every filter
// state set or read through d3d8UseFilters first, so each draw meets the
// filters it would have met had every switch been sent at once.
extern bool d3d8FiltersHeld;   // a switch back is owed to the device
extern bool d3d8FiltersDrawn;  // drawn since the filters were last sent
void _d3d8SendHeldFilters();
// Sends any held switch and forgets what the filters were set from: a
// filter state set otherwise, a cache reset, the stages changed.
void _d3d8ForgetFilters();
inline void d3d8UseFilters() {
  if (d3d8FiltersHeld) _d3d8SendHeldFilters();
}
inline void d3d8BeforeDraw() {
  d3d8UseFilters();
  d3d8FiltersDrawn = true;
}

// The option hooks of the driver record are declared with the record
// (d3d8_sys_local.h).
