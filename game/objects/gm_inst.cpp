// Game instances: a scene object of the map bound to an address of its
// class, the focus-channel lookups of the players' and cameras' objects, and
// the two processors the framework runs around every handler, which carry an
// instance from creation (inactive) through GMP_INIT (active) to GMP_TERM
// (address and scene object gone). Game event 3 installs the processors and
// the engine's services of instances and cameras.
// Depends on the message framework, the scene and the engine's services table.
#include "game/objects/gm_objects_local.h"

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"

#include <cmath>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t NET_SERVER_MODE = 7, NET_CLIENT_MODE = 8;
constexpr uint32_t FIND_BLANK_ENDS = 0x2;  // gmpFindClassName: the name may be followed by a blank
constexpr uint32_t PRE_TRACE_LEVEL = 9;    // the log level from which the pre-processor traces

// ---- internal functions ----------------------------------------------------

bool isActive(const scnINSTANCE* object) { return (object->layers & GM_INST_ACTIVE) != 0; }

// The holder of a focus channel as a scene object.
scnINSTANCE* focusInst(int32_t channel) { return _gmInstOf(gmpGetFocus(channel)); }

// The key and the other input messages up to the cursor's move, and the
// menu actions: what a locked dialog does not get.
bool inputMessage(uint32_t message) {
  return (message >= GMP_KEY_PRESSED && message <= GM_MSG_CURSOR_MOVE) || message == GM_MSG_MENU_ACTIONS;
}

// The messages whose refusal the post-processor reports.
bool lifeMessage(uint32_t message) {
  return message == GMP_CREATE || (message >= GMP_INIT_APP && message <= GMP_TERM);
}

// A key or input message to a control of a locked dialog, or to a locked
// dialog's own address.
bool lockedInput(uint32_t message, const gmpADDRESS* self) {
  if (!inputMessage(message)) return false;
  if (!self || self->magic != GMP_MAGIC) return false;
  if (self->dialog && gmpDlgIsLocked(self->dialog)) return true;
  return self->classId == GMP_DIALOG_CLASS && gmpDlgIsLocked(reinterpret_cast<gmpDIALOG*>(self->userData));
}

// The network animation of a replicated world object in a network race.
int32_t netAnimPost(uint32_t message, vekPtrInt param, gmpADDRESS* self, scnINSTANCE* object, int32_t result) {
  netANIMSTATE* state = gmNet().netAnimGetState(object);
  if (!state) return result;
  if (message == GMP_INIT) {
    // An object that refused its set-up is never ended: nothing to replicate.
    if (!result) return result;
    netANIMDESC desc{};
    gmNet().netAnimGetDesc(object, &desc);
    if (!gmNet().netAnimInit(object, state, &desc)) {
      vekError("netAnimInit() for instanse: %s (adrID=%d, adrNmb=%d) failed", object->name,
               static_cast<int>(self->classId), static_cast<int>(self->number));
      return 0;
    }
    vekLogPrintf(5, "Instanse: %s (ID=%d, Nmb=%d) has built in net animation system\n", object->name,
                 static_cast<int>(self->classId), static_cast<int>(self->number));
  }
  if (gmNet().netAnimIsActive(state)) gmNet().netAnimProc(message, param, object, state);
  return result;
}

// The post-processor's work on a game instance, kept out of its line so the
// commonest delivery (to an address that is no instance) saves no registers.
[[gnu::noinline]] int32_t instancePost(uint32_t message, vekPtrInt param, gmpADDRESS* self, scnINSTANCE* object,
                                       int32_t result) {
  if (_gmIsNetworkRace()) result = netAnimPost(message, param, self, object, result);
  switch (message) {
    case GMP_DESTROY:
      if (object->scene) scnDestroyInst(object->scene, object);
      break;
    case GMP_INIT:
      if (result) object->layers |= GM_INST_ACTIVE;
      break;
    case GMP_TERM:
      // The framework keeps the slot until this dispatch has returned; the
      // GMP_DESTROY that follows takes the scene object.
      _gmpDestroyAddress(self);
      break;
    default: break;
  }
  return result;
}

// The post-processor's work after a failure has been reported.
[[gnu::always_inline]] inline int32_t postProcess(uint32_t message, vekPtrInt param, gmpADDRESS* self,
                                                  int32_t result) {
  scnINSTANCE* object = _gmInstOf(self);
  return object ? instancePost(message, param, self, object, result) : result;
}

// A refused creation or set-up: reported, then processed as any other.
[[gnu::noinline, gnu::cold]] int32_t failedPost(uint32_t message, vekPtrInt param, gmpADDRESS* self,
                                                uint32_t classId, int32_t result) {
  gmdReportFailedMessage(message, self, classId, result);
  return postProcess(message, param, self, result);
}

// The pre-processor's answer; GMP_DESTROY of an instance tells the others
// it is gone.
[[gnu::always_inline]] inline int32_t preProcess(uint32_t message, gmpADDRESS* self, int32_t* result) {
  if (scnINSTANCE* object = _gmInstOf(self)) {
    switch (message) {
      case GMP_DESTROY: gmpBroadcastEx(GM_INSTANCE_GONE, object, GMPB_NOSENDER, self, nullptr, nullptr); return 0;
      case GMP_TIMER:
        if (isActive(object)) return 0;
        *result = 1;
        return 1;
      case GM_FRAME_TICK2:
        if (isActive(object) && !gmpIsGMPIdle()) return 0;
        *result = 1;
        return 1;
      case GMP_INIT: object->cullDist = GM_INST_INIT_DIST; return 0;
      default: break;
    }
  }
  if (!lockedInput(message, self)) return 0;
  *result = 0;
  return 1;
}

// The pre-processor with its trace: kept out of its line, so the commonest
// delivery saves no registers for the call.
[[gnu::noinline, gnu::cold]] int32_t preProcessLogged(uint32_t message, gmpADDRESS* self, int32_t* result) {
  vekLogPrintf(9, "Pre-processing message %i\n", static_cast<int>(message));
  return preProcess(message, self, result);
}

// The messages both processors leave alone on an address that is no game
// instance: there the pre-processor takes locked input only (and traces every
// message from its trace level), and the post-processor reports refused life-cycle
// messages only.
int32_t processorsQuiet(uint32_t message) {
  return vekGetLogLevel() < PRE_TRACE_LEVEL && !inputMessage(message) && !lifeMessage(message) ? 1 : 0;
}

// The engine's service: the address of a scene object made without one; an
// object keeps the address it has.
int32_t bindService(scnINSTANCE* object) {
  if (!object || object->magic != SCN_INST_MAGIC) return 0;
  if (_gmInstOf(object->address) == object) return 1;
  return _gmBindInstance(object, object->className, nullptr) ? 1 : 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmIsNetworkRace() {
  const int32_t mode = gmGetGameMode();
  return mode == NET_SERVER_MODE || mode == NET_CLIENT_MODE ? 1 : 0;
}

scnINSTANCE* _gmInstOf(const gmpADDRESS* address) {
  if (!address || address->magic != GMP_MAGIC || !address->classId || !(address->flags & GMPA_INSTANCE))
    return nullptr;
  auto* object = reinterpret_cast<scnINSTANCE*>(address->userData);
  return object && object->magic == SCN_INST_MAGIC ? object : nullptr;
}

gmpADDRESS* _gmBindInstance(scnINSTANCE* object, const char* className, const void* description) {
  gmpCLASS* cls = gmpFindClassName(className, FIND_BLANK_ENDS);
  if (!cls) return nullptr;
  const int32_t number = gmpGetFreeNmb(cls->classId);
  object->classId = cls->classId;
  object->number = number;
  object->address = nullptr;
  gmpADDRESS* address =
      gmpCreateAddressParam(cls->classId, number, GMPA_INSTANCE, cls->proc, reinterpret_cast<vekPtrInt>(object),
                            reinterpret_cast<vekPtrInt>(description), cls->defaultPriority);
  object->address = address;
  return address;
}

scnINSTANCE* gmCreateInstance(scnSCENE* scene, const char* className, const char* protoName,
                              const scnPLACEMENT* placement, int32_t sendInit) {
  return gmCreateInstanceParam(scene, className, protoName, placement, nullptr, sendInit);
}

scnINSTANCE* gmCreateInstanceParam(scnSCENE* scene, const char* className, const char* protoName,
                                   const scnPLACEMENT* placement, const void* create, int32_t sendInit) {
  const char* proto = protoName ? protoName : "";
  vekLogPrintf(6, "gmCreateInstance(): Find prototype %s\n", proto);
  scnPROTO* p = gmfFindProtoName(nullptr, scene, protoName);
  if (!p) {
    vekError("gmCreateInstance(): gmfFindProtoName(%s) failed", proto);
    return nullptr;
  }
  const char* cls = className && *className ? className : p->className;
  if (!gmpFindClassName(cls, FIND_BLANK_ENDS)) {
    vekError("gmCreateInstance(): gmpFindClassName(%s) for proto %s failed", cls, proto);
    return nullptr;
  }
  scnINSTANCE* object = scnCreateInstProto(scene, p, placement);
  if (!object) {
    vekError("gmCreateInstance(): scnCreateInstProto() failed");
    return nullptr;
  }
  gmpADDRESS* address = _gmBindInstance(object, cls, create);
  if (!address) {
    vekError("gmCreateInstance(): gmpCreateAddressParam() failed");
    // A handler that refused GMP_CREATE got no GMP_DESTROY: the object is
    // still the scene's.
    scnDestroyInst(scene, object);
    return nullptr;
  }
  const uint32_t classId = object->classId;
  const int32_t number = object->number;
  if (sendInit && !gmpSend(address, GMP_INIT, 0, nullptr)) {
    vekError("gmCreateInstance(): gmpSend(INIT) failed");
    // The handler may have gone already; the post-processor takes the scene
    // object with the address, and without one it goes here.
    if (gmpFindAddress(classId, number) == address) _gmpDestroyAddress(address);
    if (object->magic == SCN_INST_MAGIC && object->address == address) scnDestroyInst(scene, object);
    return nullptr;
  }
  // An object that ended itself inside its GMP_INIT is not handed out.
  if (object->magic != SCN_INST_MAGIC || gmpFindAddress(classId, number) != address) {
    vekLogPrintf(6, "gmCreateInstance(): gone at GMP_INIT\n");
    return nullptr;
  }
  vekLogPrintf(6, "gmCreateInstance(): Success\n");
  return object;
}

scnSCENE* gmGetScene() { return static_cast<scnSCENE*>(_gmScene); }

scnINSTANCE* gmGetControlInst(int32_t player) { return focusInst(GM_FOCUS_CONTROL + player); }
scnINSTANCE* gmGetPlayerInst(int32_t player) { return focusInst(GM_FOCUS_PLAYER_CAR + player); }
scnINSTANCE* gmGetCameraTargetInst(int32_t camera) {
  gmCAMERA* c = gmCameraGet(camera);
  return c ? _gmInstOf(gmCameraGetTarget(c, nullptr)) : nullptr;
}

scnINSTANCE* gmFindInstance(uint32_t classId, int32_t number) {
  return number < 0 ? nullptr : _gmInstOf(gmpFindAddress(classId, number));
}

float gmGetPlayerInstDist(int32_t player, const scnINSTANCE* object) {
  const scnINSTANCE* car = gmGetPlayerInst(player);
  if (!car || !object) return GM_NO_DISTANCE;
  r3dV a, b;
  r3dMGetPos(&car->placement, &a);
  r3dMGetPos(&object->placement, &b);
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t gmPreProcessor(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self, int32_t* result) {
  if (vekGetLogLevel() >= PRE_TRACE_LEVEL) return preProcessLogged(message, self, result);
  return preProcess(message, self, result);
}

int32_t gmPostProcessor(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self,
                        uint32_t classId, int32_t result) {
  if (!result && lifeMessage(message)) return failedPost(message, param, self, classId, result);
  return postProcess(message, param, self, result);
}

void gmInstallMessageProcessors() {
  gmpSetPreProc(gmPreProcessor);
  gmpSetPostProc(gmPostProcessor);
  gmpSetProcessorsQuiet(processorsQuiet, GMPA_INSTANCE);
  // Entries of other areas (sound) stay as they are.
  svcSERVICES services = *svcGet();
  services.createInstance = bindService;
  services.cameraGetCount = gmCameraGetCount;
  services.cameraGet = gmCameraGet;
  services.getPlayerInst = gmGetPlayerInst;
  svcInstall(&services);
}
