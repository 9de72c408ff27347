// RIFF WAVE bytes laid out by hand for the WAV tests and fuzz seeds.
// Depends on wavbytes.h.
#include "testing/wavbytes.h"

#include <cstring>

namespace drovak::testing {

namespace {

// Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, uint16_t(v));
  put16(out, uint16_t(v >> 16));
}

}  // namespace

// Copies exactly four characters of id, so a shorter id would be read past its end.
WavBytes& WavBytes::chunk(const char* id, const std::vector<uint8_t>& body, int64_t declared, bool pad) {
  chunks_.insert(chunks_.end(), id, id + 4);
  put32(chunks_, uint32_t(declared >= 0 ? declared : int64_t(body.size())));
  chunks_.insert(chunks_.end(), body.begin(), body.end());
  // The pad byte stays out of the size field: a 3-byte body declares 3 but takes 8 + 3 + 1 = 12
  // bytes.
  if (pad && (body.size() & 1)) chunks_.push_back(0);
  return *this;
}

WavBytes& WavBytes::fmt(const sd8WaveFormat& f, size_t size) {
  std::vector<uint8_t> all;
  put16(all, f.formatTag);
  put16(all, f.channels);
  put32(all, f.samplesPerSec);
  put32(all, f.avgBytesPerSec);
  put16(all, f.blockAlign);
  put16(all, f.bitsPerSample);
  put16(all, f.extraSize);
  // The fields above fill 18 bytes; size 16 cuts off extraSize, size 20 appends two zeros.
  all.resize(size, 0);
  return chunk("fmt ", all);
}

WavBytes& WavBytes::riffSize(uint32_t declared) {
  // The 64-bit field keeps even 0xFFFFFFFF apart from -1, which means unset.
  riff_ = declared;
  return *this;
}

std::vector<uint8_t> WavBytes::bytes() const {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The 4 counts "WAVE".
  put32(out, uint32_t(riff_ >= 0 ? riff_ : int64_t(4 + chunks_.size())));
  out.insert(out.end(), {'W', 'A', 'V', 'E'});
  out.insert(out.end(), chunks_.begin(), chunks_.end());
  return out;
}

std::vector<uint8_t> pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  out.reserve(samples.size() * 2);
  // The cast keeps the two's complement bits: -2 becomes FE FF.
  for (int16_t s : samples) put16(out, uint16_t(s));
  return out;
}

}  // namespace drovak::testing
