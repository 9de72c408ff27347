// The recording fake of gfx8: adapters from the test's setup, a device that
// keeps states through the shared core, clears a CPU frame and records draws.
// No graphics library is touched, so driver tests run anywhere.

#include "platform/gfx8/gfx8_fake.h"

#include "platform/gfx8/gfx8_local.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- Types -----------------------------------------------------------------

namespace {

// Answers gfx8 system and device calls from memory: a copied setup decides what adapter queries
// and device creation return, and the device keeps its output in a record of plain vectors. The
// base class _gfx8DeviceCore holds the parameters, states and current target, and reaches the
// device through the _do hooks. A clear fills part of record.frame, a present copies that to
// record.presented, and the two read paths take their pixels from there. With keepOutput off the
// hooks still succeed but leave the record as it was built.
class _FakeDevice : public _gfx8DeviceCore {
 public:
  _FakeDevice(const gfx8PresentParams& p, const gfx8Caps& caps, uint32_t vp, bool keepOutput)
      : _gfx8DeviceCore(p, caps), _keepOutput(keepOutput) {
    // Both images start as width times height zero words; size_t keeps the product from wrapping
    // in 32 bits.
    record.frame.assign(size_t(p.backBufferWidth) * p.backBufferHeight, 0);
    record.presented = record.frame;
    record.createdVertexProcessing = vp;
  }
  gfx8FakeRecord record;

  gfx8Result ReadDisplayedFrame(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) override {
    if (!pixels || !w || !h) return GFX8_ERR_INVALIDCALL;
    *w = _params.backBufferWidth;
    *h = _params.backBufferHeight;
    pixels->resize(record.presented.size());
    // Each channel indexes its own ramp and the high byte of the entry is shown: 0x8000 gives 128.
    // The stored frame stays as presented, so a new ramp shows in the next read without another
    // present.
    for (size_t i = 0; i < pixels->size(); ++i) {
      uint32_t c = record.presented[i];
      uint32_t r = _gamma.red[(c >> 16) & 255] >> 8, g = _gamma.green[(c >> 8) & 255] >> 8,
               b = _gamma.blue[c & 255] >> 8;
      (*pixels)[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    return GFX8_OK;
  }

 protected:
  gfx8Result _doClear(const gfx8Rect& r, uint32_t flags, uint32_t colour, float, uint32_t) override {
    // Clears of depth or stencil alone, and clears while another surface is the target, succeed
    // without touching the frame.
    if (!_keepOutput || !(flags & GFX8_CLEAR_TARGET) || _target != _backBuffer) return GFX8_OK;
    uint32_t w = _params.backBufferWidth;
    // The rectangle is half open and not clipped here, so it must already lie inside the back
    // buffer: left 10 and right 20 fill columns 10 to 19.
    for (int32_t y = r.top; y < r.bottom; ++y)
      std::fill(record.frame.begin() + size_t(y) * w + size_t(r.left),
                record.frame.begin() + size_t(y) * w + size_t(r.right), colour);
    return GFX8_OK;
  }
  gfx8Result _doDraw(uint32_t type, uint32_t first, uint32_t vertices, bool indexed) override {
    // The states are copied at the time of the draw, so later changes do not alter the entry.
    if (_keepOutput) record.draws.push_back({type, first, vertices, indexed, _fvf, _baseVertex, _textures[0]});
    return GFX8_OK;
  }
  gfx8Result _doPresent() override {
    if (_keepOutput) record.presented = record.frame;
    return GFX8_OK;
  }
  gfx8Result _doReadFrame(bool front, const gfx8Rect& r, uint32_t* out) override {
    const std::vector<uint32_t>& src = front ? record.presented : record.frame;
    uint32_t w = _params.backBufferWidth, rw = uint32_t(r.right - r.left);
    // Rows are packed tightly in out: with left 4, top 2 and rw 8, x = 1 of row 3 goes to out[9]
    // and comes from column 5.
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (uint32_t x = 0; x < rw; ++x)  // a shown frame is opaque, as the OpenGL device reads it
        out[size_t(y - r.top) * rw + x] = src[size_t(y) * w + size_t(r.left) + x] | 0xFF000000u;
    return GFX8_OK;
  }

 private:
  bool _keepOutput;
};

class _FakeSystem : public gfx8System {
 public:
  explicit _FakeSystem(const gfx8FakeSetup& s) : _setup(s) {}
  uint32_t Release() override {
    delete this;
    return 0;
  }
  uint32_t GetAdapterCount() override { return uint32_t(_setup.adapters.size()); }
  gfx8Result GetAdapterInfo(uint32_t a, gfx8AdapterInfo* info) override {
    if (a >= _setup.adapters.size() || !info) return GFX8_ERR_INVALIDCALL;
    // A planned failure leaves *info unwritten.
    if (_setup.adapters[a].infoResult != GFX8_OK) return _setup.adapters[a].infoResult;
    *info = _setup.adapters[a].info;
    return GFX8_OK;
  }
  gfx8Result GetDeviceCaps(uint32_t a, gfx8Caps* caps) override {
    if (a >= _setup.adapters.size() || !caps) return GFX8_ERR_INVALIDCALL;
    if (_setup.adapters[a].capsResult != GFX8_OK) return _setup.adapters[a].capsResult;
    *caps = _setup.adapters[a].caps;
    return GFX8_OK;
  }
  void* GetAdapterMonitor(uint32_t a) override {
    return a < _setup.adapters.size() ? _setup.adapters[a].info.monitor : nullptr;
  }
  uint32_t GetAdapterModeCount(uint32_t a) override {
    return a < _setup.adapters.size() ? uint32_t(_setup.adapters[a].modes.size()) : 0;
  }
  gfx8Result EnumAdapterModes(uint32_t a, uint32_t i, gfx8DisplayMode* mode) override {
    if (a >= _setup.adapters.size() || !mode || i >= _setup.adapters[a].modes.size()) return GFX8_ERR_INVALIDCALL;
    if (_setup.adapters[a].modeResult != GFX8_OK) return _setup.adapters[a].modeResult;
    *mode = _setup.adapters[a].modes[i];
    return GFX8_OK;
  }
  gfx8Result GetAdapterDisplayMode(uint32_t a, gfx8DisplayMode* mode) override {
    // The last listed mode plays the desktop mode, so an adapter without modes has no answer. For
    // the default adapter that is 800x600 in R5G6B5.
    if (a >= _setup.adapters.size() || !mode || _setup.adapters[a].modes.empty()) return GFX8_ERR_INVALIDCALL;
    *mode = _setup.adapters[a].modes.back();
    return GFX8_OK;
  }
  gfx8Result CheckDeviceFormat(uint32_t a, uint32_t, uint32_t, uint32_t, uint32_t format) override {
    if (a >= _setup.adapters.size()) return GFX8_ERR_INVALIDCALL;
    const auto& f = _setup.adapters[a].textureFormats;
    // The unnamed arguments have no influence; only membership in the adapter's list counts.
    return std::find(f.begin(), f.end(), format) != f.end() ? GFX8_OK : GFX8_ERR_NOTAVAILABLE;
  }
  gfx8Result CreateDevice(uint32_t a, uint32_t vp, gfx8PresentParams* p, gfx8Device** out) override {
    // The range check on vp also keeps createResult[vp - 1] below within its three entries.
    if (a >= _setup.adapters.size() || !p || !out || vp < GFX8_VP_HARDWARE || vp > GFX8_VP_SOFTWARE)
      return GFX8_ERR_INVALIDCALL;
    if (p->backBufferWidth == 0 || p->backBufferHeight == 0 || p->backBufferWidth > 8192 ||
        p->backBufferHeight > 8192)
      return GFX8_ERR_INVALIDCALL;
    if (_setup.adapters[a].createResult[vp - 1] != GFX8_OK) return _setup.adapters[a].createResult[vp - 1];
    // Resolved in the caller's struct before the device is built from it, so both see the same
    // format.
    if (p->backBufferFormat == GFX8_FMT_UNKNOWN) p->backBufferFormat = GFX8_FMT_X8R8G8B8;
    *out = new _FakeDevice(*p, _setup.adapters[a].caps, vp, _setup.keepOutput);
    return GFX8_OK;
  }

 private:
  gfx8FakeSetup _setup;
};

}  // namespace

// ---- Public functions --------------------------------------------------------

gfx8Caps gfx8FakeDefaultCaps() { return _gfx8GlCaps(4096, 16); }

gfx8FakeAdapter gfx8FakeDefaultAdapter() {
  gfx8FakeAdapter a{};
  std::snprintf(a.info.driver, sizeof a.info.driver, "%s", "fake");
  std::snprintf(a.info.description, sizeof a.info.description, "%s", "recording adapter");
  a.caps = gfx8FakeDefaultCaps();
  // Gives four modes: both sizes in X8R8G8B8 first, then both in R5G6B5.
  for (uint32_t f : {GFX8_FMT_X8R8G8B8, GFX8_FMT_R5G6B5})
    for (auto [w, h] : {std::pair{640u, 480u}, std::pair{800u, 600u}}) a.modes.push_back({w, h, 60, f});
  // Counts through the enum values, so a format numbered between these two joins the list by
  // itself.
  for (uint32_t f = GFX8_FMT_A8R8G8B8; f <= GFX8_FMT_DXT5; ++f) a.textureFormats.push_back(f);
  return a;
}

gfx8System* gfx8CreateFakeSystem(const gfx8FakeSetup& setup) { return new _FakeSystem(setup); }

gfx8FakeRecord* gfx8FakeRecordOf(gfx8Device* device) {
  // The cast yields null for a null device as well as for one of another class.
  auto* fake = dynamic_cast<_FakeDevice*>(device);
  return fake ? &fake->record : nullptr;
}
