// 2D drawing on the virtual screen: rectangles, textured quads and polygons
// and lines as screen polygons and lines of the renderer front end.
#include "engine/r2d/r2d.h"

#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "math/geometry/r3dgeo.h"

// ---- State -------------------------------------------------------------------

namespace {

int32_t g_width = R2D_SCREEN_WIDTH;
int32_t g_height = R2D_SCREEN_HEIGHT;

// ---- Internal functions --------------------------------------------------------

rendMATERIAL materialFor(uint32_t flags, txmTEXTURE* texture) {
  rendMATERIAL m{};
  m.flags = (flags & R2D_ADDITIVE) ? RENDM_NO_DRIVER_XFORM | RENDM_ADD | RENDM_BLEND : RENDM_NO_DRIVER_XFORM;
  if (flags & R2D_ALPHA) m.flags |= RENDM_BLEND | RENDM_ALPHA;
  if (flags & R2D_BLEND) m.flags |= RENDM_BLEND;
  if (texture) {
    m.textureCount = 1;
    m.textures[0] = texture;
    m.roles[0] = TXM_ROLE_BASE;
  }
  return m;
}

constexpr int32_t kRectsMax = 64;  // quads of one r2dDrawTexRectsPix

// The vertices handed to the renderer. Every word past the first coordinate
// set is zero from the start and never written: placing a vertex writes its
// seven leading words only, where writing the whole record costs three times
// as many stores on every quad of the interface.
rendVERTEX g_vertices[kRectsMax * 4 > REND_POLY_MAX ? kRectsMax * 4 : REND_POLY_MAX];

// The corners (left, top), (left, bottom), (right, bottom), (right, top),
// the order every quad of the interface is drawn in.
void quadCorners(const r2dRECT& px, uint32_t color, const r2dRECT& uv, rendVERTEX out[4]) {
  rendPlaceScreenVertex(&out[0], px.left, px.top, color, uv.left, uv.top);
  rendPlaceScreenVertex(&out[1], px.left, px.bottom, color, uv.left, uv.bottom);
  rendPlaceScreenVertex(&out[2], px.right, px.bottom, color, uv.right, uv.bottom);
  rendPlaceScreenVertex(&out[3], px.right, px.top, color, uv.right, uv.top);
}

// A quad's texture rectangle: the given one, else the whole texture;
// untextured quads leave the texture coordinates 0.
const r2dRECT& uvFor(const txmTEXTURE* texture, const r2dRECT* uv) {
  static constexpr r2dRECT kWhole{0.0f, 0.0f, 1.0f, 1.0f};
  static constexpr r2dRECT kNone{0.0f, 0.0f, 0.0f, 0.0f};
  return !texture ? kNone : uv ? *uv : kWhole;
}

int drawPixQuad(const r2dRECT& px, txmTEXTURE* texture, uint32_t color, uint32_t flags, const r2dRECT* uv) {
  rendVERTEX* v = g_vertices;
  quadCorners(px, color, uvFor(texture, uv), v);
  const rendMATERIAL m = materialFor(flags, texture);
  rendSetMaterial(&m);
  if (flags & R2D_FRAME) {
    int ok = 1;
    for (int i = 0; i < 4; ++i) ok &= rendDrawScreenLine(&v[i], &v[(i + 1) % 4], nullptr) ? 1 : 0;
    return ok;
  }
  return rendRenderPolyCompat(4, v, nullptr);
}

int drawPixLine(const r2dV& a, const r2dV& b, uint32_t color) {
  rendMATERIAL m{};
  // Opaque lines skip blending; anything the least transparent is alpha blended.
  m.flags = color < 0xFF000000u ? RENDM_NO_DRIVER_XFORM | RENDM_BLEND | RENDM_ALPHA : RENDM_NO_DRIVER_XFORM;
  m.factor = color;
  rendPlaceScreenVertex(&g_vertices[0], a.x, a.y, color, 0.0f, 0.0f);
  rendPlaceScreenVertex(&g_vertices[1], b.x, b.y, color, 0.0f, 0.0f);
  return rendDrawScreenLine(&g_vertices[0], &g_vertices[1], &m);
}

// The material of a textured quad or polygon: the frame flag belongs to
// plain rectangles, a textured shape is always filled.
void setTexturedMaterial(txmTEXTURE* texture, uint32_t flags) {
  const rendMATERIAL m = materialFor(flags & ~R2D_FRAME, texture);
  rendSetMaterial(&m);
}

// `n` textured corners into the vertex store.
void placeTexCorners(int32_t n, const r2dV* points, const r2dV* uv, uint32_t color) {
  for (int32_t i = 0; i < n; ++i)
    rendPlaceScreenVertex(&g_vertices[i], points[i].x, points[i].y, color, uv[i].x, uv[i].y);
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

int r2dInit(int32_t width, int32_t height) {
  r2dSetScreenSize(width, height);
  return 1;
}

void r2dTerm() {}

void r2dSetScreenSize(int32_t width, int32_t height) {
  g_width = width;
  g_height = height;
}

int32_t r2dGetScreenWidth() { return g_width; }
int32_t r2dGetScreenHeight() { return g_height; }

void r2dToScreenRect(const r2dRECT* rect, r2dRECT* out) {
  if (!rect || !out) return;
  const float w = static_cast<float>(g_width), h = static_cast<float>(g_height);
  *out = r2dRECT{rect->left * w, rect->top * h, rect->right * w, rect->bottom * h};
}

void r2dFromScreenRect(const r2dRECT* rect, r2dRECT* out) {
  if (!rect || !out || g_width == 0 || g_height == 0) return;
  const float w = static_cast<float>(g_width), h = static_cast<float>(g_height);
  *out = r2dRECT{rect->left / w, rect->top / h, rect->right / w, rect->bottom / h};
}

int r2dRectContains(const r2dRECT* rect, const r2dV* point) {
  if (!rect || !point) return 0;
  r2dPOLY poly{};
  poly.count = 4;
  poly.v[0] = r2dV{rect->left, rect->top};
  poly.v[1] = r2dV{rect->right, rect->top};
  poly.v[2] = r2dV{rect->right, rect->bottom};
  poly.v[3] = r2dV{rect->left, rect->bottom};
  return r2dPolyHasPoint(&poly, point, 1e-6f) ? 1 : 0;
}

int r2dDrawRect(const r2dRECT* rect, uint32_t color, uint32_t flags) {
  if (!rect) return 0;
  r2dRECT px;
  r2dToScreenRect(rect, &px);
  return drawPixQuad(px, nullptr, color, flags, nullptr);
}

int r2dDrawTexRect(const r2dRECT* rect, txmTEXTURE* texture, uint32_t color, uint32_t flags, const r2dRECT* uv) {
  if (!rect) return 0;
  r2dRECT px;
  r2dToScreenRect(rect, &px);
  return r2dDrawTexRectPix(&px, texture, color, flags, uv);
}

int r2dDrawTexRectPix(const r2dRECT* rect, txmTEXTURE* texture, uint32_t color, uint32_t flags,
                      const r2dRECT* uv) {
  if (!rect) return 0;
  // The frame flag belongs to plain rectangles: a textured quad is always filled.
  return drawPixQuad(*rect, texture, color, flags & ~R2D_FRAME, uv);
}

int r2dDrawTexRectsPix(int32_t count, const r2dRECT* rects, txmTEXTURE* texture, uint32_t color, uint32_t flags,
                       const r2dRECT* const* uvs) {
  if (!rects || !uvs || count < 1 || count > kRectsMax) return 0;
  for (int32_t i = 0; i < count; ++i) quadCorners(rects[i], color, uvFor(texture, uvs[i]), &g_vertices[4 * i]);
  setTexturedMaterial(texture, flags);
  return rendRenderScreenQuads(count, g_vertices, nullptr);
}

int r2dDrawTexPolyPix(int32_t count, const r2dV* points, const r2dV* uv, txmTEXTURE* texture, uint32_t color,
                      uint32_t flags) {
  if (!points || !uv || count < 3 || count > REND_POLY_MAX) return 0;
  placeTexCorners(count, points, uv, color);
  setTexturedMaterial(texture, flags);
  return rendRenderPolyCompat(count, g_vertices, nullptr);
}

int r2dDrawTexQuadsPix(int32_t count, const r2dV* points, const r2dV* uv, txmTEXTURE* texture, uint32_t color,
                       uint32_t flags) {
  if (!points || !uv || count < 1 || count > kRectsMax) return 0;
  placeTexCorners(4 * count, points, uv, color);
  setTexturedMaterial(texture, flags);
  return rendRenderScreenQuads(count, g_vertices, nullptr);
}

int r2dDrawLine(const r2dV* a, const r2dV* b, uint32_t color) {
  if (!a || !b) return 0;
  const float w = static_cast<float>(g_width), h = static_cast<float>(g_height);
  return drawPixLine(r2dV{a->x * w, a->y * h}, r2dV{b->x * w, b->y * h}, color);
}

int r2dDrawLinePix(const r2dV* a, const r2dV* b, uint32_t color) {
  if (!a || !b) return 0;
  return drawPixLine(*a, *b, color);
}
