// A small program that crashes on purpose, built without sanitizers (they
// would catch the faults first): it installs the crash handler with its log
// open, then faults as its first argument says. Started again with the
// report option it prints what it was given and fails, as the game's
// report does after its dialog. Its plain form does not answer the report
// option, so the handler hands the fault back.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/win/wincrash.h"

// The mark of a program that answers the report option (the plain child,
// built without it, does not).
#ifndef CRASH_CHILD_PLAIN
extern "C" __attribute__((visibility("default"), used)) const int winCrashReportsHandled = 1;
#endif

namespace {

volatile int g_zero = 0;
volatile int g_sink = 0;

__attribute__((noinline)) int deeper(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  // Never true at run time; the compiler cannot know.
  if (depth < 0) return 0;
  return deeper(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], WIN_CRASH_OPTION) == 0) {
    std::printf("report %s %s\n", argv[2], argv[3]);
    return 1;
  }
  if (argc < 3) return 2;
  // The log the handler finds by its name among the open descriptors.
  const int log = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (log < 0 || !winCrashInstall("crash_child.log")) return 3;
  const char* how = argv[1];
  if (std::strcmp(how, "null") == 0) {
    *static_cast<volatile int*>(nullptr) = 1;
  } else if (std::strcmp(how, "divide-thread") == 0) {
    std::thread t([] {
      winCrashThreadBegin();
      g_sink = 7 / g_zero;
    });
    t.join();
  } else if (std::strcmp(how, "stack-thread") == 0) {
    std::thread t([] {
      winCrashThreadBegin();
      g_sink = deeper(1);
    });
    t.join();
  } else if (std::strcmp(how, "stack") == 0) {
    g_sink = deeper(1);
  } else if (std::strcmp(how, "trap") == 0) {
    raise(SIGTRAP);
  }
  return 0;
}
