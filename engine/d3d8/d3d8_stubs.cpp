// Weak stand-ins for the driver procedure and the option hooks that other
// parts of the driver define (device code, state cache, object renderer,
// textures). Each part deletes its lines here when its definition lands;
// until then the driver records carry these, which do nothing and answer 0.

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"

#define D3D8_STAND_IN __attribute__((weak))

D3D8_STAND_IN int32_t d3d8rToggleFog(int32_t) { return 0; }

// Called by the device code (d3d8_drv.cpp, d3d8_device.cpp, d3d8_material.cpp).
// The set-ups answer 1 so that attach and open work before the object
// renderer and the textures land.
D3D8_STAND_IN int d3d8rInit() { return 1; }
D3D8_STAND_IN void d3d8rTerm() {}
D3D8_STAND_IN int d3d8rInitHw() { return 1; }
D3D8_STAND_IN void d3d8rTermHw() {}
D3D8_STAND_IN void d3d8rInstallCallbacks() {}
D3D8_STAND_IN int d3d8rBeginFrame() { return 1; }
D3D8_STAND_IN int d3d8rSetFog(uint32_t, float, float, float) { return 1; }

// Called by the object manager (d3d8_obj.cpp).
D3D8_STAND_IN int _d3d8rShaderSelect(objINSTANCE*, int32_t) { return 0; }
D3D8_STAND_IN int _d3d8rShaderChangeObjColor(objINSTANCE*, int32_t) { return 0; }
D3D8_STAND_IN int _d3d8rShaderRelease(objINSTANCE*, int32_t) { return 0; }
