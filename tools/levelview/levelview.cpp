// The level view: start-up, level load, frames and read-back.
#include "tools/levelview/levelview.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "core/messages/scripts/scrp.h"
#include "engine/d3d8/d3d8.h"
#include "engine/font/font.h"
#include "engine/mod2/mod2.h"
#include "engine/part/part.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/sscn/sscn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8.h"
#include "tools/mkdata/demodata.h"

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
  bool framework = false, rhw = false, messages = false, particles = false;
} g;

int32_t cameraCount() { return 1; }
gmCAMERA* cameraGet(int32_t i) { return i == 0 ? &g.camera : nullptr; }

bool fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "levelview: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  return false;
}

// The game objects' share of a view: the windmill and the caption.
int32_t drawProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self) {
  if (!self || message != GMP_RENDER) return 1;
  for (scnINSTANCE* o = scnGetNextInst(g.scene, nullptr); o; o = scnGetNextInst(g.scene, o))
    rendRenderInst(o, nullptr);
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

modOBJECT* loadQV(const std::string& path) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_READ | TIO_BINARY);
  if (!h) return nullptr;
  tioSetHandle(h);
  modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tiohTermHandle(h);
  tioSetHandle(previous);
  return root;
}

bool loadTexture(const char* name) {
  const txmCREATE create{name, 0, TXM_CF_LOAD_NOW};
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
  g.sscn = gmpCreateAddress(SSCN_CLASS, 0, 0, sscnProc, 0, SSCN_CLASS_PRIORITY);
  g.draw = gmpCreateAddress(kDrawClass, 0, 0, drawProc, 0, 0);
  if (!g.sscn || !g.draw) return fail("addresses");

  g.font = fontCreate(1, DEMO_FONT_PAGE, DEMO_FONT_SPACING, 0, DEMO_FONT_LINE_GAP, DEMO_FONT_BLANK, DEMO_FONT_CELL,
                      DEMO_FONT_CELL, DEMO_FONT_TOP_ROW, DEMO_FONT_BOTTOM_ROW, DEMO_FONT_TOP_ROW, DEMO_FONT_TOP_ROW,
                      DEMO_FONT_BOTTOM_ROW, DEMO_FONT_BOTTOM_ROW);
  const std::string page = textures + "/" DEMO_FONT_PAGE ".pxa";
  if (!g.font || fontLoadPage(g.font, page.c_str(), demoFontChars(), 0) != 1) return fail("font page", page);
  return true;
}

// A particle that stays: one spark above the level. Particles are born in
// their emitter's colour, so the colour goes on the emitter.
static bool spark() {
  partEMITTER d{};
  d.drawFlags = PART_DRAW_NO_FADE;
  d.rate = 1;
  d.emissionTime = 0;
  d.updateCB = [](partEMITTER*, partPARTICLE*, float*) { return 1; };
  d.cameraFilter = -1;
  d.alpha = float(kSparkColour >> 24);
  d.red = float((kSparkColour >> 16) & 0xFF);
  d.green = float((kSparkColour >> 8) & 0xFF);
  d.blue = float(kSparkColour & 0xFF);
  d.halfWidth[0] = d.halfHeight[0] = kSparkHalfSize;
  partEMITTER* e = partCreateEmitter(&d, 1.0e6f, 0);
  if (!e) return false;
  partPARTICLE p{};
  p.flags = PARTP_COMPLETE;
  p.position = kSparkAt;
  p.lifetime = p.life = 1.0e6f;
  p.widthScale = p.heightScale = 1;
  return partEmit(e, &p) == 1;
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

  scnPROTO* proto = mod2MakeProto(mill, g.scene, 0);
  scnPLACEMENT placement{};
  if (!proto || mod2MakeInstDesc(place, &placement) != 1) return fail("windmill prototype", file);
  windmill_ = scnCreateInstProto(g.scene, proto, &placement);
  if (!windmill_) return fail("windmill placement", file);
  // The level is small: its objects are drawn at any distance.
  windmill_->flags |= SCNF_NODISTCULL;
  allLayers(windmill_->tree);
  scnSetAnim(windmill_, 0, 0.0f);
  if (!spark()) return fail("particle");
  return true;
}

void View::close() {
  if (!started_) return;
  started_ = false;
  if (g.particles) {
    partKillAll();
    partRendTerm();
  }
  if (g.messages) gmpTerm();
  sscnSetScene(nullptr);
  if (g.font) fontDestroy(g.font);
  if (g.scene) {
    for (scnINSTANCE* o = scnGetNextInst(g.scene, nullptr); o; o = scnGetNextInst(g.scene, o))
      if (o->tree) rendReleaseObjTree(o->tree);
    if (g.scene->level) rendReleaseObjTree(g.scene->level);
    scnDestroy(g.scene);
  }
  windmill_ = nullptr;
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
  if (windmill_) {
    scnAnimate(windmill_, dt, 0, nullptr);
    scnApplyAnim(windmill_);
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
