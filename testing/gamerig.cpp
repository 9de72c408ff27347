// The game in-process on the demo data with a scripted keyboard: the
// platform keyboard passed through, its state read calling the frame hook;
// the OpenGL device or the recording one behind the 3D driver.
// Depends on the game's start-up and configuration, the program's installer,
// the input services' and the 3D driver's system factories, the platform
// input, window and graphics layers and the scratch folders of the tests.
#include "testing/gamerig.h"

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "apps/drovak/drovak_app.h"
#include "core/framework/vekapp.h"
#include "core/messages/gmp.h"
#include "engine/d3d8/d3d8.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "game/gm.h"
#include "game/start/gm_start_testface.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8_fake.h"
#include "platform/input8/input8.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"
#include "testing/camera.h"
#include "testing/inp8forward.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_media.h"
#include "ui/frame/ui_frame.h"
#include "ui/ui.h"

namespace drovak::testing {

// ---- state -----------------------------------------------------------------

namespace {

// The run in progress: its hook and the keyboard the game reads.
struct Rig {
  const GameFrame* frame = nullptr;
  const GamePass* pass = nullptr;
  inp8Script* keyboard = nullptr;
  bool developer = true;
};
Rig g_rig;

// ---- internal functions ----------------------------------------------------

// One capable adapter with the desktop's modes; no output kept over the
// thousands of frames of a race.
gfx8System* recordingSystem() {
  gfx8FakeSetup setup;
  setup.adapters.push_back(gfx8FakeDefaultAdapter());
  setup.keepOutput = false;
  return gfx8CreateFakeSystem(setup);
}

void frame() {
  // Frames as fast as they come: the step is fixed, the frame limit of the
  // settings would only wait.
  if (g_rig.developer) gmSetFrameLimit(0);
  if (g_rig.frame && *g_rig.frame && g_rig.keyboard) (*g_rig.frame)(*g_rig.keyboard);
}

void loopPass(uint32_t) {
  if (g_rig.pass && *g_rig.pass) (*g_rig.pass)();
}

// The platform keyboard, passed through; its state read is the frame's hook.
class HookedKeyboard final : public drovak::testing::ForwardDevice {
 public:
  using ForwardDevice::ForwardDevice;
  int32_t GetKeyboardState(inp8KeyboardState* s) override {
    frame();
    return real().GetKeyboardState(s);
  }
};

// A platform input system of one scripted keyboard.
class ScriptedInput final : public drovak::testing::ForwardSystem {
 public:
  ScriptedInput() { g_rig.keyboard = real().AddScript(INP8_KIND_KEYBOARD, "Keyboard"); }

 protected:
  std::unique_ptr<inp8Device> Wrap(std::unique_ptr<inp8Device> device) override {
    if (device->Info().kind == INP8_KIND_KEYBOARD) return std::make_unique<HookedKeyboard>(std::move(device));
    return device;
  }
};

}  // namespace

// ---- public functions ------------------------------------------------------

GameRun runGame(const GameRigOptions& options, const GameFrame& hook) {
  GameRun run;
  run.config = scratchDir(options.scratch);
  // Every frame steps the framework by the same time.
  writeText(run.config + "/" GM_AUTOEXEC_GM,
            options.developer ? "" : readText(std::string(gmcDataFolder()) + "/" DEMO_MEDIA_AUTOEXEC));
  // The test's lines before the demo data's, its Set lines after them: a
  // value it sets wins over the demo data's own (the later Set wins).
  std::string before, sets;
  for (size_t at = 0; at < options.configLines.size();) {
    size_t end = options.configLines.find('\n', at);
    end = end == std::string::npos ? options.configLines.size() : end + 1;
    const std::string line = options.configLines.substr(at, end - at);
    (line.rfind("Set ", 0) == 0 ? sets : before) += line;
    at = end;
  }
  writeText(run.config + "/" GM_CONFIG_GM, "Debuglevel = " + std::to_string(options.debugLevel) +
                                               "\nSet \"FixedTime\" " + std::to_string(options.stepMs) + "\n" +
                                               before + readText(std::string(gmcDataFolder()) + "/" GM_CONFIG_GM) +
                                               sets);
  // The user settings of a first start, as `make run` begins with them.
  if (!options.keepSettings || readText(run.config + "/" GM_SETTINGS_FILE).empty())
    writeText(run.config + "/" GM_SETTINGS_FILE,
              readText(std::string(gmcDataFolder()) + "/" DEMO_USER_SETTINGS_FILE));
  g_rig.frame = &hook;
  g_rig.pass = &options.pass;
  g_rig.developer = options.developer;
  if (options.pass) _gmSetLoopHook(loopPass);
  inpSetSystemFactory([] { return std::unique_ptr<inp8System>(std::make_unique<ScriptedInput>()); });
  gmInstallProgramClasses();
  const bool recording = options.renderer == GameRenderer::kRecording;
  const d3d8SYSTEMFACTORY previousSystem = d3d8SetSystemFactory(recording ? recordingSystem : nullptr);
  winSetOpenGLSurfaces(recording ? 0 : 1);
  std::string commandLine = std::string(options.developer ? "-dev " : "") + "-ini \"" + run.config + "\"";
  if (!options.map.empty()) commandLine += " -map " + options.map;
  vekApp.Init(commandLine.c_str());
  run.rc = gmcInitPreset();
  vekApp.Term();
  if (options.pass) _gmSetLoopHook(nullptr);
  winSetOpenGLSurfaces(1);
  d3d8SetSystemFactory(previousSystem);
  inpSetSystemFactory(nullptr);
  g_rig = Rig{};
  run.log = readText(run.config + "/" GM_LOG_FILE);
  return run;
}

void closeGame() {
  winEVENT e;
  e.kind = WIN_EVENT_CLOSE;
  winPushEvent(e);
}

bool gameBusy() { return gmpFindAddress(GM_ADR_LOAD, 0) || gmpFindAddress(GM_ADR_STARTUP, 0); }

gmpDIALOG* shownMenuScreen(gmpPROC screen) {
  return screen && shownScreen() == screen ? gmpGetTopDialog() : nullptr;
}

gmpPROC shownScreen() {
  gmpDIALOG* d = gmpGetTopDialog();
  const gmrFRAME* f = gmrFrameOf(d);
  return f && d->self->proc == gmrMenuFrameProc && f->shown && !f->pendingMessage ? f->screen : nullptr;
}

bool isInterfacePreview(const scnINSTANCE* object) {
  for (const auto& set : gmrPreviewCars)
    for (const scnINSTANCE* car : set)
      if (object && car == object) return true;
  return false;
}

namespace {

const struct {
  uint32_t classId;
  int32_t number;
} kRaceOverlays[] = {{GM_CLASS_COCKPIT, GM_COCKPIT_NUMBER},
                     {GM_CLASS_COCKPIT, GM_SPLIT_COCKPIT_NUMBER},
                     {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER},
                     {GM_CLASS_MINIMAP, GM_MINIMAP_NUMBER + 1}};
// Those the last hide switched off: a show brings back only these.
bool g_overlaysHidden[std::size(kRaceOverlays)] = {};

}  // namespace

void hideRaceOverlays() {
  for (size_t i = 0; i < std::size(kRaceOverlays); ++i)
    if (gmpADDRESS* a = gmpFindAddress(kRaceOverlays[i].classId, kRaceOverlays[i].number)) {
      g_overlaysHidden[i] = g_overlaysHidden[i] || (a->flags & GMPA_ENABLED) != 0;
      gmpEnableAddress(a, 0);
    }
}

void showRaceOverlays() {
  for (size_t i = 0; i < std::size(kRaceOverlays); ++i) {
    gmpADDRESS* a = gmpFindAddress(kRaceOverlays[i].classId, kRaceOverlays[i].number);
    if (a && g_overlaysHidden[i]) gmpEnableAddress(a, 1);
    g_overlaysHidden[i] = false;
  }
}

int32_t lookAtCameraAnswer(uint32_t message, vekPtrInt param, const r3dV& eye, const r3dV& target) {
  if (message == GMP_CREATE || message == GMP_DESTROY || message == GMP_SET_FOCUS || message == GMP_KILL_FOCUS)
    return 1;
  if (message != GMP_CAMERA_PLACE) return 0;
  gmCAMERA* camera = GMP_CAMERA_PLACE.read(param);
  if (!camera) return 0;
  cameraLookAt(&camera->camera, eye, target);
  return 1;
}

void ArrowKeys::hold(inp8Script& keyboard, bool up, bool down, bool left, bool right) {
  const int32_t scans[4] = {INP8_SC_UP, INP8_SC_DOWN, INP8_SC_LEFT, INP8_SC_RIGHT};
  const bool want[4] = {up, down, left, right};
  for (int32_t i = 0; i < 4; ++i) {
    if (want[i] == held_[i]) continue;
    held_[i] = want[i];
    if (want[i]) keyboard.KeyDown(scans[i]);
    else keyboard.KeyUp(scans[i]);
  }
}

bool MenuKeys::release(inp8Script& keyboard) {
  if (held_ < 0) return true;
  keyboard.KeyUp(held_);
  held_ = -1;
  return false;
}

void MenuKeys::tap(inp8Script& keyboard, int32_t scan) {
  keyboard.KeyDown(scan);
  held_ = scan;
}

bool MenuKeys::settled(bool shown, int32_t frames) {
  shownFor_ = shown ? shownFor_ + 1 : 0;
  return shownFor_ > frames;
}

bool MenuKeys::settledOn(gmpPROC screen, int32_t frames) {
  return settled(screen && shownScreen() == screen, frames);
}

bool MenuKeys::settledOnAny(int32_t frames) { return settled(shownScreen() != nullptr, frames); }

bool MenuKeys::focusAndPress(inp8Script& keyboard, gmpDIALOG* dialog, gmpADDRESS* button) {
  if (!dialog || !button || lost_) return false;
  if (dialog->curItem == button) {
    tap(keyboard, INP8_SC_RETURN);
    return true;
  }
  if (++tabs_ > kTabsMax) lost_ = true;
  else tap(keyboard, INP8_SC_TAB);
  return false;
}

void MenuKeys::restart() {
  shownFor_ = 0;
  tabs_ = 0;
}

std::vector<uint32_t> grabFrame(uint32_t* width, uint32_t* height) {
  pxaPICTURE picture{};
  std::vector<uint32_t> out;
  if (rhwGrabScreen(0, &picture) && picture.levels[0]) {
    *width = picture.header.width;
    *height = picture.header.height;
    const auto* words = reinterpret_cast<const uint32_t*>(picture.levels[0]);
    out.assign(words, words + size_t(*width) * *height);
  }
  vekFree(picture.levels[0]);
  return out;
}

bool probeFrame(const std::vector<uint32_t>& frame, uint32_t width, uint32_t height, const r3dV& world,
                uint32_t* word) {
  gmCAMERA* camera = gmCameraGet(0);
  r2dV screen{};
  if (frame.size() < size_t(width) * height || !camera ||
      !rendProjectPoint(&camera->camera, &world, nullptr, &screen))
    return false;
  if (!(screen.x >= 0.0f && screen.y >= 0.0f)) return false;
  const auto x = static_cast<uint32_t>(screen.x), y = static_cast<uint32_t>(screen.y);
  if (x >= width || y >= height) return false;
  *word = frame[size_t(y) * width + x];
  return true;
}

}  // namespace drovak::testing
