// Writes seed settings files for the setup program's reader into argv[1]:
// the file the demo data builder writes, plus hand-edited forms it must
// tolerate.
#include "testing/seedfiles.h"
#include "tools/mkdata/demodata_setup.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> seeds = {
      mkdataSetupIniText(),
      "[dksetup]\nlanguage = Russian\nBUILD=1.01\n",
      "; comment\n[Other]\nLanguage=X\n[DKSetup]\nLanguage\n=\nBuild=" + std::string(300, '9') + "\n",
      "[DKSetup\nLanguage=../../etc/passwd\r\n",
  };
  return drovak::testing::writeSeeds(argv[1], seeds);
}
