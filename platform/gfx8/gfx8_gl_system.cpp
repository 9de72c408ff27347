// The OpenGL gfx8 system: checks the host's imports, starts SDL video, probes
// a GL 3.3 core context once, lists an adapter per SDL display with its modes,
// answers caps and formats, creates devices, and makes windows for hosts
// that have none of their own.

#include "platform/gfx8/gfx8_gl_device_local.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

// ---- The system --------------------------------------------------------------

namespace {

// The usual window sizes, the common 4:3 and 16:9 ones (and 5:4); a display
// offers those that fit its desktop.
struct _Size {
  uint32_t w, h, hz;
};
// The rate of 0 is not used: _adapter gives these sizes the desktop's rate.
constexpr _Size kUsualSizes[] = {{640, 480, 0},   {800, 600, 0},   {1024, 768, 0}, {1280, 720, 0},
                                 {1280, 960, 0},  {1280, 1024, 0}, {1600, 900, 0}, {1600, 1200, 0},
                                 {1920, 1080, 0}, {2560, 1440, 0}, {3840, 2160, 0}};
// Sizes an adapter offers at most: the options' list of sizes holds no more.
constexpr size_t kMaxSizes = 80;

// A display as gfx8SetDisplays scripts it.
struct _ScriptedDisplay {
  std::string name;
  gfx8DisplayMode desktop;
  std::vector<gfx8DisplayMode> listed;
};
// Kept apart from the list because a script of no displays is valid: it yields a system without
// adapters, while false means asking SDL.
bool g_scripted = false;
std::vector<_ScriptedDisplay> g_displays;

// Everything the queries answer is gathered by gfx8CreateSystem and stays as it was then. An
// adapter is named by its index in adapters, and each call checks that index first.
class _GlSystem : public gfx8System {
 public:
  explicit _GlSystem(const gfx8Imports& host) : imports(host) {}
  // A copy, so the host's own structure need not outlive gfx8CreateSystem; each device gets its
  // own copy too.
  gfx8Imports imports;
  _gfx8GlProbe probe;
  gfx8Caps caps{};
  struct Adapter {
    std::vector<gfx8DisplayMode> modes;
    gfx8DisplayMode desktop;
    char name[256];
  };
  std::vector<Adapter> adapters;

  // There is no reference count: the first Release deletes the system.
  uint32_t Release() override {
    delete this;
    return 0;
  }
  uint32_t GetAdapterCount() override { return uint32_t(adapters.size()); }
  gfx8Result GetAdapterInfo(uint32_t a, gfx8AdapterInfo* info) override {
    if (a >= adapters.size() || !info) return GFX8_ERR_INVALIDCALL;
    *info = {};
    std::snprintf(info->driver, sizeof info->driver, "OpenGL %.200s", probe.version);
    std::snprintf(info->description, sizeof info->description, "%.200s on %.200s", probe.renderer,
                  adapters[a].name);
    info->versionHigh = (3u << 16) | 3u;
    // Not a real handle but the index plus one, so that adapter 0 does not come out as null.
    // GetAdapterMonitor must give the same value, and nothing may dereference it.
    info->monitor = reinterpret_cast<void*>(uintptr_t(a + 1));
    return GFX8_OK;
  }
  gfx8Result GetDeviceCaps(uint32_t a, gfx8Caps* c) override {
    if (a >= adapters.size() || !c) return GFX8_ERR_INVALIDCALL;
    *c = caps;
    return GFX8_OK;
  }
  void* GetAdapterMonitor(uint32_t a) override {
    return a < adapters.size() ? reinterpret_cast<void*>(uintptr_t(a + 1)) : nullptr;
  }
  uint32_t GetAdapterModeCount(uint32_t a) override {
    return a < adapters.size() ? uint32_t(adapters[a].modes.size()) : 0;
  }
  gfx8Result EnumAdapterModes(uint32_t a, uint32_t i, gfx8DisplayMode* m) override {
    if (a >= adapters.size() || !m || i >= adapters[a].modes.size()) return GFX8_ERR_INVALIDCALL;
    *m = adapters[a].modes[i];
    return GFX8_OK;
  }
  gfx8Result GetAdapterDisplayMode(uint32_t a, gfx8DisplayMode* m) override {
    if (a >= adapters.size() || !m) return GFX8_ERR_INVALIDCALL;
    *m = adapters[a].desktop;
    return GFX8_OK;
  }
  gfx8Result CheckDeviceFormat(uint32_t a, uint32_t, uint32_t usage, uint32_t type, uint32_t format) override {
    if (a >= adapters.size()) return GFX8_ERR_INVALIDCALL;
    // Depth surfaces are settled here, because the test below turns away all depth formats.
    if (type == GFX8_RTYPE_SURFACE && (usage & GFX8_USAGE_DEPTHSTENCIL))
      return (format == GFX8_FMT_D16 || format == GFX8_FMT_D24S8 || format == GFX8_FMT_D32)
                 ? GFX8_OK
                 : GFX8_ERR_NOTAVAILABLE;
    // Relies on the order of the format values: D16 and everything numbered from it up is refused
    // as a colour or texture format.
    if (format == GFX8_FMT_UNKNOWN || format >= GFX8_FMT_D16) return GFX8_ERR_NOTAVAILABLE;
    if (gfx8FormatIsCompressed(format) && !probe.s3tc) return GFX8_ERR_NOTAVAILABLE;
    if ((usage & GFX8_USAGE_RENDERTARGET) && format != GFX8_FMT_A8R8G8B8 && format != GFX8_FMT_X8R8G8B8)
      return GFX8_ERR_NOTAVAILABLE;
    return GFX8_OK;
  }
  gfx8Result CreateDevice(uint32_t a, uint32_t vp, gfx8PresentParams* p, gfx8Device** out) override {
    if (a >= adapters.size() || !p || !out || vp < GFX8_VP_HARDWARE || vp > GFX8_VP_SOFTWARE)
      return GFX8_ERR_INVALIDCALL;
    // A zero size is refused, not replaced by the window's size.
    if (p->backBufferWidth == 0 || p->backBufferHeight == 0 || p->backBufferWidth > caps.maxTextureWidth ||
        p->backBufferHeight > caps.maxTextureHeight)
      return GFX8_ERR_INVALIDCALL;
    // Written into the caller's structure, so the host can see which format was chosen.
    if (p->backBufferFormat == GFX8_FMT_UNKNOWN) p->backBufferFormat = GFX8_FMT_X8R8G8B8;
    auto* d = new _gfx8GlDevice(*p, caps, imports);
    gfx8Result r = d->open(probe);
    // Release shuts down whatever open had set up and deletes the device; *out is left untouched
    // on failure.
    if (r != GFX8_OK) {
      d->Release();
      return r;
    }
    *out = d;
    return GFX8_OK;
  }
};

// Makes a throwaway context to learn what the driver offers. SDL ties a context to a window, hence
// the small hidden one. False means no window, no context or a GL below 3.3.
bool _probe(_gfx8GlProbe* probe) {
  SDL_Window* w = SDL_CreateWindow("gfx8", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) return false;
  SDL_GLContext c = nullptr;
  if (_gfx8GlMakeContext(w, &c)) {
    SDL_GL_MakeCurrent(w, c);
    // epoxy gives the version as ten times the major number plus the minor, so 33 is GL 3.3.
    if (epoxy_gl_version() >= 33) {
      probe->ok = true;
      probe->s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
      glGetIntegerv(GL_MAX_TEXTURE_SIZE, &probe->maxTexture);
      // Both extensions use the same enum. Without either, maxAniso keeps its initial 1, which
      // means no anisotropy.
      if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
          epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &probe->maxAniso);
      // The strings are copied because they belong to GL and the context is deleted below.
      std::snprintf(probe->renderer, sizeof probe->renderer, "%s",
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
      std::snprintf(probe->version, sizeof probe->version, "%s",
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }
    // The context is released before it is deleted, and the window goes last because the context
    // was made for it.
    SDL_GL_MakeCurrent(w, nullptr);
    SDL_GL_DeleteContext(c);
  }
  SDL_DestroyWindow(w);
  return probe->ok;
}

// SDL video (and with it the GL driver) stays up once started: unloading
// and reloading the driver for every system costs more than keeping it.
bool _videoUp() {
  // Set only on success, so a failed start is tried again at the next call.
  static bool up = false;
  if (!up && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  up = true;
  return true;
}

// Among 16-bit formats only the 565 layout in XRGB order is told apart; the others count as
// X1R5G5B5.
uint32_t _sdlFormat(uint32_t f) {
  if (SDL_BITSPERPIXEL(f) == 16)
    return SDL_PIXELORDER(f) == SDL_PACKEDORDER_XRGB && SDL_PIXELLAYOUT(f) == SDL_PACKEDLAYOUT_565
               ? GFX8_FMT_R5G6B5
               : GFX8_FMT_X1R5G5B5;
  return GFX8_FMT_X8R8G8B8;  // 24- and 32-bit desktops alike
}

// The display's own sizes, its desktop size and the usual sizes that fit the
// desktop, smallest first: full screen covers the desktop and scales the
// frame, so a display that lists only its desktop still offers them all.
_GlSystem::Adapter _adapter(const char* name, const gfx8DisplayMode& desktop,
                            const std::vector<gfx8DisplayMode>& listed) {
  // A 1366x768 desktop with nothing listed gives 640x480, 800x600, 1024x768, 1280x720 and itself:
  // five sizes, so ten modes, first the five in 32 bits and then the same five in 16.
  _GlSystem::Adapter a{};
  std::snprintf(a.name, sizeof a.name, "%s", name && name[0] ? name : "display");
  a.desktop = desktop;
  // A desktop rate of 0 means unknown and is taken as 60. Listed sizes keep the rate they came
  // with.
  const uint32_t hz = desktop.refreshRate ? desktop.refreshRate : 60;
  std::vector<_Size> sizes;
  auto offered = [&](uint32_t w, uint32_t h) {
    return std::any_of(sizes.begin(), sizes.end(), [&](const _Size& s) { return s.w == w && s.h == h; });
  };
  // Each size once, at its highest refresh rate.
  for (const gfx8DisplayMode& m : listed) {
    if (m.width == 0 || m.height == 0) continue;
    auto same = std::find_if(sizes.begin(), sizes.end(),
                             [&](const _Size& s) { return s.w == m.width && s.h == m.height; });
    // 1024x768 listed at 60 and again at 75 becomes one entry at 75.
    if (same == sizes.end()) sizes.push_back({m.width, m.height, m.refreshRate});
    else same->hz = std::max(same->hz, m.refreshRate);
  }
  if (desktop.width > 0 && desktop.height > 0 && !offered(desktop.width, desktop.height))
    sizes.push_back({desktop.width, desktop.height, hz});
  for (const _Size& s : kUsualSizes)
    if (s.w <= desktop.width && s.h <= desktop.height && !offered(s.w, s.h)) sizes.push_back({s.w, s.h, hz});
  // Reached only when the desktop has no size and nothing usable was listed; it keeps the mode
  // list from being empty.
  if (sizes.empty()) sizes.push_back({640, 480, hz});
  // Must come before the trimming below, which drops entries from the front as the smallest: of 85
  // sizes the first 5 go. No size occurs twice here, so the rate never decides the order.
  std::sort(sizes.begin(), sizes.end(),
            [](const _Size& x, const _Size& y) { return std::tie(x.w, x.h, x.hz) < std::tie(y.w, y.h, y.hz); });
  // Too many: the smallest go.
  if (sizes.size() > kMaxSizes) sizes.erase(sizes.begin(), sizes.end() - kMaxSizes);
  // The frame is our own target, so every size works in 32 and 16 bits.
  for (uint32_t f : {GFX8_FMT_X8R8G8B8, GFX8_FMT_R5G6B5})
    for (const _Size& s : sizes) a.modes.push_back({s.w, s.h, s.hz, f});
  return a;
}

}  // namespace

// ---- Public functions --------------------------------------------------------

gfx8System* gfx8CreateSystem(const gfx8Imports* imports) {
  // The imports are checked first, so a null or mismatched structure does not start SDL video.
  if (!imports || imports->version != GFX8_IMPORTS_VERSION || !_videoUp()) return nullptr;
  auto* sys = new _GlSystem(*imports);
  if (!_probe(&sys->probe)) {
    sys->Release();
    return nullptr;
  }
  // Caps the texture size at 8192 and, below, anisotropy at 16, even where the driver allows more.
  uint32_t maxTex = uint32_t(std::min(sys->probe.maxTexture, 8192));
  sys->caps = _gfx8GlCaps(maxTex, uint32_t(std::min(sys->probe.maxAniso, 16.0f)));
  // Scripted displays replace only the list of adapters; the GL probe above has still run on the
  // real driver.
  if (g_scripted) {
    for (const _ScriptedDisplay& d : g_displays)
      sys->adapters.push_back(_adapter(d.name.c_str(), d.desktop, d.listed));
    return sys;
  }
  // SDL may report no displays, or a negative error; one adapter is still made, and the fallback
  // desktop of 640x480 below fills it if its query fails.
  int displays = std::max(1, SDL_GetNumVideoDisplays());
  for (int d = 0; d < displays; ++d) {
    SDL_DisplayMode desk{};
    if (SDL_GetDesktopDisplayMode(d, &desk) != 0 || desk.w <= 0)
      desk = {SDL_PIXELFORMAT_RGB888, 640, 480, 60, nullptr};
    const gfx8DisplayMode desktop{uint32_t(desk.w), uint32_t(desk.h), uint32_t(desk.refresh_rate),
                                  _sdlFormat(desk.format)};
    std::vector<gfx8DisplayMode> listed;
    // A negative count, SDL's sign of an error, just leaves the list empty, and _adapter then
    // falls back on the desktop and the usual sizes.
    for (int i = 0; i < SDL_GetNumDisplayModes(d); ++i) {
      SDL_DisplayMode m{};
      if (SDL_GetDisplayMode(d, i, &m) == 0 && m.w > 0 && m.h > 0)
        listed.push_back({uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), _sdlFormat(m.format)});
    }
    const char* name = SDL_GetDisplayName(d);
    sys->adapters.push_back(_adapter(name ? name : "display", desktop, listed));
  }
  return sys;
}

// Affects systems created afterwards; existing ones keep their adapters. A negative count returns
// to the real displays, while 0 or a null array scripts a machine with none.
void gfx8SetDisplays(const gfx8Display* displays, int32_t count) {
  g_scripted = count >= 0;
  g_displays.clear();
  for (int32_t i = 0; g_scripted && displays && i < count; ++i) {
    const gfx8Display& d = displays[i];
    // Names and mode lists are copied, so the caller's arrays may go once this returns. The
    // reference stays valid because the vector does not grow again within the pass.
    _ScriptedDisplay& copy = g_displays.emplace_back();
    copy.name = d.name ? d.name : "";
    copy.desktop = d.desktop;
    if (d.listed) copy.listed.assign(d.listed, d.listed + d.listedCount);
  }
}

void* gfx8CreateWindow(const char* title, uint32_t width, uint32_t height, int32_t shown) {
  if (!_videoUp() || width == 0 || height == 0) return nullptr;
  // The OpenGL flag has to be given at creation for SDL to make a GL context on the window later.
  const uint32_t flags = SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  return SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width),
                          int(height), flags);
}

// Takes only windows that came from SDL_CreateWindow, as gfx8CreateWindow returns them; null is
// ignored.
void gfx8DestroyWindow(void* window) {
  if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}
