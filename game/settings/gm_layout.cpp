// Action maps: bindings of device kinds and control codes to numbered
// actions, kept compact (bindings fill the first empty slots) with the
// largest key count recomputed whenever bindings change; once a frame the
// devices' control values turn into action values and flags.
// Depends on the input devices (kinds, control values, flags and names).
#include "game/settings/gm_layout.h"

#include "services/input/inp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

static_assert(INP_KIND_KEYBOARD == INP_TYPE_KEYBOARD && INP_KIND_MOUSE == INP_TYPE_MOUSE &&
                  INP_KIND_JOYSTICK == INP_TYPE_JOYSTICK,
              "a binding's kind is its device's type");

// ---- internal functions ----------------------------------------------------

namespace {

bool validAction(int32_t action) { return action >= 0 && action < INP_MAP_ACTIONS; }
bool validCode(int32_t code) { return code >= 0 && code < INP_CONTROL_CODES; }

// Below this a key is released and a product is no input.
constexpr float INP_ZERO = 0.000001f;
// The control flag no device sets, kept apart in the action flags.
constexpr uint32_t INP_CF_FLAG1 = 0x1;

constexpr size_t TEXT_SIZE = 256;
char g_text[TEXT_SIZE];

// The keyboard's modifier keys (both Shifts, Ctrls and Alts), named first.
constexpr int32_t kModifiers[] = {58, 69, 70, 77, 72, 74};
bool isModifier(int32_t code) {
  return std::find(std::begin(kModifiers), std::end(kModifiers), code) != std::end(kModifiers);
}

// Appends a control's name to the display text, the separator before every
// name but the first; the text is cut at its buffer's end.
void appendName(INPDevice* dev, int32_t code, char separator, bool* first) {
  size_t used = std::strlen(g_text);
  if (!*first && used + 1 < TEXT_SIZE) {
    g_text[used++] = separator;
    g_text[used] = '\0';
  }
  *first = false;
  const char* name = dev->GetControlName(code);
  if (name) std::strncat(g_text, name, TEXT_SIZE - 1 - used);
}

// One binding against a device's remaining control values: whether it
// counts this frame, with its product and the action flag of its source.
bool evaluate(const INPBinding& b, int32_t mode, INPDevice* dev, const float* values, float* product,
              int32_t* sourceFlag) {
  float p = 1.0f;
  bool analog = false, flag1 = false, down = false;
  for (int32_t k = 0; k < b.keyCount; ++k) {
    const int32_t code = b.keys[k];
    if (!validCode(code) || values[code] < INP_ZERO) return false;
    p *= values[code];
    const uint32_t cf = static_cast<uint32_t>(dev->GetControlFlags(code));
    analog = analog || (cf & INP_CF_ANALOG);
    flag1 = flag1 || (cf & INP_CF_FLAG1);
    down = down || (cf & INP_CF_DOWN);
  }
  if (std::fabs(p) < INP_ZERO) return false;
  switch (mode) {
    case INP_MODE_LEVEL: break;
    case INP_MODE_PRESS:
      if (!down) return false;
      break;
    case INP_MODE_DIGITAL:
      p = 1.0f;
      analog = flag1 = false;
      break;
    default: return false;
  }
  *product = p;
  *sourceFlag = analog ? INP_AF_ANALOG : flag1 ? INP_AF_FLAG1 : INP_AF_DIGITAL;
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void INPBinding::SetDevice(INPDevice* dev) {
  device = dev;
  const int32_t type = dev ? dev->GetType() : INP_KIND_NONE;
  kind = type >= INP_KIND_KEYBOARD && type <= INP_KIND_JOYSTICK ? type : INP_KIND_NONE;
}

void INPBinding::SetDeviceKind(int32_t deviceKind) {
  kind = deviceKind;
  device = nullptr;
}

void INPBinding::SetKey(int32_t code) { SetKeys(1, &code); }

void INPBinding::SetKeyPair(int32_t first, int32_t second) {
  const int32_t codes[] = {first, second};
  SetKeys(2, codes);
}

void INPBinding::SetKeys(int32_t count, const int32_t* codes) {
  keyCount = codes ? std::clamp(count, 0, INP_BINDING_KEYS) : 0;
  for (int32_t i = 0; i < INP_BINDING_KEYS; ++i) keys[i] = i < keyCount ? codes[i] : 0;
}

int32_t INPBinding::GetDevice(INPDevice** out) const {
  if (out) *out = device;
  return kind;
}

bool INPBinding::IsEqual(const INPBinding* other) const {
  if (!other || keyCount <= 0 || other->keyCount <= 0) return false;
  if (kind != other->kind || device != other->device) return false;
  for (int32_t i = 0; i < keyCount; ++i)
    for (int32_t j = 0; j < other->keyCount; ++j)
      if (keys[i] == other->keys[j]) return true;
  return false;
}

const char* INPBinding::GetText(InputDeviceManager* manager, char separator) const {
  std::strcpy(g_text, "???");
  INPDevice* dev = device;
  if (kind == INP_KIND_KEYBOARD && !dev && manager) dev = manager->GetKeyboard();
  if (keyCount <= 0 || kind == INP_KIND_NONE || !dev) return g_text;
  g_text[0] = '\0';
  bool first = true;
  if (kind == INP_KIND_KEYBOARD) {
    for (int32_t i = 0; i < keyCount; ++i)
      if (isModifier(keys[i])) appendName(dev, keys[i], separator, &first);
    for (int32_t i = 0; i < keyCount; ++i)
      if (!isModifier(keys[i])) appendName(dev, keys[i], separator, &first);
  } else {
    for (int32_t i = 0; i < keyCount; ++i) appendName(dev, keys[i], separator, &first);
  }
  return g_text;
}

INPActionMap::INPActionMap() = default;

bool INPActionMap::AddBinding(int32_t action, const INPBinding& binding) {
  if (!validAction(action) || binding.keyCount <= 0) return false;
  for (INPBinding& slot : m_actions[action].bindings) {
    if (slot.keyCount) continue;
    slot = binding;
    slot.keyCount = std::min(binding.keyCount, INP_BINDING_KEYS);
    m_maxKeys = std::max(m_maxKeys, slot.keyCount);
    m_orderValid = false;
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
  for (INPBinding& slot : m_actions[action].bindings) slot = INPBinding{};
  UpdateMaxKeys();
  m_orderValid = false;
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

void INPActionMap::ClearValues() {
  for (INPAction& a : m_actions) {
    a.value = 0.0f;
    a.flags = 0;
  }
  m_countedCount = 0;
}

void INPActionMap::Update(InputDeviceManager* manager) {
  if (!manager || m_count <= 0) return;
  for (int32_t i = 0; i < m_countedCount; ++i) {
    INPAction& a = m_actions[m_counted[i]];
    a.value = 0.0f;
    a.flags = 0;
  }
  m_countedCount = 0;
  if (!m_orderValid) OrderSlots();
  float values[INP_CONTROL_CODES];
  const int32_t devices = manager->GetNDevices();
  for (int32_t d = 0; d < devices; ++d) {
    INPDevice* dev = manager->GetDevice(d);
    if (!dev || !dev->IsEnabled()) continue;
    const int32_t n = std::min(dev->GetNControls(), INP_CONTROL_CODES);
    const float* live = dev->GetControlValues();
    if (n <= 0 || !live) continue;
    // The bindings work on a copy: the keys of a counted binding are taken
    // out of it.
    std::copy(live, live + n, values);
    std::fill(values + n, std::end(values), 0.0f);
    const int32_t type = dev->GetType();
    // A device of a kind no binding can name goes through every slot.
    const bool known = type >= 0 && type <= INP_KIND_JOYSTICK;
    const SlotRef* order = known ? m_kindOrder : m_order;
    const int32_t begin = known ? m_kinds[type].begin : 0, end = known ? m_kinds[type].end : m_orderCount;
    for (int32_t i = begin; i < end; ++i) {
      INPAction& a = m_actions[order[i].action];
      const INPBinding& b = a.bindings[order[i].slot];
      if (b.kind != type || (b.device && b.device != dev)) continue;
      float p = 0.0f;
      int32_t source = 0;
      if (!evaluate(b, a.mode, dev, values, &p, &source)) continue;
      if (!a.flags) m_counted[m_countedCount++] = order[i].action;
      a.flags |= INP_AF_ACTIVE | source;
      a.value += p;
      for (int32_t k = 0; k < b.keyCount; ++k) values[b.keys[k]] = 0.0f;
    }
  }
}

void INPActionMap::OrderSlots() {
  m_orderCount = 0;
  for (int32_t k = m_maxKeys; k >= 1; --k)
    for (int32_t a = 0; a < INP_MAP_ACTIONS; ++a)
      for (int32_t s = 0; s < INP_ACTION_BINDINGS; ++s)
        if (m_actions[a].bindings[s].keyCount == k) m_order[m_orderCount++] = {uint8_t(a), uint8_t(s)};
  int32_t n = 0;
  for (int32_t kind = 0; kind <= INP_KIND_JOYSTICK; ++kind) {
    m_kinds[kind].begin = n;
    for (int32_t i = 0; i < m_orderCount; ++i)
      if (m_actions[m_order[i].action].bindings[m_order[i].slot].kind == kind) m_kindOrder[n++] = m_order[i];
    m_kinds[kind].end = n;
  }
  m_orderValid = true;
}

void INPActionMap::UpdateMaxKeys() {
  m_maxKeys = 0;
  for (const INPAction& a : m_actions)
    for (const INPBinding& b : a.bindings) m_maxKeys = std::max(m_maxKeys, b.keyCount);
}
