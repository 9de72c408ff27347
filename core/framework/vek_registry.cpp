// Registry set-up: the shared and per-application keys that name the data
// and configuration folders and the store file names, read from the per-user
// registry store of platform/win. Missing values take their defaults (unless
// a caller wants them fatal); a write that fails is only a warning, since the
// store belongs to the user and should always be writable.
#include "core/framework/vek_cfg_local.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"

#include <cstdlib>
#include <cstring>
#include <string>

// ---- state -----------------------------------------------------------------

namespace {

// Parent of the shared key and of each application's key; _vekLoadAppCfg appends the name and the
// version to it.
constexpr const char* KEY_STUDIO = "SOFTWARE\\Vekstan Studio";
constexpr const char* KEY_SHARED = "SOFTWARE\\Vekstan Studio\\VEK Shared";
// A stored version below this is raised to it by readVersion, while a higher one is left as it
// stands.
constexpr uint32_t KEY_VERSION = 4;
// The registry readers answer only yes or no, so this one code is reported for a missing key and a
// missing value alike.
constexpr int32_t CODE_NOT_FOUND = 2;

// Filled by both loaders and handed out by address through vekGetRegInfo, so a later load changes
// what earlier callers see.
vekREGINFO g_reg = {};

// ---- internal functions ----------------------------------------------------

void setPath(char* dst, const std::string& text) { vekStrCopy(dst, VEK_PATH_MAX, text.c_str()); }

// An empty path stays empty instead of turning into a root. The last test keeps room for the
// delimiter and the closing zero: a path of VEK_PATH_MAX - 1 characters is left as it is.
void endWithDelimiter(char* path) {
  size_t n = std::strlen(path);
  if (n && path[n - 1] != '\\' && path[n - 1] != '/' && n + 1 < VEK_PATH_MAX) {
    path[n] = '\\';
    path[n + 1] = 0;
  }
}

// A null value means that the key itself could not be created. The caller goes on with the value
// it has in memory.
void writeFailed(const char* key, const char* value) {
  vekWarning("Registry: cannot store %s\\%s", key, value ? value : "");
}

// No handle is kept: the key is only checked and created here, and each later read or write names
// it again by its full path.
void openKey(uint32_t level, const char* key, int32_t quiet) {
  vekLogPrintf(level, "Open registry key %s\n", key);
  if (winRegKeyExists(key)) return;
  // This call ends the process, so the creation below is reached only when quiet is nonzero.
  if (!quiet) _vekShowFatalMessage("RegOpenKeyEx", key, CODE_NOT_FOUND);
  vekLogPrintf(level, "Failed, create registry key %s\n", key);
  if (!winRegCreateKey(key)) writeFailed(key, nullptr);
}

// In quiet mode a missing value is written back with its default, so the next start finds it. The
// default is returned even when that write fails.
uint32_t readNumber(uint32_t level, const char* key, const char* name, uint32_t def, int32_t quiet) {
  vekLogPrintf(level, "Reg: request %s\n", name);
  uint32_t v;
  if (winRegGetDword(key, name, &v)) return v;
  if (!quiet) _vekShowFatalMessage("RegQueryValueEx", name, CODE_NOT_FOUND);
  vekLogPrintf(level, "Reg: store %s\n", name);
  if (!winRegSetDword(key, name, def)) writeFailed(key, name);
  return def;
}

std::string readText(uint32_t level, const char* key, const char* name, const std::string& def, int32_t quiet) {
  vekLogPrintf(level, "Reg: request %s\n", name);
  std::string v;
  if (winRegGetText(key, name, &v)) return v;
  if (!quiet) _vekShowFatalMessage("RegQueryValueEx", name, CODE_NOT_FOUND);
  vekLogPrintf(level, "Reg: store %s\n", name);
  if (!winRegSetText(key, name, def.c_str())) writeFailed(key, name);
  return def;
}

// The default of 0 lies below KEY_VERSION, so a missing value takes the update path: a quiet first
// run stores 0, then 4, and returns 4. A stored 6 comes back unchanged.
uint32_t readVersion(uint32_t level, const char* key, int32_t quiet) {
  uint32_t version = readNumber(level, key, "vekVersion", 0, quiet);
  vekLogPrintf(level, "Shared key version: %i (build on %i)\n", static_cast<int>(version),
               static_cast<int>(KEY_VERSION));
  if (version < KEY_VERSION) {
    version = KEY_VERSION;
    if (winRegSetDword(key, "vekVersion", version)) vekLogPrintf(level, "Reg: %s updated\n", "vekVersion");
    else writeFailed(key, "vekVersion");
  }
  return version;
}

// Damaged lines of the registry store and its failed writes reach the log.
void registryReport(const char* text) {
  // The text goes through "%s" because a percent sign in a damaged line would otherwise be read as
  // a format.
  vekWarning("%s", text ? text : "");
  vekLogPrintf(3, "%s\n", text ? text : "");
}

// The static's initializer runs once, so whichever loader comes first sets the reporter. Both call
// this before they touch a key, so that reports from the first access are caught too.
void routeRegistryReports() {
  static const bool routed = (winRegSetReporter(registryReport), true);
  (void)routed;
}

// The folder the original took from the system's program files setting. Here
// it is the user's own configuration folder, so every default below lies
// where the user may write.
std::string programFilesDir() { return winConfigHome(); }

}  // namespace

// ---- public functions ------------------------------------------------------

const vekREGINFO* vekGetRegInfo() { return &g_reg; }

// Returns 1 whenever it returns: with quiet at 0, a missing key or value ends the process instead.
int _vekLoadCommonCfg(int32_t quiet) {
  const uint32_t level = 3;
  vekLogPrintf(8, "_vekLoadCommonCfg(): %i\n", static_cast<int>(quiet));
  routeRegistryReports();
  openKey(level, KEY_STUDIO, quiet);
  openKey(level, KEY_SHARED, quiet);
  g_reg.sharedVersion = readVersion(level, KEY_SHARED, quiet);
  std::string base = programFilesDir();
  setPath(g_reg.sharedFilesDir, readText(level, KEY_SHARED, "SharedFilesDir", "", quiet));
  setPath(g_reg.configFilesDir, readText(level, KEY_SHARED, "ConfigFilesDir", base + "\\Vekstan Studio", quiet));
  setPath(g_reg.localFilesDir,
          readText(level, KEY_SHARED, "LocalFilesDir", base + "\\Vekstan Studio\\Programs", quiet));
  setPath(g_reg.localFilesTbl,
          readText(level, KEY_SHARED, "LocalFilesTbl", base + "\\Vekstan Studio\\DataFiles", quiet));
  std::string configFile = readText(level, KEY_SHARED, "ConfigFile", "common.vek", quiet);
  endWithDelimiter(g_reg.sharedFilesDir);
  // Must come before the join below, which adds no delimiter of its own. The two local folders are
  // kept without an added one.
  endWithDelimiter(g_reg.configFilesDir);
  setPath(g_reg.commonConfig, std::string(g_reg.configFilesDir) + configFile);
  vekLogPrintf(level, "vekSharedName: %s\n", g_reg.commonConfig);
  vekLogPrintf(level, "vekSharedDir:  %s\n", g_reg.sharedFilesDir);
  vekLogPrintf(level, "vekConfigDir:  %s\n", g_reg.configFilesDir);
  return 1;
}

// Run _vekLoadCommonCfg first: the configuration path built here starts with the configFilesDir it
// leaves in g_reg.
int _vekLoadAppCfg(const char* name, const char* version, int32_t quiet) {
  const uint32_t level = 8;
  if (!name) name = "";
  if (!version) version = "";
  routeRegistryReports();
  openKey(level, KEY_STUDIO, quiet);
  // Name "Demo" and version "2.0" give a key ending in \Demo\2.0 and the default file name
  // Demo_2.0.vek.
  std::string key = std::string(KEY_STUDIO) + "\\" + name + "\\" + version;
  openKey(level, key.c_str(), quiet);
  g_reg.appVersion = readVersion(level, key.c_str(), quiet);
  std::string configFile =
      readText(level, key.c_str(), "ConfigFile", std::string(name) + "_" + version + ".vek", quiet);
  std::string install = readText(level, key.c_str(), "InstallPath", winProgramDir(), quiet);
  // The install path just read is the default, so a changed InstallPath carries over only while no
  // SourcePath is stored.
  std::string source = readText(level, key.c_str(), "SourcePath", install, quiet);
  setPath(g_reg.appConfig, std::string(g_reg.configFilesDir) + configFile);
  setPath(g_reg.installPath, install);
  setPath(g_reg.sourcePath, source);
  endWithDelimiter(g_reg.installPath);
  endWithDelimiter(g_reg.sourcePath);
  vekLogPrintf(level, "vekAppConfigName: %s\n", g_reg.appConfig);
  vekLogPrintf(level, "vekAppSourcePath: %s\n", g_reg.sourcePath);
  vekLogPrintf(level, "vekAppInstallPath: %s\n", g_reg.installPath);
  return 1;
}

// Does not return. The log line is written first, since the box waits for the user and the exit
// follows it.
void _vekShowFatalMessage(const char* operation, const char* argument, int32_t code) {
  if (!operation) operation = "";
  if (!argument) argument = "";
  vekLogPrintf(0, "_vekShowFatalMessage(): %i %s %s\n", static_cast<int>(code), operation, argument);
  char text[VEK_BOX_BUFFER];
  vekFormat(text, sizeof text,
            "vekInitApp(): Can't initialize system -\n%s(%s) failed with return code %i.\nLoading aborted",
            operation, argument, static_cast<int>(code));
  winMessageBox(nullptr, text, vekGetAppTitle(), WIN_MB_OK | WIN_MB_ICONERROR);
  std::exit(VEK_EXIT_FATAL);
}
