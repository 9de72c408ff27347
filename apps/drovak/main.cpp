// Program entry of the game: the application object takes the command line,
// the game manager runs the whole life of the process, and its result gives
// the exit status (non-zero for any failure, 0 after a quit signal). A
// process the crash handler started shows its report instead. Depends on
// the framework's application object, the game manager and the program's
// installer.
#include "apps/drovak/drovak_app.h"
#include "core/framework/vekapp.h"
#include "game/gm.h"
#include "platform/win/wincrash.h"
#include "platform/win/winquit.h"

#include <cstdio>
#include <cstring>
#include <string>

// ---- state -----------------------------------------------------------------

// This program answers the crash handler's report option (its export list
// carries the mark), so the handler starts it again after a crash.
extern "C" __attribute__((visibility("default"), used)) const int winCrashReportsHandled = 1;

// ---- internal functions ----------------------------------------------------

namespace {

// The platform's COM kind the application object is told (multithreaded).
constexpr int32_t GM_COM_MODE = 4;
constexpr int EXIT_USAGE = 2;

}  // namespace

// ---- public functions ------------------------------------------------------

int main(int argc, char** argv) {
  // Started again by the crash handler: the report alone, then failure.
  if (const int report = winCrashReport(argc, argv); report >= 0) return report;
  // SIGTERM, SIGINT and SIGHUP end the game from any dialog, box or report.
  winQuitSignalsInstall();
  std::string text;
  if (!vekCommandLineFromArgs(argc, argv, &text)) {
    std::fprintf(stderr, "drovak: arguments cannot contain a double quote\n");
    return EXIT_USAGE;
  }
  gmInstallProgramClasses();
  vekApp.SetComMode(GM_COM_MODE);
  vekApp.Init(text.c_str());
  int rc = gmcInitPreset();
  vekApp.Term();
  // Ended by a quit signal: asked to end, whatever was under way.
  return winQuitSignal() ? 0 : gmExitStatus(rc);
}
