// The water's dressing on the game's own frames: the program in-process and
// headless on the OpenGL device (Mesa's llvmpipe), -dev -map of the demo
// beach map with the sea, a fixed step, the HUD's overlays off, the default
// video settings (quality 2: the sea animates, waves on). The camera leaves
// the car for a holder of the test's own, which puts it where each look
// needs it.
// - The sea moves: looking down on the sea during the countdown (no car
//   moves), two frames 0.8 s apart differ at the sea's points and nowhere
//   on the ground around it.
// - The sea's fine level: with the camera 2.5 m above the west piece, that
//   piece switches to its finer level, whose inner faces lie farther from the
//   shore than the foam reaches and carry the sea's picture alone; one second
//   on, such a face shows the sea's blue (it was drawn white: added onto
//   the frame by the blending the shader drawn before it left).
// - Waves: looking down on the sea from 12 m off, once a wave born at the
//   wave spot has ridden the sea's circular wave (2 m/s toward its centre in
//   the demo's tuning) past the centre into the piece east of it, it stands
//   where that ride has carried it since its birth, and the middle of its
//   quad shows the wave's picture over the sea beside it by the picture's
//   mask (alpha 128) and the wave's fade.
// - Haze: looking up at the open sky from just outside the mist's prism and
//   then from just inside it (behind the marker, then 1 m in front of it),
//   the sky's pixel turns toward white by the haze's alpha round(fade x 255),
//   the fade worked out from the demo's mist tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"
#include "platform/input8/input8.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/demodata_waterfx.h"

namespace {

using namespace r3dval;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 900;
constexpr int32_t kApart = 40;     // frames between the two looks at the moving sea
constexpr int32_t kSwitched = 50;  // frames for the sea's west piece to switch its level
constexpr uint32_t kCameraClass = 'WPRC';
constexpr int32_t kHold = 3;  // frames the camera stands before a look

// ---- the camera's holder --------------------------------------------------

r3dV g_eye{0, 2, 0}, g_target{0, 0, 1};

int32_t placeCamera(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  return drovak::testing::lookAtCameraAnswer(message, param, g_eye, g_target);
}

// ---- looks --------------------------------------------------------------------

struct Pixel {
  bool taken = false;
  uint32_t colour = 0;
  int32_t x = -1, y = -1;
};

Pixel pixelAt(const gmFRAME& frame, const r3dV& point) {
  Pixel p;
  const gmCAMERA* camera = gmCameraGet(0);
  r3dV view{};
  r2dV screen{};
  if (!camera || !rendProjectPoint(&camera->camera, &point, &view, &screen)) return p;
  p.x = std::clamp(static_cast<int32_t>(screen.x), 0, frame.width - 1);
  p.y = std::clamp(static_cast<int32_t>(screen.y), 0, frame.height - 1);
  p.colour = frame.at(p.x, p.y);
  p.taken = true;
  return p;
}

Pixel centrePixel(const gmFRAME& frame) {
  Pixel p;
  p.x = frame.width / 2, p.y = frame.height / 2;
  p.colour = frame.at(p.x, p.y);
  p.taken = true;
  return p;
}

int channel(uint32_t c, int i) { return int(c >> (16 - 8 * i) & 0xFF); }  // 0 red, 1 green, 2 blue
int sum(uint32_t c) { return channel(c, 0) + channel(c, 1) + channel(c, 2); }

// ---- the scenario ---------------------------------------------------------------

// The sea's circular wave in the demo's tuning (slider values of 0..1000 over
// the key's range): posX 492 of -500..500 and posZ 500: the centre (-8, 0),
// the sea's middle; period2 20 of 0..100 and length2 100 of 0..10: its
// crests run 2 x 1 = 2 m/s toward the centre.
constexpr float kCentreX = -8.0f, kCentreZ = 0.0f, kCrestSpeed = 2.0f;

struct WaveLook {
  bool taken = false;
  float posX = 0, posZ = 0, period2 = 0, length2 = 0;  // of the sea the wave rides
  r3dV start{}, position{};
  float elapsed = 0.0f, fade = 0.0f;
  Pixel wave, sea;
};

struct HazeLook {
  float fade = 0.0f;  // expected, from the tuning
  Pixel clear, hazed;
};

struct Motion {
  std::vector<uint32_t> first, second;
  int32_t seaPoints = 0, groundPoints = 0;
};

// A point of the west piece's finer level: on an inner face, 1.5 m from the
// shore (beyond the foam's 0.5 m).
const r3dV kInnerFace{DEMO_SEA_X0 + 1.5f, DEMO_SEA_Y, -1.0f};

struct Fine {
  bool shown = false;  // a finer level than the coarsest one drawn
  Pixel inner;
};

struct Seen {
  int32_t frames = 0, ready = -1;
  bool closed = false;
  Motion motion;
  Fine fine;
  WaveLook wave;
  HazeLook haze[2];
};
Seen g_seen;

void end() {
  if (!g_seen.closed) drovak::testing::closeGame();
  g_seen.closed = true;
}

void pose(const r3dV& eye, const r3dV& target) { g_eye = eye, g_target = target; }

// The moving sea's points (a grid over it, clear of its edges) and the
// ground's around it (2 m off its north, south and east edges, beyond the
// coast strip and the splash spot).
std::vector<r3dV> motionPoints(int32_t* sea) {
  std::vector<r3dV> points;
  for (int32_t i = 0; i < 5; i++)
    for (int32_t j = 0; j < 5; j++)
      points.push_back(V(DEMO_SEA_X0 + 1.0f + 1.5f * float(i), DEMO_SEA_Y, DEMO_SEA_Z0 + 1.0f + 1.5f * float(j)));
  *sea = int32_t(points.size());
  for (float x : {DEMO_SEA_X0 + 1.0f, DEMO_SEA_XM, DEMO_SEA_X1 - 1.0f}) {
    points.push_back(V(x, 0.0f, DEMO_SEA_Z0 - 2.0f));
    points.push_back(V(x, 0.0f, DEMO_SEA_Z1 + 2.0f));
  }
  for (float z : {DEMO_SEA_Z0 + 1.0f, 0.0f, DEMO_SEA_Z1 - 1.0f}) points.push_back(V(DEMO_SEA_X1 + 3.0f, 0.0f, z));
  return points;
}

void lookAtMotion(std::vector<uint32_t>* out) {
  gmFRAME image;
  if (!gmdReadFrame(&image)) return;
  int32_t sea = 0;
  for (const r3dV& p : motionPoints(&sea)) {
    const Pixel px = pixelAt(image, p);
    if (px.taken) out->push_back(px.colour);
  }
  g_seen.motion.seaPoints = sea;
}

void lookAtTheFineLevel() {
  gmFRAME image;
  const WaterList* list = wlodGetList();
  if (!gmdReadFrame(&image) || !list || list->objects.empty()) return;
  const WaterObject& o = list->objects[0];
  for (int32_t d : o.display) {
    const WaterPiece& p = o.pieces[size_t(d)];
    if (p.level > 0 && kInnerFace.x >= p.box.minx && kInnerFace.x <= p.box.maxx) g_seen.fine.shown = true;
  }
  g_seen.fine.inner = pixelAt(image, kInnerFace);
}

// The waves as the frame read back shows them: the game presents a frame
// as it starts drawing the next, so the frame read is one behind the waves'
// state; kept every frame.
wwavWAVE g_shown[WWAV_SLOTS] = {};

void keepWaves() {
  for (int32_t i = 0; i < WWAV_SLOTS; i++) {
    const wwavWAVE* w = wwavGet(i);
    g_shown[i] = w ? *w : wwavWAVE{};
  }
}

// A wave carried past the sea's centre into the piece east of it, still
// drawn (none: -1).
int32_t waveInTheEast() {
  for (int32_t i = 0; i < WWAV_SLOTS; i++) {
    const wwavWAVE& w = g_shown[i];
    if (w.active && w.sea && w.position.x > DEMO_SEA_XM + 0.5f && w.fade > 0.3f) return i;
  }
  return -1;
}

void lookAtWave() {
  WaveLook& l = g_seen.wave;
  gmFRAME image;
  const int32_t i = waveInTheEast();
  if (i < 0 || !gmdReadFrame(&image)) return;
  const wwavWAVE& w = g_shown[i];
  l.posX = w.sea->params.posX, l.posZ = w.sea->params.posZ;
  l.period2 = w.sea->params.period2, l.length2 = w.sea->params.length2;
  l.start = w.start;
  l.position = w.position;
  l.elapsed = w.elapsed;
  l.fade = w.fade;
  // The quad stands on its base (the wave's width axis through its
  // position) and rises, by its height times the fade, in the plane through
  // the width axis square to the camera's view of it (on the side of the
  // wave's travel): its middle is half that height up from the position.
  const r3dV side = w.side;
  const r3dV toEye = sub(g_eye, w.position);
  const r3dV across = sub(toEye, mul(side, dot(toEye, side)));
  r3dV rise = cross(side, across);
  normalize(rise);
  if (dot(across, w.direction) < 0.0f) rise = mul(rise, -1.0f);
  const float height = wwavGetTuning().height * w.fade;
  l.wave = pixelAt(image, add(w.position, mul(rise, height * 0.5f)));
  // The sea 0.3 m beyond the quad's end.
  l.sea = pixelAt(image, add(w.position, mul(side, wwavGetTuning().len + 0.3f)));
  l.taken = l.wave.taken && l.sea.taken;
}

// The mist's fade for a camera at distance e in front of the marker (behind
// it: e < 0), from the demo's tuning: the haze's strength `Alpha` behind the
// marker, falling to 0 over LenZNear - OffsetZ - 0.2 in front of it.
float expectedFade(float e) {
  const float alpha = DEMO_FX_FALL_ALPHA * 0.01f;
  const float span = (DEMO_FX_FALL_LEN_Z_NEAR - DEMO_FX_FALL_OFFSET_Z) * 0.01f - 0.2f;
  if (e < 0.0f) return alpha;
  if (e > span) return 0.0f;
  return alpha * (1.0f - e / span);
}

// The camera on the marker's height and side position, z from it along its
// direction (+z), looking up at 27 degrees, away from the sheets (which
// stand across the marker). The prism reaches 1 m behind the marker and 3 m
// before it: the first pose of each pair is outside, the second inside.
struct HazePose {
  float z, look;
  int32_t haze;
  bool inside;
};
constexpr HazePose kHazePoses[] = {
    {-1.5f, -1.0f, 0, false}, {-0.5f, -1.0f, 0, true}, {3.5f, 1.0f, 1, false}, {1.0f, 1.0f, 1, true}};
constexpr int32_t kHazeLooks = int32_t(std::size(kHazePoses));

void hazePose(int32_t n) {
  const HazePose& p = kHazePoses[n];
  const r3dV eye = V(DEMO_FX_FALL_X, DEMO_FX_FALL_HEIGHT * 0.5f, DEMO_FX_FALL_Z + p.z);
  pose(eye, add(eye, V(0, 0.5f, p.look)));
  g_seen.haze[p.haze].fade = expectedFade(p.z);
}

void lookAtHaze(int32_t n) {
  gmFRAME image;
  if (!gmdReadFrame(&image)) return;
  const HazePose& p = kHazePoses[n];
  (p.inside ? g_seen.haze[p.haze].hazed : g_seen.haze[p.haze].clear) = centrePixel(image);
}

enum class Phase { kMotion, kFine, kWave, kHaze, kDone };
Phase g_phase = Phase::kMotion;
int32_t g_phaseFrames = 0, g_haze = 0;

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  if (s.closed || drovak::testing::gameBusy()) return;
  if (!gmCameraGet(0) || !gmGetPlayerInst(0) || !wlodGetList()) return;
  if (s.ready < 0) {
    s.ready = s.frames;
    drovak::testing::hideRaceOverlays();
    gmpRegisterClass(kCameraClass, "WaterProbeCamera", placeCamera, 1);
    gmpADDRESS* holder = gmpCreateAddress(kCameraClass, gmpGetFreeNmb(kCameraClass), 0, nullptr, 0, -1);
    if (!holder || !gmCameraSetTarget(gmCameraGet(0), holder, 0)) return end();
    pose(V(-8.0f, 8.0f, 14.0f), V(-8.0f, 0.0f, 0.0f));
    return;
  }
  const int32_t t = ++g_phaseFrames;
  switch (g_phase) {
    case Phase::kMotion:
      if (t == kHold) lookAtMotion(&s.motion.first);
      if (t < kHold + kApart) return;
      lookAtMotion(&s.motion.second);
      pose(add(kInnerFace, V(1.0f, 2.5f, 3.0f)), add(kInnerFace, V(1.0f, 0.0f, 0.0f)));
      g_phase = Phase::kFine, g_phaseFrames = 0;
      return;
    case Phase::kFine:
      if (t < kSwitched) return;
      lookAtTheFineLevel();
      pose(V(-8.0f, 6.0f, 10.0f), V(-8.0f, 0.0f, 0.0f));
      g_phase = Phase::kWave, g_phaseFrames = 0;
      return;
    case Phase::kWave:
      if (t > kHold) lookAtWave();
      keepWaves();
      if (!s.wave.taken && t < kGiveUp / 3) return;
      hazePose(0);
      g_phase = Phase::kHaze, g_phaseFrames = 0;
      return;
    case Phase::kHaze:
      if (t < kHold) return;
      lookAtHaze(g_haze);
      if (++g_haze == kHazeLooks) {
        g_phase = Phase::kDone;
        return end();
      }
      hazePose(g_haze);
      g_phaseFrames = 0;
      return;
    case Phase::kDone: return;
  }
}

}  // namespace

TEST(WaterFxProbeFrame, TheSeaMovesItsFineLevelIsBlueWavesRideItAndTheMistHazesTheView) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"waterfxprobe", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kGl, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_EQ(g_phase, Phase::kDone) << "frames " << s.frames << "\n" << run.log;

  // The sea moves; the ground around it stands.
  const Motion& m = s.motion;
  ASSERT_EQ(m.first.size(), m.second.size());
  ASSERT_EQ(int32_t(m.first.size()), m.seaPoints + 9) << "a point off the frame";
  int32_t seaMoved = 0;
  for (int32_t i = 0; i < int32_t(m.first.size()); i++) {
    const bool moved = m.first[size_t(i)] != m.second[size_t(i)];
    if (i < m.seaPoints) seaMoved += moved ? 1 : 0;
    else
      EXPECT_FALSE(moved) << "ground point " << i - m.seaPoints << std::hex << ": " << m.first[size_t(i)] << " "
                          << m.second[size_t(i)];
  }
  EXPECT_GE(seaMoved, m.seaPoints * 3 / 4) << seaMoved << " of " << m.seaPoints;

  // The fine level's inner face is sea blue (blue well above red).
  EXPECT_TRUE(s.fine.shown);
  ASSERT_TRUE(s.fine.inner.taken);
  EXPECT_GT(channel(s.fine.inner.colour, 2), channel(s.fine.inner.colour, 0) + 30)
      << std::hex << s.fine.inner.colour << std::dec << " at " << s.fine.inner.x << "," << s.fine.inner.y;
  EXPECT_LT(sum(s.fine.inner.colour), 3 * 200) << std::hex << s.fine.inner.colour;

  // A wave where the sea's circular wave has carried it.
  const WaveLook& w = s.wave;
  ASSERT_TRUE(w.taken) << "no wave reached the sea's east piece";
  EXPECT_NEAR(w.posX, kCentreX, 1e-3f);
  EXPECT_NEAR(w.posZ, kCentreZ, 1e-3f);
  EXPECT_NEAR(w.period2 * w.length2, kCrestSpeed, 1e-3f);
  const float born = std::hypot(w.start.x - kCentreX, w.start.z - kCentreZ);
  const float now = born - kCrestSpeed * w.elapsed;  // negative: past the centre
  EXPECT_NEAR(w.position.x, kCentreX + now * (w.start.x - kCentreX) / born, 1e-3f) << w.elapsed;
  EXPECT_NEAR(w.position.z, kCentreZ + now * (w.start.z - kCentreZ) / born, 1e-3f) << w.elapsed;
  EXPECT_NEAR(w.position.y, DEMO_SEA_Y, 0.1f);  // on the water
  // Its picture over the sea by the mask's alpha and the fade.
  const float a = float(DEMO_FX_WAVE_MASK >> 24) / 255.0f * float(int32_t(w.fade * 255.0f)) / 255.0f;
  for (int i = 0; i < 3; i++) {
    const float want = a * float(channel(DEMO_FX_WAVE_COLOUR, i)) + (1.0f - a) * float(channel(w.sea.colour, i));
    EXPECT_NEAR(channel(w.wave.colour, i), want, 6.0f)
        << i << ": " << std::hex << w.wave.colour << " over " << w.sea.colour << std::dec << " fade " << w.fade
        << " at " << w.wave.x << "," << w.wave.y;
  }
  EXPECT_GT(sum(w.wave.colour), sum(w.sea.colour) + 60);

  // The haze: behind the marker at the full strength, in front of it less.
  EXPECT_FLOAT_EQ(s.haze[0].fade, DEMO_FX_FALL_ALPHA * 0.01f);
  EXPECT_LT(s.haze[1].fade, s.haze[0].fade);
  EXPECT_GT(s.haze[1].fade, 0.0f);
  for (const HazeLook& h : s.haze) {
    ASSERT_TRUE(h.clear.taken && h.hazed.taken);
    const float alpha = std::round(h.fade * 255.0f) / 255.0f;
    for (int i = 0; i < 3; i++) {
      const float sky = float(channel(h.clear.colour, i));
      EXPECT_NEAR(channel(h.hazed.colour, i), sky + (255.0f - sky) * alpha, 3.0f)
          << i << ": " << std::hex << h.clear.colour << " -> " << h.hazed.colour << std::dec << " fade " << h.fade;
    }
    EXPECT_GT(sum(h.hazed.colour), sum(h.clear.colour) + 30);
  }
}
