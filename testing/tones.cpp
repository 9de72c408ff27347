// Chords of sines and Goertzel's single-frequency amplitude.
// Depends on the standard library.
#include "testing/tones.h"

#include <algorithm>
#include <cmath>

namespace drovak::testing {

std::vector<int16_t> chordSamples(const std::vector<double>& freqs, uint32_t rate, size_t frames,
                                  uint32_t channels, double amplitude) {
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; i++) {
    double v = 0;
    for (double f : freqs) v += amplitude * std::sin(2 * M_PI * f * static_cast<double>(i) / rate);
    auto sample = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    for (uint32_t c = 0; c < channels; c++) out[i * channels + c] = sample;
  }
  return out;
}

double toneAmplitude(const float* samples, size_t count, size_t stride, double rate, double freq) {
  if (count == 0) return 0;
  double coeff = 2 * std::cos(2 * M_PI * freq / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < count; i++) {
    double s0 = samples[i * stride] + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

std::vector<float> pcm16Channel(const std::vector<uint8_t>& data, uint32_t channels, uint32_t channel) {
  std::vector<float> out;
  const size_t frame = size_t(channels) * 2;
  if (channels == 0 || channel >= channels) return out;
  for (size_t at = 0; at + frame <= data.size(); at += frame) {
    const uint8_t* p = &data[at + size_t(channel) * 2];
    out.push_back(static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8))) / 32768.0f);
  }
  return out;
}

}  // namespace drovak::testing
