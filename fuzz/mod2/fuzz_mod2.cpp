// libFuzzer target of the model conversion: the bytes are read as a QV file
// and every node the game converts is converted as the game does it: the
// level model (ExState 0x01) into the static level, its collision and hiding
// grids; animated models into prototypes; instance and dynamic nodes into
// placements with their scripts, and into instances of the prototype they
// name; every mesh into a render object over its model's texture list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/mod2/mod2.h"
#include "engine/txm/txm.h"
#include "modeldb/mod.h"

namespace {

constexpr int kNodeBudget = 4096;
constexpr uint32_t kEveryPart =
    MOD2_OPT_COPY_VERTS | MOD2_OPT_TAKE_COLLISION | MOD2_OPT_TAKE_HIDING | MOD2_OPT_PERFACE;

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

struct Run {
  scnSCENE* scene;
  bool levelMade = false;
  int budget = kNodeBudget;
};

void place(Run& r, modOBJECT* node, const char* protoName) {
  scnPLACEMENT p;
  if (mod2MakeInstDesc(node, &p) != 1) std::abort();
  // An instance takes over the placement's script.
  scnPROTO* proto = scnFindProtoName(r.scene, protoName);
  if (scnINSTANCE* o = proto ? scnCreateInstProto(r.scene, proto, &p) : nullptr) scnSetAnim(o, 0, 0.0f);
  else scrpDestroy(p.script);
}

// Every mesh of a model as a free-standing render object.
void convertMeshes(Run& r, modOBJECT* model) {
  mod2TEXLIST list{};
  if (!mod2MakeTexList(model, &list)) return;
  for (modOBJECT* m = modGetNextChildEx(model, nullptr, MOD_MESH); m && --r.budget > 0;
       m = modGetNextChildEx(model, m, MOD_MESH))
    if (objINSTANCE* o = mod2ConvertObj(m, &list)) objDestroy(o);
  mod2FreeTexList(&list);
}

// Models first (prototypes must exist before their placements), depth first.
void walkModels(Run& r, modOBJECT* node) {
  if (!node || --r.budget < 0) return;
  if (node->kind == MOD_MODEL) {
    convertMeshes(r, node);
    if ((node->exState & 0x01u) && !r.levelMade) {
      r.levelMade = true;
      mod2ConvertStatic(node, r.scene);
    } else if (node->exState & MOD_MOD_STX_ANIMATION) {
      mod2MakeProto(node, r.scene, 0);
    }
  }
  for (modOBJECT* c = node->child; c; c = modGetNextChild(node, c)) walkModels(r, c);
}

void walkPlacements(Run& r, modOBJECT* node) {
  if (!node || --r.budget < 0) return;
  if (node->kind == MOD_INSTANCE) place(r, node, reinterpret_cast<modINSTANCE*>(node)->name1);
  else if (node->kind == MOD_DYNAMIC) place(r, node, reinterpret_cast<modDYNAMIC*>(node)->text);
  else if (node->kind == MOD_MARKER) place(r, node, "");
  for (modOBJECT* c = node->child; c; c = modGetNextChild(node, c)) walkPlacements(r, c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vekSetErrorCB([](const char*) { return 1; });
  vekSetWarningCB([](const char*) { return 1; });
  vekSetMessageCB([](const char*) { return 1; });
  if (tioInit() != 1 || modInit() != 1 || scrpInit() != 1 || txmInit(nullptr, 64) != 1) std::abort();
  tioSetErrorCB([](const char*) { return 1; });
  tioSetWarningCB([](const char*) { return 1; });
  mod2SetConvertCallback(keepObject);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The game's options leave hiding grids and sequences out; the second pass
  // takes them, and the grids from the nodes instead of copying them.
  for (uint32_t options : {MOD2_OPT_GAME, kEveryPart}) {
    tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY);
    if (!h) std::abort();
    modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
    tiohTermHandle(h);
    if (!root) return 0;
    mod2SetOptions(options);
    Run r{scnCreate()};
    if (!r.scene) std::abort();
    walkModels(r, root);
    walkPlacements(r, root);
    scrpDestroy(mod2CompileScript(root, "root"));
    scnDestroy(r.scene);
    modDestroy(root);
  }
  return 0;
}
