// The music player 'GSMP': up to GMS_MP_TRACKS music files with a style
// each, registered by the console command "TrackMP"; one chosen track in a
// race (positions and an end action) or a play list of random tracks of one
// style in the menus; a monitor thread that applies the end action when a
// track completes. A track that cannot start, or ends (or fails) at once,
// is given up: the monitor tries again after GMS_MP_RETRY_MS and the log
// says so once, so a broken file never makes it spin. With SNDMP_Init 0 it
// keeps its state flags only.
// Depends on platform/media's player, the settings store, the data paths and
// the command addresses.
// Errors: calls answer 1/0 as each says; without a player the game runs
// silent; "TrackMP" reports through the error channel.
// Ownership: the player owns its media player; paths are copied.
// Threads: every call on the main thread; the monitor thread shares the
// player's state under one mutex and never touches the settings store.
#pragma once

#include <cstdint>
#include <string>

#include "core/framework/vek.h"

struct gmpADDRESS;
class mdPlayer;

// ---- types -----------------------------------------------------------------

constexpr int32_t GMS_MP_TRACKS = 31;
constexpr int32_t GMS_MP_PATH_MAX = 511;  // with the terminator

// State flags.
constexpr int32_t GMS_MP_GRAPH = 0x1;
constexpr int32_t GMS_MP_SOURCE = 0x2;
constexpr int32_t GMS_MP_RENDERED = 0x4;
constexpr int32_t GMS_MP_RUNNING = 0x8;
constexpr int32_t GMS_MP_STOPPED = 0x10;
constexpr int32_t GMS_MP_PAUSED = 0x20;

// End actions.
constexpr int32_t GMS_MP_END_STOP = 0;
constexpr int32_t GMS_MP_END_REPEAT = 1;
constexpr int32_t GMS_MP_END_NEXT = 3;

// Modes.
constexpr int32_t GMS_MP_MODE_TRACK = 1;
constexpr int32_t GMS_MP_MODE_STYLE = 2;

// The monitor's wait for a completion or its stop flag.
constexpr int32_t GMS_MP_MONITOR_WAIT_MS = 400;
// A track that completes sooner than this after it started ended at once;
// a given-up track is tried again this long after (winTimeMs).
constexpr uint32_t GMS_MP_QUICK_END_MS = 1000;
constexpr uint32_t GMS_MP_RETRY_MS = 5000;

// A "TrackMP" command line taken apart.
enum gmsTRACKPARSE : int32_t {
  GMS_TRACK_NOT_MINE = 0,  // another command: left to the other addresses
  GMS_TRACK_OK = 1,
  GMS_TRACK_MISSING = 2,   // fewer than four words after the command
  GMS_TRACK_BAD_KIND = 3,  // kind neither "menu" nor "map"
};
struct gmsTRACKLINE {
  int32_t map;  // 1 "map", 0 "menu"
  char kind[260];
  char file[260];
  char end[260];  // "stop", "cycle" or anything (a warning for "menu")
  int32_t style;  // the fifth word as an integer (0 when not a number)
};

// A player made for the music (tests hand in the fake); null: the real one.
using gmsMPPLAYERFACTORY = mdPlayer* (*)();

// ---- public functions ------------------------------------------------------

int32_t gmsMPProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// Creation and end, as GMP_CREATE and GMP_DESTROY do them.
int32_t gmsMPInit();
void gmsMPTerm();
// 1 added, 0 dummy, -1 refused (list full, no path, not a readable file).
int32_t gmsMPAddTrack(const char* path, int32_t style);
int32_t gmsMPSelect(int32_t index, int64_t startMs, int64_t stopMs, int32_t endAction, int32_t style);
int32_t gmsMPSetMode(int32_t mode, int32_t run, int32_t style);
int32_t gmsMPPlayStyle(int32_t style);
int32_t gmsMPRun();
int32_t gmsMPStop();
int32_t gmsMPPause();
int32_t gmsMPSetVolume(int32_t volume);
// The Sound settings applied (music on or off, the music volume).
int32_t gmsMPApplySettings();
int32_t gmsMPClear();
// The menus' music: the play list of the style Sound/Snd_Style names,
// running.
void gmsStartMusic();

// "TrackMP" words; the parser of the command address.
gmsTRACKPARSE gmsMPParseTrackLine(const char* line, gmsTRACKLINE* out);

// The player's flags and the file it holds ("" none): the dump prints them,
// tests read them too.
int32_t _gmsMPFlags();
std::string _gmsMPLoadedPath();
