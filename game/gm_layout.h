// Action maps of the game's input layer: 100 numbered actions, each with up
// to four bindings; a binding names a device kind and one to three control
// codes of that kind that must all be held together. The control layouts of
// the cars and the in-race keys are maps of this kind (gm.h, settings tree).
// Depends on nothing; a device is only referred to.
// Errors: calls with a bad action or slot answer false or null and change
// nothing. Ownership: a map owns its actions; a binding's device is borrowed.
// Threads: main thread only.
#pragma once

#include <cstdint>

class INPDevice;

// ---- types -----------------------------------------------------------------

// Device kinds (the devices' own type numbers).
constexpr int32_t INP_KIND_NONE = 0;
constexpr int32_t INP_KIND_KEYBOARD = 1;
constexpr int32_t INP_KIND_MOUSE = 2;
constexpr int32_t INP_KIND_JOYSTICK = 3;

constexpr int32_t INP_BINDING_KEYS = 3;  // codes a binding holds
constexpr int32_t INP_ACTION_BINDINGS = 4;
constexpr int32_t INP_MAP_ACTIONS = 100;
constexpr int32_t INP_CONTROL_CODES = 256;  // every code lies below

// Action modes: level counts every frame its keys are held, press only the
// frame a key went down, digital counts full value even from analog keys.
constexpr int32_t INP_MODE_LEVEL = 0;
constexpr int32_t INP_MODE_PRESS = 1;
constexpr int32_t INP_MODE_DIGITAL = 2;

struct INPBinding {
  int32_t keyCount = 0;  // 0 = empty slot
  int32_t keys[INP_BINDING_KEYS] = {};
  int32_t kind = INP_KIND_NONE;
  INPDevice* device = nullptr;  // null matches every device of the kind

  // That kind, no particular device.
  void SetDeviceKind(int32_t deviceKind);
  void SetKey(int32_t code);
  // The first count codes (count cut to 0..INP_BINDING_KEYS).
  void SetKeys(int32_t count, const int32_t* codes);
  // The kind; *out (when given) the device or null.
  int32_t GetDevice(INPDevice** out) const;
};

struct INPAction {
  INPBinding bindings[INP_ACTION_BINDINGS];
  int32_t mode = INP_MODE_LEVEL;
  float value = 0.0f;  // this frame's sum over the active bindings
  int32_t flags = 0;   // this frame's source bits
};

class INPActionMap {
 public:
  // INP_MAP_ACTIONS empty actions in level mode.
  INPActionMap();

  // Copies a non-empty binding into the first empty slot of the action;
  // false for a bad action, an empty binding or four used slots.
  bool AddBinding(int32_t action, const INPBinding& binding);
  // Null outside the ranges or for an empty slot.
  const INPBinding* GetBinding(int32_t action, int32_t slot) const;
  const INPAction* GetAction(int32_t action) const;
  void ClearAction(int32_t action);
  bool SetActionMode(int32_t action, int32_t mode);
  void SetAllModes(int32_t mode);
  // Count, largest key count and every action of the other map.
  void Copy(const INPActionMap& other);

  int32_t GetActionCount() const { return m_count; }
  int32_t GetMaxKeyCount() const { return m_maxKeys; }

 private:
  void UpdateMaxKeys();

  int32_t m_count = INP_MAP_ACTIONS;
  int32_t m_maxKeys = 0;  // the largest key count of all bindings
  INPAction m_actions[INP_MAP_ACTIONS];
};
