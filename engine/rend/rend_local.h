// Renderer front end internals shared by its source files: the one
// process-wide state record and the calls between frame, submission and
// primitive code. Not for other modules.
#pragma once

#include "engine/rend/rend.h"

// ---- State -----------------------------------------------------------------

struct rendSTATE {
  int32_t initialised;
  int32_t frameOpen;
  int32_t viewOpen;
  r3dCamera* camera;
  r3dFrustum frustum;
  rendMATERIAL material;
  int32_t layer;
  int32_t workCount;
  r3dV* work;
  rendDRIVER drv;
  rendWORLDPOLYCB worldPoly2;  // outside the copied table
  rendSCREENPOLYCB quadsPoly;  // the screen-polygon routine `quads` stands for
  rendSCREENQUADSCB quads;     // outside the copied table
  rendPARTICLEHOOKS particles;
};

extern rendSTATE g_rend;
// Counts the frusta rendBeginView made, never reset: a node's kept view test
// names the one it was made against.
extern uint64_t g_rendFrustumNumber;

// ---- Internal functions ------------------------------------------------------

// A given material becomes current unless it says it already is.
void _rendUseMaterial(const rendMATERIAL* material);
// Transparent: blending on together with the queue bit.
inline bool _rendIsTransparent(const rendMATERIAL* m) {
  return (m->flags & (RENDM_BLEND | RENDM_TRANSPARENT)) == (RENDM_BLEND | RENDM_TRANSPARENT);
}
// End-of-view flushes of the transparent queues: screen, then world.
void _rendFlushScreenQueue();
void _rendFlushWorldQueues();
// Appends an object to the deferred list.
void _rendDeferObj(objINSTANCE* object, int32_t first, int32_t count);
