// The local players' pads: which joystick of the device manager belongs to
// player 1 and which to player 2 (by the names in the settings, two pads of
// one model told apart by their order), and a race layout's joystick
// bindings bound to its player's pad, so that each pad drives its own car.
// Depends on the settings store (section Input), the device manager and the
// action maps.
#include "game/input/gm_input_local.h"
#include "game/settings/gm_layout.h"

#include "core/framework/vekcfg.h"
#include "services/input/inp.h"

#include <strings.h>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t PAD_NAME_MAX = 256;

// ---- internal functions ----------------------------------------------------

// The player's pad name, empty for a keyboard player.
void padName(int32_t player, char (&name)[PAD_NAME_MAX]) {
  name[0] = '\0';
  int32_t kind = 0;
  vekCfgGetInt(VEKCFG_APP, GM_INPUT_SECTION, GM_PLAYER_KEYS[player].kind, &kind);
  if (kind != 0) vekCfgGetString(VEKCFG_APP, GM_INPUT_SECTION, GM_PLAYER_KEYS[player].name, name, PAD_NAME_MAX);
}

INPDevice* firstPad(InputDeviceManager* manager, const char* name, const INPDevice* skip) {
  if (!manager || !name[0]) return nullptr;
  for (int32_t i = 0; i < manager->GetNDevices(); ++i) {
    INPDevice* dev = manager->GetDevice(i);
    if (!dev || dev == skip || dev->GetType() != INP_KIND_JOYSTICK) continue;
    const char* own = dev->GetName();
    if (own && strcasecmp(own, name) == 0) return dev;
  }
  return nullptr;
}

}  // namespace

// ---- public functions ------------------------------------------------------

INPDevice* gmInputPadOf(InputDeviceManager* manager, int32_t player) {
  if (player != 0 && player != 1) return nullptr;
  char names[2][PAD_NAME_MAX];
  padName(0, names[0]);
  INPDevice* first = firstPad(manager, names[0], nullptr);
  if (player == 0) return first;
  padName(1, names[1]);
  return firstPad(manager, names[1], first);
}

INPDevice* gmInputPlayerPad(int32_t player) { return gmInputPadOf(gmInputGetManager(), player); }

void gmInputBindPad(INPActionMap* map, INPDevice* pad) {
  if (!map) return;
  for (int32_t action = 0; action < map->GetActionCount(); ++action) {
    INPBinding kept[INP_ACTION_BINDINGS];
    int32_t count = 0;
    bool joystick = false;
    for (int32_t slot = 0; slot < INP_ACTION_BINDINGS; ++slot)
      if (const INPBinding* b = map->GetBinding(action, slot)) {
        kept[count++] = *b;
        joystick = joystick || b->kind == INP_KIND_JOYSTICK;
      }
    if (!joystick) continue;
    map->ClearAction(action);  // the action's mode stays
    // Without a pad the player's joystick bindings go: left without a
    // device they would read every pad, the other player's too.
    for (int32_t i = 0; i < count; ++i) {
      if (kept[i].kind == INP_KIND_JOYSTICK) {
        if (!pad) continue;
        kept[i].SetDevice(pad);
      }
      map->AddBinding(action, kept[i]);
    }
  }
}
