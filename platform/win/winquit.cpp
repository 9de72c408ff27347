// Quit signals: a latch of sig_atomic_t fields shared by every copy of the
// layer in the process (found by name in the program's exports, so the
// shared library's copy reads the program's), set by an async-signal-safe
// handler. Interrupted reads and writes restart (SA_RESTART); every wait of
// the layer looks at the latch within its step instead.
#include "platform/win/winquit.h"

#include <dlfcn.h>
#include <signal.h>

#include <atomic>

// ---- types -----------------------------------------------------------------

struct winQUITLATCH {
  volatile sig_atomic_t signal;    // the first quit signal caught, 0 none
  volatile sig_atomic_t blocking;  // waits that nothing can wake, now
};

// ---- state -----------------------------------------------------------------

// The program's latch; exported by the programs that list it.
extern "C" {
__attribute__((visibility("default"), used)) winQUITLATCH winQuitLatch = {0, 0};
}

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<winQUITLATCH*> g_latch{nullptr};

// ---- internal functions ----------------------------------------------------

// The process's latch: the exported one when the program has it, else this copy's.
winQUITLATCH* latch() {
  winQUITLATCH* l = g_latch.load(std::memory_order_acquire);
  if (l) return l;
  void* shared = dlsym(RTLD_DEFAULT, WIN_QUIT_LATCH_NAME);
  l = shared ? static_cast<winQUITLATCH*>(shared) : &winQuitLatch;
  g_latch.store(l, std::memory_order_release);
  return l;
}

// Async-signal-safe: the latch is found before the handler is installed.
void onQuit(int sig) {
  winQUITLATCH* l = g_latch.load(std::memory_order_relaxed);
  if (!l || l->signal != 0 || l->blocking > 0) {
    // Asked twice, or nothing would see it: the signal's own end, now.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  l->signal = sig;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t winQuitSignalsInstall() {
  latch();
  struct sigaction action {};
  action.sa_handler = onQuit;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  action.sa_flags = SA_RESTART;
  int32_t ok = 1;
  for (int sig : kSignals)
    if (sigaction(sig, &action, nullptr) != 0) ok = 0;
  return ok;
}

int32_t winQuitSignal() { return latch()->signal; }

void winQuitBlockingBegin() {
  winQUITLATCH* l = latch();
  l->blocking = l->blocking + 1;
  // A signal that came just before the wait would not end it.
  if (l->signal != 0) {
    const int sig = l->signal;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
}

void winQuitBlockingEnd() {
  winQUITLATCH* l = latch();
  if (l->blocking > 0) l->blocking = l->blocking - 1;
}
