// Resources of gfx8: reference counts, textures and cube maps with a CPU
// copy of every image and their locks, surfaces over texture images, the back
// buffer and depth, and vertex and index buffers with the range written.
// Depends only on the standard library; no graphics headers here.

#include "platform/gfx8/gfx8_local.h"

#include <algorithm>
#include <atomic>

// ---- State -----------------------------------------------------------------

namespace {

// The CPU copies of every device's images and buffers (gfx8_testface.h).
std::atomic<uint64_t> g_textureCopyBytes{0};
// Process-wide totals moved by deltas: a buffer adds its size when built and takes off
// _bits.size() when destroyed, so _bits must keep its size in between.
std::atomic<uint64_t> g_bufferCopyBytes{0};

}  // namespace

// The two totals are read one after the other, not as one snapshot.
void _gfx8CpuCopyBytes(uint64_t* textures, uint64_t* buffers) {
  *textures = g_textureCopyBytes;
  *buffers = g_bufferCopyBytes;
}

// ---- Internal functions ----------------------------------------------------

namespace {

// Halves both sides until both are 1, a side already at 1 staying there: 8 x 2 goes 4 x 1, 2 x 1,
// 1 x 1, so 4 levels.
uint32_t _maxLevels(uint32_t w, uint32_t h) {
  uint32_t n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

}  // namespace

// ---- Resources -------------------------------------------------------------

_gfx8Resource::_gfx8Resource(_gfx8DeviceCore* owner, uint32_t type) : _owner(owner), _type(type) {
  // Runs before the derived parts are built, so at this point the owner gets a pointer to a bare
  // _gfx8Resource.
  if (_owner) _owner->_adopt(this);
}

_gfx8Resource::~_gfx8Resource() {
  if (_owner) _owner->_forget(this);
}

uint32_t _gfx8Resource::_addRef() { return ++_refs; }

uint32_t _gfx8Resource::_release() {
  // A release at count zero does nothing; otherwise the count would pass below zero.
  if (_refs == 0) return 0;
  // A texture's last reference: held draws that sample it go out while it lives.
  if (_refs == 1 && _owner && (_type == GFX8_RTYPE_TEXTURE || _type == GFX8_RTYPE_CUBETEXTURE))
    _owner->_doTextureChanging(static_cast<_gfx8BaseTexture*>(this));
  // The count is kept in a local because the object, _refs included, is gone after the delete.
  uint32_t left = --_refs;
  if (left == 0) delete this;
  return left;
}

// Images are stored face by face, each face with its whole chain of levels, and every copy starts
// zero-filled.
_gfx8BaseTexture::_gfx8BaseTexture(_gfx8DeviceCore* owner, uint32_t type, uint32_t width, uint32_t height,
                                   uint32_t levels, uint32_t faces, uint32_t usage, uint32_t format, uint32_t pool)
    : _gfx8Resource(owner, type), _format(format), _usage(usage), _pool(pool), _faces(faces) {
  uint32_t most = _maxLevels(width, height);
  // Zero levels, or more than the size allows, gives the full chain: 64 x 64 asked for 0 or 10
  // levels gets 7.
  _levels = (levels == 0 || levels > most) ? most : levels;
  for (uint32_t f = 0; f < faces; ++f) {
    uint32_t w = width, h = height;
    for (uint32_t l = 0; l < _levels; ++l) {
      const uint32_t bytes = gfx8FormatImageSize(format, w, h);
      _images.push_back(_Image{w, h, bytes, std::vector<uint8_t>(bytes)});
      g_textureCopyBytes += bytes;
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
    }
  }
  // Both arrays share the index of _images, face * _levels + level. Every image starts dirty and
  // unlocked.
  _dirty.assign(_images.size(), 1);
  _locked.assign(_images.size(), 0);
}

_gfx8BaseTexture::~_gfx8BaseTexture() {
  // The owner is told while the images still exist; the base destructor's _forget comes after.
  if (_owner) _owner->_textureGone(this);
  // Counts what each copy holds now, not img.bytes, since a copy may have been let go in the
  // meantime.
  for (const _Image& img : _images) g_textureCopyBytes -= img.bits.size();
}

// Brings back CPU copies that were let go and sets _keepCopy. Whatever the owner does not fill
// ends as zeros of full size, so a lock has img.bytes bytes behind its pointer.
void _gfx8BaseTexture::_needCopy() {
  if (!_copyGone) return;
  _copyGone = false;
  _keepCopy = true;
  if (_owner) _owner->_doReadTextureBack(this);
  // A texture that outlived its device has nothing to read back from.
  for (_Image& img : _images)
    if (img.bits.size() != img.bytes) _setCopy(&img, std::vector<uint8_t>(img.bytes));
}

void _gfx8BaseTexture::_setCopy(_Image* img, std::vector<uint8_t> bits) {
  // The old size must come off before the move, which overwrites it.
  g_textureCopyBytes -= img->bits.size();
  img->bits = std::move(bits);
  g_textureCopyBytes += img->bits.size();
}

// With 3 levels, face 2 level 1 is image 7. Both bounds are needed: level 3 of face 0 would
// otherwise land on face 1's level 0.
_gfx8BaseTexture::_Image* _gfx8BaseTexture::_image(uint32_t face, uint32_t level) {
  if (face >= _faces || level >= _levels) return nullptr;
  return &_images[face * _levels + level];
}

gfx8Result _gfx8BaseTexture::_levelDesc(uint32_t level, gfx8SurfaceDesc* desc) const {
  if (!desc || level >= _levels) return GFX8_ERR_INVALIDCALL;
  // Reads face 0, which serves every face because all are built with the same sizes.
  const _Image& img = _images[level];
  *desc = {_format, GFX8_RTYPE_SURFACE, _usage, _pool, img.bytes, img.width, img.height};
  return GFX8_OK;
}

// Every check comes before the first change, so a refused lock leaves the texture, its flags and
// the held draws as they were.
gfx8Result _gfx8BaseTexture::_lock(uint32_t face, uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect,
                                   uint32_t flags) {
  _Image* img = _image(face, level);
  if (!img || !out) return GFX8_ERR_INVALIDCALL;
  uint32_t index = face * _levels + level;
  // One lock at a time for each image, even when the rectangles do not overlap.
  if (_locked[index]) return GFX8_ERR_INVALIDCALL;
  if (_usage & GFX8_USAGE_RENDERTARGET) return GFX8_ERR_INVALIDCALL;  // read them with CopyRects
  uint32_t pitch = gfx8FormatPitch(_format, img->width);
  size_t offset = 0;
  if (rect) {
    // The signs are tested first: with left and top at least 0 and right and bottom beyond them,
    // the casts to unsigned cannot turn a negative into a large number.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        uint32_t(rect->right) > img->width || uint32_t(rect->bottom) > img->height)
      return GFX8_ERR_INVALIDCALL;
    if (gfx8FormatIsCompressed(_format)) {
      if ((rect->left & 3) || (rect->top & 3)) return GFX8_ERR_INVALIDCALL;
      // Pitch here spans a row of 4 x 4 blocks: in DXT1, left 8 and top 4 give one pitch plus 2 *
      // 8 = 16 bytes.
      offset = size_t(rect->top / 4) * pitch + size_t(rect->left / 4) * (_format == GFX8_FMT_DXT1 ? 8 : 16);
    } else {
      offset = size_t(rect->top) * pitch + size_t(rect->left) * gfx8FormatBytesPerPixel(_format);
    }
  }
  // Held draws must sample the old content, so this comes before the caller gets a pointer to
  // write through. A read-only lock changes nothing and skips it.
  if (!(flags & GFX8_LOCK_READONLY) && _owner) _owner->_doTextureChanging(this);
  // Must come before bits.data() is taken, as restoring a copy replaces the vector.
  _needCopy();
  out->pitch = int32_t(pitch);
  out->bits = img->bits.data() + offset;
  // 1 marks a lock that may write, 2 a read-only one; _unlock dirties the image only for 1.
  _locked[index] = (flags & GFX8_LOCK_READONLY) ? 2 : 1;
  return GFX8_OK;
}

gfx8Result _gfx8BaseTexture::_unlock(uint32_t face, uint32_t level) {
  if (!_image(face, level)) return GFX8_ERR_INVALIDCALL;
  uint32_t index = face * _levels + level;
  if (!_locked[index]) return GFX8_ERR_INVALIDCALL;
  // The whole image becomes dirty, however small the locked rectangle was.
  if (_locked[index] == 1) {
    _dirty[index] = 1;
    _anyDirty = true;
  }
  _locked[index] = 0;
  return GFX8_OK;
}

gfx8Result _gfx8BaseTexture::_surface(uint32_t face, uint32_t level, gfx8Surface** out) {
  _Image* img = _image(face, level);
  if (!img || !out) return GFX8_ERR_INVALIDCALL;
  // Each call makes a new surface, so asking twice for one level gives two objects.
  _gfx8Surface* s = new _gfx8Surface(_owner, GFX8_SURF_TEXTURE);
  s->_texture = this;
  // The surface holds a reference to its texture, given back in ~_gfx8Surface, so the texture
  // outlives its surfaces.
  _addRef();
  s->_face = face;
  s->_level = level;
  s->_format = _format;
  s->_width = img->width;
  s->_height = img->height;
  *out = s;
  return GFX8_OK;
}

_gfx8Texture::_gfx8Texture(_gfx8DeviceCore* owner, uint32_t width, uint32_t height, uint32_t levels,
                           uint32_t usage, uint32_t format, uint32_t pool)
    : _gfx8TextureFaced(owner, GFX8_RTYPE_TEXTURE, width, height, levels, 1, usage, format, pool) {}

gfx8Result _gfx8Texture::LockRect(uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags) {
  return _lock(0, level, out, rect, flags);
}
gfx8Result _gfx8Texture::UnlockRect(uint32_t level) { return _unlock(0, level); }
gfx8Result _gfx8Texture::GetSurfaceLevel(uint32_t level, gfx8Surface** out) { return _surface(0, level, out); }

_gfx8CubeTexture::_gfx8CubeTexture(_gfx8DeviceCore* owner, uint32_t edge, uint32_t levels, uint32_t usage,
                                   uint32_t format, uint32_t pool)
    : _gfx8TextureFaced(owner, GFX8_RTYPE_CUBETEXTURE, edge, edge, levels, 6, usage, format, pool) {}

gfx8Result _gfx8CubeTexture::LockRect(uint32_t face, uint32_t level, gfx8LockedRect* out, const gfx8Rect* rect,
                                      uint32_t flags) {
  return _lock(face, level, out, rect, flags);
}
gfx8Result _gfx8CubeTexture::UnlockRect(uint32_t face, uint32_t level) { return _unlock(face, level); }
gfx8Result _gfx8CubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, gfx8Surface** out) {
  return _surface(face, level, out);
}

_gfx8Surface::_gfx8Surface(_gfx8DeviceCore* owner, uint32_t kind)
    : _gfx8Faced(owner, GFX8_RTYPE_SURFACE), _kind(kind) {}

_gfx8Surface::~_gfx8Surface() {
  // This may be the texture's last reference, in which case the texture is deleted here.
  if (_texture) _texture->_release();
}

gfx8Result _gfx8Surface::GetDesc(gfx8SurfaceDesc* desc) const {
  if (!desc) return GFX8_ERR_INVALIDCALL;
  if (_texture) return _texture->_levelDesc(_level, desc);
  // Without a texture the kind decides: depth, or else a render target.
  uint32_t usage = _kind == GFX8_SURF_DEPTH ? GFX8_USAGE_DEPTHSTENCIL : GFX8_USAGE_RENDERTARGET;
  *desc = {
      _format, GFX8_RTYPE_SURFACE, usage, GFX8_POOL_DEFAULT, gfx8FormatImageSize(_format, _width, _height), _width,
      _height};
  return GFX8_OK;
}

gfx8Result _gfx8Surface::LockRect(gfx8LockedRect* out, const gfx8Rect* rect, uint32_t flags) {
  if (!_texture) return GFX8_ERR_INVALIDCALL;  // frame and depth surfaces cannot be locked
  return _texture->_lock(_face, _level, out, rect, flags);
}

gfx8Result _gfx8Surface::UnlockRect() {
  if (!_texture) return GFX8_ERR_INVALIDCALL;
  return _texture->_unlock(_face, _level);
}

// The dirty range starts as the whole buffer, so the zero-filled contents count as written.
_gfx8Buffer::_gfx8Buffer(_gfx8DeviceCore* owner, uint32_t type, uint32_t size, uint32_t usage, uint32_t fvf,
                         uint32_t format, uint32_t pool)
    : _gfx8Resource(owner, type),
      _bits(size),
      _usage(usage),
      _pool(pool),
      _fvf(fvf),
      _format(format),
      _dirtyLow(0),
      _dirtyHigh(size) {
  g_bufferCopyBytes += size;
}

_gfx8Buffer::~_gfx8Buffer() { g_bufferCopyBytes -= _bits.size(); }

gfx8Result _gfx8Buffer::_lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
  // An offset equal to the buffer's size passes and, with size 0, locks an empty range.
  if (!data || _locked || offset > _bits.size()) return GFX8_ERR_INVALIDCALL;
  // Size 0 means the rest: offset 40 in 100 bytes locks 60.
  if (size == 0) size = uint32_t(_bits.size()) - offset;
  // Compared by subtraction, as offset + size could wrap round; the check of offset above keeps
  // the difference from going below zero.
  if (size > _bits.size() - offset) return GFX8_ERR_INVALIDCALL;
  // Only noted here: the CPU copy keeps its old bytes. Without the dynamic usage the flag is
  // ignored.
  if ((flags & GFX8_LOCK_DISCARD) && (_usage & GFX8_USAGE_DYNAMIC)) _discarded = true;
  _locked = true;
  _lockLow = offset;
  _lockHigh = offset + size;
  _lockFlags = flags;
  *data = _bits.data() + offset;
  return GFX8_OK;
}

gfx8Result _gfx8Buffer::_unlock() {
  if (!_locked) return GFX8_ERR_INVALIDCALL;
  _locked = false;
  // Nothing was written, so the dirty range and _maxIndex stay as they are.
  if (_lockFlags & GFX8_LOCK_READONLY) return GFX8_OK;
  // The contents may have changed, so the stored value is dropped.
  _maxIndex = -1;
  // Low at or above high means nothing is dirty, and the locked range is taken as it is; merging
  // with an empty range could stretch it.
  if (_dirtyLow >= _dirtyHigh) {
    _dirtyLow = _lockLow;
    _dirtyHigh = _lockHigh;
  } else {
    // One range covers all writes, gaps included: 0 to 16 and then 64 to 80 becomes 0 to 80.
    _dirtyLow = std::min(_dirtyLow, _lockLow);
    _dirtyHigh = std::max(_dirtyHigh, _lockHigh);
  }
  return GFX8_OK;
}

gfx8Result _gfx8Buffer::_desc(gfx8BufferDesc* desc) const {
  if (!desc) return GFX8_ERR_INVALIDCALL;
  *desc = {_format, _usage, _pool, uint32_t(_bits.size()), _fvf};
  return GFX8_OK;
}

// Vertex buffers carry an FVF and an unknown format; index buffers carry a format and an FVF of 0.
_gfx8VertexBuffer::_gfx8VertexBuffer(_gfx8DeviceCore* owner, uint32_t size, uint32_t usage, uint32_t fvf,
                                     uint32_t pool)
    : _gfx8BufferFaced(owner, GFX8_RTYPE_VERTEXBUFFER, size, usage, fvf, GFX8_FMT_UNKNOWN, pool) {}

_gfx8IndexBuffer::_gfx8IndexBuffer(_gfx8DeviceCore* owner, uint32_t size, uint32_t usage, uint32_t format,
                                   uint32_t pool)
    : _gfx8BufferFaced(owner, GFX8_RTYPE_INDEXBUFFER, size, usage, 0, format, pool) {}
