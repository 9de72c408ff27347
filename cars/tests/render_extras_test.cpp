// The render extras of the car draw on the demo car: the dirt pair and blend
// the draw keeps (and when it counts as changed), the dirt pass by its
// switch with the object draw put back after it, and the environment map's
// roll with the car's motion along its length.
#include "cars/tests/car_fixture.h"

#include "engine/txm/txm.h"
#include "testing/rendrec.h"

namespace {

using drovak::testing::RendRecorder;

int ownDraw(objINSTANCE*, int32_t, int32_t, int32_t) { return 0; }

class RenderExtrasTest : public cartest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    recorder_ = std::make_unique<RendRecorder>();
    vekCfgAddSection(VEKCFG_APP, "Video");
    for (const char* name : {"skinA", "dirt0", "dirt1", "dirt2"}) {
      const txmCREATE create{name, 0, 0};
      textures_.push_back(txmCreateTexture(&create));
      ASSERT_NE(textures_.back(), nullptr) << name;
    }
    object_ = makeCar();
    ASSERT_NE(object_, nullptr);
    car_ = carOf(object_);
  }
  void TearDown() override {
    recorder_.reset();
    SceneTest::TearDown();
  }
  void setVideo(const char* key, int32_t value) { vekCfgAddInt(VEKCFG_APP, "Video", key)->data.i = value; }

  std::unique_ptr<RendRecorder> recorder_;
  std::vector<txmTEXTURE*> textures_;
  scnINSTANCE* object_ = nullptr;
  carCAR_DATA* car_ = nullptr;
};

TEST_F(RenderExtrasTest, TheDrawKeepsTheDirtPairAndTheWeightOfItsFirst) {
  txmTEXTURE *skin = textures_[0], *d0 = textures_[1], *d1 = textures_[2], *d2 = textures_[3];
  const carRENDER_STATE& r = car_->render;
  // Without skin A or either of the pair nothing is kept: such a car shows no dirt.
  carRenderBlendDirt(car_, nullptr, d0, d1, nullptr, nullptr, nullptr, 0.5f);
  carRenderBlendDirt(car_, skin, nullptr, d1, nullptr, nullptr, nullptr, 0.5f);
  carRenderBlendDirt(car_, skin, d0, nullptr, nullptr, nullptr, nullptr, 0.5f);
  EXPECT_EQ(r.dirtChanged, 0);
  EXPECT_EQ(r.dirtA[0], nullptr);
  // The weight of the first of the pair: 255 less the blend's share of 255, truncated.
  struct Case {
    float blend;
    uint8_t weight;
  };
  const Case cases[] = {{0.0f, 255}, {0.5f, 128}, {1.0f, 0}, {0.999f, 1}, {-0.5f, 255}, {2.0f, 0}};
  for (const Case& c : cases) {
    car_->render.dirtChanged = 0;
    carRenderBlendDirt(car_, skin, d0, d1, nullptr, nullptr, nullptr, c.blend);
    EXPECT_EQ(r.dirtBlend, c.weight) << c.blend;
    EXPECT_EQ(r.dirtA[0], d0);
    EXPECT_EQ(r.dirtA[1], d1);
  }
  // The same again changes nothing; another texture does.
  car_->render.dirtChanged = 0;
  carRenderBlendDirt(car_, skin, d0, d1, nullptr, nullptr, nullptr, 2.0f);
  EXPECT_EQ(r.dirtChanged, 0);
  carRenderBlendDirt(car_, skin, d1, d2, nullptr, nullptr, nullptr, 2.0f);
  EXPECT_EQ(r.dirtChanged, 1);
  EXPECT_EQ(r.dirtA[0], d1);
}

TEST_F(RenderExtrasTest, TheDirtPassRunsWithItsSwitchAndPutsTheObjectDrawBack) {
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(camera, nullptr);
  // The car at the origin, the camera a metre to its side: its own model.
  scnSetMatrix(object_, &r3dMIdentity, R3D_SET);
  scnUpdate(object_, SCND_MATRICES);
  car_->body.position = {0, 0, 0};
  r3dCameraSetFOVH(&camera->camera, 90.0f, 0.75f);
  r3dCameraSetNear(&camera->camera, 0.1f);
  r3dCameraSetFar(&camera->camera, 100.0f);
  r3dCameraSetPosition(&camera->camera, 1.0f, 0.2f, 0.0f);
  r3dCameraLookAt(&camera->camera, &car_->body.position);
  r3dCameraUpdate(&camera->camera);
  gmpSend(object_->address, GMP_AFTER_CAMERA_CHANGE, camera, nullptr);
  ASSERT_EQ(car_->lodPerCamera[0], -1);
  objINSTANCE* body = car_->render.bodies[0];
  ASSERT_NE(body, nullptr);
  rendSetObjDrawCB(ownDraw);
  // One view; the body's colour word after it.
  auto view = [&] {
    object_->flags &= ~SCNF_DRAWN;
    body->color = 0x12345678u;
    rendBeginView(&camera->camera);
    gmpSend(object_->address, GMP_RENDER, camera, nullptr);
    rendEndView();
    rendDRIVER now{};
    rendGetDriver(&now);
    EXPECT_EQ(now.objDraw, ownDraw);
    return body->color;
  };
  // A pair kept but the switch off: no pass.
  carRenderBlendDirt(car_, textures_[0], textures_[1], textures_[2], nullptr, nullptr, nullptr, 0.5f);
  EXPECT_EQ(view(), 0x12345678u);
  // Switched on, the pass draws the body with every colour channel full.
  setVideo(CAR_SFX_DIRT_SWITCH, 1);
  EXPECT_EQ(view(), 0xFFFFFFFFu);
  // A car without a pair (no skin A) shows no dirt.
  car_->render.dirtA[0] = car_->render.dirtA[1] = nullptr;
  EXPECT_EQ(view(), 0x12345678u);
  gmCameraDestroy(camera);
}

TEST_F(RenderExtrasTest, TheEnvironmentMapRollsWithTheCarsMotionAlongItsLength) {
  setVideo("VIDEO_EnvMap", 1);
  gmCAMERA* camera = gmCameraCreate(0, 0, 640, 480, 0);
  ASSERT_NE(camera, nullptr);
  auto draw = [&] {
    rendBeginView(&camera->camera);
    carRender(camera, car_);
    rendEndView();
  };
  // Turned 90 degrees about y: the car's length lies along world x.
  r3dM m;
  r3dMSetRotY(&m, 90.0f);
  scnSetMatrix(object_, &m, R3D_SET);
  scnUpdate(object_, SCND_MATRICES);
  car_->body.position = {0, 0, 0};
  draw();
  const float roll = car_->render.envRoll;
  r3dV z;
  r3dMGetZAxis(&object_->placement, &z);
  // Half a unit forward rolls 20 degrees a unit back; sideways moves none.
  car_->body.position = {z.x * 0.5f, 0, z.z * 0.5f};
  draw();
  EXPECT_NEAR(car_->render.envRoll, roll - 10.0f, 1e-3f);
  car_->body.position = {car_->body.position.x + z.z, 0, car_->body.position.z - z.x};
  draw();
  EXPECT_NEAR(car_->render.envRoll, roll - 10.0f, 1e-3f);
  const r3dV worldX = {1, 0, 0};
  EXPECT_NEAR(car_->render.envHeading, r3dVAngleXZ(&worldX, &z), 1e-4f);
  // Off, nothing rolls.
  setVideo("VIDEO_EnvMap", 0);
  car_->body.position = {0, 0, 0};
  draw();
  EXPECT_NEAR(car_->render.envRoll, roll - 10.0f, 1e-3f);
  gmCameraDestroy(camera);
}

}  // namespace
