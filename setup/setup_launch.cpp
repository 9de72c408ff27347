// Starting programs: the game from the install folder with posix_spawn (an
// argument vector, never a shell), the documentation with xdg-open, and a
// bounded wait for a child by polling waitpid.
// Depends on: POSIX spawn and wait; the platform path layer.
#include "setup/setup.h"

#include "platform/win/winpath.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

extern char** environ;

// ---- internal functions ----------------------------------------------------

namespace {

constexpr long kWaitStepNs = 50 * 1000 * 1000;

int spawnIn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            bool searchPath) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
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

int setupSpawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  if (program.empty() || program[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  return spawnIn(winResolvePath(program.c_str()), args, folder, false);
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
    if (i < steps) {
      timespec ts{0, kWaitStepNs};
      nanosleep(&ts, nullptr);
    }
  }
  return false;
}
