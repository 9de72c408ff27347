// The race on the beach end to end, on the game's own frames: the program
// in-process and headless on the OpenGL device (Mesa's llvmpipe), -dev -map
// of the beach with a fixed step, the HUD's overlays off. The map's entry script counts down and
// starts the race; from the start a scripted keyboard holds the race
// layout's throttle and the player's car drives straight ahead from its
// marker over the start line toward the wall beyond; after a second it
// brakes, backs to the start line and stands there. Three frames the game
// reads back are probed where the viewport camera projects points of the
// scene: during the countdown (the car on its marker, the sky, the wall, the
// sun's disc), a second into the drive (the car, the sand under the light
// map, how far and how fast the car went) and standing at the first
// checkpoint, the start line (the arrow above the next checkpoint). The
// expected colours are the demo data's; each probe must also fail on a stale
// frame, black with a grey band, as the game showed before it drew the sky
// and the car.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cars/car.h"
#include "engine/rend/rend.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "platform/input8/input8.h"
#include "race/race.h"
#include "race/world/world.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

// ---- the scenario -----------------------------------------------------------

constexpr int32_t kStepMs = 20;
constexpr float kStep = kStepMs / 1000.0f;
constexpr int32_t kSettle = 25;    // frames on the marker before the first look: the chase camera in place
constexpr int32_t kDrive = 50;     // frames of throttle before the second look: a second
constexpr int32_t kGiveUp = 1500;  // frames, should the race never start or the car never reach the line
// The car is at the first checkpoint once its middle is this near the
// start line's marker (metres on the ground).
constexpr float kAtLine = 0.5f;
// Past the line after the drive, the car backs to it at a creep and brakes
// once within half that distance of the marker; it stands once slower than
// kAtRest.
constexpr float kCreep = 1.0f;    // m/s
constexpr float kAtRest = 0.05f;  // m/s
// The arrow's blink is read from its wave (acpGetAlpha: 50..250); the third
// look waits for the bright part of it.
constexpr int32_t kBright = 200;

// ---- colours ----------------------------------------------------------------

// The frame's 8-bit rounding and the device's expansion of narrow texture
// channels differ from the data's values by a step or two.
constexpr int kTolerance = 3;
constexpr int32_t kSkyRows = 8;  // top rows above everything but the sun's disc and glare

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue

std::string hex(uint32_t c) {
  std::ostringstream s;
  s << "0x" << std::hex << (c & 0xFFFFFFu);
  return s.str();
}

// Every channel of a pixel within [lo, hi] of its own.
struct Range {
  int lo[3], hi[3];
};
bool inside(uint32_t c, const Range& r) {
  for (int i = 0; i < 3; ++i)
    if (channel(c, i) < r.lo[i] || channel(c, i) > r.hi[i]) return false;
  return true;
}
Range around(uint32_t c, int tolerance) {
  Range r{};
  for (int i = 0; i < 3; ++i) r.lo[i] = channel(c, i) - tolerance, r.hi[i] = channel(c, i) + tolerance;
  return r;
}
std::string text(const Range& r) {
  std::ostringstream s;
  for (int i = 0; i < 3; ++i) s << (i ? ", " : "(") << r.lo[i] << ".." << r.hi[i];
  return s.str() + ")";
}

// The sand under the ground's light map at a point of the ground: the light
// map scales it by the level of the block the point lies in, and within a
// quarter of a block of a block's edge the texture filter mixes in the
// neighbour's level, so the answer spans the levels of the blocks that near.
Range sandAt(float x, float z) {
  constexpr float kEdge = 0.25f;
  const float u = (x + DEMO_GROUND_HALF) / (2 * DEMO_GROUND_HALF) * DEMO_LIGHTMAP_BLOCKS;
  const float v = (DEMO_GROUND_HALF - z) / (2 * DEMO_GROUND_HALF) * DEMO_LIGHTMAP_BLOCKS;
  int lo = 255, hi = 0;
  for (float du : {-kEdge, kEdge})
    for (float dv : {-kEdge, kEdge}) {
      const int bu = std::clamp(static_cast<int>(u + du), 0, DEMO_LIGHTMAP_BLOCKS - 1);
      const int bv = std::clamp(static_cast<int>(v + dv), 0, DEMO_LIGHTMAP_BLOCKS - 1);
      lo = std::min(lo, demoLightMapLevel(bu, bv));
      hi = std::max(hi, demoLightMapLevel(bu, bv));
    }
  Range r{};
  for (int i = 0; i < 3; ++i) {
    const int sand = channel(DEMO_COLOUR_GROUND, i);
    r.lo[i] = sand * lo / 255 - kTolerance;
    r.hi[i] = sand * hi / 255 + kTolerance;
  }
  return r;
}

// ---- what the frame hook saw --------------------------------------------------

// The viewport camera and the player's car's placement at one frame hook.
struct State {
  r3dCamera camera{};
  r3dM car{};
  float speed = 0;    // the car's, m/s
  int32_t alpha = 0;  // the next checkpoint's blink
};

// A frame the game read back, with the state it was drawn in.
struct Look {
  bool taken = false;
  gmFRAME frame;
  r3dCamera camera{};
  r3dM car{};
  float speed = 0;
};

enum { kCountdown, kDriving, kAtCheckpoint, kLooks };

// After the second look: braking to a stop, backing to the line, braking
// there and standing.
enum class After { kDriving, kStopping, kBacking, kStanding };

struct Seen {
  int32_t frames = 0;
  int32_t ready = -1;  // the frame the player's car was first ready
  int32_t start = -1;  // the frame the race started
  bool closed = false;
  std::vector<int32_t> throttle, brake, back;  // the race layout's scan codes
  After after = After::kDriving;
  float pullLeast = 0, pullMost = 0;  // the engine's below the top speed, m/s^2
  r3dV marker{};                      // the car on its marker
  r3dV line{};                        // the first checkpoint's marker
  int32_t next = -1;                  // the player's next checkpoint at the third look
  State history[3];                   // this hook's state first
  int32_t states = 0;
  Look looks[kLooks];
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

r3dV positionOf(const r3dM& m) { return r3dV{m.m[12], m.m[13], m.m[14]}; }

// The hook runs in the frame's timers, after the cars moved and before the
// cameras are placed; the frame on screen was presented at the start of the
// last frame's drawing, so it was drawn the frame before that: with the
// camera the last hook saw and the car the hook before it saw.
void look(Look* out) {
  if (g_seen.states < 3 || !gmdReadFrame(&out->frame)) return;
  out->taken = true;
  out->camera = g_seen.history[1].camera;
  out->car = g_seen.history[2].car;
  out->speed = g_seen.history[2].speed;
}

void press(inp8Script& keyboard, const std::vector<int32_t>& scans, bool down) {
  for (int32_t scan : scans) down ? keyboard.KeyDown(scan) : keyboard.KeyUp(scan);
}

// The engine's acceleration on flat ground (it makes up for the drag) with
// the throttle full: its curve read at the forward speed in km/h over the
// resonator's factor, times the resonator's curve value; the least and the
// most of it from rest to the top speed.
void enginePull(const carCAR_DATA* car, float* least, float* most) {
  *least = *most = 0;
  const carENGINE_PARAMS* e = carGetEngineParams(car->type);
  const int32_t level = car->upgrades[car->type].resonator;
  if (!e || !e->engineCurve || level < 0 || level >= CAR_UPGRADE_LEVELS) return;
  constexpr int32_t kSamples = 64;
  *least = 1e9f;
  for (int32_t i = 0; i <= kSamples; ++i) {
    int32_t status = 0;
    const float kmh = e->speedBaseMax * static_cast<float>(i) / kSamples;
    const float pull = r3dSplEval(e->engineCurve, kmh, &status) * e->resonatorCurveValues[level];
    *least = std::min(*least, pull);
    *most = std::max(*most, pull);
  }
}

void frame(inp8Script& keyboard) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  scnINSTANCE* object = gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  gmCAMERA* camera = gmCameraGet(0);
  if (!car || !car->ready || !camera) return;
  const raceCAR_INFO* entry = raceFindEntry(object);
  std::copy_backward(s.history, s.history + 2, s.history + 3);
  const float speed = std::hypot(car->body.velocity.x, car->body.velocity.z);
  s.history[0] = {camera->camera, object->placement, speed,
                  entry ? acpGetAlpha(entry->nextCheckpoint, entry->nextCheckpoint) : 0};
  s.states = std::min(s.states + 1, 3);
  if (s.ready < 0) {
    s.ready = s.frames;
    // The probes look at the scene, which the cockpit and map partly cover.
    drovak::testing::hideRaceOverlays();
    s.marker = positionOf(object->placement);
    enginePull(car, &s.pullLeast, &s.pullMost);
    raceGetCheckpoint(0, &s.line, nullptr);
  }
  if (s.start < 0 && car->setup && car->setup->raceState == RACE_RACING) {
    s.start = s.frames;
    s.throttle = gmcLayoutKeyScans(GM_LAYOUT_RACE1, GM_ACTION_FORW);
    s.brake = gmcLayoutKeyScans(GM_LAYOUT_RACE1, GM_ACTION_BRAKE);
    s.back = gmcLayoutKeyScans(GM_LAYOUT_RACE1, GM_ACTION_BACK);
    press(keyboard, s.throttle, true);
  }
  if (s.start < 0) {
    if (s.frames == s.ready + kSettle) look(&s.looks[kCountdown]);
    return;
  }
  const r3dV at = positionOf(object->placement);
  const float fromLine = std::hypot(at.x - s.line.x, at.z - s.line.z);
  switch (s.after) {
    case After::kDriving:
      if (s.frames < s.start + kDrive) break;
      look(&s.looks[kDriving]);
      press(keyboard, s.throttle, false);
      press(keyboard, s.brake, true);
      s.after = After::kStopping;
      break;
    case After::kStopping:
      if (speed >= kAtRest) break;
      press(keyboard, s.brake, false);
      s.after = After::kBacking;
      break;
    case After::kBacking:
      // The reverse key drives backwards once the car stands.
      press(keyboard, s.back, speed < kCreep);
      if (fromLine > kAtLine / 2) break;
      press(keyboard, s.back, false);
      press(keyboard, s.brake, true);
      s.after = After::kStanding;
      break;
    case After::kStanding: {
      // The frame on screen shows the car two hooks back with the camera one
      // hook back: the car stands at the line through all three, and the
      // blink is bright in the two the frame was drawn in.
      bool standing = fromLine <= kAtLine;
      for (const State& h : s.history)
        standing =
            standing && h.speed < kAtRest && std::hypot(h.car.m[12] - s.line.x, h.car.m[14] - s.line.z) <= kAtLine;
      const bool bright = s.history[1].alpha >= kBright && s.history[2].alpha >= kBright;
      if (!standing || !bright) break;
      s.next = entry ? entry->nextCheckpoint : -1;
      look(&s.looks[kAtCheckpoint]);
      end();
      break;
    }
  }
}

// ---- probes ----------------------------------------------------------------------

// One check of a look: an empty answer, or what is wrong.
struct Probe {
  const char* what;
  std::function<std::string(const Look&)> check;
};

// The pixel where a world point projects through the look's camera.
bool pixelAt(const Look& l, const r3dV& world, uint32_t* colour, int32_t* x = nullptr, int32_t* y = nullptr) {
  r2dV screen{};
  if (!rendProjectPoint(&l.camera, &world, nullptr, &screen)) return false;
  const auto px = static_cast<int32_t>(screen.x), py = static_cast<int32_t>(screen.y);
  if (px < 0 || py < 0 || px >= l.frame.width || py >= l.frame.height) return false;
  *colour = l.frame.at(px, py);
  if (x) *x = px;
  if (y) *y = py;
  return true;
}

std::string expectAt(const Look& l, const r3dV& world, const Range& want) {
  uint32_t c = 0;
  int32_t x = 0, y = 0;
  if (!pixelAt(l, world, &c, &x, &y)) return "not in the frame";
  if (inside(c, want)) return "";
  return hex(c) + " at " + std::to_string(x) + "," + std::to_string(y) + ", not in " + text(want);
}

// The car: its body's middle (a box 0.18 x 0.06 x 0.34 m from 5 cm up) in
// the middle of the frame, in its skin's red, which leads green and blue by
// far; lit and shone on by the environment map its brightness changes, not
// which channel leads.
Probe carProbe() {
  return {"the car's body in the middle of the frame", [](const Look& l) -> std::string {
            const r3dV body = {0.0f, 0.08f, 0.0f};
            r3dV world{};
            r3dMTransformPoint(&body, &world, &l.car);
            uint32_t c = 0;
            int32_t x = 0, y = 0;
            if (!pixelAt(l, world, &c, &x, &y)) return "not in the frame";
            const int w = l.frame.width, h = l.frame.height;
            if (std::abs(2 * x - w) > w / 3 || y < h / 3 || y > 2 * h / 3)
              return "at " + std::to_string(x) + "," + std::to_string(y) + ", off the frame's middle";
            const uint32_t skin = DEMO_CAR_SKIN_COLOURS[0];
            const int lead = (channel(skin, 0) - std::max(channel(skin, 1), channel(skin, 2))) / 3;
            if (channel(c, 0) > channel(c, 1) + lead && channel(c, 0) > channel(c, 2) + lead) return "";
            return hex(c) + " at " + std::to_string(x) + "," + std::to_string(y) + ", not the skin's red";
          }};
}

// The sky: the clear colour of the demo configuration in most of each top
// row; the sun's disc and glare cover a part of them.
Probe skyProbe() {
  return {"the sky in the top rows", [](const Look& l) -> std::string {
            const Range sky = around(DEMO_COLOUR_SKY, kTolerance);
            for (int32_t y = 0; y < kSkyRows && y < l.frame.height; ++y) {
              int32_t n = 0;
              for (int32_t x = 0; x < l.frame.width; ++x) n += inside(l.frame.at(x, y), sky);
              if (2 * n <= l.frame.width)
                return "row " + std::to_string(y) + " shows the sky in " + std::to_string(n) + " pixels";
            }
            return l.frame.height > 0 ? "" : "an empty frame";
          }};
}

// The wall's face ahead, beside the ramp and the box, its rock unlit.
Probe wallProbe() {
  return {"the wall ahead", [](const Look& l) {
            return expectAt(l, r3dV{2.0f, DEMO_WALL_HEIGHT / 2, -DEMO_WALL_Z + 0.05f},
                            around(DEMO_COLOUR_WALL, kTolerance));
          }};
}

// A value of the demo data's lens flare tuning; -1 when it has none.
float flareTuning(const char* key) {
  for (const demoTUNING_KEY& k : DEMO_LENS_FLARE)
    if (std::string(k.key) == key) return static_cast<float>(k.value);
  return -1;
}

// The sun's disc where the camera projects the sun's marker: its opaque
// middle, which the glare only brightens. The chase camera looks down at the
// car, which puts the sun near the frame's top edge: a projection just above
// it is probed on the top row, within a quarter of the disc's size (in
// hundredths of the frame's width).
Probe sunProbe() {
  return {"the sun's disc", [](const Look& l) -> std::string {
            const r3dV sun = {DEMO_SUN_X, DEMO_SUN_Y, DEMO_SUN_Z};
            r2dV screen{};
            r3dV view{};
            if (!rendProjectPoint(&l.camera, &sun, &view, &screen)) {
              // Outside the window: where the camera puts it all the same.
              r2dV plane{};
              r3dCameraToView(&l.camera, &sun, &view);
              if (!(view.z > l.camera.nearDist)) return "behind the camera";
              r3dCameraProject(&l.camera, &view, &plane);
              rendViewToScreen(&l.camera, &plane, &screen);
            }
            const float size = flareTuning("SizeSun") / 100.0f * static_cast<float>(l.frame.width);
            const auto x = static_cast<int32_t>(screen.x);
            const auto y = static_cast<int32_t>(std::max(screen.y, 0.0f));
            if (screen.y < -size / 4 || x < 0 || x >= l.frame.width || y >= l.frame.height)
              return "projects off the frame at " + std::to_string(int(screen.x)) + "," +
                     std::to_string(int(screen.y));
            Range disc = around(DEMO_COLOUR_SUN, kTolerance);
            for (int i = 0; i < 3; ++i) disc.hi[i] = 255;
            const uint32_t c = l.frame.at(x, y);
            if (inside(c, disc)) return std::string();
            return hex(c) + " at " + std::to_string(x) + "," + std::to_string(y) + ", not in " + text(disc);
          }};
}

// The sand under the light map where a ground point projects.
Probe groundProbe(const char* what, float x, float z) {
  return {what, [x, z](const Look& l) { return expectAt(l, r3dV{x, 0.0f, z}, sandAt(x, z)); }};
}

// The arrow above the next checkpoint (not the start line's: orange), added
// to the wall behind it; far beyond its fade-in distance, its blink bright
// (kBright..250 of 255). Probed at its head's middle, which every frame of the
// bobbing arrow covers; the texture filter mixes the head's texels with the
// clear ones around it by at most a quarter.
Probe arrowProbe(int32_t next) {
  return {"the next checkpoint's arrow", [next](const Look& l) -> std::string {
            float x = 0, z = 0;
            if (!demoRacePostAt(DEMO_MAP_BEACH, next + 1, &x, &z))
              return "no post for checkpoint " + std::to_string(next);
            const float size = DEMO_ACP_SIZE / 100.0f;
            // The arrow's middle stands above the post's; the head's middle a
            // little lower (v 0.65 of the picture).
            const float y = DEMO_RACE_POST_HEIGHT / 2 + DEMO_ACP_SHIFT / 100.0f - 0.3f * size;
            constexpr float kCover = 0.75f;
            Range r{};
            for (int i = 0; i < 3; ++i) {
              const int wall = channel(DEMO_COLOUR_WALL, i), arrow = channel(DEMO_COLOUR_ARROW, i);
              r.lo[i] = std::min(255, wall + int(float(arrow) * kBright / 255.0f * kCover)) - kTolerance;
              r.hi[i] = std::min(255, wall + arrow * 250 / 255 + kTolerance);
            }
            return expectAt(l, r3dV{x, y, z}, r);
          }};
}

// The frame the game showed before it drew the sky and the car: black, with
// a grey band where the level lay.
gmFRAME staleFrame(const gmFRAME& like) {
  gmFRAME f;
  f.width = like.width;
  f.height = like.height;
  f.pixels.assign(size_t(f.width) * size_t(f.height), 0);
  for (int32_t y = f.height / 3; y < 2 * f.height / 3; ++y)
    for (int32_t x = 0; x < f.width; ++x) f.pixels[size_t(y) * size_t(f.width) + size_t(x)] = 0x808080;
  return f;
}

// Each probe holds on the look and fails on the stale frame.
void probe(const char* name, const Look& l, const std::vector<Probe>& probes) {
  SCOPED_TRACE(name);
  Look stale = l;
  stale.frame = staleFrame(l.frame);
  for (const Probe& p : probes) {
    EXPECT_EQ(p.check(l), "") << p.what;
    EXPECT_NE(p.check(stale), "") << p.what << " holds on the stale frame";
  }
}

}  // namespace

TEST(RaceFrameGame, TheCountdownTheDriveAndTheFirstCheckpointOnTheBeach) {
  const demoRACE_MAP& beach = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(beach.track);
  gmSetGameMode(GM_MODE_DIRECT);  // the map's own markers make the racers
  g_seen = Seen{};
  const drovak::testing::GameRun run =
      drovak::testing::runGame({"e2eframe", beach.db, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.ready, 0) << "the player's car was never ready\n" << run.log;
  ASSERT_GE(s.start, 0) << "the race never started";
  ASSERT_FALSE(s.throttle.empty()) << "the race layout holds the throttle on no key";
  ASSERT_FALSE(s.brake.empty()) << "the race layout brakes on no key";
  ASSERT_FALSE(s.back.empty()) << "the race layout reverses on no key";
  for (const Look& l : s.looks) ASSERT_TRUE(l.taken) << "a frame was not read back";
  // The countdown: the car on its marker at the start, the chase camera
  // behind it looking along its heading (-z) at the wall and the sun.
  const Look& countdown = s.looks[kCountdown];
  EXPECT_NEAR(s.marker.x, beach.startX, 0.05f);
  EXPECT_NEAR(s.marker.z, beach.startZ, 0.05f);
  EXPECT_NEAR(positionOf(countdown.car).z, s.marker.z, 0.01f);
  EXPECT_GT(countdown.camera.matrix.m[14], s.marker.z);
  EXPECT_LT(countdown.camera.matrix.m[10], 0.0f);
  probe("countdown", countdown, {carProbe(), skyProbe(), wallProbe(), sunProbe()});

  // A second of throttle from rest on flat sand, straight ahead along the
  // start's heading. The engine's pull is the car's acceleration there, and
  // below the top speed it lies between the least and the most of its curve:
  // the demo car's falls from 6 m/s^2 at rest to 2 at the top speed. The
  // look's car is two hooks back, kDrive - 2 steps of throttle (t = 0.96 s),
  // so it went between 2 t^2 / 2 and 6 t^2 / 2 (0.92 .. 2.76 m) and drives at
  // between 2 t and 6 t (1.9 .. 5.8 m/s); along the curve itself, about 2.4 m
  // and 4.6 m/s.
  const Look& driving = s.looks[kDriving];
  const r3dV at = positionOf(driving.car);
  const float ahead = s.marker.z - at.z, aside = std::fabs(at.x - s.marker.x);
  const float t = (kDrive - 2) * kStep;
  ASSERT_GT(s.pullLeast, 0.0f) << "the player's car has no engine curve";
  EXPECT_GT(ahead, s.pullLeast * t * t / 2);
  EXPECT_LT(ahead, s.pullMost * t * t / 2);
  EXPECT_GT(driving.speed, s.pullLeast * t);
  EXPECT_LT(driving.speed, s.pullMost * t);
  EXPECT_LT(aside, 0.1f * ahead + 0.02f);
  // The sand, clear of the cars and their shadows, with the car some 2.2 m
  // down the road: ahead on the left beyond the lane of the opponent that
  // drives there, the road ahead just past a block's edge, and the next block.
  probe("driving", driving,
        {carProbe(), groundProbe("the sand left of the road", beach.startX - 1.5f, beach.startZ - 4.0f),
         groundProbe("the sand ahead near a block's edge", beach.startX, beach.startZ - 4.5f),
         groundProbe("the sand in the next block", beach.startX + 0.5f, beach.startZ - 7.0f)});

  // Standing at the start line after backing to it: the referee counted it
  // when the race started (the grid is within its passing radius), so the
  // arrow stands above the next checkpoint, down the road beyond the box.
  EXPECT_EQ(s.next, 1);
  probe("at the first checkpoint", s.looks[kAtCheckpoint], {carProbe(), arrowProbe(s.next)});
}
