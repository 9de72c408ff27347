// Copies of kind data (modCopy, modDuplicate, the parameter messages) are
// deep, and emptying frees what a node owns.
#include <vector>

#include "modeldb/kinds/tests/kindtest.h"

using namespace drovak::testing;
using namespace drovak::kindtest;

namespace {

class KindCopy : public ModelTest {};

void collect(modOBJECT* node, std::vector<modOBJECT*>& out) {
  out.push_back(node);
  for (modOBJECT* c = modGetNextChild(node, nullptr); c; c = modGetNextChild(node, c)) collect(c, out);
}

std::vector<modOBJECT*> nodes(modOBJECT* root) {
  std::vector<modOBJECT*> out;
  collect(root, out);
  return out;
}

TEST_F(KindCopy, DuplicatedTreeOutlivesItsSource) {
  modOBJECT* root = everyKind();
  const std::vector<uint8_t> before = saveQV(root);
  modOBJECT* dup = modDuplicateTree(root);
  ASSERT_NE(dup, nullptr);
  expectSameTree(root, dup);
  modDestroy(root);
  EXPECT_EQ(saveQV(dup), before);
  modDestroy(dup);
}

TEST_F(KindCopy, CopyAndParameterMessagesGiveTheSameKindData) {
  modOBJECT* root = everyKind();
  for (uint32_t message : {0u, MOD_MSG_COPY_PARAMS, MOD_MSG_REPLACE_PARAMS}) {
    for (modOBJECT* n : nodes(root)) {
      modOBJECT* d = modCreate(n->kind);
      ASSERT_NE(d, nullptr);
      d->exState = n->exState;  // scrambling follows the header, which the parameter messages leave
      if (message == 0) EXPECT_EQ(modCopy(d, n), 1) << std::hex << n->kind;
      else
        EXPECT_NE(_modCallCBFunc(nullptr, d, message, reinterpret_cast<vekPtrInt>(n)), 0) << std::hex << n->kind;
      EXPECT_EQ(kindBytes(d), kindBytes(n)) << std::hex << n->kind << " message " << message;
      modDestroy(d);
    }
  }
  modDestroy(root);
}

TEST_F(KindCopy, CopyRefusesAnotherKind) {
  modOBJECT* cam = modCreate(MOD_CAMERA);
  modOBJECT* snch = modCreate(MOD_SNDCHANNEL);
  EXPECT_EQ(_modCallCBFunc(nullptr, cam, MOD_MSG_COPY, reinterpret_cast<vekPtrInt>(snch)), 0);
  EXPECT_EQ(as<modCAMERA>(cam)->pos.z, -1.0f);
  modDestroy(cam);
  modDestroy(snch);
}

TEST_F(KindCopy, EmptyFreesOwnedData) {
  modOBJECT* root = everyKind();
  for (modOBJECT* n : nodes(root)) modEmpty(n);
  EXPECT_EQ(as<modFOLDER>(root)->text, nullptr);
  EXPECT_EQ(as<modMODEL>(modFindObject(root, MOD_MODEL))->extFile, nullptr);
  EXPECT_EQ(as<modANIM>(modFindObject(root, MOD_ANIMATION))->entryCount, 0);
  EXPECT_EQ(as<modSPLINE>(modFindObject(root, MOD_SPLINE))->spline, nullptr);
  EXPECT_EQ(as<modCONSTRAINT>(modFindObject(root, MOD_CONSTRAINT))->itemCount, 0);
  EXPECT_EQ(as<modSCRIPT>(modFindObject(root, MOD_SCRIPT))->length, 0u);
  const modSOUND* so = as<modSOUND>(modFindObject(root, MOD_SOUND));
  EXPECT_EQ(so->names, nullptr);
  EXPECT_EQ(so->text, nullptr);
  // Emptied nodes still save, copy and load: a spline without its spline
  // saves as an empty one of kind 0.
  modOBJECT* back = roundTrip(root);
  ASSERT_NE(back, nullptr);
  modOBJECT* dup = modDuplicateTree(root);
  ASSERT_NE(dup, nullptr);
  modDestroy(dup);
  modDestroy(back);
  modDestroy(root);
}

}  // namespace

namespace {

// An image keeps only containers; unfolding a model copies its kind data in
// and brings its subtree back.
TEST_F(KindCopy, UnfoldedModelEqualsTheSavedOne) {
  modOBJECT* root = everyKind();
  tioHANDLE* stream = nullptr;
  modOBJECT* image = loadImageQV(saveQV(root), &stream);
  ASSERT_NE(image, nullptr);
  modOBJECT* model = modFindObject(image, MOD_MODEL);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->child, nullptr);
  EXPECT_EQ(modFindObject(image, MOD_CAMERA), nullptr);
  ASSERT_EQ(modbUnfoldImage(model), 1);
  expectSameTree(modFindObject(root, MOD_MODEL), model);
  modDestroy(image);
  tiohTermHandle(stream);
  modDestroy(root);
}

}  // namespace
