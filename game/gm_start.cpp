// The two start-up addresses: '&DLL', which will bind the shared library,
// and '&STA', which runs the start-up stages one per frame from a table and
// destroys itself after the last, so the game runs. The table holds the
// stages whose work exists; each module adds its rows as it lands. A stage
// that fails destroys '&STA', which reports the stage's code and quits; the
// shutdown then tears down the stages below it, highest first.
// Depends on the message framework, the framework's log and the game's
// configuration half (config.gm, command files, the log's close points).
#include "game/gm_local.h"

#include "core/dataio/tio.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"

// ---- types -----------------------------------------------------------------

namespace {

// A stage's action answers 1 next, 0 fail, -1 run again next frame.
struct Stage {
  int32_t number;
  const char* name;
  int32_t (*action)();
  void (*teardown)();  // null: nothing to undo
  int32_t code;        // failure code; 0 for a stage that cannot fail
};

// ---- state -----------------------------------------------------------------

int32_t g_stage = 0;
bool g_silent = false;  // the destroy of a close during start-up reports nothing

// ---- internal functions ----------------------------------------------------

int32_t debugModule() { return gmpCreateAddress(GM_ADR_DEBUG, 0, GMPA_SYSTEM, _gmdProc, 0, 3) ? 1 : 0; }
void debugModuleEnd() { gmpDestroyAddress(GM_ADR_DEBUG, 0); }

int32_t configGm() { return _gmcReadConfigGM() ? 1 : 0; }

int32_t debugLevel() {
  tioSetHandle(nullptr);
  _gmLogStartupClose(0);
  return 1;
}

int32_t hardware() { return gmInitHardware(0) ? 1 : 0; }

int32_t autoexecGm() {
  vekPrint("Loading %s", GM_AUTOEXEC_GM);
  gmcExecFile(GM_AUTOEXEC_GM);  // the start-up goes on whatever it held
  return 1;
}

int32_t debugGm() {
  if (!gmcIsDevMode()) return 1;
  vekPrint("Loading %s", GM_DEBUG_GM);
  if (!gmcExecFile(GM_DEBUG_GM)) vekWarning("Error loading %s", GM_DEBUG_GM);
  return 1;
}

// The successful end: the log closes unless config.gm asked to keep it, and
// '&STA' goes, so the game runs.
int32_t lastStage() {
  if (gmGameEvent(GM_EVENT_LAST) == -1) return -1;
  _gmLogStartupClose(1);
  gmpDestroyAddress(GM_ADR_STARTUP, 0);
  return 1;
}

constexpr Stage kStages[] = {
    {4, "_GM_INIT_DEBUG", debugModule, debugModuleEnd, 504},
    {20, "_GM_INIT_CONFIG_GM", configGm, nullptr, 520},
    {21, "_GM_INIT_DEBUG_LEVEL", debugLevel, nullptr, 0},
    {88, "_GM_INIT_HARDWARE", hardware, gmReleaseHardware, 588},
    {105, "_GM_INIT_AUTOEXEC_GM", autoexecGm, nullptr, 605},
    {107, "_GM_INIT_DEBUG_GM", debugGm, nullptr, 0},
    {GM_STAGE_LAST, "_GM_INIT_LAST", lastStage, nullptr, 0},
};

const Stage* findStage(int32_t number) {
  for (const Stage& s : kStages)
    if (s.number == number) return &s;
  return nullptr;
}

int32_t failCode(int32_t number) {
  const Stage* s = findStage(number);
  return s && s->code ? s->code : 500;
}

// Reports a failed start-up; the shared library's report is not bound yet,
// so the code goes to the error channel.
void startupFail(int32_t number, int32_t subCode) {
  vekError("Start-up failed at stage %i: code %i (%i)", static_cast<int>(number),
           static_cast<int>(failCode(number)), static_cast<int>(subCode));
  gmQuit();
}

// One step: numbers without a stage are passed over in the same frame.
void startupStep() {
  int32_t pre = gmGameEvent(GM_EVENT_STAGE);
  if (pre == -1) return;
  if (pre == 0) {
    gmpDestroyAddress(GM_ADR_STARTUP, 0);
    return;
  }
  const Stage* stage = nullptr;
  while (g_stage <= GM_STAGE_LAST && !(stage = findStage(g_stage))) ++g_stage;
  if (!stage) {
    gmpDestroyAddress(GM_ADR_STARTUP, 0);
    return;
  }
  vekLogPrintf(8, "Start-up stage %i %s\n", static_cast<int>(stage->number), stage->name);
  int32_t rc = stage->action();
  if (rc == -1) return;
  if (rc == 0) {
    gmpDestroyAddress(GM_ADR_STARTUP, 0);
    return;
  }
  if (stage->number != GM_STAGE_LAST) ++g_stage;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t _gmDllProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE: return 1;  // nothing to bind yet: the library's entry points come with the binding
    case GMP_DESTROY: gmdClearKeySequences(); return 1;
    default: return 0;
  }
}

int32_t _gmStartupProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  switch (message) {
    case GMP_CREATE:
      g_stage = 0;
      g_silent = false;
      _gmResetGameEvents();
      gmpSetGMPIdle();  // the framework is idle during the start-up
      return 1;
    case GMP_TIMER: startupStep(); return 1;
    case GMP_DRAW: gmGameEvent(GM_EVENT_STARTUP_FRAME); return 1;
    case GMP_DESTROY:
      gmpClearGMPIdle();
      if (g_stage != GM_STAGE_LAST && g_stage != 0 && !g_silent) startupFail(g_stage, 0);
      return 1;
    case GMP_TIMER_CLASS:
    case GMP_INIT_APP: return 1;
    default: return 0;
  }
}

int32_t _gmStartupStage() { return g_stage; }

void _gmStartupDestroySilently() {
  if (!gmpFindAddress(GM_ADR_STARTUP, 0)) return;
  g_silent = true;
  gmpDestroyAddress(GM_ADR_STARTUP, 0);
  g_silent = false;
}

void _gmStartupTeardown() {
  gmGameEvent(GM_EVENT_TERM_FIRST);
  for (int32_t n = g_stage - 1; n >= 1; --n)
    if (const Stage* s = findStage(n); s && s->teardown) s->teardown();
}
