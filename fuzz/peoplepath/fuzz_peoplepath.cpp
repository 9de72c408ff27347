// libFuzzer target of the walkers' path reader: each input is a path file;
// a path that loads has at least two points, all finite, and no more than
// the bytes hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "race/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PeoplePathCursor cursor{};
  if (peoplePathParse(data, size, &cursor)) {
    if (cursor.count < PEOP_PATH_MIN_POINTS || !cursor.points) std::abort();
    if (static_cast<uint64_t>(cursor.count) * 2 * PEOP_PATH_POINT + PEOP_PATH_HEADER > size) std::abort();
    for (int32_t i = 0; i < cursor.count; ++i) {
      const peopPATH_POINT& p = cursor.points[i];
      if (!std::isfinite(p.time) || !std::isfinite(p.position.x) || !std::isfinite(p.state)) std::abort();
    }
  }
  peoplePathFree(&cursor);
  return 0;
}
