// Writes seed scripts for the rewriting fuzzer into argv[1]: the demo data's
// config.gm as its builder writes it, that script after the editor rewrote
// it, and lines of the editor's edge cases.
#include "setup/setup.h"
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
  int32_t values[SETUP_OPTIONS];
  for (int i = 0; i < SETUP_OPTIONS; ++i) values[i] = setupOptions[i].initial;
  const std::string demo = mkdataConfigText();
  const std::vector<std::string> seeds = {
      demo,
      setupRewriteScript(demo, values),
      "Set \"VIDEO_VSync\" 0 # sync\r\nset  \"alt+enter\" 1\nSet \"DblClick\"    300\nSet \"DblClick\"3\n",
      "Set \"VIDEO_VSync \" 0\n\tSET\t\"VIDEO_ForceRefreshRate\"\t85\t#\nSet \"Tex_Compress\" 0x10",
  };
  return drovak::testing::writeSeeds(argv[1], seeds);
}
