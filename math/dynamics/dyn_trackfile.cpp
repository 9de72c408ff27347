// Byte sources of the keyframe track reader: files opened through the data
// I/O layer for binary reading (packs first, then disk), and memory.
#include <cstring>

#include "core/dataio/tio.h"
#include "math/dynamics/dyn_local.h"

// ---- Internal functions ----------------------------------------------------

namespace {

struct _Mem {
  const uint8_t* p;
  size_t left;
};

size_t _readMem(void* user, void* buffer, size_t size) {
  auto* m = static_cast<_Mem*>(user);
  size_t n = size < m->left ? size : m->left;
  if (n) std::memcpy(buffer, m->p, n);
  m->p += n;
  m->left -= n;
  return n;
}

size_t _readTio(void* user, void* buffer, size_t size) {
  auto* h = static_cast<tioHANDLE*>(user);
  size_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  // The stream reads take int sizes: read large blocks in pieces.
  while (done < size) {
    size_t want = size - done;
    if (want > (1u << 30)) want = 1u << 30;
    int got = tiohbRead(h, out + done, 1, static_cast<int>(want));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < want) break;
  }
  return done;
}

}  // namespace

// ---- Public functions ------------------------------------------------------

ProfileTrack* prfTrackLoadMemory(const void* data, size_t size, const char* trackName) {
  _Mem m{static_cast<const uint8_t*>(data), data ? size : 0};
  _prfSOURCE src{&m, _readMem, m.left >= 40 ? m.left - 40 : 0};
  return _prfTrackRead(&src, trackName);
}

ProfileTrack* _prfTrackLoadFile(const char* fileName, const char* trackName) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(fileName, TIO_READ | TIO_BINARY);
  if (!h) {
    tioSetHandle(previous);
    return nullptr;
  }
  // The size bounds the counts of the header; a stream without one is refused.
  int32_t size = tiohGetFileSize(h);
  ProfileTrack* t = nullptr;
  if (size >= 0) {
    _prfSOURCE src{h, _readTio, size >= 40 ? static_cast<uint64_t>(size) - 40 : 0};
    t = _prfTrackRead(&src, trackName);
  }
  tiohTermHandle(h);
  tioSetHandle(previous);
  return t;
}
