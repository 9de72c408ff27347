// Tests of the player faces: the list's order and default, the files it
// skips, the index bounds, and the six slot textures the interface draws.
#include "game/player/tests/player_fixture.h"

namespace profiles {
namespace {

// Each test writes TGA files to the scratch faces folder, calls gmFaceLoadAll and then checks the
// list and the slot textures it left. The files have to be there before the load. Faces are told
// apart by grey level, read back through the first byte of the picture. The fixture resets the
// faces after each test, so no list carries over.
class Faces : public ProfileWorld {};

std::string nameOf(int32_t index) {
  char name[64] = "";
  pxaPICTURE* picture = gmFaceGet(index, name, sizeof name);
  pxaDestroyImage(picture);
  // The picture is already destroyed here; the pointer is only tested for null, so an index
  // without a face gives an empty name.
  return picture ? name : "";
}

// A missing picture reads as 0, so a failed lookup shows as a wrong value instead of a crash.
uint8_t firstByte(const pxaPICTURE* picture) { return picture ? picture->levels[0][0] : 0; }

TEST_F(Faces, ListedFaceOneFirstThenFaceTwoThenByName) {
  writeFace("face2.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.25f);
  writeFace("face1.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.5f);
  // By name alone "Abc.tga" would come first; its place at index 2 shows that the two numbered
  // faces go ahead of the sorting.
  writeFace("Abc.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.75f);
  writeFace("square.tga", 256, 256, 1.0f);  // not of the face size: skipped
  ASSERT_EQ(gmFaceLoadAll(), 1);
  ASSERT_EQ(gmFaceGetCount(), 3);
  EXPECT_EQ(nameOf(0), "face1.tga");
  EXPECT_EQ(nameOf(1), "face2.tga");
  EXPECT_EQ(nameOf(2), "Abc.tga");
  // Three faces fill indices 0 to 2, so 3 is the first one past the end.
  for (int32_t index : {-1, 3, GM_FACE_MAX}) EXPECT_EQ(gmFaceGet(index, nullptr, 0), nullptr) << index;
  EXPECT_EQ(gmFaceFind("square.tga", 0), nullptr);
  const pxaPICTURE* face1 = gmFaceFind("FACE1.TGA", 0);
  ASSERT_NE(face1, nullptr);
  EXPECT_EQ(gmFaceGetDefault(0), face1);
  // With 1 the caller gets a copy of its own to destroy; with 0, as above, it gets the listed
  // picture itself and must not.
  pxaPICTURE* copy = gmFaceGetDefault(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, face1);
  EXPECT_EQ(firstByte(copy), firstByte(face1));
  pxaDestroyImage(copy);
}

// Without "face1.tga" the slots start with the first face found; the
// default face is then the first of the sorted list.
TEST_F(Faces, WithoutFaceOneTheSlotsTakeTheFirstFaceFound) {
  writeFace("a.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.75f);
  writeFace("face2.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.25f);
  ASSERT_EQ(gmFaceLoadAll(), 1);
  EXPECT_EQ(nameOf(0), "face2.tga");
  EXPECT_EQ(gmFaceGetDefault(0), gmFaceFind("face2.tga", 0));
  const uint8_t first = firstByte(gmFaceFind("a.tga", 0));
  // The greys 0.75 and 0.25 have to differ, or the loop below could not tell which face the slots
  // took.
  EXPECT_NE(first, firstByte(gmFaceFind("face2.tga", 0)));
  for (int32_t slot = 0; slot < GM_FACE_SLOTS; ++slot) {
    const txmTEXTURE* texture = gmFaceGetTexture(slot);
    ASSERT_NE(texture, nullptr) << slot;
    EXPECT_EQ(firstByte(texture->source), first) << slot;
  }
}

TEST_F(Faces, NoFaceFailsTheLoad) {
  writeFace("square.tga", 256, 256, 1.0f);
  EXPECT_EQ(gmFaceLoadAll(), 0);
  EXPECT_TRUE(reported("face1.tga file can't be found"));
  EXPECT_EQ(gmFaceGetDefault(0), nullptr);
}

TEST_F(Faces, SlotTexturesTakeCopiesOfTheirFaces) {
  writeFace("face1.tga", GM_FACE_WIDTH, GM_FACE_HEIGHT, 0.5f);
  ASSERT_EQ(gmFaceLoadAll(), 1);
  EXPECT_STREQ(gmFaceGetTexture(0)->name, "*DefaultPlayer");
  EXPECT_STREQ(gmFaceGetTexture(5)->name, "*AIPlayer5");
  EXPECT_EQ(gmFaceGetTexture(-1), nullptr);
  EXPECT_EQ(gmFaceGetTexture(GM_FACE_SLOTS), nullptr);

  pxaPICTURE* face = makeFace(0x42);
  EXPECT_EQ(gmFaceSetTexture(0, face), 0);  // the player's slot goes through the profile
  EXPECT_EQ(gmFaceSetTexture(GM_FACE_SLOTS, face), 0);
  ASSERT_EQ(gmFaceSetTexture(3, face), 1);
  txmTEXTURE* slot3 = gmFaceGetTexture(3);
  ASSERT_NE(slot3->source, nullptr);
  // The slot holds its own copy, so the test still owns the face, uses it again for the player and
  // destroys it once at the end.
  EXPECT_NE(slot3->source, face);
  EXPECT_EQ(firstByte(slot3->source), 0x42);
  EXPECT_NE(slot3->flags & TXM_SF_IN_VIDEO, 0u);
  EXPECT_EQ(gmFaceSetTexture(3, nullptr), 1);
  EXPECT_EQ(slot3->source, nullptr);
  EXPECT_EQ(slot3->flags & TXM_SF_IN_VIDEO, 0u);

  gmPLAYER player{};
  EXPECT_EQ(gmFaceSetPlayerTexture(&player), 0);  // a profile without face
  player.face = face;
  ASSERT_EQ(gmFaceSetPlayerTexture(&player), 1);
  txmTEXTURE* slot0 = gmFaceGetTexture(0);
  EXPECT_EQ(firstByte(slot0->source), 0x42);
  EXPECT_NE(slot0->flags & TXM_SF_IN_VIDEO, 0u);
  // A null profile succeeds and takes slot 0 out of use, unlike a profile without a face, which is
  // refused.
  EXPECT_EQ(gmFaceSetPlayerTexture(nullptr), 1);
  EXPECT_EQ(slot0->flags & TXM_SF_IN_VIDEO, 0u);
  EXPECT_NE(slot0->loadFlags & TXM_LF_EXCLUDED, 0u);
  pxaDestroyImage(face);
}

}  // namespace
}  // namespace profiles
