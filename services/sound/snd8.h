// snd8: the game's sound device layer. Lists the sound drivers, opens one
// device with its primary buffer and 3D listener, and offers plain functions
// on sound buffer records: create, duplicate, fill, play, stop, volume, pan,
// 3D parameters, a reverb preset, restore and the streaming refill. One set
// of globals; every function answers 0 (or does nothing) while not open.
// Depends on platform/sound8 (the device: OpenAL Soft, its loopback or the
// recording fake, chosen by snd8UseSystem), core/framework for messages.
// Errors: results only (1 done, 0 failed; snd8Open and snd8SetReverb say
// more); messages on vekPrint and vekError.
// Ownership: buffer records belong to their callers; snd8Release each before
// snd8Close; a system given to snd8UseSystem stays the caller's.
// Threads: main thread only.
#pragma once

#include "core/r3dtypes.h"
#include "platform/sound8/sound8.h"

#include <cstdint>

// ---- Types -----------------------------------------------------------------

using snd8WAVEFORMAT = sd8WaveFormat;

// One entry of the driver list.
struct snd8DRIVER {
  int32_t noGuid;  // 1: the primary sound driver (the default device)
  uint8_t guid[16];
  char module[255];
  char description[257];
};

// Own flags of a buffer record.
constexpr uint32_t SND8_LOOPING = 0x01;
constexpr uint32_t SND8_HOLD = 0x02;  // counted by snd8IsActive, cleared by play and stop
constexpr uint32_t SND8_STREAMING = 0x04;
constexpr uint32_t SND8_3D = 0x08;
constexpr uint32_t SND8_EFFECTS = 0x10;

// Flags of snd8Play.
constexpr uint32_t SND8_PLAY_LOOP = 0x01;
constexpr uint32_t SND8_PLAY_FROM_START = 0x02;

// Results of snd8Open.
constexpr int32_t SND8_OPEN_OK = 0;
constexpr int32_t SND8_OPEN_BUSY = 1;
constexpr int32_t SND8_OPEN_FAILED = 2;

// Results of snd8SetReverb.
constexpr int32_t SND8_REVERB_CHANGED = 1;
constexpr int32_t SND8_REVERB_NOTHING = -1;
constexpr int32_t SND8_REVERB_FAILED = 0;

constexpr int32_t SND8_REVERB_PRESETS = SD8_REVERB_PRESETS;  // indices 0..23

// One sound buffer. Holds no pointer into itself, so a copy is a valid
// record (snd8Dupe copies it whole before it duplicates the buffer).
struct snd8BUFFER {
  uint32_t flags;  // SND8_*
  snd8WAVEFORMAT format;
  sd8BufferDesc desc;
  uint32_t size;  // bytes
  sd8Buffer* buffer;
  sd8Buffer3D* buffer3D;  // the buffer's 3D face, null unless 3D
  int32_t reverb;         // preset in use, SD8_REVERB_NONE when none
  // Streaming records only.
  uint32_t srcSize;
  const uint8_t* srcData;
  uint32_t srcOffset;
  int32_t firstHalfPlaying, secondHalfPlaying;
};

struct snd8REVERB {
  int32_t on;
  int32_t preset;  // 0..SND8_REVERB_PRESETS-1
};

// ---- Device selection --------------------------------------------------------

// The system the next snd8EnumDrivers and snd8Open use; null goes back to the
// machine's output (sd8CreateSystem, made on first use). Only while closed
// (0 otherwise). Tests hand in sd8CreateFakeSystem or sd8CreateLoopbackSystem.
int32_t snd8UseSystem(sd8System* system);
sd8System* snd8GetSystem();  // the system in use (null before the first use)
// The open device and its primary buffer, for the fake's inspection; null
// when closed.
sd8Device* snd8GetDevice();
sd8Buffer* snd8GetPrimary();

// ---- Device ------------------------------------------------------------------

int32_t snd8EnumDrivers(snd8DRIVER* list, int32_t maximum, int32_t* defaultIndex);
int32_t snd8Open(const snd8DRIVER* driver, float distanceFactor, int32_t use3D, int32_t useEffects);
void snd8Close();
int32_t snd8IsOpen();
int32_t snd8GetFreeHwBuffers();
int32_t snd8SetFormat(const snd8WAVEFORMAT* format);
int32_t snd8SetVolume(float dB);
int32_t snd8GetVolume(float* dB);
void snd8RestorePrimary();

// ---- Buffers -------------------------------------------------------------------

int32_t snd8Create(snd8BUFFER* record, const snd8WAVEFORMAT* format, uint32_t size, int32_t hardware,
                   int32_t use3D, int32_t effects);
int32_t snd8Dupe(const snd8BUFFER* source, snd8BUFFER* target);
void snd8Release(snd8BUFFER* record);
int32_t snd8Write(snd8BUFFER* record, const void* source, uint32_t offset, uint32_t count);
int32_t snd8Play(snd8BUFFER* record, uint32_t flags);
int32_t snd8Stop(snd8BUFFER* record);
int32_t snd8SetPosition(snd8BUFFER* record, uint32_t offset);
// The play cursor in bytes (0 when closed or unknown).
uint32_t snd8GetPosition(snd8BUFFER* record);
int32_t snd8IsPlaying(snd8BUFFER* record);
int32_t snd8IsActive(snd8BUFFER* record);
int32_t snd8BufferSetVolume(snd8BUFFER* record, float dB);
int32_t snd8BufferSetPan(snd8BUFFER* record, float pan);  // -100 left .. 100 right
int32_t snd8RestoreBuffer(snd8BUFFER* record);
int32_t snd8StreamUpdate(snd8BUFFER* record, int32_t poll);

// ---- 3D ------------------------------------------------------------------------
// Vectors in the game's left-handed space; immediate 0 defers the change to
// snd8CommitDeferred.

int32_t snd8SetRolloff(float factor);
int32_t snd8SetListener(const r3dV* position, const r3dV* front, const r3dV* top, const r3dV* velocity,
                        int32_t immediate);
int32_t snd8Buffer3DSetMode(snd8BUFFER* record, int32_t on, int32_t immediate);
int32_t snd8Buffer3DSetPosition(snd8BUFFER* record, const r3dV* position, const r3dV* velocity, int32_t immediate);
int32_t snd8Buffer3DSetDistances(snd8BUFFER* record, float minimum, float maximum, int32_t immediate);
int32_t snd8Buffer3DSetCone(snd8BUFFER* record, float insideAngle, float outsideAngle, float outsideVolume,
                            int32_t immediate);
int32_t snd8Buffer3DSetConeOrientation(snd8BUFFER* record, const r3dV* direction, int32_t immediate);
int32_t snd8CommitDeferred();

// ---- Reverb ----------------------------------------------------------------------

int32_t snd8SetReverb(snd8BUFFER* record, const snd8REVERB* parameters);
