// Stream back end over a C FILE (kind 1). The position counter follows every
// byte moved, so tell with position tracking and the end test agree with the
// memory back end; short writes and failed flushes set the error state.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "core/dataio/tio_backend_local.h"
#include "platform/win/winpath.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

bool _readOnly(const tioHANDLE* h) { return (h->flags & 0xB) == TIO_READ && !(h->flags & TIO_UPDATE); }

// Files read only read ahead in the handle's own buffer (given at set-up);
// the FILE, unbuffered then, sees only whole pieces. Update streams keep the
// stdio buffer and read through it.
struct FileRaw {
  static size_t rawRead(tioHANDLE* h, void* p, size_t n) { return fread_unlocked(p, 1, n, h->file); }
  static bool buffered(tioHANDLE* h) { return h->readAhead != nullptr; }
};

struct FileIO : tioReadAhead<FileRaw> {
  static bool write(tioHANDLE* h, const void* p, size_t n) {
    size_t put = fwrite_unlocked(p, 1, n, h->file);
    h->position += static_cast<int32_t>(put);
    if (put != n) {
      _tioShortWrite(h, errno);
      return false;
    }
    return true;
  }
};

using Ops = tioStream<FileIO>;

int32_t _tell(tioHANDLE* h) {
  if ((h->flags & TIO_POSITION) || h->readAhead) return h->position;
  long at = std::ftell(h->file);
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t _seek(tioHANDLE* h, int32_t offset, int origin) {
  static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return -1;
  // A reading stream keeps its piece for a seek inside it; the FILE stands
  // ahead of the position by what is read ahead. Update streams always seek:
  // C needs one between reading and writing.
  if (h->readAhead && origin == 1) {
    int64_t target = static_cast<int64_t>(h->position) + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    offset = static_cast<int32_t>(target);
    origin = 0;
  }
  if (origin == 0 && _tioReadAheadSeek(h, offset)) return offset;
  if (std::fseek(h->file, offset, whence[origin]) != 0) return -1;
  h->readFill = h->readAt = 0;
  long at = std::ftell(h->file);
  if (at < 0 || at > INT32_MAX) return -1;
  h->position = static_cast<int32_t>(at);
  return h->position;
}

int _eof(tioHANDLE* h) {
  // Reading ahead meets the end before the position does.
  if (std::feof(h->file) && h->readAt >= h->readFill) return 1;
  int32_t size = _tioStreamSize(h);
  return size >= 0 && h->position >= size ? 1 : 0;
}

}  // namespace

// ---- Public functions (library-internal) ------------------------------------------

void _tioSetupFileOps(tioHANDLE* h) {
  // Without its own piece (short memory) a reading FILE keeps the stdio buffer.
  if (_readOnly(h) && !h->readAhead && _tioAllocReadAhead(h) && std::setvbuf(h->file, nullptr, _IONBF, 0) != 0) {
    vekFree(h->readAhead);
    h->readAhead = nullptr;
  }
  Ops::fill(h, _tell, _seek, _eof);
}

// Sizes that may have changed are asked of the system; apart, so the common
// answers (memory, files read) stay small enough to inline.
[[gnu::noinline]] static int32_t _askedSize(tioHANDLE* h) {
  struct stat st;
  switch (h->kind) {
    case TIO_KIND_FILE:
      if (h->save) {
        const int64_t size = winSaveSize(h->save);
        return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
      }
      if (std::fflush(h->file) != 0) return -1;
      if (fstat(fileno(h->file), &st) != 0 || st.st_size > INT32_MAX) return -1;
      return static_cast<int32_t>(st.st_size);
    case TIO_KIND_FD:
      if (fstat(h->fd, &st) != 0 || st.st_size > INT32_MAX) return -1;
      return static_cast<int32_t>(st.st_size);
    default: return -1;
  }
}

int32_t _tioStreamSize(tioHANDLE* h) {
  if (h->kind == TIO_KIND_MEMORY || ((h->kind == TIO_KIND_FILE || h->kind == TIO_KIND_FD) && _readOnly(h)))
    return h->size;
  return _askedSize(h);
}

// Notes the size of a file opened for reading once: it does not change under us.
void _tioFileNoteSize(tioHANDLE* h) {
  struct stat st;
  int fd = h->kind == TIO_KIND_FD ? h->fd : fileno(h->file);
  if (fstat(fd, &st) == 0 && st.st_size <= INT32_MAX) h->size = static_cast<int32_t>(st.st_size);
  else h->size = -1;
}

int _tioFileClose(tioHANDLE* h) {
  if (!h->file) return 1;
  // A save's stream is the save's: its commit syncs and closes it.
  bool ok = std::fflush(h->file) == 0;
  if (!h->save && std::fclose(h->file) != 0) ok = false;
  h->file = nullptr;
  return ok ? 1 : 0;
}
