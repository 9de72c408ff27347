// Reads arbitrary bytes, cut at 64 KiB and at the first NUL, as a "TrackMP"
// line: the result is one of the parser's answers; a taken line has its kind
// "map" or "menu" and every word terminated inside its field; a line of
// another command leaves the record empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <strings.h>

#include "game/sound/gm_music.h"
#include "testing/fuzzfield.h"

namespace {

constexpr size_t kLineMax = 1 << 16;  // text lines reach the parsers whole

using drovak::testing::terminated;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char line[kLineMax + 1];
  const size_t n = size < kLineMax ? size : kLineMax;
  std::memcpy(line, data, n);
  line[n] = 0;
  gmsTRACKLINE t{};
  const gmsTRACKPARSE r = gmsMPParseTrackLine(line, &t);
  if (!terminated(t.kind) || !terminated(t.file) || !terminated(t.end)) std::abort();
  switch (r) {
    case GMS_TRACK_NOT_MINE:
      if (t.kind[0] || t.file[0] || t.end[0] || t.style || t.map) std::abort();
      break;
    case GMS_TRACK_OK:
      if (strcasecmp(t.kind, t.map ? "map" : "menu") != 0 || !t.file[0] || !t.end[0]) std::abort();
      break;
    case GMS_TRACK_MISSING:
    case GMS_TRACK_BAD_KIND: break;
    default: std::abort();
  }
  return 0;
}
