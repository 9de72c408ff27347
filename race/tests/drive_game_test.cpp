// The player's car in the game: the program in-process headless on the demo
// data with -dev -map of the cars' flat test level, every frame a fixed step
// of the framework, and a scripted keyboard that holds the keys of the race
// layout. The car, set up from the level's "Player" marker, drives at the
// ramp straight ahead and climbs it, never through the wall behind it; the
// chase camera follows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "cars/car.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/gm.h"
#include "platform/input8/input8.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kDriveFrames = 30 * 1000 / kStepMs;  // at most thirty seconds of throttle
constexpr int32_t kOnTopFrames = 1000 / kStepMs;       // on the ramp's top before the run ends
constexpr int32_t kGiveUp = 3000;                      // frames, should the load never end
constexpr uint32_t kRaceStart = 601;                   // the countdown's start of the race

// The window's close: the map unloads, then the program ends.
void close() {
  winEVENT e;
  e.kind = WIN_EVENT_CLOSE;
  winPushEvent(e);
}

// What the frames saw.
struct Seen {
  int32_t frames = 0;
  int32_t driving = 0;  // frames with the throttle held
  int32_t onTop = 0;    // of them, high on the ramp
  float rampX = 0;      // across the level where the ramp begins
  bool passedRamp = false;
  bool bound = false;
  bool closed = false;
  float startZ = 0, startY = 0;
  float maxZ = -1e9f, maxY = -1e9f;
  float minCameraFar = 1e9f;
  int32_t cameraBehind = 0;  // frames with the viewport camera behind the car
  inp8Script* keyboard = nullptr;
};
Seen g_seen;

// The player's car takes the controls and the viewport camera as the map's
// entry script would give them, and the race starts as the countdown starts
// it, when nobody has done so yet.
void bindPlayer(scnINSTANCE* object) {
  gmpADDRESS* address = object->address;
  if (!gmGetControlInst(0)) gmpSetFocus(address, GM_FOCUS_CONTROL, 0);
  if (gmCAMERA* camera = gmCameraGet(0); camera && !gmGetCameraTargetInst(0))
    gmCameraSetTarget(camera, address, 0);
  carCAR_DATA* car = carOf(object);
  if (car && car->setup && car->setup->raceState == 0) gmpSend(address, kRaceStart, 0, nullptr);
}

// Runs once a frame, when the input layer reads the keyboard.
void frame() {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp && !s.closed) {
    s.closed = true;
    close();
  }
  const bool busy = gmpFindAddress(GM_ADR_LOAD, 0) || gmpFindAddress(GM_ADR_STARTUP, 0);
  scnINSTANCE* object = busy ? nullptr : gmGetPlayerInst(0);
  carCAR_DATA* car = carOf(object);
  if (!car || !car->ready) return;
  const r3dV p = car->body.position;
  if (!s.bound) {
    bindPlayer(object);
    s.bound = true;
    s.startZ = p.z;
    s.startY = p.y;
    s.keyboard->KeyDown(INP8_SC_UP);
    return;
  }
  if (p.y > s.startY + 0.75f * DEMO_TEST_RAMP_TOP) ++s.onTop;
  if (!s.passedRamp && p.z >= DEMO_TEST_RAMP_Z0) {
    s.passedRamp = true;
    s.rampX = p.x;
  }
  if (++s.driving > kDriveFrames || s.onTop > kOnTopFrames) {
    s.keyboard->KeyUp(INP8_SC_UP);
    if (!s.closed) close();
    s.closed = true;
    return;
  }
  s.maxZ = std::max(s.maxZ, p.z);
  s.maxY = std::max(s.maxY, p.y);
  if (gmCAMERA* camera = gmCameraGet(0)) {
    s.minCameraFar = std::min(s.minCameraFar, camera->camera.farDist);
    if (s.driving > 1 && camera->camera.matrix.m[14] < p.z - 0.1f) ++s.cameraBehind;
  }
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

// A platform input system of one scripted keyboard.
class ScriptedInput final : public inp8System {
 public:
  ScriptedInput() : real_(inp8CreateSystem(false)) {
    g_seen.keyboard = real_->AddScript(INP8_KIND_KEYBOARD, "Keyboard");
  }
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

}  // namespace

TEST(DriveGame, ThrottleDrivesThePlayersCarUpTheRamp) {
  const std::string config = drovak::testing::scratchDir("drivegame");
  // Every frame steps the framework by the same time.
  drovak::testing::writeText(config + "/" GM_AUTOEXEC_GM, "");
  drovak::testing::writeText(config + "/" GM_CONFIG_GM,
                             "Debuglevel = 5\nSet \"FixedTime\" " + std::to_string(kStepMs) + "\n" +
                                 drovak::testing::readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM));
  inpSetSystemFactory([] { return std::unique_ptr<inp8System>(std::make_unique<ScriptedInput>()); });
  gmInstallProgramClasses();
  const std::string commandLine = "-dev -ini \"" + config + "\" -map " DEMO_TEST_DB;
  vekApp.Init(commandLine.c_str());
  const int rc = gmcInitPreset();
  vekApp.Term();
  inpSetSystemFactory(nullptr);

  const Seen& s = g_seen;
  const std::string log = drovak::testing::readText(config + "/" GM_LOG_FILE);
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(s.bound) << "the player's car was never ready; frames " << s.frames << "\n" << log;
  EXPECT_NEAR(s.startZ, DEMO_TEST_START_Z, 0.5f);
  // Forward onto the ramp and up to its top, never through the wall.
  EXPECT_NEAR(s.rampX, 0.0f, 0.5f);
  EXPECT_GT(s.onTop, kOnTopFrames) << "the car did not climb the ramp in " << s.driving << " frames; maxZ "
                                   << s.maxZ << " rampX " << s.rampX;
  EXPECT_GT(s.maxY, s.startY + 0.9f * DEMO_TEST_RAMP_TOP);
  EXPECT_LT(s.maxZ, DEMO_TEST_WALL_Z);
  // The chase camera set the viewport: its far plane, and behind the car.
  EXPECT_FLOAT_EQ(s.minCameraFar, 500.0f);
  EXPECT_GT(s.cameraBehind, s.driving / 2);
}
