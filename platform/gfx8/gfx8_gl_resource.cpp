// Resources of the OpenGL gfx8 device: textures uploaded from their CPU
// copies when drawn and bound with samplers made from the stage states, vertex
// and index buffers uploaded by the range written, the vertex layout of the
// current format, and GL objects let go with their resources.

#include "platform/gfx8/gfx8_gl_device_local.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- Internal functions ----------------------------------------------------

namespace {

// Only clamp and mirror are told apart; every other address mode repeats.
GLenum _glAddress(uint32_t a) {
  return a == GFX8_TADDRESS_CLAMP ? GL_CLAMP_TO_EDGE : a == GFX8_TADDRESS_MIRROR ? GL_MIRRORED_REPEAT : GL_REPEAT;
}

// Upload layout of a texture format: internal format, pixel format and type, swizzle of alpha/colour.
struct _TexLayout {
  GLenum internal, format, type;
  // alphaOne makes sampled alpha 1 for formats without alpha, alphaOnly reads the single red
  // channel as alpha with colour 0, and convert has _uploadTexture decode each pixel to a 32-bit
  // word first. Compressed layouts leave format and type 0, since glCompressedTexImage2D takes
  // neither.
  bool compressed, alphaOne, alphaOnly, convert;
};

_TexLayout _texLayout(uint32_t f) {
  switch (f) {
    // GL_BGRA with the reversed packed type reads each pixel as one 0xAARRGGBB word, so the CPU
    // copy goes up unchanged: 0x80FF0000 is red at about half alpha.
    case GFX8_FMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false, false};
    case GFX8_FMT_X8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, true, false, false};
    case GFX8_FMT_R8G8B8: return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, true, false, false};
    case GFX8_FMT_R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, true, false, false};
    case GFX8_FMT_A1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, false, false, false};
    case GFX8_FMT_X1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, true, false, false};
    case GFX8_FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, false, false, false};
    case GFX8_FMT_X4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, true, false, false};
    case GFX8_FMT_R3G3B2: return {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false, true, false, false};
    // Core GL has no alpha-only format, so the byte is stored as red and the swizzle set in
    // _uploadTexture moves it to alpha.
    case GFX8_FMT_A8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, false, true, false};
    // No GL upload type packs 8 bits of alpha with 3-3-2 colour, so these pixels are widened to 32
    // bits on the CPU.
    case GFX8_FMT_A8R3G3B2: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false, true};
    case GFX8_FMT_DXT1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false, false, false};
    case GFX8_FMT_DXT2:
    // DXT2 differs from DXT3, and DXT4 from DXT5, only in premultiplied alpha; the blocks are laid
    // out alike, so each pair shares a format.
    case GFX8_FMT_DXT3: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, false, false, false};
    case GFX8_FMT_DXT4:
    case GFX8_FMT_DXT5: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false, false, false};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false, false, false, false};
  }
}

// Formats GL keeps as they are uploaded, so a read gives the very bytes back.
bool _readsBackExactly(uint32_t f) {
  // The 16-bit formats are left out because a driver may store them at another precision. X8R8G8B8
  // qualifies because the alpha swizzle affects sampling only: the unused byte is stored and read
  // back too.
  return f == GFX8_FMT_A8R8G8B8 || f == GFX8_FMT_X8R8G8B8 || f == GFX8_FMT_R8G8B8 || f == GFX8_FMT_A8;
}

}  // namespace

// ---- Resources -------------------------------------------------------------

void _gfx8GlDevice::_uploadTexture(_gfx8BaseTexture* t) {
  // Creates the GL texture on first use and afterwards sends only the images marked dirty. The
  // texture stays bound to the active unit without _gl being told, so the caller must choose the
  // unit first and record the binding, as _bindTextures does.
  bool cube = t->_type == GFX8_RTYPE_CUBETEXTURE;
  GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  _TexLayout lay = _texLayout(t->_format);
  bool fresh = t->_native == 0;
  if (fresh) {
    GLC(glGenTextures(1, &t->_native));
    GLC(glBindTexture(target, t->_native));
    // GL expects levels down to 1x1 unless told otherwise, and a shorter chain would be incomplete
    // under a mipmapping filter. A texture of 3 levels gets 2 here.
    GLC(glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(t->_levels - 1)));
    if (lay.alphaOne) GLC(glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_ONE));
    if (lay.alphaOnly) {
      GLint sw[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      GLC(glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, sw));
    }
  } else {
    GLC(glBindTexture(target, t->_native));
  }
  // Declared outside the loops so that its storage is reused from image to image; GL has copied
  // the pixels by the time glTexImage2D returns.
  std::vector<uint8_t> converted;
  for (uint32_t f = 0; f < t->_faces; ++f)
    for (uint32_t l = 0; l < t->_levels; ++l) {
      // Images are numbered face by face, each with its whole mip chain: with 4 levels, level 1 of
      // face 2 is 2 * 4 + 1 = 9.
      uint32_t index = f * t->_levels + l;
      // A new GL texture has no storage yet, so it needs every image whatever the flags say.
      if (!fresh && !t->_dirty[index]) continue;
      t->_dirty[index] = 0;
      _gfx8BaseTexture::_Image* img = t->_image(f, l);
      GLenum face = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
      const uint8_t* bits = img->bits.data();
      if ((t->_usage & GFX8_USAGE_RENDERTARGET) && !fresh) continue;  // drawn into by GL, not by the CPU
      // A null pointer makes glTexImage2D allocate the level without filling it; its contents are
      // undefined until something is drawn there.
      if (t->_usage & GFX8_USAGE_RENDERTARGET) bits = nullptr;
      if (lay.compressed) {
        GLC(glCompressedTexImage2D(face, GLint(l), lay.internal, GLsizei(img->width), GLsizei(img->height), 0,
                                   GLsizei(img->bits.size()), bits));
        continue;
      }
      if (lay.convert && bits) {
        converted.resize(size_t(img->width) * img->height * 4);
        uint32_t bpp = gfx8FormatBytesPerPixel(t->_format);
        for (size_t i = 0; i < size_t(img->width) * img->height; ++i) {
          uint32_t c = _gfx8DecodePixel(t->_format, bits + i * bpp);
          std::memcpy(&converted[i * 4], &c, 4);
        }
        bits = converted.data();
      }
      GLC(glTexImage2D(face, GLint(l), GLint(lay.internal), GLsizei(img->width), GLsizei(img->height), 0,
                       lay.format, lay.type, bits));
    }
  t->_anyDirty = false;
  // GL holds the images now: their copies go where GL gives them back to
  // the byte, unless the texture is written again and again.
  if (!t->_keepCopy && t->_pool != GFX8_POOL_SYSTEMMEM && !(t->_usage & GFX8_USAGE_RENDERTARGET) &&
      _readsBackExactly(t->_format) && std::find(t->_locked.begin(), t->_locked.end(), 1) == t->_locked.end()) {
    // From here GL has the only copy of these pixels, and _doReadTextureBack is what refills them.
    // A locked image rules this out, since its memory is in use by whoever holds the lock.
    for (_gfx8BaseTexture::_Image& img : t->_images) t->_setCopy(&img, {});
    t->_copyGone = true;
  }
}

// Refills the CPU copies of every face and level from GL, the reverse of what _uploadTexture does
// when it lets them go.
void _gfx8GlDevice::_doReadTextureBack(_gfx8BaseTexture* t) {
  if (!t->_native || !_context) return;
  _current();
  bool cube = t->_type == GFX8_RTYPE_CUBETEXTURE;
  GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
  _TexLayout lay = _texLayout(t->_format);
  GLC(glBindTexture(target, t->_native));
  // The bind above replaced whatever the active unit had. Without this record _bindTextures could
  // believe the earlier texture is still bound and skip a bind it needs. At -1 no unit has been
  // chosen yet, so there is nothing to record.
  if (_gl.activeUnit >= 0) {
    _gl.boundTex[_gl.activeUnit] = t->_native;
    _gl.boundTarget[_gl.activeUnit] = target;
  }
  for (uint32_t f = 0; f < t->_faces; ++f)
    for (uint32_t l = 0; l < t->_levels; ++l) {
      _gfx8BaseTexture::_Image* img = t->_image(f, l);
      // The size comes from img->bytes, because the copy itself may be empty at this point.
      std::vector<uint8_t> bits(img->bytes);
      GLenum face = cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f) : GL_TEXTURE_2D;
      // Asking with the format and type used for the upload returns the bytes in the arrangement
      // in which they were sent.
      GLC(glGetTexImage(face, GLint(l), lay.format, lay.type, bits.data()));
      t->_setCopy(img, std::move(bits));
    }
}

bool _gfx8GlDevice::_bindTextures(const _gfx8ProgramKey& key) {
  // Each stage owns the texture unit and the sampler of its own number. Stages whose key says they
  // sample nothing are skipped and keep their old binding.
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    // The texture kind sits above op and the two arguments in the colour word: 0x02000000 gives 2,
    // a cube map.
    uint32_t kind = (key.colour[s] >> 24) & 3;
    _gfx8BaseTexture* t = kind ? _gfx8Of(_textures[s]) : nullptr;
    if (!t) continue;
    GLenum target = kind == _GFX8_TEX_CUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // The unit must be active before the upload or bind below, since both act on the active unit.
    if (int(s) != _gl.activeUnit) {
      _gl.activeUnit = int(s);
      GLC(glActiveTexture(GL_TEXTURE0 + s));
    }
    if (t->_native == 0 || t->_anyDirty) {
      _uploadTexture(t);
      _gl.boundTex[s] = t->_native;
      _gl.boundTarget[s] = target;
    } else if (_gl.boundTex[s] != t->_native || _gl.boundTarget[s] != target) {
      GLC(glBindTexture(target, t->_native));
      _gl.boundTex[s] = t->_native;
      _gl.boundTarget[s] = target;
    }
    // Sampler from the stage states.
    const uint32_t* st = _tss[s];
    uint32_t want[8] = {st[GFX8_TSS_ADDRESSU],      st[GFX8_TSS_ADDRESSV],   st[GFX8_TSS_MAGFILTER],
                        st[GFX8_TSS_MINFILTER],     st[GFX8_TSS_MIPFILTER],  st[GFX8_TSS_MIPMAPLODBIAS],
                        st[GFX8_TSS_MAXANISOTROPY], st[GFX8_TSS_MAXMIPLEVEL]};
    // A magnified stage would use the magnification filter at level 0 anyway, so the minification
    // filter is made equal to it and mipmapping is turned off. The override goes into want before
    // the comparison, so a change of _magnified also updates the sampler.
    if (((_magnified >> s) & 1) && !_sampleAsAsked) {
      want[3] = want[2];
      want[4] = GFX8_TEXF_NONE;
    }
    // Sampler objects keep their parameters, so an unchanged set of eight states costs no GL
    // calls.
    if (_samplerValid[s] && std::memcmp(want, _samplerState[s], sizeof want) == 0) continue;
    _samplerValid[s] = true;
    std::memcpy(_samplerState[s], want, sizeof want);
    GLuint sm = _samplers[s];
    GLC(glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(_glAddress(want[0]))));
    GLC(glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(_glAddress(want[1]))));
    GLC(glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GLint(_glAddress(want[0]))));
    bool magLinear = want[2] == GFX8_TEXF_LINEAR || want[2] == GFX8_TEXF_ANISOTROPIC;
    bool minLinear = want[3] == GFX8_TEXF_LINEAR || want[3] == GFX8_TEXF_ANISOTROPIC;
    GLenum minf = minLinear ? GL_LINEAR : GL_NEAREST;
    // GL joins the minification and mip filters in one value. With NONE the plain filter above
    // stands; POINT takes the nearest level, and anything from LINEAR up blends two. Linear
    // minification with POINT mips gives GL_LINEAR_MIPMAP_NEAREST.
    if (want[4] == GFX8_TEXF_POINT) minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (want[4] >= GFX8_TEXF_LINEAR) minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    GLC(glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST));
    GLC(glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, GLint(minf)));
    // The state word holds the bits of a float, not a number to convert: 0x3F800000 is a bias of
    // 1.0.
    GLC(glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, gfx8BitsFloat(want[5])));
    // MAXMIPLEVEL names the largest image allowed, which in GL is a lower bound on the level: 2
    // keeps levels 0 and 1 from being used.
    GLC(glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, float(want[7])));
    if (_hasAniso) {
      bool aniso = want[2] == GFX8_TEXF_ANISOTROPIC || want[3] == GFX8_TEXF_ANISOTROPIC;
      // Set back to 1 when neither filter is anisotropic, since the sampler would otherwise keep
      // the degree of an earlier state.
      float a = aniso ? float(std::clamp(want[6], 1u, _caps.maxAnisotropy)) : 1.0f;
      GLC(glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, a));
    }
  }
  return true;
}

// Brings the GL buffer up to date with the CPU copy and leaves it bound to target. The dirty range
// is [_dirtyLow, _dirtyHigh), empty when low is not below high.
void _gfx8GlDevice::_uploadBuffer(_gfx8Buffer* b, GLenum target) {
  GLenum usage = (b->_usage & GFX8_USAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  if (b->_native == 0) {
    GLC(glGenBuffers(1, &b->_native));
    GLC(glBindBuffer(target, b->_native));
    GLC(glBufferData(target, GLsizeiptr(b->_bits.size()), b->_bits.data(), usage));
    b->_dirtyLow = b->_dirtyHigh = 0;
    b->_discarded = false;
    return;
  }
  GLC(glBindBuffer(target, b->_native));
  if (b->_dirtyLow >= b->_dirtyHigh) return;
  // A discarding lock hands the old storage back to the driver instead of waiting on it.
  if (b->_discarded) GLC(glBufferData(target, GLsizeiptr(b->_bits.size()), nullptr, usage));
  // Only the written bytes go: a range of 64 to 192 sends 128 bytes to offset 64. After a discard
  // the rest of the new storage is undefined.
  GLC(glBufferSubData(target, GLintptr(b->_dirtyLow), GLsizeiptr(b->_dirtyHigh - b->_dirtyLow),
                      b->_bits.data() + b->_dirtyLow));
  b->_dirtyLow = b->_dirtyHigh = 0;
  b->_discarded = false;
}

void _gfx8GlDevice::_layout(uint64_t base) {
  _gfx8VertexBuffer* vb = _stream.vb;
  // A buffer already bound still has to be uploaded when the CPU has written to it since the last
  // draw.
  bool vbChanged = _gl.vb != vb->_native || vb->_dirtyLow < vb->_dirtyHigh;
  if (vbChanged || vb->_native == 0) {
    _uploadBuffer(vb, GL_ARRAY_BUFFER);
  }
  _attributes(vb->_native, _fvf, _stream.stride, base);
}

void _gfx8GlDevice::_attributes(GLuint buffer, uint32_t fvf, uint32_t stride, uint64_t base) {
  // The pointers refer to the buffer object, not to its storage, so they stay valid after new data
  // is uploaded. The cache describes one vertex array, which must be the one bound here.
  if (_gl.vb == buffer && _gl.layoutFvf == fvf && _gl.layoutStride == stride && _gl.layoutBase == base) return;
  if (_gl.vb != buffer) GLC(glBindBuffer(GL_ARRAY_BUFFER, buffer));
  _gl.vb = buffer;
  _gl.layoutFvf = fvf;
  _gl.layoutStride = stride;
  _gl.layoutBase = base;
  GLsizei glStride = GLsizei(stride);
  // Walks the vertex in its fixed order: position, normal, diffuse, specular, coordinates. With an
  // untransformed position, normal, diffuse and one 2-float coordinate set, the offsets from base
  // are 0, 12, 24 and 28, and the vertex takes 36 bytes.
  uintptr_t off = uintptr_t(base);
  uint32_t attr = 0;
  auto ptr = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, uintptr_t at) {
    GLC(glVertexAttribPointer(loc, size, type, norm, glStride, reinterpret_cast<const void*>(at)));
    attr |= 1u << loc;
  };
  bool rhw = (fvf & GFX8_FVF_POSITION_MASK) == GFX8_FVF_XYZRHW;
  ptr(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, off);
  off += rhw ? 16 : 12;
  if (fvf & GFX8_FVF_NORMAL) {
    ptr(1, 3, GL_FLOAT, GL_FALSE, off);
    off += 12;
  }
  // Colours are 0xAARRGGBB words: bytes B, G, R, A in memory.
  if (fvf & GFX8_FVF_DIFFUSE) {
    ptr(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off);
    off += 4;
  }
  if (fvf & GFX8_FVF_SPECULAR) {
    ptr(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, off);
    off += 4;
  }
  for (uint32_t k = 0; k < gfx8FvfTexCount(fvf); ++k) {
    uint32_t n = gfx8FvfTexSize(fvf, k);
    ptr(4 + k, GLint(n), GL_FLOAT, GL_FALSE, off);
    off += 4 * n;
  }
  // The exclusive or picks out the locations whose state differs: going from 0b0111 to 0b0101
  // disables location 1 and leaves the others alone. An array left enabled would go on reading
  // through the pointer of an earlier layout.
  for (GLuint i = 0; i < 12; ++i)
    if (((attr ^ _gl.attribs) >> i) & 1)
      GLC((attr >> i) & 1 ? glEnableVertexAttribArray(i) : glDisableVertexAttribArray(i));
  _gl.attribs = attr;
}

// GL may give a deleted name to the next object it makes. The cached bindings are therefore
// forgotten as well, or a new object with the old name would look already bound.
void _gfx8GlDevice::_doReleaseNative(_gfx8Resource* r) {
  if (!r->_native || !_context) return;
  _current();
  switch (r->_type) {
    case GFX8_RTYPE_TEXTURE:
    case GFX8_RTYPE_CUBETEXTURE:
      for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s)
        if (_gl.boundTex[s] == r->_native) _gl.boundTex[s] = 0;
      GLC(glDeleteTextures(1, &r->_native));
      break;
    case GFX8_RTYPE_VERTEXBUFFER:
    case GFX8_RTYPE_INDEXBUFFER:
      // ~0u stands for no known buffer, which also makes _attributes set its pointers again even
      // if the format, stride and base match.
      if (_gl.vb == r->_native) _gl.vb = ~0u;
      if (_gl.ib == r->_native) _gl.ib = ~0u;
      GLC(glDeleteBuffers(1, &r->_native));
      break;
    case GFX8_RTYPE_SURFACE: GLC(glDeleteRenderbuffers(1, &r->_native)); break;
    default: break;
  }
  // Zero marks the resource as having no GL object, so a later upload creates one and sends
  // everything.
  r->_native = 0;
}
