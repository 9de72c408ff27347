// String-table writer: the exact chunk layout and running-key scrambling that
// the framework's reader expects. File output goes through the platform path
// layer, atomically.
#include "tools/strtab_writer.h"

#include "platform/win/winpath.h"

// ---- internal functions ----------------------------------------------------

void strtabPut32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void strtabPut16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

// ---- public functions ------------------------------------------------------

std::vector<uint8_t> StrTabWriter::scramble(const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> out(plain);
  for (uint8_t& b : out) {
    // Only the key's low byte masks, but the whole key advances: seed 0xFE with step 3 masks with
    // FE, 01, 04. XOR undoes itself under the same seed and step.
    b = static_cast<uint8_t>(b ^ (m_key & 0xFF));
    m_key += m_step;
  }
  return out;
}

void StrTabWriter::chunk(uint32_t tag, const std::vector<uint8_t>& payload) {
  strtabPut32(&m_out, tag);
  // The length counts the tag and itself, so the four-byte version payload gives 12.
  strtabPut32(&m_out, static_cast<uint32_t>(payload.size() + 8));
  m_out.insert(m_out.end(), payload.begin(), payload.end());
}

void StrTabWriter::header(uint32_t version) {
  // Kept for data(), which picks the entry layout by it, so header() must come first.
  m_version = version;
  std::vector<uint8_t> p;
  strtabPut32(&p, version);
  chunk('VEKH', p);
}

void StrTabWriter::key(uint32_t seed, uint32_t step) {
  m_key = seed;
  m_step = step;
  std::vector<uint8_t> p;
  strtabPut32(&p, seed);
  strtabPut32(&p, step);
  chunk('VEKC', p);
}

void StrTabWriter::language(const std::string& name) {
  std::vector<uint8_t> plain(name.begin(), name.end());
  plain.push_back(0);
  // The zero is scrambled too and moves the key one step further, which shifts the masks of
  // everything after it.
  chunk('VEKL', scramble(plain));
}

void StrTabWriter::data(const std::vector<StrTabEntry>& entries) {
  // 0x1FFFF >> 16 is 1, so no sub-ids; 0x20000 gives 2 and has them.
  bool subIds = (m_version >> 16) != 1;
  std::vector<uint8_t> p;
  strtabPut32(&p, static_cast<uint32_t>(entries.size()));
  for (const StrTabEntry& e : entries) {
    strtabPut32(&p, e.id);
    if (subIds) strtabPut32(&p, e.subId);
    // The length field is 16 bits: a longer text is cut so the file stays whole.
    size_t n = e.text.size() < 0xFFFE ? e.text.size() : 0xFFFE;
    std::vector<uint8_t> plain(e.text.begin(), e.text.begin() + static_cast<std::ptrdiff_t>(n));
    plain.push_back(0);
    // Counts the zero: "Hi" stores 3, and the longest text, 0xFFFE bytes, stores 0xFFFF, where one
    // more would wrap to 0.
    strtabPut16(&p, static_cast<uint16_t>(plain.size()));
    // The key runs on from entry to entry, so reordering entries changes their scrambled bytes;
    // ids and lengths stay plain.
    std::vector<uint8_t> s = scramble(plain);
    p.insert(p.end(), s.begin(), s.end());
  }
  chunk('VEKD', p);
}

bool StrTabWriter::save(const char* path) const { return winWriteFileAtomic(path, m_out.data(), m_out.size()); }

std::vector<uint8_t> StrTabWriter::build(uint32_t version, const std::string& language, uint32_t seed,
                                         uint32_t step, const std::vector<StrTabEntry>& entries) {
  StrTabWriter w;
  w.header(version);
  // Must precede the language and data, which continue one key sequence from this seed.
  w.key(seed, step);
  w.language(language);
  w.data(entries);
  return w.m_out;
}
