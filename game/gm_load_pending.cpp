// Weak stand-ins of the instance and level-hook modules, so the
// loader links until they land; the modules' own definitions replace them.
#include "game/gm_local.h"

#include "engine/scn/scn.h"

__attribute__((weak)) scnINSTANCE* gmCreateInstance(scnSCENE* scene, const char*, const char* protoName,
                                                    const scnPLACEMENT* placement, int32_t) {
  scnPROTO* proto = scnFindProtoName(scene, protoName);
  return proto ? scnCreateInstProto(scene, proto, placement) : nullptr;
}

__attribute__((weak)) int32_t gmfLevelHook(int32_t) { return 1; }
