// Stream back end over a POSIX file descriptor (kind 2), the stand-in for
// the Win32 file handle kind. Writes go straight to the descriptor; a handle
// opened only for reading reads ahead (tioReadAhead). The position counter
// advances on every read and write.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/dataio/tio_backend_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

size_t _readFd(int fd, void* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, static_cast<char*>(p) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// Read-ahead only where nothing else moves the descriptor's offset.
struct FdRaw {
  static size_t rawRead(tioHANDLE* h, void* p, size_t n) { return _readFd(h->fd, p, n); }
  static bool buffered(tioHANDLE* h) {
    if ((h->flags & 0xB) != TIO_READ || (h->flags & TIO_UPDATE)) return false;
    if (!h->readAhead) _tioAllocReadAhead(h);
    return h->readAhead != nullptr;
  }
};

struct FdIO : tioReadAhead<FdRaw> {
  static bool write(tioHANDLE* h, const void* p, size_t n) {
    size_t put = 0;
    while (put < n) {
      ssize_t r = ::write(h->fd, static_cast<const char*>(p) + put, n - put);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      put += static_cast<size_t>(r);
    }
    h->position += static_cast<int32_t>(put);
    if (put != n) {
      _tioShortWrite(h, errno ? errno : ENOSPC);
      return false;
    }
    return true;
  }
};

using Ops = tioStream<FdIO>;

int32_t _tell(tioHANDLE* h) {
  if ((h->flags & TIO_POSITION) || h->readAhead) return h->position;
  off_t at = lseek(h->fd, 0, SEEK_CUR);
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t _seek(tioHANDLE* h, int32_t offset, int origin) {
  static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return -1;
  if (h->readAhead) {
    // The descriptor is ahead of the position by what was read ahead.
    if (origin == 1) {
      int64_t target = static_cast<int64_t>(h->position) + offset;
      if (target < 0 || target > INT32_MAX) return -1;
      offset = static_cast<int32_t>(target);
      origin = 0;
    }
    if (origin == 0 && _tioReadAheadSeek(h, offset)) return offset;
  }
  off_t at = lseek(h->fd, offset, whence[origin]);
  if (at < 0 || at > INT32_MAX) {
    // A refused seek leaves the reads where they stood, read-ahead included.
    if (at >= 0) lseek(h->fd, static_cast<off_t>(h->position) + (h->readFill - h->readAt), SEEK_SET);
    return -1;
  }
  h->readFill = h->readAt = 0;
  h->position = static_cast<int32_t>(at);
  return h->position;
}

int _eof(tioHANDLE* h) {
  struct stat st;
  if (fstat(h->fd, &st) != 0) return 1;
  return h->position >= st.st_size ? 1 : 0;
}

}  // namespace

// ---- Public functions (library-internal) ------------------------------------------

void _tioSetupFdOps(tioHANDLE* h) { Ops::fill(h, _tell, _seek, _eof); }

int _tioFdClose(tioHANDLE* h) {
  if (h->fd < 0) return 1;
  bool ok = true;
  if ((h->flags & (TIO_WRITE | TIO_NEWRW | TIO_UPDATE)) && fsync(h->fd) != 0 && errno != EINVAL) ok = false;
  if (::close(h->fd) != 0) ok = false;
  h->fd = -1;
  return ok ? 1 : 0;
}
