// The input system: the platform input system, the making of the devices and
// the window hook that unacquires them while the window is inactive, in its
// system menu or being moved or sized. Depends on platform/input8 and the
// platform window layer's messages and queries; the 0.1-degree tables of the
// math library are held while a system lives (the joystick hats read them).
#include "math/r3d.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"

// ---- state -----------------------------------------------------------------

namespace {

inpSystemFactory& factory() {
  static inpSystemFactory f;
  return f;
}

// Lists `device` when it could be set up and the manager has room; a device
// that is not listed is deleted (null is answered).
template <class Device>
Device* list(InputDeviceManager* manager, std::unique_ptr<Device> device) {
  if (!device->IsSetUp() || !manager->AddDevice(device.get())) return nullptr;
  return device.release();
}

}  // namespace

// ---- public functions ------------------------------------------------------

void inpSetSystemFactory(inpSystemFactory f) { factory() = std::move(f); }

INPSystem::INPSystem(InputDeviceManager* manager) : manager_(manager) {
  r3dInit();
  platform_ = factory() ? factory()() : inp8CreateSystem(true);
  activateMessage_ = winRegisterWindowMessage("VEKInputIMP");
}

INPSystem::~INPSystem() {
  Release();
  r3dTerm();
}

void INPSystem::CreateDevices() {
  if (!platform_) return;
  keyboard_ = list(manager_, std::make_unique<DEV_KEYBOARD>(manager_, platform_.get()));
  // A mouse that cannot be listed still answers the state query (at rest).
  auto mouse = std::make_unique<DEV_MOUSE>(manager_, platform_.get());
  if (mouse->IsSetUp() && manager_->AddDevice(mouse.get())) mouse_ = mouse.release();
  else {
    unlistedMouse_ = std::move(mouse);
    mouse_ = unlistedMouse_.get();
  }
  // Controllers attached now; one plugged in later is not seen.
  for (const inp8DeviceInfo& info : platform_->EnumDevices(INP8_KIND_JOYSTICK))
    list(manager_, std::make_unique<DEV_JOYSTICK>(manager_, platform_.get(), info));
}

int32_t INPSystem::AddPluggedDevices() {
  if (!platform_) return 0;
  platform_->Refresh();
  int32_t added = 0;
  for (const inp8DeviceInfo& info : platform_->EnumDevices(INP8_KIND_JOYSTICK)) {
    bool listed = false;
    for (int32_t i = 0; i < manager_->GetNDevices() && !listed; ++i) {
      const INPDevice* dev = manager_->GetDevice(i);
      listed = dev->GetType() == INP_TYPE_JOYSTICK && static_cast<const DEV_JOYSTICK*>(dev)->GetId() == info.id;
    }
    if (listed || manager_->GetNDevices() >= INP_MAX_DEVICES) continue;
    INPDevice* dev = list(manager_, std::make_unique<DEV_JOYSTICK>(manager_, platform_.get(), info));
    if (!dev) continue;
    if (manager_->IsActive()) dev->SetAcquired(true);
    ++added;
  }
  return added;
}

void INPSystem::Release() {
  // Devices made of the platform system must go before it.
  unlistedMouse_.reset();
  mouse_ = nullptr;
  keyboard_ = nullptr;
  platform_.reset();
}

bool INPSystem::HandleMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                              intptr_t* result) {
  switch (message) {
    case WIN_WM_ACTIVATE:
      inactive_ = wParam == 0;
      if (platform_) platform_->SetFocus(wParam != 0);
      manager_->Activate(wParam != 0);
      return false;
    case WIN_WM_SYSCOMMAND: {
      // Minimising, restoring or the system menu run to their end in here.
      const intptr_t r = winDefWindowProc(window, message, wParam, lParam);
      if (result) *result = r;
      if (winIsWindow(window)) manager_->Activate(!inactive_);
      return true;
    }
    case WIN_WM_ENTERMENULOOP:
    case WIN_WM_ENTERSIZEMOVE:
      inactive_ = true;
      manager_->Activate(false);
      return false;
    case WIN_WM_EXITMENULOOP:
    case WIN_WM_EXITSIZEMOVE:
      // Acquire again only once the modal loop has returned: by a posted message.
      inactive_ = winGetActiveWindow() != window || winIsWindowMinimized(window);
      winPostMessage(window, activateMessage_, 0, 0);
      return false;
    default:
      if (message == activateMessage_ && activateMessage_ != 0) manager_->Activate(!inactive_);
      return false;
  }
}

bool INPSystem::GetMouseState(float* x, float* y, float* wheel, bool* left, bool* right) const {
  if (!mouse_) return false;
  float position[3];
  bool l = false, r = false, m = false;
  mouse_->GetState(position, &l, &r, &m);
  float* out[3] = {x, y, wheel};
  for (int i = 0; i < 3; ++i) {
    if (!out[i]) continue;
    const float v = (position[i] + 1.0f) * 0.5f;
    *out[i] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
  }
  if (left) *left = l;
  if (right) *right = r;
  return true;
}
