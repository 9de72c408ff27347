// The cars' water effects: the spray the wheels throw up, the wake lying on
// the water around the wheels and the body, and the water trace trailing the
// rear wheels and the body. Their blocks, tuning and the per-entry steps the
// effects run each frame.
// Depends on the car records and the renderer's world vertex; inside the
// cars module only (the manager reaches it through car_sfx.h).
// Errors: creators answer 1/0 and a failing effect is left out.
// Ownership: the car's effects record owns the wake and trace blocks; spray
// emitters belong to the particle system.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car.h"
#include "engine/rend/rend.h"

struct txmTEXTURE;

// ---- types ---------------------------------------------------------------------

#define CAR_WATER_SWITCH "VIDEO_WaterTrace"
#define CAR_SPRAY_SECTION "WATER_SPRAY"
#define CAR_SPRAY_CURVE "wspr_int"
#define CAR_WAKE_SECTION "whr_horse"
#define CAR_WAKE_TEXTURE "whr_horse"
#define CAR_WTRACE_SECTION "wtr_trace"
#define CAR_WTRACE_TEXTURE "wtr_trace"
#define CAR_WTRACE_CURVE "wtr_text"
#define CAR_WATER_ALPHA_SUFFIX "_alpha"

// Entries of the wake and trace blocks: the contact entries of the manager
// (wheels 0..5, body, band) and room to spare.
constexpr int32_t CAR_WATER_RECS = 10;

// "whr_horse": half lengths and widths of the quads, alpha (0..255), lift
// along the water normal and seconds between texture steps.
struct carWAKE_CFG {
  float forwZ, forwX;
  float forwZBody, forwXBody;
  float alpha;
  float normalOffset;
  float animDelay;
};

struct carWAKE_REC {
  int32_t inWater;
  float vOffset;
  float timer;
  rendWVERTEX quad[4];
};

struct carWAKE {
  txmTEXTURE* texture;
  txmTEXTURE* alpha;
  carWAKE_CFG cfg;
  carWAKE_REC recs[CAR_WATER_RECS];
};

// What one wake entry sees this frame.
struct carWAKE_INPUT {
  int32_t inWater;
  float depth;  // of the point above the water surface
  float reach;
  float surfaceHeight;
  r3dV point;
  r3dV normal;   // of the water
  int32_t band;  // the body's band rather than a wheel
  r3dV d;        // along the quad's length
  r3dV y;        // the axis the point moves along to the surface
  float halfLength, halfWidth;
};

// "wtr_trace": lengths and half widths of the leading ("Forw") and trailing
// ("Back") ends for wheels and body, the ends' alpha (0..255) and the
// animated texture widths.
struct carWTRACE_CFG {
  float forwZ, backZ, forwX, backX;
  float forwZBody, backZBody, forwXBody, backXBody;
  float forwA, backA;
  float duvSpeed, duvMin, duvMax;
};

struct carWTRACE_REC {
  int32_t forward;
  int32_t inWater;
  float vOffset;
  float width1;
  int32_t dir1;
  float width2;
  int32_t dir2;
  rendWVERTEX quad[4];
};

struct carWTRACE {
  txmTEXTURE* texture;
  txmTEXTURE* alpha;
  carWTRACE_CFG cfg;
  carWTRACE_REC recs[CAR_WATER_RECS];
};

// What one trace entry sees this frame.
struct carWTRACE_INPUT {
  int32_t inWater;
  float depth;
  float reach;
  float surfaceHeight;
  r3dV point;
  r3dV normal;
  int32_t body;       // the body entry rather than a wheel
  float speed;        // km/h
  int32_t forward;    // travel along the car's Z axis
  r3dV x, z;          // the car's axes
  float scroll;       // the texture's scroll curve at this speed (percent)
  float (*random)();  // 0..1, drawn only for a new trace's two widths
};

// ---- the spray (car_spray.cpp) ----------------------------------------------------

// The rate a wheel of radius r throws spray at, at that depth below the
// surface and car speed (km/h), with the curve's value at that speed.
float carSprayRate(float radius, float depth, float speedKmh, int32_t hasCurve, float curve);
// The launch direction (unit or as it came when shorter than 1e-6) of a spray
// particle at s along the wheel's chord.
r3dV carSprayDirection(float s, float halfChord, float angleDegrees, float spanDegrees, const r3dV& forward,
                       const r3dV& up, const r3dV& side);

// ---- the wake and the water trace (car_wake.cpp) ------------------------------------

// One wake entry's step: its flag, quad and animation. 1 when it is drawn.
int32_t carWakeEntry(carWAKE_REC* rec, const carWAKE_CFG* cfg, const carWAKE_INPUT* in, float dt);
// One trace entry's step; 1 when it is drawn.
int32_t carWTraceEntry(carWTRACE_REC* rec, const carWTRACE_CFG* cfg, const carWTRACE_INPUT* in, float dt);
// The alpha factor of a trace entry at that depth and reach.
float carWTraceAlpha(float depth, float reach, int32_t body);
