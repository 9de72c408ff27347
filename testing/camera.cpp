// The camera of the renderer's image tests and benchmark.
#include "testing/camera.h"

#include <cstring>

namespace drovak::testing {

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

}  // namespace drovak::testing
