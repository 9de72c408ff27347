// Car paths: arrays, the path file and the sample accessors.
// Depends on the data I/O library (chunks, streams, reports) and the math
// helpers of the state vector.
#include "cars/car_path.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "math/r3dvalue.h"

using namespace r3dval;

// ---- types -----------------------------------------------------------------

namespace {

// These ids are stored in the files, so a value in use must keep its number. The reader takes the
// root, the header and the three data chunks in a fixed order. The ids between CH_CYCLE and
// CH_TEXT_CYCLE sit inside the header chunk and may come in any order there.
enum : uint16_t {
  CH_ROOT = 0x2250,  // word: the version, then the chunks below
  CH_HEADER = 0x0260,
  CH_CYCLE = 0x2061,
  CH_SIZE_PATH = 0x2066,
  CH_SIZE_REC = 0x2067,
  CH_SIZE_CRUSH = 0x2068,
  CH_CAR_TYPE = 0x2069,
  CH_BOOSTER = 0x2070,
  CH_RESONATOR = 0x2071,
  CH_TIRE = 0x2072,
  CH_SKIN = 0x2073,
  CH_TEXT_TIME_FULL = 0x4074,
  CH_TEXT_TIME_CYCLE = 0x4075,
  CH_TEXT_DIST_FULL = 0x4076,
  CH_TEXT_DIST_CYCLE = 0x4077,
  CH_TEXT_CYCLE = 0x4078,
  CH_DATA_HEADER = 0x0263,
  CH_DATA_SAMPLES = 0x0264,
  CH_DATA_CRUSH = 0x0265,
};
constexpr uint16_t FILE_VERSION = 1;

// Sizes of the records in files: the header with its two pointer words, the
// older header with one more word after the levels, a sample, a crush sound.
constexpr uint32_t FILE_HEADER = 36;
constexpr uint32_t FILE_HEADER_OLD = 40;
// One time float, the state floats from offset 4 and the control word at offset 132: 132 + 4 = 136
// bytes.
constexpr uint32_t FILE_SAMPLE = 136;
constexpr uint32_t FILE_CRUSH = 12;
// Largest value a word chunk can hold; the writer checks the cycle index against it before
// narrowing to 16 bits.
constexpr int32_t MAX_WORD = 0xFFFF;

// Reader and writer move fields at fixed offsets, so a field added to either struct must stop the
// build here before it can put files and memory out of step.
static_assert(sizeof(carPATH_REC) == FILE_SAMPLE, "a sample is 136 bytes in memory and in files");
static_assert(sizeof(carCRUSH_SOUND) == FILE_CRUSH, "a crush sound is 12 bytes");

// ---- internal functions ----------------------------------------------------

void putU32(uint8_t* b, uint32_t v) {
  // Low byte first whatever the machine's own order: 0x0264 is stored as 64 02 00 00.
  b[0] = uint8_t(v);
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  b[3] = uint8_t(v >> 24);
}
void putF32(uint8_t* b, float f) {
  uint32_t v;
  // The bits are copied, not converted, so a float comes back from a file exactly as it was
  // stored.
  std::memcpy(&v, &f, 4);
  putU32(b, v);
}
uint32_t getU32(const uint8_t* b) {
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}
float getF32(const uint8_t* b) {
  const uint32_t v = getU32(b);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

int32_t validLevel(int32_t v) { return v >= 0 && v < CAR_UPGRADE_LEVELS; }

r3dV samplePos(const carPATH_REC& r) {
  return V(r.state.v[carSV_POS], r.state.v[carSV_POS + 1], r.state.v[carSV_POS + 2]);
}

// Zeroed room for n records of the size; null for none.
template <class T>
T* zeroed(int32_t n) {
  // A count of zero gives null without being a failure; callers must test n as well as the pointer
  // to tell an empty array from a failed allocation.
  return n > 0 ? static_cast<T*>(vekCalloc(size_t(n), sizeof(T))) : nullptr;
}

// Grows an array to n records, what it held kept and the rest zeroed.
template <class T>
int32_t grow(T** array, int32_t* capacity, int32_t held, int32_t n) {
  // A refused count leaves the array and its capacity untouched. The upper limit also keeps the
  // byte sizes worked out from n within bounds.
  if (n < 0 || n > CAR_PATH_CAPACITY) return 0;
  // Arrays never shrink here: asking for 10 records of a 100-record array succeeds and changes
  // nothing. Records past the held ones then keep their old contents; only a new block comes
  // zeroed.
  if (*array && *capacity >= n) return 1;
  T* bigger = zeroed<T>(n);
  // The new block is obtained before the old one is released, so a failed allocation leaves the
  // caller with its old records intact.
  if (n > 0 && !bigger) return 0;
  if (*array && held > 0) std::memcpy(bigger, *array, size_t(held < n ? held : n) * sizeof(T));
  vekFree(*array);
  *array = bigger;
  *capacity = n;
  return 1;
}

// ---- the reader ----

class Reader {
 public:
  Reader(tioHANDLE* h, carPATH* path, carPATH_FILE* file) : h_(h), path_(path), file_(file) {}

  // Walks the file strictly in order: version word, header chunk, path header, samples, crush
  // sounds. Each step relies on the one before: the header chunk settles the size of the path
  // header, and the path header gives the counts that size both arrays. The first failure ends the
  // walk, and carPathRead then clears what was filled so far.
  bool read() {
    tiohbCHUNK root{};
    if (!expect(&root, CH_ROOT, "File with path is too old: no chunk version")) return false;
    if (!room(root, 2)) return false;
    tiohbReadWord(h_);  // the version: every file so far is version 1
    tiohbCHUNK header{};
    if (!expect(&header, CH_HEADER, "File with path is too old: no chunk header") || !readHeader(header))
      return false;
    tiohbCHUNK data{};
    if (!expect(&data, CH_DATA_HEADER, "File with path is too old: no chunk data1") || !readPathHeader(data))
      return false;
    if (!expect(&data, CH_DATA_SAMPLES, "File with path is too old: no chunk data2") || !readSamples(data))
      return false;
    if (!expect(&data, CH_DATA_CRUSH, "File with path is too old: no chunk data3") || !readCrush(data))
      return false;
    // The cycle index comes from the header chunk but can only be checked now that the sample
    // count is known. An index outside the path falls back to the first sample instead of failing
    // the read.
    if (file_->cycle < 0 || file_->cycle >= path_->count) file_->cycle = 0;
    return !failed();
  }

 private:
  tioHANDLE* h_;
  carPATH* path_;
  carPATH_FILE* file_;
  // Stays at 36 unless the header chunk announces the older 40-byte form, so a file without that
  // word is read as the newer form.
  uint32_t headerSize_ = FILE_HEADER;
  // Sized for the larger of the two header forms, so either one fits.
  uint8_t record_[FILE_HEADER_OLD];

  bool failed() const { return tiohGetErrorState(h_) != 0; }
  // Only the first problem is logged: once the stream is in error, later failures pass silently.
  // Returning false lets callers report and leave in one statement.
  bool fail(const char* text) {
    if (!failed()) tioError("%s", text);
    tiohSetErrorState(h_, 1);
    return false;
  }
  bool damaged(const tiohbCHUNK& c) {
    // The offset logged is where reading stood when the damage was noticed, not where the chunk
    // begins.
    if (!failed()) tioError("Damaged chunk %04X at offset %i", unsigned(c.id), tiohbTell(h_));
    tiohSetErrorState(h_, 1);
    return false;
  }
  // Signed 64-bit, so a position already past the chunk's end gives a negative number instead of
  // wrapping to a huge size; both size checks test for that first.
  int64_t left(const tiohbCHUNK& c) const { return int64_t(c.end) - int64_t(tiohbTell(h_)); }
  // At least `bytes` of payload before the chunk's end.
  bool room(const tiohbCHUNK& c, uint64_t bytes) {
    const int64_t n = left(c);
    return n >= 0 && uint64_t(n) >= bytes ? true : damaged(c);
  }
  // Exactly `bytes` of payload.
  bool exactly(const tiohbCHUNK& c, uint64_t bytes) {
    const int64_t n = left(c);
    return n >= 0 && uint64_t(n) == bytes ? true : damaged(c);
  }
  // A stream failure is told apart from a wrong id, so the "too old" text is logged just for a
  // chunk that was read but is not the one due here.
  bool expect(tiohbCHUNK* c, uint16_t id, const char* missing) {
    tiohbReadChunk(h_, c);
    if (failed()) return false;
    return c->id == id ? true : fail(missing);
  }
  // Moves to the chunk's end however much of it was read, which lets the header loop pass over
  // texts, unknown chunks and spare payload in the same way.
  bool skipTo(const tiohbCHUNK& c) { return tiohbSeek(h_, int32_t(c.end), 0) == int32_t(c.end) || damaged(c); }
  bool word(const tiohbCHUNK& c, int32_t* out) {
    if (!room(c, 2)) return false;
    *out = tiohbReadWord(h_);
    return !failed();
  }
  bool level(const tiohbCHUNK& c, int32_t* out) {
    if (!word(c, out)) return false;
    return validLevel(*out) ? true : fail("Upgrade level of the path is out of range");
  }

  bool readHeader(const tiohbCHUNK& header) {
    // Runs until the header's payload is used up. Items may be missing, in which case the file
    // record keeps the defaults carPathRead gave it. An unknown id is logged and stepped over, so
    // an extra item does not stop the read.
    while (!failed() && left(header) > 0) {
      tiohbCHUNK c{};
      tiohbReadChunk(h_, &c);
      if (failed()) return false;
      int32_t v = 0;
      switch (c.id) {
        case CH_CYCLE:
          if (!word(c, &file_->cycle)) return false;
          break;
        case CH_SIZE_PATH:
          if (!word(c, &v)) return false;
          // Both header forms are accepted, but their fields lie at different offsets, so the
          // choice is kept for readPathHeader. The sample and crush sizes have a single accepted
          // value each.
          if (v == int32_t(FILE_HEADER_OLD)) headerSize_ = FILE_HEADER_OLD;
          else if (v != int32_t(FILE_HEADER))
            return fail("Size of structure carPATH is changed so this file is too old for using");
          break;
        case CH_SIZE_REC:
          if (!word(c, &v)) return false;
          if (v != int32_t(FILE_SAMPLE))
            return fail("Size of structure carPATH_REC is changed so this file is too old for using");
          break;
        case CH_SIZE_CRUSH:
          if (!word(c, &v)) return false;
          if (v != int32_t(FILE_CRUSH))
            return fail("Size of structure carCRUSH_SOUND is changed so this file is too old for using");
          break;
        case CH_CAR_TYPE:
          if (!word(c, &file_->carType)) return false;
          break;
        case CH_BOOSTER:
          if (!level(c, &file_->booster)) return false;
          break;
        case CH_RESONATOR:
          if (!level(c, &file_->resonator)) return false;
          break;
        case CH_TIRE:
          if (!level(c, &file_->tire)) return false;
          break;
        case CH_SKIN:
          if (!level(c, &file_->skin)) return false;
          break;
        case CH_TEXT_TIME_FULL:
        case CH_TEXT_TIME_CYCLE:
        case CH_TEXT_DIST_FULL:
        case CH_TEXT_DIST_CYCLE:
        case CH_TEXT_CYCLE: break;  // for people reading the file
        default: tioWarning("Unexpected chunk 0x%08X", unsigned(c.id)); break;
      }
      if (!skipTo(c)) return false;
    }
    return !failed() && skipTo(header);
  }

  bool readPathHeader(const tiohbCHUNK& c) {
    if (!exactly(c, headerSize_)) return false;
    if (tiohbRead(h_, record_, 1, int(headerSize_)) != int(headerSize_)) return damaged(c);
    const uint8_t* b = record_;
    // Offset of the sample count; the crush count follows 8 bytes later, after the pointer word.
    // In the 36-byte form they lie at 20 and 28, in the 40-byte form at 24 and 32. The cursor and
    // time at offsets 0 and 4 are not taken over, so a path that was read starts with the
    // defaults.
    const uint8_t* tail = b + (headerSize_ == FILE_HEADER_OLD ? 24 : 20);  // the old form has a word more
    const int32_t levels[3] = {int32_t(getU32(b + 8)), int32_t(getU32(b + 12)), int32_t(getU32(b + 16))};
    const int32_t count = int32_t(getU32(tail)), crushCount = int32_t(getU32(tail + 8));
    for (int32_t l : levels)
      if (!validLevel(l)) return fail("Upgrade level of the path is out of range");
    // Checked before either count is stored, since both later size an allocation and a loop.
    if (count < 0 || count > CAR_PATH_CAPACITY || crushCount < 0 || crushCount > CAR_PATH_CAPACITY)
      return fail("Path holds too many samples");
    // These levels replace the ones from the header chunk, so path and file record agree
    // afterwards. The skin has no place in this record and comes from its own chunk alone.
    path_->booster = file_->booster = levels[0];
    path_->resonator = file_->resonator = levels[1];
    path_->tire = file_->tire = levels[2];
    path_->count = count;
    path_->crushCount = crushCount;
    return true;
  }

  bool readSamples(const tiohbCHUNK& c) {
    // The chunk must hold precisely the promised samples, 100 of them being 13600 bytes. Testing
    // this before allocating means a wrong count is refused without asking for memory, and the
    // 64-bit product cannot overflow.
    if (!exactly(c, uint64_t(path_->count) * FILE_SAMPLE)) return false;
    // Zero is passed as the held count because nothing of the old contents needs keeping.
    if (!grow(&path_->samples, &path_->capacity, 0, path_->count))
      return fail("Car: can't alocate memory to read path\n");
    uint8_t b[FILE_SAMPLE];
    for (int32_t i = 0; i < path_->count; i++) {
      if (tiohbRead(h_, b, 1, int(FILE_SAMPLE)) != int(FILE_SAMPLE)) return damaged(c);
      carPATH_REC& r = path_->samples[i];
      r.time = getF32(b);
      for (int32_t k = 0; k < carSV_SIZE; k++) r.state.v[k] = getF32(b + 4 + 4 * k);
      r.control = getU32(b + 132);
    }
    return true;
  }

  bool readCrush(const tiohbCHUNK& c) {
    if (!exactly(c, uint64_t(path_->crushCount) * FILE_CRUSH)) return false;
    if (!grow(&path_->crush, &path_->crushCapacity, 0, path_->crushCount))
      return fail("Car: can't alocate memory to read path\n");
    uint8_t b[FILE_CRUSH];
    for (int32_t i = 0; i < path_->crushCount; i++) {
      if (tiohbRead(h_, b, 1, int(FILE_CRUSH)) != int(FILE_CRUSH)) return damaged(c);
      carCRUSH_SOUND& s = path_->crush[i];
      s.surface = int32_t(getU32(b));
      s.headOn = int32_t(getU32(b + 4));
      s.impactSpeed = getF32(b + 8);
      // The surface must be below CAR_CRUSH_SURFACES; one bad record makes the whole read fail,
      // although it has already been stored by then.
      if (s.surface < 0 || s.surface >= CAR_CRUSH_SURFACES) return fail("Crush sound of the path is out of range");
    }
    return true;
  }
};

// ---- the writer ----

int32_t writeText(tioHANDLE* h, uint16_t id, const char* format, ...) VEK_PRINTF(3, 4);
int32_t writeText(tioHANDLE* h, uint16_t id, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // A longer text is cut to 255 characters and still ends in a zero.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return tiohbChWriteString(h, id, text);
}

// Needs at least one sample and a cycle index inside the path, since it reads samples[cycle] and
// the last sample at once; carPathWrite ensures both. The chain stops at the first write that
// fails, and the chunk is completed by the update at its end.
int32_t writeHeader(tioHANDLE* h, const carPATH* p, const carPATH_FILE* f, int32_t cycle) {
  const int32_t last = p->count - 1;
  const r3dV at = samplePos(p->samples[cycle]);
  tiohbCHUNK c{};
  return tiohbWriteChunk(h, &c, CH_HEADER, 0) && tiohbChWriteWord(h, CH_CYCLE, uint16_t(cycle)) &&
         tiohbChWriteWord(h, CH_CAR_TYPE, uint16_t(f->carType)) &&
         writeText(h, CH_TEXT_TIME_FULL, "Time path FULL: %f",
                   double(p->samples[last].time - p->samples[0].time)) &&
         writeText(h, CH_TEXT_TIME_CYCLE, "Time path CYCLE: %f",
                   double(p->samples[last].time - p->samples[cycle].time)) &&
         writeText(h, CH_TEXT_DIST_FULL, "Distance FULL: %f", double(carPathLength(p, 0, last))) &&
         writeText(h, CH_TEXT_DIST_CYCLE, "Distance CYCLE: %f", double(carPathLength(p, cycle, last))) &&
         writeText(h, CH_TEXT_CYCLE, "Cycle NMB=%d, x=%f;y=%f;z=%f", int(cycle), double(at.x), double(at.y),
                   double(at.z)) &&
         tiohbChWriteWord(h, CH_BOOSTER, uint16_t(f->booster)) &&
         tiohbChWriteWord(h, CH_RESONATOR, uint16_t(f->resonator)) &&
         tiohbChWriteWord(h, CH_TIRE, uint16_t(f->tire)) && tiohbChWriteWord(h, CH_SKIN, uint16_t(f->skin)) &&
         tiohbChWriteWord(h, CH_SIZE_PATH, FILE_HEADER) && tiohbChWriteWord(h, CH_SIZE_REC, FILE_SAMPLE) &&
         tiohbChWriteWord(h, CH_SIZE_CRUSH, FILE_CRUSH) && tiohbUpdateChunk(h, &c);
}

int32_t writeArrays(tioHANDLE* h, const carPATH* p, const carPATH_FILE* f) {
  uint8_t b[FILE_SAMPLE] = {};
  // The header as the reader takes it: cursor, levels, counts, and a zero
  // where each array's pointer stood.
  putU32(b, uint32_t(p->index));
  putF32(b + 4, p->time);
  // The levels come from the file record, not from the path, so they match the words in the header
  // chunk.
  putU32(b + 8, uint32_t(f->booster));
  putU32(b + 12, uint32_t(f->resonator));
  putU32(b + 16, uint32_t(f->tire));
  putU32(b + 20, uint32_t(p->count));
  putU32(b + 24, 0);
  putU32(b + 28, uint32_t(p->crushCount));
  putU32(b + 32, 0);
  if (!tiohbWriteChunk_S(h, CH_DATA_HEADER, FILE_HEADER) || tiohbWrite(h, b, 1, FILE_HEADER) != int(FILE_HEADER))
    return 0;
  // The payload size is known beforehand here, so this chunk needs no update afterwards. The
  // reader demands exactly this size.
  if (!tiohbWriteChunk_S(h, CH_DATA_SAMPLES, uint32_t(p->count) * FILE_SAMPLE)) return 0;
  for (int32_t i = 0; i < p->count; i++) {
    const carPATH_REC& r = p->samples[i];
    putF32(b, r.time);
    for (int32_t k = 0; k < carSV_SIZE; k++) putF32(b + 4 + 4 * k, r.state.v[k]);
    putU32(b + 132, r.control);
    if (tiohbWrite(h, b, 1, FILE_SAMPLE) != int(FILE_SAMPLE)) return 0;
  }
  if (!tiohbWriteChunk_S(h, CH_DATA_CRUSH, uint32_t(p->crushCount) * FILE_CRUSH)) return 0;
  for (int32_t i = 0; i < p->crushCount; i++) {
    const carCRUSH_SOUND& s = p->crush[i];
    putU32(b, uint32_t(s.surface));
    putU32(b + 4, uint32_t(s.headOn));
    putF32(b + 8, s.impactSpeed);
    if (tiohbWrite(h, b, 1, FILE_CRUSH) != int(FILE_CRUSH)) return 0;
  }
  return 1;
}

}  // namespace

// ---- public functions: arrays ------------------------------------------------

int32_t carPathAlloc(carPATH* path, int32_t samples, int32_t crushSounds) {
  if (!path) return 0;
  carPathFree(path);
  // Both arrays or neither: if the second cannot be had, the first is released as well. Only room
  // is made; the sample and crush counts are left for the caller to set.
  if (!grow(&path->samples, &path->capacity, 0, samples) ||
      !grow(&path->crush, &path->crushCapacity, 0, crushSounds)) {
    carPathFree(path);
    return 0;
  }
  return 1;
}

void carPathFree(carPATH* path) {
  if (!path) return;
  vekFree(path->samples);
  vekFree(path->crush);
  *path = carPATH{};
}

// Makes room without changing the sample count. The samples counted so far are carried over, and
// on failure the path stays as it was.
int32_t carPathResizeSamples(carPATH* path, int32_t samples) {
  return path ? grow(&path->samples, &path->capacity, path->count, samples) : 0;
}

int32_t carPathResizeCrush(carPATH* path, int32_t crushSounds) {
  return path ? grow(&path->crush, &path->crushCapacity, path->crushCount, crushSounds) : 0;
}

int32_t carPathCopy(carPATH* to, const carPATH* from, int32_t count) {
  // The count is held against the capacities, not the source's own count, so it may take in
  // records past the ones in use. Everything is checked before the first byte moves, so a refused
  // copy leaves the target unchanged.
  if (!to || !from || !to->samples || !from->samples || count < 0 || count > from->capacity ||
      count > to->capacity || from->crushCount < 0 || from->crushCount > to->crushCapacity ||
      from->crushCount > from->crushCapacity || (from->crushCount > 0 && (!to->crush || !from->crush)))
    return 0;
  // Source and target may share memory, which memmove allows. Cursor and time of the target are
  // not touched.
  if (count > 0) std::memmove(to->samples, from->samples, size_t(count) * sizeof(carPATH_REC));
  if (from->crushCount > 0)
    std::memmove(to->crush, from->crush, size_t(from->crushCount) * sizeof(carCRUSH_SOUND));
  to->count = count;
  to->crushCount = from->crushCount;
  return 1;
}

// ---- public functions: samples ---------------------------------------------

int32_t carPathHasSamples(const carPATH* path) { return path && path->samples && path->count > 0 ? 1 : 0; }

int32_t carPathIndexValid(const carPATH* path, int32_t i) {
  return carPathHasSamples(path) && i >= 0 && i < path->count ? 1 : 0;
}

float carPathSampleTime(const carPATH* path, int32_t i) {
  // An invalid index gives 0, which a real sample may also hold; callers that must tell them apart
  // ask carPathIndexValid first.
  return carPathIndexValid(path, i) ? path->samples[i].time : 0.0f;
}

float carPathLastTime(const carPATH* path) {
  return carPathHasSamples(path) ? path->samples[path->count - 1].time : 0.0f;
}

void carPathSampleState(const carPATH* path, int32_t i, carSTATE_VEC* state) {
  // The state is always written, cleared for an invalid index. carPathGetPoint and carPathGetQuat
  // differ: they leave their outputs untouched then, so callers must set them beforehand.
  if (carPathIndexValid(path, i)) *state = path->samples[i].state;
  else *state = carSTATE_VEC{};
}

void carPathGetPoint(const carPATH* path, int32_t i, r3dV* position, r3dV* momentum) {
  if (!carPathIndexValid(path, i)) return;
  const float* v = path->samples[i].state.v;
  if (position) *position = V(v[carSV_POS], v[carSV_POS + 1], v[carSV_POS + 2]);
  if (momentum) *momentum = V(v[carSV_MOMENTUM], v[carSV_MOMENTUM + 1], v[carSV_MOMENTUM + 2]);
}

void carPathGetQuat(const carPATH* path, int32_t i, r3dQ* q) {
  if (!carPathIndexValid(path, i) || !q) return;
  const float* v = path->samples[i].state.v;
  *q = r3dQ{v[carSV_QUAT], v[carSV_QUAT + 1], v[carSV_QUAT + 2], v[carSV_QUAT + 3]};
}

float carPathLength(const carPATH* path, int32_t from, int32_t to) {
  // Equal indices mean no distance, not a full lap.
  if (!carPathIndexValid(path, from) || !carPathIndexValid(path, to) || from == to) return 0.0f;
  float length = 0.0f;
  for (int32_t i = from; i != to;) {
    // The path is treated as closed: after the last sample comes the first. With 5 samples, from 3
    // to 1 adds the straight pieces 3-4, 4-0 and 0-1. As both ends are valid indices, the walk is
    // sure to arrive.
    const int32_t next = i + 1 < path->count ? i + 1 : 0;
    length += len(sub(samplePos(path->samples[next]), samplePos(path->samples[i])));
    i = next;
  }
  return length;
}

// ---- public functions: files -------------------------------------------------

int32_t carPathWrite(tioHANDLE* h, const carPATH* path, const carPATH_FILE* file) {
  if (!h || !file || !carPathHasSamples(path) || path->crushCount < 0 || (path->crushCount > 0 && !path->crush))
    return 0;
  carPATH_FILE f = *file;
  // The cycle index is a word of the file.
  const int32_t cycle = f.cycle >= 0 && f.cycle < path->count && f.cycle <= MAX_WORD ? f.cycle : 0;
  // The reader rejects a file with a level out of range, so such a record is refused before
  // anything is written.
  if (!validLevel(f.booster) || !validLevel(f.resonator) || !validLevel(f.tire) || !validLevel(f.skin)) return 0;
  tiohbCHUNK root{};
  return tiohbWriteChunk(h, &root, CH_ROOT, 0) && tiohbWriteWord(h, FILE_VERSION) &&
                 writeHeader(h, path, &f, cycle) && writeArrays(h, path, &f) && tiohbUpdateChunk(h, &root)
             ? 1
             : 0;
}

int32_t carPathWriteFile(const char* name, const carPATH* path, const carPATH_FILE* file) {
  if (!name || !*name || !carPathHasSamples(path)) return 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(name, TIO_WRITE | TIO_BINARY);
  if (!h) return 0;
  // A stream in error drops its temporary file: a stored path stays whole.
  if (!carPathWrite(h, path, file)) tiohSetErrorState(h, 1);
  // Success is decided at the close, so an error raised while writing or while finishing the file
  // gives 0. The handle that was current before is put back after that.
  const int32_t ok = tiohTermHandle(h) == 1 ? 1 : 0;
  tioSetHandle(previous);
  return ok;
}

int32_t carPathRead(tioHANDLE* h, carPATH* path, carPATH_FILE* file) {
  if (!h || !path || !file) return 0;
  // The old contents go first, so a failed read leaves an empty path and a default file record,
  // not the previous ones.
  carPathFree(path);
  *file = carPATH_FILE{};
  if (Reader(h, path, file).read()) return 1;
  carPathFree(path);
  *file = carPATH_FILE{};
  return 0;
}
