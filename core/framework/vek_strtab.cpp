// Language string tables: the chunk reader with its running-key unscrambler,
// the sorted lookup and the string-reference resolver. Table files come from
// outside, so every length and count is checked (in 64 bits) against the
// bytes of its chunk before anything is allocated or copied.
#include "core/framework/vek_local.h"
#include "core/framework/vekstr.h"
#include "platform/win/windialog.h"
#include "platform/win/winpath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// ---- state -----------------------------------------------------------------

vekSTRTABLE* vekCurTable = nullptr;

namespace {

// Stands in for null in the pointer-returning lookups, so their result can be printed unchecked.
// Use vekHasString to tell whether a text exists.
constexpr const char* MISSING = "???";
constexpr uint32_t NO_SUBIDS_VERSION = 1;  // upper 16 bits of the version

// The misses since the last clear; a found text costs nothing here.
int32_t g_missCount = 0;
// Number of distinct ids in g_missIds; g_missCount also counts repeats and ids that found no room,
// so it can be larger.
int32_t g_missKept = 0;
int32_t g_missIds[VEKSTR_MISSES_KEPT];

// ---- internal functions ----------------------------------------------------

uint32_t le32(const uint8_t* b) {
  // Each byte is widened before its shift, so a high top byte cannot reach the sign bit of an int.
  // Bytes 78 56 34 12 (hex) give 0x12345678 on a host of either byte order.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

// State carried from chunk to chunk of one image. The key chunk must come before the language and
// data chunks, and the header before the data. The running key goes on from one scrambled chunk to
// the next, so the chunks have to be read in file order.
struct Loader {
  vekSTRTABLE* t;
  uint32_t key = 0;
  bool haveKey = false;
  bool haveData = false;

  // Works in place and leaves the key advanced for the next call. With seed 0x10 and step 3, the
  // first three bytes are XORed with 0x10, 0x13 and 0x16, and the next call starts at 0x19.
  void unscramble(uint8_t* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      b[i] = static_cast<uint8_t>(b[i] ^ (key & 0xFF));
      key += t->keyStep;
    }
  }

  bool language(const uint8_t* p, uint32_t length) {
    // The length includes the 8-byte chunk header, so 9 to 72 means 1 to 64 name bytes, which is
    // what the local buffer holds.
    if (length < 9 || length > 72 || !haveKey) return false;
    uint8_t name[64];
    size_t n = length - 8;
    std::memcpy(name, p, n);
    unscramble(name, n);
    // The closing zero can only be tested after unscrambling. A name that fails leaves the table's
    // language untouched.
    if (name[n - 1] != 0) return false;
    std::memcpy(t->language, name, n);
    return true;
  }

  bool data(const uint8_t* p, uint32_t length) {
    // The minimum is 8 header bytes, 4 for the count and at least one more. A second data chunk is
    // refused because it would overwrite the pointers to the first one's arrays.
    if (length < 13 || !t->version || !haveKey || haveData) return false;
    haveData = true;
    uint32_t count = le32(p);
    vekLogPrintf(5, "Load table: n data %i\n", static_cast<int>(count));
    if (count == 0) return false;
    bool subIds = (t->version >> 16) != NO_SUBIDS_VERSION;
    uint64_t record = subIds ? 10 : 6;
    uint64_t room = length - 12u;
    // The record size is 64 bits wide, so the product cannot wrap. A chunk of length 60 with 3
    // records of 10 bytes has room 48, which leaves 18 bytes for all texts with their zeros.
    // Passing this also limits the count before it sizes an allocation.
    if (room < count * record) return false;
    uint64_t blockSize = room - count * record;
    // Both arrays belong to the table at once, so a failure from here on needs no clean-up: the
    // caller frees them with vekFreeTable.
    t->entries = static_cast<vekSTRENTRY*>(vekCalloc(count, sizeof(vekSTRENTRY)));
    t->textBlock = static_cast<char*>(vekMalloc(blockSize ? blockSize : 1));
    if (!t->entries || !t->textBlock) {
      vekLogPrintf(5, "Table items malloc failed\n");
      return false;
    }
    t->textBlockSize = blockSize;
    t->count = count;
    const uint8_t* end = p + (length - 8);
    const uint8_t* at = p + 4;
    size_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
      vekSTRENTRY& e = t->entries[i];
      size_t head = subIds ? 10 : 6;
      // Checked for each record, since the texts before it may have used up the bytes that the
      // total allowed for.
      if (static_cast<size_t>(end - at) < head) return false;
      e.id = le32(at);
      at += 4;
      if (subIds) {
        e.subId = le32(at);
        at += 4;
      }
      size_t len = static_cast<size_t>(at[0] | (at[1] << 8));
      at += 2;
      // A text needs at least its closing zero, must fit what is left of the block, and must lie
      // inside the chunk. As used never exceeds blockSize, the subtraction cannot wrap.
      if (len == 0 || len > blockSize - used || static_cast<size_t>(end - at) < len) {
        vekLogPrintf(5, "Table items reader %i failed\n", static_cast<int>(i));
        return false;
      }
      uint8_t* dst = reinterpret_cast<uint8_t*>(t->textBlock + used);
      std::memcpy(dst, at, len);
      // Ids and lengths are stored plain; only text bytes advance the key. The texts must
      // therefore be decoded in file order, before the entries are sorted.
      unscramble(dst, len);
      // Later code runs strlen on these texts, and this zero is what stops it inside the block.
      if (dst[len - 1] != 0) return false;
      e.text = t->textBlock + used;
      used += len;
      at += len;
    }
    return true;
  }

  // One chunk at the start of `p` with `avail` bytes left in the image.
  // Returns the bytes to move on, or 0 to stop (error set in *bad).
  size_t chunk(const uint8_t* p, size_t avail, bool* bad) {
    if (avail < 8) return 0;  // the normal end
    uint32_t tag = le32(p), length = le32(p + 4);
    vekLogPrintf(5, "Load table: entry %08X, %i\n", tag, static_cast<int>(length));
    bool known =
        tag == VEKSTR_TAG_HEADER || tag == VEKSTR_TAG_LANGUAGE || tag == VEKSTR_TAG_KEY || tag == VEKSTR_TAG_DATA;
    // The upper limit keeps the caller's position inside the image; the lower one makes each
    // accepted chunk move it forward, so the loop ends.
    if (length < 8 || length > avail) {
      // A chunk that cannot hold its own header, or runs past the file: a
      // known one is a short read, an unknown one ends the table.
      *bad = known || length < 8;
      vekLogPrintf(5, "Load table: entry passed %i\n", *bad ? 1 : 0);
      return 0;
    }
    const uint8_t* payload = p + 8;
    bool ok = true;
    switch (tag) {
      case VEKSTR_TAG_HEADER:
        ok = length >= 12;
        if (ok) t->version = le32(payload);
        break;
      case VEKSTR_TAG_LANGUAGE: ok = language(payload, length); break;
      case VEKSTR_TAG_KEY:
        ok = length >= 16;
        if (ok) {
          t->keySeed = le32(payload);
          t->keyStep = le32(payload + 4);
          // Each key chunk restarts the running key from its own seed.
          key = t->keySeed;
          haveKey = true;
        }
        break;
      case VEKSTR_TAG_DATA: ok = data(payload, length); break;
      // An unknown chunk of valid length is stepped over and leaves the key as it was.
      default: break;
    }
    *bad = !ok;
    vekLogPrintf(5, "Load table: entry passed %i\n", ok ? 0 : 1);
    return ok ? length : 0;
  }
};

// Needs the entries sorted by id, then subId, as _vekLoadTableMemory leaves them. It counts no
// miss, so it suits callers that merely ask whether a text exists.
const vekSTRENTRY* findEntry(const vekSTRTABLE* t, uint32_t id, uint32_t subId) {
  if (!t || !t->entries) return nullptr;
  const vekSTRENTRY* begin = t->entries;
  const vekSTRENTRY* end = t->entries + t->count;
  const vekSTRENTRY* e = std::lower_bound(begin, end, std::make_pair(id, subId),
                                          [](const vekSTRENTRY& a, const std::pair<uint32_t, uint32_t>& k) {
                                            return a.id != k.first ? a.id < k.first : a.subId < k.second;
                                          });
  // lower_bound gives the first entry not below the wanted pair, which may be a different one or
  // the end.
  return (e != end && e->id == id && e->subId == subId) ? e : nullptr;
}

// Only the id is kept, not the sub-id: misses of 7@1 and 7@2 add two to the count but one id to
// the list.
void countMiss(uint32_t id) {
  ++g_missCount;
  const auto missed = static_cast<int32_t>(id);
  for (int32_t i = 0; i < g_missKept; ++i)
    if (g_missIds[i] == missed) return;
  if (g_missKept < VEKSTR_MISSES_KEPT) g_missIds[g_missKept++] = missed;
}

// The entry, or null with the miss counted.
const vekSTRENTRY* lookUp(vekSTRTABLE* table, uint32_t id, uint32_t subId) {
  const vekSTRENTRY* e = table ? findEntry(table, id, subId) : nullptr;
  if (!e) countMiss(id);
  return e;
}

// Returns the full text's length plus its zero, whatever the buffer size: "Open" gives 5 even for
// a buffer of 3. A miss returns 0 and leaves the buffer alone.
int32_t copyText(vekSTRTABLE* table, uint32_t id, uint32_t subId, char* buffer, int32_t size) {
  if (!table) table = vekCurTable;
  if (!buffer || size <= 0) return 0;
  const vekSTRENTRY* e = lookUp(table, id, subId);
  if (!e) return 0;
  size_t len = std::strlen(e->text);
  vekStrCopy(buffer, static_cast<size_t>(size), e->text);
  return static_cast<int32_t>(len + 1);
}

// A decimal number that fits in 32 bits; false when there is none or it is too long.
bool decimal(const char*& s, uint32_t* out) {
  if (*s < '0' || *s > '9') return false;
  uint64_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + static_cast<uint64_t>(*s - '0');
    // Testing after each digit keeps the 64-bit value from overflowing however long the number is:
    // 4294967295 passes, 4294967296 does not.
    if (v > 0xFFFFFFFFu) return false;
    ++s;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

vekSTRTABLE* _vekLoadTableMemory(const void* data, size_t size) {
  // Zeroed, so vekFreeTable can take the table at whatever point loading stops.
  auto* t = static_cast<vekSTRTABLE*>(vekCalloc(1, sizeof(vekSTRTABLE)));
  if (!t) {
    vekLogPrintf(5, "Table malloc failed\n");
    return nullptr;
  }
  Loader loader{t};
  const auto* p = static_cast<const uint8_t*>(data);
  size_t pos = 0;
  bool bad = false;
  if (p) {
    while (!bad) {
      size_t step = loader.chunk(p + pos, size - pos, &bad);
      if (!step) break;
      pos += step;
    }
  }
  // A clean end is not enough: the image must also have given a version, a language name and at
  // least one entry.
  if (bad || !t->version || !t->language[0] || !t->count) {
    vekFreeTable(t);
    return nullptr;
  }
  // findEntry's binary search depends on this order. Only the entries move; their texts stay where
  // they are in the block.
  std::sort(t->entries, t->entries + t->count, [](const vekSTRENTRY& a, const vekSTRENTRY& b) {
    return a.id != b.id ? a.id < b.id : a.subId < b.subId;
  });
  return t;
}

vekSTRTABLE* vekLoadTable(const char* fileName) {
  if (!fileName) return nullptr;
  vekLogPrintf(5, "Loading table %s...\n", fileName);
  FILE* f = winFopen(fileName, "rb");
  if (!f) {
    vekLogPrintf(5, "Error opening table %s...\n", fileName);
    return nullptr;
  }
  std::vector<uint8_t> image;
  uint8_t buf[8192];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + got);
  // fread returns 0 both at the end and on an error, so the stream is asked which it was before it
  // is closed.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return nullptr;
  return _vekLoadTableMemory(image.data(), image.size());
}

void vekFreeTable(vekSTRTABLE* table) {
  if (!table) return;
  // Otherwise a lookup with a null table would go on using freed memory. Text pointers from
  // _vekGetString and _vekGetExString end with their table as well.
  if (vekCurTable == table) vekCurTable = nullptr;
  vekFree(table->entries);
  vekFree(table->textBlock);
  vekFree(table);
}

int32_t vekGetString(vekSTRTABLE* table, int32_t id, char* buffer, int32_t size) {
  return copyText(table, static_cast<uint32_t>(id), 0, buffer, size);
}

int32_t vekGetExString(vekSTRTABLE* table, int32_t id, int32_t subId, char* buffer, int32_t size) {
  return copyText(table, static_cast<uint32_t>(id), static_cast<uint32_t>(subId), buffer, size);
}

const char* _vekGetString(vekSTRTABLE* table, int32_t id) { return _vekGetExString(table, id, 0); }

const char* _vekGetExString(vekSTRTABLE* table, int32_t id, int32_t subId) {
  if (!table) table = vekCurTable;
  const vekSTRENTRY* e = lookUp(table, static_cast<uint32_t>(id), static_cast<uint32_t>(subId));
  return e ? e->text : MISSING;
}

bool vekHasString(vekSTRTABLE* table, int32_t id, int32_t subId) {
  if (!table) table = vekCurTable;
  return table && findEntry(table, static_cast<uint32_t>(id), static_cast<uint32_t>(subId));
}

int32_t vekStringMisses(int32_t* ids, int32_t max) {
  // A null ids skips the copy and just asks for the count. The result is the total of misses, not
  // the number of ids written.
  for (int32_t i = 0; ids && i < max && i < g_missKept; ++i) ids[i] = g_missIds[i];
  return g_missCount;
}

void vekClearStringMisses() {
  g_missCount = 0;
  g_missKept = 0;
}

// Turns a reference into text: "#12" is string 12, "#12@3" its sub-id 3, and anything malformed,
// such as "#12x", is returned as it came.
const char* vekConvertPtr(const char* reference) {
  auto value = reinterpret_cast<uintptr_t>(reference);
  // Values this small are ids carried in the pointer itself, so this test must come before the
  // first dereference. Null counts as id 0.
  if (value < 0x10000) return _vekGetString(nullptr, static_cast<int32_t>(value));
  if (reference[0] != '#') return reference;
  const char* s = reference + 1;
  uint32_t id, subId = 0;
  if (!decimal(s, &id)) return reference;
  if (*s == '@') {
    ++s;
    if (!decimal(s, &subId)) return reference;
  }
  if (*s) return reference;
  if (subId) return _vekGetExString(nullptr, static_cast<int32_t>(id), static_cast<int32_t>(subId));
  return _vekGetString(nullptr, static_cast<int32_t>(id));
}

void vekSetDialogStrings(winDIALOG* dialog, vekSTRTABLE* table) {
  if (!table) table = vekCurTable;
  if (!dialog || !table) return;
  // Entry 1 goes to item 0, and a control with id 1 takes that same entry. Controls without an
  // entry keep their text and count no miss.
  if (const vekSTRENTRY* caption = findEntry(table, 1, 0)) winSetItemText(dialog, 0, caption->text);
  for (int id : winDialogControlIds(dialog))
    if (const vekSTRENTRY* e = findEntry(table, static_cast<uint32_t>(id), 0)) winSetItemText(dialog, id, e->text);
}
