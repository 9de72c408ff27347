// Stream back end over a C FILE (kind 1). The position counter follows every
// byte moved, so tell with position tracking and the end test agree with the
// memory back end; short writes and failed flushes set the error state.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "core/dataio/tio_backend_local.h"

// ---- Internal functions -----------------------------------------------------------

namespace {

constexpr size_t kFileBuffer = 65536;
// Values up to a 3D point are read byte by byte: getc_unlocked is inline,
// fread_unlocked a call with bookkeeping of its own.
constexpr size_t kSmallRead = 12;

struct FileIO {
  static size_t avail(tioHANDLE*) { return SIZE_MAX; }
  static size_t read(tioHANDLE* h, void* p, size_t n) {
    size_t got = 0;
    if (n <= kSmallRead) {
      unsigned char* out = static_cast<unsigned char*>(p);
      for (int c; got < n && (c = getc_unlocked(h->file)) != EOF;) out[got++] = static_cast<unsigned char>(c);
    } else {
      got = fread_unlocked(p, 1, n, h->file);
    }
    h->position += static_cast<int32_t>(got);
    return got;
  }
  static bool write(tioHANDLE* h, const void* p, size_t n) {
    size_t put = fwrite_unlocked(p, 1, n, h->file);
    h->position += static_cast<int32_t>(put);
    if (put != n) {
      _tioShortWrite(h, errno);
      return false;
    }
    return true;
  }
  static int getByte(tioHANDLE* h) {
    int c = getc_unlocked(h->file);
    if (c == EOF) return -1;
    ++h->position;
    return c;
  }
};

using Ops = tioStream<FileIO>;

bool _readOnly(const tioHANDLE* h) { return (h->flags & 0xB) == TIO_READ && !(h->flags & TIO_UPDATE); }

int32_t _tell(tioHANDLE* h) {
  if (h->flags & TIO_POSITION) return h->position;
  long at = std::ftell(h->file);
  return at < 0 || at > INT32_MAX ? -1 : static_cast<int32_t>(at);
}

int32_t _seek(tioHANDLE* h, int32_t offset, int origin) {
  static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return -1;
  // A read-only stream already there keeps its buffer (a seek would drop it).
  // Update streams always seek: C needs one between reading and writing.
  if (origin == 0 && offset == h->position && _readOnly(h) && !std::feof(h->file)) return offset;
  if (std::fseek(h->file, offset, whence[origin]) != 0) return -1;
  long at = std::ftell(h->file);
  if (at < 0 || at > INT32_MAX) return -1;
  h->position = static_cast<int32_t>(at);
  return h->position;
}

int _eof(tioHANDLE* h) {
  if (std::feof(h->file)) return 1;
  int32_t size = _tioStreamSize(h);
  return size >= 0 && h->position >= size ? 1 : 0;
}

}  // namespace

// ---- Public functions (library-internal) ------------------------------------------

void _tioSetupFileOps(tioHANDLE* h) {
  // glibc reads a FILE in 4 KiB pieces unless it is handed a buffer (a size
  // alone is ignored); files read get 64 KiB.
  if (_readOnly(h) && !h->fileBuffer && (h->fileBuffer = static_cast<unsigned char*>(vekMalloc(kFileBuffer))) &&
      std::setvbuf(h->file, reinterpret_cast<char*>(h->fileBuffer), _IOFBF, kFileBuffer) != 0) {
    vekFree(h->fileBuffer);
    h->fileBuffer = nullptr;
  }
  Ops::fill(h, _tell, _seek, _eof);
}

// Sizes that may have changed are asked of the system; apart, so the common
// answers (memory, files read) stay small enough to inline.
[[gnu::noinline]] static int32_t _askedSize(tioHANDLE* h) {
  struct stat st;
  switch (h->kind) {
    case TIO_KIND_FILE:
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
  bool ok = std::fflush(h->file) == 0;
  if (ok && h->tempName) ok = fsync(fileno(h->file)) == 0;
  if (std::fclose(h->file) != 0) ok = false;
  h->file = nullptr;
  vekFree(h->fileBuffer);  // the FILE used it up to its close
  h->fileBuffer = nullptr;
  return ok ? 1 : 0;
}
