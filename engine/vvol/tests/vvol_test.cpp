// Visibility volumes: layer bits as a camera moves between volumes, the
// "HH1" switch, bad references, and the visibility grid of the scene.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/vvol/tests/vvol_fixture.h"
#include "testing/maprecord.h"

namespace {

using vvoltest::g_game;
using vvoltest::placeCamera;

class Visibility : public vvoltest::VolumeTest {
 protected:
  void SetUp() override {
    VolumeTest::SetUp();
    ASSERT_EQ(vvolProc(GMP_CREATE, nullptr, 0, 0, nullptr), 1);
    ASSERT_EQ(vvolProc(GMP_INIT_APP, nullptr, 0, 0, nullptr), 1);
  }
  void TearDown() override {
    vvolProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
    vvolProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
    VolumeTest::TearDown();
  }
  // GMP_INIT_MAP as the loader sends it, for a map file whose tree is `root`.
  int32_t initMap() {
    const gmMAPRECORD map = drovak::testing::mapRecord(root, nullptr);
    return vvolProc(GMP_INIT_MAP, nullptr, GMP_INIT_MAP.param(&map), 0, nullptr);
  }
  // The camera change of viewport v with its camera at p.
  void look(int32_t v, const r3dV& p) {
    placeCamera(0, p);
    g_game.cameras[0].index = v;
    ASSERT_EQ(
        vvolProc(GMP_AFTER_CAMERA_CHANGE, nullptr, GMP_AFTER_CAMERA_CHANGE.param(&g_game.cameras[0]), 0, nullptr),
        1);
  }
  uint32_t layers(int32_t i) const { return scene->statics[i]->layerMask; }

  // Three volumes: a box controlling object 1, a sphere (radius 4 + 1)
  // controlling object 2 by number, a prism (grown by 0.5) below mesh 3
  // controlling its parent's object.
  void threeVolumes() {
    modAddKey(mesh(root, "RoomA", 1, {0, 0, 0}, {10, 10, 10}), "Visibility", "Self");
    modOBJECT* hall = mesh(root, "Hall", 9, {16, -4, -4}, {24, 4, 4});
    modAddKey(hall, "Visibility", "2");
    modAddKey(hall, "VisibilityType", "BSphere");
    modAddKey(hall, "VisibilityExpand", "1");
    modOBJECT* shed = mesh(root, "Shed", 3, {50, 0, 0}, {60, 1, 1});
    modOBJECT* zone = mesh(shed, "ShedZone", 11, {30, 0, 0}, {40, 10, 10});
    modAddKey(zone, "Visibility", "Parent");
    modAddKey(zone, "VisibilityType", "bprizm");
    modAddKey(zone, "VisibilityExpand", "0.5");
  }
};

TEST_F(Visibility, LayerBitsFollowTheCameraBetweenVolumes) {
  threeVolumes();
  ASSERT_EQ(initMap(), 1);
  ASSERT_EQ(vvolGetCount(), 3);
  EXPECT_EQ(vvolGetVolume(0)->type, VVOL_BOX);
  EXPECT_EQ(vvolGetVolume(1)->type, VVOL_SPHERE);
  EXPECT_FLOAT_EQ(vvolGetVolume(1)->sphere.radius, 5.0f);
  EXPECT_EQ(vvolGetVolume(2)->type, VVOL_PRISM);
  EXPECT_EQ(vvolGetVolume(2)->object, scene->statics[3]);
  EXPECT_TRUE(vekReports.warnings.empty());

  struct Step {
    r3dV camera;
    bool one, two, three;  // bit 1 of objects 1, 2, 3
  } steps[] = {
      {{5, 5, 5}, true, false, false},      {{24.5f, 0, 0}, false, true, false},
      {{25.5f, 0, 0}, false, false, false}, {{40.25f, 5, 5}, false, false, true},
      {{41, 5, 5}, false, false, false},    {{10, 10, 10}, true, false, false},  // the box's corner
  };
  for (const Step& s : steps) {
    look(1, s.camera);
    EXPECT_EQ((layers(1) >> 1) & 1, s.one ? 1u : 0u) << s.camera.x;
    EXPECT_EQ((layers(2) >> 1) & 1, s.two ? 1u : 0u) << s.camera.x;
    EXPECT_EQ((layers(3) >> 1) & 1, s.three ? 1u : 0u) << s.camera.x;
  }
  // Other viewports' bits and uncontrolled objects stay as they were.
  for (int32_t i = 1; i < 4; i++) EXPECT_EQ(layers(i) | 2u, 0xFFFFFFFFu);
  EXPECT_EQ(layers(0), 0xFFFFFFFFu);

  EXPECT_EQ(vvolProc(GMP_TERM_MAP, nullptr, 0, 0, nullptr), 1);
  EXPECT_EQ(vvolGetCount(), 0);
}

TEST_F(Visibility, TypingHh1ShowsEveryControlledObject) {
  threeVolumes();
  ASSERT_EQ(initMap(), 1);
  look(0, {100, 100, 100});
  for (int32_t i = 1; i < 4; i++) EXPECT_EQ(layers(i) & 1u, 0u);
  ASSERT_TRUE(g_game.type("HH1"));
  look(0, {100, 100, 100});
  for (int32_t i = 1; i < 4; i++) EXPECT_EQ(layers(i) & 1u, 1u);
  ASSERT_TRUE(g_game.type("HH1"));
  look(0, {100, 100, 100});
  for (int32_t i = 1; i < 4; i++) EXPECT_EQ(layers(i) & 1u, 0u);
}

TEST_F(Visibility, BadReferencesAreSkippedAndAMissingObjectFails) {
  modOBJECT* folder = modCreate(MOD_FOLDER);
  modAttach(folder, root);
  modAddKey(mesh(folder, "Orphan", 5, {0, 0, 0}, {1, 1, 1}), "Visibility", "Parent");
  modAddKey(mesh(root, "Zero", 6, {0, 0, 0}, {1, 1, 1}), "Visibility", "0");
  modAddKey(mesh(root, "Words", 7, {0, 0, 0}, {1, 1, 1}), "Visibility", "two");
  modOBJECT* cone = mesh(root, "Cone", 2, {0, 0, 0}, {1, 1, 1});
  modAddKey(cone, "Visibility", "Self");
  modAddKey(cone, "VisibilityType", "Cone");
  ASSERT_EQ(initMap(), 1);
  ASSERT_EQ(vvolGetCount(), 1);
  EXPECT_EQ(vvolGetVolume(0)->type, VVOL_BOX);  // an unknown type keeps the box
  EXPECT_TRUE(vekReports.warning("VolVisibility: wrong parent"));
  EXPECT_TRUE(vekReports.warning("VolVisibility: wrong volume type"));
  int references = 0;
  for (const std::string& w : vekReports.warnings) references += w == "VolVisibility: wrong object reference";
  EXPECT_EQ(references, 3);

  modAddKey(mesh(root, "Gone", 8, {0, 0, 0}, {1, 1, 1}), "Visibility", "77");
  EXPECT_EQ(initMap(), 0);
  ASSERT_EQ(vekReports.errors.size(), 1u);
  EXPECT_EQ(vekReports.errors[0], "VolVisibility: object 77 not found");
}

// ---- The visibility grid -------------------------------------------------------------

class Grid : public Visibility {
 protected:
  // A 2 x 1 x 1 grid over x 0..20: cell 0 sees objects 0 and 1, cell 1 has
  // no data.
  modHIDING* grid(int32_t bits) {
    modOBJECT* n = modCreate(MOD_HIDING);
    n->id = VVOL_GRID_ID;
    modAttach(n, root);
    auto* h = reinterpret_cast<modHIDING*>(n);
    h->grid.cellsX = 2;
    h->grid.cellsY = 1;
    h->grid.cellsZ = 1;
    h->grid.min = {0, 0, 0};
    h->grid.max = {20, 10, 10};
    h->bitCount = bits;
    h->cells = static_cast<uint8_t**>(vekCalloc(2, sizeof(uint8_t*)));
    h->cells[0] = static_cast<uint8_t*>(vekCalloc(static_cast<size_t>(bits) / 8 + 1, 1));
    h->cells[0][0] = 0x03;
    return h;
  }
};

TEST_F(Grid, CellsSetTheLayerBitsOfStaticObjects) {
  grid(kStatics);
  ASSERT_EQ(initMap(), 1);
  ASSERT_NE(scene->cellLists, nullptr);
  EXPECT_FLOAT_EQ(scene->cellSize.x, 10.0f);
  look(0, {5, 5, 5});
  const std::vector<uint32_t> seen{1, 1, 0, 0};
  for (int32_t i = 0; i < kStatics; i++) EXPECT_EQ(layers(i) & 1u, seen[static_cast<size_t>(i)]) << i;
  // A cell without data, and points outside the grid, change nothing.
  for (const r3dV& p : {r3dV{15, 5, 5}, r3dV{-0.5f, 5, 5}, r3dV{25, 5, 5}, r3dV{5, 11, 5}}) {
    for (int32_t i = 0; i < kStatics; i++) scene->statics[i]->layerMask |= 1u;
    look(0, p);
    for (int32_t i = 0; i < kStatics; i++) EXPECT_EQ(layers(i) & 1u, 1u) << p.x << " " << i;
  }
  // Switched off by "HH2", every static object shows again and stays shown.
  look(0, {5, 5, 5});
  ASSERT_TRUE(g_game.type("HH2"));
  look(0, {5, 5, 5});
  for (int32_t i = 0; i < kStatics; i++) EXPECT_EQ(layers(i), 0xFFFFFFFFu);
  ASSERT_TRUE(g_game.type("HH2"));
}

TEST_F(Grid, AGridOfTheWrongSizeOrASecondOneIsNotTaken) {
  grid(kStatics + 1);
  ASSERT_EQ(initMap(), 1);
  EXPECT_EQ(scene->cellLists, nullptr);
  EXPECT_TRUE(vekReports.warning("HH information is corrupted"));

  // A grid the level conversion gave the scene stays the scene's one; its
  // sets hold a bit for each collision mesh only (here objects 0 and 1).
  reinterpret_cast<modHIDING*>(modFindID(root, VVOL_GRID_ID, MOD_HIDING))->bitCount = kStatics;
  void** own = static_cast<void**>(vekCalloc(1, sizeof(void*)));
  own[0] = vekCalloc(1, 1);
  static_cast<uint8_t*>(own[0])[0] = 0x0E;
  scene->cellLists = own;
  scene->cellCount[0] = scene->cellCount[1] = scene->cellCount[2] = 1;
  scene->cellOrigin = {0, 0, 0};
  scene->cellSize = {100, 100, 100};
  scene->collisionMeshCount = 2;
  ASSERT_EQ(initMap(), 1);
  EXPECT_EQ(scene->cellLists, own);
  look(0, {5, 5, 5});
  const std::vector<uint32_t> seen{0, 1, 1, 1};
  for (int32_t i = 0; i < kStatics; i++) EXPECT_EQ(layers(i) & 1u, seen[static_cast<size_t>(i)]) << i;
}

}  // namespace
