// Shared set-up of the static scene renderer's tests.
#include "engine/sscn/tests/sscn_stage.h"

#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "testing/level.h"

namespace sscntest {

std::vector<RenderSeen> g_seen;
void (*g_onRender)(gmCAMERA* camera) = nullptr;

namespace {

// Room for two viewports, so Stage::camera takes index 0 or 1.
gmCAMERA g_cameras[2]{};
int32_t g_cameraCount = 0;
scnSCENE* g_scene = nullptr;

int32_t cameraCount() { return g_cameraCount; }
gmCAMERA* cameraGet(int32_t i) { return i >= 0 && i < g_cameraCount ? &g_cameras[i] : nullptr; }

// Looks for leftover drawn marks at the moment of the broadcast and records them before calling
// g_onRender, so the hook cannot alter what was seen.
int32_t probeProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS*) {
  if (message != GMP_RENDER) return 1;
  bool drawn = false;
  for (scnINSTANCE* o = scnGetNextInst(g_scene, nullptr); o; o = scnGetNextInst(g_scene, o))
    drawn = drawn || (o->flags & SCNF_DRAWN) != 0;
  gmCAMERA* camera = GMP_RENDER.read(param);
  g_seen.push_back({camera, rendGetLayer(), drawn});
  if (g_onRender) g_onRender(camera);
  return 1;
}

int32_t plainProc(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) { return 1; }

// Level meshes are world-space faces without textures: they draw in their
// vertex colours once they have packets and a shader list.
void prepare(objINSTANCE* node, const Quad& q) {
  node->vertexColors = static_cast<uint32_t*>(vekCalloc(size_t(node->vertexCount), sizeof(uint32_t)));
  for (int32_t v = 0; v < node->vertexCount; ++v) node->vertexColors[v] = q.colour;
  // Bit i admits the quad to viewport i; a mask of 0x1 shows it in viewport 0 only.
  node->layerMask = q.layers;
  // The detail pass measures its distance to this prism.
  objCalcBPrizm(node, &node->prism);
  node->flags |= OBJ_HAS_PRISM;
  objBuildRenderPackets(node, 0);
  objBuildShaderList(node);
}

}  // namespace

// Builds the stage in dependency order: framework, rig, 2D layer, camera services, level, then the
// message part and its addresses. A false return can leave the stage half built, which is why
// TearDown checks the scene before releasing it.
bool Stage::open(bool gl, const std::vector<Quad>& quads) {
  if (!framework.start({.title = "sscn test"})) {
    ADD_FAILURE() << framework.failure();
    return false;
  }
  if (!rig.open(gl, 0)) return false;
  r2dInit(R2D_SCREEN_WIDTH, R2D_SCREEN_HEIGHT);
  g_seen.clear();
  g_onRender = nullptr;
  svcSERVICES s{};
  s.version = SVC_VERSION;
  s.cameraGetCount = cameraCount;
  s.cameraGet = cameraGet;
  svcInstall(&s);
  // No camera exists yet, so a frame draws no view until the test calls camera().
  g_cameraCount = 0;

  std::vector<drovak::testing::LevelMesh> meshes;
  for (const Quad& q : quads)
    meshes.push_back(
        drovak::testing::quadMesh({q.x0, q.y0, q.z}, {q.x1, q.y0, q.z}, {q.x1, q.y1, q.z}, {q.x0, q.y1, q.z}));
  scene =
      drovak::testing::makeLevel(meshes, BBOX{-50, -50, 0, 50, 50, 50}, 1, 1, 1, drovak::testing::FaceSource::All);
  g_scene = scene;
  // Relies on the level's statics standing in the order of the quads.
  for (size_t i = 0; i < quads.size(); ++i) prepare(scene->statics[i], quads[i]);
  // The root accepts every layer, leaving the choice to each quad's own mask.
  scene->level->layerMask = 0xFFFFFFFFu;

  if (!framework.start({.parts = drovak::testing::Parts::kMessages, .messages = {64, 16, 16, 256, 0}})) {
    ADD_FAILURE() << framework.failure();
    return false;
  }
  self = gmpCreateAddress(SSCN_CLASS, 0, 0, sscnProc, 0, SSCN_CLASS_PRIORITY);
  fade = gmpCreateAddress(kFadeClass, 0, 0, plainProc, 0, 0);
  probe = gmpCreateAddress(kProbeClass, 0, 0, probeProc, 0, 0);
  sscnSetScene(scene);
  sscnSetFadeAddress(fade);
  EXPECT_TRUE(self && fade && probe);
  return self && fade && probe;
}

// Messages stop first, so no handler runs on a scene that is going away. The tree's driver data is
// released before the scene is destroyed and while the rig is still open.
void Stage::TearDown() {
  framework.stop(drovak::testing::Parts::kMessages);
  sscnSetScene(nullptr);
  sscnSetFadeAddress(nullptr);
  g_onRender = nullptr;
  if (scene) {
    rendReleaseObjTree(scene->level);
    scnDestroy(scene);
  }
  g_scene = scene = nullptr;
  svcInstall(nullptr);
  rig.close();
  r2dTerm();
  framework.stop();
}

void Stage::camera(int32_t i, float x, float y, float w, float h) {
  gmCAMERA& c = g_cameras[i];
  c = gmCAMERA{};
  c.camera = rig.camera;
  c.index = i;
  r3dCameraSetViewport(&c.camera, x, y, w, h);
  r3dCameraUpdate(&c.camera);
  // The count is the highest index set plus one, so cameras should be set from 0 upward.
  if (i + 1 > g_cameraCount) g_cameraCount = i + 1;
}

// May be called again for the same key within a test; the last value is the one read.
void Stage::setApp(const char* section, const char* key, int32_t value) {
  if (section) vekCfgAddSection(VEKCFG_APP, section);
  vekCfgAddInt(VEKCFG_APP, section, key);
  vekCfgSetInt(VEKCFG_APP, section, key, value);
}

void Stage::setSession(const char* section, const char* key, int32_t value) {
  vekCfgAddSection(VEKCFG_SESSION, section);
  vekCfgAddInt(VEKCFG_SESSION, section, key);
  vekCfgSetInt(VEKCFG_SESSION, section, key, value);
}

// The clear here serves viewport 0, which the renderer does not clear itself. Without a device it
// is skipped and the rest of the frame still runs. The draw message goes straight to the address,
// not through a broadcast.
void Stage::frame(uint32_t clear) {
  d3d8DrvProc(RHW_CMD_BEGINFRAME, nullptr, 0);
  if (rig.device()) rig.device()->Clear(0, nullptr, GFX8_CLEAR_TARGET | GFX8_CLEAR_ZBUFFER, clear, 1.0f, 0);
  rendBeginFrame();
  gmpSend(self, GMP_DRAW_ITEM, 0, nullptr);
  rig.end();
}

}  // namespace sscntest
