// Prototypes, textures and the game's model database: the database root and
// its scripts, models and textures at start-up, the scene prototype made once
// per model name, the texture-manager textures of texture nodes with flags
// from the nodes' state words, the report of a texture that did not load,
// the texture search paths, and the engine's addresses and classes the
// start-up creates.
// Depends on the model database and its processing, the model converter, the
// renderer's change marks, the texture manager, the engine's animated
// texture, volume and dynamic-object modules and the shared library binding.
#include "game/proto/gm_proto_local.h"

#include "core/dataio/tio.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/atx/atx.h"
#include "engine/dyna/dyna.h"
#include "engine/mod2/mod2.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "engine/vvol/vvol.h"
#include "game/gamedata.h"
#include "modeldb/meshedit/modpmesh.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"
#include "platform/win/winpath.h"

#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// ExState bits of a texture node and the texture's state flags they give.
constexpr gmFLAGROW kCreateFlags[] = {
    {0x4, 0x1},       {0x8, 0x2},         {0x1000, 0x10},    {0x10000, 0x40},    {0x20000, 0x80},
    {0x80000, 0x400}, {0x100000, 0x1000}, {0x40000, 0x2000}, {0x400000, 0x4000}, {0x200000, 0x8000},
};

// ExState bits of a texture node and the texture kind they give, first match.
constexpr gmFLAGROW kTextureKinds[] = {
    {0x800000, 1}, {0x1000000, 2}, {0x2000000, 3}, {0x4000000, 4}, {0x8000000, 5}, {0x10000000, 6},
};

// UsrState bits of a model and the conversion flags of its prototype.
constexpr gmFLAGROW kProtoFlags[] = {
    {0x10, 0x20000}, {0x8, 0x40}, {0x4, 0x200}, {0x20, 0x400000}, {0x40, 0x400}, {0x100, 0x2000},
};
constexpr uint32_t PROTO_FLAGS_ALWAYS = 0x4;

// ExState of a 'GLTX' node that makes a light map; of the first-model search.
constexpr uint32_t GLTX_STX_LIGHTMAP = DROVAK_LIGHTMAP_TEXTURE_STATE;
constexpr uint32_t FIRST_MODEL_MASK = 0x800001;

// The start-up's texture pairs and load masks.
constexpr uint32_t DB_TEXTURE_FLAGS = 0x8;
constexpr uint32_t PRELOAD_MASK = 0x40;

constexpr uint32_t DESC_HEADER_TEXT = 0x4900;
constexpr int32_t DESC_TEXT_MAX = 128;

// Texture failure codes.
constexpr int32_t TEXTURE_FAIL_BASE = 800;
constexpr int32_t TEXTURE_ERROR_LAST = 13;

// The engine's addresses and classes of the start-up, with their priorities.
constexpr int32_t ATEX_PRIORITY = 20;
constexpr int32_t VMNG_PRIORITY = 17;
constexpr int32_t VVOL_PRIORITY = 20;
constexpr int32_t DUMM_PRIORITY = 30;
constexpr int32_t DYNA_PRIORITY = 61;

// ---- internal functions ----------------------------------------------------

scnSCENE* gameScene() { return static_cast<scnSCENE*>(_gmScene); }

// The database's header text is read and dropped; the kind reads the rest.
int32_t descReaderHook(modOBJECT* node, uint32_t message, vekPtrInt parameter) {
  const auto* chunk = reinterpret_cast<const modbHEADERCHUNK*>(parameter);
  if (message == MOD_MSG_LOAD_HEADER && chunk && chunk->id == DESC_HEADER_TEXT) {
    const int32_t at = tiohbTell(nullptr);
    const int64_t left = at < 0 ? 0 : static_cast<int64_t>(chunk->end) - at;
    char text[DESC_TEXT_MAX + 1];
    if (left > 0) tiohbRead(nullptr, text, 1, static_cast<int>(left < DESC_TEXT_MAX ? left : DESC_TEXT_MAX));
    return !tiohGetErrorState(nullptr);
  }
  modKIND* kind = _modFindKind(MOD_DESCR);
  return kind && kind->handler ? kind->handler(node, message, parameter) : 0;
}

// Depth first below a node: every script node not marked as uncompiled
// goes into the script list; 0 at the first that does not compile.
int32_t compileScriptNodes(modOBJECT* parent) {
  for (modOBJECT* node = modGetNextChild(parent, nullptr); node; node = modGetNextChild(parent, node)) {
    if (node->kind == MOD_SCRIPT && !(node->exState & MOD_SCRI_STX_NOCOMPILE)) {
      scrpSCRIPT* script = mod2CompileScript(node, node->name);
      if (!script) return 0;
      gmcAddScript(script, 0);
    }
    if (!compileScriptNodes(node)) return 0;
  }
  return 1;
}

struct TextureWalk {
  uint32_t createFlags;
  uint32_t textureFlags;
};

const pxaPICTURE* pictureOf(const modOBJECT* node) {
  return node->kind == MOD_GLBTEXTURE ? reinterpret_cast<const modGLBTEXTURE*>(node)->picture : nullptr;
}

// One texture node: its texture with the walk's pair completed by the node.
int createNodeTexture(modOBJECT* node, void* context) {
  const auto* walk = static_cast<const TextureWalk*>(context);
  uint32_t createFlags = walk->createFlags;
  uint32_t textureFlags = walk->textureFlags;
  gmfTexLoadFlags(node, &createFlags, &textureFlags);
  // The manager's record calls the state flags "flags" and the load flags
  // "createFlags".
  const txmCREATE create{node->name, createFlags, textureFlags};
  txmTEXTURE* texture = txmCreateTexture(&create);
  if (!texture) {
    vekError("Can't create texture %s", node->name);
    return 0;
  }
  if (const uint32_t kind = gmFirstFlagOf(kTextureKinds, node->exState)) texture->words[TXM_WORD_KIND] = kind;
  gmfTexModeFlags(node, texture);
  if (textureFlags & GM_TEX_LIGHTMAP_COPY) {
    int32_t brightness = 0;
    if (vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_LMBrightness", &brightness)) texture->brightness = brightness;
  }
  if (const pxaPICTURE* picture = pictureOf(node); picture && !txmSetTextureImage(texture, picture, 1)) {
    vekError("Can't set the picture of texture %s", node->name);
    return 0;
  }
  return 1;
}

int makeStartupProto(modOBJECT* model, void*) {
  if (!(model->usrState & GM_MODEL_USR_STARTUP)) return 1;
  if (gmfFindProtoName(nullptr, gameScene(), model->name)) return 1;
  vekError("Error loading model %s", model->name);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

modOBJECT* gmfLoadModel(modOBJECT* root, const char* name) {
  if (!root) root = modGetDBRoot();
  if (!root) return nullptr;
  modOBJECT* model = name ? modFindName(root, name, MOD_MODEL, 0) : modpModFind1stModel(root, FIRST_MODEL_MASK);
  if (!model) return nullptr;
  // The children still in the file image are read from the node's own stream.
  if ((model->state & MOD_ST_IMAGE) && !modbUnfoldImage(model)) return nullptr;
  return modLoadExtModel(model);
}

scnPROTO* gmfFindProtoName(modOBJECT* fileRoot, scnSCENE* scene, const char* name) {
  vekMessage("gmfFindProtoName(): protoName %s\n", name ? name : "(first model)");
  if (!scene) return nullptr;
  if (name) {
    if (scnPROTO* found = scnFindProtoName(scene, name)) {
      vekLogPrintf(8, "gmfFindProtoName(): found entry %s\n", name);
      // Kept from an earlier load, whose end took its nodes: this load's
      // are its objects' (volumes, markers) until this load ends.
      if (!found->model) {
        if (modOBJECT* model = gmfLoadModel(fileRoot, name)) {
          modpMeshSetTexPtr(model, MODP_TEX_LAYERS | MODP_TEX_SHADERS);
          modpMeshSetWeightRef(model);
          modpTRSCalcLTM(model);
          found->model = model;
        }
      }
      return found;
    }
  }
  modOBJECT* model = gmfLoadModel(fileRoot, name);
  if (!model) {
    vekLogPrintf(8, "gmfFindProtoName():gmfLoadModel() NULL\n");
    return nullptr;
  }
  modpMeshSetTexPtr(model, MODP_TEX_LAYERS | MODP_TEX_SHADERS);
  modpMeshSetWeightRef(model);
  modpTRSCalcLTM(model);
  if (!gmfCreateNodeTextures(model, 0, 0)) vekWarning("Model %s: not every texture was made", model->name);
  vekLogPrintf(8, "gmfFindProtoName():mod2ConvertProto()\n");
  const uint32_t flags = PROTO_FLAGS_ALWAYS | gmFlagsOf(kProtoFlags, model->usrState);
  scnPROTO* proto = mod2MakeProto(model, scene, flags);
  if (!proto) return nullptr;
  rendBeginObjects();
  rendObjMarkChangedTree(proto->tree, ~0u);
  rendEndObjects();
  vekLogPrintf(8, "gmfFindProtoName():gmsnLoadSndChnProto()\n");
  gmsSoundCollectChannelNodes(proto, model);
  vekLogPrintf(8, "gmfFindProtoName():success\n");
  return proto;
}

void gmfTexLoadFlags(const modOBJECT* node, uint32_t* createFlags, uint32_t* textureFlags) {
  if (!node || !createFlags || !textureFlags) return;
  const bool picture = pictureOf(node) != nullptr;
  const modOBJECT* parent = node->parent;
  uint32_t t = 0;
  if ((node->exState & 0x2000) ||
      (parent && parent->kind == MOD_MODEL && (parent->exState & MOD_MOD_STX_ANIMATION)))
    t |= 0x8;
  if (node->state & 0x1000) t |= 0x10;
  if (node->usrState & 0x8) t |= 0x40;
  if ((node->exState & 0x8000) || picture) t |= 0x20;
  // Every light map keeps a copy, one read from a file too: the light-map
  // lookups read it once the source has gone to the hardware.
  if (node->exState & GLTX_STX_LIGHTMAP) t |= GM_TEX_LIGHTMAP_COPY;
  uint32_t c = gmFlagsOf(kCreateFlags, node->exState);
  if ((node->exState & GLTX_STX_LIGHTMAP) && picture) c |= 0x800;
  *createFlags |= c;
  *textureFlags |= t;
}

int32_t gmfCreateNodeTextures(modOBJECT* root, uint32_t createFlags, uint32_t textureFlags) {
  if (!root) return 1;
  TextureWalk walk{createFlags, textureFlags};
  return modWalk(root, MOD_GLBTEXTURE, createNodeTexture, &walk) ? 0 : 1;
}

void _gmfTextureFailCB(const char* file, int32_t error) {
  vekPrint("ERROR: txmLoadTex(): unable to load %s\n (error %i)", file ? file : "", static_cast<int>(error));
  if (const char* text = gmDllFailLoad(_gmfTextureFailCode(error))) vekPrint("%s", text);
}

int32_t _gmfTextureFailCode(int32_t error) {
  return error >= 1 && error <= TEXTURE_ERROR_LAST ? TEXTURE_FAIL_BASE + error : TEXTURE_FAIL_BASE;
}

void gmfSetTexturePaths() {
  txmClearPaths();
  const std::string language = std::string(gmcLanguageFolder()) + "/" + gmcLanguageName();
  txmAddPath(language.c_str(), GM_TXM_TAG_LANGUAGE);
  int32_t quality = 0;
  vekCfgGetInt(VEKCFG_APP, "Video", "VIDEO_TexQual", &quality);
  for (int32_t q = quality + 1; q >= 0; --q)
    for (int32_t n = 0; const char* path = gmPathGet(GM_PATH_TXM, n, q); ++n) txmAddPath(path, q + 1);
}

// The database root: the first "DB" path that names a file.
int32_t _gmfLoadDatabase() {
  modLinkUserFunc(MOD_DESCR, descReaderHook);
  vekLogPrintf(3, "Initialize database...\n");
  const char* path = nullptr;
  for (int32_t n = 0; (path = gmPathGet(GM_PATH_DB, n, 0)); ++n)
    if (winExists(path) && !winIsDirectory(path)) break;
  if (!path) return 0;
  const std::string file = path;
  modOBJECT* root = modbLoadPath(file.c_str(), TIO_WHOLE);  // in memory: meshes decode on threads
  if (!root) {
    vekError("Can't load %s", file.c_str());
    return 0;
  }
  modSetDBRoot(root);
  const size_t slash = file.find_last_of("/\\");
  modAddExtPath(slash == std::string::npos ? "." : file.substr(0, slash).c_str());
  return 1;
}

// Every script node of the database that is to be compiled goes into the
// script list; one that does not compile fails the stage.
int32_t _gmfLoadDatabaseScripts() {
  modOBJECT* root = modGetDBRoot();
  return root ? compileScriptNodes(root) : 1;
}

int32_t _gmfLoadDatabaseModels() {
  modOBJECT* root = modGetDBRoot();
  return root && modWalk(root, MOD_MODEL, makeStartupProto, nullptr) ? 0 : 1;
}

int32_t _gmfLoadDatabaseTextures() { return gmfCreateNodeTextures(modGetDBRoot(), 0, DB_TEXTURE_FLAGS); }

int32_t _gmfPreloadTextures() { return txmLoadAll(nullptr, PRELOAD_MASK) == 0 ? 1 : 0; }

int32_t _gmfLoadAllTextures() { return txmLoadAll(nullptr, 0) == 0 ? 1 : 0; }

int32_t _gmfCreateAnimTex() {
  atexSetScene(gameScene());
  return gmpCreateAddress(ATEX_CLASS, 0, GMPA_SYSTEM, atexProc, 0, ATEX_PRIORITY) ? 1 : 0;
}
void _gmfDestroyAnimTex() {
  gmpDestroyAddress(ATEX_CLASS, 0);
  atexSetScene(nullptr);
}

int32_t _gmfCreateVolumeManager() {
  return gmpCreateAddress(VMNG_CLASS, 0, GMPA_SYSTEM, vmngProc, 0, VMNG_PRIORITY) ? 1 : 0;
}
void _gmfDestroyVolumeManager() { gmpDestroyAddress(VMNG_CLASS, 0); }

int32_t _gmfCreateVisVolumes() {
  vvolSetScene(gameScene());
  return gmpCreateAddress(VVOL_CLASS, 0, GMPA_SYSTEM, vvolProc, 0, VVOL_PRIORITY) ? 1 : 0;
}
void _gmfDestroyVisVolumes() {
  gmpDestroyAddress(VVOL_CLASS, 0);
  vvolSetScene(nullptr);
}

int32_t _gmfRegisterDummy() { return gmpRegisterClass(DUMM_CLASS, "Dummy", dummProc, DUMM_PRIORITY) ? 1 : 0; }

int32_t _gmfRegisterDynamic() { return gmpRegisterClass(DYNA_CLASS, "Dynamic", dynaProc, DYNA_PRIORITY) ? 1 : 0; }
