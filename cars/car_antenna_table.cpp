// The antenna's bend table and its cache file, little-endian: a 16-byte
// header, the entry count, per entry three floats (angle, angle, height) and
// a closing mark.
// Depends on the data I/O library.
#include "cars/car_antenna_table.h"

#include "core/dataio/tio.h"
#include "core/framework/vek.h"

#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

// The array is 17 chars long with its terminating zero. Reads, compares and writes go by
// kHeaderSize, 16, so the zero stays out of the file.
constexpr char kHeader[] = "ARAC   1   0ARAC";
constexpr size_t kHeaderSize = 16;
constexpr char kTrailer[] = "ARAC";
constexpr size_t kTrailerSize = 4;
constexpr float kEdge = 1e-6f;

// ---- internal functions ----------------------------------------------------

int32_t broken(carANTENNA_TABLE* table, const char* message) {
  // The text goes through "%s", so a percent sign in a message would not be taken as a format.
  vekMessage("%s", message);
  table->count = 0;
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t carAntennaReadTable(tioHANDLE* h, carANTENNA_TABLE* table) {
  if (!table) return 0;
  table->count = 0;
  if (!h) return 0;
  char header[kHeaderSize];
  if (tiohbRead(h, header, 1, kHeaderSize) != static_cast<int>(kHeaderSize) ||
      std::memcmp(header, kHeader, kHeaderSize) != 0)
    return broken(table, "'car_antenna' has invalid format, regenerate it!");
  // The count is checked before the loop because it bounds the index into the fixed entries array.
  const uint32_t count = tiohbReadDWord(h);
  // A table of 200 entries is never accepted: it is built again.
  if (tiohGetErrorState(h) || count < 1 || count >= static_cast<uint32_t>(CAR_ANTENNA_TABLE_MAX))
    return broken(table, "'car_antenna' file is broken, regenrate it!");
  // A value that is not finite ends the loop early and leaves the stream inside the entries, so
  // the mark read next may come from the wrong place. The second pass below meets the same entry
  // and rejects the table whatever that mark was.
  for (uint32_t i = 0; i < count; ++i) {
    carANTENNA_ENTRY& e = table->entries[i];
    e.angle = tiohbReadFloat(h);
    e.angle2 = tiohbReadFloat(h);
    e.height = tiohbReadFloat(h);
    if (!std::isfinite(e.angle) || !std::isfinite(e.angle2) || !std::isfinite(e.height)) break;
  }
  char trailer[kTrailerSize];
  bool whole = !tiohGetErrorState(h) && tiohbRead(h, trailer, 1, kTrailerSize) == static_cast<int>(kTrailerSize) &&
               std::memcmp(trailer, kTrailer, kTrailerSize) == 0;
  for (uint32_t i = 0; whole && i < count; ++i) {
    const carANTENNA_ENTRY& e = table->entries[i];
    whole = std::isfinite(e.angle) && std::isfinite(e.angle2) && std::isfinite(e.height);
  }
  if (!whole) return broken(table, "'car_antenna' file is broken, regenerate it!");
  // The count is set last: until here the entries may be half overwritten, but a count of 0 keeps
  // them out of use.
  table->count = static_cast<int32_t>(count);
  return 1;
}

int32_t carAntennaLoadTable(carANTENNA_TABLE* table, const char* fileName) {
  if (!table) return 0;
  table->count = 0;
  if (!fileName || !*fileName) return 0;
  // The current handle is noted before the open and put back after the close, so a caller in the
  // middle of another stream keeps its selection.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_READ | TIO_BINARY);
  if (!h) return 0;
  const int32_t ok = carAntennaReadTable(h, table);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return ok;
}

int32_t carAntennaWriteTable(tioHANDLE* h, const carANTENNA_TABLE* table) {
  if (!h || !table || table->count < 0 || table->count > CAR_ANTENNA_TABLE_MAX) return 0;
  tiohbWrite(h, kHeader, 1, kHeaderSize);
  tiohbWriteDWord(h, static_cast<uint32_t>(table->count));
  for (int32_t i = 0; i < table->count; ++i) {
    tiohbWriteFloat(h, table->entries[i].angle);
    tiohbWriteFloat(h, table->entries[i].angle2);
    tiohbWriteFloat(h, table->entries[i].height);
  }
  tiohbWrite(h, kTrailer, 1, kTrailerSize);
  // The single writes are not tested; the answer rests on the stream's error state after the last
  // one.
  return tiohGetErrorState(h) ? 0 : 1;
}

int32_t carAntennaSaveTable(const carANTENNA_TABLE* table, const char* fileName) {
  if (!table || !fileName || !*fileName) return 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_WRITE | TIO_BINARY);
  if (!h) {
    vekMessage("Unable to save 'car_antenna' file");
    return 0;
  }
  // A stream in error drops its temporary file: an older table stays whole.
  if (!carAntennaWriteTable(h, table)) tiohSetErrorState(h, 1);
  // Only a close that answers 1 counts as saved, so a failed write and a failed close end in the
  // same message.
  const int32_t ok = tiohTermHandle(h) == 1 ? 1 : 0;
  tioSetHandle(previous);
  if (!ok) vekMessage("Unable to save 'car_antenna' file");
  return ok;
}

float carAntennaTableAngle(const carANTENNA_TABLE* table, float clearance) {
  if (!table || table->count < 1) return 0.0f;
  const carANTENNA_ENTRY* e = table->entries;
  const int32_t n = table->count > CAR_ANTENNA_TABLE_MAX ? CAR_ANTENNA_TABLE_MAX : table->count;
  // Heights must rise with the index. The two end tests also settle a table of one entry, so the
  // search starts with the clearance between the first and last heights.
  if (clearance <= e[0].height + kEdge) return e[0].angle;
  if (clearance > e[n - 1].height - kEdge) return e[n - 1].angle;
  // The last entry whose height lies below the clearance.
  int32_t lo = 0, hi = n - 1;
  // Throughout, e[lo] lies below the clearance and e[hi] does not. With heights 1, 2, 3 and
  // clearance 2.5, mid is 1, lo becomes 1 and entry 1 answers; angles are not interpolated.
  while (hi - lo > 1) {
    const int32_t mid = (lo + hi) / 2;
    if (e[mid].height < clearance) lo = mid;
    else hi = mid;
  }
  return e[lo].angle;
}
