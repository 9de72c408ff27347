// A time in seconds as text: the split into hours, minutes, seconds and
// hundredths, and the five styles the menus and the cockpit print.
// Depends on nothing but the C and C++ libraries' formatting.
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t CLOCK_HOURS = 24;
constexpr int32_t CLOCK_HALF = 12;  // 12:xx is still AM, 13:xx prints as 1:xx PM

// ---- internal functions ----------------------------------------------------

// "%i:%02i", and ".%02i" after it for hundredths of 0 or more, as the
// formatter writes them and cut to the buffer the same way: the cockpit
// prints clocks every frame. False for parts the short way does not cover.
bool writeClock(char* buffer, size_t size, int minutes, int seconds, int hundredths) {
  if (minutes < 0 || seconds < 0 || seconds > 99 || hundredths > 99) return false;
  char text[32];
  char* p = std::to_chars(text, text + 16, minutes).ptr;
  const auto two = [&p](int v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  *p++ = ':';
  two(seconds);
  if (hundredths >= 0) {
    *p++ = '.';
    two(hundredths);
  }
  const size_t n = std::min(static_cast<size_t>(p - text), size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrTimeSplit(float time, gmrTIMEPARTS* out) {
  if (!out) return 0;
  // In double: the float's own value, so that a whole minute never rounds
  // into the next one and the casts below stay in range.
  const double t = time;
  if (!(t >= 0.0)) return 0;  // negative or not a number
  const double hours = std::floor(t / 3600.0);
  if (hours > INT16_MAX) return 0;  // infinity too
  const double minutes = std::floor(t / 60.0 - 60.0 * hours);
  out->hours = static_cast<int16_t>(hours);
  out->minutes = static_cast<int16_t>(minutes < 0.0 ? 0.0 : minutes);
  out->seconds = static_cast<int16_t>(std::fmod(t, 60.0));
  out->hundredths = static_cast<int16_t>(std::fmod(t * 100.0, 100.0));
  return 1;
}

char* gmrTimeToText(float time, char* buffer, int32_t size, int32_t style) {
  if (!buffer) return nullptr;
  if (size <= 0) return buffer;
  buffer[0] = '\0';
  gmrTIMEPARTS p{};
  if (!gmrTimeSplit(time, &p)) return buffer;
  const auto n = static_cast<size_t>(size);
  const int allMinutes = 60 * p.hours + p.minutes;
  switch (style) {
    case UI_TIME_HOURS: std::snprintf(buffer, n, "%i:%02i", p.hours, p.minutes); break;
    case UI_TIME_CLOCK: {
      const int hour = p.hours % CLOCK_HOURS;
      if (hour <= CLOCK_HALF) std::snprintf(buffer, n, "%i:%02i AM", hour, p.minutes);
      else std::snprintf(buffer, n, "%i:%02i PM", hour - CLOCK_HALF, p.minutes);
      break;
    }
    case UI_TIME_FULL: std::snprintf(buffer, n, "%i:%02i:%02i", p.hours, p.minutes, p.seconds); break;
    case UI_TIME_LAP:
      if (!writeClock(buffer, n, allMinutes, p.seconds, p.hundredths))
        std::snprintf(buffer, n, "%i:%02i.%02i", allMinutes, p.seconds, p.hundredths);
      break;
    case UI_TIME_MINUTES:
      if (!writeClock(buffer, n, allMinutes, p.seconds, -1))
        std::snprintf(buffer, n, "%i:%02i", allMinutes, p.seconds);
      break;
    default: break;
  }
  return buffer;
}
