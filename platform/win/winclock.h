// Monotonic clocks: a millisecond counter and a high-resolution counter, both
// replaceable by a test's own time source, and a sleep until a deadline whose
// sleeper a test replaces too (so an injected clock sees every wait).
// Depends on: the POSIX monotonic clock; nothing of the project.
// Errors: none; the clocks cannot fail. Ownership: nothing is handed over.
// Threads: any; the time source is swapped atomically.
#pragma once

#include <cstdint>

uint32_t winTimeMs();         // milliseconds since an arbitrary start, wraps
uint64_t winPerfCounter();    // high-resolution ticks
uint64_t winPerfFrequency();  // ticks per second
void winSleepMs(uint32_t ms);

// A test time source in nanoseconds; null restores the real clock.
using winTIMESOURCE = uint64_t (*)();
winTIMESOURCE winSetTimeSource(winTIMESOURCE source);

// Sleeps until winTimeMs() reaches `deadlineMs` (compared across the wrap);
// returns at once when the deadline has passed. Sleeps through the sleeper.
void winSleepUntilMs(uint32_t deadlineMs);
// The sleeper winSleepUntilMs and the window layer's waits use; null
// restores winSleepMs. A test's sleeper advances its own time source.
using winSLEEPER = void (*)(uint32_t ms);
winSLEEPER winSetSleeper(winSLEEPER sleeper);
void winSleepFor(uint32_t ms);  // through the sleeper
