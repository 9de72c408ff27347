// Internals of the water's dressing shared by its sources and its tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/r3dtypes.h"
#include "race/world/water/waterfx.h"

struct objINSTANCE;
struct partEMITTER;

// A tuning value of store 3 in its unit: the section and the key are made
// (the key with 1) when missing, the whole number read is divided by `unit`.
float _waterScaledParam(const char* section, const char* key, float unit);

// Whether some viewport camera sees a point: at or beyond its near distance,
// within `reach` of it in its own XZ plane, projected inside its window.
int32_t _waterPointSeen(const r3dV* point, float reach);

// A tuning value that replaces *value only when its key exists (store 3):
// (raw - offset) x scale.
bool _waterCfgValue(const char* section, const char* key, float scale, float offset, float* value);
// A video switch of store 0 (section "Video") that exists and is 0.
bool _waterSwitchOff(const char* key);
// The same read every frame: its finds are kept in the caller's record
// (zeroed to start) while the store's lists stay. One record serves one key.
bool _waterSwitchOff(vekCFGKEPT* kept, const char* key);
bool _waterSwitchExists(const char* key);

// The node's innermost descendant along first children.
objINSTANCE* _waterInnermost(objINSTANCE* node);
// Every child that is neither hidden nor scaled to nothing.
void _waterForVisibleChildren(objINSTANCE* node, const std::function<void(objINSTANCE*)>& f);
// The mesh's boundary loop (mesh vertices in order); false without one.
bool _waterMeshLoop(const objINSTANCE* mesh, std::vector<int32_t>* loop);
// The mesh's index among the scene's static objects, -1 when not there.
int32_t _waterStaticNumber(const objINSTANCE* mesh);
// Whether a viewport camera's view test passes the mesh.
bool _waterSeenByCameras(objINSTANCE* mesh);
// The current camera's view test and the draw of a mesh the scene does not
// draw; the test's result into *culled (0 visible).
void _waterDrawMesh(objINSTANCE* mesh, int32_t* culled);

// The water's dressing appears only where a camera sees it: its draws come
// from the effects' generator. A horizontal unit vector in a random direction.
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
