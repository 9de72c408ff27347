// The scripted runs of -drive and -keys, for headless runs (`make run`
// without a display): the input layer gets a scripted keyboard in place of
// the platform's devices. -keys presses keys on it as a player does, waits
// and saves frames, once the start-up is over and while no map loads or
// unloads; without -drive the window is closed after its last step. With
// -drive the keys of player 1's throttle in the race layout go down when
// the race starts, and the window is closed the given seconds of race
// later. Without a start-up map or key script there is no race: the
// seconds run from the start-up's end, on the first screen. A race that has
// not started within GM_DRIVE_WAIT_MS of the game's clock ends the run too,
// with an error, and so does a key script that cannot be read.
// Depends on the message framework, the input layer's devices and layouts,
// the platform's scripted input devices and its clock.
#include "game/gm_messages.h"
#include "game/input/gm_input_local.h"
#include "game/settings/gm_layout.h"

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "math/r3d.h"
#include "platform/input8/input8.h"
#include "platform/win/winclock.h"
#include "platform/win/winwindow.h"
#include "services/input/inp.h"

#include <strings.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t GM_DRIVE_PRIORITY = 17;      // after 'GINP' has read the devices
constexpr uint32_t GM_DRIVE_WAIT_MS = 180000;  // start-up, map load and countdown on a slow machine

constexpr struct {
  const char* name;
  int32_t scan;
} kKeyNames[] = {{"tab", INP8_SC_TAB},     {"enter", INP8_SC_RETURN}, {"esc", INP8_SC_ESCAPE},
                 {"space", INP8_SC_SPACE}, {"back", INP8_SC_BACK},    {"up", INP8_SC_UP},
                 {"down", INP8_SC_DOWN},   {"left", INP8_SC_LEFT},    {"right", INP8_SC_RIGHT},
                 {"f7", INP8_SC_F7}};
// The letters by rows of the keyboard, each row's scan codes in a run.
constexpr struct {
  const char* letters;
  int32_t scan;
} kLetterRows[] = {{"qwertyuiop", INP8_SC_Q}, {"asdfghjkl", INP8_SC_A}, {"zxcvbnm", INP8_SC_Z}};
#define GM_KEYS_SHOT "shot="

struct Drive {
  inp8Script* keyboard = nullptr;  // owned by the input system
  bool started = false, closed = false;
  float driven = 0;  // seconds of race
  uint32_t createdMs = 0;
  r3dV start{};  // the player's car at the start
  std::vector<gmKEYSTEP> keys;
  bool keysBad = false;  // the script could not be read: the run ends at once
  size_t keyAt = 0;      // the step running
  float waited = 0;      // seconds of the running wait
  bool keyDown = false;  // the running key step's key is down
};
Drive g_drive;

bool keyScript() { return gmcKeyScript()[0] != 0; }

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

// One word of a key script; false for a word that is none of the steps.
bool keyStep(const std::string& word, gmKEYSTEP* step) {
  for (const auto& k : kKeyNames)
    if (strcasecmp(word.c_str(), k.name) == 0) {
      step->kind = GM_KEYSTEP_KEY;
      step->scan = k.scan;
      return true;
    }
  if (word.size() == 1) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    step->kind = GM_KEYSTEP_KEY;
    step->typed = c;
    for (const auto& row : kLetterRows)
      if (const char* at = std::strchr(row.letters, c); at && c) step->scan = row.scan + int32_t(at - row.letters);
    if (step->scan) return true;
    *step = gmKEYSTEP{};
  }
  const size_t prefix = std::strlen(GM_KEYS_SHOT);
  if (word.compare(0, prefix, GM_KEYS_SHOT) == 0) {
    step->kind = GM_KEYSTEP_SHOT;
    step->file = word.substr(prefix);
    return !step->file.empty() && step->file.size() < GM_KEYS_FILE_MAX;
  }
  double seconds = 0;
  const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), seconds);
  // Judged as the float it is kept in: a wait too short for it would be 0.
  const auto kept = static_cast<float>(seconds);
  if (error != std::errc() || stop != word.data() + word.size() || !(kept > 0) || kept > GM_KEYS_WAIT_MAX)
    return false;
  step->kind = GM_KEYSTEP_WAIT;
  step->seconds = kept;
  return true;
}

// A letter goes to the game window as well, as a real key would.
void windowKey(const gmKEYSTEP& step, int32_t kind) {
  if (!step.typed) return;
  const char name[2] = {step.typed, 0};
  winEVENT e;
  e.kind = kind;
  e.key = winKeycodeFromName(name);
  if (e.key) winPushEvent(e);
}

// One frame of the key script, between two reads of the devices; it waits
// while the start-up runs and while a map loads or unloads.
void keysFrame() {
  Drive& d = g_drive;
  if (d.keyAt >= d.keys.size() || !d.keyboard) return;
  if (gmpFindAddress(GM_ADR_STARTUP, 0) || gmpFindAddress(GM_ADR_LOAD, 0) || gmpFindAddress(GM_ADR_UNLOAD, 0))
    return;
  const gmKEYSTEP& step = d.keys[d.keyAt];
  switch (step.kind) {
    case GM_KEYSTEP_WAIT:
      d.waited += gmpElapsedTime;
      if (d.waited < step.seconds) return;
      d.waited = 0;
      break;
    case GM_KEYSTEP_KEY:
      d.keyDown = !d.keyDown;
      if (d.keyDown) {
        // Where the earlier keys left the focus, for whoever writes a script.
        gmpDIALOG* top = gmpGetTopDialog();
        vekLogPrintf(5, "-keys: step %i, the focus on item %i\n", static_cast<int>(d.keyAt + 1),
                     top && top->curItem ? static_cast<int>(top->curItem->number) : -1);
        d.keyboard->KeyDown(step.scan);
        windowKey(step, WIN_EVENT_KEY_DOWN);
        return;
      }
      d.keyboard->KeyUp(step.scan);
      windowKey(step, WIN_EVENT_KEY_UP);
      break;
    case GM_KEYSTEP_SHOT: gmdSaveFramePng(step.file.c_str()); break;
  }
  if (++d.keyAt == d.keys.size()) vekPrint("-keys: the key script is over");
}

void frame() {
  if (g_drive.keysBad) {
    close("the key script cannot be read");
    return;
  }
  keysFrame();
  // Without -drive the key script alone ends the run.
  if (gmcDriveSeconds() <= 0) {
    if (g_drive.keyAt >= g_drive.keys.size()) close("the key script is over");
    return;
  }
  if (!g_drive.started && !gmcStartupMap()[0] && !keyScript() && !gmpFindAddress(GM_ADR_STARTUP, 0))
    g_drive.started = true;
  if (!g_drive.started) {
    if (winTimeMs() - g_drive.createdMs > GM_DRIVE_WAIT_MS) {
      vekError("-drive: the race did not start");
      close("no race");
    }
    return;
  }
  g_drive.driven += gmpElapsedTime;
  if (g_drive.driven >= gmcDriveSeconds())
    close(gmcStartupMap()[0] || keyScript() ? "the scripted race is over" : "the scripted run is over");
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

bool gmReadKeyScript(const char* text, std::vector<gmKEYSTEP>* steps, std::string* error) {
  for (const char* p = text ? text : ""; *p;) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t') ++end;
    if (end == p) break;
    const std::string word(p, end);
    p = end;
    if (steps->size() >= GM_KEYS_STEPS_MAX) {
      *error = "more than " + std::to_string(GM_KEYS_STEPS_MAX) + " steps";
      return false;
    }
    gmKEYSTEP step;
    if (!keyStep(word, &step)) {
      *error = "\"" + word +
               "\" is no key name (tab, enter, esc, space, back, up, down, left, right, f7, a letter), wait "
               "in seconds (up to " +
               std::to_string(static_cast<int>(GM_KEYS_WAIT_MAX)) + ") or " GM_KEYS_SHOT "<file>";
      return false;
    }
    steps->push_back(step);
  }
  return true;
}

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
  if (gmcDriveSeconds() <= 0 && !keyScript()) return;
  std::string error;
  g_drive.keysBad = !gmReadKeyScript(gmcKeyScript(), &g_drive.keys, &error);
  if (g_drive.keysBad) vekError("-keys: %s", error.c_str());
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
  if (gmcDriveSeconds() <= 0 && !keyScript()) return;
  inpSetSystemFactory({});
  if (gmpFindAddress(GM_ADR_DRIVE, 0)) gmpDestroyAddress(GM_ADR_DRIVE, 0);
  g_drive = Drive{};
}
