// Formats and values of gfx8: result texts, pixel formats and their sizes,
// pixel conversion to and from 0xAARRGGBB, vertex formats, primitive counts,
// float bits of states, and the matrix helpers the devices share.
// Depends only on the standard library; no graphics headers here.

#include "platform/gfx8/gfx8_local.h"

#include <algorithm>
#include <cstring>

// ---- Internal functions ----------------------------------------------------

namespace {

// Turns format codes, vertex format words and primitive counts into sizes, and converts single
// pixels between their stored bytes and 0xAARRGGBB. Nothing here keeps state, so the functions can
// be called in any order. An image size builds on the row pitch, which builds on bytes per pixel
// or, for compressed formats, on 4x4 blocks; the vertex stride likewise adds up the size of each
// texture coordinate set. The size functions answer 0 for a format or layout they do not know.
uint32_t _expand(uint32_t v, uint32_t bits) {
  // Replicates the high bits so that full scale maps to 255.
  if (bits == 0) return 0;
  uint32_t x = v << (8 - bits);
  // With 3 bits, v = 5 gives 160, then 160 | 20 = 180, then 180 | 22 = 182. A 5-bit 31 goes from
  // 248 to 255 in one round.
  for (uint32_t have = bits; have < 8; have += bits) x |= x >> bits;
  return x & 0xFF;
}

}  // namespace

gfx8Matrix _gfx8Identity() {
  gfx8Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// For row vectors the left factor is applied first, which is why _uploadUniforms passes the world
// matrix before the view.
gfx8Matrix _gfx8Multiply(const gfx8Matrix& a, const gfx8Matrix& b) {
  gfx8Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

uint32_t _gfx8DecodePixel(uint32_t format, const uint8_t* p) {
  uint32_t v16 = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
  uint32_t a = 255, r = 0, g = 0, b = 0;
  switch (format) {
    case GFX8_FMT_A8R8G8B8:
      b = p[0];
      g = p[1];
      r = p[2];
      a = p[3];
      break;
    case GFX8_FMT_X8R8G8B8:
    case GFX8_FMT_R8G8B8:
      b = p[0];
      g = p[1];
      r = p[2];
      break;
    case GFX8_FMT_R5G6B5:
      r = _expand(v16 >> 11, 5);
      g = _expand((v16 >> 5) & 63, 6);
      b = _expand(v16 & 31, 5);
      break;
    // The alpha bit sits above the same 5-5-5 colour layout, so only alpha is set here and the X
    // format's case does the rest.
    case GFX8_FMT_A1R5G5B5: a = (v16 & 0x8000) ? 255 : 0; [[fallthrough]];
    case GFX8_FMT_X1R5G5B5:
      r = _expand((v16 >> 10) & 31, 5);
      g = _expand((v16 >> 5) & 31, 5);
      b = _expand(v16 & 31, 5);
      break;
    case GFX8_FMT_A4R4G4B4: a = _expand(v16 >> 12, 4); [[fallthrough]];
    case GFX8_FMT_X4R4G4B4:
      r = _expand((v16 >> 8) & 15, 4);
      g = _expand((v16 >> 4) & 15, 4);
      b = _expand(v16 & 15, 4);
      break;
    // Alpha is the high byte and colour the low one, so the 8-bit case below can read p[0] for
    // both formats.
    case GFX8_FMT_A8R3G3B2: a = v16 >> 8; [[fallthrough]];
    case GFX8_FMT_R3G3B2:
      r = _expand((p[0] >> 5) & 7, 3);
      g = _expand((p[0] >> 2) & 7, 3);
      b = _expand(p[0] & 3, 2);
      break;
    case GFX8_FMT_A8: a = p[0]; break;
    // Compressed and depth codes end here and give transparent black.
    default: return 0;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

void _gfx8EncodePixel(uint32_t format, uint32_t argb, uint8_t* p) {
  // Channels lose their low bits without rounding, so a round trip can shift a value: 100 in five
  // bits is 12, which decodes to 99.
  uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  uint32_t v = 0;
  switch (format) {
    case GFX8_FMT_A8R8G8B8:
    case GFX8_FMT_X8R8G8B8:
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = uint8_t(a);
      return;
    case GFX8_FMT_R8G8B8:
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      return;
    case GFX8_FMT_R5G6B5: v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
    case GFX8_FMT_A1R5G5B5:
    // The X formats receive the alpha bits too; _gfx8DecodePixel ignores them and returns 255.
    case GFX8_FMT_X1R5G5B5: v = ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); break;
    case GFX8_FMT_A4R4G4B4:
    case GFX8_FMT_X4R4G4B4: v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4); break;
    case GFX8_FMT_A8R3G3B2: v = (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6); break;
    case GFX8_FMT_R3G3B2: p[0] = uint8_t(((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6)); return;
    case GFX8_FMT_A8: p[0] = uint8_t(a); return;
    default: return;
  }
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// ---- Public functions: formats and values ------------------------------------

const char* gfx8ResultText(int32_t result) {
  switch (result) {
    case GFX8_OK: return "no error";
    case GFX8_ERR_INVALIDCALL: return "invalid call";
    case GFX8_ERR_NOTAVAILABLE: return "not available";
    case GFX8_ERR_OUTOFVIDEOMEMORY: return "out of video memory";
    case GFX8_ERR_DEVICELOST: return "device lost";
    case GFX8_ERR_WASSTILLDRAWING: return "was still drawing";
    case GFX8_ERR_FAILED: return "failed";
    default: return "unknown error";
  }
}

bool gfx8FormatIsCompressed(uint32_t f) { return f >= GFX8_FMT_DXT1 && f <= GFX8_FMT_DXT5; }

uint32_t gfx8FormatBytesPerPixel(uint32_t f) {
  switch (f) {
    case GFX8_FMT_A8R8G8B8:
    case GFX8_FMT_X8R8G8B8:
    case GFX8_FMT_D24S8:
    case GFX8_FMT_D32: return 4;
    case GFX8_FMT_R8G8B8: return 3;
    case GFX8_FMT_R5G6B5:
    case GFX8_FMT_X1R5G5B5:
    case GFX8_FMT_A1R5G5B5:
    case GFX8_FMT_A4R4G4B4:
    case GFX8_FMT_X4R4G4B4:
    case GFX8_FMT_A8R3G3B2:
    case GFX8_FMT_D16:
    case GFX8_FMT_INDEX16: return 2;
    case GFX8_FMT_R3G3B2:
    case GFX8_FMT_A8: return 1;
    default: return 0;
  }
}

uint32_t gfx8FormatPitch(uint32_t f, uint32_t width) {
  // A partly covered block counts whole: width 5 in DXT1 is two blocks, 16 bytes. The lower bound
  // of 1 matters only for width 0.
  if (gfx8FormatIsCompressed(f)) return std::max(1u, (width + 3) / 4) * (f == GFX8_FMT_DXT1 ? 8 : 16);
  return width * gfx8FormatBytesPerPixel(f);
}

uint32_t gfx8FormatImageSize(uint32_t f, uint32_t width, uint32_t height) {
  // Compressed images count rows of blocks: 5x5 in DXT1 has two rows of 16 bytes, 32 in all.
  uint32_t rows = gfx8FormatIsCompressed(f) ? std::max(1u, (height + 3) / 4) : height;
  return gfx8FormatPitch(f, width) * rows;
}

uint32_t gfx8FloatBits(float f) {
  uint32_t u;
  // Copying the bytes keeps the bit pattern without breaking the aliasing rules; 1.0f gives
  // 0x3F800000.
  std::memcpy(&u, &f, 4);
  return u;
}

float gfx8BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t gfx8FvfTexCount(uint32_t fvf) { return (fvf & GFX8_FVF_TEXCOUNT_MASK) >> GFX8_FVF_TEXCOUNT_SHIFT; }

uint32_t gfx8FvfTexSize(uint32_t fvf, uint32_t set) {
  // Two bits per set, from bit 16 up, select the number of floats. Code 0 means two, so a word
  // with these bits clear has plain 2D coordinates.
  static const uint32_t sizes[4] = {2, 3, 4, 1};
  if (set >= GFX8_MAX_TEXCOORDS) return 0;  // no such set (and no shift past the word)
  return sizes[(fvf >> (16 + 2 * set)) & 3];
}

uint32_t gfx8FvfStride(uint32_t fvf) {
  uint32_t pos = fvf & GFX8_FVF_POSITION_MASK;
  if (pos != GFX8_FVF_XYZ && pos != GFX8_FVF_XYZRHW) return 0;
  uint32_t n = gfx8FvfTexCount(fvf);
  if (n > GFX8_MAX_TEXCOORDS) return 0;
  uint32_t s = pos == GFX8_FVF_XYZ ? 12 : 16;
  if (fvf & GFX8_FVF_NORMAL) s += 12;
  if (fvf & GFX8_FVF_DIFFUSE) s += 4;
  if (fvf & GFX8_FVF_SPECULAR) s += 4;
  // Position, normal and one two-float set make 12 + 12 + 8 = 32. _GlDevice::_layout walks the
  // members in this same order, so the two must change together.
  for (uint32_t k = 0; k < n; ++k) s += 4 * gfx8FvfTexSize(fvf, k);
  return s;
}

uint32_t gfx8PrimitiveVertices(uint32_t type, uint32_t n) {
  if (n == 0) return 0;
  uint64_t v = 0;  // wide, so that a huge count is refused rather than wrapped
  switch (type) {
    case GFX8_PT_POINTLIST: v = n; break;
    case GFX8_PT_LINELIST: v = uint64_t(n) * 2; break;
    case GFX8_PT_LINESTRIP: v = uint64_t(n) + 1; break;
    case GFX8_PT_TRIANGLELIST: v = uint64_t(n) * 3; break;
    case GFX8_PT_TRIANGLESTRIP:
    case GFX8_PT_TRIANGLEFAN: v = uint64_t(n) + 2; break;
    default: return 0;
  }
  // Zero, unknown types and oversized counts all give 0: a line list of 0x80000000 primitives
  // would need 2^32 vertices.
  return v > UINT32_MAX ? 0 : uint32_t(v);
}
