// sound8: the sound device beneath the game's sound layer. A system lists the
// output devices (entry 0 the default) and opens one; a device has a primary
// buffer (output format and master volume), a 3D listener and sound buffers:
// static PCM buffers that are written, played once or looping, turned in
// volume and pan, placed in 3D and given a reverb. Duplicates share their
// data. Three systems answer the same interface: OpenAL Soft on the machine's
// output, OpenAL Soft's loopback device rendering into memory (tests hear
// what a player would), and a recording fake (sound8_fake.h).
// Depends on the standard library only; OpenAL Soft 1.19 with EFX inside the
// module, nothing of the project.
// Errors: calls answer an sd8Result (SD8_OK or a code, never an exception).
// Ownership: Release frees a system, device or buffer; a buffer must go before
// its device, a device before its system; the listener belongs to its device.
// Threads: main thread only, no locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Results ---------------------------------------------------------------

enum sd8Result : int32_t {
  SD8_OK = 0,
  SD8_ERR_INVALIDPARAM = 1,
  SD8_ERR_INVALIDCALL = 2,  // not for this buffer or device, or not now
  SD8_ERR_NODRIVER = 3,     // no such device, or it cannot be opened
  SD8_ERR_ALLOCATED = 4,    // another program holds the device
  SD8_ERR_OUTOFMEMORY = 5,
  SD8_ERR_BUFFERLOST = 6,
  SD8_ERR_UNSUPPORTED = 7,  // a format or control the device does not offer
  SD8_ERR_GENERIC = 8,
};
const char* sd8ResultText(int32_t result);  // never null

// ---- Records ---------------------------------------------------------------

// PCM wave format, the 18 bytes of a WAV file's "fmt " chunk.
constexpr uint16_t SD8_FORMAT_PCM = 1;
struct sd8WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;  // bytes of one frame: channels x bits / 8
  uint16_t bitsPerSample;
  uint16_t extraSize;
};

struct sd8DeviceInfo {
  bool primary = false;   // entry 0: the default device, without a guid
  uint8_t guid[16] = {};  // hashed from the name, stable across runs
  std::string name;       // the device's description
  std::string module;     // the back end that drives it
};

struct sd8Vector {
  float x, y, z;
};

// Buffer description flags.
constexpr uint32_t SD8_BUF_PRIMARY = 0x0001;
constexpr uint32_t SD8_BUF_CTRL3D = 0x0010;
constexpr uint32_t SD8_BUF_CTRLPAN = 0x0040;
constexpr uint32_t SD8_BUF_CTRLVOLUME = 0x0080;
constexpr uint32_t SD8_BUF_CTRLFX = 0x0200;
constexpr uint32_t SD8_BUF_MUTE3DATMAX = 0x20000;
constexpr uint32_t SD8_BUF_LOCHARDWARE = 0x40000;
constexpr uint32_t SD8_BUF_LOCSOFTWARE = 0x80000;

// A buffer's description; the format is held, not pointed to, so that a
// record holding a description can be copied whole.
struct sd8BufferDesc {
  uint32_t flags;
  uint32_t bytes;        // 0 for the primary buffer
  sd8WaveFormat format;  // unused for the primary buffer
};

struct sd8Caps {
  uint32_t maxHwMixingAllBuffers;
  uint32_t freeHwMixingAllBuffers;  // sources left for new buffers
  uint32_t minSampleRate, maxSampleRate;
};

// Volumes in hundredths of a decibel. Pan too: p > 0 takes the left side
// p / 100 dB down, p < 0 the right one, the other side keeping the volume;
// +-10000 silences the far side.
constexpr int32_t SD8_VOLUME_MIN = -10000;  // silent
constexpr int32_t SD8_VOLUME_MAX = 0;
constexpr int32_t SD8_PAN_LEFT = -10000;
constexpr int32_t SD8_PAN_RIGHT = 10000;

// Play flags and status bits.
constexpr uint32_t SD8_PLAY_LOOPING = 0x1;
constexpr uint32_t SD8_STATUS_PLAYING = 0x1;
constexpr uint32_t SD8_STATUS_BUFFERLOST = 0x2;
constexpr uint32_t SD8_STATUS_LOOPING = 0x4;

// 3D: how a change applies, and the modes of a buffer.
enum sd8Apply : int32_t { SD8_IMMEDIATE = 0, SD8_DEFERRED = 1 };
enum sd8Mode3D : int32_t { SD8_3D_NORMAL = 0, SD8_3D_HEADRELATIVE = 1, SD8_3D_DISABLE = 2 };

// Reverb presets, the I3DL2 environments in their published order.
constexpr int32_t SD8_REVERB_PRESETS = 24;
constexpr int32_t SD8_REVERB_NONE = -1;

struct sd8ListenerParams {
  sd8Vector position, velocity;
  float distanceFactor;  // metres a unit
  float rolloffFactor;   // 0..10
  float dopplerFactor;
  sd8Vector front, top;
};

// ---- Interfaces ------------------------------------------------------------

class sd8Buffer3D {
 public:
  virtual sd8Result SetMode(int32_t mode, int32_t apply) = 0;
  virtual sd8Result SetPosition(float x, float y, float z, int32_t apply) = 0;
  virtual sd8Result SetVelocity(float x, float y, float z, int32_t apply) = 0;
  virtual sd8Result SetMinDistance(float distance, int32_t apply) = 0;
  virtual sd8Result SetMaxDistance(float distance, int32_t apply) = 0;
  virtual sd8Result SetConeAngles(uint32_t inside, uint32_t outside, int32_t apply) = 0;  // degrees
  virtual sd8Result SetConeOutsideVolume(int32_t volume, int32_t apply) = 0;
  virtual sd8Result SetConeOrientation(float x, float y, float z, int32_t apply) = 0;

 protected:
  ~sd8Buffer3D() = default;
};

class sd8Buffer {
 public:
  virtual void Release() = 0;
  virtual sd8Result GetDesc(sd8BufferDesc* desc) = 0;
  // Copies bytes into the data from offset on, going on at the start when the
  // end is reached (at most the buffer's size).
  virtual sd8Result Write(uint32_t offset, const void* data, uint32_t bytes) = 0;
  virtual sd8Result Play(uint32_t flags) = 0;
  virtual sd8Result Stop() = 0;
  virtual sd8Result SetCurrentPosition(uint32_t byte) = 0;
  virtual sd8Result GetCurrentPosition(uint32_t* byte) = 0;
  virtual sd8Result GetStatus(uint32_t* status) = 0;
  virtual sd8Result SetVolume(int32_t volume) = 0;
  virtual sd8Result GetVolume(int32_t* volume) = 0;
  virtual sd8Result SetPan(int32_t pan) = 0;
  virtual sd8Result Restore() = 0;
  // Primary buffer only: the output format.
  virtual sd8Result SetFormat(const sd8WaveFormat& format) = 0;
  virtual sd8Result GetFormat(sd8WaveFormat* format) = 0;
  // Buffers with SD8_BUF_CTRLFX, stopped: a reverb preset, or SD8_REVERB_NONE.
  virtual sd8Result SetReverb(int32_t preset) = 0;
  // The 3D face of a buffer with SD8_BUF_CTRL3D (owned by the buffer), else null.
  virtual sd8Buffer3D* Get3D() = 0;

 protected:
  ~sd8Buffer() = default;
};

class sd8Listener {
 public:
  virtual sd8Result GetAllParameters(sd8ListenerParams* params) = 0;
  virtual sd8Result SetAllParameters(const sd8ListenerParams& params, int32_t apply) = 0;
  virtual sd8Result SetDistanceFactor(float factor, int32_t apply) = 0;
  virtual sd8Result SetRolloffFactor(float factor, int32_t apply) = 0;
  // Applies every deferred change of the listener and of all buffers.
  virtual sd8Result CommitDeferredSettings() = 0;

 protected:
  ~sd8Listener() = default;
};

class sd8Device {
 public:
  virtual void Release() = 0;
  virtual sd8Result GetCaps(sd8Caps* caps) = 0;
  // One primary buffer a device (SD8_BUF_PRIMARY, CTRL3D for the listener).
  virtual sd8Result CreateBuffer(const sd8BufferDesc& desc, sd8Buffer** out) = 0;
  // A new buffer on the same data (a write to either changes both).
  virtual sd8Result DuplicateBuffer(sd8Buffer* source, sd8Buffer** out) = 0;
  // The listener of a primary buffer made with CTRL3D (owned by the device).
  virtual sd8Result GetListener(sd8Listener** out) = 0;

 protected:
  ~sd8Device() = default;
};

class sd8System {
 public:
  virtual void Release() = 0;
  virtual sd8Result EnumDevices(std::vector<sd8DeviceInfo>* out) = 0;
  // Opens a device by guid; null opens the default. One device at a time.
  virtual sd8Result CreateDevice(const uint8_t* guid, sd8Device** out) = 0;

 protected:
  ~sd8System() = default;
};

// ---- Systems ---------------------------------------------------------------

// The machine's output through OpenAL Soft. The device it opens is the one
// the media player plays into as well. Headless (DROVAK_HEADLESS set, not
// "0") it is OpenAL Soft's null output unless ALSOFT_DRIVERS says otherwise.
sd8System* sd8CreateSystem();

// OpenAL Soft's loopback device: nothing reaches a sound card; the test pulls
// the mix with sd8LoopbackRender. One device, float stereo at the given rate
// (8000..192000 Hz; null otherwise), neither dithered nor limited.
sd8System* sd8CreateLoopbackSystem(uint32_t rate);
// Renders frames of the open loopback device (left, right interleaved, full
// scale 1.0); SD8_ERR_INVALIDCALL when the system is no loopback or has no
// device.
sd8Result sd8LoopbackRender(sd8System* system, float* frames, uint32_t count);

// True while a device of sd8CreateSystem or sd8CreateLoopbackSystem is open:
// its OpenAL context is current, and a player elsewhere in platform/ (the
// media player) plays its own sources into the same mix.
bool sd8SharedContextCurrent();
