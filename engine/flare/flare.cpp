// Light effects: the glare-sprite table and its fades, and per viewport the
// sun disc, the sight-test fade state and the five lens flares.
#include "engine/flare/flare.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"
#include "modeldb/mod.h"

namespace {

// ---- Types and state ---------------------------------------------------------

constexpr float kTiny = 1e-6f;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr char kSection[] = "LENS_FLARE";
constexpr char kDiscTexture[] = "sun_disc";
constexpr const char* kFlareTextures[FLARE_COUNT] = {"lens_flare_1", "lens_flare_3", "lens_flare_2",
                                                     "lens_flare_3", "shine"};
// The disc's height keeps it round on a 4:3 screen of this aspect.
constexpr float kAspectBase = 0.75f;

// Null is the state for no address: adding, drawing and ageing sprites each test it first, so a
// failed allocation turns sprites off.
flareSHINE* gShines = nullptr;  // FLARE_MAX_SHINES slots while the address lives
uint32_t gShineClass = 0;

// flareInitSun copies the name here, so the caller's string need not outlive the call. An empty
// name makes findSun leave every map without a sun.
char gMarker[MOD_NAME_MAX] = "";
uint32_t gSunClass = 0;
// One more than the highest address number flareInitSun has created, which is the range
// flareTermSun destroys.
int32_t gSunCount = 0;
scnSCENE* gScene = nullptr;

// ---- Colours ---------------------------------------------------------------------

// 0..255, truncated; NaN counts as 0.
uint32_t byteOf(float v) { return !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<uint32_t>(v); }

// Packs alpha in the top byte, then red, green and blue. Alpha 255 with {100, 101, 102} gives
// 0xFF646566.
uint32_t argb(float alpha, const float rgb[3]) {
  return byteOf(alpha) << 24 | byteOf(rgb[0]) << 16 | byteOf(rgb[1]) << 8 | byteOf(rgb[2]);
}

// ---- Glare sprites -----------------------------------------------------------------

void shineColor(flareSHINE* s) {
  // The age is derived from the time left, so updateShines has only one counter to advance. The
  // fade goes into the vertex alpha and the colour stays white, leaving any tint to the texture or
  // the callback.
  const float a = flareShineAlpha(s->alpha, s->life, s->life - s->remaining, s->fadeIn, s->fadeOut);
  for (rendWVERTEX& v : s->quad) v.color = byteOf(a) << 24 | kWhite;
}

// Each slot is coloured for its present age before it is aged. With a life of 2 s and steps of
// 0.25 s, the ninth tick colours age 2 with alpha 0 and leaves -0.25, and the tenth frees the
// slot.
void updateShines(float dt) {
  for (int32_t i = 0; i < FLARE_MAX_SHINES; i++) {
    flareSHINE* s = &gShines[i];
    if (!s->used) continue;
    // The test is strictly below zero, so a sprite with exactly 0 s left gets one more pass, which
    // gives it alpha 0 before the slot is reused.
    if (s->remaining < 0) {
      s->used = 0;
      continue;
    }
    shineColor(s);
    s->remaining -= dt;
  }
}

void drawShines(r3dCamera* camera) {
  for (int32_t i = 0; i < FLARE_MAX_SHINES; i++) {
    flareSHINE* s = &gShines[i];
    if (!s->used) continue;
    rendMATERIAL m{};
    m.flags = FLARE_SHINE_MATERIAL;
    m.textureCount = 1;
    m.textures[0] = s->texture;
    rendWVERTEX quad[4];
    // The callback edits this copy. Handing it the stored quad would make a shift of one unit per
    // draw add up from frame to frame.
    std::memcpy(quad, s->quad, sizeof quad);
    if (s->callback) s->callback(s->user, quad, &m);
    rendRenderPoly(camera, 4, quad, 0, &m);
  }
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kShineQuiet[] = {GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2};

int32_t shineProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  switch (message) {
    case GMP_CREATE:
      // A message in the quiet list bypasses the procedure, so giving one of them a case below
      // also means taking it out of the list. The same holds for sunProc and kSunQuiet.
      gmpSetQuietMessages(shineProc, kShineQuiet, static_cast<int32_t>(std::size(kShineQuiet)));
      vekFree(gShines);
      // Zeroed memory matters here: used = 0 is what marks a slot as free.
      gShines = static_cast<flareSHINE*>(vekCalloc(FLARE_MAX_SHINES, sizeof(flareSHINE)));
      return gShines ? 1 : 0;
    case GMP_DESTROY:
      vekFree(gShines);
      gShines = nullptr;
      return 1;
    case GMP_RENDER: {
      gmCAMERA* view = GMP_RENDER.read(param);
      if (gShines && view) drawShines(&view->camera);
      return 1;
    }
    case GMP_TERM_MAP:
      // Ends all sprites at once but keeps the table, so the next map can add sprites without a
      // new address.
      if (gShines) std::memset(gShines, 0, sizeof(flareSHINE) * FLARE_MAX_SHINES);
      return 1;
    case GM_FRAME_TICK3:
      // While the framework is idle sprites keep their age and colour, yet GMP_RENDER still draws
      // them.
      if (gShines && !gmpIsGMPIdle()) updateShines(gmpElapsedTime);
      return 1;
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP:
    case GMP_TERM_APP:
    case GMP_INIT_MAP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

// ---- Sun: settings, marker, textures ------------------------------------------------

struct Key {
  const char* name;
  float* value;
  float scale;  // hundredths, negated hundredths, or 1 for colours
};

// A missing key is added first and then read back. Since v starts at 0 for each key, a failed read
// also stores 0 and not the previous key's value.
void readKeys(const Key* keys, int32_t count) {
  vekCfgAddSection(VEKCFG_SESSION, kSection);
  vekCFGSECTION* section = vekCfgFindSection(VEKCFG_SESSION, kSection);
  if (!section) return;  // no stores: every value stays 0
  for (int32_t i = 0; i < count; i++) {
    if (!vekCfgHasKey(VEKCFG_SESSION, kSection, keys[i].name))
      vekCfgAddInt(VEKCFG_SESSION, kSection, keys[i].name);
    int32_t v = 0;
    vekCfgGetInt(VEKCFG_SESSION, kSection, keys[i].name, &v);
    *keys[i].value = static_cast<float>(v) * keys[i].scale;
  }
}

void findTextures(flareSUN* sun) {
  sun->discTexture = txmFind(kDiscTexture);
  for (int32_t i = 0; i < FLARE_COUNT; i++) sun->flareTextures[i] = txmFind(kFlareTextures[i]);
}

// `map`: GMP_INIT_MAP's map record; without one, or without a level in it,
// the marker is looked for in the whole database.
void findSun(flareSUN* sun, const gmMAPRECORD* map) {
  // Cleared before the early returns, so a map with the sun switched off or without the marker
  // does not inherit the sun of the map before it.
  sun->present = 0;
  int32_t on = 1;
  // Only a value that was read and is 0 switches the sun off; a missing setting leaves it on.
  if (vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_Sun", &on) && on == 0) return;
  modOBJECT* root = svcMapRoot(map);
  if (!root) root = modGetDBRoot();
  if (!root || !gMarker[0]) return;
  modOBJECT* node = modFindName(root, gMarker, MOD_MARKER, 0);
  if (!node) return;
  // The cast relies on the search being limited to MOD_MARKER nodes. The position is copied, so a
  // marker moved later has no effect until the next GMP_INIT_MAP.
  sun->position = reinterpret_cast<modMARKER*>(node)->trs.pos;
  sun->present = 1;
}

// ---- Sun: one view --------------------------------------------------------------------

// Half width and height of the disc on a viewport `width` wide.
void discHalfSize(const flareSETTINGS& s, float width, float aspect, float* w, float* h) {
  *w = width * s.sizeSun * 0.5f;
  *h = *w / (aspect * kAspectBase);
}

// Corners run (-,-), (+,-), (+,+), (-,+) around the centre, with u and v going from 0 to 1 along x
// and y. Vertex fields not set in the loop stay 0 from the memset.
void setQuad(rendWVERTEX quad[4], const r2dV& centre, float w, float h, float depth, uint32_t color) {
  static constexpr float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::memset(quad, 0, sizeof(rendWVERTEX) * 4);
  for (int32_t i = 0; i < 4; i++) {
    quad[i].x = centre.x + kCorner[i][0] * w;
    quad[i].y = centre.y + kCorner[i][1] * h;
    quad[i].z = depth;
    quad[i].color = color;
    quad[i].u = kCorner[i][0] > 0 ? 1.0f : 0.0f;
    quad[i].v = kCorner[i][1] > 0 ? 1.0f : 0.0f;
  }
}

void drawQuad(r3dCamera* camera, rendWVERTEX quad[4], uint32_t flags, txmTEXTURE* texture) {
  rendMATERIAL m{};
  m.flags = flags;
  m.textureCount = 1;
  m.textures[0] = texture;
  rendRenderPoly(camera, 4, quad, 0, &m);
}

// The sun's camera-space, view-plane and screen positions. False when it is
// absent or not in front of the near plane.
bool placeSun(flareSUN* sun, const r3dCamera* camera) {
  if (!sun->present) return false;
  r3dCameraToView(camera, &sun->position, &sun->inView);
  // Tested before projecting, so the projection gets no depth at or behind the near plane. Written
  // as a negation, it rejects a NaN depth as well.
  if (!(sun->inView.z > camera->nearDist)) return false;
  r2dV q;
  r3dCameraProject(camera, &sun->inView, &q);
  sun->plane = r3dV{q.x, q.y, sun->inView.z};
  rendViewToScreen(camera, &q, &sun->screen);
  return true;
}

// The flag is dropped first, so a sun that has gone behind the camera does not leave last frame's
// disc to be drawn.
void buildDisc(flareSUN* sun, const r3dCamera* camera, bool inFront) {
  sun->discVisible = 0;
  if (!inFront) return;
  float w = 0, h = 0;
  // The disc takes the aspect of the whole screen, whereas edgeAlpha uses the viewport's own. On a
  // 640 wide viewport with sizeSun 0.1 the half width is 640 * 0.1 * 0.5 = 32, and on a 4:3 screen
  // the half height is 32 / (1.333 * 0.75) = 32.
  discHalfSize(sun->settings, camera->viewportW, svcGet()->getScreenAspect(), &w, &h);
  setQuad(sun->disc, sun->screen, w, h, sun->inView.z, argb(255.0f, sun->settings.sunColor));
  sun->discVisible = 1;
}

// Between tests the last result stands. The timer starts at 0, so the first frame with a positive
// step tests at once. With an interval of 0.6 s and steps of 0.25 s it runs 0.35, 0.1, -0.15,
// which is a test every third frame; an interval of 0 tests on each such frame.
void sightTest(flareSUN* sun, const r3dCamera* camera, float dt) {
  sun->rayTimer -= dt;
  if (!(sun->rayTimer < 0)) return;
  sun->rayTimer = sun->settings.timeShootRay;
  // Elements 12 to 14 of the camera matrix are its world position, in the same space as the sun's
  // position.
  const r3dV eye{camera->matrix.m[12], camera->matrix.m[13], camera->matrix.m[14]};
  sun->visible =
      sun->present && visIsVisible(gScene, &eye, &sun->position, nullptr, nullptr, 0, FLARE_SIGHT_FLAGS, nullptr);
}

// The fade transitions; false when the sun stays hidden.
bool fadeStep(flareSUN* sun, float dt) {
  // fadeTimer holds the seconds left of the running fade, and flareFadeFactor turns it into a
  // brightness. A change of state sets the timer without also subtracting dt, so a new fade starts
  // at its exact end value.
  const float fade = sun->settings.fadeTime;
  if (sun->visible) {
    switch (sun->state) {
      case FLARE_HIDDEN:
        sun->state = FLARE_FADE_IN;
        sun->fadeTimer = fade;
        break;
      case FLARE_FADE_IN:
        sun->fadeTimer -= dt;
        if (sun->fadeTimer < 0) sun->state = FLARE_SHOWN;
        break;
      case FLARE_FADE_OUT:
        sun->state = FLARE_FADE_IN;
        // Mirrors the timer so that the brightness does not jump on a reversal. With a fade of 1
        // s, fading out with 0.25 s left has factor 0.25; fading in with 0.75 s left gives 1 -
        // 0.75 = 0.25 too.
        sun->fadeTimer = fade - sun->fadeTimer;
        break;
      default: break;
    }
    return true;
  }
  switch (sun->state) {
    case FLARE_HIDDEN: return false;
    case FLARE_FADE_IN:
      sun->state = FLARE_FADE_OUT;
      sun->fadeTimer = fade - sun->fadeTimer;
      break;
    case FLARE_FADE_OUT:
      sun->fadeTimer -= dt;
      // This frame still returns true and goes through placement, but drawFlares sees the hidden
      // state and draws nothing.
      if (sun->fadeTimer < 0) sun->state = FLARE_HIDDEN;
      break;
    case FLARE_SHOWN:
      sun->state = FLARE_FADE_OUT;
      sun->fadeTimer = fade;
      break;
    default: break;
  }
  return true;
}

// Flare points along the line from the base point in front of the eye
// through the sun; false when the sun lies on the base point.
bool placeFlares(flareSUN* sun, const r3dCamera* camera) {
  // With x and y at 0 the base point projects to the middle of the view, which is why the flares
  // line up on the screen through the centre and the sun.
  const r3dV base{0, 0, camera->viewDist + sun->settings.camOffset};
  r3dV dir{sun->inView.x - base.x, sun->inView.y - base.y, sun->inView.z - base.z};
  if (!r3dVNormalize(&dir)) return false;
  // Distances are in world units from the base along a unit direction, so negative ones lie on the
  // side away from the sun.
  for (int32_t i = 0; i < FLARE_COUNT - 1; i++) {
    const float d = sun->settings.dist[i];
    r3dV& p = sun->flareView[i];
    p = r3dV{base.x + d * dir.x, base.y + d * dir.y, base.z + d * dir.z};
    r2dV q;
    r3dCameraProject(camera, &p, &q);
    sun->flarePlane[i] = r3dV{q.x, q.y, p.z};
    rendViewToScreen(camera, &q, &sun->flareScreen[i]);
  }
  // The last flare has no distance setting: it sits on the sun itself and reuses what placeSun
  // worked out.
  sun->flareView[FLARE_COUNT - 1] = sun->inView;
  sun->flarePlane[FLARE_COUNT - 1] = sun->plane;
  sun->flareScreen[FLARE_COUNT - 1] = sun->screen;
  return true;
}

// 255 at the viewport centre, falling to 0 a disc size beyond its edges.
float edgeAlpha(const flareSUN* sun, const r3dCamera* camera) {
  const float cx = camera->viewportX + camera->viewportW / 2;
  const float cy = camera->viewportY + camera->viewportH / 2;
  float w = 0, h = 0;
  const float aspect = camera->viewportH > 0 ? camera->viewportW / camera->viewportH : 0.0f;
  discHalfSize(sun->settings, camera->viewportW, aspect, &w, &h);
  // Linear fall-off from 255. For a 640 wide viewport at x 0 and a disc half width of 32 the range
  // is 352, so a sun at x 480 gets 255 - 255 * 160 / 352, about 139. A range that is not positive
  // gives 0 and avoids the division.
  auto axis = [](float d, float range) { return d > range || !(range > 0) ? 0.0f : 255.0f - 255.0f * d / range; };
  const float ax = axis(std::fabs(sun->screen.x - cx), cx + w);
  const float ay = axis(std::fabs(sun->screen.y - cy), cy + h);
  return std::fmin(ax, ay);
}

// The order counts: the sight test feeds the fade, and the fade decides whether the flares need
// placing at all.
void updateState(flareSUN* sun, const r3dCamera* camera, bool inFront, float dt) {
  sightTest(sun, camera, dt);
  if (!fadeStep(sun, dt)) return;
  // inFront must come first, because inView, plane and screen are from an earlier frame when
  // placeSun has failed.
  const bool onLine = inFront && placeFlares(sun, camera);
  if (onLine) sun->edgeAlpha = edgeAlpha(sun, camera);
  // Going hidden here discards the fade progress, so a sun that returns to the view fades in from
  // the start.
  if (!onLine || sun->edgeAlpha <= 0) sun->state = FLARE_HIDDEN;
}

void drawFlares(flareSUN* sun, r3dCamera* camera) {
  if (sun->state == FLARE_HIDDEN) return;
  const float f = flareFadeFactor(sun);
  static constexpr float kWhiteRgb[3] = {255, 255, 255};
  const flareSETTINGS& s = sun->settings;
  const float* colors[FLARE_COUNT] = {s.color1, kWhiteRgb, s.color3, kWhiteRgb, kWhiteRgb};
  // Edge fall-off and fade multiply, and the product is truncated to a byte: 255 * 0.25 = 63.75 is
  // drawn as 63.
  const float alpha = sun->edgeAlpha * f;
  for (int32_t i = 0; i < FLARE_COUNT; i++) {
    const float half = camera->viewportW * s.size[i] * 0.5f;
    rendWVERTEX quad[4];
    // The flares are placed just behind the near plane, while the disc keeps the sun's own depth.
    setQuad(quad, sun->flareScreen[i], half, half, camera->nearDist + kTiny, argb(alpha, colors[i]));
    drawQuad(camera, quad, FLARE_FLARE_MATERIAL, sun->flareTextures[i]);
  }
}

// placeSun has to run first since the disc and the flares both read its results. The disc depends
// only on the sun being in front of the camera; the sight test and the fade govern the flares
// alone.
void renderSun(flareSUN* sun, gmCAMERA* view) {
  r3dCamera* camera = &view->camera;
  const bool inFront = placeSun(sun, camera);
  buildDisc(sun, camera, inFront);
  if (sun->discVisible) drawQuad(camera, sun->disc, FLARE_DISC_MATERIAL, sun->discTexture);
  updateState(sun, camera, inFront, gmpElapsedTime);
  drawFlares(sun, camera);
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kSunQuiet[] = {GMP_TIMER, GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK3};

int32_t sunProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  auto* sun = reinterpret_cast<flareSUN*>(userData);
  switch (message) {
    case GMP_CREATE:
      gmpSetQuietMessages(sunProc, kSunQuiet, static_cast<int32_t>(std::size(kSunQuiet)));
      sun = static_cast<flareSUN*>(vekCalloc(1, sizeof(flareSUN)));
      if (!sun) return 0;
      flareReadSettings(&sun->settings);
      // The record hangs on the address, so each viewport has its own fade, timers and settings.
      // GMP_DESTROY frees it and clears the field, and the other cases check for null.
      self->userData = reinterpret_cast<vekPtrInt>(sun);
      return 1;
    case GMP_DESTROY:
      vekFree(sun);
      self->userData = 0;
      return 1;
    case GMP_RENDER: {
      gmCAMERA* view = GMP_RENDER.read(param);
      // The address number is the index of the view it serves; without this match each sun would
      // draw and advance its fade in every viewport.
      if (sun && view && static_cast<uint32_t>(view->index) == self->number) renderSun(sun, view);
      return 1;
    }
    case GMP_INIT_APP:
      // Textures are looked up only on this message, so an address created after it keeps null
      // textures until it is sent again.
      if (sun) findTextures(sun);
      return 1;
    case GMP_INIT_MAP:
      if (sun) findSun(sun, GMP_INIT_MAP.read(param));
      return 1;
    case GMP_TERM_MAP:
      if (sun) sun->present = 0;
      return 1;
    case GM_RELOAD_PARAMS:
      // Only the settings change. A running sight timer or fade carries on from its current value,
      // and a new test interval applies from the next test.
      if (sun) flareReadSettings(&sun->settings);
      return 1;
    case GMP_TIMER_CLASS:
    case GMP_TERM_APP:
    case GMP_INIT:
    case GMP_TERM:
    case GM_INSTANCE_GONE:
    case GM_FRAME_TICK2: return 1;
    default: return 0;
  }
}

}  // namespace

// ---- Public functions: glare sprites ---------------------------------------------------

int flareInitShine(uint32_t classId, int32_t priority) {
  // An address that already exists counts as success, but its priority is left alone and
  // gShineClass is not set, so flareTermShine destroys only what this function created.
  if (gmpFindAddress(classId, 0)) return 1;
  if (!gmpCreateAddress(classId, 0, GMPA_ENABLED, shineProc, 0, priority)) return 0;
  gShineClass = classId;
  return 1;
}

void flareTermShine() {
  if (gShineClass) gmpDestroyAddress(gShineClass, 0);
  gShineClass = 0;
}

int flareAddShine(const r3dV* position, const r3dV* facing, float halfSize, const r3dV* up, float alpha,
                  txmTEXTURE* texture, flareSHINECB callback, float life, float fadeIn, float fadeOut,
                  void* user) {
  if (!gShines || !position || !facing) return 0;
  flareSHINE* s = nullptr;
  for (int32_t i = 0; i < FLARE_MAX_SHINES && !s; i++)
    if (!gShines[i].used) s = &gShines[i];
  if (!s) return 0;
  // Clears what the slot's former sprite left behind, including vertex fields that are not filled
  // below.
  std::memset(s, 0, sizeof *s);
  r3dV u{0, 0, 0};
  if (up) u = *up;
  else r3dVPerpendicular(facing, &u);
  r3dV r{0, 0, 0};
  // Up (0, 1, 0) and facing (0, 0, 1) give right (1, 0, 0). Neither input is normalized here, so a
  // given up and the facing should be perpendicular unit vectors for the quad to be a square of
  // the asked size.
  r3dVCross(&u, facing, &r);
  static constexpr float kSide[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};  // up, right
  static constexpr float kUV[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int32_t i = 0; i < 4; i++) {
    const float a = kSide[i][0] * halfSize, b = kSide[i][1] * halfSize;
    s->quad[i].x = position->x + a * u.x + b * r.x;
    s->quad[i].y = position->y + a * u.y + b * r.y;
    s->quad[i].z = position->z + a * u.z + b * r.z;
    s->quad[i].u = kUV[i][0];
    s->quad[i].v = kUV[i][1];
  }
  s->used = 1;
  s->life = life;
  s->remaining = life;
  s->alpha = alpha;
  s->texture = texture;
  s->fadeIn = fadeIn;
  s->fadeOut = fadeOut;
  s->callback = callback;
  s->user = user;
  // Colours the sprite for age 0, so it has the right alpha if it is drawn before its first tick.
  shineColor(s);
  return 1;
}

// Ramps up, holds, then ramps down. With alpha 200, life 2 and both fades 0.5, age 0.25 gives 100,
// age 1 gives 200 and age 1.75 gives 100. The fade in is tested first, so it wins where the two
// overlap.
float flareShineAlpha(float alpha, float life, float age, float fadeIn, float fadeOut) {
  if (age < fadeIn) {
    // Keeps a nearly zero fade time out of the division. A fade in of exactly 0 skips this branch
    // from age 0 on and starts at full alpha.
    if (std::fabs(fadeIn) < kTiny || age < 0) return 0.0f;
    return alpha * age / fadeIn;
  }
  const float outStart = life - fadeOut;
  if (age < outStart) return alpha;
  if (age < life) return std::fabs(fadeOut) < kTiny ? 0.0f : alpha * (1.0f - (age - outStart) / fadeOut);
  return 0.0f;
}

// Free slots are returned too, so check used. The pointer is valid until the address is destroyed.
const flareSHINE* flareGetShine(int32_t i) {
  return gShines && i >= 0 && i < FLARE_MAX_SHINES ? &gShines[i] : nullptr;
}

// ---- Public functions: sun -------------------------------------------------------------

int flareInitSun(const char* markerName, uint32_t classId, int32_t priority, int32_t count) {
  // Cuts a name that is too long and ends it with a zero; a null name becomes the empty one.
  std::snprintf(gMarker, sizeof gMarker, "%s", markerName ? markerName : "");
  gSunClass = classId;
  for (int32_t i = 0; i < count; i++) {
    if (gmpFindAddress(classId, i)) continue;
    // On failure the addresses made so far remain and are already counted, so flareTermSun still
    // removes them.
    if (!gmpCreateAddress(classId, i, GMPA_ENABLED, sunProc, 0, priority)) return 0;
    if (i + 1 > gSunCount) gSunCount = i + 1;
  }
  return 1;
}

void flareTermSun() {
  for (int32_t i = 0; i < gSunCount; i++) gmpDestroyAddress(gSunClass, i);
  gSunCount = 0;
  gMarker[0] = 0;
}

// One scene serves all suns. It is held by pointer only, so set another or null before destroying
// it; a change shows at the next sight test.
void flareSetScene(scnSCENE* scene) { gScene = scene; }

flareSUN* flareGetSun(int32_t number) {
  if (!gSunClass) return nullptr;
  gmpADDRESS* a = gmpFindAddress(gSunClass, number);
  // Comparing the procedure ensures that userData is a flareSUN before the cast, should some other
  // code own an address of this class.
  return a && a->proc == sunProc ? reinterpret_cast<flareSUN*>(a->userData) : nullptr;
}

void flareReadSettings(flareSETTINGS* out) {
  *out = flareSETTINGS{};
  constexpr float kHundredth = 0.01f;
  // Dist1 and Dist2 are stored as positive numbers and negated on reading: 30 becomes -0.3, which
  // puts those flares on the far side of the base point from the sun.
  const Key keys[] = {
      {"SizeSun", &out->sizeSun, kHundredth},
      {"ColorRSun", &out->sunColor[0], 1},
      {"ColorGSun", &out->sunColor[1], 1},
      {"ColorBSun", &out->sunColor[2], 1},
      {"TimeShootRay", &out->timeShootRay, kHundredth},
      {"CamOffset", &out->camOffset, kHundredth},
      {"Dist1", &out->dist[0], -kHundredth},
      {"Dist2", &out->dist[1], -kHundredth},
      {"Dist3", &out->dist[2], kHundredth},
      {"Dist4", &out->dist[3], kHundredth},
      {"Size1", &out->size[0], kHundredth},
      {"Size2", &out->size[1], kHundredth},
      {"Size3", &out->size[2], kHundredth},
      {"Size4", &out->size[3], kHundredth},
      {"Size5", &out->size[4], kHundredth},
      {"ColorR1", &out->color1[0], 1},
      {"ColorG1", &out->color1[1], 1},
      {"ColorB1", &out->color1[2], 1},
      {"ColorR3", &out->color3[0], 1},
      {"ColorG3", &out->color3[1], 1},
      {"ColorB3", &out->color3[2], 1},
      {"FadeTime", &out->fadeTime, kHundredth},
  };
  readKeys(keys, static_cast<int32_t>(sizeof keys / sizeof keys[0]));
}

float flareFadeFactor(const flareSUN* sun) {
  const float fade = sun->settings.fadeTime;
  const float t = sun->fadeTimer;
  const bool fading = sun->state == FLARE_FADE_IN || sun->state == FLARE_FADE_OUT;
  // Must precede the divisions below. With no fade time the flares are dark for the frame that
  // enters a fade, and the next positive step ends it.
  if (fading && fade < kTiny) return 0.0f;
  switch (sun->state) {
    // The timer can pass below 0 on the last step, or exceed the fade time after a reload shortens
    // it; both ends are clamped to keep the factor within 0 to 1.
    case FLARE_FADE_IN: return t < 0 ? 1.0f : t > fade ? 0.0f : 1.0f - t / fade;
    case FLARE_FADE_OUT: return t < 0 ? 0.0f : t > fade ? 1.0f : t / fade;
    case FLARE_SHOWN: return 1.0f;
    default: return 0.0f;
  }
}
