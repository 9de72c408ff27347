// .pxa headers: the format table, layouts from masks, the image formats that
// match them, the layout rules every reader checks, and pixel packing.
#include <algorithm>
#include <cstring>

#include "modeldb/pictures/pictures_local.h"
#include "modeldb/pictures/pxa.h"

// ---- Types -----------------------------------------------------------------

namespace {

// Known layouts live in constant rows that are copied into headers or searched for a match, and
// the row index is the format id, so rows and PXA_FMT_ constants must keep the same order. Layouts
// outside the table are built from masks. Code that needs single channels goes through
// _pxaChannels, which turns the packed ranges into shift and width and drops unusable ones.
// pxaHeaderIsSound is the gate for headers from outside; the other functions check only what they
// need themselves.
struct _FORMAT {
  uint32_t bytes;
  uint32_t count;
  char letters[PXA_CHANNELS_MAX];
  uint16_t ranges[PXA_CHANNELS_MAX];
};

// Slots beyond a row's channel count hold 0.
constexpr _FORMAT FORMATS[PXA_FMT_COUNT] = {
    {4, 4, {'A', 'R', 'G', 'B'}, {0x1F18, 0x1710, 0x0F08, 0x0700}},  // ARGB8888
    {2, 4, {'A', 'R', 'G', 'B'}, {0x0F0C, 0x0B08, 0x0704, 0x0300}},  // ARGB4444
    {3, 3, {'R', 'G', 'B'}, {0x1710, 0x0F08, 0x0700}},               // RGB888
    {1, 1, {'A'}, {0x0700}},                                         // A8
    {1, 3, {'R', 'G', 'B'}, {0x0705, 0x0402, 0x0100}},               // RGB332
    {2, 3, {'R', 'G', 'B'}, {0x0F0B, 0x0A05, 0x0400}},               // RGB565
    {2, 4, {'A', 'R', 'G', 'B'}, {0x0F08, 0x0705, 0x0402, 0x0100}},  // ARGB8332
    {2, 4, {'A', 'R', 'G', 'B'}, {0x0F0F, 0x0E0A, 0x0905, 0x0400}},  // ARGB1555
    {1, 1, {'I'}, {0x0700}},                                         // I8
    {1, 2, {'A', 'I'}, {0x0704, 0x0300}},                            // AI44
    {2, 2, {'A', 'I'}, {0x0F08, 0x0700}},                            // AI88
};

// ---- Internal functions ----------------------------------------------------

// The imFORMAT slot of a channel letter, or -1.
int _slot(char letter) {
  switch (letter) {
    case 'R': return IM_CH_R;
    case 'G': return IM_CH_G;
    case 'B': return IM_CH_B;
    case 'A': return IM_CH_A;
    case 'I': return IM_CH_I;
    case '1': return IM_CH_X1;
    // Relies on the three extra channels having consecutive slots from IM_CH_X1 on.
    case '2': return IM_CH_X1 + 1;
    case '3': return IM_CH_X1 + 2;
    default: return -1;
  }
}

// Both ends are inclusive: 0x0A05 is bits 10 down to 5, so 6 bits. PXA_RANGE_NONE would count as 1
// bit, so callers must rule it out first.
int _bits(uint16_t range) { return (range >> 8) - (range & 0xFF) + 1; }

// For 0x0A05 this is six ones shifted up by 5, 0x07E0.
uint32_t _mask(uint16_t range) {
  if (range == PXA_RANGE_NONE) return 0;
  return _imOnes(_bits(range)) << (range & 0xFF);
}

// The mask of the row's channel with this letter, 0 when it has none.
uint32_t _rowMask(const _FORMAT& f, char letter) {
  for (uint32_t i = 0; i < f.count; ++i)
    if (f.letters[i] == letter) return _mask(f.ranges[i]);
  return 0;
}

// Zeroes the unused slots too, because pxaHeaderCheckFormat compares all eight letters.
void _clearChannels(pxaHEADER* h) {
  h->channelCount = 0;
  std::memset(h->letters, 0, sizeof h->letters);
  std::memset(h->ranges, 0, sizeof h->ranges);
}

}  // namespace

// ---- Internal functions shared by the library ----------------------------------

int _pxaChannels(const pxaHEADER* h, _pxaCHANNEL* out) {
  int n = 0;
  // The clamp keeps an unchecked header from reading past ranges or writing past the caller's
  // PXA_CHANNELS_MAX entries.
  const uint32_t count = h->channelCount < PXA_CHANNELS_MAX ? h->channelCount : PXA_CHANNELS_MAX;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t r = h->ranges[i];
    const int low = r & 0xFF, high = r >> 8;
    // Skipped channels leave no gap in the output, so an index there need not be the header's
    // index. A high bit below 32 keeps later shifts within a 32-bit value; whether it lies inside
    // the pixel is tested only by pxaHeaderIsSound.
    if (r == PXA_RANGE_NONE || high < low || high >= 32) continue;
    out[n++] = {h->letters[i], low, high - low + 1};
  }
  return n;
}

uint64_t _pxaPixelBytes(const pxaHEADER* h) {
  uint64_t total = 0;
  const uint32_t levels = h->mipCount < PXA_LEVELS_MAX ? h->mipCount : PXA_LEVELS_MAX;
  // A level counts at most 2^48 pixels, far above any stream's size: sides
  // near 2^31 would otherwise wrap the sum to a small count.
  for (uint32_t i = 0; i < levels; ++i)
    total += std::min(_pxaLevelPixels(h, static_cast<int>(i)), uint64_t{1} << 48) * h->bytesPerPixel;
  // With a sound header, 10 levels of 2^48 pixels at 4 bytes stay below 2^54, so readers can add
  // the data offset and compare without wrapping.
  return total;
}

// ---- Public functions --------------------------------------------------------------

int pxaHeaderIsSound(const pxaHEADER* h) {
  if (!h || h->magic != PXA_MAGIC || h->headerSize != PXA_HEADER_SIZE) return 0;
  if (!h->width || !h->height || h->bytesPerPixel < 1 || h->bytesPerPixel > 4) return 0;
  // The channel count must be bounded before the loop below uses it to index ranges.
  if (h->mipCount < 1 || h->mipCount > PXA_LEVELS_MAX || h->channelCount > PXA_CHANNELS_MAX) return 0;
  for (uint32_t i = 0; i < h->channelCount; ++i) {
    const uint16_t r = h->ranges[i];
    if (r == PXA_RANGE_NONE) continue;
    const uint32_t low = r & 0xFF, high = r >> 8;
    // A 2-byte pixel allows high bits up to 15, so 0x1008 is refused. Letters, overlapping ranges
    // and the data offset are not examined here.
    if (high < low || high >= 8 * h->bytesPerPixel) return 0;
  }
  return 1;
}

// Only an exact row matches: the same channels listed in another order give -1, even with equal
// masks.
int pxaHeaderCheckFormat(const pxaHEADER* h) {
  if (!h || h->magic != PXA_MAGIC) return -1;
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    const _FORMAT& f = FORMATS[id];
    if (h->bytesPerPixel != f.bytes || h->channelCount != f.count) continue;
    bool same = true;
    for (uint32_t i = 0; same && i < PXA_CHANNELS_MAX; ++i) {
      same = h->letters[i] == f.letters[i];
      // An unused slot may also carry the "none" mark.
      if (same) same = h->ranges[i] == f.ranges[i] || (i >= f.count && h->ranges[i] == PXA_RANGE_NONE);
    }
    if (same) return id;
  }
  return -1;
}

// Sets the pixel layout only; sides, level count and data offset stay the caller's. An id out of
// range leaves the header untouched.
void pxaHeaderApplyFormat(pxaHEADER* h, int id) {
  if (!h || id < 0 || id >= PXA_FMT_COUNT) return;
  const _FORMAT& f = FORMATS[id];
  h->magic = PXA_MAGIC;
  h->headerSize = PXA_HEADER_SIZE;
  h->bytesPerPixel = f.bytes;
  h->channelCount = f.count;
  std::memcpy(h->letters, f.letters, sizeof h->letters);
  std::memcpy(h->ranges, f.ranges, sizeof h->ranges);
}

void _pxaHeaderApplyFormat(pxaHEADER* h, uint32_t maskA, uint32_t maskR, uint32_t maskG, uint32_t maskB,
                           uint32_t maskI) {
  if (!h) return;
  h->magic = PXA_MAGIC;
  h->headerSize = PXA_HEADER_SIZE;
  _clearChannels(h);
  const uint32_t masks[5] = {maskA, maskR, maskG, maskB, maskI};
  const char letters[5] = {'A', 'R', 'G', 'B', 'I'};
  int total = 0;
  for (int c = 0; c < 5; ++c) {
    int low, bits;
    if (!_imMaskRun(masks[c], &low, &bits)) continue;
    h->letters[h->channelCount] = letters[c];
    h->ranges[h->channelCount] = pxaRange(low + bits - 1, low);
    ++h->channelCount;
    total += bits;
  }
  // Masks 0xF800, 0x07E0 and 0x001F add up to 5 + 6 + 5 = 16 bits, hence 2 bytes.
  h->bytesPerPixel = static_cast<uint32_t>(total / 8);
}

// A channel the row lacks has mask 0, so the caller must pass 0 for it. Five zero masks match
// nothing, since each row has a channel.
int pxaMaskARGBI2Format(uint32_t maskA, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskI) {
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    const _FORMAT& f = FORMATS[id];
    if (_rowMask(f, 'A') == maskA && _rowMask(f, 'R') == maskR && _rowMask(f, 'G') == maskG &&
        _rowMask(f, 'B') == maskB && _rowMask(f, 'I') == maskI)
      return id;
  }
  return -1;
}

int pxaHeaderCheckImgFormat(const imFORMAT* format) {
  if (!format) return -1;
  for (int id = 0; id < PXA_FMT_COUNT; ++id) {
    const _FORMAT& f = FORMATS[id];
    if (f.bytes * 8 != format->bitsPerPixel) continue;
    bool same = true;
    // Compares widths, not positions, and only for the row's own channels: a 16-bit 5-6-5 format
    // matches RGB565 whatever its alpha width.
    for (uint32_t i = 0; same && i < f.count; ++i) same = _bits(f.ranges[i]) == format->bits[_slot(f.letters[i])];
    if (same) return id;
  }
  return -1;
}

int pxaApplyImgFormat(imFORMAT* format, int id) {
  if (!format || id < 0 || id >= PXA_FMT_COUNT) return 0;
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, id);
  pxaFormat2Image(&h, format);
  return 1;
}

// Overwrites the whole format, not just the widths. Bit positions are lost, and if a letter occurs
// twice the later channel wins.
void pxaFormat2Image(const pxaHEADER* h, imFORMAT* format) {
  if (!h || !format) return;
  *format = imFORMAT{};
  format->origin = IM_ORIGIN_LIBRARY;
  format->bitsPerPixel = h->bytesPerPixel * 8;
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(h, ch);
  for (int i = 0; i < n; ++i) {
    const int slot = _slot(ch[i].letter);
    if (slot >= 0) format->bits[slot] = static_cast<uint8_t>(ch[i].bits);
  }
}

int pxaGetARGBFormat(const pxaHEADER* h, int32_t* bitsA, int32_t* bitsR, int32_t* bitsG, int32_t* bitsB,
                     int32_t* bitsI) {
  if (!h) return 0;
  int32_t bits[5] = {0, 0, 0, 0, 0};  // A, R, G, B, I
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(h, ch);
  for (int i = 0; i < n; ++i) {
    const char* at = std::strchr("ARGBI", ch[i].letter);
    // strchr also finds the terminating zero, so an empty letter needs its own test. Returning
    // here leaves the caller's outputs unwritten; a usable channel '1', '2' or '3' ends here too.
    if (!at || !ch[i].letter) return 0;
    bits[at - "ARGBI"] = ch[i].bits;
  }
  if (bitsA) *bitsA = bits[0];
  if (bitsR) *bitsR = bits[1];
  if (bitsG) *bitsG = bits[2];
  if (bitsB) *bitsB = bits[3];
  if (bitsI) *bitsI = bits[4];
  return 1;
}

uint32_t pxaGetRequestMem(const pxaHEADER* h, int32_t alignment) {
  if (!h || h->magic != PXA_MAGIC || h->mipCount < 1) return 0;
  if (alignment != 1 && alignment != 2 && alignment != 4 && alignment != 8) return 0;
  const uint64_t a = static_cast<uint64_t>(alignment);
  uint64_t total = 0;
  const uint32_t levels = h->mipCount < PXA_LEVELS_MAX ? h->mipCount : PXA_LEVELS_MAX;
  for (uint32_t i = 0; i < levels; ++i) {
    // Checked in two steps so that the product cannot wrap.
    const uint64_t pixels = _pxaLevelPixels(h, static_cast<int>(i));
    if (pixels > UINT32_MAX || pixels * h->bytesPerPixel > UINT32_MAX) return 0;
    const uint64_t bytes = pixels * h->bytesPerPixel;
    // Each level is rounded up separately: 10 bytes at alignment 8 become (10 + 7) / 8 * 8 = 16.
    // The header and extra block are not counted.
    total += (bytes + a - 1) / a * a;
  }
  return total > UINT32_MAX ? 0 : static_cast<uint32_t>(total);
}

int pxaCompareChanId(char a, char b) {
  auto rank = [](char c) {
    const char* at = c ? std::strchr("ARGBI", c) : nullptr;
    // Letters outside ARGBI rank after it by character code, '1' at 256 + 49 = 305. The cast keeps
    // codes above 127 from going negative.
    return at ? static_cast<int>(at - "ARGBI") : 256 + static_cast<unsigned char>(c);
  };
  const int ra = rank(a), rb = rank(b);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

uint32_t pxaHeaderMakePixelDWord(const pxaHEADER* h, const imPIXEL* pixel) {
  if (!h || !pixel) return 0;
  _pxaCHANNEL ch[PXA_CHANNELS_MAX];
  const int n = _pxaChannels(h, ch);
  const char letters[5] = {'R', 'G', 'B', 'A', 'I'};
  const _pxaCHANNEL* of[5] = {};
  int32_t levels[5] = {0, 0, 0, 0, 0};
  for (int c = 0; c < 5; ++c)
    for (int i = 0; i < n && !of[c]; ++i)
      if (ch[i].letter == letters[c]) {
        of[c] = &ch[i];
        // The number of steps, 256 for 8 bits. From 31 bits on it would not fit in int32_t, so it
        // is capped. The first channel with a letter is used.
        levels[c] = ch[i].bits >= 31 ? INT32_MAX : static_cast<int32_t>(1u << ch[i].bits);
      }
  int32_t q[5] = {0, 0, 0, 0, 0};
  imRoundPixel(pixel, levels[0], levels[1], levels[2], levels[3], &q[0], &q[1], &q[2], &q[3]);
  // Intensity needs a second call: its step count goes in the place red's had, so it is derived
  // from the same component as red.
  imRoundPixel(pixel, levels[4], 0, 0, 0, &q[4], nullptr, nullptr, nullptr);
  uint32_t v = 0;
  // Values are not masked before the shift, so each must already fit its channel's width. Full red
  // in RGB565 is 31 << 11 = 0xF800.
  for (int c = 0; c < 5; ++c)
    if (of[c]) v |= static_cast<uint32_t>(q[c]) << of[c]->low;
  return v;
}
