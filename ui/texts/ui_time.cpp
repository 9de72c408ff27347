// A time in seconds as text: the split into hours, minutes, seconds and
// hundredths, and the five styles the menus and the cockpit print.
// Depends on nothing but the C library's formatting.
#include "ui/texts/ui_texts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t CLOCK_HOURS = 24;
constexpr int32_t CLOCK_HALF = 12;  // 12:xx is still AM, 13:xx prints as 1:xx PM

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
    case UI_TIME_LAP: std::snprintf(buffer, n, "%i:%02i.%02i", allMinutes, p.seconds, p.hundredths); break;
    case UI_TIME_MINUTES: std::snprintf(buffer, n, "%i:%02i", allMinutes, p.seconds); break;
    default: break;
  }
  return buffer;
}
