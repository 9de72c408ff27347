// sound8's shared rules: result texts, checks, defaults and the ring copy.
// Depends on sound8_local.h and the standard library.
#include "platform/sound8/sound8_local.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- Public functions --------------------------------------------------------

const char* sd8ResultText(int32_t result) {
  // The texts are string literals: the caller does not free them, and they stay valid for the
  // whole run.
  switch (result) {
    case SD8_OK: return "ok";
    case SD8_ERR_INVALIDPARAM: return "invalid parameter";
    case SD8_ERR_INVALIDCALL: return "invalid call";
    case SD8_ERR_NODRIVER: return "no such sound device";
    case SD8_ERR_ALLOCATED: return "sound device in use";
    case SD8_ERR_OUTOFMEMORY: return "out of memory";
    case SD8_ERR_BUFFERLOST: return "buffer lost";
    case SD8_ERR_UNSUPPORTED: return "not supported";
    case SD8_ERR_GENERIC: return "sound device failure";
    default: return "unknown sound result";
  }
}

// The derived fields have to agree or sd8ValidPcm refuses the format: 2 channels * 16 bits / 8 = 4
// bytes a block, and 22050 * 4 = 88200 bytes a second.
sd8WaveFormat sd8DefaultPrimaryFormat() { return {SD8_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0}; }

sd8ListenerParams sd8DefaultListener() {
  sd8ListenerParams p{};
  p.front = {0, 0, 1};
  p.top = {0, 1, 0};
  p.distanceFactor = 1.0f;
  p.rolloffFactor = 1.0f;
  p.dopplerFactor = 1.0f;
  return p;
}

bool sd8ValidPcm(const sd8WaveFormat& f) {
  if (f.formatTag != SD8_FORMAT_PCM || (f.channels != 1 && f.channels != 2)) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  if (f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return false;
  // The rate and block size are already bounded here, so the product is at most 192000 * 4 =
  // 768000 and cannot overflow.
  return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

static bool finite(const sd8Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool sd8ValidListener(const sd8ListenerParams& p) {
  if (!finite(p.position) || !finite(p.velocity) || !finite(p.front) || !finite(p.top)) return false;
  // Written as a negated comparison because NaN fails every comparison and is refused this way
  // too.
  if (!(p.distanceFactor > 0.0f) || !std::isfinite(p.distanceFactor)) return false;
  if (!std::isfinite(p.dopplerFactor) || p.dopplerFactor < 0.0f) return false;
  // NaN and infinity fail this range by themselves, so no separate check is needed.
  return p.rolloffFactor >= 0.0f && p.rolloffFactor <= 10.0f;
}

sd8Result sd8CheckBufferDesc(const sd8BufferDesc& d) {
  // The format is checked first, which guarantees a nonzero blockAlign for the remainder. A buffer
  // has to hold whole blocks.
  if (!sd8ValidPcm(d.format) || d.bytes == 0 || d.bytes % d.format.blockAlign) return SD8_ERR_INVALIDPARAM;
  if ((d.flags & SD8_BUF_LOCHARDWARE) && (d.flags & SD8_BUF_LOCSOFTWARE)) return SD8_ERR_INVALIDPARAM;
  if ((d.flags & SD8_BUF_CTRL3D) && (d.flags & SD8_BUF_CTRLPAN)) return SD8_ERR_INVALIDPARAM;
  if ((d.flags & SD8_BUF_CTRL3D) && d.format.channels != 1) return SD8_ERR_INVALIDPARAM;
  return SD8_OK;
}

void sd8RingCopy(uint8_t* ring, uint32_t size, uint32_t offset, const void* source, uint32_t bytes) {
  if (size == 0 || offset >= size) return;
  bytes = std::min(bytes, size);
  // Splits the copy at the end of the ring. With size 10, offset 8 and 5 bytes, 2 go to the end
  // and 3 to the start. The offset check above keeps the subtraction from wrapping.
  uint32_t first = std::min(bytes, size - offset);
  memcpy(ring + offset, source, first);
  memcpy(ring, static_cast<const uint8_t*>(source) + first, bytes - first);
}

float sd8GainOf(int32_t volume) {
  // The power never reaches zero, so the minimum is made true silence here. Above it, -2000 gives
  // 0.1 and 0 gives 1.
  if (volume <= SD8_VOLUME_MIN) return 0.0f;
  return std::pow(10.0f, float(volume) / 2000.0f);
}
