// Action maps: bindings of device kinds and control codes to numbered
// actions, kept compact (bindings fill the first empty slots) with the
// largest key count recomputed whenever bindings change.
// Depends on nothing.
#include "game/gm_layout.h"

#include <algorithm>

// ---- internal functions ----------------------------------------------------

namespace {

bool validAction(int32_t action) { return action >= 0 && action < INP_MAP_ACTIONS; }

}  // namespace

// ---- public functions ------------------------------------------------------

void INPBinding::SetDeviceKind(int32_t deviceKind) {
  kind = deviceKind;
  // A pointer left from the previous kind would tie the binding to one device, perhaps of the
  // wrong kind.
  device = nullptr;
}

void INPBinding::SetKey(int32_t code) { SetKeys(1, &code); }

void INPBinding::SetKeys(int32_t count, const int32_t* codes) {
  // Null codes give count 0, which AddBinding refuses as empty; a count of 5 is cut to 3.
  keyCount = codes ? std::clamp(count, 0, INP_BINDING_KEYS) : 0;
  // Unused places are zeroed so no code of an earlier, longer combination stays behind.
  for (int32_t i = 0; i < INP_BINDING_KEYS; ++i) keys[i] = i < keyCount ? codes[i] : 0;
}

int32_t INPBinding::GetDevice(INPDevice** out) const {
  if (out) *out = device;
  return kind;
}

INPActionMap::INPActionMap() = default;

bool INPActionMap::AddBinding(int32_t action, const INPBinding& binding) {
  if (!validAction(action) || binding.keyCount <= 0) return false;
  // Duplicates are not looked for: the same binding added twice takes two slots.
  for (INPBinding& slot : m_actions[action].bindings) {
    if (slot.keyCount) continue;
    slot = binding;
    // The field is public and may have been set past the array without SetKeys, so the stored
    // count is capped again.
    slot.keyCount = std::min(binding.keyCount, INP_BINDING_KEYS);
    // Adding can only raise the maximum, so no rescan is needed here.
    m_maxKeys = std::max(m_maxKeys, slot.keyCount);
    return true;
  }
  return false;
}

const INPBinding* INPActionMap::GetBinding(int32_t action, int32_t slot) const {
  if (!validAction(action) || slot < 0 || slot >= INP_ACTION_BINDINGS) return nullptr;
  const INPBinding& b = m_actions[action].bindings[slot];
  return b.keyCount ? &b : nullptr;
}

const INPAction* INPActionMap::GetAction(int32_t action) const {
  return validAction(action) ? &m_actions[action] : nullptr;
}

void INPActionMap::ClearAction(int32_t action) {
  if (!validAction(action)) return;
  // Only the bindings are emptied; the action's mode, value and flags stay.
  for (INPBinding& slot : m_actions[action].bindings) slot = INPBinding{};
  // The cleared action may have held the largest count: if it had the only 3-key binding and
  // single keys remain, the maximum falls to 1.
  UpdateMaxKeys();
}

bool INPActionMap::SetActionMode(int32_t action, int32_t mode) {
  if (!validAction(action)) return false;
  m_actions[action].mode = mode;
  return true;
}

void INPActionMap::SetAllModes(int32_t mode) {
  for (INPAction& a : m_actions) a.mode = mode;
}

void INPActionMap::Copy(const INPActionMap& other) {
  if (&other != this) *this = other;
}

void INPActionMap::UpdateMaxKeys() {
  m_maxKeys = 0;
  for (const INPAction& a : m_actions)
    for (const INPBinding& b : a.bindings) m_maxKeys = std::max(m_maxKeys, b.keyCount);
}
