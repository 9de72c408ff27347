// Opening streams: by name (pack files first, then the disk through the path
// layer), over memory, over a file descriptor, and whole files through
// memory. Files opened for writing are written under a temporary name and
// replace their target only when closed without error.
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/dataio/tio_local.h"
#include "platform/win/winpath.h"

// ---- State ------------------------------------------------------------------------

namespace {

// Null until tioSetPackLookup installs one; while it is null, tioInitFile goes straight to the
// disk.
tioPACKLOOKUP s_lookup = nullptr;
// Needed only for entries flagged TIO_PACK_SCRAMBLED; while it is null, _openPacked turns those
// down.
tioPACKUNSCRAMBLE s_unscramble = nullptr;

}  // namespace

// ---- Internal functions ---------------------------------------------------------

static bool _modeOk(uint32_t mode) {
  // The mask keeps just the access bits, so other flags never matter here. TIO_NEWRW is refused:
  // only tioInitFile takes it.
  uint32_t m = mode & 0xB;
  return m == TIO_READ || m == TIO_WRITE;
}

// Call this last, once the back end has filled the operation table: restricting first would be
// undone by the fill. Registering comes before tioSetHandle, which accepts only live records.
static void _activate(tioHANDLE* h) {
  _tioRestrictOps(h);
  _tioRegisterLive(h);
  tioSetHandle(h);
}

// Ownership of data passes to the handle only on success. After a null return the buffer is
// untouched and the caller must still free it.
tioHANDLE* _tioInitMemoryOwn(void* data, int32_t size, uint32_t mode) {
  tioHANDLE* h = _tioCreateRecord(mode);
  if (!h) return nullptr;
  h->kind = TIO_KIND_MEMORY;
  h->data = static_cast<unsigned char*>(data);
  h->size = size;
  h->capacity = data ? size : 0;
  h->position = 0;
  _tioSetupMemOps(h);
  _activate(h);
  return h;
}

// A packed entry as a memory handle; null (and the disk is tried) on any doubt.
static tioHANDLE* _openPacked(const char* name, uint32_t mode) {
  uint32_t offset = 0, size = 0, flags = 0;
  char password[64] = {0};
  tioHANDLE* pack = nullptr;
  if (!s_lookup(name, &offset, &size, &flags, password, sizeof(password), &pack) || !pack) return nullptr;
  if ((flags & TIO_PACK_SCRAMBLED) && !s_unscramble) return nullptr;
  int32_t packSize = _tioStreamSize(pack);
  // Testing offset first keeps the subtraction from wrapping. With a pack of 1000 bytes and offset
  // 900, 100 bytes remain, so a size of 200 is refused. The INT32_MAX limit keeps size + 1 and the
  // later signed casts in range.
  if (packSize < 0 || size >= static_cast<uint32_t>(INT32_MAX) || offset > static_cast<uint32_t>(packSize) ||
      size > static_cast<uint32_t>(packSize) - offset)
    return nullptr;
  // The extra byte holds a NUL after the data and is not counted in the handle's size; it also
  // keeps the request above zero for an empty entry.
  unsigned char* buffer = static_cast<unsigned char*>(vekMalloc(size + 1));
  if (!buffer) return nullptr;
  buffer[size] = 0;
  tioHANDLE* previous = tioGetHandle();
  // The pack handle is shared by its entries, so its error bit is put back after the read: one bad
  // entry must not leave the whole pack marked as failed.
  uint32_t state = pack->flags & TIO_ERROR;
  tioSetHandle(pack);
  bool ok = tiohbSeek(pack, static_cast<int32_t>(offset), 0) == static_cast<int32_t>(offset);
  if (ok && size) ok = tiohbRead(pack, buffer, 1, static_cast<int>(size)) == static_cast<int>(size);
  ok = ok && !(pack->flags & TIO_ERROR);
  pack->flags = (pack->flags & ~TIO_ERROR) | state;
  tioSetHandle(previous);
  if (!ok) {
    vekFree(buffer);
    return nullptr;
  }
  // Works in place, so it has to run before the buffer is handed to the memory handle.
  if (flags & TIO_PACK_SCRAMBLED) s_unscramble(buffer, size, password);
  tioHANDLE* h = _tioInitMemoryOwn(buffer, static_cast<int32_t>(size), mode);
  if (!h) {
    vekFree(buffer);
    return nullptr;
  }
  vekStrCopy(h->fileName, sizeof(h->fileName), name);
  return h;
}

static tioHANDLE* _openWhole(const char* name, uint32_t mode) {
  // Without TIO_WHOLE the nested tioInitFile opens a plain stream instead of coming back here.
  uint32_t inner = mode & ~TIO_WHOLE;
  if (!(mode & TIO_READ)) {
    // Nothing is opened on disk for writing: output collects in an empty memory handle that
    // carries the target's name.
    tioHANDLE* h = tioInitMemory(nullptr, 0, mode);
    if (!h) {
      vekErrorCode = VEK_ERR_ARGUMENT;
      return nullptr;
    }
    vekStrCopy(h->fileName, sizeof(h->fileName), name);
    vekErrorCode = VEK_ERR_NONE;
    return h;
  }
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* f = tioInitFile(name, inner);
  if (!f) return nullptr;
  int32_t size = tiohGetFileSize(f);
  void* buffer = size >= 0 ? vekMalloc(static_cast<size_t>(size) + 1) : nullptr;
  if (!buffer) {
    tiohTermHandle(f);
    tioSetHandle(previous);
    vekErrorCode = size >= 0 ? VEK_ERR_MEMORY : VEK_ERR_ARGUMENT;
    return nullptr;
  }
  bool ok = size == 0 || tiohbRead(f, buffer, 1, size) == size;
  // The error state has to be read before the handle is closed on the next line.
  ok = ok && !tiohGetErrorState(f);
  tiohTermHandle(f);
  tioHANDLE* h = ok ? _tioInitMemoryOwn(buffer, size, inner) : nullptr;
  if (!h) {
    vekFree(buffer);
    // Opening f made it the current handle, so a failure must bring back the caller's.
    tioSetHandle(previous);
    vekErrorCode = VEK_ERR_ARGUMENT;
    return nullptr;
  }
  vekStrCopy(h->fileName, sizeof(h->fileName), name);
  vekErrorCode = VEK_ERR_NONE;
  return h;
}

// ---- Public functions -------------------------------------------------------------

tioPACKLOOKUP tioSetPackLookup(tioPACKLOOKUP lookup) {
  tioPACKLOOKUP old = s_lookup;
  s_lookup = lookup;
  return old;
}

tioPACKUNSCRAMBLE tioSetPackUnscramble(tioPACKUNSCRAMBLE unscramble) {
  tioPACKUNSCRAMBLE old = s_unscramble;
  s_unscramble = unscramble;
  return old;
}

tioHANDLE* tioInitFile(const char* name, uint32_t mode) {
  // The name must fit fileName with its NUL, so 255 characters is the longest accepted.
  if (!_tioStarted() || !name || !*name || std::strlen(name) >= TIO_NAME_MAX) {
    vekErrorCode = VEK_ERR_ARGUMENT;
    return nullptr;
  }
  char fm[4] = {0, 'b', 0, 0};
  switch (mode & 0xB) {
    case TIO_READ:
      // Set before the pack lookup, so packed and disk streams both get the flag.
      if (mode & TIO_BINARY) mode |= TIO_POSITION;
      fm[0] = 'r';
      if (!(mode & TIO_NOPACK) && s_lookup) {
        tioHANDLE* h = _openPacked(name, mode & ~TIO_WHOLE);
        if (h) {
          vekErrorCode = VEK_ERR_NONE;
          return h;
        }
      }
      break;
    case TIO_WRITE: fm[0] = (mode & TIO_APPEND) ? 'a' : 'w'; break;
    case TIO_NEWRW:
      fm[0] = 'w';
      fm[2] = '+';
      mode |= TIO_BINARY;
      break;
    default: vekErrorCode = VEK_ERR_ARGUMENT; return nullptr;
  }
  if (mode & TIO_WHOLE) return _openWhole(name, mode);
  if ((mode & TIO_NOEXIST) && winExists(name)) {
    vekErrorCode = VEK_ERR_EXISTS;
    return nullptr;
  }
  if (mode & TIO_UPDATE) fm[2] = '+';
  // A new file is a save: it replaces its target whole when closed.
  winSAVE* save = fm[0] == 'w' ? winSaveBegin(name) : nullptr;
  // Only 'w' modes go through a save, and a save that cannot begin is an open error, with no
  // fallback to writing the target directly. Reading, updating and appending open the named file
  // itself.
  FILE* file = save ? winSaveStream(save) : fm[0] == 'w' ? nullptr : winFopen(name, fm);
  if (!file) {
    winSaveAbort(save);
    vekErrorCode = VEK_ERR_OPEN;
    return nullptr;
  }
  tioHANDLE* h = _tioCreateRecord(mode);
  if (!h) {
    // The stream belongs to the save when there is one, so exactly one of the two releases it.
    if (save) winSaveAbort(save);
    else std::fclose(file);
    vekErrorCode = VEK_ERR_MEMORY;
    return nullptr;
  }
  h->save = save;
  h->kind = TIO_KIND_FILE;
  h->file = file;
  vekStrCopy(h->fileName, sizeof(h->fileName), name);
  long at = std::ftell(file);
  // A failed ftell (-1) or an offset beyond INT32_MAX is recorded as 0.
  h->position = at > 0 && at <= INT32_MAX ? static_cast<int32_t>(at) : 0;
  if ((mode & 0xB) == TIO_READ && !(mode & TIO_UPDATE)) _tioFileNoteSize(h);
  _tioSetupFileOps(h);
  _activate(h);
  vekErrorCode = VEK_ERR_NONE;
  return h;
}

// Works on a private copy, so the caller may release data at once. A length of zero or less gives
// an empty stream, and data may then be null.
tioHANDLE* tioInitMemory(const void* data, int32_t length, uint32_t mode) {
  if (!_tioStarted() || !_modeOk(mode)) return nullptr;
  if (length > 0 && !data) return nullptr;
  void* copy = nullptr;
  if (length > 0) {
    copy = vekMalloc(static_cast<size_t>(length));
    if (!copy) return nullptr;
    std::memcpy(copy, data, static_cast<size_t>(length));
  }
  tioHANDLE* h = _tioInitMemoryOwn(copy, length > 0 ? length : 0, mode);
  if (!h) vekFree(copy);
  return h;
}

tioHANDLE* tioInitHandle(int fd, uint32_t mode) {
  if (!_tioStarted() || !_modeOk(mode) || fd < 0) return nullptr;
  tioHANDLE* h = _tioCreateRecord(mode);
  if (!h) return nullptr;
  h->kind = TIO_KIND_FD;
  h->fd = fd;
  // Starts from the descriptor's present offset. On a pipe lseek fails with -1 and the position
  // becomes 0.
  off_t at = lseek(fd, 0, SEEK_CUR);
  h->position = at > 0 && at <= INT32_MAX ? static_cast<int32_t>(at) : 0;
  if ((mode & 0xB) == TIO_READ && !(mode & TIO_UPDATE)) _tioFileNoteSize(h);
  _tioSetupFdOps(h);
  _activate(h);
  return h;
}

// Saves the whole buffer whatever the current position, and leaves the handle open and unchanged.
int tiohMemFlushFile(tioHANDLE* h, const char* name, int append) {
  h = _tioH(h);
  if (h->kind != TIO_KIND_MEMORY || !name || !*name) return 0;
  size_t size = h->size > 0 ? static_cast<size_t>(h->size) : 0;
  bool ok;
  if (append) {
    FILE* f = winFopen(name, "ab");
    if (!f) return 0;
    ok = std::fwrite(h->data, 1, size, f) == size;
    // The call stands left of && so that flush and close run even after a failed write; a full
    // disk may show up only there.
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = winWriteFileAtomic(name, size ? static_cast<const void*>(h->data) : "", size);
  }
  if (!ok) tioError("Error saving file %s (disk full?)", name);
  return ok ? 1 : 0;
}
