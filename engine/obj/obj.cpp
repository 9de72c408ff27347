// Render object nodes: life cycle, links and clones. Filled in step by step.
#include "engine/obj/obj.h"

objINSTANCE* objCreate() { return nullptr; }
void objAttach(objINSTANCE*, objINSTANCE*) {}
void objDetach(objINSTANCE*) {}
int objDestroy(objINSTANCE*) { return 1; }
void objFreeData(objINSTANCE*) {}
objINSTANCE* objCreateInstance(objINSTANCE*, uint32_t, int) { return nullptr; }
int objForAllVisibleChild(objINSTANCE*, objWALKCB, void*) { return 1; }
int objForAllChild(objINSTANCE*, objWALKCB, void*) { return 1; }
void objGetWorldPos(const objINSTANCE*, r3dV*) {}
void objGetWorldAxisX(const objINSTANCE*, r3dV*) {}
void objGetWorldAxisZ(const objINSTANCE*, r3dV*) {}
int objUpdateWorldMatrix(objINSTANCE*) { return 1; }
int objCalcBoxTree(objINSTANCE*) { return 1; }
void objCalcBox(const objINSTANCE*, BBOX*) {}
void objCalcBoxInMatrix(objINSTANCE*, BBOX*, const r3dM*) {}
void objCalcBPrizm(objINSTANCE*, BPRIZM*) {}
int objExtendSphere(objINSTANCE*, BSPHERE*) { return 1; }
int32_t objGetWorldVertices(objINSTANCE*, int32_t, r3dV*) { return 0; }
int objTransformVerts(objWORK*, const objINSTANCE*, const r3dM*) { return 0; }
int objCalcFaceNormals(objINSTANCE*, objWORK*) { return 1; }
int objUpdateFaceNormals(objINSTANCE*) { return 1; }
objINSTANCE* objAllocVertexNormals(objINSTANCE* node) { return node; }
int objCalcVertexNormals(objINSTANCE*) { return 1; }
int objCalcLocalVertexNormals(objINSTANCE*) { return 1; }
int objAverageFaceNormals(objINSTANCE*) { return 1; }
int objAllocFaceMatrices(objINSTANCE*) { return 1; }
int objCalcFaceMatrices(objINSTANCE*) { return 1; }
int32_t objGetMaxVertexCount(const objINSTANCE*) { return 0; }
objINSTANCE* objFindName(objINSTANCE*, const char*) { return nullptr; }
objINSTANCE* objFindNamePrefix(objINSTANCE*, const char*) { return nullptr; }
objINSTANCE* objFindID(objINSTANCE*, int32_t) { return nullptr; }
objINSTANCE* objFindNameAll(objINSTANCE*, const char*) { return nullptr; }
objINSTANCE* objFindIDAll(objINSTANCE*, int32_t) { return nullptr; }
void objSetFlagsTree(objINSTANCE*, uint32_t) {}
void objClearFlagsTree(objINSTANCE*, uint32_t) {}
void objSetRenderFlagsTree(objINSTANCE*, uint32_t) {}
void objSetExFlagsTree(objINSTANCE*, uint32_t) {}
void objSetBlendTree(objINSTANCE*, int32_t, uint32_t) {}
void objSetColorTree(objINSTANCE*, uint32_t) {}
int objNextQueryStamp(objINSTANCE*, int32_t) { return 0; }
int32_t objGetQueryStamp() { return 0; }
void objClearQueryStamps(objINSTANCE*) {}
int objBuildRenderPackets(objINSTANCE*, int) { return 1; }
int objBuildShaderList(objINSTANCE*) { return 1; }
int32_t objRenderPacketGetFace(const objPACKET*) { return -1; }
int objFacesNearPoint(objWORK*, const r3dV*, float, objINSTANCE*, r3dV*, float*, int32_t*) { return 0; }
int objFacesNearVSeg(objWORK*, const r3dV*, float, objINSTANCE*, r3dV*, float*, int32_t*) { return 0; }
int objFacesHitRay(objWORK*, const r3dV*, const r3dV*, float, objINSTANCE*, r3dV*, float*, int32_t*) { return 0; }
