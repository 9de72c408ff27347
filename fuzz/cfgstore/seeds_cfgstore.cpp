// Writes store files made by the framework's own writer as the seed corpus.
#include "core/framework/vekcfg.h"
#include "platform/win/winbox.h"
#include "testing/framework.h"
#include "testing/seedfiles.h"

#include <cstdio>
#include <string>

// Fills one session store in steps and saves it after each, so a later seed holds the earlier
// values plus new ones. The first save comes before any section is added, the second after the
// number and string values, the third after the binary and vector ones. The exit code is 0 only
// when all three files were written.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  winSetHeadless(1);
  drovak::testing::Framework framework;
  if (!framework.start({.title = "Seeds"})) return 1;
  std::string folder = argv[1];
  // The store as it stands, each time.
  int written = 0;
  auto save = [&](const char* name) {
    written += drovak::testing::writeSeedFile(folder + "/" + name, [](const std::string& f) {
      return _veksWriteFile(VEKCFG_SESSION, f.c_str(), 0) == 1;
    });
  };
  save("empty.vek");

  vekCfgAddSection(VEKCFG_SESSION, "Video");
  vekCfgAddInt(VEKCFG_SESSION, "Video", "Width");
  vekCfgSetInt(VEKCFG_SESSION, "Video", "Width", 1024);
  vekCfgSetDefaultFloat(vekCfgAddFloat(VEKCFG_SESSION, "Video", "Gamma"), 1.5);
  vekCfgAddString(VEKCFG_SESSION, "Video", "Driver", 32);
  vekCfgSetString(VEKCFG_SESSION, "Video", "Driver", "OpenGL");
  // Added but not set, so the seed also has a string without an assigned value.
  vekCfgAddString(VEKCFG_SESSION, "Video", "None", 8);
  save("video.vek");

  vekCfgAddSection(VEKCFG_SESSION, "Input");
  vekCfgAddBinary(VEKCFG_SESSION, "Input", "Keys", 16);
  const unsigned char keys[6] = {1, 0, 2, 0xFF, 3, 0};
  vekCfgSetBinary(VEKCFG_SESSION, "Input", "Keys", keys, 6);
  for (auto [name, type] : {std::pair{"Pos2", VEKCFG_VEC2}, std::pair{"Pos3", VEKCFG_VEC3}}) {
    vekCFGVALUE* v = vekCfgFindValue(vekCfgFindSection(VEKCFG_SESSION, "Input"), name, 1);
    // Type, size and block are filled in by hand and must agree: 8 zeroed bytes for Pos2, 12 for
    // Pos3.
    v->type = type;
    v->size = type == VEKCFG_VEC2 ? 8 : 12;
    v->data.block = vekCalloc(1, v->size);
  }
  save("all-types.vek");
  framework.stop();
  return written == 3 ? 0 : 1;
}
