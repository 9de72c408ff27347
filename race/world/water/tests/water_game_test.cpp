// The water in the game: the program in-process headless on the demo data
// with -dev -map of the demo beach map with the sea, a fixed step and the
// recording device. The level has water (its root's name holds "beach"); the
// sea "more1" is set up with its pieces; at quality 1 its surface moves; the
// player's car put into the sea stands in water: the cars' own water query
// finds the surface above its wheels, and beside the sea it finds none. The
// water's parts list their debug switches with the level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "race/world/water/water.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"

namespace {

using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames
constexpr int32_t kSettle = 50;    // frames the car stands where it was put
// In the middle of the sea's piece B, and on the ground beside the sea.
constexpr float kSeaX = (DEMO_SEA_XM + DEMO_SEA_X1) / 2, kSeaZ = 0.0f;
constexpr float kDryX = 4.0f, kDryZ = 6.0f;

struct Seen {
  int32_t frames = 0, phaseFrames = 0, phase = 0;
  bool started = false, closed = false;
  int32_t hasWater = -1;
  size_t objects = 0, pieces = 0;
  float y0 = 0.0f;
  bool moved = false;
  int32_t wetInSea = -1, wetOnGround = -1;
  float depthInSea = 0.0f;
  std::vector<std::string> switchesNotFollowing;  // of the water's debug switches
};
Seen g_seen;

void end() {
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

void put(carCAR_DATA* car, const scnINSTANCE* object, float x, float z) {
  r3dM m = object->placement;
  m.m[12] = x, m.m[13] = 0.05f, m.m[14] = z;
  const r3dV still{0.0f, 0.0f, 0.0f};
  carHoldStart(car);
  carHoldPlace(car, &m);
  carHoldRelease(car, &still);
}

// The cars' water query under the car's middle: 1 when a surface stands
// over the point.
int32_t wet(const carCAR_DATA* car, float* depth) {
  const carPHYS_WORLD* w = carGetPhysWorld();
  r3dV p = car->body.position;
  r3dV n{0, 1, 0};
  float surface = 0.0f, d = 0.0f;
  const int32_t found = w->waterHeight ? w->waterHeight(&p, &n, &surface, &d) : -2;
  if (depth) *depth = d;
  return found == 1 && d < 0.0f ? 1 : 0;
}

objINSTANCE* seaMesh() {
  WaterList* list = wlodGetList();
  if (!list || list->objects.empty() || list->objects[0].display.empty()) return nullptr;
  const WaterObject& o = list->objects[0];
  return o.pieces[static_cast<size_t>(o.display[0])].object;
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* object = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready || s.closed) return;
  if (!s.started) {
    s.started = car->setup && car->setup->raceState == 1;
    if (!s.started) return;
    s.hasWater = wlodLevelHasWater();
    // The water's parts listed their debug switches with the level.
    for (const char* name : {"coast", "Fall", "Stream", "water_wave", "watercdt"}) {
      vekCfgSetInt(VEKCFG_APP, nullptr, name, 1);
      if (gmdGetDebugVar(name) != 1) s.switchesNotFollowing.push_back(name);
      vekCfgSetInt(VEKCFG_APP, nullptr, name, 0);
    }
    if (WaterList* list = wlodGetList()) {
      s.objects = list->objects.size();
      if (!list->objects.empty()) s.pieces = list->objects[0].pieces.size();
    }
    vekCfgSetInt(VEKCFG_APP, WLOD_VIDEO_SECTION, WLOD_VIDEO_QUALITY, 1);
    if (objINSTANCE* m = seaMesh()) s.y0 = m->vertices[m->vertexCount / 2].y;
    put(car, object, kSeaX, kSeaZ);
    return;
  }
  ++s.phaseFrames;
  if (objINSTANCE* m = seaMesh()) s.moved = s.moved || m->vertices[m->vertexCount / 2].y != s.y0;
  if (s.phase == 0 && s.phaseFrames == kSettle) {
    s.wetInSea = wet(car, &s.depthInSea);
    put(car, object, kDryX, kDryZ);
    s.phase = 1;
    s.phaseFrames = 0;
  } else if (s.phase == 1 && s.phaseFrames == kSettle) {
    s.wetOnGround = wet(car, nullptr);
    end();
  }
}

}  // namespace

TEST(WaterGame, TheSeaMovesAndACarInItIsInWater) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"watergame", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.started) << "the race never started; frames " << s.frames << "\n" << run.log;
  EXPECT_EQ(s.hasWater, 1);
  EXPECT_EQ(s.objects, 1u);
  // At least the coarsest level of pieces A and B.
  EXPECT_GE(s.pieces, 2u);
  EXPECT_TRUE(s.moved);
  EXPECT_EQ(s.wetInSea, 1) << "depth " << s.depthInSea;
  EXPECT_EQ(s.wetOnGround, 0);
  EXPECT_EQ(s.switchesNotFollowing, std::vector<std::string>{});  // -dev: every switch listed
  EXPECT_NE(run.log.find("this level (" DEMO_WATER_ROOT ") contains water"), std::string::npos);
}
