// The game's system addresses: created in a fixed order by game event 11
// and destroyed by event 24 (the command address and the AI emulation stay
// until the message framework ends). Addresses of modules not built yet
// answer as idle system addresses.
// Depends on the message framework and the light effects of the engine.
#include "game/level/gm_level_local.h"

#include "core/messages/gmp.h"
#include "engine/flare/flare.h"

#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

struct SystemAddress {
  uint32_t classId;
  int32_t priority;
  gmpPROC proc;
  uint32_t flags;
};

constexpr int32_t GM_COMMAND_PRIORITY = 10;
#define GM_SUN_MARKER "SUN_AF"
constexpr int32_t GM_SUN_VIEWS = 2;

// Event 11's order up to the light effects; the '&CMD' address and 'GMSI' follow them.
constexpr SystemAddress kFirst[] = {
    {GM_ADR_SERVER, 99, gmServerProc, GMPA_SYSTEM},       {GM_ADR_AI_EMULATION, 99, gmAIEmuProc, GMPA_SYSTEM},
    {GM_ADR_SYSTEM, 1, _gmSysProc, GMPA_SYSTEM},          {GM_ADR_INTERFACE, 81, gmIdleSystemProc, GMPA_SYSTEM},
    {GM_ADR_RACE, 2, _gmRaceProc, GMPA_SYSTEM},           {GM_ADR_SOUND, 80, gmsSoundProc, GMPA_SYSTEM},
    {GM_ADR_SCENE_SCRIPT, 18, gmScriptProc, GMPA_SYSTEM}, {GM_ADR_ACP, 20, gmIdleSystemProc, GMPA_SYSTEM},
    {GM_ADR_WATER, 79, gmIdleSystemProc, GMPA_SYSTEM},    {GM_ADR_FOG, 20, gmIdleSystemProc, GMPA_SYSTEM},
    {GM_ADR_SPLASH, 21, gmIdleSystemProc, GMPA_SYSTEM},   {GM_ADR_BURST, 55, gmIdleSystemProc, GMPA_SYSTEM},
};
constexpr SystemAddress kMenuCursor = {GM_ADR_MENU_CURSOR, 10, gmCursorProc, GMPA_SYSTEM | GMPA_ENABLED};

// Event 24's order; 'G_IF' goes after the light effects.
constexpr uint32_t kDestroyed[] = {GM_ADR_SYSTEM, GM_ADR_RACE,        GM_ADR_SOUND, GM_ADR_SCENE_SCRIPT,
                                   GM_ADR_ACP,    GM_ADR_WATER,       GM_ADR_FOG,   GM_ADR_SPLASH,
                                   GM_ADR_BURST,  GM_ADR_MENU_CURSOR, GM_ADR_SERVER};

// ---- internal functions ----------------------------------------------------

// A handler installed by a module above the game manager replaces ours.
bool create(const SystemAddress& a) {
  const gmCLASSPROC installed = gmGetClassProc(a.classId);
  if (gmpCreateAddress(a.classId, 0, a.flags, installed ? installed : a.proc, 0, a.priority)) return true;
  char id[5];
  vekError("Can't create system address %s", gmpID2Str(a.classId, id));
  return false;
}

}  // namespace

// ---- public functions ------------------------------------------------------

// Every address is tried, also after a failure.
int32_t gmCreateSystemAddresses() {
  bool ok = true;
  for (const SystemAddress& a : kFirst) ok = create(a) && ok;
  ok = flareInitShine(FLARE_SHINE_CLASS, FLARE_SHINE_PRIORITY) && ok;
  ok = flareInitSun(GM_SUN_MARKER, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, GM_SUN_VIEWS) && ok;
  ok = gmpCreateAddress(GM_CLASS_COMMAND, gmpGetFreeNmb(GM_CLASS_COMMAND), GMPA_SYSTEM, _gmMap2PlCmd, 0,
                        GM_COMMAND_PRIORITY) &&
       ok;
  ok = create(kMenuCursor) && ok;
  return ok ? 1 : 0;
}

void gmDestroySystemAddresses() {
  for (uint32_t classId : kDestroyed)
    if (gmpFindAddress(classId, 0)) gmpDestroyAddress(classId, 0);
  flareTermShine();
  flareTermSun();
  if (gmpFindAddress(GM_ADR_INTERFACE, 0)) gmpDestroyAddress(GM_ADR_INTERFACE, 0);
}

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kIdleQuiet[] = {GMP_AFTER_CAMERA_CHANGE, GM_FRAME_TICK2, GM_FRAME_TICK3};

// A system address of a module not built: the life-cycle messages are taken, nothing else.
int32_t gmIdleSystemProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE)
    gmpSetQuietMessages(gmIdleSystemProc, kIdleQuiet, static_cast<int32_t>(std::size(kIdleQuiet)));
  return message < GMP_FIRST_USER || message == GMP_TIMER_CLASS || (message >= GMP_RENDER && message <= GMP_TERM)
             ? 1
             : 0;
}
