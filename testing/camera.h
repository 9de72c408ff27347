// Test helper for drawn frames: the camera the renderer's image tests and
// benchmark look through, at the origin looking down +z in the right-handed
// frame, 90 degrees across; a camera's frame set from an eye looking at a
// point, level (its side axis horizontal).
// Depends on: math/geometry (the camera record).
// Errors: none. Ownership: the caller's record. Threads: any.
#pragma once

#include "math/geometry/r3dgeo.h"

namespace drovak::testing {

// Sets up and updates `camera` for a width x height viewport from zNear to zFar.
void cameraDownZ(r3dCamera* camera, float width, float height, float zNear, float zFar);

// Sets `camera`'s frame at `eye` looking at `target` with world +y up; the
// target must not lie straight above or below the eye.
void cameraLookAt(r3dCamera* camera, const r3dV& eye, const r3dV& target);

}  // namespace drovak::testing
