// Readers of slider definition files (text and chunk forms) and of sound data
// files. Every array and record comes from vekCalloc, so in the library they
// are the host's. A walk trusts no end offset: the data I/O chunk reader
// refuses a header whose end does not fit its parent or the file, and each
// field's payload is checked against its chunk before it is read.
#include <strings.h>
#include <cstring>
#include <string>

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tfs.h"
#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"

// ---- types -----------------------------------------------------------------

namespace {

// An array of records being read; whatever it holds is freed unless handed over.
template <class T>
class Records {
 public:
  Records(int32_t capacity) : m_capacity(capacity) {
    m_array = static_cast<T**>(vekCalloc(static_cast<size_t>(capacity), sizeof(T*)));
  }
  ~Records() {
    if (!m_array) return;
    for (int32_t i = 0; i < m_count; ++i) vekFree(m_array[i]);
    vekFree(m_array);
  }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;

  bool ok() const { return m_array != nullptr; }
  bool full() const { return m_count >= m_capacity; }
  int32_t count() const { return m_count; }
  // A new zeroed record with its size set, or null when memory ran out.
  T* add(int32_t size) {
    T* r = static_cast<T*>(vekCalloc(1, sizeof(T)));
    if (!r) return nullptr;
    r->size = size;
    m_array[m_count++] = r;
    return r;
  }
  T* last() const { return m_count ? m_array[m_count - 1] : nullptr; }
  int32_t handOver(T*** out) {
    *out = m_array;
    m_array = nullptr;
    return m_count;
  }

 private:
  T** m_array = nullptr;
  int32_t m_count = 0;
  int32_t m_capacity;
};

// Opens a stream and restores the current handle when it goes.
class Stream {
 public:
  Stream(const char* name, uint32_t mode) : m_previous(tioGetHandle()), m_h(tioInitFile(name, mode)) {}
  Stream(const void* data, size_t size, uint32_t mode)
      : m_previous(tioGetHandle()),
        m_h(size <= INT32_MAX ? tioInitMemory(data, static_cast<int32_t>(size), mode) : nullptr) {}
  ~Stream() {
    if (m_h) tiohTermHandle(m_h);
    tioSetHandle(m_previous);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  tioHANDLE* get() const { return m_h; }
  bool failed() const { return !m_h || tiohGetErrorState(m_h); }

 private:
  tioHANDLE* m_previous;
  tioHANDLE* m_h;
};

constexpr uint32_t BINARY_MODE = TIO_READ | TIO_BINARY;
constexpr uint32_t TEXT_MODE = TIO_READ | TIO_PREPROCESS | TIO_DIAG_FILE | TIO_DIAG_LINE;
// Results of a read besides a count: the stream failed, or its root is foreign.
constexpr int32_t FAILED = -1, FOREIGN = -2;

// ---- internal functions ----------------------------------------------------

// The same name with the extension "bak".
std::string backupOf(const char* name) { return tfsAddExt(name, "bak"); }

// Room for `bytes` of payload before the chunk's end; damage otherwise.
bool payload(tioHANDLE* h, const tiohbCHUNK& c, int32_t bytes) {
  if (static_cast<int64_t>(c.end) - tiohbTell(h) >= bytes) return true;
  tioError("Chunk 0x%04X is too short for its value", c.id);
  tiohSetErrorState(h, 1);
  return false;
}

uint32_t readDWord(tioHANDLE* h, const tiohbCHUNK& c) { return payload(h, c, 4) ? tiohbReadDWord(h) : 0; }
float readFloat(tioHANDLE* h, const tiohbCHUNK& c) { return payload(h, c, 4) ? tiohbReadFloat(h) : 0.0f; }

template <class T, class Apply>
int32_t readChunks(const Stream& s, uint16_t rootId, uint16_t recordId, int32_t capacity, int32_t size,
                   const char* tooMany, T*** out, Apply apply) {
  tioHANDLE* h = s.get();
  if (!h) return FAILED;
  tiohbCHUNK root{};
  tiohbReadChunk(h, &root);
  if (s.failed()) return FAILED;
  if (root.id != rootId) return FOREIGN;
  readFloat(h, root);  // the version
  if (s.failed()) return FAILED;
  Records<T> records(capacity);
  if (!records.ok()) return FAILED;
  bool warned = false;
  while (!s.failed() && tiohbTell(h) < static_cast<int64_t>(root.end)) {
    tiohbCHUNK c{};
    tiohbReadChunk(h, &c);
    if (s.failed()) break;
    if (c.id != recordId) {
      tioWarning("Unexpected chunk 0x%08X, 0x%08X expecting", static_cast<unsigned>(c.id),
                 static_cast<unsigned>(recordId));
    } else if (records.full()) {
      if (!warned) tioWarning("%s", tooMany);
      warned = true;
    } else {
      T* r = records.add(size);
      if (!r) return FAILED;
      readFields(h, c.end, [&](const tiohbCHUNK& f) { return apply(h, f, r); });
    }
    if (!s.failed()) tiohbSeek(h, static_cast<int32_t>(c.end), 0);
  }
  if (s.failed()) return FAILED;
  return records.handOver(out);
}

// A text chunk into a field of `size` bytes: the bytes up to its zero, cut to
// the field; with a key, each stored byte before the zero is XORed with it.
void readText(tioHANDLE* h, const tiohbCHUNK& c, char* out, int32_t size, uint8_t key) {
  std::memset(out, 0, static_cast<size_t>(size));
  int64_t n = static_cast<int64_t>(c.end) - tiohbTell(h);
  if (n > size) n = size;
  if (n > 0 && tiohbRead(h, out, 1, static_cast<int>(n)) != static_cast<int>(n)) tiohSetErrorState(h, 1);
  out[size - 1] = 0;
  for (char* p = out; *p; ++p) *p = static_cast<char>(static_cast<uint8_t>(*p) ^ key);
}

// The field chunks of one record up to `end`; `apply` answers false for an
// id it does not know, which is reported and skipped.
template <class Apply>
void readFields(tioHANDLE* h, uint32_t end, Apply apply) {
  while (!tiohGetErrorState(h) && tiohbTell(h) < static_cast<int64_t>(end)) {
    tiohbCHUNK c{};
    tiohbReadChunk(h, &c);
    if (tiohGetErrorState(h)) return;
    if (!apply(c)) tioWarning("Unexpected chunk 0x%08X", static_cast<unsigned>(c.id));
    if (!tiohGetErrorState(h)) tiohbSeek(h, static_cast<int32_t>(c.end), 0);
  }
}

// The records of a chunk file: root `rootId` with its version, then record
// chunks `recordId` (at most the array's capacity, one warning past it).
// -1 when the file cannot be opened or read; -2 for a foreign root.

constexpr const char* TOO_MANY_SLIDERS = "Too many sliders in file";

int32_t readSliderChunks(const Stream& s, vekSlider*** out) {
  const int32_t n =
      readChunks<vekSlider>(s, VEKG_SLD_ROOT, VEKG_SLD_DEF, VEK_SLIDER_MAX, VEK_SLIDER_SIZE, TOO_MANY_SLIDERS, out,
                            [](tioHANDLE* h, const tiohbCHUNK& f, vekSlider* r) {
                              switch (f.id) {
                                case VEKG_SLD_NAME:
                                  readText(h, f, r->name, VEK_SLIDER_NAME, VEKG_SLD_NAME_KEY);
                                  break;
                                case VEKG_SLD_EXPLAIN: readText(h, f, r->explain, VEK_SLIDER_EXPLAIN, 0); break;
                                case VEKG_SLD_FIRST: r->first = static_cast<int32_t>(readDWord(h, f)); break;
                                case VEKG_SLD_LAST: r->last = static_cast<int32_t>(readDWord(h, f)); break;
                                case VEKG_SLD_CURRENT: r->current = static_cast<int32_t>(readDWord(h, f)); break;
                                case VEKG_SLD_SPLINE:
                                  if (readDWord(h, f)) r->flags |= VEK_SLIDER_SPLINE;
                                  break;
                                case VEKG_SLD_FLAGS: r->flags |= readDWord(h, f); break;
                                case VEKG_SLD_FIRST_VALUE: r->firstValue = readFloat(h, f); break;
                                case VEKG_SLD_LAST_VALUE: r->lastValue = readFloat(h, f); break;
                                default: return false;
                              }
                              return true;
                            });
  return n < 0 ? -1 : n;
}

// The rest of the line after the blanks, cut at its end and to the field.
void restOfLine(tioHANDLE* h, char* out, int32_t size) {
  tiohSkipSpaces(h);
  const char* p = tiohCurPointer(h);
  int32_t n = 0;
  while (p && p[n] && p[n] != '\n' && p[n] != '\r' && n < size - 1) ++n;
  if (n) std::memcpy(out, p, static_cast<size_t>(n));
  out[n] = 0;
}

// -1 when the file cannot be opened or read (the caller may take the copy).
int32_t readSliderText(const Stream& s, vekSlider*** out) {
  tioHANDLE* h = s.get();
  if (!h) return -1;
  tiohSetCStyle(h);
  Records<vekSlider> records(VEK_SLIDER_MAX);
  if (!records.ok()) return -1;
  // Past the 50th definition, its lines are dropped until the next Key.
  bool dropping = false, warned = false;
  while (!s.failed() && tiohReadLine(h)) {
    const char* word = tiohReadWord(h, nullptr);
    const std::string keyword = word ? word : "";
    const char* kw = keyword.c_str();
    if (strcasecmp(kw, VEKG_KW_KEY) == 0) {
      dropping = records.full();
      if (dropping) {
        if (!warned) tioWarning("%s", TOO_MANY_SLIDERS);
        warned = true;
        continue;
      }
      vekSlider* r = records.add(VEK_SLIDER_SIZE);
      if (!r) return -1;
      vekStrCopy(r->name, sizeof r->name, tiohReadStr(h, VEK_SLIDER_NAME, nullptr));
      continue;
    }
    vekSlider* r = records.last();
    if (!r) {
      tioError("Unexpected keyword %s", kw);
      break;
    }
    if (dropping) continue;
    if (strcasecmp(kw, VEKG_KW_EXPLAIN) == 0) {
      restOfLine(h, r->explain, sizeof r->explain);
    } else if (strcasecmp(kw, VEKG_KW_MASK) == 0) {
      const char* kind = tiohReadWord(h, nullptr);
      const std::string mask = kind ? kind : "";
      if (strcasecmp(mask.c_str(), VEKG_KW_FLOAT) == 0) {
        r->flags |= VEK_SLIDER_FLOAT;
      } else if (strcasecmp(mask.c_str(), VEKG_KW_SPLINE) == 0) {
        r->flags |= VEK_SLIDER_SPLINE;
      } else {
        tioWarning("Unexpected keyword %s", mask.c_str());
      }
    } else if (strcasecmp(kw, VEKG_KW_VALUES) == 0) {
      r->first = tiohReadInt(h);
      r->last = tiohReadInt(h);
      r->current = tiohReadInt(h);
    } else if (strcasecmp(kw, VEKG_KW_FVALUES) == 0) {
      r->firstValue = tiohReadFloat(h);
      r->lastValue = tiohReadFloat(h);
    } else {
      tioWarning("Unexpected keyword %s", kw);
    }
  }
  if (s.failed()) return -1;
  return records.handOver(out);
}

int32_t readSoundChunks(const Stream& s, vekSoundDatEntry*** out) {
  return readChunks<vekSoundDatEntry>(s, VEKG_SND_ROOT, VEKG_SND_ENTRY, VEK_SOUNDDAT_MAX, VEK_SOUNDDAT_SIZE,
                                      "Too many sound entries in file", out,
                                      [](tioHANDLE* h, const tiohbCHUNK& f, vekSoundDatEntry* e) {
                                        switch (f.id) {
                                          case VEKG_SND_NAME: readText(h, f, e->name, VEK_SOUNDDAT_NAME, 0); break;
                                          case VEKG_SND_VALUE1: e->value1 = readDWord(h, f); break;
                                          case VEKG_SND_VALUE2: e->value2 = readDWord(h, f); break;
                                          default: return false;
                                        }
                                        return true;
                                      });
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t vekgReadSliders(const char* fileName, vekSlider*** out) {
  if (!fileName || !out) return -1;
  if (tfsHasExt(fileName, "vek")) return readSliderChunks(Stream(fileName, BINARY_MODE), out);
  const int32_t n = readSliderText(Stream(fileName, TEXT_MODE), out);
  if (n >= 0 || !tfsHasExt(fileName, "ini")) return n;
  return readSliderText(Stream(backupOf(fileName).c_str(), TEXT_MODE), out);
}

int32_t vekgReadSoundDat(const char* fileName, vekSoundDatEntry*** out) {
  if (!fileName || !out) return -1;
  const int32_t n = readSoundChunks(Stream(fileName, BINARY_MODE), out);
  if (n >= 0) return n;
  return tfsHasExt(fileName, "bak") ? -1 : vekgReadSoundDat(backupOf(fileName).c_str(), out);
}

int32_t vekgReadSlidersMemory(const void* data, size_t size, bool text, vekSlider*** out) {
  if (!data || !out) return -1;
  return text ? readSliderText(Stream(data, size, TEXT_MODE), out)
              : readSliderChunks(Stream(data, size, BINARY_MODE), out);
}

int32_t vekgReadSoundDatMemory(const void* data, size_t size, vekSoundDatEntry*** out) {
  if (!data || !out) return -1;
  const int32_t n = readSoundChunks(Stream(data, size, BINARY_MODE), out);
  return n < 0 ? -1 : n;
}

void vekgFreeSliders(vekSlider** sliders, int32_t count) {
  if (!sliders) return;
  for (int32_t i = 0; i < count; ++i) vekFree(sliders[i]);
  vekFree(sliders);
}

void vekgFreeSoundDat(vekSoundDatEntry** entries, int32_t count) {
  if (!entries) return;
  for (int32_t i = 0; i < count; ++i) vekFree(entries[i]);
  vekFree(entries);
}
