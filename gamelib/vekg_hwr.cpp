// The video set-up dialog: the 3D driver, its screen mode (kept across
// drivers where the new one offers it), window mode, the Shift box and, when
// ManualDisplay asks for it, the monitor; the choice goes into the "RHW"
// section the render hardware reads. Without the monitor controls the
// dialog closes up over their place.
#include <cstdio>
#include <iterator>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/rhw/rhw.h"
#include "gamelib/gamelib_local.h"
#include "platform/win/wintext.h"

// ---- types -----------------------------------------------------------------

namespace {

constexpr int ID_DRIVERS = 1003, ID_MODES = 1016, ID_WINDOW = 1010, ID_SHOW_SHIFT = 1005, ID_MONITOR_LABEL = 1020,
              ID_MONITORS = 1023, ID_LINE = 1026, ID_CONTINUE = 1009, ID_EXIT = 1011;
// No control may use -1 as its id, because check, readChoice, windowCheck and fillModes compare
// with this value before they touch an optional control.
constexpr int ABSENT = -1;

// The controls the set-up logic works on; ABSENT marks one the dialog lacks.
struct ControlMap {
  vekgHARDWARE* hardware;
  // These two lists must exist in the dialog: the code below uses both ids without testing them
  // for ABSENT.
  int drivers, modes;
  int window, fullScreen, vsync, pending, deactOn, deactOff, actOn, actOff, showShift, monitors;
};

// The label and list of the monitors start hidden, and vekgHwrDialog either shows them or moves
// the line and the two buttons up over their place. A control added below them has to join that
// move.
const winDLGITEM HWR_ITEMS[] = {
    {VEKG_ID_ICON, WIN_CTL_ICON, 5, 5, 20, 20, 0, nullptr, 0},
    {1012, WIN_CTL_TEXT, 40, 5, 195, 10, 1012, vekgEnglish(1012), 0},
    {ID_DRIVERS, WIN_CTL_COMBO, 45, 15, 190, 45, 0, nullptr, 0},
    {1014, WIN_CTL_TEXT, 40, 30, 195, 8, 1014, vekgEnglish(1014), 0},
    {ID_MODES, WIN_CTL_COMBO, 45, 40, 90, 125, 0, nullptr, 0},
    {ID_WINDOW, WIN_CTL_CHECK, 40, 60, 200, 8, ID_WINDOW, vekgEnglish(ID_WINDOW), 0},
    {ID_SHOW_SHIFT, WIN_CTL_CHECK, 40, 71, 195, 8, ID_SHOW_SHIFT, vekgEnglish(ID_SHOW_SHIFT), 0},
    {ID_MONITOR_LABEL, WIN_CTL_TEXT, 40, 85, 195, 8, ID_MONITOR_LABEL, vekgEnglish(ID_MONITOR_LABEL),
     WIN_DS_HIDDEN},
    {ID_MONITORS, WIN_CTL_COMBO, 45, 95, 120, 125, 0, nullptr, WIN_DS_HIDDEN},
    {ID_LINE, WIN_CTL_LINE, 5, 115, 229, 1, 0, nullptr, 0},
    {ID_CONTINUE, WIN_CTL_BUTTON, 130, 120, 50, 15, ID_CONTINUE, "Continue", WIN_DS_DEFAULT},
    {ID_EXIT, WIN_CTL_BUTTON, 185, 120, 50, 15, ID_EXIT, vekgEnglish(ID_EXIT), 0},
};

// ---- internal functions ----------------------------------------------------

const char* libraryText(int id, void*) {
  // Null means there is no usable text: no language table, no entry, or an entry that begins with
  // '?'.
  vekSTRTABLE* table = vekgLanguage();
  const char* text = table ? _vekGetString(table, id) : nullptr;
  return text && text[0] != '?' ? text : nullptr;
}

void check(winDIALOG* d, int id, bool on) {
  // Skipping ABSENT here lets vekgHwrDialog set every option in turn without knowing which boxes
  // its dialog has.
  if (id != ABSENT) winSetCheck(d, id, on ? 1 : 0);
}

// The cast is unchecked, so T must match what was stored: the driver list holds rhwDRIVER pointers
// and the mode list rhwMODE pointers, while the monitor list holds plain indexes and must not be
// read through this. The objects stay in the hardware lists, which therefore have to outlive the
// dialog.
template <typename T>
T* selectedData(const winDIALOG* d, int id) {
  const int sel = winItemGetSel(d, id);
  return sel < 0 ? nullptr : reinterpret_cast<T*>(winItemGetData(d, id, sel));
}

// The first match wins; without a match the present selection stays.
void selectByData(winDIALOG* d, int id, intptr_t data) {
  const int count = winItemCount(d, id);
  for (int i = 0; i < count; ++i)
    if (winItemGetData(d, id, i) == data) {
      winItemSetSel(d, id, i);
      return;
    }
}

void windowCheck(winDIALOG* d, const ControlMap& map) {
  if (map.window == ABSENT) return;
  const rhwDRIVER* driver = selectedData<rhwDRIVER>(d, map.drivers);
  const rhwMODE* mode = selectedData<rhwMODE>(d, map.modes);
  // Without a driver the box is only disabled and its tick stays as it was.
  if (!driver) {
    winEnableItem(d, map.window, 0);
    return;
  }
  // A window needs the consent of both the driver and the selected mode. If either lacks it, the
  // tick is cleared as well as the box disabled, since readChoice looks at the tick alone and
  // would still store window mode.
  if ((driver->caps & RHW_CAPS_WINDOW) && mode && (mode->caps & RHW_MODE_WINDOW)) {
    winEnableItem(d, map.window, 1);
    return;
  }
  winEnableItem(d, map.window, 0);
  winSetCheck(d, map.window, 0);
  check(d, map.fullScreen, true);
}

// Refills the mode list for the selected driver, keeping `keep`'s size and
// depth where offered, else its size, else the first mode.
void fillModes(winDIALOG* d, const ControlMap& map, const rhwMODE* keep) {
  // Emptying comes before the driver test, so without a driver the list stays empty, no mode can
  // be read and Continue does nothing.
  winItemReset(d, map.modes);
  rhwDRIVER* driver = selectedData<rhwDRIVER>(d, map.drivers);
  if (!driver) return;
  int sameDepth = -1, sameSize = -1;
  for (int32_t i = 0; i < driver->modeCount; ++i) {
    rhwMODE* m = driver->modes[i];
    char text[96];
    std::snprintf(text, sizeof text, "%i * %i (%i bpp, %i Hz)", static_cast<int>(m->width),
                  static_cast<int>(m->height), static_cast<int>(m->bpp), static_cast<int>(m->refresh));
    const int at = winItemAdd(d, map.modes, text);
    winItemSetData(d, map.modes, at, reinterpret_cast<intptr_t>(m));
    // The refresh rate is not compared, and a later match replaces an earlier one. Keeping 640 x
    // 480 at 32 bpp, a list of 640 x 480 x 16 and 800 x 600 x 32 gives sameSize 0 and sameDepth
    // -1, so entry 0 is selected; had 640 x 480 x 32 followed as entry 2, both would be 2.
    if (keep && m->width == keep->width && m->height == keep->height) {
      sameSize = at;
      if (m->bpp == keep->bpp) sameDepth = at;
    }
  }
  winItemSetSel(d, map.modes, sameDepth >= 0 ? sameDepth : sameSize >= 0 ? sameSize : 0);
  // This must follow the selection above, because it judges the mode now selected.
  windowCheck(d, map);
  if (map.monitors != ABSENT) selectByData(d, map.monitors, driver->monitorIndex);
}

// The choice in the dialog: false without a driver and a mode, or with the
// window and full-screen boxes both ticked.
bool readChoice(winDIALOG* d, const ControlMap& map, rhwDRIVER** driver, rhwMODE** mode, uint32_t* flags) {
  *driver = selectedData<rhwDRIVER>(d, map.drivers);
  *mode = selectedData<rhwMODE>(d, map.modes);
  // On a false answer the two pointers may already be set, but flags is not yet touched.
  if (!*driver || !*mode) return false;
  // A box the dialog lacks counts as unticked, so its flag stays clear.
  auto ticked = [&](int id) { return id != ABSENT && winGetCheck(d, id); };
  *flags = 0;
  if (ticked(map.window)) {
    if (ticked(map.fullScreen)) return false;
    *flags |= RHW_CFG_WINDOWMODE;
  }
  if (ticked(map.vsync)) *flags |= RHW_CFG_WAITVSYNC;
  if (ticked(map.pending)) *flags |= RHW_CFG_WAITPENDING;
  if (ticked(map.showShift)) *flags |= RHW_CFG_SHOWSHIFT;
  // The monitor has no output of its own: it is written into the driver entry of the hardware
  // list, where writeChoice picks it up. Without the list or a selection the entry keeps its
  // index.
  if (map.monitors != ABSENT && winItemGetSel(d, map.monitors) >= 0)
    (*driver)->monitorIndex =
        static_cast<int32_t>(winItemGetData(d, map.monitors, winItemGetSel(d, map.monitors)));
  if (map.deactOn != ABSENT && ticked(map.deactOn)) *flags |= RHW_CFG_DEACTOFF;
  if (map.actOn != ABSENT && ticked(map.actOn)) *flags |= RHW_CFG_ACTON;
  return true;
}

void writeChoice(const rhwDRIVER* driver, const rhwMODE* mode, uint32_t flags) {
  const vekPtrInt store = vekgRhwStore();
  const char* section = VEKG_RHW_SECTION;
  // The keys here and below are those vekgRhwDefaults adds to the section, so a renamed key must
  // change in both places.
  vekCfgSetString(store, section, "Driver", driver ? driver->name : "");
  vekCfgSetInt(store, section, "XResolution", mode ? mode->width : 0);
  vekCfgSetInt(store, section, "YResolution", mode ? mode->height : 0);
  vekCfgSetInt(store, section, "BPP", mode ? mode->bpp : 0);
  const struct {
    const char* key;
    uint32_t bit;
  } bits[] = {
      {"WindowMode", RHW_CFG_WINDOWMODE}, {"WaitWSync", RHW_CFG_WAITVSYNC}, {"WaitPending", RHW_CFG_WAITPENDING},
      {"DeactOff", RHW_CFG_DEACTOFF},     {"ActOn", RHW_CFG_ACTON},         {"ShowShift", RHW_CFG_SHOWSHIFT}};
  // Cleared flags are written too, as 0; otherwise an option once stored as 1 could not be turned
  // off.
  for (const auto& b : bits) vekCfgSetInt(store, section, b.key, (flags & b.bit) ? 1 : 0);
  vekCfgSetInt(store, section, "Monitor", driver ? driver->monitorIndex : 0);
}

int hwrProc(winDIALOG* d, int id, int notify, void* user) {
  // This is the map vekgHwrDialog allocated, so it must stay alive as long as the dialog can call
  // back.
  const ControlMap& map = *static_cast<const ControlMap*>(user);
  if (notify == WIN_NOTIFY_SELECT) {
    if (id == map.drivers) {
      // The mode the user had stays chosen where the new driver offers it.
      const rhwMODE* keep = nullptr;
      // The driver selection has already changed, but the mode list still holds the former
      // driver's modes until fillModes empties it, so the old choice has to be read first.
      const int sel = winItemGetSel(d, map.modes);
      if (sel >= 0) keep = reinterpret_cast<const rhwMODE*>(winItemGetData(d, map.modes, sel));
      rhwMODE before = keep ? *keep : rhwMODE{};
      fillModes(d, map, keep ? &before : nullptr);
    } else if (id == map.modes) {
      windowCheck(d, map);
    }
    return WIN_DLG_STAY;
  }
  if (notify != WIN_NOTIFY_PRESS) return WIN_DLG_STAY;
  // Leaving this way stores nothing; the settings are written only on Continue.
  if (id == ID_EXIT || id == WIN_DLG_CANCEL) return 0;
  if (id != ID_CONTINUE) return WIN_DLG_STAY;
  rhwDRIVER* driver = nullptr;
  rhwMODE* mode = nullptr;
  uint32_t flags = 0;
  // An incomplete choice keeps the dialog open and leaves the settings untouched.
  if (!readChoice(d, map, &driver, &mode, &flags)) return WIN_DLG_STAY;
  writeChoice(driver, mode, flags);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

const winDLGTEMPLATE VEKG_HWR_DIALOG = {101, "Vekstan Games", 242,
                                        141, HWR_ITEMS,       static_cast<int>(std::size(HWR_ITEMS))};

// On success the caller owns both the dialog and *state and gives them back through
// vekgHwrDialogFree. On failure the answer is null and *state is not written.
winDIALOG* vekgHwrDialog(vekgHARDWARE* hw, void** state) {
  if (!hw || !state) return nullptr;
  winDIALOG* d = winDialogFromTemplate(VEKG_HWR_DIALOG);
  auto* map = static_cast<ControlMap*>(vekCalloc(1, sizeof(ControlMap)));
  if (!d || !map) {
    winDialogDestroy(d);
    vekFree(map);
    return nullptr;
  }
  const vekSTRTABLE* table = vekgLanguage();
  winDialogSetCodePage(d, winCodePageOfLanguage(table ? table->language : nullptr));
  winDialogSetTexts(d, 0, libraryText, nullptr);
  const int32_t manual = vekCfgIntOr(VEKCFG_APP, nullptr, "ManualDisplay", 0);
  // Dialog 101 has a window box, the Shift box and the monitor list only.
  *map = ControlMap{.hardware = hw,
                    .drivers = ID_DRIVERS,
                    .modes = ID_MODES,
                    .window = ID_WINDOW,
                    .fullScreen = ABSENT,
                    .vsync = ABSENT,
                    .pending = ABSENT,
                    .deactOn = ABSENT,
                    .deactOff = ABSENT,
                    .actOn = ABSENT,
                    .actOff = ABSENT,
                    .showShift = ID_SHOW_SHIFT,
                    .monitors = manual > 0 ? ID_MONITORS : ABSENT};

  rhwDRIVER* current = nullptr;
  rhwMODE* mode = nullptr;
  uint32_t flags = 0;
  rhwGetConfig(hw->driverCount, hw->drivers, &current, &mode, &flags);
  // The ticks are set before fillModes runs, since its windowCheck may have to take the window
  // tick back for a mode that cannot run in a window.
  check(d, map->window, flags & RHW_CFG_WINDOWMODE);
  check(d, map->fullScreen, !(flags & RHW_CFG_WINDOWMODE));
  check(d, map->vsync, flags & RHW_CFG_WAITVSYNC);
  check(d, map->pending, flags & RHW_CFG_WAITPENDING);
  check(d, map->deactOn, flags & RHW_CFG_DEACTOFF);
  check(d, map->deactOff, !(flags & RHW_CFG_DEACTOFF));
  check(d, map->actOn, flags & RHW_CFG_ACTON);
  check(d, map->actOff, !(flags & RHW_CFG_ACTON));
  check(d, map->showShift, flags & RHW_CFG_SHOWSHIFT);
  // The list has to be filled before fillModes, which selects the driver's monitor in it by the
  // index stored here.
  if (map->monitors != ABSENT)
    for (int32_t i = 0; i < hw->monitorCount; ++i) {
      const int at = winItemAdd(d, map->monitors, hw->monitors[i].info.device);
      winItemSetData(d, map->monitors, at, i);
    }
  // The first driver is selected when the settings name none from the list.
  int selected = 0;
  for (int32_t i = 0; i < hw->driverCount; ++i) {
    const int at = winItemAdd(d, map->drivers, hw->drivers[i]->name);
    winItemSetData(d, map->drivers, at, reinterpret_cast<intptr_t>(hw->drivers[i]));
    if (current && hw->drivers[i] == current) selected = at;
  }
  if (hw->driverCount > 0) winItemSetSel(d, map->drivers, selected);
  // A first start names no driver yet: the size the settings hold is kept
  // where the driver offers it (the defaults' 640 x 480 at the desktop depth).
  rhwMODE wanted{};
  // A value missing from the settings stays 0; a size of 0 matches no real mode, and fillModes
  // then takes the first one.
  if (!mode) {
    vekCfgGetIntIfPresent(vekgRhwStore(), VEKG_RHW_SECTION, "XResolution", &wanted.width);
    vekCfgGetIntIfPresent(vekgRhwStore(), VEKG_RHW_SECTION, "YResolution", &wanted.height);
    vekCfgGetIntIfPresent(vekgRhwStore(), VEKG_RHW_SECTION, "BPP", &wanted.bpp);
  }
  fillModes(d, *map, mode ? mode : &wanted);

  if (manual > 0) {
    winShowItem(d, ID_MONITOR_LABEL, 1);
    winShowItem(d, ID_MONITORS, 1);
  } else {
    // Close up over the hidden monitor controls.
    int labelTop = 0, lineTop = 0, width = 0, height = 0;
    winDialogControlRect(d, ID_MONITOR_LABEL, nullptr, &labelTop, nullptr, nullptr);
    winDialogControlRect(d, ID_LINE, nullptr, &lineTop, nullptr, nullptr);
    // The distance is taken before anything moves. In the template's units it is 115 - 85 = 30:
    // the line goes to 85, the buttons from 120 to 90, and the height shrinks from 141 to 111.
    const int up = lineTop - labelTop;
    for (int id : {ID_LINE, ID_CONTINUE, ID_EXIT}) {
      int x, y, w, h;
      winDialogControlRect(d, id, &x, &y, &w, &h);
      winDialogPlaceControl(d, id, x, y - up, w, h);
    }
    winDialogGetSize(d, &width, &height);
    winDialogSetSize(d, width, height - up);
  }
  if (rhwDRIVER* driver = selectedData<rhwDRIVER>(d, map->drivers); driver && map->monitors != ABSENT)
    selectByData(d, map->monitors, driver->monitorIndex);
  // Attached last, so hwrProc cannot run while the lists are still being filled.
  winDialogSetProc(d, hwrProc, map);
  *state = map;
  return d;
}

void vekgHwrDialogFree(winDIALOG* d, void* state) {
  // The dialog goes first because its procedure holds a pointer to the state.
  winDialogDestroy(d);
  vekFree(state);
}

int32_t vekgInitHwr(void* hardware) {
  void* state = nullptr;
  winDIALOG* d = vekgHwrDialog(static_cast<vekgHARDWARE*>(hardware), &state);
  if (!d) return -1;
  const int result = winDialogRun(d);
  vekgHwrDialogFree(d, state);
  // Answers 1 when a choice was stored, 0 when the user left or the run ended otherwise, and -1
  // above when no dialog could be made, which includes null hardware.
  return result == 1 ? 1 : 0;
}
