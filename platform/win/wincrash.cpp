// The crash handler itself: install, per-thread alternate stacks, and the
// signal handler, which uses only async-signal-safe calls (write, execve)
// over buffers prepared at install. The report's dialog is in
// wincrash_report.cpp, so a small program can carry the handler alone.
#include "platform/win/wincrash.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

// Catches hardware faults and turns them into one text line and, where the program supports it, a
// fresh run of its executable with the details as arguments. Path lookup, the log search and the
// symbol lookup happen at install, which leaves its results in file-wide buffers. The handler only
// fills in the kind and address, writes, then replaces the process or puts the earlier handler
// back. Alternate stacks are per thread, so each thread needs its own before it overflows.
extern char** environ;

// ---- state -----------------------------------------------------------------

namespace {

constexpr size_t ALT_STACK = 64 * 1024;
constexpr size_t PATH_MAX_BYTES = 4096;
// A fault this close below the stack pointer is the stack running out.
constexpr uintptr_t STACK_REACH = 256 * 1024;

char g_program[PATH_MAX_BYTES];
char g_logPath[PATH_MAX_BYTES];
int g_logFd = -1;
char g_kindArg[4];
char g_addressArg[20];
char g_option[] = WIN_CRASH_OPTION;
// The entries point at static buffers, so after a fault the handler has no argument list to build.
char* g_argv[] = {g_program, g_option, g_kindArg, g_addressArg, nullptr};
char g_line[WIN_CRASH_LINE];
bool g_report = false;  // the program answers the report option
constexpr int SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE};
// Entry i belongs to SIGNALS[i]; install and handler both rely on that pairing.
struct sigaction g_previous[3];  // the handlers before the first install
bool g_installed = false;

struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (!memory) return;
    // The kernel must stop using the stack before its pages go, or a signal in between would run
    // on unmapped memory.
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, ALT_STACK);
  }
};
thread_local AltStack t_stack;

// ---- internal functions ----------------------------------------------------

int appendText(char* out, int at, const char* text) {
  while (*text && at < WIN_CRASH_LINE - 1) out[at++] = *text++;
  return at;
}

// Writes the highest digit first: with 16 digits the shift runs from 60 down to 0, so leading
// zeros stay and the width is fixed.
int appendHex(char* out, int at, uintptr_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0 && at < WIN_CRASH_LINE - 1; shift -= 4)
    out[at++] = "0123456789ABCDEF"[(value >> shift) & 0xF];
  return at;
}

uintptr_t instructionOf(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

uintptr_t stackPointerOf(void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

int kindOf(int signal, const siginfo_t* info, void* context) {
  switch (signal) {
    case SIGBUS: return WIN_CRASH_PAGE;
    case SIGFPE: return info->si_code == FPE_INTDIV ? WIN_CRASH_DIVIDE : WIN_CRASH_UNKNOWN;
    case SIGSEGV: {
      const auto fault = reinterpret_cast<uintptr_t>(info->si_addr);
      const uintptr_t sp = stackPointerOf(context);
      // With sp at 0x8000 a fault at 0x7FF8 is 8 bytes below it, within STACK_REACH, and counts as
      // an overflow. A fault at address zero is an access violation wherever sp is.
      const bool nearStack = fault > sp ? fault - sp < 64 : sp - fault < STACK_REACH;
      return fault && nearStack ? WIN_CRASH_STACK : WIN_CRASH_ACCESS;
    }
    default: return WIN_CRASH_UNKNOWN;
  }
}

void handler(int signal, siginfo_t* info, void* context) {
  const int kind = kindOf(signal, info, context);
  const uintptr_t address = instructionOf(context);
  const int length = winCrashFormatLine(g_line, kind, address);
  (void)!write(STDERR_FILENO, g_line, static_cast<size_t>(length));
  if (g_logFd >= 0) (void)!write(g_logFd, g_line, static_cast<size_t>(length));
  g_kindArg[0] = static_cast<char>('0' + kind);
  g_kindArg[1] = '\0';
  const int end = appendHex(g_addressArg, 0, address, 16);
  g_addressArg[end] = '\0';
  // execve returns only when it fails, so the lines below also serve a report that could not be
  // started.
  if (g_report && g_program[0]) execve(g_program, g_argv, environ);
  // No report: the fault repeats under the handler that was there before.
  for (int i = 0; i < 3; ++i)
    if (SIGNALS[i] == signal) sigaction(signal, &g_previous[i], nullptr);
}

void beginStack() {
  if (t_stack.memory) return;
  void* memory = mmap(nullptr, ALT_STACK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = ALT_STACK;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, ALT_STACK);
    return;
  }
  t_stack.memory = memory;
}

// The process's open descriptor on a file of that name, duplicated.
void findLog(const char* logName) {
  if (!logName || !*logName) return;
  const size_t nameLength = std::strlen(logName);
  for (int fd = 3; fd < 1024; ++fd) {
    char link[32] = "/proc/self/fd/";
    int at = 14;
    char digits[8];
    int n = 0;
    // Digits come out lowest first and are copied back reversed: 27 gives '7', '2', then
    // "/proc/self/fd/27".
    for (int v = fd; v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0) link[at++] = digits[--n];
    link[at] = '\0';
    char target[PATH_MAX_BYTES];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    // The handler's own duplicate is skipped, since on a second install it could match in place of
    // the program's current descriptor.
    if (length <= 0 || fd == g_logFd) continue;
    target[length] = '\0';
    const size_t len = static_cast<size_t>(length);
    // The name must follow a slash: "debug.log" matches "/tmp/debug.log" but not
    // "/tmp/mydebug.log". The length test comes first so that the index cannot drop below zero.
    if (len <= nameLength || target[len - nameLength - 1] != '/' ||
        std::strcmp(target + len - nameLength, logName) != 0)
      continue;
    // The duplicate shares the file offset with the original and stays open when the program
    // closes its own; it does not survive execve.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return;
    if (g_logFd >= 0) close(g_logFd);
    g_logFd = copy;
    std::memcpy(g_logPath, target, len + 1);
    return;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

const char* winCrashKindName(int kind) {
  // The order must follow the WIN_CRASH_ values 0 to 3.
  static const char* const names[] = {"Access violation", "Page error", "Divide by zero", "Stack overflow"};
  return kind >= 0 && kind < WIN_CRASH_UNKNOWN ? names[kind] : "Unknown exception";
}

// The longest line is 20 + 17 + 6 + 16 characters and a newline, 60 in all, which leaves room for
// the terminator within WIN_CRASH_LINE.
int winCrashFormatLine(char* out, int kind, uintptr_t address) {
  int at = appendText(out, 0, "Hardware exception: ");
  at = appendText(out, at, winCrashKindName(kind));
  at = appendText(out, at, " at 0x");
  at = appendHex(out, at, address, 16);
  out[at++] = '\n';
  out[at] = '\0';
  return at;
}

int32_t winCrashInstall(const char* logName) {
  char program[PATH_MAX_BYTES];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) return 0;
  program[length] = '\0';
  std::memcpy(g_program, program, static_cast<size_t>(length) + 1);
  findLog(logName);
  // Looked up now because dlsym is not async-signal-safe.
  g_report = dlsym(RTLD_DEFAULT, WIN_CRASH_REPORT_MARK) != nullptr;
  beginStack();
  struct sigaction action {};
  action.sa_sigaction = handler;
  // SA_ONSTACK lets the handler run when the normal stack is used up. SA_RESETHAND restores the
  // default action on entry, so the handler is not entered again for the same signal.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) {
    struct sigaction old {};
    if (sigaction(SIGNALS[i], &action, &old) != 0) return 0;
    // Installed again over a foreign handler: that one is the one to hand back to.
    if (!g_installed || old.sa_sigaction != handler) g_previous[i] = old;
  }
  g_installed = true;
  return 1;
}

void winCrashThreadBegin() { beginStack(); }

const char* winCrashLogPath() { return g_logPath; }
