// Starting programs: the game from the install folder with posix_spawn (an
// argument vector, never a shell), or tied to this process by its
// parent-death signal when this program waits on it; the documentation with
// xdg-open; a bounded wait for a child by polling waitpid, which a quit
// signal cuts short, and the end of a child that outstays it.
// Depends on: POSIX spawn and wait; the platform path layer.
#include "setup/setup.h"

#include "platform/win/winpath.h"
#include "platform/win/winquit.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

extern char** environ;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr long kWaitStepNs = 50 * 1000 * 1000;
constexpr int kEndSteps = 100;  // 5 s for a child to end after SIGTERM

std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// A child that gets SIGTERM when this process ends (its parent-death
// signal, which posix_spawn cannot set): fork, then only async-signal-safe
// calls before execve; a failed exec reports its errno through a pipe that
// the exec closes.
int spawnTied(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  std::vector<char*> argv = argvOf(program, args);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    errno = e;
    return -1;
  }
  if (pid == 0) {
    int e = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) e = ESRCH;
    else if (!folder.empty() && ::chdir(folder.c_str()) != 0) e = errno;
    else {
      ::execve(program.c_str(), argv.data(), environ);
      e = errno;
    }
    (void)!::write(report[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(report[1]);
  int e = 0;
  ssize_t n;
  while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    ::waitpid(pid, nullptr, 0);
    errno = e;
    return -1;
  }
  return pid;
}

int spawnIn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            bool searchPath) {
  std::vector<char*> argv = argvOf(program, args);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  int rc = 0;
  // The working folder is set in the child only (glibc 2.29 and later).
  if (!folder.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = -1;
  if (rc == 0)
    rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                    : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int setupSpawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               bool tied) {
  if (program.empty() || program[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  const std::string path = winResolvePath(program.c_str());
  return tied ? spawnTied(path, args, folder) : spawnIn(path, args, folder, false);
}

int setupOpenDocs(const std::string& installFolder) {
  if (installFolder.empty()) {
    errno = ENOENT;
    return -1;
  }
  const std::string page = winResolvePath((installFolder + "/" SETUP_DOCS_FILE).c_str());
  if (!winExists(page.c_str())) {
    errno = ENOENT;
    return -1;
  }
  return spawnIn("xdg-open", {page}, installFolder, true);
}

bool setupWaitChild(int pid, int seconds) {
  if (pid <= 0) return false;
  const long steps = long(seconds) * 1000000000L / kWaitStepNs;
  for (long i = 0; i <= steps; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (winQuitSignal()) return false;
    if (i < steps) {
      timespec ts{0, kWaitStepNs};
      nanosleep(&ts, nullptr);
    }
  }
  return false;
}

void setupEndChild(int pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < kEndSteps; ++i) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return;
    timespec ts{0, kWaitStepNs};
    nanosleep(&ts, nullptr);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}
