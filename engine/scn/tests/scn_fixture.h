// Scene tests: small render trees, sequences and curves built in code, and a
// scene fixture that clears the hooks around each test.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/framework/vek.h"
#include "engine/scn/scn.h"

namespace scntest {

// A node with a box mesh of half size `h` around `c` in local space: eight
// corners and six quads, arrays owned by the node.
inline objINSTANCE* BoxNode(const char* name, int16_t id, r3dV c, float h) {
  objINSTANCE* n = objCreate();
  std::snprintf(n->name, sizeof n->name, "%s", name);
  n->id = id;
  n->vertexCount = 8;
  n->vertices = static_cast<r3dV*>(vekCalloc(8, sizeof(r3dV)));
  for (int i = 0; i < 8; i++)
    n->vertices[i] = r3dV{c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)};
  static const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  n->faceCount = 6;
  n->faces = static_cast<objFACE*>(vekCalloc(6, sizeof(objFACE)));
  n->faceVertexTotal = 24;
  n->faceVertexPool = static_cast<uint16_t*>(vekCalloc(24, sizeof(uint16_t)));
  n->faceNormals = static_cast<r3dV*>(vekCalloc(6, sizeof(r3dV)));
  for (int f = 0; f < 6; f++) {
    n->faces[f].vertexCount = 4;
    n->faces[f].vertices = n->faceVertexPool + 4 * f;
    for (int k = 0; k < 4; k++) n->faces[f].vertices[k] = quads[f][k];
  }
  return n;
}

inline objINSTANCE* EmptyNode(const char* name, int16_t id) {
  objINSTANCE* n = objCreate();
  std::snprintf(n->name, sizeof n->name, "%s", name);
  n->id = id;
  return n;
}

// A linear curve through the given (time, value) keys, clamped at its ends.
inline r3dSpline* Curve(std::initializer_list<std::pair<float, float>> keys) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_LINEAR, R3D_SPL_CLAMP, 0);
  int32_t i = 0;
  for (const auto& [t, v] : keys) {
    r3dSPLKEY k{0, t, v};
    r3dSplInsertKey(s, i++, &k);
  }
  return s;
}

// Sequences with `tracks` tracks each, identity bases and unit scales,
// allocated as the prototype owns them.
inline scnSEQUENCE* Sequences(int32_t count, int16_t tracks) {
  auto* seqs = static_cast<scnSEQUENCE*>(vekCalloc(size_t(count), sizeof(scnSEQUENCE)));
  for (int32_t s = 0; s < count; s++) {
    seqs[s].speed = 1.0f;
    seqs[s].length = 1.0f;
    seqs[s].winEnd = 1.0f;
    seqs[s].trackCount = tracks;
    std::snprintf(seqs[s].name, sizeof seqs[s].name, "seq%d", int(s));
    seqs[s].tracks = static_cast<scnSEQTRACK*>(vekCalloc(size_t(tracks > 0 ? tracks : 1), sizeof(scnSEQTRACK)));
    for (int16_t t = 0; t < tracks; t++) {
      seqs[s].tracks[t].base = r3dMIdentity;
      seqs[s].tracks[t].defaults[6] = seqs[s].tracks[t].defaults[7] = seqs[s].tracks[t].defaults[8] = 1.0f;
    }
  }
  return seqs;
}

inline r3dV Pos(const r3dM& m) {
  r3dV p;
  r3dMGetPos(&m, &p);
  return p;
}

inline void ExpectNear(const r3dV& a, const r3dV& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scnProtoHook = nullptr;
    scnCreateCB = scnDestroyCB = nullptr;
    scnProtoFreeCB = nullptr;
    scene = scnCreate();
    ASSERT_NE(scene, nullptr);
  }
  void TearDown() override {
    scnDestroy(scene);
    scnProtoHook = nullptr;
    scnCreateCB = scnDestroyCB = nullptr;
    scnProtoFreeCB = nullptr;
  }
  // A prototype named `name`; `tree` (owned by it from now) may be null.
  scnPROTO* Proto(const char* name, objINSTANCE* tree = nullptr, uint32_t flags = 0) {
    scnPROTO* p = scnAllocProto(scene);
    EXPECT_NE(p, nullptr);
    std::snprintf(p->name, sizeof p->name, "%s", name);
    p->tree = tree;
    p->flags = flags;
    p->radius = -1.0f;  // from the box
    p->initSeq = -1;
    scnProtoSetData(p, nullptr);
    return p;
  }
  // root -> body (a box of half size 1 around the origin).
  scnPROTO* BoxProto(const char* name, uint32_t flags = 0) {
    objINSTANCE* root = EmptyNode("root", 0);
    objAttach(root, BoxNode("body", 1, r3dV{0, 0, 0}, 1.0f));
    return Proto(name, root, flags);
  }
  scnSCENE* scene = nullptr;
};

}  // namespace scntest
