// File cache: converted copies of source files in one folder, with an index
// "tiocache.dat" of source/cache pairs, sizes and write times. Cache names
// read from the index must be plain names, and only files of the cache's own
// "<digits>.<ext>" naming are ever deleted, so a tampered index or a wrong
// folder cannot remove other files. The index is replaced atomically.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "platform/win/winclock.h"
#include "platform/win/winpath.h"

// ---- Types -----------------------------------------------------------------

struct _tioCACHEENTRY {
  // The path as the caller gave it. Entries are looked up by it without case, so it acts as the
  // key.
  std::string source;
  std::string name;  // relative to the cache folder
  // Size and time of the source when the record was added. A later difference in either marks the
  // cached copy as out of date.
  uint32_t sourceSize = 0;
  uint64_t sourceTime = 0;  // 100 ns ticks since 1601
  uint32_t cacheSize = 0;
  uint64_t cacheTime = 0;
  // Local time at which the record was last added or renewed. The compaction by date and by size
  // goes by this, not by the file times.
  uint16_t added[8] = {};  // year, month, weekday, day, hour, minute, second, ms
};

// An open cache. The index is held in memory here and written out in full after changes, so the
// file and the entries stay in step without a save on close.
struct tioCache {
  uint32_t magic;  // 'TXIO'
  std::string directory;
  std::string indexPath;
  std::vector<_tioCACHEENTRY> entries;
  // Points to the caller's own buffer and is not owned. It must stay alive until the cache is
  // closed, because every index write reads headerSize bytes from it.
  unsigned char* header;
  int32_t headerSize;
  // Holds the path returned by tioGetCacheRecord. The next successful call on the same cache
  // overwrites it.
  char nameBuffer[260];
};

// ---- State -----------------------------------------------------------------

static constexpr uint16_t _kEntryTag = 0x4652;
// Counts the terminating zero, so a source path may have at most 259 characters. Adding and
// reading use the same limit; otherwise a record could be written that makes the whole index
// unreadable.
static constexpr uint32_t _kMaxSource = 260;
static constexpr uint64_t _kTicksPerSecond = 10000000ULL;
static constexpr uint64_t _kEpochDiff = 11644473600ULL;  // seconds 1601..1970

// ---- Internal functions -----------------------------------------------------

static bool _valid(const tioCache* c) { return c && c->magic == 'TXIO'; }

// Reads size and write time of a regular file. Returns false for anything else, including a
// folder, and then leaves both outputs untouched. The time is counted from 1601: a file written at
// the start of 1970 gives 11644473600 * 10000000 ticks.
static bool _fileInfo(const std::string& path, uint32_t* size, uint64_t* time) {
  struct stat st;
  if (winStat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = static_cast<uint32_t>(static_cast<uint64_t>(st.st_size));
  *time = (static_cast<uint64_t>(st.st_mtim.tv_sec) + _kEpochDiff) * _kTicksPerSecond +
          static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
  return true;
}

// Fills the eight fields in the order they are stored in the index. The weekday sits between month
// and day, so the day is at position 3.
static void _localNow(uint16_t out[8]) {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  out[0] = static_cast<uint16_t>(t.tm_year + 1900);
  out[1] = static_cast<uint16_t>(t.tm_mon + 1);
  out[2] = static_cast<uint16_t>(t.tm_wday);
  out[3] = static_cast<uint16_t>(t.tm_mday);
  out[4] = static_cast<uint16_t>(t.tm_hour);
  out[5] = static_cast<uint16_t>(t.tm_min);
  out[6] = static_cast<uint16_t>(t.tm_sec);
  out[7] = static_cast<uint16_t>(ts.tv_nsec / 1000000);
}

// Both times are local wall-clock fields; converting both the same way keeps the difference right.
// Milliseconds, not 100 ns ticks: any year an index may hold (up to 65535) then fits in 64 bits.
static int64_t _msOf(const uint16_t st[8]) {
  // The weekday at position 2 is left out because the date already determines it. timegm takes the
  // fields as they are, without applying a time zone.
  struct tm t = {};
  t.tm_year = st[0] - 1900;
  t.tm_mon = st[1] - 1;
  t.tm_mday = st[3];
  t.tm_hour = st[4];
  t.tm_min = st[5];
  t.tm_sec = st[6];
  return static_cast<int64_t>(timegm(&t)) * 1000 + static_cast<int64_t>(st[7]);
}

// A plain name: no delimiter, no drive, not "." or "..".
static bool _plainName(const std::string& n) {
  // 63 characters is the most that fits the index's 64-byte name field together with a terminating
  // zero.
  if (n.empty() || n == "." || n == ".." || n.size() > 63) return false;
  return n.find_first_of("/\\:") == std::string::npos && n.find('\0') == std::string::npos;
}

// The cache's own naming: digits, a dot, an extension of plain characters.
static bool _ownName(const std::string& n) {
  if (!_plainName(n)) return false;
  size_t dot = n.find('.');
  if (dot == 0 || dot == std::string::npos || dot + 1 >= n.size()) return false;
  for (size_t i = 0; i < dot; ++i)
    if (n[i] < '0' || n[i] > '9') return false;
  return n.find("..") == std::string::npos;
}

static std::string _cachePath(const tioCache* c, const std::string& name) { return c->directory + "/" + name; }

// Skips names outside the cache's own naming without reporting it. Such a record can still be
// dropped from the index while its file stays.
static void _deleteCacheFile(const tioCache* c, const std::string& name) {
  if (_ownName(name)) winRemove(_cachePath(c, name).c_str());
}

// The index is stored low byte first whatever the machine: 0x4652 becomes 52 46. The wider
// versions are built from this one.
static void _put16(std::vector<unsigned char>& b, uint32_t v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
static void _put32(std::vector<unsigned char>& b, uint32_t v) {
  _put16(b, v & 0xFFFF);
  _put16(b, v >> 16);
}
static void _put64(std::vector<unsigned char>& b, uint64_t v) {
  _put32(b, static_cast<uint32_t>(v));
  _put32(b, static_cast<uint32_t>(v >> 32));
}

// Writes the complete index: magic, header size and header, entry count, then the entries. An
// entry takes 114 bytes plus the source path with its zero, so a 10-character path makes 125
// bytes. _readIndex must be changed together with any change here.
static bool _writeIndex(const tioCache* c) {
  std::vector<unsigned char> b;
  _put32(b, 'TXIO');
  _put32(b, static_cast<uint32_t>(c->headerSize));
  if (c->headerSize > 0) b.insert(b.end(), c->header, c->header + c->headerSize);
  _put32(b, static_cast<uint32_t>(c->entries.size()));
  for (const auto& e : c->entries) {
    _put16(b, _kEntryTag);
    _put32(b, static_cast<uint32_t>(e.source.size() + 1));
    b.insert(b.end(), e.source.begin(), e.source.end());
    b.push_back(0);
    // The field starts as zeros and at most 63 bytes are copied, so the stored name always ends
    // with a zero.
    unsigned char name[64] = {};
    std::memcpy(name, e.name.data(), std::min<size_t>(e.name.size(), 63));
    b.insert(b.end(), name, name + 64);
    _put32(b, e.sourceSize);
    _put64(b, e.sourceTime);
    _put32(b, e.cacheSize);
    _put64(b, e.cacheTime);
    for (uint16_t v : e.added) _put16(b, v);
    // The length of additional data after the entry, here none. The reader skips as many bytes as
    // this field says.
    _put32(b, 0);
  }
  return winWriteFileAtomic(c->indexPath.c_str(), b.data(), b.size());
}

// A bounded reader over the loaded index.
struct _Reader {
  const unsigned char* p;
  size_t left;
  bool ok = true;
  bool take(void* out, size_t n) {
    if (!ok || n > left) return ok = false;
    if (out) std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
  // Puts the bytes together from the highest down, so 52 46 gives 0x4652. A failed read returns 0,
  // which is only told apart from a stored 0 by looking at ok.
  uint64_t num(int bytes) {
    unsigned char b[8] = {};
    if (!take(b, static_cast<size_t>(bytes))) return 0;
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
  }
};

// Loads the index into a separate list and hands it over only if everything could be read. On
// failure the cache's entries stay as they were and the caller decides what to do.
static bool _readIndex(tioCache* c) {
  int size = 0;
  unsigned char* data = static_cast<unsigned char*>(tiobLoadMemory(c->indexPath.c_str(), &size));
  if (!data) return false;
  _Reader r{data, static_cast<size_t>(size)};
  std::vector<_tioCACHEENTRY> entries;
  bool good = r.num(4) == 'TXIO';
  uint32_t stored = good ? static_cast<uint32_t>(r.num(4)) : 0;
  if (good) {
    // The stored header may differ in length from the caller's. With 8 bytes stored and room for
    // 4, four are copied and four skipped; with fewer stored, the rest of the caller's buffer
    // keeps its contents.
    uint32_t keep = std::min<uint32_t>(stored, static_cast<uint32_t>(c->headerSize));
    good = r.take(keep ? c->header : nullptr, keep) && r.take(nullptr, stored - keep);
  }
  uint32_t count = good ? static_cast<uint32_t>(r.num(4)) : 0;
  // The count is not used to reserve memory. If it is larger than the data, the loop ends as soon
  // as the reader runs out of bytes.
  for (uint32_t i = 0; good && r.ok && i < count; ++i) {
    _tioCACHEENTRY e;
    if (r.num(2) != _kEntryTag) {
      r.ok = false;
      break;
    }
    uint32_t len = static_cast<uint32_t>(r.num(4));
    if (!r.ok || len == 0 || len > _kMaxSource || len > r.left) {
      r.ok = false;
      break;
    }
    // The path ends at the first zero within its field, but the reader moves on by the full stored
    // length to stay aligned with the next field.
    e.source.assign(reinterpret_cast<const char*>(r.p), strnlen(reinterpret_cast<const char*>(r.p), len));
    r.take(nullptr, len);
    // One byte longer than the field, so the text is terminated even if all 64 stored bytes are in
    // use.
    char name[65] = {};
    r.take(name, 64);
    e.name = name;
    e.sourceSize = static_cast<uint32_t>(r.num(4));
    e.sourceTime = r.num(8);
    e.cacheSize = static_cast<uint32_t>(r.num(4));
    e.cacheTime = r.num(8);
    for (auto& v : e.added) v = static_cast<uint16_t>(r.num(2));
    uint32_t extra = static_cast<uint32_t>(r.num(4));
    r.take(nullptr, extra);
    if (!r.ok) break;
    // Only this record is left out. The entry has been read to its end, so the next one starts at
    // the right place.
    if (!_plainName(e.name)) continue;  // never trust a name that could leave the folder
    entries.push_back(std::move(e));
  }
  vekFree(data);
  if (!good || !r.ok) return false;
  c->entries = std::move(entries);
  return true;
}

// Returns a pointer into the entry list, which is good only until an entry is added or removed.
static _tioCACHEENTRY* _find(tioCache* c, const char* source) {
  for (auto& e : c->entries)
    if (strcasecmp(e.source.c_str(), source) == 0) return &e;
  return nullptr;
}

// Removes the entries for which `drop` says so, deleting their files; writes the index.
template <typename F>
static int _compact(tioCache* c, F drop) {
  int removed = 0;
  std::vector<_tioCACHEENTRY> kept;
  for (auto& e : c->entries) {
    if (drop(e)) {
      _deleteCacheFile(c, e.name);
      ++removed;
    } else {
      kept.push_back(std::move(e));
    }
  }
  c->entries = std::move(kept);
  _writeIndex(c);
  return removed;
}

// ---- Public functions -------------------------------------------------------

tioCache* tioOpenCache(const char* directory, void* header, int headerSize) {
  if (!directory || !*directory || headerSize < 0 || (headerSize > 0 && !header)) return nullptr;
  if (!winIsDirectory(directory)) return nullptr;
  tioCache* c = new (std::nothrow) tioCache();
  if (!c) return nullptr;
  c->magic = 'TXIO';
  c->directory = directory;
  // Paths are built by adding "/" and a name, and tioAddCacheRecord compares by the length of the
  // folder, so trailing delimiters must go. A lone "/" is kept.
  while (c->directory.size() > 1 && (c->directory.back() == '/' || c->directory.back() == '\\'))
    c->directory.pop_back();
  c->indexPath = _cachePath(c, "tiocache.dat");
  c->header = static_cast<unsigned char*>(header);
  c->headerSize = headerSize;
  // A missing or unreadable index starts an empty cache. Writing the new index at once also shows
  // whether the folder can be written to; if not, opening fails.
  if (!_readIndex(c)) {
    c->entries.clear();
    if (!_writeIndex(c)) {
      delete c;
      return nullptr;
    }
  }
  return c;
}

int tioCloseCache(tioCache* cache) {
  if (!_valid(cache)) return 0;
  cache->magic = 0;
  delete cache;
  return 1;
}

// Returns the path of the cached copy for a source. A known source gets its recorded path even
// when *valid is 0, so that the caller can convert again into the same file. An unknown one gets a
// fresh name with *valid 0, which enters the index only through tioAddCacheRecord.
const char* tioGetCacheRecord(tioCache* cache, const char* source, const char* ext, int* valid) {
  if (!_valid(cache) || !source) return nullptr;
  int dummy = 0;
  if (!valid) valid = &dummy;
  uint32_t srcSize = 0;
  uint64_t srcTime = 0;
  bool srcExists = _fileInfo(source, &srcSize, &srcTime);
  if (_tioCACHEENTRY* e = _find(cache, source)) {
    *valid = 1;
    // If the source no longer exists it cannot be compared, and the copy counts as valid as long
    // as the cache file itself is unchanged.
    if (srcExists && (srcSize != e->sourceSize || srcTime != e->sourceTime)) *valid = 0;
    std::string path = _cachePath(cache, e->name);
    uint32_t cs = 0;
    uint64_t ct = 0;
    if (!_fileInfo(path, &cs, &ct) || cs != e->cacheSize || ct != e->cacheTime) *valid = 0;
    vekStrCopy(cache->nameBuffer, sizeof cache->nameBuffer, path.c_str());
    return cache->nameBuffer;
  }
  if (!srcExists) return nullptr;
  *valid = 0;
  std::string extension = ext ? ext : "";
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  // Falls back to "dat" if the extension is empty, unusable or too long. With up to 10 digits, a
  // dot and 16 characters, a name has at most 27 and stays within the 63 allowed.
  if (extension.empty() || !_plainName(extension) || extension.size() > 16) extension = "dat";
  uint32_t stamp = winTimeMs();
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Each attempt moves the number on, so a clash with a file of the same tick is passed over.
    std::string name = std::to_string((stamp + static_cast<uint32_t>(attempt)) & 0x7FFFFFFF) + "." + extension;
    std::string path = _cachePath(cache, name);
    // O_EXCL makes the call fail if the file already exists, so checking and creating are one
    // step. The empty file left behind reserves the name until the caller writes the copy.
    int fd = winOpen(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      vekStrCopy(cache->nameBuffer, sizeof cache->nameBuffer, path.c_str());
      return cache->nameBuffer;
    }
  }
  return nullptr;
}

// Records a finished copy, so it must be called after the cache file has been written: size and
// time are taken from the disk here. Returns 1 only if the index could be written too.
int tioAddCacheRecord(tioCache* cache, const char* source, const char* cacheFile) {
  if (!_valid(cache) || !source || !cacheFile || std::strlen(source) >= _kMaxSource) return 0;
  size_t dl = cache->directory.size();
  if (std::strlen(cacheFile) <= dl + 1 || strncasecmp(cacheFile, cache->directory.c_str(), dl) != 0 ||
      (cacheFile[dl] != '/' && cacheFile[dl] != '\\'))
    return 0;
  // With the folder "/c", the file "/c/12.dat" gives "12.dat". A file in a subfolder still
  // contains a delimiter and is refused by the next check.
  std::string name = cacheFile + dl + 1;
  if (!_plainName(name)) return 0;
  // A source has one record, which is renewed if present. If the new file name differs, the
  // earlier file is left on disk without a record.
  _tioCACHEENTRY* e = _find(cache, source);
  if (!e) {
    cache->entries.emplace_back();
    e = &cache->entries.back();
  }
  e->source = source;
  e->name = name;
  _localNow(e->added);
  // Zeros stand for a file that cannot be read. When a source with contents appears later, the
  // sizes differ and the record no longer counts as valid.
  if (!_fileInfo(source, &e->sourceSize, &e->sourceTime)) e->sourceSize = 0, e->sourceTime = 0;
  if (!_fileInfo(_cachePath(cache, name), &e->cacheSize, &e->cacheTime)) e->cacheSize = 0, e->cacheTime = 0;
  return _writeIndex(cache) ? 1 : 0;
}

int tioDelCacheRecord(tioCache* cache, const char* source) {
  if (!_valid(cache) || !source) return 0;
  for (size_t i = 0; i < cache->entries.size(); ++i)
    if (strcasecmp(cache->entries[i].source.c_str(), source) == 0) {
      // Copied before the erase, which destroys the entry, because the file is deleted only after
      // the index has been written without it.
      std::string name = cache->entries[i].name;
      cache->entries.erase(cache->entries.begin() + static_cast<long>(i));
      _writeIndex(cache);
      _deleteCacheFile(cache, name);
      return 1;
    }
  return 0;
}

// Goes by the records: files in the folder that have none are not touched, and the header is
// written back with the empty list.
int tioEmptyCache(tioCache* cache) {
  if (!_valid(cache)) return 0;
  _compact(cache, [](const _tioCACHEENTRY&) { return true; });
  return 1;
}

int tioCompactCacheDate(tioCache* cache, int days) {
  if (!_valid(cache)) return 0;
  uint16_t now[8];
  _localNow(now);
  int64_t nowMs = _msOf(now);
  // The age counts in whole days: an entry 36 hours old is one day old.
  constexpr int64_t dayMs = 24LL * 3600 * 1000;
  // The comparison is strict. With days = 1 an entry 47 hours old counts as 1 and stays, while one
  // of 48 hours counts as 2 and is dropped.
  return _compact(cache, [&](const _tioCACHEENTRY& e) { return (nowMs - _msOf(e.added)) / dayMs > days; });
}

int tioCompactCacheSize(tioCache* cache, int bytes) {
  if (!_valid(cache)) return 0;
  // Newest first, so that the oldest copies are the ones to go. The new order is also the one
  // written to the index.
  std::stable_sort(
      cache->entries.begin(), cache->entries.end(),
      [](const _tioCACHEENTRY& a, const _tioCACHEENTRY& b) { return _msOf(a.added) > _msOf(b.added); });
  int64_t sum = 0;
  // A limit below 1 drops everything. Otherwise, with a limit of 100 and sizes 60, 50 and 30, the
  // sum reaches 110 at the second entry; that one stays and the third is dropped.
  bool full = bytes < 1;
  return _compact(cache, [&](const _tioCACHEENTRY& e) {
    if (full) return true;
    sum += e.cacheSize;
    if (sum >= bytes) full = true;  // the entry that reaches the limit stays
    return false;
  });
}

// Deletes files in the cache's own naming that no record mentions. A name handed out by
// tioGetCacheRecord but not yet added is such a file, so do not call this between the two.
int tioCompactCacheLost(tioCache* cache) {
  if (!_valid(cache)) return 0;
  std::vector<winDIRENTRY> list;
  if (!winListDir(cache->directory.c_str(), &list)) return 0;
  int deleted = 0;
  for (const auto& f : list) {
    if (f.directory || strcasecmp(f.name.c_str(), "tiocache.dat") == 0 || !_ownName(f.name)) continue;
    bool known = std::any_of(cache->entries.begin(), cache->entries.end(), [&](const _tioCACHEENTRY& e) {
      return strcasecmp(e.name.c_str(), f.name.c_str()) == 0;
    });
    if (!known && winRemove(_cachePath(cache, f.name).c_str()) == 0) ++deleted;
  }
  _writeIndex(cache);
  return deleted;
}

// Drops a record unless both files still match it. Unlike tioGetCacheRecord, it also drops the
// record when the source is gone.
int tioCompactCacheValid(tioCache* cache) {
  if (!_valid(cache)) return 0;
  return _compact(cache, [&](const _tioCACHEENTRY& e) {
    uint32_t s;
    uint64_t t;
    // The order of the tests matters: s and t are set only when _fileInfo succeeds, so they may be
    // compared only after it.
    if (!_fileInfo(e.source, &s, &t) || s != e.sourceSize || t != e.sourceTime) return true;
    return !_fileInfo(_cachePath(cache, e.name), &s, &t) || s != e.cacheSize || t != e.cacheTime;
  });
}
