// Writes the seed corpus of the stored-binding fuzzer into argv[1]: the
// records the game's binding writer stores for edited layouts (a key
// combination beside a joystick button, three mouse codes, an action left
// without bindings), all sixteen in one seed, and then one record at a time
// with its marker cleared, cut short, grown, or as an int or a text.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/framework/vekcfg.h"
#include "fuzz/binding/binding_input.h"
#include "game/settings/gm_layout.h"
#include "game/settings/gm_settings.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"
#include "testing/seedfiles.h"

using namespace binding_input;

namespace {

void add(INPActionMap* map, int32_t action, int32_t kind, std::vector<int32_t> codes) {
  INPBinding b;
  b.SetDeviceKind(kind);
  b.SetKeys(static_cast<int32_t>(codes.size()), codes.data());
  map->AddBinding(action, b);
}

void append(std::vector<uint8_t>* seed, uint8_t head, const std::vector<uint8_t>& bytes) {
  seed->push_back(head);
  seed->push_back(static_cast<uint8_t>(bytes.size()));
  seed->insert(seed->end(), bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  winSetHeadless(1);
  drovak::testing::Framework framework;
  if (!framework.start({.title = "binding seeds"})) return 1;
  _veksClear(VEKCFG_APP);
  vekCfgGetStore(VEKCFG_APP)->magic = VEKCFG_MAGIC;
  if (gmcSetDefaultSettings() != 1) return 1;
  INPActionMap* one = gmcGetLayout(GM_LAYOUT_OWN1);
  INPActionMap* two = gmcGetLayout(GM_LAYOUT_OWN2);
  add(one, GM_ACTION_BOOST, INP_KIND_KEYBOARD, {58, 31});
  add(one, GM_ACTION_BOOST, INP_KIND_JOYSTICK, {2});
  one->ClearAction(GM_ACTION_LEFT);
  add(one, GM_ACTION_LEFT, INP_KIND_MOUSE, {1, 2, 3});
  two->ClearAction(GM_ACTION_JUMP);
  gmcWriteBindings();

  std::vector<std::vector<uint8_t>> records;
  for (int k = 0; k < 16; ++k) {
    std::vector<uint8_t> bytes(kValueMax);
    int32_t size = kValueMax;
    if (vekCfgGetBinary(VEKCFG_APP, kSections[k >> 3], kActions[k & 7], bytes.data(), &size) != 1) return 1;
    bytes.resize(static_cast<size_t>(size));
    records.push_back(bytes);
  }
  gmcSaveBindings();
  framework.stop();

  std::vector<std::vector<uint8_t>> seeds(1);
  for (int k = 0; k < 16; ++k) append(&seeds[0], head(k >> 3, k & 7, kBinary), records[k]);
  std::vector<uint8_t> off = records[0], shorter = records[8 + 5], longer = records[1];
  off[0] = 0;
  shorter.pop_back();
  longer.push_back(0);
  seeds.resize(6);
  append(&seeds[1], head(0, 0, kBinary), off);
  append(&seeds[2], head(1, 5, kBinary), shorter);
  append(&seeds[3], head(0, 1, kBinary), longer);
  append(&seeds[4], head(0, 2, kInt), {1, 0, 0, 0});
  append(&seeds[5], head(1, 7, kText), {'R', 0});
  return drovak::testing::writeSeeds(argv[1], seeds);
}
