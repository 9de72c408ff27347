// Recording sound8 system: a device's states kept in plain records, each call
// logged, cursors moved only by sd8FakeAdvance.
// Depends on sound8.h and the standard library.
#include "platform/sound8/sound8_fake.h"

#include "platform/sound8/sound8_local.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>

// ---- Types -----------------------------------------------------------------

namespace {

// The classes below point at each other, so two are named ahead. A system holds at most one
// device, a device lists its buffers and embeds its listener, and each buffer reaches back through
// its device to the system's log. Calls change plain state records; the public functions at the
// end look those records up and move time forward.
class FakeSystem;
class FakeDevice;

// One object serves both as the buffer and as its 3D interface, so the two share one state record
// and one lifetime. The same class also stands for the primary buffer, told apart only by its
// descriptor flags.
class FakeBuffer final : public sd8Buffer, public sd8Buffer3D {
 public:
  FakeBuffer(FakeDevice* owner, int32_t number, const sd8BufferDesc& desc,
             std::shared_ptr<std::vector<uint8_t>> bytes);
  ~FakeBuffer();

  void Release() override;
  sd8Result GetDesc(sd8BufferDesc* desc) override;
  sd8Result Write(uint32_t offset, const void* data, uint32_t bytes) override;
  sd8Result Play(uint32_t flags) override;
  sd8Result Stop() override;
  sd8Result SetCurrentPosition(uint32_t byte) override;
  sd8Result GetCurrentPosition(uint32_t* byte) override;
  sd8Result GetStatus(uint32_t* status) override;
  sd8Result SetVolume(int32_t volume) override;
  sd8Result GetVolume(int32_t* volume) override;
  sd8Result SetPan(int32_t pan) override;
  sd8Result Restore() override;
  sd8Result SetFormat(const sd8WaveFormat& format) override;
  sd8Result GetFormat(sd8WaveFormat* format) override;
  sd8Result SetReverb(int32_t preset) override;
  sd8Buffer3D* Get3D() override;

  sd8Result SetMode(int32_t mode, int32_t apply) override;
  sd8Result SetPosition(float x, float y, float z, int32_t apply) override;
  sd8Result SetVelocity(float x, float y, float z, int32_t apply) override;
  sd8Result SetMinDistance(float distance, int32_t apply) override;
  sd8Result SetMaxDistance(float distance, int32_t apply) override;
  sd8Result SetConeAngles(uint32_t inside, uint32_t outside, int32_t apply) override;
  sd8Result SetConeOutsideVolume(int32_t volume, int32_t apply) override;
  sd8Result SetConeOrientation(float x, float y, float z, int32_t apply) override;

  // The format string is argument 2 because the implicit this counts as argument 1.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool primary() const { return (state.desc.flags & SD8_BUF_PRIMARY) != 0; }
  // Sets a 3D field: deferred into pending only, immediate into both.
  template <typename F>
  sd8Result set3D(int32_t apply, F&& change) {
    // Callers check their values before coming here, so a bad value answers SD8_ERR_INVALIDPARAM
    // even on a buffer without 3D control.
    if (!(state.desc.flags & SD8_BUF_CTRL3D) || primary()) return SD8_ERR_INVALIDCALL;
    if (apply != SD8_IMMEDIATE && apply != SD8_DEFERRED) return SD8_ERR_INVALIDPARAM;
    change(state.pending);
    // Only the one field changes in applied. After a deferred SetMode, an immediate SetPosition
    // puts the position into both records, while the mode still waits in pending for a commit.
    if (apply == SD8_IMMEDIATE) change(state.applied);
    return SD8_OK;
  }

  FakeDevice* device;
  int32_t id;
  sd8FakeBufferState state;
  // Shared between a buffer and its duplicates: a Write through one is seen by the others, and the
  // bytes live until the last of them is gone.
  std::shared_ptr<std::vector<uint8_t>> data;
  // Used only when this is the primary, whose format can be changed; a secondary buffer reports
  // the format in its descriptor.
  sd8WaveFormat primaryFormat{};
};

// Lives inside its device as a member, so it has no release of its own and a pointer to it ends
// with the device.
class FakeListener final : public sd8Listener {
 public:
  explicit FakeListener(FakeDevice* owner) : device(owner) {}
  sd8Result GetAllParameters(sd8ListenerParams* params) override;
  sd8Result SetAllParameters(const sd8ListenerParams& params, int32_t apply) override;
  sd8Result SetDistanceFactor(float factor, int32_t apply) override;
  sd8Result SetRolloffFactor(float factor, int32_t apply) override;
  sd8Result CommitDeferredSettings() override;

  FakeDevice* device;
  sd8FakeListenerState state;
};

// Owned by its system and freed through Release. The buffers list holds the primary as well as the
// secondary buffers, in order of creation; primary is a second pointer to an entry of that list.
class FakeDevice final : public sd8Device {
 public:
  explicit FakeDevice(FakeSystem* owner);
  void Release() override;
  sd8Result GetCaps(sd8Caps* caps) override;
  sd8Result CreateBuffer(const sd8BufferDesc& desc, sd8Buffer** out) override;
  sd8Result DuplicateBuffer(sd8Buffer* source, sd8Buffer** out) override;
  sd8Result GetListener(sd8Listener** out) override;

  FakeSystem* system;
  FakeListener listener;
  FakeBuffer* primary = nullptr;
  bool listenerReady = false;  // a primary with 3D control was made
  std::vector<FakeBuffer*> buffers;
  // Counts up over primary, secondary and duplicate buffers alike and is not reused after a
  // release, so a number in the log names one buffer of this device.
  int32_t nextId = 0;
};

// Holds the prepared answers and the call log. The log belongs to the system rather than the
// device, so it can still be read after the device is released.
class FakeSystem final : public sd8System {
 public:
  explicit FakeSystem(const sd8FakeSetup& answers) : setup(answers) {}
  void Release() override;
  sd8Result EnumDevices(std::vector<sd8DeviceInfo>* out) override;
  sd8Result CreateDevice(const uint8_t* guid, sd8Device** out) override;

  sd8FakeSetup setup;
  FakeDevice* device = nullptr;
  std::vector<std::string> log;
};

// ---- State -----------------------------------------------------------------

// Live fake buffers, so that a lookup of one already released answers null.
std::unordered_set<const sd8Buffer*>& liveBuffers() {
  // One set serves the whole process, across fake systems. It holds the sd8Buffer base pointer,
  // the same form callers pass in, so a lookup compares addresses without touching the object.
  static std::unordered_set<const sd8Buffer*> live;
  return live;
}

// ---- Internal functions ----------------------------------------------------

void logTo(std::vector<std::string>& log, const char* format, va_list args) {
  char line[256];
  // Longer text is cut to 255 characters plus the terminator rather than overrunning the array.
  vsnprintf(line, sizeof line, format, args);
  log.emplace_back(line);
}

// Declared apart from its definition because GCC does not accept a trailing attribute on a
// function definition.
void logf(FakeSystem* system, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logf(FakeSystem* system, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logTo(system->log, format, args);
  va_end(args);
}

bool finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// ---- Buffer ------------------------------------------------------------------

FakeBuffer::FakeBuffer(FakeDevice* owner, int32_t number, const sd8BufferDesc& desc,
                       std::shared_ptr<std::vector<uint8_t>> bytes)
    : device(owner), id(number), data(std::move(bytes)) {
  state.desc = desc;
  primaryFormat = sd8DefaultPrimaryFormat();
  liveBuffers().insert(this);
}

// Leaves only the live set. Taking the buffer off the device's list is the job of Release, since
// the device also deletes buffers directly.
FakeBuffer::~FakeBuffer() { liveBuffers().erase(this); }

void FakeBuffer::log(const char* format, ...) {
  char text[200];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Prefixes the call with the kind and number of the buffer: SetVolume(-600) on secondary buffer
  // 3 gives "Buffer #3 SetVolume -600".
  logf(device->system, "%s #%d%s%s", primary() ? "Primary" : "Buffer", id, text[0] ? " " : "", text);
}

void FakeBuffer::Release() {
  // Logged first, while the object and its path to the system still exist.
  log("Release");
  auto& list = device->buffers;
  // Taken off the list before the delete, or a later commit, advance or device release would
  // follow a dangling pointer. The order of the remaining buffers is kept.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (device->primary == this) {
    device->primary = nullptr;
    // Without a primary GetListener refuses again. The listener's values stay in the device, so a
    // later 3D primary finds them as they were.
    device->listenerReady = false;
  }
  delete this;
}

sd8Result FakeBuffer::GetDesc(sd8BufferDesc* desc) {
  if (!desc) return SD8_ERR_INVALIDPARAM;
  *desc = state.desc;
  return SD8_OK;
}

sd8Result FakeBuffer::Write(uint32_t offset, const void* source, uint32_t bytes) {
  if (primary()) return SD8_ERR_INVALIDCALL;
  if (!source || offset >= state.desc.bytes) return SD8_ERR_INVALIDPARAM;
  // Logged only after the checks, so a refused write leaves no line, unlike setters such as
  // SetVolume that log before checking.
  log("Write %u %u", offset, bytes);
  sd8RingCopy(data->data(), state.desc.bytes, offset, source, bytes);
  return SD8_OK;
}

sd8Result FakeBuffer::Play(uint32_t flags) {
  log("Play %u", flags);
  // The primary accepts only looping play; the refused call is in the log but leaves state and the
  // play count alone.
  if (primary() && !(flags & SD8_PLAY_LOOPING)) return SD8_ERR_INVALIDPARAM;
  state.playing = true;
  state.looping = (flags & SD8_PLAY_LOOPING) != 0;
  // Counts accepted calls, including one on a buffer that is already playing. The cursor is not
  // moved, so play goes on from where it stands.
  state.plays++;
  return SD8_OK;
}

sd8Result FakeBuffer::Stop() {
  log("Stop");
  // The cursor stays put, so a later Play resumes there; a caller that wants the start must call
  // SetCurrentPosition(0).
  state.playing = false;
  state.looping = false;
  return SD8_OK;
}

sd8Result FakeBuffer::SetCurrentPosition(uint32_t byte) {
  if (primary()) return SD8_ERR_INVALIDCALL;
  log("SetCurrentPosition %u", byte);
  // Valid positions run from 0 to bytes - 1; for a buffer of 1000 bytes, 999 is accepted and 1000
  // refused.
  if (byte >= state.desc.bytes) return SD8_ERR_INVALIDPARAM;
  state.cursor = byte;
  return SD8_OK;
}

sd8Result FakeBuffer::GetCurrentPosition(uint32_t* byte) {
  if (!byte) return SD8_ERR_INVALIDPARAM;
  *byte = state.cursor;
  return SD8_OK;
}

sd8Result FakeBuffer::GetStatus(uint32_t* status) {
  if (!status) return SD8_ERR_INVALIDPARAM;
  *status = (state.playing ? SD8_STATUS_PLAYING : 0u) | (state.looping ? SD8_STATUS_LOOPING : 0u);
  return SD8_OK;
}

sd8Result FakeBuffer::SetVolume(int32_t volume) {
  log("SetVolume %d", volume);
  // The missing control flag is tested before the range, so an out-of-range volume on such a
  // buffer answers SD8_ERR_INVALIDCALL. SetPan keeps the same order.
  if (!(state.desc.flags & SD8_BUF_CTRLVOLUME)) return SD8_ERR_INVALIDCALL;
  if (volume < SD8_VOLUME_MIN || volume > SD8_VOLUME_MAX) return SD8_ERR_INVALIDPARAM;
  state.volume = volume;
  return SD8_OK;
}

sd8Result FakeBuffer::GetVolume(int32_t* volume) {
  if (!volume) return SD8_ERR_INVALIDPARAM;
  *volume = state.volume;
  return SD8_OK;
}

sd8Result FakeBuffer::SetPan(int32_t pan) {
  log("SetPan %d", pan);
  if (!(state.desc.flags & SD8_BUF_CTRLPAN)) return SD8_ERR_INVALIDCALL;
  if (pan < SD8_PAN_LEFT || pan > SD8_PAN_RIGHT) return SD8_ERR_INVALIDPARAM;
  state.pan = pan;
  return SD8_OK;
}

sd8Result FakeBuffer::Restore() {
  log("Restore");
  return SD8_OK;
}

sd8Result FakeBuffer::SetFormat(const sd8WaveFormat& format) {
  if (!primary()) return SD8_ERR_INVALIDCALL;
  log("SetFormat %u %u %u", format.samplesPerSec, format.channels, format.bitsPerSample);
  if (!sd8ValidPcm(format)) return SD8_ERR_INVALIDPARAM;
  primaryFormat = format;
  return SD8_OK;
}

sd8Result FakeBuffer::GetFormat(sd8WaveFormat* format) {
  if (!format) return SD8_ERR_INVALIDPARAM;
  *format = primary() ? primaryFormat : state.desc.format;
  return SD8_OK;
}

sd8Result FakeBuffer::SetReverb(int32_t preset) {
  log("SetReverb %d", preset);
  // Reverb can be changed only on a buffer that was made with effect control and is not playing;
  // stop it first.
  if (!(state.desc.flags & SD8_BUF_CTRLFX) || state.playing) return SD8_ERR_INVALIDCALL;
  // SD8_REVERB_NONE is let through by name, so it need not lie within 0 to SD8_REVERB_PRESETS - 1.
  if (preset != SD8_REVERB_NONE && (preset < 0 || preset >= SD8_REVERB_PRESETS)) return SD8_ERR_INVALIDPARAM;
  state.reverb = preset;
  return SD8_OK;
}

sd8Buffer3D* FakeBuffer::Get3D() {
  // The result is this same object seen through its second base class, so it must not be used
  // after the buffer is released. The primary gets null even with the 3D flag, which there only
  // opens the listener.
  return (state.desc.flags & SD8_BUF_CTRL3D) && !primary() ? static_cast<sd8Buffer3D*>(this) : nullptr;
}

sd8Result FakeBuffer::SetMode(int32_t mode, int32_t apply) {
  log("SetMode %d %d", mode, apply);
  if (mode < SD8_3D_NORMAL || mode > SD8_3D_DISABLE) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.mode = mode; });
}

sd8Result FakeBuffer::SetPosition(float x, float y, float z, int32_t apply) {
  log("SetPosition %g %g %g %d", x, y, z, apply);
  if (!finite3(x, y, z)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.position = {x, y, z}; });
}

sd8Result FakeBuffer::SetVelocity(float x, float y, float z, int32_t apply) {
  log("SetVelocity %g %g %g %d", x, y, z, apply);
  if (!finite3(x, y, z)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.velocity = {x, y, z}; });
}

sd8Result FakeBuffer::SetMinDistance(float distance, int32_t apply) {
  log("SetMinDistance %g %d", distance, apply);
  // Written as a negated comparison so that NaN, for which any ordered comparison is false, is
  // refused along with zero and negatives; the second test refuses infinity.
  if (!(distance > 0.0f) || !std::isfinite(distance)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.minDistance = distance; });
}

sd8Result FakeBuffer::SetMaxDistance(float distance, int32_t apply) {
  log("SetMaxDistance %g %d", distance, apply);
  if (!(distance > 0.0f) || !std::isfinite(distance)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.maxDistance = distance; });
}

sd8Result FakeBuffer::SetConeAngles(uint32_t inside, uint32_t outside, int32_t apply) {
  log("SetConeAngles %u %u %d", inside, outside, apply);
  if (inside > 360 || outside > 360) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) {
    // Both angles change within one call of the lambda, so they reach pending, and applied when
    // immediate, as a pair.
    s.coneInside = inside;
    s.coneOutside = outside;
  });
}

sd8Result FakeBuffer::SetConeOutsideVolume(int32_t volume, int32_t apply) {
  log("SetConeOutsideVolume %d %d", volume, apply);
  if (volume < SD8_VOLUME_MIN || volume > SD8_VOLUME_MAX) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.coneOutsideVolume = volume; });
}

sd8Result FakeBuffer::SetConeOrientation(float x, float y, float z, int32_t apply) {
  log("SetConeOrientation %g %g %g %d", x, y, z, apply);
  if (!finite3(x, y, z)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](sd8Fake3D& s) { s.coneOrientation = {x, y, z}; });
}

// ---- Listener ----------------------------------------------------------------

sd8Result FakeListener::GetAllParameters(sd8ListenerParams* params) {
  // The answer comes from pending, so a caller that reads, edits and writes back the whole set
  // keeps earlier deferred changes.
  if (!params) return SD8_ERR_INVALIDPARAM;
  *params = state.pending;
  return SD8_OK;
}

sd8Result FakeListener::SetAllParameters(const sd8ListenerParams& params, int32_t apply) {
  logf(device->system, "Listener SetAllParameters %g %g %g %d", params.position.x, params.position.y,
       params.position.z, apply);
  if (!sd8ValidListener(params)) return SD8_ERR_INVALIDPARAM;
  state.pending = params;
  if (apply == SD8_IMMEDIATE) state.applied = params;
  return SD8_OK;
}

sd8Result FakeListener::SetDistanceFactor(float factor, int32_t apply) {
  logf(device->system, "Listener SetDistanceFactor %g %d", factor, apply);
  if (!(factor > 0.0f) || !std::isfinite(factor)) return SD8_ERR_INVALIDPARAM;
  state.pending.distanceFactor = factor;
  if (apply == SD8_IMMEDIATE) state.applied.distanceFactor = factor;
  return SD8_OK;
}

sd8Result FakeListener::SetRolloffFactor(float factor, int32_t apply) {
  logf(device->system, "Listener SetRolloffFactor %g %d", factor, apply);
  // Both ends, 0 and 10, are allowed. The negated range test also refuses NaN.
  if (!(factor >= 0.0f && factor <= 10.0f)) return SD8_ERR_INVALIDPARAM;
  state.pending.rolloffFactor = factor;
  if (apply == SD8_IMMEDIATE) state.applied.rolloffFactor = factor;
  return SD8_OK;
}

sd8Result FakeListener::CommitDeferredSettings() {
  logf(device->system, "Listener CommitDeferredSettings");
  state.applied = state.pending;
  state.commits++;
  // One commit on the listener also settles the deferred 3D fields of the device's buffers. For
  // fields set immediately the copy changes nothing, since those were written to pending too.
  for (FakeBuffer* b : device->buffers) b->state.applied = b->state.pending;
  return SD8_OK;
}

// ---- Device ------------------------------------------------------------------

FakeDevice::FakeDevice(FakeSystem* owner) : system(owner), listener(this) {
  // Both records start equal, so a commit made before any change leaves the defaults in place.
  listener.state.applied = listener.state.pending = sd8DefaultListener();
}

void FakeDevice::Release() {
  logf(system, "Device Release");
  // Cleared before the delete, so the system can create another device and the lookup functions
  // answer null instead of reaching a freed one.
  system->device = nullptr;
  // Buffers the caller did not release go with the device, as on the real one.
  for (FakeBuffer* b : std::vector<FakeBuffer*>(buffers)) delete b;
  delete this;
}

sd8Result FakeDevice::GetCaps(sd8Caps* caps) {
  if (!caps) return SD8_ERR_INVALIDPARAM;
  uint32_t used = 0;
  for (FakeBuffer* b : buffers)
    if ((b->state.desc.flags & SD8_BUF_LOCHARDWARE) && !b->primary()) used++;
  caps->maxHwMixingAllBuffers = system->setup.hwBuffers;
  // A duplicate keeps its source's flags and counts as well, so used can pass the limit. With
  // hwBuffers 2 and 3 in use this gives 0, where the unsigned subtraction would wrap to a huge
  // number.
  caps->freeHwMixingAllBuffers = used < system->setup.hwBuffers ? system->setup.hwBuffers - used : 0;
  caps->minSampleRate = 8000;
  caps->maxSampleRate = 192000;
  return SD8_OK;
}

sd8Result FakeDevice::CreateBuffer(const sd8BufferDesc& desc, sd8Buffer** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = nullptr;
  logf(system, "CreateBuffer 0x%x %u", desc.flags, desc.bytes);
  if (desc.flags & SD8_BUF_PRIMARY) {
    // Lets a test make creation of the primary fail with a chosen result, ahead of the rule of one
    // primary at a time.
    if (system->setup.primaryResult != SD8_OK) return system->setup.primaryResult;
    if (primary) return SD8_ERR_INVALIDCALL;
  } else {
    sd8Result check = sd8CheckBufferDesc(desc);
    if (check != SD8_OK) return check;
    if (desc.flags & SD8_BUF_LOCHARDWARE) {
      sd8Caps caps;
      GetCaps(&caps);
      // Answers as if the hardware were full: with hwBuffers 2, the third hardware buffer is
      // refused until one is released.
      if (caps.freeHwMixingAllBuffers == 0) return SD8_ERR_UNSUPPORTED;
    }
  }
  // The samples start as zeros. A duplicate later takes this same block instead of allocating its
  // own.
  auto data = std::make_shared<std::vector<uint8_t>>(desc.bytes, uint8_t(0));
  // The number is taken only here, after the checks, so a refused call leaves no gap in the
  // numbering.
  auto* b = new FakeBuffer(this, nextId++, desc, std::move(data));
  buffers.push_back(b);
  if (desc.flags & SD8_BUF_PRIMARY) {
    primary = b;
    listenerReady = (desc.flags & SD8_BUF_CTRL3D) != 0;
  }
  *out = b;
  return SD8_OK;
}

sd8Result FakeDevice::DuplicateBuffer(sd8Buffer* source, sd8Buffer** out) {
  // The live set is asked before the cast below, so a released pointer is refused without being
  // read.
  if (!out || !source || !liveBuffers().count(source)) return SD8_ERR_INVALIDPARAM;
  *out = nullptr;
  auto* from = static_cast<FakeBuffer*>(source);
  // The live set spans devices, so a live buffer may still belong to another one; that and the
  // primary are refused here.
  if (from->primary() || from->device != this) return SD8_ERR_INVALIDCALL;
  logf(system, "DuplicateBuffer #%d", from->id);
  auto* b = new FakeBuffer(this, nextId++, from->state.desc, from->data);
  b->state.duplicate = true;
  b->state.volume = from->state.volume;
  b->state.pan = from->state.pan;
  // Both records start from the source's applied values, so changes still deferred on the source
  // do not carry over. Cursor and play state are not copied either.
  b->state.applied = b->state.pending = from->state.applied;
  buffers.push_back(b);
  *out = b;
  return SD8_OK;
}

sd8Result FakeDevice::GetListener(sd8Listener** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = listenerReady ? &listener : nullptr;
  // Depends on a live primary made with SD8_BUF_CTRL3D; create that buffer before asking for the
  // listener.
  return listenerReady ? SD8_OK : SD8_ERR_INVALIDCALL;
}

// ---- System ------------------------------------------------------------------

void FakeSystem::Release() {
  // The device goes first because its Release writes to this system's log and clears this system's
  // pointer. The log itself ends with the delete, so read it before.
  if (device) device->Release();
  delete this;
}

sd8Result FakeSystem::EnumDevices(std::vector<sd8DeviceInfo>* out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  if (setup.enumResult != SD8_OK) return setup.enumResult;
  // With no devices prepared, one primary device is reported, so a plain setup works without a
  // list. The caller's vector is replaced, not added to.
  if (setup.devices.empty()) {
    sd8DeviceInfo info;
    info.primary = true;
    info.name = "Fake sound device";
    info.module = "fake";
    out->assign(1, info);
  } else {
    *out = setup.devices;
  }
  return SD8_OK;
}

sd8Result FakeSystem::CreateDevice(const uint8_t* guid, sd8Device** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = nullptr;
  logf(this, "CreateDevice %s", guid ? "guid" : "default");
  if (setup.createResult != SD8_OK) return setup.createResult;
  if (device) return SD8_ERR_INVALIDCALL;  // one device at a time, as OpenAL
  if (guid) {
    std::vector<sd8DeviceInfo> list;
    // The result is not looked at: when enumeration is set to fail, the list stays empty and the
    // lookup ends in SD8_ERR_NODRIVER.
    EnumDevices(&list);
    bool found = false;
    for (const sd8DeviceInfo& d : list) found = found || (!d.primary && !memcmp(d.guid, guid, 16));
    if (!found) return SD8_ERR_NODRIVER;
  }
  device = new FakeDevice(this);
  *out = device;
  return SD8_OK;
}

}  // namespace

// ---- Public functions --------------------------------------------------------

sd8System* sd8CreateFakeSystem(const sd8FakeSetup& setup) { return new FakeSystem(setup); }

// The result points at the live record, so it follows later calls and ends with the buffer. Null
// and released buffers answer null.
const sd8FakeBufferState* sd8FakeBufferOf(const sd8Buffer* buffer) {
  if (!buffer || !liveBuffers().count(buffer)) return nullptr;
  return &static_cast<const FakeBuffer*>(buffer)->state;
}

const std::vector<uint8_t>* sd8FakeDataOf(const sd8Buffer* buffer) {
  if (!buffer || !liveBuffers().count(buffer)) return nullptr;
  return static_cast<const FakeBuffer*>(buffer)->data.get();
}

// Answers null for a null pointer or for a system that is not the fake, which the functions below
// turn into an empty answer.
static FakeSystem* fakeOf(sd8System* system) { return dynamic_cast<FakeSystem*>(system); }

// The record is given whenever a device exists, even while GetListener would refuse for lack of a
// 3D primary.
const sd8FakeListenerState* sd8FakeListenerOf(sd8System* system) {
  FakeSystem* s = fakeOf(system);
  return s && s->device ? &s->device->listener.state : nullptr;
}

const sd8FakeBufferState* sd8FakePrimaryOf(sd8System* system) {
  FakeSystem* s = fakeOf(system);
  return s && s->device && s->device->primary ? &s->device->primary->state : nullptr;
}

// Duplicates are included and the primary is left out. The list is a copy in creation order, so a
// caller may release buffers while walking it.
std::vector<sd8Buffer*> sd8FakeBuffers(sd8System* system) {
  std::vector<sd8Buffer*> list;
  FakeSystem* s = fakeOf(system);
  if (s && s->device)
    for (FakeBuffer* b : s->device->buffers)
      if (!b->primary()) list.push_back(b);
  return list;
}

// Points at the log itself, so a caller can clear it between steps; it is valid until the system
// is released.
std::vector<std::string>* sd8FakeLog(sd8System* system) {
  FakeSystem* s = fakeOf(system);
  return s ? &s->log : nullptr;
}

void sd8FakeAdvance(sd8System* system, uint32_t ms) {
  FakeSystem* s = fakeOf(system);
  if (!s || !s->device) return;
  for (FakeBuffer* b : s->device->buffers) {
    sd8FakeBufferState& st = b->state;
    if (!st.playing || b->primary() || st.desc.bytes == 0) continue;
    const sd8WaveFormat& f = st.desc.format;
    // Widened to 64 bits before multiplying, since ms times the byte rate can pass 32 bits.
    uint64_t bytes = uint64_t(ms) * f.avgBytesPerSec / 1000;
    // Keeps to whole sample frames. 7 ms at 176400 bytes per second is 1234 bytes, cut to 1232 for
    // a block of 4. The remainder is dropped, so two steps of 7 ms give 2464 where one of 14 ms
    // gives 2468. The max avoids a division by zero when blockAlign is 0.
    bytes -= bytes % std::max<uint16_t>(f.blockAlign, 1);
    uint64_t cursor = st.cursor + bytes;
    if (cursor < st.desc.bytes) {
      st.cursor = uint32_t(cursor);
    } else if (st.looping) {
      // The modulo covers several rounds in one step: in a buffer of 1000 bytes, 900 + 1232 = 2132
      // lands on 132. Reaching the end exactly gives 0.
      st.cursor = uint32_t(cursor % st.desc.bytes);
    } else {
      // A buffer that does not loop ends here, also when the cursor lands exactly on its size, and
      // is rewound so the next Play starts from the beginning.
      st.playing = false;
      st.cursor = 0;
    }
  }
}
