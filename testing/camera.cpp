// The camera of the renderer's image tests and benchmark.
#include "testing/camera.h"

#include <cstring>

#include "math/r3dvalue.h"

namespace drovak::testing {

// Prepares renderer test cameras, either at a fixed pose or from an eye and a target. cameraDownZ
// overwrites the matrix as well as lens and viewport, so call it before cameraLookAt, which sets
// only the frame.
void cameraDownZ(r3dCamera* camera, float width, float height, float zNear, float zFar) {
  r3dCameraInit(camera);
  std::memset(camera->matrix.m, 0, sizeof camera->matrix.m);
  camera->matrix.m[0] = -1.0f;  // a right-handed frame looking down +z
  camera->matrix.m[5] = 1.0f;
  camera->matrix.m[10] = 1.0f;
  camera->matrix.m[15] = 1.0f;
  r3dCameraSetFOVH(camera, 90.0f, height / width);
  r3dCameraSetViewDist(camera, 1.0f);
  r3dCameraSetViewport(camera, 0, 0, width, height);
  r3dCameraSetNear(camera, zNear);
  r3dCameraSetFar(camera, zFar);
  r3dCameraUpdate(camera);
}

void cameraLookAt(r3dCamera* camera, const r3dV& eye, const r3dV& target) {
  using namespace r3dval;
  r3dV forward = sub(target, eye);
  normalize(forward);
  // For forward (0, 0, 1) this gives side (-1, 0, 0), matching m[0] in cameraDownZ; swapping the
  // operands would flip it.
  r3dV side = cross(forward, V(0, 1, 0));
  normalize(side);
  r3dV up = cross(side, forward);
  normalize(up);
  r3dCameraSetFrame(camera, &eye, &up, &side, &forward);
}

}  // namespace drovak::testing
