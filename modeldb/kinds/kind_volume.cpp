// Enclosing volumes ('EVOL': one bounding shape each) and character volumes
// ('CVOL': the names of the objects whose volumes its 'EVOL' children are,
// and the older chunks that held those volumes inline).
#include <iterator>

#include "math/geometry/r3dgeo.h"
#include "modeldb/kinds/kind2_local.h"

// ---- Constants -------------------------------------------------------------------------

namespace {

// Reads, saves and converts bounding shapes, and the name lists that refer to them. A shape chunk
// selects a row of kShapes, whose float count fills a buffer that _setShape spreads over the
// matching member. Character volumes own an array of names, and turn older inline shapes into
// child volume nodes through the same _setShape. The volume's type has to be loaded before its
// shape, which _volLoad compares with it. modVolToBVol hands a finished shape on as an r3dBVOL.
constexpr uint32_t kVolMargin = 0x50DF;
constexpr uint32_t kVolText = 0x40D2;
constexpr uint32_t kVolType = 0x30D0;
constexpr uint32_t kVolBox = 0x80D3;
constexpr uint32_t kVolPrism = 0x80D4;
constexpr uint32_t kVolCyl = 0x80D5;
constexpr uint32_t kVolSphere = 0x80D6;
constexpr uint32_t kVolObox = 0x80D7;
constexpr uint32_t kVolOld1 = 0x80DD;
constexpr uint32_t kVolOld2 = 0x80DE;

constexpr uint32_t kCvolNames = 0x44D5;
constexpr uint32_t kCvolOldActive = 0x80D0;
constexpr uint32_t kCvolOldDeactive = 0x80D1;
constexpr uint32_t kCvolOldBox = 0x74D2;
constexpr uint32_t kCvolOldPrism = 0x82D3;
constexpr uint32_t kCvolOldSphere = 0x82D4;  // radius first

modVOLUME* _vol(modOBJECT* node) { return reinterpret_cast<modVOLUME*>(node); }
const modVOLUME* _vol(const modOBJECT* node) { return reinterpret_cast<const modVOLUME*>(node); }

// ---- 'EVOL' -------------------------------------------------------------------------------

struct _SHAPE {
  uint32_t id;
  int32_t type;
  // Counts must match what _setShape reads and must not exceed 12, the size of the buffer in
  // _volLoad. A prism has 10: ymin, ymax and four points of 2 floats.
  int floats;
  const char* warning;  // the chunk does not match the type read
};

const _SHAPE kShapes[] = {
    {kVolBox, MOD_VOL_BOX, 6, "MOD_VOLUME: unexpected bbox entry (%i)"},
    {kVolPrism, MOD_VOL_PRISM, 10, "MOD_VOLUME: unexpected bprizm entry (%i)"},
    {kVolCyl, MOD_VOL_CYLINDER, 5, "MOD_VOLUME: unexpected bcyl entry (%i)"},
    {kVolSphere, MOD_VOL_SPHERE, 4, "MOD_VOLUME: unexpected bsph entry (%i)"},
    {kVolObox, MOD_VOL_OBOX, 12, "MOD_VOLUME: unexpected obb entry (%i)"},
};

// Sets the shape of `type` from the floats of its chunk.
void _setShape(modVOLUME* v, int32_t type, const float* f) {
  switch (type) {
    case MOD_VOL_BOX: v->box = {f[0], f[1], f[2], f[3], f[4], f[5]}; break;
    case MOD_VOL_PRISM:
      // The chunk stores no point count, so it is fixed at 4 here. The points start at f[2]; the
      // last one, i = 3, takes f[8] and f[9].
      v->prism.count = 4;
      v->prism.ymin = f[0];
      v->prism.ymax = f[1];
      for (int i = 0; i < 4; ++i) v->prism.c[i] = {f[2 + 2 * i], f[3 + 2 * i]};
      break;
    case MOD_VOL_CYLINDER: v->cyl = {{f[0], f[1], f[2]}, f[3], f[4]}; break;
    case MOD_VOL_SPHERE: v->sphere = {{f[0], f[1], f[2]}, f[3]}; break;
    case MOD_VOL_OBOX:
      v->obox = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}, {f[9], f[10], f[11]}};
      break;
    default: break;
  }
}

int _volLoad(modOBJECT* node, const tiohbCHUNK* c) {
  modVOLUME* v = _vol(node);
  if (c->id == kVolOld1 || c->id == kVolOld2) {
    tioWarning("MOD_VOLUME: old style volume chunk 0x%04X - skipped", c->id);
    // The content is skipped by moving to the chunk's end, and the volume itself stays loaded.
    tiohbSeek(nullptr, static_cast<int32_t>(c->end), 0);
    return 1;
  }
  for (const _SHAPE& s : kShapes) {
    if (s.id != c->id) continue;
    // A mismatch only warns. The chunk's own type decides how the floats are stored, and v->type
    // is left as it was read.
    if (v->type != s.type) tioWarning(s.warning, v->type);
    float f[12];
    if (!_kReadFloats(node, c, f, s.floats)) return 0;
    _setShape(v, s.type, f);
    return 1;
  }
  return -1;
}

// A volume writes at most one shape chunk, chosen by its type. No shape and an unknown type both
// count as success, so neither stops the rest of the save.
int _volSave(const modOBJECT* node) {
  const modVOLUME* v = _vol(node);
  switch (v->type) {
    case MOD_VOL_NONE: return 1;
    case MOD_VOL_BOX: return tiohbChWriteBBox(nullptr, kVolBox, &v->box);
    case MOD_VOL_PRISM: return tiohbChWriteBPrizm(nullptr, kVolPrism, &v->prism);
    case MOD_VOL_CYLINDER: return tiohbChWriteBCyl(nullptr, kVolCyl, &v->cyl);
    case MOD_VOL_SPHERE: return tiohbChWriteBSphere(nullptr, kVolSphere, &v->sphere);
    // The 1 counts whole obox records, not floats; the record holds the 12 floats that kShapes
    // expects back.
    case MOD_VOL_OBOX: return _kWriteChunk(kVolObox, 0, [&] { return _k2WriteFloats(&v->obox, 1); });
    default: tioWarning("Unknown MOD_VOLUME type: %i, ignored", v->type); return 1;
  }
}

const _kFIELD kVolFields[] = {
    _KF(modVOLUME, margin, kVolMargin, _KF_FLOAT, _KS_ALWAYS),
    _KF(modVOLUME, text, kVolText, _KF_TEXT, _KS_ALWAYS),
    _KF(modVOLUME, type, kVolType, _KF_DWORD, _KS_ALWAYS),
};

// The shape is saved after the fields, so that the type is already known when _volLoad meets the
// shape chunk.
const _kKIND kVol{.code = MOD_VOLUME,
                  .fields = kVolFields,
                  .fieldCount = std::size(kVolFields),
                  .load = _volLoad,
                  .saveAfter = _volSave};

// ---- 'CVOL' -------------------------------------------------------------------------------

modCHARVOL* _cvol(modOBJECT* node) { return reinterpret_cast<modCHARVOL*>(node); }

// Takes addresses so that the array and its count are cleared together, leaving an empty list that
// can be filled or released again.
void _freeNames(int32_t* count, char*** names) {
  for (int32_t i = 0; i < *count; ++i) vekFree((*names)[i]);
  vekFree(*names);
  *names = nullptr;
  *count = 0;
}

void _cvolRelease(modOBJECT* node) {
  modCHARVOL* cv = _cvol(node);
  _freeNames(&cv->nameCount, &cv->names);
}

int _cvolDuplicate(modOBJECT* node) {
  modCHARVOL* cv = _cvol(node);
  // The array of pointers is duplicated first, and its entries still point at the source's strings
  // until the loop below replaces them. If that fails, the count is cleared so nothing walks the
  // array.
  if (!_k2Dup(&cv->names, static_cast<uint64_t>(cv->nameCount))) {
    cv->nameCount = 0;
    return 0;
  }
  bool ok = true;
  // The copy stands before the && so that it runs even after an earlier failure. With the operands
  // swapped, the remaining entries would stay shared with the source.
  for (int32_t i = 0; i < cv->nameCount; ++i) ok = _kDupString(&cv->names[i]) && ok;
  return ok;
}

int _cvolNames(modOBJECT* node, const tiohbCHUNK* c) {
  modCHARVOL* cv = _cvol(node);
  // Each name takes at least its zero.
  if (!_modbCheckCount(node, c, c->extra, 1)) return 0;
  char** names = static_cast<char**>(_k2Alloc(c->extra, sizeof(char*)));
  // Null counts as a failure only when names were expected, so an empty list is accepted.
  if (c->extra && !names) return _kError("Not enough memory");
  // The old list is dropped only after the count check and the allocation have passed, and its
  // count is back at 0 for the loop.
  _cvolRelease(node);
  cv->names = names;
  for (uint32_t i = 0; i < c->extra; ++i) {
    names[i] = _modbReadStringDup(node, c, MOD_TEXT_MAX);
    if (!names[i]) return 0;
    // The count rises with each name read, so the node owns a valid partial list at any moment. If
    // the third name fails, the count is 2 and release frees exactly those two.
    cv->nameCount = static_cast<int32_t>(i + 1);
  }
  return 1;
}

// An older inline volume: an 'EVOL' child made from a shape kind and its chunk.
int _cvolOldVolume(modOBJECT* node, const tiohbCHUNK* c) {
  uint32_t kind = 0;
  if (!_modbCheckCount(node, c, 1, 4)) return 0;
  kind = tiohbReadDWord(nullptr);
  struct _OLD {
    uint32_t kind;
    uint32_t id;
    int32_t type;
  };
  // The stored kinds are not the MOD_VOL types, so this table translates them. Kinds 0, 1 and 3
  // are known; a 2 ends in the error below.
  static const _OLD kOld[] = {
      {0, kCvolOldBox, MOD_VOL_BOX}, {1, kCvolOldPrism, MOD_VOL_PRISM}, {3, kCvolOldSphere, MOD_VOL_SPHERE}};
  const _OLD* old = nullptr;
  for (const _OLD& o : kOld)
    if (o.kind == kind) old = &o;
  if (!old) return _kError("Wrong volume type: %i", static_cast<int32_t>(kind));
  tiohbCHUNK s;
  // The shape follows the kind number as a chunk of its own, and its id has to agree with that
  // kind.
  if (!_modbNextChunk(node, &s)) return 0;
  if (s.id != old->id) return _kError("Wrong chunk type: 0x%04X", s.id);
  // Ten floats are enough because the prism is the largest of the three old shapes.
  float f[10];
  const int floats = old->type == MOD_VOL_BOX ? 6 : old->type == MOD_VOL_PRISM ? 10 : 4;
  if (!_kReadFloats(node, &s, f, floats)) return 0;
  // The old sphere stores its radius first, while _setShape expects it last. The floats 2, 10, 20,
  // 30 become 10, 20, 30, 2.
  if (old->type == MOD_VOL_SPHERE) {
    const float radius = f[0];
    f[0] = f[1];
    f[1] = f[2];
    f[2] = f[3];
    f[3] = radius;
  }
  // The child is created only after its data has been read and checked, so the failures above have
  // no node to clean up.
  modOBJECT* child = modCreate(MOD_VOLUME);
  if (!child) return _kError("Not enough memory");
  modVOLUME* v = _vol(child);
  v->type = old->type;
  _setShape(v, old->type, f);
  // The enclosing chunk's id decides the state bit. It must be set before the name is restored,
  // because _modEvolProc derives "Active" or "Deactive" from it.
  child->exState |= c->id == kCvolOldActive ? MOD_VOL_STX_ACTIVE : MOD_VOL_STX_DEACTIVE;
  child->state |= MOD_ST_AUTONAME;
  // Named now: the reader restores names only of the nodes it read itself.
  _modCallCBFunc(nullptr, child, MOD_MSG_RESTORE_NAME, 0);
  modAttach(child, node);
  return 1;
}

int _cvolLoad(modOBJECT* node, const tiohbCHUNK* c) {
  switch (c->id) {
    case kCvolNames: return _cvolNames(node, c);
    case kCvolOldActive:
    case kCvolOldDeactive: return _cvolOldVolume(node, c);
    default: return -1;
  }
}

int _cvolSave(const modOBJECT* node) {
  const modCHARVOL* cv = reinterpret_cast<const modCHARVOL*>(node);
  if (cv->nameCount <= 0 || !cv->names) return 1;
  return _kWriteChunk(kCvolNames, static_cast<uint32_t>(cv->nameCount), [&] {
    for (int32_t i = 0; i < cv->nameCount; ++i)
      if (!tiohbWriteString(nullptr, cv->names[i] ? cv->names[i] : "")) return 0;
    return 1;
  });
}

const _kKIND kCvol{.code = MOD_CHARVOL,
                   .load = _cvolLoad,
                   .saveAfter = _cvolSave,
                   .release = _cvolRelease,
                   .duplicate = _cvolDuplicate};

}  // namespace

// ---- Public functions ------------------------------------------------------------------------

r3dBVOL* modVolToBVol(const modOBJECT* volume, r3dBVOL* out) {
  // The kind is checked before the cast to modVOLUME. A null return, here or for a type without a
  // shape, leaves out untouched; otherwise the result is out itself.
  if (!volume || volume->kind != MOD_VOLUME || !out) return nullptr;
  const modVOLUME* v = _vol(volume);
  switch (v->type) {
    case MOD_VOL_BOX:
      out->type = R3D_BVOL_BOX;
      out->box = v->box;
      return out;
    case MOD_VOL_PRISM:
      out->type = R3D_BVOL_PRISM;
      out->prism = v->prism;
      return out;
    case MOD_VOL_CYLINDER:
      out->type = R3D_BVOL_CYL;
      out->cyl = v->cyl;
      return out;
    case MOD_VOL_SPHERE:
      out->type = R3D_BVOL_SPHERE;
      out->sphere = v->sphere;
      return out;
    case MOD_VOL_OBOX:
      out->type = R3D_BVOL_OBOX;
      out->obox = v->obox;
      return out;
    default: return nullptr;
  }
}

void modVolListFree(modVOLLIST* list) {
  if (!list) return;
  // The loop tests entries as well as the count, so a list with a count but no array is not
  // indexed. The list structure itself stays with the caller, emptied for reuse.
  for (int32_t i = list->count - 1; i >= 0 && list->entries; --i) {
    modVOLLISTENTRY& e = list->entries[i];
    vekFree(e.buffer);
    e.buffer = nullptr;
    e.a = e.b = 0;
  }
  vekFree(list->entries);
  list->entries = nullptr;
  list->count = 0;
  list->value = 0;
}

int32_t _modEvolProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  switch (message) {
    // The margin starts at -1 and keeps that value unless a margin chunk is loaded.
    case MOD_MSG_INIT: _vol(node)->margin = -1.0f; return 1;
    case MOD_MSG_LOAD:
      // Whatever the chunk held, the volume stays; only damage ends the load.
      return _kProc(kVol, node, message, parameter) || !tiohGetErrorState(nullptr);
    case MOD_MSG_LOAD_HEADER: return _k2SkipHeaderChunk(parameter);
    case MOD_MSG_RESTORE_NAME:
      // The active bit is tested first, so it wins if both are set. With neither bit the answer is
      // 0 and the name stays as it is.
      if (node->exState & MOD_VOL_STX_ACTIVE) {
        vekStrCopy(node->name, sizeof(node->name), "Active");
        return 1;
      }
      if (node->exState & MOD_VOL_STX_DEACTIVE) {
        vekStrCopy(node->name, sizeof(node->name), "Deactive");
        return 1;
      }
      return 0;
    default: return _kProc(kVol, node, message, parameter);
  }
}

int32_t _modCvolProc(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  if (message == MOD_MSG_RESTORE_NAME) {
    // Only a node with the deactive bit gets this fixed name; for others the answer is 0 and the
    // name is untouched.
    if (!(node->exState & MOD_VOL_STX_DEACTIVE)) return 0;
    vekStrCopy(node->name, sizeof(node->name), "Enclosing volume");
    return 1;
  }
  return _kProc(kCvol, node, message, parameter);
}
