// The main loop, one frame, frame pacing and the window procedure. The loop
// pumps the window's messages, runs a frame unless paused and, with a frame
// limit, sleeps to an absolute deadline on a fixed grid: at most that many
// passes a second, and a pass that ends past its deadline does not wait.
// Depends on the message framework, the engine's services table (viewport
// cameras) and render calls, and the platform window layer and clock.
#include "game/start/gm_start_local.h"

#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/shd/shd.h"
#include "engine/svc/svc.h"
#include "game/sound/gm_intro.h"
#include "platform/win/winclock.h"
#include "platform/win/winwindow.h"

// ---- state -----------------------------------------------------------------

namespace {

constexpr float GM_STEP_MIN = 0.0001f;  // seconds
constexpr float GM_STEP_MAX = 0.2f;     // keeps physics stable after stalls
constexpr uint32_t GM_PAUSED_WAIT_MS = 1000;

// The next frame's step in ms, its fraction kept: a step cut to whole
// milliseconds would lose up to one a frame, all of a frame's time above a
// thousand frames a second.
double g_carryMs = 0;
uint64_t g_lastEnd = 0;  // the high-resolution clock at the end of the last frame
int32_t g_frameLimit = 0;
gmLOOPHOOK g_loopHook = nullptr;
// The settings read every frame, kept by the store's change count.
vekCFGKEPT g_vsync{}, g_pending{}, g_useBkColor{}, g_bkColor{}, g_fixedTime{};

// ---- internal functions ----------------------------------------------------

int32_t storeInt(vekCFGKEPT* kept, const char* key, int32_t fallback) {
  int32_t v = fallback;
  return vekCfgGetIntKept(kept, VEKCFG_APP, nullptr, key, &v) ? v : fallback;
}

// The render bracket: shows the previous frame, then draws this one.
void renderFrame() {
  const bool hw = rhwIsInitedHW() != 0;
  if (hw) {
    int32_t vsync = storeInt(&g_vsync, "VIDEO_VSync", 0), pending = storeInt(&g_pending, "VIDEO_Pending", 0);
    vekLogPrintf(8, "rhwSwapBuffers: %i %i\n", static_cast<int>(vsync), static_cast<int>(pending));
    rhwSwapBuffers(vsync, pending);
  }
  const bool scene = _gmScene != nullptr;
  if (hw) {
    vekLogPrintf(8, "Call rhwBeginScene\n");
    rhwBeginScene();
    if (scene) {
      vekLogPrintf(8, "Call rendBeginFrame\n");
      rendBeginFrame();
    }
    vekLogPrintf(8, "Call rhwClearBackBuffer\n");
    rhwClearBackBuffer(1, static_cast<uint32_t>(storeInt(&g_useBkColor, "REND_UseBkColor", 0)),
                       static_cast<uint32_t>(storeInt(&g_bkColor, "REND_BkColor", 0)));
    // While the device is being (re)acquired only the render address draws.
    if (gmHardwareIsAcquiring()) gmpSendTo(GM_ADR_RENDER, 0, GMP_DRAW, 0, nullptr);
    else gmpBroadcast(GMP_DRAW, 0, GMPB_ENABLED | GMPB_PRIORITY);
  }
  vekLogPrintf(8, "Call shdDropAllSources\n");
  shdDropAllSources();
  if (hw && scene) {
    vekLogPrintf(8, "Call rendEndFrame\n");
    rendEndFrame();
  }
  if (hw) {
    vekLogPrintf(8, "Call rhwEndScene\n");
    rhwEndScene();
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

void _gmSetFrameTiming(double carryMs, uint64_t lastEnd) {
  g_carryMs = carryMs;
  g_lastEnd = lastEnd;
}
double _gmGetFrameCarry() { return g_carryMs; }
void _gmSetLoopHook(gmLOOPHOOK hook) { g_loopHook = hook; }

void gmSetFrameLimit(int32_t framesPerSecond) { g_frameLimit = framesPerSecond > 0 ? framesPerSecond : 0; }
int32_t gmGetFrameLimit() { return g_frameLimit; }

double gmTimeGetTime() { return static_cast<double>(winTimeMs()); }

void _gmFrame() {
  vekLogPrintf(8, "Entering to call frame\n");
  double ms = g_carryMs;
  if (gmcIsDevMode()) {
    // A fixed step makes a developer's runs repeatable.
    int32_t fixed = storeInt(&g_fixedTime, "FixedTime", 0);
    if (fixed != 0) ms = static_cast<double>(static_cast<uint32_t>(fixed));
  }
  _gmpSetElapsedTime(ms, GM_STEP_MIN, GM_STEP_MAX);
  vekLogPrintf(8, "gmpCallFrame with elapsed time %.3f ms\n", ms);
  gmpCallFrame(-2, GM_STEP_MIN, GM_STEP_MAX);
  gmpBroadcastEx(GMP_TIMER_CLASS, 0, GMPB_SYSTEM | GMPB_CLASSES | GMPB_PRIORITY, nullptr, nullptr, nullptr);
  gmpBroadcast(GMP_TIMER, 0, GMPB_PRIORITY);
  gmpBroadcast(GM_FRAME_TICK2, 0, GMPB_PRIORITY);
  const svcSERVICES* svc = svcGet();
  for (int32_t i = 0, n = svc->cameraGetCount(); i < n; ++i) {
    gmCAMERA* camera = svc->cameraGet(i);
    if (!camera) continue;
    if (camera->target) gmpSend(camera->target, GMP_CAMERA_PLACE, camera, nullptr);
    gmpBroadcast(GMP_AFTER_CAMERA_CHANGE, camera, GMPB_PRIORITY);
  }
  gmpBroadcast(GM_FRAME_TICK3, 0, GMPB_PRIORITY);
  renderFrame();
  // Low-pass filter: 0.51 of the measured time and 0.49 of the step just used,
  // so one slow frame does not double the next step.
  // The frame is measured on the high-resolution clock: whole milliseconds
  // would make a fast frame's step swing between 0 and 1 ms.
  const uint64_t now = winPerfCounter();
  const double measured = static_cast<double>(now - g_lastEnd) * 1000.0 / static_cast<double>(winPerfFrequency());
  g_carryMs = 0.51 * measured + 490.0 * static_cast<double>(gmpElapsedTime);
  g_lastEnd = now;
  vekLogPrintf(8, "Call frame: success\n");
}

void _gmMainLoop() {
  int32_t previousLimit = -1;
  uint32_t periodMs = 0;
  uint32_t deadline = winTimeMs();
  vekPrint("_gmMainLoop: starting %i", static_cast<int>(_gmQuitFlag));
  // A quit waits for a running unload: a quit with a map up has turned the
  // window's close into one, and the map's objects must go while the scene
  // they live in is still there. The unload with quit quits again at its end.
  for (uint32_t pass = 0; !_gmQuitFlag || gmpFindAddress(GM_ADR_UNLOAD, 0); ++pass) {
    if (_gmPausedFlag) winWaitEvent(GM_PAUSED_WAIT_MS);
    _gmPumpingFlag = 1;
    winPumpEvents();
    _gmPumpingFlag = 0;
    // A close or quit is carried out while the window is inactive too: the
    // unload it started needs frames, and activation is no longer acted on.
    if (_gmPausedFlag && (_gmClosingFlag || _gmQuitFlag)) {
      _gmPausedFlag = 0;
      gmpResumeGMP();
    }
    if (!_gmPausedFlag) {
      // The debug camera's single step: this pass's frame runs with the
      // framework not idle, then the game is frozen again.
      const bool step = _gmZeroTakeStep() && gmpIsGMPIdle();
      if (step) {
        vekLogPrintf(5, "Debug camera: one frame\n");
        gmpClearGMPIdle();
      }
      _gmFrame();
      if (step) gmpSetGMPIdle();
    }
    if (g_frameLimit != previousLimit) {
      previousLimit = g_frameLimit;
      periodMs = g_frameLimit ? 1000u / static_cast<uint32_t>(g_frameLimit) : 0;
      deadline = winTimeMs();  // the grid starts now
    }
    if (g_loopHook) g_loopHook(pass);
    // A paused loop neither runs frames nor waits on the grid.
    if (!g_frameLimit || _gmPausedFlag || _gmQuitFlag) continue;
    deadline += periodMs;
    const uint32_t now = winTimeMs();
    const int32_t late = static_cast<int32_t>(now - deadline);
    if (late < 0) {
      // A playing intro presents its pictures while the loop waits.
      if (!gmIntroWait(deadline)) winSleepUntilMs(deadline);
    } else if (periodMs) {
      // Past the deadline: go on at once, and keep the grid where it would
      // have been without catching up on the missed ticks.
      deadline += static_cast<uint32_t>(late) / periodMs * periodMs;
    } else {
      deadline = now;
    }
  }
}
