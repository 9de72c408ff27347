// The game process in-process and headless: the frame's broadcast order, the
// step's clamp and filter, the frame pacing against an injected clock, the
// quit's wait for a running unload, the window procedure driven by scripted
// events, a whole start-up to the running game and its shutdown, and a close
// during the start-up.
#include "game/start/gm_start_local.h"
#include "game/start/gm_start_testface.h"

#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/config/gm_config_testface.h"
#include "game/gm_nettable.h"
#include "platform/win/winclock.h"
#include "platform/win/winwindow.h"
#include "testing/framework.h"
#include "testing/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- an injected clock and sleeper -------------------------------------------

uint64_t g_nowNs = 0;
std::vector<uint32_t> g_slept;
uint64_t fakeClock() { return g_nowNs; }
void fakeSleep(uint32_t ms) {
  g_slept.push_back(ms);
  g_nowNs += uint64_t{ms} * 1000000u;
}
void advanceMs(uint32_t ms) { g_nowNs += uint64_t{ms} * 1000000u; }

class FakeClock {
 public:
  FakeClock() {
    g_nowNs = uint64_t{1000} * 1000000u;
    g_slept.clear();
    winSetTimeSource(fakeClock);
    winSetSleeper(fakeSleep);
  }
  ~FakeClock() {
    winSetSleeper(nullptr);
    winSetTimeSource(nullptr);
  }
};

// ---- recording addresses -----------------------------------------------------

struct Seen {
  uint32_t classId;
  int32_t number;
  uint32_t message;
  intptr_t param;  // the pointed-to int for key messages
  bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_seen;
std::vector<uint32_t> g_watched;  // messages recorded; others are only answered

int32_t recorder(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  for (uint32_t m : g_watched) {
    if (m != message) continue;
    intptr_t value = param;
    if (message == GMP_KEY_PRESSED) value = *GMP_KEY_PRESSED.read(param);
    g_seen.push_back({self ? self->classId : 0u, self ? static_cast<int32_t>(self->number) : -1, message, value});
  }
  return 1;  // takes everything, the focus too
}

// A bare message framework of the game's size, for the frame and the
// window procedure.
class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        messages.start({.parts = drovak::testing::Parts::kMessages, .messages = {1000, 500, 500, 150, 50}}))
        << messages.failure();
    g_seen.clear();
    g_watched.clear();
    _gmQuitFlag = _gmClosingFlag = _gmPausedFlag = _gmPumpingFlag = 0;
    gmDevSwitch = 0;
  }
  void TearDown() override {
    _gmDestroyMainWindow();
    messages.stop();
    svcInstall(nullptr);
    winClearEvents();
  }
  drovak::testing::Framework messages;
};

// ---- viewport cameras for the frame ------------------------------------------

gmCAMERA g_camera{};
int32_t oneCamera() { return 1; }
gmCAMERA* cameraAt(int32_t i) { return i == 0 ? &g_camera : nullptr; }

}  // namespace

// The frame's broadcasts in their order, each in priority order: the class
// tick to classes and system addresses, the timer to all, the late tick, the
// camera placement to the bound address and its after-change broadcast, the
// after-camera tick.
TEST_F(Framework, FrameBroadcastsInTheirOrder) {
  g_watched = {GMP_TIMER_CLASS,         GMP_TIMER,     GM_FRAME_TICK2, GMP_CAMERA_PLACE,
               GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK3};
  ASSERT_TRUE(gmpRegisterClass('CLSA', "RecordingClass", recorder, 50));
  ASSERT_NE(gmpCreateAddress('SYSB', 0, GMPA_SYSTEM | GMPA_ENABLED, recorder, 0, 20), nullptr);
  ASSERT_NE(gmpCreateAddress('OBJC', 0, GMPA_ENABLED, recorder, 0, 10), nullptr);
  gmpADDRESS* bound = gmpCreateAddress('CAMD', 0, GMPA_ENABLED, recorder, 0, 30);
  ASSERT_NE(bound, nullptr);
  g_camera.target = bound;
  svcSERVICES services{};
  services.version = SVC_VERSION;
  services.cameraGetCount = oneCamera;
  services.cameraGet = cameraAt;
  ASSERT_TRUE(svcInstall(&services));
  FakeClock clock;
  _gmSetFrameTiming(20, winPerfCounter());
  _gmFrame();
  const intptr_t cam = reinterpret_cast<intptr_t>(&g_camera);
  const std::vector<Seen> expected = {
      {'SYSB', 0, GMP_TIMER_CLASS, 0},
      {0, -1, GMP_TIMER_CLASS, 0},
      {'OBJC', 0, GMP_TIMER, 0},
      {'SYSB', 0, GMP_TIMER, 0},
      {'CAMD', 0, GMP_TIMER, 0},
      {'OBJC', 0, GM_FRAME_TICK2, 0},
      {'SYSB', 0, GM_FRAME_TICK2, 0},
      {'CAMD', 0, GM_FRAME_TICK2, 0},
      {'CAMD', 0, GMP_CAMERA_PLACE, cam},
      {'OBJC', 0, GMP_AFTER_CAMERA_CHANGE, cam},
      {'SYSB', 0, GMP_AFTER_CAMERA_CHANGE, cam},
      {'CAMD', 0, GMP_AFTER_CAMERA_CHANGE, cam},
      {'OBJC', 0, GM_FRAME_TICK3, 0},
      {'SYSB', 0, GM_FRAME_TICK3, 0},
      {'CAMD', 0, GM_FRAME_TICK3, 0},
  };
  EXPECT_EQ(g_seen, expected);
}

// The step is the carry clamped to 0.0001..0.2 s; the next carry is 0.51 of
// the measured frame plus 0.49 of the step just used.
TEST_F(Framework, StepIsClampedAndFiltered) {
  FakeClock clock;
  const struct {
    const char* name;
    double carry;
    uint32_t frameMs;  // the time since the last frame end
    float step;
    double nextCarry;
  } cases[] = {
      {"first frame", 0, 1000, 0.0001f, 510.049},         // 510 + 0.049
      {"steady", 20, 30, 0.02f, 25.1},                    // 15.3 + 9.8
      {"slow frame after 20 ms", 20, 500, 0.02f, 264.8},  // 255 + 9.8: the next step clamps
      {"clamped", 264.8, 100, 0.2f, 149},                 // 51 + 98
      {"long stall", 5000, 0, 0.2f, 98},
      {"a fraction of a millisecond", 0.5, 1, 0.0005f, 0.755},  // 0.51 + 0.245
  };
  for (const auto& c : cases) {
    _gmSetFrameTiming(c.carry, winPerfCounter());
    advanceMs(c.frameMs);
    _gmFrame();
    EXPECT_FLOAT_EQ(gmpElapsedTime, c.step) << c.name;
    EXPECT_NEAR(_gmGetFrameCarry(), c.nextCarry, 1e-4) << c.name;
  }
}

// The steps add up to the time that passed, whatever the frame rate: no
// part of a millisecond is dropped, so a game far above a thousand frames a
// second runs at the clock's pace too.
TEST_F(Framework, StepsAddUpToTheTimeThatPassed) {
  const struct {
    const char* name;
    uint64_t frameNs;  // every frame's cost
  } cases[] = {
      {"about sixty a second", 16666667},
      {"a hundred and forty-four", 6944444},
      {"four thousand a second", 250000},
  };
  for (const auto& c : cases) {
    FakeClock clock;
    const uint64_t frames = 2000000000ull / c.frameNs;  // two seconds of them
    _gmSetFrameTiming(c.frameNs / 1e6, winPerfCounter());
    double stepped = 0;
    const uint64_t start = g_nowNs;
    for (uint64_t i = 0; i < frames; ++i) {
      g_nowNs += c.frameNs;
      _gmFrame();
      stepped += gmpElapsedTime;
    }
    const double passed = static_cast<double>(g_nowNs - start) / 1e9;
    // The filter lags a frame: a frame either way, nothing that grows with
    // the count of frames.
    EXPECT_NEAR(stepped, passed, 0.0001 + c.frameNs / 1e9) << c.name;
  }
}

namespace {

uint32_t g_passes = 0;
uint32_t g_quitAfter = 0;
std::vector<uint32_t> g_frameCost;  // ms each pass takes, the last repeated
void pacedPass(uint32_t pass) {
  advanceMs(g_frameCost[std::min<size_t>(pass, g_frameCost.size() - 1)]);
  g_passes = pass + 1;
  if (g_passes == g_quitAfter) _gmQuitFlag = 1;
}

}  // namespace

// Pacing sleeps to a fixed grid of 1000 / limit ms: a fast pass waits for its
// tick, a slow one goes on at once without catching up; no limit never waits.
TEST_F(Framework, PacingByTheFrameLimit) {
  const struct {
    const char* name;
    int32_t limit;
    std::vector<uint32_t> cost;
    std::vector<uint32_t> slept;
  } cases[] = {
      {"unlimited", 0, {10, 50, 10}, {}},
      {"30 a second",
       30,
       {10, 10, 50, 10, 10, 10},
       {23, 23, 6, 23}},  // grid 33 66 99(late) 132 165; the last pass quits
      {"above 1000: period 0", 2000, {10}, {}},
  };
  _gmSetLoopHook(pacedPass);
  for (const auto& c : cases) {
    FakeClock clock;
    g_frameCost = c.cost;
    g_quitAfter = static_cast<uint32_t>(c.cost.size());
    _gmQuitFlag = 0;
    gmSetFrameLimit(c.limit);
    _gmMainLoop();
    EXPECT_EQ(g_passes, g_quitAfter) << c.name;
    EXPECT_EQ(g_slept, c.slept) << c.name;
  }
  // At 30 a second a simulated second of fast passes holds 30 of them at most.
  {
    FakeClock clock;
    g_frameCost = {1};
    g_quitAfter = 100;
    _gmQuitFlag = 0;
    gmSetFrameLimit(30);
    const uint32_t start = winTimeMs();
    _gmMainLoop();
    const uint32_t elapsed = winTimeMs() - start;
    EXPECT_GE(elapsed, 99u * 33u) << "100 passes need 99 full periods";
  }
  _gmSetLoopHook(nullptr);
  gmSetFrameLimit(0);
}

namespace {

int32_t g_unloadSteps = 0;  // frames the stand-in unloader still runs
uint32_t g_unloadPasses = 0;
int32_t unloadStandIn(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (message == GMP_TIMER && --g_unloadSteps == 0) gmpDestroyAddress(self->classId, self->number);
  return 1;
}
void countPass(uint32_t pass) {
  g_unloadPasses = pass + 1;
  if (pass > 100) _gmQuitFlag = 1;
}

}  // namespace

// A quit ends the loop at its next test, unless an unload runs: then the loop
// goes on until the unload has ended, so the map goes before the shutdown.
TEST_F(Framework, QuitWaitsForARunningUnload) {
  _gmSetLoopHook(countPass);
  for (const bool unloading : {false, true}) {
    SCOPED_TRACE(unloading);
    g_unloadSteps = 3;
    g_unloadPasses = 0;
    if (unloading) {
      ASSERT_NE(gmpCreateAddress(GM_ADR_UNLOAD, 0, GMPA_SYSTEM | GMPA_ENABLED, unloadStandIn, 0, 15), nullptr);
    }
    _gmQuitFlag = 1;
    _gmMainLoop();
    EXPECT_EQ(g_unloadPasses, unloading ? 3u : 0u);
    EXPECT_EQ(gmpFindAddress(GM_ADR_UNLOAD, 0), nullptr);
  }
  _gmSetLoopHook(nullptr);
}

namespace {

winEVENT event(int32_t kind) {
  winEVENT e;
  e.kind = kind;
  return e;
}
winEVENT keyDown(const char* name) {
  winEVENT e = event(WIN_EVENT_KEY_DOWN);
  e.key = winKeycodeFromName(name);
  return e;
}
winEVENT typed(uint32_t c, int32_t repeat) {
  winEVENT e = event(WIN_EVENT_CHAR);
  e.character = c;
  e.repeat = repeat;
  return e;
}
winEVENT activation(int32_t active) {
  winEVENT e = event(WIN_EVENT_ACTIVATE);
  e.active = active;
  return e;
}

}  // namespace

// Scripted events through the pump into the window procedure, and what each
// does to the flags and to the addresses the game sends to.
TEST_F(Framework, WindowProcedureFromScriptedEvents) {
  g_watched = {GMP_KEY_PRESSED, GM_WINDOW_MAXIMIZE, 600};
  ASSERT_TRUE(_gmCreateMainWindow());
  ASSERT_NE(gmpCreateAddress(GM_ADR_RENDER, 0, GMPA_SYSTEM, recorder, 0, 20), nullptr);
  gmpADDRESS* holder = gmpCreateAddress('FOCU', 0, GMPA_ENABLED, recorder, 0, 10);
  ASSERT_NE(holder, nullptr);
  gmpSetFocus(holder, 0, 0);

  struct Case {
    const char* name;
    bool startup;  // '&STA' exists
    std::vector<winEVENT> events;
    std::vector<Seen> seen;
    int32_t quit, closing, paused;
  };
  const std::vector<Case> cases = {
      {"key during start-up goes to the start-up",
       true,
       {keyDown("F9")},
       {{GM_ADR_STARTUP, 0, GMP_KEY_PRESSED, WIN_VK_F9}},
       0,
       0,
       0},
      {"activation is not acted on during start-up", true, {activation(0)}, {}, 0, 0, 0},
      {"close during start-up only quits", true, {event(WIN_EVENT_CLOSE)}, {}, 1, 0, 0},
      {"character to the focus holder", false, {typed('q', 0)}, {{'FOCU', 0, GMP_KEY_PRESSED, 'q'}}, 0, 0, 0},
      {"repeated character ignored", false, {typed('q', 1)}, {}, 0, 0, 0},
      {"maximize tells the render address",
       false,
       {event(WIN_EVENT_MAXIMIZE)},
       {{GM_ADR_RENDER, 0, GM_WINDOW_MAXIMIZE, 0}},
       0,
       0,
       0},
      {"deactivation pauses", false, {activation(0)}, {}, 0, 0, 1},
      {"reactivation resumes", false, {activation(0), activation(1)}, {}, 0, 0, 0},
      {"F9 outside developer mode does nothing", false, {keyDown("F9")}, {}, 0, 0, 0},
      {"close unloads with quit", false, {event(WIN_EVENT_CLOSE)}, {}, 1, 1, 0},
      {"second close ignored", false, {event(WIN_EVENT_CLOSE), event(WIN_EVENT_CLOSE)}, {}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    g_seen.clear();
    _gmQuitFlag = _gmClosingFlag = _gmPausedFlag = 0;
    if (c.startup) {
      ASSERT_NE(gmpCreateAddress(GM_ADR_STARTUP, 0, GMPA_SYSTEM, recorder, 0, 1), nullptr);
    }
    for (const winEVENT& e : c.events) winPushEvent(e);
    _gmPumpingFlag = 1;
    winPumpEvents();
    _gmPumpingFlag = 0;
    winPumpEvents();  // what was posted meanwhile
    if (c.startup) gmpDestroyAddress(GM_ADR_STARTUP, 0);
    EXPECT_EQ(g_seen, c.seen) << c.name;
    EXPECT_EQ(_gmQuitFlag, c.quit) << c.name;
    EXPECT_EQ(_gmClosingFlag, c.closing) << c.name;
    EXPECT_EQ(_gmPausedFlag, c.paused) << c.name;
    EXPECT_EQ(gmpIsGMPStopped() != 0, c.paused != 0) << c.name;
    if (_gmPausedFlag) winSendMessage(_gmMainWindow, GM_WM_ACTIVATE, 1, 0);
  }

  // The game's own broadcast message: wParam is the message, lParam its parameter.
  g_seen.clear();
  winPostMessage(_gmMainWindow, GM_WM_BROADCAST, 600, 7);
  winPumpEvents();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{GM_ADR_RENDER, 0, 600, 7}, {'FOCU', 0, 600, 7}}));
}

// A network session (the lobby or a race) keeps its game running when the
// window loses the focus: its car is the other players' too. The same
// deactivation pauses a game without one.
TEST_F(Framework, DeactivationInANetworkSessionKeepsTheGameRunning) {
  ASSERT_TRUE(_gmCreateMainWindow());
  static int32_t session = 0;
  gmNETSERVICES net{};
  net.version = GM_NET_VERSION;
  net.gmnIsSessionActive = [] { return session; };
  ASSERT_EQ(gmInstallNet(&net), 1);
  for (const int32_t inSession : {1, 0}) {
    SCOPED_TRACE(inSession);
    session = inSession;
    _gmPausedFlag = 0;
    winPushEvent(activation(0));
    winPumpEvents();
    winPumpEvents();  // what was posted meanwhile
    EXPECT_EQ(_gmPausedFlag, inSession ? 0 : 1);
    EXPECT_EQ(gmpIsGMPStopped() != 0, !inSession);
    winPushEvent(activation(1));
    winPumpEvents();
    winPumpEvents();
    EXPECT_EQ(_gmPausedFlag, 0);
    EXPECT_EQ(gmpIsGMPStopped(), 0);
  }
  gmInstallNet(nullptr);
}

namespace {

// An unload of a close with quit: a few frames, then it goes and quits.
int32_t g_quitUnloadSteps = 0;
int32_t quittingUnload(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (message == GMP_TIMER && --g_quitUnloadSteps == 0) {
    gmpDestroyAddress(self->classId, self->number);
    gmQuit();
  }
  return 1;
}
uint32_t g_boundedPasses = 0;
void boundedPass(uint32_t pass) {
  g_boundedPasses = pass + 1;
  // A loop that waits for the window to become active again would never end.
  if (pass >= 10) {
    gmpDestroyAddress(GM_ADR_UNLOAD, 0);
    _gmQuitFlag = 1;
  }
}

}  // namespace

// A close that arrives while the window is inactive is carried out at once:
// the framework resumes, the unload it started runs its three frames and
// quits, and the loop ends without the window becoming active again.
TEST_F(Framework, ACloseWhileInactiveEndsTheLoop) {
  ASSERT_TRUE(_gmCreateMainWindow());
  g_quitUnloadSteps = 3;
  ASSERT_NE(gmpCreateAddress(GM_ADR_UNLOAD, 0, GMPA_SYSTEM | GMPA_ENABLED, quittingUnload, 0, 15), nullptr);
  winPushEvent(activation(0));
  winPushEvent(event(WIN_EVENT_CLOSE));
  _gmSetLoopHook(boundedPass);
  _gmMainLoop();
  _gmSetLoopHook(nullptr);
  EXPECT_EQ(g_boundedPasses, 3u);
  EXPECT_EQ(_gmQuitFlag, 1);
  EXPECT_EQ(_gmClosingFlag, 1);
  EXPECT_EQ(_gmPausedFlag, 0);
  EXPECT_EQ(gmpIsGMPStopped(), 0);
  EXPECT_EQ(gmpFindAddress(GM_ADR_UNLOAD, 0), nullptr);
}

namespace {

// Developer mode for one test, with the framework's settings store up.
class DeveloperMode {
 public:
  DeveloperMode() {
    ok = framework.start({.title = "Drovak"}) && gmdRegisterDefaults();
    VEKCommandLine dev;
    dev.Parse("-dev");
    ok = ok && _gmcParseCmdLine(&dev) && gmcIsDevMode();
  }
  ~DeveloperMode() {
    _gmcResetOptions();
    framework.stop();
  }
  drovak::testing::Framework framework;
  bool ok = false;
};

}  // namespace

TEST_F(Framework, FixedTimeReplacesTheStepInDeveloperMode) {
  FakeClock clock;
  {
    DeveloperMode dev;
    ASSERT_TRUE(dev.ok);
    const struct {
      int32_t fixed;
      float step;
    } cases[] = {{40, 0.04f}, {0, 0.02f}, {500, 0.2f}};
    for (const auto& c : cases) {
      vekCfgSetInt(VEKCFG_APP, nullptr, "FixedTime", c.fixed);
      _gmSetFrameTiming(20, winPerfCounter());
      _gmFrame();
      EXPECT_FLOAT_EQ(gmpElapsedTime, c.step) << c.fixed;
    }
  }
  // Outside developer mode the setting is not read.
  _gmSetFrameTiming(20, winPerfCounter());
  _gmFrame();
  EXPECT_FLOAT_EQ(gmpElapsedTime, 0.02f);
}

// In developer mode F9 toggles the developer switch and F11 closes through
// the same unload as the window's close.
TEST_F(Framework, DeveloperKeysOfTheWindowProcedure) {
  DeveloperMode dev;
  ASSERT_TRUE(dev.ok);
  ASSERT_TRUE(_gmCreateMainWindow());
  const struct {
    std::vector<const char*> keys;
    int32_t devSwitch, closing;
  } cases[] = {{{"F9"}, 1, 0}, {{"F9", "F9"}, 0, 0}, {{"F11"}, 0, 1}};
  for (const auto& c : cases) {
    gmDevSwitch = 0;
    _gmQuitFlag = _gmClosingFlag = 0;
    for (const char* k : c.keys) winPushEvent(keyDown(k));
    winPumpEvents();
    EXPECT_EQ(gmDevSwitch, c.devSwitch) << c.keys.size() << c.keys[0];
    EXPECT_EQ(_gmClosingFlag, c.closing) << c.keys[0];
    EXPECT_EQ(_gmQuitFlag, c.closing) << c.keys[0];
  }
}

// ---- the debug switches ---------------------------------------------------------

// The table in developer mode: one entry per name in any letter case, the
// value following the root setting of its name, 100 entries at most.
TEST_F(Framework, DebugSwitchesFollowTheirRootSettings) {
  DeveloperMode dev;
  ASSERT_TRUE(dev.ok);
  _gmdClearDebugVars();
  EXPECT_EQ(gmdAddDebugVar("crab", nullptr, 7), 1);
  EXPECT_EQ(gmdGetDebugVar("crab"), 0);  // starts at 0 whatever the initial value asked
  vekCfgSetInt(VEKCFG_APP, nullptr, "crab", 3);
  EXPECT_EQ(gmdGetDebugVar("CRAB"), 3);
  EXPECT_EQ(gmdAddDebugVar("Crab", nullptr, 0), 1);  // listed already: the value stays
  EXPECT_EQ(gmdGetDebugVar("crab"), 3);
  vekCfgSetInt(VEKCFG_APP, nullptr, "CRAB", 0);
  EXPECT_EQ(gmdGetDebugVar("crab"), 0);
  // One listed so far: 99 more fit, the 101st is refused and follows nothing.
  for (int i = 0; i < 99; ++i) EXPECT_EQ(gmdAddDebugVar(("sw" + std::to_string(i)).c_str(), nullptr, 0), 1) << i;
  EXPECT_EQ(gmdAddDebugVar("vulture", nullptr, 0), 0);
  EXPECT_EQ(vekCfgFindValue(nullptr, "vulture", 0), nullptr);
  EXPECT_EQ(gmdAddDebugVar("CRAB", nullptr, 0), 1);  // a listed name still answers 1
  vekCfgSetInt(VEKCFG_APP, nullptr, "sw98", 5);
  EXPECT_EQ(gmdGetDebugVar("sw98"), 5);
  EXPECT_EQ(gmdGetDebugVar("never listed"), 0);
  _gmdClearDebugVars();
}

TEST_F(Framework, DebugSwitchesAreForDeveloperModeOnly) {
  drovak::testing::Framework framework;
  ASSERT_TRUE(framework.start({.title = "Drovak"}) && gmdRegisterDefaults());
  ASSERT_FALSE(gmcIsDevMode());
  _gmdClearDebugVars();
  EXPECT_EQ(gmdAddDebugVar("seagull", nullptr, 0), 0);
  EXPECT_EQ(vekCfgFindValue(nullptr, "seagull", 0), nullptr);  // no setting made for it
  ASSERT_NE(vekCfgAddInt(VEKCFG_APP, nullptr, "seagull"), nullptr);
  vekCfgSetInt(VEKCFG_APP, nullptr, "seagull", 1);
  EXPECT_EQ(gmdGetDebugVar("seagull"), 0);
}
