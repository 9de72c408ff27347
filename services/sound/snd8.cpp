// snd8: the game's sound device layer over platform/sound8. One set of
// globals (system, device, primary buffer, listener, flags); buffer records
// belong to the callers.
// Depends on platform/sound8 and core/framework (print and error channels).
#include "services/sound/snd8.h"

#include "core/framework/vek.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- State -----------------------------------------------------------------

namespace {

// State shared by the functions below. snd8Open fills device, primary and listener, snd8Close
// clears them, and the system outlives both so the next open can reuse it. The other calls test
// open before they touch the device or a buffer.
struct Layer {
  sd8System* system = nullptr;
  bool ownSystem = false;  // made here (the machine's output), released here
  sd8Device* device = nullptr;
  sd8Buffer* primary = nullptr;
  sd8Listener* listener = nullptr;
  bool open = false;
  bool use3D = false;
  bool useEffects = false;
  sd8Caps caps{};
  sd8WaveFormat primaryFormat{};
};
Layer g;

// ---- Internal functions ----------------------------------------------------

sd8System* currentSystem() {
  // Made on first need. If creation fails, system stays null and ownSystem false, so the next call
  // tries again.
  if (!g.system) {
    g.system = sd8CreateSystem();
    g.ownSystem = g.system != nullptr;
  }
  return g.system;
}

// Cuts text that doesn't fit and always ends it with a zero: size 4 and "abcdef" give "abc". The
// size must be at least 1, since size - 1 would wrap around at 0.
void copyText(char* to, size_t size, const std::string& from) {
  size_t n = std::min(size - 1, from.size());
  memcpy(to, from.data(), n);
  to[n] = 0;
}

// open is part of the test because a record can outlive snd8Close with its old pointer still set,
// when the buffer went with the device.
bool hasBuffer(const snd8BUFFER* record) { return g.open && record && record->buffer; }

// The 3D operations need the layer opened with 3D and the buffer's 3D face.
sd8Buffer3D* face3D(const snd8BUFFER* record) {
  return g.open && g.use3D && g.listener && record && record->buffer ? record->buffer3D : nullptr;
}

// Settings sent with 0 here are the deferred ones that snd8CommitDeferred asks the listener to
// commit.
int32_t applyOf(int32_t immediate) { return immediate ? SD8_IMMEDIATE : SD8_DEFERRED; }

bool finite(const r3dV* v) { return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z); }

// A null vector becomes zero, so a caller who leaves out a velocity sets it to standing still
// rather than keeping the last one.
sd8Vector vecOf(const r3dV* v) { return v ? sd8Vector{v->x, v->y, v->z} : sd8Vector{0, 0, 0}; }

// hundredths of a dB from dB, not below silence.
int32_t volumeOf(float dB) {
  // For example -6.5 dB becomes -650.
  float v = dB * 100.0f;
  if (!(v > float(SD8_VOLUME_MIN))) return SD8_VOLUME_MIN;  // NaN counts as silence
  // The cap keeps huge or infinite input inside int32_t, where the conversion would otherwise be
  // undefined.
  return v > 1e6f ? 1000000 : int32_t(v);
}

// A streaming record's half: the next bytes of the source, from the start
// again when looping; past the end of a source played once, silence.
void fillHalf(snd8BUFFER* record, uint32_t half) {
  uint32_t halfSize = record->size / 2;
  // Filled with silence first, so whatever the source can't cover is already right. 8-bit PCM is
  // unsigned with its middle at 0x80; wider samples rest at 0.
  std::vector<uint8_t> bytes(halfSize, record->format.bitsPerSample == 8 ? 0x80 : 0);
  uint32_t at = 0;
  // One half may take several pieces of the source. With halves of 4 bytes, a 6-byte source and
  // srcOffset 4, a looping record copies bytes 4 and 5, wraps, copies 0 and 1, and ends at
  // srcOffset 2; played once, the last two bytes stay silent. The srcSize test keeps an empty
  // looping source from spinning here forever.
  while (at < halfSize && record->srcData && record->srcSize) {
    if (record->srcOffset >= record->srcSize) {
      if (!(record->flags & SND8_LOOPING)) break;
      record->srcOffset = 0;
    }
    uint32_t n = std::min(halfSize - at, record->srcSize - record->srcOffset);
    memcpy(bytes.data() + at, record->srcData + record->srcOffset, n);
    at += n;
    record->srcOffset += n;
  }
  record->buffer->Write(half * halfSize, bytes.data(), halfSize);
}

}  // namespace

// ---- Public functions: device selection --------------------------------------

int32_t snd8UseSystem(sd8System* system) {
  // Refused while open, because the device in use came from the current system.
  if (g.open) return 0;
  // Only a system made here is released. Passing that same system back keeps it alive but hands
  // its ownership to the caller; passing null makes currentSystem create a new one when next
  // needed.
  if (g.ownSystem && g.system && g.system != system) g.system->Release();
  g.system = system;
  g.ownSystem = false;
  return 1;
}

// Doesn't create a system, so it gives null until one has been set or first needed.
sd8System* snd8GetSystem() { return g.system; }
sd8Device* snd8GetDevice() { return g.open ? g.device : nullptr; }
sd8Buffer* snd8GetPrimary() { return g.open ? g.primary : nullptr; }

// ---- Public functions: device ----------------------------------------------------

int32_t snd8EnumDrivers(snd8DRIVER* list, int32_t maximum, int32_t* defaultIndex) {
  // Written before anything can fail, so the caller has a defined index even when the result is -1
  // or 0.
  if (defaultIndex) *defaultIndex = 0;
  sd8System* system = currentSystem();
  std::vector<sd8DeviceInfo> devices;
  if (!system || system->EnumDevices(&devices) != SD8_OK) return -1;
  // A null list has room for nothing: the devices are skipped and the count returned is 0.
  if (!list) maximum = 0;
  int32_t count = 0, withGuid = -1, withoutGuid = -1;
  for (const sd8DeviceInfo& d : devices) {
    if (count >= maximum) {
      vekPrint("ERROR::just use first %d sound drivers", maximum);
      continue;
    }
    snd8DRIVER& e = list[count];
    memset(&e, 0, sizeof e);
    e.noGuid = d.primary ? 1 : 0;
    // The primary device keeps the zeros from the memset; snd8Open looks at noGuid and passes a
    // null guid for it.
    if (!d.primary) memcpy(e.guid, d.guid, sizeof e.guid);
    copyText(e.module, sizeof e.module, d.module);
    copyText(e.description, sizeof e.description, d.name);
    if (e.noGuid && withoutGuid < 0) withoutGuid = count;
    if (!e.noGuid && withGuid < 0) withGuid = count;
    count++;
  }
  // The first device with a guid wins over the first without. If the primary is listed at 0 and
  // two named devices at 1 and 2, the default is 1.
  if (defaultIndex) *defaultIndex = withGuid >= 0 ? withGuid : withoutGuid >= 0 ? withoutGuid : 0;
  return count;
}

int32_t snd8Open(const snd8DRIVER* driver, float distanceFactor, int32_t use3D, int32_t useEffects) {
  // Opening again closes first, so the old primary and device are released before their pointers
  // are overwritten.
  if (g.open) snd8Close();
  g.use3D = use3D != 0;
  g.useEffects = useEffects != 0;
  if (!driver) {
    vekError("try to initialize sound with NULL driver");
    return SND8_OPEN_FAILED;
  }
  sd8System* system = currentSystem();
  if (!system) return SND8_OPEN_FAILED;
  sd8Result r = system->CreateDevice(driver->noGuid ? nullptr : driver->guid, &g.device);
  if (r != SD8_OK) {
    g.device = nullptr;
    // Busy is reported apart from other failures, so a caller can tell a device in use from one
    // that can't be opened.
    return r == SD8_ERR_ALLOCATED ? SND8_OPEN_BUSY : SND8_OPEN_FAILED;
  }
  // There is no window to share the device with here, so no cooperative level.
  bool ok = g.device->GetCaps(&g.caps) == SD8_OK;
  if (ok) {
    sd8BufferDesc desc{};
    desc.flags = SD8_BUF_PRIMARY | SD8_BUF_CTRLVOLUME | SD8_BUF_LOCHARDWARE;
    if (g.use3D) desc.flags |= SD8_BUF_CTRL3D;
    if (g.useEffects) desc.flags |= SD8_BUF_CTRLFX;
    if (g.device->CreateBuffer(desc, &g.primary) != SD8_OK) {
      // Second try in software with the other flags unchanged, so 3D and effects are still asked
      // for.
      desc.flags = (desc.flags & ~SD8_BUF_LOCHARDWARE) | SD8_BUF_LOCSOFTWARE;
      ok = g.device->CreateBuffer(desc, &g.primary) == SD8_OK;
    }
  }
  // Each step runs only if the ones before it worked, so primary isn't touched when neither
  // attempt made one.
  ok = ok && g.primary->GetFormat(&g.primaryFormat) == SD8_OK && g.primary->Play(SD8_PLAY_LOOPING) == SD8_OK;
  // Without 3D the listener stays null, and that alone makes face3D and the listener calls refuse.
  if (ok && g.use3D)
    ok = g.device->GetListener(&g.listener) == SD8_OK &&
         g.listener->SetDistanceFactor(distanceFactor, SD8_IMMEDIATE) == SD8_OK;
  g.open = true;
  // snd8Close tests each pointer, so it can clean up after an open that stopped at any of the
  // steps above.
  if (!ok) {
    snd8Close();
    return SND8_OPEN_FAILED;
  }
  return SND8_OPEN_OK;
}

// The primary goes before the device that made it. The listener is only forgotten, not released.
// Callers' records aren't touched here; their old pointers are kept from use by the open flag.
void snd8Close() {
  g.listener = nullptr;
  if (g.primary) g.primary->Release();
  g.primary = nullptr;
  if (g.device) g.device->Release();
  g.device = nullptr;
  g.open = false;
}

int32_t snd8IsOpen() { return g.open ? 1 : 0; }

int32_t snd8GetFreeHwBuffers() {
  if (!g.open) return 0;
  // Asked anew rather than read from g.caps, which holds the figures from the time of opening,
  // while the free count changes as buffers come and go.
  sd8Caps caps{};
  if (g.device->GetCaps(&caps) != SD8_OK) return 0;
  // Without the limit a very large unsigned count would turn negative in the cast.
  return int32_t(std::min<uint32_t>(caps.freeHwMixingAllBuffers, INT32_MAX));
}

int32_t snd8SetFormat(const snd8WAVEFORMAT* format) {
  if (!g.open) return 0;
  // The default is 16-bit stereo PCM at 22050 Hz: 2 channels of 2 bytes make 4 bytes a frame, and
  // 22050 * 4 = 88200 bytes a second.
  snd8WAVEFORMAT f = format ? *format : snd8WAVEFORMAT{SD8_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
  if (g.primary->SetFormat(f) != SD8_OK) return 0;
  // Read back, so primaryFormat holds what the buffer reports and not merely what was asked for.
  g.primary->GetFormat(&g.primaryFormat);
  return 1;
}

int32_t snd8SetVolume(float dB) {
  if (!g.open) return 0;
  return g.primary->SetVolume(volumeOf(dB)) == SD8_OK ? 1 : 0;
}

// The reverse of volumeOf: -650 gives -6.5 dB. On failure the caller's value is left alone.
int32_t snd8GetVolume(float* dB) {
  int32_t v = 0;
  if (!g.open || !dB || g.primary->GetVolume(&v) != SD8_OK) return 0;
  *dB = float(v) * 0.01f;
  return 1;
}

void snd8RestorePrimary() {
  uint32_t status = 0;
  if (g.open && g.primary->GetStatus(&status) == SD8_OK && (status & SD8_STATUS_BUFFERLOST)) g.primary->Restore();
}

// ---- Public functions: buffers ---------------------------------------------------

int32_t snd8Create(snd8BUFFER* record, const snd8WAVEFORMAT* format, uint32_t size, int32_t hardware,
                   int32_t use3D, int32_t effects) {
  if (!record) return 0;
  // Wiped before the other checks, so a failed create still leaves a record that snd8Release
  // accepts. A buffer the record already held must be released beforehand, as its pointer is lost
  // here.
  memset(record, 0, sizeof *record);
  // Set explicitly because snd8SetReverb takes 0 as a preset number.
  record->reverb = SD8_REVERB_NONE;
  if (!g.open || !format) return 0;
  record->format = *format;
  sd8BufferDesc& desc = record->desc;
  desc.flags = SD8_BUF_CTRLVOLUME;
  // A buffer gets either 3D control or pan control, not both, so snd8BufferSetPan is meant for
  // records made without 3D.
  if (use3D) {
    desc.flags |= SD8_BUF_CTRL3D | SD8_BUF_MUTE3DATMAX;
    record->flags |= SND8_3D;
  } else {
    desc.flags |= SD8_BUF_CTRLPAN;
  }
  if (effects) {
    desc.flags |= SD8_BUF_CTRLFX;
    record->flags |= SND8_EFFECTS;
  }
  // Hardware is a wish: it's used only if at least one hardware buffer is free right now,
  // otherwise the buffer goes to software without an error.
  desc.flags |= hardware && snd8GetFreeHwBuffers() >= 1 ? SD8_BUF_LOCHARDWARE : SD8_BUF_LOCSOFTWARE;
  desc.bytes = size;
  desc.format = *format;
  record->size = size;
  if (g.device->CreateBuffer(desc, &record->buffer) != SD8_OK) {
    record->buffer = nullptr;
    return 0;
  }
  if (use3D) {
    record->buffer3D = record->buffer->Get3D();
    // A 3D record without its 3D face counts as a failure, so the buffer just made is given back.
    if (!record->buffer3D) {
      record->buffer->Release();
      record->buffer = nullptr;
      return 0;
    }
  }
  return 1;
}

// The copy keeps the source's format, size, flags and stream pointers, so both records read the
// same source data. The target's former contents are overwritten without being released.
int32_t snd8Dupe(const snd8BUFFER* source, snd8BUFFER* target) {
  if (!target || !hasBuffer(source)) return 0;
  *target = *source;
  // What belongs to the source's own platform buffer is not the copy's.
  target->buffer = nullptr;
  target->buffer3D = nullptr;
  target->reverb = SD8_REVERB_NONE;
  // The copy hasn't been started, so it must not inherit the marks of a source that loops or is
  // held.
  target->flags &= ~(SND8_LOOPING | SND8_HOLD);
  if (g.device->DuplicateBuffer(source->buffer, &target->buffer) != SD8_OK) {
    target->buffer = nullptr;
    return 0;
  }
  if (g.use3D && (target->flags & SND8_3D)) {
    target->buffer3D = target->buffer->Get3D();
    if (!target->buffer3D) {
      target->buffer->Release();
      target->buffer = nullptr;
      return 0;
    }
  }
  return 1;
}

void snd8Release(snd8BUFFER* record) {
  if (!record) return;
  // A closed layer has let its device take every buffer with it already.
  if (g.open && record->buffer) {
    // Stopped first, since effects change on a stopped buffer only.
    if (g.useEffects && (record->flags & SND8_EFFECTS) && record->reverb != SD8_REVERB_NONE) {
      record->buffer->Stop();
      record->buffer->SetReverb(SD8_REVERB_NONE);
    }
    record->buffer->Release();
  }
  // Cleared even when the layer is closed, so a second release finds nothing to do.
  record->buffer3D = nullptr;
  record->buffer = nullptr;
  record->reverb = SD8_REVERB_NONE;
}

int32_t snd8Write(snd8BUFFER* record, const void* source, uint32_t offset, uint32_t count) {
  if (!hasBuffer(record) || !source) return 0;
  count = std::min(count, record->size);
  sd8Result r = record->buffer->Write(offset, source, count);
  // A lost buffer is restored and the same write tried once more. If the restore fails, r still
  // holds the loss and the result is 0.
  if (r == SD8_ERR_BUFFERLOST && record->buffer->Restore() == SD8_OK)
    r = record->buffer->Write(offset, source, count);
  return r == SD8_OK ? 1 : 0;
}

int32_t snd8Play(snd8BUFFER* record, uint32_t flags) {
  if (!hasBuffer(record)) return 0;
  record->flags &= ~SND8_HOLD;
  if ((flags & SND8_PLAY_FROM_START) && record->buffer->SetCurrentPosition(0) != SD8_OK) return 0;
  if (flags & SND8_PLAY_LOOP) {
    if (record->buffer->Play(SD8_PLAY_LOOPING) != SD8_OK) return 0;
    // Marked only once the platform has started the loop; fillHalf reads this flag to decide
    // whether to wrap the source.
    record->flags |= SND8_LOOPING;
    return 1;
  }
  return record->buffer->Play(0) == SD8_OK ? 1 : 0;
}

int32_t snd8Stop(snd8BUFFER* record) {
  if (!hasBuffer(record)) return 0;
  record->flags &= ~(SND8_LOOPING | SND8_HOLD);
  return record->buffer->Stop() == SD8_OK ? 1 : 0;
}

int32_t snd8SetPosition(snd8BUFFER* record, uint32_t offset) {
  if (!hasBuffer(record)) return 0;
  // For a stream the offset counts bytes of the source, not of the buffer. Both halves are filled
  // from there and play restarts at the buffer's start. With a buffer of 8, a looping source of 10
  // and offset 6, the first half gets bytes 6 to 9 and the second 0 to 3.
  if (record->flags & SND8_STREAMING) {
    record->srcOffset = std::min(offset, record->srcSize);
    fillHalf(record, 0);
    fillHalf(record, 1);
    // Must match the cursor set to 0 below, or the next snd8StreamUpdate would refill the wrong
    // half.
    record->firstHalfPlaying = 1;
    record->secondHalfPlaying = 0;
    return record->buffer->SetCurrentPosition(0) == SD8_OK ? 1 : 0;
  }
  if (offset > record->size) return 0;
  return record->buffer->SetCurrentPosition(offset) == SD8_OK ? 1 : 0;
}

// An offset within the buffer, also for streams. A failure gives 0 too, so it can't be told from
// the start.
uint32_t snd8GetPosition(snd8BUFFER* record) {
  uint32_t cursor = 0;
  if (!hasBuffer(record) || record->buffer->GetCurrentPosition(&cursor) != SD8_OK) return 0;
  return cursor;
}

int32_t snd8IsPlaying(snd8BUFFER* record) {
  uint32_t status = 0;
  if (!hasBuffer(record) || record->buffer->GetStatus(&status) != SD8_OK) return 0;
  return (status & SD8_STATUS_PLAYING) ? 1 : 0;
}

// A held record counts as active even though its buffer isn't playing.
int32_t snd8IsActive(snd8BUFFER* record) {
  if (!hasBuffer(record)) return 0;
  return snd8IsPlaying(record) || (record->flags & SND8_HOLD) ? 1 : 0;
}

int32_t snd8BufferSetVolume(snd8BUFFER* record, float dB) {
  if (!hasBuffer(record)) return 0;
  return record->buffer->SetVolume(volumeOf(dB)) == SD8_OK ? 1 : 0;
}

int32_t snd8BufferSetPan(snd8BUFFER* record, float pan) {
  // NaN is refused here because clamp would let it through to the integer conversion.
  if (!hasBuffer(record) || std::isnan(pan)) return 0;
  float p = std::clamp(pan * 100.0f, float(SD8_PAN_LEFT), float(SD8_PAN_RIGHT));
  return record->buffer->SetPan(int32_t(p)) == SD8_OK ? 1 : 0;
}

// Gives 1 only when the buffer was lost and has been restored; a buffer that was never lost gives
// 0. No samples are written here.
int32_t snd8RestoreBuffer(snd8BUFFER* record) {
  uint32_t status = 0;
  if (!hasBuffer(record) || record->buffer->GetStatus(&status) != SD8_OK) return 0;
  if (!(status & SD8_STATUS_BUFFERLOST)) return 0;
  return record->buffer->Restore() == SD8_OK ? 1 : 0;
}

// Must be called at least once for each half played, since only a change of half between two calls
// is noticed. With a size of 8, a cursor at 5 while the first half is marked refills bytes 0 to 3
// and swaps the marks. With both marks 0, as after snd8Create, nothing is refilled;
// snd8SetPosition sets them up.
int32_t snd8StreamUpdate(snd8BUFFER* record, int32_t poll) {
  (void)poll;  // the refill looks at the cursor every time
  if (!hasBuffer(record) || !(record->flags & SND8_STREAMING) || record->size < 2) return 0;
  uint32_t cursor = 0;
  if (record->buffer->GetCurrentPosition(&cursor) != SD8_OK) return 0;
  bool inFirst = cursor < record->size / 2;
  // The half the cursor left is refilled while the other one plays.
  if (inFirst && record->secondHalfPlaying) {
    fillHalf(record, 1);
    record->secondHalfPlaying = 0;
    record->firstHalfPlaying = 1;
  } else if (!inFirst && record->firstHalfPlaying) {
    fillHalf(record, 0);
    record->firstHalfPlaying = 0;
    record->secondHalfPlaying = 1;
  }
  if (record->srcOffset >= record->srcSize && !(record->flags & SND8_LOOPING)) snd8Stop(record);
  return 1;
}

// ---- Public functions: 3D ----------------------------------------------------------

int32_t snd8SetRolloff(float factor) {
  if (!g.open || !g.use3D || !g.listener || std::isnan(factor)) return 0;
  return g.listener->SetRolloffFactor(std::clamp(factor, 0.0f, 10.0f), SD8_IMMEDIATE) == SD8_OK ? 1 : 0;
}

int32_t snd8SetListener(const r3dV* position, const r3dV* front, const r3dV* top, const r3dV* velocity,
                        int32_t immediate) {
  if (!g.open || !g.use3D || !g.listener || !position || !front || !top) return 0;
  if (!finite(position) || !finite(front) || !finite(top) || (velocity && !finite(velocity))) return 0;
  sd8ListenerParams p{};
  // Read first, so the listener's settings not assigned below go back unchanged.
  if (g.listener->GetAllParameters(&p) != SD8_OK) return 0;
  p.position = vecOf(position);
  p.velocity = vecOf(velocity);
  p.front = vecOf(front);
  p.top = vecOf(top);
  return g.listener->SetAllParameters(p, applyOf(immediate)) == SD8_OK ? 1 : 0;
}

int32_t snd8Buffer3DSetMode(snd8BUFFER* record, int32_t on, int32_t immediate) {
  sd8Buffer3D* b = face3D(record);
  if (!b) return 0;
  return b->SetMode(on ? SD8_3D_NORMAL : SD8_3D_DISABLE, applyOf(immediate)) == SD8_OK ? 1 : 0;
}

int32_t snd8Buffer3DSetPosition(snd8BUFFER* record, const r3dV* position, const r3dV* velocity,
                                int32_t immediate) {
  sd8Buffer3D* b = face3D(record);
  if (!b || !position) return 0;
  sd8Vector v = vecOf(velocity);
  int32_t apply = applyOf(immediate);
  // The two settings aren't undone together: if the velocity fails, the position has already been
  // passed on.
  if (b->SetPosition(position->x, position->y, position->z, apply) != SD8_OK) return 0;
  return b->SetVelocity(v.x, v.y, v.z, apply) == SD8_OK ? 1 : 0;
}

int32_t snd8Buffer3DSetDistances(snd8BUFFER* record, float minimum, float maximum, int32_t immediate) {
  sd8Buffer3D* b = face3D(record);
  if (!b || std::isnan(minimum) || std::isnan(maximum) || minimum > maximum || minimum < 0.0f) return 0;
  int32_t apply = applyOf(immediate);
  // A minimum below 1e-6 isn't passed on and the former one stays, so 0 and 50 change only the
  // maximum.
  if (minimum >= 1e-6f && b->SetMinDistance(minimum, apply) != SD8_OK) return 0;
  return b->SetMaxDistance(maximum, apply) == SD8_OK ? 1 : 0;
}

int32_t snd8Buffer3DSetCone(snd8BUFFER* record, float insideAngle, float outsideAngle, float outsideVolume,
                            int32_t immediate) {
  sd8Buffer3D* b = face3D(record);
  if (!b || std::isnan(insideAngle) || std::isnan(outsideAngle) || std::isnan(outsideVolume)) return 0;
  int32_t apply = applyOf(immediate);
  // Limited to a full circle and cut to whole degrees: 45.9 gives 45, 400 gives 360.
  auto angle = [](float a) { return uint32_t(std::clamp(a, 0.0f, 360.0f)); };
  if (b->SetConeAngles(angle(insideAngle), angle(outsideAngle), apply) != SD8_OK) return 0;
  // The outside volume is a linear factor and not dB: 1 gives 0, 0.5 gives -5000 and 0 gives
  // -10000, before the limits apply.
  float v = std::clamp(outsideVolume * 10000.0f - 10000.0f, float(SD8_VOLUME_MIN), float(SD8_VOLUME_MAX));
  return b->SetConeOutsideVolume(int32_t(v), apply) == SD8_OK ? 1 : 0;
}

int32_t snd8Buffer3DSetConeOrientation(snd8BUFFER* record, const r3dV* direction, int32_t immediate) {
  sd8Buffer3D* b = face3D(record);
  if (!b) return 0;
  // Without a direction the cone points along the x axis.
  r3dV d = direction ? *direction : r3dV{1, 0, 0};
  return b->SetConeOrientation(d.x, d.y, d.z, applyOf(immediate)) == SD8_OK ? 1 : 0;
}

int32_t snd8CommitDeferred() {
  if (!g.open || !g.use3D || !g.listener) return 0;
  return g.listener->CommitDeferredSettings() == SD8_OK ? 1 : 0;
}

// ---- Public functions: reverb ------------------------------------------------------

int32_t snd8SetReverb(snd8BUFFER* record, const snd8REVERB* parameters) {
  if (!hasBuffer(record) || !(record->flags & SND8_EFFECTS)) return SND8_REVERB_FAILED;
  if (snd8IsPlaying(record)) return SND8_REVERB_NOTHING;  // effects change on a stopped buffer only
  if (parameters) {
    // One preset can't replace another directly: the old one must first be removed with null
    // parameters. Parameters with on set to 0 remove nothing.
    if (record->reverb != SD8_REVERB_NONE || !parameters->on) return SND8_REVERB_NOTHING;
    if (parameters->preset < 0 || parameters->preset >= SND8_REVERB_PRESETS) return SND8_REVERB_FAILED;
    if (record->buffer->SetReverb(parameters->preset) != SD8_OK) return SND8_REVERB_FAILED;
    record->reverb = parameters->preset;
    return SND8_REVERB_CHANGED;
  }
  if (record->reverb == SD8_REVERB_NONE) return SND8_REVERB_NOTHING;
  if (record->buffer->SetReverb(SD8_REVERB_NONE) != SD8_OK) return SND8_REVERB_FAILED;
  // Updated only after the platform agreed, so the record keeps naming the reverb the buffer
  // really has.
  record->reverb = SD8_REVERB_NONE;
  return SND8_REVERB_CHANGED;
}
