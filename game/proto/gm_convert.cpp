// The game's conversion hooks: the render flags a mesh's state words and
// name give its render object while models are converted, the mode word of
// a texture from its node, and the removal of detail textures at the lowest
// render quality.
// Depends on the model database (mesh and texture nodes), render objects and
// the texture manager's texture record.
#include "game/proto/gm_proto_local.h"

#include "engine/obj/obj.h"
#include "engine/txm/txm.h"
#include "modeldb/mod.h"

#include <strings.h>

#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// ExState bits of a mesh and the render object's state flags they give.
constexpr gmFLAGROW kMeshStateFlags[] = {
    {0x40000, 0x800000}, {0x8000000, 0x1000000}, {0x800, 0x2}, {0x20000, 0x200000}, {0x2, 0x1000},
};
// ExState bits of a mesh and the transparency mode they give, first match.
constexpr gmFLAGROW kBlendModes[] = {{0x1000, 1}, {0x2000, 2}, {0x40000000, 3}};

constexpr uint32_t MESH_STX_WHITE = 0x40003000;  // any: the colour becomes white
constexpr uint32_t MESH_STX_TRANSLUCENT = 0x3000;
constexpr uint32_t MESH_STX_DRAW = 0x20000000;
constexpr uint32_t MESH_USR_STATE = 0x8;
constexpr uint32_t MESH_USR_PHASE = 0x200000;
constexpr uint32_t MESH_USR_ENVIRONMENT = 0x20000;

constexpr uint32_t OBJ_STATE_DRAW = 0x10000;  // draw flag of MESH_STX_DRAW
constexpr uint32_t OBJ_STATE_USR = 0x400000;
constexpr uint32_t OBJ_STATE_BUMP = 0x80000000;
constexpr uint32_t OBJ_STATE_PHASE = 0x100000;
constexpr uint32_t OBJ_STATE_ENVIRONMENT = 0x40000000;
constexpr uint32_t OBJ_DRAW_ENVIRONMENT = 0x4000;

constexpr uint32_t COLOUR_RGB = 0x00FFFFFF;
constexpr uint32_t COLOUR_ALPHA = 0xFF000000;

constexpr const char* PHASE_PREFIX = "PHA_";

// Texture nodes of detail textures, below a static model.
constexpr uint32_t GLTX_STX_DETAIL = 0x1000;

// ---- internal functions ----------------------------------------------------

void environmentMap(objINSTANCE* object) {
  object->flags |= OBJ_STATE_ENVIRONMENT;
  object->renderFlags |= OBJ_DRAW_ENVIRONMENT;
}

// Drops a face's layers that name the texture and renumbers those above it.
void dropFaceTexture(modFACE* face, int32_t index) {
  bool names = false;
  for (int32_t i = 0; i < face->infoCount; ++i) names = names || face->info[i].texRef == index;
  if (names && face->stored && !modMeshOwnFace(face)) {
    vekWarning("Detail texture %i: a face keeps it (short memory)", static_cast<int>(index));
    names = false;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < face->infoCount; ++i) {
    modINFOTYPE info = face->info[i];
    if (names && info.texRef == index) {
      vekFree(info.uvIndex);
      continue;
    }
    if (info.texRef > index) --info.texRef;
    face->info[kept++] = info;
  }
  face->infoCount = kept;
}

int dropMeshTexture(modOBJECT* node, void* context) {
  const int32_t index = *static_cast<const int32_t*>(context);
  auto* mesh = reinterpret_cast<modMESH*>(node);
  for (int32_t f = 0; f < mesh->faceCount; ++f) dropFaceTexture(&mesh->faces[f], index);
  return 1;
}

// The first detail texture directly below the model, or null.
modOBJECT* firstDetailTexture(modOBJECT* model) {
  for (modOBJECT* n = modGetNextChild(model, nullptr); n; n = modGetNextChild(model, n))
    if (n->kind == MOD_GLBTEXTURE && (n->exState & GLTX_STX_DETAIL)) return n;
  return nullptr;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmfMeshConvertHook(objINSTANCE* object, modOBJECT* mesh) {
  if (!object || !mesh) return 1;
  const uint32_t ex = mesh->exState;
  object->flags |= gmFlagsOf(kMeshStateFlags, ex);
  if (ex & MESH_STX_WHITE) object->color |= COLOUR_RGB;
  if (const uint32_t mode = gmFirstFlagOf(kBlendModes, ex))
    objSetBlendTree(object, static_cast<int32_t>(mode), object->color >> 24);
  if (!(ex & MESH_STX_TRANSLUCENT)) object->color |= COLOUR_ALPHA;
  if (ex & MESH_STX_DRAW) object->renderFlags |= OBJ_STATE_DRAW;
  if (mesh->usrState & MESH_USR_STATE) object->flags |= OBJ_STATE_USR;
  if (std::strstr(mesh->name, "bump") || std::strstr(mesh->name, "BUMP")) object->flags |= OBJ_STATE_BUMP;
  if (strncasecmp(mesh->name, PHASE_PREFIX, std::strlen(PHASE_PREFIX)) == 0)
    modSetUsrStateYes(mesh, MESH_USR_PHASE, MOD_MESH);
  if (mesh->usrState & MESH_USR_PHASE) object->flags |= OBJ_STATE_PHASE;
  if (mesh->usrState & MESH_USR_ENVIRONMENT) environmentMap(object);
  return gmfMaterialFlags(mesh, object);
}

int32_t gmfMaterialFlags(modOBJECT* mesh, objINSTANCE* object) {
  if (!mesh || !object) return 1;
  const char* name = mesh->name;
  if (std::strstr(name, "GRE1")) {
    object->exFlags |= 2;
    environmentMap(object);
  }
  if (std::strstr(name, "GRE2")) {
    object->exFlags |= 3;
    environmentMap(object);
  }
  if (std::strcmp(name, "ENVIR_CAR_BODY_body") == 0 || std::strcmp(name, "ENVIR_CAR_BODY") == 0)
    object->exFlags |= 1;
  return 1;
}

int32_t gmfTexModeFlags(const modOBJECT* node, txmTEXTURE* texture) {
  if (!node || !texture) return 1;
  const uint32_t u = node->usrState;
  uint32_t mode = (u >> 4) & 0x3f;
  if (u & 0x800) mode |= 0x80;
  if (u & 0x1000) mode |= (u & 0x400) ? 0x300 : 0x200;
  else if (u & 0x400) mode |= 0x100;
  texture->words[TXM_WORD_MODE] = mode;
  return 1;
}

void gmfStripDetailTextures(modOBJECT* staticModel) {
  if (!staticModel) return;
  while (modOBJECT* detail = firstDetailTexture(staticModel)) {
    int32_t index = detail->id;
    modWalk(staticModel, MOD_MESH, dropMeshTexture, &index);
    for (modOBJECT* n = modGetNextChild(staticModel, nullptr); n; n = modGetNextChild(staticModel, n))
      if (n->kind == MOD_GLBTEXTURE && n->id > index) --n->id;
    modDestroy(detail);
  }
}
