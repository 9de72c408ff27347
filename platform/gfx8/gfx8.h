// gfx8: the fixed-function 3D device the renderer draws through. One
// interface (system = adapters and device creation, device = states, buffers,
// textures, drawing, presentation) with two implementations: OpenGL 3.3 core
// in an SDL window (or headless in SDL's offscreen driver), and a recording
// fake for tests (gfx8_fake.h). Only our own types appear here; matrices are
// row-vector (v' = v * M), colours are 0xAARRGGBB words, depth runs 0..1.
// Depends on the standard library only; the OpenGL side uses SDL2 and
// libepoxy inside the module, and nothing of the project: what it reports goes
// to the host through the gfx8Imports record handed to gfx8CreateSystem.
// Errors: calls answer a gfx8Result (GFX8_OK or a code, never an exception);
// gfx8CreateSystem answers null; counts of a bad index answer 0; warnings go
// to the imports' log.
// Ownership: a system or device goes with its Release; a resource starts with
// one reference and goes with its last Release; calls that hand one out
// (GetBackBuffer, GetRenderTarget, GetDepthStencilSurface, GetTexture,
// GetSurfaceLevel, GetCubeMapSurface) add a reference the caller releases; a
// device holds its own reference to what is set on it; a released device cuts
// loose whatever the caller still holds, whose later Release then touches
// nothing of it.
// Threads: none of its own and no locks; use a system and its devices from
// one thread (the OpenGL device makes its context current on that thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---- Results ---------------------------------------------------------------

enum gfx8Result : int32_t {
  GFX8_OK = 0,
  GFX8_ERR_INVALIDCALL = 1,
  GFX8_ERR_NOTAVAILABLE = 2,
  GFX8_ERR_OUTOFVIDEOMEMORY = 3,
  GFX8_ERR_DEVICELOST = 4,
  GFX8_ERR_WASSTILLDRAWING = 5,
  GFX8_ERR_FAILED = 6,
};
const char* gfx8ResultText(int32_t result);  // never null

// ---- Formats ---------------------------------------------------------------

enum gfx8Format : uint32_t {
  GFX8_FMT_UNKNOWN = 0,
  GFX8_FMT_A8R8G8B8,
  GFX8_FMT_X8R8G8B8,
  GFX8_FMT_R8G8B8,
  GFX8_FMT_R5G6B5,
  GFX8_FMT_X1R5G5B5,
  GFX8_FMT_A1R5G5B5,
  GFX8_FMT_A4R4G4B4,
  GFX8_FMT_X4R4G4B4,
  GFX8_FMT_R3G3B2,
  GFX8_FMT_A8,
  GFX8_FMT_A8R3G3B2,
  GFX8_FMT_DXT1,
  GFX8_FMT_DXT2,
  GFX8_FMT_DXT3,
  GFX8_FMT_DXT4,
  GFX8_FMT_DXT5,
  GFX8_FMT_D16,
  GFX8_FMT_D24S8,
  GFX8_FMT_D32,
  GFX8_FMT_INDEX16,
  GFX8_FMT_COUNT
};
bool gfx8FormatIsCompressed(uint32_t format);
uint32_t gfx8FormatBytesPerPixel(uint32_t format);  // 0 for block formats
// Bytes of one row (of 4x4 blocks for compressed formats) and of a whole image.
uint32_t gfx8FormatPitch(uint32_t format, uint32_t width);
uint32_t gfx8FormatImageSize(uint32_t format, uint32_t width, uint32_t height);

enum gfx8Pool : uint32_t { GFX8_POOL_DEFAULT = 0, GFX8_POOL_MANAGED = 1, GFX8_POOL_SYSTEMMEM = 2 };

// Usage bits.
constexpr uint32_t GFX8_USAGE_RENDERTARGET = 0x1;
constexpr uint32_t GFX8_USAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t GFX8_USAGE_WRITEONLY = 0x8;
constexpr uint32_t GFX8_USAGE_DYNAMIC = 0x200;

// Lock bits.
constexpr uint32_t GFX8_LOCK_READONLY = 0x10;
constexpr uint32_t GFX8_LOCK_NOSYSLOCK = 0x800;
constexpr uint32_t GFX8_LOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t GFX8_LOCK_DISCARD = 0x2000;

enum gfx8ResourceType : uint32_t {
  GFX8_RTYPE_SURFACE = 1,
  GFX8_RTYPE_TEXTURE = 3,
  GFX8_RTYPE_CUBETEXTURE = 5,
  GFX8_RTYPE_VERTEXBUFFER = 6,
  GFX8_RTYPE_INDEXBUFFER = 7,
};

enum gfx8CubeFace : uint32_t {
  GFX8_CUBE_POSITIVE_X = 0,
  GFX8_CUBE_NEGATIVE_X,
  GFX8_CUBE_POSITIVE_Y,
  GFX8_CUBE_NEGATIVE_Y,
  GFX8_CUBE_POSITIVE_Z,
  GFX8_CUBE_NEGATIVE_Z,
};

// ---- Plain records ---------------------------------------------------------

struct gfx8Colour {
  float r, g, b, a;
};
struct gfx8Vector {
  float x, y, z;
};
struct gfx8Matrix {
  float m[4][4];
};  // m[row][column], row vectors
struct gfx8Rect {
  int32_t left, top, right, bottom;
};  // right/bottom exclusive
struct gfx8Point {
  int32_t x, y;
};

struct gfx8Viewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};

struct gfx8Material {
  gfx8Colour diffuse, ambient, specular, emissive;
  float power;
};

enum gfx8LightType : uint32_t {
  GFX8_LIGHT_POINT = 0,
  GFX8_LIGHT_SPOT = 1,
  GFX8_LIGHT_DIRECTIONAL = 2,
};

struct gfx8Light {
  uint32_t type;  // gfx8LightType
  gfx8Colour diffuse, specular, ambient;
  gfx8Vector position, direction;  // world space
  float range, falloff;
  float attenuation0, attenuation1, attenuation2;
  float theta, phi;  // inner and outer cone angles (radians, full angle)
};

struct gfx8DisplayMode {
  uint32_t width, height, refreshRate;
  uint32_t format;  // gfx8Format
};

struct gfx8SurfaceDesc {
  uint32_t format;  // gfx8Format
  uint32_t type;    // gfx8ResourceType
  uint32_t usage;
  uint32_t pool;
  uint32_t size;  // bytes of the image
  uint32_t width, height;
};

struct gfx8BufferDesc {
  uint32_t format;  // GFX8_FMT_INDEX16 for index buffers, else GFX8_FMT_UNKNOWN
  uint32_t usage;
  uint32_t pool;
  uint32_t size;
  uint32_t fvf;  // vertex buffers only
};

struct gfx8LockedRect {
  int32_t pitch;
  void* bits;
};

struct gfx8AdapterInfo {
  char driver[512];
  char description[512];
  uint32_t versionHigh, versionLow;  // product.version, subversion.build in 16-bit halves
  uint32_t vendorId, deviceId;
  void* monitor;  // opaque monitor handle
};

// Gamma ramp: 256 16-bit levels for each channel.
struct gfx8GammaRamp {
  uint16_t red[256], green[256], blue[256];
};
// SetGammaRamp flags: the ramp is used as given either way (no calibrator).
constexpr uint32_t GFX8_SGR_NO_CALIBRATION = 0;
constexpr uint32_t GFX8_SGR_CALIBRATE = 1;

// ---- Capabilities ----------------------------------------------------------

// devCaps
constexpr uint32_t GFX8_DEVCAPS_HWRASTERIZATION = 0x1;
constexpr uint32_t GFX8_DEVCAPS_HWTRANSFORMANDLIGHT = 0x2;
constexpr uint32_t GFX8_DEVCAPS_DRAWPRIMITIVES2 = 0x4;
// caps2
constexpr uint32_t GFX8_CAPS2_FULLSCREENGAMMA = 0x1;
constexpr uint32_t GFX8_CAPS2_CANRENDERWINDOWED = 0x2;
constexpr uint32_t GFX8_CAPS2_CANCALIBRATEGAMMA = 0x4;
// primitiveMiscCaps
constexpr uint32_t GFX8_PMISC_MASKZ = 0x1;
constexpr uint32_t GFX8_PMISC_CULLNONE = 0x2;
constexpr uint32_t GFX8_PMISC_CULLCW = 0x4;
constexpr uint32_t GFX8_PMISC_CULLCCW = 0x8;
// rasterCaps
constexpr uint32_t GFX8_RASTER_FOGVERTEX = 0x1;
constexpr uint32_t GFX8_RASTER_FOGTABLE = 0x2;
constexpr uint32_t GFX8_RASTER_FOGRANGE = 0x4;
constexpr uint32_t GFX8_RASTER_WBUFFER = 0x8;
constexpr uint32_t GFX8_RASTER_ZBIAS = 0x10;
constexpr uint32_t GFX8_RASTER_MIPMAPLODBIAS = 0x20;
constexpr uint32_t GFX8_RASTER_ANISOTROPY = 0x40;
constexpr uint32_t GFX8_RASTER_ZTEST = 0x80;
constexpr uint32_t GFX8_RASTER_WFOG = 0x100;
constexpr uint32_t GFX8_RASTER_ZFOG = 0x200;
// zCmpCaps, alphaCmpCaps: bit (1 << gfx8Cmp value)
// srcBlendCaps, destBlendCaps: bit (1 << gfx8Blend value)
// shadeCaps
constexpr uint32_t GFX8_SHADE_COLORGOURAUDRGB = 0x1;
constexpr uint32_t GFX8_SHADE_SPECULARGOURAUDRGB = 0x2;
constexpr uint32_t GFX8_SHADE_ALPHAGOURAUDBLEND = 0x4;
constexpr uint32_t GFX8_SHADE_FOGGOURAUD = 0x8;
// textureCaps
constexpr uint32_t GFX8_TEXCAPS_PERSPECTIVE = 0x1;
constexpr uint32_t GFX8_TEXCAPS_POW2 = 0x2;
constexpr uint32_t GFX8_TEXCAPS_ALPHA = 0x4;
constexpr uint32_t GFX8_TEXCAPS_SQUAREONLY = 0x8;
constexpr uint32_t GFX8_TEXCAPS_PROJECTED = 0x10;
constexpr uint32_t GFX8_TEXCAPS_CUBEMAP = 0x20;
constexpr uint32_t GFX8_TEXCAPS_MIPMAP = 0x40;
constexpr uint32_t GFX8_TEXCAPS_MIPCUBEMAP = 0x80;
// textureFilterCaps, cubeTextureFilterCaps
constexpr uint32_t GFX8_FILTERCAPS_MINPOINT = 0x1;
constexpr uint32_t GFX8_FILTERCAPS_MINLINEAR = 0x2;
constexpr uint32_t GFX8_FILTERCAPS_MINANISOTROPIC = 0x4;
constexpr uint32_t GFX8_FILTERCAPS_MIPPOINT = 0x8;
constexpr uint32_t GFX8_FILTERCAPS_MIPLINEAR = 0x10;
constexpr uint32_t GFX8_FILTERCAPS_MAGPOINT = 0x20;
constexpr uint32_t GFX8_FILTERCAPS_MAGLINEAR = 0x40;
constexpr uint32_t GFX8_FILTERCAPS_MAGANISOTROPIC = 0x80;
// textureOpCaps: bit (1 << gfx8TextureOp value)

struct gfx8Caps {
  uint32_t devCaps, caps2, primitiveMiscCaps, rasterCaps;
  uint32_t zCmpCaps, alphaCmpCaps, srcBlendCaps, destBlendCaps, shadeCaps;
  uint32_t textureCaps, textureFilterCaps, cubeTextureFilterCaps, textureOpCaps;
  uint32_t maxTextureWidth, maxTextureHeight, maxAnisotropy;
  uint32_t maxTextureBlendStages, maxSimultaneousTextures, maxActiveLights;
  uint32_t maxPrimitiveCount, maxVertexIndex, maxStreams;
};

// ---- States ----------------------------------------------------------------

enum gfx8RenderState : uint32_t {
  GFX8_RS_ZENABLE = 0,  // gfx8ZBuffer
  GFX8_RS_FILLMODE,     // gfx8Fill
  GFX8_RS_SHADEMODE,    // gfx8Shade
  GFX8_RS_ZWRITEENABLE,
  GFX8_RS_ALPHATESTENABLE,
  GFX8_RS_SRCBLEND,   // gfx8Blend
  GFX8_RS_DESTBLEND,  // gfx8Blend
  GFX8_RS_CULLMODE,   // gfx8Cull
  GFX8_RS_ZFUNC,      // gfx8Cmp
  GFX8_RS_ALPHAREF,   // 0..255
  GFX8_RS_ALPHAFUNC,  // gfx8Cmp
  GFX8_RS_DITHERENABLE,
  GFX8_RS_ALPHABLENDENABLE,
  GFX8_RS_FOGENABLE,
  GFX8_RS_SPECULARENABLE,
  GFX8_RS_FOGCOLOR,      // 0x00RRGGBB
  GFX8_RS_FOGTABLEMODE,  // gfx8FogMode
  GFX8_RS_FOGSTART,      // float bits
  GFX8_RS_FOGEND,        // float bits
  GFX8_RS_FOGDENSITY,    // float bits
  GFX8_RS_EDGEANTIALIAS,
  GFX8_RS_ZBIAS,  // 0..16, larger wins
  GFX8_RS_RANGEFOGENABLE,
  GFX8_RS_TEXTUREFACTOR,  // 0xAARRGGBB
  GFX8_RS_LIGHTING,
  GFX8_RS_AMBIENT,        // 0xAARRGGBB
  GFX8_RS_FOGVERTEXMODE,  // gfx8FogMode
  GFX8_RS_COLORVERTEX,
  GFX8_RS_LOCALVIEWER,
  GFX8_RS_NORMALIZENORMALS,
  GFX8_RS_DIFFUSEMATERIALSOURCE,  // gfx8MaterialSource
  GFX8_RS_AMBIENTMATERIALSOURCE,  // gfx8MaterialSource
  GFX8_RS_MULTISAMPLEANTIALIAS,
  GFX8_RS_COUNT
};

enum gfx8ZBuffer : uint32_t { GFX8_ZB_FALSE = 0, GFX8_ZB_TRUE = 1, GFX8_ZB_USEW = 2 };
enum gfx8Fill : uint32_t { GFX8_FILL_POINT = 0, GFX8_FILL_WIREFRAME = 1, GFX8_FILL_SOLID = 2 };
enum gfx8Shade : uint32_t { GFX8_SHADE_FLAT = 0, GFX8_SHADE_GOURAUD = 1 };
enum gfx8Cull : uint32_t { GFX8_CULL_NONE = 0, GFX8_CULL_CW = 1, GFX8_CULL_CCW = 2 };
enum gfx8Cmp : uint32_t {
  GFX8_CMP_NEVER = 0,
  GFX8_CMP_LESS,
  GFX8_CMP_EQUAL,
  GFX8_CMP_LESSEQUAL,
  GFX8_CMP_GREATER,
  GFX8_CMP_NOTEQUAL,
  GFX8_CMP_GREATEREQUAL,
  GFX8_CMP_ALWAYS,
};
enum gfx8Blend : uint32_t {
  GFX8_BLEND_ZERO = 0,
  GFX8_BLEND_ONE,
  GFX8_BLEND_SRCCOLOR,
  GFX8_BLEND_INVSRCCOLOR,
  GFX8_BLEND_SRCALPHA,
  GFX8_BLEND_INVSRCALPHA,
  GFX8_BLEND_DESTALPHA,
  GFX8_BLEND_INVDESTALPHA,
  GFX8_BLEND_DESTCOLOR,
  GFX8_BLEND_INVDESTCOLOR,
  GFX8_BLEND_SRCALPHASAT,
  GFX8_BLEND_COUNT
};
enum gfx8FogMode : uint32_t { GFX8_FOG_NONE = 0, GFX8_FOG_EXP, GFX8_FOG_EXP2, GFX8_FOG_LINEAR };
enum gfx8MaterialSource : uint32_t { GFX8_MCS_MATERIAL = 0, GFX8_MCS_COLOR1, GFX8_MCS_COLOR2 };

enum gfx8StageState : uint32_t {
  GFX8_TSS_COLOROP = 0,  // gfx8TextureOp
  GFX8_TSS_COLORARG1,    // gfx8TextureArg | modifiers
  GFX8_TSS_COLORARG2,
  GFX8_TSS_ALPHAOP,
  GFX8_TSS_ALPHAARG1,
  GFX8_TSS_ALPHAARG2,
  GFX8_TSS_TEXCOORDINDEX,  // set index | GFX8_TCI_* generation
  GFX8_TSS_ADDRESSU,       // gfx8Address
  GFX8_TSS_ADDRESSV,
  GFX8_TSS_MAGFILTER,  // gfx8Filter
  GFX8_TSS_MINFILTER,
  GFX8_TSS_MIPFILTER,
  GFX8_TSS_MIPMAPLODBIAS,  // float bits
  GFX8_TSS_MAXMIPLEVEL,
  GFX8_TSS_MAXANISOTROPY,
  GFX8_TSS_TEXTURETRANSFORMFLAGS,  // GFX8_TTFF_*
  GFX8_TSS_COUNT
};

enum gfx8TextureOp : uint32_t {
  GFX8_TOP_DISABLE = 0,
  GFX8_TOP_SELECTARG1,
  GFX8_TOP_SELECTARG2,
  GFX8_TOP_MODULATE,
  GFX8_TOP_MODULATE2X,
  GFX8_TOP_MODULATE4X,
  GFX8_TOP_ADD,
  GFX8_TOP_ADDSIGNED,
  GFX8_TOP_ADDSIGNED2X,
  GFX8_TOP_SUBTRACT,
  GFX8_TOP_ADDSMOOTH,
  GFX8_TOP_BLENDDIFFUSEALPHA,
  GFX8_TOP_BLENDTEXTUREALPHA,
  GFX8_TOP_BLENDFACTORALPHA,
  GFX8_TOP_BLENDCURRENTALPHA,
  GFX8_TOP_MODULATEALPHA_ADDCOLOR,
  GFX8_TOP_MODULATECOLOR_ADDALPHA,
  GFX8_TOP_DOTPRODUCT3,
  GFX8_TOP_COUNT
};
enum gfx8TextureArg : uint32_t {
  GFX8_TA_DIFFUSE = 0,
  GFX8_TA_CURRENT = 1,
  GFX8_TA_TEXTURE = 2,
  GFX8_TA_TFACTOR = 3,
  GFX8_TA_SPECULAR = 4,
  GFX8_TA_SELECTMASK = 0xF,
  GFX8_TA_COMPLEMENT = 0x10,
  GFX8_TA_ALPHAREPLICATE = 0x20,
};
// Texture coordinate generation (TEXCOORDINDEX high bits); the set index is the low 16 bits.
constexpr uint32_t GFX8_TCI_PASSTHRU = 0x00000;
constexpr uint32_t GFX8_TCI_CAMERASPACENORMAL = 0x10000;
constexpr uint32_t GFX8_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr uint32_t GFX8_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
// Texture transform flags: a count of output coordinates, optionally projected.
constexpr uint32_t GFX8_TTFF_DISABLE = 0;
constexpr uint32_t GFX8_TTFF_COUNT1 = 1;
constexpr uint32_t GFX8_TTFF_COUNT2 = 2;
constexpr uint32_t GFX8_TTFF_COUNT3 = 3;
constexpr uint32_t GFX8_TTFF_COUNT4 = 4;
constexpr uint32_t GFX8_TTFF_PROJECTED = 0x100;

enum gfx8Address : uint32_t { GFX8_TADDRESS_WRAP = 0, GFX8_TADDRESS_MIRROR, GFX8_TADDRESS_CLAMP };
enum gfx8Filter : uint32_t { GFX8_TEXF_NONE = 0, GFX8_TEXF_POINT, GFX8_TEXF_LINEAR, GFX8_TEXF_ANISOTROPIC };

enum gfx8TransformKind : uint32_t {
  GFX8_TS_WORLD = 0,
  GFX8_TS_VIEW,
  GFX8_TS_PROJECTION,
  GFX8_TS_TEXTURE0,
  GFX8_TS_TEXTURE1,
  GFX8_TS_TEXTURE2,
  GFX8_TS_TEXTURE3,
  GFX8_TS_TEXTURE4,
  GFX8_TS_TEXTURE5,
  GFX8_TS_TEXTURE6,
  GFX8_TS_TEXTURE7,
  GFX8_TS_COUNT
};

constexpr uint32_t GFX8_MAX_STAGES = 8;   // stage states kept
constexpr uint32_t GFX8_MAX_LIGHTS = 10;  // light slots kept
constexpr uint32_t GFX8_MAX_TEXCOORDS = 8;

// ---- Vertex formats --------------------------------------------------------

constexpr uint32_t GFX8_FVF_XYZ = 0x2;
constexpr uint32_t GFX8_FVF_XYZRHW = 0x4;
constexpr uint32_t GFX8_FVF_POSITION_MASK = 0x6;
constexpr uint32_t GFX8_FVF_NORMAL = 0x10;
constexpr uint32_t GFX8_FVF_DIFFUSE = 0x40;
constexpr uint32_t GFX8_FVF_SPECULAR = 0x80;
constexpr uint32_t GFX8_FVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t GFX8_FVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t gfx8FvfTex(uint32_t n) { return n << GFX8_FVF_TEXCOUNT_SHIFT; }
// Size of coordinate set k: 2 floats unless marked.
constexpr uint32_t gfx8FvfTexSize1(uint32_t k) { return 3u << (16 + 2 * k); }
constexpr uint32_t gfx8FvfTexSize3(uint32_t k) { return 1u << (16 + 2 * k); }
constexpr uint32_t gfx8FvfTexSize4(uint32_t k) { return 2u << (16 + 2 * k); }
uint32_t gfx8FvfTexCount(uint32_t fvf);
uint32_t gfx8FvfTexSize(uint32_t fvf, uint32_t set);  // floats in set (1..4)
uint32_t gfx8FvfStride(uint32_t fvf);                 // bytes per vertex; 0 when invalid

enum gfx8Primitive : uint32_t {
  GFX8_PT_POINTLIST = 1,
  GFX8_PT_LINELIST,
  GFX8_PT_LINESTRIP,
  GFX8_PT_TRIANGLELIST,
  GFX8_PT_TRIANGLESTRIP,
  GFX8_PT_TRIANGLEFAN,
};
uint32_t gfx8PrimitiveVertices(uint32_t type, uint32_t primitiveCount);  // 0 when invalid

// Clear bits.
constexpr uint32_t GFX8_CLEAR_TARGET = 0x1;
constexpr uint32_t GFX8_CLEAR_ZBUFFER = 0x2;
constexpr uint32_t GFX8_CLEAR_STENCIL = 0x4;

// Float render/stage state values travel as their bits.
uint32_t gfx8FloatBits(float f);
float gfx8BitsFloat(uint32_t bits);

// ---- Resources -------------------------------------------------------------

// Interfaces only: every resource is made by a device (CreateTexture and the
// like) and destroyed by its last Release, never by delete.

// Reference counted like the objects the renderer was written against:
// created with one reference, Release answers the references left.
class gfx8Resource {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual uint32_t GetType() const = 0;  // gfx8ResourceType

 protected:
  virtual ~gfx8Resource() = default;
};

class gfx8Surface;

// 2D textures and cube maps; images are uploaded when drawn.
class gfx8BaseTexture : public gfx8Resource {
 public:
  virtual uint32_t GetLevelCount() const = 0;
  virtual gfx8Result GetLevelDesc(uint32_t level, gfx8SurfaceDesc* desc) const = 0;
};

class gfx8Texture : public gfx8BaseTexture {
 public:
  virtual gfx8Result LockRect(uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags) = 0;
  virtual gfx8Result UnlockRect(uint32_t level) = 0;
  virtual gfx8Result GetSurfaceLevel(uint32_t level, gfx8Surface** out) = 0;  // adds a reference
};

class gfx8CubeTexture : public gfx8BaseTexture {
 public:
  virtual gfx8Result LockRect(uint32_t face, uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect,
                              uint32_t flags) = 0;
  virtual gfx8Result UnlockRect(uint32_t face, uint32_t level) = 0;
  // Adds a reference.
  virtual gfx8Result GetCubeMapSurface(uint32_t face, uint32_t level, gfx8Surface** out) = 0;
};

// A surface is one image of a texture (it keeps the texture alive), the back
// buffer, or a depth surface. Only texture images can be locked.
class gfx8Surface : public gfx8Resource {
 public:
  virtual gfx8Result GetDesc(gfx8SurfaceDesc* desc) const = 0;
  virtual gfx8Result LockRect(gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags) = 0;
  virtual gfx8Result UnlockRect() = 0;
};

// Vertex and index buffers.
class gfx8Buffer : public gfx8Resource {
 public:
  // size 0 locks from offset to the end.
  virtual gfx8Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
  virtual gfx8Result Unlock() = 0;
  virtual gfx8Result GetDesc(gfx8BufferDesc* desc) const = 0;
};

class gfx8VertexBuffer : public gfx8Buffer {};
class gfx8IndexBuffer : public gfx8Buffer {};

// ---- Device ----------------------------------------------------------------

enum gfx8SwapEffect : uint32_t {
  GFX8_SWAP_DISCARD = 1,
  GFX8_SWAP_FLIP = 2,
  GFX8_SWAP_COPY = 3,
  GFX8_SWAP_COPY_VSYNC = 4
};

struct gfx8PresentParams {
  uint32_t backBufferWidth, backBufferHeight;
  uint32_t backBufferFormat;  // gfx8Format
  uint32_t backBufferCount;
  uint32_t swapEffect;  // gfx8SwapEffect
  void* window;         // platform window (an SDL window); null: the device makes a hidden one
  int32_t windowed;
  int32_t enableAutoDepthStencil;
  uint32_t autoDepthStencilFormat;
  uint32_t refreshRate;
};

// Vertex processing asked of CreateDevice.
enum gfx8VertexProcessing : uint32_t {
  GFX8_VP_HARDWARE = 1,
  GFX8_VP_MIXED = 2,
  GFX8_VP_SOFTWARE = 3,
};

// Entry points counted by every implementation (see gfx8Device::CallCount).
enum gfx8Call : uint32_t {
  GFX8_CALL_SETRENDERSTATE = 0,
  GFX8_CALL_SETTEXTURESTAGESTATE,
  GFX8_CALL_SETTRANSFORM,
  GFX8_CALL_SETTEXTURE,
  GFX8_CALL_SETLIGHT,
  GFX8_CALL_LIGHTENABLE,
  GFX8_CALL_SETMATERIAL,
  GFX8_CALL_SETVIEWPORT,
  GFX8_CALL_SETSTREAMSOURCE,
  GFX8_CALL_SETINDICES,
  GFX8_CALL_SETVERTEXSHADER,
  GFX8_CALL_DRAWPRIMITIVE,
  GFX8_CALL_DRAWINDEXEDPRIMITIVE,
  GFX8_CALL_CLEAR,
  GFX8_CALL_BEGINSCENE,
  GFX8_CALL_ENDSCENE,
  GFX8_CALL_PRESENT,
  GFX8_CALL_SETGAMMARAMP,
  GFX8_CALL_CREATE,
  GFX8_CALL_COUNT
};

class gfx8Device {
 public:
  virtual ~gfx8Device() = default;
  virtual uint32_t Release() = 0;  // destroys the device; answers 0

  virtual gfx8Result GetDeviceCaps(gfx8Caps* caps) = 0;
  virtual gfx8Result TestCooperativeLevel() = 0;
  virtual uint32_t GetAvailableTextureMem() = 0;
  virtual gfx8Result ResourceManagerDiscardBytes(uint32_t bytes) = 0;

  // Frame.
  virtual gfx8Result SetViewport(const gfx8Viewport* vp) = 0;
  virtual gfx8Result GetViewport(gfx8Viewport* vp) = 0;
  virtual gfx8Result Clear(uint32_t count, const gfx8Rect* rects, uint32_t flags, uint32_t colour, float z,
                           uint32_t stencil) = 0;
  virtual gfx8Result BeginScene() = 0;
  virtual gfx8Result EndScene() = 0;
  virtual gfx8Result Present() = 0;
  // The display refreshes a presented frame waits for: 0 shows it at once,
  // 1 waits for the next refresh (vsync); anything else is refused. Made 1
  // by a GFX8_SWAP_COPY_VSYNC device, else 0, and changed only here.
  virtual gfx8Result SetSwapInterval(uint32_t interval) = 0;
  virtual uint32_t GetSwapInterval() = 0;
  virtual gfx8Result GetBackBuffer(uint32_t index, gfx8Surface** out) = 0;  // adds a reference
  virtual gfx8Result GetFrontBuffer(gfx8Surface* dest) = 0;                 // A8R8G8B8, at least screen size
  // Copy rectangles (whole surface when count is 0) between surfaces of one format;
  // the back buffer may be the source.
  virtual gfx8Result CopyRects(gfx8Surface* src, const gfx8Rect* rects, uint32_t count, gfx8Surface* dest,
                               const gfx8Point* points) = 0;
  // Both add a reference. Without a depth surface set, GetDepthStencilSurface
  // answers GFX8_ERR_NOTAVAILABLE.
  virtual gfx8Result GetRenderTarget(gfx8Surface** out) = 0;
  virtual gfx8Result GetDepthStencilSurface(gfx8Surface** out) = 0;
  virtual gfx8Result SetRenderTarget(gfx8Surface* target, gfx8Surface* depth) = 0;
  virtual gfx8Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                               gfx8Surface** out) = 0;
  virtual gfx8Result SetGammaRamp(uint32_t flags, const gfx8GammaRamp* ramp) = 0;
  virtual gfx8Result GetGammaRamp(gfx8GammaRamp* ramp) = 0;
  // What the window shows after the gamma ramp, top row first, 0xAARRGGBB
  // words, at the size of the window's drawable (the frame placed by
  // gfx8PresentRect, black bars around it).
  virtual gfx8Result ReadDisplayedFrame(std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) = 0;

  // States.
  virtual gfx8Result SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual gfx8Result GetRenderState(uint32_t state, uint32_t* value) = 0;
  virtual gfx8Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
  virtual gfx8Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) = 0;
  virtual gfx8Result SetTransform(uint32_t kind, const gfx8Matrix* m) = 0;
  virtual gfx8Result GetTransform(uint32_t kind, gfx8Matrix* m) = 0;
  virtual gfx8Result SetMaterial(const gfx8Material* m) = 0;
  virtual gfx8Result GetMaterial(gfx8Material* m) = 0;
  virtual gfx8Result SetLight(uint32_t index, const gfx8Light* light) = 0;
  virtual gfx8Result GetLight(uint32_t index, gfx8Light* light) = 0;
  virtual gfx8Result LightEnable(uint32_t index, int32_t on) = 0;
  virtual gfx8Result GetLightEnable(uint32_t index, int32_t* on) = 0;

  // Resources.
  virtual gfx8Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                   uint32_t format, uint32_t pool, gfx8Texture** out) = 0;
  virtual gfx8Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                       uint32_t pool, gfx8CubeTexture** out) = 0;
  // Copies every level of a system-memory or managed texture into a device or
  // managed texture of the same kind and format (another one).
  virtual gfx8Result UpdateTexture(gfx8BaseTexture* src, gfx8BaseTexture* dest) = 0;
  virtual gfx8Result SetTexture(uint32_t stage, gfx8BaseTexture* texture) = 0;
  virtual gfx8Result GetTexture(uint32_t stage, gfx8BaseTexture** out) = 0;  // adds a reference
  virtual gfx8Result CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool,
                                        gfx8VertexBuffer** out) = 0;
  virtual gfx8Result CreateIndexBuffer(uint32_t size, uint32_t usage, uint32_t format, uint32_t pool,
                                       gfx8IndexBuffer** out) = 0;

  // Drawing.
  virtual gfx8Result SetStreamSource(uint32_t stream, gfx8VertexBuffer* vb, uint32_t stride) = 0;
  virtual gfx8Result SetIndices(gfx8IndexBuffer* ib, uint32_t baseVertex) = 0;
  virtual gfx8Result SetVertexShader(uint32_t fvf) = 0;
  virtual gfx8Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) = 0;
  virtual gfx8Result DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t startIndex, uint32_t count) = 0;

  // Counters of the entry points since creation (or the last ResetCounters);
  // the OpenGL device also counts the GL calls it made.
  virtual uint64_t CallCount(uint32_t call) const = 0;
  virtual uint64_t RenderStateSetCount(uint32_t state) const = 0;
  virtual uint64_t NativeCallCount() const = 0;
  virtual void ResetCounters() = 0;
};

// ---- System: adapters, modes, device creation --------------------------------

class gfx8System {
 public:
  virtual ~gfx8System() = default;
  virtual uint32_t Release() = 0;  // destroys the system; answers 0
  virtual uint32_t GetAdapterCount() = 0;
  virtual gfx8Result GetAdapterInfo(uint32_t adapter, gfx8AdapterInfo* info) = 0;
  virtual gfx8Result GetDeviceCaps(uint32_t adapter, gfx8Caps* caps) = 0;
  virtual void* GetAdapterMonitor(uint32_t adapter) = 0;
  virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
  // Modes are listed so that equal sizes and formats follow each other.
  virtual gfx8Result EnumAdapterModes(uint32_t adapter, uint32_t index, gfx8DisplayMode* mode) = 0;
  virtual gfx8Result GetAdapterDisplayMode(uint32_t adapter, gfx8DisplayMode* mode) = 0;
  virtual gfx8Result CheckDeviceFormat(uint32_t adapter, uint32_t adapterFormat, uint32_t usage,
                                       uint32_t resourceType, uint32_t format) = 0;
  virtual gfx8Result CreateDevice(uint32_t adapter, uint32_t vertexProcessing, gfx8PresentParams* params,
                                  gfx8Device** out) = 0;
};

// ---- Imports: what the host lends gfx8 --------------------------------------

// gfx8 knows nothing of the program around it: whatever it reports goes
// through this record, handed over at creation. The version changes whenever
// the record does, so a host built against another layout is refused.
constexpr uint32_t GFX8_IMPORTS_VERSION = 1;

struct gfx8Imports {
  uint32_t version;  // GFX8_IMPORTS_VERSION
  // Receives each warning as one finished line (ending in a newline), e.g. a
  // shader the driver refuses; may be called from any gfx8 call. Null: silence.
  void (*log)(void* context, const char* line);
  void* logContext;  // handed back to log untouched
};

// The OpenGL system: needs SDL video (SDL_VIDEODRIVER=offscreen for headless
// runs). Null when imports is null or of another version, or when SDL video
// cannot start. The record is copied; the system keeps no pointer to it.
// Each display's adapter offers, in 32 and 16 bits, the sizes the display
// lists, its desktop size and the usual sizes (640x480 up to 1920x1080) that
// fit its desktop: full screen covers the desktop and scales the frame.
gfx8System* gfx8CreateSystem(const gfx8Imports* imports);

// A display as the OpenGL system sees it: its desktop mode and the modes it
// lists itself (pointer and count, copied by gfx8SetDisplays).
struct gfx8Display {
  const char* name;  // null: no name
  gfx8DisplayMode desktop;
  const gfx8DisplayMode* listed;
  uint32_t listedCount;
};

// Tests: gfx8CreateSystem lists an adapter for each of these displays instead
// of SDL's (copied; count < 0 returns to SDL's displays).
void gfx8SetDisplays(const gfx8Display* displays, int32_t count);

// ---- Presentation: the frame in its window -----------------------------------

// Where Present puts a frame of frameWidth x frameHeight in a window whose
// drawable is displayWidth x displayHeight (a desktop full screen, say): as
// large as fits with the frame's aspect kept, centred, so a wider display
// gets black bars at the sides and a taller one above and below, never a
// stretch. Top row first; empty when a size is 0.
gfx8Rect gfx8PresentRect(uint32_t displayWidth, uint32_t displayHeight, uint32_t frameWidth, uint32_t frameHeight);
// The frame pixel shown at display pixel (x, y), by the same rule; a point
// on a bar or beyond the display clamps to the nearest edge of the frame.
// (0, 0) when a size is 0.
gfx8Point gfx8DisplayToFrame(uint32_t displayWidth, uint32_t displayHeight, uint32_t frameWidth,
                             uint32_t frameHeight, int32_t x, int32_t y);

// A window for a device to draw in (gfx8PresentParams.window): an OpenGL
// window of `width` x `height` titled `title` (UTF-8), shown, or hidden when
// `shown` is 0 (headless runs). Starts SDL video when needed; null when it
// cannot. The caller releases it with gfx8DestroyWindow after the device.
void* gfx8CreateWindow(const char* title, uint32_t width, uint32_t height, int32_t shown);
void gfx8DestroyWindow(void* window);
