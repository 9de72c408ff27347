// A gfx8 system that hands every call on to another one, for hosts that
// change one answer (e.g. the window a device is made in) or watch the
// devices made, without restating the whole interface.
// Depends on gfx8.h only.
// Errors: those of the inner system.
// Ownership: takes the inner system; Release releases it and then itself.
// Threads: as gfx8.h.
#pragma once

#include "platform/gfx8/gfx8.h"

class gfx8PassSystem : public gfx8System {
 public:
  explicit gfx8PassSystem(gfx8System* inner) : inner_(inner) {}
  uint32_t Release() override {
    inner_->Release();
    delete this;
    return 0;
  }
  uint32_t GetAdapterCount() override { return inner_->GetAdapterCount(); }
  gfx8Result GetAdapterInfo(uint32_t a, gfx8AdapterInfo* info) override { return inner_->GetAdapterInfo(a, info); }
  gfx8Result GetDeviceCaps(uint32_t a, gfx8Caps* caps) override { return inner_->GetDeviceCaps(a, caps); }
  void* GetAdapterMonitor(uint32_t a) override { return inner_->GetAdapterMonitor(a); }
  uint32_t GetAdapterModeCount(uint32_t a) override { return inner_->GetAdapterModeCount(a); }
  gfx8Result EnumAdapterModes(uint32_t a, uint32_t i, gfx8DisplayMode* m) override {
    return inner_->EnumAdapterModes(a, i, m);
  }
  gfx8Result GetAdapterDisplayMode(uint32_t a, gfx8DisplayMode* m) override {
    return inner_->GetAdapterDisplayMode(a, m);
  }
  gfx8Result CheckDeviceFormat(uint32_t a, uint32_t adapterFormat, uint32_t usage, uint32_t type,
                               uint32_t format) override {
    return inner_->CheckDeviceFormat(a, adapterFormat, usage, type, format);
  }
  gfx8Result CreateDevice(uint32_t a, uint32_t vp, gfx8PresentParams* params, gfx8Device** out) override {
    return inner_->CreateDevice(a, vp, params, out);
  }

 protected:
  ~gfx8PassSystem() override = default;

 private:
  gfx8System* inner_;
};
