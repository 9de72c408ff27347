// The crash handler: SIGSEGV, SIGBUS and SIGFPE (integer division) caught on
// an alternate stack in every thread of the project (a stack overflow too).
// The handler is async-signal-safe: it formats the kind and the faulting
// instruction's address itself, writes one line to stderr and to the debug
// log's descriptor, then replaces the process (execve) by the program with
// the report option, whose fresh process shows the hardware exception dialog
// and exits with failure. Breakpoints and other signals are left alone.
// Depends on: POSIX signals and /proc; the report's dialog on the dialog
// model of this layer.
// Errors: an install that cannot prepare answers 0 (nothing changed); a
// failed execve lets the signal's default action end the process.
// Ownership: the layer keeps the program's path, a duplicate of the log's
// descriptor and each thread's alternate stack (freed when the thread ends).
// Threads: install on the main thread; winCrashThreadBegin in each thread.
#pragma once

#include <cstdint>

// The option the handler starts the program with, followed by the kind
// (WIN_CRASH_KIND_*) and the address in hexadecimal.
#define WIN_CRASH_OPTION "-crashreport"

constexpr int WIN_CRASH_ACCESS = 0;  // access violation
constexpr int WIN_CRASH_PAGE = 1;    // a page that cannot be read in (SIGBUS)
constexpr int WIN_CRASH_DIVIDE = 2;  // integer division by zero
constexpr int WIN_CRASH_STACK = 3;   // stack overflow
constexpr int WIN_CRASH_UNKNOWN = 4;

// Only a program whose main answers the report option (winCrashReport first
// thing) is started again: it says so by exporting a symbol of this name
// (its export list). In any other program (a test running the game in its
// own process) the handler, after its line, hands the signal back to the
// handler that was there before it (a sanitizer's), else to the default.
#define WIN_CRASH_REPORT_MARK "winCrashReportsHandled"

// Installs (again) the handler for the process and an alternate stack for the
// calling thread. `logName` is the debug log's file name: the descriptor the
// process holds open on a file of that name (found in /proc/self/fd) is
// duplicated for the handler; without one the last one found stays. 1 or 0.
int32_t winCrashInstall(const char* logName);
// Gives the calling thread an alternate stack of its own (a thread of the
// project calls it first); harmless when called again or without a handler.
void winCrashThreadBegin();
// The log file the handler writes to, "" when none was found.
const char* winCrashLogPath();

// The hardware exception's name as dialog 103 shows it ("Divide by zero").
const char* winCrashKindName(int kind);
// The line the handler writes ("Hardware exception: <name> at 0x<address>\n")
// into the buffer (at least WIN_CRASH_LINE bytes); its length. Async-signal-safe.
constexpr int WIN_CRASH_LINE = 96;
int winCrashFormatLine(char* buffer, int kind, uintptr_t address);

// When the arguments carry the report option: shows dialog 103 (the kind's
// name and the address) and answers the exit code (failure); else -1.
int winCrashReport(int argc, char** argv);
