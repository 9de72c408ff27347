// media's shared rules: the result texts, the limits of outside media, gains.
// Depends on media.h and FFmpeg's log.
#include "platform/media/media.h"

#include "platform/media/media_local.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

// ---- Public functions ------------------------------------------------------

const char* mdResultText(int32_t result) {
  // A code without a case leaves the switch and gets the general text, so callers never receive a
  // null pointer.
  switch (result) {
    case MD_OK: return "ok";
    case MD_ERR_INVALIDPARAM: return "invalid parameter";
    case MD_ERR_INVALIDCALL: return "invalid call";
    case MD_ERR_NOTFOUND: return "file not found";
    case MD_ERR_BADDATA: return "bad media data";
    case MD_ERR_TOOLARGE: return "media too large";
    case MD_ERR_UNSUPPORTED: return "unsupported media";
    case MD_ERR_OUTOFMEMORY: return "out of memory";
    case MD_ERR_GENERIC: return "media error";
  }
  return "unknown media error";
}

// FFmpeg's log level belongs to the whole process; it is set once, even with several threads
// calling, and lets only fatal messages and worse through.
void mdQuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

// volume is in hundredths of a decibel: -2000 is -20 dB and gives 0.1. The minimum is true
// silence, not a tiny gain.
float mdGainOf(int32_t volume) {
  if (volume <= MD_VOLUME_MIN) return 0.0f;
  return std::pow(10.0f, static_cast<float>(std::min(volume, MD_VOLUME_MAX)) / 2000.0f);
}

bool mdPictureFits(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= MD_MAX_PICTURE_EDGE && height <= MD_MAX_PICTURE_EDGE;
}

// Both ends of each range are allowed; zero or negative values are refused.
bool mdSoundFits(int64_t channels, int64_t rate) {
  return channels >= 1 && channels <= MD_MAX_CHANNELS && rate >= 1 && rate <= 384000;
}
