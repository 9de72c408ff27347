// The input layout of the font page fuzzer, shared with its seed writer:
// cell width byte, cell height byte, layout flag byte, character list length
// byte, the character list, then a .pxa file.
#pragma once

#include <cstdint>

namespace fontpage_fuzz {

constexpr int32_t kPrefix = 4;
constexpr int32_t kCellMax = 32;   // cell sides are 1 + byte % kCellMax
constexpr int32_t kCharsMax = 64;  // list length is byte % (kCharsMax + 1)
constexpr uint32_t kPixelsMax = 1u << 16;

}  // namespace fontpage_fuzz
