// The input of the network fuzzer, shared with its seed writer: a list of
// steps, each {op, arg, length, bytes}. Ops: a message received from player
// arg % 6 (1 the host itself, 2-4 others, 0 and 5 strangers); a host's answer
// whose bytes give the instance GUID (16), then a name length in units (1),
// the name (UTF-16) and the description's data, with latency arg; every
// waiting event dispatched; the clock moved arg x 100 ms and a tick.
#pragma once

#include <cstdint>
#include <vector>

namespace netprobe {

enum Op : uint8_t { kReceive = 0, kHostFound = 1, kDispatch = 2, kTick = 3, kOps = 4 };

inline void addStep(std::vector<uint8_t>& out, uint8_t op, uint8_t arg, const std::vector<uint8_t>& bytes) {
  out.push_back(op);
  out.push_back(arg);
  out.push_back(static_cast<uint8_t>(bytes.size() < 255 ? bytes.size() : 255));
  out.insert(out.end(), bytes.begin(), bytes.begin() + (bytes.size() < 255 ? bytes.size() : 255));
}

}  // namespace netprobe
