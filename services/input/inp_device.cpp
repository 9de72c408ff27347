// The device base class's empty answers, and what the device classes share:
// the held-control rule of the keyboard and the joystick, the making of the
// platform device, the buffer control names are written to.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "services/input/inp.h"
#include "services/input/inp_local.h"

// ---- INPDevice -------------------------------------------------------------

INPDevice::~INPDevice() = default;
const char* INPDevice::GetClassName() const { return "INPDevice"; }
int32_t INPDevice::GetVersion() const { return 0x10000; }
const char* INPDevice::GetName() const { return "Unknown device"; }
int32_t INPDevice::GetType() const { return 0; }
bool INPDevice::SetProperty(int32_t, intptr_t) { return false; }
int32_t INPDevice::Reserved() const { return 0; }
int32_t INPDevice::SetEnabled(bool enabled) {
  enabled_ = enabled;
  return 1;
}
void INPDevice::SetAcquired(bool) {}
void INPDevice::ProcessFrame(int32_t) {}
int32_t INPDevice::GetNControls() const { return 0; }
// Null stands for no values to read: the manager's capture passes over such a device before it
// asks for flags.
const float* INPDevice::GetControlValues() const { return nullptr; }
void INPDevice::ClearState() {}
uint32_t INPDevice::GetControlFlags(int32_t) const { return 0; }
const char* INPDevice::GetControlName(int32_t) const { return "???"; }
intptr_t INPDevice::GetProperty(int32_t) const { return 0; }

// ---- internal functions ----------------------------------------------------

std::unique_ptr<inp8Device> _inpFirstDevice(inp8System* system, int32_t kind) {
  if (!system) return nullptr;
  const std::vector<inp8DeviceInfo> list = system->EnumDevices(kind);
  return list.empty() ? nullptr : system->CreateDevice(list.front().id);
}

// Writes each of the n entries, zeros included, so the answer matches the number of non-zero
// entries in held; _inpApplyHold counts down from it.
int32_t _inpHold(const float* current, float* held, int32_t n) {
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    held[i] = current[i];
    if (held[i] != 0.0f) ++count;
  }
  return count;
}

void _inpApplyHold(float* current, float* previous, float* held, int32_t n, int32_t* count, float slack) {
  if (*count <= 0) return;
  for (int32_t i = 0; i < n; ++i) {
    if (held[i] == 0.0f) continue;
    // Taken before the zeroing below: the comparison needs what the device reads now. With slack
    // 0.2 a stick held at 0.9 stays held at live 0.75 (moved 0.15) and is let go at 0.6 (moved
    // 0.3).
    const float live = current[i];
    // Zeroing both frames hides the control from the transition tests, which would otherwise see a
    // press or a release.
    current[i] = previous[i] = 0.0f;
    if (std::fabs(live - held[i]) > slack) {
      held[i] = 0.0f;
      --*count;
    }
  }
}

const char* _inpName(const char* format, ...) {
  // One buffer serves each call, so a returned name lasts until the next one, and a caller that
  // needs two names copies the first. Text beyond 255 characters is cut off.
  static char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

void _inpSetLevel(inp8Device* device, intptr_t window, uint32_t flags) {
  if (!device) return;
  // The platform takes a level only while the device is unacquired.
  const bool wasAcquired = device->IsAcquired();
  if (wasAcquired) device->Unacquire();
  device->SetCooperativeLevel(window, flags);
  if (wasAcquired) device->Acquire();
}

void _inpNextFrame(float* current, float* previous, int32_t n) {
  // The copy has to come first, since the clearing wipes the values that become the previous
  // frame.
  std::memcpy(previous, current, sizeof(float) * static_cast<size_t>(n));
  std::memset(current, 0, sizeof(float) * static_cast<size_t>(n));
}

int32_t _inpAcquire(inp8Device* device, bool acquired) {
  if (!device) return INP8_OK;
  return acquired ? device->Acquire() : device->Unacquire();
}
