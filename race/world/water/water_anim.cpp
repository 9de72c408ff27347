// The sea's surface animation: key frames a fixed interval apart evaluated
// slice by slice over the frames of the interval before, linear blending in
// between, per-vertex waves, shore colour and alpha and texture motion; at
// the higher qualities a distance fade, level-of-detail switches with morphs
// and seams kept closed. The result goes into the pieces' render objects,
// which the manager draws itself.
// Depends on the engine's culling and drawing of render objects.
#include "race/world/water/water.h"

#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/svc/svc.h"
#include "math/geometry/r3dgeo.h"

#include <algorithm>
#include <cmath>

// ---- state -----------------------------------------------------------------

namespace {

// A divisor below this counts as zero. The quotient then takes a fixed value, so zero radii, spans
// or edge lengths in the tuning or the mesh cause no division by zero.
constexpr float kTiny = 1e-6f;
constexpr float kFoamScroll = 0.13333334f;  // foam scroll a second
constexpr float kFoamWrap = 4.0f;
constexpr float kFadeHeightWeight = 187.0f;  // the camera's height counts this much more
constexpr float kBlendRate = 3.0f;           // a transition lasts a third of a second
constexpr int32_t kRangeEvery = 10;          // the height range is tracked every tenth update
constexpr int32_t kRangeAlways = 50;         // and at every one of the first
constexpr float kRangeMargin = 0.1f;
constexpr uint32_t kChangeMask = 7;

}  // namespace

// ---- internal functions ----------------------------------------------------

namespace {

using Copy = std::vector<WaterVertex>;

uint32_t alphaOf(uint32_t c) { return c >> 24; }
uint32_t withAlpha(uint32_t c, float a) {
  const auto byte = static_cast<uint32_t>(std::clamp(std::lround(a), 0L, 255L));
  return (c & 0x00FFFFFFu) | (byte << 24);
}

// What one update hands down to each vertex evaluation. positions holds three floats per camera
// and is not read when cameraCount is 0; hq is set for a render quality above 0.
struct Pass {
  int32_t cameraCount;
  const float* positions;
  bool hq;
};

// Evaluates one vertex at time t from its base position and the cached values of
// wlodComputeVertexParams. It writes height, texture position and colour, but not x and z. The
// call also advances the vertex's texture angle by s seconds, so evaluating a vertex twice moves
// its texture twice.
void evalVertex(WaterObject& o, size_t i, float t, float s, Copy& into, const Pass& pass) {
  const WaterParams& w = o.params;
  WaterVertexState& st = o.states[i];
  const WaterVertex& base = o.vertices[i];
  WaterVertex& out = into[i];
  // The first sine is squeezed to -0.5..1 before amp scales it, so crests rise further than
  // troughs sink: an amp of 2 gives -1 to +2. The second sine uses the distance from posX/posZ as
  // its phase and so forms rings around that point.
  const float wave = (std::sin((t * w.speed + st.phase) * w.period) * 0.75f + 0.25f) * w.amp +
                     std::sin(t * w.period2 + st.radial) * w.amp2;
  out.y = wave * st.weight + ((st.flags & WLOD_V_OUTLINE) ? st.offsetOutline : st.offset) + base.y;
  st.texAngle += s * st.texSpeed;
  const float sa = std::sin(st.texAngle);
  // The root is the absolute cosine of the angle, so the texture swings along a half circle: v
  // goes both ways while u stays on one side of its base.
  out.u = std::sqrt(std::max(0.0f, 1.0f - sa * sa)) * st.texRadius + base.u;
  out.v = sa * st.texRadius + base.v;
  const float range = w.highest - w.lowest;
  // The grey follows the height within the range kept by trackRange. While that range is still
  // empty the vertex takes colorMin.
  const float grey = w.colorMin + (range < kTiny ? 0.0f : (w.colorMax - w.colorMin) * (out.y - w.lowest) / range);
  const uint32_t g = static_cast<uint32_t>(std::lround(grey)) & 0xFFu;
  float alpha = st.alpha;
  if (pass.hq && pass.cameraCount > 0) {
    // The nearest camera is picked by horizontal distance; its height enters afterwards.
    int32_t best = 0;
    float q = WLOD_FAR * WLOD_FAR;
    for (int32_t c = 0; c < pass.cameraCount; c++) {
      const float dx = pass.positions[3 * c] - base.x, dz = pass.positions[3 * c + 2] - base.z;
      if (dx * dx + dz * dz < q) q = dx * dx + dz * dz, best = c;
    }
    const float dy = pass.positions[3 * best + 1] - base.y;
    // With the weight of 187, a camera 10 units above the water counts as about 137 units away
    // even when it is straight overhead.
    const float d = std::sqrt(q + kFadeHeightWeight * dy * dy);
    const float lo = w.distAlphaClampMin, hi = w.distAlphaClampMax;
    float f = 0.0f;
    if (d < lo) f = 1.0f;
    else if (d > hi) f = 0.0f;
    else f = std::fabs(hi - lo) < kTiny ? 0.0f : 1.0f - (d - lo) / (hi - lo);
    // Close to the camera the shore alpha holds in full, and beyond distAlphaClampMax the water is
    // opaque. Halfway between the limits, a shore alpha of 55 becomes 155.
    alpha = f * st.alpha + (1.0f - f) * 255.0f;
  }
  out.colour = withAlpha(g * 0x010101u, alpha);
  st.flags |= WLOD_V_DONE;
}

// Vertices from..to-1 of the next key's slices.
void evalSlice(WaterObject& o, int32_t from, int32_t to, float t, float s, Copy& into, const Pass& pass) {
  // Vertices without the last key's stamp are skipped: they were not on a seen piece then. If they
  // are needed at the next key, evalNew computes them from scratch.
  for (int32_t i = from; i < to; i++)
    if (o.states[static_cast<size_t>(i)].stamp == o.keyStamp)
      evalVertex(o, static_cast<size_t>(i), t, s, into, pass);
}

void evalNew(WaterObject& o, float t, float s, Copy& into, const Pass& pass) {
  for (size_t i = 0; i < o.states.size(); i++)
    if (o.states[i].stamp == o.updateCounter && (o.states[i].flags & WLOD_V_NEW))
      evalVertex(o, i, t, s, into, pass);
}

bool pieceSeen(const WaterObject& o, int32_t d) {
  return d >= 0 && d < static_cast<int32_t>(o.pieces.size()) && o.pieces[static_cast<size_t>(d)].culled == 0;
}

// Writes the current surface into the meshes of the seen pieces. Several mesh vertices may share
// one merged vertex through toMerged, which makes them move together.
void copyToRender(WaterObject& o, bool hq) {
  const WaterParams& w = o.params;
  for (int32_t d : o.display) {
    if (!pieceSeen(o, d)) continue;
    WaterPiece& p = o.pieces[static_cast<size_t>(d)];
    objINSTANCE* m = p.object;
    const int32_t n = p.vertexCount;
    const bool blending = hq && p.blendDir != 0.0f;
    for (int32_t v = 0; v < n; v++) {
      const auto at = static_cast<size_t>(p.toMerged[static_cast<size_t>(v)]);
      const WaterVertex& c = o.current[at];
      m->vertices[v] = r3dV{c.x, c.y, c.z};
      // The UV sets lie one after another, n entries each. Set 0 gets the surface coordinates at
      // half scale and set 2 the foam at full scale; set 1 is left as it is. A mesh with fewer
      // than three sets gets no texture motion.
      if (m->uvs && m->uvCount >= 3 * n) {
        m->uvs[v] = r2dV{c.u * 0.5f, c.v * 0.5f};
        r2dV foam{c.u, c.v};
        if (o.states[at].flags & (WLOD_V_FOAM | WLOD_V_FOAM_BLEND))
          foam.x += w.cosFoam * o.foamScrollU, foam.y += w.sinFoam * o.foamScrollV;
        m->uvs[v + 2 * n] = foam;
      }
      if (!m->vertexColors) continue;
      uint32_t colour = c.colour;
      // Only a piece with no finer level shows the shore alpha; the coarser ones are opaque. A
      // finest piece in transition therefore runs from 255 at blend 0 to its own alpha at blend 1,
      // which matches the opaque piece it replaces or gives way to.
      if (p.finer >= 0) colour = withAlpha(colour, 255.0f);
      else if (blending) {
        const float a = static_cast<float>(alphaOf(colour));
        colour = withAlpha(colour, p.blend > 1.0f ? a : p.blend < 0.0f ? 255.0f : p.blend * (a - 255.0f) + 255.0f);
      }
      m->vertexColors[v] = colour;
    }
    if (hq) m->color = withAlpha(0x00FFFFFFu, std::trunc(w.alphaEnvMap));
    rendObjMarkChanged(m, kChangeMask);
  }
}

void interpolate(WaterObject& o, bool hq) {
  // With the clock before the key's start there is nothing to blend, and the render objects keep
  // their last contents.
  if (o.time < o.keyStart) return;
  const float span = o.nextKey - o.keyStart;
  const float c = span < kTiny ? 0.0f : (o.time - o.keyStart) / span;
  const auto wa = static_cast<uint32_t>(std::lround((1.0f - c) * 256.0f));
  const auto wb = static_cast<uint32_t>(std::lround(c * 256.0f));
  for (size_t i = 0; i < o.states.size(); i++) {
    if (o.states[i].stamp != o.keyStamp) continue;
    const WaterVertex &p = o.previous[i], &d = o.delta[i];
    WaterVertex& out = o.current[i];
    out.y = p.y + c * d.y, out.u = p.u + c * d.u, out.v = p.v + c * d.v;
    // Unlike y, u and v, the delta's colour is the end colour itself and not a difference, because
    // packed bytes cannot hold negative steps. A quarter into the interval the weights are 192 and
    // 64, so a byte going from 100 to 200 gives 125.
    uint32_t colour = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
      const uint32_t a = (p.colour >> shift) & 0xFFu, b = (d.colour >> shift) & 0xFFu;
      colour |= (std::min((a * wa + b * wb) / 256u, 255u)) << shift;
    }
    out.colour = colour;
  }
  copyToRender(o, hq);
}

// Moves the current vertex m onto the line A-B at the base position's ratio.
void onLine(WaterObject& o, size_t m, size_t a, size_t b, float keep) {
  // The ratio comes from the base mesh, where m lies on the edge, and is applied to the moved
  // ends. With m a quarter along and ends at heights 1 and 3, m goes to 1.5. keep is the share of
  // its own position that m retains: 0 puts it fully on the line, 1 leaves it alone.
  const WaterVertex &bm = o.vertices[m], &ba = o.vertices[a], &bb = o.vertices[b];
  const float ex = bb.x - ba.x, ey = bb.y - ba.y, ez = bb.z - ba.z;
  const float len = std::sqrt(ex * ex + ey * ey + ez * ez);
  const float mx = bm.x - ba.x, my = bm.y - ba.y, mz = bm.z - ba.z;
  const float r = len < kTiny ? 0.0f : std::sqrt(mx * mx + my * my + mz * mz) / len;
  // Texture coordinates use a ratio of their own, since they need not run evenly with the
  // positions along the edge.
  const float eu = bb.u - ba.u, ev = bb.v - ba.v, luv = std::sqrt(eu * eu + ev * ev);
  const float mu = bm.u - ba.u, mv = bm.v - ba.v;
  const float ruv = luv < kTiny ? 0.0f : std::sqrt(mu * mu + mv * mv) / luv;
  const WaterVertex &ca = o.current[a], &cb = o.current[b];
  WaterVertex& cm = o.current[m];
  const float k = 1.0f - keep;
  cm.x = keep * cm.x + k * (ca.x + r * (cb.x - ca.x));
  cm.y = keep * cm.y + k * (ca.y + r * (cb.y - ca.y));
  cm.z = keep * cm.z + k * (ca.z + r * (cb.z - ca.z));
  cm.u = keep * cm.u + k * (ca.u + ruv * (cb.u - ca.u));
  cm.v = keep * cm.v + k * (ca.v + ruv * (cb.v - ca.v));
  const float aa = static_cast<float>(alphaOf(ca.colour)), ab = static_cast<float>(alphaOf(cb.colour));
  // Only the alpha is drawn to the line; the vertex keeps its own grey.
  cm.colour = withAlpha(cm.colour, keep * static_cast<float>(alphaOf(cm.colour)) + k * (aa + r * (ab - aa)));
}

// Bends a piece in transition towards the shape of its coarser level. At blend 0 its extra
// vertices lie on the coarse edges, so swapping the pieces shows no jump; at blend 1 they follow
// their own waves. Vertices without a coarse edge (-1) are left alone.
void morph(WaterObject& o, bool newOnly) {
  if (!o.seamTables) return;
  for (int32_t d : o.display) {
    if (d < 0 || d >= static_cast<int32_t>(o.pieces.size())) continue;
    WaterPiece& p = o.pieces[static_cast<size_t>(d)];
    if (p.blendDir == 0.0f) continue;
    const float h = std::clamp(p.blend, 0.0f, 1.0f);
    for (int32_t v = 0; v < p.vertexCount; v++) {
      const int16_t a = p.coarseEdgeA[static_cast<size_t>(v)], b = p.coarseEdgeB[static_cast<size_t>(v)];
      if (a < 0 || b < 0) continue;
      const auto m = static_cast<size_t>(p.toMerged[static_cast<size_t>(v)]);
      if (newOnly && !(o.states[m].flags & WLOD_V_NEW)) continue;
      onLine(o, m, static_cast<size_t>(a), static_cast<size_t>(b), h);
    }
  }
}

// Where a piece has a vertex in the middle of a neighbour's outline edge, the two surfaces would
// part as the waves move. Each such vertex is put right on the neighbour's edge. Run it after
// morph, which may still move the ends of that edge.
void closeSeams(WaterObject& o, bool newOnly) {
  if (!o.seamTables) return;
  const auto count = static_cast<int32_t>(o.pieces.size());
  for (int32_t i : o.display) {
    if (!pieceSeen(o, i)) continue;
    const WaterPiece& pi = o.pieces[static_cast<size_t>(i)];
    const auto rows = static_cast<int32_t>(pi.outline.size());
    for (int32_t j : o.display) {
      if (j == i || !pieceSeen(o, j) || !o.adjacency[static_cast<size_t>(i * count + j)]) continue;
      for (int32_t r = 0; r < rows; r++) {
        // Each column is one slot longer than the outline, which leaves room for the closing -1.
        const auto at = static_cast<size_t>(j * (rows + 1) + r);
        if (pi.seamA[at] < 0) break;
        const auto m =
            static_cast<size_t>(pi.toMerged[static_cast<size_t>(pi.outline[static_cast<size_t>(pi.seamPos[at])])]);
        o.states[m].flags |= WLOD_V_SEAM;
        if (newOnly && !(o.states[m].flags & WLOD_V_NEW)) continue;
        onLine(o, m, static_cast<size_t>(pi.seamA[at]), static_cast<size_t>(pi.seamB[at]), 0.0f);
      }
    }
  }
}

// An axis adds nothing while the point lies within the box's extent on it, so a point inside the
// box has distance 0. One that is 3 off in x and 4 off in y has distance 5.
float boxDistance(const BBOX& b, const float* p) {
  const float dx = std::max({b.minx - p[0], 0.0f, p[0] - b.maxx});
  const float dy = std::max({b.miny - p[1], 0.0f, p[1] - b.maxy});
  const float dz = std::max({b.minz - p[2], 0.0f, p[2] - b.maxz});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Ends finished transitions first, then starts new ones from the distance to the nearest camera.
// During a transition the finer of the two pieces is the one displayed: a switch to finer swaps
// the display entry at its start, a switch to coarser at its end.
void switchLevels(WaterObject& o, const Pass& pass) {
  for (int32_t& d : o.display) {
    WaterPiece& p = o.pieces[static_cast<size_t>(d)];
    if (p.blendDir == 0.0f) continue;
    // A piece that no camera sees finishes at once, since nobody can notice the jump.
    if (p.culled != 0 || (p.blendDir > 0 && p.blend > 1.0f) || (p.blendDir < 0 && p.blend < 0.0f)) {
      p.blend = p.blendDir = 0.0f;
      if (p.blendFrom >= 0) o.pieces[static_cast<size_t>(p.blendFrom)].flags &= ~WLOD_P_REPLACED;
      d = p.blendTarget >= 0 ? p.blendTarget : d;
    }
    o.pieces[static_cast<size_t>(d)].flags &= ~WLOD_P_REPLACED;
  }
  for (int32_t& d : o.display) {
    WaterPiece& p = o.pieces[static_cast<size_t>(d)];
    float dist = WLOD_FAR;
    for (int32_t c = 0; c < pass.cameraCount; c++)
      dist = std::min(dist, boxDistance(p.object->box, pass.positions + 3 * c));
    // Neighbouring levels share one threshold. With lod[1] = 300 and lod[2] = 150, a level 1 piece
    // turns coarser beyond 300 and finer below 150, and a level 2 piece turns coarser beyond 150.
    // The finest level compares with 0, which no distance undercuts.
    const float here = o.params.lod[p.level];
    const float finerAt = p.level + 1 < WLOD_LEVELS ? o.params.lod[p.level + 1] : 0.0f;
    if (dist > here) {
      if (p.coarser < 0 || p.blendDir != 0.0f) continue;
      WaterPiece& c = o.pieces[static_cast<size_t>(p.coarser)];
      // The piece taking over was not on display and so was not culled this frame; it inherits the
      // result. The same holds for the finer piece below.
      c.culled = p.culled;
      p.blend = 1.0f, p.blendDir = -1.0f;
      p.blendFrom = p.blendTarget = p.coarser;
      p.blendOther = p.index;
    } else if (dist < finerAt) {
      if (p.finer < 0) continue;
      WaterPiece& f = o.pieces[static_cast<size_t>(p.finer)];
      if (f.blendDir != 0.0f || p.blendDir != 0.0f) continue;
      f.culled = p.culled;
      f.blend = 0.0f, f.blendDir = 1.0f;
      f.blendOther = f.blendTarget = f.index;
      f.blendFrom = p.index;
      p.flags |= WLOD_P_REPLACED;
      d = f.index;
    }
  }
}

// One key interval moves the blend by about 0.5003, so two keys take it from 0 to 1.0006, or from
// 1 to -0.0006. Both lie just past the limits that switchLevels tests, and the key after that ends
// the transition.
void advanceBlends(WaterObject& o) {
  for (int32_t d : o.display) {
    WaterPiece& p = o.pieces[static_cast<size_t>(d)];
    if (p.blendDir > 0) p.blend += kBlendRate * o.step;
    else if (p.blendDir < 0) p.blend -= kBlendRate * o.step;
  }
}

// The grey spans the heights of the seen vertices with a margin. Measured
// anew each time: widened by the margin at every tracked key, a kept range
// would grow without end and the shading would fade to one grey.
void trackRange(WaterObject& o) {
  // The counter counts updates, but this runs at keys only. After the start a key at update 60 is
  // measured and one at 57 is not.
  if (o.updateCounter >= kRangeAlways && o.updateCounter % kRangeEvery != 0) return;
  WaterParams& w = o.params;
  float lowest = WLOD_FAR, highest = -WLOD_FAR;
  for (size_t i = 0; i < o.states.size(); i++) {
    if (o.states[i].stamp != o.updateCounter) continue;
    lowest = std::min(lowest, o.current[i].y);
    highest = std::max(highest, o.current[i].y);
  }
  // No vertex carried the stamp, so the old range stays.
  if (lowest > highest) return;
  w.lowest = lowest - kRangeMargin;
  w.highest = highest + kRangeMargin;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void wlodResetVisibility(WaterObject* object) {
  // Call it once a frame before the culling: it marks the object and its displayed pieces unseen,
  // and wlodCullObject then clears the marks camera by camera.
  if (!object) return;
  object->visibility = 2;
  for (int32_t d : object->display)
    if (d >= 0 && d < static_cast<int32_t>(object->pieces.size()))
      object->pieces[static_cast<size_t>(d)].culled = 2;
}

void wlodCullObject(WaterObject* object, const r3dCamera* camera, const r3dFrustum* frustum) {
  if (!object) return;
  for (int32_t d : object->display) {
    if (d < 0 || d >= static_cast<int32_t>(object->pieces.size())) continue;
    WaterPiece& p = object->pieces[static_cast<size_t>(d)];
    objINSTANCE* m = p.object;
    // The no-draw flag is lifted for the test alone and set again, so that the scene still leaves
    // the piece to the manager.
    m->flags &= ~WLOD_STATE_NO_DRAW;
    int32_t clip = 0;
    const bool seen = rendCullObjCamera(camera, frustum, m, &clip, -1) == REND_VISIBLE;
    m->flags |= WLOD_STATE_NO_DRAW;
    // One camera is enough: a piece seen by an earlier camera stays seen when a later one misses
    // it.
    if (p.culled == 0 || seen) {
      p.culled = 0;
      object->visibility = 0;
    }
  }
}

void wlodRenderObject(WaterObject* object, gmCAMERA*) {
  if (!object) return;
  for (int32_t d : object->display) {
    if (!pieceSeen(*object, d)) continue;
    objINSTANCE* m = object->pieces[static_cast<size_t>(d)].object;
    m->flags &= ~WLOD_STATE_NO_DRAW;
    rendRenderObj(m, nullptr);
    m->flags |= WLOD_STATE_NO_DRAW;
  }
}

// Caches what depends only on the base position, the shore distance and the tuning. evalVertex
// reads these cached values, so a changed wave angle, radius or offset has no effect until this
// runs again.
void wlodComputeVertexParams(WaterObject* object) {
  if (!object) return;
  const WaterParams& w = object->params;
  for (size_t i = 0; i < object->states.size(); i++) {
    WaterVertexState& s = object->states[i];
    const WaterVertex& b = object->vertices[i];
    const float d = s.shoreDist;
    s.phase = b.x * w.cosAngle + b.z * w.sinAngle;
    s.phase2 = b.x * w.cosAngle2 + b.z * w.sinAngle2;
    // The weight damps the waves towards the shore: 0 at the shore line, 1 from magnetRadius
    // outwards.
    if (d < 0) s.weight = 0.0f;
    else if (d > w.magnetRadius) s.weight = 1.0f;
    else s.weight = std::fabs(w.magnetRadius) < kTiny ? 0.0f : d / w.magnetRadius;
    // Alpha climbs from 35 at the shore to 255 at alphaRadius; with a radius of 50, a vertex 25
    // out gets 145.
    if (d < 0) s.alpha = 35.0f;
    else if (d > w.alphaRadius) s.alpha = 255.0f;
    else s.alpha = std::fabs(w.alphaRadius) < kTiny ? 0.0f : d * 220.0f / w.alphaRadius + 35.0f;
    const float dx = b.x - w.posX, dz = b.z - w.posZ;
    s.radial = std::fabs(w.length2) < kTiny ? 0.0f : std::sqrt(dz * dz + dx * dx) / w.length2;
    // The magnet offset is full at the shore and gone at weight 1. Outline vertices get one more
    // whole magnetOffset on top, whatever their weight.
    s.offset = (1.0f - s.weight) * w.magnetOffset + w.offset;
    s.offsetOutline = (2.0f - s.weight) * w.magnetOffset + w.offset;
  }
}

// Between keys this blends the surface and computes a share of the following key. When the clock
// reaches nextKey it closes the interval and builds the next one: previous holds its start, delta
// the way to its end, next the key being prepared.
void wlodUpdateObject(WaterObject* object, int32_t cameraCount, const float* positions, int32_t first) {
  if (!object || object->unusable || object->states.empty()) return;
  WaterObject& o = *object;
  const WaterParams& w = o.params;
  o.time += o.step;
  const float c0 = o.step * kFoamScroll;
  o.foamScrollU += c0;
  // Taking off 4 / cosFoam lowers the foam's shift in u by exactly 4 whole repeats, so the wrap
  // does not show. With a cosine of 0.5 the scroll wraps at 8.
  if (w.cosFoam > kTiny && o.foamScrollU * w.cosFoam > kFoamWrap) o.foamScrollU -= kFoamWrap / w.cosFoam;
  o.foamScrollV += c0;
  if (w.sinFoam > kTiny && o.foamScrollV * w.sinFoam > kFoamWrap) o.foamScrollV -= kFoamWrap / w.sinFoam;
  o.updateCounter++;
  // The clock, the foam scroll and the counter have already moved on; an unseen object just saves
  // the vertex work.
  if (o.visibility != 0) return;
  const Pass pass{positions ? cameraCount : 0, positions, wlodRenderQuality() > 0};
  const bool hq = pass.hq;
  const auto n = static_cast<int32_t>(o.states.size());
  if (o.time < o.nextKey) {
    interpolate(o, hq);
    const float span = o.nextKey - o.keyStart;
    int32_t target = 0;
    if (o.time < o.keyStart || span < kTiny) target = 0;
    else if (o.time > o.nextKey) target = n;
    else target = static_cast<int32_t>(static_cast<float>(n) * (o.time - o.keyStart) / span);
    target = std::clamp(target, 0, n);
    if (target > o.slicePos)
      evalSlice(o, o.slicePos, target, o.nextKey + WLOD_KEY_INTERVAL, WLOD_KEY_INTERVAL, o.next, pass);
    o.slicePos = target;
    return;
  }
  // Finishes the vertices the slices did not reach. It must come before nextKey changes, so that
  // they get the same time as the others.
  evalSlice(o, o.slicePos, n, o.nextKey + WLOD_KEY_INTERVAL, WLOD_KEY_INTERVAL, o.next, pass);
  o.keyStart = o.time < o.keyStart ? o.time : o.nextKey;
  o.nextKey = o.time + WLOD_KEY_INTERVAL;
  o.step = WLOD_KEY_INTERVAL;
  o.slicePos = 0;
  // The end of the old interval becomes the start of the new one. The colour is copied because the
  // delta already holds the end colour.
  for (size_t i = 0; i < o.states.size(); i++) {
    if (o.states[i].stamp != o.keyStamp) continue;
    o.previous[i].y += o.delta[i].y, o.previous[i].u += o.delta[i].u, o.previous[i].v += o.delta[i].v;
    o.previous[i].colour = o.delta[i].colour;
  }
  if (hq) switchLevels(o, pass);
  // Must run before the new stamps are given, as it compares with the last key. Vertices marked
  // here have no usable start or prepared end.
  for (WaterVertexState& s : o.states)
    if (s.stamp != o.keyStamp) s.flags |= WLOD_V_NEW;
  for (int32_t d : o.display) {
    if (!pieceSeen(o, d)) continue;
    for (int32_t m : o.pieces[static_cast<size_t>(d)].toMerged)
      o.states[static_cast<size_t>(m)].stamp = o.updateCounter;
  }
  // New vertices need a start as well. They are evaluated at keyStart, fitted to morphs and seams,
  // and stored as previous; the others keep the start they arrived with.
  evalNew(o, o.keyStart, o.step, o.current, pass);
  if (hq) {
    morph(o, true);
    closeSeams(o, true);
  }
  for (size_t i = 0; i < o.states.size(); i++)
    if (o.states[i].stamp == o.updateCounter && (o.states[i].flags & WLOD_V_NEW)) o.previous[i] = o.current[i];
  evalNew(o, o.nextKey, o.step, o.next, pass);
  // From here current holds the interval's end, so the range, morphs and seams below work on the
  // end key. x and z are left out because evalVertex does not fill them in next.
  for (size_t i = 0; i < o.states.size(); i++)
    if (o.states[i].stamp == o.updateCounter) {
      o.current[i].y = o.next[i].y, o.current[i].u = o.next[i].u, o.current[i].v = o.next[i].v;
      o.current[i].colour = o.next[i].colour;
    }
  trackRange(o);
  if (hq) {
    // The start was morphed with the old blend and the end gets the advanced one, so the blending
    // in between carries the transition smoothly.
    advanceBlends(o);
    morph(o, false);
    closeSeams(o, false);
  }
  for (size_t i = 0; i < o.states.size(); i++) {
    WaterVertexState& s = o.states[i];
    if (s.stamp != o.updateCounter) continue;
    o.delta[i].y = o.current[i].y - o.previous[i].y;
    o.delta[i].u = o.current[i].u - o.previous[i].u;
    o.delta[i].v = o.current[i].v - o.previous[i].v;
    o.delta[i].colour = o.current[i].colour;
    s.flags &= ~(WLOD_V_NEW | WLOD_V_DONE);
  }
  // interpolate skips vertices without this stamp, so it has to be set before the call below.
  o.keyStamp = o.updateCounter;
  // An initialising update shows the end key directly, without blending.
  if (first) copyToRender(o, hq);
  else interpolate(o, hq);
}
