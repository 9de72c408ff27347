// drovak-mkdata <outdir>: writes the demo data set for players without the
// original data (tools/mkdata/demodata.h lists what and where). The program
// starts the framework and the data I/O library and hands over to
// mkdataWriteAll; a second run changes nothing.
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "platform/win/winpath.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 || !argv[1][0]) {
    std::fprintf(stderr, "usage: drovak-mkdata <outdir>\n");
    return 2;
  }
  if (winExists(argv[1]) && !winIsDirectory(argv[1])) {
    std::fprintf(stderr, "drovak-mkdata: %s exists and is not a folder\n", argv[1]);
    return 1;
  }
  // The stores are created empty: flags 0 read no settings file.
  vekSetStartupFlags(0);
  if (!vekInit("Drovak")) {
    std::fprintf(stderr, "drovak-mkdata: the framework did not start\n");
    return 1;
  }
  if (!tioInit()) {
    std::fprintf(stderr, "drovak-mkdata: the data I/O library did not start\n");
    vekTerm();
    return 1;
  }
  tioSetErrorCB(mkdata::keepTioError);
  tioSetWarningCB(mkdata::keepTioError);
  const bool ok = mkdataWriteAll(argv[1]);
  tioTerm(0);
  vekTerm();
  if (!ok) return 1;
  std::printf("drovak-mkdata: demo data written to %s\n", argv[1]);
  return 0;
}
