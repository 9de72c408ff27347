// The device manager: the list of devices, activation, the per-frame drive,
// property broadcast and the key-binding capture. Depends on the input
// system (inp_system.cpp) for the devices.
#include "services/input/inp.h"

// ---- InputDeviceManager ----------------------------------------------------

InputDeviceManager::InputDeviceManager() {
  system_ = new INPSystem(this);
  system_->CreateDevices();
}

InputDeviceManager::~InputDeviceManager() {
  if (system_) Term();
}

int32_t InputDeviceManager::Term() {
  // Order matters: the devices are unacquired while they exist, then deleted, and the system goes
  // last because the platform devices were made from it.
  Activate(false);
  const int32_t n = count_;
  for (int32_t i = 0; i < n; ++i) {
    devices_[i]->SetEnabled(false);
    delete devices_[i];
    devices_[i] = nullptr;
  }
  count_ = 0;
  capturing_ = false;
  ignoredDevice_ = nullptr;
  if (system_) {
    system_->Release();
    delete system_;
    system_ = nullptr;
  }
  return n;
}

// On true the device belongs to the manager, which deletes it in Term; on false it stays with the
// caller.
bool InputDeviceManager::AddDevice(INPDevice* device) {
  if (!device || count_ >= INP_MAX_DEVICES) return false;
  devices_[count_++] = device;
  return true;
}

INPDevice* InputDeviceManager::GetDevice(int32_t index) const {
  return index >= 0 && index < count_ ? devices_[index] : nullptr;
}

// Answers how many devices were told, and 0 when the state does not change, so a repeated
// activation message does not acquire twice.
int32_t InputDeviceManager::Activate(bool active) {
  if (active == active_) return 0;
  active_ = active;
  for (int32_t i = 0; i < count_; ++i) devices_[i]->SetAcquired(active);
  return count_;
}

bool InputDeviceManager::SetProperty(int32_t id, intptr_t value) {
  bool all = true;
  // The call stands before the && so that a refusal by one device does not keep the later ones
  // from getting the value.
  for (int32_t i = 0; i < count_; ++i) all = devices_[i]->SetProperty(id, value) && all;
  return all;
}

void InputDeviceManager::ProcessFrame() {
  if (!active_) return;
  // Before the loop, so a controller added now is read in this same frame.
  if (system_) system_->AddPluggedDevices();
  ++frame_;
  for (int32_t i = 0; i < count_; ++i) devices_[i]->ProcessFrame(frame_);
}

bool InputDeviceManager::GetMouseState(float* x, float* y, float* wheel, bool* left, bool* right) const {
  return system_ && system_->GetMouseState(x, y, wheel, left, right);
}

INPDevice* InputDeviceManager::GetKeyboard() const { return system_ ? system_->GetKeyboard() : nullptr; }

int32_t InputDeviceManager::ClearStates() {
  for (int32_t i = 0; i < count_; ++i) devices_[i]->ClearState();
  return count_;
}

void InputDeviceManager::BeginCapture(INPDevice* device, int32_t control) {
  // Holds what is down at this moment, so that letting go of the key that started the capture is
  // not taken as the answer.
  ClearStates();
  // CollectControls empties a result made of this control alone; PollCapture then still answers
  // true, with a count of 0.
  ignoredDevice_ = device;
  ignoredControl_ = control;
  capturing_ = true;
}

int32_t InputDeviceManager::EndCapture() {
  capturing_ = false;
  ClearStates();
  return 1;
}

bool InputDeviceManager::PollCapture(INPDevice** device, int32_t* count, int32_t* controls) {
  if (!capturing_) {
    if (count) *count = 0;
    return true;
  }
  for (int32_t i = 0; i < count_; ++i) {
    INPDevice* d = devices_[i];
    if (!d->IsEnabled()) continue;
    const float* values = d->GetControlValues();
    const int32_t n = d->GetNControls();
    if (!values) continue;
    // Control 0 stands for keys without a number of their own: never bound.
    for (int32_t j = 1; j < n; ++j) {
      const uint32_t flags = d->GetControlFlags(j);
      int32_t first;
      if (flags & INP_CF_ANALOG) {
        if (values[j] <= 0.5f) continue;
        first = 0;  // the axis shows itself among the held controls
      } else {
        // A key counts on release so that keys still down join it: letting go of A (46) with left
        // Ctrl (70) down gives 46, then 70.
        if (!(flags & INP_CF_UP)) continue;
        first = j;  // released: no longer among the held ones
      }
      if (device) *device = d;
      CollectControls(d, count, controls, first);
      capturing_ = false;
      return true;
    }
  }
  return false;
}

void InputDeviceManager::CollectControls(INPDevice* device, int32_t* count, int32_t* controls, int32_t first) {
  if (!count || !device) return;
  // The caller passes the room in controls through count and gets the number written back; with no
  // room nothing is written.
  const int32_t capacity = *count;
  if (capacity <= 0 || !controls) return;
  *count = 0;
  if (first) controls[(*count)++] = first;
  const float* values = device->GetControlValues();
  const int32_t n = values ? device->GetNControls() : 0;
  for (int32_t k = 0; k < n && *count < capacity; ++k)
    if (values[k] > 0.5f) controls[(*count)++] = k;
  // The key that is bound already, alone again: nothing new was learned.
  if (device == ignoredDevice_ && *count == 1 && controls[0] == ignoredControl_) *count = 0;
}

bool InputDeviceManager::HandleMessage(winWINDOW* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                       intptr_t* result) {
  // Without a system the message counts as not handled.
  return system_ && system_->HandleMessage(window, message, wParam, lParam, result);
}
