// The wheel traces of a car: per wheel a ring of track segments that the
// wheel's ground contact adds or stretches, that age and fade, and that are
// drawn as a strip of textured quads lying on the ground.
// Depends on the car records and the renderer's world vertex; inside the
// cars module only (the manager reaches it through car_sfx.h).
// Errors: the creator answers 0 when a track texture is missing.
// Ownership: the car's effects record owns the block (carTraceFree).
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "cars/car.h"
#include "engine/rend/rend.h"

struct r3dCamera;

// ---- types ---------------------------------------------------------------------

constexpr int32_t CAR_TRACE_TEXTURES = 4;  // one per tyre level 0..3
constexpr int32_t CAR_TRACE_STRIPS = 6;    // wheels 0..3 use the first four
constexpr int32_t CAR_TRACE_WHEELS = 4;
// Ring slots in use: the front wheels keep fewer, other cars than local
// players half as many. The ring holds the largest.
constexpr int32_t CAR_TRACE_FRONT_SLOTS = 32;
constexpr int32_t CAR_TRACE_REAR_SLOTS = 48;
constexpr int32_t CAR_TRACE_SLOTS = CAR_TRACE_REAR_SLOTS;

#define CAR_TRACE_TEXTURE_PATTERN "t_halfdry_tire2_%d"
#define CAR_TRACE_SECTION "car_trace"
#define CAR_TRACE_SWITCH "VIDEO_WheelTrace"

// Shape test results of a new point against the strip's last two.
constexpr int32_t CAR_TRACE_STRETCH = 0;  // the newest segment moves to the point
constexpr int32_t CAR_TRACE_BENT = 1;     // the path bends more than "maxHeight"
constexpr int32_t CAR_TRACE_BACK = 3;     // the point lies behind the newest
constexpr int32_t CAR_TRACE_LONG = 4;     // longer than "maxLen"
constexpr int32_t CAR_TRACE_SAME = 5;     // nothing new: the point adds nothing

struct carTRACE_SEG {
  float life;  // seconds left
  float intensity;
  r3dV position;  // lifted off the ground along the normal
  r3dV normal;
  r3dV side;        // normal x travel direction
  int32_t openEnd;  // this segment ends its strip
  int32_t turn;     // the car changed between forward and backward here
  int32_t forward;  // travel along the car's Z axis
  float distance;   // along the strip from its first segment
  txmTEXTURE* texture;
  rendWVERTEX edgeA, edgeB;
};

struct carTRACE {
  int32_t active;  // contact kept since the last segment; 0 breaks the strip
  scnINSTANCE* lastObject;
  int32_t lastFace;
  int32_t capacity;
  int32_t head;  // oldest
  int32_t tail;  // newest, -1 when empty
  carTRACE_SEG segments[CAR_TRACE_SLOTS];
};

// "car_trace" of the tuning store.
struct carTRACE_CFG {
  float timeLife;    // seconds
  float maxLen;      // longest stretched segment
  float scaleCoeff;  // texture repeats per unit of length
  float maxHeight;   // largest bend of a stretched segment
};

struct carTRACES {
  txmTEXTURE* textures[CAR_TRACE_TEXTURES];
  carTRACE_CFG cfg;
  carTRACE traces[CAR_TRACE_STRIPS];
};

// One new point of a wheel's track.
struct carTRACE_POINT {
  float intensity;
  r3dV position;
  r3dV normal;
  r3dV side;
  int32_t forward;
  txmTEXTURE* texture;
  float tireFactor;  // the width of the track is twice 0.05 of it
};

// ---- the ring and its pieces (car_trace.cpp) -----------------------------------------

// Track intensity of a ground surface kind, 0 for a kind that leaves none.
float carTraceSurfaceIntensity(int32_t surfaceKind);
// The shape test of a new point P against A (before the newest) and B (the newest).
int32_t carTraceShape(const r3dV& a, const r3dV& b, const r3dV& p, float maxLen, float maxHeight);
void carTraceReset(carTRACE* trace, int32_t capacity);
int32_t carTraceNext(const carTRACE* trace, int32_t i);
// -1 at the head.
int32_t carTracePrev(const carTRACE* trace, int32_t i);
// Lifetimes counted down, the oldest dropped once a later one ran out.
void carTraceAge(carTRACE* trace, float dt);
// A point added: a new strip, a stretched newest segment or a new linked one.
void carTraceAddPoint(carTRACE* trace, const carTRACE_CFG* cfg, const carTRACE_POINT* point, int32_t newStrip,
                      int32_t sameContact);
// The alpha a segment is drawn with (0..1).
float carTraceAlpha(const carTRACE* trace, const carTRACE_CFG* cfg, int32_t index, int32_t first);
// The strip's quads within reach of the camera; `lift` grows by each quad drawn.
void carTraceDrawStrip(carTRACE* trace, const carTRACE_CFG* cfg, r3dCamera* camera, float* lift);
