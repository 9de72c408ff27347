// Writers of slider definition files (chunk and text forms) and of sound data
// files, with the data I/O chunk writer over memory; whole files are replaced
// atomically. They are the readers' counterparts for the demo data, the tests
// and the fuzz seeds.
#include <charconv>
#include <cstring>

#include "core/dataio/tio.h"
#include "gamelib/vekgdata.h"
#include "platform/win/winpath.h"

// ---- internal functions ----------------------------------------------------

namespace {

// A chunk around what `body` writes (its end is set when it closes).
template <class F>
void chunk(tioHANDLE* h, uint16_t id, F&& body) {
  tiohbCHUNK c{};
  tiohbWriteChunk(h, &c, id, 0);
  body();
  tiohbUpdateChunk(h, &c);
}

// A text field with its zero, at most `size` bytes; with a key, the bytes
// before the zero XORed with it.
void text(tioHANDLE* h, uint16_t id, const char* field, size_t size, uint8_t key) {
  const size_t n = strnlen(field, size - 1);
  std::vector<uint8_t> bytes(field, field + n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(b ^ key);
  bytes.push_back(0);
  tiohbWriteChunk_S(h, id, static_cast<uint32_t>(bytes.size()));
  tiohbWrite(h, bytes.data(), 1, static_cast<int>(bytes.size()));
}

// The bytes a writer callback left in a memory handle; empty on failure.
template <class F>
std::vector<uint8_t> inMemory(F&& write) {
  std::vector<uint8_t> out;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  if (!h) return out;
  write(h);
  const auto* data = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
  const int32_t size = tiohGetFileSize(h);
  if (!tiohGetErrorState(h) && data && size > 0) out.assign(data, data + size);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return out;
}

bool save(const char* path, const std::vector<uint8_t>& bytes) {
  return path && !bytes.empty() && winWriteFileAtomic(path, bytes.data(), bytes.size());
}

std::string number(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// A text field as it stands on one line: cut at a line end.
std::string oneLine(const char* field, size_t size) {
  std::string s(field, strnlen(field, size));
  const size_t cut = s.find_first_of("\r\n");
  return cut == std::string::npos ? s : s.substr(0, cut);
}

}  // namespace

// ---- public functions ------------------------------------------------------

vekSlider vekgMakeSlider(const char* name, uint32_t flags, int32_t first, int32_t last, int32_t current,
                         float firstValue, float lastValue, const char* explain) {
  vekSlider s{};
  s.size = VEK_SLIDER_SIZE;
  s.flags = flags;
  vekStrCopy(s.name, sizeof s.name, name ? name : "");
  s.first = first;
  s.last = last;
  s.current = current;
  s.firstValue = firstValue;
  s.lastValue = lastValue;
  vekStrCopy(s.explain, sizeof s.explain, explain ? explain : "");
  return s;
}

vekSoundDatEntry vekgMakeSoundDat(const char* name, uint32_t value1, uint32_t value2) {
  vekSoundDatEntry e{};
  e.size = VEK_SOUNDDAT_SIZE;
  vekStrCopy(e.name, sizeof e.name, name ? name : "");
  e.value1 = value1;
  e.value2 = value2;
  return e;
}

std::vector<uint8_t> vekgSliderBytes(const std::vector<vekSlider>& sliders) {
  return inMemory([&](tioHANDLE* h) {
    chunk(h, VEKG_SLD_ROOT, [&] {
      tiohbWriteFloat(h, VEKG_SLD_VERSION);
      for (const vekSlider& s : sliders) {
        chunk(h, VEKG_SLD_DEF, [&] {
          text(h, VEKG_SLD_NAME, s.name, sizeof s.name, VEKG_SLD_NAME_KEY);
          text(h, VEKG_SLD_EXPLAIN, s.explain, sizeof s.explain, 0);
          tiohbChWriteDWord(h, VEKG_SLD_FIRST, static_cast<uint32_t>(s.first));
          tiohbChWriteDWord(h, VEKG_SLD_LAST, static_cast<uint32_t>(s.last));
          tiohbChWriteDWord(h, VEKG_SLD_CURRENT, static_cast<uint32_t>(s.current));
          tiohbChWriteDWord(h, VEKG_SLD_SPLINE, (s.flags & VEK_SLIDER_SPLINE) ? 1 : 0);
          tiohbChWriteDWord(h, VEKG_SLD_FLAGS, s.flags & ~VEK_SLIDER_SPLINE);
          tiohbChWriteFloat(h, VEKG_SLD_FIRST_VALUE, s.firstValue);
          tiohbChWriteFloat(h, VEKG_SLD_LAST_VALUE, s.lastValue);
        });
      }
    });
  });
}

std::string vekgSliderText(const std::vector<vekSlider>& sliders) {
  std::string out;
  for (const vekSlider& s : sliders) {
    out += std::string(VEKG_KW_KEY) + " \"" + oneLine(s.name, sizeof s.name) + "\"\n";
    if (s.flags & VEK_SLIDER_FLOAT) out += std::string(VEKG_KW_MASK) + " " VEKG_KW_FLOAT "\n";
    if (s.flags & VEK_SLIDER_SPLINE) out += std::string(VEKG_KW_MASK) + " " VEKG_KW_SPLINE "\n";
    out += std::string(VEKG_KW_VALUES) + " " + std::to_string(s.first) + " " + std::to_string(s.last) + " " +
           std::to_string(s.current) + "\n";
    out += std::string(VEKG_KW_FVALUES) + " " + number(s.firstValue) + " " + number(s.lastValue) + "\n";
    if (s.explain[0]) out += std::string(VEKG_KW_EXPLAIN) + " " + oneLine(s.explain, sizeof s.explain) + "\n";
  }
  return out;
}

std::vector<uint8_t> vekgSoundDatBytes(const std::vector<vekSoundDatEntry>& entries) {
  return inMemory([&](tioHANDLE* h) {
    chunk(h, VEKG_SND_ROOT, [&] {
      tiohbWriteFloat(h, VEKG_SND_VERSION);
      for (const vekSoundDatEntry& e : entries) {
        chunk(h, VEKG_SND_ENTRY, [&] {
          text(h, VEKG_SND_NAME, e.name, sizeof e.name, 0);
          tiohbChWriteDWord(h, VEKG_SND_VALUE1, e.value1);
          tiohbChWriteDWord(h, VEKG_SND_VALUE2, e.value2);
        });
      }
    });
  });
}

bool vekgWriteSliderFile(const char* path, const std::vector<vekSlider>& sliders) {
  return save(path, vekgSliderBytes(sliders));
}

bool vekgWriteSliderText(const char* path, const std::vector<vekSlider>& sliders) {
  const std::string t = vekgSliderText(sliders);
  return path && winWriteFileAtomic(path, t.data(), t.size());
}

bool vekgWriteSoundDat(const char* path, const std::vector<vekSoundDatEntry>& entries) {
  return save(path, vekgSoundDatBytes(entries));
}
