// The input of the whole-game receive fuzzers (fuzz_gamerecv.cpp) and its
// seed writer: a run of records, each a packet that arrives from one of the
// session's two remote players after some frames of the game.
// A record: [control][id][size, 2 bytes little-endian][size bytes]. The
// control's bit 0 picks the sender, bits 1-3 the frames the game runs
// before the packet arrives (0..7), bit 4 makes the packet raw: the id
// byte is then its header byte and the bytes follow it as they stand,
// so the fuzzer reaches broken headers and relays too; otherwise the
// packet is the game's own encoding of a game message. A size past the
// input's end takes what is left.
// Depends on the game network layer's packet encoder. Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/net/gm_net.h"

namespace gamerecv {

constexpr uint8_t kSenderBit = 0x01;
constexpr uint8_t kFramesShift = 1;
constexpr uint8_t kFramesMask = 0x07;
constexpr uint8_t kRawBit = 0x10;
constexpr size_t kRecordsMax = 64;

struct Packet {
  int32_t sender = 0;  // 0 or 1: the remote player
  int32_t frames = 0;  // frames before it arrives
  std::vector<uint8_t> bytes;
};

// The packets of an input, in order.
inline std::vector<Packet> parse(const uint8_t* data, size_t size) {
  std::vector<Packet> out;
  size_t at = 0;
  while (at + 4 <= size && out.size() < kRecordsMax) {
    const uint8_t control = data[at];
    const uint8_t id = data[at + 1];
    size_t n = static_cast<size_t>(data[at + 2]) | static_cast<size_t>(data[at + 3]) << 8;
    at += 4;
    if (n > size - at) n = size - at;
    if (n > static_cast<size_t>(GMN_MAX_PAYLOAD)) n = static_cast<size_t>(GMN_MAX_PAYLOAD);
    Packet p;
    p.sender = control & kSenderBit;
    p.frames = (control >> kFramesShift) & kFramesMask;
    if (control & kRawBit) {
      p.bytes.push_back(id);
      p.bytes.insert(p.bytes.end(), data + at, data + at + n);
    } else {
      p.bytes.resize(n + 2);
      const int32_t length = gmnEncodeMessage(id, n ? data + at : nullptr, static_cast<int32_t>(n), p.bytes.data(),
                                              static_cast<int32_t>(p.bytes.size()));
      p.bytes.resize(static_cast<size_t>(length));
    }
    at += n;
    out.push_back(std::move(p));
  }
  return out;
}

// A record as parse() reads it: a game message, or a raw packet whose
// first byte is its header.
inline void append(std::vector<uint8_t>& input, int32_t sender, int32_t frames, int32_t id,
                   const std::vector<uint8_t>& body, bool raw = false) {
  input.push_back(
      static_cast<uint8_t>((sender & kSenderBit) | (frames & kFramesMask) << kFramesShift | (raw ? kRawBit : 0)));
  input.push_back(static_cast<uint8_t>(id));
  input.push_back(static_cast<uint8_t>(body.size()));
  input.push_back(static_cast<uint8_t>(body.size() >> 8));
  input.insert(input.end(), body.begin(), body.end());
}

}  // namespace gamerecv
