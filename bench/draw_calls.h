// Counting the 2D calls of the game's frames for the benchmarks that run the
// whole game: the screen polygons and lines the 2D layer hands to the 3D
// driver, counted on their way through while the driver draws them as ever;
// and the draws that reach GL, of the whole frame, 3D included (the device
// sends the 2D calls in batches).
#pragma once

#include <cstdint>

#include "engine/rend/rend.h"
#include "platform/gfx8/gfx8_testface.h"

namespace drovak::bench {

class DrawCalls {
 public:
  // Puts the counting calls in front of the driver's; stop() takes them out.
  static void start() {
    rendGetDriver(&saved());
    rendDRIVER counting = saved();
    counting.screenPoly = poly;
    counting.screenLine = line;
    rendSetDriver(&counting);
    count() = 0;
    glMark() = _gfx8GlDrawCount();
  }
  static void stop() { rendSetDriver(&saved()); }
  // Calls since start() or the last take(), which sets the count back to 0.
  static int64_t take() {
    const int64_t n = count();
    count() = 0;
    return n;
  }
  // GL draws since start() or the last takeGl().
  static int64_t takeGl() {
    const uint64_t now = _gfx8GlDrawCount();
    const int64_t n = int64_t(now - glMark());
    glMark() = now;
    return n;
  }

 private:
  static rendDRIVER& saved() {
    static rendDRIVER driver{};
    return driver;
  }
  static int64_t& count() {
    static int64_t n = 0;
    return n;
  }
  static uint64_t& glMark() {
    static uint64_t n = 0;
    return n;
  }
  static int poly(int32_t n, rendVERTEX* vertices, const rendMATERIAL* material) {
    ++count();
    return saved().screenPoly ? saved().screenPoly(n, vertices, material) : 0;
  }
  static int line(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material) {
    ++count();
    return saved().screenLine ? saved().screenLine(a, b, material) : 0;
  }
};

}  // namespace drovak::bench
