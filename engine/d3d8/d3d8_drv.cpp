// The driver procedure the render hardware manager reaches the driver
// through: attach and detach, mode choice, callbacks, open and close, frame
// operations, fog, screen grab, depth range and gamma.

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/d3d8r_local.h"

// ---- State -----------------------------------------------------------------

namespace {

// Follows attach() and detach() for d3d8IsAttached(); the commands themselves test d3d8SystemPtr,
// curAdapter or curMode instead.
bool attached = false;

// Filled by position, so the order has to match the members of d3d8RENDERERCALLS.
constexpr d3d8RENDERERCALLS kDefaultCalls = {
    d3d8rInit,       d3d8rTerm,   d3d8rInitHw,         d3d8rTermHw, d3d8rInstallCallbacks,
    d3d8rBeginFrame, d3d8rSetFog, d3d8rReleaseBuffers, txmD3D8Init, txmD3D8Report};
d3d8RENDERERCALLS calls = kDefaultCalls;

// ---- Internal functions ----------------------------------------------------

void detach() {
  // The system goes with the detach; a device still open on it goes first.
  if (d3d8IsOpen()) {
    // The renderer's part stops before the device it was started on, the reverse of open();
    // RHW_CMD_CLOSE keeps the same order.
    calls.termHw();
    d3d8TermHW();
  }
  calls.term();
  if (d3d8SystemPtr) D3D8_RELEASE(d3d8SystemPtr->system);
  attached = false;
}

bool attach(d3d8ADAPTER* adapter) {
  // d3d8GetDrvList sets proc only on adapters it lists, so one it skipped from the start is
  // refused here.
  if (!adapter || adapter->drv.proc != d3d8DrvProc) return false;
  d3d8SYSTEM* sys = d3d8SystemPtr;
  sys->curAdapter = adapter;
  sys->curCaps = &adapter->caps;
  // d3d8GetDrvList fills this count, so the driver list has to be built before an attach.
  sys->stages = adapter->maxSimultaneousTextures;
  attached = true;
  return true;
}

// The first 640 x 480 mode of 16 bits per pixel of the current adapter.
d3d8MODE* defaultMode() {
  const d3d8ADAPTER* adapter = d3d8SystemPtr->curAdapter;
  if (!adapter) return nullptr;
  for (int32_t i = 0; i < adapter->enumModeCount; ++i) {
    d3d8MODE* m = &adapter->enumModes[i];
    // The mode fields stay zero until d3d8GetDrvList fills them, so nothing matches before that.
    if (m->mode.width == 640 && m->mode.height == 480 && m->mode.bpp == 16) return m;
  }
  return nullptr;
}

void setMode(d3d8MODE* mode, void* window) {
  d3d8SYSTEM* sys = d3d8SystemPtr;
  // Only the size is copied back; the format and refresh rate stay as enumerated.
  mode->display.width = uint32_t(mode->mode.width);
  mode->display.height = uint32_t(mode->mode.height);
  sys->curMode = mode;
  sys->window = window;
  sys->texFormatCount = 0;
}

void lightSlot(int32_t index, const rendLIGHT* light) { d3d8SetLightCB(index, light); }

// Open: the device, then the object renderer's part of it. A device whose
// renderer part failed is closed again rather than reported open.
int open() {
  if (!d3d8InitHW()) return 0;
  if (!calls.initHw()) {
    vekLogPrintf(0, "d3d8DrvProc: the object renderer could not start on the device; closing it\n");
    // termHw also runs after a failed initHw, so it has to cope with a renderer that is only
    // partly started.
    calls.termHw();
    d3d8TermHW();
    rhwSetOpenError(RHW_OPENERR_OTHER);
    return 0;
  }
  rendSetLightCB(lightSlot);
  rendSetLightOnCB(d3d8LightEnableCB);
  rendSetAmbientCB(d3d8SetAmbientCB);
  return 1;
}

int grab(rhwGRAB* g, bool whole) {
  if (!g) return 0;
  if (whole) {
    const d3d8MODE* mode = d3d8SystemPtr->curMode;
    if (!mode) return 0;
    // The corners are inclusive: a 640 x 480 mode gives 0, 0, 639, 479. Without whole, the
    // caller's rectangle is used as it came.
    g->left = 0;
    g->top = 0;
    g->right = mode->mode.width - 1;
    g->bottom = mode->mode.height - 1;
  }
  return d3d8GrabScreen(g);
}

}  // namespace

// ---- Public functions --------------------------------------------------------

int32_t d3d8IsAttached() { return attached ? 1 : 0; }

// Returns a copy of the table in use, which the caller can pass back later to restore it; null
// brings back the defaults.
d3d8RENDERERCALLS d3d8SetRendererCalls(const d3d8RENDERERCALLS* replacement) {
  d3d8RENDERERCALLS previous = calls;
  calls = replacement ? *replacement : kDefaultCalls;
  return previous;
}

int32_t d3d8DrvProc(int32_t command, void* data, uintptr_t argument) {
  if (!d3d8SystemPtr) return 0;
  switch (command) {
    case RHW_CMD_ATTACH: {
      // Runs whatever the outcome of the new attach, so a refused adapter still ends the earlier
      // attachment. It also means calls.term() runs before the first calls.init().
      detach();
      d3d8SYSTEM* sys = d3d8SystemPtr;
      d3d8ADAPTER* adapter = static_cast<d3d8ADAPTER*>(data);
      // With no adapter given, the last one enumerated is taken: index 2 of three.
      if (!adapter && sys->adapterCount > 0) adapter = &sys->adapters[sys->adapterCount - 1];
      if (!attach(adapter)) return 0;
      // The texture part starts only if the renderer did.
      return calls.init() && calls.texInit() ? 1 : 0;
    }
    case RHW_CMD_SETMODE: {
      if (!d3d8SystemPtr->curAdapter) return 0;
      d3d8MODE* mode = data ? static_cast<d3d8MODE*>(data) : defaultMode();
      if (!mode) return 0;
      // Here argument carries the window handle.
      setMode(mode, reinterpret_cast<void*>(argument));
      return 1;
    }
    case RHW_CMD_CALLBACKS: calls.installCallbacks(); return 1;
    case RHW_CMD_OPEN: return open();
    case RHW_CMD_CLOSE:
      calls.termHw();
      d3d8TermHW();
      return 1;
    case RHW_CMD_RELEASEBUFFERS: calls.releaseBuffers(); return 1;
    case RHW_CMD_FREEMODES:
      _d3d8FreeModes(d3d8SystemPtr);
      // curMode points into the mode blocks just freed, so it is cleared at once. The texture
      // report comes before detach(), which ends the renderer.
      d3d8SystemPtr->curMode = nullptr;
      calls.texReport();
      detach();
      return 1;
    // Two 16-bit values packed in one argument: 0x00020001 passes 2, then 1.
    case RHW_CMD_PRESENT: return d3d8Present(uint32_t(argument >> 16) & 0xFFFFu, uint32_t(argument & 0xFFFFu));
    case RHW_CMD_CLEAR: return d3d8Clear(static_cast<const rhwCLEAR*>(data));
    case RHW_CMD_BEGINFRAME: {
      // Both calls are made before either result is tested, so the scene is begun even when the
      // renderer's beginFrame fails.
      int frame = calls.beginFrame();
      int scene = d3d8BeginScene();
      return frame && scene ? 1 : 0;
    }
    case RHW_CMD_ENDFRAME: return d3d8EndScene();
    case RHW_CMD_FOG: {
      const rhwFOG* fog = static_cast<const rhwFOG*>(data);
      if (!fog) return 0;
      calls.setFog(fog->colour, fog->start, fog->end, fog->density);
      return 1;
    }
    case RHW_CMD_GRAB: return grab(static_cast<rhwGRAB*>(data), true);
    case RHW_CMD_GRABRECT: return grab(static_cast<rhwGRAB*>(data), false);
    case RHW_CMD_DEPTHRANGE: {
      const rhwDEPTH* depth = static_cast<const rhwDEPTH*>(data);
      if (!depth) return 0;
      d3d8SetDepthRange(depth->nearZ, depth->farZ);
      d3d8SetWBuffer(depth->wbuffer);
      return 1;
    }
    case RHW_CMD_GAMMA:
      if (!data) return 0;
      d3d8SetGamma(*static_cast<const float*>(data));
      return 1;
    default: return 0;  // 14, 15 and anything else
  }
}
