// The whole program loads the beach from a data folder 200 characters deep:
// the program in-process on the game rig with its classes installed, -map of
// the beach's database, the recording renderer. The map's stored path fills
// most of the map record's name, so every receiver of the map's start that
// took the record for anything else (a model node) would read its text as
// pointers: under the sanitizer such a read fails the run. Each reader of
// the record shows that it found its part of the level: the sun its marker,
// the volume modules their volumes, the race its racers.
#include <gtest/gtest.h>

#include <string>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/flare/flare.h"
#include "engine/vvol/vvol.h"
#include "game/config/gm_config_testface.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/gamerig.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_dogguard.h"
#include "tools/mkdata/demodata_roadcar.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the car never be ready
constexpr size_t kDepth = 200;

// The game's system addresses that hear the map's start in a race.
constexpr uint32_t kSystemAddresses[] = {GM_ADR_SYSTEM, GM_ADR_RACE,   GM_ADR_SCENE_SCRIPT,
                                         GM_ADR_INPUT,  GM_ADR_RENDER, GM_ADR_ACP};

// What the game holds once the player's car is ready.
struct Seen {
  int32_t frames = 0;
  bool ready = false;
  bool gaveUp = false;
  std::string mapFile;
  std::string missing;  // the system addresses not found
  int32_t sunPresent = 0;
  r3dV sunAt{};
  int32_t visibilityVolumes = -1;
  int32_t triggerVolumes = -1;
  int32_t racers = -1;
  int32_t checkpoints = -1;
};
Seen g_seen;

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (s.ready || s.gaveUp) return;
  if (++s.frames > kGiveUp) {
    s.gaveUp = true;
    drovak::testing::closeGame();
    return;
  }
  if (drovak::testing::gameBusy()) return;
  carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  if (!car || !car->ready) return;
  s.ready = true;
  s.mapFile = gmfGetMapName();
  char id[8];
  for (uint32_t address : kSystemAddresses)
    if (!gmpFindAddress(address, 0)) s.missing += std::string(gmpID2Str(address, id)) + " ";
  if (const flareSUN* sun = flareGetSun(0)) {
    s.sunPresent = sun->present;
    s.sunAt = sun->position;
  }
  s.visibilityVolumes = vvolGetCount();
  s.triggerVolumes = vmngGetVolumeCount();
  s.racers = raceGetRacerCount();
  s.checkpoints = raceGetNCheckpoints();
  drovak::testing::closeGame();
}

}  // namespace

TEST(DeepPathGame, TheBeachLoadsFromAFolder200CharactersDeepWithEverySystemAddress) {
  const std::string deep = drovak::testing::deepCopy(gmcDataFolder(), "deeppath/data", kDepth);
  ASSERT_EQ(deep.size(), kDepth);
  const demoRACE_MAP& map = demoRaceMap(DEMO_MAP_BEACH);
  gmSetCurTrack(map.track);
  gmSetGameMode(GM_MODE_DIRECT);  // the map's own markers make the racers
  _gmcSetDataFolder(deep.c_str());
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"deeppath/config", map.db, kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  _gmcSetDataFolder(nullptr);
  const Seen& s = g_seen;
  const std::string& log = run.log;

  EXPECT_EQ(run.rc, 0);
  ASSERT_TRUE(s.ready) << "the player's car was never ready in " << kGiveUp << " frames\n" << log;
  // The stored path is the deep folder's: longer than the fields of a node.
  EXPECT_EQ(s.mapFile, deep + "/" DEMO_MODEL_DIR "/" + map.db);
  EXPECT_GT(s.mapFile.size(), kDepth);
  EXPECT_NE(log.find("Loading complete"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused by"), std::string::npos) << log;
  EXPECT_EQ(s.missing, "") << log;
  // The sun at the beach's marker.
  EXPECT_EQ(s.sunPresent, 1);
  EXPECT_FLOAT_EQ(s.sunAt.x, DEMO_SUN_X);
  EXPECT_FLOAT_EQ(s.sunAt.y, DEMO_SUN_Y);
  EXPECT_FLOAT_EQ(s.sunAt.z, DEMO_SUN_Z);
  // The hut's visibility box; the start's trigger volume, the reset zone
  // behind the wall and the shortcut at its edge, the creatures' visibility
  // volumes, the fog's zone and the road cars' headlight zone.
  EXPECT_EQ(s.visibilityVolumes, 1);
  EXPECT_EQ(s.triggerVolumes,
            3 + DEMO_CREATURE_VOLUMES + DEMO_FOG_VOLUMES + DEMO_DOGGUARD_VOLUMES + DEMO_ROADCAR_VOLUMES);
  // The player and the two parked cars of the beach's markers, and its
  // checkpoints.
  EXPECT_EQ(s.racers, 3);
  EXPECT_EQ(s.checkpoints, DEMO_RACE_CHECKPOINTS);
}
