// wav: RIFF WAVE reading (a chunk walk that trusts no size) and writing.
// Depends on the standard library, sound8's format record and the path
// layer's save.
#include "services/sound/wav/wav.h"

#include "platform/win/winpath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// ---- Types -----------------------------------------------------------------

namespace {

constexpr size_t kRiffHeader = 12;  // "RIFF", size, "WAVE"
constexpr size_t kChunkHeader = 8;  // id, size
constexpr size_t kFormatBytes = 18;
constexpr size_t kFormatMin = 14;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr size_t kExtensibleBytes = 40;  // 18 + 22 bytes of the extension
constexpr uint32_t kRateMin = 1000, kRateMax = 192000;
// The sub-format of extensible PCM, after its leading 16-bit tag.
constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// ---- Internal functions ----------------------------------------------------

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out, uint16_t(v >> 16));
}
void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The format of a "fmt " body, checked; extensible PCM reads as plain PCM.
int32_t formatOf(const uint8_t* body, size_t size, sd8WaveFormat* out) {
  if (size < kFormatMin) return WAV_ERR_SHORT_FORMAT;
  uint8_t raw[kFormatBytes] = {};
  memcpy(raw, body, std::min(size, kFormatBytes));
  sd8WaveFormat f;
  f.formatTag = le16(raw);
  f.channels = le16(raw + 2);
  f.samplesPerSec = le32(raw + 4);
  f.avgBytesPerSec = le32(raw + 8);
  f.blockAlign = le16(raw + 12);
  f.bitsPerSample = le16(raw + 14);
  f.extraSize = le16(raw + 16);
  if (f.formatTag == kTagExtensible) {
    bool pcm = size >= kExtensibleBytes && le16(body + 24) == SD8_FORMAT_PCM &&
               memcmp(body + 26, kPcmGuidTail, sizeof kPcmGuidTail) == 0;
    if (!pcm) return WAV_ERR_NOT_PCM;
    f.formatTag = SD8_FORMAT_PCM;
  }
  if (f.formatTag != SD8_FORMAT_PCM) return WAV_ERR_NOT_PCM;
  if (f.channels != 1 && f.channels != 2) return WAV_ERR_CHANNELS;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return WAV_ERR_BITS;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return WAV_ERR_BLOCK;
  if (f.samplesPerSec < kRateMin || f.samplesPerSec > kRateMax) return WAV_ERR_RATE;
  // The byte rate follows from the rest; a header's own is not trusted.
  f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
  f.extraSize = 0;
  *out = f;
  return WAV_OK;
}

}  // namespace

// ---- Public functions --------------------------------------------------------

const char* wavResultText(int32_t result) {
  switch (result) {
    case WAV_OK: return "ok";
    case WAV_ERR_OPEN: return "cannot read or write the file";
    case WAV_ERR_NOT_WAVE: return "not a RIFF WAVE file";
    case WAV_ERR_NO_FORMAT: return "no \"fmt \" chunk before the data";
    case WAV_ERR_NOT_PCM: return "not PCM";
    case WAV_ERR_CHANNELS: return "not 1 or 2 channels";
    case WAV_ERR_BITS: return "not 8 or 16 bits a sample";
    case WAV_ERR_BLOCK: return "block align does not match the channels and bits";
    case WAV_ERR_NO_DATA: return "no sound data";
    case WAV_ERR_TRUNCATED: return "\"fmt \" chunk cut short by the end of the file";
    case WAV_ERR_SHORT_FORMAT: return "\"fmt \" chunk shorter than 14 bytes";
    case WAV_ERR_RATE: return "sample rate outside 1000..192000 Hz";
    case WAV_ERR_TOO_BIG: return "file too big";
    default: return "unknown WAV result";
  }
}

sd8WaveFormat wavPcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
  uint16_t block = uint16_t(channels * bits / 8);
  return {SD8_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

int32_t wavRead(const uint8_t* bytes, size_t size, wavSOUND* out) {
  if (!bytes || size < kRiffHeader || memcmp(bytes, "RIFF", 4) || memcmp(bytes + 8, "WAVE", 4))
    return WAV_ERR_NOT_WAVE;
  if (size > WAV_MAX_FILE) return WAV_ERR_TOO_BIG;
  // The RIFF size is not trusted either way: a pipe leaves it past the file,
  // and writers that count it short would cut the data. The walk ends at the
  // file's end; each chunk's own size bounds it, clamped to the file.
  const size_t end = size;
  sd8WaveFormat format{};
  bool haveFormat = false;
  size_t at = kRiffHeader;
  while (end - at >= kChunkHeader) {
    const uint8_t* id = bytes + at;
    uint64_t chunk = le32(bytes + at + 4);
    size_t body = at + kChunkHeader, left = end - body;
    if (!memcmp(id, "fmt ", 4)) {
      if (chunk > left) return chunk < kFormatMin ? WAV_ERR_SHORT_FORMAT : WAV_ERR_TRUNCATED;
      int32_t r = formatOf(bytes + body, size_t(chunk), &format);
      if (r != WAV_OK) return r;
      haveFormat = true;
    } else if (!memcmp(id, "data", 4)) {
      if (!haveFormat) return WAV_ERR_NO_FORMAT;
      size_t n = size_t(std::min<uint64_t>(chunk, left));
      n -= n % format.blockAlign;
      if (n == 0) return WAV_ERR_NO_DATA;
      out->format = format;
      out->data.assign(bytes + body, bytes + body + n);
      return WAV_OK;
    }
    // The next chunk, past the pad byte of an odd one.
    uint64_t next = uint64_t(body) + chunk + (chunk & 1);
    if (next >= end) break;
    at = size_t(next);
  }
  return haveFormat ? WAV_ERR_NO_DATA : WAV_ERR_NO_FORMAT;
}

int32_t wavReadFile(const std::string& path, wavSOUND* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return WAV_ERR_OPEN;
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length < 0) return WAV_ERR_OPEN;
  if (uint64_t(length) > WAV_MAX_FILE) return WAV_ERR_TOO_BIG;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return WAV_ERR_OPEN;
  return wavRead(bytes.data(), bytes.size(), out);
}

std::vector<uint8_t> wavWrite(const sd8WaveFormat& format, const uint8_t* data, size_t bytes) {
  size_t block = std::max<size_t>(format.blockAlign, 1);
  uint32_t n = uint32_t(std::min<size_t>(bytes - bytes % block, WAV_MAX_FILE));
  uint32_t pad = n & 1;
  std::vector<uint8_t> out;
  out.reserve(44 + n + pad);
  putId(out, "RIFF");
  put32(out, 4 + (8 + 16) + (8 + n + pad));
  putId(out, "WAVE");
  putId(out, "fmt ");
  put32(out, 16);
  put16(out, format.formatTag);
  put16(out, format.channels);
  put32(out, format.samplesPerSec);
  put32(out, format.avgBytesPerSec);
  put16(out, format.blockAlign);
  put16(out, format.bitsPerSample);
  putId(out, "data");
  put32(out, n);
  if (n) out.insert(out.end(), data, data + n);
  if (pad) out.push_back(0);
  return out;
}

int32_t wavWriteFile(const std::string& path, const sd8WaveFormat& format, const uint8_t* data, size_t bytes) {
  const std::vector<uint8_t> file = wavWrite(format, data, bytes);
  return winWriteFileAtomic(path.c_str(), file.data(), file.size()) ? WAV_OK : WAV_ERR_OPEN;
}
