// File images: a tree of container nodes whose other contents stay in the
// file until a node is unfolded, and flushing a tree back to its skeleton.
#include "modeldb/mod_local.h"

// ---- Internal functions ---------------------------------------------------------------

static bool _isContainer(const modOBJECT* node) {
  return node->kindRec && (node->kindRec->flags & MODK_CONTAINER);
}

// ---- Public functions -----------------------------------------------------------------------

int modbFlushImage(modOBJECT* node) {
  if (!node) return 0;
  if (!_isContainer(node)) {
    modDestroy(node);
    return 1;
  }
  node->state |= MOD_ST_IMAGE;
  modOBJECT* child = node->child;
  while (child) {
    modOBJECT* next = modGetNextChild(node, child);
    if (_isContainer(child)) {
      modbFlushImage(child);
    } else {
      // Destroying the child changes the ring: start again from the first.
      modDestroy(child);
      next = node->child;
    }
    child = next;
  }
  return 1;
}

// The entry is read again in full; its children replace the image's, which
// were read from the same entry (the container skeleton), so each node of the
// file is in the tree once.
int modbUnfoldImage(modOBJECT* node) {
  if (!node || !node->file) return 0;
  tioHANDLE* previous = tioGetHandle();
  if (!tioSetHandle(node->file)) return 0;
  tiohSetErrorState(nullptr, 0);
  modOBJECT* loaded = nullptr;
  if (tiohbSeek(nullptr, node->fileOffset, 0) == node->fileOffset) loaded = _modbLoadEntry();
  tioSetHandle(previous);
  if (!loaded) return 0;
  if (loaded->kind != node->kind || !modCopy(node, loaded)) {
    modDestroy(loaded);
    return 0;
  }
  while (node->child) modDestroy(node->child);
  modReattach(loaded, node);
  modDestroy(loaded);
  node->state &= ~MOD_ST_IMAGE;
  return 1;
}
