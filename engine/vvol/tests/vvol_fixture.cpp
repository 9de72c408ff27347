// Shared set-up of the visibility and trigger-volume tests.
#include "engine/vvol/tests/vvol_fixture.h"

#include <cstring>

#include "math/r3d.h"
#include "testing/level.h"

namespace vvoltest {

Game g_game;

namespace {

int32_t addKey(const char* text, svcKEYSEQCB cb) {
  g_game.keys.emplace_back(text, cb);
  return 1;
}
int32_t cameraCount() { return g_game.cameraCount; }
// The bound is cameraCount, not the array's size, so a test must raise the count before a camera
// can be found and keep it within the two cameras there are.
gmCAMERA* cameraGet(int32_t i) { return i >= 0 && i < g_game.cameraCount ? &g_game.cameras[i] : nullptr; }
scnINSTANCE* playerGet(int32_t n) { return n == 0 ? g_game.player : nullptr; }

}  // namespace

// Only the first entry with this text is called, even if the same text was registered twice.
bool Game::type(const std::string& text) const {
  for (const auto& [t, cb] : keys)
    if (t == text) {
      cb(t.c_str());
      return true;
    }
  return false;
}

// Resets the rotation to identity as well. It neither checks i nor changes cameraCount.
void placeCamera(int32_t i, const r3dV& p) {
  g_game.cameras[i].camera.matrix = r3dMIdentity;
  g_game.cameras[i].camera.matrix.m[12] = p.x;
  g_game.cameras[i].camera.matrix.m[13] = p.y;
  g_game.cameras[i].camera.matrix.m[14] = p.z;
}

void VolumeTest::SetUp() {
  ModelTest::SetUp();
  // Emptied before the services are installed, so keys and cameras of an earlier test do not carry
  // over.
  g_game = Game{};
  svcSERVICES s{};
  s.version = SVC_VERSION;
  s.addKeySequence = addKey;
  s.cameraGetCount = cameraCount;
  s.cameraGet = cameraGet;
  s.getPlayerInst = playerGet;
  ASSERT_EQ(svcInstall(&s), 1);
  vekReports.clear();
  vekReports.take(drovak::testing::Channels::kVekWarnings | drovak::testing::Channels::kVekErrors);

  std::vector<drovak::testing::LevelMesh> quads;
  for (int32_t i = 0; i < kStatics; i++) {
    // The quads are 1 wide and start at x = 0, 10, 20 and 30, all within the level's box.
    const float x = 10.0f * static_cast<float>(i);
    quads.push_back(drovak::testing::quadMesh({x, 0, 0}, {x + 1, 0, 0}, {x + 1, 0, 1}, {x, 0, 1}));
  }
  scene = drovak::testing::makeLevel(quads, BBOX{-1, -1, -1, 50, 1, 2}, 1, 1, 1, drovak::testing::FaceSource::All);
  vvolSetScene(scene);
  root = modCreate(MOD_FOLDER);
  modSetName(root, "Level");
}

void VolumeTest::TearDown() {
  // The module lets go of the scene before it is destroyed, so it is not left with a dangling
  // pointer.
  vvolSetScene(nullptr);
  scnDestroy(scene);
  modDestroy(root);
  vekReports.release();
  svcInstall(nullptr);
  ModelTest::TearDown();
}

modOBJECT* VolumeTest::mesh(modOBJECT* parent, const char* name, int32_t id, const r3dV& lo, const r3dV& hi) {
  modOBJECT* node = modCreate(MOD_MESH);
  modSetName(node, name);
  node->id = id;
  auto* m = reinterpret_cast<modMESH*>(node);
  m->box = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  m->prism.count = 4;
  // The prism's corners go round the box's outline in x and z; ymin and ymax give its height.
  m->prism.c[0] = {lo.x, lo.z};
  m->prism.c[1] = {hi.x, lo.z};
  m->prism.c[2] = {hi.x, hi.z};
  m->prism.c[3] = {lo.x, hi.z};
  m->prism.ymin = lo.y;
  m->prism.ymax = hi.y;
  const r3dV c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  // The radius is half the x extent alone: a mesh from x = 16 to 24 gets 4, whatever its y and z
  // extents.
  m->sphere = {c, (hi.x - lo.x) / 2};
  modAttach(node, parent);
  return node;
}

modOBJECT* VolumeTest::boxVolume(modOBJECT* parent, const char* name, const r3dV& lo, const r3dV& hi) {
  modOBJECT* node = modCreate(MOD_VOLUME);
  modSetName(node, name);
  auto* v = reinterpret_cast<modVOLUME*>(node);
  v->type = MOD_VOL_BOX;
  v->box = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  modAttach(node, parent);
  return node;
}

}  // namespace vvoltest
