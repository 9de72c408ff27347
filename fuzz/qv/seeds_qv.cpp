// Writes the seed corpus of the QV fuzzer into argv[1]: a tree with a node
// of every kind (written by the model writer, with a header description),
// a spline file, and hand-built files with the old and optional entry forms
// and kind chunks holding chunk trees.
#include <cstdio>
#include <string>
#include <vector>

#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/winpath.h"
#include "testing/chunkbytes.h"
#include "testing/seedfiles.h"

namespace {

using drovak::testing::ChunkBytes;

// The savers take no handle, so they write to whichever one is current; the memory handle must be
// set before either call. With entryOnly, just the entry of root is written and header is ignored.
// The bytes are copied out before the handle is terminated, and a save that fails gives an empty
// vector.
std::vector<uint8_t> written(modOBJECT* root, const modOBJECT* header, bool entryOnly) {
  std::vector<uint8_t> out;
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  tioSetHandle(h);
  if (entryOnly ? _modbSaveEntry(root) : modbSaveFile("seed.qv", root, header)) {
    const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
    out.assign(p, p + tiohGetFileSize(h));
  }
  tiohTermHandle(h);
  return out;
}

// A 4 x 2 picture of two mip levels, for the texture node's embedded picture.
pxaPICTURE* smallPicture() {
  pxaHEADER h{};
  pxaHeaderApplyFormat(&h, 0);
  h.width = 4;
  h.height = 2;
  h.mipCount = 2;
  // A failed creation skips the fill through the p test in the loop and returns null. Level 0 is
  // filled as 4 x 2 pixels and level 1 as 2 x 1, each side halved by the shift.
  pxaPICTURE* p = pxaCreateImage(&h);
  for (int32_t level = 0; p && level < 2; ++level)
    for (int32_t y = 0; y < (2 >> level); ++y)
      for (int32_t x = 0; x < (4 >> level); ++x) {
        const imPIXEL px{x / 4.0f, y / 2.0f, 0.5f, 1.0f, 0};
        pxaSetImPixel(p, x, y, level, &px);
      }
  return p;
}

// A node of every kind, containers nesting the rest, with keys and transforms;
// the texture node holds a picture.
modOBJECT* everyKind() {
  modOBJECT* root = modCreate(MOD_FOLDER);
  modSetName(root, "level");
  modOBJECT* parent = root;
  // The list of kinds ends at the first index without a record. A kind for which no node can be
  // created is skipped, so ids may have gaps.
  for (int32_t i = 0; modKIND* k = _modGetKind(i); ++i) {
    modOBJECT* n = modCreate(k->code);
    if (!n) continue;
    modSetName(n, k->name);
    n->id = i;
    modAddKey(n, "Index", std::to_string(i).c_str());
    if (modTRS* t = modGetTRS(n)) t->pos = {1.0f * i, 2, 3};
    if (k->code == MOD_GLBTEXTURE) reinterpret_cast<modGLBTEXTURE*>(n)->picture = smallPicture();
    // Every fourth index goes back to the root, which gives it several children; the others go
    // under the latest container. If index 5 is a container, 6 and 7 become its children, 8 hangs
    // from the root, and 9 returns to 5 unless 8 is a container too.
    modAttach(n, i % 4 == 0 ? root : parent);
    if (k->flags & MODK_CONTAINER) parent = n;
  }
  return root;
}

std::vector<uint8_t> handBuilt() {
  ChunkBytes b;
  b.chFloat(MODB_SIGNATURE_OLD, 5.2f).chString(MODB_FILE_NAME, "old.qv");
  b.chunk(MODB_HEADER_ENTRY, MOD_MESH, [](ChunkBytes& h) {
    h.chString(MODB_KIND_NAME, "MOD_MESH").chString(MODB_STATE_NAME, "Bit").chDWord(MODB_STATE_BITS, 4);
  });
  b.chunk(MODB_HEADER_ENTRY, MOD_NOTE, [](ChunkBytes& h) { h.chString(MODB_KIND_NAME, "MOD_NOTE"); });
  b.chunk(MODB_ENTRY, MOD_MODEL, [](ChunkBytes& e) {
    e.chDWord(MODB_ID, 3).chDWord(MODB_STATE, 0x11).chDWord(MODB_EXSTATE, 2).chDWord(MODB_HIERID, 4);
    e.chString(MODB_CONDITION, "Mode == 1");
    e.chunk(MODB_ENTRY, MOD_NOTE, [](ChunkBytes& n) { n.chString(MODB_NAME, "note"); });
    e.chunk(MODB_ENTRY, MOD_OPTIONS, [](ChunkBytes& n) {
      // The chunk's second argument matches the number of values its body writes: 7 here, 9 floats
      // in the transform below. Keep the two in step when changing either.
      n.chunk(MODB_DWORD_LIST, 7, [](ChunkBytes& d) {
        for (int i = 0; i < 7; ++i) d.u32(static_cast<uint32_t>(i));
      });
    });
    e.chunk(MODB_ENTRY, MOD_MESH, [](ChunkBytes& m) {
      m.chunk(MODB_TRS, 9, [](ChunkBytes& t) {
        for (int i = 0; i < 9; ++i) t.f32(1.0f);
      });
      m.chunk(0x0640, 2, [](ChunkBytes& l) {
        l.chunk(0x0641, 0, [](ChunkBytes& x) { x.chFloat(0x5642, 1.5f).chString(0x4643, "inner"); });
      });
      m.chunk(0x8650, 3, [](ChunkBytes& r) { r.u32(1).u32(2).u32(3); });
    });
  });
  return b.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  // winMkdirs reports success with 0, the two init calls with nonzero.
  if (winMkdirs(argv[1]) != 0 || !tioInit() || !modInit()) return 1;
  std::vector<std::vector<uint8_t>> seeds;
  modOBJECT* root = everyKind();
  modOBJECT* header = modCreate(MOD_DESCR);
  modOBJECT* mesh = modCreate(MOD_EMPTY);
  // The id ties this description to a kind: it holds the code of the mesh kind, and the keys name
  // state bits of that kind.
  mesh->id = static_cast<int32_t>(MOD_MESH);
  modAddKey(mesh, "State Selected", "00000100");
  modAddKey(mesh, "ExState No box", "00000080");
  modAttach(mesh, header);
  seeds.push_back(written(root, header, false));
  // Must run before the root is destroyed, since the child belongs to its tree.
  seeds.push_back(written(root->child, nullptr, true));
  modDestroy(root);
  modDestroy(header);
  modOBJECT* spline = modCreate(MOD_SPLINE);
  seeds.push_back(written(spline, nullptr, true));
  modDestroy(spline);
  seeds.push_back(handBuilt());
  // The seeds are plain byte copies by now, so both libraries can end before the files are
  // written.
  modTerm();
  tioTerm();
  return drovak::testing::writeSeeds(argv[1], seeds);
}
