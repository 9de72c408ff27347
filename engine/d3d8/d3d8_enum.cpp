// Enumeration: the gfx8 system's adapters that rasterize in hardware become
// adapter records with one mode entry per size and format (its highest
// refresh rate), and then the manager's driver records with their
// capability flags, mode lists, procedure and option hooks. Also the system
// factory the driver takes its gfx8 systems from.

#include "engine/d3d8/d3d8_sys_local.h"

#include "core/framework/vek.h"

#include <algorithm>
#include <cstring>
#include <string>

// ---- State -----------------------------------------------------------------

d3d8SYSTEM* d3d8SystemPtr = nullptr;

namespace {

// The one system record, reused by each enumeration. d3d8SystemPtr points at it from
// d3d8EnumDevices until d3d8FreeDrvList, and is null otherwise.
d3d8SYSTEM g_system;
// Null stands for defaultSystem.
d3d8SYSTEMFACTORY g_factory = nullptr;

// ---- Internal functions ----------------------------------------------------

void logImport(void*, const char* line) { vekLogPrintf(4, "%s", line); }

gfx8System* defaultSystem() {
  gfx8Imports imports{GFX8_IMPORTS_VERSION, logImport, nullptr};
  return gfx8CreateSystem(&imports);
}

// Clearing the pointer makes a second call harmless, as when d3d8FreeDrvList follows an
// enumeration that already released the system.
void releaseSystem(d3d8SYSTEM* sys) {
  if (sys->system) sys->system->Release();
  sys->system = nullptr;
}

// Takes one enumerated mode into the adapter's entries. False when the
// entry block cannot grow.
bool takeMode(d3d8ADAPTER* a, const gfx8DisplayMode& dm) {
  // Formats unknown to _d3d8FormatBpp give 0 and are dropped, and 24-bit modes are dropped too.
  // The result is still true, because a rejected mode must not end the enumeration.
  if (!_d3d8FormatBpp(dm.format) || dm.format == GFX8_FMT_R8G8B8) {
    vekLogPrintf(9, "rejected, because invalid format...\n");
    return true;
  }
  // Equal sizes and formats follow each other: only the last entry can match.
  if (a->enumModeCount > 0) {
    d3d8MODE* last = &a->enumModes[a->enumModeCount - 1];
    if (last->display.width == dm.width && last->display.height == dm.height &&
        last->display.format == dm.format) {
      // With one size and format listed at 60, 75 and 70 Hz, 60 makes the entry, 75 replaces it
      // and 70 is rejected, leaving one entry at 75.
      if (dm.refreshRate <= last->display.refreshRate) {
        vekLogPrintf(9, "rejected, because lower rate, then previous...\n");
      } else {
        last->display = dm;
        vekLogPrintf(9, "accepted...\n");
      }
      return true;
    }
  }
  // The result goes to a separate pointer so that the old block stays owned by the adapter if
  // growing fails. Growing may move the block, so addresses of entries are only worth keeping once
  // the enumeration is over.
  auto* grown = static_cast<d3d8MODE*>(vekRealloc(a->enumModes, sizeof(d3d8MODE) * size_t(a->enumModeCount + 1)));
  if (!grown) return false;
  a->enumModes = grown;
  d3d8MODE* entry = &a->enumModes[a->enumModeCount++];
  *entry = {};
  // Only the display half is filled here; d3d8GetDrvList derives the manager's mode from it later.
  entry->display = dm;
  vekLogPrintf(9, "accepted...\n");
  return true;
}

// The adapter's modes; false when the system fails to list one.
bool enumModes(gfx8System* system, d3d8ADAPTER* a) {
  vekLogPrintf(8, "Enumerating video modes...\n");
  a->enumModeCount = 0;
  uint32_t count = system->GetAdapterModeCount(uint32_t(a->ordinal));
  vekLogPrintf(8, "%d modes found ...\n", int(count));
  for (uint32_t i = 0; i < count; ++i) {
    gfx8DisplayMode dm{};
    // Unlike a rejected mode, a failed call returns false, which passes through enumAdapter and
    // makes d3d8EnumDevices fail as a whole.
    if (d3d8CheckResult(system->EnumAdapterModes(uint32_t(a->ordinal), i, &dm), __FILE__, __LINE__)) return false;
    vekLogPrintf(9, "mode %d x %d x %dHz...", int(dm.width), int(dm.height), int(dm.refreshRate));
    if (!takeMode(a, dm)) return false;
  }
  return true;
}

// One adapter of the system, when it qualifies; false ends the enumeration.
bool enumAdapter(d3d8SYSTEM* sys, uint32_t ordinal) {
  vekLogPrintf(8, "checking adapter ID = %d\n", int(ordinal));
  gfx8Caps caps{};
  gfx8AdapterInfo info{};
  // An adapter that cannot be queried is passed over, and the enumeration goes on with the next.
  if (sys->system->GetDeviceCaps(ordinal, &caps) != GFX8_OK ||
      sys->system->GetAdapterInfo(ordinal, &info) != GFX8_OK)
    return true;
  // Ends both strings inside their arrays before they are logged and joined into the name.
  info.driver[sizeof info.driver - 1] = 0;
  info.description[sizeof info.description - 1] = 0;
  vekLogPrintf(8, "adapter name: %s (%s)\n", info.driver, info.description);
  // Each word holds two 16-bit numbers: a versionHigh of 0x00040005 and a versionLow of 0x0001000C
  // log as 4.05.01 (build 0012).
  vekLogPrintf(8, "driver version: %d.%02d.%02d (build %04d)\n", int(info.versionHigh >> 16),
               int(info.versionHigh & 0xFFFF), int(info.versionLow >> 16), int(info.versionLow & 0xFFFF));
  if (!_d3d8CheckDeviceCaps(&caps)) return true;
  vekLogPrintf(8, "Ok... Qualified As HW 3D device...\n");
  // The slot is taken only after the checks, so adapters that do not qualify use none of them.
  d3d8ADAPTER* a = _d3d8NewAdapter(sys);
  if (!a) return true;  // past the tenth
  a->caps = caps;
  a->ordinal = int32_t(ordinal);
  // "driver (description)", cut to what a name holds.
  std::string name = std::string(info.driver) + " (" + info.description + ")";
  // One byte is kept back for the closing zero.
  size_t length = std::min(name.size(), sizeof a->drv.name - 1);
  std::memcpy(a->drv.name, name.data(), length);
  a->drv.name[length] = 0;
  // Counts qualifying adapters, while ordinal counts all of the system's: if adapter 0 is refused
  // and adapter 1 accepted, the latter has ordinal 1 and monitorIndex 0.
  a->drv.monitorIndex = sys->adapterCount - 1;
  a->drv.monitor = sys->system->GetAdapterMonitor(ordinal);
  return enumModes(sys->system, a);
}

// The manager's capability flags of an adapter.
uint32_t driverCaps(const gfx8Caps& c) {
  // These three flags are given to every adapter; the rest depend on its caps.
  uint32_t caps = RHW_CAPS_USABLE | RHW_CAPS_ALWAYS20 | RHW_CAPS_REQUEST_AGAIN;
  if (c.devCaps & GFX8_DEVCAPS_HWRASTERIZATION) caps |= RHW_CAPS_HWRASTER;
  if (c.rasterCaps & (GFX8_RASTER_FOGVERTEX | GFX8_RASTER_FOGTABLE)) caps |= RHW_CAPS_FOG;
  if (c.caps2 & GFX8_CAPS2_FULLSCREENGAMMA) caps |= RHW_CAPS_GAMMA;
  if (c.rasterCaps & GFX8_RASTER_WBUFFER) caps |= RHW_CAPS_WBUFFER;
  // Both limits have to exceed one, since a second texture also needs a second blend stage.
  if (c.maxSimultaneousTextures > 1 && c.maxTextureBlendStages > 1) caps |= RHW_CAPS_MULTITEX;
  if (c.maxActiveLights > 0) caps |= RHW_CAPS_HWLIGHTS;
  if (c.textureCaps & GFX8_TEXCAPS_CUBEMAP) caps |= RHW_CAPS_CUBEMAP;
  if (c.caps2 & GFX8_CAPS2_CANRENDERWINDOWED) caps |= RHW_CAPS_WINDOW;
  return caps;
}

// Saturates where a plain cast would wrap: 0x10000 becomes 0xFFFF, not 0.
uint16_t clampU16(uint32_t v) { return v > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(v); }

}  // namespace

// Also makes the new slot the current adapter; d3d8EnumDevices clears that again once all are
// taken. Returns null when the table is full.
d3d8ADAPTER* _d3d8NewAdapter(d3d8SYSTEM* sys) {
  if (!sys || sys->adapterCount >= D3D8_MAX_ADAPTERS) return nullptr;
  sys->curAdapter = &sys->adapters[sys->adapterCount++];
  return sys->curAdapter;
}

// Counts storage bits, so the X1R5G5B5 format is 16 although one bit is unused. Zero means a
// format the driver does not know.
int32_t _d3d8FormatBpp(uint32_t format) {
  switch (format) {
    case GFX8_FMT_A8R8G8B8:
    case GFX8_FMT_X8R8G8B8: return 32;
    case GFX8_FMT_R8G8B8: return 24;
    case GFX8_FMT_R5G6B5:
    case GFX8_FMT_X1R5G5B5:
    case GFX8_FMT_A1R5G5B5: return 16;
    default: return 0;
  }
}

// Frees the enumerated modes but keeps the adapter records and their drv.modes arrays. Pointers
// and counts are reset, so it can run again, as it does when d3d8FreeDrvList follows
// RHW_CMD_FREEMODES.
void _d3d8FreeModes(d3d8SYSTEM* sys) {
  if (!sys) return;
  for (int32_t i = 0; i < sys->adapterCount && i < D3D8_MAX_ADAPTERS; ++i) {
    vekFree(sys->adapters[i].enumModes);
    sys->adapters[i].enumModes = nullptr;
    sys->adapters[i].enumModeCount = 0;
  }
}

// ---- Public functions ------------------------------------------------------

d3d8SYSTEMFACTORY d3d8SetSystemFactory(d3d8SYSTEMFACTORY factory) {
  // Reports defaultSystem rather than null, so the caller always gets a factory it can call or set
  // again.
  d3d8SYSTEMFACTORY previous = g_factory ? g_factory : defaultSystem;
  g_factory = factory;
  return previous;
}

gfx8System* d3d8CreateSystem() { return g_factory ? g_factory() : defaultSystem(); }

int d3d8EnumDevices() {
  // A list left from before goes first: its slots would count against ten.
  if (g_system.adapterCount) d3d8FreeDrvList();
  d3d8SYSTEM* sys = &g_system;
  // Set before anything can fail; the failure path resets it through d3d8FreeDrvList.
  d3d8SystemPtr = sys;
  vekLogPrintf(8, "in d3dEnumDevices \n");
  sys->system = d3d8CreateSystem();
  bool ok = sys->system != nullptr;
  if (ok) {
    vekLogPrintf(8, "Direct3DCreate8() succesfull \n");
    vekLogPrintf(8, "Enumerating direct 3D adaptors\n");
    uint32_t count = sys->system->GetAdapterCount();
    // The first false from enumAdapter stops the loop and leads to the failure path below.
    for (uint32_t ordinal = 0; ok && ordinal < count; ++ordinal) ok = enumAdapter(sys, ordinal);
  }
  if (ok) {
    vekLogPrintf(8, "All D3D adapters enumerated\n");
    // No adapter is current until RHW_CMD_ATTACH chooses one.
    sys->curAdapter = nullptr;
    vekLogPrintf(8, "Enumerating direct draw drivers complete (%d devices found)\n", int(sys->adapterCount));
    if (sys->adapterCount > 0) {
      // The adapter records hold their own copies of the caps and modes, so the system is not
      // needed to build the driver list.
      releaseSystem(sys);
      return 1;
    }
    vekLogPrintf(8, "FATAL: System has no direct draw drivers!\n");
  }
  vekLogPrintf(9, "d3d8EnumDevices(): Unknown error \n");
  // The adapters taken so far go too: nothing will ask for them.
  d3d8FreeDrvList();
  return 0;
}

// Returns the number of drivers listed, 0 before an enumeration, or -1 when a mode list cannot be
// allocated. A given out array needs room for adapterCount pointers; with null the records are
// still filled and counted.
int32_t d3d8GetDrvList(rhwDRIVER** out, int32_t skipSoftware) {
  vekLogPrintf(9, "In d3d8GetDrvList()\n");
  d3d8SYSTEM* sys = d3d8SystemPtr;
  if (!sys) {
    vekLogPrintf(8, "d3d8GetDrvList(): d3d8SystemPtr == NULL \n");
    return 0;
  }
  vekLogPrintf(8, "Processing drivers list\n");
  int32_t written = 0;
  for (int32_t i = 0; i < sys->adapterCount; ++i) {
    d3d8ADAPTER* a = &sys->adapters[i];
    rhwDRIVER* d = &a->drv;
    vekLogPrintf(8, "Processing driver: %s\n", d->name);
    d->caps = driverCaps(a->caps);
    if (!(d->caps & RHW_CAPS_HWRASTER) && skipSoftware) {
      vekLogPrintf(8, "Driver: %s is software. Skip it.\n", d->name);
      continue;
    }
    if (a->enumModeCount > 0) {
      // Resizes the list left by an earlier call, so repeated calls do not pile up blocks.
      auto** list = static_cast<rhwMODE**>(vekRealloc(d->modes, sizeof(rhwMODE*) * size_t(a->enumModeCount)));
      if (!list) return -1;
      d->modes = list;
    }
    d->modeCount = a->enumModeCount;
    for (int32_t k = 0; k < a->enumModeCount; ++k) {
      d3d8MODE* e = &a->enumModes[k];
      e->mode = {int32_t(e->display.width),         int32_t(e->display.height),      RHW_MODE_TRIPLE,
                 _d3d8FormatBpp(e->display.format), int32_t(e->display.refreshRate), 0};
      // The list points into enumModes instead of copying, so its entries are valid only until
      // _d3d8FreeModes.
      d->modes[k] = &e->mode;
    }
    if (!d->modeCount) {
      vekLogPrintf(8, "Skip driver without video modes (%s)\n", d->name);
      continue;
    }
    // This also marks the adapter as attachable, since attach() compares proc.
    d->proc = d3d8DrvProc;
    d->hookTexOptions = _d3d8TexOptionsHook;
    d->hookFog = d3d8rToggleFog;
    d->hookDepthTest = d3d8SetDepthTest;
    d->hookMultiTex = d3d8SetMultiTexture;
    d->hookDepthWrite = d3d8SetDepthWrite;
    d->hookTexCompress = _txmD3D8SetCompression;
    d->hookStageCount = d3d8SetStageCount;
    a->maxSimultaneousTextures = clampU16(a->caps.maxSimultaneousTextures);
    a->maxBlendStages = clampU16(a->caps.maxTextureBlendStages);
    // Skipped adapters leave no gap: if the second of three is skipped, the third goes to out[1].
    if (out) out[written] = d;
    ++written;
  }
  vekLogPrintf(9, "Out d3d8GetDrvList()\n");
  return written;
}

// Works on g_system directly, so it may be called with d3d8SystemPtr null.
void d3d8FreeDrvList() {
  d3d8SYSTEM* sys = &g_system;
  _d3d8FreeModes(sys);
  // The manager frees its mode lists first; any it left go here.
  for (int32_t i = 0; i < sys->adapterCount && i < D3D8_MAX_ADAPTERS; ++i) vekFree(sys->adapters[i].drv.modes);
  // The device is released before the system that it belongs to.
  if (sys->device) sys->device->Release();
  releaseSystem(sys);
  *sys = {};
  // From here d3d8DrvProc answers every command with 0 until the next enumeration.
  d3d8SystemPtr = nullptr;
}

// The static record outlives the call, so the manager may keep the pointer.
const rhwDRIVERSOURCE* d3d8GetDriverSource() {
  static const rhwDRIVERSOURCE source{d3d8EnumDevices, d3d8GetDrvList, d3d8FreeDrvList};
  return &source;
}
