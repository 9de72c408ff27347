// Quitting the game (gmQuit, as the console, scripts and menus quit it) at
// each point of its life: the program in-process headless on the game rig
// with the demo data, -dev -map of the cars' flat test level (or no map), the
// rig's frame hook choosing the moment, the recording renderer behind the
// whole render set-up. With a map up the quit unloads it as the window's
// close does, the map's objects first, before the shutdown takes the scene;
// a load under way ends first. The sanitizer sees every shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "cars/car.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "testing/gamerig.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the quit point never come

// Where the quit comes.
enum class When {
  Running,     // the game at rest after the start-up, no map
  Startup,     // a start-up stage still to run
  Loading,     // the map's load at or past a stage
  CarReady,    // the player's car ready on the map
  Closing,     // the map's close to the main menu under way
  AfterClose,  // back at the main menu after the map's close
};

struct Case {
  const char* name;
  bool map;  // -map of the test level
  When when;
  int32_t loadStage;   // for When::Loading
  bool objectsAtQuit;  // the scene had objects when the quit came
};

// What the frames saw.
struct Seen {
  When when = When::Running;
  int32_t loadStage = 0;
  int32_t frames = 0;
  bool closing = false;  // the map's close to the main menu was asked for
  bool quit = false;
  bool gaveUp = false;
  int32_t quitLoadStage = -1;     // the load's stage at the quit, -1 without a load
  int32_t objectsAtQuit = 0;      // live scene objects at the quit
  int32_t framesAfterQuit = 0;    // frames that ran after it
  int32_t objectsAfterQuit = -1;  // live scene objects in the last of them
  bool loadAfterQuit = false;     // the load ran on after the quit
};
Seen g_seen;

int32_t liveObjects() {
  scnSCENE* scene = gmGetScene();
  int32_t n = 0;
  // The menus' car previews are the interface's, not the map's.
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next)
    if (!drovak::testing::isInterfacePreview(o)) ++n;
  return n;
}

bool carReady() {
  if (drovak::testing::gameBusy()) return false;
  carCAR_DATA* car = carOf(gmGetPlayerInst(0));
  return car && car->ready;
}

bool quitPoint(Seen& s) {
  const bool startup = gmpFindAddress(GM_ADR_STARTUP, 0) != nullptr;
  const bool loading = gmpFindAddress(GM_ADR_LOAD, 0) != nullptr;
  const bool unloading = gmpFindAddress(GM_ADR_UNLOAD, 0) != nullptr;
  switch (s.when) {
    case When::Running: return !startup && !loading && !unloading;
    case When::Startup: return startup;
    case When::Loading: return !startup && loading && gmfGetLoader()->stage >= s.loadStage;
    case When::CarReady: return carReady();
    case When::Closing:
    case When::AfterClose:
      if (!s.closing) {
        if (carReady()) s.closing = gmfUnloadScene(GM_UNLOAD_MAIN_MENU) == 1;
        return false;
      }
      return s.when == When::Closing ? unloading : !unloading;
  }
  return false;
}

// Runs once a frame, when the input layer reads the keyboard.
void frame(inp8Script&) {
  Seen& s = g_seen;
  ++s.frames;
  if (s.quit) {
    ++s.framesAfterQuit;
    s.objectsAfterQuit = liveObjects();
    s.loadAfterQuit = s.loadAfterQuit || gmpFindAddress(GM_ADR_LOAD, 0);
    return;
  }
  if (s.frames > kGiveUp) {
    if (!s.gaveUp) drovak::testing::closeGame();
    s.gaveUp = true;
    return;
  }
  if (!quitPoint(s)) return;
  s.quit = true;
  s.quitLoadStage = gmpFindAddress(GM_ADR_LOAD, 0) ? gmfGetLoader()->stage : -1;
  s.objectsAtQuit = liveObjects();
  gmQuit();
}

}  // namespace

// The program keeps the last -map it was given for the rest of the process:
// the runs without a map come first.
TEST(QuitGame, EveryPointOfTheGameShutsDownCleanly) {
  const Case cases[] = {
      {"running without a map", false, When::Running, 0, false},
      {"during the start-up", true, When::Startup, 0, false},
      {"load, map read", true, When::Loading, 20, false},
      {"load, objects made", true, When::Loading, 44, true},
      {"load, objects started", true, When::Loading, 48, true},
      {"player's car ready", true, When::CarReady, 0, true},
      {"map closing to the main menu", true, When::Closing, 0, true},
      {"main menu after the map's close", true, When::AfterClose, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen = Seen();
    g_seen.when = c.when;
    g_seen.loadStage = c.loadStage;
    std::string folder = c.name;
    std::replace_if(
        folder.begin(), folder.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    const drovak::testing::GameRun run =
        drovak::testing::runGame({"quitgame/" + folder, c.map ? DEMO_TEST_DB : "", kStepMs, 5,
                                  drovak::testing::GameRenderer::kRecording, ""},
                                 frame);
    const Seen& s = g_seen;
    const std::string& log = run.log;
    EXPECT_EQ(run.rc, 0);
    ASSERT_TRUE(s.quit) << "the quit point never came; frames " << s.frames << "\n" << log;
    EXPECT_FALSE(s.gaveUp);
    EXPECT_EQ(log.find("Start-up failed"), std::string::npos) << log;
    // A quit is no failure of the load it ends.
    EXPECT_EQ(log.find("Error loading map"), std::string::npos) << log;
    if (c.when == When::Loading) {
      EXPECT_GE(s.quitLoadStage, c.loadStage);
      EXPECT_LT(s.quitLoadStage, GM_LOAD_LAST_STAGE);
      EXPECT_FALSE(s.loadAfterQuit) << "the load ends at the quit";
    }
    if (c.objectsAtQuit) {
      EXPECT_GT(s.objectsAtQuit, 0);
    }
    if (s.objectsAtQuit > 0) {
      // The map's objects went while the game still ran frames.
      EXPECT_GT(s.framesAfterQuit, 0);
      EXPECT_EQ(s.objectsAfterQuit, 0);
    }
  }
}
