// The debug log "game_dbg.log" and the output callbacks that route the
// framework's and the data I/O library's channels into it, on to the console
// and the shared library's error line. Depends on the framework's channels,
// the platform path layer, and the diagnostics for the log's head.
// Other threads log too (the network library), so one lock covers every
// write and the close.
#include "game/config/gm_config_local.h"

#include "core/framework/vek.h"
#include "platform/win/winpath.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

using TextFn = int (*)(const char* text);

// One row of the channel table: the level a channel needs and writes at, and
// whether its texts also go to the shared library's error line.
struct Channel {
  uint32_t level;
  bool errorLine;
};
constexpr Channel kMessage{8, false};
constexpr Channel kWarning{5, false};
constexpr Channel kError{2, true};
constexpr Channel kPrint{0, true};

#define GM_ERROR_LINE_EXPORT "VEKGmdErrorCB"
constexpr int32_t kErrorLineArgBytes = 4;

// ---- state -----------------------------------------------------------------

std::mutex g_lock;         // every write and the close
FILE* g_file = nullptr;    // under g_lock
std::string g_path;        // the file opened last
std::string g_fallback;    // tests: the folder used when the configuration folder cannot be written
int32_t g_levelGiven = 0;  // config.gm gave a non-zero Debuglevel
gmLIBLOOKUP g_lookup = nullptr;
TextFn g_errorLine = nullptr;  // found through g_lookup, kept once found
TextFn g_console = nullptr;

// ---- internal functions ----------------------------------------------------

std::string fallbackFolder() {
  if (!g_fallback.empty()) return g_fallback;
  char buffer[GM_PATH_MAX];
  gmGetProgramFilesDir(buffer, sizeof buffer);
  return buffer;
}

// Opens (truncates) the log in a folder, making the folder when missing.
FILE* openIn(const std::string& folder, std::string* path) {
  if (folder.empty() || winMkdirs(folder.c_str()) != 0) return nullptr;
  *path = folder + "/" GM_LOG_FILE;
  return winFopen(path->c_str(), "w");
}

TextFn errorLine() {
  if (!g_errorLine && g_lookup)
    g_errorLine = reinterpret_cast<TextFn>(g_lookup(GM_ERROR_LINE_EXPORT, kErrorLineArgBytes));
  return g_errorLine;
}

int channel(const Channel& c, const char* text) {
  if (!text || vekGetLogLevel() < c.level) return 0;
  if (c.errorLine)
    if (TextFn f = errorLine()) f(text);
  _gmLogPrintf(c.level, "%s\n", text);
  if (g_console) g_console(text);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void gmSetLibraryLookup(gmLIBLOOKUP lookup) {
  g_lookup = lookup;
  g_errorLine = nullptr;
}

gmLIBLOOKUP _gmLibraryLookup() { return g_lookup; }

void gmLogSetConsole(int (*print)(const char* text)) { g_console = print; }

int gmLogIsOpen() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_file != nullptr;
}

const char* gmLogPath() { return g_path.c_str(); }

void _gmLogSetFallbackFolder(const char* folder) { g_fallback = folder ? folder : ""; }

int _gmOpenLog() {
  _gmCloseLog();
  g_levelGiven = 0;
  vekSetLogLevel(GM_LOG_START_LEVEL);
  vekSetLogCB(_gmLogCB);
  vekSetMessageCB(_gmMessageCB);
  vekSetWarningCB(_gmWarningCB);
  vekSetErrorCB(_gmErrorCB);
  vekSetPrintCB(_gmPrintCB);

  std::string path;
  FILE* f = openIn(gmcConfigFolder(), &path);
  if (!f) {
    // A read-only configuration folder must not lose the log silently.
    const std::string refused = std::string(gmcConfigFolder()) + "/" GM_LOG_FILE;
    f = openIn(fallbackFolder(), &path);
    if (f) std::fprintf(stderr, "drovak: cannot write %s; the log goes to %s\n", refused.c_str(), path.c_str());
    else
      std::fprintf(stderr, "drovak: cannot write %s nor a log in %s; no log is kept\n", refused.c_str(),
                   fallbackFolder().c_str());
  }
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_file = f;
    g_path = f ? path : std::string();
  }
  if (!f) return 0;
  _gmLogPrintf(0, "Drovak started\n");
  _gmLogPrintf(0, "Build date: %s %s\n\n", __DATE__, __TIME__);
  gmdDumpSystemInfo();
  return 1;
}

void _gmCloseLog() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

void _gmLogStartupClose(int32_t lastStage) {
  if (vekGetLogLevel() == 0 || (lastStage && !g_levelGiven)) _gmCloseLog();
}

int32_t _gmcDebugLevelGiven() { return g_levelGiven; }

void _gmcSetDebugLevel(int32_t level) {
  if (level == 0) return;
  g_levelGiven = 1;
  if (level > 0) vekSetLogLevel(std::max(vekGetLogLevel(), static_cast<uint32_t>(level)));
}

int _gmLogCB(uint32_t level, const char* text) {
  if (!text) {
    _gmCloseLog();
    return 1;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_file || level > vekGetLogLevel()) return 0;
  // A line is a line whether or not its writer ended it: the next one would
  // otherwise run on after it.
  const size_t length = std::strlen(text);
  std::fprintf(g_file, "Level: %u; %s%s", level, text, length && text[length - 1] == '\n' ? "" : "\n");
  // Every line reaches the disk at once, so the log survives a crash.
  std::fflush(g_file);
  return 1;
}

int _gmLogPrintf(uint32_t level, const char* format, ...) {
  if (!format) return 0;
  char text[VEK_LOG_BUFFER];
  va_list ap;
  va_start(ap, format);
  vekVFormat(text, sizeof text, format, ap);
  va_end(ap);
  return _gmLogCB(level, text);
}

int _gmMessageCB(const char* text) { return channel(kMessage, text); }
int _gmWarningCB(const char* text) { return channel(kWarning, text); }
int _gmErrorCB(const char* text) { return channel(kError, text); }
int _gmPrintCB(const char* text) { return channel(kPrint, text); }

int32_t _gmAssertCB(const char* fileId, int32_t line, int32_t level) {
  vekLogPrintf(static_cast<uint32_t>(level), "Assertion failed on %s, %i; level %i\n", fileId ? fileId : "?",
               static_cast<int>(line), static_cast<int>(level));
  return 1;
}
