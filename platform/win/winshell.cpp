// Opening a file through the desktop: xdg-open as a child of its own, its
// end waited for on a detached thread so that no zombie stays behind.
#include "platform/win/winshell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

extern char** environ;

// ---- state -----------------------------------------------------------------

namespace {

using winSHELLOPENER = int32_t (*)(const char* path);
winSHELLOPENER g_opener = nullptr;  // tests: an opener in place of xdg-open

}  // namespace

// ---- public functions ------------------------------------------------------

winSHELLOPENER winShellSetOpener(winSHELLOPENER opener) {
  const winSHELLOPENER previous = g_opener;
  g_opener = opener;
  return previous;
}

int32_t winShellOpen(const char* path) {
  if (!path || !*path) return 0;
  if (g_opener) return g_opener(path);
  std::string program = "xdg-open", name = path;
  char* argv[] = {program.data(), name.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return 0;
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return 1;
}
