// Primitives: world polygons (to the driver's own transform, or transformed,
// back-face tested, clipped and projected here), screen polygons and lines,
// the three transparent queues drawn at the end of a view, 3D lines, point
// projection, wire and filled debug shapes, and the deferred-object list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend_local.h"

// ---- Types -----------------------------------------------------------------

namespace {

// A polygon waiting for the end of the view. It holds its own copies of the vertices and the
// material, because callers such as rendRenderPoly submit arrays that live on their stack.
// Elements of v from count on are stale or zero.
template <typename V>
struct QueueEntry {
  int32_t count;
  V v[REND_POLY_MAX];
  rendMATERIAL material;
};

// Fixed storage, so queueing a polygon allocates nothing. A flush empties the queue by setting
// count to 0 and leaves the old entries in place to be overwritten.
template <typename V>
struct Queue {
  int32_t count;
  QueueEntry<V> entries[REND_QUEUE_SIZE];
};

// A draw put off until rendFlushDeferred. The object is held by plain pointer, so it must stay
// alive until that flush.
struct DeferEntry {
  objINSTANCE* object;
  int32_t first;
  int32_t count;
  // Distance from the camera, worked out at the flush; 0 until then.
  float dist;
};

// Growing array that owns its entries block. The block comes from vekRealloc and goes back through
// vekFree.
struct DeferList {
  DeferEntry* entries;
  int32_t count;
  int32_t capacity;
};

// ---- State -----------------------------------------------------------------

Queue<rendVERTEX> g_screenQueue;
std::vector<int32_t> g_screenOrder;  // the screen queue's draw order, kept from view to view
// Transparent polygons for the driver table's worldPoly routine.
Queue<rendWVERTEX> g_worldQueue;
// Transparent polygons for g_rend.worldPoly2, which rendRenderPoly picks when a material has
// exactly two textures. They need a queue of their own because a flush draws a whole queue with
// one routine.
Queue<rendWVERTEX> g_world2Queue;
DeferList g_defer;

// Entries added per growth: the 1st object makes room for 20, the 21st for 40.
constexpr int32_t kDeferGrowth = 20;
// A polygon seen edge-on gives a facing value near 0; this margin counts it as turned away.
constexpr float kFacingEps = 1e-6f;
constexpr uint32_t kLineFlags = RENDM_BLEND | RENDM_ALPHA;
// Blend and transparent together satisfy _rendIsTransparent, so filled debug shapes are queued to
// the end of the view. The line flags lack the transparent bit, and lines go straight to the
// driver.
constexpr uint32_t kFillFlags = RENDM_TRANSPARENT | RENDM_BLEND | RENDM_ALPHA;

// ---- Internal functions ----------------------------------------------------

bool polyCountOk(int32_t count) { return count >= 3 && count <= REND_POLY_MAX; }

// Returns 0 and drops the polygon when the queue is full. The count is not checked here: callers
// must have passed it through polyCountOk, or the copy would run past the entry's vertex array.
template <typename V>
int enqueue(Queue<V>& q, int32_t count, const V* v, const rendMATERIAL* m) {
  if (q.count >= REND_QUEUE_SIZE) return 0;
  QueueEntry<V>& e = q.entries[q.count++];
  e.count = count;
  std::memcpy(e.v, v, sizeof(V) * static_cast<size_t>(count));
  e.material = *m;
  return 1;
}

// Queued materials are made current at the flush: the current-material bit
// they carried at submission no longer holds.
void flushWorldQueue(Queue<rendWVERTEX>& q, rendWORLDPOLYCB draw) {
  for (int32_t i = 0; draw && i < q.count; ++i) {
    QueueEntry<rendWVERTEX>& e = q.entries[i];
    rendSetMaterial(&e.material);
    draw(e.count, e.v, &e.material);
  }
  // The queue is emptied even when there is no routine to draw it, so old polygons never reach the
  // next view.
  q.count = 0;
}

// World polygon to the driver's transform, or to its queue when transparent.
int worldPoly(Queue<rendWVERTEX>& q, rendWORLDPOLYCB draw, int32_t count, const rendWVERTEX* v,
              const rendMATERIAL* material, bool makeCurrent) {
  if (!v || !polyCountOk(count)) return 0;
  const rendMATERIAL* m = material ? material : &g_rend.material;
  // Transparent polygons leave before the material is made current, since the flush sets it again
  // for each entry. A full queue shows up as a 0 result.
  if (_rendIsTransparent(m)) return enqueue(q, count, v, m);
  if (makeCurrent) _rendUseMaterial(material);
  // Without a driver routine an opaque polygon counts as handled.
  return draw ? draw(count, v, m) : 1;
}

r3dV sub(const r3dV& a, const r3dV& b) { return r3dV{a.x - b.x, a.y - b.y, a.z - b.z}; }

// One 8-bit channel of an ARGB word, interpolated and truncated.
uint32_t lerpChannel(uint32_t c0, uint32_t c1, uint32_t c2, int shift, float s, float t) {
  const float a = static_cast<float>((c0 >> shift) & 0xFF);
  const float b = static_cast<float>((c1 >> shift) & 0xFF);
  const float c = static_cast<float>((c2 >> shift) & 0xFF);
  // The weights belong to the corners c1 and c2, and c0 takes the rest. A point outside that
  // triangle has weights outside 0 to 1, so the sum can leave the byte range: 200 and 255 with s =
  // 1.5 and t = 0 give 282.5, which is held at 255.
  const float v = a + s * (b - a) + t * (c - a);
  // Written as a negation so that a NaN also ends up as 0; converting it to an integer would be
  // undefined.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 0xFFu << shift;
  return static_cast<uint32_t>(v) << shift;
}

// Each channel comes back already shifted into its own byte, so the four can be joined with OR.
uint32_t lerpColor(uint32_t c0, uint32_t c1, uint32_t c2, float s, float t) {
  return lerpChannel(c0, c1, c2, 24, s, t) | lerpChannel(c0, c1, c2, 16, s, t) | lerpChannel(c0, c1, c2, 8, s, t) |
         lerpChannel(c0, c1, c2, 0, s, t);
}

// Screen position of a view-plane point (the camera's window, scale and
// viewport; y grows downwards).
void toScreen(const r3dCamera* cam, const r2dV& p, float* x, float* y) {
  *x = (p.x - cam->windowX) * cam->scaleX + cam->viewportX;
  *y = (cam->windowY + cam->windowH - p.y) * cam->scaleY + cam->viewportY;
}

int drawLine(r3dCamera* cam, const r3dV& a, const r3dV& b, uint32_t color) {
  return rendDrawLine3D(cam, &a, &b, color);
}

// Expects corners 0 to 3 in order around one face and 4 to 7 around the opposite one, with corner
// i + 4 across from corner i. Each pass draws one edge of both faces and the edge joining them, 12
// lines in all; the modulo closes the rings from 3 back to 0 and from 7 to 4.
void drawEdges(r3dCamera* cam, const r3dV c[8], uint32_t color) {
  for (int i = 0; i < 4; ++i) {
    drawLine(cam, c[i], c[(i + 1) % 4], color);
    drawLine(cam, c[i + 4], c[(i + 1) % 4 + 4], color);
    drawLine(cam, c[i], c[i + 4], color);
  }
}

// The points are taken as world coordinates and clipped as usual. The material has no textures, so
// the colour alone shows.
void fillFaces(r3dCamera* cam, const r3dPOLY faces[6], uint32_t color) {
  rendMATERIAL m{};
  m.flags = kFillFlags;
  for (int i = 0; i < 6; ++i) rendRenderPolyColor(cam, &faces[i], 0, &m, color);
}

// Distances that round to the same whole number keep their order.
bool fartherByHalf(const DeferEntry& a, const DeferEntry& b) { return a.dist - b.dist >= 0.5f; }

}  // namespace

// ---- Internal functions shared with the front end ------------------------------

void _rendFlushScreenQueue() {
  Queue<rendVERTEX>& q = g_screenQueue;
  if (g_rend.drv.screenPoly && q.count > 0) {
    // Far to near by the depth of the first vertex; an unordered depth sorts
    // last; equal depths keep their queue order. The order's buffer is kept
    // from view to view: a view allocates nothing.
    std::vector<int32_t>& order = g_screenOrder;
    order.resize(static_cast<size_t>(q.count));
    // The indices are written afresh at each flush; only the buffer's memory is reused.
    std::iota(order.begin(), order.end(), 0);
    auto depth = [&](int32_t i) {
      const float z = q.entries[i].v[0].z;
      // A NaN compares false with everything, which would break the strict ordering that std::sort
      // relies on.
      return std::isnan(z) ? -INFINITY : z;
    };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      const float da = depth(a), db = depth(b);
      // std::sort is not stable, so the index settles ties. Depths 5, 9, 5 are drawn in the order
      // 1, 0, 2.
      return da > db || (da == db && a < b);
    });
    for (int32_t i : order) {
      QueueEntry<rendVERTEX>& e = q.entries[i];
      rendSetMaterial(&e.material);
      if (g_rend.drv.screenPoly) g_rend.drv.screenPoly(e.count, e.v, &e.material);
    }
  }
  q.count = 0;
}

// Unlike the screen queue, these are drawn in submission order, the first queue entirely before
// the second.
void _rendFlushWorldQueues() {
  if (g_rend.drv.worldPoly) {
    flushWorldQueue(g_worldQueue, g_rend.drv.worldPoly);
    flushWorldQueue(g_world2Queue, g_rend.worldPoly2);
  }
  g_worldQueue.count = 0;
  g_world2Queue.count = 0;
}

// Stores the request without drawing. If the list cannot grow, the objects gathered so far are
// dropped together with the new one.
void _rendDeferObj(objINSTANCE* object, int32_t first, int32_t count) {
  DeferList& d = g_defer;
  if (d.count >= d.capacity) {
    const int32_t capacity = d.capacity + kDeferGrowth;
    void* grown = vekRealloc(d.entries, sizeof(DeferEntry) * static_cast<size_t>(capacity));
    if (!grown) {
      d.count = 0;
      return;
    }
    d.entries = static_cast<DeferEntry*>(grown);
    d.capacity = capacity;
  }
  d.entries[d.count++] = DeferEntry{object, first, count, 0.0f};
}

// ---- Public functions: polygons ---------------------------------------------------

int rendRenderPoly(r3dCamera* camera, int32_t count, const rendWVERTEX* vertices, int noClip,
                   const rendMATERIAL* material) {
  // Here 0 means rejected input; a polygon that is culled or clipped away entirely still returns
  // 1.
  if (!vertices || !polyCountOk(count)) return 0;
  const rendDRIVER& d = g_rend.drv;
  if (!d.screenPoly) return 1;
  // A transparent material is left alone here because it is made current when its queue is
  // flushed. One marked current is already set.
  if (material && !(material->flags & (RENDM_CURRENT | RENDM_TRANSPARENT))) rendSetMaterial(material);
  const rendMATERIAL* m = material ? material : &g_rend.material;
  // The driver takes world coordinates only, so materials whose vertices are in camera or screen
  // space, or that refuse the driver's transform, go through the code below. The material was
  // dealt with above, hence the false passed to worldPoly.
  if (d.worldPoly && !(m->flags & (RENDM_CAMERA_SPACE | RENDM_SCREEN_SPACE | RENDM_NO_DRIVER_XFORM))) {
    if (m->textureCount == 2) return worldPoly(g_world2Queue, g_rend.worldPoly2, count, vertices, m, false);
    return worldPoly(g_worldQueue, d.worldPoly, count, vertices, m, false);
  }
  if (!camera) return 1;
  const bool screen = (m->flags & RENDM_SCREEN_SPACE) != 0;
  // Vertices already in camera or screen space must not be transformed again.
  const bool inView = (m->flags & (RENDM_CAMERA_SPACE | RENDM_SCREEN_SPACE)) != 0;

  r3dPOLY poly;
  poly.count = count;
  for (int32_t i = 0; i < count; ++i) {
    const r3dV p{vertices[i].x, vertices[i].y, vertices[i].z};
    if (inView) poly.v[i] = p;
    else r3dCameraToView(camera, &p, &poly.v[i]);
  }

  // Facing, with the normal turned towards the viewer's side.
  r3dV n;
  r3dPolyNormal(&poly, &n);
  n = r3dV{-n.x, -n.y, -n.z};
  // In view space the eye is the origin, so the dot product of the normal with the first vertex
  // tells the side: negative means the polygon faces the viewer. Screen coordinates have no such
  // eye ray, and the sign of the normal's z decides.
  const float facing = screen ? camera->viewDist * n.z : n.x * poly.v[0].x + n.y * poly.v[0].y + n.z * poly.v[0].z;
  const bool away = facing > -kFacingEps;
  if (away && rendTestFlags(REND_F_CULL) && !(m->flags & RENDM_TWO_SIDED)) return 1;
  // The flag outlasts this polygon, so it is written both ways; otherwise a front-facing polygon
  // would inherit the state of the one before it.
  if (away) rendSetFlags(REND_F_BACKFACE);
  else rendClearFlags(REND_F_BACKFACE);

  // Clipping can add corners, so these arrays are sized by REND_CLIP_MAX and not by the input
  // limit.
  r3dV mapped[REND_CLIP_MAX];
  r2dV plane[REND_CLIP_MAX];
  int32_t out = count;
  if (noClip) {
    for (int32_t i = 0; i < count; ++i) {
      mapped[i] = poly.v[i];
      if (screen) plane[i] = r2dV{poly.v[i].x, poly.v[i].y};
      else r3dCameraProject(camera, &poly.v[i], &plane[i]);
    }
  } else {
    r3dV nearClipped[REND_CLIP_MAX];
    int32_t nc = 0;
    // Depth is clipped before projection, because the perspective divide is meaningless for
    // corners at or behind the eye.
    if (r3dPolyClipZList(camera->nearDist, count, poly.v, REND_CLIP_MAX, &nc, nearClipped) == 1) return 1;
    r2dV flat[REND_CLIP_MAX];
    for (int32_t i = 0; i < nc; ++i) {
      if (screen) flat[i] = r2dV{nearClipped[i].x, nearClipped[i].y};
      else r3dCameraProject(camera, &nearClipped[i], &flat[i]);
    }
    // Screen-space corners are clipped to the viewport in pixels, the others to the camera's
    // window on the view plane. A 640 x 480 viewport at 0, 0 gives the corners (0, 0), (640, 0),
    // (640, 480) and (0, 480).
    r2dPOLY rect;
    if (screen) {
      const float x0 = camera->viewportX, y0 = camera->viewportY;
      const float x1 = x0 + camera->viewportW, y1 = y0 + camera->viewportH;
      rect.count = 4;
      rect.v[0] = r2dV{x0, y0};
      rect.v[1] = r2dV{x1, y0};
      rect.v[2] = r2dV{x1, y1};
      rect.v[3] = r2dV{x0, y1};
    }
    if (r2dRectClipList(nc, flat, screen ? &rect : &camera->window, REND_CLIP_MAX, &out, plane) == 1) return 1;
    // The 2D clip yields corners without depth. They are mapped back onto the polygon's plane,
    // which gives the z for the depth values and the position for the colour and texture weights
    // below.
    const int ok = screen ? r3dCameraUnprojectList(camera, out, plane, &poly, &out, mapped, &n, away)
                          : r3dCameraUnprojectToPlane(camera, out, plane, &poly, &out, mapped, &n, away);
    if (!ok) return 1;
  }

  // These two edges are the basis in which a clipped corner is expressed. Only the first three
  // vertices supply colours and texture coordinates then; further ones shape the outline.
  const r3dV e1 = sub(poly.v[1], poly.v[0]);
  const r3dV e2 = sub(poly.v[2], poly.v[0]);
  const bool textured = m->textureCount > 0;
  rendVERTEX sv[REND_CLIP_MAX];
  std::memset(sv, 0, sizeof sv);
  for (int32_t i = 0; i < out; ++i) {
    rendVERTEX& s = sv[i];
    if (screen) {
      s.x = plane[i].x;
      s.y = plane[i].y;
    } else {
      toScreen(camera, plane[i], &s.x, &s.y);
    }
    s.z = mapped[i].z;
    // Gives 1 on the near plane and 0.5 at twice that distance.
    s.rhw = camera->nearDist / mapped[i].z;
    // Unclipped corners match the input one to one, so their colours and coordinates are copied
    // instead of interpolated.
    if (noClip) {
      s.color = vertices[i].color;
      if (textured) {
        s.u = vertices[i].u;
        s.v = vertices[i].v;
      }
      continue;
    }
    const r3dV p = sub(mapped[i], poly.v[0]);
    float a = 0, b = 0;
    // Solves p = a * e1 + b * e2. The middle of the edge from vertex 0 to vertex 1 gives a = 0.5
    // and b = 0, so u lies halfway between those two vertices.
    r3dVDecompose(&e1, &e2, &p, &a, &b);
    s.color = lerpColor(vertices[0].color, vertices[1].color, vertices[2].color, a, b);
    if (textured) {
      s.u = vertices[0].u + a * (vertices[1].u - vertices[0].u) + b * (vertices[2].u - vertices[0].u);
      s.v = vertices[0].v + a * (vertices[1].v - vertices[0].v) + b * (vertices[2].v - vertices[0].v);
    }
  }
  // The queue copies the vertices, so sv may go out of scope. The count check on that path also
  // refuses an outline that clipping has grown beyond REND_POLY_MAX corners, which would not fit a
  // queue entry.
  if (_rendIsTransparent(m)) return rendRenderPolyCompat(out, sv, m);
  return d.screenPoly(out, sv, m);
}

// Gives all corners one colour and leaves the texture coordinates at 0.
int rendRenderPolyColor(r3dCamera* camera, const r3dPOLY* points, int noClip, const rendMATERIAL* material,
                        uint32_t color) {
  if (!points || !polyCountOk(points->count)) return 0;
  rendWVERTEX v[REND_POLY_MAX];
  std::memset(v, 0, sizeof v);
  for (int32_t i = 0; i < points->count; ++i) {
    v[i].x = points->v[i].x;
    v[i].y = points->v[i].y;
    v[i].z = points->v[i].z;
    v[i].color = color;
  }
  return rendRenderPoly(camera, points->count, v, noClip, material);
}

// Takes vertices already in screen coordinates and does no clipping. An opaque polygon returns 1
// whatever the driver answers.
int rendRenderPolyCompat(int32_t count, const rendVERTEX* vertices, const rendMATERIAL* material) {
  if (!vertices || !polyCountOk(count)) return 0;
  const rendMATERIAL* m = material ? material : &g_rend.material;
  if (_rendIsTransparent(m)) {
    // enqueue tests for a full queue as well; testing here first lets the loss be logged.
    if (g_screenQueue.count >= REND_QUEUE_SIZE) {
      vekLogPrintf(9, "rendRenderPolyCompat(): NTranspPoly >= MAX_TRANSP_POLY\n");
      return 0;
    }
    return enqueue(g_screenQueue, count, vertices, m);
  }
  _rendUseMaterial(material);
  if (g_rend.drv.screenPoly) {
    // The driver may rewrite depths in place.
    rendVERTEX v[REND_POLY_MAX];
    std::memcpy(v, vertices, sizeof(rendVERTEX) * static_cast<size_t>(count));
    g_rend.drv.screenPoly(count, v, m);
  }
  return 1;
}

namespace {

// The driver's run routine stands behind the table's screen-polygon slot.
bool runsDrawn() { return g_rend.quads && g_rend.drv.screenPoly == g_rend.quadsPoly; }

}  // namespace

// Expects four consecutive vertices per quad, quad i starting at 4 * i. The run routine is used
// only while the driver table still holds the polygon routine it stands for, so a replaced routine
// is not bypassed.
int rendRenderScreenQuads(int32_t quads, const rendVERTEX* vertices, const rendMATERIAL* material) {
  if (!vertices || quads < 1) return 0;
  const rendMATERIAL* m = material ? material : &g_rend.material;
  if (_rendIsTransparent(m) || !runsDrawn()) {
    int ok = 1;
    // Transparent quads need an entry each to be sorted by depth. A refused quad turns the result
    // to 0, but the rest are still submitted.
    for (int32_t i = 0; i < quads; ++i) ok &= rendRenderPolyCompat(4, vertices + 4 * i, material);
    return ok;
  }
  _rendUseMaterial(material);
  g_rend.quads(quads, vertices, m);
  return 1;
}

// Goes straight to the driver: nothing is queued and no material is made current, so the caller
// must have seen to both. Zero quads succeed, a negative count fails.
int rendDriverScreenQuads(int32_t quads, const rendVERTEX* vertices, const rendMATERIAL* material) {
  if (!vertices || quads < 0) return 0;
  const rendDRIVER& d = g_rend.drv;
  if (quads == 0 || !d.screenPoly) return 1;
  const rendMATERIAL* m = material ? material : &g_rend.material;
  if (runsDrawn()) return g_rend.quads(quads, vertices, m);
  int ok = 1;
  for (int32_t q = 0; q < quads; ++q) {
    rendVERTEX v[4];  // the polygon routine may rewrite depths in place
    std::copy(vertices + 4 * q, vertices + 4 * q + 4, v);
    // The result is reduced to 0 or 1 before the bitwise AND; a driver answer of 2 would otherwise
    // clear ok, as 1 & 2 is 0.
    ok &= d.screenPoly(4, v, m) ? 1 : 0;
  }
  return ok;
}

// Same path as rendRenderPoly's driver branch, except that an opaque material is made current on
// the way.
int rendRenderWorldPoly(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material) {
  return worldPoly(g_worldQueue, g_rend.drv.worldPoly, count, vertices, material, true);
}

int rendRenderWorldPoly2(int32_t count, const rendWVERTEX* vertices, const rendMATERIAL* material) {
  return worldPoly(g_world2Queue, g_rend.worldPoly2, count, vertices, material, true);
}

// ---- Public functions: lines and points -----------------------------------------------

int rendDrawScreenLine(const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL* material) {
  if (g_rend.drv.screenLine && a && b) g_rend.drv.screenLine(a, b, material ? material : &g_rend.material);
  return 1;
}

// Prefers the driver's world-space line, which needs no camera; otherwise the line is transformed,
// clipped and projected here. A line wholly out of view returns 1, while missing end points or a
// driver without line routines return 0.
int rendDrawLine3D(r3dCamera* camera, const r3dV* a, const r3dV* b, uint32_t color) {
  if (!a || !b) return 0;
  rendMATERIAL m{};
  m.flags = kLineFlags;
  m.factor = color;
  if (g_rend.drv.worldLine) {
    rendWVERTEX wa{}, wb{};
    wa.x = a->x, wa.y = a->y, wa.z = a->z, wa.color = color;
    wb.x = b->x, wb.y = b->y, wb.z = b->z, wb.color = color;
    return g_rend.drv.worldLine(&wa, &wb, &m);
  }
  if (!g_rend.drv.screenLine) return 0;
  if (!camera) return 1;
  r3dV va, vb;
  r3dCameraToView(camera, a, &va);
  r3dCameraToView(camera, b, &vb);
  // Must come before the projection, which divides by depth.
  if (r3dClipSegZ(camera->nearDist, camera->farDist, &va, &vb) == 1) return 1;
  r2dV pa, pb;
  r3dCameraProject(camera, &va, &pa);
  r3dCameraProject(camera, &vb, &pb);
  // The view depth travels along with the projected position, so that the window clip also yields
  // a depth for a shortened end.
  const r3dV qa{pa.x, pa.y, va.z}, qb{pb.x, pb.y, vb.z};
  r3dV ca, cb;
  if (r2dRectClipSeg(&qa, &qb, &camera->window, &ca, &cb) == 1) return 1;
  rendVERTEX sa{}, sb{};
  toScreen(camera, r2dV{ca.x, ca.y}, &sa.x, &sa.y);
  toScreen(camera, r2dV{cb.x, cb.y}, &sb.x, &sb.y);
  sa.z = ca.z, sa.rhw = 1.0f / ca.z, sa.color = color;
  sb.z = cb.z, sb.rhw = 1.0f / cb.z, sb.color = color;
  return g_rend.drv.screenLine(&sa, &sb, &m);
}

int rendProjectPoint(const r3dCamera* camera, const r3dV* point, r3dV* view, r2dV* screen) {
  if (!camera || !point) return 0;
  r3dV p;
  r3dCameraToView(camera, point, &p);
  // The negated test turns away a point exactly on the near plane and a NaN depth too.
  if (!(p.z > camera->nearDist)) return 0;
  const float d = camera->viewDist;
  const r2dV q{d * p.x / p.z, d * p.y / p.z};
  // Written before the window test: a point in front of the camera but outside the window returns
  // 0 with view filled in and screen untouched. With a view distance of 1, the camera-space point
  // (2, 1, 4) gives (0.5, 0.25, 4).
  if (view) *view = r3dV{q.x, q.y, p.z};
  const float hw = camera->windowW / 2, hh = camera->windowH / 2;
  if (q.x < -hw || q.x > hw || q.y < -hh || q.y > hh) return 0;
  if (screen) toScreen(camera, q, &screen->x, &screen->y);
  return 1;
}

// Tests neither its pointers nor the window, so a position outside the viewport is passed through.
void rendViewToScreen(const r3dCamera* camera, const r2dV* view, r2dV* screen) {
  toScreen(camera, *view, &screen->x, &screen->y);
}

// ---- Public functions: debug shapes --------------------------------------------------

void rendDrawBBox(r3dCamera* camera, const BBOX* box, uint32_t color) {
  if (!box) return;
  r3dV c[8];
  r3dBBoxCorners(box, c);
  drawEdges(camera, c, color);
}

void rendDrawBPrizm(r3dCamera* camera, const BPRIZM* prism, uint32_t color) {
  if (!prism) return;
  r3dV c[8];
  r3dBPrizmCorners(prism, c);
  drawEdges(camera, c, color);
}

void rendDrawOBox(r3dCamera* camera, const r3dOBOX* box, uint32_t color) {
  if (!box) return;
  const r3dV& o = box->origin;
  const r3dV& a = box->e1;
  const r3dV& b = box->e2;
  const r3dV& e = box->e3;
  r3dV c[8];
  // The corners run around the face spanned by e1 and e2, as drawEdges needs: origin, plus e1,
  // plus both, plus e2. Adding e2 before e1 + e2 would draw diagonals instead of sides.
  c[0] = o;
  c[1] = r3dV{o.x + a.x, o.y + a.y, o.z + a.z};
  c[2] = r3dV{c[1].x + b.x, c[1].y + b.y, c[1].z + b.z};
  c[3] = r3dV{o.x + b.x, o.y + b.y, o.z + b.z};
  // The opposite face is the same ring moved by e3.
  for (int i = 0; i < 4; ++i) c[i + 4] = r3dV{c[i].x + e.x, c[i].y + e.y, c[i].z + e.z};
  drawEdges(camera, c, color);
}

void rendDrawCylinder(r3dCamera* camera, const BCYL* cylinder, uint32_t color) {
  if (!cylinder) return;
  constexpr float kRad = 3.14159265f / 180.0f;
  const r3dV base = cylinder->centre;
  // The cylinder's centre is the middle of its bottom disc, and it stands upright along y.
  const r3dV top{base.x, base.y + cylinder->height, base.z};
  const float r = cylinder->radius;
  auto rim = [&](const r3dV& c, int deg) {
    const float a = static_cast<float>(deg) * kRad;
    return r3dV{c.x + r * std::cos(a), c.y, c.z + r * std::sin(a)};
  };
  // Eighteen steps of 20 degrees, the last from 340 to 360 to close the rims. Each draws one side
  // line, two rim pieces and two spokes.
  for (int a = 0; a <= 340; a += 20) {
    const r3dV b0 = rim(base, a), b1 = rim(base, a + 20);
    const r3dV t0 = rim(top, a), t1 = rim(top, a + 20);
    drawLine(camera, b0, t0, color);
    drawLine(camera, b0, b1, color);
    drawLine(camera, b1, base, color);
    drawLine(camera, t0, t1, color);
    drawLine(camera, t1, top, color);
  }
}

void rendDrawSphere(r3dCamera* camera, const BSPHERE* sphere, uint32_t color, const r3dV* dir) {
  rendDrawSphereEx(camera, sphere, color, dir, 18, 18);
}

void rendDrawSphereEx(r3dCamera* camera, const BSPHERE* sphere, uint32_t color, const r3dV* dir, int32_t around,
                      int32_t along) {
  // Both counts are divisors in the angles below, so zero must not get through.
  if (!sphere || around <= 0 || along <= 0) return;
  constexpr float kRad = 3.14159265f / 180.0f;
  const r3dV up{0, 1, 0}, ahead{0, 0, 1};
  // Without a direction the poles lie on the z axis; with one the net is turned about the vertical
  // axis, so only the direction's heading matters and not its slope.
  const float turn = dir ? -r3dVAngleXZ(dir, &ahead) : 0.0f;
  const float r = sphere->radius;
  auto point = [&](int32_t i, int32_t j) {
    const float a = 360.0f * static_cast<float>(i) / static_cast<float>(around) * kRad;
    const float b = 360.0f * static_cast<float>(j) / static_cast<float>(along) * kRad;
    const r3dV p{r * std::sin(b) * std::cos(a), r * std::sin(b) * std::sin(a), r * std::cos(b)};
    r3dV q = p;
    if (dir) r3dVRotateAxis(&p, &up, turn, &q);
    return r3dV{q.x + sphere->centre.x, q.y + sphere->centre.y, q.z + sphere->centre.z};
  };
  for (int32_t i = 0; i < around; ++i) {
    for (int32_t j = 0; j < along; ++j) {
      // Each grid point is joined to its next neighbour in both directions, which makes 2 * around
      // * along lines, 648 for the default 18 by 18. The last steps reach 360 degrees and so close
      // the circles.
      const r3dV p = point(i, j);
      drawLine(camera, p, point(i + 1, j), color);
      drawLine(camera, p, point(i, j + 1), color);
    }
  }
}

void rendFillBBox(r3dCamera* camera, const BBOX* box, uint32_t color) {
  if (!box) return;
  r3dPOLY faces[6];
  r3dBBoxFaces(box, faces);
  fillFaces(camera, faces, color);
}

void rendFillBPrizm(r3dCamera* camera, const BPRIZM* prism, uint32_t color) {
  if (!prism) return;
  r3dPOLY faces[6];
  r3dBPrizmFaces(prism, faces);
  fillFaces(camera, faces, color);
}

// ---- Public functions: deferred objects -------------------------------------------------

int rendInitDeferred() { return 1; }

// The list is reset after the free, so a later _rendDeferObj starts a new block instead of writing
// to the old one.
void rendTermDeferred() {
  vekFree(g_defer.entries);
  g_defer = DeferList{};
}

void rendFlushDeferred() {
  // While this flag is set rendDrawObj draws a blended object instead of deferring it; without it
  // the loop below would only queue the entries again. It is set even when the list is empty.
  rendSetFlags(REND_F_DEFERRED);
  if (g_defer.count == 0) return;
  // Draws may queue again: they go to a fresh list, drawn by the next flush.
  DeferList list = g_defer;
  g_defer = DeferList{};
  // Without a camera there are no distances, and the objects are drawn in the order they were
  // deferred.
  if (const r3dCamera* cam = g_rend.camera) {
    const r3dV eye{cam->matrix.m[12], cam->matrix.m[13], cam->matrix.m[14]};
    for (int32_t i = 0; i < list.count; ++i) {
      r3dV c;
      r3dBPrizmCenter(&list.entries[i].object->prism, &c);
      const r3dV v = sub(c, eye);
      list.entries[i].dist = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    // Insertion sort: the rounded comparison is no strict order, which a
    // library sort may not be given.
    for (int32_t i = 1; i < list.count; ++i) {
      const DeferEntry e = list.entries[i];
      int32_t j = i;
      // An entry moves forward only past neighbours at least half a unit nearer, and stops at the
      // first that is not. Distances 5 and 9 swap, but 10.0, 10.4, 10.6 stay as they are, although
      // the last is more than half a unit beyond the first.
      for (; j > 0 && fartherByHalf(e, list.entries[j - 1]); --j) list.entries[j] = list.entries[j - 1];
      list.entries[j] = e;
    }
  }
  for (int32_t i = 0; i < list.count; ++i) {
    const DeferEntry& e = list.entries[i];
    // The clip state is read from the object at this moment, not stored when it was deferred.
    rendDrawObj(e.object, e.object->clipState, e.first, e.count);
  }
  // If nothing was deferred during the draws, the block is handed back for the next view to reuse.
  // Otherwise the fresh list already owns a block, and this one is freed.
  if (!g_defer.entries) {
    list.count = 0;
    g_defer = list;
  } else {
    vekFree(list.entries);
  }
}
