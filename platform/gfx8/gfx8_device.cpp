// The state-keeping device core that both the OpenGL device and the
// recording fake build on: every state, the resources and the counters,
// arguments checked, and the caps record of what the OpenGL device does.
// Depends only on the standard library; no graphics headers here.

#include "platform/gfx8/gfx8_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- Internal functions ----------------------------------------------------

namespace {

// Works as a plain range test because the usable formats lie strictly between GFX8_FMT_UNKNOWN and
// GFX8_FMT_COUNT; a new format has to be numbered inside that range to be accepted.
bool _validFormat(uint32_t f) { return f > GFX8_FMT_UNKNOWN && f < GFX8_FMT_COUNT; }

// Depth and index formats are valid but cannot back a texture, so both texture creators refuse
// them here. Depth surfaces come from the constructor or CreateDepthStencilSurface instead.
bool _textureFormat(uint32_t f) {
  return _validFormat(f) && f != GFX8_FMT_D16 && f != GFX8_FMT_D24S8 && f != GFX8_FMT_D32 && f != GFX8_FMT_INDEX16;
}

// Whether a texture's largest images fit: the level sizes are kept in 32 bits,
// and a caps record may allow sides whose product would wrap them.
bool _imageFits(uint32_t f, uint32_t w, uint32_t h, uint32_t faces) {
  // Compressed images are counted in 4x4 blocks of 16 bytes whatever the compressed format, with
  // part blocks rounded up: a width of 5 gives (5 + 3) / 4 = 2 blocks, so 32 bytes a row.
  uint64_t pitch = gfx8FormatIsCompressed(f) ? uint64_t(std::max(1u, (w + 3) / 4)) * 16
                                             : uint64_t(w) * gfx8FormatBytesPerPixel(f);
  uint64_t rows = gfx8FormatIsCompressed(f) ? std::max(1u, (h + 3) / 4) : h;
  // The limit is 1 GiB for the largest level of all faces together, which leaves room for the
  // smaller levels below 32 bits. At 4 bytes a pixel, 16384 x 16384 is exactly 2^30 and still
  // passes.
  return pitch * rows * faces <= (1ull << 30);
}

}  // namespace

// ---- Device core -------------------------------------------------------------

_gfx8DeviceCore::_gfx8DeviceCore(const gfx8PresentParams& params, const gfx8Caps& caps)
    : _params(params), _caps(caps) {
  // Stored without calling _doSwapInterval: a derived device's overrides cannot run while this
  // base constructor does.
  _swapInterval = params.swapEffect == GFX8_SWAP_COPY_VSYNC ? 1u : 0u;
  _viewport = {0, 0, params.backBufferWidth, params.backBufferHeight, 0.0f, 1.0f};
  _material = {{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
  // States not named below start at 0, so the list holds those whose start value matters or
  // depends on the parameters.
  std::fill(std::begin(_rs), std::end(_rs), 0u);
  // Depth testing starts on only if the device also makes a depth surface to test against.
  _rs[GFX8_RS_ZENABLE] = params.enableAutoDepthStencil ? GFX8_ZB_TRUE : GFX8_ZB_FALSE;
  _rs[GFX8_RS_FILLMODE] = GFX8_FILL_SOLID;
  _rs[GFX8_RS_SHADEMODE] = GFX8_SHADE_GOURAUD;
  _rs[GFX8_RS_ZWRITEENABLE] = 1;
  _rs[GFX8_RS_SRCBLEND] = GFX8_BLEND_ONE;
  _rs[GFX8_RS_DESTBLEND] = GFX8_BLEND_ZERO;
  _rs[GFX8_RS_CULLMODE] = GFX8_CULL_CCW;
  _rs[GFX8_RS_ZFUNC] = GFX8_CMP_LESSEQUAL;
  _rs[GFX8_RS_ALPHAFUNC] = GFX8_CMP_ALWAYS;
  // Float-valued states share the integer table as raw bits: 1.0f is kept as 0x3F800000, not as 1.
  _rs[GFX8_RS_FOGEND] = gfx8FloatBits(1.0f);
  _rs[GFX8_RS_FOGDENSITY] = gfx8FloatBits(1.0f);
  _rs[GFX8_RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  _rs[GFX8_RS_LIGHTING] = 1;
  _rs[GFX8_RS_COLORVERTEX] = 1;
  _rs[GFX8_RS_LOCALVIEWER] = 1;
  _rs[GFX8_RS_DIFFUSEMATERIALSOURCE] = GFX8_MCS_COLOR1;
  _rs[GFX8_RS_AMBIENTMATERIALSOURCE] = GFX8_MCS_MATERIAL;
  _rs[GFX8_RS_MULTISAMPLEANTIALIAS] = 1;
  for (uint32_t s = 0; s < GFX8_MAX_STAGES; ++s) {
    uint32_t* t = _tss[s];
    std::fill(t, t + GFX8_TSS_COUNT, 0u);
    // Stage 0 starts out modulating its texture with the current colour; the later stages start
    // disabled until the caller sets them up.
    t[GFX8_TSS_COLOROP] = s == 0 ? GFX8_TOP_MODULATE : GFX8_TOP_DISABLE;
    t[GFX8_TSS_ALPHAOP] = s == 0 ? GFX8_TOP_SELECTARG1 : GFX8_TOP_DISABLE;
    t[GFX8_TSS_COLORARG1] = t[GFX8_TSS_ALPHAARG1] = GFX8_TA_TEXTURE;
    t[GFX8_TSS_COLORARG2] = t[GFX8_TSS_ALPHAARG2] = GFX8_TA_CURRENT;
    // Each stage reads the texture coordinate set of its own number by default.
    t[GFX8_TSS_TEXCOORDINDEX] = s;
    t[GFX8_TSS_ADDRESSU] = t[GFX8_TSS_ADDRESSV] = GFX8_TADDRESS_WRAP;
    t[GFX8_TSS_MAGFILTER] = t[GFX8_TSS_MINFILTER] = GFX8_TEXF_POINT;
    t[GFX8_TSS_MIPFILTER] = GFX8_TEXF_NONE;
    t[GFX8_TSS_MAXANISOTROPY] = 1;
    _textures[s] = nullptr;
  }
  for (auto& m : _transform) m = _gfx8Identity();
  for (uint32_t i = 0; i < GFX8_MAX_LIGHTS; ++i) {
    // Every slot holds a complete directional light from the start, so LightEnable can switch on a
    // slot that SetLight never filled.
    _lights[i] = gfx8Light{GFX8_LIGHT_DIRECTIONAL,
                           {1, 1, 1, 0},
                           {0, 0, 0, 0},
                           {0, 0, 0, 0},
                           {0, 0, 0},
                           {0, 0, 1},
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0};
    _lightOn[i] = false;
  }
  // The identity ramp repeats the byte in both halves, so 8 bits spread over the full 16-bit
  // range: 0 gives 0, 128 gives 0x8080 and 255 gives 0xFFFF. A shift alone would stop at 0xFF00.
  for (int i = 0; i < 256; ++i) _gamma.red[i] = _gamma.green[i] = _gamma.blue[i] = uint16_t(i << 8 | i);
  _backBuffer = new _gfx8Surface(this, GFX8_SURF_BACKBUFFER);
  _backBuffer->_format = params.backBufferFormat;
  _backBuffer->_width = params.backBufferWidth;
  _backBuffer->_height = params.backBufferHeight;
  _target = _backBuffer;
  // _backBuffer and _target each own a reference although they point at the same surface.
  // SetRenderTarget can then release the target without destroying the back buffer.
  _target->AddRef();
  if (params.enableAutoDepthStencil) {
    _depthSurface = new _gfx8Surface(this, GFX8_SURF_DEPTH);
    _depthSurface->_format = params.autoDepthStencilFormat;
    _depthSurface->_width = params.backBufferWidth;
    _depthSurface->_height = params.backBufferHeight;
    _targetDepth = _depthSurface;
    // The depth surface is held twice for the same reason: once as the device's own, once as the
    // bound one.
    _targetDepth->AddRef();
  }
}

// Covers a device that is deleted without Release; after Release the _released flag makes this do
// nothing.
_gfx8DeviceCore::~_gfx8DeviceCore() { _releaseAll(); }

// Takes the device apart in two steps: the bindings and own surfaces give up their references
// first, then whatever is still registered loses its native objects and its owner.
void _gfx8DeviceCore::_releaseAll() {
  if (_released) return;
  // Set before anything is dropped, so that a second entry returns at once.
  _released = true;
  // Drop our own references, then cut every resource the caller still holds
  // loose from the device so that its later Release touches nothing here.
  for (auto& t : _textures)
    if (t) {
      t->Release();
      t = nullptr;
    }
  if (_stream.vb) {
    _stream.vb->Release();
    _stream.vb = nullptr;
  }
  if (_indices) {
    _indices->Release();
    _indices = nullptr;
  }
  // The pointers may name the same surface, and each gives back the one reference it owns.
  // Skipping a repeated pointer would leak a reference.
  for (_gfx8Surface** s : {&_target, &_targetDepth, &_backBuffer, &_depthSurface})
    if (*s) {
      (*s)->Release();
      *s = nullptr;
    }
  std::set<_gfx8Resource*> left;
  // The loop walks a local copy, so a _forget that arrives meanwhile finds an empty set: it
  // neither disturbs the iteration nor frees a native object twice.
  left.swap(_resources);
  for (_gfx8Resource* r : left) {
    // The native part goes while the device still exists; the resource object itself stays alive
    // for as long as its holder keeps a reference.
    _doReleaseNative(r);
    r->_owner = nullptr;
  }
}

void _gfx8DeviceCore::_forget(_gfx8Resource* r) {
  // The erase doubles as the guard: a resource that is not registered, or no longer is, returns
  // here, so its native object is freed at most once.
  if (_resources.erase(r) == 0) return;
  _doReleaseNative(r);
}

// Takes back what CreateTexture or CreateCubeTexture added to _textureBytes. It must use the same
// pool test and the same sum over the images, or the total would drift.
void _gfx8DeviceCore::_textureGone(_gfx8BaseTexture* t) {
  if (t->_pool == GFX8_POOL_SYSTEMMEM) return;
  uint64_t bytes = 0;
  for (auto& img : t->_images) bytes += img.bytes;
  // Subtracting at most what is there stops the unsigned total from wrapping to a huge value.
  _textureBytes -= std::min(_textureBytes, bytes);
}

// The device keeps no reference count here: the first call destroys it and the result is 0. The
// pointer must not be used afterwards.
uint32_t _gfx8DeviceCore::Release() {
  // Done before the delete, while the derived part still exists; from the base destructor a
  // derived device's overrides of the _do hooks would no longer be reached.
  _releaseAll();
  delete this;
  return 0;
}

gfx8Result _gfx8DeviceCore::GetDeviceCaps(gfx8Caps* caps) {
  if (!caps) return GFX8_ERR_INVALIDCALL;
  *caps = _caps;
  return GFX8_OK;
}

uint32_t _gfx8DeviceCore::GetAvailableTextureMem() {
  const uint64_t pool = 512ull << 20;  // what we claim to have
  // Bottoms out at 0 instead of wrapping: 100 MiB of textures leave 412 MiB, and 600 MiB leave 0.
  // The figure is a report for the caller; the texture creators here do not test against it.
  return uint32_t(pool - std::min(pool, _textureBytes));
}

uint64_t _gfx8DeviceCore::CallCount(uint32_t call) const { return call < GFX8_CALL_COUNT ? _calls[call] : 0; }

// Counts calls with a valid state, including those that set the value it already had, so redundant
// sets can be measured.
uint64_t _gfx8DeviceCore::RenderStateSetCount(uint32_t state) const {
  return state < GFX8_RS_COUNT ? _rsCalls[state] : 0;
}

// Touches the statistics alone; the version counters must keep running, as they mark changes of
// state.
void _gfx8DeviceCore::ResetCounters() {
  std::fill(std::begin(_calls), std::end(_calls), 0u);
  std::fill(std::begin(_rsCalls), std::end(_rsCalls), 0u);
  _nativeCalls = 0;
}

gfx8Result _gfx8DeviceCore::SetViewport(const gfx8Viewport* vp) {
  // Counted before the checks, here and in the other counted calls, so refused calls show up in
  // CallCount too.
  ++_calls[GFX8_CALL_SETVIEWPORT];
  if (!vp || vp->width == 0 || vp->height == 0 || !_target) return GFX8_ERR_INVALIDCALL;
  // Added in 64 bits, because an x of 0xFFFFFFFF with a width of 2 would wrap to 1 and seem to
  // fit.
  if (uint64_t(vp->x) + vp->width > _target->_width || uint64_t(vp->y) + vp->height > _target->_height)
    return GFX8_ERR_INVALIDCALL;
  // Phrased as the negation of what is allowed so that a NaN depth, which fails every comparison,
  // is refused as well.
  if (!(vp->minZ >= 0.0f && vp->maxZ <= 1.0f && vp->minZ <= vp->maxZ)) return GFX8_ERR_INVALIDCALL;
  // Setting the same viewport again leaves the version alone. The comparison is by bytes, so 0.0
  // and -0.0 count as different, which costs no more than an extra bump.
  if (std::memcmp(&_viewport, vp, sizeof *vp) != 0) ++_stateVersion;
  _viewport = *vp;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetViewport(gfx8Viewport* vp) {
  if (!vp) return GFX8_ERR_INVALIDCALL;
  *vp = _viewport;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::Clear(uint32_t count, const gfx8Rect* rects, uint32_t flags, uint32_t colour, float z,
                                  uint32_t stencil) {
  ++_calls[GFX8_CALL_CLEAR];
  if ((count > 0 && !rects) || (flags & ~(GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER | GFX8_CLEAR_STENCIL)))
    return GFX8_ERR_INVALIDCALL;
  // Depth and stencil can be cleared only with a depth surface bound, and stencil only if its
  // format is the one that carries stencil bits.
  if ((flags & (GFX8_CLEAR_ZBUFFER | GFX8_CLEAR_STENCIL)) && !_targetDepth) return GFX8_ERR_INVALIDCALL;
  if ((flags & GFX8_CLEAR_STENCIL) && _targetDepth->_format != GFX8_FMT_D24S8) return GFX8_ERR_INVALIDCALL;
  // Clears stay inside the viewport, as the renderer expects.
  gfx8Rect vp{int32_t(_viewport.x), int32_t(_viewport.y), int32_t(_viewport.x + _viewport.width),
              int32_t(_viewport.y + _viewport.height)};
  // Intersects a rectangle with the viewport. One lying outside comes back inverted: with a
  // viewport from 100 to 300, a rectangle from 0 to 50 becomes left 100, right 50, and the loop
  // below skips it.
  auto clip = [&](gfx8Rect r) {
    r.left = std::max(r.left, vp.left);
    r.top = std::max(r.top, vp.top);
    r.right = std::min(r.right, vp.right);
    r.bottom = std::min(r.bottom, vp.bottom);
    return r;
  };
  // No rectangles means the whole viewport, which may be less than the whole target.
  if (count == 0) return _doClear(vp, flags, colour, z, stencil);
  for (uint32_t i = 0; i < count; ++i) {
    gfx8Rect r = clip(rects[i]);
    if (r.left >= r.right || r.top >= r.bottom) continue;
    gfx8Result res = _doClear(r, flags, colour, z, stencil);
    // Stops at the first failure; rectangles before it stay cleared.
    if (res != GFX8_OK) return res;
  }
  return GFX8_OK;
}

// BeginScene and EndScene must alternate. A second BeginScene is refused and leaves the open scene
// as it was.
gfx8Result _gfx8DeviceCore::BeginScene() {
  ++_calls[GFX8_CALL_BEGINSCENE];
  if (_inScene) return GFX8_ERR_INVALIDCALL;
  _inScene = true;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::EndScene() {
  ++_calls[GFX8_CALL_ENDSCENE];
  if (!_inScene) return GFX8_ERR_INVALIDCALL;
  _inScene = false;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::Present() {
  ++_calls[GFX8_CALL_PRESENT];
  // A frame cannot be shown while its scene is still open, so EndScene has to come first.
  if (_inScene) return GFX8_ERR_INVALIDCALL;
  return _doPresent();
}

gfx8Result _gfx8DeviceCore::SetSwapInterval(uint32_t interval) {
  if (interval > 1) return GFX8_ERR_INVALIDCALL;
  // The hook runs only on a real change, and after the new value is stored so that it can read it.
  if (interval != _swapInterval) {
    _swapInterval = interval;
    _doSwapInterval();
  }
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetBackBuffer(uint32_t index, gfx8Surface** out) {
  // A back buffer count of 0 is taken as 1. Any index that passes yields the same single surface,
  // with a reference the caller must release.
  if (!out || index >= std::max(1u, _params.backBufferCount) || !_backBuffer) return GFX8_ERR_INVALIDCALL;
  _backBuffer->AddRef();
  *out = _backBuffer;
  return GFX8_OK;
}

// Reads the shown frame into the top left of a texture level. The destination must be A8R8G8B8 and
// at least as large as the back buffer; pixels outside the frame keep their values.
gfx8Result _gfx8DeviceCore::GetFrontBuffer(gfx8Surface* destSurface) {
  _gfx8Surface* dest = _gfx8Of(destSurface);
  if (!dest || !dest->_texture || dest->_format != GFX8_FMT_A8R8G8B8) return GFX8_ERR_INVALIDCALL;
  uint32_t w = _params.backBufferWidth, h = _params.backBufferHeight;
  if (dest->_width < w || dest->_height < h) return GFX8_ERR_INVALIDCALL;
  // Tells the derived device before any texel changes, while work that depends on the old contents
  // can still be finished.
  _doTextureChanging(dest->_texture);
  // Makes the texture's memory copy available before its bits are written; UpdateTexture shows
  // that a texture can be without one.
  dest->_texture->_needCopy();
  _gfx8BaseTexture::_Image* img = dest->_texture->_image(dest->_face, dest->_level);
  std::vector<uint32_t> px(size_t(w) * h);
  // Read into a separate buffer first, so a failed read leaves the texels as they were. True asks
  // for the front buffer; CopyRects passes false for the back buffer.
  gfx8Result r = _doReadFrame(true, gfx8Rect{0, 0, int32_t(w), int32_t(h)}, px.data());
  if (r != GFX8_OK) return r;
  // Rows in the texture can be further apart than rows of the frame: a 640-wide frame in a
  // 1024-wide texture copies 2560 bytes a row, at steps of 4096.
  uint32_t pitch = gfx8FormatPitch(dest->_format, dest->_width);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(img->bits.data() + size_t(y) * pitch, px.data() + size_t(y) * w, size_t(w) * 4);
  // There is one flag per image, ordered by face and then level: face 2, level 1 of a texture with
  // 4 levels is entry 2 * 4 + 1 = 9. _anyDirty must be set along with it as the summary.
  dest->_texture->_dirty[dest->_face * dest->_texture->_levels + dest->_level] = 1;
  dest->_texture->_anyDirty = true;
  return GFX8_OK;
}

// Copies without scaling from the back buffer or a texture level into a texture level. A null
// points array puts each rectangle at the position it has in the source.
gfx8Result _gfx8DeviceCore::CopyRects(gfx8Surface* srcSurface, const gfx8Rect* rects, uint32_t count,
                                      gfx8Surface* destSurface, const gfx8Point* points) {
  _gfx8Surface* src = _gfx8Of(srcSurface);
  _gfx8Surface* dest = _gfx8Of(destSurface);
  if (!src || !dest || !dest->_texture || (count > 0 && !rects)) return GFX8_ERR_INVALIDCALL;
  bool fromFrame = src->_kind == GFX8_SURF_BACKBUFFER;
  if (!fromFrame && !src->_texture) return GFX8_ERR_INVALIDCALL;
  uint32_t sf = src->_format, df = dest->_format;
  // Frame pixels are read back as 32-bit colour and encoded again, so they may go to either 32-bit
  // format whatever the frame's own. Between textures the bytes are moved unchanged, so the
  // formats must match.
  bool sameKind = sf == df || (fromFrame && (df == GFX8_FMT_X8R8G8B8 || df == GFX8_FMT_A8R8G8B8));
  // Compressed images have no address for a single pixel, which the copy below relies on.
  if (!sameKind || gfx8FormatIsCompressed(df)) return GFX8_ERR_INVALIDCALL;
  gfx8Rect whole{0, 0, int32_t(src->_width), int32_t(src->_height)};
  // A count of 0 still makes one pass, using the whole source as its rectangle.
  uint32_t n = count ? count : 1;
  _doTextureChanging(dest->_texture);
  dest->_texture->_needCopy();
  if (!fromFrame) src->_texture->_needCopy();
  _gfx8BaseTexture::_Image* dimg = dest->_texture->_image(dest->_face, dest->_level);
  uint32_t bpp = gfx8FormatBytesPerPixel(df);
  uint32_t dpitch = gfx8FormatPitch(df, dest->_width);
  for (uint32_t i = 0; i < n; ++i) {
    gfx8Rect r = count ? rects[i] : whole;
    gfx8Point p = points ? points[i] : gfx8Point{r.left, r.top};
    // The signs are tested before the casts, since a negative edge turned unsigned would become a
    // huge number. The destination ends are added in 64 bits so they cannot wrap.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > src->_width ||
        uint32_t(r.bottom) > src->_height || p.x < 0 || p.y < 0 ||
        uint64_t(p.x) + uint32_t(r.right - r.left) > dest->_width ||
        uint64_t(p.y) + uint32_t(r.bottom - r.top) > dest->_height)
      return GFX8_ERR_INVALIDCALL;
    uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
    if (fromFrame) {
      std::vector<uint32_t> px(size_t(w) * h);
      // The buffer is packed to the rectangle's width, so its row y begins at y * w, unlike the
      // destination rows, which follow the texture's pitch.
      gfx8Result res = _doReadFrame(false, r, px.data());
      if (res != GFX8_OK) return res;
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          _gfx8EncodePixel(df, px[size_t(y) * w + x],
                           dimg->bits.data() + size_t(p.y + y) * dpitch + size_t(p.x + x) * bpp);
    } else {
      _gfx8BaseTexture::_Image* simg = src->_texture->_image(src->_face, src->_level);
      // The source has its own pitch, as the two levels can differ in width even though the
      // formats match.
      uint32_t spitch = gfx8FormatPitch(sf, src->_width);
      for (uint32_t y = 0; y < h; ++y)
        std::memmove(dimg->bits.data() + size_t(p.y + y) * dpitch + size_t(p.x) * bpp,
                     simg->bits.data() + size_t(r.top + y) * spitch + size_t(r.left) * bpp, size_t(w) * bpp);
    }
  }
  dest->_texture->_dirty[dest->_face * dest->_texture->_levels + dest->_level] = 1;
  dest->_texture->_anyDirty = true;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetRenderTarget(gfx8Surface** out) {
  if (!out || !_target) return GFX8_ERR_INVALIDCALL;
  _target->AddRef();
  *out = _target;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetDepthStencilSurface(gfx8Surface** out) {
  if (!out) return GFX8_ERR_INVALIDCALL;
  // Having no depth surface bound is a normal condition with its own error code, distinct from a
  // bad argument.
  if (!_targetDepth) return GFX8_ERR_NOTAVAILABLE;
  _targetDepth->AddRef();
  *out = _targetDepth;
  return GFX8_OK;
}

// The two arguments treat null differently: a null target keeps the current one, while a null
// depth surface unbinds depth.
gfx8Result _gfx8DeviceCore::SetRenderTarget(gfx8Surface* targetSurface, gfx8Surface* depthSurface) {
  _gfx8Surface* target = _gfx8Of(targetSurface);
  _gfx8Surface* depth = _gfx8Of(depthSurface);
  // A target is either the back buffer or a level of a texture created with the render target
  // usage.
  if (target && target->_kind != GFX8_SURF_BACKBUFFER &&
      !(target->_texture && (target->_texture->_usage & GFX8_USAGE_RENDERTARGET)))
    return GFX8_ERR_INVALIDCALL;
  if (depth && depth->_kind != GFX8_SURF_DEPTH) return GFX8_ERR_INVALIDCALL;
  _gfx8Surface* t = target ? target : _target;
  // The depth surface may be larger than the target but not smaller in either direction. It is
  // measured against the target that will be in force, which may be the current one.
  if (depth && (depth->_width < t->_width || depth->_height < t->_height)) return GFX8_ERR_INVALIDCALL;
  _doFlush();  // held draws go to the target they were made for
  ++_stateVersion;
  // The new references are taken before the old ones are dropped: t may be the current target, and
  // releasing it first could destroy it.
  t->AddRef();
  if (depth) depth->AddRef();
  _target->Release();
  if (_targetDepth) _targetDepth->Release();
  _target = t;
  _targetDepth = depth;
  // A new target resets the viewport to its full size, so a caller who wants a smaller one must
  // set it after this call. Without the reset the old viewport could reach outside a smaller
  // target.
  _viewport = {0, 0, t->_width, t->_height, 0.0f, 1.0f};
  return _doSetTarget();
}

gfx8Result _gfx8DeviceCore::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format,
                                                      gfx8Surface** out) {
  ++_calls[GFX8_CALL_CREATE];
  if (!out || width == 0 || height == 0 || width > _caps.maxTextureWidth || height > _caps.maxTextureHeight)
    return GFX8_ERR_INVALIDCALL;
  // Mirrors _textureFormat: just the three depth formats are accepted here. These surfaces are not
  // added to _textureBytes.
  if (format != GFX8_FMT_D16 && format != GFX8_FMT_D24S8 && format != GFX8_FMT_D32) return GFX8_ERR_INVALIDCALL;
  _gfx8Surface* s = new _gfx8Surface(this, GFX8_SURF_DEPTH);
  s->_format = format;
  s->_width = width;
  s->_height = height;
  *out = s;
  return GFX8_OK;
}

// The first argument is ignored. The ramp is stored before the hook runs, which can then read it
// from the device.
gfx8Result _gfx8DeviceCore::SetGammaRamp(uint32_t, const gfx8GammaRamp* ramp) {
  ++_calls[GFX8_CALL_SETGAMMARAMP];
  if (!ramp) return GFX8_ERR_INVALIDCALL;
  _gamma = *ramp;
  _doGammaChanged();
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetGammaRamp(gfx8GammaRamp* ramp) {
  if (!ramp) return GFX8_ERR_INVALIDCALL;
  *ramp = _gamma;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::SetRenderState(uint32_t state, uint32_t value) {
  ++_calls[GFX8_CALL_SETRENDERSTATE];
  if (state >= GFX8_RS_COUNT) return GFX8_ERR_INVALIDCALL;
  ++_rsCalls[state];
  // The version moves only if the value differs, so repeated sets cost no new state. The value
  // itself is not checked; any 32 bits are stored.
  if (_rs[state] != value) ++_stateVersion;
  _rs[state] = value;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetRenderState(uint32_t state, uint32_t* value) {
  if (state >= GFX8_RS_COUNT || !value) return GFX8_ERR_INVALIDCALL;
  *value = _rs[state];
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
  ++_calls[GFX8_CALL_SETTEXTURESTAGESTATE];
  if (stage >= GFX8_MAX_STAGES || state >= GFX8_TSS_COUNT) return GFX8_ERR_INVALIDCALL;
  // Same rule as for render states: a repeated value leaves the version alone.
  if (_tss[stage][state] != value) ++_stateVersion;
  _tss[stage][state] = value;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetTextureStageState(uint32_t stage, uint32_t state, uint32_t* value) {
  if (stage >= GFX8_MAX_STAGES || state >= GFX8_TSS_COUNT || !value) return GFX8_ERR_INVALIDCALL;
  *value = _tss[stage][state];
  return GFX8_OK;
}

// The texture kinds must stay last in the numbering, since the test below takes everything from
// GFX8_TS_TEXTURE0 up as one. Changes to the other matrices show in _versionTransform and not in
// _stateVersion.
gfx8Result _gfx8DeviceCore::SetTransform(uint32_t kind, const gfx8Matrix* m) {
  ++_calls[GFX8_CALL_SETTRANSFORM];
  if (kind >= GFX8_TS_COUNT || !m) return GFX8_ERR_INVALIDCALL;
  // Texture transforms apply to screen vertices too.
  if (kind >= GFX8_TS_TEXTURE0 && std::memcmp(&_transform[kind], m, sizeof *m) != 0) ++_stateVersion;
  _transform[kind] = *m;
  // Moves on every accepted call, even for an identical matrix.
  ++_versionTransform;
  if (kind == GFX8_TS_VIEW) ++_versionLights;  // lights live in camera space
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetTransform(uint32_t kind, gfx8Matrix* m) {
  if (kind >= GFX8_TS_COUNT || !m) return GFX8_ERR_INVALIDCALL;
  *m = _transform[kind];
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::SetMaterial(const gfx8Material* m) {
  ++_calls[GFX8_CALL_SETMATERIAL];
  if (!m) return GFX8_ERR_INVALIDCALL;
  _material = *m;
  // Material, light and transform changes have their own version counters, so a change to one need
  // not make the results of the others stale.
  ++_versionMaterial;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetMaterial(gfx8Material* m) {
  if (!m) return GFX8_ERR_INVALIDCALL;
  *m = _material;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::SetLight(uint32_t index, const gfx8Light* light) {
  ++_calls[GFX8_CALL_SETLIGHT];
  if (index >= GFX8_MAX_LIGHTS || !light || light->type > GFX8_LIGHT_DIRECTIONAL) return GFX8_ERR_INVALIDCALL;
  // The negated test also refuses a NaN range. A directional light's range is not looked at.
  if (light->type != GFX8_LIGHT_DIRECTIONAL && !(light->range >= 0.0f)) return GFX8_ERR_INVALIDCALL;
  // A light that shines along a direction needs one: a zero (or not finite)
  // vector would turn every lit colour into NaN.
  if (light->type != GFX8_LIGHT_POINT) {
    const gfx8Vector& d = light->direction;
    // The squared length is what has to be usable: components of 1e20 are finite, but their
    // squares overflow to infinity and the light is refused. Components of 1e-30 square to 0 and
    // are refused too.
    float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (!(len2 > 0.0f) || !std::isfinite(len2)) return GFX8_ERR_INVALIDCALL;
  }
  _lights[index] = *light;
  ++_versionLights;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetLight(uint32_t index, gfx8Light* light) {
  if (index >= GFX8_MAX_LIGHTS || !light) return GFX8_ERR_INVALIDCALL;
  *light = _lights[index];
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::LightEnable(uint32_t index, int32_t on) {
  ++_calls[GFX8_CALL_LIGHTENABLE];
  if (index >= GFX8_MAX_LIGHTS) return GFX8_ERR_INVALIDCALL;
  if (on) {
    // Never more lights on than the caps promise.
    uint32_t count = 0;
    // The light itself is left out of the count, so enabling one that is already on succeeds at
    // the limit: with 8 allowed and 8 on, it sees 7 others. Switching off skips the check.
    for (uint32_t i = 0; i < GFX8_MAX_LIGHTS; ++i) count += (_lightOn[i] && i != index) ? 1 : 0;
    if (count >= _caps.maxActiveLights) return GFX8_ERR_INVALIDCALL;
  }
  _lightOn[index] = on != 0;
  ++_versionLights;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::GetLightEnable(uint32_t index, int32_t* on) {
  if (index >= GFX8_MAX_LIGHTS || !on) return GFX8_ERR_INVALIDCALL;
  *on = _lightOn[index] ? 1 : 0;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                          uint32_t format, uint32_t pool, gfx8Texture** out) {
  ++_calls[GFX8_CALL_CREATE];
  if (!out || width == 0 || height == 0 || !_textureFormat(format) || pool > GFX8_POOL_SYSTEMMEM)
    return GFX8_ERR_INVALIDCALL;
  if (width > _caps.maxTextureWidth || height > _caps.maxTextureHeight) return GFX8_ERR_INVALIDCALL;
  // A texture that is drawn into must live in the default pool.
  if ((usage & GFX8_USAGE_RENDERTARGET) && pool != GFX8_POOL_DEFAULT) return GFX8_ERR_INVALIDCALL;
  // A valid request that is too large gets the memory error, so the caller can tell it from a bad
  // argument. The sides were checked against the caps first.
  if (!_imageFits(format, width, height, 1)) return GFX8_ERR_OUTOFVIDEOMEMORY;
  auto* t = new _gfx8Texture(this, width, height, levels, usage, format, pool);
  // The bytes are summed from the images the texture really built, since the level count asked for
  // is just an input to it. _textureGone takes the same sum off again.
  if (pool != GFX8_POOL_SYSTEMMEM)
    for (auto& img : t->_images) _textureBytes += img.bytes;
  *out = t;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                              uint32_t pool, gfx8CubeTexture** out) {
  ++_calls[GFX8_CALL_CREATE];
  if (!out || edge == 0 || edge > _caps.maxTextureWidth || !_textureFormat(format) || pool > GFX8_POOL_SYSTEMMEM ||
      (usage & GFX8_USAGE_RENDERTARGET))
    return GFX8_ERR_INVALIDCALL;
  // Cube maps depend on the caps record, so a device without them reports the feature as
  // unavailable.
  if (!(_caps.textureCaps & GFX8_TEXCAPS_CUBEMAP)) return GFX8_ERR_NOTAVAILABLE;
  // All six faces count together: at 4 bytes a pixel, an edge of 4096 needs 384 MiB and passes,
  // while 8192 needs 1.5 GiB and is refused.
  if (!_imageFits(format, edge, edge, 6)) return GFX8_ERR_OUTOFVIDEOMEMORY;
  auto* t = new _gfx8CubeTexture(this, edge, levels, usage, format, pool);
  if (pool != GFX8_POOL_SYSTEMMEM)
    for (auto& img : t->_images) _textureBytes += img.bytes;
  *out = t;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::UpdateTexture(gfx8BaseTexture* srcTexture, gfx8BaseTexture* destTexture) {
  _gfx8BaseTexture* src = _gfx8Of(srcTexture);
  _gfx8BaseTexture* dest = _gfx8Of(destTexture);
  // System memory or managed into a device or managed texture: the driver
  // fills a managed texture and copies it into another one (its lock and
  // bump uploads).
  if (!src || !dest || src == dest || src->_type != dest->_type || src->_format != dest->_format ||
      (src->_pool != GFX8_POOL_SYSTEMMEM && src->_pool != GFX8_POOL_MANAGED) || dest->_pool == GFX8_POOL_SYSTEMMEM)
    return GFX8_ERR_INVALIDCALL;
  // Levels are matched by size: the source may carry more (larger) levels.
  uint32_t skip = 0;
  while (skip < src->_levels && src->_images[skip].width != dest->_images[0].width) ++skip;
  // A 256 x 256 source with 9 levels and a 64 x 64 destination with 7 gives skip = 2: level 2 of
  // the source fills level 0, and 9 - 2 = 7 levels are enough.
  if (skip == src->_levels || src->_images[skip].height != dest->_images[0].height ||
      src->_levels - skip < dest->_levels)
    return GFX8_ERR_INVALIDCALL;
  _doTextureChanging(dest);
  // The source bits are about to be read, so its memory copy must be there.
  src->_needCopy();
  // Every image of the destination is written whole: its copy comes back as it.
  if (dest->_copyGone) {
    dest->_copyGone = false;
    dest->_keepCopy = true;
  }
  for (uint32_t f = 0; f < dest->_faces; ++f)
    for (uint32_t l = 0; l < dest->_levels; ++l) {
      // The level is shifted by skip in the source only; both textures have the same type, so the
      // faces pair up directly.
      dest->_setCopy(dest->_image(f, l), src->_image(f, l + skip)->bits);
      dest->_dirty[f * dest->_levels + l] = 1;
    }
  dest->_anyDirty = true;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::SetTexture(uint32_t stage, gfx8BaseTexture* texture) {
  ++_calls[GFX8_CALL_SETTEXTURE];
  if (stage >= GFX8_MAX_STAGES) return GFX8_ERR_INVALIDCALL;
  // System memory textures serve as a source for UpdateTexture and cannot be bound for drawing.
  if (texture && _gfx8Of(texture)->_pool == GFX8_POOL_SYSTEMMEM) return GFX8_ERR_INVALIDCALL;
  // Taken before the old texture is released, as both may be the same object and the stage may
  // hold its last reference.
  if (texture) texture->AddRef();
  if (_textures[stage]) _textures[stage]->Release();
  // Compares pointers alone, so binding the same texture again does not move the version.
  if (_textures[stage] != texture) ++_stateVersion;
  _textures[stage] = texture;
  return GFX8_OK;
}

// An empty stage succeeds with a null result. Otherwise the caller receives a reference of its own
// to release.
gfx8Result _gfx8DeviceCore::GetTexture(uint32_t stage, gfx8BaseTexture** out) {
  if (stage >= GFX8_MAX_STAGES || !out) return GFX8_ERR_INVALIDCALL;
  *out = _textures[stage];
  if (*out) (*out)->AddRef();
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::CreateVertexBuffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool,
                                               gfx8VertexBuffer** out) {
  ++_calls[GFX8_CALL_CREATE];
  if (!out || size == 0 || pool > GFX8_POOL_SYSTEMMEM || size > (256u << 20)) return GFX8_ERR_INVALIDCALL;
  // A format of 0 declares no vertex layout and is allowed; any other value must describe one with
  // a known stride.
  if (fvf != 0 && gfx8FvfStride(fvf) == 0) return GFX8_ERR_INVALIDCALL;
  *out = new _gfx8VertexBuffer(this, size, usage, fvf, pool);
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::CreateIndexBuffer(uint32_t size, uint32_t usage, uint32_t format, uint32_t pool,
                                              gfx8IndexBuffer** out) {
  ++_calls[GFX8_CALL_CREATE];
  // Indices are 16-bit throughout: DrawIndexedPrimitive reads them as byte pairs and relies on
  // this check.
  if (!out || size == 0 || pool > GFX8_POOL_SYSTEMMEM || size > (256u << 20) || format != GFX8_FMT_INDEX16)
    return GFX8_ERR_INVALIDCALL;
  *out = new _gfx8IndexBuffer(this, size, usage, format, pool);
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::SetStreamSource(uint32_t stream, gfx8VertexBuffer* vb, uint32_t stride) {
  ++_calls[GFX8_CALL_SETSTREAMSOURCE];
  // There is a single stream. A null buffer unbinds it with any stride, but a bound buffer needs a
  // nonzero one, because DrawIndexedPrimitive divides by it.
  if (stream != 0 || (vb && stride == 0)) return GFX8_ERR_INVALIDCALL;
  if (vb) vb->AddRef();
  if (_stream.vb) _stream.vb->Release();
  _stream.vb = _gfx8Of(vb);
  _stream.stride = stride;
  return GFX8_OK;
}

// The base vertex is kept with the buffer and added to each index when a draw is checked, so it
// takes effect without the index data being changed.
gfx8Result _gfx8DeviceCore::SetIndices(gfx8IndexBuffer* ib, uint32_t baseVertex) {
  ++_calls[GFX8_CALL_SETINDICES];
  if (ib) ib->AddRef();
  if (_indices) _indices->Release();
  _indices = _gfx8Of(ib);
  _baseVertex = baseVertex;
  return GFX8_OK;
}

// The argument is a vertex format, and one without a known stride is refused. The stride is cached
// so draws need not work it out again.
gfx8Result _gfx8DeviceCore::SetVertexShader(uint32_t fvf) {
  ++_calls[GFX8_CALL_SETVERTEXSHADER];
  const uint32_t stride = gfx8FvfStride(fvf);
  if (stride == 0) return GFX8_ERR_INVALIDCALL;
  if (_fvf != fvf) ++_stateVersion;
  _fvf = fvf;
  _fvfStride = stride;
  return GFX8_OK;
}

// Checks what both draw calls share and returns the number of vertices or indices the primitives
// need. A result of 0 refuses the draw, which also keeps the "vertices - 1" in DrawPrimitive from
// wrapping.
gfx8Result _gfx8DeviceCore::_checkDraw(uint32_t type, uint32_t count, uint32_t* vertices) {
  *vertices = gfx8PrimitiveVertices(type, count);
  if (*vertices == 0 || count > _caps.maxPrimitiveCount) return GFX8_ERR_INVALIDCALL;
  if (!_stream.vb || _fvf == 0) return GFX8_ERR_INVALIDCALL;
  // The stream may step further than the format needs, leaving unused bytes between vertices, but
  // a shorter step is refused.
  if (_stream.stride < _fvfStride) return GFX8_ERR_INVALIDCALL;
  if (_stream.vb->_locked) return GFX8_ERR_INVALIDCALL;
  return GFX8_OK;
}

gfx8Result _gfx8DeviceCore::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t count) {
  ++_calls[GFX8_CALL_DRAWPRIMITIVE];
  uint32_t vertices = 0;
  gfx8Result r = _checkDraw(type, count, &vertices);
  if (r != GFX8_OK) return r;
  uint64_t stride = _stream.stride;
  // The last vertex needs its format's bytes, not a full stride. With stride 32, format size 24,
  // start 10 and 3 vertices, the end is 12 * 32 + 24 = 408, so a 408-byte buffer is just enough.
  uint64_t end = (uint64_t(startVertex) + vertices - 1) * stride + _fvfStride;
  if (end > _stream.vb->_bits.size()) return GFX8_ERR_INVALIDCALL;
  return _doDraw(type, startVertex, vertices, false);
}

// Checks the index range, then the vertices it refers to. The checks use the buffer's real
// indices; minIndex and numVertices play no part.
gfx8Result _gfx8DeviceCore::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices,
                                                 uint32_t startIndex, uint32_t count) {
  ++_calls[GFX8_CALL_DRAWINDEXEDPRIMITIVE];
  uint32_t indices = 0;
  gfx8Result r = _checkDraw(type, count, &indices);
  if (r != GFX8_OK) return r;
  if (!_indices || _indices->_locked) return GFX8_ERR_INVALIDCALL;
  uint64_t endIndex = uint64_t(startIndex) + indices;
  if (endIndex * 2 > _indices->_bits.size()) return GFX8_ERR_INVALIDCALL;
  // Every index must land inside the vertex buffer: the GPU would read past it.
  // The buffer's largest index settles most draws without a scan of the range.
  uint64_t stride = _stream.stride, vbBytes = _stream.vb->_bits.size();
  // The number of whole vertices the buffer holds, again without padding after the last: 408
  // bytes, size 24 and stride 32 give 384 / 32 + 1 = 13, so 0 to 12 are valid. A buffer too small
  // for one gives 0, which refuses every index.
  uint64_t limit = vbBytes < _fvfStride ? 0 : (vbBytes - _fvfStride) / stride + 1;
  const uint8_t* ib = _indices->_bits.data();
  // A negative value means not yet known; the scan then covers the whole buffer once and later
  // draws reuse the result. It must go back to negative when the buffer's contents change, or this
  // check would trust an old maximum.
  if (_indices->_maxIndex < 0) {
    uint32_t most = 0;
    for (size_t i = 0; i + 1 < _indices->_bits.size(); i += 2)
      most = std::max(most, uint32_t(ib[i]) | (uint32_t(ib[i + 1]) << 8));
    _indices->_maxIndex = int32_t(most);
  }
  // A large index somewhere in the buffer does not condemn the draw: with a limit of 13 and a
  // maximum of 20, the indices of this draw are scanned and it goes ahead if they stay at 12 or
  // below.
  if (uint64_t(_indices->_maxIndex) + _baseVertex >= limit) {
    for (uint64_t i = startIndex; i < endIndex; ++i) {
      uint32_t index = uint32_t(ib[2 * i]) | (uint32_t(ib[2 * i + 1]) << 8);
      if (uint64_t(index) + _baseVertex >= limit) return GFX8_ERR_INVALIDCALL;
    }
  }
  (void)minIndex;
  (void)numVertices;
  return _doDraw(type, startIndex, indices, true);
}

// Builds the caps from the two limits that vary; the rest is fixed. The record starts zeroed, so
// whatever is not set below reads as unsupported.
gfx8Caps _gfx8GlCaps(uint32_t maxTextureSize, uint32_t maxAnisotropy) {
  gfx8Caps c{};
  c.devCaps = GFX8_DEVCAPS_HWRASTERIZATION | GFX8_DEVCAPS_HWTRANSFORMANDLIGHT | GFX8_DEVCAPS_DRAWPRIMITIVES2;
  c.caps2 = GFX8_CAPS2_FULLSCREENGAMMA | GFX8_CAPS2_CANRENDERWINDOWED;
  c.primitiveMiscCaps = GFX8_PMISC_MASKZ | GFX8_PMISC_CULLNONE | GFX8_PMISC_CULLCW | GFX8_PMISC_CULLCCW;
  // No W-buffer: depth is always z.
  c.rasterCaps = GFX8_RASTER_FOGVERTEX | GFX8_RASTER_FOGTABLE | GFX8_RASTER_FOGRANGE | GFX8_RASTER_ZBIAS |
                 GFX8_RASTER_MIPMAPLODBIAS | GFX8_RASTER_ZTEST | GFX8_RASTER_WFOG | GFX8_RASTER_ZFOG |
                 (maxAnisotropy > 1 ? GFX8_RASTER_ANISOTROPY : 0);
  c.zCmpCaps = c.alphaCmpCaps = 0xFF;
  // Saturated source alpha is a source factor only (GL 3.3 refuses it as a destination).
  c.srcBlendCaps = (1u << GFX8_BLEND_COUNT) - 1;
  c.destBlendCaps = c.srcBlendCaps & ~(1u << GFX8_BLEND_SRCALPHASAT);
  c.shadeCaps = GFX8_SHADE_COLORGOURAUDRGB | GFX8_SHADE_SPECULARGOURAUDRGB | GFX8_SHADE_ALPHAGOURAUDBLEND |
                GFX8_SHADE_FOGGOURAUD;
  c.textureCaps = GFX8_TEXCAPS_PERSPECTIVE | GFX8_TEXCAPS_ALPHA | GFX8_TEXCAPS_PROJECTED | GFX8_TEXCAPS_CUBEMAP |
                  GFX8_TEXCAPS_MIPMAP | GFX8_TEXCAPS_MIPCUBEMAP;
  uint32_t filters = GFX8_FILTERCAPS_MINPOINT | GFX8_FILTERCAPS_MINLINEAR | GFX8_FILTERCAPS_MIPPOINT |
                     GFX8_FILTERCAPS_MIPLINEAR | GFX8_FILTERCAPS_MAGPOINT | GFX8_FILTERCAPS_MAGLINEAR;
  // Anisotropic filters are offered under the same condition as the raster flag above, so the two
  // cannot disagree.
  if (maxAnisotropy > 1) filters |= GFX8_FILTERCAPS_MINANISOTROPIC | GFX8_FILTERCAPS_MAGANISOTROPIC;
  c.textureFilterCaps = c.cubeTextureFilterCaps = filters;
  c.textureOpCaps = (1u << GFX8_TOP_COUNT) - 1;
  c.maxTextureWidth = c.maxTextureHeight = maxTextureSize;
  c.maxAnisotropy = maxAnisotropy;
  c.maxTextureBlendStages = 4;
  c.maxSimultaneousTextures = 4;
  // LightEnable enforces this number; _checkDraw does the same for the primitive count below.
  c.maxActiveLights = 8;
  c.maxPrimitiveCount = 0xFFFFF;
  c.maxVertexIndex = 0xFFFF;
  c.maxStreams = 1;
  return c;
}

// ---- Presentation ------------------------------------------------------------

gfx8Rect gfx8PresentRect(uint32_t displayWidth, uint32_t displayHeight, uint32_t frameWidth,
                         uint32_t frameHeight) {
  // An empty rectangle marks that there is nothing to show; gfx8DisplayToFrame tests for it. It
  // also keeps the divisions below away from zero.
  if (!displayWidth || !displayHeight || !frameWidth || !frameHeight) return gfx8Rect{0, 0, 0, 0};
  const uint64_t dw = displayWidth, dh = displayHeight, fw = frameWidth, fh = frameHeight;
  // Starts from the full display and shrinks one side to keep the frame's shape. A 640 x 480 frame
  // on 1920 x 1080 compares 921600 with 691200, so the width becomes (691200 + 240) / 480 = 1440
  // and the height stays.
  uint64_t w = dw, h = dh;
  // Rounded to the nearest pixel; the bars share what is left, the odd pixel right or below.
  if (dw * fh > dh * fw) w = std::max<uint64_t>(1, (fw * dh + fh / 2) / fh);
  else h = std::max<uint64_t>(1, (fh * dw + fw / 2) / fw);
  // The division rounds down: with 5 pixels left over, the left bar gets 2 and the right one 3.
  const auto left = int32_t((dw - w) / 2), top = int32_t((dh - h) / 2);
  return gfx8Rect{left, top, left + int32_t(w), top + int32_t(h)};
}

// The inverse of gfx8PresentRect, for turning a display position such as a pointer's into a frame
// pixel. It must be given the same sizes the frame was presented with.
gfx8Point gfx8DisplayToFrame(uint32_t displayWidth, uint32_t displayHeight, uint32_t frameWidth,
                             uint32_t frameHeight, int32_t x, int32_t y) {
  const gfx8Rect r = gfx8PresentRect(displayWidth, displayHeight, frameWidth, frameHeight);
  if (r.right <= r.left || r.bottom <= r.top) return gfx8Point{0, 0};
  // The frame pixel whose stretched area holds the display pixel.
  auto map = [](int32_t p, int32_t from, int32_t to, uint32_t frame) {
    // Multiplied before dividing to keep the precision. With the frame shown from 240 to 1680 and
    // 640 wide, x = 960 gives 720 * 640 / 1440 = 320.
    const int64_t f = (int64_t(p) - from) * int64_t(frame) / (int64_t(to) - from);
    // Positions on the bars go to the nearest edge pixel: x = 100 works out at -62 and becomes 0,
    // x = 1900 works out at 737 and becomes 639.
    return int32_t(std::clamp<int64_t>(f, 0, int64_t(frame) - 1));
  };
  return gfx8Point{map(x, r.left, r.right, frameWidth), map(y, r.top, r.bottom, frameHeight)};
}
