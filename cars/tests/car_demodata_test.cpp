// The demo data's contract with the cars: every name the cars read (tuning
// sections and keys with their kinds, script arrays, curves, model parts per
// tree, textures) is found in the files the data builder writes, read back
// with the system's own readers.
#include "cars/tests/car_fixture.h"

#include "modeldb/pictures/pxa.h"

#include <strings.h>

#include <set>

namespace {

using cartest::demoFolder;
using cartest::TuningTest;

std::string path(const char* dir, const std::string& name) { return demoFolder() + "/" + dir + "/" + name; }

// Sliders of the demo settings by section, case folded as the store matches them.
std::map<std::string, std::vector<vekSlider>> demoSliders() {
  std::map<std::string, std::vector<vekSlider>> out;
  for (const auto& e : std::filesystem::directory_iterator(demoFolder() + "/" DEMO_SLIDER_DIR)) {
    if (e.path().extension() != ".ini") continue;
    vekSlider** sliders = nullptr;
    const int32_t n = vekgReadSliders(e.path().c_str(), &sliders);
    std::string section = e.path().stem().string();
    for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int32_t i = 0; i < n; ++i) out[section].push_back(*sliders[i]);
    if (n > 0) vekgFreeSliders(sliders, n);
  }
  return out;
}

TEST_F(TuningTest, EveryTuningKeyIsASliderOfItsKind) {
  const auto sliders = demoSliders();
  int32_t count = 0;
  const carTUNING_KEY* keys = carTuningKeys(&count);
  ASSERT_GT(count, 100);
  for (int32_t i = 0; i < count; ++i) {
    std::string section = keys[i].section;
    for (char& c : section) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = sliders.find(section);
    ASSERT_NE(it, sliders.end()) << "no slider file for section " << keys[i].section;
    const vekSlider* found = nullptr;
    for (const vekSlider& s : it->second)
      if (strcasecmp(s.name, keys[i].key) == 0) found = &s;
    ASSERT_NE(found, nullptr) << keys[i].section << "/" << keys[i].key;
    EXPECT_EQ((found->flags & VEK_SLIDER_FLOAT) != 0, keys[i].isFloat != 0)
        << keys[i].section << "/" << keys[i].key;
  }
  // The per-type sections exist for all three types.
  for (const char* s : {"ENGINE3", "STEERING3", "TIRES3", "CDT3", "SPRINGS3", "RESISTANCE3"})
    EXPECT_EQ(sliders.count(s), 1u) << s;
}

TEST_F(TuningTest, EveryScriptArrayAndCurveIsThere) {
  int32_t count = 0;
  const carSCRIPT_ARRAY* arrays = carTuningArrays(&count);
  ASSERT_GT(count, 0);
  for (int32_t i = 0; i < count; ++i) {
    const carSCRIPT_ARRAY& a = arrays[i];
    const std::string text = cartest::readFile(path(DEMO_SCRIPT_DIR, a.script));
    scrpSCRIPT* s = scrpConvertText(a.script, text.c_str(), static_cast<int32_t>(text.size()));
    ASSERT_NE(s, nullptr) << a.script;
    float values[16] = {};
    if (a.max > 0) EXPECT_EQ(scrpGetFloatArray(s, a.section, a.key, a.max, values), a.max) << a.key;
    else EXPECT_EQ(scrpGetFloat(s, a.section, a.key, values), 1) << a.key;
    scrpDestroy(s);
  }
  const char* const* curves = carTuningCurves(&count);
  ASSERT_GE(count, 6);  // engine and steering of three types at least
  for (int32_t i = 0; i < count; ++i) {
    r3dSpline* c = r3dSplImportTxt(path(DROVAK_SPLINE_DIR, std::string(curves[i]) + ".spl").c_str());
    ASSERT_NE(c, nullptr) << curves[i];
    r3dSplDestroy(c);
  }
}

// The names of a tree of the demo car below its model node.
std::set<std::string> namesBelow(modOBJECT* node) {
  std::set<std::string> out;
  for (modOBJECT* c = modGetNextChild(node, nullptr); c; c = modGetNextChild(node, c)) {
    out.insert(c->name);
    for (const std::string& n : namesBelow(c)) out.insert(n);
  }
  return out;
}

// Every tree of the demo car of each type: its parts as the part animations
// of its type list them, the upgrade parts and the type's tyre textures; the
// car itself says its type as the car class reads it.
TEST_F(TuningTest, EveryTreeOfEachDemoCarHoldsItsParts) {
  ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kModels})) << framework.failure();
  modOBJECT* db = modbLoadPath(path(DEMO_MODEL_DIR, DEMO_CAR_DB).c_str());
  ASSERT_NE(db, nullptr);
  const int32_t wantParts[CAR_TYPE_COUNT] = {16, 24, 23};  // wheels, supports, axles or arms, springs
  for (int32_t type = 0; type < CAR_TYPE_COUNT; ++type) {
    const char* upgrades[16];
    const int32_t nUpgrades = carUpgradeNames(type, upgrades, 16);
    EXPECT_EQ(nUpgrades, 12);
    const char* tires[4];
    ASSERT_EQ(carTireTextureNames(type, tires, 4), 4);
    // The car itself is level -1; its detail prototype n is level n - 1.
    for (int32_t lod = 0; lod <= 3; ++lod) {
      const std::string tree = demoCarModel(type, lod);
      const int32_t level = lod - 1;
      modOBJECT* model = modFindName(db, tree.c_str(), MOD_MODEL, 0);
      ASSERT_NE(model, nullptr) << tree;
      const std::set<std::string> names = namesBelow(model);
      EXPECT_EQ(names.count(DEMO_CAR_BODY), 1u) << tree;
      for (int32_t i = 0; i < nUpgrades; ++i)
        EXPECT_EQ(names.count(upgrades[i]), 1u) << tree << ": " << upgrades[i];
      const char* parts[32];
      const int32_t nParts = carPartNames(type, level, parts, 32);
      if (level == -1) {
        EXPECT_EQ(nParts, wantParts[type]) << tree;
      }
      for (int32_t i = 0; i < nParts; ++i) EXPECT_EQ(names.count(parts[i]), 1u) << tree << ": " << parts[i];
      for (const char* t : tires) EXPECT_EQ(names.count(t), 1u) << tree << ": texture " << t;
      EXPECT_STREQ(reinterpret_cast<modMODEL*>(model)->className, DEMO_CAR_CLASS);
    }
    for (const char* t : tires)
      EXPECT_TRUE(std::filesystem::exists(path(DEMO_TEXTURE_DIR, std::string(t) + ".pxa"))) << t;
    // The type, from the car's own script ("Geometry"/"typeCar"; none is type 0).
    modOBJECT* car = modFindName(db, demoCarModel(type, 0).c_str(), MOD_MODEL, 0);
    ASSERT_NE(car, nullptr);
    int32_t said = 0;
    for (modOBJECT* c = modGetNextChild(car, nullptr); c; c = modGetNextChild(car, c)) {
      if (c->kind != MOD_SCRIPT) continue;
      const auto* text = reinterpret_cast<const modSCRIPT*>(c);
      scrpSCRIPT* s = scrpConvertText(c->name, text->text, static_cast<int32_t>(text->length));
      ASSERT_NE(s, nullptr) << c->name;
      int32_t value = -1;
      if (scrpGetInt(s, "Geometry", "typeCar", &value) == 1) said = value;
      scrpDestroy(s);
    }
    EXPECT_EQ(said, type);
  }
  modDestroy(db);
  EXPECT_TRUE(framework.stop(drovak::testing::Parts::kModels));
  for (int32_t skin = 1; skin <= DEMO_CAR_SKINS; ++skin)
    EXPECT_TRUE(std::filesystem::exists(path(DEMO_TEXTURE_DIR, "car_askin1" + std::to_string(skin) + ".pxa")));
}

// The shadow textures of the three types come with the car's own model,
// clamped in u and v (the texture's state bits 0x1 and 0x2), each a disc that
// darkens most in its middle and not at all at its rim.
TEST_F(TuningTest, TheCarBringsTheShadowTexturesOfEveryType) {
  ASSERT_TRUE(framework.start({.parts = drovak::testing::Parts::kModels})) << framework.failure();
  modOBJECT* db = modbLoadPath(path(DEMO_MODEL_DIR, DEMO_CAR_DB).c_str());
  ASSERT_NE(db, nullptr);
  modOBJECT* model = modFindName(db, DEMO_CAR_MODEL, MOD_MODEL, 0);
  ASSERT_NE(model, nullptr);
  constexpr uint32_t kClampUV = 0x1 | 0x2;
  for (const char* name : CAR_SHADOW_TEXTURES) {
    modOBJECT* node = modFindName(model, name, MOD_GLBTEXTURE, 0);
    ASSERT_NE(node, nullptr) << name;
    uint32_t state = 0, load = 0;
    gmfTexLoadFlags(node, &state, &load);
    EXPECT_EQ(state & kClampUV, kClampUV) << name;
    pxaPICTURE* picture = pxaLoadPicture(path(DEMO_TEXTURE_DIR, std::string(name) + ".pxa").c_str());
    ASSERT_NE(picture, nullptr) << name;
    const int32_t side = static_cast<int32_t>(picture->header.width);
    imPIXEL middle{}, corner{};
    pxaGetImPixel(picture, side / 2, side / 2, 0, &middle);
    pxaGetImPixel(picture, 0, 0, 0, &corner);
    EXPECT_GT(middle.r, 0.5f) << name;
    EXPECT_EQ(corner.r, 0.0f) << name;
    pxaDestroyImage(picture);
  }
  modDestroy(db);
  EXPECT_TRUE(framework.stop(drovak::testing::Parts::kModels));
}

}  // namespace
