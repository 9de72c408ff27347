// Quitting the game (gmQuit, as the console, scripts and menus quit it) at
// each point of its life: the program in-process headless on the demo data,
// -dev -map of the cars' flat test level, a scripted keyboard whose state
// read is the frame's hook. With a map up the quit unloads it as the window's
// close does, the map's objects first, before the shutdown takes the scene;
// a load under way ends first. The sanitizer sees every shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "cars/car.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"
#include "testing/scratch.h"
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
  for (scnINSTANCE* o = scene ? scene->firstLive : nullptr; o; o = o->next) ++n;
  return n;
}

bool carReady() {
  if (gmpFindAddress(GM_ADR_LOAD, 0) || gmpFindAddress(GM_ADR_STARTUP, 0)) return false;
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
void frame() {
  Seen& s = g_seen;
  ++s.frames;
  if (s.quit) {
    ++s.framesAfterQuit;
    s.objectsAfterQuit = liveObjects();
    s.loadAfterQuit = s.loadAfterQuit || gmpFindAddress(GM_ADR_LOAD, 0);
    return;
  }
  if (s.frames > kGiveUp) {
    if (!s.gaveUp) {
      winEVENT e;
      e.kind = WIN_EVENT_CLOSE;
      winPushEvent(e);
    }
    s.gaveUp = true;
    return;
  }
  if (!quitPoint(s)) return;
  s.quit = true;
  s.quitLoadStage = gmpFindAddress(GM_ADR_LOAD, 0) ? gmfGetLoader()->stage : -1;
  s.objectsAtQuit = liveObjects();
  gmQuit();
}

// The platform keyboard, passed through; its state read is the frame's hook.
class HookedKeyboard final : public inp8Device {
 public:
  explicit HookedKeyboard(std::unique_ptr<inp8Device> real) : real_(std::move(real)) {}
  const inp8DeviceInfo& Info() const override { return real_->Info(); }
  int32_t SetCooperativeLevel(intptr_t w, uint32_t f) override { return real_->SetCooperativeLevel(w, f); }
  uint32_t CooperativeLevel() const override { return real_->CooperativeLevel(); }
  int32_t SetDeadZone(int32_t t) override { return real_->SetDeadZone(t); }
  int32_t DeadZone() const override { return real_->DeadZone(); }
  int32_t SetBufferSize(int32_t n) override { return real_->SetBufferSize(n); }
  int32_t Acquire() override { return real_->Acquire(); }
  int32_t Unacquire() override { return real_->Unacquire(); }
  bool IsAcquired() const override { return real_->IsAcquired(); }
  int32_t Poll() override { return real_->Poll(); }
  int32_t GetKeyboardState(inp8KeyboardState* s) override {
    frame();
    return real_->GetKeyboardState(s);
  }
  int32_t GetMouseState(inp8MouseState* s) override { return real_->GetMouseState(s); }
  int32_t GetJoystickState(inp8JoystickState* s) override { return real_->GetJoystickState(s); }
  int32_t GetKeyEvents(inp8KeyEvent* e, int32_t* n) override { return real_->GetKeyEvents(e, n); }
  std::string ButtonName(int32_t i) const override { return real_->ButtonName(i); }
  std::string AxisName(int32_t a) const override { return real_->AxisName(a); }
  std::string SliderName(int32_t s) const override { return real_->SliderName(s); }
  std::string HatName(int32_t h) const override { return real_->HatName(h); }

 private:
  std::unique_ptr<inp8Device> real_;
};

// A platform input system whose keyboard is hooked.
class HookedInput final : public inp8System {
 public:
  HookedInput() : real_(inp8CreateSystem(false)) { real_->AddScript(INP8_KIND_KEYBOARD, "Keyboard"); }
  inp8Script* AddScript(int32_t kind, const std::string& name) override { return real_->AddScript(kind, name); }
  std::vector<inp8DeviceInfo> EnumDevices(int32_t kind) override { return real_->EnumDevices(kind); }
  std::unique_ptr<inp8Device> CreateDevice(const std::string& id) override {
    auto device = real_->CreateDevice(id);
    if (device && device->Info().kind == INP8_KIND_KEYBOARD)
      return std::make_unique<HookedKeyboard>(std::move(device));
    return device;
  }
  void SetFocus(bool focused) override { real_->SetFocus(focused); }
  bool HasFocus() const override { return real_->HasFocus(); }

 private:
  std::unique_ptr<inp8System> real_;
};

// One run of the program; its exit code.
int runGame(const std::string& name, bool map) {
  const std::string config = drovak::testing::scratchDir("quitgame/" + name);
  drovak::testing::writeText(config + "/" GM_AUTOEXEC_GM, "");
  drovak::testing::writeText(config + "/" GM_CONFIG_GM,
                             "Debuglevel = 5\nSet \"FixedTime\" " + std::to_string(kStepMs) + "\n" +
                                 drovak::testing::readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  inpSetSystemFactory([] { return std::unique_ptr<inp8System>(std::make_unique<HookedInput>()); });
  std::string commandLine = "-dev -ini \"" + config + "\"";
  if (map) commandLine += " -map " DEMO_TEST_DB;
  vekApp.Init(commandLine.c_str());
  const int rc = gmcInitPreset();
  vekApp.Term();
  inpSetSystemFactory(nullptr);
  return rc;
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
  gmInstallProgramClasses();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen = Seen();
    g_seen.when = c.when;
    g_seen.loadStage = c.loadStage;
    std::string folder = c.name;
    std::replace_if(
        folder.begin(), folder.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    const int rc = runGame(folder, c.map);
    const Seen& s = g_seen;
    const std::string log =
        drovak::testing::readText(drovak::testing::scratchDir("quitgame/" + folder) + "/" GM_LOG_FILE);
    EXPECT_EQ(rc, 0);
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
