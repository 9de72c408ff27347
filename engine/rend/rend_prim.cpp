// Primitives: world and screen polygons with the transparent queues, lines,
// point projection, debug shapes and deferred objects.
#include "engine/rend/rend_local.h"

void _rendFlushScreenQueue() {}
void _rendFlushWorldQueues() {}
void _rendDeferObj(objINSTANCE*, int32_t, int32_t) {}

int rendRenderPoly(r3dCamera*, int32_t, const rendWVERTEX*, int, const rendMATERIAL*) { return 1; }
int rendRenderPolyColor(r3dCamera*, const r3dPOLY*, int, const rendMATERIAL*, uint32_t) { return 1; }
int rendRenderPolyCompat(int32_t, const rendVERTEX*, const rendMATERIAL*) { return 1; }
int rendRenderWorldPoly(int32_t, const rendWVERTEX*, const rendMATERIAL*) { return 1; }
int rendRenderWorldPoly2(int32_t, const rendWVERTEX*, const rendMATERIAL*) { return 1; }
int rendDrawScreenLine(const rendVERTEX*, const rendVERTEX*, const rendMATERIAL*) { return 1; }
int rendDrawLine3D(r3dCamera*, const r3dV*, const r3dV*, uint32_t) { return 0; }
int rendProjectPoint(const r3dCamera*, const r3dV*, r3dV*, r2dV*) { return 0; }
void rendDrawBBox(r3dCamera*, const BBOX*, uint32_t) {}
void rendDrawBPrizm(r3dCamera*, const BPRIZM*, uint32_t) {}
void rendDrawOBox(r3dCamera*, const r3dOBOX*, uint32_t) {}
void rendDrawCylinder(r3dCamera*, const BCYL*, uint32_t) {}
void rendDrawSphere(r3dCamera*, const BSPHERE*, uint32_t, const r3dV*) {}
void rendDrawSphereEx(r3dCamera*, const BSPHERE*, uint32_t, const r3dV*, int32_t, int32_t) {}
void rendFillBBox(r3dCamera*, const BBOX*, uint32_t) {}
void rendFillBPrizm(r3dCamera*, const BPRIZM*, uint32_t) {}
int rendInitDeferred() { return 1; }
void rendTermDeferred() {}
void rendFlushDeferred() {}
