// The render hardware manager: driver list and monitor table, window-usable
// modes, the current driver and requested mode, open and close, and every
// frame operation and option forwarded to the driver's procedure and hooks.
// The "RHW" settings live in rhw_config.cpp.

#include "engine/rhw/rhw_local.h"

#include "core/framework/vek.h"
#include "engine/txm/txm.h"
#include "platform/win/windisplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// ---- State -----------------------------------------------------------------

namespace {

// Everything the manager keeps between calls. cur and mode point at records owned by the driver
// source, so they hold good only as long as its list does. requested means a mode was accepted,
// hwOpen that the hardware is open on it.
struct State {
  rhwDRIVERSOURCE source{};
  rhwDRIVER* drivers[RHW_MAX_DRIVERS]{};
  int32_t driverCount = 0;
  rhwMONITOR monitors[RHW_MAX_MONITORS]{};
  int32_t monitorCount = 0;
  // Indexes into monitors; -1 until classifyMonitors has run.
  int32_t primary = -1, def = -1;
  rhwDRIVER* cur = nullptr;
  rhwMODE* mode = nullptr;
  void* window = nullptr;
  int requested = 0;
  int inited = 0;
  int hwOpen = 0;
  rhwFOG fog{};
  // W-buffer off, near 1, far 1500. The wbuffer option and rhwSetDepthRange each change a part and
  // send the whole record.
  rhwDEPTH depth{0, 1.0f, 1500.0f};
  float gamma = 1.0f;
  int32_t openError = RHW_OPENERR_NONE;
};
State g;

// ---- Internal functions ----------------------------------------------------

int32_t send(int32_t command, void* data, uintptr_t argument) {
  // With no driver selected, or one without a procedure, the answer is 0, which callers read as
  // failure.
  return g.cur && g.cur->proc ? g.cur->proc(command, data, argument) : 0;
}

void callHook(rhwHOOK hook, int32_t value) {
  if (hook) hook(value);
}

// One monitor into the next entry of the table. A display the platform
// names gives the extended record; one without a name only the short one,
// and the entry gets a name of its position.
void enumMonitor(int32_t index, int32_t* depths) {
  // Displays beyond the table's capacity are dropped.
  if (g.monitorCount >= RHW_MAX_MONITORS) return;
  winDISPLAY d{};
  // A display that cannot be read takes no entry, so the table has no gaps and its indexes can
  // differ from the platform's.
  if (!winGetDisplay(index, &d)) return;
  rhwMONITOR* m = &g.monitors[g.monitorCount];
  *m = {};
  m->handle = winDisplayHandle(index);
  m->info.monitor = {d.left, d.top, d.right, d.bottom};
  m->info.work = {d.workLeft, d.workTop, d.workRight, d.workBottom};
  m->info.flags = d.primary ? RHW_MONINFO_PRIMARY : 0;
  if (d.name[0]) {
    m->info.size = RHW_MONINFO_SIZE;
    std::snprintf(m->info.device, sizeof m->info.device, "%s", d.name);
    depths[g.monitorCount] = d.depth;
  } else {
    m->info.size = RHW_MONINFO_SHORT_SIZE;
    // The count has not grown yet, so the first entry is called "Monitor #1".
    std::snprintf(m->info.device, sizeof m->info.device, "Monitor #%i", g.monitorCount + 1);
    depths[g.monitorCount] = 0;  // no device to ask for its depth
  }
  ++g.monitorCount;
}

// Colour depths, the primary monitor and the default one. `depths` holds
// what each monitor's own device answers (0: it could not be asked).
void classifyMonitors(const int32_t* depths) {
  // The desktop's depth is the primary monitor's; all displays share one
  // format when every depth that could be asked is the same.
  int32_t desktop = 0;
  // The first known depth stands until the primary's replaces it: 16 on a secondary followed by 32
  // on the primary gives 32. A primary of unknown depth leaves the earlier value.
  for (int32_t i = 0; i < g.monitorCount; ++i)
    if (depths[i] && (!desktop || (g.monitors[i].info.flags & RHW_MONINFO_PRIMARY))) desktop = depths[i];
  bool same = true;
  // Unknown depths are passed over, so they cannot break the match.
  for (int32_t i = 0; i < g.monitorCount; ++i)
    if (depths[i] && depths[i] != desktop) same = false;
  // Each later match overwrites def, so the last one wins. With known depths on a primary at 0 and
  // secondaries at 1 and 2, the default is 2. A display of unknown depth qualifies only when the
  // known depths agree, and then takes the desktop's depth.
  for (int32_t i = 0; i < g.monitorCount; ++i) {
    rhwMONITOR* m = &g.monitors[i];
    bool primary = (m->info.flags & RHW_MONINFO_PRIMARY) != 0;
    if (primary) g.primary = i;
    if (depths[i]) {
      m->bpp = depths[i];
      if (!primary) g.def = i;
    } else if (same) {
      g.def = i;
      m->bpp = desktop;
    } else {
      m->bpp = 0;
    }
  }
  // Index 0 is valid here because rhwInit stops earlier on an empty table. A single primary
  // display of known depth, for instance, leaves def at -1 in the loop.
  if (g.primary < 0) g.primary = 0;
  if (g.def < 0) g.def = 0;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

void rhwRegisterDriverSource(const rhwDRIVERSOURCE* source) { g.source = source ? *source : rhwDRIVERSOURCE{}; }

// Builds the driver list, then the monitor table, then ties the two together by monitor handle. An
// empty list or table ends it with 0 before inited is set.
int rhwInit() {
  vekLogPrintf(5, "rhwInit(): Entering with isInited %i\n", g.inited);
  g.driverCount = 0;
  vekLogPrintf(5, "rhwInit(): d3d8EnumDevices()\n");
  if (g.source.enumDevices && g.source.getDrvList && g.source.enumDevices()) {
    rhwDRIVER* found[RHW_MAX_DRIVERS] = {};
    int32_t n = g.source.getDrvList(found, 1);
    // A negative count needs no check of its own, since the loop below then does not run.
    if (n > RHW_MAX_DRIVERS) n = RHW_MAX_DRIVERS;
    // Null records are squeezed out, so other code can walk the list up to driverCount.
    for (int32_t i = 0; i < n; ++i)
      if (found[i]) g.drivers[g.driverCount++] = found[i];
  }
  vekLogPrintf(5, "rhwInit(): d3d8EnumDevices() complete with %i drivers\n", g.driverCount);
  if (!g.driverCount) {
    vekLogPrintf(5, "rhwInit(): Can't find any hardware accelerators\n");
    return 0;
  }

  g.monitorCount = 0;
  g.primary = g.def = -1;
  int32_t depths[RHW_MAX_MONITORS] = {};
  int32_t displays = winGetDisplayCount();
  for (int32_t i = 0; i < displays; ++i) enumMonitor(i, depths);
  if (!g.monitorCount) {
    vekLogPrintf(5, "rhwInit(): Can't find any installed monitors\n");
    return 0;
  }
  classifyMonitors(depths);

  for (int32_t i = 0; i < g.driverCount; ++i) {
    rhwDRIVER* d = g.drivers[i];
    // The default monitor stands for a driver whose handle matches no table entry.
    d->monitorIndex = g.def;
    for (int32_t m = 0; m < g.monitorCount; ++m)
      if (g.monitors[m].handle == d->monitor) {
        d->monitorIndex = m;
        break;
      }
  }
  g.inited = 1;
  // Must come after the loop above, because it reaches each driver's monitor through monitorIndex.
  rhwUpdateWindowModes();
  return 1;
}

// Takes things down from the inside out: hardware, modes, pointer arrays, then the driver records.
// Freeing the records earlier would leave the steps before it working on released memory.
void rhwTerm() {
  if (g.hwOpen) rhwTermHW();
  send(RHW_CMD_FREEMODES, nullptr, 0);
  for (int32_t i = 0; i < g.driverCount; ++i) {
    vekFree(g.drivers[i]->modes);
    // modeCount keeps its value, which is why the loops over modes test the array pointer as well.
    g.drivers[i]->modes = nullptr;
  }
  if (g.source.freeDrvList) g.source.freeDrvList();
  // The records went with the driver's list.
  g.driverCount = 0;
  // send() would otherwise call through a record that is gone.
  g.cur = nullptr;
  g.mode = nullptr;
  g.window = nullptr;
  g.requested = 0;
  g.inited = 0;
}

// Hands out the manager's own array, not a copy; the next rhwInit or rhwTerm changes what it
// holds.
int32_t rhwGetDrivers(rhwDRIVER*** drivers) {
  if (drivers) *drivers = g.drivers;
  return g.driverCount;
}

// Each output may be null; rhwGetConfig passes three nulls just to learn the table's size.
int32_t rhwGetMonitors(rhwMONITOR** monitors, int32_t* primary, int32_t* def) {
  if (monitors) *monitors = g.monitors;
  if (primary) *primary = g.primary;
  if (def) *def = g.def;
  return g.monitorCount;
}

// Copies the chosen monitor's data into each driver and marks the modes that can run in a window.
// Run it again after monitorIndex changes, as rhwGetConfig changes the index alone.
void rhwUpdateWindowModes() {
  for (int32_t i = 0; i < g.driverCount; ++i) {
    rhwDRIVER* d = g.drivers[i];
    // Only a checked index reaches the table (rhwGetConfig refuses others).
    if (d->monitorIndex < 0 || d->monitorIndex >= g.monitorCount) continue;
    const rhwMONITOR& m = g.monitors[d->monitorIndex];
    d->monitor = m.handle;
    d->monitorRect = m.info.monitor;
    d->monitorBpp = m.bpp;
    bool window = (d->caps & RHW_CAPS_WINDOW) != 0;
    // A window of the desktop's depth (24 bits count as 32) that fits the
    // display's usable area; an area not known takes any size.
    const int32_t workW = m.info.work.right - m.info.work.left, workH = m.info.work.bottom - m.info.work.top;
    const auto depth = [](int32_t bpp) { return bpp == 24 ? 32 : bpp; };
    for (int32_t k = 0; d->modes && k < d->modeCount; ++k) {
      rhwMODE* mode = d->modes[k];
      if (!mode) continue;
      // With a 32-bit desktop and a work area of 1280x984, 1024x768x32 fits but 1280x1024x32 is
      // too high by 40 lines.
      const bool fits = workW <= 0 || workH <= 0 || (mode->width <= workW && mode->height <= workH);
      // The bit is cleared as well as set, so moving to another monitor leaves no stale marks.
      if (window && depth(mode->bpp) == depth(m.bpp) && fits) mode->caps |= RHW_MODE_WINDOW;
      else mode->caps &= ~RHW_MODE_WINDOW;
    }
  }
}

int32_t rhwSelectDriver(rhwDRIVER* driver) {
  if (!driver) {
    if (!g.driverCount) return 0;
    // Null selects the last driver of the list and passes null on with the attach command.
    g.cur = g.drivers[g.driverCount - 1];
    return send(RHW_CMD_ATTACH, nullptr, 0);
  }
  // Looked up by name, so the caller's record may be a copy; the manager goes on with its own.
  rhwDRIVER* known = rhwFindDriver(driver->name);
  if (!known) return 0;
  g.cur = known;
  return send(RHW_CMD_ATTACH, known, 0);
}

rhwDRIVER* rhwFindDriver(const char* name) {
  if (!name) return nullptr;
  return _rhwFindDriverIn(g.driverCount, g.drivers, name);
}

// Null means the current driver. The refresh rate is not compared, so among modes that differ only
// there the first is returned.
rhwMODE* rhwFindMode(rhwDRIVER* driver, int32_t width, int32_t height, int32_t bpp) {
  if (!driver) driver = g.cur;
  if (!driver) return nullptr;
  for (int32_t k = 0; driver->modes && k < driver->modeCount; ++k) {
    rhwMODE* m = driver->modes[k];
    if (m && m->width == width && m->height == height && m->bpp == bpp) return m;
  }
  return nullptr;
}

rhwMODE* rhwFindNearestMode(rhwDRIVER* driver, int32_t width, int32_t height, int32_t bpp) {
  if (!driver) driver = g.cur;
  if (!driver) return nullptr;
  rhwMODE* best = nullptr;
  int64_t bestSize = 0, bestDepth = 0;
  for (int32_t k = 0; driver->modes && k < driver->modeCount; ++k) {
    rhwMODE* m = driver->modes[k];
    if (!m) continue;
    // Worked out in 64 bits because the sum of two distances can pass the 32-bit range when a
    // setting holds a huge size.
    const int64_t size = std::llabs(int64_t(m->width) - width) + std::llabs(int64_t(m->height) - height);
    const int64_t depth = std::llabs(int64_t(m->bpp) - bpp);
    // Size outranks depth, and the strict comparisons keep the earlier of two equal modes. For
    // 1024x700, 1024x768 at distance 68 beats 800x600 at 324, whatever their depths.
    if (!best || size < bestSize || (size == bestSize && depth < bestDepth)) {
      best = m;
      bestSize = size;
      bestDepth = depth;
    }
  }
  return best;
}

// No depth is asked for, because rhwUpdateWindowModes marks only modes of the desktop's depth.
rhwMODE* rhwFindWindowMode(rhwDRIVER* driver, int32_t width, int32_t height) {
  if (!driver) driver = g.cur;
  if (!driver || !(driver->caps & RHW_CAPS_WINDOW)) return nullptr;
  for (int32_t k = 0; driver->modes && k < driver->modeCount; ++k) {
    rhwMODE* m = driver->modes[k];
    if (m && (m->caps & RHW_MODE_WINDOW) && m->width == width && m->height == height) return m;
  }
  return nullptr;
}

rhwDRIVER* rhwGetCurDriver() { return g.cur; }

// Records the mode for rhwInitHW and sends nothing to the driver. It is refused while the hardware
// is open, so rhwTermHW has to come before a change of mode.
int rhwRequestMode(rhwMODE* mode, void* window, uint32_t flags) {
  if (!g.cur || !mode || flags > RHW_REQ_MAX || g.hwOpen) return 0;
  // Repeating the same request succeeds without change. The comparison uses the stored flags, from
  // which unsupported ones were dropped, so repeating a request that names such a flag takes the
  // full path below.
  if (g.requested && mode == g.mode && window == g.window &&
      (flags & RHW_REQ_MASK) == (mode->curFlags & RHW_REQ_MASK))
    return 1;
  if (g.requested && !(g.cur->caps & RHW_CAPS_REQUEST_AGAIN)) return 0;
  // A window needs both the driver's capability and the mode's mark; otherwise the flag is dropped
  // and the request still succeeds.
  if (!(g.cur->caps & RHW_CAPS_WINDOW) || !(mode->caps & RHW_MODE_WINDOW)) flags &= ~RHW_REQ_WINDOW;
  if (!(mode->caps & RHW_MODE_TRIPLE)) flags &= ~RHW_REQ_TRIPLE;
  // Replaces the whole word, so render options left from earlier use are cleared too.
  mode->curFlags = flags;
  g.mode = mode;
  g.window = window;
  g.requested = 1;
  return 1;
}

int rhwInitHW() {
  vekLogPrintf(5, "rhwInitHW(): >> Entering with _rhwIsInitedHW %i\n", g.hwOpen);
  if (g.hwOpen) {
    vekLogPrintf(5, "rhwInitHW(): << already inited\n");
    return 1;
  }
  // The order matters: set the mode, open the device, then attach the textures, and the first 0
  // stops the chain. A null window passes rhwRequestMode but is refused here.
  if (g.cur && g.requested && g.mode && g.window &&
      send(RHW_CMD_SETMODE, g.mode, reinterpret_cast<uintptr_t>(g.window)) && send(RHW_CMD_OPEN, nullptr, 0) &&
      txmInitHW()) {
    g.hwOpen = 1;
    vekLogPrintf(5, "rhwInitHW(): <<\n");
    return 1;
  }
  vekLogPrintf(5, "rhwInitHW(): << faild\n");
  return 0;
}

void rhwTermHW() {
  vekLogPrintf(5, "rhwTermHW(): >> Entering with _rhwIsInitedHW %i\n", g.hwOpen);
  if (!g.hwOpen) return;
  // Textures let go while the device is still open, the reverse of rhwInitHW.
  txmTermHW();
  send(RHW_CMD_CLOSE, nullptr, 0);
  g.hwOpen = 0;
  // The request itself stays, so rhwInitHW can open this mode again, but with its flags and
  // options cleared.
  if (g.mode) g.mode->curFlags = 0;
}

int rhwIsInitedHW() { return g.hwOpen; }

// Switches the options named in mask on or off in the mode's flag word and tells the driver about
// them. Works only while the hardware is open.
int rhwSetRenderFlags(uint32_t mask, int32_t on) {
  if (!g.hwOpen || !g.cur || !g.requested || !g.mode) return 0;
  const rhwDRIVER* d = g.cur;
  const uint32_t before = g.mode->curFlags;
  // Reduced to 0 or 1 because the value is stored in the depth record and handed to the hooks.
  on = on ? 1 : 0;
  uint32_t& flags = g.mode->curFlags;
  // Texture options alone (the fonts switch the linear filter around every
  // text): no capability rules them out and only their hook hears of them.
  constexpr uint32_t kTexOptions = RHW_OPT_LINEAR | RHW_OPT_MIPMAPS | RHW_OPT_ANISOTROPY | RHW_OPT_MIPFILTER;
  if (mask && !(mask & ~kTexOptions)) {
    flags = on ? flags | mask : flags & ~mask;
    // The hook gets 1 for switching on and off alike; the new state is in curFlags.
    if (flags != before) callHook(d->hookTexOptions, 1);
    return 1;
  }
  // Options the driver cannot do are not named at all.
  static const struct {
    uint32_t option, caps;
  } needs[] = {{RHW_OPT_WBUFFER, RHW_CAPS_WBUFFER},
               {RHW_OPT_MULTISTAGE, RHW_CAPS_MULTITEX},
               {RHW_OPT_FOG, RHW_CAPS_FOG},
               {RHW_OPT_HWLIGHTS, RHW_CAPS_HWLIGHTS},
               {RHW_OPT_ENVMAPS, RHW_CAPS_CUBEMAP}};
  // A request for fog and depth test on a driver without fog goes on as depth test alone.
  for (const auto& n : needs)
    if (!(d->caps & n.caps)) mask &= ~n.option;

  // Sets or clears a named option; true when it now differs from before.
  auto apply = [&](uint32_t option) {
    if (!(mask & option)) return false;
    if (on) flags |= option;
    else flags &= ~option;
    return ((flags ^ before) & option) != 0;
  };

  if (apply(RHW_OPT_WBUFFER)) {
    // The driver learns of the w-buffer through the depth record, so near and far are sent again
    // with it.
    g.depth.wbuffer = on;
    send(RHW_CMD_DEPTHRANGE, &g.depth, 0);
  }
  if (apply(RHW_OPT_MULTISTAGE)) callHook(d->hookMultiTex, on);
  bool texOptions = false;
  // apply() stands first in the expression on purpose: the other way round, the first changed
  // option would keep the rest from being applied.
  for (uint32_t option : {RHW_OPT_LINEAR, RHW_OPT_MIPMAPS, RHW_OPT_ANISOTROPY, RHW_OPT_MIPFILTER})
    texOptions = apply(option) || texOptions;
  // Has the same value as RHW_REQ_VSYNC, so it changes that request bit in curFlags.
  apply(RHW_OPT_8);
  if (texOptions) callHook(d->hookTexOptions, 1);
  if (apply(RHW_OPT_DEPTHTEST)) callHook(d->hookDepthTest, on);
  if (apply(RHW_OPT_FOG)) callHook(d->hookFog, on);
  // These three are just stored for rhwGetRenderFlags; no hook or command follows.
  apply(RHW_OPT_LIGHTMAPS);
  apply(RHW_OPT_HWLIGHTS);
  apply(RHW_OPT_ENVMAPS);
  // Sent whenever the option is named, changed or not. 2 is on and 1 is off, since 0 is what
  // rhwReinstallCallbacks sends.
  if (mask & RHW_OPT_WIREFRAME) {
    apply(RHW_OPT_WIREFRAME);
    send(RHW_CMD_CALLBACKS, nullptr, on ? 2 : 1);
  }
  if (apply(RHW_OPT_DEPTHWRITE)) callHook(d->hookDepthWrite, on);
  // Not stored, so there is no earlier state to compare and the hook hears every request.
  if (mask & RHW_OPT_COMPRESS) callHook(d->hookTexCompress, on);
  return 1;
}

uint32_t rhwGetRenderFlags(uint32_t mask) { return g.requested && g.mode ? mask & g.mode->curFlags : 0; }

// The texture frame starts after the driver's and does so even if the driver answers 0; the result
// is the driver's alone.
int32_t rhwBeginScene() {
  int32_t r = send(RHW_CMD_BEGINFRAME, nullptr, 0);
  txmBeginFrame();
  return r;
}

int32_t rhwEndScene() {
  int32_t r = send(RHW_CMD_ENDFRAME, nullptr, 0);
  txmEndFrame();
  return r;
}

int32_t rhwSwapBuffers(int32_t vsync, int32_t pending) {
  // Each value is cut to 16 bits so neither spills into the other: pending 1 and vsync 2 give
  // 0x00010002, and vsync -1 gives 0xFFFF in the low half.
  uint32_t argument = (uint32_t(pending) & 0xFFFFu) << 16 | (uint32_t(vsync) & 0xFFFFu);
  return send(RHW_CMD_PRESENT, nullptr, argument);
}

int32_t rhwClearBackBuffer(int32_t depth, uint32_t colourFlag, uint32_t colour) {
  // Kind 0 means the whole target, so the rectangle stays zero.
  rhwCLEAR c{0, depth, 0, 0, 0, 0, colourFlag, colour};
  return send(RHW_CMD_CLEAR, &c, 0);
}

int32_t rhwClear(int32_t depth, uint32_t colourFlag, uint32_t colour, int32_t left, int32_t top, int32_t right,
                 int32_t bottom) {
  rhwCLEAR c{1, depth, left, top, right, bottom, colourFlag, colour};
  return send(RHW_CMD_CLEAR, &c, 0);
}

int32_t rhwGrabScreen(int32_t source, pxaPICTURE* picture) {
  rhwGRAB grab{source, 0, picture, 0, 0, 0, 0};
  return send(RHW_CMD_GRAB, &grab, 0);
}

// While closed the values are stored but the result is 0, unlike rhwSetGamma, which then answers
// 1.
int32_t rhwSetFog(uint32_t colour, float start, float end, float density) {
  if (!g.cur || !(g.cur->caps & RHW_CAPS_FOG)) return 0;
  g.fog = {colour, start, end, density};
  return g.hwOpen ? send(RHW_CMD_FOG, &g.fog, 0) : 0;
}

int32_t rhwSetDepthRange(float nearZ, float farZ) {
  g.depth.nearZ = nearZ;
  g.depth.farZ = farZ;
  // Sent whether or not the hardware is open; the wbuffer field goes along unchanged.
  return send(RHW_CMD_DEPTHRANGE, &g.depth, 0);
}

int32_t rhwSetGamma(float gamma) {
  // Written as a negated comparison so that a NaN is refused too. Exactly 20 is accepted.
  if (!g.cur || !(g.cur->caps & RHW_CAPS_GAMMA) || !(gamma >= 0.000001f) || gamma > 20.0f) return 0;
  g.gamma = gamma;
  return g.hwOpen ? send(RHW_CMD_GAMMA, &g.gamma, 0) : 1;
}

int32_t rhwReinstallCallbacks() { return send(RHW_CMD_CALLBACKS, nullptr, 0); }

int32_t rhwGetOpenError() { return g.openError; }
void rhwSetOpenError(int32_t error) { g.openError = error; }

// A null list, a null name and null entries are all tolerated; of equal names the first wins.
rhwDRIVER* _rhwFindDriverIn(int32_t count, rhwDRIVER* const* drivers, const char* name) {
  for (int32_t i = 0; drivers && name && i < count; ++i)
    if (drivers[i] && std::strcmp(drivers[i]->name, name) == 0) return drivers[i];
  return nullptr;
}
