// The walkers' path files: the safe-name rule for names taken from a level,
// the reader (every second point kept, every count checked against the
// bytes) and the writer the demo data and the tests make paths with.
// Depends on the data I/O layer (files and packs) and the platform's atomic
// file write.
#include "race/world/creatures/creatures_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"

#include <cmath>
#include <cstring>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// A path file larger than this is not a path (50000 points are 1.6 MB).
constexpr int32_t kFileMax = 64 * 1024 * 1024;

// ---- internal functions ----------------------------------------------------

uint32_t u32At(const uint8_t* p) {
  // The bytes are joined lowest first, so the result depends on neither the machine's byte order
  // nor the alignment of p: 10 27 00 00 in hex gives 10000. Each byte is widened before its shift,
  // which keeps a high top byte out of the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

float f32At(const uint8_t* p) {
  const uint32_t bits = u32At(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void putF32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  putU32(out, bits);
}

bool finitePoint(const peopPATH_POINT& p) {
  // All eight floats of a point are tested, so one NaN or infinity in any of them rejects it.
  const float v[] = {p.time,      p.position.x, p.position.y, p.position.z,
                     p.heading.x, p.heading.y,  p.heading.z,  p.state};
  for (float f : v)
    if (!std::isfinite(f)) return false;
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t peopleIsSafePathName(const char* name) {
  if (!name || !name[0]) return 0;
  // The scan stops one past the limit, and an overlong name is refused before the searches below,
  // which read on to the terminator.
  const size_t length = strnlen(name, PEOP_PATH_NAME_MAX + 1);
  if (length > static_cast<size_t>(PEOP_PATH_NAME_MAX)) return 0;
  if (std::strpbrk(name, "/\\:")) return 0;  // separators, drives, absolute names
  // Two dots in a row are refused anywhere, so "a..b" fails as well as "..".
  return std::strstr(name, "..") ? 0 : 1;
}

int32_t peoplePathParse(const void* data, size_t size, PeoplePathCursor* out) {
  if (!out) return 0;
  *out = PeoplePathCursor{};
  if (!data || size < static_cast<size_t>(PEOP_PATH_HEADER)) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint64_t count = u32At(bytes + PEOP_PATH_COUNT_AT);
  // The count is held in 64 bits so that the product cannot wrap, and the size check above keeps
  // the subtraction from going below zero. Bytes after the last record are tolerated.
  if (count * PEOP_PATH_POINT > size - PEOP_PATH_HEADER) return 0;
  // The division rounds down: five records keep two points, records 0 and 2, and record 4 is
  // dropped.
  const uint64_t kept = count / 2;
  if (kept < static_cast<uint64_t>(PEOP_PATH_MIN_POINTS)) return 0;
  auto* points = static_cast<peopPATH_POINT*>(vekMalloc(sizeof(peopPATH_POINT) * kept));
  if (!points) return 0;
  for (uint64_t k = 0; k < kept; ++k) {
    const uint8_t* p = bytes + PEOP_PATH_HEADER + 2 * k * PEOP_PATH_POINT;
    peopPATH_POINT& q = points[k];
    q.time = f32At(p);
    q.position = {f32At(p + 4), f32At(p + 8), f32At(p + 12)};
    q.heading = {f32At(p + 16), f32At(p + 20), f32At(p + 24)};
    q.state = f32At(p + 28);
    // One bad kept point refuses the whole file; the skipped records are never examined.
    if (!finitePoint(q)) {
      vekFree(points);
      return 0;
    }
  }
  // The cursor is filled only once every kept point has passed, so a failure leaves it empty. The
  // caller then owns the array and releases it with peoplePathFree.
  out->count = static_cast<int32_t>(kept);
  out->points = points;
  return 1;
}

int32_t peoplePathLoadFile(const char* fileName, PeoplePathCursor* out) {
  if (!out) return 0;
  *out = PeoplePathCursor{};
  if (!fileName) return 0;
  // The current handle is remembered here and put back at the end, whether or not the load
  // succeeds.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_READ | TIO_BINARY);
  int32_t ok = 0;
  if (h) {
    const int32_t size = tiohGetFileSize(h);
    if (size >= 0 && size <= kFileMax) {
      std::vector<uint8_t> bytes(static_cast<size_t>(size));
      // A short read leaves the result at 0. An empty file skips the read and is refused by the
      // parser's size check.
      if (size == 0 || tiohbRead(h, bytes.data(), 1, size) == size)
        ok = peoplePathParse(bytes.data(), bytes.size(), out);
    }
    tiohTermHandle(h);
  }
  tioSetHandle(previous);
  return ok;
}

void peoplePathFree(PeoplePathCursor* cursor) {
  if (!cursor) return;
  vekFree(cursor->points);
  *cursor = PeoplePathCursor{};
}

// Every given point is written, but the reader keeps every second one, so a path of N walked
// points needs 2N here.
int32_t peoplePathWrite(const char* fileName, const peopPATH_POINT* points, int32_t count) {
  if (!fileName || count < 0 || (count > 0 && !points)) return 0;
  std::vector<uint8_t> out;
  out.reserve(PEOP_PATH_HEADER + static_cast<size_t>(count) * PEOP_PATH_POINT);
  putU32(out, 0);
  putU32(out, 0);
  putU32(out, static_cast<uint32_t>(count));
  putU32(out, 0);
  for (int32_t i = 0; i < count; ++i) {
    const peopPATH_POINT& p = points[i];
    // This order must match the offsets 0 to 28 that peoplePathParse reads.
    for (float f :
         {p.time, p.position.x, p.position.y, p.position.z, p.heading.x, p.heading.y, p.heading.z, p.state})
      putF32(out, f);
  }
  return winWriteFileAtomic(fileName, out.data(), out.size()) ? 1 : 0;
}
