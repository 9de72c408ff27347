// The map's checkpoints and the chain of gate boxes between them: reading
// them from the "Checkpoints" folder, the gate test, locating a car on the
// gates and the debug drawing of the gates.
// Depends on the model database (the markers and their keys), the renderer's
// debug lines and spheres and the race table (the car to draw for).
#include "race/race_local.h"

#include "core/framework/vek.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// ---- types -----------------------------------------------------------------

namespace {

// Builds the closed chain of gate boxes that a lap is measured along, and tells where a point lies
// on it. The shared g_map is filled by raceMapInfoInit: readCheckpoints joins marker to marker,
// measureDistances then adds up the lengths, and only after that is the map marked valid. For a
// car, raceLocate passes its position through testGates to _raceGateTestPoint and writes the hit
// into the car's race entry, which raceDebugDraw reads back. A filled map has to be cleared before
// the next init, or that init fails.
struct raceMAPINFO {
  int32_t valid;
  int32_t count;
  float lapLength;
  raceCHECKPOINT checkpoints[RACE_MAX_CHECKPOINTS];
};

// Width and height count from the gate's centre line to one side, since makeGate doubles them: a
// width of 2 gives a box 4 wide.
struct raceGATEKEYS {
  float width;
  float height;
  float expand;
};

constexpr float kEpsilon = 1e-6f;
constexpr uint32_t kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00, kRed = 0xFFFF0000, kMagenta = 0xFFFF00FF;
// Radii and colours pair up by index, and raceDebugDraw loops over exactly three, so both arrays
// must keep three entries.
constexpr float kSphereRadii[] = {1.6f, 4.0f, 1.12f};
constexpr uint32_t kSphereColors[] = {kRed, kMagenta, kWhite};

// ---- state -----------------------------------------------------------------

raceMAPINFO g_map{};
int32_t g_debugDraw = 0;

// ---- internal functions ----------------------------------------------------

void readKey(const modOBJECT* node, const char* name, float* value) {
  int found = 0;
  const char* text = modFindKey(node, name, &found);
  if (!found || !text) return;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  // Text that does not start with a number, or gives infinity or NaN, leaves the default in
  // *value. Anything after the number is ignored: "2.5m" reads as 2.5.
  if (end != text && std::isfinite(v)) *value = v;
}

raceGATEKEYS keysOf(const modOBJECT* node, const raceGATEKEYS& defaults) {
  // Starts from a copy, so a marker may override one key and still inherit the others from the
  // folder.
  raceGATEKEYS keys = defaults;
  readKey(node, "width", &keys.width);
  readKey(node, "height", &keys.height);
  readKey(node, "expand", &keys.expand);
  return keys;
}

r3dV positionOf(const modOBJECT* marker) {
  r3dV p{0.0f, 0.0f, 0.0f};
  _modpTRSGetPosDir(marker, &p, nullptr);
  return p;
}

// A unit vector, left as it is when it is (nearly) null or already unit.
void normalizeLoose(r3dV* v) {
  const float length = r3dVLength(v);
  // Skipping a tiny length avoids a division by almost zero; makeGate meets this when two markers
  // coincide or lie straight above each other.
  if (length < kEpsilon || std::fabs(length - 1.0f) < kEpsilon) return;
  r3dVScaleSelf(v, 1.0f / length);
}

// The gate from marker a to marker b, with a's keys over the folder's.
raceGATE makeGate(const modOBJECT* a, const modOBJECT* b, const raceGATEKEYS& defaults) {
  const raceGATEKEYS keys = keysOf(a, defaults);
  raceGATE gate{};
  gate.start = positionOf(a);
  const r3dV end = positionOf(b);
  r3dVSub(&end, &gate.start, &gate.direction);
  gate.length = r3dVLength(&gate.direction);
  normalizeLoose(&gate.direction);
  const r3dV up{0.0f, 1.0f, 0.0f};
  r3dV along;
  // Takes from up its part along the gate, which leaves the upright perpendicular. For direction
  // (0.6, 0.8, 0) that part is (0.48, 0.64, 0), the rest (-0.48, 0.36, 0), and normalised (-0.8,
  // 0.6, 0).
  r3dVScale(&gate.direction, r3dVDot(&up, &gate.direction), &along);
  r3dVSub(&up, &along, &gate.vertical);
  normalizeLoose(&gate.vertical);
  // Must come before the scaling below: the cross product of two perpendicular unit vectors is
  // itself unit, while a scaled vertical would carry the height into the width.
  r3dVCross(&gate.direction, &gate.vertical, &gate.lateral);
  r3dVScaleSelf(&gate.vertical, 2.0f * keys.height);
  r3dVScaleSelf(&gate.lateral, 2.0f * keys.width);
  gate.expand = keys.expand;
  gate.lateralSq = r3dVDot(&gate.lateral, &gate.lateral);
  gate.verticalSq = r3dVDot(&gate.vertical, &gate.vertical);
  return gate;
}

bool appendGate(raceCHECKPOINT* checkpoint, const modOBJECT* a, const modOBJECT* b, const raceGATEKEYS& defaults) {
  // A segment with m gate markers takes m + 1 edges, because the one leading on to the next
  // checkpoint is stored here too.
  if (checkpoint->nGates >= RACE_MAX_GATES) {
    vekError("Too many edges in checkpoint");
    return false;
  }
  checkpoint->gates[checkpoint->nGates++] = makeGate(a, b, defaults);
  return true;
}

modOBJECT* findMarker(modOBJECT* below, const char* name) { return modFindName(below, name, MOD_MARKER, 0); }

// Checkpoint markers and their gate markers in order; 0 on too many.
int32_t readCheckpoints(modOBJECT* folder, const raceGATEKEYS& defaults) {
  modOBJECT* first = nullptr;
  modOBJECT* last = nullptr;
  char name[MOD_NAME_MAX + 16];
  // Numbering ends at the first missing name: with cp_1, cp_2 and cp_4 only two checkpoints are
  // read.
  for (int32_t n = 1;; ++n) {
    std::snprintf(name, sizeof name, "cp_%d", static_cast<int>(n));
    modOBJECT* marker = findMarker(folder, name);
    if (!marker) break;
    if (g_map.count >= RACE_MAX_CHECKPOINTS) {
      vekError("Too many checkpoints");
      return 0;
    }
    // Closes the previous checkpoint's segment, so it must run before count grows. By now `last`
    // is that segment's final gate marker, or the checkpoint marker itself when it has none.
    if (last && !appendGate(&g_map.checkpoints[g_map.count - 1], last, marker, defaults)) return 0;
    raceCHECKPOINT* checkpoint = &g_map.checkpoints[g_map.count++];
    checkpoint->position = positionOf(marker);
    checkpoint->nGates = 0;
    if (!first) first = marker;
    last = marker;
    // Gate markers sit below their checkpoint marker (or beside it in the folder).
    for (int32_t m = 1;; ++m) {
      char gateName[sizeof name + 16];
      std::snprintf(gateName, sizeof gateName, "%s_%d", name, static_cast<int>(m));
      modOBJECT* gate = findMarker(folder, gateName);
      if (!gate) break;
      if (!appendGate(checkpoint, last, gate, defaults)) return 0;
      last = gate;
    }
  }
  // Joins the last marker back to the first, so that the chain is a closed loop and the lap length
  // includes the way home.
  if (g_map.count > 0 && !appendGate(&g_map.checkpoints[g_map.count - 1], last, first, defaults)) return 0;
  return 1;
}

void measureDistances() {
  // One running sum serves checkpoints and gates alike. With gates of 30 and 20 at checkpoint 0
  // and one of 50 at checkpoint 1, the gates start at 0, 30 and 50, the checkpoints at 0 and 50,
  // and the lap is 100.
  float sum = 0.0f;
  for (int32_t i = 0; i < g_map.count; ++i) {
    raceCHECKPOINT& checkpoint = g_map.checkpoints[i];
    checkpoint.dist = sum;
    for (int32_t j = 0; j < checkpoint.nGates; ++j) {
      checkpoint.gates[j].startDist = sum;
      sum += checkpoint.gates[j].length;
    }
  }
  g_map.lapLength = sum;
}

bool testGates(raceCAR_INFO* entry, const r3dV& pos, int32_t checkpoint, bool backwards) {
  const raceCHECKPOINT& c = g_map.checkpoints[checkpoint];
  // Neighbouring boxes can overlap, and the first hit wins, so the direction of the walk decides
  // which gate is reported. The entry is written only on a hit.
  for (int32_t k = 0; k < c.nGates; ++k) {
    const int32_t j = backwards ? c.nGates - 1 - k : k;
    float fraction = 0.0f;
    if (!_raceGateTestPoint(&c.gates[j], &pos, &fraction)) continue;
    entry->locCheckpoint = checkpoint;
    entry->locGate = j;
    entry->locFraction = fraction;
    return true;
  }
  return false;
}

void drawLine(r3dCamera* camera, const r3dV& a, const r3dV& b, uint32_t color) {
  rendDrawLine3D(camera, &a, &b, color);
}

r3dV plus(const r3dV& a, const r3dV& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
r3dV times(const r3dV& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

void drawGate(r3dCamera* camera, const raceGATE& g, uint32_t color) {
  // Lengthened by expand at both ends, so the drawn box is the one _raceGateTestPoint accepts.
  const r3dV along = times(g.direction, g.length + 2.0f * g.expand);
  const r3dV corner =
      plus(plus(plus(g.start, times(g.direction, -g.expand)), times(g.vertical, -0.5f)), times(g.lateral, -0.5f));
  // The box's twelve edges: four along each of its three edge vectors.
  const r3dV edges[3] = {along, g.vertical, g.lateral};
  for (int32_t e = 0; e < 3; ++e) {
    // The other two edge vectors span the face from whose four corners the edges along edges[e]
    // start.
    const r3dV& u = edges[(e + 1) % 3];
    const r3dV& v = edges[(e + 2) % 3];
    const r3dV bases[4] = {corner, plus(corner, u), plus(corner, v), plus(plus(corner, u), v)};
    for (const r3dV& base : bases) drawLine(camera, base, plus(base, edges[e]), kWhite);
  }
  drawLine(camera, g.start, plus(g.start, times(g.direction, g.length)), color);
}

}  // namespace

// ---- internal functions shared by the module -------------------------------

r3dV _raceCarPos(const scnINSTANCE* car) {
  r3dV p{0.0f, 0.0f, 0.0f};
  if (car) r3dMGetPos(&car->placement, &p);
  return p;
}

r3dV _raceCarForward(const scnINSTANCE* car) {
  r3dV f{0.0f, 0.0f, 1.0f};
  if (car) r3dMGetZAxis(&car->placement, &f);
  return f;
}

// A box without height or width (a gate straight up, a key of 0) holds nothing.
int32_t _raceGateTestPoint(const raceGATE* gate, const r3dV* point, float* fraction) {
  if (!gate || !point || gate->verticalSq <= 0.0f || gate->lateralSq <= 0.0f) return 0;
  r3dV d;
  r3dVSub(point, &gate->start, &d);
  // The dot product over the squared length is the offset as a share of the full extent, so 0.5 is
  // the box's side. With a lateral 4 long (square 16), a point 1.5 aside gives 6 / 16 = 0.375 and
  // passes; 2.5 aside gives 0.625 and fails.
  if (std::fabs(r3dVDot(&d, &gate->vertical)) / gate->verticalSq > 0.5f) return 0;
  if (std::fabs(r3dVDot(&d, &gate->lateral)) / gate->lateralSq > 0.5f) return 0;
  const float a = r3dVDot(&d, &gate->direction);
  if (a < -gate->expand || a >= gate->length + gate->expand) return 0;
  if (fraction) {
    // The expand zones count as the gate's ends, which keeps the fraction within 0..1: on a length
    // of 10, -0.05 gives 0 and 10.05 gives 1.
    const float clamped = a < 0.0f ? 0.0f : a > gate->length ? gate->length : a;
    *fraction = gate->length > 0.0f ? clamped / gate->length : 0.0f;
  }
  return 1;
}

int32_t _raceDebugDrawOn() { return g_debugDraw; }

// |v| = mantissa x 2^shift exactly; times a million it stays in 64 bits
// while the shift is at most 19, and below 0 it is divided back with the
// remainder deciding the rounding.
char* _raceWriteFixed(char* out, float value) {
  constexpr uint64_t kMillion = 1000000;
  // Null tells the caller to format another way. On success the result points past the last digit,
  // and no terminating zero is written.
  if (!std::isfinite(value)) return nullptr;
  int exponent = 0;
  const float m = std::frexp(std::fabs(value), &exponent);
  // A float has 24 significant bits, so this is a whole number. For 1.5 it is 12582912 with shift
  // -23; times a million and shifted back, q is 1500000, written as "1.500000".
  const auto mantissa = static_cast<uint64_t>(std::ldexp(m, 24));
  const int shift = exponent - 24;
  if (shift > 19) return nullptr;
  const uint64_t n = mantissa * kMillion;
  uint64_t q = 0;
  if (shift >= 0) {
    q = n << shift;
  } else if (-shift < 64) {
    const int k = -shift;
    q = n >> k;
    const uint64_t rest = n & ((uint64_t{1} << k) - 1), half = uint64_t{1} << (k - 1);
    // An exact tie goes to the even last digit: 2 stays 2, 3 becomes 4.
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  char* p = out;
  // Tests the sign bit and not value < 0, so negative zero keeps its minus.
  if (std::signbit(value)) *p++ = '-';
  p = std::to_chars(p, p + 20, q / kMillion).ptr;
  *p++ = '.';
  uint64_t fraction = q % kMillion;
  // Filled from the right to keep leading zeros: 0.05 leaves 50000 here and is written as
  // "050000".
  for (int i = 5; i >= 0; --i, fraction /= 10) p[i] = static_cast<char>('0' + fraction % 10);
  return p + 6;
}

// ---- public functions ------------------------------------------------------

int32_t raceMapInfoInit(modOBJECT* root) {
  // Tests count, not valid, so a leftover map with a single checkpoint is caught as well. As the
  // refusal clears it, a further call can succeed.
  if (g_map.count != 0) {
    raceMapInfoClear();
    return 0;
  }
  g_map = raceMAPINFO{};
  modOBJECT* folder = root ? modFindName(root, "Checkpoints", MOD_FOLDER, 0) : nullptr;
  if (!folder) {
    vekError("folder 'Checkpoints' not found... Can't initialize map information");
    return 1;
  }
  const raceGATEKEYS defaults = keysOf(folder, {RACE_GATE_WIDTH, RACE_GATE_HEIGHT, RACE_GATE_EXPAND});
  if (!readCheckpoints(folder, defaults)) {
    raceMapInfoClear();
    return 0;
  }
  // Such a map keeps its count and gates but stays invalid and unmeasured, with a lap length of 0.
  if (g_map.count < 2) return 1;
  measureDistances();
  g_map.valid = 1;
  return 1;
}

void raceMapInfoClear() { g_map = raceMAPINFO{}; }

int32_t raceMapInfoReset() {
  raceMapInfoClear();
  return 1;
}

int32_t raceIsMapInfoValid() { return g_map.valid; }
int32_t raceGetNCheckpoints() { return g_map.valid ? g_map.count : 0; }
float raceGetTrackLength() { return g_map.lapLength; }

int32_t raceGetCheckpoint(int32_t i, r3dV* position, float* dist) {
  if (!g_map.valid || i < 0 || i >= g_map.count) return 0;
  if (position) *position = g_map.checkpoints[i].position;
  if (dist) *dist = g_map.checkpoints[i].dist;
  return 1;
}

int32_t raceGetNGates(int32_t i) { return i >= 0 && i < g_map.count ? g_map.checkpoints[i].nGates : 0; }

const raceGATE* raceGetGate(int32_t i, int32_t j) {
  if (i < 0 || i >= g_map.count || j < 0 || j >= g_map.checkpoints[i].nGates) return nullptr;
  return &g_map.checkpoints[i].gates[j];
}

int32_t raceGateTest(const raceCAR_INFO* entry, const raceGATE* gate, float* fraction) {
  if (!entry) return 0;
  const r3dV pos = _raceCarPos(entry->car);
  return _raceGateTestPoint(gate, &pos, fraction);
}

// Its own segment first, from its last gate back; then every other one.
void raceLocate(raceCAR_INFO* entry) {
  const int32_t n = raceGetNCheckpoints();
  if (!entry || n <= 0) return;
  const r3dV pos = _raceCarPos(entry->car);
  // The segment a car drives in belongs to the checkpoint before its next one; adding n keeps the
  // index from going negative. With 4 checkpoints, next 2 gives 1 and next 0 gives 3.
  const int32_t own = (n + entry->nextCheckpoint % n - 1) % n;
  if (testGates(entry, pos, own, true)) {
    entry->locState = 1;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (i == own || !testGates(entry, pos, i, false)) continue;
    entry->locState = 2;
    return;
  }
  // The other location fields keep their last hit, so readers must check locState first, as
  // raceDebugDraw does.
  entry->locState = 0;
}

void raceRegisterDebugSwitch() { gmdAddKeySequence("stat", raceToggleDebugDraw); }

void raceToggleDebugDraw(const char*) { g_debugDraw = !g_debugDraw; }

void raceDebugDraw(gmCAMERA* camera) {
  if (!camera || !g_map.valid) return;
  const raceCAR_INFO* entry = raceFindEntry(gmGetPlayerInst(camera->index));
  if (entry) {
    // Written every frame: the numbers without the formatter where they can.
    char text[96];
    const float along = entry->distAlong, all = raceDistance(entry->lap, entry->distInLap);
    constexpr char kAlong[] = "DISTTOCP=", kAll[] = ", DISTALL:=";
    char* p = std::copy(kAlong, kAlong + sizeof kAlong - 1, text);
    p = _raceWriteFixed(p, along);
    if (p) p = _raceWriteFixed(std::copy(kAll, kAll + sizeof kAll - 1, p), all);
    // Adds the zero that _raceWriteFixed leaves out. If either number was refused, the fallback
    // rewrites the whole text from its start.
    if (p) *p = 0;
    else std::snprintf(text, sizeof text, "DISTTOCP=%f, DISTALL:=%f", double(along), double(all));
    gmUI().messageLine(RACE_MSG_LINE_DIST, text);
  }
  // Only the gate drawing hangs on the switch; the distance line above is sent either way.
  if (!g_debugDraw) return;
  r3dCamera* view = &camera->camera;
  for (int32_t i = 0; i < g_map.count; ++i) {
    const raceCHECKPOINT& c = g_map.checkpoints[i];
    for (int32_t j = 0; j < c.nGates; ++j) {
      const bool located = entry && entry->locState != 0 && entry->locCheckpoint == i && entry->locGate == j;
      drawGate(view, c.gates[j], located ? kGreen : kWhite);
    }
    for (int32_t s = 0; s < 3; ++s) {
      const BSPHERE sphere{c.position, kSphereRadii[s]};
      rendDrawSphere(view, &sphere, kSphereColors[s], nullptr);
    }
  }
  const raceGATE* gate =
      entry && entry->locState != 0 ? raceGetGate(entry->locCheckpoint, entry->locGate) : nullptr;
  // Links the car to its point on the gate's centre line, which shows the fraction raceLocate
  // found.
  if (gate)
    drawLine(view, _raceCarPos(entry->car),
             plus(gate->start, times(gate->direction, gate->length * entry->locFraction)), kMagenta);
}
