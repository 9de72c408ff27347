// Chords of sines, Goertzel's single-frequency amplitude, an averaged
// power spectrum's strongest line in a band and a windowed-sinc high-pass.
// Depends on the standard library.
#include "testing/tones.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace drovak::testing {

// Makes test tones and measures signals, with no state kept between calls. Chords are summed,
// rounded and clamped, so a loud sum clips at the 16-bit limits where a bare cast would wrap. The
// measures read float samples through a stride, so one channel of an interleaved buffer is read in
// place by pointing at its first sample. The spectrum measure goes through a Fourier transform,
// the others work on the samples directly.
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
  // The squared magnitude comes from the last two states alone, with no complex arithmetic.
  // Rounding can leave it slightly below zero, hence the max before the square root.
  double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count);
}

namespace {

constexpr size_t kWindow = 8192;
constexpr int kTaps = 127;

// In place, radix 2; the size a power of two.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Puts the elements in bit-reversed order, which the butterflies below need. j counts with its
  // bits mirrored: for n = 8, i = 1 meets j = 4. Swapping only when i < j keeps a pair from being
  // swapped back.
  for (size_t i = 1, j = 0; i < n; i++) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t j = 0; j < len / 2; j++, w *= step) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
      }
    }
  }
}

}  // namespace

double lineLevel(const float* samples, size_t count, size_t stride, double rate, double lo, double hi) {
  std::vector<double> power(kWindow / 2 + 1, 0.0);
  std::vector<std::complex<double>> a(kWindow);
  // Windows do not overlap and a partial last one is left out: 20000 samples give two windows,
  // with 3616 unused.
  for (size_t start = 0; start + kWindow <= count; start += kWindow) {
    for (size_t i = 0; i < kWindow; i++)
      a[i] = samples[(start + i) * stride] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / (kWindow - 1)));
    fft(a);
    for (size_t k = 0; k < power.size(); k++) power[k] += std::norm(a[k]);
  }
  double top = 0, band = 0;
  // Bin 0, the constant offset, is skipped, so it cannot be the reference line.
  for (size_t k = 1; k < power.size(); k++) {
    top = std::max(top, power[k]);
    const double hz = double(k) * rate / kWindow;
    if (hz >= lo && hz <= hi) band = std::max(band, power[k]);
  }
  if (top <= 0) return -300;
  return band > 0 ? 10 * std::log10(band / top) : -300;
}

double highPassPeak(const float* samples, size_t count, size_t stride, double rate, double cutoff, size_t* at) {
  double h[kTaps];
  const double wc = 2 * M_PI * cutoff / rate;
  for (int i = 0; i < kTaps; i++) {
    const int k = i - kTaps / 2;
    const double low = k == 0 ? wc / M_PI : std::sin(wc * k) / (M_PI * k);
    const double w =
        0.42 - 0.5 * std::cos(2 * M_PI * i / (kTaps - 1)) + 0.08 * std::cos(4 * M_PI * i / (kTaps - 1));
    // A unit impulse less the low-pass leaves the high-pass. The odd tap count gives the impulse a
    // centre tap, number 63.
    h[i] = (k == 0 ? 1.0 : 0.0) - low * w;
  }
  double peak = 0;
  if (at) *at = 0;
  // Starts where all taps lie on real samples, so the signal's beginning makes no false step.
  // Fewer than 127 samples give 0.
  for (size_t n = kTaps - 1; n < count; n++) {
    double y = 0;
    for (int k = 0; k < kTaps; k++) y += h[k] * samples[(n - size_t(k)) * stride];
    if (std::fabs(y) > peak) {
      peak = std::fabs(y);
      // The symmetric filter delays by 63 samples: a peak at n = 126 belongs to sample 63.
      if (at) *at = n - kTaps / 2;
    }
  }
  return peak;
}

std::vector<float> pcm16Channel(const std::vector<uint8_t>& data, uint32_t channels, uint32_t channel) {
  std::vector<float> out;
  const size_t frame = size_t(channels) * 2;
  // Without this check zero channels would make a frame of 0 bytes, and the loop below would never
  // advance.
  if (channels == 0 || channel >= channels) return out;
  for (size_t at = 0; at + frame <= data.size(); at += frame) {
    const uint8_t* p = &data[at + size_t(channel) * 2];
    out.push_back(static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8))) / 32768.0f);
  }
  return out;
}

}  // namespace drovak::testing
