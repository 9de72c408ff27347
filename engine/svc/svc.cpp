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

#define SVC_STANDIN(result, name, parameters, standIn) standIn,
constexpr svcSERVICES kStandIns{SVC_VERSION, SVC_ENTRIES(SVC_STANDIN)};
#undef SVC_STANDIN

svcSERVICES g_services = kStandIns;

template <typename T>
void take(T& dst, T src, T standIn) {
  dst = src ? src : standIn;
}

}  // namespace

const svcSERVICES* svcGet() { return &g_services; }

int svcInstall(const svcSERVICES* s) {
  // Reset before the check, so a refused table leaves nothing of an earlier install behind.
  g_services = kStandIns;
  if (!s || s->version != SVC_VERSION) return 0;
// The list does not hold the version, so that field keeps the SVC_VERSION copied from kStandIns.
#define SVC_TAKE(result, name, parameters, standIn) take(g_services.name, s->name, kStandIns.name);
  SVC_ENTRIES(SVC_TAKE)
#undef SVC_TAKE
  return 1;
}

modOBJECT* svcMapRoot(const gmMAPRECORD* map) {
  if (!map) return nullptr;
  return map->fileRoot ? map->fileRoot : map->staticModel;
}
