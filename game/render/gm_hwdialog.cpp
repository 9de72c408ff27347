// The start-up hardware dialog as the game answers it without showing it:
// the stored driver and the usual window or full-screen size, written into
// the render hardware's settings.
// Depends on the render hardware manager and the settings store.
#include "game/gm_local.h"

#include "core/framework/vekcfg.h"
#include "engine/rhw/rhw.h"

// The start-up hardware dialog as it answers when it is not shown: the
// stored driver, else the first; 800 x 600, else 640 x 480, else the mode
// nearest to 800 x 600, in a window or full screen as Video/VIDEO_RunInWindow
// says; written into the RHW section.
namespace {
rhwMODE* g_hardwareMode = nullptr;
int32_t g_hardwareWindow = 0;
}  // namespace
int gmHardwareDialog() {
  g_hardwareMode = nullptr;
  rhwDRIVER** drivers = nullptr;
  if (rhwGetDrivers(&drivers) <= 0) return 0;
  char name[RHW_NAME_SIZE] = "";
  vekCfgGetString(VEKCFG_APP, "RHW", "Driver", name, sizeof name);
  rhwDRIVER* driver = rhwFindDriver(name);
  if (!driver) driver = drivers[0];
  g_hardwareWindow = 0;
  vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", &g_hardwareWindow);
  if (g_hardwareWindow) {
    if (!(driver->caps & RHW_CAPS_WINDOW)) return 0;
    g_hardwareMode = rhwFindWindowMode(driver, 800, 600);
    if (!g_hardwareMode) g_hardwareMode = rhwFindWindowMode(driver, 640, 480);
  } else {
    const int32_t sizes[][3] = {{800, 600, 32}, {800, 600, 16}, {640, 480, 32}, {640, 480, 16}};
    for (const auto& m : sizes)
      if (!g_hardwareMode) g_hardwareMode = rhwFindMode(driver, m[0], m[1], m[2]);
  }
  // A display without either size still runs the game.
  if (!g_hardwareMode && (g_hardwareMode = rhwFindNearestMode(driver, 800, 600, 32)) != nullptr)
    vekWarning("Neither 800x600 nor 640x480 is offered; %ix%i is used", static_cast<int>(g_hardwareMode->width),
               static_cast<int>(g_hardwareMode->height));
  if (!g_hardwareMode) return 0;
  vekCfgSetString(VEKCFG_APP, "RHW", "Driver", driver->name);
  return 1;
}
int gmHardwareDialogWrite() {
  if (!g_hardwareMode) return 0;
  vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", g_hardwareMode->width);
  vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", g_hardwareMode->height);
  vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", g_hardwareMode->bpp);
  vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", g_hardwareWindow);
  return 1;
}
