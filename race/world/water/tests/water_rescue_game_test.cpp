// The rescue from the sea in the game: the program in-process headless on the
// demo data with -dev -map of the demo beach map with the sea, a fixed step
// and the recording device. The map's race has the player's car and two
// computer cars. Once the race runs, one computer car is put into the sea's
// south-west corner, 1 m from the corner of the sea's outline and far from
// the player's camera; the game's own loop (the AI emulation's poll every
// 0.8 s, the water's check and notification) does the rest. The demo data
// has no "AIEmu" tuning: the stay's threshold is 0 and the camera distance
// 0, so the first poll that finds the car by the shore rescues it: within
// two periods the car is back on land, text 20105 with its name goes to the
// chat (the interface table's chat entry, watched by the test on its way)
// and the log names the water manager as the rescuer. The other
// computer car, left on its path, is not rescued meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cars/car.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/gm_tables.h"
#include "math/r3dvalue.h"
#include "platform/input8/input8.h"
#include "race/world/water/water.h"
#include "race/world/water/waterfx.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_water.h"

namespace {

using namespace r3dval;
using drovak::testing::closeGame;

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames
// Where the car is put: 1 m inside both edges of the sea's south-west corner
// (a vertex of its outline, 1.41 m away: within the rescue's reach of 2.5).
const r3dV kInSea{DEMO_SEA_X0 + 1.0f, 0.05f, DEMO_SEA_Z0 + 1.0f};
// The first poll after the put (at most one period) rescues; one period more
// for the frame steps around it.
constexpr int32_t kRescueFrames = int32_t(2 * WLOD_RESCUE_PERIOD * 1000) / kStepMs;
constexpr int32_t kWatch = kRescueFrames + 25;  // frames watched after the put

struct Seen {
  int32_t frames = 0, since = -1;
  bool closed = false;
  std::string name;             // the racer's name of the car put in the sea
  float cameraDistance = 0.0f;  // from the player's camera to the car when put
  int32_t shorePoints = 0;
  int32_t rescuedAt = -1;  // frames after the put when the car left the sea
  r3dV landedAt{};
  int32_t rescues = -1, otherRescues = -1;
  std::string logLine;  // the emulation's report of the rescue
};
Seen g_seen;

// The chat posts of the race, as the interface table hands them on.
struct Post {
  int32_t textId;
  std::string name;
  int32_t atFrame;  // after the put
};
std::vector<Post> g_posts;
void (*g_chatPost)(int32_t, int32_t, const char*, int32_t) = nullptr;

void watchChat(int32_t kind, int32_t textId, const char* name, int32_t argumentTextId) {
  g_posts.push_back({textId, name ? name : "", g_seen.since});
  if (g_chatPost) g_chatPost(kind, textId, name, argumentTextId);
}

// The chat entry of the game's interface table through watchChat (on), or
// back to what it was.
void chatWatch(bool on) {
  if (on) g_chatPost = gmUI().chatPost;
  gmUISERVICES table{};
  table.version = GM_UI_VERSION;
  table.chatPost = on ? watchChat : g_chatPost;
  if (table.chatPost) gmInstallUI(&table);
}

void end() {
  if (!g_seen.closed && g_seen.since >= 0) chatWatch(false);
  if (!g_seen.closed) closeGame();
  g_seen.closed = true;
}

bool inSea(const r3dV& p) {
  return p.x > DEMO_SEA_X0 && p.x < DEMO_SEA_X1 && p.z > DEMO_SEA_Z0 && p.z < DEMO_SEA_Z1;
}

const char* racerName(const carCAR_DATA* car, const scnINSTANCE* object) {
  return car->setup && car->setup->name[0] ? car->setup->name : object->name;
}

scnINSTANCE* g_car = nullptr;    // the car put in the sea
scnINSTANCE* g_other = nullptr;  // the other computer car

void takeComputerCars() {
  scnINSTANCE* cars[16] = {};
  int32_t n = 0;
  carListCars(&n, cars, 0);
  for (int32_t i = 0; i < n && i < 16; i++) {
    const carCAR_DATA* car = carOf(cars[i]);
    if (!car || car->kind != carKIND_AI) continue;
    (g_car ? g_other : g_car) = cars[i];
    if (g_other) return;
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp) end();
  scnINSTANCE* player = drovak::testing::gameBusy() ? nullptr : gmGetPlayerInst(0);
  const carCAR_DATA* mine = carOf(player);
  if (!mine || !mine->ready || s.closed) return;
  if (s.since < 0) {
    if (!mine->setup || mine->setup->raceState != 1) return;
    takeComputerCars();
    carCAR_DATA* car = carOf(g_car);
    if (!car || !car->ready) return end();
    s.name = racerName(car, g_car);
    s.logLine = std::string("GMAIEMU: reset AI-car: ") + g_car->name + " by AI object: WTRL-0";
    s.shorePoints = wlodAIEmuPointCount();
    chatWatch(true);
    if (const gmCAMERA* camera = gmCameraGet(0))
      s.cameraDistance = len(sub(kInSea, row(camera->camera.matrix, 3)));
    r3dM m = g_car->placement;
    setRow(m, 3, kInSea);
    const r3dV still{0.0f, 0.0f, 0.0f};
    carHoldStart(car);
    carHoldPlace(car, &m);
    carHoldRelease(car, &still);
    s.since = 0;
    return;
  }
  ++s.since;
  const r3dV p = row(g_car->placement, 3);
  if (s.rescuedAt < 0 && s.since > 1 && !inSea(p)) {
    s.rescuedAt = s.since;
    s.landedAt = p;
  }
  if (s.since == kWatch) {
    wlodAIEmuGetStay(g_car, nullptr, nullptr, &s.rescues);
    if (!g_other || !wlodAIEmuGetStay(g_other, nullptr, nullptr, &s.otherRescues)) s.otherRescues = 0;
    end();
  }
}

}  // namespace

TEST(WaterRescueGame, AComputerCarInTheSeaOutOfSightIsPutBackOnLand) {
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"waterrescuegame", DEMO_WATER_DB, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  const Seen& s = g_seen;
  EXPECT_EQ(run.rc, 0);
  ASSERT_GE(s.since, 0) << "the race never started or has no computer car; frames " << s.frames << "\n" << run.log;
  EXPECT_GT(s.shorePoints, 0);
  // Far beyond any camera distance the tuning could give the demo.
  EXPECT_GT(s.cameraDistance, 10.0f);
  ASSERT_GT(s.rescuedAt, 0) << "the car never left the sea in " << kWatch << " frames\n" << run.log;
  EXPECT_LE(s.rescuedAt, kRescueFrames);
  // Back on land: out of the sea, on the ground.
  EXPECT_FALSE(inSea(s.landedAt));
  EXPECT_NEAR(s.landedAt.y, 0.0f, 0.5f);
  EXPECT_EQ(s.rescues, 1);
  // The other computer car stayed on its path, away from the sea so far.
  EXPECT_EQ(s.otherRescues, 0);
  // One post to the chat, the drowned text naming the car, in the frame's
  // step whose result the next hook found: the car back on land.
  ASSERT_EQ(g_posts.size(), 1u);
  EXPECT_EQ(g_posts[0].textId, DROVAK_TEXT_CAR_DROWNED);
  EXPECT_EQ(g_posts[0].name, s.name);
  EXPECT_EQ(g_posts[0].atFrame + 1, s.rescuedAt);
  EXPECT_NE(run.log.find(s.logLine), std::string::npos) << s.logLine << "\n" << run.log;
}
