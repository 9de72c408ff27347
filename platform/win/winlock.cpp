// Single-instance lock: flock on a file in the configuration folder. The
// kernel drops the lock when its holder dies, so a crash leaves nothing stale.
// The file is never removed: unlinking it would let two processes lock two
// different files of the same name.
#include "platform/win/winlock.h"

#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

struct HeldLock {
  std::string name;
  int fd;
  pid_t owner;  // a forked child inherits the descriptor but not the lock
};

// ---- state -----------------------------------------------------------------

std::mutex g_mutex;
std::vector<HeldLock> g_held;

// ---- internal functions ----------------------------------------------------

// A plain file name: no delimiter, no "..", not "." and not empty.
bool plainName(const char* name) {
  return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && std::strcmp(name, ".") != 0 &&
         winNameIsContained(name);
}

// Drops entries inherited through fork: closing our copy of the descriptor
// leaves the parent's lock in place, and unlocking it would release the parent's.
void dropInherited() {
  pid_t self = getpid();
  std::erase_if(g_held, [self](const HeldLock& h) {
    if (h.owner == self) return false;
    close(h.fd);
    return true;
  });
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool winAcquireInstanceLock(const char* name) {
  if (!plainName(name)) return false;
  std::lock_guard<std::mutex> guard(g_mutex);
  dropInherited();
  // The path layer matches the file without case, so the names do too.
  for (const HeldLock& h : g_held)
    if (strcasecmp(h.name.c_str(), name) == 0) return true;
  std::string home = winConfigHome();
  if (home.empty() || winMkdirs(home.c_str()) != 0) return false;
  std::string path = home + "/" + name;
  int fd = winOpen(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    close(fd);
    return false;
  }
  // The holder's process id, for whoever looks at the file.
  std::string owner = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0) {
    ssize_t written = pwrite(fd, owner.data(), owner.size(), 0);
    (void)written;  // only informative
  }
  g_held.push_back(HeldLock{name, fd, getpid()});
  return true;
}

void winReleaseInstanceLock(const char* name) {
  if (!name) return;
  std::lock_guard<std::mutex> guard(g_mutex);
  dropInherited();
  std::erase_if(g_held, [name](const HeldLock& h) {
    if (strcasecmp(h.name.c_str(), name) != 0) return false;
    flock(h.fd, LOCK_UN);
    close(h.fd);
    return true;
  });
}
