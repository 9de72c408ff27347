// Program entry of the game. Until the game manager exists it starts the
// framework and the data I/O library the way the game will, reads what the
// demo data set holds (language table, pack, settings store, curve), shows a
// greeting and shuts down. Needs no window: everything goes to stdout/stderr.
// Depends on the framework, data I/O with packs, the math library's curve
// reader and the platform path layer.
#include "core/dataio/files/tiofiles.h"
#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekapp.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "game/gamedata.h"
#include "math/r3d.h"
#include "platform/win/winpath.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int EXIT_USAGE = 2;
// The game's start-up flags: no support library, no registry set-up, no
// store read or written by the framework itself.
constexpr uint32_t GAME_INIT_FLAGS = 264;
// The log goes to the terminal here, not to a log file: only the main steps
// by default; -debug 5 shows what the game's log file will hold.
constexpr uint32_t DEFAULT_LOG_LEVEL = 3;
constexpr size_t SHOW_MAX = 200;    // characters of a data text shown
constexpr int32_t READ_MAX = 4096;  // bytes of a packed text read

struct Options {
  std::string data;      // data folder
  std::string config;    // configuration folder
  std::string language;  // language folder
  uint32_t logLevel = DEFAULT_LOG_LEVEL;
  bool help = false;
};

// ---- state -----------------------------------------------------------------

vekSTRTABLE* g_table = nullptr;

// ---- internal functions ----------------------------------------------------

int toStderr(const char* prefix, const char* text) {
  std::fprintf(stderr, "drovak: %s%s\n", prefix, text ? text : "");
  return 1;
}
// Prints, warnings and errors always reach stderr; messages and the leveled
// log only up to the log level (the framework filters the log itself).
int printCB(const char* text) { return toStderr("", text); }
int messageCB(const char* text) { return vekGetLogLevel() >= 8 ? toStderr("", text) : 0; }
int warningCB(const char* text) { return toStderr("warning: ", text); }
int g_errors = 0;  // errors reported so far; a reader that reports one has failed
int errorCB(const char* text) {
  ++g_errors;
  return toStderr("error: ", text);
}
int logCB(uint32_t level, const char* text) {
  if (!text) return 0;
  std::fprintf(stderr, "Level: %u; %s", level, text);
  size_t n = std::strlen(text);
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
  return 1;
}

void routeChannels() {
  vekSetPrintCB(printCB);
  vekSetMessageCB(messageCB);
  vekSetWarningCB(warningCB);
  vekSetErrorCB(errorCB);
  vekSetLogCB(logCB);
}

int failure(const char* format, ...) VEK_PRINTF(1, 2);
int failure(const char* format, ...) {
  char text[VEK_CHANNEL_BUFFER];
  va_list ap;
  va_start(ap, format);
  vekVFormat(text, sizeof text, format, ap);
  va_end(ap);
  std::fprintf(stderr, "drovak: %s\n", text);
  return EXIT_FAILURE;
}

std::string join(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  char last = folder.back();
  return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

// The command line as the framework's object takes it (without the program
// name): blanks separate, so an argument with blanks is put in quotes.
bool commandText(int argc, char** argv, std::string* text) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strchr(a, '"')) return false;
    bool quote = !*a || std::strpbrk(a, " \t\r\n\v\f");
    if (i > 1) *text += ' ';
    *text += quote ? std::string("\"") + a + "\"" : a;
  }
  return true;
}

void usage(FILE* to) {
  std::fprintf(to,
               "usage: drovak [-data folder] [-ini folder] [-lang folder] [-debug level]\n"
               "  -data   the data folder (default: \"data\" beside the program, or one level up)\n"
               "  -ini    the configuration folder with " DROVAK_SETTINGS_FILE
               " (default: the data folder)\n"
               "  -lang   the language folder (default: " DROVAK_LANGUAGE_DIR
               " in the data folder)\n"
               "  -debug  the log level on stderr (default 3)\n");
}

// The default data folder: "data" beside the program, or beside its folder
// (the build tree keeps the program in game/ and the data at its top).
std::string defaultDataFolder() {
  const std::string dir = winProgramDir();
  const size_t cut = dir.find_last_of('/');
  const std::string up = cut == std::string::npos || cut == 0 ? std::string("/") : dir.substr(0, cut);
  for (const std::string& base : {dir, up}) {
    std::string path = join(base, "data");
    if (winIsDirectory(path.c_str())) return path;
  }
  return join(dir, "data");
}

// Options with a value ("ini", "data", "lang", "debug", and "map" and "pref"
// kept for the game manager) take the next argument; flags "-dev" and
// "-assert" stand alone. 0 = go on, else the exit code.
int parseOptions(const VEKCommandLine& cl, Options* o) {
  static const char* const withValue[] = {"ini", "data", "lang", "debug", "map", "pref"};
  for (int32_t i = 0; i < cl.GetArgCount(); ++i) {
    const char* arg = cl.GetArg(i, false);
    if (!std::strcmp(arg, "-h") || !std::strcmp(arg, "--help") || !std::strcmp(arg, "-help")) {
      o->help = true;
      return 0;
    }
    bool known = !strcasecmp(arg, "-dev") || !strcasecmp(arg, "-assert");
    for (const char* name : withValue) {
      if (arg[0] != '-' || strcasecmp(arg + 1, name) != 0) continue;
      if (i + 1 >= cl.GetArgCount()) {
        std::fprintf(stderr, "drovak: option -%s needs a value\n", name);
        return EXIT_USAGE;
      }
      known = true;
      ++i;
      break;
    }
    if (!known) {
      std::fprintf(stderr, "drovak: unknown argument \"%s\"\n", arg);
      usage(stderr);
      return EXIT_USAGE;
    }
  }
  const char* v;
  o->data = (v = cl.GetOptionValue("data", nullptr, nullptr)) ? v : defaultDataFolder();
  o->config = (v = cl.GetOptionValue("ini", nullptr, nullptr)) ? v : o->data;
  o->language = (v = cl.GetOptionValue("lang", nullptr, nullptr)) ? v : join(o->data, DROVAK_LANGUAGE_DIR);
  if ((v = cl.GetOptionValue("debug", nullptr, nullptr))) {
    char* end = nullptr;
    unsigned long level = std::strtoul(v, &end, 10);
    if (!*v || *end || level > 100) {
      std::fprintf(stderr, "drovak: -debug takes a level from 0 to 100, not \"%s\"\n", v);
      return EXIT_USAGE;
    }
    o->logLevel = static_cast<uint32_t>(level);
  }
  return 0;
}

// Loads the first language whose System and Game tables both load (names in
// byte order, so the choice does not depend on the file system), preferring
// the default language. The Game table becomes the current table.
int loadLanguage(const std::string& folder) {
  const std::string game = join(folder, DROVAK_LANGUAGE_GAME_DIR);
  const std::string system = join(folder, DROVAK_LANGUAGE_SYSTEM_DIR);
  std::vector<std::string> names = {DROVAK_LANGUAGE_DEFAULT "." DROVAK_LANGUAGE_EXT};
  tioFINDDATA found;
  std::string mask = join(system, "*." DROVAK_LANGUAGE_EXT);
  if (tioFINDSEARCH* s = tioFindFirstFile(mask.c_str(), &found)) {
    do
      if (!(found.flags & TIO_FA_DIRECTORY)) names.push_back(found.name);
    while (tioFindNextFile(s, &found));
    tioFindClose(s);
  }
  for (const std::string& name : names) {
    vekSTRTABLE* sys = vekLoadTable(join(system, name.c_str()).c_str());
    vekSTRTABLE* tbl = sys ? vekLoadTable(join(game, name.c_str()).c_str()) : nullptr;
    vekFreeTable(sys);  // the library's half; nothing here shows its texts yet
    if (!tbl) continue;
    g_table = tbl;
    vekCurTable = tbl;
    vekLogPrintf(3, "Language %s from %s\n", tbl->language, join(game, name.c_str()).c_str());
    return 0;
  }
  return failure("no language tables in %s (expected System/*.tbl with a Game/ partner)", folder.c_str());
}

// A text from the data as one line: printable characters only, bounded.
std::string shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (out.size() >= SHOW_MAX) break;
    unsigned char u = static_cast<unsigned char>(c);
    out += (u == '\n' || u == '\t') ? ' ' : (u >= 0x20 && u < 0x7F) ? c : '?';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Opens the pack, lists its text folder through the normal search (packs
// first) and reads one file through the normal open.
int readPack(const std::string& data, const char* heading) {
  const std::string path = join(data, DROVAK_PACK_FILE);
  if (!winExists(path.c_str())) return failure("no pack file %s", path.c_str());
  // The password is a setting; the built-in default only fills in for it.
  char password[64];
  if (!vekCfgGetString(VEKCFG_APP, DROVAK_SETTINGS_SECTION, TIO_PACK_PASSWORD_KEY, password, sizeof password))
    vekStrCopy(password, sizeof password, TIO_PACK_PASSWORD_DEFAULT);
  if (!tioPackLoadRoot(path.c_str(), password)) return failure("cannot read the pack file %s", path.c_str());
  const std::string folder = join(data, DROVAK_PACK_TEXT_DIR);
  std::string list;
  tioFINDDATA found;
  std::string mask = join(folder, "*");
  if (tioFINDSEARCH* s = tioFindFirstFile(mask.c_str(), &found)) {
    do list += std::string(list.empty() ? "" : ", ") + found.name;
    while (list.size() < SHOW_MAX && tioFindNextFile(s, &found));
    tioFindClose(s);
  }
  std::printf("%s: %s\n", shown(heading).c_str(), list.empty() ? "(none)" : shown(list).c_str());
  const std::string name = join(folder, DROVAK_PACK_README);
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(name.c_str(), TIO_READ | TIO_BINARY);
  if (!h) return failure("cannot open %s", name.c_str());
  std::string text;
  char buf[256];
  // Only the start is shown, so only the start is read.
  int32_t size = std::min<int32_t>(tiohGetFileSize(h), READ_MAX);
  while (size > 0 && static_cast<int32_t>(text.size()) < size) {
    int want = static_cast<int>(std::min<int32_t>(size - static_cast<int32_t>(text.size()), sizeof buf));
    int got = tiohbRead(h, buf, 1, want);
    if (got <= 0) break;
    text.append(buf, static_cast<size_t>(got));
  }
  bool bad = tiohGetErrorState(h) != 0 || static_cast<int32_t>(text.size()) != size;
  tiohTermHandle(h);
  tioSetHandle(previous);
  if (bad) return failure("cannot read %s", name.c_str());
  std::printf("%s: %s\n", DROVAK_PACK_TEXT_DIR "/" DROVAK_PACK_README, shown(text).c_str());
  return 0;
}

// The user's settings store. A missing file is created with the defaults, as
// the game does; the configuration folder itself must exist.
int readSettings(const std::string& config, const char* heading) {
  if (!winIsDirectory(config.c_str())) return failure("no configuration folder %s", config.c_str());
  const std::string path = join(config, DROVAK_SETTINGS_FILE);
  _veksReadFile(VEKCFG_APP, path.c_str(), 0);
  char player[64] = "";
  int32_t laps = 0;
  float volume = 0.0f;
  std::string line;
  if (vekCfgGetString(VEKCFG_APP, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_PLAYER, player, sizeof player))
    line += std::string(" player \"") + shown(player) + "\"";
  if (vekCfgGetInt(VEKCFG_APP, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_LAPS, &laps))
    line += " laps " + std::to_string(laps);
  if (vekCfgGetFloat(VEKCFG_APP, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_VOLUME, &volume)) {
    char v[32];
    std::snprintf(v, sizeof v, " volume %.2f", static_cast<double>(volume));
    line += v;
  }
  std::printf("%s (%s):%s\n", shown(heading).c_str(), path.c_str(), line.empty() ? " (none)" : line.c_str());
  return 0;
}

// The demo curve, when the data set has one (curves are optional data).
void readCurve(const std::string& data) {
  const std::string path = join(join(data, DROVAK_SPLINE_DIR), DROVAK_SPLINE_DEMO);
  if (!winExists(path.c_str())) return;
  r3dSpline* s = r3dSplImportTxt(path.c_str());
  if (!s) {
    vekWarning("Curve %s could not be read", path.c_str());
    return;
  }
  vekLogPrintf(3, "Curve %s: %d keys\n", path.c_str(), static_cast<int>(s->keyCount));
  r3dSplDestroy(s);
}

// The race settings text, through the preprocessor and the expressions.
int readRace(const std::string& data) {
  const std::string path = join(join(data, DROVAK_RACE_DIR), DROVAK_RACE_FILE);
  if (!winExists(path.c_str())) return 0;  // optional data
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h =
      tioInitFile(path.c_str(), TIO_READ | TIO_PREPROCESS | TIO_EXPRESSIONS | TIO_DIAG_FILE | TIO_DIAG_LINE);
  if (!h) return failure("cannot open %s", path.c_str());
  tiohSetCStyle(h);
  const int errorsBefore = g_errors;
  int32_t laps = 0;
  bool found = false;
  while (!tiohGetErrorState(h) && tiohReadLine(h)) {
    const char* key = tiohReadWord(h, nullptr);
    if (!key || strcasecmp(key, DROVAK_RACE_LAPS) != 0) continue;
    tiohReadChar(h, '=');
    laps = tiohReadExp_I(h);
    found = true;
  }
  // The preprocessor reports a missing include or variable and reads on.
  const bool bad = tiohGetErrorState(h) != 0 || g_errors != errorsBefore;
  tiohTermHandle(h);
  tioSetHandle(previous);
  if (bad || !found) return failure("cannot read the race settings %s", path.c_str());
  std::printf("Race settings (%s/%s): laps %d\n", DROVAK_RACE_DIR, DROVAK_RACE_FILE, static_cast<int>(laps));
  return 0;
}

// Everything after the framework started; the caller shuts down.
int run(const Options& o) {
  if (!winIsDirectory(o.data.c_str()))
    return failure("no data folder %s (build the project to write the demo data, or give -data folder)",
                   o.data.c_str());
  if (int rc = loadLanguage(o.language)) return rc;
  char greeting[256];
  if (!vekGetExString(g_table, DROVAK_TEXT_GREETING, DROVAK_SUB_GREETING, greeting, sizeof greeting))
    return failure("the language table has no greeting (text %d)", static_cast<int>(DROVAK_TEXT_GREETING));
  std::printf("%s\n", shown(greeting).c_str());
  // Settings first: they carry the pack password.
  if (int rc = readSettings(o.config, _vekGetExString(g_table, DROVAK_TEXT_GREETING, DROVAK_SUB_SETTINGS)))
    return rc;
  if (int rc = readPack(o.data, _vekGetExString(g_table, DROVAK_TEXT_GREETING, DROVAK_SUB_PACKED_FILES)))
    return rc;
  if (int rc = readRace(o.data)) return rc;
  readCurve(o.data);
  return 0;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int main(int argc, char** argv) {
  routeChannels();
  vekSetLogLevel(DEFAULT_LOG_LEVEL);
  std::string text;
  if (!commandText(argc, argv, &text)) {
    std::fprintf(stderr, "drovak: arguments cannot contain a double quote\n");
    return EXIT_USAGE;
  }
  vekApp.Init(text.c_str());
  Options o;
  int rc = vekApp.GetCommandLine() ? parseOptions(*vekApp.GetCommandLine(), &o) : EXIT_FAILURE;
  if (rc != 0 || o.help) {
    if (o.help) usage(stdout);
    vekApp.Term();
    return rc;
  }
  vekSetLogLevel(o.logLevel);
  vekInitApp(nullptr, nullptr, GAME_INIT_FLAGS);
  if (!vekInit("Drovak")) {
    vekApp.Term();
    return failure("%s", "the framework did not start");
  }
  if (!r3dInit() || !tioInit()) {
    vekTerm();
    vekApp.Term();
    return failure("%s", "out of memory while starting the libraries");
  }
  tioSetMessageCB(messageCB);
  tioSetWarningCB(warningCB);
  tioSetErrorCB(errorCB);

  rc = run(o);
  if (rc == 0) std::printf("%s\n", shown(_vekGetString(g_table, DROVAK_TEXT_GOODBYE)).c_str());

  vekCurTable = nullptr;
  vekFreeTable(g_table);
  g_table = nullptr;
  tioTerm(0);
  r3dTerm();
  vekTerm();
  vekApp.Term();
  if (rc == 0) std::printf("drovak: the game itself is not built yet; this run only checked the data.\n");
  return rc;
}
