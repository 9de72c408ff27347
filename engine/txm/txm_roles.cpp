// Material texture roles, their sort into role slots, and the software blend
// of two textures into a third through the lock callback.
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/txm/txm.h"

// ---- Internal functions ----------------------------------------------------

namespace {

// One pair of the lookup that turns a packed four-character code into a role number.
struct RoleCode {
  uint32_t code;
  int32_t role;
};

// Codes are multi-character literals, so the usual compilers put the first letter in the highest
// byte. Light maps and detail textures have a code for their first role alone, yet roleSlots
// accepts all four numbers of each group.
constexpr RoleCode kRoleCodes[] = {
    {'BAS1', TXM_ROLE_BASE},      {'BAS2', TXM_ROLE_BASE + 1},  {'BAS3', TXM_ROLE_BASE + 2},
    {'BAS4', TXM_ROLE_BASE + 3},  {'LM_1', TXM_ROLE_LIGHT},     {'DET1', TXM_ROLE_DETAIL},
    {'ALP1', TXM_ROLE_ALPHA},     {'ALP2', TXM_ROLE_ALPHA + 1}, {'ALP3', TXM_ROLE_ALPHA + 2},
    {'ALP4', TXM_ROLE_ALPHA + 3},
};

// Role slot of a role number in the texture order (base, light, alpha,
// detail) and in the index order (base, alpha, light, detail); false for a
// number that is no role.
bool roleSlots(int32_t role, int32_t* texSlot, int32_t* indexSlot) {
  struct Group {
    int32_t first, tex, index;
  };
  // Light and alpha swap places between the two orders. Role 4097 gives texture slot 9 and index
  // slot 5, while role 17 gives texture slot 5 and index slot 9.
  constexpr Group groups[] = {
      {TXM_ROLE_BASE, 0, 0}, {TXM_ROLE_LIGHT, 4, 8}, {TXM_ROLE_ALPHA, 8, 4}, {TXM_ROLE_DETAIL, 12, 12}};
  for (const Group& gr : groups) {
    // The four ranges do not overlap, so one group at most can match. Role 4 falls between groups
    // and leaves both outputs unset.
    if (role >= gr.first && role < gr.first + 4) {
      *texSlot = gr.tex + role - gr.first;
      *indexSlot = gr.index + role - gr.first;
      return true;
    }
  }
  return false;
}

// Copying bytes permits unaligned pixels. The zeroed word keeps the unused bytes clear for 2-byte
// pixels, and bytes must not exceed 4.
uint32_t loadPixel(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  std::memcpy(&v, p, static_cast<size_t>(bytes));
  return v;
}

void storePixel(uint8_t* p, int bytes, uint32_t v) { std::memcpy(p, &v, static_cast<size_t>(bytes)); }

// Mask 0xF800 shifts by 11, so pixel 0xF800 gives 31. An empty mask is caught first because its
// shift of 32 would be undefined.
uint32_t channel(uint32_t v, uint32_t mask) { return mask ? (v & mask) >> std::countr_zero(mask) : 0; }

// The final mask cuts off bits that would spill into a neighbouring channel.
uint32_t place(uint32_t value, uint32_t mask) { return mask ? (value << std::countr_zero(mask)) & mask : 0; }

// (a w + b (256 - w)) >> 8 of one channel.
uint32_t mix(uint32_t a, uint32_t b, uint32_t w) { return (a * w + b * (256 - w)) >> 8; }

// Scales by the largest value the mask can hold: with five bits, 31 becomes 255 and 16 becomes
// 131.
uint32_t to8Bits(uint32_t value, uint32_t mask) {
  uint32_t max = mask ? mask >> std::countr_zero(mask) : 0;
  return max ? value * 255 / max : 0;
}

// Step 0 takes every row. Step 1 takes even rows at phase 0 and odd rows at phase 1. The 64-bit
// sums cannot overflow, but step -1 would divide by zero, so the caller must rule out negative
// steps.
bool rowWanted(int32_t row, int32_t step, int32_t phase) {
  return (static_cast<int64_t>(row) + phase) % (static_cast<int64_t>(step) + 1) == 0;
}

}  // namespace

// ---- Roles -----------------------------------------------------------------------

int txmGetTextureRole(uint32_t code, int32_t* role) {
  for (const RoleCode& r : kRoleCodes) {
    if (r.code != code) continue;
    if (role) *role = r.role;
    return 1;
  }
  return 0;
}

int txmSortMaterialTextures(int32_t count, txmTEXTURE* const* textures, const int32_t* roles, txmROLES* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  // Index 0 is a real entry, so an empty slot needs -1. This happens before the arguments are
  // checked, which leaves a refused call with a cleared result.
  std::fill(std::begin(out->indices), std::end(out->indices), -1);
  if (count < 0 || (count > 0 && (!textures || !roles))) return 0;
  int result = 1;
  for (int32_t i = 0; i < count; ++i) {
    int32_t tex, index;
    if (!roleSlots(roles[i], &tex, &index)) {
      // An unknown role fails the call as a whole, but the remaining textures are still sorted.
      result = 0;
      continue;
    }
    // With roles 0, 16 and 4096, textures land in slots 0, 4 and 8, and indices 0, 8 and 4 receive
    // 0, 1 and 2. A repeated role replaces the earlier entry.
    out->textures[tex] = textures[i];
    out->indices[index] = i;
    ++out->count;
  }
  return result;
}

// ---- Software blend ------------------------------------------------------------------

int txmBlendTextures(txmTEXTURE* first, txmTEXTURE* second, txmTEXTURE* target, int32_t weight, int32_t step,
                     int32_t phase) {
  txmLOCK a{}, b{}, t{};
  if (!txmLock(first, TXM_LOCK_READ | TXM_LOCK_WHOLE, &a)) return 0;
  // Each failed lock releases the ones taken before it, so no texture stays locked on an early
  // return.
  if (!txmLock(second, TXM_LOCK_READ | TXM_LOCK_WHOLE, &b)) {
    txmUnlock(first, &a);
    return 0;
  }
  if (!txmLock(target, TXM_LOCK_WRITE | TXM_LOCK_WHOLE, &t)) {
    txmUnlock(first, &a);
    txmUnlock(second, &b);
    return 0;
  }
  // This is the share of the first texture in 256ths. At 0 the second texture shows alone, and at
  // 128 channel values 31 and 0 mix to 15.
  const uint32_t w = static_cast<uint32_t>(weight) & 0xFF;
  // The smallest of the three, so no lock is read or written past its rows.
  const int32_t width = std::min({a.width, b.width, t.width});
  const int32_t height = std::min({a.height, b.height, t.height});
  const int sa = a.bytesPerPixel, sb = b.bytesPerPixel, st = t.bytesPerPixel;
  const bool all16 = sa == 2 && sb == 2 && st == 2;
  const bool to32 = sa == 2 && sb == 2 && st == 4;
  const bool all32 = sa == 4 && sb == 4 && st == 4;
  // Other combinations of pixel sizes, a negative step or absent pixels write nothing, though the
  // locks are still released below.
  if ((all16 || to32 || all32) && step >= 0 && a.pixels && b.pixels && t.pixels) {
    for (int32_t y = 0; y < height; ++y) {
      if (!rowWanted(y, step, phase)) continue;
      const uint8_t* pa = static_cast<const uint8_t*>(a.pixels) + static_cast<int64_t>(y) * a.pitch;
      const uint8_t* pb = static_cast<const uint8_t*>(b.pixels) + static_cast<int64_t>(y) * b.pitch;
      uint8_t* pt = static_cast<uint8_t*>(t.pixels) + static_cast<int64_t>(y) * t.pitch;
      for (int32_t x = 0; x < width; ++x, pa += sa, pb += sb, pt += st) {
        uint32_t va = loadPixel(pa, sa), vb = loadPixel(pb, sb);
        uint32_t out = 0;
        const int channels = all32 ? 4 : 3;
        for (int c = 0; c < channels; ++c) {
          uint32_t m = mix(channel(va, a.masks[c]), channel(vb, b.masks[c]), w);
          // The 32-bit target has a fixed layout here: channel 0 goes to bits 16 to 23, channel 1
          // to bits 8 to 15 and channel 2 to the lowest byte.
          if (to32) out |= to8Bits(m, a.masks[c]) << (16 - 8 * c);
          else out |= place(m, t.masks[c]);
        }
        if (all16) out |= loadPixel(pt, st) & ~(t.masks[0] | t.masks[1] | t.masks[2]) & 0xFFFFu;
        storePixel(pt, st, out);
      }
    }
  }
  txmUnlock(first, &a);
  txmUnlock(second, &b);
  txmUnlock(target, &t);
  return 1;
}
