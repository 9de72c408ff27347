// Weak stand-ins of the prototype, instance and level-hook modules, so the
// loader links until they land; the modules' own definitions replace them.
#include "game/gm_local.h"

#include "engine/mod2/mod2.h"
#include "engine/scn/scn.h"
#include "modeldb/mod.h"

__attribute__((weak)) modOBJECT* gmfLoadModel(modOBJECT* root, const char* name) {
  if (!root) root = modGetDBRoot();
  if (!root) return nullptr;
  return name ? modFindName(root, name, MOD_MODEL, 0) : modFindObject(root, MOD_MODEL);
}

__attribute__((weak)) scnPROTO* gmfFindProtoName(modOBJECT* fileRoot, scnSCENE* scene, const char* name) {
  if (scnPROTO* p = scnFindProtoName(scene, name)) return p;
  modOBJECT* model = gmfLoadModel(fileRoot, name);
  return model ? mod2MakeProto(model, scene, 0) : nullptr;
}

__attribute__((weak)) int32_t gmfCreateNodeTextures(modOBJECT*, uint32_t, uint32_t) { return 1; }

__attribute__((weak)) scnINSTANCE* gmCreateInstance(scnSCENE* scene, const char*, const char* protoName,
                                                    const scnPLACEMENT* placement, int32_t) {
  scnPROTO* proto = scnFindProtoName(scene, protoName);
  return proto ? scnCreateInstProto(scene, proto, placement) : nullptr;
}

__attribute__((weak)) int32_t gmfLevelHook(int32_t) { return 1; }
