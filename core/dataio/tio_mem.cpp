// Stream back end over a growable memory buffer (kind 3). Pack entries and
// whole-file reads are memory handles, so most reading runs here. Growth is
// by at least 524688 bytes or a tenth, so writing in small pieces stays cheap.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/dataio/tio_backend_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

constexpr int64_t kMinGrowth = 524688;

// Room for n bytes at the position; on failure the data is emptied.
bool _room(tioHANDLE* h, size_t n) {
  int64_t need = static_cast<int64_t>(h->position) + static_cast<int64_t>(n);
  if (need < h->capacity) return true;
  int64_t grown = static_cast<int64_t>(h->capacity) + static_cast<int64_t>(n) +
                  std::max<int64_t>(h->capacity / 10, kMinGrowth);
  if (grown > INT32_MAX) grown = INT32_MAX;
  void* p = need < grown ? vekRealloc(h->data, static_cast<size_t>(grown)) : nullptr;
  if (!p) {
    tioError("Not enough memory to store data");
    h->size = 0;
    h->capacity = 0;
    h->position = 0;
    h->flags |= TIO_ERROR;
    return false;
  }
  h->data = static_cast<unsigned char*>(p);
  h->capacity = static_cast<int32_t>(grown);
  return true;
}

struct MemIO {
  static size_t avail(tioHANDLE* h) {
    return h->position < h->size ? static_cast<size_t>(h->size - h->position) : 0;
  }
  static size_t read(tioHANDLE* h, void* p, size_t n) {
    n = std::min(n, avail(h));
    if (n) std::memcpy(p, h->data + h->position, n);
    h->position += static_cast<int32_t>(n);
    return n;
  }
  static bool write(tioHANDLE* h, const void* p, size_t n) {
    if (!_room(h, n)) return false;
    std::memcpy(h->data + h->position, p, n);
    h->position += static_cast<int32_t>(n);
    if (h->position > h->size) h->size = h->position;
    return true;
  }
  static int getByte(tioHANDLE* h) { return h->position < h->size ? h->data[h->position++] : -1; }
};

using Ops = tioStream<MemIO>;

int32_t _tell(tioHANDLE* h) { return h->position; }

int32_t _seek(tioHANDLE* h, int32_t offset, int origin) {
  int64_t at;
  switch (origin) {
    case 0: at = offset; break;
    case 1: at = static_cast<int64_t>(h->position) + offset; break;
    case 2: at = static_cast<int64_t>(h->size) + offset; break;
    default: return -1;
  }
  if (at < 0) at = 0;
  if (at > h->size) at = h->size;
  h->position = static_cast<int32_t>(at);
  return h->position;
}

int _eof(tioHANDLE* h) { return h->position >= h->size ? 1 : 0; }

}  // namespace

// ---- Public functions (library-internal) ------------------------------------------

void _tioSetupMemOps(tioHANDLE* h) { Ops::fill(h, _tell, _seek, _eof); }
