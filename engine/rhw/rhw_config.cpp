// The "RHW" settings of store 0: the driver, mode, monitor and flag keys the
// hardware dialog writes, and the window-mode switch of Alt+Enter.

#include "engine/rhw/rhw_local.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"

#include <cstring>

// ---- Internal functions ----------------------------------------------------

namespace {

bool readInt(const char* key, int32_t* out) { return vekCfgGetInt(RHW_STORE, RHW_SECTION, key, out) != 0; }

}  // namespace

// ---- Public functions ------------------------------------------------------

int rhwGetConfig(int32_t count, rhwDRIVER** drivers, rhwDRIVER** driver, rhwMODE** mode, uint32_t* flags) {
  static const struct {
    const char* key;
    uint32_t bit;
  } keys[] = {
      {"WindowMode", RHW_CFG_WINDOWMODE}, {"WaitWSync", RHW_CFG_WAITVSYNC}, {"WaitPending", RHW_CFG_WAITPENDING},
      {"DeactOff", RHW_CFG_DEACTOFF},     {"ActOn", RHW_CFG_ACTON},         {"ShowShift", RHW_CFG_SHOWSHIFT}};
  if (driver) *driver = nullptr;
  if (mode) *mode = nullptr;
  if (flags) {
    for (const auto& k : keys) {
      int32_t v = 0;
      if (readInt(k.key, &v) && v) *flags |= k.bit;
      else *flags &= ~k.bit;
    }
  }

  // One character more than a name holds: a longer value is no driver's name
  // rather than a cut one that might be.
  char name[RHW_NAME_SIZE + 1];
  if (!vekCfgGetString(RHW_STORE, RHW_SECTION, "Driver", name, sizeof name)) return 0;
  if (std::strlen(name) >= size_t(RHW_NAME_SIZE)) {
    vekLogPrintf(5, "rhwGetConfig(): driver name too long\n");
    return 0;
  }
  rhwDRIVER* drv = _rhwFindDriverIn(count, drivers, name);
  if (!drv) return 0;
  if (driver) *driver = drv;

  int32_t width = 0, height = 0, bpp = 0;
  if (!readInt("XResolution", &width) || !readInt("YResolution", &height) || !readInt("BPP", &bpp)) return 0;
  // A size the displays do not offer (another monitor, a smaller desktop)
  // is no reason to stop the game: the nearest mode stands in for it.
  rhwMODE* found = rhwFindMode(drv, width, height, bpp);
  if (!found && (found = rhwFindNearestMode(drv, width, height, bpp)) != nullptr)
    vekWarning("rhwGetConfig(): mode %ix%ix%i is not offered; %ix%ix%i is used", int(width), int(height), int(bpp),
               int(found->width), int(found->height), int(found->bpp));
  if (!found) return 0;
  if (mode) *mode = found;

  // The monitor index later picks an entry of the monitor table.
  int32_t monitor = 0;
  if (readInt("Monitor", &monitor)) {
    if (monitor >= 0 && monitor < rhwGetMonitors(nullptr, nullptr, nullptr)) drv->monitorIndex = monitor;
    else vekLogPrintf(5, "rhwGetConfig(): monitor %i is not installed, ignored\n", int(monitor));
  }
  return 1;
}

int rhwSetWindowMode(int32_t operation) {
  int32_t value = 0;
  if (operation < 0 || operation > 2 || !readInt("WindowMode", &value)) return 0;
  int32_t next = operation == 0 ? 1 : operation == 1 ? 0 : !value;
  vekCfgSetInt(RHW_STORE, RHW_SECTION, "WindowMode", next);
  return 1;
}
