// Child processes for program tests: posix_spawn with stdout and stderr sent
// to files, then waitpid. No shell is involved, so arguments arrive as given.
#include "testing/runprogram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

// Runs a child to its end and gathers its result. The form without a callback passes a null one
// on, and that choice decides between a blocking wait and polling. Output is read back from the
// capture files once the child has been reaped, with standard error also read at each poll.
extern char** environ;

namespace drovak::testing {

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch) {
  return runProgram(program, args, scratch, nullptr);
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& scratch, const ProgramMeanwhile& meanwhile) {
  ProgramResult r;
  const std::string outPath = scratch + "/child.out", errPath = scratch + "/child.err";
  std::vector<char*> argv;
  // These pointers borrow from program and args, which must stay unchanged until the spawn
  // returns.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.err = "cannot start " + program;
    return r;
  }
  int status = 0;
  for (;;) {
    // Without WNOHANG waitpid does not return 0, so an empty meanwhile is never called. An
    // interrupted wait goes round again.
    const pid_t ended = waitpid(pid, &status, meanwhile ? WNOHANG : 0);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR) return r;
    if (ended == 0) {
      meanwhile(pid, readAll(errPath));
      usleep(50 * 1000);
    }
  }
  // An exit with code 3 gives exitCode 3 and signal 0; death by signal 9 gives -1 and 9.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  r.out = readAll(outPath);
  r.err = readAll(errPath);
  return r;
}

}  // namespace drovak::testing
