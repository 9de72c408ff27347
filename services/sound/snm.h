// The sound manager: named sounds loaded from WAV files into snd8 buffers
// (a use count, a base buffer and five duplicates lent out to players), and
// positional channels that play them in states with their own timing
// (repeat, start delay, fades, follow-up, switching rules), bound to
// buffers by distance from the listeners and updated once a frame.
// Depends on the snd8 layer (buffers, 3D, reverb), the model database's
// sound nodes, the framework's log and data I/O, and the geometry's prisms.
// Errors: results (0, null) with a line on the log or the error channel;
// nothing ends the program. Without the channel table every channel call
// does nothing.
// Ownership: the manager owns its sound records and channel slots; a
// channel is freed by snmChannelDelete; extensions are the caller's bytes.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "services/sound/snd8.h"

struct modOBJECT;
struct r3dM;

// ---- Sounds ------------------------------------------------------------------

constexpr int32_t SNM_NAME_MAX = 64;
constexpr int32_t SNM_PATH_MAX = 260;
constexpr int32_t SNM_BUFFERS = 6;  // the base buffer and five duplicates
constexpr int32_t SNM_SOUND_PATHS = 5;

// Flags of a sound record; the first three are requests of snmLoadSound.
constexpr uint32_t SNM_SOUND_OWN = 0x1;      // never shared by name
constexpr uint32_t SNM_SOUND_CHECK = 0x2;    // the file must exist
constexpr uint32_t SNM_SOUND_LOAD = 0x4;     // load at registration
constexpr uint32_t SNM_SOUND_STREAM = 0x8;   // streamed: the loader refuses it
constexpr uint32_t SNM_SOUND_3D = 0x10;      // 3D buffer
constexpr uint32_t SNM_SOUND_FX = 0x20;      // buffer with effect control
constexpr uint32_t SNM_SOUND_HW = 0x40;      // hardware buffer wanted
constexpr uint32_t SNM_SOUND_Q0 = 0x80;      // loaded even at quality 0
constexpr uint32_t SNM_SOUND_NOQ1 = 0x100;   // left out at quality 1
constexpr uint32_t SNM_SOUND_USED = 0x1000;  // registered
constexpr uint32_t SNM_SOUND_LOADED = 0x2000;
constexpr uint32_t SNM_SOUND_FOUND = 0x4000;  // path found

struct SoundRecord {
  char name[SNM_NAME_MAX];  // the file name without extension
  char path[SNM_PATH_MAX];  // the full path found
  uint32_t flags;
  int32_t useCount;
  uint64_t length;  // ms
  uint32_t bytesPerSecond;
  snd8BUFFER buffers[SNM_BUFFERS];
  int32_t busy[SNM_BUFFERS];
  int32_t tags[SNM_BUFFERS];  // non-zero: fire and forget
  uint8_t* ownData;           // streamed sounds' PCM
};

int32_t snmInit(int32_t maxSounds);
void snmTerm();
void snmSetAvailable(int32_t on);
void snmSetQuality(int32_t quality);
int32_t snmGetQuality();
SoundRecord* snmLoadSound(const char* file, uint32_t flags);
int32_t snmUnloadSound(SoundRecord* sound);
// 0 failure, 1 loaded, 2 not wanted at this quality.
int32_t snmLoadSoundData(SoundRecord* sound);
int32_t snmLoadAllSounds();    // the number of failures
int32_t snmUnloadAllSounds();  // the number of failures
SoundRecord* snmFindSound(const char* name, uint32_t excluded);
snd8BUFFER* snmGetBuffer(SoundRecord* sound, int32_t tag);
void snmReleaseBuffer(SoundRecord* sound, snd8BUFFER* buffer);
void snmUpdateBuffers();
void snmRestoreLost();
void snmSetSoundExt(const char* ext);
int32_t snmAddSoundPath(const char* path, int32_t subfolders);
void snmClearSoundPaths();
// The full path of a sound file, or null; the text lives until the next call.
const char* findsoundpath(const char* file);

// ---- Channels ----------------------------------------------------------------

constexpr int32_t SNM_CHANNELS = 700;
constexpr int32_t SNM_LISTENERS = 16;
constexpr float SNM_FAR = 2000000.0f;  // where an unplaced channel or camera is

// Channel kinds.
constexpr int32_t SNM_KIND_FREE = 0, SNM_KIND_CONE = 1, SNM_KIND_OMNI = 2, SNM_KIND_VOLUME = 3;

// Flags of the model database's sound nodes (their ExState) as
// snmChannelCreate reads them: a channel node's ('SNCH') and a state's ('SOND').
constexpr uint32_t SNM_NODE_CH_START = 0x2, SNM_NODE_CH_2D = 0x4, SNM_NODE_CH_PAUSELESS = 0x8,
                   SNM_NODE_CH_REVERB = 0x10, SNM_NODE_CH_OWN = 0x20;
constexpr uint32_t SNM_NODE_SND_STREAM = 0x1, SNM_NODE_SND_NODIST = 0x8, SNM_NODE_SND_LOOP = 0x20,
                   SNM_NODE_SND_NOT_PLAYING = 0x100, SNM_NODE_SND_FINISH = 0x200, SNM_NODE_SND_NO_RESTART = 0x400,
                   SNM_NODE_SND_AT_PASS_END = 0x800, SNM_NODE_SND_NOT_IDLE = 0x4000,
                   SNM_NODE_SND_AT_ONCE = 0x10000, SNM_NODE_SND_HW = 0x20000, SNM_NODE_SND_Q0 = 0x40000,
                   SNM_NODE_SND_NOQ1 = 0x80000;

// Channel flags.
constexpr uint32_t SNM_CH_START = 0x1;      // state 0 starts at creation
constexpr uint32_t SNM_CH_2D = 0x2;         // no distance processing
constexpr uint32_t SNM_CH_PAUSELESS = 0x4;  // plays while the manager is paused
constexpr uint32_t SNM_CH_REVERB = 0x8;     // reverb allowed
constexpr uint32_t SNM_CH_ALLOCATED = 0x1000000;
constexpr uint32_t SNM_CH_MUTED = 0x2000000;
constexpr uint32_t SNM_CH_REVERB_ON = 0x4000000;  // reverb requested
constexpr uint32_t SNM_CH_OWN_SOUNDS = 0x10000000;

// State flags.
constexpr uint32_t SNM_ST_NODIST = 0x2;
constexpr uint32_t SNM_ST_3D = 0x4;
constexpr uint32_t SNM_ST_LOOP = 0x8;
constexpr uint32_t SNM_ST_NOT_IDLE = 0x10;     // a start is refused while the channel is idle
constexpr uint32_t SNM_ST_NOT_PLAYING = 0x20;  // a start is refused while the channel plays
constexpr uint32_t SNM_ST_AT_PASS_END = 0x40;  // switch at the end of the current pass
constexpr uint32_t SNM_ST_NO_RESTART = 0x80;   // no restart while current
constexpr uint32_t SNM_ST_FINISH = 0x100;      // finish before a delete
constexpr uint32_t SNM_ST_AT_ONCE = 0x200;     // switch at once

constexpr uint64_t SNM_FOREVER = 0x7FFFFFFF;  // end time of a looping state

struct snmSTATE {
  SoundRecord* sound;
  uint32_t flags;
  int32_t repeat;  // 0 once, unless looping
  uint32_t delay;  // ms of silence at the start of every pass
  uint32_t startTime;
  uint32_t fadeIn, fadeOut;  // ms
  float volume;              // dB
  int32_t next;              // follow-up state, -1 none
};

struct snmCHANNEL {
  int32_t kind;
  uint32_t flags;
  char name[SNM_NAME_MAX];
  float volume;  // dB, added to every state's
  float minDist, maxDist;
  union {
    struct {
      float inside, outside;  // degrees
      float outsideVolume;    // 0..1
      r3dV direction;
    } cone;
    BPRIZM prism;  // world coordinates
  };
  r3dV position;
  r3dV velocity;
  r3dV orientation;  // for positioned non-3D states: listener to source
  int32_t stateCount;
  uint8_t* states;  // stateCount records of snmStateSize bytes
  int32_t current;
  snmSTATE* state;     // null: idle
  snd8BUFFER* buffer;  // null while out of range or idle
  float lastVolume;    // dB
  float attenuation;   // dB, 0 down to -20
  float pan;
  uint64_t end, elapsed;  // ms
  uint64_t cursor;        // bytes into the sound
  uint32_t delay;         // ms
  int32_t reverb;         // preset index
  float distance;
  int32_t next;  // state started when the current one ends, -1 none
};

extern int32_t snmChannelSize;  // a slot with its extension, bytes
extern int32_t snmStateSize;    // a state with its extension, bytes

int32_t snmChannelInit(int32_t stateExtension, int32_t channelExtension);
void snmChannelTerm();
int32_t snmChannelIsInit();
snmCHANNEL* snmChannelGet(int32_t slot);
// The caller's bytes after a channel or a state record.
void* snmChannelGetExt(snmCHANNEL* channel);
void* snmStateGetExt(snmSTATE* state);
// Null outside 0..count-1.
snmSTATE* snmChannelGetState(snmCHANNEL* channel, int32_t index);
snmCHANNEL* snmChannelNew(int32_t states, float minDist, float maxDist, float inside, float outside,
                          float outsideVolume, const r3dV* direction);
snmCHANNEL* snmChannelNewOmni(int32_t states, float minDist, float maxDist);
snmCHANNEL* snmChannelNew2D(int32_t states);
snmCHANNEL* snmChannelNewVolume(int32_t states, const BPRIZM* prism, float minDist, float maxDist);
snmCHANNEL* snmChannelCreate(modOBJECT* node);
int32_t snmChannelPlay(snmCHANNEL* channel, int32_t state);
int32_t snmChannelStop(snmCHANNEL* channel);
void snmChannelStopAll();
int32_t snmChannelIsPlaying(const snmCHANNEL* channel);
int32_t snmChannelIsState(const snmCHANNEL* channel, int32_t state);
// Null velocity (0, 0, 0), null orientation (0, 0, 1).
void snmChannelSetPosition(snmCHANNEL* channel, const r3dV* position, const r3dV* velocity,
                           const r3dV* orientation);
void snmChannelSetReverb(snmCHANNEL* channel, int32_t preset);
void snmChannelDelete(snmCHANNEL* channel, int32_t warn);
void snmChannelDeleteAll();
// The state count (0 for null), the current state (-1 idle or null) and the
// ms since the current state started (0 idle or null), for the channels'
// users that choose between channels.
int32_t snmChannelGetNStates(const snmCHANNEL* channel);
int32_t snmChannelGetCurrent(const snmCHANNEL* channel);
uint32_t snmChannelGetTimer(const snmCHANNEL* channel);

void snmSet3DEnabled(int32_t on);
int32_t snmGet3DEnabled();
void snmSetPause(int32_t on);
int32_t snmGetPause();
void snmSetMasterVolume(float dB);
float snmGetMasterVolume();
// listeners: an array of count matrices (camera to world: rows X, Y, Z,
// position); previous: the active listener's matrix of the last update.
void snmUpdate(int32_t count, int32_t active, const r3dM* listeners, const r3dM* previous, float seconds);

// The most a channel's time moves on in one update, ms (a long frame is cut).
constexpr uint32_t SNM_MAX_STEP_MS = 100;

// The millisecond clock the update reads (tests inject their own); null
// restores the platform's.
using snmCLOCK = uint32_t (*)();
void snmSetClock(snmCLOCK clock);
