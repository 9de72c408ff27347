// A picture level into a caller's packed buffer: the general per-channel rule
// and the fixed loops of the common texture uploads, which give the same bytes.
#include <cstring>

#include "modeldb/pictures/pictures_local.h"
#include "modeldb/pictures/pxa.h"

// ---- Internal functions ----------------------------------------------------

namespace {

constexpr uint32_t ARGB4444[4] = {0x0F00, 0x00F0, 0x000F, 0xF000};          // R, G, B, A
constexpr uint32_t ARGB8888[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};      // R, G, B, A
constexpr uint32_t RGB888_LOW[3] = {0xFF0000, 0xFF00, 0xFF};                // R, G, B
constexpr uint32_t RGB888_HIGH[3] = {0xFF000000, 0xFF0000, 0xFF00};         // R, G, B

struct _Level {
  const uint8_t* pixels;
  uint32_t width, height;
  int size;
};

bool _level(const pxaPICTURE* p, int32_t level, _Level* out) {
  const uint8_t* pixels = pxaGetMipmap(p, level);
  if (!pixels || !pxaHeaderIsSound(&p->header)) return false;
  *out = {pixels, p->header.width >> level, p->header.height >> level, static_cast<int>(p->header.bytesPerPixel)};
  return true;
}

// Runs `convert` (packed source value to packed destination value) over
// every pixel; rows are found from their start so that any width works.
template <typename F>
void _each(const _Level& l, uint8_t* out, int pixelSize, int32_t padding, F convert) {
  for (uint32_t row = 0; row < l.height; ++row) {
    const uint8_t* in = l.pixels + static_cast<uint64_t>(row) * l.width * l.size;
    for (uint32_t x = 0; x < l.width; ++x, in += l.size, out += pixelSize)
      _imStorePacked(out, pixelSize, convert(_imLoadPacked(in, l.size)));
    out += padding;
  }
}

// The source channel of each destination channel R, G, B, A.
void _sources(const pxaHEADER* h, _pxaCHANNEL* src, bool* has) {
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(h, ch);
  const _pxaCHANNEL* intensity = nullptr;
  for (int i = 0; i < n && !intensity; ++i)
    if (ch[i].letter == 'I') intensity = &ch[i];
  const char letters[4] = {'R', 'G', 'B', 'A'};
  for (int c = 0; c < 4; ++c) {
    has[c] = false;
    if (c < 3 && intensity) {
      src[c] = *intensity;
      has[c] = true;
      continue;
    }
    for (int i = 0; i < n && !has[c]; ++i)
      if (ch[i].letter == letters[c]) {
        src[c] = ch[i];
        has[c] = true;
      }
  }
}

bool _masksAre(const uint32_t* masks, const uint32_t* want, int n) { return !std::memcmp(masks, want, n * sizeof(uint32_t)); }

// A fixed loop for this conversion, when there is one; false leaves it to
// the general rule.
bool _fixed(const pxaPICTURE* p, const _Level& l, uint8_t* out, int size, int32_t padding, const uint32_t* masks) {
  const pxaHEADER* h = &p->header;
  const int format = pxaHeaderCheckFormat(h);
  if (format == PXA_FMT_RGB888 && size == 4 && _masksAre(masks, RGB888_LOW, 3)) {
    _each(l, out, size, padding, [](uint32_t v) { return v; });
    return true;
  }
  if (format == PXA_FMT_RGB888 && size == 4 && _masksAre(masks, RGB888_HIGH, 3)) {
    _each(l, out, size, padding, [](uint32_t v) { return v << 8; });
    return true;
  }
  const bool to4444 = size == 2 && _masksAre(masks, ARGB4444, 4);
  if (format == PXA_FMT_AI44 && to4444) {
    _each(l, out, size, padding, [](uint32_t v) { return ((v & 0xF0) << 8) | (v & 0xF) * 0x111; });
    return true;
  }
  if (format == PXA_FMT_AI88 && to4444) {
    _each(l, out, size, padding, [](uint32_t v) { return ((v & 0xF000)) | ((v >> 4) & 0xF) * 0x111; });
    return true;
  }
  if (format == PXA_FMT_AI88 && size == 4 && _masksAre(masks, ARGB8888, 4)) {
    _each(l, out, size, padding, [](uint32_t v) { return ((v & 0xFF00) << 16) | (v & 0xFF) * 0x10101; });
    return true;
  }
  // Intensity high, alpha low, nothing else.
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(h, ch);
  if (to4444 && h->bytesPerPixel == 2 && n == 2) {
    const _pxaCHANNEL* i = ch[0].letter == 'I' ? &ch[0] : &ch[1];
    const _pxaCHANNEL* a = ch[0].letter == 'A' ? &ch[0] : &ch[1];
    if (i->letter == 'I' && a->letter == 'A' && i->low == 8 && i->bits == 8 && a->low == 0 && a->bits == 8) {
      _each(l, out, size, padding, [](uint32_t v) { return ((v & 0xF0) << 8) | (v >> 12) * 0x111; });
      return true;
    }
  }
  // The same layout on both sides: the channels' bits as they are.
  if (static_cast<uint32_t>(size) != h->bytesPerPixel) return false;
  _pxaCHANNEL src[4];
  bool has[4];
  _sources(h, src, has);
  uint32_t keep = 0;
  for (int i = 0; i < n; ++i)
    if (!std::strchr("ARGB", ch[i].letter) || !ch[i].letter) return false;
  for (int c = 0; c < 4; ++c) {
    const uint32_t mask = has[c] ? _imOnes(src[c].bits) << src[c].low : 0;
    if (mask != masks[c]) return false;
    keep |= mask;
  }
  if (keep == _imOnes(8 * size)) {
    const size_t row = static_cast<size_t>(l.width) * static_cast<size_t>(size);
    for (uint32_t r = 0; r < l.height; ++r, out += row + static_cast<size_t>(padding))
      std::memcpy(out, l.pixels + r * row, row);
  } else {
    _each(l, out, size, padding, [keep](uint32_t v) { return v & keep; });
  }
  return true;
}

}  // namespace

// ---- Public functions --------------------------------------------------------------

int _pxaPicture2BufferGeneral(const pxaPICTURE* p, int32_t level, void* buffer, int32_t pixelSize, int32_t padding,
                              uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA) {
  _Level l;
  if (!buffer || pixelSize < 1 || pixelSize > 4 || padding < 0 || !_level(p, level, &l)) return 0;
  const uint32_t masks[4] = {maskR, maskG, maskB, maskA};
  _pxaCHANNEL src[4];
  bool has[4];
  _sources(&p->header, src, has);
  int low[4], bits[4];
  bool on[4];
  for (int c = 0; c < 4; ++c) on[c] = _imMaskRun(masks[c], &low[c], &bits[c]) && has[c];
  _each(l, static_cast<uint8_t*>(buffer), pixelSize, padding, [&](uint32_t v) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      if (!on[c]) continue;
      uint64_t value = (v >> src[c].low) & _imOnes(src[c].bits);
      // No bit replication: a 4-bit 15 becomes the 8-bit 240.
      value = bits[c] >= src[c].bits ? value << (bits[c] - src[c].bits) : value >> (src[c].bits - bits[c]);
      out |= static_cast<uint32_t>(value << low[c]) & masks[c];
    }
    return out;
  });
  return 1;
}

int pxaPicture2Buffer(const pxaPICTURE* p, int32_t level, void* buffer, int32_t pixelSize, int32_t padding,
                      uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA) {
  _Level l;
  if (!buffer || pixelSize < 1 || pixelSize > 4 || padding < 0 || !_level(p, level, &l)) return 0;
  const uint32_t masks[4] = {maskR, maskG, maskB, maskA};
  if (_fixed(p, l, static_cast<uint8_t*>(buffer), pixelSize, padding, masks)) return 1;
  return _pxaPicture2BufferGeneral(p, level, buffer, pixelSize, padding, maskR, maskG, maskB, maskA);
}
