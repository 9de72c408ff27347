// Test helper of the sound tests: chords of sine tones written as 16-bit
// samples, the strength of one frequency in a signal (Goertzel), so a test
// can tell that a chord came through a codec or a mixer, and the measures of
// a mix's faults: a line in a band of the spectrum, the steps a high-pass
// filter finds.
// Depends on the standard library only, so platform/ tests can use it.
// Errors: none. Ownership: samples are returned by value. Threads: any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drovak::testing {

// frames x channels interleaved samples: the sum of sines at freqs (Hz),
// each of amplitude `amplitude` (full scale 32767), the same on each channel.
std::vector<int16_t> chordSamples(const std::vector<double>& freqs, uint32_t rate, size_t frames,
                                  uint32_t channels, double amplitude);

// The amplitude (full scale 1) of the tone at freq in count samples taken
// every `stride` values from samples, at rate Hz.
double toneAmplitude(const float* samples, size_t count, size_t stride, double rate, double freq);

// The strongest line of the spectrum between lo and hi Hz against the
// strongest line of the whole spectrum, in dB (power spectra of Hann windows
// of 8192 samples, averaged); -300 for silence or fewer samples than a window.
double lineLevel(const float* samples, size_t count, size_t stride, double rate, double lo, double hi);

// The largest magnitude of the signal high-passed above cutoff Hz (a 127-tap
// Blackman-windowed sinc: what lies 2 kHz below the cutoff passes at less
// than -70 dB), and the sample where it is (the filter's delay taken off).
// Tones below the cutoff leave next to nothing; a step of s in the signal
// leaves about s x (1 - 2 x cutoff / rate).
double highPassPeak(const float* samples, size_t count, size_t stride, double rate, double cutoff,
                    size_t* at = nullptr);

// One channel of interleaved 16-bit little-endian samples (a WAV file's
// data), full scale 1; a partial last frame is left out.
std::vector<float> pcm16Channel(const std::vector<uint8_t>& data, uint32_t channels, uint32_t channel);

}  // namespace drovak::testing
