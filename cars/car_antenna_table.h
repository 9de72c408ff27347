// The antenna's bend table: how far the antenna bends for a given clearance
// above its base, as settled shapes of the chain, and the cache file that
// keeps it per car type so that it is built only once.
// Depends on the data I/O library alone, so the fuzz target links it without
// the car class.
// Errors: calls answer 1/0; a damaged file is reported through vekMessage
// and leaves the table empty.
// Ownership: the caller owns the table record.
// Threads: any thread, one table at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct tioHANDLE;

// ---- types -----------------------------------------------------------------------

// The build stops at this many entries; a file holds fewer.
constexpr int32_t CAR_ANTENNA_TABLE_MAX = 200;
// "Car1".."Car3" take the place of %s.
#define CAR_ANTENNA_CACHE_FILE "car_antenna_%s_H2F.data"

struct carANTENNA_ENTRY {
  float angle;   // radians
  float angle2;  // the same angle again, as the file keeps it
  float height;  // tip height above the chain base
};

struct carANTENNA_TABLE {
  int32_t count;
  carANTENNA_ENTRY entries[CAR_ANTENNA_TABLE_MAX];
};

// ---- public functions --------------------------------------------------------------

// The table from a stream: the header, a count of 1..199, finite entries and
// the closing mark. 0 (count 0, message) on anything else.
int32_t carAntennaReadTable(tioHANDLE* h, carANTENNA_TABLE* table);
// The same from a file; 0 when it does not open (no message: it is built then).
int32_t carAntennaLoadTable(carANTENNA_TABLE* table, const char* fileName);
// The table into a stream, and into a file under a temporary name renamed
// when whole.
int32_t carAntennaWriteTable(tioHANDLE* h, const carANTENNA_TABLE* table);
int32_t carAntennaSaveTable(const carANTENNA_TABLE* table, const char* fileName);
// The entry for a clearance: the first entry's angle at or below the first
// height, the last's above the last height, else the entry below it.
float carAntennaTableAngle(const carANTENNA_TABLE* table, float clearance);
