// Internals shared by the device classes: the held-control rule of the
// keyboard and the joystick, the making of the platform device and the one
// buffer control names are written to.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/input8/input8.h"

// ---- internal functions ----------------------------------------------------

// Holds every non-zero current value; answers how many are held.
int32_t _inpHold(const float* current, float* held, int32_t n);
// One frame of the hold: held controls read 0 now and before; a control whose
// live value moved from its held value by more than `slack` is let go (still
// reading 0 this frame).
void _inpApplyHold(float* current, float* previous, float* held, int32_t n, int32_t* count, float slack);
// Whether the control is held (reads 0, reports no transition).
inline bool _inpIsHeld(const float* held, int32_t count, int32_t index) {
  return count > 0 && held[index] != 0.0f;
}

// previous = current, current = 0: the start of a device's frame.
void _inpNextFrame(float* current, float* previous, int32_t n);
// Acquires or unacquires the platform device, when there is one; answers
// the platform's result (INP8_OK without a device).
int32_t _inpAcquire(inp8Device* device, bool acquired);
// A state read that, when the input was lost, acquires again and reads once
// more: `read` is the device's read of its kind of state.
template <class Read>
int32_t _inpReadRetrying(inp8Device* device, Read read) {
  int32_t result = read();
  if (result == INP8_ERR_INPUTLOST) {
    device->Acquire();
    result = read();
  }
  return result;
}

// The device the platform lists first of a kind; null when none could be made.
std::unique_ptr<inp8Device> _inpFirstDevice(inp8System* system, int32_t kind);

// Sets a cooperative level, unacquiring an acquired device around it.
void _inpSetLevel(inp8Device* device, intptr_t window, uint32_t flags);

// The shared name buffer: printf-style into it, answers it.
const char* _inpName(const char* format, ...) __attribute__((format(printf, 1, 2)));
