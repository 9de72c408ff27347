// Texture manager: the slot table, texture paths and file search, on-demand
// loads, the hardware and lock callbacks, and "black" and "white".
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/dataio/files/tiofiles.h"
#include "core/framework/vek.h"
#include "engine/txm/txm.h"

// ---- State -----------------------------------------------------------------

namespace {

struct PathEntry {
  int32_t tag;  // 0 = free
  // A private copy owned by the entry, stored without trailing slashes where there are any to
  // strip, and freed by txmClearPaths.
  char* path;
};

// Answers 1 to every event, because takeSlot gives a slot back when the callback returns 0. With
// it in place, slots can be taken before any driver is attached.
int defaultHw(txmTEXTURE*, int32_t) { return 1; }
int defaultBind(txmTEXTURE*) { return 0; }

// All the module's state apart from the name epoch. txmTerm assigns a fresh State{}, so these
// initial values are also what a shutdown returns to. hw and bind are non-null throughout and are
// called or handed out unchecked, while lock may be null and is tested first.
struct State {
  txmTEXTURE* table = nullptr;
  int32_t count = 0;
  int32_t nextSlot = 0;  // where the next search for a free slot starts
  txmERRORCB errorCb = nullptr;
  PathEntry paths[TXM_PATH_COUNT] = {};
  uint8_t* blocks = nullptr;
  int32_t blockSize = 0;
  txmHWCB hw = defaultHw;
  txmLOCKCB lock = nullptr;
  txmBINDHOOK bind = defaultBind;
  txmADDRHOOK addressing = nullptr;
  bool attached = false;
  // True between a successful TXM_HW_ATTACH and the matching TXM_HW_DETACH, so txmTermHW can be
  // called at any time and does its work once.
  bool hwUp = false;
  int32_t lastError = TXM_ERR_NONE;
  // The one buffer behind every path txmFindFile returns. A result holds only until the next
  // search.
  char file[TXM_FILE_SIZE] = {};
  // Direct-mapped cache of txmFind's answers by the name's hash: slot + 1,
  // 0 empty. Every draw looks textures up by name, and the table is long.
  // An entry is checked against its slot on use; taking a slot clears the
  // cache, since a new texture may shadow a later one of the same name.
  int32_t found[1024] = {};
};

State g;
// Moves whenever a name is taken or freed, and across a restart: a name found
// while it holds is still the answer.
uint32_t g_nameEpoch = 0;

// ---- Internal functions ----------------------------------------------------

bool used(const txmTEXTURE* t) { return t->name[0] != 0; }

// Taking a slot can change the answer for a name, so both caches go: the table here, and through
// the epoch the answers kept by txmFindKept, including its remembered misses.
void forgetFound() {
  std::memset(g.found, 0, sizeof g.found);
  ++g_nameEpoch;
}

// FNV-1a over the lower-case name, as names match without case.
size_t foundBucket(const char* name) {
  uint32_t h = 2166136261u;
  for (const char* c = name; *c; ++c) {
    uint8_t b = static_cast<uint8_t>(*c);
    // "Black" and "black" must land in one bucket. Without the folding lookups would stay right,
    // as entries are checked on use, but each spelling would need its own table scan.
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + ('a' - 'A'));
    h = (h ^ b) * 16777619u;
  }
  return h % (sizeof g.found / sizeof g.found[0]);
}

// Takes the field's address so it ends up null. The loading code reads a null source as "not
// loaded", so a stale pointer here would be used as a picture.
void release(pxaPICTURE** p) {
  pxaDestroyImage(*p);
  *p = nullptr;
}

void releaseFaces(txmTEXTURE* t) {
  for (pxaPICTURE*& face : t->faces) release(&face);
}

// Clears everything but the slot index and the hardware block, whose driver
// part is cleared too.
void resetSlot(txmTEXTURE* t) {
  int32_t index = t->index;
  void* block = t->hwBlock;
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  t->index = index;
  t->hwBlock = block;
  // The block's first bytes hold the pointer back to the slot and must survive. With 8-byte
  // pointers and a 24-byte block, bytes 8 to 23 are zeroed; a block of just the pointer has
  // nothing to clear.
  if (block && g.blockSize > static_cast<int32_t>(sizeof(void*)))
    std::memset(static_cast<uint8_t*>(block) + sizeof(void*), 0, static_cast<size_t>(g.blockSize) - sizeof(void*));
}

// Finds a free slot, either from the end of the table or round-robin from nextSlot, and names it.
// Returns null when the table is full or the driver refuses the slot.
txmTEXTURE* takeSlot(const char* name, bool fromEnd, uint32_t createFlags) {
  txmTEXTURE* t = nullptr;
  if (fromEnd) {
    for (int32_t i = g.count - 1; i >= 0 && !t; --i)
      if (!used(&g.table[i])) t = &g.table[i];
  } else {
    for (int32_t k = 0; k < g.count && !t; ++k) {
      // The modulo wraps the search: with 4 slots and nextSlot 3, the order tried is 3, 0, 1, 2.
      txmTEXTURE* c = &g.table[(g.nextSlot + k) % g.count];
      if (!used(c)) t = c;
    }
  }
  if (!t) return nullptr;
  forgetFound();
  g.nextSlot = (t->index + 1) % g.count;
  resetSlot(t);
  // Name, driver slots and flags are set after resetSlot, which zeroes them, and before the
  // callback, which gets a fully named slot.
  vekStrCopy(t->name, sizeof t->name, name);
  t->driverSlots[0] = t->driverSlots[1] = -1;
  t->loadFlags |= createFlags;
  if (!g.hw(t, TXM_HW_SLOT_TAKEN)) {
    // An empty name is what marks a slot free, so clearing it is enough to give the slot back.
    t->name[0] = 0;
    return nullptr;
  }
  return t;
}

void takeSize(txmTEXTURE* t, const pxaHEADER& h) {
  t->width = static_cast<int32_t>(h.width);
  t->height = static_cast<int32_t>(h.height);
}

// The U and V scales: the shorter side relative to the longer, 256 = 1.0.
void takeScales(txmTEXTURE* t) {
  // A 256 by 64 texture keeps uScale 256 and gets vScale 64 * 256 / 256 = 64. Square or zero sizes
  // keep 256 for both, and the 64-bit product keeps large sides from overflowing.
  t->uScale = t->vScale = 256;
  if (t->width > t->height && t->width > 0)
    t->vScale = static_cast<int32_t>(static_cast<int64_t>(t->height) * 256 / t->width);
  else if (t->height > t->width && t->height > 0)
    t->uScale = static_cast<int32_t>(static_cast<int64_t>(t->width) * 256 / t->height);
}

pxaPICTURE* loadNamed(const char* name, int32_t* tag) {
  const char* file = txmFindFile(name, tag);
  return file ? pxaLoadPicture(file) : nullptr;
}

// The six faces "<name>.1" .. "<name>.6" of a cube map; all or none.
bool loadCubeFaces(txmTEXTURE* t) {
  releaseFaces(t);
  for (int i = 0; i < 6; ++i) {
    // The 8 extra bytes leave room for the dot and digit even after a name of full length.
    char face[TXM_NAME_SIZE + 8];
    std::snprintf(face, sizeof face, "%s.%d", t->name, i + 1);
    if (!(t->faces[i] = loadNamed(face, nullptr))) {
      releaseFaces(t);
      return false;
    }
  }
  return true;
}

// The source (with its copy and cube faces) loaded from the slot's file;
// the error code of a failure, else TXM_ERR_NONE.
int32_t loadSource(txmTEXTURE* t) {
  int32_t tag = 0;
  // The result points into the shared path buffer, so the source must be read before loadCubeFaces
  // runs its own searches and overwrites it.
  const char* file = txmFindFile(t->name, &tag);
  if (!file) return TXM_ERR_NO_FILE;
  t->pathTag = tag;
  if (!(t->source = pxaLoadPicture(file))) return TXM_ERR_LOAD;
  if (t->loadFlags & TXM_LF_KEEP_COPY) {
    release(&t->copy);
    // Source and copy stand or fall together. If the source stayed without its copy, the next load
    // would find it present, skip this function and never make the copy.
    if (!(t->copy = pxaDuplicateImage(t->source))) {
      release(&t->source);
      return TXM_ERR_COPY;
    }
  }
  // A cube without all its faces goes back to unloaded, so the next load
  // tries again instead of uploading a face-less source.
  if ((t->flags & TXM_SF_CUBE) && !loadCubeFaces(t)) {
    release(&t->source);
    release(&t->copy);
    return TXM_ERR_CUBE_FACE;
  }
  return TXM_ERR_NONE;
}

bool hasAlpha(const pxaHEADER& h) {
  switch (pxaHeaderCheckFormat(&h)) {
    case PXA_FMT_ARGB8888:
    case PXA_FMT_ARGB4444:
    case PXA_FMT_A8:
    case PXA_FMT_ARGB8332:
    case PXA_FMT_ARGB1555:
    case PXA_FMT_AI44:
    case PXA_FMT_AI88: return true;
    default: return false;
  }
}

// A texture name becomes part of a file name: no folders, no wildcards.
bool nameIsPlain(const char* name) {
  return name && *name && !std::strpbrk(name, "/\\:*?") && !std::strstr(name, "..");
}

// A name that can never be a file names a slot no file backs: leading '*'
// ("*DefaultPlayer", "**0") or a '?' inside ("ShotList?3Lrg"). Such a slot
// cannot ask for its file; names with folder parts are refused always.
bool createNameOk(const char* name, uint32_t createFlags) {
  // The length must leave room for the terminator in the slot's name field; a shortened name would
  // not be found again under the one the caller used.
  if (!name || !*name || std::strlen(name) >= static_cast<size_t>(TXM_NAME_SIZE)) return false;
  if (nameIsPlain(name)) return true;
  if (std::strpbrk(name, "/\\:") || std::strstr(name, "..")) return false;
  if (createFlags & (TXM_CF_MUST_EXIST | TXM_CF_LOAD_NOW)) return false;
  // Stars are allowed only at the front: "**0" leaves "0" and passes, while "a*b" still holds a
  // star and is refused.
  const char* rest = name + std::strspn(name, "*");
  return !std::strchr(rest, '*');
}

}  // namespace

// ---- Table -------------------------------------------------------------------

int txmInit(txmERRORCB errorCb, int32_t count) {
  // A second call replaces the first table completely, including paths and driver callbacks.
  // txmAttachHW belongs after this call, since it allocates one block per slot of the table that
  // exists then.
  if (g.table) txmTerm();
  // "black" and "white" need a slot each. TXM_CF_NEW_SLOT takes them from the end: in a table of
  // 100, "black" gets slot 99 and "white" slot 98.
  if (count < 2) return 0;
  g.table = static_cast<txmTEXTURE*>(vekCalloc(static_cast<size_t>(count), sizeof(txmTEXTURE)));
  if (!g.table) return 0;
  g.count = count;
  g.nextSlot = 0;
  g.errorCb = errorCb;
  forgetFound();
  for (int32_t i = 0; i < count; ++i) g.table[i].index = i;
  const imPIXEL black{0, 0, 0, 0, 0}, white{1, 1, 1, 1, 0};
  const uint32_t flags = TXM_CF_NEW_SLOT | TXM_CF_BUILTIN;
  txmTEXTURE* b = txmCreateColorTexture("black", 1, 1, 1, PXA_FMT_RGB565, TXM_SF_DEFAULT, flags, &black);
  txmTEXTURE* w = txmCreateColorTexture("white", 1, 1, 1, PXA_FMT_RGB565, TXM_SF_DEFAULT, flags, &white);
  return b && w ? 1 : 0;
}

void txmTerm() {
  txmClearPaths();
  if (g.table) {
    // The driver drops its textures and detaches while the slots, their blocks and the callback
    // still exist; the memory goes afterwards.
    txmTermHW();
    for (int32_t i = 0; i < g.count; ++i)
      if (used(&g.table[i])) txmDestroyTexture(&g.table[i]);
    vekFree(g.table);
  }
  vekFree(g.blocks);
  g = State{};
  // The epoch lives outside State so that a restart cannot rewind it. A kept answer from before
  // would otherwise match again and point into the freed table.
  ++g_nameEpoch;
}

int32_t txmGetLastError() { return g.lastError; }
void txmSetLastError(int32_t error) { g.lastError = error; }

// ---- Hardware ------------------------------------------------------------------

void txmAttachHW(int32_t blockSize, txmHWCB hw, txmBINDHOOK bind, txmADDRHOOK addressing, txmLOCKCB lock) {
  // The old callback hears of each deletion and freed slot first, while its own blocks are still
  // allocated. Only then are the blocks replaced and the callback switched.
  for (int32_t i = 0; i < g.count; ++i) {
    txmTEXTURE* t = &g.table[i];
    if (!used(t)) continue;
    if (t->flags & TXM_SF_IN_VIDEO) {
      g.hw(t, TXM_HW_DELETE);
      t->flags &= ~TXM_SF_IN_VIDEO;
    }
    g.hw(t, TXM_HW_SLOT_FREED);
  }
  vekFree(g.blocks);
  g.blocks = nullptr;
  g.blockSize = 0;
  for (int32_t i = 0; i < g.count; ++i) g.table[i].hwBlock = nullptr;
  // Every block starts with its pointer back to the slot.
  if (blockSize < static_cast<int32_t>(sizeof(void*))) blockSize = static_cast<int32_t>(sizeof(void*));
  if (g.count > 0) {
    g.blocks = static_cast<uint8_t*>(vekCalloc(static_cast<size_t>(g.count), static_cast<size_t>(blockSize)));
    if (!g.blocks) return;
  }
  g.blockSize = blockSize;
  for (int32_t i = 0; i < g.count; ++i) {
    void* block = g.blocks + static_cast<size_t>(i) * static_cast<size_t>(blockSize);
    txmTEXTURE* slot = &g.table[i];
    // Copied bytewise because a block size that is not a multiple of the pointer size leaves later
    // blocks unaligned.
    std::memcpy(block, &slot, sizeof slot);
    slot->hwBlock = block;
  }
  g.hw = hw ? hw : defaultHw;
  g.lock = lock;
  txmSetDriverHooks(bind, addressing);
  // Slots taken before the driver came, such as "black" and "white", are announced now, once their
  // blocks are ready.
  for (int32_t i = 0; i < g.count; ++i)
    if (used(&g.table[i])) g.hw(&g.table[i], TXM_HW_SLOT_TAKEN);
  g.attached = true;
}

int txmInitHW() {
  txmTermHW();
  if (!g.hw(nullptr, TXM_HW_ATTACH)) return 0;
  g.hwUp = true;
  // A missing name is covered too: txmFind gives null, and txmLoadTexture turns that into
  // TXM_ERR_NO_SLOT. A failure is only logged and the hardware stays up.
  for (const char* name : {"white", "black"})
    if (!txmLoadTexture(txmFind(name), nullptr))
      vekLogPrintf(8, "txmInitHW: \"%s\" failed to load (error %d)\n", name, g.lastError);
  return 1;
}

void txmTermHW() {
  if (!g.hwUp) return;
  txmDeleteAllHW();
  g.hw(nullptr, TXM_HW_DETACH);
  g.hwUp = false;
}

void txmSetDriverHooks(txmBINDHOOK bind, txmADDRHOOK addressing) {
  g.bind = bind ? bind : defaultBind;
  g.addressing = addressing;
}

txmBINDHOOK txmGetBindHook() { return g.bind; }
txmADDRHOOK txmGetAddressingHook() { return g.addressing; }

// ---- Paths -----------------------------------------------------------------------

int txmAddPath(const char* path, int32_t tag) {
  // Tag 0 is refused because it marks an entry as free.
  if (!path || !*path || tag == 0) return 0;
  // Trailing slashes go because txmFindFile adds its own: "textures\\" is stored as "textures". A
  // path of a single slash is kept.
  size_t n = std::strlen(path);
  while (n > 1 && (path[n - 1] == '\\' || path[n - 1] == '/')) --n;
  if (n > static_cast<size_t>(TXM_PATH_MAX)) return 0;
  // The first free entry is taken and entries are freed only all at once, so paths are searched in
  // the order they were added.
  for (PathEntry& e : g.paths) {
    if (e.tag) continue;
    char* copy = static_cast<char*>(vekMalloc(n + 1));
    if (!copy) return 0;
    std::memcpy(copy, path, n);
    copy[n] = 0;
    e.path = copy;
    e.tag = tag;
    return 1;
  }
  return 0;
}

void txmClearPaths() {
  for (PathEntry& e : g.paths) {
    vekFree(e.path);
    e = PathEntry{};
  }
}

// Tries each path in turn and returns the first hit: path "textures" and name "ball" give
// "textures\ball.pxa". tag is written only on success. Copy or use the result before the next
// call.
const char* txmFindFile(const char* name, int32_t* tag) {
  if (!nameIsPlain(name)) return nullptr;
  for (const PathEntry& e : g.paths) {
    if (!e.tag) continue;
    int n = std::snprintf(g.file, sizeof g.file, "%s\\%s.pxa", e.path, name);
    // A path too long for the buffer is passed over, as a cut-off name could match a different
    // file; the other paths still get their turn.
    if (n < 0 || n >= static_cast<int>(sizeof g.file)) continue;
    tioFINDDATA found;
    tioFINDSEARCH* s = tioFindFirstFile(g.file, &found);
    if (!s) continue;
    tioFindClose(s);
    if (tag) *tag = e.tag;
    return g.file;
  }
  return nullptr;
}

// ---- Slots ------------------------------------------------------------------------

txmTEXTURE* txmCreateTexture(const txmCREATE* create) {
  if (!g.table || !create || !createNameOk(create->name, create->createFlags)) return nullptr;
  const uint32_t cf = create->createFlags;
  pxaPICTURE* picture = nullptr;
  // The file is checked and read before a slot is touched, so a failure here leaves the table as
  // it was.
  if (cf & (TXM_CF_MUST_EXIST | TXM_CF_LOAD_NOW)) {
    const char* file = txmFindFile(create->name, nullptr);
    if (!file) return nullptr;
    if ((cf & TXM_CF_LOAD_NOW) && !(picture = pxaLoadPicture(file))) return nullptr;
  }
  // With TXM_CF_NEW_SLOT the name is not looked up, so two slots may share it; txmFind then
  // answers with the one of lower index.
  txmTEXTURE* t = (cf & TXM_CF_NEW_SLOT) ? nullptr : txmFind(create->name);
  if (t) {
    t->flags |= create->flags;
    t->loadFlags |= cf;
    if (picture) txmSetTextureImage(t, picture, 0);
  } else if ((t = takeSlot(create->name, cf & TXM_CF_NEW_SLOT, cf))) {
    t->flags |= create->flags;
    if (picture) txmSetTextureImage(t, picture, (cf & TXM_LF_KEEP_SOURCE) ? 1 : 0);
  }
  // txmSetTextureImage stores a duplicate, so this picture is still ours to destroy.
  pxaDestroyImage(picture);
  return t;
}

txmTEXTURE* txmCreateColorTexture(const char* name, int32_t width, int32_t height, int32_t mipCount,
                                  int32_t format, uint32_t flags, uint32_t createFlags, const imPIXEL* pixel) {
  if (!(createFlags & TXM_CF_NEW_SLOT) && txmFind(name)) return nullptr;
  if (width <= 0 || height <= 0 || mipCount < 1 || mipCount > PXA_LEVELS_MAX || format < 0 ||
      format >= PXA_FMT_COUNT)
    return nullptr;
  // The picture has no file behind it, so the source must be kept or it could not be uploaded
  // again after txmDeleteHW. The file flags are masked out for the same reason, which also lets
  // names like "*0" pass createNameOk.
  txmCREATE create{name, flags, (createFlags | TXM_LF_KEEP_SOURCE) & ~(TXM_CF_MUST_EXIST | TXM_CF_LOAD_NOW)};
  txmTEXTURE* t = txmCreateTexture(&create);
  if (!t) return nullptr;
  pxaHEADER header{};
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
  header.mipCount = static_cast<uint32_t>(mipCount);
  header.dataOffset = PXA_HEADER_SIZE;
  pxaHeaderApplyFormat(&header, format);
  pxaPICTURE* picture = pxaCreateImage(&header);
  if (!picture) {
    txmDestroyTexture(t);
    return nullptr;
  }
  if (pixel) pxaFill(picture, 0, pixel);
  release(&t->source);
  t->source = picture;
  takeSize(t, header);
  return t;
}

int txmDestroyTexture(txmTEXTURE* t) {
  if (!t) return 0;
  // The driver is told first, while the name and pictures are still there: the upload goes, then
  // the slot. The record itself stays in the table for takeSlot to reuse.
  if (t->flags & TXM_SF_IN_VIDEO) g.hw(t, TXM_HW_DELETE);
  g.hw(t, TXM_HW_SLOT_FREED);
  release(&t->source);
  release(&t->copy);
  for (pxaPICTURE*& p : t->derived) release(&p);
  releaseFaces(t);
  t->name[0] = 0;
  ++g_nameEpoch;
  t->pathTag = 0;
  t->flags = 0;
  t->loadFlags = 0;
  return 1;
}

// Brings a texture into video: loads the source if there is none, asks preload, then uploads. An
// upload already in place counts as success. An excluded slot returns 0 with the error left at
// TXM_ERR_NONE.
int txmLoadTexture(txmTEXTURE* t, txmPRELOADCB preload) {
  if (!t) {
    g.lastError = TXM_ERR_NO_SLOT;
    return 0;
  }
  g.lastError = TXM_ERR_NONE;
  if (t->flags & TXM_SF_IN_VIDEO) return 1;
  if (t->loadFlags & TXM_LF_EXCLUDED) return 0;
  if (!t->source) {
    g.lastError = loadSource(t);
    if (g.lastError != TXM_ERR_NONE) return 0;
  }
  takeSize(t, t->source->header);
  t->memSize = static_cast<int32_t>(pxaGetRequestMem(&t->source->header, 2));
  takeScales(t);
  // preload runs with size, memory and scales already filled in. A refusal leaves the source
  // loaded, so a later try does not read the file again.
  if (preload && !preload(t, TXM_HW_UPLOAD)) {
    g.lastError = TXM_ERR_REFUSED;
    return 0;
  }
  if (hasAlpha(t->source->header)) t->flags |= TXM_SF_ALPHA;
  if (!g.hw(t, TXM_HW_UPLOAD)) {
    // The driver may have set a more exact code through txmSetLastError during the upload; the
    // general one only fills a gap.
    if (g.lastError == TXM_ERR_NONE) g.lastError = TXM_ERR_UPLOAD;
    return 0;
  }
  t->flags |= TXM_SF_IN_VIDEO;
  if (!(t->loadFlags & TXM_LF_KEEP_SOURCE)) release(&t->source);
  return 1;
}

int32_t txmLoadAll(txmPRELOADCB preload, uint32_t mask) {
  int32_t failures = 0;
  for (int32_t i = 0; i < g.count; ++i) {
    txmTEXTURE* t = &g.table[i];
    // A mask of 0 takes every slot that is not excluded; otherwise one shared bit in loadFlags is
    // enough.
    if (!used(t) || (t->loadFlags & TXM_LF_EXCLUDED) || (mask && !(t->loadFlags & mask))) continue;
    if (txmLoadTexture(t, preload)) continue;
    ++failures;
    if (g.errorCb) g.errorCb(t->name, g.lastError);
  }
  return failures;
}

int txmDeleteHW(txmTEXTURE* t) {
  if (!t || !(t->flags & TXM_SF_IN_VIDEO)) return 0;
  g.hw(t, TXM_HW_DELETE);
  // With the flag off, the next txmLoadTexture uploads again, from the kept source or else from
  // the file.
  t->flags &= ~TXM_SF_IN_VIDEO;
  return 1;
}

int32_t txmDeleteAllHW() {
  int32_t n = 0;
  for (int32_t i = 0; i < g.count; ++i) {
    txmTEXTURE* t = &g.table[i];
    if (used(t) && !(t->loadFlags & TXM_LF_EXCLUDED)) n += txmDeleteHW(t);
  }
  return n;
}

// Replaces the slot's image with a duplicate of picture; null just empties it. picture must not be
// the slot's own source or copy, as both are destroyed before the duplicate is made. keep 0 leaves
// an earlier TXM_LF_KEEP_SOURCE set.
int txmSetTextureImage(txmTEXTURE* t, const pxaPICTURE* picture, int keep) {
  if (!t) return 0;
  txmDeleteHW(t);
  release(&t->source);
  release(&t->copy);
  if (!picture) return 1;
  t->pathTag = 0;
  if (!(t->source = pxaDuplicateImage(picture))) {
    t->loadFlags &= ~TXM_LF_KEEP_SOURCE;
    return 0;
  }
  if ((t->loadFlags & TXM_LF_KEEP_COPY) && !(t->copy = pxaDuplicateImage(picture))) {
    release(&t->source);
    return 0;
  }
  if (keep) t->loadFlags |= TXM_LF_KEEP_SOURCE;
  takeSize(t, picture->header);
  return 1;
}

txmTEXTURE* txmFind(const char* name) {
  if (!name || !*name) return nullptr;
  // A reference, so the scan below can fill the same entry. Names sharing a bucket overwrite each
  // other, which costs a scan but not a wrong answer. Misses are not stored here.
  int32_t& cached = g.found[foundBucket(name)];
  if (cached > 0 && cached <= g.count) {
    txmTEXTURE* t = &g.table[cached - 1];
    if (used(t) && strcasecmp(t->name, name) == 0) return t;
  }
  for (int32_t i = 0; i < g.count; ++i)
    if (used(&g.table[i]) && strcasecmp(g.table[i].name, name) == 0) {
      cached = i + 1;
      return &g.table[i];
    }
  return nullptr;
}

uint32_t txmNameEpoch() { return g_nameEpoch; }

// Keeps one caller's answer in found, a null included, until the epoch moves. known must start out
// false, and each found must be used with one name only, as the name is not compared.
txmTEXTURE* txmFindKept(txmFOUND* found, const char* name) {
  if (!found) return txmFind(name);
  if (!found->known || found->epoch != g_nameEpoch) {
    found->texture = txmFind(name);
    found->epoch = g_nameEpoch;
    found->known = true;
  }
  return found->texture;
}

txmTEXTURE* txmGetByIndex(int32_t n) {
  // Counts used slots only, so n is not the slot index: with slots 1 and 3 in use, n = 1 gives
  // slot 3. The numbering shifts as slots come and go.
  for (int32_t i = 0; i < g.count && n >= 0; ++i)
    if (used(&g.table[i]) && n-- == 0) return &g.table[i];
  return nullptr;
}

// ---- Locks and frames ----------------------------------------------------------------

int txmLock(txmTEXTURE* t, uint32_t flags, txmLOCK* lock) {
  // A call with neither read nor write must stop here, since the mode choice below would turn it
  // into a write lock.
  if (!g.lock || !t || !lock || !(flags & (TXM_LOCK_READ | TXM_LOCK_WRITE))) return 0;
  // Without TXM_LOCK_WHOLE the caller's own rectangle in lock goes to the driver unchanged.
  if (flags & TXM_LOCK_WHOLE) {
    lock->x = lock->y = 0;
    lock->width = t->width;
    lock->height = t->height;
  }
  int32_t mode = TXM_LOCKMODE_READWRITE;
  if (!(flags & TXM_LOCK_WRITE)) mode = TXM_LOCKMODE_READ;
  if (!(flags & TXM_LOCK_READ)) mode = TXM_LOCKMODE_WRITE;
  return g.lock(t, mode, lock);
}

int txmUnlock(txmTEXTURE* t, txmLOCK* lock) {
  if (!g.lock) return 0;
  g.lock(t, TXM_LOCKMODE_UNLOCK, lock);
  return 1;
}

int txmBeginFrame() {
  // The flag first: most slots lack it, and a clear that changes nothing
  // would still dirty every record's line each frame.
  for (int32_t i = 0; i < g.count; ++i)
    if ((g.table[i].flags & TXM_SF_USED) && used(&g.table[i])) g.table[i].flags &= ~TXM_SF_USED;
  // The driver hears of the frame after the flags are cleared, so a TXM_SF_USED set from here on
  // lasts until the next frame begins.
  return g.hw(nullptr, TXM_HW_BEGIN_FRAME);
}

int txmEndFrame() { return g.hw(nullptr, TXM_HW_END_FRAME); }
