// Recording stand-in for the sound8 system: keeps every state like the real
// device (volumes, pans, cursors, 3D settings applied and deferred, reverbs,
// the listener), logs each call as a line of text, and moves cursors only
// when the test advances time (sd8FakeAdvance), so that clients' timing can
// be tested with an injected clock.
// Depends on sound8.h and the standard library; touches no sound library.
// Errors: as sound8.h; answers chosen by the test through the setup.
// Ownership: as sound8.h; the setup is copied at creation; the records
// returned belong to their buffer or system and go with them.
// Threads: as sound8.h, one thread.
#pragma once

#include "platform/sound8/sound8.h"

#include <string>
#include <vector>

struct sd8FakeSetup {
  std::vector<sd8DeviceInfo> devices;  // EnumDevices' list (empty: one default)
  sd8Result enumResult = SD8_OK;       // answer of EnumDevices
  sd8Result createResult = SD8_OK;     // answer of CreateDevice
  sd8Result primaryResult = SD8_OK;    // answer of CreateBuffer for the primary
  uint32_t hwBuffers = 0;              // free hardware mixing buffers in the caps
};

struct sd8Fake3D {
  int32_t mode = SD8_3D_NORMAL;
  sd8Vector position{0, 0, 0}, velocity{0, 0, 0};
  float minDistance = 1.0f, maxDistance = 1e9f;
  uint32_t coneInside = 360, coneOutside = 360;
  int32_t coneOutsideVolume = 0;
  sd8Vector coneOrientation{0, 0, 1};
};

struct sd8FakeBufferState {
  sd8BufferDesc desc;
  bool playing = false, looping = false;
  uint32_t cursor = 0;  // bytes
  int32_t volume = 0, pan = 0;
  int32_t reverb = SD8_REVERB_NONE;
  int32_t plays = 0;           // Play calls
  bool duplicate = false;      // made by DuplicateBuffer
  sd8Fake3D applied, pending;  // pending: deferred until the commit
};

struct sd8FakeListenerState {
  sd8ListenerParams applied, pending;
  int32_t commits = 0;
};

sd8System* sd8CreateFakeSystem(const sd8FakeSetup& setup);

// The fake's records; null when the object is not a fake's (or is gone).
const sd8FakeBufferState* sd8FakeBufferOf(const sd8Buffer* buffer);
// The data a buffer plays (shared with its duplicates).
const std::vector<uint8_t>* sd8FakeDataOf(const sd8Buffer* buffer);
// The listener, the primary buffer's volume and format of the open device.
const sd8FakeListenerState* sd8FakeListenerOf(sd8System* system);
const sd8FakeBufferState* sd8FakePrimaryOf(sd8System* system);
// Buffers alive on the open device, in creation order.
std::vector<sd8Buffer*> sd8FakeBuffers(sd8System* system);
// Every call so far, one line each ("SetVolume #3 -600"); cleared by the test.
std::vector<std::string>* sd8FakeLog(sd8System* system);

// Moves the cursors of playing buffers on by ms of their format; a buffer
// played once stops at its end, a looping one goes round.
void sd8FakeAdvance(sd8System* system, uint32_t ms);
