// Program entry of the game: the application object takes the command line,
// the game manager runs the whole life of the process, and its result gives
// the exit status (non-zero for any failure). Depends on the framework's
// application object, the game manager and the program's installer.
#include "apps/drovak/drovak_app.h"
#include "core/framework/vekapp.h"
#include "game/gm.h"

#include <cstdio>
#include <cstring>
#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

// The platform's COM kind the application object is told (multithreaded).
constexpr int32_t GM_COM_MODE = 4;
constexpr int EXIT_USAGE = 2;

}  // namespace

// ---- public functions ------------------------------------------------------

int main(int argc, char** argv) {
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
  return gmExitStatus(rc);
}
