// Pack files: many data files in one chunked file with a directory of
// entries. Open packs are searched by every open-for-reading by name before
// the disk. Reading checks every chunk, size, offset and name against the
// file, so a damaged or hostile pack is refused instead of read past its end.
// Scrambling is a repeating XOR with an evolving key: obfuscation only.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tfs.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"

// ---- State -----------------------------------------------------------------

static tioPACK* s_packs[TIO_PACK_MAX] = {};

// Chunk IDs shared by the writing and reading halves of this code. The reader tells chunks apart
// by these values alone, so a changed value makes existing packs unreadable.
static constexpr uint16_t _kRoot = 0x5210;
static constexpr uint16_t _kDescription = 0x4011;
static constexpr uint16_t _kPassword = 0x4014;
static constexpr uint16_t _kNamesSize = 0x3012;
static constexpr uint16_t _kDirectory = 0x0613;
static constexpr uint16_t _kEntry = 0x0220;
static constexpr uint16_t _kEntryName = 0x4021;
static constexpr uint16_t _kEntrySize = 0x3022;
static constexpr uint16_t _kEntryOffset = 0x3023;
static constexpr uint16_t _kEntryFlags = 0x3024;
static constexpr uint16_t _kData = 0x0630;
static constexpr uint16_t _kFileData = 0x1431;
// Both states are negative so that tioPackStoreFile can refuse them with one test; from 0 upwards
// the state is the index of the next entry to store.
static constexpr int32_t _kStateRead = -100;
static constexpr int32_t _kStateWriting = -99;

// Key update of the scrambler: an odd multiplier keeps every key byte value reachable.
static constexpr unsigned _kKeyMul = 0x1D;
// The added constant moves a zero key byte on, which multiplying alone would leave at zero.
// Example: key byte 0x41 becomes 0x41 * 0x1D + 0x47 = 0x7A4, cut to 0xA4.
static constexpr unsigned _kKeyAdd = 0x47;

// ---- Internal functions -----------------------------------------------------

static bool _isDelim(char c) { return c == '/' || c == '\\'; }

// The casts matter: tolower is undefined for negative values, which a plain char above 0x7F can
// have.
static bool _sameNameChar(char a, char b) {
  if (_isDelim(a) && _isDelim(b)) return true;
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

static bool _sameName(const char* a, const char* b) {
  while (*a && *b && _sameNameChar(*a, *b)) ++a, ++b;
  // Both strings must end together, otherwise "tex" would match "texture".
  return *a == 0 && *b == 0;
}

// The folder of the pack file, as a prefix data names must start with.
static std::string _packFolder(const tioPACK* p) {
  // "data/main.pak" gives "data"; a path without a folder gives an empty string, which
  // _relativeName treats as the current folder.
  std::string path = p->path;
  size_t cut = path.find_last_of("/\\:");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The name relative to the pack's folder, or false when it lies elsewhere.
static bool _relativeName(const tioPACK* p, const char* name, std::string* rest) {
  // Example: for the pack "data\main.pak", the name "Data/tex/a.bmp" passes the prefix test
  // without regard to case and leaves "tex\a.bmp".
  std::string folder = _packFolder(p);
  size_t n = folder.size();
  size_t len = std::strlen(name);
  // The name must be longer than the folder, which also keeps the prefix loop and the read of
  // name[n] inside the string.
  if (len <= n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!_sameNameChar(folder[i], name[i])) return false;
  const char* r = name + n;
  if (n > 0) {
    if (!_isDelim(*r)) return false;  // "data2\x" is not inside "data"
    ++r;
  } else if (_isDelim(*r)) {
    // With no folder to strip, one leading delimiter is still dropped, so "\a.bmp" and "a.bmp"
    // find the same entry.
    ++r;
  }
  // A name that is only the folder and its delimiter refers to no entry.
  if (!*r) return false;
  *rest = r;
  for (char& c : *rest)
    if (c == '/') c = '\\';
  return true;
}

static int _delimiters(const char* s) {
  int n = 0;
  for (; *s; ++s) n += _isDelim(*s);
  return n;
}

// The one matcher of packs and disk (whole name, without case); a packed name
// matches only at the mask's own folder depth, as a disk search lists one folder.
static bool _maskMatches(const char* name, const char* mask) {
  // tfsCompareMask returns -1 for a match. The depth test comes first: "tex\a.bmp" has one
  // delimiter and "*.bmp" none, so they do not match.
  return _delimiters(name) == _delimiters(mask) && tfsCompareMask(name, mask) == -1;
}

// Compares pointers without reading through p, so a pointer to a pack already freed can be looked
// up here before its magic is touched.
static int _slotOf(const tioPACK* p) {
  for (int i = 0; i < TIO_PACK_MAX; ++i)
    if (s_packs[i] && s_packs[i] == p) return i;
  return -1;
}

// namesOwned is true for packs being written, where each entry name is its own vekStrDup block. In
// a loaded pack the names point into p->names and must not be freed one by one. The stream handle
// is not closed here; callers do that first.
static void _freeRecord(tioPACK* p, bool namesOwned) {
  if (!p) return;
  if (p->entries) {
    if (namesOwned)
      for (int i = 0; i < p->entryCount; ++i) vekFree(p->entries[i].name);
    vekFree(p->entries);
  }
  vekFree(p->names);
  p->magic = 0;
  vekFree(p);
}

// The lower bound makes each chunk cover its own header, so payload subtractions cannot wrap and
// seeking to c.end moves forward, which ends the read loops. Example: start 100, header 6, parent
// end 200 allows ends from 106 to 200.
static bool _chunkInside(uint32_t start, const tiohbCHUNK& c, uint32_t header, uint32_t parentEnd) {
  return c.end >= start + header && c.end <= parentEnd;
}

// Reads the sub-chunks of one entry (name, size, offset, flags) up to the
// entry's end; false rejects the pack.
static bool _readEntry(tioPACK* p, tioHANDLE* h, const tiohbCHUNK& e, tioPACKENTRY* en, bool* named) {
  // The sub-chunks may come in any order. A repeated number replaces the earlier one, while a
  // second name is skipped with a warning; numbers that are absent stay zero from vekCalloc.
  while (!tiohGetErrorState(h) && static_cast<uint32_t>(tiohbTell(h)) < e.end) {
    uint32_t ss = static_cast<uint32_t>(tiohbTell(h));
    tiohbCHUNK s;
    tiohbReadChunk(h, &s);
    uint32_t hs = tiohbHeaderSize(s.id);
    if (tiohGetErrorState(h) || !_chunkInside(ss, s, hs, e.end)) {
      tioError("Damaged pack file %s: entry", p->path);
      return false;
    }
    uint32_t payload = s.end - ss - hs;
    if ((s.id == _kEntrySize || s.id == _kEntryOffset || s.id == _kEntryFlags) && payload >= 4) {
      uint32_t v = tiohbReadDWord(h);
      (s.id == _kEntrySize ? en->size : s.id == _kEntryOffset ? en->offset : en->flags) = v;
    } else if (s.id == _kEntryName && !*named) {
      char name[260];
      uint32_t n = 0;
      // Stops at 259 characters, at the end of the payload or at a zero byte, whichever comes
      // first, so an unterminated name is still closed properly.
      while (n + 1 < sizeof name && n < payload) {
        int ch = tiohbReadByte(h);
        if (ch <= 0) break;
        name[n++] = static_cast<char>(ch == '/' ? '\\' : ch);
      }
      name[n] = 0;
      // The terminator counts too, and the sum is 64-bit so it cannot overflow. Example: with
      // namesSize 10 and 6 used, a 3-letter name just fits (6 + 3 + 1) and a 4-letter one is
      // refused.
      if (n == 0 || static_cast<int64_t>(p->namesUsed) + n + 1 > p->namesSize) {
        tioError("Damaged pack file %s: names exceed their size", p->path);
        return false;
      }
      // Entry names point into the one names block. It is allocated once and not resized, so these
      // pointers hold until _freeRecord.
      en->name = p->names + p->namesUsed;
      std::memcpy(en->name, name, n + 1);
      p->namesUsed += static_cast<int32_t>(n + 1);
      *named = true;
    } else {
      tioWarning("Wrong chunk ID 0x%08X: 0x%08X expected", s.id, _kRoot);
    }
    // Going to the recorded end skips whatever was not read, such as an unknown chunk or the tail
    // of a long one.
    tiohbSeek(h, static_cast<int32_t>(s.end), 0);
  }
  return true;
}

// Reads the entries of the directory chunk `dir` (which starts at `start`)
// and checks each against the file; false rejects the pack.
static bool _readEntries(tioPACK* p, tioHANDLE* h, const tiohbCHUNK& dir, uint32_t start, uint32_t fileSize) {
  uint32_t declared = dir.extra;
  // Bounds the declared count before it sizes an allocation: a directory with 60 bytes after its
  // header can hold at most 10 entries.
  uint32_t room = (dir.end - start - tiohbHeaderSize(dir.id)) / 6;  // every entry needs a header
  if (declared > room) {
    tioError("Damaged pack file %s: entry count", p->path);
    return false;
  }
  // An empty directory still gets one record, so a null pointer here means only that memory ran
  // out. On failure the caller, tioPackLoadRoot, frees it.
  p->entries = static_cast<tioPACKENTRY*>(vekCalloc(declared ? declared : 1, sizeof(tioPACKENTRY)));
  if (!p->entries) {
    tioError(nullptr);
    return false;
  }
  uint32_t count = 0;
  while (!tiohGetErrorState(h) && static_cast<uint32_t>(tiohbTell(h)) < dir.end) {
    uint32_t es = static_cast<uint32_t>(tiohbTell(h));
    tiohbCHUNK e;
    tiohbReadChunk(h, &e);
    if (tiohGetErrorState(h) || !_chunkInside(es, e, tiohbHeaderSize(e.id), dir.end)) {
      tioError("Damaged pack file %s: directory", p->path);
      return false;
    }
    if (e.id != _kEntry) {  // a foreign chunk ends the directory
      tioWarning("Wrong chunk ID 0x%08X: 0x%08X expected", e.id, _kEntry);
      break;
    }
    // Entries beyond the declared count would be written past the array, so they are dropped and
    // the pack is kept.
    if (count >= declared) {
      tioWarning("Unexpected chunk ID 0x%08X: too many chunks", _kEntry);
      break;
    }
    tioPACKENTRY& en = p->entries[count];
    bool named = false;
    if (!_readEntry(p, h, e, &en, &named)) return false;
    // The data of every entry must lie inside the pack file.
    if (!named || en.size >= 0x7FFFFFFFu ||
        static_cast<uint64_t>(en.offset) + tiohbHeaderSize(_kFileData) + en.size > fileSize) {
      tioError("Damaged pack file %s: entry %u", p->path, count);
      return false;
    }
    ++count;
    tiohbSeek(h, static_cast<int32_t>(e.end), 0);
  }
  // Holds the entries actually read, which may be fewer than declared, so searches do not run into
  // blank records.
  p->entryCount = static_cast<int32_t>(count);
  return true;
}

// Reads the pack's directory and checks it against the file; false rejects the pack.
static bool _readDirectory(tioPACK* p, tioHANDLE* h, uint32_t rootEnd, uint32_t fileSize) {
  // The names size must come before the directory, because _readEntry copies names into the block
  // allocated from it. Either chunk appearing twice rejects the pack.
  bool haveNamesSize = false, haveDirectory = false;
  while (!tiohGetErrorState(h)) {
    uint32_t start = static_cast<uint32_t>(tiohbTell(h));
    if (start >= rootEnd) break;
    tiohbCHUNK c;
    tiohbReadChunk(h, &c);
    if (tiohGetErrorState(h) || !_chunkInside(start, c, tiohbHeaderSize(c.id), rootEnd)) {
      tioError("Damaged pack file %s", p->path);
      return false;
    }
    switch (c.id) {
      case _kNamesSize: {
        uint32_t size = tiohbReadDWord(h);
        // Limiting the size to that of the file keeps a damaged number from causing a huge
        // allocation and makes the later cast to int32_t fit.
        if (haveNamesSize || size > fileSize) {
          tioError("Damaged pack file %s: names size", p->path);
          return false;
        }
        // The extra bytes keep a names size of 0 from becoming a zero-byte allocation.
        p->names = static_cast<char*>(vekCalloc(1, static_cast<size_t>(size) + 10));
        if (!p->names) {
          tioError(nullptr);
          return false;
        }
        p->namesSize = static_cast<int32_t>(size);
        haveNamesSize = true;
        break;
      }
      case _kDirectory:
        if (!haveNamesSize || haveDirectory) {
          tioError("Damaged pack file %s: misplaced directory", p->path);
          return false;
        }
        haveDirectory = true;
        if (!_readEntries(p, h, c, start, fileSize)) return false;
        break;
      case _kDescription: break;
      // A password stored in the pack replaces the one tioPackLoadRoot was given, since that was
      // copied into the record before the directory is read.
      case _kPassword: {
        uint32_t payload = c.end - start - tiohbHeaderSize(c.id);
        char pw[32];
        uint32_t n = 0;
        for (uint32_t i = 0; i < payload; ++i) {
          int ch = tiohbReadByte(h);
          if (ch <= 0) break;
          // Characters after the 31st are read but dropped, which leaves room for the terminator.
          if (n + 1 < sizeof pw) pw[n++] = static_cast<char>(ch);
        }
        pw[n] = 0;
        vekStrCopy(p->password, sizeof p->password, pw);
        break;
      }
      default: tioWarning("Wrong chunk ID 0x%08X", c.id); break;
    }
    tiohbSeek(h, static_cast<int32_t>(c.end), 0);
  }
  if (!haveDirectory) {
    tioError("Damaged pack file %s: no directory", p->path);
    return false;
  }
  // The data chunk follows the root; only its header is kept.
  uint32_t start = static_cast<uint32_t>(tiohbTell(h));
  // A file that ends right after the root is accepted without a data chunk, and a differing entry
  // count only warns; each entry's range was already checked against the file size.
  if (start + tiohbHeaderSize(_kData) <= fileSize) {
    tiohbReadChunk(h, &p->chunk);
    if (p->chunk.id == _kData && static_cast<int32_t>(p->chunk.extra) != p->entryCount)
      tioWarning("Wrong chunk 0x%08X length: %i, %i expected", p->chunk.id, static_cast<int>(p->chunk.extra),
                 p->entryCount);
  }
  // Stream errors can end the loops above without a message; this test turns them into a refusal.
  return !tiohGetErrorState(h);
}

// The lookup that open-by-name calls before the disk.
static int _packLookup(const char* name, uint32_t* offset, uint32_t* size, uint32_t* flags, char* password,
                       int passwordSize, tioHANDLE** handle) {
  tioPACK* pack = nullptr;
  // A null pack means all open packs are searched. The handle passed back is the pack's own,
  // shared by every file read from it, so the caller must not close it.
  tioHANDLE* h = tioPackFindFile(nullptr, name, offset, size, &pack, flags);
  if (!h) return 0;
  if (password) vekStrCopy(password, static_cast<size_t>(passwordSize), pack->password);
  if (handle) *handle = h;
  return 1;
}

// The term hook that was set before ours; _closeAllPacks calls it afterwards so that the chain
// stays whole.
static tioTERMHOOK s_previousTerm = nullptr;

static void _closeAllPacks() {
  tioPackFreeRoot(nullptr);
  if (s_previousTerm) s_previousTerm();
}

// Open-by-name looks into the packs from the first pack on; the last tioTerm closes them.
static void _installHooks() {
  // Must run only once: a second pass would store _closeAllPacks as its own predecessor, and it
  // would then call itself without end.
  static bool installed = false;
  if (installed) return;
  installed = true;
  tioSetPackLookup(_packLookup);
  tioSetPackUnscramble(tioPackScramble);
  s_previousTerm = tioSetTermHook(_closeAllPacks);
}

// ---- Public functions: reading ----------------------------------------------

void tioPackScramble(void* data, uint32_t size, const char* password) {
  if (!data || !password) return;
  // At most 31 characters are used, so the key always fits its buffer.
  size_t len = strnlen(password, 31);
  if (len == 0) return;
  unsigned char key[32];
  std::memcpy(key, password, len);
  unsigned char* p = static_cast<unsigned char*>(data);
  size_t k = 0;
  // The key stream depends only on the password and the distance from the start of data, so a
  // second pass restores the bytes, but only from the same starting point. Example: password "AB"
  // uses 0x41 and 0x42 for the first two bytes, then 0xA4 and 0xC1 for the next two.
  for (uint32_t i = 0; i < size; ++i) {
    p[i] ^= key[k];
    if (++k == len) {
      for (size_t j = 0; j < len; ++j) key[j] = static_cast<unsigned char>(key[j] * _kKeyMul + _kKeyAdd);
      k = 0;
    }
  }
}

tioPACK* tioPackLoadRoot(const char* path, const char* password) {
  if (!path || !*path) return nullptr;
  int slot = 0;
  while (slot < TIO_PACK_MAX && s_packs[slot]) ++slot;
  if (slot == TIO_PACK_MAX) return nullptr;
  tioPACK* p = static_cast<tioPACK*>(vekCalloc(1, sizeof(tioPACK)));
  if (!p) return nullptr;
  p->magic = 'TXIO';
  p->state = _kStateRead;
  vekStrCopy(p->path, sizeof p->path, path);
  vekStrCopy(p->password, sizeof p->password, password ? password : "");
  // Opening the pack can change the current handle, so it is saved here and put back on each way
  // out.
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path, 5);
  if (!h) {
    _freeRecord(p, false);
    tioSetHandle(previous);
    return nullptr;
  }
  int32_t fileSize = tiohGetFileSize(h);
  tiohbCHUNK root;
  tiohbReadChunk(h, &root);
  bool ok = true;
  if (fileSize < 10 || tiohGetErrorState(h) || root.id != _kRoot) {
    tioError("Wrong chunk ID 0x%08X: 0x%08X expected", static_cast<unsigned>(root.id), _kRoot);
    ok = false;
  } else if (root.end < 10 || root.end > static_cast<uint32_t>(fileSize)) {
    tioError("Damaged pack file %s", path);
    ok = false;
  } else {
    // Steps over the float that tioPackInitFile writes after the root header; its value is not
    // checked.
    tiohbReadFloat(h);
    ok = _readDirectory(p, h, root.end, static_cast<uint32_t>(fileSize));
  }
  if (!ok) {
    tiohTermHandle(h);
    _freeRecord(p, false);
    tioSetHandle(previous);
    return nullptr;
  }
  p->handle = h;
  // The pack enters the table only after its whole directory has passed, so lookups cannot meet a
  // half-read one.
  s_packs[slot] = p;
  _installHooks();
  tioSetHandle(previous);
  return p;
}

int tioPackFreeRoot(tioPACK* pack) {
  if (!pack) {
    for (auto& s : s_packs)
      if (s) tioPackFreeRoot(s);
    return 1;
  }
  // The table search runs before the magic test, so a pack that is not open returns 0 without
  // being read.
  int slot = _slotOf(pack);
  if (slot < 0 || pack->magic != 'TXIO') return 0;
  s_packs[slot] = nullptr;
  tioHANDLE* previous = tioGetHandle();
  tioSetHandle(pack->handle);
  tiohTermHandle(pack->handle);
  // If the pack's handle was the current one, it is closed by now and must not be made current
  // again.
  if (previous != pack->handle) tioSetHandle(previous);
  _freeRecord(pack, false);
  return 1;
}

tioHANDLE* tioPackFindFile(tioPACK* pack, const char* name, uint32_t* offset, uint32_t* size, tioPACK** packOut,
                           uint32_t* flags) {
  if (!name) return nullptr;
  // With a given pack the loop runs once. Otherwise the slots are searched in order, and the first
  // pack with a good entry wins; freed slots are reused, so slot order need not be loading order.
  for (int i = 0; i < TIO_PACK_MAX; ++i) {
    tioPACK* p = pack ? pack : s_packs[i];
    if (pack && i > 0) break;
    if (!p || p->magic != 'TXIO' || p->state != _kStateRead) continue;
    std::string rest;
    if (!_relativeName(p, name, &rest)) continue;
    for (int e = 0; e < p->entryCount; ++e) {
      const tioPACKENTRY& en = p->entries[e];
      if (!_sameName(en.name, rest.c_str())) continue;
      tioHANDLE* previous = tioGetHandle();
      tioSetHandle(p->handle);
      tiohbSeek(p->handle, static_cast<int32_t>(en.offset), 0);
      tiohbCHUNK c;
      tiohbReadChunk(p->handle, &c);
      // Loading checked only that the entry's range fits the file. Here the chunk at that offset
      // must also be file data with the same size as the directory states.
      bool good = !tiohGetErrorState(p->handle) && c.id == _kFileData && c.extra == en.size;
      uint32_t at = static_cast<uint32_t>(tiohbTell(p->handle));
      tioSetHandle(previous);
      if (!good) {
        // Clears the error so that one bad entry does not block later lookups in this pack; the
        // search then goes on with the next pack.
        tiohSetErrorState(p->handle, 0);
        tioWarning("Skip pack file %s: wrong entry header", rest.c_str());
        break;
      }
      // This is the position after the chunk header, where the data begins, unlike en.offset,
      // which points at the header itself.
      if (offset) *offset = at;
      if (size) *size = en.size;
      if (flags) *flags = en.flags;
      if (packOut) *packOut = p;
      return p->handle;
    }
  }
  return nullptr;
}

int _tioPackFindMask(const char* mask, int n, tioFINDDATA* out) {
  if (!mask || n < 0 || !out) return 0;
  for (tioPACK* p : s_packs) {
    if (!p || p->state != _kStateRead) continue;
    std::string rest;
    if (!_relativeName(p, mask, &rest)) continue;
    for (int e = 0; e < p->entryCount; ++e) {
      // n drops only on a match, because the mask test comes first. Example: with n = 2 the first
      // two matches lower it to 0 and the third is returned. Each call counts again from the first
      // pack, so loading or freeing a pack during a search shifts the results.
      if (!_maskMatches(p->entries[e].name, rest.c_str()) || n-- > 0) continue;
      // Only the last name component is returned, as in a disk search.
      const char* base = std::strrchr(p->entries[e].name, '\\');
      vekStrCopy(out->name, sizeof out->name, base ? base + 1 : p->entries[e].name);
      out->flags = p->entries[e].flags;
      return 1;
    }
  }
  return 0;
}

// ---- Public functions: writing ----------------------------------------------

tioPACK* tioPackInitFile(const char* path, const char* password, const char* description) {
  if (!path || !*path || std::strlen(path) >= sizeof(tioPACK::path)) return nullptr;
  tioPACK* p = static_cast<tioPACK*>(vekCalloc(1, sizeof(tioPACK)));
  if (!p) return nullptr;
  p->magic = 'TXIO';
  p->state = _kStateWriting;
  vekStrCopy(p->path, sizeof p->path, path);
  vekStrCopy(p->password, sizeof p->password, password ? password : "");
  p->previous = tioGetHandle();
  // The stream replaces the target only when closed without error, so a failed write leaves no half pack.
  p->handle = tioInitFile(path, TIO_WRITE | TIO_BINARY | TIO_NOPACK);
  if (!p->handle) {
    // Entry names in a pack being written are separate blocks, hence true here.
    _freeRecord(p, true);
    tioSetHandle(p->previous);
    return nullptr;
  }
  // The root chunk stays open in pack->chunk until tioPackStoreHeader completes it, so that it
  // encloses the description, names size and directory.
  tiohbWriteChunk(p->handle, &p->chunk, _kRoot, 0);
  tiohbWriteFloat(p->handle, 1.0f);
  if (description) tiohbChWriteString(p->handle, _kDescription, description);
  tioSetHandle(p->previous);
  return p;
}

int tioPackAddFile(tioPACK* pack, const char* name, uint32_t flags) {
  // Entries can be added only before tioPackStoreHeader, which fixes the directory's length in the
  // file. The length limit matches the 260-byte name buffer of _readEntry.
  if (!pack || pack->magic != 'TXIO' || pack->state != _kStateWriting || !name || !*name ||
      std::strlen(name) >= 260)
    return -1;
  auto* grown = static_cast<tioPACKENTRY*>(
      vekRealloc(pack->entries, sizeof(tioPACKENTRY) * static_cast<size_t>(pack->entryCount + 1)));
  if (!grown) return -1;
  // Stored at once because vekRealloc may have moved the block; if copying the name fails below,
  // the record must already hold the valid pointer.
  pack->entries = grown;
  tioPACKENTRY& e = pack->entries[pack->entryCount];
  // Memory gained by growing is not cleared, so size and offset are zeroed until the file is
  // stored.
  e = {};
  e.name = vekStrDup(name);
  if (!e.name) return -1;
  for (char* c = e.name; *c; ++c)
    if (*c == '/') *c = '\\';
  e.flags = flags;
  // Returns the index that tioPackStoreFile expects later. The count rises only here, so a failed
  // call leaves no entry behind.
  return pack->entryCount++;
}

// Runs twice at the same place, first with zero sizes and offsets and then with the real ones.
// Both passes must have the same length, or the second would overwrite file data; that holds
// because names and count are fixed in between and the numbers have a fixed width.
static void _writeDirectory(tioPACK* p) {
  tiohbCHUNK dir;
  tiohbWriteChunk(p->handle, &dir, _kDirectory, static_cast<uint32_t>(p->entryCount));
  for (int i = 0; i < p->entryCount; ++i) {
    const tioPACKENTRY& e = p->entries[i];
    tiohbCHUNK entry;
    tiohbWriteChunk(p->handle, &entry, _kEntry, 0);
    tiohbChWriteString(p->handle, _kEntryName, e.name);
    tiohbChWriteDWord(p->handle, _kEntrySize, e.size);
    tiohbChWriteDWord(p->handle, _kEntryOffset, e.offset);
    tiohbChWriteDWord(p->handle, _kEntryFlags, e.flags);
    tiohbUpdateChunk(p->handle, &entry);
  }
  tiohbUpdateChunk(p->handle, &dir);
}

int tioPackStoreHeader(tioPACK* pack) {
  if (!pack || pack->magic != 'TXIO' || pack->state != _kStateWriting) return -1;
  // Counts terminators as _readEntry does: "a.bmp" and "b\c.wav" need 6 + 8 = 14 bytes.
  uint32_t names = 0;
  for (int i = 0; i < pack->entryCount; ++i)
    names += static_cast<uint32_t>(std::strlen(pack->entries[i].name) + 1);
  tiohbChWriteDWord(pack->handle, _kNamesSize, names);
  pack->dirOffset = tiohbTell(pack->handle);
  _writeDirectory(pack);
  // The root must be completed before pack->chunk is reused for the data chunk, which follows the
  // root instead of lying in it.
  tiohbUpdateChunk(pack->handle, &pack->chunk);
  tiohbWriteChunk(pack->handle, &pack->chunk, _kData, static_cast<uint32_t>(pack->entryCount));
  pack->state = 0;
  return 1;
}

int tioPackStoreFile(tioPACK* pack, int index, void* data, int size) {
  // Files must be stored once each, in the order they were added: after three tioPackAddFile calls
  // the indexes are 0, 1, 2. Any other index returns 0 and writes nothing.
  if (!pack || pack->magic != 'TXIO' || pack->state < 0 || index != pack->state || index >= pack->entryCount ||
      size < 0 || (size > 0 && !data))
    return 0;
  tioPACKENTRY& e = pack->entries[index];
  // Taken before the chunk header is written, because tioPackFindFile seeks here and reads that
  // header first.
  e.offset = static_cast<uint32_t>(tiohbTell(pack->handle));
  e.size = static_cast<uint32_t>(size);
  tiohbCHUNK c;
  tiohbWriteChunk(pack->handle, &c, _kFileData, e.size);
  if (size > 0) {
    if ((e.flags & TIO_PACK_SCRAMBLED) && pack->password[0]) {
      // Works on a copy since scrambling happens in place and the caller's data must stay as it
      // is. The key starts afresh for each entry, so entries can be read independently.
      std::vector<unsigned char> copy(static_cast<const unsigned char*>(data),
                                      static_cast<const unsigned char*>(data) + size);
      tioPackScramble(copy.data(), e.size, pack->password);
      tiohbWrite(pack->handle, copy.data(), 1, size);
    } else {
      tiohbWrite(pack->handle, data, 1, size);
    }
  }
  tiohbUpdateChunk(pack->handle, &c);
  ++pack->state;
  return 1;
}

int tioPackCloseFile(tioPACK* pack) {
  // Refused until the header and every added file are stored; the pack then stays open and the
  // caller can store the rest and close it again.
  if (!pack || pack->magic != 'TXIO' || pack->state != pack->entryCount) return 0;
  tioHANDLE* h = pack->handle;
  int32_t end = tiohbTell(h);
  // Goes back to fill in the sizes and offsets that were unknown when the header was stored.
  tiohbSeek(h, pack->dirOffset, 0);
  _writeDirectory(pack);
  // Rewriting the directory ends exactly at the data chunk's header, which is written again; its
  // end is set below from the saved end of the file.
  tiohbWriteChunk(h, &pack->chunk, _kData, static_cast<uint32_t>(pack->entryCount));
  tiohbSeek(h, end, 0);
  tiohbUpdateChunk(h, &pack->chunk);
  bool ok = !tiohGetErrorState(h);
  // The handle is closed even after an earlier error, which is why the call stands before ok in
  // the condition.
  ok = tiohTermHandle(h) && ok;
  // Restores the handle that was current before tioPackInitFile, not the one current when this
  // call began.
  tioSetHandle(pack->previous);
  _freeRecord(pack, true);
  return ok ? 1 : 0;
}
