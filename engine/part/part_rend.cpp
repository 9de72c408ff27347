// Particles: the renderer. Each view collects the live particles of every
// emitter into a fixed list during the render broadcast and draws them at
// the end of the view as camera-facing screen quads, far to near. Quads in
// a row that share texture, depth word and blend go to the driver as one
// batch; quads wholly outside the view are left out.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/framework/vek.h"
#include "engine/part/part_local.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"

namespace {

// ---- Types and state ---------------------------------------------------------

constexpr float kTiny = 1e-6f;
constexpr float kVirtualWidth = 640.0f;
constexpr float kVirtualHeight = 480.0f;
constexpr uint32_t kMaterialFlags = RENDM_BLEND | RENDM_ADD;  // the word the batch starts with
constexpr uint32_t kBlendMask = RENDM_BLEND | RENDM_ALPHA | RENDM_ADD;
constexpr uint32_t kBlendAdditive = RENDM_BLEND | RENDM_ADD;
constexpr uint32_t kBlendAlpha = RENDM_BLEND | RENDM_ALPHA;

struct Entry {
  partPARTICLE* particle;
  float key;  // depth + depth bias
};

// What a quad's corner sets of its screen vertex.
struct Corner {
  float x, y, u, v;
};

constexpr int32_t kBatchQuads = 256;
constexpr float kCullMargin = 1.0f;  // pixels: a quad this near the view may still touch it

struct State {
  txmTEXTURE* texture = nullptr;  // "particle"
  r3dCamera* camera = nullptr;
  int32_t count = 0;
  Entry list[PART_MAX_VISIBLE];
  // The quads waiting for the driver, all drawn in the material and blend
  // current when they were added. Only the fields a corner sets are ever
  // written: the further coordinate sets keep the zeros of static storage.
  rendVERTEX batch[kBatchQuads * 4];
  int32_t batched = 0;
  uint32_t blend = 0;  // the last given to the front end, 0 after a material change
};

State g;

// ---- Internal functions -------------------------------------------------------

float clampByte(float v) { return v > 255.0f ? 255.0f : (v > 0.0f ? v : 0.0f); }

uint32_t byteOf(float v) { return static_cast<uint32_t>(clampByte(v)); }

float clampBetween(float v, float a, float b) {
  const float lo = std::min(a, b), hi = std::max(a, b);
  return v < lo ? lo : (v > hi ? hi : v);
}

// Both half sizes in pixels, or false when either is too small to draw.
bool halfSizes(const partEMITTER* e, const partPARTICLE* p, float* w, float* h) {
  if (e->drawFlags & PART_DRAW_RAMP) {
    *w = clampBetween(e->widthSlope * p->depth + e->widthIntercept, e->halfWidth[0], e->halfWidth[1]);
    *h = clampBetween(e->heightSlope * p->depth + e->heightIntercept, e->halfHeight[0], e->halfHeight[1]);
  } else {
    *w = e->halfWidth[0] / p->depth;
    *h = e->halfHeight[0] / p->depth;
  }
  if (!(std::fabs(*w) >= kTiny) || !(std::fabs(*h) >= kTiny)) return false;
  *w *= p->widthScale * e->viewScale;
  *h *= p->heightScale * e->viewScale;
  return true;
}

uint32_t colorOf(const partEMITTER* e, const partPARTICLE* p) {
  if (e->flags & PART_ADDITIVE) {
    const float k = p->alpha / 256.0f;
    return 0xFF000000u | byteOf(p->red * k) << 16 | byteOf(p->green * k) << 8 | byteOf(p->blue * k);
  }
  return byteOf(p->alpha) << 24 | byteOf(p->red) << 16 | byteOf(p->green) << 8 | byteOf(p->blue);
}

// The four corners about (cx, cy), turned by the particle's angle. The
// cosine is always taken as the positive root, so angles past 90 degrees
// turn back (180 leaves the quad as it is).
void quad(const partPARTICLE* p, float cx, float cy, float w, float h, Corner v[4]) {
  static const float kCorner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  float s = 0.0f, c = 1.0f;
  if (std::fabs(p->angle) >= kTiny) {
    s = std::sin(p->angle * R3D_DEG2RAD);
    c = std::sqrt(std::max(0.0f, 1.0f - s * s));
    if (std::fabs(p->angle) > 90.0f)
      _partNoteOnce(0, "particles: angles past 90 degrees turn back (the cosine is kept positive)");
  }
  for (int k = 0; k < 4; ++k) {
    const float dx = kCorner[k][0] * w, dy = kCorner[k][1] * h;
    v[k].x = cx + dx * c - dy * s;
    v[k].y = cy + dx * s + dy * c;
    v[k].u = kCorner[k][0] > 0 ? 1.0f : 0.0f;
    v[k].v = kCorner[k][1] > 0 ? 1.0f : 0.0f;
  }
}

void flushBatch(const rendMATERIAL* m) {
  if (g.batched > 0) rendDriverScreenQuads(g.batched, g.batch, m);
  g.batched = 0;
}

// Texture and depth-test word of one particle; the material is made current
// again only when either changes, after the quads drawn in the old one.
void useMaterial(rendMATERIAL* m, const partEMITTER* e, const partPARTICLE* p) {
  txmTEXTURE* t = p->texture == -1 ? e->texture : g.texture;
  uint32_t flags = m->flags & ~RENDM_NO_DRIVER_XFORM;
  if (p->flags & PARTP_FRONT_END) flags |= RENDM_NO_DRIVER_XFORM;
  if (t == m->textures[0] && flags == m->flags) return;
  flushBatch(m);
  m->textures[0] = t;
  m->flags = flags;
  rendSetMaterial(m);
  g.blend = 0;
}

// True when no corner comes near the camera's viewport: the quad shows nothing.
bool outsideView(const r3dCamera* cam, const Corner v[4]) {
  float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
  for (int k = 1; k < 4; ++k) {
    x0 = std::min(x0, v[k].x);
    x1 = std::max(x1, v[k].x);
    y0 = std::min(y0, v[k].y);
    y1 = std::max(y1, v[k].y);
  }
  const float left = cam->viewportX - kCullMargin, right = cam->viewportX + cam->viewportW + kCullMargin;
  const float top = cam->viewportY - kCullMargin, bottom = cam->viewportY + cam->viewportH + kCullMargin;
  return x1 < left || x0 > right || y1 < top || y0 > bottom;
}

void drawOne(const rendDRIVER& drv, rendMATERIAL* m, partPARTICLE* p) {
  partEMITTER* e = p->emitter;
  r3dCamera* cam = g.camera;
  if (e->preDrawCB) e->preDrawCB(cam, p);
  useMaterial(m, e, p);
  const r2dV view{p->viewX, p->viewY};
  r2dV centre;
  rendViewToScreen(cam, &view, &centre);
  float w = 0.0f, h = 0.0f;
  if (!halfSizes(e, p, &w, &h)) return;
  const float d = std::max(e->depthBias + p->depth, cam->nearDist);
  uint32_t color = colorOf(e, p);
  if (e->drawCB) e->drawCB(e, p, &w, &h, &color);
  Corner v[4];
  quad(p, centre.x, centre.y, w, h, v);
  const uint32_t blend = (e->flags & PART_ADDITIVE) ? kBlendAdditive : kBlendAlpha;
  if (blend != g.blend) {
    flushBatch(m);
    m->flags = (m->flags & ~kBlendMask) | blend;
    rendSetBlend(blend);
    g.blend = blend;
  }
  // The state above is set all the same: what follows the particles finds it as ever.
  if (!drv.screenPoly || outsideView(cam, v)) return;
  if (g.batched == kBatchQuads) flushBatch(m);
  // Field by field: a whole vertex (its unused coordinate sets too) per
  // corner cost more than the rest of the particle's drawing.
  const float rhw = cam->nearDist / d;
  rendVERTEX* out = g.batch + 4 * g.batched;
  for (int k = 0; k < 4; ++k) {
    out[k].x = v[k].x;
    out[k].y = v[k].y;
    out[k].z = d;
    out[k].rhw = rhw;
    out[k].color = color;
    out[k].u = v[k].u;
    out[k].v = v[k].v;
  }
  ++g.batched;
}

const rendPARTICLEHOOKS kHooks = {partRendBeginView, partRendEndView};

}  // namespace

// ---- Public functions -------------------------------------------------------------

int partRendInit() {
  g.texture = txmFind("particle");
  g.camera = nullptr;
  g.count = 0;
  vekPrint("partRendInit: _PART_MAX_VISIBLE = %d\n", PART_MAX_VISIBLE);
  rendSetParticleHooks(&kHooks);
  return 1;
}

void partRendTerm() {
  rendSetParticleHooks(nullptr);
  if (g.texture) txmDestroyTexture(g.texture);
  g.texture = nullptr;
  g.camera = nullptr;
  g.count = 0;
}

txmTEXTURE* partRendGetDefaultTexture() { return g.texture; }

void partRendBeginView(r3dCamera* camera) {
  g.camera = camera;
  g.count = 0;
}

void partRendEmitter(r3dCamera* camera, partEMITTER* e) {
  if (!camera || !e || !e->particles || (e->flags & PART_HIDDEN)) return;
  e->viewScale = camera->viewportW / kVirtualWidth;
  e->viewScaleY = camera->viewportH / kVirtualHeight;
  const bool splines = e->colorSplines[0] && e->colorSplines[1] && e->colorSplines[2];
  int32_t i = e->liveHead;
  for (int32_t seen = 0; seen < e->capacity; ++seen) {
    partPARTICLE* p = partGetParticle(e, i);
    if (!p) break;
    i = p->next;
    if (p->life < 0.0f) continue;
    r3dV v;
    r3dCameraToView(camera, &p->position, &v);
    if (!(v.z > camera->nearDist)) {
      p->flags |= PARTP_BEHIND;
      continue;
    }
    p->flags &= ~PARTP_BEHIND;
    p->viewX = camera->viewDist / v.z * v.x;
    p->viewY = camera->viewDist / v.z * v.y;
    p->depth = v.z;
    if (g.count >= PART_MAX_VISIBLE) continue;
    const float age = p->lifetime > 0.0f ? p->life / p->lifetime : 0.0f;
    p->alpha = e->alpha * ((e->drawFlags & PART_DRAW_NO_FADE) ? 1.0f : age);
    if (splines) {
      p->red = clampByte(r3dSplEval(e->colorSplines[0], age, nullptr));
      p->green = clampByte(r3dSplEval(e->colorSplines[1], age, nullptr));
      p->blue = clampByte(r3dSplEval(e->colorSplines[2], age, nullptr));
    }
    g.list[g.count++] = Entry{p, v.z + e->depthBias};
  }
}

void partRendEndView() {
  r3dCamera* cam = g.camera;
  const int32_t n = g.count;
  g.camera = nullptr;
  g.count = 0;
  if (n == 0 || !cam) return;
  if (g.list[0].particle->emitter->drawFlags & PART_DRAW_UNSUPPORTED) {
    _partNoteOnce(1, "particles: one emitter with the unsupported draw flag hides every particle of its view");
    vekError("UNSUPPORTED");
    return;
  }
  std::sort(g.list, g.list + n, [](const Entry& a, const Entry& b) { return a.key > b.key; });
  rendMATERIAL m{};
  m.flags = kMaterialFlags;
  m.textureCount = 1;
  m.textures[0] = g.texture;
  m.roles[0] = TXM_ROLE_BASE;
  rendSetMaterial(&m);
  rendDRIVER drv;
  rendGetDriver(&drv);
  g.camera = cam;  // the callbacks may ask for it
  g.batched = 0;
  g.blend = 0;
  for (int32_t k = 0; k < n; ++k) drawOne(drv, &m, g.list[k].particle);
  flushBatch(&m);
  g.camera = nullptr;
}

int32_t partRendGetCount() { return g.count; }
