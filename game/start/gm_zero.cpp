// The debug camera 'ZERO' 0: in developer mode the typed sequences "I"
// (free camera on and off), "F" (one frame of a frozen game), "E1" and "E2"
// hand viewport camera 0 (or 1) and player 0's controls to it; it then flies
// that camera from its own keyboard action map while the framework is idle.
// The same keys move any matrix for other debug code (gmZeroMoveCamera, the
// car's free flight). The action map is made with 'ZERO' (or at the first
// call) and goes with it.
// Depends on the message framework (focus, idle), the viewport cameras, the
// input layer's action maps and devices, and the settings.
#include "game/start/gm_start_local.h"

#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/settings/gm_layout.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3dvalue.h"

#include <cmath>
#include <iterator>
#include <new>

using namespace r3dval;

// ---- state -----------------------------------------------------------------

namespace {

enum : int32_t {
  kForward = 1,
  kBack,
  kTurnLeft,
  kTurnRight,
  kFast,
  kFaster,
  kUp,
  kDown,
  kTiltUp,
  kTiltDown,
  kLevel,
  kSideA,
  kSideB,
};

struct ZeroKey {
  int32_t action;
  int32_t count;
  int32_t codes[2];
};

// The keyboard's control numbers (the stored bindings' numbers).
constexpr int32_t KEY_A = 46, KEY_LSHIFT = 58, KEY_Z = 59, KEY_COMMA = 66, KEY_PERIOD = 67, KEY_RSHIFT = 69,
                  KEY_LALT = 72, KEY_END = 81, KEY_LEFT = 84, KEY_RIGHT = 85, KEY_UP = 86, KEY_DOWN = 87;

constexpr ZeroKey kKeys[] = {
    {kForward, 1, {KEY_UP}},           {kBack, 1, {KEY_DOWN}},           {kTurnLeft, 1, {KEY_LEFT}},
    {kTurnRight, 1, {KEY_RIGHT}},      {kFast, 1, {KEY_LSHIFT}},         {kFast, 1, {KEY_RSHIFT}},
    {kUp, 2, {KEY_LALT, KEY_UP}},      {kDown, 2, {KEY_LALT, KEY_DOWN}}, {kTiltUp, 1, {KEY_A}},
    {kTiltDown, 1, {KEY_Z}},           {kLevel, 1, {KEY_END}},           {kSideA, 1, {KEY_COMMA}},
    {kSideA, 2, {KEY_LALT, KEY_LEFT}}, {kSideB, 1, {KEY_PERIOD}},        {kSideB, 2, {KEY_LALT, KEY_RIGHT}},
};

INPActionMap* g_map = nullptr;

// Where the free camera took the controls and the camera from, by class and
// number: what held them may have gone meanwhile.
struct Holder {
  uint32_t classId = 0;
  int32_t number = 0;
  intptr_t data = 0;
};

struct Zero {
  bool running = false;  // a map runs and no pause holds it
  bool free = false;     // the free camera is on
  bool stepAsked = false;
  bool mapRead = false;  // the action map read the devices this frame
  Holder control, camera;
};
Zero g_zero;

// The debug camera's key sequences, registered in developer mode.
constexpr const char* kSequences[] = {"F", "E1", "E2", "I"};

// ---- internal functions ----------------------------------------------------

INPActionMap* zeroMap() {
  if (g_map) return g_map;
  g_map = new (std::nothrow) INPActionMap;
  if (!g_map) return nullptr;
  for (const ZeroKey& key : kKeys) {
    INPBinding b;
    b.SetDeviceKind(INP_KIND_KEYBOARD);
    b.SetKeys(key.count, key.codes);
    g_map->AddBinding(key.action, b);
  }
  return g_map;
}

// The action's value this frame, 0 unless it reports pressed.
float pressed(const INPActionMap* map, int32_t action) {
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE) ? a->value : 0.0f;
}

// The matrix turned about one of its own axes through its position.
void turn(r3dM* m, int32_t axis, float degrees) {
  const r3dV pos = row(*m, 3), around = row(*m, axis);
  r3dM r, out;
  r3dMAxisRotation(&pos, &around, degrees, &r);
  r3dMMultiply(m, &r, &out);
  *m = out;
}

// Position, scale and heading kept; the other rotations gone.
void level(r3dM* m) {
  const float sx = len(row(*m, 0)), sy = len(row(*m, 1)), sz = len(row(*m, 2));
  r3dV forward = row(*m, 2);
  forward.y = 0.0f;
  if (!r3dVNormalize(&forward)) forward = V(0, 0, 1);
  const r3dV up = V(0, 1, 0);
  r3dV side = cross(up, forward);
  r3dVNormalize(&side);
  setRow(*m, 0, mul(side, sx));
  setRow(*m, 1, mul(up, sy));
  setRow(*m, 2, mul(forward, sz));
}

Holder holderOf(const gmpADDRESS* address, intptr_t data) {
  return address ? Holder{address->classId, static_cast<int32_t>(address->number), data} : Holder{};
}

gmpADDRESS* addressOf(const Holder& h) { return h.classId ? gmpFindAddress(h.classId, h.number) : nullptr; }

gmpADDRESS* self() { return gmpFindAddress(GM_ADR_DEBUG_CAMERA, 0); }

// Player 0's controls and a camera to 'ZERO' 0.
void takeOver(gmCAMERA* camera) {
  gmpADDRESS* zero = self();
  gmpSetFocus(zero, GM_FOCUS_CONTROL, 0);
  if (camera) gmCameraSetTarget(camera, zero, 0);
}

void freeOn() {
  gmCAMERA* camera = gmCameraGet(0);
  g_zero.control = holderOf(gmpGetFocus(GM_FOCUS_CONTROL), 0);
  g_zero.camera = {};
  if (camera) {
    intptr_t data = 0;
    gmpADDRESS* target = gmCameraGetTarget(camera, &data);
    g_zero.camera = holderOf(target, data);
  }
  takeOver(camera);
  gmpSetGMPIdle();
  g_zero.free = true;
  vekLogPrintf(5, "Debug camera: free\n");
}

void freeOff() {
  gmpClearGMPIdle();
  gmpSetFocus(addressOf(g_zero.control), GM_FOCUS_CONTROL, 0);
  if (gmCAMERA* camera = gmCameraGet(0)) gmCameraSetTarget(camera, addressOf(g_zero.camera), g_zero.camera.data);
  g_zero.free = false;
  vekLogPrintf(5, "Debug camera: off\n");
}

// "I": the free camera on, or off again while the framework is idle.
void toggle() {
  if (!g_zero.free) freeOn();
  else if (gmpIsGMPIdle()) freeOff();
}

void sequence(const char* text) {
  if (!g_zero.running || !text) return;
  switch (text[0]) {
    case 'I': toggle(); break;
    case 'F':
      // The step is the main loop's next frame, never one inside the
      // window's character handler.
      if (gmpIsGMPIdle()) g_zero.stepAsked = true;
      else toggle();
      break;
    case 'E': {
      // E1 takes camera 0 and lets camera 1 go; E2 the other way round.
      const int32_t taken = text[1] == '2' ? 1 : 0;
      gmCAMERA* camera = gmCameraGet(taken);
      if (!camera) break;
      takeOver(camera);
      if (gmCAMERA* other = gmCameraGet(1 - taken)) gmCameraSetTarget(other, nullptr, 0);
      break;
    }
    default: break;
  }
}

// The free camera's flight (the keys' first column): along its own axes,
// turned about the world's up axis through its position, tilted about its
// own side axis, levelled by End.
void fly(gmCAMERA* camera) {
  INPActionMap* map = zeroMap();
  if (!camera || !map) return;
  if (!g_zero.mapRead)
    if (InputDeviceManager* devices = gmInputGetManager()) map->Update(devices);
  g_zero.mapRead = false;
  float d = gmpElapsedTime;
  if (pressed(map, kFast) != 0.0f) d *= 2.0f;
  if (pressed(map, kFaster) != 0.0f) d *= 2.0f;
  const float step = float(gmcQuietInt(nullptr, "ZeroSpeed", GM_ZERO_SPEED_DEFAULT)) * d;
  const float angle = float(gmcQuietInt(nullptr, "ZeroAngle", GM_ZERO_ANGLE_DEFAULT)) * d;
  r3dM& m = camera->camera.matrix;
  r3dV move = mul(row(m, 2), (pressed(map, kForward) - pressed(map, kBack)) * step);
  move = add(move, mul(row(m, 1), (pressed(map, kUp) - pressed(map, kDown)) * step));
  move = add(move, mul(row(m, 0), (pressed(map, kSideB) - pressed(map, kSideA)) * step));
  setRow(m, 3, add(row(m, 3), move));
  r3dCameraUpdate(&camera->camera);
  const float yaw = (pressed(map, kTurnLeft) - pressed(map, kTurnRight)) * angle;
  if (yaw != 0.0f) r3dCameraYaw(&camera->camera, yaw);
  const float pitch = (pressed(map, kTiltDown) - pressed(map, kTiltUp)) * angle;
  if (pitch != 0.0f) r3dCameraPitch(&camera->camera, pitch);
  if (pressed(map, kLevel) != 0.0f) r3dCameraLevel(&camera->camera);
}

const uint32_t kZeroQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmZeroMoveCamera(r3dM* matrix, intptr_t source, int32_t noTilt) {
  auto* devices = reinterpret_cast<InputDeviceManager*>(source);
  INPActionMap* map = zeroMap();
  if (!matrix || !devices || !map) return 0;
  map->Update(devices);
  float d = gmpElapsedTime;
  if (pressed(map, kFast) != 0.0f) d *= 2.0f;
  if (pressed(map, kFaster) != 0.0f) d *= 2.0f;
  const float step = float(gmcQuietInt(nullptr, "ZeroSpeed", GM_ZERO_SPEED_DEFAULT)) * d;
  const float angle = float(gmcQuietInt(nullptr, "ZeroAngle", GM_ZERO_ANGLE_DEFAULT)) * d;
  r3dV move = V(0, 0, 0);
  move = add(move, mul(row(*matrix, 2), (pressed(map, kForward) - pressed(map, kBack)) * step));
  move = add(move, mul(row(*matrix, 1), (pressed(map, kUp) - pressed(map, kDown)) * step));
  move = add(move, mul(row(*matrix, 0), (pressed(map, kSideA) - pressed(map, kSideB)) * step));
  const float yaw = (pressed(map, kTurnLeft) - pressed(map, kTurnRight)) * angle;
  const float pitch = noTilt ? 0.0f : (pressed(map, kTiltUp) - pressed(map, kTiltDown)) * angle;
  const bool levelled = !noTilt && pressed(map, kLevel) != 0.0f;
  if (len(move) == 0.0f && yaw == 0.0f && pitch == 0.0f && !levelled) return 0;
  setRow(*matrix, 3, add(row(*matrix, 3), move));
  if (yaw != 0.0f) turn(matrix, 1, yaw);
  if (pitch != 0.0f) turn(matrix, 0, pitch);
  if (levelled) level(matrix);
  return 1;
}

int32_t _gmZeroProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE: {
      gmpSetQuietMessages(_gmZeroProc, kZeroQuiet, static_cast<int32_t>(std::size(kZeroQuiet)));
      g_zero = Zero{};
      // Settings that config.gm set already keep their values.
      const bool settings =
          (gmcHasSetting(nullptr, "ZeroSpeed") && gmcHasSetting(nullptr, "ZeroAngle")) || gmZeroRegisterDefaults();
      return settings && zeroMap() ? 1 : 0;
    }
    case GMP_DESTROY:
      delete g_map;
      g_map = nullptr;
      g_zero = Zero{};
      return 1;
    case GMP_CAMERA_PLACE: fly(GMP_CAMERA_PLACE.read(param)); return 1;
    case GMP_INIT_APP:
      if (gmcIsDevMode())
        for (const char* text : kSequences) gmdAddKeySequence(text, sequence);
      return 1;
    case GMP_INIT_MAP:
      g_zero.running = true;
      g_zero.free = false;
      return 1;
    case GMP_TERM_MAP:
      g_zero.running = false;
      g_zero.free = false;
      return 1;
    case GM_MSG_DEVICE_VALUES:
      if (INPActionMap* map = zeroMap(); map && GM_MSG_DEVICE_VALUES.read(param)) {
        map->Update(GM_MSG_DEVICE_VALUES.read(param));
        g_zero.mapRead = true;
      }
      return 1;
    case GM_PAUSE:
      if (const gmPAUSE* pause = GM_PAUSE.read(param)) g_zero.running = !pause->paused;
      return 1;
    case GMP_TIMER:
    case GMP_SET_FOCUS:
    case GMP_KILL_FOCUS:
    case GMP_TIMER_CLASS:
    case GMP_RENDER:
    case GMP_TERM_APP:
    case GMP_INIT:
    case GMP_TERM: return 1;
    default: return 0;
  }
}

int32_t _gmZeroTakeStep() {
  const bool asked = g_zero.stepAsked;
  g_zero.stepAsked = false;
  return asked ? 1 : 0;
}

int32_t _gmZeroIsFree() { return g_zero.free ? 1 : 0; }
int32_t _gmZeroIsRunning() { return g_zero.running ? 1 : 0; }
