#include "testing/cars/flatlevel.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cars/car.h"
#include "core/dataio/tio.h"
#include "engine/cdt/cdt.h"
#include "engine/mod2/mod2.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/vis/vis.h"
#include "game/gm.h"
#include "modeldb/meshedit/modpmesh.h"
#include "modeldb/mod.h"
#include "modeldb/proc/modp.h"
#include "testing/chunkbytes.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace drovak::testing {

namespace {

// The demo car and the level, written once per test program.
const std::string& dataFolder() {
  static const std::string folder = [] {
    const std::string out = scratchPath("flatlevel");
    const bool ok = mkdataWriteCar(out.c_str()) && mkdataWriteTestLevel(out.c_str());
    return ok ? out : std::string();
  }();
  return folder;
}

scnSCENE* g_scene = nullptr;

// The sand is kind 3 as its material says; other level meshes are plain
// ground (1) and objects kind 7, as the physics' own test level has them.
int32_t surfaceKind(const cdtRESULT* hit) {
  if (hit->object) return 7;
  if (!g_scene || hit->index < 0 || hit->index >= g_scene->staticCount) return 1;
  const objINSTANCE* mesh = g_scene->statics[hit->index];
  return mesh && std::strcmp(mesh->name, DEMO_TEST_SAND) == 0 ? DEMO_TEST_SAND_KIND : 1;
}

}  // namespace

FlatLevel::FlatLevel() {
  tioInit();
  modInit();
  cdtInit();
  visInit();
  const std::string& folder = dataFolder();
  if (folder.empty()) return;
  const std::string models = folder + "/" DEMO_MODEL_DIR "/";
  root_ = modbLoadPath((models + DEMO_TEST_DB).c_str());
  modOBJECT* level = root_ ? modFindName(root_, DEMO_TEST_MODEL, MOD_MODEL, 0) : nullptr;
  if (!level) return;
  modpMeshSetTexPtr(level, 3);
  modpMeshSetWeightRef(level);
  modpTRSCalcLTM(level);
  mod2SetOptions(MOD2_OPT_GAME);
  mod2SetConvertCallback([](objINSTANCE*, modOBJECT*) -> int32_t { return 1; });
  scnSCENE* scene = scnCreate();
  if (!scene) return;
  // The per-face collision file counts only when the level has none of its own.
  bool converted = mod2ConvertStatic(level, scene) == 1 && scene->level && scene->grid;
  if (converted && !scene->grid->faces) {
    const std::vector<uint8_t> cdtf = readBytes(models + DEMO_TEST_CDTF);
    converted = gmfReadCdtf(scene, cdtf.data(), cdtf.size()) == 1;
  }
  if (!converted) {
    scnDestroy(scene);
    return;
  }
  objUpdateWorldMatrix(scene->level);
  objUpdateFaceNormals(scene->level);
  scene_ = g_scene = scene;
  const carPHYS_WORLD world{scene_, surfaceKind, nullptr, nullptr, nullptr};
  carSetPhysWorld(&world);
}

FlatLevel::~FlatLevel() {
  carSetPhysWorld(nullptr);
  if (scene_) scnDestroy(scene_);
  g_scene = nullptr;
  mod2SetConvertCallback(nullptr);
  if (root_) modDestroy(root_);
  visTerm();
  cdtTerm();
  modTerm();
  tioTerm(0);
}

}  // namespace drovak::testing
