// The scripted race of -drive, for headless runs (`make run` without a
// display): the input layer gets a scripted keyboard in place of the
// platform's devices, the keys of player 1's throttle in the race layout go
// down on it when the race starts, and the window is closed the given
// seconds of race later. Without a start-up map there is no race: the
// seconds run from the start-up's end, on the first screen. A race that has
// not started within GM_DRIVE_WAIT_MS of the game's clock ends the run too,
// with an error.
// Depends on the message framework, the input layer's devices and layouts,
// the platform's scripted input devices and its clock.
#include "game/input/gm_input_local.h"
#include "game/settings/gm_layout.h"

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"
#include "platform/input8/input8.h"
#include "platform/win/winclock.h"
#include "services/input/inp.h"

#include <cmath>
#include <memory>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t GM_ADR_DRIVE = 'GDRV';
constexpr int32_t GM_DRIVE_PRIORITY = 17;      // after 'GINP' has read the devices
constexpr uint32_t GM_DRIVE_WAIT_MS = 180000;  // start-up, map load and countdown on a slow machine

struct Drive {
  inp8Script* keyboard = nullptr;  // owned by the input system
  bool started = false, closed = false;
  float driven = 0;  // seconds of race
  uint32_t createdMs = 0;
  r3dV start{};  // the player's car at the start
};
Drive g_drive;

// ---- internal functions ----------------------------------------------------

// The keys of player 1's throttle in the race layout go down on the scripted
// keyboard.
void holdThrottle() {
  const std::vector<int32_t> scans = gmcLayoutKeyScans(GM_LAYOUT_RACE1, GM_ACTION_FORW);
  for (int32_t scan : scans) g_drive.keyboard->KeyDown(scan);
  if (scans.empty()) vekError("-drive: player 1's race layout has no throttle key to hold");
}

bool playerPosition(r3dV* out) {
  scnINSTANCE* car = gmGetPlayerInst(0);
  if (!car) return false;
  r3dMGetPos(&car->placement, out);
  return true;
}

void close(const char* why) {
  if (g_drive.closed) return;
  g_drive.closed = true;
  r3dV end{};
  if (g_drive.started && playerPosition(&end)) {
    const float dx = end.x - g_drive.start.x, dy = end.y - g_drive.start.y, dz = end.z - g_drive.start.z;
    vekPrint("-drive: the player's car went %.2f m in %.2f s", double(std::sqrt(dx * dx + dy * dy + dz * dz)),
             double(g_drive.driven));
  }
  vekPrint("-drive: %s; the game closes", why);
  gmPostClose();
}

void frame() {
  if (!g_drive.started && !gmcStartupMap()[0] && !gmpFindAddress(GM_ADR_STARTUP, 0)) g_drive.started = true;
  if (!g_drive.started) {
    if (winTimeMs() - g_drive.createdMs > GM_DRIVE_WAIT_MS) {
      vekError("-drive: the race did not start");
      close("no race");
    }
    return;
  }
  g_drive.driven += gmpElapsedTime;
  if (g_drive.driven >= gmcDriveSeconds())
    close(gmcStartupMap()[0] ? "the scripted race is over" : "the scripted run is over");
}

int32_t driveProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_TIMER: frame(); return 1;
    case GM_RACE_START:
      if (!g_drive.started && g_drive.keyboard) {
        g_drive.started = true;
        playerPosition(&g_drive.start);
        holdThrottle();
      }
      return 1;
    default: return gmIdleSystemProc(message, sender, param, userData, self);
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

std::vector<int32_t> gmcLayoutKeyScans(int32_t layout, int32_t action) {
  InputDeviceManager* manager = gmInputGetManager();
  const INPActionMap* map = gmcGetLayout(layout);
  INPDevice* device = manager ? manager->GetKeyboard() : nullptr;
  auto* keyboard = device && device->GetType() == INP_TYPE_KEYBOARD ? static_cast<DEV_KEYBOARD*>(device) : nullptr;
  std::vector<int32_t> scans;
  for (int32_t slot = 0; keyboard && map && slot < INP_ACTION_BINDINGS && scans.empty(); ++slot) {
    const INPBinding* b = map->GetBinding(action, slot);
    if (!b || b->kind != INP_KIND_KEYBOARD) continue;
    for (int32_t k = 0; k < b->keyCount && k < INP_BINDING_KEYS; ++k)
      for (int32_t scan = 1; scan < INP8_KEYS; ++scan)
        if (keyboard->ControlOfScan(scan) == b->keys[k]) {
          scans.push_back(scan);
          break;
        }
  }
  return scans;
}

void _gmDriveInstall() {
  g_drive = Drive{};
  if (gmcDriveSeconds() <= 0) return;
  inpSetSystemFactory([] {
    std::unique_ptr<inp8System> system = inp8CreateSystem(false);
    g_drive.keyboard = system->AddScript(INP8_KIND_KEYBOARD, "Scripted keyboard");
    system->AddScript(INP8_KIND_MOUSE, "Scripted mouse");
    return system;
  });
  g_drive.createdMs = winTimeMs();
  if (!gmpCreateAddress(GM_ADR_DRIVE, 0, GMPA_SYSTEM | GMPA_ENABLED, driveProc, 0, GM_DRIVE_PRIORITY))
    vekError("-drive: can't create its address");
}

void _gmDriveRemove() {
  if (gmcDriveSeconds() <= 0) return;
  inpSetSystemFactory({});
  if (gmpFindAddress(GM_ADR_DRIVE, 0)) gmpDestroyAddress(GM_ADR_DRIVE, 0);
  g_drive = Drive{};
}
