// The per-face collision file of a level (".cdtf"): per cell-object entry
// of the level's grid a bitmap of the faces that collide, turned into the
// grid's per-entry face lists and per-object work arrays that the queries
// read. The file comes from outside: every size is checked against the
// file before anything is read, and a bad file leaves the grid untouched.
// Depends on the scene's grid and static objects (engine/scn) and the
// framework's channels.
#include "game/map/gm_map_local.h"

#include "engine/scn/scn.h"
#include "platform/win/winpath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// ---- internal functions ----------------------------------------------------

namespace {

// Face numbers are kept in 16 bits.
constexpr int64_t kMaxFaces = 65535;

uint32_t readU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int64_t meshFaces(const scnSCENE* scene, int32_t mesh) {
  if (mesh < 0 || mesh >= scene->staticCount || !scene->statics || !scene->statics[mesh]) return 0;
  return scene->statics[mesh]->faceCount > 0 ? scene->statics[mesh]->faceCount : 0;
}

uint32_t entryCount(const scnSCENE* scene) { return scene->grid ? scnGridGetEntryCount(scene->grid) : 0; }

bool bitSet(const uint8_t* bits, int64_t face) { return (bits[face >> 3] >> (face & 7)) & 1; }

// What the file builds, kept apart until all of it is made.
struct Built {
  uint8_t** entryBits = nullptr;
  uint8_t* entryBitsBlock = nullptr;
  uint16_t* entryFaceCount = nullptr;
  int32_t* entryFirstFace = nullptr;
  uint16_t* faces = nullptr;
  uint16_t* bitsLength = nullptr;
  uint16_t** marks = nullptr;
  uint16_t* marksBlock = nullptr;
  uint16_t** marks2 = nullptr;
  uint16_t* marks2Block = nullptr;
  uint16_t* values = nullptr;

  void release() {
    for (void* p :
         {static_cast<void*>(entryBits), static_cast<void*>(entryBitsBlock), static_cast<void*>(entryFaceCount),
          static_cast<void*>(entryFirstFace), static_cast<void*>(faces), static_cast<void*>(bitsLength),
          static_cast<void*>(marks), static_cast<void*>(marksBlock), static_cast<void*>(marks2),
          static_cast<void*>(marks2Block), static_cast<void*>(values)})
      vekFree(p);
    *this = Built();
  }
};

template <typename T>
T* alloc(int64_t count) {
  return static_cast<T*>(vekCalloc(static_cast<size_t>(count) + 1, sizeof(T)));
}

// Per-object arrays: the bitmap length, and two face-long work arrays; the
// second doubles as the object's bitmap buffer, so it is never shorter
// than the bitmap.
bool buildObjects(const scnSCENE* scene, Built& b) {
  const int32_t meshes = scene->grid->meshCapacity > 0 ? scene->grid->meshCapacity : 0;
  int64_t total = 0, total2 = 0;
  for (int32_t m = 0; m < meshes; ++m) {
    total += meshFaces(scene, m);
    total2 += std::max(meshFaces(scene, m), (gmCdtfBitmapBytes(meshFaces(scene, m)) + 1) / 2);
  }
  b.bitsLength = alloc<uint16_t>(meshes);
  b.marks = alloc<uint16_t*>(meshes);
  b.marks2 = alloc<uint16_t*>(meshes);
  b.marksBlock = alloc<uint16_t>(total);
  b.marks2Block = alloc<uint16_t>(total2);
  b.values = alloc<uint16_t>(meshes);
  if (!b.bitsLength || !b.marks || !b.marks2 || !b.marksBlock || !b.marks2Block || !b.values) return false;
  int64_t at = 0, at2 = 0;
  for (int32_t m = 0; m < meshes; ++m) {
    const int64_t n = meshFaces(scene, m);
    b.bitsLength[m] = static_cast<uint16_t>(gmCdtfBitmapBytes(n));
    b.marks[m] = b.marksBlock + at;
    b.marks2[m] = b.marks2Block + at2;
    at += n;
    at2 += std::max(n, (gmCdtfBitmapBytes(n) + 1) / 2);
  }
  return true;
}

// The bitmaps as read, then per entry its marked faces in ascending order.
// Bits past the object's faces (the last byte's spare bits) name no face.
bool buildEntries(const scnSCENE* scene, const uint8_t* data, uint32_t entries, Built& b) {
  const scnGRID* g = scene->grid;
  int64_t bitmapBytes = 0, marked = 0;
  for (uint32_t e = 0; e < entries; ++e) bitmapBytes += gmCdtfBitmapBytes(meshFaces(scene, g->entries[e]));
  b.entryBits = alloc<uint8_t*>(entries);
  b.entryBitsBlock = alloc<uint8_t>(bitmapBytes);
  if (!b.entryBits || !b.entryBitsBlock) return false;
  int64_t offset = GM_CDTF_HEADER_SIZE, at = 0;
  for (uint32_t e = 0; e < entries; ++e) {
    const int64_t faces = meshFaces(scene, g->entries[e]);
    const int64_t bytes = gmCdtfBitmapBytes(faces);
    b.entryBits[e] = b.entryBitsBlock + at;
    std::memcpy(b.entryBits[e], data + offset, static_cast<size_t>(bytes));
    for (int64_t f = 0; f < faces; ++f) marked += bitSet(b.entryBits[e], f);
    at += bytes;
    offset = gmCdtfPad(offset + bytes);
  }
  b.faces = alloc<uint16_t>(marked);
  b.entryFaceCount = alloc<uint16_t>(entries);
  b.entryFirstFace = alloc<int32_t>(entries);
  if (!b.faces || !b.entryFaceCount || !b.entryFirstFace) return false;
  int32_t next = 0;
  for (uint32_t e = 0; e < entries; ++e) {
    const int64_t faces = meshFaces(scene, g->entries[e]);
    b.entryFirstFace[e] = next;
    for (int64_t f = 0; f < faces; ++f)
      if (bitSet(b.entryBits[e], f)) {
        b.faces[next++] = static_cast<uint16_t>(f);
        ++b.entryFaceCount[e];
      }
  }
  return true;
}

void install(scnGRID* g, uint32_t entries, Built& b) {
  g->entryCount = entries;
  g->entryFaceBits = b.entryBits;
  g->entryFaceBitsBlock = b.entryBitsBlock;
  g->entryFaceCount = b.entryFaceCount;
  g->entryFirstFace = b.entryFirstFace;
  g->faces = b.faces;
  g->meshBitsLength = b.bitsLength;
  g->meshFaceMarks = b.marks;
  g->meshFaceMarksBlock = b.marksBlock;
  g->meshFaceMarks2 = b.marks2;
  g->meshFaceMarks2Block = b.marks2Block;
  g->meshValues = b.values;
  b = Built();
}

// Checks every object's face count and the file's length against the bitmaps
// it must hold; 0 when the file is too short or an object too large.
bool sizesFit(const scnSCENE* scene, uint32_t entries, size_t size) {
  const scnGRID* g = scene->grid;
  for (uint32_t e = 0; e < entries; ++e)
    if (meshFaces(scene, g->entries[e]) > kMaxFaces) return false;
  return _gmfCdtfSize(scene) <= static_cast<int64_t>(size);
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmfHasPerFace(const scnGRID* g) {
  return g && (g->faces || g->entryFaceCount || g->entryFaceBits || g->meshFaceMarks || g->meshFaceMarks2 ||
               g->meshBitsLength || g->meshValues)
             ? 1
             : 0;
}

int64_t _gmfCdtfSize(const scnSCENE* scene) {
  int64_t offset = GM_CDTF_HEADER_SIZE;
  const uint32_t entries = scene ? entryCount(scene) : 0;
  for (uint32_t e = 0; e < entries; ++e)
    offset = gmCdtfPad(offset + gmCdtfBitmapBytes(meshFaces(scene, scene->grid->entries[e])));
  return offset;
}

int32_t gmfReadCdtf(scnSCENE* scene, const uint8_t* data, size_t size) {
  if (!scene || (!data && size)) return 0;
  const uint32_t expected = entryCount(scene);
  if (size < GM_CDTF_HEADER_SIZE) {
    vekMessage("Converting failed...");
    return 0;
  }
  if (readU32(data) != GM_CDTF_MAGIC || readU32(data + 4) != GM_CDTF_MAJOR || readU32(data + 8) != GM_CDTF_MINOR ||
      readU32(data + 12) != GM_CDTF_MAGIC) {
    vekMessage("CDT Per Face collision info has incompatible format...");
    return 0;
  }
  if (readU32(data + 16) != expected) {
    vekMessage("CDT Per Face info has wrong number of objects...");
    return 0;
  }
  if (_gmfHasPerFace(scene->grid) || !sizesFit(scene, expected, size)) {
    vekMessage("Converting failed...");
    return 0;
  }
  vekMessage("Loaded OK...");
  vekMessage("Converting perface CDT info...");
  if (!scene->grid) {
    vekMessage("Converted OK...");
    return 1;
  }
  Built built;
  if (!buildObjects(scene, built) || !buildEntries(scene, data, expected, built)) {
    built.release();
    vekMessage("Converting failed...");
    return 0;
  }
  install(scene->grid, expected, built);
  vekMessage("Converted OK...");
  return 1;
}

int32_t _gmfLoadCdtf(scnSCENE* scene, const char* path) {
  if (!scene || !path) return 0;
  vekPrint("Loading CDTF: %s", path);
  FILE* file = winIsDirectory(path) ? nullptr : winFopen(path, "rb");
  if (!file) {
    vekError("Unable to find CDT Per Face collision info...");
    return 1;
  }
  vekMessage("Loading CDT Per Face collision info...");
  // Only as much as this level's bitmaps need is read; a shorter file fails
  // in the reader before any bitmap is taken.
  std::vector<uint8_t> data(static_cast<size_t>(_gmfCdtfSize(scene)));
  const size_t got = std::fread(data.data(), 1, data.size(), file);
  std::fclose(file);
  return gmfReadCdtf(scene, data.data(), got);
}
