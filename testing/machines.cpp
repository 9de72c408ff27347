// Several game processes on one machine: ports, processes, reports.
#include "testing/machines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

// Starts and ends child processes for tests and collects what they produce. There are two ways to
// start one: spawnWith runs another program for spawnLogged and spawnFed, while forkChild
// continues this process's own code in a copy, and runInChild builds on that to carry a result
// back through a pipe. A started pid stays with the caller until killAndReap or a wait of its own,
// except in runInChild, which waits itself.
extern char** environ;

namespace drovak::testing {

int32_t freeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return 0;
  // The zeroed port makes bind pick a free one, which getsockname reads back; closing the socket
  // then lets the caller's process bind it.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  int32_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

namespace {

pid_t spawnWith(const std::string& program, const std::vector<std::string>& args, const std::string& output,
                int inputFd, int parentEnd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in order: descriptor 1 must be the file before 2 is copied from it, and both
  // then share one write position.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (inputFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    posix_spawn_file_actions_addclose(&actions, inputFd);
    posix_spawn_file_actions_addclose(&actions, parentEnd);
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

pid_t spawnLogged(const std::string& program, const std::vector<std::string>& args, const std::string& output) {
  return spawnWith(program, args, output, -1, -1);
}

pid_t spawnFed(const std::string& program, const std::vector<std::string>& args, const std::string& output,
               int* input) {
  int fds[2];
  // Close-on-exec keeps the writing end out of programs started later; a copy held there would
  // keep this child from seeing its end of input.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = spawnWith(program, args, output, fds[0], fds[1]);
  close(fds[0]);
  if (pid < 0) {
    close(fds[1]);
    return -1;
  }
  *input = fds[1];
  return pid;
}

void killAndReap(std::vector<pid_t>& pids) {
  for (pid_t& p : pids)
    if (p > 0) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
      // The mark keeps a second call from signalling a pid the system may have reused.
      p = -1;
    }
}

MachineReport readMachineReport(const std::string& path) {
  MachineReport r;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c"; a repeated key keeps its
    // last value.
    if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return r;
}

std::string reportValue(const MachineReport& report, const std::string& key) {
  const auto it = report.find(key);
  return it == report.end() ? "" : it->second;
}

pid_t forkChild(const std::function<void(int)>& work, int* fromChild) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // Unflushed stdio text would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    work(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *fromChild = fds[0];
  return pid;
}

bool runInChild(void* out, size_t size, const std::function<void(void*)>& work, long* peakRssKb) {
  int from = -1;
  const pid_t pid = forkChild(
      [&](int to) {
        std::vector<unsigned char> mine(size);
        work(mine.data());
        size_t sent = 0;
        while (sent < size) {
          const ssize_t n = write(to, mine.data() + sent, size - sent);
          if (n <= 0) _exit(1);
          sent += static_cast<size_t>(n);
        }
      },
      &from);
  if (pid < 0) return false;
  size_t got = 0;
  // Read before waiting: a result larger than the pipe holds would block the child in write while
  // the parent waited for its exit.
  while (got < size) {
    const ssize_t n = read(from, static_cast<unsigned char*>(out) + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(from);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (peakRssKb) *peakRssKb = usage.ru_maxrss;
  return got == size && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace drovak::testing
