// Object submission and culling: view tests, the tree walk, scene objects,
// the static level and light-map brightness.
#include "engine/rend/rend_local.h"

int rendCullObj(objINSTANCE*, int32_t*) { return REND_OUTSIDE; }
int rendCullObjCamera(const r3dCamera*, const r3dFrustum*, objINSTANCE*, int32_t*, int32_t) { return REND_OUTSIDE; }
int rendTestObjVolume(const r3dCamera*, const r3dFrustum*, const objINSTANCE*) { return 0; }
void rendRenderObj(objINSTANCE*, int32_t*) {}
int rendDrawObj(objINSTANCE*, int32_t, int32_t, int32_t) { return 0; }
int rendRenderTree(objINSTANCE*, int32_t*) { return 1; }
int rendRenderInst(scnINSTANCE*, const int32_t*) { return 1; }
int rendRenderStatic(scnSCENE*) { return 0; }
int rendGetLightMapColor(const objINSTANCE*, int32_t, const r3dV*, float*) { return 0; }
