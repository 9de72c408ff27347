// The menu background's five spotlight sweeps: each restarts from a random
// edge when it left its region (only inside a window of the clock second)
// and is drawn as one quad of its mask, mapped by screen position, times its
// flare.
// Depends on the texture manager, the renderer's screen polygons, the
// project's generator and the game's millisecond clock.
#include "ui/frame/ui_frame.h"

#include "core/framework/vek.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/txm/txm.h"
#include "game/start/gm_start.h"
#include "math/r3d.h"
#include "ui/frame/ui_frame_local.h"
#include "ui/frame/ui_interface.h"

#include <cmath>

// ---- types -----------------------------------------------------------------

namespace {

struct SweepDef {
  const char* mask;
  const char* flare;
  r2dRECT flareUv;  // u0, v0, u1, v1
  r2dRECT region;   // normalised x0, y0, x1, y1
  uint32_t colour;
};

struct SweepState {
  txmTEXTURE* mask;
  txmTEXTURE* flare;
};

// ---- state -----------------------------------------------------------------

constexpr SweepDef kSweeps[UI_SWEEPS] = {
    {UI_SWEEP_SPOT, UI_SWEEP_SPOT_FLARE, {0, 0, 1, 1}, {-0.375f, -0.5f, 1.375f, 1.5f}, 0xFFFFFFFF},
    {UI_SWEEP_LINE, UI_SWEEP_LINE_FLARE, {1, 1, 0, 0}, {-0.5f, -0.5f, 1.5f, 1.5f}, 0x60FFFFFF},
    {UI_SWEEP_LINE, UI_SWEEP_LINE_FLARE, {1, 0, 0, 1}, {-0.5f, -0.5f, 1.5f, 1.5f}, 0x60FFFFFF},
    {UI_SWEEP_LINE, UI_SWEEP_LINE_FLARE, {1, 1, 0, 0}, {-0.65f, -0.65f, 1.65f, 1.65f}, 0x60FFFFFF},
    {UI_SWEEP_LINE, UI_SWEEP_LINE_FLARE, {1, 0, 0, 1}, {-0.65f, -0.65f, 1.65f, 1.65f}, 0x60FFFFFF},
};
constexpr int32_t kSecondMs = 1000;
constexpr float kVelocityScale = 0.01f;  // table speeds to normalised units per second
// The spotlight: 10 inward, a lateral part of up to 6, a size of 200..300.
constexpr float kSpotSpeed = 10.0f, kSpotLateral = 6.0f, kSpotSize = 200.0f, kSpotSizeRange = 100.0f;
constexpr int32_t kSpotSteps = 100;
// The lines: vertical ones 25 x 600 at 3..9, horizontal ones 800 x 25 at 5..15.
constexpr float kLineThin = 25.0f, kLineTall = 600.0f, kLineWide = 800.0f;
constexpr float kVerticalSpeed = 3.0f, kVerticalRange = 6.0f, kHorizontalSpeed = 5.0f, kHorizontalRange = 10.0f;

SweepState g_state[UI_SWEEPS] = {};
bool g_reported = false;  // one missing texture logged once a screen

// ---- internal functions ----------------------------------------------------

// Decoration whose restarts follow the frames: the effects' generator, so
// that time on a screen does not move the race's sequence.
float unit() { return static_cast<float>(r3dFxRand()) * R3D_RAND_SCALE; }

bool inside(const r2dV& p, const r2dRECT& r) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Sweep 0: from a random edge inward with a lateral drift that keeps it
// heading across the screen.
void startSpot(gmrSWEEP& s, const r2dRECT& region) {
  const int32_t edge = r3dFxRand() % 4;
  const float t = static_cast<float>(r3dFxRand() % kSpotSteps) / static_cast<float>(kSpotSteps - 1);
  const float lateral = -kSpotLateral * t + kSpotLateral * unit();
  r2dV dir{};
  switch (edge) {
    case 0:
      s.pos = {region.left, t};
      dir = {kSpotSpeed, lateral};
      break;
    case 1:
      s.pos = {t, region.top};
      dir = {lateral, kSpotSpeed};
      break;
    case 2:
      s.pos = {region.right, t};
      dir = {-kSpotSpeed, lateral};
      break;
    default:
      s.pos = {t, region.bottom};
      dir = {lateral, -kSpotSpeed};
      break;
  }
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  s.vel = {dir.x / length * kSpotSpeed, dir.y / length * kSpotSpeed};
  const float size = kSpotSize + kSpotSizeRange * unit();
  s.half = {size, size};
}

void startVertical(gmrSWEEP& s) {
  const bool fromLeft = r3dFxRand() % 2 == 0;
  const float speed = kVerticalSpeed + kVerticalRange * unit();
  s.pos = {fromLeft ? 0.0f : 1.0f, 0.5f};
  s.vel = {fromLeft ? speed : -speed, 0.0f};
  s.half = {kLineThin, kLineTall};
}

void startHorizontal(gmrSWEEP& s, const r2dRECT& region) {
  const bool fromTop = r3dFxRand() % 2 == 0;
  const float speed = kHorizontalSpeed + kHorizontalRange * unit();
  s.pos = {0.5f, fromTop ? region.top : region.bottom};
  s.vel = {0.0f, fromTop ? speed : -speed};
  s.half = {kLineWide, kLineThin};
}

void restart(int32_t i) {
  gmrSWEEP& s = gmrSweeps[i];
  if (i == 0) startSpot(s, kSweeps[i].region);
  else if (i == 1 || i == 3) startVertical(s);
  else startHorizontal(s, kSweeps[i].region);
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  s.half = {s.half.x * 0.5f, s.half.y * 0.5f};
  s.pixPos = {s.pos.x * w, s.pos.y * h};
  s.vel = {s.vel.x * kVelocityScale, s.vel.y * kVelocityScale};
  s.pixVel = {s.vel.x * w, s.vel.y * h};
}

float clamp(float v, float high) { return v < 0.0f ? 0.0f : v > high ? high : v; }

void draw(int32_t i) {
  const gmrSWEEP& s = gmrSweeps[i];
  const SweepState& st = g_state[i];
  const SweepDef& def = kSweeps[i];
  const float w = static_cast<float>(r2dGetScreenWidth()), h = static_cast<float>(r2dGetScreenHeight());
  const float left = clamp(s.pixPos.x - s.half.x, w), right = clamp(s.pixPos.x + s.half.x, w);
  const float top = clamp(s.pixPos.y - s.half.y, h), bottom = clamp(s.pixPos.y + s.half.y, h);
  const r2dV corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const r2dRECT& f = def.flareUv;
  // Sweeps 2 and 4 run vertically: their flare turns with them.
  const bool turned = i == 2 || i == 4;
  const r2dV plain[4] = {{f.left, f.bottom}, {f.right, f.bottom}, {f.right, f.top}, {f.left, f.top}};
  const r2dV turn[4] = {{f.left, f.top}, {f.left, f.bottom}, {f.right, f.bottom}, {f.right, f.top}};
  rendVERTEX v[4] = {};
  for (int32_t k = 0; k < 4; ++k) {
    v[k].x = corners[k].x;
    v[k].y = corners[k].y;
    v[k].color = def.colour;
    v[k].u = corners[k].x / w;
    v[k].v = corners[k].y / h;
    v[k].extra[0] = turned ? turn[k].x : plain[k].x;
    v[k].extra[1] = turned ? turn[k].y : plain[k].y;
  }
  rendMATERIAL m{};
  // Light adds to the background (a transparent screen material); the
  // flare, the light's shape, multiplies the mask, or the quad would light
  // its whole rectangle.
  m.flags = RENDM_NO_DRIVER_XFORM | RENDM_BLEND | RENDM_ADD | RENDM_SECOND_MODULATE;
  m.textureCount = 2;
  m.textures[0] = st.mask;
  m.roles[0] = TXM_ROLE_BASE;
  m.textures[1] = st.flare;
  m.roles[1] = TXM_ROLE_BASE + 1;
  rendRenderPolyCompat(4, v, &m);
}

}  // namespace

// ---- module functions ------------------------------------------------------

gmrSWEEP gmrSweeps[UI_SWEEPS] = {
    {{-1.0f, -1.0f}, {}, {}, {}, {}}, {{-1.0f, -1.0f}, {}, {}, {}, {}}, {{-1.0f, -1.0f}, {}, {}, {}, {}},
    {{2.0f, 2.0f}, {}, {}, {}, {}},   {{2.0f, 2.0f}, {}, {}, {}, {}},
};

void _gmrFindSweepTextures() {
  for (int32_t i = 0; i < UI_SWEEPS; ++i) {
    g_state[i].mask = txmFind(kSweeps[i].mask);
    g_state[i].flare = txmFind(kSweeps[i].flare);
  }
  g_reported = false;
}

// ---- public functions ------------------------------------------------------

int32_t gmrMenuApplyProjilki(int32_t sweep, int32_t delayMs, int32_t windowMs) {
  if (sweep < 0 || sweep >= UI_SWEEPS) return 0;
  const SweepState& st = g_state[sweep];
  if (!st.mask || !st.flare) {
    if (!g_reported)
      vekError(!st.mask ? "gmrMenuApplyProjilki: ERROR: Texture 'Projilki' not found"
                        : "gmrMenuApplyProjilki: ERROR: Texture 'Flare' not found");
    g_reported = true;
    return 0;
  }
  if (!inside(gmrSweeps[sweep].pos, kSweeps[sweep].region)) {
    const int64_t m = static_cast<int64_t>(static_cast<uint32_t>(gmTimeGetTime()) % kSecondMs) - delayMs;
    if (m < 0 || m >= windowMs) return 1;
    restart(sweep);
  }
  draw(sweep);
  return 1;
}
