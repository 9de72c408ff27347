// Platform input devices and systems that pass every call on to a real one,
// for tests that watch or hook a few calls: derive and override those.
// Depends on platform/input8 alone.
// Errors: the real object's answers, unchanged.
// Ownership: each owns the real object it was given.
// Threads: as the real object.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/input8/input8.h"

namespace drovak::testing {

class ForwardDevice : public inp8Device {
 public:
  explicit ForwardDevice(std::unique_ptr<inp8Device> real) : real_(std::move(real)) {}
  const inp8DeviceInfo& Info() const override { return real_->Info(); }
  int32_t SetCooperativeLevel(intptr_t w, uint32_t f) override { return real_->SetCooperativeLevel(w, f); }
  uint32_t CooperativeLevel() const override { return real_->CooperativeLevel(); }
  int32_t SetDeadZone(int32_t t) override { return real_->SetDeadZone(t); }
  int32_t DeadZone() const override { return real_->DeadZone(); }
  int32_t SetBufferSize(int32_t n) override { return real_->SetBufferSize(n); }
  int32_t Acquire() override { return real_->Acquire(); }
  int32_t Unacquire() override { return real_->Unacquire(); }
  bool IsAcquired() const override { return real_->IsAcquired(); }
  int32_t Poll() override { return real_->Poll(); }
  int32_t GetKeyboardState(inp8KeyboardState* s) override { return real_->GetKeyboardState(s); }
  int32_t GetMouseState(inp8MouseState* s) override { return real_->GetMouseState(s); }
  int32_t GetJoystickState(inp8JoystickState* s) override { return real_->GetJoystickState(s); }
  int32_t GetKeyEvents(inp8KeyEvent* e, int32_t* n) override { return real_->GetKeyEvents(e, n); }
  std::string ButtonName(int32_t i) const override { return real_->ButtonName(i); }
  std::string AxisName(int32_t a) const override { return real_->AxisName(a); }
  std::string SliderName(int32_t s) const override { return real_->SliderName(s); }
  std::string HatName(int32_t h) const override { return real_->HatName(h); }

 protected:
  inp8Device& real() const { return *real_; }

 private:
  std::unique_ptr<inp8Device> real_;
};

// The platform's own scripts-only system, each device it makes handed to
// Wrap (which passes it through unless overridden).
class ForwardSystem : public inp8System {
 public:
  ForwardSystem() : real_(inp8CreateSystem(false)) {}
  inp8Script* AddScript(int32_t kind, const std::string& name) override { return real_->AddScript(kind, name); }
  std::vector<inp8DeviceInfo> EnumDevices(int32_t kind) override { return real_->EnumDevices(kind); }
  std::unique_ptr<inp8Device> CreateDevice(const std::string& id) override {
    auto device = real_->CreateDevice(id);
    return device ? Wrap(std::move(device)) : nullptr;
  }
  void SetFocus(bool focused) override { real_->SetFocus(focused); }
  bool HasFocus() const override { return real_->HasFocus(); }
  bool Refresh() override { return real_->Refresh(); }

 protected:
  virtual std::unique_ptr<inp8Device> Wrap(std::unique_ptr<inp8Device> device) { return device; }
  inp8System& real() const { return *real_; }

 private:
  std::unique_ptr<inp8System> real_;
};

}  // namespace drovak::testing
