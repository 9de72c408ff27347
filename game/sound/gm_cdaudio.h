// The CD audio service 'GSCD': a worker thread owns the drive and every CD
// state and carries out numbered commands from a queue in posting order;
// tracks play one after the other in a fixed shuffled order while a map is
// loaded, pause with the game and stop when the map ends. The drive is a
// folder of "trackNN.*" files (the first data path of type "CDAudio"),
// played through the media player; without that path there is no drive and
// the service disables itself. SNDCD_Init 0 switches it off.
// Depends on platform/media's player, the settings store and the data paths
// (read on the main thread), the message framework.
// Errors: none reported; a failure leaves the service disabled or the disc
// stopped.
// Ownership: a posted request record passes to the CD thread, which frees it;
// one that cannot be queued is freed by the poster.
// Threads: the handler and the posting functions on the main thread; the CD
// thread alone touches the player and the CD state.
#pragma once

#include <cstdint>

#include "core/framework/vek.h"

struct gmpADDRESS;
class mdPlayer;

// ---- types -----------------------------------------------------------------

// Commands of the queue.
constexpr uint32_t GMS_CD_REQUEST = 1028;  // a gmsCDREQUEST record
constexpr uint32_t GMS_CD_PLAY = 1029;
constexpr uint32_t GMS_CD_STOP = 1030;
constexpr uint32_t GMS_CD_PAUSE = 1031;  // 1 system pause, 0 user pause
constexpr uint32_t GMS_CD_RESUME = 1032;
constexpr uint32_t GMS_CD_AUTO = 1033;    // 0 or 1
constexpr uint32_t GMS_CD_VOLUME = 1034;  // percent

// End modes.
constexpr int32_t GMS_CD_END_STOP = 0;
constexpr int32_t GMS_CD_END_REPEAT = 1;
constexpr int32_t GMS_CD_END_NEXT = 2;
constexpr int32_t GMS_CD_END_SHUFFLE = 3;

// States.
constexpr int32_t GMS_CD_PLAYING = 0;
constexpr int32_t GMS_CD_STOPPED = 1;
constexpr int32_t GMS_CD_PAUSED = 2;
constexpr int32_t GMS_CD_NO_DISC = 3;

constexpr uint32_t GMS_CD_SHUFFLE_SEED = 13;
constexpr int32_t GMS_CD_TIMER_MS = 3000;
constexpr int32_t GMS_CD_MAX_TRACKS = 99;
#define GMS_CD_PATH_TYPE "CDAudio"

// A play request (vekCalloc by the poster, vekFree by the CD thread).
struct gmsCDREQUEST {
  int32_t track;    // negative: the next shuffled track; 0: track 1; past the last: the last
  float start;      // seconds
  float length;     // seconds; below 0.0001 to the end of the track
  int32_t endMode;  // GMS_CD_END_*
};

using gmsCDPLAYERFACTORY = mdPlayer* (*)();

// ---- public functions ------------------------------------------------------

int32_t gmsCDHandler(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// Posting; each does nothing while the service is disabled or not running.
void gmsCDPostRequest(int32_t track, float start, float length, int32_t endMode, int32_t play);
void gmsCDPostPlay();
void gmsCDPostStop();
void gmsCDPostPause(int32_t system);
void gmsCDPostResume();
void gmsCDPostAuto(int32_t on);
void gmsCDRequestShuffled(int32_t play);

// The track numbers of a shuffled order for that many tracks (1-based, in
// playing order); the same for every order of that count.
void gmsCDShuffleOrder(int32_t count, int32_t* out);
