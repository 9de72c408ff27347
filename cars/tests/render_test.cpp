// The car draw on the demo car, through the renderer's recording driver: the
// tree drawn for a camera by its detail level and where it is placed, the
// car light around the draw with its fade between the first two switch
// distances, the environment colours, and the blob shadow source of a local
// player's car.
#include "cars/tests/car_fixture.h"

#include "engine/obj/obj.h"
#include "engine/shd/shd.h"
#include "engine/svc/svc.h"
#include "testing/rendrec.h"

#include <cmath>
#include <optional>

namespace {

using drovak::testing::RendCall;
using drovak::testing::RendRecorder;

// The demo tuning's car light and environment bytes ("CarLight", "CarEnvMap").
constexpr uint32_t kAmbientI = 80, kDirectI = 200, kEnvMapBody = 96, kEnvMapUpgrades = 160;
// Where the tests put the car: turned 30 degrees about y, off the origin.
constexpr float kYaw = 30.0f;
constexpr r3dV kAt = {1.5f, 0.0f, -2.0f};

uint32_t grey(uint32_t level) { return 0xFF000000u | level * 0x010101u; }

class RenderTest : public cartest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    recorder_ = std::make_unique<RendRecorder>();
    vekCfgAddSection(VEKCFG_APP, "Video");
    for (const char* key : {"VIDEO_Light", "VIDEO_EnvMap", "VIDEO_CarShadow"}) setVideo(key, 1);
    // The shadows' own textures, then each car type's.
    for (const char* name : {"sh_char", "shex_wht", "shex_wht_inv"}) makeTexture(name);
    for (const char* name : CAR_SHADOW_TEXTURES) makeTexture(name);
    camera_ = gmCameraCreate(0, 0, 640, 480, 0);
    ASSERT_NE(camera_, nullptr);
    object_ = makeCar();
    ASSERT_NE(object_, nullptr);
    car_ = carOf(object_);
    place(kYaw, kAt);
  }
  void TearDown() override {
    shdTerm();
    if (camera_) gmCameraDestroy(camera_);
    recorder_.reset();
    SceneTest::TearDown();
  }

  void setVideo(const char* key, int32_t value) { vekCfgAddInt(VEKCFG_APP, "Video", key)->data.i = value; }
  void makeTexture(const char* name) {
    const txmCREATE create{name, 0, 0};
    ASSERT_NE(txmCreateTexture(&create), nullptr) << name;
  }

  // The car at `at` turned by `yaw` about y; its body where the car is.
  void place(float yaw, const r3dV& at) {
    r3dMSetRotY(&matrix_, yaw);
    r3dMTranslate(&matrix_, at.x, at.y, at.z, R3D_GLOBAL);
    scnSetMatrix(object_, &matrix_, R3D_SET);
    scnUpdate(object_, SCND_MATRICES);
    car_->body.position = at;
  }

  // Viewport camera 0 `distance` from the car's body, level with it, looking at it.
  void cameraAt(float distance) {
    r3dCamera* c = &camera_->camera;
    r3dCameraSetFOVH(c, 90.0f, 0.75f);
    r3dCameraSetNear(c, 0.1f);
    r3dCameraSetFar(c, 100.0f);
    const r3dV& p = car_->body.position;
    r3dCameraSetPosition(c, p.x + distance, p.y, p.z);
    r3dCameraLookAt(c, &p);
    r3dCameraUpdate(c);
    gmpSend(object_->address, GMP_AFTER_CAMERA_CHANGE, camera_, nullptr);
  }

  // One view of the camera, the car told to draw itself; the recorder's
  // calls of the lights and the scene objects.
  std::vector<RendCall> draw() {
    recorder_->calls.clear();
    rendBeginView(&camera_->camera);
    gmpSend(object_->address, GMP_RENDER, camera_, nullptr);
    rendEndView();
    std::vector<RendCall> out;
    for (const RendCall& c : recorder_->calls)
      if (c.kind != RendCall::kMaterial) out.push_back(c);
    return out;
  }

  // The tree of a level: the car itself at -1.
  scnINSTANCE* treeOf(int32_t level) const { return level < 0 ? object_ : car_->lodInst[level]; }

  std::unique_ptr<RendRecorder> recorder_;
  gmCAMERA* camera_ = nullptr;
  scnINSTANCE* object_ = nullptr;
  carCAR_DATA* car_ = nullptr;
  r3dM matrix_ = r3dMIdentity;
};

const RendCall* findInstance(const std::vector<RendCall>& calls) {
  for (const RendCall& c : calls)
    if (c.kind == RendCall::kInstance) return &c;
  return nullptr;
}

TEST_F(RenderTest, TheTreeOfTheCamerasLevelIsDrawnWhereTheCarIs) {
  const float* t = carGetRenderParams()->lodDist;
  struct Case {
    int32_t type;
    float distance;
    int32_t level;
  };
  // Type 0 keeps its own model up to the second switch distance; type 1
  // takes level 0 from the first.
  const Case cases[] = {
      {0, 1.0f, -1}, {0, t[0] + 0.5f, -1}, {1, t[0] + 0.5f, 0}, {1, t[1] + 0.5f, 1}, {0, t[2] + 0.5f, 2}};
  for (const Case& c : cases) {
    car_->type = c.type;
    cameraAt(c.distance);
    ASSERT_EQ(car_->lodPerCamera[0], c.level) << c.distance;
    const std::vector<RendCall> calls = draw();
    int32_t drawn = 0;
    for (const RendCall& call : calls) drawn += call.kind == RendCall::kInstance;
    EXPECT_EQ(drawn, 1) << "level " << c.level;
    const RendCall* inst = findInstance(calls);
    ASSERT_NE(inst, nullptr) << "level " << c.level;
    EXPECT_EQ(inst->object, treeOf(c.level)) << "level " << c.level;
    // At the car's place and turn, whichever tree it is.
    for (int32_t i = 0; i < 16; ++i)
      EXPECT_NEAR(inst->placement.m[i], matrix_.m[i], 1e-5f) << c.level << " m" << i;
  }
  // Hidden, the car draws no tree at any level.
  gmpSend(object_->address, GM_MSG_HIDE_OBJECT, 0, nullptr);
  EXPECT_EQ(findInstance(draw()), nullptr);
}

// The calls of the car light around the draw, in order.
struct Lighting {
  std::optional<uint32_t> ambient;
  std::optional<rendLIGHT> light;
  std::vector<std::pair<int32_t, int32_t>> before, after;  // (light, on) before and after the tree
  bool drawn = false;
};

Lighting lightingOf(const std::vector<RendCall>& calls) {
  Lighting l;
  for (const RendCall& c : calls) {
    if (c.kind == RendCall::kAmbient) l.ambient = c.colour;
    if (c.kind == RendCall::kLight && c.index == 0) l.light = c.light;
    if (c.kind == RendCall::kInstance) l.drawn = true;
    if (c.kind == RendCall::kLightOn) (l.drawn ? l.after : l.before).emplace_back(c.index, c.on);
  }
  return l;
}

TEST_F(RenderTest, TheCarLightIsOnForTheDrawAndFadesWithDistanceAtLevelZero) {
  const float d1 = carGetRenderParams()->lodDist[0], d2 = carGetRenderParams()->lodDist[1];
  struct Case {
    int32_t type;
    float u;  // the camera at d1 + (1 - u) (d2 - d1); 1 nearer than d1
    float lightLevel;
    uint32_t ambient, direct, envAlpha;
  };
  // Own model: ambient "AmbientI" x L, direct "DirectI" x L. Level 0:
  // ambient 255 + u (80 - 255), direct 200 u, the body's environment alpha
  // truncate(96 u).
  const Case cases[] = {
      {0, 1.0f, 1.0f, kAmbientI, kDirectI, kEnvMapBody},  // level -1
      {0, 1.0f, 0.5f, 40, 100, 48},                       // level -1, half the light
      {1, 0.75f, 1.0f, 124, 150, 72},                     // 255 - 131.25 = 123.75; 150; 72
      {1, 0.5f, 1.0f, 168, 100, 48},                      // 167.5 rounds up
      {1, 0.25f, 1.0f, 211, 50, 24},                      // 211.25
  };
  for (const Case& c : cases) {
    car_->type = c.type;
    car_->lightLevel = c.lightLevel;
    cameraAt(c.u >= 1.0f ? 1.0f : d1 + (1.0f - c.u) * (d2 - d1));
    const int32_t level = car_->lodPerCamera[0];
    ASSERT_EQ(level, c.type == 0 ? -1 : 0) << c.u;
    const Lighting l = lightingOf(draw());
    ASSERT_TRUE(l.drawn);
    ASSERT_TRUE(l.ambient && l.light) << c.u;
    EXPECT_EQ(*l.ambient, grey(c.ambient)) << std::hex << *l.ambient << " at u " << c.u;
    EXPECT_EQ(l.light->type, REND_LIGHT_DIRECTIONAL);
    EXPECT_EQ(l.light->diffuse, grey(c.direct)) << std::hex << l.light->diffuse << " at u " << c.u;
    // Light 0 and the lighting as a whole: on for the draw, off after it.
    const std::vector<std::pair<int32_t, int32_t>> on = {{0, 1}, {-1, 1}}, off = {{0, 0}, {-1, 0}};
    EXPECT_EQ(l.before, on);
    EXPECT_EQ(l.after, off);
    const objINSTANCE* body = objFindName(treeOf(level)->tree, DEMO_CAR_BODY);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->color, c.envAlpha << 24 | 0xFFFFFFu) << std::hex << body->color << " at u " << c.u;
  }
  // The light falls from above ("AngleElevation" -60): its direction is a
  // unit vector 60 degrees below the horizon.
  const Lighting l = lightingOf(draw());
  ASSERT_TRUE(l.light);
  const r3dV dir = l.light->direction;
  EXPECT_NEAR(r3dVLength(&dir), 1.0f, 1e-5f);
  EXPECT_NEAR(dir.y, -std::sin(60.0f * R3D_DEG2RAD), 1e-4f);
  // New angles in the tuning reach the next draw: 30 degrees below the
  // horizon, turned 90 degrees about y (world z turns onto world x).
  int32_t azimuth = 0, elevation = 0;
  ASSERT_TRUE(vekCfgGetInt(VEKCFG_SESSION, "CarLight", "AngleAzimuth", &azimuth));
  ASSERT_TRUE(vekCfgGetInt(VEKCFG_SESSION, "CarLight", "AngleElevation", &elevation));
  vekCfgSetInt(VEKCFG_SESSION, "CarLight", "AngleAzimuth", 90);
  vekCfgSetInt(VEKCFG_SESSION, "CarLight", "AngleElevation", -30);
  carReadTuning(0);
  const Lighting turned = lightingOf(draw());
  vekCfgSetInt(VEKCFG_SESSION, "CarLight", "AngleAzimuth", azimuth);
  vekCfgSetInt(VEKCFG_SESSION, "CarLight", "AngleElevation", elevation);
  carReadTuning(0);
  ASSERT_TRUE(turned.light);
  const r3dV now = turned.light->direction;
  EXPECT_NEAR(now.y, -std::sin(30.0f * R3D_DEG2RAD), 1e-4f);
  EXPECT_NEAR(now.x, std::cos(30.0f * R3D_DEG2RAD), 1e-4f);
  EXPECT_NEAR(now.z, 0.0f, 1e-4f);
}

TEST_F(RenderTest, ALevelTwoCarGetsNeitherLightNorNewEnvironmentColours) {
  const float* t = carGetRenderParams()->lodDist;
  // The upgrade parts take part in the environment colours in every tree.
  objINSTANCE* own = objFindNameAll(object_->tree, "compressor_1");
  objINSTANCE* far = objFindNameAll(car_->lodInst[2]->tree, "compressor_1");
  ASSERT_TRUE(own && far);
  constexpr uint32_t kMark = 0x12345678u;
  own->color = far->color = kMark;
  // Near: the own model's part gets "EnvMapUpgrades" in all four bytes.
  cameraAt(1.0f);
  Lighting l = lightingOf(draw());
  EXPECT_TRUE(l.ambient.has_value());
  EXPECT_EQ(own->color, kEnvMapUpgrades * 0x01010101u);
  // Far: level 2 keeps the colours it had, and the lights stay off around it.
  cameraAt(t[2] + 1.0f);
  ASSERT_EQ(car_->lodPerCamera[0], 2);
  l = lightingOf(draw());
  ASSERT_TRUE(l.drawn);
  EXPECT_FALSE(l.ambient.has_value());
  EXPECT_FALSE(l.light.has_value());
  const std::vector<std::pair<int32_t, int32_t>> off = {{0, 0}, {-1, 0}};
  EXPECT_EQ(l.before, off);
  EXPECT_EQ(l.after, off);
  EXPECT_EQ(far->color, kMark);
  // Without "VIDEO_Light" even the own model is drawn unlit.
  setVideo("VIDEO_Light", 0);
  cameraAt(1.0f);
  l = lightingOf(draw());
  EXPECT_FALSE(l.ambient.has_value());
  EXPECT_EQ(l.before, off);
}

// The shadow source of one timer message, or none.
std::optional<shdSOURCE> shadowOf(scnINSTANCE* object) {
  shdDropAllSources();
  gmpSend(object->address, GMP_TIMER, 0, nullptr);
  if (shdGetSourceCount() != 1) return std::nullopt;
  return *shdGetSource(0);
}

TEST_F(RenderTest, ALocalPlayersCarCastsItsTypesShadowAlongItsLength) {
  ASSERT_EQ(shdInit(), 1);
  ASSERT_EQ(shdInitMap(scene), 1);
  // Sizes and shifts of the three types: hundredths, the shift less a half.
  const struct {
    const char* key;
    int32_t value;
  } keys[] = {{"ShadowSize1", 30},  {"ShadowSize2", 40},  {"ShadowSize3", 50},
              {"ShadowShift1", 70}, {"ShadowShift2", 30}, {"ShadowShift3", 50}};
  for (const auto& k : keys) vekCfgSetInt(VEKCFG_SESSION, "CarRender", k.key, k.value);
  carReadTuning(1);
  EXPECT_FALSE(shadowOf(object_).has_value()) << "not a local player's car";
  ASSERT_EQ(gmpSetFocus(object_->address, GM_FOCUS_PLAYER_CAR, 0), 1);
  ASSERT_EQ(gmGetPlayerInst(0), object_);

  struct Case {
    int32_t type;
    const char* texture;
    float radius, shift;
  };
  const Case cases[] = {{0, "shadows2", 0.3f, 0.2f}, {1, "shadows3", 0.4f, -0.2f}, {2, "shadows1", 0.5f, 0.0f}};
  r3dV z;
  r3dMGetZAxis(&matrix_, &z);
  for (const Case& c : cases) {
    car_->type = c.type;
    const std::optional<shdSOURCE> s = shadowOf(object_);
    ASSERT_TRUE(s.has_value()) << c.type;
    EXPECT_EQ(s->owner, nullptr);
    EXPECT_EQ(s->kind, SHD_KIND_OWN);
    EXPECT_EQ(s->color, 0xFFFFFFFFu);
    EXPECT_EQ(s->texture, txmFind(c.texture)) << c.type;
    EXPECT_NEAR(s->radius, c.radius, 1e-5f);
    // The car's place moved along its own length.
    EXPECT_NEAR(s->position.x, kAt.x + z.x * c.shift, 1e-4f) << c.type;
    EXPECT_NEAR(s->position.y, kAt.y + z.y * c.shift, 1e-4f) << c.type;
    EXPECT_NEAR(s->position.z, kAt.z + z.z * c.shift, 1e-4f) << c.type;
  }

  // The texture turns with the car about its middle: straight for a car
  // facing +z, turned by the car's own turn otherwise.
  car_->type = 0;
  for (float yaw : {0.0f, kYaw, -45.0f}) {
    place(yaw, kAt);
    const std::optional<shdSOURCE> s = shadowOf(object_);
    ASSERT_TRUE(s.has_value());
    const float* m = s->matrix.m;
    EXPECT_NEAR(0.5f * m[0] + 0.5f * m[4] + m[12], 0.5f, 1e-5f) << yaw;
    EXPECT_NEAR(0.5f * m[1] + 0.5f * m[5] + m[13], 0.5f, 1e-5f) << yaw;
    EXPECT_NEAR(std::fabs(std::atan2(m[1], m[0]) * R3D_RAD2DEG), std::fabs(yaw), 1e-3f) << yaw;
  }

  // None while "VIDEO_CarShadow" is off.
  setVideo("VIDEO_CarShadow", 0);
  EXPECT_FALSE(shadowOf(object_).has_value());
}

TEST_F(RenderTest, TheCarStartsInFullLightWithItsBodiesMarked) {
  EXPECT_EQ(car_->lightLevel, 1.0f);
  // The bodies of the own tree and of level 0 draw their environment layer
  // in the body's class, at full strength before the first draw.
  for (int32_t level : {-1, 0}) {
    const objINSTANCE* body = car_->render.bodies[level + 1];
    ASSERT_NE(body, nullptr) << level;
    EXPECT_EQ(body, objFindName(treeOf(level)->tree, DEMO_CAR_BODY));
    EXPECT_NE(body->flags & CAR_ENV_OBJECT, 0u);
    EXPECT_EQ(body->exFlags & CAR_ENV_CLASS_MASK, static_cast<uint32_t>(CAR_ENV_BODY));
    EXPECT_NE(body->renderFlags & CAR_ENV_RENDER, 0u);
    EXPECT_EQ(body->color, kEnvMapBody << 24 | 0xFFFFFFu);
  }
  EXPECT_EQ(car_->render.bodies[2]->flags & CAR_ENV_OBJECT, 0u);  // level 1 has none
  for (int32_t t = 0; t < CAR_TYPE_COUNT; ++t)
    EXPECT_EQ(car_->render.shadowTextures[t], txmFind(CAR_SHADOW_TEXTURES[t]));
}

// The driver is told of an environment colour when it changes, and only then:
// the same light twice marks nothing, a new light marks the body with its
// colour, and a colour left by an unmarked write (the dirt pass's) is put
// back and marked.
TEST_F(RenderTest, EnvironmentColoursAreMarkedChangedOnlyWhenTheyChange) {
  objINSTANCE* body = car_->render.bodies[0];
  ASSERT_NE(body, nullptr);
  cameraAt(1.0f);
  draw();
  auto marked = [&] { return (body->flags & OBJ_CHANGED) && (body->changeMask & REND_CHANGE_COLOR); };
  auto settle = [&] { rendUpdateObj(body); };
  settle();
  carRenderEnvLevel(camera_, car_, object_, -1);
  EXPECT_FALSE(marked()) << "same light";
  EXPECT_EQ(body->color, kEnvMapBody << 24 | 0xFFFFFFu);
  // Half the light: half the body's byte (96 x 0.5 = 48).
  car_->lightLevel = 0.5f;
  carRenderEnvLevel(camera_, car_, object_, -1);
  EXPECT_TRUE(marked()) << "half light";
  EXPECT_EQ(body->color, 48u << 24 | 0xFFFFFFu);
  settle();
  carRenderEnvLevel(camera_, car_, object_, -1);
  EXPECT_FALSE(marked()) << "half light again";
  body->color = 0xFFFFFFFFu;
  carRenderEnvLevel(camera_, car_, object_, -1);
  EXPECT_TRUE(marked()) << "after an unmarked write";
  EXPECT_EQ(body->color, 48u << 24 | 0xFFFFFFu);
  // Level 0's tree keeps its own record: its first colours are marked.
  objINSTANCE* lod = car_->render.bodies[1];
  ASSERT_NE(lod, nullptr);
  rendUpdateObj(lod);
  carRenderEnvLevel(camera_, car_, car_->lodInst[0], 0);
  EXPECT_TRUE((lod->flags & OBJ_CHANGED) && (lod->changeMask & REND_CHANGE_COLOR)) << "level 0";
}

}  // namespace
