// Saves that replace a file whole: the one home of the rule "temporary name
// beside the target, sync, keep the old mode, rename, sync the folder". A
// temporary file is locked while its writer lives, so the sweep that every
// save runs on its folder removes only what a killed writer left behind. A
// ".bak" is rotated after the new bytes are safe and before they go in place,
// so at every moment both names hold a whole file.
#include "platform/win/winpath.h"
#include "platform/win/winpath_local.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// ---- types -----------------------------------------------------------------

struct winSAVE {
  std::string target;  // resolved, a link followed
  std::string temp;
  std::string folder;
  int fd = -1;
  FILE* stream = nullptr;
  uint64_t written = 0;  // bytes handed to the file so far, for the test hook
  bool failed = false;   // a write failed: the save can only be dropped
};

// ---- state -----------------------------------------------------------------

namespace {

constexpr char kTempPrefix[] = ".~save.";
constexpr size_t kTempBaseMax = 160;  // keeps prefix, base, pid and counter under NAME_MAX
constexpr int kNameTries = 100;

std::atomic<unsigned> g_counter{0};
// Tests: sees every write and commit step of a save (winpath_testface.h).
winSAVEWRITEHOOK g_hook = nullptr;
void* g_hookUser = nullptr;

// ---- internal functions ----------------------------------------------------

// The field of a temporary name that says which process made it.
std::string pidField() { return "." + std::to_string(long(getpid())) + "."; }

// Temporary names beside `target` are this stem and a counter.
std::string tempStem(const std::string& folder, const std::string& target) {
  const size_t p = target.find_last_of('/');
  std::string base = p == std::string::npos ? target : target.substr(p + 1);
  if (base.size() > kTempBaseMax) base.resize(kTempBaseMax);
  return folder + "/" + kTempPrefix + base + pidField();
}

// True when the temporary name `name` was made by this process: its pid
// field is the one before the trailing counter.
bool madeHere(const char* name) {
  size_t end = std::strlen(name);
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  const std::string field = pidField();
  return end >= field.size() && std::strncmp(name + end - field.size(), field.data(), field.size()) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `fd` still is the file under `path` (no sweep took the name).
bool stillNamed(int fd, const std::string& path) {
  struct stat mine, named;
  return fstat(fd, &mine) == 0 && lstat(path.c_str(), &named) == 0 && sameFile(mine, named);
}

// Removes the temporary files of dead writers in `folder`: a live writer
// holds its file's lock until the rename has taken the name away. This
// process's own names are live ones: where locks are emulated by record
// locks (NFS) they never conflict within a process, and the sweep's close
// would drop that save's lock too.
void sweep(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  const size_t prefix = sizeof kTempPrefix - 1;
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, kTempPrefix, prefix) != 0 || madeHere(e->d_name)) continue;
    const std::string path = folder + "/" + e->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path)) unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

// A new temporary file beside `target`, locked where the file system has
// locks, or -1.
int createTemp(const std::string& folder, const std::string& target, std::string* temp) {
  const std::string stem = tempStem(folder, target);
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    *temp = stem + std::to_string(g_counter.fetch_add(1));
    const int fd = open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A sweep may have taken the name between the creation and the lock, or
    // hold the lock and be about to take it: either way the name is the
    // sweep's to remove. Where the file system has no locks no sweep can
    // take the file either, and it is used unlocked.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 ? stillNamed(fd, *temp) : errno != EWOULDBLOCK) return fd;
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The bytes the hook lets through of the next `size` (all without a hook).
size_t allowed(const winSAVE* s, size_t size, winSAVESTEP step = WIN_SAVE_WRITE) {
  if (!g_hook) return size;
  const size_t n = g_hook(s->target.c_str(), step, s->written, size, g_hookUser);
  return n < size ? n : size;
}

// False (errno EIO) when the hook fails the commit's `step`.
bool stepAllowed(const winSAVE* s, winSAVESTEP step) {
  if (allowed(s, 1, step) == 1) return true;
  errno = EIO;
  return false;
}

bool writeAll(winSAVE* s, const void* data, size_t size) {
  if (s->failed) {
    errno = EIO;  // bytes before these are missing
    return false;
  }
  s->failed = true;  // until every byte is written
  const size_t let = allowed(s, size);
  const char* p = static_cast<const char*>(data);
  for (size_t left = let; left > 0;) {
    const ssize_t n = write(s->fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
    s->written += uint64_t(n);
  }
  if (let < size) {
    errno = ENOSPC;
    return false;
  }
  s->failed = false;
  return true;
}

// stdio over the save's descriptor, writes through the hook.
ssize_t streamRead(void* cookie, char* buf, size_t size) {
  for (;;) {
    const ssize_t n = read(static_cast<winSAVE*>(cookie)->fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}
ssize_t streamWrite(void* cookie, const char* buf, size_t size) {
  return writeAll(static_cast<winSAVE*>(cookie), buf, size) ? ssize_t(size) : -1;
}
int streamSeek(void* cookie, off64_t* offset, int whence) {
  const off_t at = lseek(static_cast<winSAVE*>(cookie)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}
int streamClose(void*) { return 0; }  // the descriptor is the save's

void syncFolder(const std::string& folder) {
  const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  (void)fsync(dfd);
  close(dfd);
}

void release(winSAVE* s, bool removeTemp) {
  if (s->stream) std::fclose(s->stream);
  if (removeTemp) unlink(s->temp.c_str());
  if (s->fd >= 0) close(s->fd);
  delete s;
}

// `backup` becomes a second name of the file at `target` (a copy where the
// file system has no second names); the target itself is left alone.
bool keepBackup(const std::string& target, const char* backup) {
  if (winLinkAtomic(target.c_str(), backup)) return true;
  FILE* f = std::fopen(target.c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  char buffer[8192];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  const bool read = !std::ferror(f);
  std::fclose(f);
  return read && winWriteFileAtomic(backup, bytes.data(), bytes.size());
}

}  // namespace

// ---- public functions ------------------------------------------------------

winSAVE* winSaveBegin(const char* name) {
  if (!name || !*name) {
    errno = EINVAL;
    return nullptr;
  }
  std::string target = winResolvePath(name);
  if (target.empty() || target.back() == '/') {
    errno = EISDIR;
    return nullptr;
  }
  // A linked file is replaced where it lies: the link stays a link.
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  auto* s = new winSAVE;
  s->target = target;
  s->folder = winParentOf(target);
  sweep(s->folder);
  s->fd = createTemp(s->folder, target, &s->temp);
  if (s->fd < 0) {
    const int error = errno;
    delete s;
    errno = error;
    return nullptr;
  }
  // An existing file keeps its permissions.
  if (stat(target.c_str(), &st) == 0) (void)fchmod(s->fd, st.st_mode & 07777);
  return s;
}

bool winSaveWrite(winSAVE* save, const void* data, size_t size) {
  if (!save || (size > 0 && !data)) return false;
  return writeAll(save, data, size);
}

FILE* winSaveStream(winSAVE* save) {
  if (!save) return nullptr;
  if (!save->stream) {
    const cookie_io_functions_t io = {streamRead, streamWrite, streamSeek, streamClose};
    save->stream = fopencookie(save, "w+", io);
  }
  return save->stream;
}

int64_t winSaveSize(winSAVE* save) {
  struct stat st;
  if (!save || (save->stream && std::fflush(save->stream) != 0) || fstat(save->fd, &st) != 0) return -1;
  return st.st_size;
}

bool winSaveCommit(winSAVE* save, const char* backup, bool* backupKept) {
  if (backupKept) *backupKept = false;
  if (!save) return false;
  // A stream may have dropped the bytes of a failed write and flush clean.
  bool ok = !save->failed && (!save->stream || (std::fflush(save->stream) == 0 && !std::ferror(save->stream)));
  ok = ok && stepAllowed(save, WIN_SAVE_SYNC) && fsync(save->fd) == 0;
  if (ok && backup && *backup) {
    struct stat st;
    if (stat(save->target.c_str(), &st) == 0) {
      const bool kept = keepBackup(save->target, backup);
      if (backupKept) *backupKept = kept;
    }
  }
  ok = ok && stepAllowed(save, WIN_SAVE_RENAME) && rename(save->temp.c_str(), save->target.c_str()) == 0;
  const int error = errno;
  if (ok) syncFolder(save->folder);  // the rename itself; failing here loses nothing
  release(save, !ok);
  errno = error;
  return ok;
}

void winSaveAbort(winSAVE* save) {
  if (save) release(save, true);
}

bool winWriteFileAtomic(const char* name, const void* data, size_t size, const char* backup, bool* backupKept) {
  if (backupKept) *backupKept = false;
  if (size > 0 && !data) return false;
  winSAVE* s = winSaveBegin(name);
  if (!s) return false;
  if (!winSaveWrite(s, data, size)) {
    const int error = errno;
    winSaveAbort(s);
    errno = error;
    return false;
  }
  return winSaveCommit(s, backup, backupKept);
}

bool winLinkAtomic(const char* existing, const char* name) {
  if (!existing || !*existing || !name || !*name) return false;
  const std::string from = winResolvePath(existing), target = winResolvePath(name);
  if (target.empty() || target.back() == '/') return false;
  // A file we may not read is linked without its lock (a sweep meeting its
  // temporary name then may take it, and the link fails: no harm).
  const int fd = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat file, there;
  if ((fd >= 0 ? fstat(fd, &file) : stat(from.c_str(), &file)) != 0 || !S_ISREG(file.st_mode)) {
    if (fd >= 0) close(fd);
    return false;
  }
  // Already one file: a rename between two names of it would do nothing and
  // leave the temporary name behind.
  if (stat(target.c_str(), &there) == 0 && sameFile(there, file)) {
    if (fd >= 0) close(fd);
    return true;
  }
  // The temporary name is one more name of a locked file: no sweep takes it.
  const std::string folder = winParentOf(target);
  sweep(folder);
  bool linked = false;
  std::string temp;
  // A lock held elsewhere (another process linking it, a sweep looking at
  // one of its temporary names) is not waited for: the caller copies instead.
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const std::string stem = tempStem(folder, target);
    for (int attempt = 0; attempt < kNameTries && !linked; ++attempt) {
      temp = stem + std::to_string(g_counter.fetch_add(1));
      linked = linkat(AT_FDCWD, from.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!linked && errno != EEXIST) break;
    }
  }
  bool ok = linked && rename(temp.c_str(), target.c_str()) == 0;
  if (linked && !ok) unlink(temp.c_str());
  if (fd >= 0) close(fd);
  return ok;
}

void winSaveSetWriteHook(winSAVEWRITEHOOK hook, void* user) {
  g_hook = hook;
  g_hookUser = user;
}
