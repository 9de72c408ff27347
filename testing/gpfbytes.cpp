// Byte layout of keyframe track files for tests: a 40-byte header (version,
// name field, reserved word, key, channel and value counts, end time), the
// values, then the keys, little-endian, through the chunk byte builder.
#include "testing/gpfbytes.h"

#include "testing/chunkbytes.h"

namespace drovak::testing {

std::vector<uint8_t> gpfTrackBytes(const GpfTrack& t) {
  ChunkBytes b;
  b.u16(t.version);
  uint8_t name[18] = {};
  for (size_t i = 0; i < t.name.size() && i < sizeof(name); ++i) name[i] = static_cast<uint8_t>(t.name[i]);
  b.raw(name, sizeof(name));
  b.u32(t.reserved);
  b.u32(t.keyCount.value_or(static_cast<uint32_t>(t.keys.size())));
  b.u32(t.channels);
  b.u32(t.valueCount.value_or(static_cast<uint32_t>(t.values.size())));
  b.f32(t.endTime);
  for (float v : t.values) b.f32(v);
  for (const auto& k : t.keys) b.f32(k.first).u32(k.second);
  return b.bytes();
}

GpfTrack gpfSampleRoadcar() {
  GpfTrack t;
  t.name = "ROADCAR";
  t.channels = 2;
  t.endTime = 3.5f;
  t.values = {0, 0, 10, 20, 30, 40, 50, 60};
  t.keys = {{0.0f, 0}, {1.0f, 2}, {2.0f, 4}, {3.0f, 6}};
  return t;
}

}  // namespace drovak::testing
