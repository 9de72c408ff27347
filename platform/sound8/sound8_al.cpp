// sound8 over OpenAL Soft 1.19 with EFX: the machine's output, or the
// loopback device that renders into memory. A 3D buffer is one AL source; a
// flat (panned) buffer is two, one a side, each playing its side of the data
// straight to its output channel, so that pan and volume are exact decibels
// whatever OpenAL's panning law. A buffer and its duplicates share their AL
// buffers. The device's space is left-handed (+z ahead), OpenAL's
// right-handed, so every vector has its z negated here. 3D settings live as
// shadow state (applied and pending), so that deferred and immediate changes
// mix; a commit applies the pending ones. Stops, and starts in the middle of
// a sound, ramp the level over one mix instead of cutting it.
// Depends on OpenAL Soft (al.h, alc.h, alext.h, efx.h, efx-presets.h) with
// its direct channels, source resampler and device clock extensions.
#include "platform/sound8/sound8.h"

#include "platform/sound8/sound8_local.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

// ---- Types -----------------------------------------------------------------

namespace {

// Sources: one a 3D buffer record, two a flat one, base and duplicates
// alike; enough for the sound manager's 700 channels with the sounds' own
// base buffers beside them.
constexpr ALCint kMonoSources = 4096;
constexpr ALCint kStereoSources = 256;
constexpr ALCint kOutputRate = 44100;
constexpr float kSpeedOfSound = 343.3f;  // metres a second

class AlSystem;
class AlDevice;

// The side of a flat buffer each of its two sources plays.
enum Side { kLeft = 0, kRight = 1 };

// Bytes of every buffer of the process: the buffers' own, and those handed
// to OpenAL (sound8_testface.h).
std::atomic<uint64_t> g_heldBytes{0};
std::atomic<uint64_t> g_alBytes{0};

// A buffer's bytes with their AL buffers, shared by a buffer and its
// duplicates (and by sources still fading out after a stop): one AL buffer
// for 3D, else the two sides, each stereo with the other side silent.
struct AlData {
  ALuint names[2] = {};
  int32_t count = 0;
  std::vector<uint8_t> bytes;
  uint64_t inAl = 0;  // bytes its AL buffers took
  bool dirty = true;  // written since the last upload
  sd8WaveFormat format{};
  ~AlData() {
    if (count) alDeleteBuffers(count, names);
    g_heldBytes -= bytes.size();
    g_alBytes -= inAl;
  }
};

// A flat buffer's sources after a stop: still playing while their level
// ramps to silence in the next mix, then deleted.
struct AlFading {
  ALuint sources[2] = {};
  int32_t count = 0;
  std::shared_ptr<AlData> data;  // the AL buffers they play
  int32_t reverb = SD8_REVERB_NONE;
  ALCint64SOFT start = 0, due = 0;  // device clock, ns
};

struct Shadow3D {
  int32_t mode = SD8_3D_NORMAL;
  sd8Vector position{0, 0, 0}, velocity{0, 0, 0};
  float minDistance = 1.0f, maxDistance = 1e9f;
  uint32_t coneInside = 360, coneOutside = 360;
  int32_t coneOutsideVolume = 0;
  sd8Vector coneOrientation{0, 0, 1};
};

class AlBuffer final : public sd8Buffer, public sd8Buffer3D {
 public:
  AlBuffer(AlDevice* owner, const sd8BufferDesc& description, std::shared_ptr<AlData> shared);
  ~AlBuffer();

  void Release() override;
  sd8Result GetDesc(sd8BufferDesc* out) override;
  sd8Result Write(uint32_t offset, const void* source, uint32_t bytes) override;
  sd8Result Play(uint32_t flags) override;
  sd8Result Stop() override;
  sd8Result SetCurrentPosition(uint32_t byte) override;
  sd8Result GetCurrentPosition(uint32_t* byte) override;
  sd8Result GetStatus(uint32_t* status) override;
  sd8Result SetVolume(int32_t value) override;
  sd8Result GetVolume(int32_t* value) override;
  sd8Result SetPan(int32_t value) override;
  sd8Result Restore() override { return SD8_OK; }  // nothing is ever lost here
  sd8Result SetFormat(const sd8WaveFormat& format) override;
  sd8Result GetFormat(sd8WaveFormat* format) override;
  sd8Result SetReverb(int32_t preset) override;
  sd8Buffer3D* Get3D() override { return has3D() ? static_cast<sd8Buffer3D*>(this) : nullptr; }

  sd8Result SetMode(int32_t mode, int32_t apply) override;
  sd8Result SetPosition(float x, float y, float z, int32_t apply) override;
  sd8Result SetVelocity(float x, float y, float z, int32_t apply) override;
  sd8Result SetMinDistance(float distance, int32_t apply) override;
  sd8Result SetMaxDistance(float distance, int32_t apply) override;
  sd8Result SetConeAngles(uint32_t inside, uint32_t outside, int32_t apply) override;
  sd8Result SetConeOutsideVolume(int32_t value, int32_t apply) override;
  sd8Result SetConeOrientation(float x, float y, float z, int32_t apply) override;

  bool primary() const { return (desc.flags & SD8_BUF_PRIMARY) != 0; }
  bool has3D() const { return (desc.flags & SD8_BUF_CTRL3D) && !primary(); }
  bool playing() const;
  template <typename F>
  sd8Result set3D(int32_t apply, F&& change);
  // Fresh sources take the data, the loop flag, the reverb, the resampler
  // and the applied state.
  void setupSources();
  // Sends the applied 3D state (or the flat one) to the sources.
  void applySource();
  // Sends the gain: volume and pan, silence beyond the maximum distance,
  // nothing while rising.
  void applyGain();
  // The play cursor from the first source, bytes of this buffer's format.
  uint32_t sourceCursor() const;
  void setSourceCursor(uint32_t byte);
  bool upload();

  AlDevice* device;
  sd8BufferDesc desc;
  std::shared_ptr<AlData> data;
  ALuint sources[2] = {};
  int32_t sourceCount = 0;  // 1 for 3D, 2 for flat
  int32_t volume = 0, pan = 0;
  uint32_t cursor = 0;  // where the next Play starts, while stopped
  bool looping = false;
  bool rising = false;  // started silent mid-sound; its level comes after a mix
  ALCint64SOFT riseStart = 0, riseDue = 0;
  int32_t reverb = SD8_REVERB_NONE;
  Shadow3D applied, pending;
  sd8WaveFormat primaryFormat{};
};

class AlListener final : public sd8Listener {
 public:
  explicit AlListener(AlDevice* owner) : device(owner) {}
  sd8Result GetAllParameters(sd8ListenerParams* params) override;
  sd8Result SetAllParameters(const sd8ListenerParams& params, int32_t apply) override;
  sd8Result SetDistanceFactor(float factor, int32_t apply) override;
  sd8Result SetRolloffFactor(float factor, int32_t apply) override;
  sd8Result CommitDeferredSettings() override;
  void applyListener();
  void applyAll(float oldRolloff);

  AlDevice* device;
  sd8ListenerParams applied{}, pending{};
};

// One auxiliary slot a reverb preset in use, with its users.
struct AlReverbSlot {
  ALuint effect = 0, slot = 0;
  int32_t users = 0;
};

class AlDevice final : public sd8Device {
 public:
  AlDevice(AlSystem* owner, ALCdevice* alcDevice, ALCcontext* alcContext);
  void Release() override;
  sd8Result GetCaps(sd8Caps* caps) override;
  sd8Result CreateBuffer(const sd8BufferDesc& desc, sd8Buffer** out) override;
  sd8Result DuplicateBuffer(sd8Buffer* source, sd8Buffer** out) override;
  sd8Result GetListener(sd8Listener** out) override;

  bool takeReverb(int32_t preset, ALuint* slot);
  void dropReverb(int32_t preset);
  ALuint reverbSlot(int32_t preset) const;

  // Ramps: a level change reaches the output over the next mix, so a stop
  // or a start mid-sound is silenced or raised over a mix, never cut. Off
  // without the device clock.
  bool ramps() const { return clockNs >= 0; }
  ALCint64SOFT now() const;
  // When a change made now has been mixed through: once the clock passed
  // two of the mixer's updates (one may be under way), on the loopback
  // device after any render.
  ALCint64SOFT dueFromNow() const { return now() + 2 * clockNs; }
  // Hands a playing buffer's sources over to fade out; with `replace` the
  // buffer gets fresh ones. False when ramps are off or no source is left.
  bool fadeOut(AlBuffer* buffer, bool replace);
  // Ends the fades and rises that are due (all of them with `all`), or the
  // fades playing `data` (before its AL buffers take new bytes).
  void tick(bool all = false);
  void endFades(const AlData* data);
  void forget(AlBuffer* buffer);

  AlSystem* system;
  ALCdevice* alc;
  ALCcontext* context;
  AlListener listener;
  AlBuffer* primary = nullptr;
  std::vector<AlBuffer*> buffers;
  std::vector<AlBuffer*> risingBuffers;
  std::vector<AlFading> fading;
  std::map<int32_t, AlReverbSlot> reverbs;
  bool efx = false;
  bool directChannels = false;
  ALint resampler = -1;       // the source resampler, -1 OpenAL's default
  ALCint64SOFT clockNs = -1;  // one mixer update in ns; 0 loopback; -1 no clock
  int32_t masterVolume = 0;
  ALCint monoSources = 0;  // fixed with the context's attributes
};

class AlSystem final : public sd8System {
 public:
  explicit AlSystem(uint32_t loopbackRate) : rate(loopbackRate) {}
  void Release() override;
  sd8Result EnumDevices(std::vector<sd8DeviceInfo>* out) override;
  sd8Result CreateDevice(const uint8_t* guid, sd8Device** out) override;

  uint32_t rate;  // 0: the machine's output; else the loopback's rate
  AlDevice* device = nullptr;
};

// ---- State -----------------------------------------------------------------

// The device that holds OpenAL's current context (at most one in a process).
AlDevice* gCurrent = nullptr;

// I3DL2 environments in their published order; 0 (the default) is generic.
// The stone corridor's room level is 0 dB here, so its gain is 1.
const EFXEAXREVERBPROPERTIES kReverbPresets[SD8_REVERB_PRESETS] = {
    EFX_REVERB_PRESET_GENERIC,         EFX_REVERB_PRESET_GENERIC,
    EFX_REVERB_PRESET_PADDEDCELL,      EFX_REVERB_PRESET_ROOM,
    EFX_REVERB_PRESET_BATHROOM,        EFX_REVERB_PRESET_LIVINGROOM,
    EFX_REVERB_PRESET_STONEROOM,       EFX_REVERB_PRESET_AUDITORIUM,
    EFX_REVERB_PRESET_CONCERTHALL,     EFX_REVERB_PRESET_CAVE,
    EFX_REVERB_PRESET_ARENA,           EFX_REVERB_PRESET_HANGAR,
    EFX_REVERB_PRESET_CARPETEDHALLWAY, EFX_REVERB_PRESET_HALLWAY,
    EFX_REVERB_PRESET_STONECORRIDOR,   EFX_REVERB_PRESET_ALLEY,
    EFX_REVERB_PRESET_FOREST,          EFX_REVERB_PRESET_CITY,
    EFX_REVERB_PRESET_MOUNTAINS,       EFX_REVERB_PRESET_QUARRY,
    EFX_REVERB_PRESET_PLAIN,           EFX_REVERB_PRESET_PARKINGLOT,
    EFX_REVERB_PRESET_SEWERPIPE,       EFX_REVERB_PRESET_UNDERWATER,
};
constexpr int32_t kStoneCorridor = 14;

// ---- Internal functions ----------------------------------------------------

void clearErrors() {
  while (alGetError() != AL_NO_ERROR) {
  }
}

// OpenAL's space from the device's: z negated.
void alVector(ALuint source, ALenum what, const sd8Vector& v) { alSource3f(source, what, v.x, v.y, -v.z); }

ALenum alFormatOf(uint16_t channels, uint16_t bits) {
  if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// One side of a flat buffer's data as stereo frames whose other side is
// silent: a mono sample goes to the side, a stereo frame gives its own.
std::vector<uint8_t> sideOf(const std::vector<uint8_t>& bytes, const sd8WaveFormat& f, Side side) {
  const size_t sample = f.bitsPerSample / 8, frames = bytes.size() / f.blockAlign;
  std::vector<uint8_t> out(frames * 2 * sample, f.bitsPerSample == 8 ? 0x80 : 0);
  const size_t from = f.channels == 2 ? size_t(side) * sample : 0;
  for (size_t i = 0; i < frames; i++)
    memcpy(&out[(2 * i + size_t(side)) * sample], &bytes[i * f.blockAlign + from], sample);
  return out;
}

// A stable 16-byte id from a device name (two FNV-1a hashes).
void guidOf(const std::string& name, uint8_t guid[16]) {
  uint64_t h[2] = {14695981039346656037ull, 14695981039346656037ull ^ 0x5bd1e995u};
  for (int k = 0; k < 2; k++)
    for (unsigned char c : name) h[k] = (h[k] ^ c) * 1099511628211ull;
  memcpy(guid, &h[0], 8);
  memcpy(guid + 8, &h[1], 8);
}

// The names of a double-NUL-terminated list.
std::vector<std::string> namesOf(const ALCchar* list) {
  std::vector<std::string> names;
  while (list && *list) {
    names.emplace_back(list);
    list += names.back().size() + 1;
  }
  return names;
}

bool sameVector(const sd8Vector& a, const sd8Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool sameShadow(const Shadow3D& a, const Shadow3D& b) {
  return a.mode == b.mode && sameVector(a.position, b.position) && sameVector(a.velocity, b.velocity) &&
         a.minDistance == b.minDistance && a.maxDistance == b.maxDistance && a.coneInside == b.coneInside &&
         a.coneOutside == b.coneOutside && a.coneOutsideVolume == b.coneOutsideVolume &&
         sameVector(a.coneOrientation, b.coneOrientation);
}

// ---- Buffer ------------------------------------------------------------------

AlBuffer::AlBuffer(AlDevice* owner, const sd8BufferDesc& description, std::shared_ptr<AlData> shared)
    : device(owner), desc(description), data(std::move(shared)) {
  primaryFormat = sd8DefaultPrimaryFormat();
}

AlBuffer::~AlBuffer() {
  device->forget(this);
  // A playing buffer's sources fade out on their own; else they go now.
  if (sourceCount && !(playing() && device->fadeOut(this, false))) {
    alSourceStopv(sourceCount, sources);
    for (int32_t i = 0; i < sourceCount; i++) {
      alSource3i(sources[i], AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
      alSourcei(sources[i], AL_BUFFER, 0);
    }
    alDeleteSources(sourceCount, sources);
  }
  if (reverb != SD8_REVERB_NONE) device->dropReverb(reverb);
}

void AlBuffer::Release() {
  auto& list = device->buffers;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (device->primary == this) device->primary = nullptr;
  delete this;
}

sd8Result AlBuffer::GetDesc(sd8BufferDesc* out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = desc;
  return SD8_OK;
}

bool AlBuffer::playing() const {
  if (!sourceCount) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(sources[0], AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

uint32_t AlBuffer::sourceCursor() const {
  ALint at = 0;
  alGetSourcei(sources[0], AL_SAMPLE_OFFSET, &at);
  return uint32_t(std::max(at, 0)) * desc.format.blockAlign;
}

void AlBuffer::setSourceCursor(uint32_t byte) {
  for (int32_t i = 0; i < sourceCount; i++)
    alSourcei(sources[i], AL_SAMPLE_OFFSET, ALint(byte / desc.format.blockAlign));
}

void AlBuffer::setupSources() {
  const ALuint slot = device->reverbSlot(reverb);
  for (int32_t i = 0; i < sourceCount; i++) {
    alSourcei(sources[i], AL_BUFFER, ALint(data->names[i]));
    alSourcei(sources[i], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    if (!has3D() && device->directChannels) alSourcei(sources[i], AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    if (device->resampler >= 0) alSourcei(sources[i], AL_SOURCE_RESAMPLER_SOFT, device->resampler);
    if (slot != AL_EFFECTSLOT_NULL)
      alSource3i(sources[i], AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
  }
  applySource();
}

// OpenAL refuses new storage for a buffer a source holds: every source that
// shares it lets go, the bytes go up, they take it again. A buffer that was
// playing (a streaming buffer refilled behind its play cursor) plays on from
// the frame it had reached, its sides together.
bool AlBuffer::upload() {
  if (!data->dirty) return true;
  device->endFades(data.get());
  struct Holder {
    AlBuffer* buffer;
    bool playing;
    uint32_t at;
  };
  std::vector<Holder> sharing;
  for (AlBuffer* b : device->buffers)
    if (b->data == data) {
      Holder h{b, b->playing(), 0};
      if (h.playing) h.at = b->sourceCursor();
      sharing.push_back(h);
    }
  for (const Holder& h : sharing) {
    alSourceStopv(h.buffer->sourceCount, h.buffer->sources);
    for (int32_t i = 0; i < h.buffer->sourceCount; i++) alSourcei(h.buffer->sources[i], AL_BUFFER, 0);
  }
  clearErrors();
  const sd8WaveFormat& f = data->format;
  const ALsizei rate = ALsizei(f.samplesPerSec);
  uint64_t inAl = 0;
  if (data->count == 1) {
    alBufferData(data->names[0], alFormatOf(f.channels, f.bitsPerSample), data->bytes.data(),
                 ALsizei(data->bytes.size()), rate);
    inAl = data->bytes.size();
  } else {
    for (Side side : {kLeft, kRight}) {
      const std::vector<uint8_t> bytes = sideOf(data->bytes, f, side);
      alBufferData(data->names[side], alFormatOf(2, f.bitsPerSample), bytes.data(), ALsizei(bytes.size()), rate);
      inAl += bytes.size();
    }
  }
  bool ok = alGetError() == AL_NO_ERROR;
  g_alBytes += inAl - data->inAl;
  data->inAl = inAl;
  for (const Holder& h : sharing) {
    for (int32_t i = 0; i < h.buffer->sourceCount; i++)
      alSourcei(h.buffer->sources[i], AL_BUFFER, ALint(data->names[i]));
    if (!h.playing) continue;
    h.buffer->setSourceCursor(h.at);
    alSourcePlayv(h.buffer->sourceCount, h.buffer->sources);
  }
  data->dirty = !ok;
  return ok;
}

sd8Result AlBuffer::Write(uint32_t offset, const void* bytes, uint32_t count) {
  if (primary()) return SD8_ERR_INVALIDCALL;
  if (!bytes || offset >= desc.bytes) return SD8_ERR_INVALIDPARAM;
  sd8RingCopy(data->bytes.data(), desc.bytes, offset, bytes, count);
  data->dirty = true;
  upload();
  return SD8_OK;
}

sd8Result AlBuffer::Play(uint32_t flags) {
  if (primary()) return (flags & SD8_PLAY_LOOPING) ? SD8_OK : SD8_ERR_INVALIDPARAM;
  device->tick();
  looping = (flags & SD8_PLAY_LOOPING) != 0;
  for (int32_t i = 0; i < sourceCount; i++) alSourcei(sources[i], AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  if (playing()) return SD8_OK;
  upload();
  clearErrors();
  setSourceCursor(cursor);
  // Mid-sound the first mix is silent and the level comes up over the next:
  // the sound's own start is at its first byte, not at the cursor.
  device->forget(this);
  if (cursor > 0 && device->ramps()) {
    rising = true;
    riseStart = device->now();
    riseDue = device->dueFromNow();
    device->risingBuffers.push_back(this);
  }
  applyGain();  // also the level of a rise that a natural end cut short
  alSourcePlayv(sourceCount, sources);
  cursor = 0;  // a play that runs to its end leaves the cursor at the start
  return alGetError() == AL_NO_ERROR ? SD8_OK : SD8_ERR_GENERIC;
}

sd8Result AlBuffer::Stop() {
  if (primary()) return SD8_OK;
  device->tick();
  device->forget(this);
  if (playing()) {
    cursor = sourceCursor();
    if (!device->fadeOut(this, true)) alSourceStopv(sourceCount, sources);
  } else {
    alSourceStopv(sourceCount, sources);
  }
  looping = false;
  for (int32_t i = 0; i < sourceCount; i++) alSourcei(sources[i], AL_LOOPING, AL_FALSE);
  return SD8_OK;
}

sd8Result AlBuffer::SetCurrentPosition(uint32_t byte) {
  if (primary()) return SD8_ERR_INVALIDCALL;
  if (byte >= desc.bytes) return SD8_ERR_INVALIDPARAM;
  byte -= byte % desc.format.blockAlign;
  if (!playing()) {
    cursor = byte;
  } else if (sourceCount == 1) {
    setSourceCursor(byte);
  } else {
    // The sides jump together: a mix between two offsets would part them.
    alSourceStopv(sourceCount, sources);
    setSourceCursor(byte);
    alSourcePlayv(sourceCount, sources);
  }
  return SD8_OK;
}

sd8Result AlBuffer::GetCurrentPosition(uint32_t* byte) {
  if (!byte) return SD8_ERR_INVALIDPARAM;
  *byte = cursor;
  if (!primary() && playing()) *byte = sourceCursor();
  return SD8_OK;
}

sd8Result AlBuffer::GetStatus(uint32_t* status) {
  if (!status) return SD8_ERR_INVALIDPARAM;
  if (primary()) {
    *status = SD8_STATUS_PLAYING | SD8_STATUS_LOOPING;
    return SD8_OK;
  }
  device->tick();
  bool on = playing();
  *status = (on ? SD8_STATUS_PLAYING : 0u) | (on && looping ? SD8_STATUS_LOOPING : 0u);
  return SD8_OK;
}

sd8Result AlBuffer::SetVolume(int32_t value) {
  if (!(desc.flags & SD8_BUF_CTRLVOLUME)) return SD8_ERR_INVALIDCALL;
  if (value < SD8_VOLUME_MIN || value > SD8_VOLUME_MAX) return SD8_ERR_INVALIDPARAM;
  if (primary()) {
    device->masterVolume = value;
    alListenerf(AL_GAIN, sd8GainOf(value));
    return SD8_OK;
  }
  volume = value;
  applyGain();
  return SD8_OK;
}

sd8Result AlBuffer::GetVolume(int32_t* value) {
  if (!value) return SD8_ERR_INVALIDPARAM;
  *value = primary() ? device->masterVolume : volume;
  return SD8_OK;
}

sd8Result AlBuffer::SetPan(int32_t value) {
  if (!(desc.flags & SD8_BUF_CTRLPAN) || primary()) return SD8_ERR_INVALIDCALL;
  if (value < SD8_PAN_LEFT || value > SD8_PAN_RIGHT) return SD8_ERR_INVALIDPARAM;
  pan = value;
  applyGain();
  return SD8_OK;
}

sd8Result AlBuffer::SetFormat(const sd8WaveFormat& format) {
  if (!primary()) return SD8_ERR_INVALIDCALL;
  if (!sd8ValidPcm(format)) return SD8_ERR_INVALIDPARAM;
  // The mix keeps the rate the device opened with; sounds keep their pitch.
  primaryFormat = format;
  return SD8_OK;
}

sd8Result AlBuffer::GetFormat(sd8WaveFormat* format) {
  if (!format) return SD8_ERR_INVALIDPARAM;
  *format = primary() ? primaryFormat : desc.format;
  return SD8_OK;
}

sd8Result AlBuffer::SetReverb(int32_t preset) {
  if (!(desc.flags & SD8_BUF_CTRLFX) || primary() || playing()) return SD8_ERR_INVALIDCALL;
  if (preset != SD8_REVERB_NONE && (preset < 0 || preset >= SD8_REVERB_PRESETS)) return SD8_ERR_INVALIDPARAM;
  if (preset == reverb) return SD8_OK;
  ALuint slot = AL_EFFECTSLOT_NULL;
  if (preset != SD8_REVERB_NONE && !device->takeReverb(preset, &slot)) return SD8_ERR_UNSUPPORTED;
  for (int32_t i = 0; i < sourceCount; i++)
    alSource3i(sources[i], AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
  if (reverb != SD8_REVERB_NONE) device->dropReverb(reverb);
  reverb = preset;
  return SD8_OK;
}

template <typename F>
sd8Result AlBuffer::set3D(int32_t apply, F&& change) {
  if (!has3D()) return SD8_ERR_INVALIDCALL;
  if (apply != SD8_IMMEDIATE && apply != SD8_DEFERRED) return SD8_ERR_INVALIDPARAM;
  change(pending);
  if (apply == SD8_IMMEDIATE) {
    change(applied);
    applySource();
  }
  return SD8_OK;
}

sd8Result AlBuffer::SetMode(int32_t mode, int32_t apply) {
  if (mode < SD8_3D_NORMAL || mode > SD8_3D_DISABLE) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.mode = mode; });
}

sd8Result AlBuffer::SetPosition(float x, float y, float z, int32_t apply) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.position = {x, y, z}; });
}

sd8Result AlBuffer::SetVelocity(float x, float y, float z, int32_t apply) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.velocity = {x, y, z}; });
}

sd8Result AlBuffer::SetMinDistance(float distance, int32_t apply) {
  if (!(distance > 0.0f) || !std::isfinite(distance)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.minDistance = distance; });
}

sd8Result AlBuffer::SetMaxDistance(float distance, int32_t apply) {
  if (!(distance > 0.0f) || !std::isfinite(distance)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.maxDistance = distance; });
}

sd8Result AlBuffer::SetConeAngles(uint32_t inside, uint32_t outside, int32_t apply) {
  if (inside > 360 || outside > 360) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) {
    s.coneInside = inside;
    s.coneOutside = outside;
  });
}

sd8Result AlBuffer::SetConeOutsideVolume(int32_t value, int32_t apply) {
  if (value < SD8_VOLUME_MIN || value > SD8_VOLUME_MAX) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.coneOutsideVolume = value; });
}

sd8Result AlBuffer::SetConeOrientation(float x, float y, float z, int32_t apply) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return SD8_ERR_INVALIDPARAM;
  return set3D(apply, [&](Shadow3D& s) { s.coneOrientation = {x, y, z}; });
}

// The near side at the buffer's volume, the far one pan/100 dB below it.
void AlBuffer::applyGain() {
  float gain = sd8GainOf(volume);
  // Silence beyond the maximum distance, as a buffer muted there.
  if (has3D() && (desc.flags & SD8_BUF_MUTE3DATMAX) && applied.mode != SD8_3D_DISABLE) {
    sd8Vector p = applied.position;
    if (applied.mode == SD8_3D_NORMAL) {
      const sd8Vector& l = device->listener.applied.position;
      p = {p.x - l.x, p.y - l.y, p.z - l.z};
    }
    float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (d > applied.maxDistance) gain = 0.0f;
  }
  if (rising) gain = 0.0f;
  if (sourceCount == 1) {
    alSourcef(sources[0], AL_GAIN, gain);
    return;
  }
  alSourcef(sources[kLeft], AL_GAIN, pan > 0 ? gain * sd8GainOf(-pan) : gain);
  alSourcef(sources[kRight], AL_GAIN, pan < 0 ? gain * sd8GainOf(pan) : gain);
}

void AlBuffer::applySource() {
  if (primary()) return;
  if (!has3D()) {
    // Played straight to the outputs: no place, no distance, no Doppler.
    for (int32_t i = 0; i < sourceCount; i++) {
      alSourcei(sources[i], AL_SOURCE_RELATIVE, AL_TRUE);
      alSourcef(sources[i], AL_ROLLOFF_FACTOR, 0.0f);
      alVector(sources[i], AL_POSITION, {0, 0, 0});
      alVector(sources[i], AL_VELOCITY, {0, 0, 0});
    }
    applyGain();
    return;
  }
  const ALuint source = sources[0];
  const Shadow3D& s = applied;
  if (s.mode == SD8_3D_DISABLE) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alVector(source, AL_POSITION, {0, 0, 0});
    alVector(source, AL_VELOCITY, {0, 0, 0});
  } else {
    alSourcei(source, AL_SOURCE_RELATIVE, s.mode == SD8_3D_HEADRELATIVE ? AL_TRUE : AL_FALSE);
    alVector(source, AL_POSITION, s.position);
    alVector(source, AL_VELOCITY, s.velocity);
  }
  alSourcef(source, AL_REFERENCE_DISTANCE, s.minDistance);
  alSourcef(source, AL_MAX_DISTANCE, std::max(s.maxDistance, s.minDistance));
  // The device's rolloff is the listener's; OpenAL's is each source's.
  alSourcef(source, AL_ROLLOFF_FACTOR, device->listener.applied.rolloffFactor);
  alSourcef(source, AL_CONE_INNER_ANGLE, float(s.coneInside));
  alSourcef(source, AL_CONE_OUTER_ANGLE, float(s.coneOutside));
  alSourcef(source, AL_CONE_OUTER_GAIN, sd8GainOf(s.coneOutsideVolume));
  alVector(source, AL_DIRECTION, s.coneOrientation);
  applyGain();
}

// ---- Listener ----------------------------------------------------------------

sd8Result AlListener::GetAllParameters(sd8ListenerParams* params) {
  if (!params) return SD8_ERR_INVALIDPARAM;
  *params = pending;
  return SD8_OK;
}

void AlListener::applyListener() {
  const sd8ListenerParams& p = applied;
  alListener3f(AL_POSITION, p.position.x, p.position.y, -p.position.z);
  alListener3f(AL_VELOCITY, p.velocity.x, p.velocity.y, -p.velocity.z);
  const ALfloat orientation[6] = {p.front.x, p.front.y, -p.front.z, p.top.x, p.top.y, -p.top.z};
  alListenerfv(AL_ORIENTATION, orientation);
  alSpeedOfSound(kSpeedOfSound / p.distanceFactor);
  alDopplerFactor(p.dopplerFactor);
}

void AlListener::applyAll(float oldRolloff) {
  applyListener();
  // The 3D sources carry the rolloff and, for the mute beyond their maximum
  // distance, a gain that depends on where the listener is.
  bool rolloff = oldRolloff != applied.rolloffFactor;
  for (AlBuffer* b : device->buffers)
    if (b->has3D()) {
      if (rolloff) alSourcef(b->sources[0], AL_ROLLOFF_FACTOR, applied.rolloffFactor);
      b->applyGain();
    }
}

sd8Result AlListener::SetAllParameters(const sd8ListenerParams& params, int32_t apply) {
  if (!sd8ValidListener(params)) return SD8_ERR_INVALIDPARAM;
  pending = params;
  if (apply == SD8_IMMEDIATE) {
    float oldRolloff = applied.rolloffFactor;
    applied = params;
    applyAll(oldRolloff);
  }
  return SD8_OK;
}

sd8Result AlListener::SetDistanceFactor(float factor, int32_t apply) {
  if (!(factor > 0.0f) || !std::isfinite(factor)) return SD8_ERR_INVALIDPARAM;
  pending.distanceFactor = factor;
  if (apply == SD8_IMMEDIATE) {
    applied.distanceFactor = factor;
    alSpeedOfSound(kSpeedOfSound / factor);
  }
  return SD8_OK;
}

sd8Result AlListener::SetRolloffFactor(float factor, int32_t apply) {
  if (!(factor >= 0.0f && factor <= 10.0f)) return SD8_ERR_INVALIDPARAM;
  pending.rolloffFactor = factor;
  if (apply == SD8_IMMEDIATE) {
    applied.rolloffFactor = factor;
    for (AlBuffer* b : device->buffers)
      if (b->has3D()) alSourcef(b->sources[0], AL_ROLLOFF_FACTOR, factor);
  }
  return SD8_OK;
}

sd8Result AlListener::CommitDeferredSettings() {
  device->tick();
  bool moved = memcmp(&applied, &pending, sizeof applied) != 0;
  float oldRolloff = applied.rolloffFactor;
  applied = pending;
  std::vector<AlBuffer*> changed;
  for (AlBuffer* b : device->buffers)
    if (b->has3D() && !sameShadow(b->applied, b->pending)) {
      b->applied = b->pending;
      changed.push_back(b);
    }
  // Nothing to apply: the mixer is not held for a frame that changed nothing.
  if (!moved && changed.empty()) return SD8_OK;
  // One mixer update for everything that changes.
  alDeferUpdatesSOFT();
  if (moved) applyAll(oldRolloff);
  for (AlBuffer* b : changed) b->applySource();
  alProcessUpdatesSOFT();
  return SD8_OK;
}

// ---- Device ------------------------------------------------------------------

AlDevice::AlDevice(AlSystem* owner, ALCdevice* alcDevice, ALCcontext* alcContext)
    : system(owner), alc(alcDevice), context(alcContext), listener(this) {
  listener.applied = listener.pending = sd8DefaultListener();
  efx = alcIsExtensionPresent(alc, "ALC_EXT_EFX") == ALC_TRUE;
  directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
  // Linear interpolation leaves an image of a 22050 Hz sound's tone f at
  // 22050 - f in a 44100 Hz mix (a motor's 1200 Hz made a line at 20850 Hz,
  // 43 dB down); the 24-point sinc keeps images below -50 dB up to 10 kHz.
  if (alIsExtensionPresent("AL_SOFT_source_resampler") == AL_TRUE)
    for (ALint i = 0, n = alGetInteger(AL_NUM_RESAMPLERS_SOFT); i < n; i++) {
      const ALchar* name = alGetStringiSOFT(AL_RESAMPLER_NAME_SOFT, i);
      if (name && strcmp(name, "23rd order Sinc") == 0) resampler = i;
    }
  if (alcIsExtensionPresent(alc, "ALC_SOFT_device_clock") == ALC_TRUE) {
    ALCint rate = 0, refresh = 0;
    alcGetIntegerv(alc, ALC_FREQUENCY, 1, &rate);
    alcGetIntegerv(alc, ALC_REFRESH, 1, &refresh);
    // The loopback device mixes only while it renders: no update is ever
    // under way when a change is made.
    if (system->rate) clockNs = 0;
    else if (rate > 0 && refresh > 0) clockNs = ALCint64SOFT(1000000000) / refresh;
  }
  alcGetIntegerv(alc, ALC_MONO_SOURCES, 1, &monoSources);
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  listener.applyListener();
}

void AlDevice::Release() {
  // Buffers the caller did not release go with the device, fades at once.
  for (AlBuffer* b : std::vector<AlBuffer*>(buffers)) delete b;
  buffers.clear();
  tick(true);
  for (auto& r : reverbs) {
    alDeleteAuxiliaryEffectSlots(1, &r.second.slot);
    alDeleteEffects(1, &r.second.effect);
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(alc);
  if (gCurrent == this) gCurrent = nullptr;
  system->device = nullptr;
  delete this;
}

sd8Result AlDevice::GetCaps(sd8Caps* caps) {
  if (!caps) return SD8_ERR_INVALIDPARAM;
  uint32_t used = uint32_t(buffers.size() - (primary ? 1 : 0));
  caps->maxHwMixingAllBuffers = uint32_t(std::max(monoSources, 0));
  caps->freeHwMixingAllBuffers = caps->maxHwMixingAllBuffers > used ? caps->maxHwMixingAllBuffers - used : 0;
  caps->minSampleRate = 1000;
  caps->maxSampleRate = 192000;
  return SD8_OK;
}

// A new buffer record on data: its sources made and set up; null (and
// nothing left behind) when OpenAL has no source to spare.
AlBuffer* newBuffer(AlDevice* device, const sd8BufferDesc& desc, std::shared_ptr<AlData> data) {
  auto* b = new AlBuffer(device, desc, std::move(data));
  const int32_t count = b->has3D() ? 1 : 2;
  clearErrors();
  alGenSources(count, b->sources);
  if (alGetError() != AL_NO_ERROR) {
    delete b;
    return nullptr;
  }
  b->sourceCount = count;
  device->buffers.push_back(b);
  return b;
}

sd8Result AlDevice::CreateBuffer(const sd8BufferDesc& desc, sd8Buffer** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = nullptr;
  if (desc.flags & SD8_BUF_PRIMARY) {
    if (primary) return SD8_ERR_INVALIDCALL;
    primary = new AlBuffer(this, desc, nullptr);
    buffers.push_back(primary);
    *out = primary;
    return SD8_OK;
  }
  sd8Result check = sd8CheckBufferDesc(desc);
  if (check != SD8_OK) return check;
  auto data = std::make_shared<AlData>();
  data->bytes.assign(desc.bytes, desc.format.bitsPerSample == 8 ? 0x80 : 0);
  g_heldBytes += data->bytes.size();
  data->format = desc.format;
  const int32_t names = (desc.flags & SD8_BUF_CTRL3D) ? 1 : 2;
  clearErrors();
  alGenBuffers(names, data->names);
  if (alGetError() != AL_NO_ERROR) return SD8_ERR_OUTOFMEMORY;
  data->count = names;
  AlBuffer* b = newBuffer(this, desc, std::move(data));
  if (!b) return SD8_ERR_OUTOFMEMORY;
  b->upload();
  b->setupSources();
  *out = b;
  return SD8_OK;
}

sd8Result AlDevice::DuplicateBuffer(sd8Buffer* source, sd8Buffer** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = nullptr;
  auto found = std::find(buffers.begin(), buffers.end(), source);
  if (!source || found == buffers.end()) return SD8_ERR_INVALIDPARAM;
  auto* from = *found;
  if (from->primary()) return SD8_ERR_INVALIDCALL;
  AlBuffer* b = newBuffer(this, from->desc, from->data);
  if (!b) return SD8_ERR_OUTOFMEMORY;
  b->volume = from->volume;
  b->pan = from->pan;
  b->applied = b->pending = from->applied;
  from->upload();
  b->setupSources();
  *out = b;
  return SD8_OK;
}

ALCint64SOFT AlDevice::now() const {
  ALCint64SOFT ns = 0;
  alcGetInteger64vSOFT(alc, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
  return ns;
}

bool AlDevice::fadeOut(AlBuffer* buffer, bool replace) {
  if (!ramps()) return false;
  AlFading f;
  f.count = buffer->sourceCount;
  ALuint fresh[2] = {};
  if (replace) {
    clearErrors();
    alGenSources(f.count, fresh);
    if (alGetError() != AL_NO_ERROR) return false;
  }
  for (int32_t i = 0; i < f.count; i++) {
    f.sources[i] = buffer->sources[i];
    alSourcef(f.sources[i], AL_GAIN, 0.0f);
    buffer->sources[i] = fresh[i];
  }
  f.data = buffer->data;
  f.reverb = buffer->reverb;
  if (f.reverb != SD8_REVERB_NONE) reverbs[f.reverb].users++;
  f.start = now();
  f.due = dueFromNow();
  fading.push_back(std::move(f));
  if (replace) buffer->setupSources();
  else buffer->sourceCount = 0;
  return true;
}

void endFade(AlDevice* device, AlFading& f) {
  alSourceStopv(f.count, f.sources);
  for (int32_t i = 0; i < f.count; i++) {
    alSource3i(f.sources[i], AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    alSourcei(f.sources[i], AL_BUFFER, 0);
  }
  alDeleteSources(f.count, f.sources);
  if (f.reverb != SD8_REVERB_NONE) device->dropReverb(f.reverb);
  f.data.reset();
}

void AlDevice::tick(bool all) {
  if (fading.empty() && risingBuffers.empty()) return;
  const ALCint64SOFT t = now();
  auto due = [&](ALCint64SOFT start, ALCint64SOFT at) { return all || (t > start && t >= at); };
  for (auto it = risingBuffers.begin(); it != risingBuffers.end();) {
    AlBuffer* b = *it;
    if (!due(b->riseStart, b->riseDue)) {
      ++it;
      continue;
    }
    it = risingBuffers.erase(it);
    b->rising = false;
    b->applyGain();
  }
  for (auto it = fading.begin(); it != fading.end();) {
    if (!due(it->start, it->due)) {
      ++it;
      continue;
    }
    endFade(this, *it);
    it = fading.erase(it);
  }
}

void AlDevice::endFades(const AlData* data) {
  for (auto it = fading.begin(); it != fading.end();) {
    if (it->data.get() != data) {
      ++it;
      continue;
    }
    endFade(this, *it);
    it = fading.erase(it);
  }
}

void AlDevice::forget(AlBuffer* buffer) {
  risingBuffers.erase(std::remove(risingBuffers.begin(), risingBuffers.end(), buffer), risingBuffers.end());
  buffer->rising = false;
}

ALuint AlDevice::reverbSlot(int32_t preset) const {
  auto found = reverbs.find(preset);
  return found == reverbs.end() ? ALuint(AL_EFFECTSLOT_NULL) : found->second.slot;
}

sd8Result AlDevice::GetListener(sd8Listener** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  bool ready = primary && (primary->desc.flags & SD8_BUF_CTRL3D);
  *out = ready ? &listener : nullptr;
  return ready ? SD8_OK : SD8_ERR_INVALIDCALL;
}

bool AlDevice::takeReverb(int32_t preset, ALuint* slot) {
  if (!efx) return false;
  auto found = reverbs.find(preset);
  if (found != reverbs.end()) {
    found->second.users++;
    *slot = found->second.slot;
    return true;
  }
  EFXEAXREVERBPROPERTIES r = kReverbPresets[preset];
  if (preset == kStoneCorridor) r.flGain = 1.0f;
  AlReverbSlot s;
  clearErrors();
  alGenEffects(1, &s.effect);
  alGenAuxiliaryEffectSlots(1, &s.slot);
  if (alGetError() != AL_NO_ERROR) return false;
  alEffecti(s.effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
  if (alGetError() == AL_NO_ERROR) {
    alEffectf(s.effect, AL_EAXREVERB_DENSITY, r.flDensity);
    alEffectf(s.effect, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
    alEffectf(s.effect, AL_EAXREVERB_GAIN, r.flGain);
    alEffectf(s.effect, AL_EAXREVERB_GAINHF, r.flGainHF);
    alEffectf(s.effect, AL_EAXREVERB_GAINLF, r.flGainLF);
    alEffectf(s.effect, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
    alEffectf(s.effect, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    alEffectf(s.effect, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
    alEffectf(s.effect, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    alEffectf(s.effect, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    alEffectfv(s.effect, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
    alEffectf(s.effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    alEffectf(s.effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    alEffectfv(s.effect, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
    alEffectf(s.effect, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
    alEffectf(s.effect, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
    alEffectf(s.effect, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
    alEffectf(s.effect, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
    alEffectf(s.effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    alEffectf(s.effect, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
    alEffectf(s.effect, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
    alEffectf(s.effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    alEffecti(s.effect, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
  } else {
    // Without EAX reverb, the standard one with the same values.
    clearErrors();
    alEffecti(s.effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    alEffectf(s.effect, AL_REVERB_DENSITY, r.flDensity);
    alEffectf(s.effect, AL_REVERB_DIFFUSION, r.flDiffusion);
    alEffectf(s.effect, AL_REVERB_GAIN, r.flGain);
    alEffectf(s.effect, AL_REVERB_GAINHF, r.flGainHF);
    alEffectf(s.effect, AL_REVERB_DECAY_TIME, r.flDecayTime);
    alEffectf(s.effect, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    alEffectf(s.effect, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    alEffectf(s.effect, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    alEffectf(s.effect, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    alEffectf(s.effect, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    alEffectf(s.effect, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    alEffectf(s.effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    alEffecti(s.effect, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
  }
  alAuxiliaryEffectSloti(s.slot, AL_EFFECTSLOT_EFFECT, ALint(s.effect));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteAuxiliaryEffectSlots(1, &s.slot);
    alDeleteEffects(1, &s.effect);
    return false;
  }
  s.users = 1;
  reverbs[preset] = s;
  *slot = s.slot;
  return true;
}

void AlDevice::dropReverb(int32_t preset) {
  auto found = reverbs.find(preset);
  if (found == reverbs.end() || --found->second.users > 0) return;
  alDeleteAuxiliaryEffectSlots(1, &found->second.slot);
  alDeleteEffects(1, &found->second.effect);
  reverbs.erase(found);
}

// ---- System ------------------------------------------------------------------

void AlSystem::Release() {
  if (device) device->Release();
  delete this;
}

sd8Result AlSystem::EnumDevices(std::vector<sd8DeviceInfo>* out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  out->clear();
  sd8DeviceInfo first;
  first.primary = true;
  first.module = "OpenAL Soft";
  if (rate) {
    first.name = "Loopback";
    out->push_back(first);
    return SD8_OK;
  }
  bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
  const ALCchar* def =
      alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER : ALC_DEFAULT_DEVICE_SPECIFIER);
  first.name = def && *def ? def : "Default sound device";
  out->push_back(first);
  for (const std::string& name :
       namesOf(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER))) {
    sd8DeviceInfo d;
    d.name = name;
    d.module = "OpenAL Soft";
    guidOf(name, d.guid);
    out->push_back(d);
  }
  return SD8_OK;
}

sd8Result AlSystem::CreateDevice(const uint8_t* guid, sd8Device** out) {
  if (!out) return SD8_ERR_INVALIDPARAM;
  *out = nullptr;
  // One OpenAL context is current in a process: one device at a time. Not
  // "allocated": that answer would have the game ask the player to retry.
  if (device || gCurrent) return SD8_ERR_INVALIDCALL;
  ALCdevice* alc = nullptr;
  std::vector<ALCint> attrs = {ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES, kStereoSources};
  if (rate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return SD8_ERR_UNSUPPORTED;
    alc = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!alc) return SD8_ERR_NODRIVER;
    // Plain float stereo: no head-related filters, no dither and no limiter,
    // so that what is rendered is the mix itself (silence is exactly 0).
    attrs.insert(attrs.end(),
                 {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY,
                  ALCint(rate), ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  } else {
    std::string name;
    if (guid) {
      std::vector<sd8DeviceInfo> list;
      EnumDevices(&list);
      auto found = std::find_if(list.begin(), list.end(),
                                [&](const sd8DeviceInfo& d) { return !d.primary && !memcmp(d.guid, guid, 16); });
      if (found == list.end()) return SD8_ERR_NODRIVER;
      name = found->name;
    }
    alc = alcOpenDevice(guid ? name.c_str() : nullptr);
    if (!alc) return SD8_ERR_NODRIVER;
    attrs.insert(attrs.end(), {ALC_FREQUENCY, kOutputRate});
  }
  attrs.push_back(0);
  ALCcontext* context = alcCreateContext(alc, attrs.data());
  if (!context || !alcMakeContextCurrent(context)) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(alc);
    return SD8_ERR_GENERIC;
  }
  device = new AlDevice(this, alc, context);
  gCurrent = device;
  *out = device;
  return SD8_OK;
}

}  // namespace

// ---- Public functions --------------------------------------------------------

sd8System* sd8CreateSystem() {
  // Headless runs reach no sound card: OpenAL Soft's null output, unless
  // ALSOFT_DRIVERS names another (read once, at OpenAL's first call).
  const char* headless = std::getenv("DROVAK_HEADLESS");
  if (headless && *headless && strcmp(headless, "0") != 0) setenv("ALSOFT_DRIVERS", "null", 0);
  return new AlSystem(0);
}

sd8System* sd8CreateLoopbackSystem(uint32_t rate) {
  return rate >= 8000 && rate <= 192000 ? new AlSystem(rate) : nullptr;
}

sd8Result sd8LoopbackRender(sd8System* system, float* frames, uint32_t count) {
  auto* s = dynamic_cast<AlSystem*>(system);
  if (!s || !s->rate || !s->device || (!frames && count)) return SD8_ERR_INVALIDCALL;
  if (count > uint32_t(INT32_MAX) / 2) return SD8_ERR_INVALIDPARAM;
  // Rises and fades move on with the rendered time, as with a mixer's.
  s->device->tick();
  alcRenderSamplesSOFT(s->device->alc, frames, ALCsizei(count));
  s->device->tick();
  return SD8_OK;
}

bool sd8SharedContextCurrent() { return gCurrent != nullptr; }

// ---- Test face (sound8_testface.h; product code never calls it) ----------------

void _sd8BufferBytes(uint64_t* held, uint64_t* inAl) {
  *held = g_heldBytes;
  *inAl = g_alBytes;
}
