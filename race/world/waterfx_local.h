// Internals of the water's dressing shared by its sources and its tests.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"
#include "race/world/waterfx.h"

struct partEMITTER;

// A tuning value of store 3 in its unit: the section and the key are made
// (the key with 1) when missing, the whole number read is divided by `unit`.
float _waterScaledParam(const char* section, const char* key, float unit);

// Whether some viewport camera sees a point: at or beyond its near distance,
// within `reach` of it in its own XZ plane, projected inside its window.
int32_t _waterPointSeen(const r3dV* point, float reach);

// A horizontal unit vector in a random direction.
r3dV _waterRandomHorizontal();
// A random number in -1..1.
float _waterRandomSigned();

// The splash manager's emitters (null before GMP_INIT) and their count.
partEMITTER* _wsplEmitter(int32_t i);
int32_t _wsplEmitterCount();
// The block a splash emitter carries: its camera and the axes the particles
// start along.
struct wsplBLOCK {
  r3dV camera;  // position of the camera it bursts for
  r3dV up;
  r3dV side;
  float splashLen;
  int32_t cameraIndex;
};
// The step of one particle and its colour, as the particle system calls them.
int _wsplParticleStep(partEMITTER* emitter, struct partPARTICLE* particle, float* t);
void _wsplParticleColor(partEMITTER* emitter, struct partPARTICLE* particle, float* halfWidth, float* halfHeight,
                        uint32_t* color);
