// Program entry of the setup program: the application object takes the
// command line, the setup library runs the job, and its result gives the
// exit status. Depends on the framework's application object and setup/.
#include "core/framework/vekapp.h"
#include "platform/win/winpath.h"
#include "platform/win/winquit.h"
#include "setup/setup.h"

#include <cstdio>
#include <cstring>
#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

constexpr int EXIT_USAGE = 2;

}  // namespace

// ---- public functions ------------------------------------------------------

int main(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP end the program from any dialog or box.
  winQuitSignalsInstall();
  std::string text;
  if (!vekCommandLineFromArgs(argc, argv, &text)) {
    std::fprintf(stderr, "dksetup: arguments cannot contain a double quote\n");
    return EXIT_USAGE;
  }
  vekApp.Init(text.c_str());
  const char* folder = vekApp.GetProgramFolder();
  const int rc = setupMain(vekApp.GetCommandLine(), folder ? folder : winProgramDir());
  vekApp.Term();
  return rc;
}
