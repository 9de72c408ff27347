// The math library: vectors, 4x4 row-vector matrices and frames, quaternions,
// root solvers and scalar helpers, vector angles, network quantisers, key
// splines with their curve files, noise fields, the game clock and the
// library's own random generator. Depends on the framework for memory and
// logging, on the data I/O library for the curve files and on the platform
// clock.
// Errors: results say it (0, null, a root count, a segment code); a damaged
// curve file is also a warning; nothing ends the program.
// Ownership: plain functions on caller-owned records; a spline from
// r3dSplCreate, r3dSplDuplicate or an import is freed with r3dSplDestroy, a
// noise generator with noiseDestroy.
// Threads: main thread only (the random generator, angle tables, noise
// curve and clock are process-wide state).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/r3dtypes.h"

struct tioHANDLE;

// ---- Types -----------------------------------------------------------------

// r2dV and r3dV come from core/r3dtypes.h, which core's file readers share.

// Row-major 4x4; element k is row k / 4, column k % 4. Points are row vectors
// (p' = p M): rows 0-2 are the images of the X, Y, Z axes, row 3 the position.
// In a product A x B, A is applied first.
struct r3dM {
  float m[16];
};

// Row-major 3x3 2D affine matrix: axes in 0,1 and 3,4, translation in 6,7.
struct r2dM {
  float m[9];
};

// Quaternion, scalar part first.
struct r3dQ {
  float w, x, y, z;
};

// Oriented box: origin corner and three edge vectors.
struct r3dOBOX {
  r3dV origin;
  r3dV e1, e2, e3;
};

// Modes of the matrix modifiers.
constexpr int R3D_SET = 0;
constexpr int R3D_LOCAL = 1;   // new transform first: acts in the matrix's own axes
constexpr int R3D_GLOBAL = 2;  // new transform last: acts in world axes

constexpr float R3D_DEG2RAD = 0.017453292f;
constexpr float R3D_RAD2DEG = 57.295776f;

// ---- Constant tables -------------------------------------------------------

extern const r3dM r3dMIdentity;
extern const float r3dAxisX[4];  // (1, 0, 0, 0)
extern const float r3dAxisY[4];
extern const float r3dAxisZ[4];
extern const r3dV r3dBoxFaceNormals[6];  // -Z, +X, +Z, -X, -Y, +Y

// ---- Vectors ---------------------------------------------------------------

float r3dVLength(const r3dV* v);
int r3dVNormalize(r3dV* v);  // 0 (untouched) below length 1e-6
void r3dVSub(const r3dV* a, const r3dV* b, r3dV* out);
void r3dVAdd(const r3dV* a, const r3dV* b, r3dV* out);
void r3dVCross(const r3dV* a, const r3dV* b, r3dV* out);  // out may alias a or b
void r3dVScale(const r3dV* v, float s, r3dV* out);
void r3dVScaleSelf(r3dV* v, float s);
float r3dVDot(const r3dV* a, const r3dV* b);

// ---- Matrices: accessors ---------------------------------------------------

void r3dMGetPos(const r3dM* m, r3dV* out);
void r3dMGetXAxis(const r3dM* m, r3dV* out);
void r3dMGetYAxis(const r3dM* m, r3dV* out);
void r3dMGetZAxis(const r3dM* m, r3dV* out);
void r3dMGetAxes(const r3dM* m, r3dV* pos, r3dV* yAxis, r3dV* xAxis, r3dV* zAxis);  // any may be null
void r3dMGetTranslation(const r3dM* m, float* x, float* y, float* z);

// ---- Matrices: builders ----------------------------------------------------

void r3dMSetRotX(r3dM* m, float degrees);
void r3dMSetRotY(r3dM* m, float degrees);
void r3dMSetRotZ(r3dM* m, float degrees);
void r3dMSetFrame(const r3dV* pos, const r3dV* x, const r3dV* y, const r3dV* z, r3dM* out);
// As r3dMSetFrame; one axis may be null and is then the cross product of the others.
void r3dMMakeFrame(const r3dV* pos, const r3dV* x, const r3dV* y, const r3dV* z, r3dM* out);
void r3dMMakeInvFrame(const r3dV* pos, const r3dV* x, const r3dV* y, const r3dV* z, r3dM* out);
void r3dMFromPosDirXZ(const r3dV* pos, const r3dV* dir, r3dM* out);
void r3dMFromPosDir(const r3dV* pos, const r3dV* dir, r3dM* out);
int r3dMFromTwoVectors(const r3dV* a, const r3dV* b, r3dM* out);  // 0 for opposite vectors
// S x Rx x Ry x Rz x T; 0 when a scale is below 0.005 in magnitude (built anyway).
int r3dMComposeTRS(float tx, float ty, float tz, float ax, float ay, float az, float sx, float sy, float sz,
                   r3dM* out);

// ---- Matrices: modifiers (mode R3D_SET, R3D_LOCAL or R3D_GLOBAL) -----------

void r3dMTranslate(r3dM* m, float x, float y, float z, int mode);
void r3dMScale(r3dM* m, float sx, float sy, float sz, int mode);
void r3dMRotateX(r3dM* m, float degrees, int mode);
void r3dMRotateY(r3dM* m, float degrees, int mode);
void r3dMRotateZ(r3dM* m, float degrees, int mode);
void r3dMApply(r3dM* m, const r3dM* n, int mode);  // n may be m

// ---- Matrices: products, inverses, decomposition ---------------------------

void r3dMMultiply(const r3dM* a, const r3dM* b, r3dM* out);  // out must not be a or b
int r3dMInverse(const r3dM* m, r3dM* out);                   // 0 (out untouched) when singular
float r3dMDeterminant(const r3dM* m);
float r3dMMinor3(const r3dM* m, int r0, int r1, int r2, int c0, int c1, int c2);
void r3dMInvertOrtho(r3dM* m);
void r3dMNormalizeAxes(r3dM* m);
void r3dMTransformPoint(const r3dV* p, r3dV* out, const r3dM* m);  // out may be p
void r3dMTransformDir(const r3dV* p, r3dV* out, const r3dM* m);    // no translation; out may be p
void r3dMSub(const r3dM* a, const r3dM* b, r3dM* out);
void r3dMGetScale(const r3dM* m, float* sx, float* sy, float* sz);
void r3dMRemoveScale(const r3dM* m, r3dV* scales, r3dM* out);
void r3dMGetAngles(const r3dM* m, float* ax, float* ay, float* az);
void r3dMToAngles(const r3dM* m, float* ax, float* ay, float* az);

// ---- View and projection matrices (the device's conventions) --------------
// Left-handed, row vectors: a point p maps to [p 1] x M, then divides by w.
// Depth runs 0 at the near plane to 1 at the far plane. A negative aspect
// mirrors x, which the renderer relies on.

// 0 (out untouched) when eye and target coincide or up is parallel to the view.
int r3dMLookAtLH(const r3dV* eye, const r3dV* target, const r3dV* up, r3dM* out);
// fovY in radians; aspect = width / height. 0 (out untouched) for a zero
// aspect, a field of view outside (0, pi) or near == far.
int r3dMPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar, r3dM* out);
// 0 (out untouched) for a zero width or height, or near == far.
int r3dMOrthoLH(float width, float height, float zNear, float zFar, r3dM* out);
void r3dMTranspose(const r3dM* m, r3dM* out);  // out may be m
// [x y z w] x M, all four components.
void r3dMTransformVec4(const float in[4], float out[4], const r3dM* m);

// ---- Oriented box and 2D ---------------------------------------------------

void r3dOBoxCorners(const r3dOBOX* box, r3dV out[8]);
int r3dOBoxHasPoint(const r3dV* p, const r3dOBOX* box);
void r2dMRotation(r2dM* m, float degrees);
int r2dMInverse(const r2dM* m, r2dM* out);

// ---- Library start and angle tables ----------------------------------------

int r3dInit();
void r3dTerm();

constexpr int R3D_TABLE_TRIG = 3600;   // tenths of a degree
constexpr int R3D_TABLE_ACOS = 30001;  // acos(i / 30000)
extern float* r3dTableCos;
extern float* r3dTableSin;
extern float* r3dTableTan;
extern float* r3dTableACos;

// ---- Quaternions and matrix interpolation ----------------------------------

float r3dQLength(const r3dQ* q);
void r3dQNormalize(r3dQ* q);
void r3dQAdd(const r3dQ* a, const r3dQ* b, r3dQ* out);
void r3dQSub(const r3dQ* a, const r3dQ* b, r3dQ* out);
void r3dQScale(r3dQ* q, float s);
void r3dQScaleTo(const r3dQ* q, float s, r3dQ* out);
void r3dQMultiply(const r3dQ* a, const r3dQ* b, r3dQ* out);  // out may alias
void r3dQFromAxisAngle(float degrees, const r3dV* axis, r3dQ* out);
void r3dQSlerp(const r3dQ* a, const r3dQ* b, float t, r3dQ* out);
void r3dQSlerpRaw(const r3dQ* a, const r3dQ* b, float t, r3dQ* out);
// One slerp taken at many fractions: the ends and their angle are measured
// once (the far end turned as r3dQSlerp turns it); each fraction then gives
// the bits r3dQSlerp would.
struct r3dQARC {
  r3dQ a, b;
  float cosine, theta, sine;
};
void r3dQSlerpBegin(const r3dQ* a, const r3dQ* b, r3dQARC* out);
void r3dQSlerpAt(const r3dQARC* arc, float t, r3dQ* out);
void r3dQToMatrix(const r3dQ* q, r3dM* out);
void r3dMRotToQuat(const r3dM* m, r3dQ* out);
void r3dMToPosQuat(const r3dM* m, r3dV* pos, r3dQ* q);  // either may be null
void r3dMToQuat(const r3dM* m, r3dQ* out);
void r3dMInterpolate(const r3dM* m1, const r3dM* m2, float t, r3dM* out);
void r3dMInterpolateArcs(const r3dM* m1, const r3dM* m2, float t, r3dM* outShort, r3dM* outLong);
void r3dMInterpolateTRS(const r3dM* m1, const r3dM* m2, float t, r3dM* out);
void r3dMAxisRotation(const r3dV* point, const r3dV* axis, float degrees, r3dM* out);

// ---- Scalar numerics and root solvers --------------------------------------

int r3dSolveQuadratic(float a, float b, float c, float* x1, float* x2);
int r3dSolveCubic(float a, float b, float c, float d, float* x1, float* x2, float* x3);
float r3dSolveCubicUnit(float a, float b, float c, float d);
// x^4 + a x^3 + b x^2 + c x + d = 0
int r3dSolveQuartic(float a, float b, float c, float d, float* x1, float* x2, float* x3, float* x4);
int r3dSolveLinear2(float a, float b, float c, float d, float e, float f, float* x, float* y);
float r3dLerpRange(float a, float b, float c, float d, float v);
float r3dBilinear(const r2dV* corner0, const r2dV* corner1, const r2dV* p, float a, float b, float c, float d);
int r3dRandPercent(float percent);
float r3dAngleWrap360(float degrees);
float r3dAngleWrap180(float degrees);
void r3dAngleWrap180Ptr(float* degrees);
float r3dAngleApproach(float current, float target, float step);
float r3dWrapRange(float v, float lo, float hi);

// ---- Random generator ------------------------------------------------------

// The process-wide generator: state = state * 214013 + 2531011, result bits
// 16..30 (0..32767). The state is 1 at start. Noise set-up reseeds it. The
// race and the world draw from it.
constexpr int R3D_RAND_MAX = 32767;
constexpr float R3D_RAND_SCALE = 3.0518509e-05f;  // 1 / 32767
void r3dSrand(uint32_t seed);
int r3dRand();
// Its state: two runs that drew alike hold the same.
uint32_t r3dRandState();

// The effects' generator: the same recurrence with a state of its own (1 at
// start). Draws that only change what is seen, and whose number depends on
// it (particles the view culls, spots a camera sees, texture scrolls per
// camera, the menus' decorations), come from here: no view, screen size or
// renderer moves the sequence the race draws from.
void r3dFxSrand(uint32_t seed);
int r3dFxRand();

// A source of numbers 0..32767: r3dRand or r3dFxRand.
using r3dRANDFN = int (*)();

// ---- Vector angles and directions ------------------------------------------

float r3dVCosAngle(const r3dV* a, const r3dV* b);
float r3dVAngle(const r3dV* a, const r3dV* b);
float r3dVAngleXZ(const r3dV* a, const r3dV* b);
float r3dVAngleYZ(const r3dV* a, const r3dV* b);
float r2dVAngle(const r2dV* a, const r2dV* b);
void r3dVSinCosXZ(const r3dV* a, const r3dV* b, float* sine, float* cosine);
void r3dVToYawPitch(const r3dV* dir, float* yaw, float* pitch);
void r3dVFromYawPitch(float yaw, float pitch, r3dV* out);
void r3dSolve2x2(const r2dV* a, const r2dV* b, const r2dV* c, float* x, float* y);
void r3dVDecompose(const r3dV* a, const r3dV* b, const r3dV* c, float* x, float* y);
void r3dVRandomUnit(r3dV* out, r3dRANDFN draw = r3dRand);
void r3dVRandomPerp(const r3dV* v, float maxDegrees, r3dV* out, r3dRANDFN draw = r3dRand);
int r3dVRotateToward(const r3dV* v, const r3dV* target, float maxDegrees, r3dV* out);
void r3dMPointDistAngle(const r3dM* m, const r3dV* p, float* dist, float* angle);
int r3dMPointInCone(const r3dM* m, const r3dV* p, float maxDist, float maxAngle);

// ---- Value quantisation (network layouts) ----------------------------------

// A packed quaternion: the vector word (yaw bits 0-9, pitch 10-19, length of
// x,y,z 20-31 over 0..1.5) and w over -1.5..1.5. On the wire: 6 bytes, the
// vector word then w, little-endian (see r3dPackedQuatWrite).
struct r3dPACKEDQUAT {
  uint32_t vec;
  uint16_t w;
};
constexpr size_t R3D_PACKEDQUAT_BYTES = 6;

uint32_t r3dQuantize(float value, int bits, float lo, float hi);
float r3dDequantize(uint32_t code, int bits, float lo, float hi);
uint32_t r3dPackDir(const r3dV* dir, int bits);
void r3dUnpackDir(uint32_t packed, int bits, r3dV* out);
uint32_t r3dPackVector(const r3dV* v, int dirBits, float lo, float hi);
void r3dUnpackVector(uint32_t word, int dirBits, float lo, float hi, r3dV* out);
void r3dPackQuat(const r3dQ* q, r3dPACKEDQUAT* out);
void r3dUnpackQuat(const r3dPACKEDQUAT* in, r3dQ* out);
void r3dPackedQuatWrite(const r3dPACKEDQUAT* in, uint8_t out[R3D_PACKEDQUAT_BYTES]);
void r3dPackedQuatRead(const uint8_t in[R3D_PACKEDQUAT_BYTES], r3dPACKEDQUAT* out);

// ---- Splines ---------------------------------------------------------------

constexpr int32_t R3D_SPL_STEP = 0x111;
constexpr int32_t R3D_SPL_LINEAR = 0x211;
constexpr int32_t R3D_SPL_LINEAR2 = 0x221;
constexpr int32_t R3D_SPL_LINEAR3 = 0x231;
constexpr int32_t R3D_SPL_HERMITE = 0x311;
constexpr int32_t R3D_SPL_BEZIER2 = 0x421;
constexpr int32_t R3D_SPL_BEZIER3 = 0x431;
constexpr int32_t R3D_SPL_POLY = 0x511;

// End behaviour (flags): clamp, extrapolate, anything else wraps.
constexpr uint32_t R3D_SPL_CLAMP = 0;
constexpr uint32_t R3D_SPL_EXTRAPOLATE = 1;
constexpr uint32_t R3D_SPL_WRAP = 2;

// Segment search results.
constexpr int32_t R3D_SEG_NOTFOUND = -1;
constexpr int32_t R3D_SEG_AFTER = -2;
constexpr int32_t R3D_SEG_BEFORE = -3;
constexpr int32_t R3D_SEG_EMPTY = -4;

struct r3dSpline {
  int32_t kind;
  uint32_t flags;
  int32_t value;
  int32_t keyCount;
  int32_t keySize;
  void* keys;
  int32_t cachedSegment;
};

// Key layouts (the time is always the second word).
struct r3dSPLKEY {  // 0x111, 0x211, 0x511
  uint32_t flags;   // 1 on 0x511: the segment from this key is linear
  float time;
  float value;
};
struct r3dSPLKEY2 {  // 0x221
  uint32_t flags;
  float time;
  float value[2];
};
struct r3dSPLKEY3 {  // 0x231
  uint32_t flags;
  float time;
  float value[3];
};
struct r3dSPLKEYH {  // 0x311
  uint32_t flags;    // 1: the segment from this key is linear
  float time;
  float value;
  float inSlope;
  float outSlope;
};
struct r3dSPLKEYB2 {  // 0x421
  uint32_t flags;
  float param;
  float x, y;
  float in[2];
  float out[2];
};
struct r3dSPLKEYB3 {  // 0x431
  uint32_t flags;
  float param;
  float x, y, z;
  float in[3];
  float out[3];
};

r3dSpline* r3dSplCreate(int32_t kind, uint32_t flags, int32_t value);
void r3dSplDestroy(r3dSpline* spline);
int r3dSplSetKeyCount(r3dSpline* spline, int32_t n);
r3dSpline* r3dSplDuplicate(const r3dSpline* spline);
int32_t r3dSplInsertKey(r3dSpline* spline, int32_t index, const void* key);
int32_t r3dSplFindSegment(r3dSpline* spline, float t);
float r3dSplEval(r3dSpline* spline, float t, int32_t* status);
void* r3dSplKey(const r3dSpline* spline, int32_t index);       // null when out of range
float* r3dSplKeyInHandle(const r3dSpline* spline, void* key);  // null for kinds without handles
float* r3dSplKeyOutHandle(const r3dSpline* spline, void* key);
size_t r3dSplKeySize(int32_t kind);  // 0 for a kind not in the table (and for kind 0)

// Curve files: the text Bezier format (kind 0x421) and .acv curves (kind 0x511).
// Exported by the program for modules, which find them as "_r3dSplImportTxt@4",
// "_r3dSplExportTxt@8", "_r3dSplImportACV@4" and "_r3dSplExportACV@8".
extern "C" r3dSpline* r3dSplImportTxt(const char* fileName);
extern "C" int r3dSplExportTxt(const r3dSpline* spline, const char* fileName);
extern "C" r3dSpline* r3dSplImportACV(const char* fileName);
extern "C" int r3dSplExportACV(const r3dSpline* spline, const char* fileName);
// The same readers over an open stream (a file, a pack entry, memory), read
// from its position on; the stream stays open and the caller's (the text
// reader leaves it in C style).
r3dSpline* r3dSplhImportTxt(tioHANDLE* h);
r3dSpline* r3dSplhImportACV(tioHANDLE* h);

// ---- Noise -----------------------------------------------------------------

constexpr uint32_t NOISE_UNIT = 1;     // map -1..1 onto 0..1
constexpr uint32_t NOISE_STRETCH = 2;  // kind 0: stretch the output

struct noiseGEN {
  int32_t kind;  // 0 gradient, 1 value, 2 kernel, 3 sparse, 4 sparse table
  uint32_t flags;
  int32_t size;  // lattice size, a power of two
  void* entries;
  int32_t* perm;
};

int noiseInit();
void noiseTerm();
noiseGEN* noiseCreate(int32_t kind, int32_t n);
void noiseDestroy(noiseGEN* gen);
void noiseEval(noiseGEN* gen, uint32_t seed);  // seeds the entries (reseeds r3dSrand)
float noiseEvalUnit(noiseGEN* gen, const r3dV* p);
int noiseMakePerm(int32_t* perm, int32_t n);

// ---- Game clock and approach functions -------------------------------------

constexpr int TIM_RESET = 0;
constexpr int TIM_RESUME = 1;
constexpr int TIM_PAUSE = 2;
constexpr int TIM_STEP = 3;
constexpr int TIM_ABSOLUTE = 4;
constexpr int TIM_GAME = 5;
constexpr int TIM_DELTA = 6;

double timTimer(int operation);

float mathApproach(float value, float target, float rate, float dt);
void mathApproachV(const r3dV* value, const r3dV* target, float rate, float dt, r3dV* out);
float mathPowFalloff(float a, float b, float c, float d);
