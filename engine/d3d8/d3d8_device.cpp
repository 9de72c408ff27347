// The driver's device: open with the HW -> mixed -> SW vertex processing
// fallback and close, clear, present, begin and end of scene, the screen
// grab into a 32-bit picture, depth range and W-buffer, the gamma ramp, the
// hardware-light callbacks, and the result and release checks every file of
// the driver reports through.

#include <cmath>
#include <cstring>

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "modeldb/pictures/pxa.h"

// ---- State -----------------------------------------------------------------

namespace {

// Everything here outlives the device: d3d8TermHW clears only the open flag, so the gamma ramp,
// depth range and light slots keep their last values across a close and reopen. The open flag is
// raised at the very end of a successful d3d8InitHW; the frame operations go by the device pointer
// instead, which is why d3d8ClearAll already works while the open is still under way.
struct DeviceState {
  bool open = false;
  d3d8DEPTHRANGE depth{};
  d3d8LIGHTSLOT lights[D3D8_LIGHTS]{};
  gfx8GammaRamp gamma{};
  float gammaValue = -1.0f;  // so the first request always builds the ramp
};
DeviceState state;

constexpr const char* kReleaseProblem = "D3D8_CHECK_RELEASE: problem found at address %lx, refCount = %d, %s:%d\n";

// ---- Internal functions ----------------------------------------------------

gfx8Device* device() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

const d3d8MODE* currentMode() { return d3d8SystemPtr ? d3d8SystemPtr->curMode : nullptr; }

// Reads the present block as device creation handed it back, not the request. With the D16 depth
// format openDevice asks for, the answer is no, and the clears leave the stencil flag out:
// Direct3D refuses a stencil clear when the depth buffer has no stencil bits.
bool depthHasStencil() {
  return d3d8SystemPtr && d3d8SystemPtr->present.enableAutoDepthStencil &&
         d3d8SystemPtr->present.autoDepthStencilFormat == GFX8_FMT_D24S8;
}

// Maps the result of the last device creation call only. If the device was created and a later
// step failed, the result passed in is still success and falls to the default.
int32_t openErrorOf(int32_t result) {
  switch (result) {
    case GFX8_ERR_OUTOFVIDEOMEMORY: return RHW_OPENERR_OUTOFVIDEOMEMORY;
    case GFX8_ERR_NOTAVAILABLE: return RHW_OPENERR_NOTAVAILABLE;
    case GFX8_ERR_INVALIDCALL: return RHW_OPENERR_INVALIDCALL;
    default: return RHW_OPENERR_OTHER;  // success included: the failure came later
  }
}

void setIdentity(gfx8Matrix* m) {
  std::memset(m, 0, sizeof *m);
  for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
}

// The pointers are nulled after freeing, so a second close cannot free the same blocks again.
void freeMatrices(d3d8SYSTEM* sys) {
  vekFree(sys->world);
  vekFree(sys->view);
  vekFree(sys->projection);
  sys->world = sys->view = sys->projection = nullptr;
}

// A failure part way leaves the matrices already obtained in the system record; d3d8InitHW then
// calls d3d8TermHW, which frees them.
bool allocMatrices(d3d8SYSTEM* sys) {
  sys->world = static_cast<gfx8Matrix*>(vekCalloc(1, sizeof(gfx8Matrix)));
  sys->view = static_cast<gfx8Matrix*>(vekCalloc(1, sizeof(gfx8Matrix)));
  sys->projection = static_cast<gfx8Matrix*>(vekCalloc(1, sizeof(gfx8Matrix)));
  if (!sys->world || !sys->view || !sys->projection) return false;
  setIdentity(sys->world);
  setIdentity(sys->view);
  setIdentity(sys->projection);
  return true;
}

// The device's accepted texture formats, in the driver's order of preference.
bool enumTextureFormats(d3d8SYSTEM* sys) {
  // Restarts the list, since the record survives from one open to the next.
  sys->texFormatCount = 0;
  const uint32_t adapterFormat = sys->curMode->display.format;
  for (const d3d8TEXFORMAT* f = d3d8TexFormatList; f->format != 0xFFFFFFFFu; ++f) {
    int32_t r = sys->system->CheckDeviceFormat(uint32_t(sys->curAdapter->ordinal), adapterFormat, 0,
                                               GFX8_RTYPE_TEXTURE, f->format);
    // Not available is an ordinary answer for a format and is skipped without logging. Any other
    // failure is logged and fails the whole open.
    if (r == GFX8_ERR_NOTAVAILABLE) continue;
    if (D3D8_CHECK(r)) return false;
    // Accepted formats beyond the array's capacity are dropped silently. As the list runs in order
    // of preference, the ones lost are the least wanted.
    if (sys->texFormatCount < D3D8_MAX_TEXFORMATS) sys->texFormats[sys->texFormatCount++] = *f;
  }
  return true;
}

// Creates the device with hardware, then mixed, then software vertex
// processing; answers the result of the last attempt.
int32_t createDevice(d3d8SYSTEM* sys) {
  static const struct {
    uint32_t processing;
    const char* line;
  } kTries[] = {{GFX8_VP_HARDWARE, "d3d8InitHW: HW T&L selected...\n"},
                {GFX8_VP_MIXED, "d3d8InitHW: Mixed HW/SW T&L selected...\n"},
                {GFX8_VP_SOFTWARE, "d3d8InitHW: SW T&L selected...\n"}};
  int32_t r = GFX8_ERR_FAILED;
  for (const auto& t : kTries) {
    // Each attempt gets a fresh copy because the call receives a pointer and may change the block;
    // a failed attempt then cannot affect the next one. Only the copy that succeeded is stored
    // back.
    gfx8PresentParams params = sys->present;
    r = sys->system->CreateDevice(uint32_t(sys->curAdapter->ordinal), t.processing, &params, &sys->device);
    if (r == GFX8_OK) {
      sys->present = params;
      vekLogPrintf(8, "%s", t.line);
      return r;
    }
    // Keeps the record free of a stale pointer, as d3d8TermHW and d3d8DeviceOpen judge by it
    // whether there is a device.
    sys->device = nullptr;
  }
  // Logged once, after all three attempts: a failure that a later fallback makes good leaves no
  // error lines.
  D3D8_CHECK(r);
  return r;
}

// Steps 3-11 of the open; false at the first failure, *created holding the
// result of the last device creation call.
bool openDevice(d3d8SYSTEM* sys, int32_t* created) {
  const d3d8MODE* mode = sys->curMode;
  const uint32_t flags = mode->mode.curFlags;
  vekLogPrintf(8, "d3d8InitHW: Creating D3D system device...\n");
  sys->system = d3d8CreateSystem();
  if (!sys->system) return false;

  gfx8PresentParams& p = sys->present;
  // Wipes what the previous device creation wrote back, so each open starts from the mode alone.
  p = gfx8PresentParams{};
  p.backBufferWidth = mode->display.width;
  p.backBufferHeight = mode->display.height;
  p.backBufferFormat = mode->display.format;
  p.windowed = (flags & RHW_REQ_WINDOW) ? 1 : 0;
  // The count excludes the front buffer: triple buffering is two back buffers plus the one on
  // show.
  p.backBufferCount = (flags & RHW_REQ_TRIPLE) ? 2 : 1;
  p.swapEffect = (flags & RHW_REQ_VSYNC) ? GFX8_SWAP_COPY_VSYNC : GFX8_SWAP_FLIP;
  p.window = sys->window;
  p.enableAutoDepthStencil = 1;
  p.autoDepthStencilFormat = GFX8_FMT_D16;
  // Zero leaves the rate to the driver's default, so the mode line below logs 0Hz.
  p.refreshRate = 0;
  vekLogPrintf(8, "d3d8InitHW: Creating D3D device with follow parameters...\n");
  vekLogPrintf(8, "d3d8InitHW: Mode: %dx%dx%d (%dHz) %s\n", int(p.backBufferWidth), int(p.backBufferHeight),
               p.backBufferFormat == GFX8_FMT_X8R8G8B8 ? 32 : 16, int(p.refreshRate),
               p.windowed ? "Windowed" : "Full screen");

  *created = createDevice(sys);
  if (*created != GFX8_OK) return false;
  gfx8Device* dev = sys->device;

  // Covers the mode's own width and height, while the back buffer above takes its size from the
  // display entry. The depth span is the full 0 to 1.
  sys->viewport = gfx8Viewport{0, 0, uint32_t(mode->mode.width), uint32_t(mode->mode.height), 0.0f, 1.0f};
  if (D3D8_CHECK(dev->SetViewport(&sys->viewport))) return false;

  vekLogPrintf(8, "Create material for viewport background.\n");
  sys->background = gfx8Material{};
  sys->background.diffuse = sys->background.ambient = sys->background.specular =
      gfx8Colour{1.0f, 1.0f, 1.0f, 0.0f};
  if (D3D8_CHECK(dev->SetMaterial(&sys->background))) return false;

  vekLogPrintf(8, "d3d8InitHW: Before EnumTextureFormats()...\n");
  if (!enumTextureFormats(sys)) return false;

  if (!allocMatrices(sys)) return false;
  // Needs the device to exist, as the states are sent to it and cached.
  d3d8InitRenderStates();
  if (sys->curAdapter->drv.caps & RHW_CAPS_GAMMA) {
    vekLogPrintf(8, "Creating gamma control object\n");
    // Must be read before d3d8SetGamma replaces the ramp on the new device.
    if (D3D8_CHECK(dev->GetGammaRamp(&sys->savedGamma))) return false;
  }
  vekLogPrintf(8, "d3d8InitHW: Clear all rendering buffers()...\n");
  d3d8ClearAll();
  return true;
}

}  // namespace

// ---- Result and release checks -----------------------------------------------

int32_t d3d8CheckResult(int32_t code, const char* file, int32_t line) {
  if (code == 0) return code;
  char where[1024];
  vekFormat(where, sizeof where, "%s(%d) : ", file ? file : "", int(line));
  vekLogPrintf(0, "%s\n", where);
  char text[1024];
  vekFormat(text, sizeof text, "%s", gfx8ResultText(code));
  vekLogPrintf(0, "%s\n", text);
  return code;
}

// The address is only printed, never followed: d3d8CheckRelease calls this after its Release.
void d3d8LogReleaseProblem(const void* object, uint32_t refs, const char* file, int32_t line) {
  vekLogPrintf(0, kReleaseProblem, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(object)), int(refs),
               file ? file : "", int(line));
}

// ---- Device ------------------------------------------------------------------

int32_t d3d8IsOpen() { return state.open ? 1 : 0; }

uint32_t d3d8CurrentModeFlags() {
  const d3d8MODE* mode = currentMode();
  return mode ? mode->mode.curFlags : 0;
}

// Answers 1 at once when a device or system already exists, without applying a changed mode;
// d3d8TermHW has to come first for that. A request for both front and window is refused before
// anything is created, and the open error keeps its earlier value.
int d3d8InitHW() {
  vekLogPrintf(8, "In d3d8InitHW()...\n");
  d3d8SYSTEM* sys = d3d8SystemPtr;
  if (!sys || !sys->curAdapter || !sys->curMode) return 0;
  if (state.open || sys->device || sys->system) return 1;
  const uint32_t flags = sys->curMode->mode.curFlags;
  if ((flags & RHW_REQ_FRONT) && (flags & RHW_REQ_WINDOW)) return 0;

  int32_t created = GFX8_ERR_FAILED;
  if (!openDevice(sys, &created)) {
    vekLogPrintf(8, "d3d8InitHW: FATAL ERROR / FAIL: Initialization failed\n");
    d3d8TermHW();
    rhwSetOpenError(openErrorOf(created));
    return 0;
  }
  vekLogPrintf(8, "d3d8InitHW: Initialization complete successifully\n");
  rhwSetOpenError(RHW_OPENERR_NONE);
  state.open = true;
  return 1;
}

// Also the clean-up of a failed open, so it must cope with a half-built record. The early return
// loses no matrices, since they are allocated only once a device exists. The device is released
// before the system that created it.
void d3d8TermHW() {
  vekLogPrintf(8, "d3d8TermHW: In\n");
  d3d8SYSTEM* sys = d3d8SystemPtr;
  // A failed open may leave a system without a device: both go, so that a
  // failed open leaves nothing behind.
  if (!sys || (!sys->device && !sys->system)) return;
  vekLogPrintf(8, "d3d8TermHW: Before reset\n");
  vekLogPrintf(8, "d3d8TermHW: After reset\n");
  D3D8_RELEASE(sys->device);
  D3D8_RELEASE(sys->system);
  freeMatrices(sys);
  state.open = false;
  vekLogPrintf(8, "d3d8TermHW: Terminated successfully\n");
}

// Only a lost device counts as not ready; every other result, and having no device at all, answers
// 1. Callers therefore test the device pointer first.
int d3d8IsDeviceReady() {
  gfx8Device* dev = device();
  return dev && dev->TestCooperativeLevel() == GFX8_ERR_DEVICELOST ? 0 : 1;
}

// The depth buffer is cleared on every call, the colour only on request. A non-zero kind limits
// the clear to the rectangle, passed on as given, without the +1 that d3d8GrabScreen adds.
int d3d8Clear(const rhwCLEAR* clear) {
  gfx8Device* dev = device();
  if (!dev || !clear) return 0;
  uint32_t flags = GFX8_CLEAR_ZBUFFER;
  if (clear->colourFlag) flags |= GFX8_CLEAR_TARGET;
  if (depthHasStencil()) flags |= GFX8_CLEAR_STENCIL;
  const gfx8Rect rect{clear->left, clear->top, clear->right, clear->bottom};
  // The depth is a switch, not a value: 1 clears to the far end, anything else to 0.0.
  const float z = clear->depth == 1 ? 1.0f : 0.0f;
  return D3D8_CHECK(dev->Clear(clear->kind ? 1 : 0, clear->kind ? &rect : nullptr, flags, clear->colour, z, 0))
             ? 0
             : 1;
}

int d3d8ClearAll() {
  gfx8Device* dev = device();
  if (!dev) return 0;
  uint32_t flags = GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER;
  if (depthHasStencil()) flags |= GFX8_CLEAR_STENCIL;
  return D3D8_CHECK(dev->Clear(0, nullptr, flags, 0, 1.0f, 0)) ? 0 : 1;
}

int d3d8Present(uint32_t pending, uint32_t vsync) {
  gfx8Device* dev = device();
  if (!dev || !d3d8IsDeviceReady()) return 0;
  const uint32_t interval = vsync ? 1u : 0u;
  // A refused interval change gives the frame up: nothing is presented.
  if (dev->GetSwapInterval() != interval && D3D8_CHECK(dev->SetSwapInterval(interval))) return 0;
  if (pending) {
    // Touching the back buffer waits for the rendering still queued.
    gfx8Surface* back = nullptr;
    if (D3D8_CHECK(dev->GetBackBuffer(0, &back))) return 0;
    d3d8ReleaseDeviceOwned(&back);
  }
  return D3D8_CHECK(dev->Present()) ? 0 : 1;
}

int d3d8BeginScene() {
  gfx8Device* dev = device();
  if (!dev || !d3d8IsDeviceReady()) return 0;
  return D3D8_CHECK(dev->BeginScene()) ? 0 : 1;
}

// Unlike d3d8BeginScene, this does not test for a lost device, so a scene begun before the loss is
// still ended.
int d3d8EndScene() {
  gfx8Device* dev = device();
  if (!dev) return 0;
  return D3D8_CHECK(dev->EndScene()) ? 0 : 1;
}

// Copies the whole screen into a system-memory surface the processor can read, then cuts the
// rectangle out of it. Answers 1 only once the pixels are in the picture. The pixel block comes
// from vekCalloc and passes to the picture; levels[0] is simply overwritten, so a block it held
// before is the caller's to deal with.
int d3d8GrabScreen(rhwGRAB* grab) {
  gfx8Device* dev = device();
  const d3d8MODE* mode = currentMode();
  if (!dev || !mode || !grab || !grab->picture) return 0;
  // The work texture: twice the highest bit of width OR height (1024 for 640 x 480).
  const uint32_t sides = uint32_t(mode->mode.width) | uint32_t(mode->mode.height);
  if (sides == 0) return 0;
  uint32_t size = 1;
  while (size <= sides / 2) size <<= 1;
  // Traced for 640 x 480: the sides OR to 992, the loop stops at 512 (above 496), and doubling
  // gives 1024. The result exceeds both sides, so the full screen fits.
  size <<= 1;
  // The rectangle is inclusive and must lie on the work surface.
  if (grab->left < 0 || grab->top < 0 || grab->right < grab->left || grab->bottom < grab->top ||
      uint32_t(grab->right) >= size || uint32_t(grab->bottom) >= size)
    return 0;

  gfx8Texture* texture = nullptr;
  gfx8Surface* surface = nullptr;
  int ok = 0;
  // Direct3D 8 delivers the front buffer as A8R8G8B8. CopyRects does not convert between formats,
  // so the other path relies on an X8R8G8B8 back buffer.
  const uint32_t format = grab->source ? GFX8_FMT_A8R8G8B8 : GFX8_FMT_X8R8G8B8;
  if (D3D8_CHECK(dev->CreateTexture(size, size, 1, 0, format, GFX8_POOL_SYSTEMMEM, &texture))) return 0;
  if (!D3D8_CHECK(texture->GetSurfaceLevel(0, &surface))) {
    bool copied = false;
    if (grab->source) {
      copied = !D3D8_CHECK(dev->GetFrontBuffer(surface));
    } else {
      gfx8Surface* back = nullptr;
      if (!D3D8_CHECK(dev->GetBackBuffer(0, &back))) {
        copied = !D3D8_CHECK(dev->CopyRects(back, nullptr, 0, surface, nullptr));
        d3d8ReleaseDeviceOwned(&back);
      }
    }
    gfx8LockedRect locked{};
    // Lock rectangles exclude their right and bottom edges, the request includes them: 0 to 639
    // becomes 0 to 640, a width of 640.
    const gfx8Rect rect{grab->left, grab->top, grab->right + 1, grab->bottom + 1};
    if (copied && !D3D8_CHECK(surface->LockRect(&locked, &rect, GFX8_LOCK_READONLY))) {
      pxaPICTURE* picture = grab->picture;
      const uint32_t width = uint32_t(grab->right - grab->left + 1);
      const uint32_t height = uint32_t(grab->bottom - grab->top + 1);
      picture->header.width = width;
      picture->header.height = height;
      picture->header.mipCount = 1;
      picture->header.dataOffset = PXA_HEADER_SIZE + picture->extraSize;
      // Has to run before bytesPerPixel is read below. The masks describe the surface's 32-bit
      // pixels, and the row copy depends on both sides having the same pixel size.
      _pxaHeaderApplyFormat(&picture->header, 0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0);
      const uint32_t bpp = picture->header.bytesPerPixel;
      auto* pixels = static_cast<uint8_t*>(vekCalloc(size_t(width) * height, bpp));
      if (pixels) {
        const size_t row = size_t(width) * bpp;
        // Copied row by row because the surface's pitch may be wider than the picture's packed
        // rows. The locked bits already point at the rectangle's top left corner.
        for (uint32_t y = 0; y < height; ++y)
          std::memcpy(pixels + y * row, static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch, row);
        picture->levels[0] = pixels;
        ok = 1;
      }
      // Reached when the allocation failed too, so a successful lock is always paired.
      D3D8_CHECK(surface->UnlockRect());
    }
    D3D8_RELEASE(surface);
  }
  D3D8_RELEASE(texture);
  return ok;
}

// Both distances must be non-zero and differ, or the divisions break down. Near 10 and far 1000
// give inverses 0.1 and 0.001, a scale of 0.9999 / 0.099 = 10.1 and an offset of 10 / 990 +
// 0.9999, about 1.01.
void d3d8SetDepthRange(float nearZ, float farZ) {
  d3d8DEPTHRANGE& d = state.depth;
  d.nearZ = nearZ;
  d.farZ = farZ;
  d.invNear = 1.0f / nearZ;
  d.invFar = 1.0f / farZ;
  d.scale = 0.9999f / (d.invNear - d.invFar);
  d.offset = nearZ / (farZ - nearZ) + 0.9999f;
}

const d3d8DEPTHRANGE* d3d8GetDepthRange() { return &state.depth; }

// Turning it on where the adapter lacks a W-buffer changes nothing: the depth mode stays as it
// was.
void d3d8SetWBuffer(int32_t on) {
  if (!on) {
    d3d8SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_TRUE);
    return;
  }
  const gfx8Caps* caps = d3d8SystemPtr ? d3d8SystemPtr->curCaps : nullptr;
  if (caps && (caps->rasterCaps & GFX8_RASTER_WBUFFER)) d3d8SetRenderState(GFX8_RS_ZENABLE, GFX8_ZB_USEW);
}

void d3d8SetGamma(float gamma) {
  if (gamma < 0.01f) gamma = 0.01f;
  // Compared with the value the ramp was built from, not the last request, so a series of tiny
  // steps still triggers a rebuild once they add up to more than 0.001.
  if (std::fabs(gamma - state.gammaValue) > 0.001f) {
    for (int i = 0; i < 256; ++i) {
      // The factor is slightly above 1/255, so at gamma 1 the floor gives back i itself rather
      // than i - 1. At gamma 2, entry 64 becomes 255 * sqrt(0.251) = 127.7, floored to 127 and
      // stored as 0x7F00.
      double level = std::floor(255.0 * std::pow(i * 0.003921569, 1.0 / gamma));
      uint16_t entry = uint16_t((level > 255.0 ? 255 : int(level)) << 8);
      state.gamma.red[i] = state.gamma.green[i] = state.gamma.blue[i] = entry;
    }
    state.gammaValue = gamma;
  }
  gfx8Device* dev = device();
  // Sent even when the ramp was not rebuilt, because the device may have been reopened since.
  // Without a device the ramp is still built and can be read through d3d8GetGammaRamp.
  if (dev) D3D8_CHECK(dev->SetGammaRamp(GFX8_SGR_CALIBRATE, &state.gamma));
}

const gfx8GammaRamp* d3d8GetGammaRamp() { return &state.gamma; }

// ---- Light callbacks -----------------------------------------------------------

int32_t d3d8SetLightCB(int32_t index, const rendLIGHT* source) {
  gfx8Device* dev = device();
  if (!dev || !source || index < 0 || index >= D3D8_LIGHTS) return GFX8_ERR_INVALIDCALL;
  gfx8Light& l = state.lights[index].light;
  switch (source->type) {
    case 1: l.type = GFX8_LIGHT_SPOT; break;
    case 2: l.type = GFX8_LIGHT_DIRECTIONAL; break;
    default: l.type = GFX8_LIGHT_POINT; break;
  }
  l.position = gfx8Vector{source->position.x, source->position.y, source->position.z};
  l.direction = gfx8Vector{source->direction.x, source->direction.y, source->direction.z};
  l.range = source->range;
  l.falloff = source->falloff;
  l.attenuation0 = source->attenuation[0];
  l.attenuation1 = source->attenuation[1];
  l.attenuation2 = source->attenuation[2];
  l.theta = source->inner;
  l.phi = source->outer;
  // Red, green and blue of 0x00RRGGBB words; alpha stays as it was.
  auto colour = [](gfx8Colour* c, uint32_t word) {
    c->r = float((word >> 16) & 0xFF) * 0.003921569f;
    c->g = float((word >> 8) & 0xFF) * 0.003921569f;
    c->b = float(word & 0xFF) * 0.003921569f;
  };
  colour(&l.diffuse, source->diffuse);
  colour(&l.specular, source->specular);
  colour(&l.ambient, source->ambient);
  return D3D8_CHECK(dev->SetLight(uint32_t(index), &l));
}

// Index -1 is the master lighting switch and leaves the slots alone; other indices switch one
// light without touching the master. When the mode lacks the hardware-light option, or there is no
// mode, every call turns lighting off whatever its arguments.
void d3d8LightEnableCB(int32_t index, int32_t on) {
  if (!(d3d8CurrentModeFlags() & RHW_OPT_HWLIGHTS)) {
    d3d8SetRenderState(GFX8_RS_LIGHTING, 0);
    return;
  }
  if (index == -1) {
    d3d8SetRenderState(GFX8_RS_LIGHTING, on ? 1 : 0);
    return;
  }
  gfx8Device* dev = device();
  if (!dev || index < 0 || index >= D3D8_LIGHTS) return;
  // The slot records the switch only after the device accepted it, so it keeps the last state that
  // took effect.
  if (D3D8_CHECK(dev->LightEnable(uint32_t(index), on))) return;
  state.lights[index].enabled = on;
}

void d3d8SetAmbientCB(uint32_t colour) { d3d8SetRenderState(GFX8_RS_AMBIENT, colour); }

const d3d8LIGHTSLOT* d3d8GetLight(int32_t index) {
  return index >= 0 && index < D3D8_LIGHTS ? &state.lights[index] : nullptr;
}
