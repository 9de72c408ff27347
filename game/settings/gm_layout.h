// Action maps of the game's input layer: 100 numbered actions, each with up
// to four bindings; a binding names a device kind and one to three control
// codes of that kind that must all be held together. The control layouts of
// the cars and the in-race keys are maps of this kind (game/settings/gm_settings.h).
// Depends on nothing; a device is only referred to.
// Errors: calls with a bad action or slot answer false or null and change
// nothing. Ownership: a map owns its actions; a binding's device is borrowed.
// Threads: main thread only.
#pragma once

#include <cstdint>

class INPDevice;
class InputDeviceManager;

// ---- types -----------------------------------------------------------------

// Device kinds: the devices' own type numbers (INPDevice::GetType).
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

// Action flags of a frame: active, and what its active bindings read.
constexpr int32_t INP_AF_ACTIVE = 0x1;
constexpr int32_t INP_AF_ANALOG = 0x2;
constexpr int32_t INP_AF_FLAG1 = 0x4;  // a key with control flag 1
constexpr int32_t INP_AF_DIGITAL = 0x8;

struct INPBinding {
  int32_t keyCount = 0;  // 0 = empty slot
  int32_t keys[INP_BINDING_KEYS] = {};
  int32_t kind = INP_KIND_NONE;
  INPDevice* device = nullptr;  // null matches every device of the kind

  // That device and its kind (kind 0 for null or a device of no known kind).
  void SetDevice(INPDevice* dev);
  // That kind, no particular device.
  void SetDeviceKind(int32_t deviceKind);
  void SetKey(int32_t code);
  void SetKeyPair(int32_t first, int32_t second);
  // The first count codes (count cut to 0..INP_BINDING_KEYS).
  void SetKeys(int32_t count, const int32_t* codes);
  // The kind; *out (when given) the device or null.
  int32_t GetDevice(INPDevice** out) const;
  // Same kind, the same device (null differs from any), a code in common;
  // false for a null other or an empty binding.
  bool IsEqual(const INPBinding* other) const;
  // Display text, valid until the next call: the names of the codes joined
  // by the separator, a keyboard's modifiers first; "???" for an empty
  // binding or one without a device to name its codes (a keyboard binding
  // falls back to the manager's keyboard).
  const char* GetText(InputDeviceManager* manager, char separator) const;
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
  // Value and flags of every action to 0.
  void ClearValues();
  // This frame's values and flags from the enabled devices of the manager:
  // bindings with more keys first, so the keys of a held combination do not
  // also count for a binding of fewer of them.
  void Update(InputDeviceManager* manager);

  int32_t GetActionCount() const { return m_count; }
  int32_t GetMaxKeyCount() const { return m_maxKeys; }

 private:
  void UpdateMaxKeys();
  // The used slots in the order Update weighs them: more keys first, then
  // by action and slot. Made again after any binding changed.
  void OrderSlots();

  struct SlotRef {
    uint8_t action, slot;
  };
  // The used slots of one kind in the order Update weighs them.
  struct KindRange {
    int32_t begin, end;
  };

  int32_t m_count = INP_MAP_ACTIONS;
  int32_t m_maxKeys = 0;  // the largest key count of all bindings
  INPAction m_actions[INP_MAP_ACTIONS];
  SlotRef m_order[INP_MAP_ACTIONS * INP_ACTION_BINDINGS];
  int32_t m_orderCount = 0;
  // The same slots grouped by the kinds of the devices, each group in that
  // order: a device goes through its own kind's only.
  SlotRef m_kindOrder[INP_MAP_ACTIONS * INP_ACTION_BINDINGS];
  KindRange m_kinds[INP_KIND_JOYSTICK + 1] = {};
  bool m_orderValid = false;
  // The actions the last update counted, the only ones with a value or
  // flags: the next update clears those alone.
  uint8_t m_counted[INP_MAP_ACTIONS] = {};
  int32_t m_countedCount = 0;
};
