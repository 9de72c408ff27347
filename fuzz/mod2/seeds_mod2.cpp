// Writes the seed corpus of the model conversion fuzzer into argv[1]: the
// demo data set's model files (written by its builder into the fuzz programs'
// scratch folder, removed at exit), and each model of the level file on its
// own, as the model writer writes it, with and without its collision grid.
#include <cstdio>
#include <string>
#include <vector>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "modeldb/mod.h"
#include "platform/win/winpath.h"
#include "testing/chunkbytes.h"
#include "testing/framework.h"
#include "testing/fuzzscratch.h"
#include "testing/seedfiles.h"
#include "tools/mkdata/demodata.h"

namespace {

// No bytes: the model did not load or write, and is no seed.
bool save(const std::string& file, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) return drovak::testing::writeSeedFile(file, bytes);
  std::fprintf(stderr, "cannot write %s\n", file.c_str());
  return false;
}

modOBJECT* load(const std::vector<uint8_t>& bytes) {
  tioHANDLE* h = tioInitMemory(bytes.data(), static_cast<int32_t>(bytes.size()), TIO_READ | TIO_BINARY);
  modOBJECT* root = h ? modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr) : nullptr;
  tiohTermHandle(h);
  return root;
}

std::vector<uint8_t> written(modOBJECT* root) {
  std::vector<uint8_t> out;
  tioHANDLE* h = tioInitMemory(nullptr, 0, TIO_WRITE | TIO_BINARY);
  if (h && modbSaveFile("seed.qv", root, nullptr)) {
    const uint8_t* p = static_cast<const uint8_t*>(tiohGetMemoryPtr(h));
    out.assign(p, p + tiohGetFileSize(h));
  }
  tiohTermHandle(h);
  return out;
}

// Each model of the level file as the one child of a root of its own.
bool eachModel(const std::string& dir, const std::vector<uint8_t>& level) {
  modOBJECT* root = load(level);
  if (!root) return false;
  bool ok = true;
  int index = 0;
  while (modOBJECT* model = modGetNextChildEx(root, nullptr, MOD_MODEL)) {
    modOBJECT* alone = modCreate(MOD_EMPTY);
    modAttach(modDetach(model), alone);
    const std::string name = dir + "/model-" + std::to_string(index++);
    ok = save(name + ".qv", written(alone)) && ok;
    if (modOBJECT* grid = modFindObject(model, MOD_COLLISION | MODF_SHALLOW)) {
      modDestroy(modDetach(grid));
      ok = save(name + "-nogrid.qv", written(alone)) && ok;
    }
    modDestroy(alone);
  }
  modDestroy(root);
  return ok && index > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  using drovak::testing::Parts;
  drovak::testing::Framework framework;
  const std::string& scratch = drovak::testing::fuzzScratchDir("drovak-seeds-mod2");
  if (winMkdirs(argv[1]) != 0 ||
      !framework.start({.title = "Drovak", .parts = Parts::kFramework | Parts::kData}) || scratch.empty())
    return 1;
  const std::string dir = argv[1];
  const std::string models = scratch + "/" DEMO_MODEL_DIR "/";
  bool ok = mkdataWriteAll(scratch.c_str()) && framework.start({.parts = Parts::kModels});
  const std::vector<uint8_t> level = drovak::testing::readBytes(models + DEMO_LEVEL_DB);
  ok = ok && save(dir + "/" DEMO_LEVEL_DB, level) &&
       save(dir + "/" DEMO_MAIN_DB, drovak::testing::readBytes(models + DEMO_MAIN_DB)) && eachModel(dir, level);
  framework.stop();
  return ok ? 0 : 1;
}
