// Held draws of the OpenGL device: draws of screen vertices (the interface's
// quads, text and lines, particles, flares) are held back and sent in
// batches, one a state and kind of primitive, so that a frame of hundreds of
// small draws reaches GL in a few. A draw joins the latest batch of its state
// unless a batch after that one may touch one of its pixels; everything else
// that draws, clears over held draws or reads the frame sends them first.
// Pixels come out as drawn one by one: only draws that share no pixel change
// places, and each draw reaches the rasterizer as the primitive it came in
// (a batch is one multiple draw of them), so every triangle is set up as
// before. The check of gfx8_testface.h proves it on any frame.
// Depends on the device's states and drawing (gfx8_gl_device.cpp).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/gfx8/gfx8_gl_device_local.h"

// ---- State -------------------------------------------------------------------

namespace {

bool g_batching = true;
uint32_t g_checkEvery = 0;
bool g_reverse = false;
// What the check found (gfx8_testface.h).
struct CheckFigures {
  uint64_t flushes = 0, draws = 0, mismatches = 0, pixels = 0;
};
CheckFigures g_check;
uint64_t g_glDraws = 0;
uint64_t g_magnifiedBatches = 0;

// Batches a draw looks back over for its state before it starts a new one,
// and what may be held at once before the batches go out anyway.
constexpr uint32_t kLookBack = 64;
constexpr uint32_t kBatchesMax = 1024;
constexpr size_t kHeldBytesMax = size_t(4) << 20;
// Pixels around a draw's corners it may still touch (the half-pixel shift,
// lines and edges): more only costs a batch now and then.
constexpr int32_t kMargin = 2;
constexpr float kFar = 1e9f;  // beyond any target
constexpr _gfx8PixelRect kEverywhere{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// ---- Internal functions --------------------------------------------------------

// The pixels a draw of `count` screen vertices may touch: every corner's
// position widened by the margin; anywhere when a corner is not finite or
// lies behind the eye (its triangle may then cover what its corners do not).
_gfx8PixelRect pixelsOf(const uint8_t* v, uint32_t count, uint32_t stride) {
  float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
  for (uint32_t i = 0; i < count; ++i, v += stride) {
    float p[4];
    std::memcpy(p, v, sizeof p);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[3]) || p[3] < 0.0f) return kEverywhere;
    x0 = std::min(x0, p[0]);
    y0 = std::min(y0, p[1]);
    x1 = std::max(x1, p[0]);
    y1 = std::max(y1, p[1]);
  }
  auto whole = [](float f) { return int32_t(std::clamp(f, -kFar, kFar)); };
  return _gfx8PixelRect{whole(std::floor(x0)) - kMargin, whole(std::floor(y0)) - kMargin,
                        whole(std::ceil(x1)) + kMargin + 1, whole(std::ceil(y1)) + kMargin + 1};
}

_gfx8PixelRect unite(const _gfx8PixelRect& a, const _gfx8PixelRect& b) {
  return _gfx8PixelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                        std::max(a.bottom, b.bottom)};
}

bool batchTouches(const _gfx8HeldBatch& b, const _gfx8PixelRect& r) {
  if (!b.bounds.overlaps(r)) return false;
  for (const _gfx8PixelRect& d : b.draws)
    if (d.overlaps(r)) return true;
  return false;
}

}  // namespace

void _countGlDraw() { ++g_glDraws; }

// ---- Test face (gfx8_testface.h; product code never calls these) -------------

void _gfx8SetBatching(bool on) { g_batching = on; }
void _gfx8SetBatchCheck(uint32_t frames) { g_checkEvery = frames; }
void _gfx8BatchCheckCounts(uint64_t* flushes, uint64_t* draws, uint64_t* mismatches, uint64_t* pixels) {
  *flushes = g_check.flushes;
  *draws = g_check.draws;
  *mismatches = g_check.mismatches;
  *pixels = g_check.pixels;
}
void _gfx8ReverseBatchesForTest(bool on) { g_reverse = on; }
uint64_t _gfx8GlDrawCount() { return g_glDraws; }
uint64_t _gfx8MagnifiedBatchCount() { return g_magnifiedBatches; }

// ---- Holding draws ---------------------------------------------------------------

// A stretched picture costs a software rasterizer most in working out each
// pixel's level of detail for its mipmaps, though every pixel of it samples
// level 0 with the magnification filter. Screen triangles whose corners share
// one rhw interpolate their coordinates affinely, so a triangle's texel steps
// a pixel follow from its corners exactly; their summed sizes bound any
// measure of them a rasterizer takes, and a level of detail of -1 at most
// (half a texel a pixel, the stage's bias included) leaves room for its
// rounding and for either threshold of magnification.
uint32_t _gfx8GlDevice::_magnifiedStages(uint32_t type, const uint8_t* v, uint32_t count) const {
  if ((type != GFX8_PT_TRIANGLELIST && type != GFX8_PT_TRIANGLEFAN) || count < 3) return 0;
  const uint32_t stride = _stream.stride;
  auto at = [&](uint32_t vertex, uint32_t offset) {
    float f;
    std::memcpy(&f, v + size_t(vertex) * stride + offset, sizeof f);
    return f;
  };
  constexpr uint32_t kRhwAt = 12;
  for (uint32_t i = 1; i < count; ++i)
    if (std::memcmp(v + size_t(i) * stride + kRhwAt, v + kRhwAt, sizeof(float)) != 0) return 0;
  // Where each coordinate set starts in a vertex (screen vertices carry no normal).
  if (_fvf & GFX8_FVF_NORMAL) return 0;
  uint32_t setAt[8] = {};
  const uint32_t sets = std::min(gfx8FvfTexCount(_fvf), 8u);
  uint32_t offset = 16 + ((_fvf & GFX8_FVF_DIFFUSE) ? 4 : 0) + ((_fvf & GFX8_FVF_SPECULAR) ? 4 : 0);
  for (uint32_t k = 0; k < sets; ++k) {
    setAt[k] = offset;
    offset += 4 * gfx8FvfTexSize(_fvf, k);
  }
  if (offset > stride) return 0;
  uint32_t stages = 0;
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    const uint32_t* t = _tss[s];
    if (t[GFX8_TSS_COLOROP] == GFX8_TOP_DISABLE || t[GFX8_TSS_COLOROP] >= GFX8_TOP_COUNT) break;
    if (!_textures[s] || _textures[s]->GetType() != GFX8_RTYPE_TEXTURE) continue;
    const uint32_t mag = t[GFX8_TSS_MAGFILTER], min = t[GFX8_TSS_MINFILTER];
    if ((mag != GFX8_TEXF_POINT && mag != GFX8_TEXF_LINEAR) || (min != GFX8_TEXF_POINT && min != GFX8_TEXF_LINEAR))
      continue;
    // Coordinate pairs of the vertex, as they are or through the stage's
    // matrix (an affine map), and no lowest level but 0.
    const uint32_t set = t[GFX8_TSS_TEXCOORDINDEX], ttff = t[GFX8_TSS_TEXTURETRANSFORMFLAGS];
    if (set >= sets || gfx8FvfTexSize(_fvf, set) != 2 || (ttff != GFX8_TTFF_DISABLE && ttff != GFX8_TTFF_COUNT2) ||
        t[GFX8_TSS_MAXMIPLEVEL] != 0)
      continue;
    gfx8Matrix m{};
    for (uint32_t i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    if (ttff == GFX8_TTFF_COUNT2) m = _transform[GFX8_TS_TEXTURE0 + s];
    const double bias = gfx8BitsFloat(t[GFX8_TSS_MIPMAPLODBIAS]);
    const _gfx8BaseTexture* tex = _gfx8Of(_textures[s]);
    if (!std::isfinite(bias) || !tex || tex->_images.empty()) continue;
    const double width = tex->_images[0].width, height = tex->_images[0].height;
    double worst = 0;
    auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
      const double x0 = at(a, 0), y0 = at(a, 4), x1 = at(b, 0) - x0, y1 = at(b, 4) - y0, x2 = at(c, 0) - x0,
                   y2 = at(c, 4) - y0;
      const double det = x1 * y2 - x2 * y1;
      const uint32_t o = setAt[set];
      // Row vectors (u, v, 1, 0) times the matrix, as the vertex program has them.
      auto uv = [&](uint32_t vertex, uint32_t column) {
        return double(at(vertex, o)) * m.m[0][column] + double(at(vertex, o + 4)) * m.m[1][column] +
               m.m[2][column];
      };
      const double u0 = uv(a, 0), v0 = uv(a, 1), u1 = (uv(b, 0) - u0) * width, v1 = (uv(b, 1) - v0) * height,
                   u2 = (uv(c, 0) - u0) * width, v2 = (uv(c, 1) - v0) * height;
      // A triangle without area may still be drawn once its corners snap: no bound.
      if (det == 0.0) return false;
      const double steps = std::abs(u1 * y2 - u2 * y1) + std::abs(v1 * y2 - v2 * y1) +
                           std::abs(u2 * x1 - u1 * x2) + std::abs(v2 * x1 - v1 * x2);
      worst = std::max(worst, steps / std::abs(det));
      return std::isfinite(worst);
    };
    bool bounded = true;
    if (type == GFX8_PT_TRIANGLELIST)
      for (uint32_t i = 0; bounded && i + 2 < count; i += 3) bounded = triangle(i, i + 1, i + 2);
    else
      for (uint32_t i = 1; bounded && i + 1 < count; ++i) bounded = triangle(0, i, i + 1);
    if (bounded && worst * std::exp2(bias) <= 0.5) stages |= 1u << s;
  }
  return stages;
}

uint32_t _gfx8GlDevice::_heldStateIndex() {
  if (!_heldStates.empty() && _heldStateSeen == _stateVersion &&
      _heldStates[_heldStateLast].stride == _stream.stride)
    return _heldStateLast;
  _gfx8HeldState st;
  std::memset(&st, 0, sizeof st);  // padding too: records compare as bytes
  std::memcpy(st.rs, _rs, sizeof st.rs);
  // Stages from the first one switched off are not read: left zero, so
  // whatever they hold splits no batch.
  for (uint32_t s = 0; s < _GFX8_GL_STAGES; ++s) {
    const uint32_t op = _tss[s][GFX8_TSS_COLOROP];
    if (op == GFX8_TOP_DISABLE || op >= GFX8_TOP_COUNT) break;
    std::memcpy(st.tss[s], _tss[s], sizeof st.tss[s]);
    st.textures[s] = _textures[s];
    // A stage's coordinate transform counts only while it is asked for.
    const uint32_t n = _tss[s][GFX8_TSS_TEXTURETRANSFORMFLAGS] & 7;
    if (n >= 1 && n <= 4) st.texTransforms[s] = _transform[GFX8_TS_TEXTURE0 + s];
  }
  st.viewport = _viewport;
  st.fvf = _fvf;
  st.stride = _stream.stride;
  uint32_t index = 0;
  while (index < _heldStates.size() && std::memcmp(&_heldStates[index], &st, sizeof st) != 0) ++index;
  if (index == _heldStates.size()) _heldStates.push_back(st);
  _heldStateSeen = _stateVersion;
  _heldStateLast = index;
  return index;
}

bool _gfx8GlDevice::_holdDraw(uint32_t type, uint32_t first, uint32_t count) {
  if (!g_batching || (_fvf & GFX8_FVF_POSITION_MASK) != GFX8_FVF_XYZRHW) return false;
  if (type != GFX8_PT_TRIANGLELIST && type != GFX8_PT_TRIANGLEFAN && type != GFX8_PT_LINELIST) return false;
  const uint32_t stride = _stream.stride;
  const size_t bytes = size_t(count) * stride;
  if (_batchCount >= kBatchesMax || _heldBytes + bytes > kHeldBytesMax) _flushHeld();
  // The check takes a sending whole or not at all.
  if (_batchCount == 0) _checking = g_checkEvery && _frames % g_checkEvery == 0;
  const uint8_t* v = _stream.vb->_bits.data() + size_t(first) * stride;
  const _gfx8PixelRect r = pixelsOf(v, count, stride);
  _magnified = _magnifiedStages(type, v, count);
  const uint32_t state = _heldStateIndex();
  // The latest batch of this state, unless a batch after it may touch the draw.
  int64_t join = -1;
  for (int64_t b = int64_t(_batchCount) - 1, looked = 0; b >= 0 && looked < kLookBack; --b, ++looked) {
    const _gfx8HeldBatch& hb = _batches[size_t(b)];
    if (hb.state == state) {
      join = b;
      break;
    }
    if (batchTouches(hb, r)) break;
  }
  if (join < 0) {
    if (_batchCount == _batches.size()) _batches.emplace_back();
    _gfx8HeldBatch& nb = _batches[_batchCount];
    nb.state = state;
    nb.vertices.clear();
    nb.count = 0;
    nb.draws.clear();
    nb.primitives.clear();
    nb.bounds = r;
    nb.magnified = _magnified;
    join = _batchCount++;
  }
  _gfx8HeldBatch& hb = _batches[size_t(join)];
  // A batch is one draw: its stages are magnified where each of its draws' are.
  hb.magnified &= _magnified;
  hb.primitives.push_back(_gfx8HeldPrimitive{_gfx8GlPrimitive(type), GLint(hb.count), GLsizei(count)});
  hb.vertices.insert(hb.vertices.end(), v, v + bytes);
  hb.count += count;
  _heldBytes += bytes;
  hb.bounds = unite(hb.bounds, r);
  hb.draws.push_back(r);
  if (_checking) {
    _checkDraws.push_back(_gfx8HeldDraw{state, type, uint32_t(_checkVertices.size()), count});
    _checkVertices.insert(_checkVertices.end(), v, v + size_t(count) * stride);
  }
  return true;
}

bool _gfx8GlDevice::_heldOverlaps(const _gfx8PixelRect& r) const {
  for (uint32_t b = 0; b < _batchCount; ++b)
    if (batchTouches(_batches[b], r)) return true;
  return false;
}

void _gfx8GlDevice::_doTextureChanging(_gfx8BaseTexture* t) {
  for (const _gfx8HeldState& st : _heldStates)
    for (gfx8BaseTexture* held : st.textures)
      if (held && _gfx8Of(held) == t) {
        _flushHeld();
        return;
      }
}

// ---- Sending them ----------------------------------------------------------------

void _gfx8GlDevice::_saveHeldState(_gfx8HeldState* saved) const {
  std::memcpy(saved->textures, _textures, sizeof saved->textures);
  std::memcpy(saved->rs, _rs, sizeof saved->rs);
  std::memcpy(saved->tss, _tss, sizeof saved->tss);
  std::memcpy(saved->texTransforms, &_transform[GFX8_TS_TEXTURE0], sizeof saved->texTransforms);
  saved->viewport = _viewport;
  saved->fvf = _fvf;
}

void _gfx8GlDevice::_useHeldState(const _gfx8HeldState& st) {
  // Raw pointers, no references: every texture here lives until the
  // sending is over (its last release sends first).
  std::memcpy(_textures, st.textures, sizeof st.textures);
  std::memcpy(_rs, st.rs, sizeof st.rs);
  std::memcpy(_tss, st.tss, sizeof st.tss);
  if (std::memcmp(&_transform[GFX8_TS_TEXTURE0], st.texTransforms, sizeof st.texTransforms) != 0) {
    std::memcpy(&_transform[GFX8_TS_TEXTURE0], st.texTransforms, sizeof st.texTransforms);
    ++_versionTransform;
  }
  _viewport = st.viewport;
  _fvf = st.fvf;
}

void _gfx8GlDevice::_sendBatches() {
  // Each batch's vertices lie after the batches before it in the buffer.
  _batchOffsets.resize(_batchCount);
  uint64_t at = 0;
  for (uint32_t b = 0; b < _batchCount; ++b) {
    _batchOffsets[b] = at;
    at += _batches[b].vertices.size();
  }
  for (uint32_t n = 0; n < _batchCount; ++n) {
    const uint32_t b = g_reverse ? _batchCount - 1 - n : n;
    const _gfx8HeldBatch& hb = _batches[b];
    const _gfx8HeldState& st = _heldStates[hb.state];
    _useHeldState(st);
    _magnified = hb.magnified;
    if (!_prepare()) continue;
    if (_magnified) ++g_magnifiedBatches;
    _attributes(_heldVbo, st.fvf, st.stride, _batchOffsets[b]);
    // Runs of one primitive in one multiple draw each.
    for (size_t i = 0; i < hb.primitives.size();) {
      const GLenum mode = hb.primitives[i].mode;
      _firsts.clear();
      _counts.clear();
      for (; i < hb.primitives.size() && hb.primitives[i].mode == mode; ++i) {
        _firsts.push_back(hb.primitives[i].first);
        _counts.push_back(hb.primitives[i].count);
      }
      _countGlDraw();
      GLC(glMultiDrawArrays(mode, _firsts.data(), _counts.data(), GLsizei(_firsts.size())));
    }
  }
}

void _gfx8GlDevice::_sendOneByOne() {
  const uint64_t base = _heldBytes;
  _sampleAsAsked = true;
  for (const _gfx8HeldDraw& d : _checkDraws) {
    const _gfx8HeldState& st = _heldStates[d.state];
    _useHeldState(st);
    if (!_prepare()) continue;
    _attributes(_heldVbo, st.fvf, st.stride, base + d.first);
    GLC(glDrawArrays(_gfx8GlPrimitive(d.type), 0, GLsizei(d.count)));
  }
  _sampleAsAsked = false;
}

void _gfx8GlDevice::_flushHeld() {
  if (_batchCount == 0) {
    _heldStates.clear();
    return;
  }
  _current();
  // Every batch's vertices (and the draws as they came, when checked) in one buffer.
  const size_t held = _heldBytes;
  const size_t total = held + _checkVertices.size();
  if (!_heldVbo) GLC(glGenBuffers(1, &_heldVbo));
  GLC(glBindBuffer(GL_ARRAY_BUFFER, _heldVbo));
  GLC(glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total), nullptr, GL_STREAM_DRAW));
  size_t at = 0;
  for (uint32_t b = 0; b < _batchCount; ++b) {
    const std::vector<uint8_t>& v = _batches[b].vertices;
    GLC(glBufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(v.size()), v.data()));
    at += v.size();
  }
  if (!_checkVertices.empty())
    GLC(glBufferSubData(GL_ARRAY_BUFFER, GLintptr(held), GLsizeiptr(_checkVertices.size()),
                        _checkVertices.data()));
  // The vertex array points elsewhere until the batches point it here.
  _gl.vb = _heldVbo;
  _gl.layoutFvf = ~0u;
  _gfx8HeldState saved;
  _saveHeldState(&saved);
  const uint32_t magnified = _magnified;
  if (_checking) _checkFlush();
  else _sendBatches();
  _useHeldState(saved);
  _magnified = magnified;
  _batchCount = 0;
  _heldBytes = 0;
  _heldStates.clear();
  _checkDraws.clear();
  _checkVertices.clear();
}

// ---- The check -------------------------------------------------------------------

void _gfx8GlDevice::_checkFlush() {
  const uint32_t w = _target->_width, h = _target->_height;
  const bool depth = _targetDepth != nullptr;
  if (!_checkFbo || _checkWidth != w || _checkHeight != h) {
    if (!_checkFbo) {
      GLC(glGenFramebuffers(1, &_checkFbo));
      GLC(glGenTextures(1, &_checkColour));
      GLC(glGenRenderbuffers(1, &_checkDepth));
    }
    GLC(glBindTexture(GL_TEXTURE_2D, _checkColour));
    GLC(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    for (auto& b : _gl.boundTex) b = 0;
    GLC(glBindRenderbuffer(GL_RENDERBUFFER, _checkDepth));
    GLC(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(w), GLsizei(h)));
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, _checkFbo));
    GLC(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _checkColour, 0));
    GLC(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _checkDepth));
    _boundFbo = ~0u;
    _checkWidth = w;
    _checkHeight = h;
  }
  const GLuint target = _targetFbo();
  const GLbitfield bits = GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0);
  auto copy = [&](GLuint from, GLuint to) {
    GLC(glBindFramebuffer(GL_READ_FRAMEBUFFER, from));
    GLC(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to));
    GLC(glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), bits, GL_NEAREST));
    _boundFbo = ~0u;
  };
  auto read = [&](std::vector<uint32_t>* colour, std::vector<uint32_t>* z) {
    GLC(glBindFramebuffer(GL_FRAMEBUFFER, target));
    _boundFbo = target;
    colour->resize(size_t(w) * h);
    GLC(glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, colour->data()));
    z->assign(depth ? size_t(w) * h : 0, 0);
    if (depth) GLC(glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, z->data()));
  };
  std::vector<uint32_t> oneColour, oneDepth, batchColour, batchDepth;
  copy(target, _checkFbo);
  _sendOneByOne();
  read(&oneColour, &oneDepth);
  copy(_checkFbo, target);
  _sendBatches();
  read(&batchColour, &batchDepth);
  uint64_t differ = 0;
  size_t first = SIZE_MAX;  // the first value that differs: colour, then depth
  for (size_t i = 0; i < oneColour.size(); ++i)
    if (oneColour[i] != batchColour[i]) {
      ++differ;
      first = std::min(first, i);
    }
  for (size_t i = 0; i < oneDepth.size(); ++i)
    if (oneDepth[i] != batchDepth[i]) {
      ++differ;
      if (first == SIZE_MAX) first = oneColour.size() + i;
    }
  ++g_check.flushes;
  g_check.draws += _checkDraws.size();
  if (differ) {
    ++g_check.mismatches;
    g_check.pixels += differ;
    if (_imports.log) {
      const bool colour = first < oneColour.size();
      const size_t at = colour ? first : first - oneColour.size();
      const uint32_t one = colour ? oneColour[at] : oneDepth[at],
                     batched = colour ? batchColour[at] : batchDepth[at];
      // The target's row 0 is the frame's top row.
      const size_t x = at % w, y = at / w;
      char line[256];
      std::snprintf(
          line, sizeof line,
          "gfx8: batched draws (%zu) left %llu values otherwise in frame %llu; the first: %s of (%zu, %zu), "
          "%08x instead of %08x\n",
          _checkDraws.size(), static_cast<unsigned long long>(differ), static_cast<unsigned long long>(_frames),
          colour ? "colour" : "depth", x, y, batched, one);
      _imports.log(_imports.logContext, line);
    }
  }
}
