// Weak stand-ins for the object renderer's calls that the other parts of the
// driver make, so that the driver links and its tests run until the object
// renderer's sources land; this file goes with them.

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_obj_local.h"
#include "engine/d3d8/d3d8r_local.h"

#define D3D8_STAND_IN __attribute__((weak))

D3D8_STAND_IN int32_t d3d8rToggleFog(int32_t) { return 0; }

// Called by the device code (d3d8_drv.cpp, d3d8_device.cpp, d3d8_material.cpp).
// The set-ups answer 1 so that attach and open work before the object
// renderer and the textures land.
D3D8_STAND_IN int d3d8rInit() { return 1; }
D3D8_STAND_IN void d3d8rTerm() {}
D3D8_STAND_IN int d3d8rInitHw() { return 1; }
D3D8_STAND_IN void d3d8rTermHw() {}
D3D8_STAND_IN int d3d8rInstallCallbacks() { return 1; }
D3D8_STAND_IN int d3d8rBeginFrame() { return 1; }
D3D8_STAND_IN int d3d8rSetFog(uint32_t, float, float, float) { return 1; }

// Called by the object manager (d3d8_obj.cpp).
D3D8_STAND_IN int _d3d8rShaderSelect(objINSTANCE*, int32_t) { return 0; }
D3D8_STAND_IN int _d3d8rShaderChangeObjColor(objINSTANCE*, int32_t) { return 0; }
D3D8_STAND_IN int _d3d8rShaderRelease(objINSTANCE*, int32_t) { return 0; }
