// Store files: the 'VEKC' layout read and written field by field, the ".bak"
// fallback, the ".damaged" copy, and the stores' part of vekInit/vekTerm.
// Every file goes through the platform path layer; a store file is replaced
// atomically, so a crash while saving leaves the old file whole.
#include "core/framework/vek_cfg_local.h"
#include "platform/win/winpath.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

constexpr uint32_t TEXT_LENGTH_MAX = 1024;
constexpr const char* DEFAULT_DESCRIPTION = "Vekstan Studio configuration";

// Bounded little-endian reader over a file image; any failure is sticky.
struct Reader {
  const uint8_t* p;
  size_t n;
  size_t pos = 0;
  bool bad = false;

  bool take(size_t count, const uint8_t** out) {
    if (bad || count > n - pos) {
      bad = true;
      return false;
    }
    *out = p + pos;
    pos += count;
    return true;
  }
  bool u16(uint16_t* v) {
    const uint8_t* b;
    if (!take(2, &b)) return false;
    *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool u32(uint32_t* v) {
    const uint8_t* b;
    if (!take(4, &b)) return false;
    *v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool skipExtra() {
    uint32_t extra;
    const uint8_t* b;
    return u32(&extra) && take(extra, &b);
  }
  bool magic() {
    uint32_t m;
    if (!u32(&m)) return false;
    if (m != VEKCFG_MAGIC) bad = true;
    return !bad;
  }
  // A length-prefixed text, kept to capacity-1 characters.
  bool text(char* dst, size_t capacity) {
    uint32_t len;
    const uint8_t* b;
    if (!u32(&len)) return false;
    if (len > TEXT_LENGTH_MAX) {
      bad = true;
      return false;
    }
    if (!take(len, &b)) return false;
    size_t k = 0;
    while (k < len && k + 1 < capacity && b[k]) {
      dst[k] = static_cast<char>(b[k]);
      ++k;
    }
    dst[k] = 0;
    return true;
  }
};

struct Writer {
  std::vector<uint8_t>* out;
  void u16(uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void bytes(const void* data, size_t count) {
    const auto* b = static_cast<const uint8_t*>(data);
    out->insert(out->end(), b, b + count);
  }
  void text(const char* t) {
    uint32_t len = static_cast<uint32_t>(std::strlen(t) + 1);
    u32(len);
    bytes(t, len);
  }
};

// A store file left as it is (unreadable, or damaged and impossible to set
// aside): the store in memory is never written over it until it is read again.
struct KeptFile {
  const vekCFGSTORE* store;
  std::string name;  // resolved
};

// ---- state -----------------------------------------------------------------

std::vector<KeptFile> g_kept;

// ---- internal functions ----------------------------------------------------

// The size a value of this type must have in a file; -1 = any (binary), 0 = unknown type.
int expectedSize(uint16_t type) {
  switch (type) {
    case VEKCFG_INT:
    case VEKCFG_FLOAT: return 4;
    case VEKCFG_VEC2: return 8;
    case VEKCFG_VEC3: return 12;
    case VEKCFG_STRING:
    case VEKCFG_BINARY: return -1;
    default: return 0;
  }
}

bool readValue(Reader& r, vekCFGSECTION* sec) {
  char name[VEKCFG_NAME_MAX];
  uint16_t type, size, maximum, attributeA;
  if (!r.magic() || !r.text(name, sizeof name) || !r.u16(&type) || !r.u16(&size) || !r.u16(&maximum) ||
      !r.u16(&attributeA))
    return false;
  int want = expectedSize(type);
  if (want == 0 || (want > 0 && size != want)) return r.bad = true, false;
  const uint8_t* data = nullptr;
  if (size && !r.take(size, &data)) return false;
  // A text must carry its zero, or it would be read past its block later.
  if (type == VEKCFG_STRING && size && data[size - 1] != 0) return r.bad = true, false;
  if (!r.skipExtra()) return false;

  vekCFGVALUE* v = _veksNewValue(sec, name);
  if (!v) return r.bad = true, false;
  v->type = type;
  v->size = size;
  v->maximum = maximum;
  v->attributeA = attributeA;
  if (want == 4) {
    uint32_t word = static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                    (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
    std::memcpy(&v->data.i, &word, 4);
  } else if (size) {
    v->data.block = vekMalloc(size);
    if (!v->data.block) {
      v->size = 0;
      return r.bad = true, false;
    }
    std::memcpy(v->data.block, data, size);
  }
  return true;
}

bool readSection(Reader& r, vekCFGSTORE* store) {
  char name[VEKCFG_NAME_MAX];
  uint32_t count;
  if (!r.magic() || !r.text(name, sizeof name) || !r.u32(&count) || !r.skipExtra()) return false;
  vekCFGSECTION* sec = _veksNewSection(store, name);
  if (!sec) return r.bad = true, false;
  // Every value takes bytes, so a huge count ends at the end of the data.
  for (uint32_t i = 0; i < count; ++i)
    if (!readValue(r, sec)) return false;
  return true;
}

// What a read of a whole file came to.
enum class FileRead { Read, Absent, Unreadable };

// Only a name that names nothing counts as absent; anything that exists but
// cannot be read (no permission, a folder, an I/O error) is the user's and
// comes back with the reason.
FileRead readFileImage(const char* name, std::vector<uint8_t>* image, std::string* why) {
  struct stat st;
  if (winStat(name, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::Absent;
    *why = std::strerror(errno);
    return FileRead::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
    return FileRead::Unreadable;
  }
  FILE* f = winFopen(name, "rb");
  if (!f) {
    if (errno == ENOENT) return FileRead::Absent;  // gone since the stat
    *why = std::strerror(errno);
    return FileRead::Unreadable;
  }
  uint8_t buf[8192];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) image->insert(image->end(), buf, buf + got);
  bool failed = std::ferror(f) != 0;
  if (failed) *why = std::strerror(errno);
  std::fclose(f);
  return failed ? FileRead::Unreadable : FileRead::Read;
}

enum class StoreRead { Good, Damaged, Absent, Unreadable };

StoreRead readStoreFile(vekPtrInt kind, const char* name, std::string* why) {
  std::vector<uint8_t> image;
  switch (readFileImage(name, &image, why)) {
    case FileRead::Absent: return StoreRead::Absent;
    case FileRead::Unreadable: return StoreRead::Unreadable;
    case FileRead::Read: break;
  }
  return _veksReadMemory(kind, image.data(), image.size()) ? StoreRead::Good : StoreRead::Damaged;
}

std::string backupName(const char* name) { return std::string(name) + ".bak"; }
std::string damagedName(const char* name) { return std::string(name) + ".damaged"; }

// With `backup`, the file as it was becomes "<name>.bak" once the new image
// is safe on disk: a failed save leaves both files as they were.
bool writeImage(const char* name, const std::vector<uint8_t>& image, bool backup) {
  std::string folder(name);
  size_t cut = folder.find_last_of("/\\");
  if (cut != std::string::npos && cut > 0) {
    folder.resize(cut);
    winMkdirs(folder.c_str());
  }
  // A failed copy does not stop the save.
  return winWriteFileAtomic(name, image.data(), image.size(), backup ? backupName(name).c_str() : nullptr);
}

void warnStore(const char* format, ...) VEK_PRINTF(1, 2);
void warnStore(const char* format, ...) {
  char text[VEK_BOX_BUFFER];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof text, format, args);
  va_end(args);
  vekWarning("%s", text);
  vekLogPrintf(3, "%s\n", text);
}

bool isKept(const vekCFGSTORE* store, const char* name) {
  std::string resolved = winResolvePath(name);
  for (const KeptFile& k : g_kept)
    if (k.store == store && k.name == resolved) return true;
  return false;
}

void forgetKept(const vekCFGSTORE* store) {
  std::erase_if(g_kept, [store](const KeptFile& k) { return k.store == store; });
}

// An empty store with the default texts, as a new file gets them.
void startAnew(vekPtrInt kind) {
  _veksClear(kind);
  vekCFGSTORE* store = vekCfgGetStore(kind);
  store->magic = VEKCFG_MAGIC;
  vekStrCopy(store->title, sizeof store->title, vekGetAppTitle());
  vekStrCopy(store->description, sizeof store->description, DEFAULT_DESCRIPTION);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int _veksReadMemory(vekPtrInt kind, const void* data, size_t size) {
  vekCFGSTORE* store = vekCfgGetStore(kind);
  if (!store) return 0;
  Reader r{static_cast<const uint8_t*>(data), data ? size : 0};
  uint32_t version, count;
  if (!r.magic()) return 0;
  store->magic = VEKCFG_MAGIC;
  if (!r.u32(&version) || !r.text(store->title, sizeof store->title) ||
      !r.text(store->description, sizeof store->description) || !r.u32(&count) || !r.skipExtra())
    return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (!readSection(r, store)) return 0;
  return r.bad ? 0 : 1;
}

int _veksWriteMemory(vekPtrInt kind, std::vector<uint8_t>* out) {
  vekCFGSTORE* store = vekCfgGetStore(kind);
  if (!store || !out || store->magic != VEKCFG_MAGIC) return 0;
  Writer w{out};
  out->clear();
  w.u32(VEKCFG_MAGIC);
  w.u32(VEKCFG_FILE_VERSION);
  w.text(store->title);
  w.text(store->description);
  uint32_t sections = 0;
  for (vekCFGSECTION* s = store->sections; s; s = s->next) ++sections;
  w.u32(sections);
  w.u32(0);
  for (vekCFGSECTION* s = store->sections; s; s = s->next) {
    // A value that never got a type cannot be read back: it is not saved.
    uint32_t values = 0;
    for (vekCFGVALUE* v = s->values; v; v = v->next)
      if (expectedSize(v->type)) ++values;
    w.u32(VEKCFG_MAGIC);
    w.text(s->name);
    w.u32(values);
    w.u32(0);
    for (vekCFGVALUE* v = s->values; v; v = v->next) {
      if (!expectedSize(v->type)) continue;
      if (v->callback) v->callback(v, VEKCFG_OP_SAVE, 0);
      int want = expectedSize(v->type);
      uint16_t size = want > 0 ? static_cast<uint16_t>(want) : (v->data.block ? v->size : 0);
      w.u32(VEKCFG_MAGIC);
      w.text(v->name);
      w.u16(v->type);
      w.u16(size);
      w.u16(v->maximum);
      w.u16(v->attributeA);
      if (want == 4) {
        uint32_t word;
        std::memcpy(&word, &v->data.i, 4);
        w.u32(word);
      } else if (want > 0) {
        // A vector without its block is saved as zeros, so the file stays readable.
        uint8_t zeros[12] = {};
        bool whole = v->data.block && v->size >= want;
        w.bytes(whole ? v->data.block : zeros, static_cast<size_t>(want));
      } else if (size) {
        w.bytes(v->data.block, size);
      }
      w.u32(0);
    }
  }
  return 1;
}

int _veksWriteFile(vekPtrInt kind, const char* fileName, int32_t backup) {
  vekCFGSTORE* store = vekCfgGetStore(kind);
  if (!store || store->magic != VEKCFG_MAGIC || !fileName || isKept(store, fileName)) return 0;
  std::vector<uint8_t> image;
  if (!_veksWriteMemory(kind, &image)) return 0;
  return writeImage(fileName, image, backup != 0) ? 1 : 0;
}

// A damaged, missing or unreadable file never stops the program. The user's
// file is never lost: only an absent file is created; a damaged one is set
// aside as "<name>.damaged" before its ".bak" or a new store replaces it; an
// unreadable one is left alone and the defaults live in memory only. What a
// damaged read left behind is dropped, so the backup is read into an empty
// store.
int _veksReadFile(vekPtrInt kind, const char* fileName, int32_t quiet) {
  vekCFGSTORE* store = vekCfgGetStore(kind);
  if (!store || !fileName) return 0;
  forgetKept(store);
  _veksClear(kind);
  std::string why;
  StoreRead main = readStoreFile(kind, fileName, &why);
  if (main == StoreRead::Good) return 1;
  if (main == StoreRead::Unreadable) {
    warnStore("Settings file %s cannot be read (%s): the defaults are used and the file is left as it is",
              fileName, why.c_str());
    startAnew(kind);
    g_kept.push_back({store, winResolvePath(fileName)});
    return 1;
  }
  if (main == StoreRead::Absent && !quiet) warnStore("Settings file %s is missing", fileName);
  _veksClear(kind);
  std::string bak = backupName(fileName);
  StoreRead fromBackup = readStoreFile(kind, bak.c_str(), &why);
  if (fromBackup != StoreRead::Good) startAnew(kind);
  if (main == StoreRead::Damaged) {
    std::string aside = damagedName(fileName);
    if (winRename(fileName, aside.c_str()) != 0) {
      warnStore("Settings file %s is damaged and could not be renamed to %s (%s): it is left as it is", fileName,
                aside.c_str(), std::strerror(errno));
      g_kept.push_back({store, winResolvePath(fileName)});
      return 1;
    }
    warnStore("Settings file %s is damaged: it was kept as %s", fileName, aside.c_str());
  }
  if (fromBackup == StoreRead::Good) {
    warnStore("Settings restored from %s", bak.c_str());
    if (!_veksWriteFile(kind, fileName, 0)) _vekShowFatalMessage("write", fileName, 0);
    return 1;
  }
  if (main == StoreRead::Damaged || fromBackup == StoreRead::Damaged || fromBackup == StoreRead::Unreadable ||
      !quiet)
    warnStore("Settings file %s created with its defaults", fileName);
  if (!_veksWriteFile(kind, fileName, 0)) _vekShowFatalMessage("Create", fileName, 0);
  return 1;
}

// ---- start-up and shut-down ------------------------------------------------

int _vekCfgStartup() {
  if (vekCfgGetStore(VEKCFG_APP)) return 1;  // a second vekInit keeps the stores
  if (!_vekCfgCreateStores()) return 0;
  uint32_t flags = vekGetStartupFlags();
  int32_t quiet = (flags & 0x40) ? 1 : 0;
  const vekREGINFO* reg = vekGetRegInfo();
  if ((flags & 0x10) && !_veksReadFile(VEKCFG_COMMON, reg->commonConfig, quiet))
    _vekShowFatalMessage("Load", reg->commonConfig, 0);
  if ((flags & 0x20) && !_veksReadFile(VEKCFG_APP, reg->appConfig, quiet))
    _vekShowFatalMessage("Load", reg->appConfig, 0);
  return 1;
}

void _vekCfgTeardown() {
  vekCFGSTORE* app = vekCfgGetStore(VEKCFG_APP);
  if (!app) return;
  uint32_t flags = vekGetStartupFlags();
  if ((flags & 0x20) && !(flags & 0x80) && app->magic == VEKCFG_MAGIC) {
    const char* name = vekGetRegInfo()->appConfig;
    // A file left alone at start was warned about then; it stays as it is.
    if (!isKept(app, name) && !_veksWriteFile(VEKCFG_APP, name, 1))
      warnStore("Settings file %s could not be saved", name);
  }
  g_kept.clear();
  _vekCfgDestroyStores();
}
