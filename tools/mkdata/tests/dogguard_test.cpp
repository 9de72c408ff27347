// Contract test of the beach's dog and guard: mkdataWriteAll writes the set
// once; the level read back with the model reader holds what the dog and
// the guard ask for (volumes with the road through them, sequences, body
// objects, the dog's voice, placements with their coat and uniform keys),
// the pictures are read by the picture reader and the dog's tuning by the
// slider reader.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <iterator>
#include <string>

#include "gamelib/vekgdata.h"
#include "math/geometry/r3dgeo.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "testing/demobeach.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_dogguard.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace {

const drovak::testing::DemoBeach& g_beach = drovak::testing::addDemoBeach(
    "dogguard", "dog and guard test",
    drovak::testing::Parts::kFramework | drovak::testing::Parts::kData | drovak::testing::Parts::kModels);

r3dBVOL volumeOf(modOBJECT* model, const char* name) {
  r3dBVOL v{};
  modOBJECT* node = modFindName(model, name, MOD_VOLUME, 0);
  EXPECT_NE(node, nullptr) << name;
  if (node) {
    EXPECT_NE(modVolToBVol(node, &v), nullptr) << name;
  }
  return v;
}

// The placement of a prototype with its script asking for Path/clother 1.
void expectDressedPlacement(const char* name, const char* proto, const float (&at)[3]) {
  modOBJECT* n = modFindName(g_beach.level, name, MOD_INSTANCE, 0);
  ASSERT_NE(n, nullptr) << name;
  EXPECT_STREQ(reinterpret_cast<modINSTANCE*>(n)->name1, proto);
  const r3dV pos = modGetTRS(n)->pos;
  EXPECT_EQ(pos.x, at[0]) << name;
  EXPECT_EQ(pos.z, at[2]) << name;
  modOBJECT* script = modFindObject(n, MOD_SCRIPT);
  ASSERT_NE(script, nullptr) << name;
  const std::string text = reinterpret_cast<modSCRIPT*>(script)->text;
  EXPECT_NE(text.find("\"" PEOP_PATH_SECTION "\""), std::string::npos) << text;
  EXPECT_NE(text.find(PEOP_PATH_KEY_CLOTHES " (Int) = 1"), std::string::npos) << text;
}

TEST(DogAndGuard, TheDogsPrototypeHoldsItsVolumeBodySequencesAndVoice) {
  modOBJECT* dog = modFindName(g_beach.root, DEMO_PROTO_DOG, MOD_MODEL, 0);
  ASSERT_NE(dog, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(dog)->className, DEMO_DOG_CLASS);
  for (const char* seq : {DOG_SEQ_RUN, DOG_SEQ_STAND, DOG_SEQ_ATTACK})
    EXPECT_NE(modFindName(dog, seq, MOD_SEQUENCE, 0), nullptr) << seq;
  for (const char* part : DOG_BODY) EXPECT_NE(modFindName(dog, part, MOD_MESH, 0), nullptr) << part;
  // The attack volume takes in home and the road along x -3.5 beside it.
  const r3dBVOL attack = volumeOf(dog, DOG_VOLUME);
  const r3dV home{DEMO_DOG_HOME[0], 0.5f, DEMO_DOG_HOME[2]};
  const r3dV road{-3.5f, 0.5f, DEMO_DOG_HOME[2]};
  EXPECT_EQ(r3dBVolHasPoint(&home, &attack), 1);
  EXPECT_EQ(r3dBVolHasPoint(&road, &attack), 1);
  // The coat textures, the base one first (the coat replaces it by prefix).
  modOBJECT* voice = modFindName(dog, DEMO_DOG_CHANNEL, MOD_SNDCHANNEL, 0);
  ASSERT_NE(voice, nullptr);
  EXPECT_NE(modFindName(voice, DEMO_DOG_GROWL, MOD_SOUND, 0), nullptr);  // state 0
  EXPECT_NE(modFindName(voice, DEMO_DOG_YELP, MOD_SOUND, 0), nullptr);   // state 1
  expectDressedPlacement(DEMO_DOG_PLACEMENT, DEMO_PROTO_DOG, DEMO_DOG_HOME);
}

TEST(DogAndGuard, TheGuardsPrototypeHoldsHisVolumesAndSequences) {
  modOBJECT* guard = modFindName(g_beach.root, DEMO_PROTO_GUARD, MOD_MODEL, 0);
  ASSERT_NE(guard, nullptr);
  EXPECT_STREQ(reinterpret_cast<modMODEL*>(guard)->className, DEMO_GUARD_CLASS);
  for (const char* seq : {GUARD_SEQ_KICK, GUARD_SEQ_SHOOT, GUARD_SEQ_STAND})
    EXPECT_NE(modFindName(guard, seq, MOD_SEQUENCE, 0), nullptr) << seq;
  // The shot runs shorter than the 1.25 s between bursts.
  const auto* shot = reinterpret_cast<modSEQUENCE*>(modFindName(guard, GUARD_SEQ_SHOOT, MOD_SEQUENCE, 0));
  ASSERT_NE(shot, nullptr);
  EXPECT_LT(static_cast<float>(shot->frameCount) / static_cast<float>(shot->frameRate), 1.25f);
  // The road along z 17 runs through both volumes, beside the post; the
  // guard volume lies inside the visibility volume.
  const r3dBVOL seen = volumeOf(guard, GUARD_VOLUME_VISIBILITY);
  const r3dBVOL hold = volumeOf(guard, GUARD_VOLUME_GUARD);
  for (const float x : {2.0f, DEMO_GUARD_POST[0], 8.0f}) {
    const r3dV road{x, 0.5f, 17.0f};
    EXPECT_EQ(r3dBVolHasPoint(&road, &seen), 1) << x;
    EXPECT_EQ(r3dBVolHasPoint(&road, &hold), 1) << x;
  }
  const r3dV post{DEMO_GUARD_POST[0], 0.5f, DEMO_GUARD_POST[2]};
  EXPECT_EQ(r3dBVolHasPoint(&post, &hold), 1);
  for (const r3dV& corner :
       {r3dV{DEMO_GUARD_HOLD[0], 0.5f, DEMO_GUARD_HOLD[1]}, r3dV{DEMO_GUARD_HOLD[2], 0.5f, DEMO_GUARD_HOLD[3]}})
    EXPECT_EQ(r3dBVolHasPoint(&corner, &seen), 1);
  // The cars at the start (the player's and the AI cars 1 m aside) are not
  // seen by him, nor within the dog's 10 m.
  for (const float dx : {-1.0f, 0.0f, 1.0f}) {
    const r3dV start{DEMO_BEACH_START_X + dx, 0.5f, DEMO_BEACH_START_Z};
    EXPECT_EQ(r3dBVolHasPoint(&start, &seen), 0) << dx;
    EXPECT_GT(std::hypot(start.x - DEMO_DOG_HOME[0], start.z - DEMO_DOG_HOME[2]), 10.0f) << dx;
  }
  expectDressedPlacement(DEMO_GUARD_PLACEMENT, DEMO_PROTO_GUARD, DEMO_GUARD_POST);
}

TEST(DogAndGuard, TheirPicturesAndTheDogsTuningAreWritten) {
  for (const char* name : {DOG_TEX_PREFIX, DOG_TEX_COAT, DEMO_GUARD_TEX_1, DEMO_GUARD_TEX_2, GUARD_TEX_UNIFORM_1,
                           GUARD_TEX_UNIFORM_2}) {
    pxaPICTURE* p = pxaLoadPicture((g_beach.out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa").c_str());
    EXPECT_NE(p, nullptr) << name;
    if (p) pxaDestroyImage(p);
  }
  // The guard's base textures carry the prefixes his uniform replaces.
  EXPECT_EQ(std::string(DEMO_GUARD_TEX_1).rfind(GUARD_TEX_PREFIX_1, 0), 0u);
  EXPECT_EQ(std::string(DEMO_GUARD_TEX_2).rfind(GUARD_TEX_PREFIX_2, 0), 0u);
  vekSlider** sliders = nullptr;
  const std::string path = g_beach.out + "/" DEMO_SLIDER_DIR "/" DOG_SECTION ".ini";
  const int32_t n = vekgReadSliders(path.c_str(), &sliders);
  const char* keys[] = {DOG_KEY_CONE_ANGLE, DOG_KEY_RAD_NEAR,    DOG_KEY_RAD_FAR_NEAR, DOG_KEY_RAD_FAR_FAR,
                        DOG_KEY_RAD_REACH,  DOG_KEY_TIME_ATTACK, DOG_KEY_ANI_SPEED};
  ASSERT_EQ(n, static_cast<int32_t>(std::size(keys))) << path;
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_STREQ(sliders[i]->name, keys[i]);
    EXPECT_EQ(sliders[i]->current, DEMO_DOG[i].value);
  }
  vekgFreeSliders(sliders, n);
  // The chase point lies nearer than the slow far distance and the dog
  // arrives within a reach smaller than the near distance.
  EXPECT_LT(DEMO_DOG[1].value, DEMO_DOG[2].value);
  EXPECT_LT(DEMO_DOG[2].value, DEMO_DOG[3].value);
  EXPECT_LT(DEMO_DOG[4].value, DEMO_DOG[1].value);
}

}  // namespace
