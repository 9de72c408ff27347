// Placement descriptors from instance, marker and dynamic nodes.
#include <cstring>

#include "engine/mod2/mod2.h"
#include "math/r3d.h"
#include "modeldb/proc/modp.h"

// Fills the descriptor in one of two forms: position and direction when the transform has flag
// 0x01, otherwise flags 2 with a matrix. A null node still gives 1, with everything cleared except
// seq, which is -1.
int mod2MakeInstDesc(modOBJECT* node, scnPLACEMENT* out) {
  if (!out) return 0;
  std::memset(out, 0, sizeof(*out));
  out->seq = -1;
  if (!node) return 1;
  const modTRS* trs = modGetTRS(node);
  if (trs && (trs->flags & 0x01)) {
    _modpTRSGetPosDir(node, &out->pos, &out->forward);
    out->up = {0.0f, 1.0f, 0.0f};
  } else {
    out->flags = 2;
    if (trs)
      r3dMComposeTRS(trs->pos.x, trs->pos.y, trs->pos.z, trs->rot.x, trs->rot.y, trs->rot.z, 1.0f, 1.0f, 1.0f,
                     &out->matrix);
    else out->matrix = r3dMIdentity;
  }
  // Kept apart from the matrix, which is composed with scale 1.
  out->scale = trs ? trs->scale.x : 1.0f;
  std::strncpy(out->name, node->name, SCN_NAME_MAX - 1);
  out->script = mod2CompileScript(node, node->name);
  out->model = node;
  return 1;
}
