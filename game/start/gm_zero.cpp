// The debug camera's key handling as other debug code uses it: the arrows,
// Alt, A, Z, End, comma and period move a matrix through space (the car's
// free flight in developer mode). Its own keyboard action map is made at
// the first call and kept for the program's life.
// Depends on the input layer's action maps and devices and the settings.
#include "game/start/gm_start_local.h"

#include "core/messages/gmp.h"
#include "game/settings/gm_layout.h"
#include "math/r3dvalue.h"

#include <cmath>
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

constexpr int32_t kDefaultSpeed = 100;  // units a second
constexpr int32_t kDefaultAngle = 90;   // degrees a second

INPActionMap* g_map = nullptr;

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
  const float step = float(gmcQuietInt(nullptr, "ZeroSpeed", kDefaultSpeed)) * d;
  const float angle = float(gmcQuietInt(nullptr, "ZeroAngle", kDefaultAngle)) * d;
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
