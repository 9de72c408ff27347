// The level view: start-up, level load, frames and read-back.
#include "tools/levelview/levelview.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/atx/atx.h"
#include "engine/d3d8/d3d8.h"
#include "engine/dyna/dyna.h"
#include "engine/flare/flare.h"
#include "engine/font/font.h"
#include "engine/mod2/mod2.h"
#include "engine/part/part.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/shd/shd.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vvol/vvol.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8.h"
#include "tools/mkdata/demodata.h"
#include "tools/spark.h"

namespace levelview {

namespace {

constexpr uint32_t kDrawClass = 'LVIW';
constexpr float kNear = 0.5f, kFar = 400.0f;
constexpr float kOrbitRadius = 34.0f, kOrbitHeight = 10.0f;
// The particle's half size, in the particle system's units.
constexpr float kSparkHalfSize = 400.0f;
constexpr uint32_t kVideoOptions = RHW_OPT_MULTISTAGE | RHW_OPT_LINEAR | RHW_OPT_MIPMAPS | RHW_OPT_MIPFILTER |
                                   RHW_OPT_DEPTHTEST | RHW_OPT_DEPTHWRITE | RHW_OPT_LIGHTMAPS;

// Everything the view made, process-wide as the engine's modules are.
struct State {
  std::string data;
  void* window = nullptr;  // the program's window, handed to the driver
  gmCAMERA camera{};
  scnSCENE* scene = nullptr;
  modOBJECT* root = nullptr;
  fontFONT* font = nullptr;
  gmpADDRESS* sscn = nullptr;
  gmpADDRESS* draw = nullptr;
  // The engine's services that the game starts with a map.
  gmpADDRESS* atex = nullptr;
  gmpADDRESS* vvol = nullptr;
  gmpADDRESS* vmng = nullptr;
  gmpADDRESS* gate = nullptr;  // the Dynamic's address
  scnINSTANCE* windmill = nullptr;
  bool framework = false, rhw = false, messages = false, particles = false, shadows = false, map = false;
} g;

// Texture state: coordinates clamped in u and v, as the texture list gives a
// clamped global texture; projected shadows and sprites must not repeat.
constexpr uint32_t kClampUV = 0x03;

// The textures the shadows and the sun ask for by name, clamped.
constexpr const char* kEffectTextures[] = {DEMO_TEX_SHADOW_CHAR, DEMO_TEX_SHADOW_WHITE, DEMO_TEX_SHADOW_WHITE_INV,
                                           DEMO_TEX_SUN,         DEMO_TEX_FLARE1,       DEMO_TEX_FLARE2,
                                           DEMO_TEX_FLARE3,      DEMO_TEX_SHINE};

// The services' addresses that take a map.
std::array<gmpADDRESS*, 4> mapAddresses() { return {g.atex, g.vvol, g.vmng, gmpFindAddress(FLARE_SUN_CLASS, 0)}; }

int32_t cameraCount() { return 1; }
gmCAMERA* cameraGet(int32_t i) { return i == 0 ? &g.camera : nullptr; }

bool fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "levelview: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  return false;
}

// What the view itself draws in each view: the windmill (the Dynamic gate
// draws itself) and the caption.
int32_t drawProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (!self || message != GMP_RENDER) return 1;
  if (g.windmill) rendRenderInst(g.windmill, nullptr);
  if (g.font) {
    const r2dRECT at{float(kTextX), float(kTextY), float(kWidth), float(kHeight)};
    fontDrawText(g.font, LEVELVIEW_CAPTION, &at, FONT_PROPORTIONAL, kTextColour);
  }
  return 1;
}

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

// The view's one camera draws layer 0; every node of a tree is on all layers.
int allLayersOf(objINSTANCE* node, void*) {
  node->layerMask = 0xFFFFFFFFu;
  objForAllChild(node, allLayersOf, nullptr);
  return 1;
}
void allLayers(objINSTANCE* tree) {
  if (tree) allLayersOf(tree, nullptr);
}

modOBJECT* loadQV(const std::string& path) { return modbLoadPath(path.c_str()); }

bool loadTexture(const char* name, uint32_t state = 0) {
  const txmCREATE create{name, state, TXM_CF_LOAD_NOW};
  txmTEXTURE* t = txmCreateTexture(&create);
  if (!t || !txmLoadTexture(t, nullptr)) return fail("no texture", name);
  return true;
}

// Loads the global textures of a model (its 'GLTX' nodes) from the texture
// folder, so that the conversion finds them by name.
bool loadModelTextures(modOBJECT* model) {
  const int32_t n = modGetNObjects(model, MOD_GLBTEXTURE);
  for (int32_t i = 0; i < n; ++i) {
    modOBJECT* node = modFindID(model, i, MOD_GLBTEXTURE | MODF_SHALLOW);
    if (!node || txmFind(node->name)) continue;
    if (!loadTexture(node->name)) return false;
  }
  return true;
}

}  // namespace

// ---- Start-up -------------------------------------------------------------------

bool View::open(const char* dataFolder, bool shown) { return start(dataFolder, shown) && loadLevel(); }

bool View::start(const char* dataFolder, bool shown) {
  close();
  started_ = true;
  g = State{};
  g.data = dataFolder;
  if (vekInit("levelview") != 1) return fail("framework");
  g.framework = true;
  if (std::getenv("DROVAK_LEVELVIEW_LOG")) {
    vekSetLogLevel(10);
    vekSetLogCB([](uint32_t, const char* text) { return std::fputs(text, stderr) >= 0 ? 1 : 0; });
    vekSetErrorCB([](const char* text) { return std::fputs(text, stderr) >= 0 ? 1 : 0; });
  }
  if (tioInit() != 1 || modInit() != 1 || scrpInit() != 1) return fail("data readers");
  if (!txmInit(nullptr, 256) || !rendInit(1000) || !rendInitDeferred()) return fail("renderer");
  rhwRegisterDriverSource(d3d8GetDriverSource());
  g.rhw = true;
  if (!rhwInit() || !rhwSelectDriver(nullptr)) return fail("no driver");
  rhwMODE* mode = rhwFindMode(nullptr, kWidth, kHeight, 32);
  if (!mode) return fail("no 640x480 mode");
  g.window = gfx8CreateWindow(kTitle, kWidth, kHeight, shown ? 1 : 0);
  if (!g.window) return fail("no window");
  if (!rhwRequestMode(mode, g.window, RHW_REQ_WINDOW) || !rhwInitHW())
    return fail("the device did not open", std::to_string(rhwGetOpenError()));
  // The options of the default video settings: filtered, mipmapped textures
  // on several stages, depth buffering and the light maps.
  rhwSetRenderFlags(kVideoOptions, 1);
  r2dInit(R2D_SCREEN_WIDTH, R2D_SCREEN_HEIGHT);
  rendClearFlags(REND_F_CULL);
  const std::string textures = g.data + "/" DEMO_TEXTURE_DIR;
  if (!txmAddPath(textures.c_str(), 1)) return fail("texture folder", textures);

  svcSERVICES s{};
  s.version = SVC_VERSION;
  s.cameraGetCount = cameraCount;
  s.cameraGet = cameraGet;
  svcInstall(&s);
  r3dCamera& c = g.camera.camera;
  r3dCameraInit(&c);
  r3dCameraSetFOVH(&c, 75.0f, float(kHeight) / float(kWidth));
  r3dCameraSetViewDist(&c, 1.0f);
  r3dCameraSetViewport(&c, 0, 0, float(kWidth), float(kHeight));
  r3dCameraSetNear(&c, kNear);
  r3dCameraSetFar(&c, kFar);
  orbit(0.0f);

  if (gmpInit(64, 16, 16, 256) != 1 || gmpInitClasses(8) != 1) return fail("messages");
  g.messages = true;
  if (partInitClass(PART_CLASS, PART_PRIORITY) != 1) return fail("particle class");
  if (!loadTexture(DEMO_TEX_PARTICLE) || partRendInit() != 1) return fail("particles");
  g.particles = true;
  for (const char* name : kEffectTextures)
    if (!loadTexture(name, kClampUV)) return false;
  if (!shdInit()) return fail("shadows");
  g.shadows = true;
  // The sun's tuning, as the game reads it from the demo data's slider file.
  vekCfgAddSection(VEKCFG_SESSION, DEMO_FLARE_SECTION);
  for (const demoTUNING_KEY& k : DEMO_LENS_FLARE) {
    vekCfgAddInt(VEKCFG_SESSION, DEMO_FLARE_SECTION, k.key);
    vekCfgSetInt(VEKCFG_SESSION, DEMO_FLARE_SECTION, k.key, k.value);
  }
  g.sscn = gmpCreateAddress(SSCN_CLASS, 0, 0, sscnProc, 0, SSCN_CLASS_PRIORITY);
  g.draw = gmpCreateAddress(kDrawClass, 0, 0, drawProc, 0, 0);
  if (!g.sscn || !g.draw) return fail("addresses");

  g.font = fontCreate(1, DEMO_FONT_PAGE, DEMO_FONT_SPACING, 0, DEMO_FONT_LINE_GAP, DEMO_FONT_BLANK, DEMO_FONT_CELL,
                      DEMO_FONT_CELL, DEMO_FONT_TOP_ROW, DEMO_FONT_BOTTOM_ROW, DEMO_FONT_TOP_ROW,
                      DEMO_FONT_TOP_ROW, DEMO_FONT_BOTTOM_ROW, DEMO_FONT_BOTTOM_ROW);
  const std::string page = textures + "/" DEMO_FONT_PAGE ".pxa";
  if (!g.font || fontLoadPage(g.font, page.c_str(), demoFontChars(), 0) != 1) return fail("font page", page);
  return true;
}

// A particle that stays: one spark above the level.
static bool spark() { return drovak::tools::emitStillSpark(kSparkColour, kSparkHalfSize, kSparkAt, 1.0e6f); }

// A scene object of prototype `model` where placement node `place` puts it.
static scnINSTANCE* placeProto(modOBJECT* model, modOBJECT* place) {
  if (!loadModelTextures(model)) return nullptr;
  scnPROTO* proto = mod2MakeProto(model, g.scene, 0);
  scnPLACEMENT placement{};
  if (!proto || mod2MakeInstDesc(place, &placement) != 1) return nullptr;
  scnINSTANCE* o = scnCreateInstProto(g.scene, proto, &placement);
  if (!o) return nullptr;
  // The level is small: its objects are drawn at any distance.
  o->flags |= SCNF_NODISTCULL;
  allLayers(o->tree);
  return o;
}

// What the game manager does when a map starts: the Dynamic gate gets its
// address, and the animated textures, visibility and trigger volumes, the
// sun and the shadow maps take the map, given as the loader gives it: the
// map record of the file and its level model.
static bool startMap(const std::string& file, modOBJECT* level) {
  modOBJECT* gateModel = modFindName(g.root, DEMO_PROTO_GATE, MOD_MODEL, 0);
  modOBJECT* gatePlace = modFindName(level, DEMO_GATE_PLACEMENT, MOD_DYNAMIC, 0);
  scnINSTANCE* gate = gateModel && gatePlace ? placeProto(gateModel, gatePlace) : nullptr;
  if (!gate) return false;
  g.gate = gmpCreateAddress(DYNA_CLASS, 0, 0, dynaProc, reinterpret_cast<vekPtrInt>(gate), 0);
  if (!g.gate || gmpSend(g.gate, GMP_INIT, 0, nullptr) != 1) return false;
  atexSetScene(g.scene);
  vvolSetScene(g.scene);
  flareSetScene(g.scene);
  g.atex = gmpCreateAddress(ATEX_CLASS, 0, 0, atexProc, 0, 0);
  g.vvol = gmpCreateAddress(VVOL_CLASS, 0, 0, vvolProc, 0, 0);
  g.vmng = gmpCreateAddress(VMNG_CLASS, 0, 0, vmngProc, 0, 0);
  if (!g.atex || !g.vvol || !g.vmng) return false;
  if (!flareInitSun(DEMO_SUN_MARKER, FLARE_SUN_CLASS, FLARE_SUN_PRIORITY, 1)) return false;
  g.map = true;
  gmMAPRECORD map{};
  vekStrCopy(map.mapFile, sizeof map.mapFile, file.c_str());
  map.fileRoot = g.root;
  map.staticModel = level;
  for (gmpADDRESS* a : mapAddresses())
    if (gmpSend(a, GMP_INIT_APP, 0, nullptr) != 1 || gmpSend(a, GMP_INIT_MAP, &map, nullptr) != 1) return false;
  // The trigger volume watches the view's camera.
  vmngBindVolume(DEMO_TRIGGER_VOLUME, g.draw, VMNG_TARGET_CAMERA);
  return shdInitMap(g.scene) == 1;
}

bool View::loadLevel() {
  const std::string file = g.data + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB;
  g.root = loadQV(file);
  if (!g.root) return fail("cannot read", file);
  modOBJECT* level = modFindName(g.root, DEMO_LEVEL_MODEL, MOD_MODEL, 0);
  modOBJECT* mill = modFindName(g.root, DEMO_PROTO_WINDMILL, MOD_MODEL, 0);
  modOBJECT* place = level ? modFindName(level, DEMO_WINDMILL_PLACEMENT, MOD_INSTANCE, 0) : nullptr;
  if (!level || !mill || !place) return fail("the level lacks its model, windmill or placement", file);
  if (!loadModelTextures(level) || !loadModelTextures(mill)) return false;
  mod2SetOptions(MOD2_OPT_GAME);
  mod2SetConvertCallback(keepObject);
  g.scene = scnCreate();
  if (!g.scene || mod2ConvertStatic(level, g.scene) != 1) return fail("level conversion", file);
  allLayers(g.scene->level);
  rendObjMarkChangedTree(g.scene->level, 0xFFFFFFFFu);
  rendUpdateObjTree(g.scene->level);
  sscnSetScene(g.scene);

  g.windmill = placeProto(mill, place);
  if (!g.windmill) return fail("windmill placement", file);
  scnSetAnim(g.windmill, 0, 0.0f);
  if (!spark()) return fail("particle");
  return startMap(file, level) || fail("the engine's services did not start", file);
}

void View::close() {
  if (!started_) return;
  started_ = false;
  if (g.particles) {
    partKillAll();
    partRendTerm();
  }
  if (g.map)
    for (gmpADDRESS* a : mapAddresses()) {
      gmpSend(a, GMP_TERM_MAP, 0, nullptr);
      gmpSend(a, GMP_TERM_APP, 0, nullptr);
    }
  if (g.messages) {
    flareTermSun();
    gmpTerm();
  }
  shdTermMap();
  if (g.shadows) shdTerm();
  sscnSetScene(nullptr);
  if (g.font) fontDestroy(g.font);
  if (g.scene) {
    for (scnINSTANCE* o = scnGetNextInst(g.scene, nullptr); o; o = scnGetNextInst(g.scene, o))
      if (o->tree) rendReleaseObjTree(o->tree);
    if (g.scene->level) rendReleaseObjTree(g.scene->level);
    scnDestroy(g.scene);
  }
  if (g.root) modDestroy(g.root);
  mod2SetConvertCallback(nullptr);
  mod2SetOptions(0);
  svcInstall(nullptr);
  r2dTerm();
  if (g.rhw) {
    rhwTermHW();
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
  }
  gfx8DestroyWindow(g.window);
  rendTermDeferred();
  rendTerm();
  txmTerm();
  if (g.framework) {
    scrpTerm();
    modTerm();
    tioTerm(0);
    vekTerm();
  }
  g = State{};
}

// ---- Frames -----------------------------------------------------------------------

void View::orbit(float degrees) {
  const float a = degrees * 3.14159265f / 180.0f;
  look(r3dV{kOrbitRadius * std::sin(a), kOrbitHeight, kOrbitRadius * std::cos(a)}, r3dV{0.0f, 1.0f, 0.0f});
}

void View::look(const r3dV& eye, const r3dV& target) {
  r3dCamera& c = g.camera.camera;
  r3dCameraSetPosition(&c, eye.x, eye.y, eye.z);
  r3dCameraLookAt(&c, &target);
  r3dCameraUpdate(&c);
}

bool View::frame(float dt, bool readBack) {
  gmpElapsedTime = dt;
  if (g.windmill) {
    scnAnimate(g.windmill, dt, 0, nullptr);
    scnApplyAnim(g.windmill);
  }
  if (g.map) {
    // The game's frame: the timers step the Dynamic and test the trigger
    // volumes; after the camera moved, the animated textures and the
    // visibility volumes follow; a blob shadow falls beside the box.
    const auto camera = reinterpret_cast<vekPtrInt>(&g.camera);
    gmpSend(g.gate, GMP_TIMER, 0, nullptr);
    gmpSend(g.vmng, GMP_TIMER, 0, nullptr);
    gmpSend(g.atex, GMP_AFTER_CAMERA_CHANGE, camera, nullptr);
    gmpSend(g.vvol, GMP_AFTER_CAMERA_CHANGE, camera, nullptr);
    shdAddSource(nullptr, &kShadowAt, kShadowRadius, 0xFFFFFFFFu, SHD_KIND_OWN, 0, nullptr, nullptr);
  }
  rhwBeginScene();
  rhwClearBackBuffer(1, 1, DEMO_COLOUR_SKY);
  rendBeginFrame();
  gmpSend(g.sscn, GMP_DRAW_ITEM, 0, nullptr);
  rendEndFrame();
  rhwEndScene();
  bool ok = true;
  if (readBack) {
    pxaPICTURE picture{};
    ok = rhwGrabScreen(0, &picture) && picture.levels[0] && picture.header.width == uint32_t(kWidth) &&
         picture.header.height == uint32_t(kHeight);
    if (ok) {
      const auto* words = reinterpret_cast<const uint32_t*>(picture.levels[0]);
      image_.assign(words, words + size_t(kWidth) * kHeight);
      for (uint32_t& p : image_) p &= 0xFFFFFFu;
    }
    vekFree(picture.levels[0]);
  }
  rhwSwapBuffers(0, 0);
  return ok;
}

scnSCENE* View::scene() const { return g.scene; }

scnINSTANCE* View::windmill() const { return g.windmill; }

scnINSTANCE* View::gate() const { return g.gate ? reinterpret_cast<scnINSTANCE*>(g.gate->userData) : nullptr; }

void View::send(uint32_t message) {
  if (g.gate) gmpSend(g.gate, message, 0, nullptr);
}

uint32_t View::pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || image_.empty()) return 0;
  return image_[size_t(y) * kWidth + size_t(x)];
}

bool View::project(const r3dV& point, int32_t* x, int32_t* y) const {
  r3dV view{};
  r2dV screen{};
  if (!rendProjectPoint(&g.camera.camera, &point, &view, &screen) || view.z <= 0.0f) return false;
  *x = int32_t(std::lround(screen.x));
  *y = int32_t(std::lround(screen.y));
  return true;
}

}  // namespace levelview
