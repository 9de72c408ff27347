// The input of the stored-binding fuzzer and its seed writer: a run of
// values, each a head byte (bits 0-2: the action, Boost..Reset; bit 3:
// player 2; bits 4-5: the value's type, 0 and 3 binary, 1 int, 2 text), a
// length byte and that many bytes (an int takes its first four, little-endian).
#pragma once

#include <cstdint>

namespace binding_input {

inline constexpr const char* kSections[2] = {"Player1", "Player2"};
inline constexpr const char* kActions[8] = {"Boost", "Left", "Right", "Forw", "Back", "Jump", "Brake", "Reset"};
inline constexpr uint8_t kBinary = 0, kInt = 1, kText = 2;
inline constexpr int kValueMax = 64;  // bytes of a binary or text value

inline uint8_t head(int player, int action, uint8_t type) {
  return static_cast<uint8_t>((action & 7) | (player & 1) << 3 | (type & 3) << 4);
}

}  // namespace binding_input
