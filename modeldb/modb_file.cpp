// Files the model database opens itself: whole QV files by name, the
// file-type check and spline files (a minimal QV file holding one 'SPLN' entry).
#include <cstring>

#include "modeldb/mod_local.h"

// ---- Internal functions ---------------------------------------------------------------

namespace {

constexpr uint8_t k3DS[4] = {'3', 'D', 'S', 'T'};

// A 'SPLN' node whose record carries the runtime spline (not the stand-in).
modSPLINE* _splineNode(modOBJECT* node) {
  if (!node || node->kind != MOD_SPLINE || !node->kindRec || node->kindRec->handler == _modRawProc ||
      node->kindRec->nodeSize < sizeof(modSPLINE))
    return nullptr;
  return reinterpret_cast<modSPLINE*>(node);
}

}  // namespace

// ---- Public functions -----------------------------------------------------------------------

modOBJECT* modbLoadPath(const char* path, uint32_t extraMode) {
  if (!path) return nullptr;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path, TIO_READ | TIO_BINARY | extraMode);
  if (!h) {
    tioSetHandle(previous);
    return nullptr;
  }
  tioSetHandle(h);
  modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return root;
}

int32_t modCheckFile(const char* path) {
  if (!path) return MODB_FILE_NOT_OPENED;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path, TIO_READ | TIO_BINARY);
  if (!h) {
    tioSetHandle(previous);
    return MODB_FILE_NOT_OPENED;
  }
  // Signature chunk: id, end, then the version (a DWORD chunk has no extra).
  uint8_t b[10] = {};
  const int got = tiohbRead(h, b, 1, sizeof(b));
  tiohTermHandle(h);
  tioSetHandle(previous);
  if (got >= 4 && std::memcmp(b, k3DS, 4) == 0) return MODB_FILE_3DS;
  if (got < 2) return MODB_FILE_UNKNOWN;
  const uint32_t id = uint32_t(b[0]) | (uint32_t(b[1]) << 8);
  if (id == MODB_SIGNATURE_OLD) return MODB_FILE_OLD;
  if (id != MODB_SIGNATURE || got < 10) return MODB_FILE_UNKNOWN;
  return _modbLE32(b + 6) < MODB_FILE_VERSION ? MODB_FILE_QV_EARLY : MODB_FILE_QV;
}

extern "C" r3dSpline* _modbLoadSpl(const char* path) {
  if (!path) return nullptr;
  modOBJECT* root = modbLoadPath(path, TIO_WHOLE);
  modSPLINE* node = _splineNode(root);
  r3dSpline* spline = nullptr;
  if (node && !root->child) {
    spline = node->spline;
    node->spline = nullptr;
  } else if (root) {
    tioWarning("Spline file %s: the root is not a single spline", path);
  }
  modDestroy(root);
  return spline;
}

// The spline is lent to a fresh node for the write and taken back before the
// node goes. The file appears only when written whole (temporary name).
extern "C" int _modbSaveSpl(const r3dSpline* spline, const char* path) {
  if (!spline || !path) return 0;
  modOBJECT* node = modCreate(MOD_SPLINE);
  modSPLINE* s = _splineNode(node);
  if (!s) {
    modDestroy(node);
    return 0;
  }
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path, TIO_WRITE | TIO_BINARY);
  if (!h) {
    tioSetHandle(previous);
    modDestroy(node);
    return 0;
  }
  tioSetHandle(h);
  r3dSpline* own = s->spline;
  s->spline = const_cast<r3dSpline*>(spline);
  int ok = _modbSaveEntry(node);
  s->spline = own;
  if (!ok) tiohSetErrorState(h, 1);
  if (!tiohTermHandle(h)) ok = 0;
  tioSetHandle(previous);
  modDestroy(node);
  return ok;
}
