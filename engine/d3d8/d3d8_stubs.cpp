// Weak stand-ins for the driver procedure and the option hooks that other
// parts of the driver define (device code, state cache, object renderer,
// textures). Each part deletes its lines here when its definition lands;
// until then the driver records carry these, which do nothing and answer 0.

#include "engine/d3d8/d3d8_sys_local.h"

#include "core/framework/vek.h"

#define D3D8_STAND_IN __attribute__((weak))

D3D8_STAND_IN int32_t d3d8DrvProc(int32_t, void*, uintptr_t) { return 0; }
D3D8_STAND_IN int32_t _d3d8TexOptionsHook(int32_t) { return 0; }
D3D8_STAND_IN int32_t d3d8rToggleFog(int32_t) { return 0; }
D3D8_STAND_IN int32_t d3d8SetDepthTest(int32_t) { return 0; }
D3D8_STAND_IN int32_t d3d8SetMultiTexture(int32_t) { return 0; }
D3D8_STAND_IN int32_t d3d8SetDepthWrite(int32_t) { return 0; }
D3D8_STAND_IN int32_t _txmD3D8SetCompression(int32_t) { return 0; }
D3D8_STAND_IN int32_t d3d8SetStageCount(int32_t) { return 0; }
D3D8_STAND_IN int32_t d3d8CheckResult(int32_t result, const char* file, int32_t line) {
  if (result) vekLogPrintf(0, "%s(%d) : %s\n", file, int(line), gfx8ResultText(result));
  return result;
}
