// libFuzzer target of the stored bindings: the input's values go into the
// settings store, which is written and read back as the settings file is,
// and the settings are registered as at start-up. Every action of the
// players' own layouts then holds only bindings of a known kind with one to
// three codes in range and no particular device; an action whose value is
// not a 44-byte record with its marker set keeps its preset, one that
// changed holds exactly the record's bindings; and the layouts written back
// (as 44-byte records with their marker set) and read again come back the
// same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/le.h"
#include "fuzz/binding/binding_input.h"
#include "game/settings/gm_layout.h"
#include "game/settings/gm_settings.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"

using namespace binding_input;

namespace {

constexpr int kRecordSize = 44;

struct Put {
  bool set = false;
  uint8_t type = kBinary;
  std::vector<uint8_t> bytes;
};

void reloadStore() {
  std::vector<uint8_t> image;
  if (_veksWriteMemory(VEKCFG_APP, &image) != 1) std::abort();
  _veksClear(VEKCFG_APP);
  if (_veksReadMemory(VEKCFG_APP, image.data(), image.size()) != 1) std::abort();
}

void put(int key, const Put& p) {
  const char* section = kSections[key >> 3];
  const char* name = kActions[key & 7];
  vekCfgAddSection(VEKCFG_APP, section);
  if (p.type == kInt) {
    uint8_t b[4] = {};
    for (size_t i = 0; i < p.bytes.size() && i < 4; ++i) b[i] = p.bytes[i];
    vekCfgAddInt(VEKCFG_APP, section, name);
    vekCfgSetInt(VEKCFG_APP, section, name, static_cast<int32_t>(leGet32(b)));
  } else if (p.type == kText) {
    std::string text(p.bytes.begin(), p.bytes.end());
    text.resize(std::char_traits<char>::length(text.c_str()));
    vekCfgAddString(VEKCFG_APP, section, name, kValueMax + 1);
    vekCfgSetString(VEKCFG_APP, section, name, text.c_str());
  } else {
    vekCfgAddBinary(VEKCFG_APP, section, name, kValueMax);
    vekCfgSetBinary(VEKCFG_APP, section, name, p.bytes.data(), static_cast<int32_t>(p.bytes.size()));
  }
}

bool sameBinding(const INPBinding* a, const INPBinding* b) {
  if (!a || !b) return a == b;
  if (a->kind != b->kind || a->keyCount != b->keyCount || a->device != b->device) return false;
  for (int i = 0; i < a->keyCount; ++i)
    if (a->keys[i] != b->keys[i]) return false;
  return true;
}

bool sameAction(const INPActionMap* a, const INPActionMap* b, int32_t action) {
  for (int32_t slot = 0; slot < INP_ACTION_BINDINGS; ++slot)
    if (!sameBinding(a->GetBinding(action, slot), b->GetBinding(action, slot))) return false;
  return true;
}

// The bindings as the record stores them: those of a non-zero kind, in order.
bool holdsRecord(const INPActionMap* map, int32_t action, const uint8_t* record) {
  int32_t slot = 0;
  for (int r = 0; r < 2; ++r) {
    const uint8_t* p = record + 4 + 20 * r;
    const int32_t kind = static_cast<int32_t>(leGet32(p));
    if (kind == INP_KIND_NONE) continue;
    const INPBinding* b = map->GetBinding(action, slot++);
    if (!b || b->kind != kind || b->keyCount != static_cast<int32_t>(leGet32(p + 4))) return false;
    for (int i = 0; i < b->keyCount; ++i)
      if (b->keys[i] != static_cast<int32_t>(leGet32(p + 8 + 4 * i))) return false;
  }
  return map->GetBinding(action, slot) == nullptr;
}

void checkWellFormed(const INPActionMap* map, int32_t action) {
  for (int32_t slot = 0; slot < INP_ACTION_BINDINGS; ++slot) {
    const INPBinding* b = map->GetBinding(action, slot);
    if (!b) continue;
    if (b->kind < INP_KIND_KEYBOARD || b->kind > INP_KIND_JOYSTICK || b->device) std::abort();
    if (b->keyCount < 1 || b->keyCount > INP_BINDING_KEYS) std::abort();
    for (int i = 0; i < b->keyCount; ++i)
      if (b->keys[i] < 0 || b->keys[i] >= INP_CONTROL_CODES) std::abort();
  }
}

// Both players' own layouts, copied.
std::vector<INPActionMap> ownLayouts() { return {*gmcGetLayout(GM_LAYOUT_OWN1), *gmcGetLayout(GM_LAYOUT_OWN2)}; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  winSetHeadless(1);
  return drovak::testing::startFuzzing({.title = "binding fuzz"}) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Put puts[16];
  for (size_t at = 0; at + 2 <= size;) {
    const uint8_t h = data[at];
    const size_t n = std::min<size_t>({size_t(data[at + 1]), size - at - 2, size_t(kValueMax)});
    Put& p = puts[h & 15];
    if (!p.set) {
      p.set = true;
      p.type = (h >> 4 & 3) == 3 ? kBinary : static_cast<uint8_t>(h >> 4 & 3);
      p.bytes.assign(data + at + 2, data + at + 2 + n);
    }
    at += 2 + n;
  }
  _veksClear(VEKCFG_APP);
  vekCfgGetStore(VEKCFG_APP)->magic = VEKCFG_MAGIC;
  for (int k = 0; k < 16; ++k)
    if (puts[k].set) put(k, puts[k]);
  reloadStore();
  if (gmcSetDefaultSettings() != 1) std::abort();

  for (int k = 0; k < 16; ++k) {
    const int32_t action = GM_ACTION_BOOST + (k & 7);
    const INPActionMap* own = gmcGetLayout(k < 8 ? GM_LAYOUT_OWN1 : GM_LAYOUT_OWN2);
    const INPActionMap* preset = gmcGetLayout(k < 8 ? 0 : 1);
    checkWellFormed(own, action);
    const Put& p = puts[k];
    const bool record =
        p.set && p.type == kBinary && p.bytes.size() == kRecordSize && leGet32(p.bytes.data()) != 0;
    if (!record && !sameAction(own, preset, action)) std::abort();
    if (record && !sameAction(own, preset, action) && !holdsRecord(own, action, p.bytes.data())) std::abort();
  }

  // Written back as at shutdown, the file read again at the next start: the
  // same layouts, from records of 44 bytes with their marker set.
  const std::vector<INPActionMap> before = ownLayouts();
  gmcWriteBindings();
  for (int k = 0; k < 16; ++k) {
    // A value the file gave another type keeps it (the store has no way to
    // retype a value); its action was read as its preset and stays so.
    if (puts[k].set && puts[k].type != kBinary) continue;
    uint8_t bytes[kRecordSize + 1] = {};
    int32_t got = sizeof bytes;
    if (vekCfgGetBinary(VEKCFG_APP, kSections[k >> 3], kActions[k & 7], bytes, &got) != 1 || got != kRecordSize ||
        leGet32(bytes) != 1)
      std::abort();
  }
  reloadStore();
  if (gmcSetDefaultSettings() != 1) std::abort();
  const std::vector<INPActionMap> after = ownLayouts();
  for (int player = 0; player < 2; ++player)
    for (int32_t a = GM_ACTION_BOOST; a <= GM_ACTION_RESET; ++a)
      if (!sameAction(&before[player], &after[player], a)) std::abort();
  gmcSaveBindings();
  return 0;
}
