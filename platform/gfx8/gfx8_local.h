// Internal to platform/gfx8: the resources behind the public interfaces
// (references, CPU copies of every image and buffer, lock state, GL object
// names), and the shared core of the devices, which keeps every state, the
// resources and the counters, checks arguments, and leaves clearing, drawing,
// presenting and reading the frame to the implementation (OpenGL or the
// recording fake).
#pragma once

#include "platform/gfx8/gfx8.h"

#include <set>
#include <vector>

// ---- Types -----------------------------------------------------------------

class _gfx8DeviceCore;

// What every resource keeps behind its public face: the references, the
// owning device (null once the device is gone) and the implementation's
// object names.
class _gfx8Resource {
 public:
  uint32_t _addRef();
  uint32_t _release();  // destroys the resource at 0

  uint32_t _native = 0;  // GL object name; 0 when none
  uint32_t _native2 = 0;
  _gfx8DeviceCore* _owner;
  uint32_t _refs = 1;
  uint32_t _type;  // gfx8ResourceType

  _gfx8Resource(_gfx8DeviceCore* owner, uint32_t type);

 protected:
  virtual ~_gfx8Resource();
};

// A public face answered from the bookkeeping behind it.
template <class Face, class Impl>
class _gfx8Faced : public Face, public Impl {
 public:
  using Impl::Impl;
  uint32_t AddRef() override { return this->_addRef(); }
  uint32_t Release() override { return this->_release(); }
  uint32_t GetType() const override { return this->_type; }
};

// 2D textures and cube maps: a CPU copy of every image, uploaded when drawn.
// An implementation that can read its images back may let the copy go once
// they are uploaded (nothing reads them until the next lock): _images()
// brings it back first.
class _gfx8BaseTexture : public _gfx8Resource {
 public:
  struct _Image {
    uint32_t width, height;
    uint32_t bytes;             // of the image, whether its copy is held or not
    std::vector<uint8_t> bits;  // empty while the copy is let go
  };
  uint32_t _format, _usage, _pool, _levels, _faces;
  std::vector<_Image> _images;   // face-major: face * levels + level
  std::vector<uint8_t> _dirty;   // per image
  std::vector<uint8_t> _locked;  // per image
  bool _anyDirty = true;
  bool _copyGone = false;  // the images' CPU copies let go after their upload
  bool _keepCopy = false;  // written again after a copy went: kept from then on
  _Image* _image(uint32_t face, uint32_t level);
  // The CPU copies, brought back if they went: before any read or write of them.
  void _needCopy();
  // Replaces the CPU copy of every image (empty: lets it go), keeping count.
  void _setCopy(_Image* img, std::vector<uint8_t> bits);
  gfx8Result _levelDesc(uint32_t level, gfx8SurfaceDesc* desc) const;
  gfx8Result _lock(uint32_t face, uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags);
  gfx8Result _unlock(uint32_t face, uint32_t level);
  gfx8Result _surface(uint32_t face, uint32_t level, gfx8Surface** out);

  _gfx8BaseTexture(_gfx8DeviceCore* owner, uint32_t type, uint32_t width, uint32_t height, uint32_t levels,
                   uint32_t faces, uint32_t usage, uint32_t format, uint32_t pool);

 protected:
  ~_gfx8BaseTexture() override;
};

template <class Face>
class _gfx8TextureFaced : public _gfx8Faced<Face, _gfx8BaseTexture> {
 public:
  using _gfx8Faced<Face, _gfx8BaseTexture>::_gfx8Faced;
  uint32_t GetLevelCount() const override { return this->_levels; }
  gfx8Result GetLevelDesc(uint32_t level, gfx8SurfaceDesc* desc) const override {
    return this->_levelDesc(level, desc);
  }
};

class _gfx8Texture final : public _gfx8TextureFaced<gfx8Texture> {
 public:
  _gfx8Texture(_gfx8DeviceCore* owner, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
               uint32_t format, uint32_t pool);
  gfx8Result LockRect(uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags) override;
  gfx8Result UnlockRect(uint32_t level) override;
  gfx8Result GetSurfaceLevel(uint32_t level, gfx8Surface** out) override;
};

class _gfx8CubeTexture final : public _gfx8TextureFaced<gfx8CubeTexture> {
 public:
  _gfx8CubeTexture(_gfx8DeviceCore* owner, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                   uint32_t pool);
  gfx8Result LockRect(uint32_t face, uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect,
                      uint32_t flags) override;
  gfx8Result UnlockRect(uint32_t face, uint32_t level) override;
  gfx8Result GetCubeMapSurface(uint32_t face, uint32_t level, gfx8Surface** out) override;
};

enum _gfx8SurfaceKind : uint32_t { GFX8_SURF_TEXTURE = 0, GFX8_SURF_BACKBUFFER, GFX8_SURF_DEPTH };

class _gfx8Surface final : public _gfx8Faced<gfx8Surface, _gfx8Resource> {
 public:
  _gfx8Surface(_gfx8DeviceCore* owner, uint32_t kind);
  ~_gfx8Surface() override;
  gfx8Result GetDesc(gfx8SurfaceDesc* desc) const override;
  gfx8Result LockRect(gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags) override;
  gfx8Result UnlockRect() override;

  uint32_t _kind;                        // _gfx8SurfaceKind
  _gfx8BaseTexture* _texture = nullptr;  // referenced while the surface lives
  uint32_t _face = 0, _level = 0;
  uint32_t _format = GFX8_FMT_UNKNOWN, _width = 0, _height = 0;
};

// Vertex and index buffers: a CPU copy and the range written since the last draw.
class _gfx8Buffer : public _gfx8Resource {
 public:
  std::vector<uint8_t> _bits;
  uint32_t _usage, _pool, _fvf, _format;
  uint32_t _dirtyLow, _dirtyHigh;  // empty when low >= high
  bool _locked = false, _discarded = false;
  uint32_t _lockLow = 0, _lockHigh = 0, _lockFlags = 0;
  int32_t _maxIndex = -1;  // largest 16-bit index held, -1 until counted after a write

  gfx8Result _lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
  gfx8Result _unlock();
  gfx8Result _desc(gfx8BufferDesc* desc) const;

  _gfx8Buffer(_gfx8DeviceCore* owner, uint32_t type, uint32_t size, uint32_t usage, uint32_t fvf, uint32_t format,
              uint32_t pool);

 protected:
  ~_gfx8Buffer() override;
};

template <class Face>
class _gfx8BufferFaced : public _gfx8Faced<Face, _gfx8Buffer> {
 public:
  using _gfx8Faced<Face, _gfx8Buffer>::_gfx8Faced;
  gfx8Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
    return this->_lock(offset, size, data, flags);
  }
  gfx8Result Unlock() override { return this->_unlock(); }
  gfx8Result GetDesc(gfx8BufferDesc* desc) const override { return this->_desc(desc); }
};

class _gfx8VertexBuffer final : public _gfx8BufferFaced<gfx8VertexBuffer> {
 public:
  _gfx8VertexBuffer(_gfx8DeviceCore* owner, uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool);
};

class _gfx8IndexBuffer final : public _gfx8BufferFaced<gfx8IndexBuffer> {
 public:
  _gfx8IndexBuffer(_gfx8DeviceCore* owner, uint32_t size, uint32_t usage, uint32_t format, uint32_t pool);
};

// The implementation behind a public pointer (every resource is made here).
inline _gfx8Surface* _gfx8Of(gfx8Surface* s) { return static_cast<_gfx8Surface*>(s); }
inline _gfx8VertexBuffer* _gfx8Of(gfx8VertexBuffer* b) { return static_cast<_gfx8VertexBuffer*>(b); }
inline _gfx8IndexBuffer* _gfx8Of(gfx8IndexBuffer* b) { return static_cast<_gfx8IndexBuffer*>(b); }
inline _gfx8BaseTexture* _gfx8Of(gfx8BaseTexture* t) {
  if (!t) return nullptr;
  if (t->GetType() == GFX8_RTYPE_CUBETEXTURE) return static_cast<_gfx8CubeTexture*>(t);
  return static_cast<_gfx8Texture*>(t);
}

struct _gfx8Stream {
  _gfx8VertexBuffer* vb = nullptr;
  uint32_t stride = 0;
};

class _gfx8DeviceCore : public gfx8Device {
 public:
  explicit _gfx8DeviceCore(const gfx8PresentParams& params, const gfx8Caps& caps);
  ~_gfx8DeviceCore() override;

  uint32_t Release() override;
  gfx8Result GetDeviceCaps(gfx8Caps* caps) override;
  gfx8Result TestCooperativeLevel() override { return GFX8_OK; }
  uint32_t GetAvailableTextureMem() override;
  gfx8Result ResourceManagerDiscardBytes(uint32_t) override { return GFX8_OK; }

  gfx8Result SetViewport(const gfx8Viewport* vp) override;
  gfx8Result GetViewport(gfx8Viewport* vp) override;
  gfx8Result Clear(uint32_t count, const gfx8Rect* rects, uint32_t flags, uint32_t colour, float z,
                   uint32_t stencil) override;
  gfx8Result BeginScene() override;
  gfx8Result EndScene() override;
  gfx8Result Present() override;
  gfx8Result SetSwapInterval(uint32_t interval) override;
  uint32_t GetSwapInterval() override { return _swapInterval; }
  gfx8Result GetBackBuffer(uint32_t index, gfx8Surface** out) override;
  gfx8Result GetFrontBuffer(gfx8Surface* dest) override;
  gfx8Result CopyRects(gfx8Surface* src, const gfx8Rect* rects, uint32_t count, gfx8Surface* dest,
                       const gfx8Point* points) override;
  gfx8Result GetRenderTarget(gfx8Surface** out) override;
  gfx8Result GetDepthStencilSurface(gfx8Surface** out) override;
  gfx8Result SetRenderTarget(gfx8Surface* target, gfx8Surface* depth) override;
  gfx8Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                       gfx8Surface** out) override;
  gfx8Result SetGammaRamp(uint32_t flags, const gfx8GammaRamp* ramp) override;
  gfx8Result GetGammaRamp(gfx8GammaRamp* ramp) override;

  gfx8Result SetRenderState(uint32_t state, uint32_t value) override;
  gfx8Result GetRenderState(uint32_t state, uint32_t* value) override;
  gfx8Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
  gfx8Result GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) override;
  gfx8Result SetTransform(uint32_t kind, const gfx8Matrix* m) override;
  gfx8Result GetTransform(uint32_t kind, gfx8Matrix* m) override;
  gfx8Result SetMaterial(const gfx8Material* m) override;
  gfx8Result GetMaterial(gfx8Material* m) override;
  gfx8Result SetLight(uint32_t index, const gfx8Light* light) override;
  gfx8Result GetLight(uint32_t index, gfx8Light* light) override;
  gfx8Result LightEnable(uint32_t index, int32_t on) override;
  gfx8Result GetLightEnable(uint32_t index, int32_t* on) override;

  gfx8Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                           uint32_t pool, gfx8Texture** out) override;
  gfx8Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                               gfx8CubeTexture** out) override;
  gfx8Result UpdateTexture(gfx8BaseTexture* src, gfx8BaseTexture* dest) override;
  gfx8Result SetTexture(uint32_t stage, gfx8BaseTexture* texture) override;
  gfx8Result GetTexture(uint32_t stage, gfx8BaseTexture** out) override;
  gfx8Result CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool,
                                gfx8VertexBuffer** out) override;
  gfx8Result CreateIndexBuffer(uint32_t size, uint32_t usage, uint32_t format, uint32_t pool,
                               gfx8IndexBuffer** out) override;

  gfx8Result SetStreamSource(uint32_t stream, gfx8VertexBuffer* vb, uint32_t stride) override;
  gfx8Result SetIndices(gfx8IndexBuffer* ib, uint32_t baseVertex) override;
  gfx8Result SetVertexShader(uint32_t fvf) override;
  gfx8Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) override;
  gfx8Result DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                  uint32_t count) override;

  uint64_t CallCount(uint32_t call) const override;
  uint64_t RenderStateSetCount(uint32_t state) const override;
  uint64_t NativeCallCount() const override { return _nativeCalls; }
  void ResetCounters() override;

  // Resource bookkeeping (called by the resources).
  void _adopt(_gfx8Resource* r) { _resources.insert(r); }
  void _forget(_gfx8Resource* r);
  void _textureGone(_gfx8BaseTexture* t);

  // ---- State (read by the implementations) ----
  gfx8PresentParams _params;
  uint32_t _swapInterval = 0;
  gfx8Caps _caps;
  gfx8Viewport _viewport;
  gfx8Material _material;
  uint32_t _rs[GFX8_RS_COUNT];
  uint32_t _tss[GFX8_MAX_STAGES][GFX8_TSS_COUNT];
  gfx8Matrix _transform[GFX8_TS_COUNT];
  gfx8Light _lights[GFX8_MAX_LIGHTS];
  bool _lightOn[GFX8_MAX_LIGHTS];
  gfx8BaseTexture* _textures[GFX8_MAX_STAGES];
  _gfx8Stream _stream;
  _gfx8IndexBuffer* _indices = nullptr;
  uint32_t _baseVertex = 0;
  uint32_t _fvf = 0;
  uint32_t _fvfStride = 0;  // of _fvf, worked out when it is set: every draw checks it
  gfx8GammaRamp _gamma;
  bool _inScene = false;
  _gfx8Surface* _backBuffer = nullptr;
  _gfx8Surface* _depthSurface = nullptr;
  _gfx8Surface* _target = nullptr;       // current colour target (back buffer or texture level)
  _gfx8Surface* _targetDepth = nullptr;  // current depth surface (may be null)
  uint64_t _textureBytes = 0;
  // Versions bumped when a group of values changes, so implementations upload lazily.
  uint32_t _versionTransform = 1, _versionLights = 1, _versionMaterial = 1;
  uint64_t _nativeCalls = 0;
  // Bumped whenever a state a draw reads changes (render and stage states,
  // textures, viewport, vertex format, target): an implementation that holds
  // draws back knows by it that the states are those of its last draw.
  uint32_t _stateVersion = 1;

  // ---- Held draws ----
  // An implementation may hold draws back and send them later, in an order
  // that leaves every pixel as drawn one by one. It must send them before
  // anything that reads or writes what they cover, which the core cannot see
  // itself: these two calls tell it. Both do nothing in the core.
  // Draws held back go out now (before a target change, say).
  virtual void _doFlush() {}
  // Before the CPU copy of a texture changes, or before it goes: draws held
  // back that sample it go out first.
  virtual void _doTextureChanging(_gfx8BaseTexture*) {}
  // Reads the images of a texture whose CPU copies went back into them.
  virtual void _doReadTextureBack(_gfx8BaseTexture*) {}

 protected:
  // ---- Implementation hooks ----
  virtual gfx8Result _doClear(const gfx8Rect& rect, uint32_t flags, uint32_t colour, float z,
                              uint32_t stencil) = 0;
  virtual gfx8Result _doDraw(uint32_t type, uint32_t first, uint32_t vertexCount, bool indexed) = 0;
  virtual gfx8Result _doPresent() = 0;
  // Reads a rectangle of the back buffer (false) or of the last presented frame
  // (true) as 0xAARRGGBB words, top row first.
  virtual gfx8Result _doReadFrame(bool front, const gfx8Rect& rect, uint32_t* out) = 0;
  virtual gfx8Result _doSetTarget() { return GFX8_OK; }
  virtual void _doReleaseNative(_gfx8Resource*) {}
  virtual void _doGammaChanged() {}
  virtual void _doSwapInterval() {}

  gfx8Result _checkDraw(uint32_t type, uint32_t count, uint32_t* vertices);
  uint64_t _calls[GFX8_CALL_COUNT] = {};
  uint64_t _rsCalls[GFX8_RS_COUNT] = {};
  std::set<_gfx8Resource*> _resources;
  bool _released = false;
  void _releaseAll();
};

// ---- Internal functions ----------------------------------------------------

gfx8Matrix _gfx8Identity();
gfx8Matrix _gfx8Multiply(const gfx8Matrix& a, const gfx8Matrix& b);  // a then b (row vectors)
// Converts one pixel of a non-block format to 0xAARRGGBB (as the device samples it).
uint32_t _gfx8DecodePixel(uint32_t format, const uint8_t* p);
void _gfx8EncodePixel(uint32_t format, uint32_t argb, uint8_t* p);
// A caps record of what the OpenGL implementation does.
gfx8Caps _gfx8GlCaps(uint32_t maxTextureSize, uint32_t maxAnisotropy);
