// Internals of the world's scenery shared by its sources and tests: the
// arrows' markers, blink and tuning, the animated objects' parts and the
// glints' records.
#pragma once

#include "race/world/scenery/scenery.h"

#include "core/r3dtypes.h"

struct objINSTANCE;
struct rendWVERTEX;
struct snmCHANNEL;

// ---- checkpoint arrows -----------------------------------------------------

constexpr int32_t ACP_MARKER_MAX = 8;
constexpr float ACP_BLINK_HALF = 0.4f;  // seconds of a blink half-period

// States of the "Checkpoint" channel.
constexpr int32_t ACP_SOUND_PASSED = 0;
constexpr int32_t ACP_SOUND_MISSED = 1;
constexpr int32_t ACP_SOUND_COUNTDOWN = 2;
constexpr int32_t ACP_SOUND_RESET = 3;
constexpr int32_t ACP_SOUND_WRONG_WAY = 4;

// The arrow's tuning (store 3, section ACP_SECTION, hundredths).
struct acpSETTINGS {
  float size;        // half the side of the arrow square
  float shift;       // height of the arrow above the marker's centre
  float minDist;     // horizontal camera distance up to which the arrow is invisible
  float maxDist;     // from which it is fully visible
  float blinkDelta;  // seconds per texture frame, never 0
};

struct acpMARKER {
  objINSTANCE* object;
  int32_t checkpoint;  // 0-based; -1 for a token without digits
};

// Clears the marker list and walks the level tree's visible objects: 1 when
// the walk completed.
int32_t _acpCollectMarkers(objINSTANCE* level);
void _acpClearMarkers();

// The blink: every step while markers exist.
void _acpBlinkUpdate(float step);

// Reads the section over the current values; a key missing, or a blink
// delta not above 0, keeps what was there.
void _acpReadConfig();

// The arrow's visibility by horizontal camera distance, 0..1.
float _acpDistanceFade(float distance, float minDist, float maxDist);
// The texture frame 0..2 at a time; custom is set for the start line's frames.
int32_t _acpArrowFrame(float time, float blinkDelta, int32_t next, int32_t* custom);
// The arrow square above centre facing the eye horizontally, with vertex
// alpha; 0 when the eye stands right above or below it.
int32_t _acpArrowQuad(const r3dV& centre, const r3dV& eye, float size, uint32_t alpha, rendWVERTEX quad[4]);

// ---- animated scene objects and glints ------------------------------------------

struct r3dCamera;
struct scnSCENE;

struct animRADAR_PART {
  objINSTANCE* part;
  r3dV pivot;  // turns about the vertical through it
};

struct animSUBMARINE {
  objINSTANCE* object;
  BBOX box;  // its world box at the set-up
};

struct animSUB_SETTINGS {
  float y0;  // rest height (the key lowers it)
  float dy;  // amplitude
  float t;   // radians a second of race clock
};

// A "_trace" mesh's soft edge: grey see-through colours, fully clear at the
// border vertices and across the faces there.
void _animSoftenMesh(objINSTANCE* mesh);
// The map-start set-ups on a given level tree.
int32_t _animSetupTraces(objINSTANCE* level);
int32_t _animSetupFlora(objINSTANCE* level);
int32_t _animSetupHatchSmoke(objINSTANCE* level);
int32_t _animSetupRadars(objINSTANCE* level);
int32_t _animSetupSubmarines(objINSTANCE* level);
void _animReadSubmarineSettings();
const animSUB_SETTINGS* _animGetSubmarineSettings();

constexpr int32_t SHINE_HIDDEN = 0, SHINE_SHOWN = 1, SHINE_APPEARING = 2, SHINE_DISAPPEARING = 3;
constexpr float SHINE_DEFAULT_MAX_DIST = 3000.0f;
constexpr float SHINE_DEFAULT_RADIUS = 70.0f;
constexpr float SHINE_DEFAULT_TIME_VIS = 0.2f;
constexpr int32_t SHINE_DEFAULT_CHECK_COUNT = 5;

struct shineRECORD {
  int32_t state;  // SHINE_*
  scnINSTANCE* owner;
  float maxDist;
  float radius;
  int32_t color;
  float timer;
  float timeVis;
  int32_t checkCount;
  int32_t checkCounter;
};

// The size factor at a camera distance d (times the radius, truncated: the
// half side in 640 x 480 pixels).
float _shineSizeFactor(float d, float maxDist);
void _shineInitRecord(scnINSTANCE* owner, shineRECORD* s);
// One camera's draw: the sight test every checkCount + 1 draws (scene null:
// always in sight), the square, the state's timer.
void _shineDraw(scnSCENE* scene, shineRECORD* s, r3dCamera* camera, float dt);
