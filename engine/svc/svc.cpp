// Engine services: the stand-ins and the installed table, and the map
// record's parameter.
#include "engine/svc/svc.h"

namespace {

int32_t noProtoHook(void*, int32_t) { return 1; }
int32_t noChannelPlay(void*, int32_t) { return 0; }  // sound is off
void noChannelSetPosition(void*, const r3dV*, const r3dV*, const r3dV*) {}
int32_t noCreateInstance(scnINSTANCE*) { return 0; }
int32_t noInstCB(scnINSTANCE*, intptr_t) { return 1; }
float fixedAspect() { return 4.0f / 3.0f; }
int32_t noCameras() { return 0; }
gmCAMERA* noCamera(int32_t) { return nullptr; }
scnINSTANCE* noPlayer(int32_t) { return nullptr; }
int32_t noKeySequence(const char*, svcKEYSEQCB) { return 0; }

constexpr svcSERVICES kStandIns{SVC_VERSION,      noProtoHook, noChannelPlay, noChannelSetPosition,
                                noCreateInstance, noInstCB,    noInstCB,      fixedAspect,
                                noCameras,        noCamera,    noPlayer,      noKeySequence};

svcSERVICES g_services = kStandIns;

template <typename T>
void take(T& dst, T src, T standIn) {
  dst = src ? src : standIn;
}

}  // namespace

const svcSERVICES* svcGet() { return &g_services; }

int svcInstall(const svcSERVICES* s) {
  g_services = kStandIns;
  if (!s || s->version != SVC_VERSION) return 0;
  take(g_services.soundProtoHook, s->soundProtoHook, kStandIns.soundProtoHook);
  take(g_services.channelPlay, s->channelPlay, kStandIns.channelPlay);
  take(g_services.channelSetPosition, s->channelSetPosition, kStandIns.channelSetPosition);
  take(g_services.createInstance, s->createInstance, kStandIns.createInstance);
  take(g_services.instCreateCB, s->instCreateCB, kStandIns.instCreateCB);
  take(g_services.instDestroyCB, s->instDestroyCB, kStandIns.instDestroyCB);
  take(g_services.getScreenAspect, s->getScreenAspect, kStandIns.getScreenAspect);
  take(g_services.cameraGetCount, s->cameraGetCount, kStandIns.cameraGetCount);
  take(g_services.cameraGet, s->cameraGet, kStandIns.cameraGet);
  take(g_services.getPlayerInst, s->getPlayerInst, kStandIns.getPlayerInst);
  take(g_services.addKeySequence, s->addKeySequence, kStandIns.addKeySequence);
  return 1;
}

modOBJECT* svcMapRoot(const gmMAPRECORD* map) {
  if (!map) return nullptr;
  return map->fileRoot ? map->fileRoot : map->staticModel;
}
