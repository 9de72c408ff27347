// The game's classes and script constants: the interface controls (game
// event 12), the world objects (event 14) with their default priorities, and
// the named constants message scripts may use (event 7). Classes whose
// module is not built yet answer through the stand-in handler.
// Depends on the message framework, the script compiler and the particles.
#include "game/gm_local.h"

#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/part/part.h"
#include "engine/svc/svc.h"

#include <iterator>

// ---- state -----------------------------------------------------------------

namespace {

constexpr int32_t UI_PRIORITY = 99;

constexpr gmSCRIPTCONST kScriptConsts[] = {
    {"TRUE", 1},
    {"FALSE", 0},
    {"NULL", 0},
    {"GMP_CREATE", GMP_CREATE},
    {"GMP_DESTROY", GMP_DESTROY},
    {"GMP_TIMER", GMP_TIMER},
    {"GMP_SET_USERDATA", GMP_SET_USERDATA},
    {"GMP_SYSTEM_STOP", GMP_SYSTEM_STOP},
    {"GMP_SYSTEM_RESUME", GMP_SYSTEM_RESUME},
    {"GMP_SUSPENDED", GMP_SUSPENDED},
    {"GMP_RESUMED", GMP_RESUMED},
    {"GMP_SET_FOCUS", GMP_SET_FOCUS},
    {"GMP_KILL_FOCUS", GMP_KILL_FOCUS},
    {"GMP_TIMER_CLASS", GMP_TIMER_CLASS},
    {"GMP_INIT_APP", GMP_INIT_APP},
    {"GMP_TERM_APP", GMP_TERM_APP},
    {"GMP_INIT_MAP", GMP_INIT_MAP},
    {"GMP_TERM_MAP", GMP_TERM_MAP},
    {"GMP_INIT", GMP_INIT},
    {"GMP_TERM", GMP_TERM},
    {"GMP_KEY_PRESSED", GMP_KEY_PRESSED},
    {"GMP_INIT_DIALOG", GMP_INIT_DIALOG},
    {"GMP_TERM_DIALOG", GMP_TERM_DIALOG},
    {"GMP_NOTIFY", GMP_NOTIFY},
};

// The interface's controls, all at the interface priority.
constexpr gmCLASSDEF kUIClasses[] = {
    {GM_CLASS_COCKPIT, "GMR_Cockpit", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_ENUM, "GMR_Enum", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_EDIT, "GMR_Edit", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_STATIC, "GMR_Static", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_BUTTON, "GMR_Button", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_HOTKEY, "GMR_HotKey", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_SLIDER, "GMR_Slider", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_PROGRESS, "GMR_Progress", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_HEADER, "GMR_Header", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_SHOTLIST, "GMR_ShotList", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_TABLE, "GMR_Table", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_SCROLLBAR, "GMR_VSrollBar", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_PREVIEW, "GMR_AnimPreview", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_CHAT, "GMR_ChatConsole", UI_PRIORITY, _gmStandInClassProc},
    {GM_CLASS_MINIMAP, "GMR_MapRacer", UI_PRIORITY, _gmStandInClassProc},
};

// The world's objects; the particles register through their engine module.
constexpr gmCLASSDEF kWorldClasses[] = {
    {CAR_CLASS_ID, "Car", 50, _gmStandInClassProc},
    {'STON', "Stone", 51, _gmStandInClassProc},
    {'PEOP', "People", 55, _gmStandInClassProc},
    {'GULL', "Seagull", 56, _gmStandInClassProc},
    {'CRAB', "Crab", 57, _gmStandInClassProc},
    {'SPDR', "Spider", 58, _gmStandInClassProc},
    {'DOG$', "Dog", 60, _gmStandInClassProc},
    {'GUAM', "Guard", 62, _gmStandInClassProc},
    {'VULT', "Vulture", 54, _gmStandInClassProc},
    {'RDCR', "RoadCar", 59, _gmStandInClassProc},
    {PART_CLASS, nullptr, 81, nullptr},
    {'SHIN', "Shine", 65, _gmStandInClassProc},
    {CAR_DUMMY_CLASS_ID, "CarDummy", 80, _gmStandInClassProc},
};

// Handlers installed by the modules above the game manager.
struct InstalledProc {
  uint32_t classId;
  gmCLASSPROC proc;
};
// Room for every class of the tables above; a module beyond it is refused
// with an error.
constexpr size_t kInstalledMax = std::size(kUIClasses) + std::size(kWorldClasses) + 16;
InstalledProc g_installed[kInstalledMax] = {};

// ---- internal functions ----------------------------------------------------

// Every row is tried; 1 when all registered.
int32_t registerAll(const gmCLASSDEF* rows, int32_t count) {
  int32_t all = 1;
  for (int32_t i = 0; i < count; ++i) {
    const gmCLASSDEF& c = rows[i];
    const gmCLASSPROC installed = gmGetClassProc(c.classId);
    const gmpPROC proc = installed && c.proc ? installed : c.proc;
    const int ok =
        proc ? gmpRegisterClass(c.classId, c.name, proc, c.priority) : partInitClass(c.classId, c.priority);
    if (!ok) {
      char id[5];
      vekError("Class %s not registered", gmpID2Str(c.classId, id));
      all = 0;
    }
  }
  return all;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmSetClassProc(uint32_t classId, gmCLASSPROC proc) {
  InstalledProc* free = nullptr;
  for (InstalledProc& p : g_installed) {
    if (p.proc && p.classId == classId) {
      p.proc = proc;
      return;
    }
    if (!p.proc && !free) free = &p;
  }
  if (!proc) return;
  if (!free) {
    vekError("gmSetClassProc: no room for another class handler");
    return;
  }
  *free = {classId, proc};
}

gmCLASSPROC gmGetClassProc(uint32_t classId) {
  for (const InstalledProc& p : g_installed)
    if (p.proc && p.classId == classId) return p.proc;
  return nullptr;
}

const gmCLASSDEF* _gmUIClassTable(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kUIClasses));
  return kUIClasses;
}

const gmCLASSDEF* _gmWorldClassTable(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kWorldClasses));
  return kWorldClasses;
}

const gmSCRIPTCONST* _gmScriptConstTable(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kScriptConsts));
  return kScriptConsts;
}

void gmRegisterScriptConsts() {
  for (const gmSCRIPTCONST& c : kScriptConsts) scrpAddConst(c.name, c.value);
}

int32_t gmRegisterUIClasses() { return registerAll(kUIClasses, static_cast<int32_t>(std::size(kUIClasses))); }

int32_t gmRegisterWorldClasses() {
  return registerAll(kWorldClasses, static_cast<int32_t>(std::size(kWorldClasses)));
}

// Every class whose module is not built: an empty object or control that
// takes its life-cycle messages and nothing else.
int32_t _gmStandInClassProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  const bool framework = message >= GMP_CREATE && message <= GMP_TIMER;
  const bool game = message == GMP_TIMER_CLASS || (message >= GMP_INIT_APP && message <= GMP_TERM);
  return framework || game ? 1 : 0;
}
