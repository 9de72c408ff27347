// Internals of the picture library shared by its files: mask runs, packed
// little-endian pixels, the .pxa field rules and the general path of the
// buffer conversion (its fixed loops are checked against it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "modeldb/pictures/pxa.h"
#include "modeldb/pictures/tga.h"

// ---- Masks and packed pixels ---------------------------------------------------

// The lowest bit and bit count of a mask's one contiguous run of set bits;
// false for 0 or a mask of several runs.
inline bool _imMaskRun(uint32_t mask, int* low, int* bits) {
  if (!mask) return false;
  int l = __builtin_ctz(mask);
  uint64_t run = static_cast<uint64_t>(mask) >> l;
  if (run & (run + 1)) return false;
  *low = l;
  *bits = __builtin_popcountll(run);
  return true;
}

inline uint32_t _imLoadPacked(const uint8_t* p, int size) {
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

inline void _imStorePacked(uint8_t* p, int size, uint32_t v) {
  for (int i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// All ones in the low `bits` bits (bits 0..32).
inline uint32_t _imOnes(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// ---- .pxa fields ------------------------------------------------------------------

// pxaCreateImage, with the pixels left as they come when `zeroed` is false
// (for a reader that fills every one; the headroom is zero either way).
pxaPICTURE* _pxaCreateLevels(const pxaHEADER* header, bool zeroed);

// A channel of a header: its letter, lowest bit and bit count. A slot marked
// "none" (0xFFFF) has no bits.
struct _pxaCHANNEL {
  char letter;
  int low;
  int bits;
};

// The channels of a header that hold bits, at most PXA_CHANNELS_MAX.
int _pxaChannels(const pxaHEADER* h, _pxaCHANNEL* out);

// Pixels of level i as stored: (width x height) >> 2i, in 64 bits.
inline uint64_t _pxaLevelPixels(const pxaHEADER* h, int level) {
  return (static_cast<uint64_t>(h->width) * h->height) >> (2 * level);
}

// Bytes of all levels as stored (no padding), in 64 bits; a level counts at
// most 2^48 pixels, so the sum cannot wrap.
uint64_t _pxaPixelBytes(const pxaHEADER* h);

// The general per-channel rule of pxaPicture2Buffer, without the fixed loops.
int _pxaPicture2BufferGeneral(const pxaPICTURE* picture, int32_t level, void* buffer, int32_t pixelSize,
                              int32_t padding, uint32_t maskR, uint32_t maskG, uint32_t maskB, uint32_t maskA);

// ---- Named files -------------------------------------------------------------------

// Both file formats report a failed open with the same codes.
static_assert(PXA_ERR_MEMORY == TGA_ERR_MEMORY && PXA_ERR_OPEN == TGA_ERR_OPEN &&
              PXA_ERR_ARGUMENT == TGA_ERR_ARGUMENT);

// Opens a named file, noting the current handle in *previous. On failure:
// null, the previous handle current again, and vekErrorCode 2 (out of
// memory), 3 (cannot be opened) or 6.
tioHANDLE* _picOpen(const char* fileName, uint32_t mode, tioHANDLE** previous);
// Closes a handle of _picOpen and makes the previous one current again;
// vekErrorCode is kept. `failed` drops what a writing handle wrote. Returns
// true when the handle closed cleanly and had not failed.
bool _picClose(tioHANDLE* h, tioHANDLE* previous, bool failed);
