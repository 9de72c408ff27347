// wav: reads and writes RIFF WAVE files of PCM sound. The reader takes the
// bytes of a whole file: chunks are walked with their pad bytes, unknown ones
// skipped; "fmt " may be short (the rest reads as zero); only PCM (tag 1 or
// extensible PCM) with 1 or 2 channels of 8 or 16 bits; the RIFF size is
// ignored (past the end, as a pipe leaves it, or short of it), a data size
// past the file's end is cut to it, the data to whole frames. The writer makes the plain 44-byte-header form.
// Depends on platform/sound8's format record (header only), the standard
// library.
// Errors: a wavResult, with wavResultText for the message; nothing is kept
// from a file that fails.
// Ownership: the records are plain values; the caller owns them.
// Threads: no state; any thread.
#pragma once

#include "platform/sound8/sound8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum wavResult : int32_t {
  WAV_OK = 0,
  WAV_ERR_OPEN = 1,           // the file cannot be read or written
  WAV_ERR_NOT_WAVE = 2,       // no "RIFF" ... "WAVE" header
  WAV_ERR_NO_FORMAT = 3,      // no "fmt " chunk before the data
  WAV_ERR_NOT_PCM = 4,        // a format tag other than PCM
  WAV_ERR_CHANNELS = 5,       // not 1 or 2 channels
  WAV_ERR_BITS = 6,           // not 8 or 16 bits
  WAV_ERR_BLOCK = 7,          // block align is not channels x bytes
  WAV_ERR_NO_DATA = 8,        // no "data" chunk, or not one whole frame in it
  WAV_ERR_TRUNCATED = 9,      // the "fmt " chunk cut by the end of the file
  WAV_ERR_SHORT_FORMAT = 10,  // a "fmt " chunk of fewer than 14 bytes
  WAV_ERR_RATE = 11,          // a sample rate outside 1000..192000 Hz
  WAV_ERR_TOO_BIG = 12,       // a file beyond WAV_MAX_FILE bytes
};
constexpr size_t WAV_MAX_FILE = size_t(1) << 30;
const char* wavResultText(int32_t result);  // never null

struct wavSOUND {
  sd8WaveFormat format;
  std::vector<uint8_t> data;  // whole frames: 8-bit unsigned or 16-bit signed little-endian
};

// PCM format record of the rate, channels and bits (block and byte rate worked out).
sd8WaveFormat wavPcmFormat(uint32_t rate, uint16_t channels, uint16_t bits);

int32_t wavRead(const uint8_t* bytes, size_t size, wavSOUND* out);
int32_t wavReadFile(const std::string& path, wavSOUND* out);

// The bytes of a file holding the sound; data is cut to whole frames.
std::vector<uint8_t> wavWrite(const sd8WaveFormat& format, const uint8_t* data, size_t bytes);
// Writes to a temporary name beside path, then renames it.
int32_t wavWriteFile(const std::string& path, const sd8WaveFormat& format, const uint8_t* data, size_t bytes);
