// Writer of language string-table files: the chunks the framework's table
// reader accepts, with the texts scrambled by the same running key. Used by
// the tests, the fuzz seeds and the demo data builder; its raw chunk call
// lets tests build damaged tables too.
// Depends on: platform/win (atomic file writes).
// Errors: save returns false; the builders cannot fail. Ownership: bytes()
// stays valid until the writer changes or goes. Threads: a writer belongs to
// one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct StrTabEntry {
  uint32_t id;
  uint32_t subId;  // written only when the version carries sub-ids
  std::string text;
};

class StrTabWriter {
 public:
  // 'VEKH': the version; versions 0x10000 to 0x1FFFF have no sub-ids.
  void header(uint32_t version);
  // 'VEKC': seed and step of the running key, which restarts at the seed.
  void key(uint32_t seed, uint32_t step);
  // 'VEKL': the language name, scrambled, with its zero.
  void language(const std::string& name);
  // 'VEKD': the entries in the given order, texts scrambled with their zero.
  void data(const std::vector<StrTabEntry>& entries);
  // Any chunk as it is (tag, then length = payload + 8).
  void chunk(uint32_t tag, const std::vector<uint8_t>& payload);
  // Scrambles bytes with the running key, as the next chunk would.
  std::vector<uint8_t> scramble(const std::vector<uint8_t>& plain);

  const std::vector<uint8_t>& bytes() const { return m_out; }
  // Writes the file atomically; false on failure.
  bool save(const char* path) const;

  // A whole table: header, key, language, data.
  static std::vector<uint8_t> build(uint32_t version, const std::string& language, uint32_t seed, uint32_t step,
                                    const std::vector<StrTabEntry>& entries);

 private:
  std::vector<uint8_t> m_out;
  uint32_t m_version = 0;
  uint32_t m_key = 0;
  uint32_t m_step = 0;
};

// Little-endian helpers for hand-made chunks.
void strtabPut32(std::vector<uint8_t>* out, uint32_t v);
void strtabPut16(std::vector<uint8_t>* out, uint16_t v);
