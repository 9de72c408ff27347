// Car paths: the sample and crush-sound arrays of a path (capacity kept apart
// from the count), the chunked path file (read and written field by field),
// and the sample accessors the drivers, the route tracking and the resets use.
// Depends on the data I/O library and the car's records (cars/car.h); nothing
// of the car class, so tools and fuzz targets link it alone.
// Errors: calls answer 1/0; a damaged file is reported through tioError and
// leaves the path empty.
// Ownership: a path owns its two arrays (carPathFree); readers fill the
// caller's path and file record.
// Threads: any thread, one path at a time.
#pragma once

#include <cstdint>

#include "cars/car.h"

struct tioHANDLE;

// ---- limits --------------------------------------------------------------------

// 2000 s of driving at one sample every 0.02 s; also the most a file may hold.
constexpr int32_t CAR_PATH_CAPACITY = 100000;
constexpr float CAR_PATH_SAMPLE_STEP = 0.02f;
// Crush sounds name a row of the car sounds' surface tables: kinds 0..10.
constexpr int32_t CAR_CRUSH_SURFACES = 11;

// The control word of a sample: flags in the low byte, the crush index above.
constexpr uint32_t CAR_PATH_FLAGS_MASK = 0xFFu;
constexpr int32_t CAR_PATH_CRUSH_SHIFT = 16;

// Control flags of a sample (and of the network car state).
constexpr uint8_t carCF_FORW = 0x01;
constexpr uint8_t carCF_BACK = 0x02;
constexpr uint8_t carCF_JUMP = 0x04;
constexpr uint8_t carCF_BRAKING = 0x08;
constexpr uint8_t carCF_BOOSTING = 0x10;
constexpr uint8_t carCF_CRUSH = 0x20;  // a crush sound starts here (samples only)
constexpr uint8_t carCF_LEFT = 0x40;
constexpr uint8_t carCF_RIGHT = 0x80;

// What a path file says beside its samples.
struct carPATH_FILE {
  int32_t cycle;    // the sample where later laps start
  int32_t carType;  // of the recorded car; any type may replay it
  int32_t booster;
  int32_t resonator;
  int32_t tire;
  int32_t skin;
};

// ---- arrays ----------------------------------------------------------------------

// The header cleared and room for the given samples and crush sounds, zeroed
// (pages of large arrays stay untouched until written); count 0. 1, or 0
// with the path empty.
int32_t carPathAlloc(carPATH* path, int32_t samples, int32_t crushSounds);
// Both arrays freed, the header cleared.
void carPathFree(carPATH* path);
// Room for at least this many samples (crush sounds), what is held kept and
// the rest zeroed; 0 when it cannot grow (the path as it was).
int32_t carPathResizeSamples(carPATH* path, int32_t samples);
int32_t carPathResizeCrush(carPATH* path, int32_t crushSounds);
// The first `count` samples and all crush sounds of `from` into `to`, whose
// counts become theirs; the headers' cursors and levels stay. 0 (nothing
// copied) when an array is missing or `to` has not the room.
int32_t carPathCopy(carPATH* to, const carPATH* from, int32_t count);

// ---- samples ---------------------------------------------------------------------

int32_t carPathHasSamples(const carPATH* path);  // arrays and a count above 0
int32_t carPathIndexValid(const carPATH* path, int32_t i);
// Time of a sample; 0 for an index outside the path.
float carPathSampleTime(const carPATH* path, int32_t i);
float carPathLastTime(const carPATH* path);  // 0 for an empty path
// The state of a sample; the zero state for an index outside the path.
void carPathSampleState(const carPATH* path, int32_t i, carSTATE_VEC* state);
// Position and linear momentum of a sample (either may be null); nothing for
// an index outside the path.
void carPathGetPoint(const carPATH* path, int32_t i, r3dV* position, r3dV* momentum);
void carPathGetQuat(const carPATH* path, int32_t i, r3dQ* q);
// The polyline through the samples from `from` forward to `to`, wrapping
// after the last; 0 for indices outside the path or from == to.
float carPathLength(const carPATH* path, int32_t from, int32_t to);

// ---- files -----------------------------------------------------------------------

// The path file onto the stream: 1, or 0 (nothing meaningful written) when
// the path has no samples or a write failed. The file's levels are the
// record's; the header chunk carries them too.
int32_t carPathWrite(tioHANDLE* h, const carPATH* path, const carPATH_FILE* file);
// The same written to a file (under a temporary name, renamed when whole).
int32_t carPathWriteFile(const char* name, const carPATH* path, const carPATH_FILE* file);
// A path file from the stream into an empty path (freed first): 1 with the
// arrays exactly as large as the counts, the cursor at 0 and the cycle index
// inside the path (else 0). A damaged file (counts outside 0..100000 or
// unlike their chunks' sizes, levels or skin outside 0..3, crush kinds
// outside 0..10, missing or truncated chunks, changed record sizes) is
// reported, answers 0 and leaves the path empty.
int32_t carPathRead(tioHANDLE* h, carPATH* path, carPATH_FILE* file);
