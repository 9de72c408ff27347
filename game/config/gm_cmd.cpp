// The command line, the command files "autoexec.gm" and "debug.gm", and the
// settings file "Drovak.vek" (store 0) with its ".bak" and fallback folder;
// the folders every other part of the game manager asks for. Depends on the
// application object's command line, the text reader, the message framework
// (commands go to the class '&CMD'), the settings store files and the
// platform path layer.
#include "game/config/gm_config_local.h"

#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "platform/win/winbox.h"
#include "platform/win/winpath.h"
#include "platform/win/winregistry.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

// Where the build tree and the install tree keep the demo data.
#ifndef DROVAK_BUILD_DATA_DIR
#define DROVAK_BUILD_DATA_DIR ""
#endif
#ifndef DROVAK_INSTALL_DATA_DIR
#define DROVAK_INSTALL_DATA_DIR "/usr/local/share/drovak"
#endif

// ---- types -----------------------------------------------------------------

namespace {

// Options with a value; each takes the next argument.
enum Option { OPT_DEBUG, OPT_INI, OPT_MAP, OPT_LANG, OPT_PREF, OPT_SHOT, OPT_DRIVE, OPT_KEYS, OPT_COUNT };
const char* const kOptionNames[OPT_COUNT] = {"debug", "ini", "map", "lang", "pref", "shot", "drive", "keys"};
constexpr float GM_DRIVE_MAX_SECONDS = 3600.0f;
#define GM_FLAG_DEV "-dev"
#define GM_FLAG_ASSERT "-assert"

// ---- state -----------------------------------------------------------------

int32_t g_devMode = 0;
std::string g_config;    // configuration folder
std::string g_data;      // data folder; empty until first asked
std::string g_language;  // language folder
std::string g_map;       // start-up map
std::string g_settings;  // settings file path
std::string g_shot;      // -shot
float g_drive = 0;       // -drive
std::string g_keys;      // -keys

// ---- internal functions ----------------------------------------------------

const VEKCommandLine* commandLineOf(const VEKCommandLine* given) {
  return given ? given : vekApp.GetCommandLine();
}

std::string defaultConfigFolder() { return winConfigHome(); }

std::string defaultDataFolder() {
  for (const char* folder : {DROVAK_BUILD_DATA_DIR, DROVAK_INSTALL_DATA_DIR})
    if (folder[0] && winIsDirectory(folder)) return folder;
  return DROVAK_INSTALL_DATA_DIR;
}

std::string defaultLanguageFolder() {
  const std::string own = g_config + "/" DROVAK_LANGUAGE_DIR;
  return winIsDirectory(own.c_str()) ? own : std::string(gmcDataFolder()) + "/" DROVAK_LANGUAGE_DIR;
}

int optionOf(const char* arg) {
  if (arg[0] != '-') return -1;
  for (int i = 0; i < OPT_COUNT; ++i)
    if (strcasecmp(arg + 1, kOptionNames[i]) == 0) return i;
  return -1;
}

// The decimal number at the start of a text (0 when there is none), capped.
uint32_t leadingNumber(const char* text) {
  uint32_t value = 0;
  for (const char* p = text; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    value = value > 100000 ? value : value * 10 + static_cast<uint32_t>(*p - '0');
  return value;
}

// Seconds of -drive: a number above 0 up to an hour; anything else is refused (0).
float driveSeconds(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end || !(value > 0) || value > GM_DRIVE_MAX_SECONDS) {
    vekWarning("-drive wants seconds above 0 up to %g, not \"%s\"", double(GM_DRIVE_MAX_SECONDS), text);
    return 0;
  }
  return static_cast<float>(value);
}

// A folder option's value into a process value; refused values leave it.
void setFolder(const char* value, std::string* target) {
  char folder[GM_PATH_MAX];
  if (_gmcMakeConfigPath(value, folder, sizeof folder)) *target = folder;
}

// The configuration folder of the command line's first -ini into `folder`:
// false when its value is missing or refused (the folder is left then, and
// when there is no -ini).
bool configOption(const VEKCommandLine* cl, std::string* folder) {
  bool missing = false;
  const char* value = cl->GetOptionValue(kOptionNames[OPT_INI], nullptr, &missing);
  if (!value) return !missing;
  char made[GM_PATH_MAX];
  if (!_gmcMakeConfigPath(value, made, sizeof made)) return false;
  *folder = made;
  return true;
}

// A file of the configuration folder can be read, or (missing) created there.
bool usableIn(const std::string& folder, const std::string& path) {
  if (FILE* f = winFopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  if (winMkdirs(folder.c_str()) != 0) return false;
  // Only a file that did not exist is made and removed again.
  int fd = winOpen(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  ::close(fd);
  winRemove(path.c_str());
  return true;
}

// The line from the read position, without its line end.
std::string commandText(tioHANDLE* h) {
  std::string text = tiohCurPointer(h);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmcIsDevMode() { return g_devMode; }

const char* gmcConfigFolder() {
  if (g_config.empty()) g_config = defaultConfigFolder();
  return g_config.c_str();
}

const char* gmcDataFolder() {
  if (g_data.empty()) g_data = defaultDataFolder();
  return g_data.c_str();
}

const char* gmcLanguageFolder() {
  if (g_language.empty()) g_language = defaultLanguageFolder();
  return g_language.c_str();
}

const char* gmcStartupMap() { return g_map.c_str(); }
const char* gmcShotFile() { return g_shot.c_str(); }
float gmcDriveSeconds() { return g_drive; }
const char* gmcKeyScript() { return g_keys.c_str(); }
const char* gmcSettingsPath() { return g_settings.c_str(); }

void _gmcResetOptions() {
  g_devMode = 0;
  g_config.clear();
  g_data.clear();
  g_language.clear();
  g_map.clear();
  g_settings.clear();
  g_shot.clear();
  g_drive = 0;
  g_keys.clear();
  gmPathSetPref(nullptr);
}

void _gmcSetDataFolder(const char* folder) { g_data = folder ? folder : ""; }

void gmGetProgramFilesDir(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  vekStrCopy(buffer, size, winStateHome().c_str());
}

int _gmcFindConfigFolder(const VEKCommandLine* commandLine) {
  g_config = defaultConfigFolder();
  const VEKCommandLine* cl = commandLineOf(commandLine);
  return !cl || configOption(cl, &g_config) ? 1 : 0;
}

int gmcFindConfigFolder(const VEKCommandLine* commandLine) { return _gmcFindConfigFolder(commandLine); }

int _gmcParseCmdLine(const VEKCommandLine* commandLine) {
  g_config = defaultConfigFolder();
  vekPrint("Default configuration path: %s", g_config.c_str());
  g_language = defaultLanguageFolder();
  vekPrint("Default language path: %s", g_language.c_str());
  vekSetAssertCB(_gmAssertCB);
  const VEKCommandLine* cl = commandLineOf(commandLine);
  if (!cl || cl->GetArgCount() == 0) {
    vekPrint("No command line arguments");
    return 1;
  }
  for (int32_t i = 0; i < cl->GetArgCount(); ++i) vekPrint("Argument: %s", cl->GetArg(i, false));
  bool languageGiven = false;
  for (int32_t i = 0; i < cl->GetArgCount(); ++i) {
    const char* arg = cl->GetArg(i, false);
    if (strcasecmp(arg, GM_FLAG_DEV) == 0) {
      vekPrint("-dev mode on");
      g_devMode = 1;
      continue;
    }
    if (strcasecmp(arg, GM_FLAG_ASSERT) == 0) continue;  // the hook is installed already
    const int option = optionOf(arg);
    if (option < 0) continue;
    if (i + 1 >= cl->GetArgCount()) return 0;
    const char* value = cl->GetArg(++i, true);
    switch (option) {
      case OPT_DEBUG:
        vekSetLogLevel(leadingNumber(value));
        vekPrint("-debug mode level %i", static_cast<int>(vekGetLogLevel()));
        break;
      // Where -ini stands, so that folders after it are relative to it; its
      // refused value leaves the default, as at the first look-up.
      case OPT_INI: configOption(cl, &g_config); break;
      case OPT_MAP: setFolder(value, &g_map); break;
      case OPT_LANG:
        setFolder(value, &g_language);
        languageGiven = true;
        break;
      case OPT_PREF: gmPathSetPref(value); break;
      case OPT_SHOT: g_shot = value; break;
      case OPT_DRIVE: g_drive = driveSeconds(value); break;
      case OPT_KEYS: g_keys = value; break;
    }
  }
  // Tools of the developer mode, wherever -dev stands; a run without a
  // display takes them too, as nobody is there to end it or see its frames.
  if (!g_devMode && !winIsHeadless() && (!g_shot.empty() || g_drive > 0 || !g_keys.empty())) {
    vekWarning("-shot, -drive and -keys are for the developer mode (-dev) or a run without a display: ignored");
    g_shot.clear();
    g_drive = 0;
    g_keys.clear();
  }
  // The language folder follows a configuration folder given after it.
  if (!languageGiven) g_language = defaultLanguageFolder();
  return 1;
}

int gmcReadSettings(const char* fileName) {
  if (!fileName || !winNameIsContained(fileName)) return 0;
  std::string path = std::string(gmcConfigFolder()) + "/" + fileName;
  if (!usableIn(g_config, path)) {
    char fallback[GM_PATH_MAX];
    gmGetProgramFilesDir(fallback, sizeof fallback);
    if (!fallback[0] || winMkdirs(fallback) != 0) {
      vekError("Neither %s nor a folder for the settings file can be written", path.c_str());
      return 0;
    }
    vekWarning("Cannot use %s; the settings file is %s/%s", path.c_str(), fallback, fileName);
    path = std::string(fallback) + "/" + fileName;
  }
  g_settings = path;
  return _veksReadFile(VEKCFG_APP, path.c_str(), 1);
}

int gmcWriteSettings() {
  if (g_settings.empty()) return 0;
  return _veksWriteFile(VEKCFG_APP, g_settings.c_str(), 1);
}

int gmcExecFile(const char* fileName) {
  if (!fileName || !winNameIsContained(fileName)) return 0;
  const std::string path = std::string(gmcConfigFolder()) + "/" + fileName;
  if (!winExists(path.c_str())) return 0;
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_READ | TIO_PREPROCESS | TIO_DIAG_FILE | TIO_DIAG_LINE);
  if (!h) return 0;
  tioSetHandle(h);
  tiohSetHRCStyle(h);
  while (tiohReadLine(h)) {
    const std::string text = commandText(h);
    // A handler answers 0 for its own command, which stops the broadcast.
    if (gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, text.c_str(), GMPB_STOP))
      vekPrint("Unknown command %s", text.c_str());
  }
  const int ok = tiohGetErrorState(h) ? 0 : 1;
  tiohTermHandle(h);
  tioSetHandle(previous);
  return ok;
}
