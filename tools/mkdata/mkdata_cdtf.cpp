// The per-face collision file of the demo level (".cdtf"), and the writer
// of the format that the game's tests and fuzz seeds use too. The entries
// follow the level's 'COLL' grid, cell after cell, as the game's reader
// counts them; each bitmap is as long as its mesh's faces need.
#include "game/gm.h"
#include "modeldb/mod.h"
#include "platform/win/winpath.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>
#include <vector>

// ---- internal functions ----------------------------------------------------

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t meshFaces(modOBJECT* level, int32_t id) {
  modOBJECT* mesh = modFindID(level, id, MOD_MESH);
  return mesh ? reinterpret_cast<modMESH*>(mesh)->faceCount : 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

bool mkdataWriteCdtf(const char* path, const std::vector<std::vector<uint8_t>>& bitmaps) {
  std::vector<uint8_t> out;
  putU32(out, GM_CDTF_MAGIC);
  putU32(out, GM_CDTF_MAJOR);
  putU32(out, GM_CDTF_MINOR);
  putU32(out, GM_CDTF_MAGIC);
  putU32(out, static_cast<uint32_t>(bitmaps.size()));
  for (const std::vector<uint8_t>& bits : bitmaps) {
    out.insert(out.end(), bits.begin(), bits.end());
    out.resize(static_cast<size_t>(gmCdtfPad(static_cast<int64_t>(out.size()))), 0);
  }
  return path && winWriteFileAtomic(path, out.data(), out.size());
}

std::vector<std::vector<uint8_t>> mkdataLevelCdtf(modOBJECT* level) {
  std::vector<std::vector<uint8_t>> bitmaps;
  auto* c = reinterpret_cast<modCOLLISION*>(level ? modFindID(level, 0, MOD_COLLISION | MODF_SHALLOW) : nullptr);
  if (!c || !c->counts || !c->entries) return bitmaps;
  for (int32_t e = 0; e < c->entryCount; ++e) {
    const int32_t faces = meshFaces(level, c->entries[e]);
    std::vector<uint8_t> bits(static_cast<size_t>(gmCdtfBitmapBytes(faces)), 0);
    const bool own = c->faceBits && c->faceCounts && c->faceBits[e] && c->faceCounts[e] == uint32_t(faces);
    for (int32_t f = 0; f < faces; ++f)
      if (!own || (c->faceBits[e][f / 8] >> (f % 8) & 1))
        bits[static_cast<size_t>(f / 8)] |= uint8_t(1u << (f % 8));
    bitmaps.push_back(std::move(bits));
  }
  return bitmaps;
}

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeLevelCdtf(const std::string& out) {
  const std::string dir = join(out, DEMO_MODEL_DIR);
  modOBJECT* root = modbLoadPath(join(dir, DEMO_LEVEL_DB).c_str());
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  const std::vector<std::vector<uint8_t>> bitmaps = mkdataLevelCdtf(level);
  const std::string path = join(dir, DEMO_LEVEL_CDTF);
  const bool ok = !bitmaps.empty() && mkdataWriteCdtf(path.c_str(), bitmaps);
  if (root) modDestroy(root);
  return ok ? true : fail("cannot write " + path);
}

}  // namespace mkdata
