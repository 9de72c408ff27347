// The render system address 'GRND' and the video hardware: the acquisition
// state by state on the real driver (headless on llvmpipe) driven by
// GMP_TIMER, its failures, the window-mode switch, the render flags, the
// hardware choice with a stand-in for the library's set-up dialog, the light
// maps' shading, the render system. (The frame of a whole run is probed by
// the race's frame test, which has the program's classes.)
#include "game/render/gm_render_local.h"
#include "game/render/gm_render_testface.h"

#include "core/dataio/tio.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/d3d8/d3d8.h"
#include "engine/font/font.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config_testface.h"
#include "game/objects/gm_objects.h"
#include "game/sound/gm_sound.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8.h"
#include "platform/win/winbox.h"
#include "platform/win/windialog.h"
#include "platform/win/windisplay.h"
#include "platform/win/winwindow.h"
#include "services/sound/snd8.h"
#include "testing/dialogcheck.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

intptr_t quietProc(winWINDOW*, uint32_t, uintptr_t, intptr_t) { return 0; }

using drovak::testing::readText;
using drovak::testing::writeText;

// An installed console handler, told apart from the stand-in by its address.
int32_t consoleProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return _gmStandInClassProc(message, sender, param, userData, self);
}

// The set-up dialog's stand-in: counts its calls, then writes the choice it
// was given (or none) and answers as the user did.
struct Dialog {
  int32_t calls = 0;
  std::string writes;  // the driver name it stores; "" keeps the stored one
  int32_t answer = 1;
} g_dialog;
int32_t dialogStandIn(void*) {
  ++g_dialog.calls;
  if (!g_dialog.writes.empty()) vekCfgSetString(VEKCFG_APP, "RHW", "Driver", g_dialog.writes.c_str());
  return g_dialog.answer;
}

// The device through the real driver, the settings the hardware reads and
// 'GRND' 0 with a null main window.
class Render : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    winSetHeadless(1);
    g_dialog = Dialog();
    using drovak::testing::Parts;
    ASSERT_TRUE(framework.start({.title = "Drovak",
                                 .parts = Parts::kFramework | Parts::kData | Parts::kMessages,
                                 .reports = drovak::testing::Channels::kVekErrors,
                                 .messages = {200, 100, 100, 150, 50}}))
        << framework.failure();
    ASSERT_EQ(gmVideoRegisterDefaults(), 1);
    registerRhw();
    ASSERT_EQ(txmInit(nullptr, 100), 1);
    rhwRegisterDriverSource(d3d8GetDriverSource());
    ASSERT_EQ(rhwInit(), 1);
    rhwDRIVER** drivers = nullptr;
    ASSERT_GT(rhwGetDrivers(&drivers), 0);
    driver_ = drivers[0]->name;
    _gmMainWindow = winCreateWindow(GM_WINDOW_CLASS, GM_WINDOW_TITLE, 640, 480, quietProc);
    ASSERT_NE(_gmMainWindow, nullptr);
    ASSERT_EQ(_gmCreateRenderAddress(), 1);
    _gmQuitFlag = 0;
  }
  void TearDown() override {
    _gmSetHardwareDialog(nullptr);
    _gmResetRender();
    framework.stop(drovak::testing::Parts::kMessages);
    winDestroyWindow(_gmMainWindow);
    _gmMainWindow = nullptr;
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
    gfx8SetDisplays(nullptr, -1);
    winSetDisplays(nullptr, -1);
    txmTerm();
    _gmcResetOptions();
    _gmQuitFlag = 0;
    winClearEvents();
    framework.stop();
  }
  bool hasError(const std::string& text) const { return framework.reports.error(text); }
  // What the shared library registers for the video set-up.
  static void registerRhw() {
    ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "RHW"), 1);
    ASSERT_NE(vekCfgAddString(VEKCFG_APP, "RHW", "Driver", RHW_NAME_SIZE), nullptr);
    for (const char* key : {"XResolution", "YResolution", "BPP", "WindowMode", "WaitWSync", "WaitPending",
                            "DeactOff", "ActOn", "ShowShift", "Monitor"})
      ASSERT_NE(vekCfgAddInt(VEKCFG_APP, "RHW", key), nullptr) << key;
  }
  void store(const char* driver, int32_t width, int32_t height, int32_t window, int32_t showShift = 1) {
    vekCfgSetString(VEKCFG_APP, "RHW", "Driver", driver);
    vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", width);
    vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", height);
    vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", 32);
    vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", window);
    vekCfgSetInt(VEKCFG_APP, "RHW", "ShowShift", showShift);
  }
  static void setInt(const char* section, const char* key, int32_t value) {
    vekCfgSetInt(VEKCFG_APP, section, key, value);
  }
  static int32_t getInt(const char* section, const char* key) {
    int32_t v = -1;
    vekCfgGetInt(VEKCFG_APP, section, key, &v);
    return v;
  }
  static int32_t tick() { return gmpSendTo(GM_ADR_RENDER, 0, GMP_TIMER, 0, nullptr); }
  // The states after each frame until the acquisition ends (at most 20).
  static std::vector<int32_t> runAcquisition() {
    std::vector<int32_t> states;
    for (int i = 0; i < 20 && gmHardwareIsAcquiring() && _gmAcquireState() != GM_ACQUIRE_FAILED; ++i) {
      tick();
      states.push_back(_gmAcquireState());
    }
    return states;
  }
  static void setDevMode(bool on) {
    _gmcResetOptions();
    if (!on) return;
    VEKCommandLine line;
    line.Parse("-dev");
    ASSERT_EQ(_gmcParseCmdLine(&line), 1);
  }
  std::string driver_;
  drovak::testing::Framework framework;
};

}  // namespace

// Start-up: states 2 to 5, the device opens at 4, the first textures and
// the end at 5; the framework is idle meanwhile and the window placed. A
// re-apply with the same choice keeps the device and runs 2 to 11.
TEST_F(Render, AcquisitionRunsStateByState) {
  store(driver_.c_str(), 640, 480, 1);
  ASSERT_EQ(gmInitHardware(0), 1);
  EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_FIRST);
  EXPECT_EQ(_gmAcquireLoadAll(), 1);
  EXPECT_EQ(gmpIsGMPIdle(), 1);
  EXPECT_EQ(rhwIsInitedHW(), 0);
  std::vector<int32_t> states;
  std::vector<int32_t> open;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tick(), 1);
    states.push_back(_gmAcquireState());
    open.push_back(rhwIsInitedHW());
  }
  EXPECT_EQ(states, (std::vector<int32_t>{3, 4, 5, GM_ACQUIRE_IDLE}));
  EXPECT_EQ(open, (std::vector<int32_t>{0, 0, 1, 1}));
  EXPECT_EQ(gmpIsGMPIdle(), 0);
  EXPECT_EQ(gmHardwareIsAcquiring(), 0);
  EXPECT_NE(scnCreateCB, nullptr);  // the scene's objects get their driver data
  int32_t left = -1, top = -1, width = 0, height = 0, full = -1;
  ASSERT_EQ(winGetPlacement(_gmMainWindow, &left, &top, &width, &height, &full), 1);
  EXPECT_EQ(std::vector<int32_t>({left, top, width, height, full}), std::vector<int32_t>({0, 0, 640, 480, 0}));
  EXPECT_EQ(_gmHardwareRequest() & RHW_REQ_WINDOW, RHW_REQ_WINDOW);

  ASSERT_EQ(gmInitHardware(1), 1);
  EXPECT_EQ(_gmAcquireLoadAll(), 0);
  EXPECT_EQ(runAcquisition(), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10, 11, GM_ACQUIRE_IDLE}));
  EXPECT_EQ(rhwIsInitedHW(), 1);
  EXPECT_EQ(tick(), 1);  // idle: nothing happens
  EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_IDLE);

  gmpSendTo(GM_ADR_RENDER, 0, GMP_SYSTEM_STOP, 0, nullptr);
  EXPECT_EQ(rhwIsInitedHW(), 0);
  EXPECT_EQ(gmpSendTo(GM_ADR_RENDER, 0, GMP_SYSTEM_RESUME, 0, nullptr), 1);
  EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_FIRST);
}

// A device that does not open fails the start-up with 588 and a sub-code of
// the driver's last error; a texture that does not load with sub-code 0.
// The state stays failed and the program quits.
TEST_F(Render, FailuresReportTheHardwareStageWithSubCodes) {
  // Front-buffer rendering in a window is refused by the driver's open.
  setDevMode(true);
  setInt("Video", "VIDEO_FrontBuf", 1);
  store(driver_.c_str(), 640, 480, 1);
  const std::tuple<int32_t, int32_t> cases[] = {{RHW_OPENERR_INVALIDCALL, 1000},
                                                {RHW_OPENERR_NOTAVAILABLE, 1001},
                                                {RHW_OPENERR_OUTOFVIDEOMEMORY, 1002},
                                                {RHW_OPENERR_OTHER, 1003},
                                                {RHW_OPENERR_NONE, 1003}};
  for (const auto& [error, subCode] : cases) {
    framework.reports.errors.clear();
    _gmQuitFlag = 0;
    ASSERT_EQ(gmInitHardware(0), 1);
    rhwSetOpenError(error);
    runAcquisition();
    EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_FAILED) << error;
    EXPECT_EQ(rhwIsInitedHW(), 0);
    EXPECT_EQ(_gmStartupFailCode(), 588);
    EXPECT_TRUE(hasError("code 588 (" + std::to_string(subCode) + ")")) << error;
    EXPECT_EQ(_gmQuitFlag, 1);
    tick();
    EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_FAILED);
    EXPECT_EQ(gmHardwareIsAcquiring(), 1);
  }

  // A texture of the first set without a file.
  setDevMode(false);
  setInt("Video", "VIDEO_FrontBuf", 0);
  const txmCREATE missing{"no_such_texture", 0, 0x40};
  ASSERT_NE(txmCreateTexture(&missing), nullptr);
  framework.reports.errors.clear();
  ASSERT_EQ(gmInitHardware(0), 1);
  EXPECT_EQ(runAcquisition(), (std::vector<int32_t>{3, 4, 5, GM_ACQUIRE_FAILED}));
  EXPECT_TRUE(hasError("code 588 (0)"));
}

// The window-mode switch (message 136) is declined while the device is
// acquired, during the start-up and during a map load, and then leaves the
// setting alone; otherwise it toggles the setting and re-opens the device.
TEST_F(Render, WindowModeSwitchIsDeclinedWhileBusy) {
  store(driver_.c_str(), 640, 480, 1);
  auto toggle = [] { return gmpSendTo(GM_ADR_RENDER, 0, GM_WINDOW_MAXIMIZE, 0, nullptr); };
  ASSERT_EQ(gmInitHardware(0), 1);
  EXPECT_EQ(toggle(), 0);  // acquiring
  EXPECT_EQ(getInt("RHW", "WindowMode"), 1);
  runAcquisition();
  ASSERT_EQ(rhwIsInitedHW(), 1);
  for (uint32_t busy : {GM_ADR_STARTUP, GM_ADR_LOAD}) {
    ASSERT_NE(gmpCreateAddress(busy, 0, GMPA_SYSTEM, gmIdleSystemProc, 0, 1), nullptr);
    EXPECT_EQ(toggle(), 0);
    EXPECT_EQ(getInt("RHW", "WindowMode"), 1);
    gmpDestroyAddress(busy, 0);
  }
  // Twice in a row: the first starts a re-acquisition, the second is declined.
  EXPECT_EQ(toggle(), 1);
  EXPECT_EQ(getInt("RHW", "WindowMode"), 0);
  EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_FIRST);
  EXPECT_EQ(toggle(), 0);
  EXPECT_EQ(getInt("RHW", "WindowMode"), 0);
  runAcquisition();
  int32_t full = -1;
  ASSERT_EQ(winGetPlacement(_gmMainWindow, nullptr, nullptr, nullptr, nullptr, &full), 1);
  EXPECT_EQ(full, 1);
  // With the switch turned off the message is taken and nothing happens.
  setInt(nullptr, "Alt+Enter", 0);
  EXPECT_EQ(toggle(), 1);
  EXPECT_EQ(getInt("RHW", "WindowMode"), 0);
  EXPECT_EQ(_gmAcquireState(), GM_ACQUIRE_IDLE);
}

// A re-apply gives light maps the current brightness: each leaves the
// hardware and is loaded again from its kept copy, shaded; with light maps
// off, those of the light-map kind are not loaded at all.
TEST_F(Render, ReapplyShadesLightMapsAgain) {
  store(driver_.c_str(), 640, 480, 1);
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8888);
  h.width = h.height = 4;
  h.mipCount = 1;
  pxaPICTURE* picture = pxaCreateImage(&h);
  ASSERT_NE(picture, nullptr);
  for (int i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(picture->levels[0])[i] = 0xFF000000u;
  const txmCREATE lightMap{"lm_test", 0x800, TXM_LF_KEEP_COPY};
  const txmCREATE kind{"lm_kind", 0x10, 0};
  txmTEXTURE* t = txmCreateTexture(&lightMap);
  txmTEXTURE* k = txmCreateTexture(&kind);
  ASSERT_TRUE(t && k);
  ASSERT_EQ(txmSetTextureImage(t, picture, 1), 1);
  ASSERT_EQ(txmSetTextureImage(k, picture, 1), 1);
  pxaDestroyImage(picture);
  ASSERT_EQ(gmInitHardware(0), 1);
  runAcquisition();
  ASSERT_EQ(rhwIsInitedHW(), 1);
  auto firstPixel = [&] { return reinterpret_cast<const uint32_t*>(t->source->levels[0])[0]; };

  setInt("Video", "VIDEO_LMBrightness", 100);
  ASSERT_EQ(gmInitHardware(1), 1);
  runAcquisition();
  EXPECT_EQ(t->brightness, 100);
  EXPECT_NE(t->flags & TXM_SF_IN_VIDEO, 0u);
  EXPECT_EQ(firstPixel(), 0xFF808080u);
  EXPECT_EQ(k->loadFlags & TXM_LF_EXCLUDED, 0u);

  setInt("Video", "VIDEO_LMBrightness", 0);
  ASSERT_EQ(gmInitHardware(1), 1);
  runAcquisition();
  EXPECT_EQ(firstPixel(), 0xFF000000u);

  setInt("Video", "VIDEO_LightMaps", 0);
  ASSERT_EQ(gmInitHardware(1), 1);
  runAcquisition();
  EXPECT_NE(k->loadFlags & TXM_LF_EXCLUDED, 0u);
}

// Fog needs both switches; the other options follow their settings.
TEST_F(Render, RenderFlagsFollowTheSettings) {
  store(driver_.c_str(), 640, 480, 1);
  rhwDRIVER* d = rhwFindDriver(driver_.c_str());
  ASSERT_NE(d, nullptr);
  const bool fogCaps = (d->caps & RHW_CAPS_FOG) != 0;
  const std::tuple<int32_t, int32_t, bool> cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}};
  for (const auto& [useFog, fog, on] : cases) {
    setInt(nullptr, "VIDEO_UseFog", useFog);
    setInt("Video", "VIDEO_Fog", fog);
    setInt(nullptr, "VIDEO_MipMaps", fog);
    ASSERT_EQ(gmInitHardware(1), 1);
    runAcquisition();
    ASSERT_EQ(rhwIsInitedHW(), 1);
    EXPECT_EQ(rhwGetRenderFlags(RHW_OPT_FOG) != 0, on && fogCaps) << useFog << fog;
    EXPECT_EQ(rhwGetRenderFlags(RHW_OPT_MIPMAPS) != 0, fog != 0);
    EXPECT_NE(rhwGetRenderFlags(RHW_OPT_LINEAR), 0u);
  }
}

// Front-buffer rendering is asked for in developer mode only; vertical sync
// from its setting; triple buffering never (GL has no such request: the
// setting is kept and changes nothing).
TEST_F(Render, RequestFlagsFromTheSettings) {
  store(driver_.c_str(), 640, 480, 0);
  setInt("Video", "VIDEO_FrontBuf", 1);
  setInt("Video", "VIDEO_TripleBuf", 1);
  setInt(nullptr, "VIDEO_VSync", 1);
  for (bool dev : {false, true}) {
    setDevMode(dev);
    ASSERT_EQ(gmInitHardware(1), 1);
    EXPECT_EQ(_gmHardwareRequest(), (dev ? RHW_REQ_FRONT : 0u) | RHW_REQ_VSYNC) << dev;
    gmReleaseHardware();
  }
  setInt("Video", "FPS_Limit", 30);
  ASSERT_EQ(gmInitHardware(1), 1);
  EXPECT_EQ(gmGetFrameLimit(), 30);
}

// The hardware choice: ShowShift lets a stored choice through unless Shift is
// held; a stored driver that no longer exists opens the dialog until a usable
// one is chosen or Exit is; without asking, only the stored choice counts.
TEST_F(Render, ChooseHardwareShowsTheDialogWhenWanted) {
  _gmSetHardwareDialog(dialogStandIn);
  struct Case {
    const char* name;
    std::string stored;
    int32_t showShift;
    bool shift;
    std::string writes;
    int32_t answer;
    int32_t ask;
    int32_t result;
    int32_t calls;
  };
  const Case cases[] = {
      {"stored choice, no shift", driver_, 1, false, "", 1, 1, 1, 0},
      {"shift held", driver_, 1, true, "", 1, 1, 1, 1},
      {"ShowShift off", driver_, 0, false, "", 1, 1, 1, 1},
      {"driver gone, then chosen", "Gone driver", 1, false, driver_, 1, 1, 1, 1},
      {"driver gone, Exit", "Gone driver", 1, false, "", 0, 1, 0, 1},
      {"dialog cannot run", "Gone driver", 1, false, "", -1, 1, 0, 1},
      {"not asked, stored", driver_, 0, false, "", 1, 0, 1, 0},
      {"not asked, gone", "Gone driver", 1, false, "", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    store(c.stored.c_str(), 640, 480, 1, c.showShift);
    g_dialog = Dialog{0, c.writes, c.answer};
    winClearEvents();
    if (c.shift) {
      winEVENT e;
      e.kind = WIN_EVENT_KEY_DOWN;
      e.key = winKeycodeFromName("Left Shift");
      winPushEvent(e);
      winPumpEvents();
    }
    EXPECT_EQ(gmChooseHardware(c.ask), c.result) << c.name;
    EXPECT_EQ(g_dialog.calls, c.calls) << c.name;
  }
}

// A display whose only mode is 1024x768 (through the platform's display
// hooks) offers the usual sizes up to it; a stored size above every mode
// falls back to the nearest, 1024x768, with a warning, and the device opens.
TEST_F(Render, AStoredSizeNoDisplayOffersFallsBackToTheNearest) {
  rhwTerm();
  const gfx8DisplayMode only[] = {{1024, 768, 60, GFX8_FMT_X8R8G8B8}};
  const gfx8Display display{"only 1024x768", {1024, 768, 60, GFX8_FMT_X8R8G8B8}, only, 1};
  gfx8SetDisplays(&display, 1);
  winDISPLAY monitor{};
  monitor.right = monitor.workRight = 1024;
  monitor.bottom = monitor.workBottom = 768;
  monitor.primary = 1;
  monitor.depth = 32;
  winSetDisplays(&monitor, 1);
  ASSERT_EQ(rhwInit(), 1);
  rhwDRIVER** drivers = nullptr;
  ASSERT_EQ(rhwGetDrivers(&drivers), 1);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (int32_t k = 0; k < drivers[0]->modeCount; ++k)
    if (drivers[0]->modes[k]->bpp == 32)
      sizes.emplace_back(drivers[0]->modes[k]->width, drivers[0]->modes[k]->height);
  EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{640, 480}, {800, 600}, {1024, 768}}));

  framework.reports.warnings.clear();
  framework.reports.take(drovak::testing::Channels::kVekWarnings);
  store(drivers[0]->name, 1600, 1200, 1);
  EXPECT_EQ(gmChooseHardware(0), 1);
  EXPECT_EQ(framework.reports.warnings,
            (std::vector<std::string>{"rhwGetConfig(): mode 1600x1200x32 is not offered; 1024x768x32 is used"}));
  ASSERT_EQ(gmInitHardware(0), 1);
  runAcquisition();
  EXPECT_EQ(rhwIsInitedHW(), 1);
  int32_t left = -1, top = -1, width = 0, height = 0, full = -1;
  ASSERT_EQ(winGetPlacement(_gmMainWindow, &left, &top, &width, &height, &full), 1);
  EXPECT_EQ(std::pair(width, height), std::pair(1024, 768));
}

// The light maps' shading over the pixel formats: each colour channel moves
// brightness x 0.5 % towards its maximum, clamped to the channel; alpha and
// the other channels keep their bits.
TEST(LightMap, ShadingOverPixelFormats) {
  struct Case {
    int format;
    uint32_t in;
    int32_t brightness;
    uint32_t out;
  };
  const Case cases[] = {
      {PXA_FMT_I8, 0x00, 100, 0x80},
      {PXA_FMT_I8, 0xFF, 100, 0xFF},
      {PXA_FMT_I8, 100, 50, 139},
      {PXA_FMT_I8, 0x00, 150, 192},
      {PXA_FMT_I8, 200, 150, 242},
      {PXA_FMT_I8, 0x37, 0, 0x37},
      {PXA_FMT_RGB565, 0x0000, 100, 0x8410},
      {PXA_FMT_RGB565, 0xFFFF, 100, 0xFFFF},
      {PXA_FMT_RGB565, 0x0000, 200, 0xFFFF},
      {PXA_FMT_RGB565, 0x1234, 0, 0x1234},
      {PXA_FMT_RGB888, 0x0000FF, 100, 0x8080FF},
      {PXA_FMT_ARGB8888, 0x80000000, 100, 0x80808080},
      {PXA_FMT_ARGB4444, 0xF000, 100, 0xF888},
      {PXA_FMT_ARGB1555, 0x8000, 100, 0xC210},
  };
  for (const Case& c : cases) {
    pxaHEADER h{};
    pxaHeaderApplyFormat(&h, c.format);
    h.width = h.height = 1;
    h.mipCount = 1;
    pxaPICTURE* kept = pxaCreateImage(&h);
    pxaPICTURE* target = pxaCreateImage(&h);
    ASSERT_TRUE(kept && target);
    for (uint32_t b = 0; b < h.bytesPerPixel; ++b) kept->levels[0][b] = uint8_t(c.in >> (8 * b));
    EXPECT_EQ(gmShadeLightMap(kept, target, c.brightness), 1);
    uint32_t out = 0;
    for (uint32_t b = 0; b < h.bytesPerPixel; ++b) out |= uint32_t(target->levels[0][b]) << (8 * b);
    EXPECT_EQ(out, c.out) << "format " << c.format << " in 0x" << std::hex << c.in << " b " << std::dec
                          << c.brightness;
    pxaDestroyImage(kept);
    pxaDestroyImage(target);
  }
}

// The callback acts only on a light map holding both pictures, as a picture
// goes to the hardware; pictures of different layouts are left alone.
TEST(LightMap, CallbackActsOnLightMapsBeingUploaded) {
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, PXA_FMT_I8);
  h.width = h.height = 2;
  h.mipCount = 2;
  pxaPICTURE* kept = pxaCreateImage(&h);
  pxaPICTURE* source = pxaCreateImage(&h);
  ASSERT_TRUE(kept && source);
  kept->levels[0][0] = 0;
  kept->levels[1][0] = 0;
  txmTEXTURE t{};
  t.flags = 0x800;
  t.source = source;
  t.copy = kept;
  t.brightness = 100;
  EXPECT_EQ(gmLightMapBrightnessCB(&t, TXM_HW_ATTACH), 1);
  EXPECT_EQ(source->levels[0][0], 0);
  t.flags = 0;
  EXPECT_EQ(gmLightMapBrightnessCB(&t, TXM_HW_UPLOAD), 1);
  EXPECT_EQ(source->levels[0][0], 0);
  t.flags = 0x800;
  EXPECT_EQ(gmLightMapBrightnessCB(&t, TXM_HW_UPLOAD), 1);
  EXPECT_EQ(source->levels[0][0], 128);
  EXPECT_EQ(source->levels[1][0], 128);  // every level
  t.copy = nullptr;
  EXPECT_EQ(gmLightMapBrightnessCB(&t, TXM_HW_UPLOAD), 1);

  pxaHEADER other = h;
  other.width = 1;
  pxaPICTURE* small = pxaCreateImage(&other);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(gmShadeLightMap(kept, small, 100), 0);
  pxaDestroyImage(small);
  pxaDestroyImage(kept);
  pxaDestroyImage(source);
  EXPECT_FLOAT_EQ(gmGetScreenAspect(), 1.3333334f);
}

// The render system: the system font from the page texture, the four
// interface addresses of the registered classes ('&MSG' enabled). Without
// its page it fails: no page anywhere, or a page file that does not load. A
// slot of the page's name without its picture takes the file's picture: no
// second slot of that name is made.
TEST_F(Render, RenderSystemMakesFontAndInterfaceAddresses) {
  const uint32_t classes[] = {GM_ADR_DESKTOP, GM_ADR_MESSAGES, GM_ADR_CONSOLE, SSCN_CLASS};
  const int32_t numbers[] = {GM_DESKTOP_NUMBER, GM_MESSAGES_NUMBER, GM_CONSOLE_NUMBER, GM_STATSCENE_NUMBER};
  // The console's handler as the interface installs it; the others stand in.
  gmSetClassProc(GM_ADR_CONSOLE, consoleProc);
  for (uint32_t c : classes) ASSERT_EQ(_gmRegisterInterfaceClass(c), 1);
  gmSetClassProc(GM_ADR_CONSOLE, nullptr);
  EXPECT_EQ(_gmRegisterInterfaceClass('&XYZ'), 0);
  EXPECT_EQ(gmpFindClassID(GM_ADR_CONSOLE)->proc, consoleProc);
  EXPECT_EQ(gmpFindClassID(GM_ADR_DESKTOP)->proc, _gmStandInClassProc);
  EXPECT_EQ(gmpFindClassID(SSCN_CLASS)->proc, sscnProc);
  // The framework destroys the addresses; here between the tries.
  auto destroyAddresses = [&] {
    for (int i = 0; i < 4; ++i) gmpDestroyAddress(classes[i], numbers[i]);
  };
  auto slotsNamed = [](const char* name) {
    int32_t n = 0;
    for (int32_t i = 0; txmTEXTURE* t = txmGetByIndex(i); ++i) n += std::string(t->name) == name ? 1 : 0;
    return n;
  };
  const std::string folder = drovak::testing::scratchDir("render/pages");
  fs::remove_all(folder);
  fs::create_directories(folder);
  ASSERT_EQ(txmAddPath(folder.c_str(), 1), 1);
  for (const char* file : {"", "not a picture"}) {
    SCOPED_TRACE(file[0] ? "a page that does not load" : "no page anywhere");
    if (file[0]) writeText(folder + "/albet16.pxa", file);
    EXPECT_EQ(gmInitRenderSystem(), 0);
    EXPECT_EQ(gmGetSystemFont(), nullptr);
    EXPECT_EQ(gmpFindAddress(GM_ADR_CONSOLE, GM_CONSOLE_NUMBER), nullptr);
    gmTermRenderSystem();
  }

  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, PXA_FMT_ARGB8888);
  h.width = 256;
  h.height = 128;
  h.mipCount = 1;
  pxaPICTURE* page = pxaCreateImage(&h);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(pxaWriteFile((folder + "/albet16.pxa").c_str(), page), 1);
  const txmCREATE create{"albet16", 0, 0};
  txmTEXTURE* texture = txmCreateTexture(&create);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->source, nullptr);
  ASSERT_EQ(gmInitRenderSystem(), 1);
  EXPECT_NE(gmGetSystemFont(), nullptr);
  EXPECT_EQ(slotsNamed("albet16"), 1);
  EXPECT_NE(texture->source, nullptr);
  EXPECT_EQ(texture->pathTag, 1);
  gmTermRenderSystem();
  destroyAddresses();
  txmClearPaths();

  // The page the texture manager already holds.
  ASSERT_EQ(txmSetTextureImage(texture, page, 1), 1);
  pxaDestroyImage(page);
  ASSERT_EQ(gmInitRenderSystem(), 1);
  EXPECT_NE(gmGetSystemFont(), nullptr);
  EXPECT_EQ(slotsNamed("albet16"), 1);
  const std::tuple<uint32_t, int32_t, int32_t> addresses[] = {{GM_ADR_CONSOLE, GM_CONSOLE_NUMBER, 0},
                                                              {GM_ADR_MESSAGES, GM_MESSAGES_NUMBER, 1},
                                                              {GM_ADR_DESKTOP, GM_DESKTOP_NUMBER, 0},
                                                              {SSCN_CLASS, GM_STATSCENE_NUMBER, 0}};
  for (const auto& [classId, number, enabled] : addresses) {
    gmpADDRESS* a = gmpFindAddress(classId, number);
    ASSERT_NE(a, nullptr) << number;
    EXPECT_EQ((a->flags & GMPA_ENABLED) != 0, enabled != 0) << number;
  }
  gmTermRenderSystem();
  EXPECT_EQ(gmGetSystemFont(), nullptr);
}

namespace {

std::vector<std::string> g_boxes;
void boxSeen(const char* text, const char*, uint32_t, int) { g_boxes.emplace_back(text); }

std::string getText(const char* section, const char* key) {
  char text[RHW_NAME_SIZE] = "";
  vekCfgGetString(VEKCFG_APP, section, key, text, sizeof text);
  return text;
}

}  // namespace

// The start-up hardware dialog of event 10 through the scripted front end: a
// queued Quit tells whether it was shown (it answers there and stays queued
// when not). Its errors are told in a box and clear ShowShift.
TEST_F(Render, StartupHardwareDialog) {
  if (!vekCfgFindSection(VEKCFG_APP, "Sound")) ASSERT_EQ(vekCfgAddSection(VEKCFG_APP, "Sound"), 1);
  vekCfgAddString(VEKCFG_APP, "Sound", "SndDriver", RHW_NAME_SIZE);
  // What the game's settings register before the hardware stage.
  for (const char* key : {"VIDEO_RunInWindow", "VIDEO_Gamma"})
    if (!vekCfgHasKey(VEKCFG_APP, "Video", key)) ASSERT_NE(vekCfgAddInt(VEKCFG_APP, "Video", key), nullptr);
  // A desktop that holds 800 x 600 in a window (the headless one is 640 x 480).
  rhwTerm();
  const gfx8DisplayMode deskModes[] = {
      {640, 480, 60, GFX8_FMT_X8R8G8B8}, {800, 600, 60, GFX8_FMT_X8R8G8B8}, {1024, 768, 60, GFX8_FMT_X8R8G8B8}};
  const gfx8Display display{"desk 1024x768", {1024, 768, 60, GFX8_FMT_X8R8G8B8}, deskModes, 3};
  gfx8SetDisplays(&display, 1);
  winDISPLAY monitor{};
  monitor.right = monitor.workRight = 1024;
  monitor.bottom = monitor.workBottom = 768;
  monitor.primary = 1;
  monitor.depth = 32;
  std::snprintf(monitor.name, sizeof monitor.name, "%s", display.name);
  winSetDisplays(&monitor, 1);
  ASSERT_EQ(rhwInit(), 1);
  {
    rhwDRIVER** drivers = nullptr;
    ASSERT_GT(rhwGetDrivers(&drivers), 0);
    driver_ = drivers[0]->name;  // the driver's name carries its display's
  }
  g_boxes.clear();
  winBoxObserver before = winSetBoxObserver(boxSeen);
  winDialogClearScript();
  rhwDRIVER* driver = rhwFindDriver(driver_.c_str());
  ASSERT_NE(driver, nullptr);

  // Stored driver, ShowShift 1: no dialog, 800 x 600 x 32 at once.
  store(driver_.c_str(), 640, 480, 0, 1);
  setInt("Video", "VIDEO_RunInWindow", 0);
  winDialogPushScript("press 1037");
  ASSERT_EQ(gmHardwareChoose(false), 1);
  ASSERT_EQ(gmHardwareDialogWrite(), 1);
  EXPECT_EQ(getInt("RHW", "XResolution") * 10000 + getInt("RHW", "YResolution"), 8000600);
  EXPECT_EQ(getInt("RHW", "BPP"), 32);
  // Shift held: the dialog, whose Quit answers 0 with no box.
  EXPECT_EQ(gmHardwareChoose(true), 0);
  EXPECT_TRUE(g_boxes.empty());

  // No stored choice and one driver: the dialog opens with it selected and
  // Continue enabled (the default answer goes through); a stored sound
  // driver that is gone gives way to the enumeration's default.
  store("", 640, 480, 0, 1);
  vekCfgSetString(VEKCFG_APP, "Sound", "SndDriver", "a sound card long gone");
  snd8DRIVER sounds[GMS_MAX_DRIVERS] = {};
  int32_t def = -1;
  const int32_t soundCount = snd8EnumDrivers(sounds, GMS_MAX_DRIVERS, &def);
  winDialogPushScript("check 1043 1");
  winDialogPushScript("check 1041 0");
  winDialogPushScript("check 1051 1");
  winDialogPushScript("press 1036");
  setInt("Video", "VIDEO_Gamma", 70);
  ASSERT_EQ(gmHardwareChoose(false), 1);
  EXPECT_EQ(getText("RHW", "Driver"), driver_);
  EXPECT_EQ(getInt("Video", "VIDEO_RunInWindow"), 1);
  EXPECT_EQ(getInt("RHW", "ShowShift"), 0);
  EXPECT_EQ(getInt("Video", "VIDEO_Gamma"), 100);
  EXPECT_EQ(getText("Sound", "SndDriver"), def >= 0 && def < soundCount ? sounds[def].description : "");
  ASSERT_EQ(gmHardwareDialogWrite(), 1);
  EXPECT_EQ(getInt("RHW", "WindowMode"), 1);
  EXPECT_EQ(getInt("RHW", "XResolution"), 800);

  // A driver that cannot run in a window, window mode asked: error 402.
  store(driver_.c_str(), 640, 480, 0, 1);
  const uint32_t caps = driver->caps;
  driver->caps &= ~RHW_CAPS_WINDOW;
  EXPECT_EQ(gmHardwareChoose(false), 0);
  driver->caps = caps;
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_NE(g_boxes[0].find("cannot run the game in a window"), std::string::npos) << g_boxes[0];
  EXPECT_EQ(getInt("RHW", "ShowShift"), 0);

  // A driver that offers only 1024 x 768: error 401, ShowShift cleared.
  store(driver_.c_str(), 640, 480, 0, 1);
  setInt("Video", "VIDEO_RunInWindow", 0);
  rhwMODE only{1024, 768, RHW_MODE_WINDOW, 32, 60, 0};
  rhwMODE* onlyList[] = {&only};
  rhwMODE** modes = driver->modes;
  const int32_t modeCount = driver->modeCount;
  driver->modes = onlyList;
  driver->modeCount = 1;
  EXPECT_EQ(gmHardwareChoose(false), 0);
  EXPECT_EQ(gmHardwareDialogWrite(), 0);
  EXPECT_EQ(getInt("RHW", "ShowShift"), 0);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_NE(g_boxes[1].find("no usable screen mode"), std::string::npos) << g_boxes[1];
  // ShowShift cleared: the next choice asks, and its Quit tells no error.
  winDialogPushScript("press 1037");
  EXPECT_EQ(gmHardwareChoose(false), 0);
  EXPECT_EQ(g_boxes.size(), 2u);
  driver->modes = modes;
  driver->modeCount = modeCount;

  // In its ImGui window with the English texts, measured as drawn: each
  // text whole in its place (the Shift box's line too), none over another.
  drovak::testing::DialogLook look;
  store("", 640, 480, 0, 1);
  look.begin();
  winDialogPushScript("press 1037");
  EXPECT_EQ(gmHardwareChoose(false), 0);
  look.end();
  EXPECT_EQ(look.templates, std::set<int>{104});
  EXPECT_TRUE(look.problems.empty()) << look.lines();
  winDialogClearScript();
  winSetBoxObserver(before);
}
