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

}  // namespace drovak::testing
