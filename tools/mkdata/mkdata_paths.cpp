// The demo's recorded paths: for the first track of each race map, the
// opponents' paths (AI1 with its second variant, AI2 .. AI5), the player's and two
// demo cars', written with the cars' path writer along a smooth line through
// the map's loop of checkpoints and gates: on the ground, facing along the
// line, with the momenta of the motion, the steering of its bends and the
// controls a driver would hold.
// Depends on the race maps' loops (mkdata_race.cpp) and the cars' path files.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "cars/car_path.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

using namespace r3dval;

// ---- types -----------------------------------------------------------------

namespace {

// One car's line: its side offset from the loop's middle at its marker (in
// the markers' sense, metres), a swing of that offset over the lap (0 at the
// start and the end), its speed and the name pattern of its file.
struct LineSpec {
  const char* pattern;  // with the track and, for numbered racers, the number
  int32_t number;
  float offset;
  float swing;
  float speed;
};

// ---- state -----------------------------------------------------------------

constexpr float kPi = 3.14159265f;
constexpr float kBendRadius = 2.0f;  // m: the bends of the loop
// The cars keep their markers' distance for this long from the start and
// before its end, and close up to kTaper of it between, inside the gates.
constexpr float kStartRun = 4.0f;
constexpr float kTaper = 0.6f;
constexpr float kArcStep = 0.005f;      // radians between the points of a bend: an offset line stays smooth
constexpr float kWheelBase = 0.24f;     // of the demo car, m
constexpr float kYawInertia = 0.0144f;  // of the demo car about y, mass 1
constexpr float kMaxSteer = 25.0f;      // degrees
constexpr float kSteerControl = 2.0f;   // degrees of steering held as Left or Right
constexpr int32_t kMaxPoints = 100000;  // of a measured line

const LineSpec kLines[] = {
    {DEMO_AI_PATH_PATTERN ".dat", 1, -1.0f, 0.0f, DEMO_PATH_SPEED},
    {DEMO_AI_PATH_PATTERN "_2.dat", 1, -1.0f, 0.8f, DEMO_PATH_SPEED},
    {DEMO_AI_PATH_PATTERN ".dat", 2, 1.0f, 0.0f, DEMO_PATH_SPEED - 0.2f},
    {DEMO_AI_PLAYER_PATH_PATTERN ".dat", 0, 0.0f, 0.0f, DEMO_PATH_SPEED},
    {DEMO_AI_DEMO_PATH_PATTERN ".dat", 1, -0.5f, 0.3f, DEMO_PATH_SPEED + 0.1f},
    {DEMO_AI_DEMO_PATH_PATTERN ".dat", 2, 0.5f, -0.3f, DEMO_PATH_SPEED - 0.1f},
    // AI3 .. AI5, the other opponents of a race: lines of their own, paces between.
    {DEMO_AI_PATH_PATTERN ".dat", 3, -0.5f, -0.3f, DEMO_PATH_SPEED - 0.1f},
    {DEMO_AI_PATH_PATTERN ".dat", 4, 0.5f, 0.3f, DEMO_PATH_SPEED - 0.3f},
    {DEMO_AI_PATH_PATTERN ".dat", 5, 1.4f, -0.4f, DEMO_PATH_SPEED - 0.4f},
};
static_assert(std::size(kLines) == DEMO_PATH_FILES, "the files of a map");

// ---- internal functions ----------------------------------------------------

r3dV flat(float x, float z) { return V(x, 0.0f, z); }

// The closed loop of a map from its start marker: the marker, then the
// checkpoints and gates in driving order.
std::vector<r3dV> loopPoints(const demoRACE_MAP& m) {
  std::vector<r3dV> p{flat(m.startX, m.startZ)};
  for (const demoRACE_POINT& q : m.loop) p.push_back(flat(q.x, q.z));
  return p;
}

// The middle of the road: the loop's polygon from the start marker round to
// it, each corner rounded by an arc of kBendRadius (less where the sides
// around it are short), as a polyline.
std::vector<r3dV> middleLine(const std::vector<r3dV>& points) {
  // Markers on a straight are no corners: the bends around them may use the
  // whole straight (the start marker stays, where the line begins).
  std::vector<r3dV> loop{points[0]};
  const size_t count = points.size();
  for (size_t i = 1; i < count; i++) {
    r3dV a = sub(points[i], points[i - 1]), b = sub(points[(i + 1) % count], points[i]);
    if (r3dVNormalize(&a) && r3dVNormalize(&b) && dot(a, b) > 1.0f - 1e-6f) continue;
    loop.push_back(points[i]);
  }
  const int32_t n = int32_t(loop.size());
  std::vector<r3dV> out{loop[0]};
  for (int32_t j = 1; j <= n; j++) {
    const int32_t i = j % n;
    const r3dV prev = loop[size_t(i == 0 ? n - 1 : i - 1)], here = loop[size_t(i)],
               next = loop[size_t((i + 1) % n)];
    r3dV in = sub(here, prev), outDir = sub(next, here);
    const float lenIn = len(in), lenOut = len(outDir);
    if (!r3dVNormalize(&in) || !r3dVNormalize(&outDir)) continue;
    const float c = dot(in, outDir);
    const float theta = std::acos(c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c));
    if (i == 0 || theta < 1e-3f) {
      out.push_back(here);
      continue;
    }
    const float half = std::tan(0.5f * theta);
    float cut = kBendRadius * half;
    cut = std::fmin(cut, 0.5f * std::fmin(lenIn, lenOut));
    const float radius = cut / half;
    const r3dV a = sub(here, mul(in, cut)), b = add(here, mul(outDir, cut));
    r3dV inward = sub(outDir, in);
    r3dVNormalize(&inward);
    const r3dV centre = add(here, mul(inward, radius / std::cos(0.5f * theta)));
    const float a0 = std::atan2(a.x - centre.x, a.z - centre.z), a1 = std::atan2(b.x - centre.x, b.z - centre.z);
    float sweep = a1 - a0;
    while (sweep > kPi) sweep -= 2 * kPi;
    while (sweep < -kPi) sweep += 2 * kPi;
    const int32_t steps = int32_t(std::ceil(std::fabs(sweep) / kArcStep)) + 1;
    for (int32_t k = 0; k <= steps && int32_t(out.size()) < kMaxPoints; k++) {
      const float angle = a0 + sweep * float(k) / float(steps);
      out.push_back(add(centre, V(radius * std::sin(angle), 0.0f, radius * std::cos(angle))));
    }
  }
  return out;
}

// The point at arc length s of a polyline with its running lengths, and the
// direction there.
void at(const std::vector<r3dV>& line, const std::vector<float>& runs, float s, r3dV* point, r3dV* dir) {
  size_t i = 1;
  while (i + 1 < line.size() && runs[i] < s) i++;
  const float seg = runs[i] - runs[i - 1];
  const float f = seg > 0.0f ? (s - runs[i - 1]) / seg : 0.0f;
  r3dV d = sub(line[i], line[i - 1]);
  *point = add(line[i - 1], mul(d, f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f)));
  *dir = r3dVNormalize(&d) ? d : V(0, 0, 1);
}

// The side of a heading, as the markers beside the player's lie.
r3dV sideOf(const r3dV& dir) { return V(dir.z, 0.0f, -dir.x); }

float headingOf(const r3dV& d) { return std::atan2(d.x, d.z); }

float wrapAngle(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// The samples of one car's lap: one every CAR_PATH_SAMPLE_STEP at its speed,
// from its marker round to just before it again (the next lap starts at
// sample 0: cycle index 0).
bool buildLine(const std::vector<r3dV>& middle, const LineSpec& spec, carPATH* path) {
  std::vector<float> runs(middle.size(), 0.0f);
  for (size_t i = 1; i < middle.size(); i++) runs[i] = runs[i - 1] + len(sub(middle[i], middle[i - 1]));
  const float length = runs.back();
  const float step = spec.speed * CAR_PATH_SAMPLE_STEP;
  const int32_t n = int32_t(length / step);
  if (n < 3 || n > CAR_PATH_CAPACITY || !carPathAlloc(path, n, 0)) return false;
  std::vector<r3dV> points(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; i++) {
    const float s = float(i) * step;
    r3dV p, d;
    at(middle, runs, s, &p, &d);
    const float ends = std::fmin(s, length - s) / kStartRun;
    const float taper = kTaper + (1.0f - kTaper) * std::fmax(0.0f, 1.0f - ends);
    const float offset = spec.offset * taper + spec.swing * std::sin(kPi * s / length);
    points[size_t(i)] = add(p, mul(sideOf(d), offset));
  }
  const float dt = CAR_PATH_SAMPLE_STEP;
  for (int32_t i = 0; i < n; i++) {
    // Neighbours round the lap: the line is closed.
    const r3dV prev = points[size_t((i + n - 1) % n)], here = points[size_t(i)],
               next = points[size_t((i + 1) % n)];
    r3dV fwd = sub(next, prev);
    if (!r3dVNormalize(&fwd)) fwd = V(0, 0, 1);
    r3dV back = sub(here, prev), ahead = sub(next, here);
    const float turn = wrapAngle(headingOf(ahead) - headingOf(back));  // radians over one step
    const float curvature = turn / (0.5f * (len(back) + len(ahead)) + 1e-6f);
    float steer = -std::atan(kWheelBase * curvature) * R3D_RAD2DEG;  // a left bend steers positive
    steer = steer > kMaxSteer ? kMaxSteer : (steer < -kMaxSteer ? -kMaxSteer : steer);
    r3dM m = identity();
    setRow(m, 0, cross(V(0, 1, 0), fwd));
    setRow(m, 1, V(0, 1, 0));
    setRow(m, 2, fwd);
    r3dQ q;
    r3dMToQuat(&m, &q);
    carPATH_REC& r = path->samples[i];
    r.time = float(i) * dt;
    float* v = r.state.v;
    v[carSV_POS] = here.x;
    v[carSV_POS + 1] = DEMO_PATH_HEIGHT;
    v[carSV_POS + 2] = here.z;
    v[carSV_QUAT] = q.w;
    v[carSV_QUAT + 1] = q.x;
    v[carSV_QUAT + 2] = q.y;
    v[carSV_QUAT + 3] = q.z;
    // The momentum of the motion (mass 1): faster on the outside of a bend.
    const r3dV velocity = mul(sub(next, prev), 0.5f / dt);
    v[carSV_MOMENTUM] = velocity.x;
    v[carSV_MOMENTUM + 2] = velocity.z;
    v[carSV_ANGMOMENTUM + 1] = kYawInertia * turn / dt;
    for (int32_t w = 0; w < DEMO_PATH_WHEELS; w++) v[carSV_SPRINGS + w] = DEMO_PATH_SPRING;
    v[carSV_STEER] = steer;
    uint32_t control = carCF_FORW;
    if (steer > kSteerControl) control |= carCF_LEFT;
    if (steer < -kSteerControl) control |= carCF_RIGHT;
    r.control = control;
  }
  path->count = n;
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

std::vector<std::string> demoPathFiles(int32_t map) {
  std::vector<std::string> files;
  const int32_t track = demoRaceMap(map).track + 1;
  for (const LineSpec& s : kLines) {
    char name[64];
    if (s.number) std::snprintf(name, sizeof name, s.pattern, int(track), int(s.number));
    else std::snprintf(name, sizeof name, s.pattern, int(track));
    files.push_back(name);
  }
  return files;
}

bool mkdataWritePaths(const char* folder) {
  using namespace mkdata;
  const std::string dir = join(folder, DEMO_CAR_PROFILES_DIR);
  if (!makeFolder(dir)) return false;
  for (int32_t map = 0; map < DEMO_RACE_MAPS; map++) {
    const std::vector<r3dV> middle = middleLine(loopPoints(demoRaceMap(map)));
    const std::vector<std::string> files = demoPathFiles(map);
    for (size_t k = 0; k < files.size(); k++) {
      carPATH path{};
      const carPATH_FILE file{0, 0, 0, 0, 0, int32_t(k) % DEMO_CAR_SKINS};
      const std::string name = join(dir, files[k].c_str());
      const bool ok = buildLine(middle, kLines[k], &path) && carPathWriteFile(name.c_str(), &path, &file);
      carPathFree(&path);
      if (!ok) return fail("cannot write " + name);
    }
  }
  return true;
}
