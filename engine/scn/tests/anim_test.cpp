// Scene object animation: the three play modes with their window rules,
// starting on windows, posing from tracks with visibility, cross-fades and
// the skin of a two-bone mesh.
#include <string>

#include "engine/scn/tests/scn_fixture.h"

namespace {

using scntest::ExpectNear;
using scntest::Pos;
using scntest::SceneTest;

class AnimTest : public SceneTest {
 protected:
  // An object without geometry playing one sequence of the given shape.
  scnINSTANCE* Player(int32_t mode, float length, float winStart, float winEnd, float speed = 1.0f) {
    scnPROTO* p = Proto(("player" + std::to_string(++count_)).c_str());
    p->seqCount = 1;
    p->seqs = scntest::Sequences(1, 0);
    p->seqs[0].mode = mode;
    p->seqs[0].length = length;
    p->seqs[0].winStart = winStart;
    p->seqs[0].winEnd = winEnd;
    p->seqs[0].speed = speed;
    return scnCreateInstProto(scene, p, nullptr);
  }
  int count_ = 0;
};

struct StepCase {
  int32_t mode;
  float a, b;  // the object's window
  float time, dt;
  int32_t action;
  int result;
  float after, overshoot;
};

TEST_F(AnimTest, PlayModesAndWindowCrossings) {
  const StepCase cases[] = {
      {1, 0, 1, 0.9f, 0.4f, 1, 1, 1.0f, 0.3f},  // stops at the end and reports the overshoot
      {0, 0, 1, 0.5f, 5.0f, 0, 1, 1.0f, 0},     // wraps, but no farther than the end
      {0, 0, 1, 0.5f, 0.2f, 0, 0, 0.7f, 0},
      {1, 0, 1, 0.9f, 0.3f, 0, 1, 0.2f, 0},        // wraps past the end
      {1, 0, 1, 0.1f, -0.3f, 0, 1, 0.8f, 0},       // wraps past the start
      {1, 0, 1, 0.1f, -0.3f, 1, 1, 0.0f, -0.2f},   // stops at the start
      {1, 0, 1, 0.9f, 0.3f, 2, 1, 1.2f, 0},        // other actions leave the time outside
      {1, 0.5f, 0.5f, 0.5f, 0.3f, 0, 1, 0.5f, 0},  // an empty window
      {0, 0, 1, 0.5f, 1e-7f, 0, 0, 0.5f, 0},       // no step
      {2, 0, 1, 0.9f, 0.2f, 0, 0, 0.1f, 0},        // around the length
      {2, 0.2f, 0.8f, 0.7f, 0.2f, 0, 1, 0.3f, 0},  // crossing the window end
      {2, 0.2f, 0.8f, 0.7f, 0.2f, 1, 1, 0.8f, 0.1f},
      {2, 0.2f, 0.8f, 0.3f, -0.2f, 0, 1, 0.7f, 0},  // backwards across the start
      {2, 0.2f, 0.8f, 0.3f, -0.2f, 1, 1, 0.2f, -0.1f},
      {2, 0.2f, 0.8f, 0.4f, 0.2f, 0, 0, 0.6f, 0},
  };
  for (const StepCase& c : cases) {
    scnINSTANCE* o = Player(c.mode, 1.0f, c.a, c.b);
    scnSetAnim(o, 0, 0.0f);
    o->winStart = c.a, o->winEnd = c.b, o->time = c.time;
    o->dirty = 0;
    float over = -9;
    EXPECT_EQ(scnAnimate(o, c.dt, c.action, &over), c.result) << c.mode << " " << c.time << " " << c.dt;
    EXPECT_NEAR(o->time, c.after, 1e-5f) << c.mode << " " << c.time << " " << c.dt;
    EXPECT_NEAR(over, c.overshoot, 1e-5f);
    EXPECT_EQ((o->dirty & SCND_POSE) != 0, c.dt > 1e-6f || c.dt < -1e-6f ? c.b > c.a : false);
    scnDestroyInst(scene, o);
  }
}

TEST_F(AnimTest, SpeedAndNoSequence) {
  scnINSTANCE* o = Player(0, 1.0f, 0, 1, 2.0f);
  scnSetAnim(o, 0, 0.0f);
  EXPECT_EQ(scnAnimate(o, 0.25f, 0, nullptr), 0);
  EXPECT_FLOAT_EQ(o->time, 0.5f);
  scnSetAnim(o, -1, 0.0f);
  EXPECT_EQ(o->seq, -1);
  EXPECT_EQ(scnAnimate(o, 0.25f, 0, nullptr), 1);
  o->mode = 3;  // an unknown mode never moves
  o->seq = 0;
  EXPECT_EQ(scnAnimate(o, 0.25f, 0, nullptr), 0);
  EXPECT_FLOAT_EQ(o->time, 0.5f);
}

struct StartCase {
  int32_t mode;
  bool windowed;
  float a, b, offset;
  float winStart, winEnd, time;
};

TEST_F(AnimTest, StartingOnWindows) {
  // Length 2, own window [0.5, 1.5].
  const StartCase cases[] = {
      {0, false, 0, 0, 0.25f, 0, 2, 0.25f},          {1, false, 0, 0, 0.25f, 0.5f, 1.5f, 0.75f},
      {1, false, 0, 0, 5.0f, 0.5f, 1.5f, 1.5f},      {2, false, 0, 0, 2.0f, 0.5f, 1.5f, 0.5f},
      {0, true, 0.2f, 0.8f, 0.1f, 0.2f, 0.8f, 0.3f}, {1, true, 0.2f, 1.8f, 0.1f, 0.7f, 1.3f, 0.8f},
  };
  for (const StartCase& c : cases) {
    scnINSTANCE* o = Player(c.mode, 2.0f, 0.5f, 1.5f);
    if (c.windowed) scnSetAnimWindow(o, 0, c.a, c.b, c.offset);
    else scnSetAnim(o, 0, c.offset);
    EXPECT_EQ(o->seq, 0);
    EXPECT_EQ(o->mode, c.mode);
    EXPECT_FLOAT_EQ(o->winStart, c.winStart) << c.mode;
    EXPECT_FLOAT_EQ(o->winEnd, c.winEnd) << c.mode;
    EXPECT_FLOAT_EQ(o->time, c.time) << c.mode;
    scnSetAnim(o, 5, 0.0f);  // out of range: none
    EXPECT_EQ(o->seq, -1);
    scnSetAnim(o, -2, 0.0f);
    EXPECT_EQ(o->seq, -1);
  }
  scnINSTANCE* odd = Player(3, 2.0f, 0.5f, 1.5f);
  odd->time = 0.125f;
  scnSetAnim(odd, 0, 1.0f);
  EXPECT_EQ(odd->seq, -1);
  EXPECT_FLOAT_EQ(odd->time, 0.125f);
}

TEST_F(AnimTest, FindSequenceByExactName) {
  scnINSTANCE* o = Player(0, 1, 0, 1);
  std::snprintf(o->seqs[0].name, SCN_NAME_MAX, "walk");
  EXPECT_EQ(scnFindSeqName(o, "walk"), 0);
  EXPECT_EQ(scnFindSeqName(o, "Walk"), -1);
  EXPECT_EQ(scnFindSeqName(o, nullptr), -1);
  EXPECT_EQ(scnFindSeqName(nullptr, "walk"), -1);
}

// root -> body (id 1) -> lid (id 2); sequence 0 slides the body along X from
// 0 to 2 and lifts the lid; sequence 1 hides the body.
class PoseTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    objINSTANCE* root = scntest::EmptyNode("root", 0);
    objINSTANCE* protoBody = scntest::BoxNode("body", 1, r3dV{0, 0, 0}, 0.5f);
    objAttach(protoBody, scntest::BoxNode("lid", 2, r3dV{0, 0, 0}, 0.25f));
    objAttach(root, protoBody);
    proto = Proto("chest", root);
    proto->seqCount = 3;
    proto->seqs = scntest::Sequences(3, 3);
    proto->seqs[0].tracks[1].curves[0] = scntest::Curve({{0, 0}, {1, 2}});
    proto->seqs[0].tracks[2].curves[1] = scntest::Curve({{0, 1}, {1, 3}});
    proto->seqs[1].tracks[1].visibility = scntest::Curve({{0, 0}, {1, 0}});
    proto->seqs[1].tracks[2].defaults[1] = 50.0f;
    proto->seqs[2].tracks[1].defaults[0] = 1.0f;  // one unit along X, same orientation
    o = scnCreateInstProto(scene, proto, nullptr);
    ASSERT_NE(o, nullptr);
    body = objFindID(o->tree, 1);
    lid = objFindID(o->tree, 2);
  }
  scnPROTO* proto = nullptr;
  scnINSTANCE* o = nullptr;
  objINSTANCE* body = nullptr;
  objINSTANCE* lid = nullptr;
};

TEST_F(PoseTest, MeasuringTheSequencesLeavesThePoseAlone) {
  // Creation measured all three sequences, one of which hides the body.
  ASSERT_NE(body, nullptr);
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(o->seq, -1);
  ExpectNear(Pos(body->local), r3dV{0, 0, 0});
  ExpectNear(Pos(lid->local), r3dV{0, 0, 0});
  EXPECT_EQ(o->seqVols[1].type, SCNV_SPHERE);
  EXPECT_GT(o->seqVols[2].radius, o->seqVols[0].radius);  // grown from the placement
}

TEST_F(PoseTest, TracksPoseTheTreeWhenDirtyBitsAreConsumed) {
  scnSetAnim(o, 0, 0.5f);
  EXPECT_NE(o->dirty & SCND_POSE, 0u);
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{1, 0, 0});
  ExpectNear(Pos(lid->local), r3dV{0, 2, 0});
  ExpectNear(Pos(lid->world), r3dV{1, 2, 0});
  EXPECT_EQ(o->dirty & (SCND_POSE | SCND_MATRICES), 0u);
  EXPECT_NE(o->dirty & SCND_BOXES, 0u);  // the pose asked for boxes, not yet made

  // The placement root is never posed.
  scnSetPos(o, 4, 0, 0, R3D_SET);
  scnAnimate(o, 0.25f, 0, nullptr);
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(o->tree->local), r3dV{4, 0, 0});
  ExpectNear(Pos(body->world), r3dV{5.5f, 0, 0});
}

TEST_F(PoseTest, AZeroVisibilityHidesANodeAndKeepsItsChildren) {
  scnSetAnim(o, 0, 0.5f);
  scnUpdate(o, SCND_MATRICES);
  scnSetAnim(o, 1, 0.5f);
  scnUpdate(o, SCND_MATRICES);
  EXPECT_EQ(body->flags & OBJ_HIDDEN, OBJ_HIDDEN);
  ExpectNear(Pos(lid->local), r3dV{0, 2, 0});  // not posed under a hidden parent
  scnSetAnim(o, 0, 0.5f);                      // no visibility channel: shown again
  scnUpdate(o, SCND_MATRICES);
  EXPECT_EQ(body->flags & OBJ_HIDDEN, 0u);
}

TEST_F(PoseTest, CrossFadeOfOneUnitLastsAFifthOfATenth) {
  scnSetAnim(o, 0, 0.0f);
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{0, 0, 0});
  scnStartAnim(o, 2, 0.0f, -1.0f);
  ASSERT_EQ(o->fading, 1);
  EXPECT_FLOAT_EQ(o->fadeDuration, 0.05f);
  EXPECT_EQ(o->prevSeq, 0);
  EXPECT_EQ(o->reqSeq, 2);
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{0, 0, 0});  // starts at the old pose
  EXPECT_EQ(scnAnimate(o, 0.025f, 1, nullptr), 0);
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{0.5f, 0, 0});
  EXPECT_EQ(scnAnimate(o, 0.03f, 1, nullptr), 1);
  EXPECT_EQ(o->fading, 0);
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{1, 0, 0});
}

TEST_F(PoseTest, CrossFadeStartsFromThePoseOfTheCurrentTime) {
  scnSetAnim(o, 0, 0.0f);
  scnUpdate(o, SCND_MATRICES);
  scnAnimate(o, 0.25f, 0, nullptr);  // body x = 0.5, lid y = 1.5, not posed yet
  scnStartAnim(o, 2, 0.0f, 1.0f);
  ASSERT_EQ(o->fading, 1);
  EXPECT_FLOAT_EQ(o->fadeDuration, 0.075f);  // the lid falls 1.5 (from the pose at 0 it would be 1)
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{0.5f, 0, 0});
}

TEST_F(PoseTest, CrossFadeFollowsTheMovingTarget) {
  scnSetAnim(o, 2, 0.0f);
  scnUpdate(o, SCND_MATRICES);
  scnStartAnim(o, 0, 0.0f, 1.0f);  // from x = 1 towards the sliding body at x = 0
  ASSERT_EQ(o->fading, 1);
  EXPECT_FLOAT_EQ(o->fadeDuration, 0.05f);
  EXPECT_EQ(scnAnimate(o, 0.025f, 0, nullptr), 0);
  EXPECT_FLOAT_EQ(o->time, 0.025f);  // the new sequence runs during the fade
  scnUpdate(o, SCND_MATRICES);
  ExpectNear(Pos(body->local), r3dV{0.5f * 1.0f + 0.5f * 0.05f, 0, 0});
}

TEST_F(PoseTest, StoppingKeepsTheLastPose) {
  scnSetAnim(o, 0, 0.5f);  // not posed yet
  scnSetAnim(o, -1, 0.0f);
  EXPECT_EQ(o->seq, -1);
  ExpectNear(Pos(body->local), r3dV{1, 0, 0});
  scnSetPos(o, 0, 0, 0, R3D_SET);
  scnUpdate(o, 0x3FF);
  ExpectNear(Pos(body->local), r3dV{1, 0, 0});
}

TEST_F(PoseTest, ShortOrTurningCrossFades) {
  struct Case {
    float fade;
    float turn;  // degrees about Y in the target
    bool fades;
    float duration;
  };
  const Case cases[] = {
      {0.005f, 0, false, 0},    // too short: plays at once
      {-1.0f, 0, true, 0.05f},  // the needed time
      {0.3f, 90, true, 0.3f},   // a quarter turn needs 0.5 s; the fade limits it
      {1.0f, 90, true, 0.5f},
  };
  for (const Case& c : cases) {
    proto->seqs[2].tracks[1].defaults[4] = c.turn;
    scnSetAnim(o, 0, 0.0f);
    scnUpdate(o, SCND_MATRICES);
    scnStartAnim(o, 2, 0.0f, c.fade);
    EXPECT_EQ(o->fading != 0, c.fades) << c.fade;
    if (c.fades) {
      EXPECT_NEAR(o->fadeDuration, c.duration, 1e-3f) << c.fade;
    }
    EXPECT_EQ(o->seq, 2);
  }
  scnStartAnim(o, 9, 0.0f, 1.0f);  // an invalid sequence ends it all
  EXPECT_EQ(o->seq, -1);
  EXPECT_EQ(o->fading, 0);
}

TEST_F(SceneTest, SkinOfATwoBoneMeshFollowsItsBones) {
  // root -> boneA (id 1, at the origin), boneB (id 2, at x = 1), skin (id 3):
  // vertex 0 on A, vertex 1 on B, vertex 2 half on each.
  objINSTANCE* root = scntest::EmptyNode("root", 0);
  objINSTANCE* boneA = scntest::EmptyNode("boneA", 1);
  objINSTANCE* boneB = scntest::EmptyNode("boneB", 2);
  objINSTANCE* skin = scntest::EmptyNode("skin", 3);
  skin->vertexCount = 3;
  skin->vertices = static_cast<r3dV*>(vekCalloc(3, sizeof(r3dV)));
  skin->skinVertices = static_cast<objSKINVERTEX*>(vekCalloc(3, sizeof(objSKINVERTEX)));
  skin->skinWeightCount = 4;
  skin->skinWeights = static_cast<objSKINWEIGHT*>(vekCalloc(4, sizeof(objSKINWEIGHT)));
  skin->skinWeights[0] = objSKINWEIGHT{1.0f, r3dV{0, 1, 0}, boneA, 1};
  skin->skinWeights[1] = objSKINWEIGHT{1.0f, r3dV{0, 1, 0}, boneB, 2};
  skin->skinWeights[2] = objSKINWEIGHT{0.5f, r3dV{0, 0, 0}, boneA, 1};
  skin->skinWeights[3] = objSKINWEIGHT{0.5f, r3dV{0, 0, 0}, boneB, 2};
  skin->skinVertices[0] = objSKINVERTEX{1, skin->skinWeights};
  skin->skinVertices[1] = objSKINVERTEX{1, skin->skinWeights + 1};
  skin->skinVertices[2] = objSKINVERTEX{2, skin->skinWeights + 2};
  objAttach(root, skin);
  objAttach(root, boneB);
  objAttach(root, boneA);
  scnPROTO* p = Proto("snake", root);
  p->seqCount = 1;
  p->seqs = scntest::Sequences(1, 4);
  p->seqs[0].tracks[2].defaults[0] = 1.0f;  // B at (1, 2, 0)
  p->seqs[0].tracks[2].defaults[1] = 2.0f;
  scnPLACEMENT pl;
  scnInitPlacement(nullptr, nullptr, &pl);
  pl.pos = r3dV{10, 0, 0};
  scnINSTANCE* o = scnCreateInstProto(scene, p, &pl);
  ASSERT_NE(o, nullptr);
  objINSTANCE* s = objFindID(o->tree, 3);
  s->changeMask = 0;
  s->flags &= ~OBJ_CHANGED;

  scnSetAnim(o, 0, 0.0f);
  scnUpdate(o, SCND_SKIN);
  ExpectNear(s->vertices[0], r3dV{0, 1, 0});
  ExpectNear(s->vertices[1], r3dV{1, 3, 0});
  ExpectNear(s->vertices[2], r3dV{0.5f, 1, 0});
  EXPECT_EQ(s->changeMask & 0x11, 0x11u);
  EXPECT_EQ(s->flags & OBJ_CHANGED, OBJ_CHANGED);
  EXPECT_EQ(skin->vertices[1].y, 0.0f);  // the prototype's mesh is untouched

  // Moving bone B again moves only what hangs on it.
  p->seqs[0].tracks[2].defaults[1] = 4.0f;
  scnSetAnim(o, 0, 0.0f);
  scnUpdate(o, SCND_SKIN);
  ExpectNear(s->vertices[0], r3dV{0, 1, 0});
  ExpectNear(s->vertices[1], r3dV{1, 5, 0});
  ExpectNear(s->vertices[2], r3dV{0.5f, 2, 0});
}

}  // namespace
