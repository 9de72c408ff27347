// Lock files "<name>.$lock": exclusive use of a file name among cooperating
// processes. The lock is an flock on the companion file, so a crashed holder
// leaves no stale lock; the holder writes its owner text into the file so a
// refused caller can say who holds it.
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"

// ---- Types -----------------------------------------------------------------

struct _tioLOCK {
  char name[260];  // path of the lock file
  int fd;          // -1 = free slot
};

// ---- State -----------------------------------------------------------------

static _tioLOCK s_locks[TIO_LOCK_MAX] = {};
static bool s_locksReady = false;
static bool s_atExitSet = false;
static char s_lockInfo[128] = "";

// ---- Internal functions -----------------------------------------------------

static void _locksReady() {
  if (s_locksReady) return;
  for (auto& l : s_locks) l.fd = -1;
  s_locksReady = true;
}

static void _releaseSlot(_tioLOCK* l) {
  // Unlink while still holding the lock, so a waiter never locks a name we then remove.
  winRemove(l->name);
  close(l->fd);
  l->fd = -1;
  l->name[0] = 0;
}

static void _releaseAll() {
  if (!s_locksReady) return;
  for (auto& l : s_locks)
    if (l.fd >= 0) _releaseSlot(&l);
}

// Opens and locks the lock file; retries when the file we locked was unlinked
// by its previous holder in between (then a fresh file is the real lock).
static int _openLocked(const char* path, bool* busy) {
  *busy = false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = winOpen(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      if (errno == EWOULDBLOCK) *busy = true;
      return -1;
    }
    struct stat held, named;
    if (fstat(fd, &held) == 0 && winStat(path, &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return fd;
    close(fd);
  }
  return -1;
}

// ---- Public functions -------------------------------------------------------

void tioSetLockInfo(const char* text) { vekStrCopy(s_lockInfo, sizeof s_lockInfo, text ? text : ""); }

int tioLockFile(const char* name, char* owner, int ownerSize) {
  _locksReady();
  if (!name || !*name) {
    vekErrorCode = VEK_ERR_ARGUMENT;
    return 0;
  }
  _tioLOCK* slot = nullptr;
  for (auto& l : s_locks)
    if (l.fd < 0) {
      slot = &l;
      break;
    }
  if (!slot) {
    vekErrorCode = VEK_ERR_MEMORY;
    return 0;
  }
  std::string path = std::string(name) + ".$lock";
  if (path.size() >= sizeof slot->name) {
    vekErrorCode = VEK_ERR_ARGUMENT;
    return 0;
  }
  bool busy = false;
  int fd = _openLocked(path.c_str(), &busy);
  if (fd >= 0) {
    size_t n = std::strlen(s_lockInfo);
    if (ftruncate(fd, 0) != 0 || write(fd, s_lockInfo, n) != static_cast<ssize_t>(n)) {
      winRemove(path.c_str());
      close(fd);
      vekErrorCode = VEK_ERR_ARGUMENT;
      return 0;
    }
    slot->fd = fd;
    vekStrCopy(slot->name, sizeof slot->name, path.c_str());
    if (!s_atExitSet) {
      std::atexit(_releaseAll);
      s_atExitSet = true;
    }
    vekErrorCode = VEK_ERR_NONE;
    return 1;
  }
  if (!busy) {
    vekErrorCode = VEK_ERR_OPEN;
    return 0;
  }
  vekErrorCode = VEK_ERR_LOCKED;
  if (owner && ownerSize > 0) {
    owner[0] = 0;
    int in = winOpen(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      vekErrorCode = VEK_ERR_ARGUMENT;
      return 0;
    }
    int limit = ownerSize < 128 ? ownerSize : 128;
    ssize_t got = read(in, owner, static_cast<size_t>(limit - 1));
    close(in);
    owner[got > 0 ? got : 0] = 0;
  }
  return 0;
}

int tioUnlockFile(const char* name) {
  _locksReady();
  if (name) {
    std::string path = std::string(name) + ".$lock";
    for (auto& l : s_locks)
      if (l.fd >= 0 && strcasecmp(l.name, path.c_str()) == 0) {
        _releaseSlot(&l);
        vekErrorCode = VEK_ERR_NONE;
        return 1;
      }
  }
  vekErrorCode = VEK_ERR_OPEN;
  return 0;
}

int vekUserDllAttach(uint32_t reason) {
  if (reason == 0) _releaseAll();
  return 1;
}
