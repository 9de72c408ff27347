// Scene objects: the dirty-bit tables, what an update recomputes, placement,
// volumes after moves, volume tests, transform setters and script values.
#include "core/dataio/tio.h"
#include "core/messages/scripts/scrp.h"
#include "engine/scn/tests/scn_fixture.h"

namespace {

using scntest::ExpectNear;
using scntest::Pos;
using scntest::SceneTest;

// One row: the object's flags, the bits passed to scnMarkDirty, and the exact dirty mask that must
// result when nothing was dirty before.
struct DirtyCase {
  uint32_t flags;
  uint32_t request;
  uint32_t dirty;
};

// The table pins down which further bits a request drags in and how the object's flags change
// that. Request 0x04 gives 0xA7 without flags, but with SCNF_PLACEVOL only 0x07, so 0xA0 drops
// out. The last row shows that the flag does not hold 0xA0 back for the combined request 0x144,
// which ends at 0x3E7 just as 0x100 alone does without flags.
TEST(SceneObjectDirty, MarkTable) {
  const DirtyCase cases[] = {
      {0, 0x01, 0x01}, {SCNF_FACEVOL, 0x01, 0x21},  {0, 0x02, 0x02},   {SCNF_FACEVOL, 0x02, 0xA2},
      {0, 0x04, 0xA7}, {SCNF_PLACEVOL, 0x04, 0x07}, {0, 0x08, 0xAF},   {SCNF_PLACEVOL, 0x08, 0x0F},
      {0, 0x10, 0xB0}, {SCNF_PLACEVOL, 0x10, 0x10}, {0, 0x20, 0xA0},   {0, 0x40, 0x40},
      {0, 0x80, 0x80}, {0, 0x100, 0x3E7},           {0, 0x200, 0x200}, {SCNF_PLACEVOL, 0x144, 0x3E7},
  };
  for (const DirtyCase& c : cases) {
    // A fresh zeroed object for each row keeps bits of earlier requests out, so the equality below
    // catches surplus bits as well as missing ones.
    scnINSTANCE o{};
    o.flags = c.flags;
    scnMarkDirty(&o, c.request);
    EXPECT_EQ(o.dirty, c.dirty) << std::hex << c.flags << " " << c.request;
  }
}

TEST_F(SceneTest, UpdateRecomputesOnlyWhatIsAskedAndDirty) {
  scnINSTANCE* o = scnCreateInstProto(scene, BoxProto("box"), nullptr);
  // 0x3FF requests all ten bits of the table above, which drains whatever creation left pending
  // and gives the checks below a known start.
  scnUpdate(o, 0x3FF);
  ASSERT_EQ(o->dirty, 0u);
  const BBOX before = o->tree->box;

  // Matrices only: the box stays where it was.
  o->tree->local.m[12] = 3.0f;
  // Assigned rather than marked: scnMarkDirty could add dependent bits, and then the box might be
  // recomputed too.
  o->dirty = SCND_MATRICES;
  // The request names normals while only the matrices are pending. The world matrix must still be
  // brought up to date, so a request also covers the stages it depends on.
  scnUpdate(o, SCND_NORMALS);
  EXPECT_EQ(o->dirty, 0u);
  EXPECT_FLOAT_EQ(o->tree->world.m[12], 3.0f);
  EXPECT_FLOAT_EQ(o->tree->box.minx, before.minx);

  // A pending placement reaches the root whatever the request.
  scnSetPos(o, 5, 6, 7, R3D_SET);
  // Only the inverse is asked for, so the new placement is copied into the root's local matrix and
  // inverted, while the matrices bit stays set for a later update. Without rotation the inverse is
  // just the negated position.
  scnUpdate(o, SCND_INVERSE);
  ExpectNear(Pos(o->tree->local), r3dV{5, 6, 7});
  EXPECT_EQ(o->dirty & SCND_PLACEMENT, 0u);
  EXPECT_NE(o->dirty & SCND_MATRICES, 0u);
  ExpectNear(Pos(o->invPlacement), r3dV{-5, -6, -7});
}

// The update callback is a lambda without captures, so it reports through these two globals. The
// counter has to be reset before each use.
int g_updates = 0;
uint32_t g_updateUser = 0;

TEST_F(SceneTest, UpdateCallbackReplacesThePose) {
  scnPROTO* p = BoxProto("box");
  p->seqCount = 1;
  p->seqs = scntest::Sequences(1, 2);
  // The track would carry the child to x = 3. That makes a pose taken from the tracks easy to tell
  // from one left to the callback, where the child stays at 0.
  p->seqs[0].tracks[1].defaults[0] = 3.0f;
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  scnSetUpdateCB(
      o, [](scnINSTANCE*, uint32_t user) { g_updates++, g_updateUser = user; }, 42);
  // Reset after creation and just before the sequence starts, so the count covers only what
  // follows.
  g_updates = 0;
  scnSetAnim(o, 0, 0.0f);
  scnUpdate(o, SCND_POSE);
  EXPECT_EQ(g_updates, 1);
  EXPECT_EQ(g_updateUser, 42u);
  ExpectNear(Pos(o->tree->child->local), r3dV{0, 0, 0});  // the callback posed nothing
  EXPECT_EQ(o->dirty & (SCND_POSE | SCND_SKIN), 0u);
  scnUpdate(o, SCND_POSE);
  EXPECT_EQ(g_updates, 1);  // nothing dirty, nothing called
  scnSetUpdateCB(o, nullptr, 0);
  // The earlier update consumed the pose bit, so it must be set again. Sequence 0 is still
  // current, and with the callback gone its track now moves the child to x = 3.
  scnMarkDirty(o, SCND_POSE);
  scnUpdate(o, SCND_POSE);
  ExpectNear(Pos(o->tree->child->local), r3dV{3, 0, 0});
}

// scnProtoSetData adds one box volume on the tree's root when the prototype has none. It stores
// the sequence volume pointer itself rather than a copy, and a later call with null leaves both
// the pointer and the volumes in place.
TEST_F(SceneTest, PrototypeWithoutVolumesGetsADefaultBox) {
  scnPROTO* p = scnAllocProto(scene);
  p->tree = scntest::EmptyNode("root", 0);
  auto* seqVols = static_cast<scnBVOL*>(vekCalloc(1, sizeof(scnBVOL)));
  ASSERT_EQ(scnProtoSetData(p, seqVols), 1);
  ASSERT_EQ(p->volCount, 1);
  EXPECT_EQ(p->vols[0].type, SCNV_BOX);
  EXPECT_EQ(p->vols[0].node, p->tree);
  EXPECT_FLOAT_EQ(p->vols[0].radius, -1.0f);
  EXPECT_FLOAT_EQ(p->volScale, 1.0f);
  EXPECT_EQ(p->seqVols, seqVols);
  ASSERT_EQ(scnProtoSetData(p, nullptr), 1);  // volumes it has are kept
  EXPECT_EQ(p->volCount, 1);
  EXPECT_EQ(p->seqVols, seqVols);
}

TEST_F(SceneTest, BoxVolumeFollowsMovesAndHiddenNodesKeepTheirs) {
  // root -> body, with the volume on a named part that is not the root.
  objINSTANCE* root = scntest::EmptyNode("root", 0);
  objINSTANCE* body = scntest::BoxNode("body", 1, r3dV{0, 0, 0}, 1.0f);
  objAttach(root, body);
  scnPROTO* p = Proto("car", root);
  // This names the node in the prototype's tree. The object's volume must refer to the matching
  // node of its own clone, which is why the test later hides v.node and not just body.
  p->vols[0].node = body;
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  ASSERT_EQ(o->volCount, 1);
  // A reference, so the checks in the loop read the volume as each update leaves it.
  const scnBVOL& v = o->vols[0];
  ASSERT_NE(v.node, nullptr);
  EXPECT_EQ(v.node->boundVolume, 0);
  EXPECT_EQ(o->flags & SCNF_PLACEVOL, 0u);

  struct Move {
    r3dV to;
  };
  // Each move is absolute and does not build on the one before. For x = 10 the box of half size 1
  // must start at 9, and its radius is half the diagonal, the square root of 3, wherever it
  // stands.
  for (const Move& m : {Move{{10, 0, 0}}, Move{{0, -4, 2}}, Move{{7, 7, 7}}}) {
    scnSetPos(o, m.to.x, m.to.y, m.to.z, R3D_SET);
    scnUpdate(o, SCND_VOLS);
    EXPECT_FLOAT_EQ(v.shape.box.minx, m.to.x - 1);
    EXPECT_FLOAT_EQ(v.shape.box.maxy, m.to.y + 1);
    ExpectNear(v.centre, m.to);
    EXPECT_NEAR(v.radius, std::sqrt(3.0f), 1e-4f);
    const BSPHERE* s = objGetBoundSphere(v.node);
    ExpectNear(s->centre, m.to);
  }
  body->flags |= OBJ_HIDDEN;  // the clone's node is another one
  v.node->flags |= OBJ_HIDDEN;
  scnSetPos(o, 100, 0, 0, R3D_SET);
  // A hidden node's volume is not recomputed, so the centre stays at the last visible position, 7,
  // 7, 7, and not at x = 100.
  scnUpdate(o, SCND_VOLS);
  ExpectNear(v.centre, r3dV{7, 7, 7});
}

TEST_F(SceneTest, VolumeTypesAndTests) {
  scnPROTO* p = BoxProto("ball");
  // The type is changed before creation because the object gets its volumes from the prototype at
  // that point.
  p->vols[0].type = SCNV_SPHERE;
  scnINSTANCE* ball = scnCreateInstProto(scene, p, nullptr);
  scnSetPos(ball, 0, 0, 10, R3D_SET);
  r3dV at;
  float d = -1;
  int32_t face = 7;
  // The sphere encloses a box of half size 1, so it reaches to the corners, about 1.732. The
  // second point lies 2.232 from the centre, inside 1.732 + 1; the third lies 3.732 away and is
  // rejected.
  const float r = std::sqrt(3.0f);
  struct Case {
    r3dV point;
    float radius;
    int result;
  };
  const Case cases[] = {
      {{0, 0, 10}, 0.5f, 2},             // inside
      {{0, 0, 10 + r + 0.5f}, 1.0f, 1},  // within the radius
      {{0, 0, 10 + r + 2.0f}, 1.0f, 0},  // out of reach of the enclosing sphere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scnVolNearPoint(&c.point, ball, 0, c.radius, &at, &d, &face), c.result);
    if (c.result) {
      // A sphere has no faces, so a hit must overwrite the initial 7 with -1.
      EXPECT_EQ(face, -1);
    }
  }
  // Rays hit the sphere from outside; a vertical segment has no sphere test.
  const r3dV start{0, 0, 0}, dir{0, 0, 1};
  // The ray enters the sphere at 10 - 1.732 = 8.268, within its length of 20. The same ray cut to
  // length 5 ends before it and misses.
  EXPECT_EQ(scnVolHitRay(&start, &dir, ball, 0, 20.0f, &at, &d, &face), 1);
  EXPECT_NEAR(d, 10 - r, 1e-3f);
  EXPECT_EQ(scnVolHitRay(&start, &dir, ball, 0, 5.0f, &at, &d, &face), 0);
  const r3dV below{0, -5, 10};
  EXPECT_EQ(scnVolNearVSeg(&below, 10.0f, ball, 0, 1.0f, &at, &d, &face), 0);
  EXPECT_EQ(scnVolNearPoint(&start, ball, 3, 1.0f, &at, &d, &face), 0);  // no such volume

  scnINSTANCE* box = scnCreateInstProto(scene, BoxProto("crate"), nullptr);
  scnSetPos(box, 0, 0, -10, R3D_SET);
  const r3dV above{0, 3, -10};
  // The point is at y = 3 and the box top at y = 1, so the distance is 2: inside a radius of 5,
  // outside one of 1.5.
  EXPECT_EQ(scnVolNearPoint(&above, box, 0, 5.0f, &at, &d, &face), 1);
  EXPECT_NEAR(d, 2.0f, 1e-4f);
  EXPECT_EQ(scnVolNearPoint(&above, box, 0, 1.5f, &at, &d, &face), 0);  // farther than the radius
  r3dPOLY poly;
  r3dV normal;
  // Face 5 is the +Y side in the numbering of box volumes. The mesh numbers its quads differently:
  // the same side is face 3 in the face volume test below.
  scnVolGetFace(box, 0, 5, &poly, &normal);
  ExpectNear(normal, r3dV{0, 1, 0});
  EXPECT_EQ(poly.count, 4);
  EXPECT_FLOAT_EQ(poly.v[0].y, 1.0f);
}

TEST_F(SceneTest, FaceVolumePicksTheNodesFaces) {
  objINSTANCE* root = scntest::EmptyNode("root", 0);
  objINSTANCE* body = scntest::BoxNode("body", 1, r3dV{0, 0, 0}, 1.0f);
  objAttach(root, body);
  scnPROTO* p = Proto("rock", root);
  p->vols[0].type = SCNV_FACES;
  p->vols[0].node = body;
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->flags & SCNF_FACEVOL, SCNF_FACEVOL);
  EXPECT_EQ(o->flags & SCNF_PLACEVOL, 0u);
  // No scnUpdate follows the move, so the results at z = 20 show that the volume tests work from
  // the current placement.
  scnSetPos(o, 0, 0, 20, R3D_SET);

  const r3dV above{0, 3, 20};
  r3dV at;
  float d = -1;
  int32_t face = -1;
  ASSERT_EQ(scnVolNearPoint(&above, o, 0, 5.0f, &at, &d, &face), 1);
  EXPECT_NEAR(d, 2.0f, 1e-4f);
  EXPECT_EQ(face, 3);  // the +Y quad
  ExpectNear(o->vols[0].centre, r3dV{0, 0, 20});
  r3dPOLY poly;
  r3dV normal;
  scnVolGetFace(o, 0, face, &poly, &normal);
  ASSERT_EQ(poly.count, 4);
  for (int32_t i = 0; i < 4; i++) EXPECT_FLOAT_EQ(poly.v[i].y, 1.0f);
  // Opposite corners of the quad lie at z = 19 and z = 21. Their sum is 40 whichever corner comes
  // first, which proves the face is given in world space without fixing the vertex order.
  EXPECT_FLOAT_EQ(poly.v[0].z + poly.v[2].z, 40.0f);
  EXPECT_NEAR(std::fabs(normal.y), 1.0f, 1e-5f);

  const r3dV start{0, 10, 20}, down{0, -1, 0};
  EXPECT_EQ(scnVolHitRay(&start, &down, o, 0, 20.0f, &at, &d, &face), 1);
  EXPECT_NEAR(at.y, 1.0f, 1e-4f);
}

TEST_F(SceneTest, PlacementDescriptor) {
  scnPLACEMENT pl;
  scnInitPlacement(nullptr, nullptr, &pl);
  EXPECT_EQ(pl.seq, -1);
  EXPECT_FLOAT_EQ(pl.scale, 1.0f);
  ExpectNear(pl.forward, r3dV{0, 0, 1});
  ExpectNear(pl.up, r3dV{0, 1, 0});
  EXPECT_STREQ(pl.name, "");
  objINSTANCE* n = scntest::EmptyNode("wheel", 3);
  scnInitPlacement(n, "car", &pl);
  EXPECT_STREQ(pl.name, "car.wheel");
  // This node never joins a prototype's tree, so the test destroys it itself.
  objDestroy(n);

  // Position and axes: forward X, up Y gives Z -> X and X -> -Z.
  scnInitPlacement(nullptr, nullptr, &pl);
  pl.pos = r3dV{1, 2, 3};
  // Only forward changes; up keeps its default Y. The X axis is up cross forward, (0, 1, 0) x (1,
  // 0, 0) = (0, 0, -1).
  pl.forward = r3dV{1, 0, 0};
  scnINSTANCE* o = scnCreateInstProto(scene, BoxProto("box"), &pl);
  r3dV x, z;
  r3dMGetXAxis(&o->placement, &x);
  r3dMGetZAxis(&o->placement, &z);
  ExpectNear(Pos(o->placement), r3dV{1, 2, 3});
  ExpectNear(z, r3dV{1, 0, 0});
  ExpectNear(x, r3dV{0, 0, -1});

  // A matrix and the second matrix on the root's first child.
  scnInitPlacement(nullptr, nullptr, &pl);
  pl.flags = SCNP_MATRIX | SCNP_CHILDMATRIX;
  r3dMTranslate(&pl.matrix, 4, 0, 0, R3D_SET);
  r3dMTranslate(&pl.childMatrix, 0, 1, 0, R3D_SET);
  scnINSTANCE* m = scnCreateInstProto(scene, BoxProto("box2"), &pl);
  ExpectNear(Pos(m->tree->local), r3dV{4, 0, 0});
  ExpectNear(Pos(m->tree->child->local), r3dV{0, 1, 0});
  r3dM model;
  // The model matrix combines the root with its first child: 4 along X from the root and 1 along Y
  // from the child. It is right without an explicit update.
  scnGetModelMatrix(m, &model);
  ExpectNear(Pos(model), r3dV{4, 1, 0});
}

// The placement's scale reaches the root's child only if that child carries OBJ_PLACEMENT_ROOT. It
// then multiplies the offset as well, from (1, 2, 3) to (2, 4, 6). The object records the scale of
// 2 in both cases.
TEST_F(SceneTest, PlacementScaleOnlyOnAPlacementRootChild) {
  for (bool rootBit : {false, true}) {
    objINSTANCE* root = scntest::EmptyNode("root", 0);
    objINSTANCE* body = scntest::BoxNode("body", 1, r3dV{0, 0, 0}, 1.0f);
    r3dMTranslate(&body->local, 1, 2, 3, R3D_SET);
    if (rootBit) body->flags |= OBJ_PLACEMENT_ROOT;
    objAttach(root, body);
    scnPLACEMENT pl;
    scnInitPlacement(nullptr, nullptr, &pl);
    pl.scale = 2.0f;
    scnINSTANCE* o = scnCreateInstProto(scene, Proto(rootBit ? "a" : "b", root), &pl);
    const float k = rootBit ? 2.0f : 1.0f;
    EXPECT_FLOAT_EQ(o->tree->child->local.m[0], k);
    ExpectNear(Pos(o->tree->child->local), r3dV{k, 2 * k, 3 * k});
    EXPECT_FLOAT_EQ(o->scale, 2.0f);
  }
}

TEST_F(SceneTest, TransformSetters) {
  scnINSTANCE* o = scnCreateInstProto(scene, BoxProto("box"), nullptr);
  scnSetPos(o, 1, 0, 0, R3D_SET);
  // R3D_GLOBAL adds to the position that R3D_SET replaced, hence x = 2.
  scnSetPos(o, 1, 0, 0, R3D_GLOBAL);
  ExpectNear(Pos(o->placement), r3dV{2, 0, 0});
  scnRotateY(o, 90, R3D_LOCAL);
  scnSetPos(o, 0, 0, 1, R3D_LOCAL);  // one step along the turned Z axis
  r3dV z;
  r3dMGetZAxis(&o->placement, &z);
  // The expected position is built from the axis read back, so the check holds whichever way a
  // positive angle turns.
  ExpectNear(Pos(o->placement), r3dV{2 + z.x, z.y, z.z});
  EXPECT_EQ(o->dirty & 0x144, 0x144u);

  // The direction has length 5 and must come out as a unit Z axis. The earlier quarter turn is
  // replaced, not added to.
  const r3dV pos{0, 1, 0}, dir{0, 0, 5};
  scnSetPosHeading(o, &pos, &dir);
  ExpectNear(Pos(o->placement), pos);
  r3dMGetZAxis(&o->placement, &z);
  ExpectNear(z, r3dV{0, 0, 1});

  r3dM m = r3dMIdentity;
  r3dMTranslate(&m, 3, 0, 4, R3D_SET);
  scnSetMatrix(o, &m, R3D_SET);
  // Unlike scnSetPos, whose result waits for an update, scnSetMatrix writes the root's local
  // matrix immediately.
  ExpectNear(Pos(o->tree->local), r3dV{3, 0, 4});  // copied at once

  r3dM other = r3dMIdentity;
  r3dMTranslate(&other, 0, 50, 0, R3D_SET);
  // In the XZ plane the distance from (3, 4) to the origin is exactly 5: farther than 4.9 but not
  // farther than 5.0, so the comparison is strict.
  EXPECT_EQ(scnIsFartherXZ(o, &other, 4.9f), 1);
  EXPECT_EQ(scnIsFartherXZ(o, &other, 5.0f), 0);  // height does not count
}

TEST_F(SceneTest, ScriptValuesFallBackToThePrototype) {
  ASSERT_EQ(tioInit(), 1);
  ASSERT_EQ(scrpInit(), 1);
  const char protoText[] =
      "Section Keys \"Common\"\n  Speed = 3\n  Mass = 2.5\n  Name (String) = \"crate\"\nEnd\n";
  const char ownText[] =
      "Section Keys \"Common\"\n  Speed = 9\nEnd\nSection Keys \"Anim1\"\n  Loop (Int) = 1\nEnd\n";
  scnPROTO* p = BoxProto("crate");
  // The length leaves out the literal's terminating zero.
  p->script = scrpConvertText("proto", protoText, int32_t(sizeof protoText - 1));
  ASSERT_NE(p->script, nullptr);
  scnPLACEMENT pl;
  scnInitPlacement(nullptr, nullptr, &pl);
  pl.script = scrpConvertText("own", ownText, int32_t(sizeof ownText - 1));
  ASSERT_NE(pl.script, nullptr);
  scnINSTANCE* o = scnCreateInstProto(scene, p, &pl);

  int32_t i = 0;
  // Speed is in both scripts and the object's 9 wins over the prototype's 3. The fallback works
  // key by key: the object has its own Common section, yet Mass and Name are still found in the
  // prototype's.
  EXPECT_EQ(scnGetScriptInt(o, "Common", "Speed", &i), 1);
  EXPECT_EQ(i, 9);
  EXPECT_EQ(scnGetScriptInt(o, "Anim1", "Loop", &i), 1);
  EXPECT_EQ(i, 1);
  float f = 0;
  EXPECT_EQ(scnGetScriptFloat(o, "Common", "Mass", &f), 1);
  EXPECT_FLOAT_EQ(f, 2.5f);
  char s[16];
  EXPECT_EQ(scnGetScriptString(o, "Common", "Name", s, sizeof s), 1);
  EXPECT_STREQ(s, "crate");
  EXPECT_EQ(scnGetScriptInt(o, "Common", "Missing", &i), -1);
  EXPECT_EQ(scnGetScriptInt(o, "Anim2", "Loop", &i), -1);
  // Object and prototype go before the script system whose data they hold, and the two systems
  // then stop in the reverse order of their start.
  scnDestroyInst(scene, o);
  scnFreeProto(scene, p);
  scrpTerm();
  tioTerm(0);
}

TEST_F(SceneTest, GivenSequenceVolumesAreCompletedByTheFirstObject) {
  scnPROTO* p = BoxProto("given");
  p->seqCount = 2;
  p->seqs = scntest::Sequences(2, 2);
  // Zeroed entries count as not yet made. Entry 1 stays that way so that the first object has to
  // measure it.
  auto* given = static_cast<scnBVOL*>(vekCalloc(2, sizeof(scnBVOL)));
  given[0].type = SCNV_SPHERE;  // already made: kept as given
  given[0].radius = 99.0f;
  given[0].shape.sphere.radius = 99.0f;
  ASSERT_EQ(scnProtoSetData(p, given), 1);
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->seqVols[0].radius, 99.0f);
  EXPECT_EQ(o->seqVols[1].type, SCNV_SPHERE);
  EXPECT_LT(o->seqVols[1].radius, 10.0f);
  EXPECT_EQ(p->seqVolsMade, 1);
  // The measured volume is written back to the prototype, which is also marked as done, so later
  // objects can copy it.
  EXPECT_FLOAT_EQ(p->seqVols[1].radius, o->seqVols[1].radius);
}

TEST_F(SceneTest, InstanceBoxAndSequenceVolumes) {
  // Two sequences that carry the body to different places.
  objINSTANCE* root = scntest::EmptyNode("root", 0);
  objAttach(root, scntest::BoxNode("body", 1, r3dV{0, 0, 0}, 1.0f));
  scnPROTO* p = Proto("mover", root);
  p->seqCount = 2;
  p->seqs = scntest::Sequences(2, 2);
  p->seqs[1].tracks[1].defaults[0] = 10.0f;  // x = 10 in sequence 1
  scnINSTANCE* a = scnCreateInstProto(scene, p, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->seqVols, nullptr);
  EXPECT_EQ(p->seqVolsMade, 1);
  for (int s = 0; s < 2; s++) {
    EXPECT_EQ(a->seqVols[s].type, SCNV_SPHERE);
    EXPECT_EQ(a->seqVols[s].flags & SCNV_F_GROW, SCNV_F_GROW);
  }
  EXPECT_LT(a->seqVols[0].centre.x, 1.0f);
  EXPECT_GT(a->seqVols[1].radius, 10.0f);  // grown from the placement over the moved body

  scnINSTANCE* b = scnCreateInstProto(scene, p, nullptr);  // copies the prototype's
  ASSERT_NE(b->seqVols, a->seqVols);
  EXPECT_FLOAT_EQ(b->seqVols[1].radius, a->seqVols[1].radius);
  scnSetAnim(b, 1, 0.0f);
  // Starting a sequence makes its volume the current one, here the large volume of sequence 1.
  EXPECT_FLOAT_EQ(b->curVol.radius, a->seqVols[1].radius);

  scnINSTANCE* c = scnCreateInstProto(scene, BoxProto("boxed", SCNF_INSTBOX), nullptr);
  EXPECT_EQ(c->curVol.type, SCNV_BOX);
  // The box spans -1 to 1, an extent of 2, so each side grows by 1. After the move to x = 5 it
  // starts at 3.
  EXPECT_FLOAT_EQ(c->curVol.shape.box.minx, -2.0f);  // grown by half its extent on each side
  EXPECT_FLOAT_EQ(c->curVol.shape.box.maxx, 2.0f);
  scnSetPos(c, 5, 0, 0, R3D_SET);
  scnUpdate(c, SCND_CURVOL);
  EXPECT_FLOAT_EQ(c->curVol.shape.box.minx, 3.0f);
  ASSERT_EQ(scnMakeSeqVolumes(c, SCNV_OBOX, 0.0f), 1);
  EXPECT_EQ(c->curVol.type, SCNV_OBOX);
  scnUpdate(c, SCND_CURVOL);
  EXPECT_FLOAT_EQ(c->curVol.shape.obox.origin.x, 3.0f);
  // The oriented box is held as a corner and full edge vectors: from x = 3 an edge of 4 ends at 7,
  // the same span as the grown box around x = 5.
  EXPECT_FLOAT_EQ(c->curVol.shape.obox.e1.x, 4.0f);
}

}  // namespace
