// The mini-map '&MPR': the track's map picture under an octagonal window,
// the checkpoints, the other cars and the followed car as marks.
// Depends on the game manager (settings, game mode, cameras and focus, the
// checkpoint arrows), the race's track map and checkpoints, the cars' list,
// the texture manager, 2D drawing and the shared panel.
#include "ui/minimap/ui_minimap.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/objects/gm_objects.h"
#include "math/r3d.h"
#include "race/race.h"
#include "race/world/world.h"
#include "ui/cockpit/ui_cockpit.h"
#include "ui/draw/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

// ---- types -----------------------------------------------------------------

namespace {

// One calibration triangle: three points, (x, z) in the world or (u, v) on
// the picture.
using Triangle = r2dV[RACE_TRACK_MAP_POINTS];

struct Limits {
  float outer, inner;  // fractions of the half-window
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kAlphaShift = 24;
constexpr int32_t kPlayers = 2;
constexpr int32_t kMaxCars = 64;  // more than the cars' list holds
constexpr uint32_t kBlend = RENDM_NO_DRIVER_XFORM | RENDM_BLEND | RENDM_ALPHA;

// The octagon's corners in box units and its three quads.
constexpr r2dV kWindow[8] = {{22, 5}, {146, 5}, {7, 19}, {160, 19}, {7, 147}, {160, 147}, {18, 159}, {148, 159}};
constexpr int32_t kWindowQuads[3][4] = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6}};
// Marks are placed across the window's widest rows and tallest columns.
constexpr r2dV kLeft = kWindow[4], kRight = kWindow[5], kTop = kWindow[0], kBottom = kWindow[6];

constexpr Limits kCheckpointLimits{UI_MAP_CHECKPOINT_OUTER, UI_MAP_CHECKPOINT_INNER};
constexpr Limits kCarLimits{UI_MAP_CAR_OUTER, UI_MAP_CAR_INNER};
// Texture regions: the followed car, the other cars, the checkpoints.
constexpr r2dRECT kOwnRegion{0.0f, 0.0f, 0.5f, 1.0f};
constexpr r2dRECT kOtherRegion{0.5f, 0.0f, 1.0f, 1.0f};
constexpr r2dRECT kCheckpointRegion{0.5f, 0.0f, 1.0f, 1.0f};

txmTEXTURE* g_picture = nullptr;
txmTEXTURE* g_arrow = nullptr;
txmTEXTURE* g_checkpoint = nullptr;
Triangle g_world = {};
Triangle g_map = {};
bool g_unfit = true;  // a calibration triangle fixes no map: nothing is projected

// Quads of one texture gathered to be drawn in one go: the window's, the cars'
// marks. Every word past the first coordinate set is zero from the start and
// never written.
struct Quads {
  int32_t count;
  rendVERTEX v[(kMaxCars + 1) * 4];
};
Quads g_quads{};

// ---- internal functions ----------------------------------------------------

r2dV sub(const r2dV& a, const r2dV& b) { return {a.x - b.x, a.y - b.y}; }

bool samePoint(const r2dV& a, const r2dV& b) {
  return std::fabs(a.x - b.x) <= UI_MAP_SAME_POINT && std::fabs(a.y - b.y) <= UI_MAP_SAME_POINT;
}

// Coinciding or collinear points fix no affine map: solving on them would
// divide by 0 or blow up.
bool degenerate(const Triangle& t) {
  if (samePoint(t[0], t[1]) || samePoint(t[0], t[2])) return true;
  const r2dV e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]);
  const double det = static_cast<double>(e1.x) * e2.y - static_cast<double>(e2.x) * e1.y;
  const double edges = std::hypot(static_cast<double>(e1.x), static_cast<double>(e1.y)) *
                       std::hypot(static_cast<double>(e2.x), static_cast<double>(e2.y));
  return std::fabs(det) < UI_MAP_COLLINEAR * edges;
}

// The point's coordinates along the first triangle's edges, applied to the
// second triangle's (the two calibration triangles, judged when set).
int32_t project(const Triangle& from, const Triangle& to, const r2dV& in, r2dV* out) {
  if (g_unfit) return 0;
  const r2dV e1 = sub(from[1], from[0]), e2 = sub(from[2], from[0]), d = sub(in, from[0]);
  float a = 0.0f, b = 0.0f;
  r3dSolve2x2(&e1, &e2, &d, &a, &b);
  const r2dV f1 = sub(to[1], to[0]), f2 = sub(to[2], to[0]);
  *out = {to[0].x + a * f1.x + b * f2.x, to[0].y + a * f1.y + b * f2.y};
  return 1;
}

r2dV groundOf(const r3dV& v) { return {v.x, v.z}; }

r2dV positionOf(const scnINSTANCE* object) {
  r3dV p{};
  r3dMGetPos(&object->placement, &p);
  return groundOf(p);
}

// Screen degrees a car's mark turns by: the angle from the picture's up
// direction, taken into the world, to the car's forward axis. Calibrations
// keep the turning sense of the ground, so the mark points where the car
// drives on the screen; r2dVAngle counts the other way round than the
// screen's turn.
float headingOf(const scnINSTANCE* object, const r2dV& up) {
  r3dV forward{};
  r3dMGetZAxis(&object->placement, &forward);
  const r2dV f = groundOf(forward);
  return -r2dVAngle(&up, &f);
}

// Read every frame: through a kept read.
bool shown() {
  static vekCFGKEPT kept{};
  int32_t show = 0;
  return vekCfgGetIntKept(&kept, VEKCFG_APP, UI_COCKPIT_SETTINGS, UI_COCKPIT_SHOW_MAP, &show) && show != 0;
}

// Player 1's map shows only in split screen; other numbers are no map.
int32_t playerOf(const gmpADDRESS* self) {
  const int32_t player = self->number - GM_MINIMAP_NUMBER;
  if (player < 0 || player >= kPlayers) return -1;
  if (player == 1 && gmGetGameMode() != GM_MODE_SPLIT && gmGetGameMode() != GM_MODE_SPLIT_LAG) return -1;
  return player;
}

// The viewport camera's target, else what the player controls, else the
// player's car.
scnINSTANCE* followedBy(int32_t player) {
  if (scnINSTANCE* o = gmGetCameraTargetInst(player)) return o;
  if (scnINSTANCE* o = gmGetControlInst(player)) return o;
  return gmGetPlayerInst(player);
}

uint32_t withAlpha(uint32_t alpha, float fade) {
  const auto a = static_cast<uint32_t>(static_cast<float>(alpha) * fade);
  return (std::min(a, 255u) << kAlphaShift) | (kWhite & 0x00FFFFFFu);
}

void addQuad(const r2dV corners[4], const r2dV uv[4], uint32_t colour) {
  if (g_quads.count > kMaxCars) return;
  rendVERTEX* v = &g_quads.v[4 * g_quads.count++];
  for (int32_t k = 0; k < 4; ++k)
    rendPlaceScreenVertex(&v[k], corners[k].x, corners[k].y, colour, uv[k].x, uv[k].y);
}

// The gathered quads under the texture's material, in the order they came:
// one material set and one hand-over rather than one a quad.
void drawQuads(txmTEXTURE* texture) {
  if (g_quads.count > 0) {
    rendMATERIAL m{};
    m.flags = kBlend;
    m.textureCount = 1;
    m.textures[0] = texture;
    m.roles[0] = TXM_ROLE_BASE;
    rendRenderScreenQuads(g_quads.count, g_quads.v, &m);
  }
  g_quads.count = 0;
}

// The window's three quads of the picture around the centre c.
void drawWindow(const r2dRECT& px, const r2dV& c) {
  const float w = px.right - px.left, h = px.bottom - px.top;
  for (const auto& quad : kWindowQuads) {
    r2dV corners[4], uv[4];
    for (int32_t k = 0; k < 4; ++k) {
      const r2dV& p = kWindow[quad[k]];
      corners[k] = {px.left + w * p.x / UI_MAP_BOX, px.top + h * p.y / UI_MAP_BOX};
      uv[k] = {c.x + (p.x - UI_MAP_CENTRE) / UI_MAP_TEXELS, c.y + (p.y - UI_MAP_CENTRE) / UI_MAP_TEXELS};
    }
    addQuad(corners, uv, kWhite);
  }
  drawQuads(g_picture);
}

// The screen point (pixels) of map point m and its fade: false when the
// mark lies beyond the outer limit.
bool placeMark(const r2dRECT& px, const r2dV& c, const r2dV& m, const Limits& limits, r2dV* at, float* fade) {
  const float dx = std::fabs(m.x - c.x), dy = std::fabs(m.y - c.y);
  const float outerX = limits.outer * UI_MAP_HALF_U, outerY = limits.outer * UI_MAP_HALF_V;
  if (dx >= outerX || dy >= outerY) return false;
  const float innerX = limits.inner * UI_MAP_HALF_U, innerY = limits.inner * UI_MAP_HALF_V;
  float t = 1.0f;
  if (dx > innerX || dy > innerY) {
    // The axis nearer its edge decides.
    const float tx = (outerX - dx) / (outerX - innerX), ty = (outerY - dy) / (outerY - innerY);
    t = std::clamp(std::min(tx, ty), 0.0f, 1.0f);
  }
  *fade = t;
  const float w = px.right - px.left, h = px.bottom - px.top;
  at->x = px.left + w * (kLeft.x / UI_MAP_BOX + (m.x - (c.x - UI_MAP_HALF_U)) *
                                                    ((kRight.x - kLeft.x) / UI_MAP_BOX) / (2.0f * UI_MAP_HALF_U));
  at->y = px.top + h * (kTop.y / UI_MAP_BOX + (m.y - (c.y - UI_MAP_HALF_V)) * ((kBottom.y - kTop.y) / UI_MAP_BOX) /
                                                  (2.0f * UI_MAP_HALF_V));
  return true;
}

// A car's mark centred at the point, turned by the angle (degrees).
void drawCarMark(const r2dV& at, float degrees, const r2dRECT& region, uint32_t colour) {
  const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const float hw = UI_MAP_CAR_WIDTH * 0.5f, hh = UI_MAP_CAR_HEIGHT * 0.5f;
  const r2dV local[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
  const r2dV uv[4] = {{region.left, region.top},
                      {region.left, region.bottom},
                      {region.right, region.bottom},
                      {region.right, region.top}};
  r2dV corners[4];
  for (int32_t k = 0; k < 4; ++k)
    corners[k] = {at.x + local[k].x * cs - local[k].y * sn, at.y + local[k].x * sn + local[k].y * cs};
  addQuad(corners, uv, colour);
}

void drawCheckpoints(const r2dRECT& px, const r2dV& c, int32_t player, gmpADDRESS* self) {
  if (!g_checkpoint) return;
  const int32_t track = gmGetCurTrack();
  const int32_t count = std::min(raceGetNCheckpoints(), RACE_TRACK_MAP_MARKS);
  for (int32_t i = 0; i < count; ++i) {
    r2dV m{};
    // (0, 0) is the table's "no mark".
    if (!gmGetTrackMapCheckpoint(track, i, &m.x) || (m.x == 0.0f && m.y == 0.0f)) continue;
    acpARROW_QUERY query{i, player, 0};
    gmpSendTo(GM_ADR_ACP, 0, GM_ACP_ARROW, &query, self);
    if (!query.alpha) continue;
    r2dV at{};
    float fade = 0.0f;
    if (!placeMark(px, c, m, kCheckpointLimits, &at, &fade)) continue;
    const uint32_t alpha = std::min(static_cast<uint32_t>(query.alpha), UI_MAP_CHECKPOINT_ALPHA);
    const float half = UI_MAP_CHECKPOINT_SIZE * 0.5f;
    const r2dRECT rect{at.x - half, at.y - half, at.x + half, at.y + half};
    r2dDrawTexRectPix(&rect, g_checkpoint, withAlpha(alpha, fade), R2D_ALPHA, &kCheckpointRegion);
  }
}

void drawOtherCars(const r2dRECT& px, const r2dV& c, const scnINSTANCE* followed, const r2dV& up) {
  scnINSTANCE* cars[kMaxCars];
  int32_t count = 0;
  carGetReadyCars(&count, cars);
  for (int32_t i = 0; i < count && i < kMaxCars; ++i) {
    const scnINSTANCE* car = cars[i];
    if (car == followed || (car->flags & SCNF_DISABLED)) continue;
    const r2dV position = positionOf(car);
    r2dV m{}, at{};
    float fade = 0.0f;
    if (!gmrMapWorldToMap(&position, &m) || !placeMark(px, c, m, kCarLimits, &at, &fade)) continue;
    drawCarMark(at, headingOf(car, up), kOtherRegion, withAlpha(0xFF, fade));
  }
}

void draw(gmpADDRESS* self) {
  if (!g_picture || !shown()) return;
  const int32_t player = playerOf(self);
  if (player < 0) return;
  const scnINSTANCE* followed = followedBy(player);
  if (!followed) return;
  const r2dV position = positionOf(followed);
  r2dV c{};
  if (!gmrMapWorldToMap(&position, &c)) return;
  const r2dRECT rect{self->rect.x0, self->rect.y0, self->rect.x1, self->rect.y1};
  r2dRECT px{};
  r2dToScreenRect(&rect, &px);
  // A map not placed yet has no window.
  if (!(px.right > px.left) || !(px.bottom > px.top)) return;
  drawWindow(px, c);
  drawCheckpoints(px, c, player, self);
  r2dV origin{}, north{};
  const r2dV mapOrigin{0.0f, 0.0f}, mapNorth{0.0f, -1.0f};
  gmrMapMapToWorld(&mapOrigin, &origin);
  gmrMapMapToWorld(&mapNorth, &north);
  const r2dV up = sub(north, origin);
  if (g_arrow) {
    drawOtherCars(px, c, followed, up);
    const r2dV centre{(px.left + px.right) * 0.5f, (px.top + px.bottom) * 0.5f};
    drawCarMark(centre, headingOf(followed, up), kOwnRegion, kWhite);
    drawQuads(g_arrow);
  }
  gmrDrawPanel(&rect, UI_PANEL_OUTLINE, kWhite, R2D_ALPHA);
}

// Missing art leaves its marks out; it does not stop the program.
txmTEXTURE* findMarks(const char* name) {
  txmTEXTURE* t = txmFind(name);
  if (!t) vekLogPrintf(0, "MAPRACER: Can't find texture: %s\n", name);
  return t;
}

void loadTrack() {
  if (g_picture) return;  // the other map's address loaded it
  float world[RACE_TRACK_MAP_POINTS * 2] = {}, map[RACE_TRACK_MAP_POINTS * 2] = {};
  txmTEXTURE* picture = gmLoadTrackMap(gmGetCurTrack(), world, map);
  gmrMapSetTrack(picture, picture ? world : nullptr, picture ? map : nullptr);
}

void dropPicture() {
  if (g_picture) txmDestroyTexture(g_picture);
  g_picture = nullptr;
}

}  // namespace

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kMapRacerQuiet[] = {GMP_TIMER,  GMP_DRAW,       GMP_AFTER_CAMERA_CHANGE,
                                   GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmrMapRacerProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_DRAW_ITEM:
      if (self) draw(self);
      return 1;
    case GMP_CREATE:
      gmpSetQuietMessages(gmrMapRacerProc, kMapRacerQuiet, static_cast<int32_t>(std::size(kMapRacerQuiet)));
      return 1;
    case GMP_DESTROY:
    case GMP_TIMER_CLASS:
    case GMP_INIT:
    case GMP_TERM: return 1;
    case GMP_INIT_APP:
      if (!g_arrow) g_arrow = findMarks(UI_MAP_TEX_ARROW);
      if (!g_checkpoint) g_checkpoint = findMarks(UI_MAP_TEX_CHECKPOINT);
      return 1;
    case GMP_TERM_APP: g_arrow = g_checkpoint = nullptr; return 1;
    case GMP_INIT_MAP:
      if (self) loadTrack();
      return 1;
    case GMP_TERM_MAP:
      if (self) gmrMapSetTrack(nullptr, nullptr, nullptr);
      return 1;
    default: return 0;
  }
}

int32_t gmrMapWorldToMap(const r2dV* world, r2dV* map) {
  if (!world || !map) return 0;
  return project(g_world, g_map, *world, map);
}

int32_t gmrMapMapToWorld(const r2dV* map, r2dV* world) {
  if (!map || !world) return 0;
  return project(g_map, g_world, *map, world);
}

void gmrMapSetTrack(txmTEXTURE* picture, const float* worldPoints, const float* mapPoints) {
  if (picture != g_picture) dropPicture();
  g_picture = picture;
  for (int32_t i = 0; i < RACE_TRACK_MAP_POINTS; ++i) {
    g_world[i] = worldPoints ? r2dV{worldPoints[i * 2], worldPoints[i * 2 + 1]} : r2dV{};
    g_map[i] = mapPoints ? r2dV{mapPoints[i * 2], mapPoints[i * 2 + 1]} : r2dV{};
  }
  g_unfit = degenerate(g_world) || degenerate(g_map);
}

txmTEXTURE* gmrMapPicture() { return g_picture; }
