// The start-up hardware dialog: the 3D driver, window or full screen, the
// gamma reset and the sound driver, chosen by the user when ShowShift is off,
// the stored driver is gone or Shift is held (SDL's state or -shift); then
// the screen mode follows from the driver (800 x 600, else 640 x 480) and
// goes into the RHW settings. A failure names its cause in a box and asks
// for the dialog at the next start.
// Depends on the render hardware manager, the sound layer's driver list, the
// settings store, the language table and the dialog model.
#include "game/render/gm_render_local.h"

#include <cstring>
#include <iterator>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/rhw/rhw.h"
#include "game/gm_texts.h"
#include "game/sound/gm_sound.h"
#include "platform/win/winbox.h"
#include "platform/win/windialog.h"
#include "platform/win/wintext.h"
#include "platform/win/winwindow.h"
#include "services/sound/snd8.h"

// ---- types -----------------------------------------------------------------

namespace {

constexpr int ID_DRIVERS = 1039, ID_WINDOW = 1043, ID_GAMMA = 1051, ID_SOUND = 1049, ID_SHOW_SHIFT = 1041,
              ID_CONTINUE = 1036, ID_QUIT = 1037;
constexpr int32_t GAMMA_RESET = 100;

const winDLGITEM HW_ITEMS[] = {
    {1038, WIN_CTL_TEXT, 7, 7, 200, 10, 1038, drovakHardwareText(1038), 0},
    {ID_DRIVERS, WIN_CTL_COMBO, 7, 18, 200, 60, 0, nullptr, 0},
    {ID_WINDOW, WIN_CTL_CHECK, 7, 35, 200, 10, ID_WINDOW, drovakHardwareText(ID_WINDOW), 0},
    {ID_GAMMA, WIN_CTL_CHECK, 7, 47, 200, 10, ID_GAMMA, drovakHardwareText(ID_GAMMA), 0},
    {1050, WIN_CTL_TEXT, 7, 62, 200, 10, 1050, drovakHardwareText(1050), 0},
    {ID_SOUND, WIN_CTL_COMBO, 7, 73, 200, 60, 0, nullptr, 0},
    {ID_SHOW_SHIFT, WIN_CTL_CHECK, 7, 91, 200, 10, ID_SHOW_SHIFT, drovakHardwareText(ID_SHOW_SHIFT), 0},
    {0, WIN_CTL_LINE, 7, 106, 200, 1, 0, nullptr, 0},
    {ID_CONTINUE, WIN_CTL_BUTTON, 97, 112, 50, 15, ID_CONTINUE, drovakHardwareText(ID_CONTINUE), WIN_DS_DEFAULT},
    {ID_QUIT, WIN_CTL_BUTTON, 157, 112, 50, 15, ID_QUIT, drovakHardwareText(ID_QUIT), 0},
};
const winDLGTEMPLATE HW_DIALOG = {104, "Vekstan Games", 214, 134, HW_ITEMS, static_cast<int>(std::size(HW_ITEMS))};

struct DialogState {
  rhwDRIVER** chosen;
  snd8DRIVER sound[GMS_MAX_DRIVERS];
};

// ---- state -----------------------------------------------------------------

rhwMODE* g_hardwareMode = nullptr;
int32_t g_hardwareWindow = 0;

// ---- internal functions ----------------------------------------------------

int32_t setting(const char* section, const char* key, int32_t fallback) {
  int32_t v = fallback;
  vekCfgGetInt(VEKCFG_APP, section, key, &v);
  return v;
}

rhwDRIVER* selectedDriver(const winDIALOG* d) {
  const int sel = winItemGetSel(d, ID_DRIVERS);
  return sel < 0 ? nullptr : reinterpret_cast<rhwDRIVER*>(winItemGetData(d, ID_DRIVERS, sel));
}

// Continue wants a driver; the window box a window-usable 800 x 600 of it.
void updateButtons(winDIALOG* d) {
  rhwDRIVER* driver = selectedDriver(d);
  winEnableItem(d, ID_CONTINUE, driver != nullptr);
  winEnableItem(d, ID_WINDOW, driver && rhwFindWindowMode(driver, 800, 600));
}

int hardwareProc(winDIALOG* d, int id, int notify, void* user) {
  auto* state = static_cast<DialogState*>(user);
  if (notify == WIN_NOTIFY_SELECT && id == ID_DRIVERS) updateButtons(d);
  if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
  if (id == ID_QUIT || id == WIN_DLG_CANCEL) return 0;
  if (id != ID_CONTINUE) return WIN_DLG_STAY;
  rhwDRIVER* driver = selectedDriver(d);
  if (!driver) return WIN_DLG_STAY;
  *state->chosen = driver;
  vekCfgSetInt(VEKCFG_APP, "RHW", "ShowShift", winGetCheck(d, ID_SHOW_SHIFT));
  vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_RunInWindow", winGetCheck(d, ID_WINDOW));
  const int sound = winItemGetSel(d, ID_SOUND);
  vekCfgSetString(VEKCFG_APP, "Sound", "SndDriver",
                  sound >= 0 ? state->sound[winItemGetData(d, ID_SOUND, sound)].description : "");
  if (winGetCheck(d, ID_GAMMA)) vekCfgSetInt(VEKCFG_APP, "Video", "VIDEO_Gamma", GAMMA_RESET);
  return WIN_DLG_OK;
}

// Runs the dialog; 1 with *driver chosen, 0 for Quit.
int32_t runDialog(rhwDRIVER** driver, int32_t count, rhwDRIVER** drivers) {
  winDIALOG* d = winDialogFromTemplate(HW_DIALOG);
  if (!d) return 0;
  DialogState state{driver, {}};
  for (int32_t i = 0; i < count; ++i) {
    const int at = winItemAdd(d, ID_DRIVERS, drivers[i]->name);
    winItemSetData(d, ID_DRIVERS, at, reinterpret_cast<intptr_t>(drivers[i]));
    if (drivers[i] == *driver) winItemSetSel(d, ID_DRIVERS, at);
  }
  if (count == 1 && winItemGetSel(d, ID_DRIVERS) < 0) winItemSetSel(d, ID_DRIVERS, 0);
  winSetCheck(d, ID_SHOW_SHIFT, setting("RHW", "ShowShift", 1));
  winSetCheck(d, ID_WINDOW, setting("Video", "VIDEO_RunInWindow", 0));
  if (vekCurTable) {
    winDialogSetCodePage(d, winCodePageOfLanguage(vekCurTable->language));
    vekSetDialogStrings(d, vekCurTable);
  }
  char wanted[RHW_NAME_SIZE] = "";
  vekCfgGetString(VEKCFG_APP, "Sound", "SndDriver", wanted, sizeof wanted);
  int32_t def = -1;
  const int32_t sounds = snd8EnumDrivers(state.sound, GMS_MAX_DRIVERS, &def);
  int selected = -1;
  for (int32_t i = 0; i < sounds; ++i) {
    const int at = winItemAdd(d, ID_SOUND, state.sound[i].description);
    winItemSetData(d, ID_SOUND, at, i);
    if (std::strcmp(state.sound[i].description, wanted) == 0) selected = at;
    else if (selected < 0 && i == def) winItemSetSel(d, ID_SOUND, at);
  }
  if (selected >= 0) winItemSetSel(d, ID_SOUND, selected);
  int32_t gammaChanges = 1;
  if (vekCfgGetIntIfPresent(VEKCFG_APP, nullptr, "Gamma_Changes", &gammaChanges) && gammaChanges == 0)
    winEnableItem(d, ID_GAMMA, 0);
  updateButtons(d);
  winDialogSetProc(d, hardwareProc, &state);
  const int result = winDialogRun(d);
  winDialogDestroy(d);
  return result == WIN_DLG_OK ? 1 : 0;
}

// A failure: string n of the language table in an error box, and the
// dialog at the next start.
int fail(int32_t textId) {
  winMessageBox(_gmMainWindow, gmcBoxText(textId), "", WIN_MB_ICONERROR);
  vekCfgSetInt(VEKCFG_APP, "RHW", "ShowShift", 0);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int gmHardwareChoose(bool shiftHeld) {
  g_hardwareMode = nullptr;
  rhwDRIVER** drivers = nullptr;
  const int32_t count = rhwGetDrivers(&drivers);
  if (count <= 0) return fail(DROVAK_TEXT_NO_3D_DRIVER);
  char name[RHW_NAME_SIZE] = "";
  vekCfgGetString(VEKCFG_APP, "RHW", "Driver", name, sizeof name);
  rhwDRIVER* driver = rhwFindDriver(name);
  if (setting("RHW", "ShowShift", 1) == 0 || !driver || shiftHeld)
    if (!runDialog(&driver, count, drivers)) return 0;
  g_hardwareWindow = setting("Video", "VIDEO_RunInWindow", 0);
  if (g_hardwareWindow && !(driver->caps & RHW_CAPS_WINDOW)) return fail(DROVAK_TEXT_NO_WINDOW_MODE);
  vekCfgSetString(VEKCFG_APP, "RHW", "Driver", driver->name);
  if (g_hardwareWindow) {
    g_hardwareMode = rhwFindWindowMode(driver, 800, 600);
    if (!g_hardwareMode) g_hardwareMode = rhwFindWindowMode(driver, 640, 480);
  } else {
    const int32_t sizes[][3] = {{800, 600, 32}, {800, 600, 16}, {640, 480, 32}, {640, 480, 16}};
    for (const auto& m : sizes)
      if (!g_hardwareMode) g_hardwareMode = rhwFindMode(driver, m[0], m[1], m[2]);
  }
  return g_hardwareMode ? 1 : fail(DROVAK_TEXT_NO_VIDEO_MODE);
}

int gmHardwareDialog() { return gmHardwareChoose(winStartupShift() != 0); }

int gmHardwareDialogWrite() {
  if (!g_hardwareMode) return 0;
  vekCfgSetInt(VEKCFG_APP, "RHW", "XResolution", g_hardwareMode->width);
  vekCfgSetInt(VEKCFG_APP, "RHW", "YResolution", g_hardwareMode->height);
  vekCfgSetInt(VEKCFG_APP, "RHW", "BPP", g_hardwareMode->bpp);
  vekCfgSetInt(VEKCFG_APP, "RHW", "WindowMode", g_hardwareWindow);
  return 1;
}
