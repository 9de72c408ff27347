// The demo data module of the race HUD's pictures: each HUD texture's shape
// on clear ground, in the texture's one colour, for the regions the cockpit,
// the gauges and the mini-map cut from it: digits for the places, a flag
// for the lap, outlined banners with a sign for the messages, discs, rings
// and needles for the dials, arcs and pointers for the overtaking markers,
// the split screen's knot and strip, the map's car and checkpoint marks.
// Depends on the picture writer's paint and the HUD texture table.
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/cockpit/ui_gauges.h"
#include "ui/minimap/ui_minimap.h"

// ---- internal functions ----------------------------------------------------

namespace {

// Whether a point (u, v) of the texture lies in the shape.
using Shape = std::function<bool(float u, float v)>;

// A region of the texture; its own coordinates (s, t) run 0..1 across it.
struct Box {
  float u0, v0, u1, v1;
};

bool local(const Box& b, float u, float v, float* s, float* t) {
  if (u < b.u0 || u >= b.u1 || v < b.v0 || v >= b.v1) return false;
  *s = (u - b.u0) / (b.u1 - b.u0);
  *t = (v - b.v0) / (b.v1 - b.v0);
  return true;
}

// The shape scaled into a region of the texture; clear outside it.
Shape within(const Box& b, const Shape& shape) {
  return [b, shape](float u, float v) {
    float s = 0.0f, t = 0.0f;
    return local(b, u, v, &s, &t) && shape(s, t);
  };
}

Shape any(std::initializer_list<Shape> shapes) {
  std::vector<Shape> list(shapes);
  return [list](float u, float v) {
    for (const Shape& s : list)
      if (s(u, v)) return true;
    return false;
  };
}

Shape rect(const Box& b) {
  return [b](float u, float v) { return u >= b.u0 && u < b.u1 && v >= b.v0 && v < b.v1; };
}

Shape ring(float cu, float cv, float r0, float r1) {
  return [=](float u, float v) {
    const float d = std::hypot(u - cu, v - cv);
    return d >= r0 && d <= r1;
  };
}

// A triangle pointing along -t (up) from its tip at (0.5, tip) to its base
// at t = base, half as wide there as `half`; flipped points down.
Shape wedge(float tip, float base, float half, bool flipped = false) {
  return [=](float s, float t) {
    if (flipped) t = 1.0f - t;
    if (t < tip || t > base) return false;
    return std::fabs(s - 0.5f) <= half * (t - tip) / (base - tip);
  };
}

// A seven-segment digit filling its region: segments a (top) b c (right,
// top to bottom) d (bottom) e f (left, bottom to top) g (middle).
Shape digit(int32_t n) {
  static const char* const kSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                            "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
  constexpr float kW = 0.22f, kH = 0.13f;  // a segment's thickness across and down
  const std::string on = kSegments[n < 0 || n > 9 ? 8 : n];
  return [on](float s, float t) {
    const float top = 0.5f + kH / 2, bottom = 0.5f - kH / 2;
    const struct {
      char name;
      bool lit;
    } segments[] = {{'a', t < kH},
                    {'b', s > 1 - kW && t < top},
                    {'c', s > 1 - kW && t > bottom},
                    {'d', t > 1 - kH},
                    {'e', s < kW && t > bottom},
                    {'f', s < kW && t < top},
                    {'g', std::fabs(t - 0.5f) < kH / 2}};
    for (const auto& seg : segments)
      if (seg.lit && on.find(seg.name) != std::string::npos) return true;
    return false;
  };
}

// Shapes in a region drawn `aspect` times as wide as high, in x = s x
// aspect and y = t: the banner outline (a stadium just inside the region,
// its rim `kRim` of the height thick) and a filled disc.
constexpr float kRim = 0.12f, kBannerRadius = 0.47f;
using Flat = std::function<bool(float x, float y)>;

Shape aspectShape(float aspect, const Flat& flat) {
  return [aspect, flat](float s, float t) { return flat(s * aspect, t); };
}

float fromSpine(float aspect, float x, float y) {
  const float cx = std::fmin(std::fmax(x, 0.5f), aspect - 0.5f);
  return std::hypot(x - cx, y - 0.5f);
}

Shape banner(float aspect, const Flat& sign) {
  return aspectShape(aspect, [aspect, sign](float x, float y) {
    const float d = fromSpine(aspect, x, y);
    if (d > kBannerRadius) return false;
    return d >= kBannerRadius - kRim || sign(x, y);
  });
}

Flat disc(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) <= r; };
}

Flat bars(std::initializer_list<Box> list) {
  std::vector<Box> boxes(list);
  return [boxes](float x, float y) {
    for (const Box& b : boxes)
      if (x >= b.u0 && x < b.u1 && y >= b.v0 && y < b.v1) return true;
    return false;
  };
}

// A triangle with its tip at x = tip pointing along x (left when the base
// is to the right of the tip), its base `half` each way about y = 0.5.
Flat arrowhead(float tip, float base, float half) {
  return [=](float x, float y) {
    const float k = (x - tip) / (base - tip);
    return k >= 0.0f && k <= 1.0f && std::fabs(y - 0.5f) <= half * k;
  };
}

Flat chequer(float x0, float x1, int32_t across, int32_t down) {
  return [=](float x, float y) {
    constexpr float kTop = 0.27f, kBottom = 0.73f;
    if (x < x0 || x >= x1 || y < kTop || y >= kBottom) return false;
    const auto i = static_cast<int32_t>((x - x0) / (x1 - x0) * static_cast<float>(across));
    const auto j = static_cast<int32_t>((y - kTop) / (kBottom - kTop) * static_cast<float>(down));
    return (i + j) % 2 == 0;
  };
}

// The dials: the face a disc, the value's ring at its rim, the needles (the
// gauges' quad runs UI_NEEDLE_LENGTH of the dial's side from its middle
// along u) inside the disc, one per half of the texture.
constexpr float kDialR = DEMO_HUD_DIAL_RADIUS;
constexpr float kNeedleFrom = 0.1f, kNeedleTo = 0.44f;
static_assert(kNeedleTo * UI_NEEDLE_LENGTH < kDialR, "the needles stay on the face");

Shape needles() {
  const Shape one = [](float s, float t) {
    if (s < kNeedleFrom || s > kNeedleTo) return false;
    const float half = 0.35f - 0.27f * (s - kNeedleFrom) / (kNeedleTo - kNeedleFrom);
    return std::fabs(t - 0.5f) <= half;
  };
  return any({within({0, 0, 1, 0.5f}, one), within({0, 0.5f, 1, 1}, one)});
}

// The overtaking marker: its base (u 0.25..1, drawn 0.75 as wide as high)
// an arc bowed toward the anchor at its right; its pointer (u 0..0.25) a
// wedge pointing up from the pivot at its middle.
Shape overtaking() {
  const Shape arc = aspectShape(0.75f, [](float x, float y) {
    const float d = std::hypot(x - 0.1f, y - 0.5f);
    return x >= 0.3f && y >= 0.04f && y <= 0.96f && d >= 0.48f && d <= 0.6f;
  });
  return any({within({0.25f, 0, 1, 1}, arc), within({0, 0, 0.25f, 1}, wedge(0.06f, 0.5f, 0.42f))});
}

// The split screen's strip, four rows: the bar, range A, range B, and the
// tick and the two markers (player 1's from below, player 0's from above).
Shape splitStrip() {
  const Shape band = [](float, float t) { return t >= 0.25f && t < 0.75f; };
  return any({within({0, 0, 1, 0.75f}, [band](float s, float t) { return band(s, std::fmod(t * 3.0f, 1.0f)); }),
              within({0, 0.75f, 0.25f, 1}, rect({0.35f, 0.1f, 0.65f, 0.9f})),
              within({0.25f, 0.75f, 0.5f, 1}, wedge(0.1f, 0.9f, 0.4f)),
              within({0.5f, 0.75f, 0.75f, 1}, wedge(0.1f, 0.9f, 0.4f, true))});
}

// The countdown's digits, the start's banner with a go sign and the
// finish's chequered banner, in the regions the cockpit cuts.
Shape countdown() {
  constexpr Box kDigitBox{0.2f, 0.1f, 0.8f, 0.9f};
  return any({within({0, 0, 0.25f, 0.5f}, within(kDigitBox, digit(3))),
              within({0, 0.5f, 0.25f, 1}, within(kDigitBox, digit(2))),
              within({0.25f, 0.5f, 0.395f, 1}, within(kDigitBox, digit(1))),
              within({0.25f, 0, 1, 0.5f}, banner(3.0f, arrowhead(1.85f, 1.2f, 0.25f))),
              within({0.395f, 0.5f, 1, 1}, banner(2.42f, chequer(0.45f, 1.97f, 8, 2)))});
}

Shape shapeOf(const std::string& name) {
  int place = 0;
  if (std::sscanf(name.c_str(), UI_TEX_PLACE, &place) == 1)
    return within({0.28f, 0.1f, 0.72f, 0.9f}, digit(place));
  if (name == UI_TEX_LAP)
    return any({rect({0.14f, 0.06f, 0.2f, 0.56f}), within({0.2f, 0.06f, 0.86f, 0.42f}, [](float s, float t) {
                  return (static_cast<int32_t>(s * 4.0f) + static_cast<int32_t>(t * 3.0f)) % 2 == 0;
                })});
  if (name == "msg_low_signal")
    return banner(4.0f,
                  bars({{1.6f, 0.55f, 1.8f, 0.75f}, {1.9f, 0.45f, 2.1f, 0.75f}, {2.2f, 0.35f, 2.4f, 0.75f}}));
  if (name == DEMO_RACE_TEX_PAUSE)
    return banner(2.0f, bars({{0.78f, 0.3f, 0.92f, 0.7f}, {1.08f, 0.3f, 1.22f, 0.7f}}));
  if (name == "msg_wrong_way")
    return banner(4.0f, [](float x, float y) {
      return arrowhead(1.4f, 1.8f, 0.22f)(x, y) || (x >= 1.8f && x < 2.6f && std::fabs(y - 0.5f) < 0.08f);
    });
  if (name == "msg_hits")
    return any({within({0, 0, 1, 0.5f}, banner(2.0f, disc(1.0f, 0.5f, 0.15f))),
                within({0, 0.5f, 1, 1}, banner(2.0f, [](float x, float y) {
                         return disc(0.75f, 0.5f, 0.15f)(x, y) || disc(1.25f, 0.5f, 0.15f)(x, y);
                       }))});
  if (name == "msg_321_s_f") return countdown();
  if (name == "msg_bestlap")
    return banner(4.0f, [](float x, float y) {
      const float s = (x - 1.5f), t = y;  // the star in a unit square about x = 2
      return wedge(0.22f, 0.68f, 0.27f)(s, t) || wedge(0.22f, 0.68f, 0.27f, true)(s, t);
    });
  if (name == UI_TEX_SPLIT_KNOT)
    return any(
        {rect({0, 0.4f, 1, 0.6f}), [](float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) <= 0.3f; }});
  if (name == UI_TEX_SPLIT_ARROWS) return splitStrip();
  if (name == UI_TEX_DIAL_FACE || name == UI_TEX_SPLIT_FACE) return ring(0.5f, 0.5f, 0.0f, kDialR);
  if (name == UI_TEX_DIAL_SECTOR || name == UI_TEX_SPLIT_SECTOR1)
    return ring(0.5f, 0.5f, kDialR - 0.055f, kDialR - 0.005f);
  if (name == UI_TEX_SPLIT_SECTOR2) return ring(0.5f, 0.5f, kDialR - 0.105f, kDialR - 0.055f);
  if (name == UI_TEX_DIAL_NEEDLES || name == UI_TEX_SPLIT_NEEDLES) return needles();
  if (name == UI_TEX_OVERTAKING) return overtaking();
  if (name == UI_MAP_TEX_ARROW) {
    const Shape mark = wedge(0.08f, 0.92f, 0.42f);
    return any({within({0, 0, 0.5f, 1}, mark), within({0.5f, 0, 1, 1}, mark)});
  }
  if (name == UI_MAP_TEX_CHECKPOINT) return within({0.5f, 0, 1, 1}, ring(0.5f, 0.5f, 0.24f, 0.42f));
  return [](float, float) { return false; };
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

Paint hudPaint(const char* name, uint32_t colour) {
  const Shape shape = shapeOf(name);
  // The colour stays in the clear texels too, so that the filtered rim
  // fades the colour out instead of darkening it.
  const Paint opaque = flatPaint(0xFF000000u | colour), clear = flatPaint(colour & 0xFFFFFFu);
  return [shape, opaque, clear](float u, float v) { return shape(u, v) ? opaque(u, v) : clear(u, v); };
}

}  // namespace mkdata
