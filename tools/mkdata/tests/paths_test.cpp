// Contract test of the demo's recorded paths: every file of each race map's
// first track read back with the cars' path reader and named by the track's
// AI layout; each a smooth lap from its car's marker through every checkpoint
// and gate of the map, on the ground, facing along its motion with the
// momenta of it, steering its bends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cars/car_path.h"
#include "core/dataio/tio.h"
#include "core/messages/scripts/scrp.h"
#include "game/gm.h"
#include "math/r3d.h"
#include "math/r3dvalue.h"
#include "race/world/water/waterfx.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/mkdata_local.h"

using namespace r3dval;

namespace {

std::string g_out;

class DemoPaths : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_out = drovak::testing::scratchPath("demopaths");
    using drovak::testing::Parts;
    ASSERT_TRUE(s_framework.start({.title = "demo paths test", .parts = Parts::kFramework | Parts::kData}))
        << s_framework.failure();
    ASSERT_TRUE(mkdata::makeFolder(g_out));
    ASSERT_TRUE(mkdataWritePaths(g_out.c_str()));
    ASSERT_TRUE(mkdata::writeScripts(g_out));
  }
  static void TearDownTestSuite() { s_framework.stop(); }
  inline static drovak::testing::Framework s_framework;
};

bool load(const std::string& name, carPATH* path, carPATH_FILE* file) {
  tioHANDLE* h = tioInitFile((g_out + "/" DEMO_CAR_PROFILES_DIR "/" + name).c_str(), TIO_READ | TIO_BINARY);
  if (!h) return false;
  const bool ok = carPathRead(h, path, file) == 1;
  tiohTermHandle(h);
  return ok;
}

r3dV posOf(const carPATH& p, int32_t i) {
  r3dV v;
  carPathGetPoint(&p, i, &v, nullptr);
  return v;
}

std::string stem(const std::string& file) { return file.substr(0, file.size() - 4); }

// The marker a path starts at: the player's, AI1's 1 m to one side, AI2's to
// the other (demo cars, AI3 and AI4 start between them, AI5 beyond AI2).
TEST_F(DemoPaths, EachIsASmoothLapThroughTheGatesFromItsMarker) {
  for (int32_t map = 0; map < DEMO_RACE_MAPS; map++) {
    const demoRACE_MAP& m = demoRaceMap(map);
    const std::vector<std::string> files = demoPathFiles(map);
    ASSERT_EQ(files.size(), 9u);
    const float yaw = m.startYaw * R3D_DEG2RAD;
    const r3dV start = V(m.startX, DEMO_PATH_HEIGHT, m.startZ), side = V(std::cos(yaw), 0, -std::sin(yaw));
    // AI1, AI1_2, AI2, player, demo 1, demo 2, AI3, AI4, AI5
    const float offsets[9] = {-1, -1, 1, 0, -0.5f, 0.5f, -0.5f, 0.5f, 1.4f};
    std::vector<carPATH> paths(files.size());
    for (size_t k = 0; k < files.size(); k++) {
      carPATH& p = paths[k];
      carPATH_FILE f{};
      ASSERT_TRUE(load(files[k], &p, &f)) << files[k];
      ASSERT_GT(p.count, 100) << files[k];
      EXPECT_EQ(f.cycle, 0);
      const r3dV first = posOf(p, 0), want = add(start, mul(side, offsets[k]));
      EXPECT_NEAR(first.x, want.x, 1e-3f) << files[k];
      EXPECT_NEAR(first.z, want.z, 1e-3f) << files[k];
      // A lap: the last sample a step short of the first.
      EXPECT_LT(len(sub(posOf(p, p.count - 1), first)), 2.5f * DEMO_PATH_SPEED * CAR_PATH_SAMPLE_STEP) << files[k];
      float steerMax = 0.0f;
      for (int32_t i = 0; i < p.count; i++) {
        const carPATH_REC& r = p.samples[i];
        EXPECT_NEAR(r.time, CAR_PATH_SAMPLE_STEP * float(i), 1e-3f);
        EXPECT_EQ(r.state.v[carSV_POS + 1], DEMO_PATH_HEIGHT);
        // Smooth: steps near the car's speed (faster on the outside of a bend), no jump.
        if (i > 0) {
          const float step = len(sub(posOf(p, i), posOf(p, i - 1)));
          EXPECT_LT(step, 2.0f * DEMO_PATH_SPEED * CAR_PATH_SAMPLE_STEP) << files[k] << " " << i;
          EXPECT_GT(step, 0.3f * DEMO_PATH_SPEED * CAR_PATH_SAMPLE_STEP) << files[k] << " " << i;
        }
        // Facing along the motion, the momentum of it.
        r3dQ q;
        carPathGetQuat(&p, i, &q);
        r3dM rot;
        r3dQToMatrix(&q, &rot);
        r3dV momentum, motion = sub(posOf(p, (i + 1) % p.count), posOf(p, i));
        carPathGetPoint(&p, i, nullptr, &momentum);
        ASSERT_TRUE(r3dVNormalize(&motion));
        EXPECT_GT(dot(row(rot, 2), motion), 0.95f) << files[k] << " " << i;
        EXPECT_NEAR(E(rot, 1, 1), 1.0f, 1e-4f);  // upright
        EXPECT_GT(dot(momentum, motion), 0.3f * DEMO_PATH_SPEED);
        EXPECT_EQ(r.control & carCF_FORW, carCF_FORW);
        const float steer = r.state.v[carSV_STEER];
        EXPECT_LE(std::fabs(steer), 25.0f);
        // A bend held to the left steers left.
        if (steer > 2.0f) {
          EXPECT_EQ(r.control & carCF_LEFT, carCF_LEFT);
        }
        if (steer < -2.0f) {
          EXPECT_EQ(r.control & carCF_RIGHT, carCF_RIGHT);
        }
        steerMax = std::fmax(steerMax, std::fabs(steer));
      }
      EXPECT_GT(steerMax, 4.0f) << files[k];  // the loop bends
      // Through every checkpoint and gate, inside the road.
      for (const demoRACE_POINT& g : m.loop) {
        float nearest = 1e9f;
        for (int32_t i = 0; i < p.count; i++)
          nearest = std::fmin(nearest, len(sub(posOf(p, i), V(g.x, DEMO_PATH_HEIGHT, g.z))));
        EXPECT_LT(nearest, std::stof(DEMO_RACE_WIDTH)) << files[k] << " " << g.name;
      }
    }
    // The second variant of AI1 takes another line.
    float apart = 0.0f;
    for (int32_t i = 0; i < std::min(paths[0].count, paths[1].count); i++)
      apart = std::fmax(apart, len(sub(posOf(paths[0], i), posOf(paths[1], i))));
    EXPECT_GT(apart, 0.5f);
    for (carPATH& p : paths) carPathFree(&p);
  }
}

// On the sea shore every line keeps out of the reach of the rescue from the
// sea, which would take a computer car passing close to the shore for one
// stuck in the water: every sample is farther than that from the sea.
TEST_F(DemoPaths, TheSeaShoresLinesKeepOutOfTheRescuesReach) {
  float nearest = 1e9f;
  for (const std::string& file : demoPathFiles(DEMO_MAP_SEA)) {
    carPATH p{};
    carPATH_FILE f{};
    ASSERT_TRUE(load(file, &p, &f)) << file;
    for (int32_t i = 0; i < p.count; i++) {
      const r3dV at = posOf(p, i);
      const float dx = std::fmax(std::fmax(DEMO_SEA_X0 - at.x, at.x - DEMO_SEA_X1), 0.0f);
      const float dz = std::fmax(std::fmax(DEMO_SEA_Z0 - at.z, at.z - DEMO_SEA_Z1), 0.0f);
      nearest = std::fmin(nearest, std::hypot(dx, dz));
    }
    carPathFree(&p);
  }
  EXPECT_GT(nearest, WLOD_RESCUE_REACH);
  EXPECT_LT(nearest, WLOD_RESCUE_REACH + 2.0f);  // along the shore all the same
}

// A network race's six racers start from the player's path and AI1's .. AI5's
// (racer 0 the player's, racer j AIj's): side by side across the road at the
// start marker, no two closer than a car's width.
TEST_F(DemoPaths, TheSixNetworkRacersStartSideBySide) {
  const size_t racers[DEMO_NET_RACERS] = {3, 0, 2, 6, 7, 8};  // in demoPathFiles' order
  constexpr float kCarWidth = 0.35f;
  for (int32_t map = 0; map < DEMO_RACE_MAPS; map++) {
    const demoRACE_MAP& m = demoRaceMap(map);
    const std::vector<std::string> files = demoPathFiles(map);
    std::vector<r3dV> starts;
    for (size_t k : racers) {
      carPATH p{};
      carPATH_FILE f{};
      ASSERT_TRUE(load(files[k], &p, &f)) << files[k];
      starts.push_back(posOf(p, 0));
      carPathFree(&p);
      EXPECT_LT(len(sub(starts.back(), V(m.startX, DEMO_PATH_HEIGHT, m.startZ))), std::stof(DEMO_RACE_WIDTH))
          << files[k];
    }
    for (size_t a = 0; a < starts.size(); a++)
      for (size_t b = a + 1; b < starts.size(); b++)
        EXPECT_GT(len(sub(starts[a], starts[b])), kCarWidth) << files[racers[a]] << " " << files[racers[b]];
  }
}

TEST_F(DemoPaths, TheTracksLayoutNamesThem) {
  const std::string path = g_out + "/" DEMO_SCRIPT_DIR "/" GM_SCRIPT_AI_LAYOUTS;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  scrpSCRIPT* ai = scrpConvertText(GM_SCRIPT_AI_LAYOUTS, text.c_str(), static_cast<int32_t>(text.size()));
  ASSERT_NE(ai, nullptr);
  for (int32_t map = 0; map < DEMO_RACE_MAPS; map++) {
    const std::vector<std::string> files = demoPathFiles(map);
    char section[32];
    std::snprintf(section, sizeof section, DEMO_AI_LAYOUT_PATTERN, int(demoRaceMap(map).track + 1));
    const char* keys[] = {"AI1Path",   nullptr,   "AI2Path", "PlayerPath", "Demo1Path",
                          "Demo2Path", "AI3Path", "AI4Path", "AI5Path"};
    ASSERT_EQ(std::size(keys), files.size());
    for (size_t k = 0; k < files.size(); k++) {
      if (!keys[k]) {
        EXPECT_EQ(files[k], stem(files[0]) + "_2.dat");  // found beside AI1's by its name
        continue;
      }
      char value[128] = {};
      ASSERT_EQ(scrpGetString(ai, section, keys[k], sizeof value, value), 1) << section << keys[k];
      EXPECT_EQ(std::string(value) + ".dat", files[k]) << section << keys[k];
    }
  }
  scrpDestroy(ai);
}

}  // namespace
