// The library's entry points that belong to no dialog or reader: the handler
// of its '&CMD' address, whose creation starts the library's own math tables
// and data I/O and whose message GM_MSG_SCREEN_SIZE puts the crash handler
// back, the folder table, the pack file and the "RHW" defaults.
#include "core/dataio/files/tiofiles.h"
#include "core/dataio/tio.h"
#include "gamelib/gamelib_local.h"
#include "math/r3d.h"
#include "platform/win/wincrash.h"
#include "platform/win/windisplay.h"

// ---- types -----------------------------------------------------------------

namespace {

struct PathEntry {
  char kind[VEKG_PATH_KIND];
  char folder[VEK_PATH_MAX];
};

// ---- state -----------------------------------------------------------------

PathEntry g_paths[VEKG_PATHS];
int32_t g_pathCount = 0;

// ---- internal functions ----------------------------------------------------

constexpr const char* RHW_SECTION = VEKG_RHW_SECTION;
vekPtrInt g_rhwStore = VEKCFG_APP;
constexpr uint16_t RHW_DRIVER_MAX = 256;

bool addInt(vekPtrInt store, const char* key, int32_t def) {
  vekCFGVALUE* v = vekCfgAddInt(store, RHW_SECTION, key);
  return v && vekCfgSetDefault(v, def);
}

int32_t desktopDepth() {
  winDISPLAY d{};
  return winGetDisplay(0, &d) && d.depth > 0 ? d.depth : 32;
}

// The library's data I/O reports into the host's log.
int logError(const char* text) { return vekLogPrintf(2, "%s\n", text ? text : ""); }
int logWarning(const char* text) { return vekLogPrintf(3, "%s\n", text ? text : ""); }

bool start() {
  if (!(r3dInit() & 1)) return false;
  if (!tioInit()) {
    r3dTerm();
    return false;
  }
  tioSetErrorCB(logError);
  tioSetWarningCB(logWarning);
  // The key and the section are made once; a failure undoes the start.
  if (!vekgCreateRegKey() || !vekgRhwDefaults(VEKCFG_APP)) {
    tioTerm(0);
    r3dTerm();
    return false;
  }
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void vekgSetPath(const char* kind, const char* folder) {
  if (g_pathCount >= VEKG_PATHS) return;
  PathEntry& e = g_paths[g_pathCount++];
  vekStrCopy(e.kind, sizeof e.kind, kind ? kind : "");
  vekStrCopy(e.folder, sizeof e.folder, folder ? folder : "");
}

int32_t vekgPathCount() { return g_pathCount; }

tioPACK* vekgSetPackFile(const char* path, const char* password) { return tioPackLoadRoot(path, password); }

vekPtrInt vekgRhwStore() { return g_rhwStore; }

int vekgRhwDefaults(vekPtrInt store) {
  g_rhwStore = store;
  if (!vekCfgAddSection(store, RHW_SECTION)) return 0;
  vekCFGVALUE* driver = vekCfgAddString(store, RHW_SECTION, "Driver", RHW_DRIVER_MAX);
  bool ok = driver && vekCfgSetDefault(driver, "");
  const struct {
    const char* key;
    int32_t def;
  } ints[] = {{"XResolution", 640}, {"YResolution", 480}, {"BPP", desktopDepth()}, {"WindowMode", 0},
              {"WaitWSync", 0},     {"WaitPending", 1},   {"DeactOff", 1},         {"ActOn", 1},
              {"ShowShift", 1},     {"Monitor", 0}};
  for (const auto& i : ints) ok = addInt(store, i.key, i.def) && ok;
  return ok ? 1 : 0;
}

int32_t vekgHandler(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  switch (message) {
    case GMP_CREATE: return start() ? 1 : 0;
    case GMP_DESTROY:
      vekgFreeLanguage();
      tioTerm(0);
      r3dTerm();
      return 1;
    case GM_MSG_SCREEN_SIZE:
      // The video device or another part may have put its own handler in.
      winCrashInstall(VEKG_LOG_FILE);
      return 1;
    default: break;
  }
  return message == GMP_COMMAND || message == GMP_TIMER_CLASS || (message >= GMP_INIT_APP && message <= GMP_TERM)
             ? 1
             : 0;
}
