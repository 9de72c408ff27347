// drovak-nettool <host|find|join> [options]: one network peer a process for
// multi-process tests and for trying sessions by hand (tools/nettool/nettool.h
// lists the options and the commands). Exit code 0 after quit, 1 when the
// session could not be had, 2 for bad arguments.
#include <cstdio>
#include <string>

#include "core/framework/vek.h"
#include "tools/nettool/nettool.h"

int main(int argc, char** argv) {
  nettool::Options options;
  std::string error;
  if (!nettool::parseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "drovak-nettool: %s\n%s", error.c_str(), nettool::usage());
    return 2;
  }
  // The stores are created empty: flags 0 read no settings file.
  vekSetStartupFlags(0);
  if (!vekInit("drovak-nettool")) {
    std::fprintf(stderr, "drovak-nettool: the framework did not start\n");
    return 1;
  }
  const int code = nettool::run(options);
  vekTerm();
  return code;
}
