// Mesh adjacency on small meshes: shared and border edges, winding flags,
// headroom and rebuilds, and refused input.
#include <vector>

#include "math/geometry/tests/geo_test_util.h"

namespace {

// Builds adjacency records from small face lists and checks their counts, links, flags and memory
// reuse. Mesh owns the corner indices and derives from them the size and pointer arrays that
// r3dMeshAdjBuild takes; checkConsistent then walks the finished record. The pointers lead into
// the buffers of faces, so they must be taken after faces is filled, and a copied Mesh would still
// point into its source. A record starts zeroed, may be built repeatedly, and is released with
// r3dMeshAdjFree.
struct Mesh {
  std::vector<std::vector<int32_t>> faces;
  std::vector<int32_t> sizes;
  std::vector<const int32_t*> lists;
  explicit Mesh(std::initializer_list<std::vector<int32_t>> f) : faces(f) {
    for (const auto& face : faces) {
      sizes.push_back(static_cast<int32_t>(face.size()));
      lists.push_back(face.data());
    }
  }
  int build(int32_t vertices, r3dMeshAdj* adj) const {
    return r3dMeshAdjBuild(vertices, static_cast<int32_t>(faces.size()), sizes.data(), lists.data(), adj);
  }
};

// Every pointer in the record must point into its arrays.
void checkConsistent(const r3dMeshAdj& a) {
  // The bounds use the current counts, not the capacities, so a link into the spare room or into
  // an array left behind by a move fails. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  for (int32_t i = 0; i < a.edgeCount; ++i) {
    const r3dMeshAdjEdge& e = a.edges[i];
    EXPECT_EQ(e.index, i);
    ASSERT_GE(e.v0, a.vertices);
    ASSERT_LT(e.v0, a.vertices + a.vertexCount);
    ASSERT_GE(e.v1, a.vertices);
    ASSERT_LT(e.v1, a.vertices + a.vertexCount);
    ASSERT_GE(e.f0, a.faces);
    ASSERT_LT(e.f0, a.faces + a.faceCount);
    // A null f1 is valid and marks a border edge.
    if (e.f1) {
      ASSERT_LT(e.f1, a.faces + a.faceCount);
    }
  }
  for (int32_t j = 0; j < a.faceCount; ++j)
    for (int32_t k = 0; k < a.faces[j].edgeCount; ++k) {
      ASSERT_GE(a.faces[j].edges[k], a.edges);
      ASSERT_LT(a.faces[j].edges[k], a.edges + a.edgeCount);
    }
}

}  // namespace

TEST(MeshAdj, SingleTriangle) {
  r3dMeshAdj a{};
  Mesh m({{0, 1, 2}});
  ASSERT_EQ(m.build(3, &a), 1);
  EXPECT_EQ(a.vertexCount, 3);
  EXPECT_EQ(a.edgeCount, 3);
  EXPECT_EQ(a.faceCount, 1);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a.edges[i].f1, nullptr);  // border edges
    EXPECT_EQ(a.vertices[i].edgeCount, 2);
  }
  EXPECT_EQ(a.faces[0].edgeCount, 3);
  // A face lists its edges in walking order, 0-1, 1-2, 2-0, and here each keeps the direction in
  // which it was walked.
  EXPECT_EQ(a.faces[0].edges[0]->v0->index, 0);
  EXPECT_EQ(a.faces[0].edges[0]->v1->index, 1);
  EXPECT_EQ(a.faces[0].edges[2]->v0->index, 2);  // the closing edge
  EXPECT_NE(a.vertexWork, nullptr);
  EXPECT_NE(a.faceWork, nullptr);
  EXPECT_NE(a.scratch, nullptr);
  checkConsistent(a);
  r3dMeshAdjFree(&a);
  EXPECT_EQ(a.edges, nullptr);
  EXPECT_EQ(a.edgeCapacity, 0);
}

TEST(MeshAdj, SharedEdgeAndWindingFlag) {
  struct Case {
    const char* what;
    Mesh mesh;
    uint32_t flags;
  };
  // Neighbours with matching winding walk their common edge in opposite directions: 1 to 2, then 2
  // to 1. In the second mesh both walk 1 to 2, which sets the flag.
  const Case cases[] = {
      {"consistent winding", Mesh({{0, 1, 2}, {2, 1, 3}}), 0},
      {"inconsistent winding", Mesh({{0, 1, 2}, {1, 2, 3}}), R3D_MESHADJ_SAME_DIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    r3dMeshAdj a{};
    ASSERT_EQ(c.mesh.build(4, &a), 1);
    // Two triangles have 6 sides, and the common one is stored once.
    EXPECT_EQ(a.edgeCount, 5);
    int shared = 0;
    for (int32_t i = 0; i < a.edgeCount; ++i) {
      if (!a.edges[i].f1) continue;
      ++shared;
      EXPECT_EQ(a.edges[i].f0, &a.faces[0]);
      EXPECT_EQ(a.edges[i].f1, &a.faces[1]);
      EXPECT_EQ(a.edges[i].flags, c.flags);
      // The lookup starts at one end vertex and takes the index of the other.
      EXPECT_EQ(r3dMeshAdjFindEdge(&a.vertices[1], 2), &a.edges[i]);
    }
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(a.vertices[1].edgeCount, 3);
    EXPECT_EQ(a.vertices[3].edgeCount, 2);
    checkConsistent(a);
    r3dMeshAdjFree(&a);
  }
}

TEST(MeshAdj, HeadroomAndRebuildInPlace) {
  r3dMeshAdj a{};
  // A strip of quads over a grid of 2 x (n + 1) vertices.
  auto strip = [](int n) {
    std::vector<std::vector<int32_t>> f;
    // Quad 0 is 0, 2, 3, 1 and quad 1 is 2, 4, 5, 3, so they share edge 2-3. Each quad adds three
    // edges and the first brings one more, hence 3n + 1.
    for (int i = 0; i < n; ++i) f.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return f;
  };
  auto build = [&](int n) {
    std::vector<std::vector<int32_t>> f = strip(n);
    std::vector<int32_t> sizes;
    std::vector<const int32_t*> lists;
    for (auto& x : f) {
      sizes.push_back(4);
      lists.push_back(x.data());
    }
    // The index lists die when the lambda returns, so later checks may read only the record.
    return r3dMeshAdjBuild(2 * (n + 1), n, sizes.data(), lists.data(), &a);
  };
  ASSERT_EQ(build(20), 1);
  EXPECT_EQ(a.edgeCount, 20 * 3 + 1);
  EXPECT_EQ(a.vertexCapacity, 42 + 100);
  r3dMeshAdjVertex* verts = a.vertices;
  r3dMeshAdjEdge* edges = a.edges;
  r3dMeshAdjFace* faces = a.faces;
  checkConsistent(a);
  // 25 quads need 52 vertices, which fit in the 142 reserved by the first build. The 802 vertices
  // for 400 quads do not.
  ASSERT_EQ(build(25), 1);  // a few more faces: the arrays stay
  EXPECT_EQ(a.vertices, verts);
  EXPECT_EQ(a.edges, edges);
  EXPECT_EQ(a.faces, faces);
  EXPECT_EQ(a.faceCount, 25);
  checkConsistent(a);
  ASSERT_EQ(build(400), 1);  // much larger: arrays move and pointers follow
  checkConsistent(a);
  EXPECT_EQ(a.edgeCount, 400 * 3 + 1);
  r3dMeshAdjFree(&a);

  // 20000 vertices reserve 20200 records.
  std::vector<int32_t> tri = {0, 1, 19999};
  int32_t size = 3;
  const int32_t* list = tri.data();
  ASSERT_EQ(r3dMeshAdjBuild(20000, 1, &size, &list, &a), 1);
  // The spare room here is 200, one percent of the count, where the strip of 42 vertices got 100.
  EXPECT_EQ(a.vertexCapacity, 20200);
  r3dMeshAdjFree(&a);
}

TEST(MeshAdj, SmallFacesAndBadIndices) {
  r3dMeshAdj a{};
  Mesh tiny({{0}, {}, {0, 1}, {1, 2, 3}});
  ASSERT_EQ(tiny.build(4, &a), 1);
  // Faces too small to have edges still count, so face numbers keep matching the input.
  EXPECT_EQ(a.faceCount, 4);
  EXPECT_EQ(a.faces[0].edgeCount, 0);  // skipped
  EXPECT_EQ(a.faces[1].edgeCount, 0);
  EXPECT_EQ(a.faces[2].edgeCount, 2);  // a two-corner face walks its edge both ways
  EXPECT_EQ(a.edgeCount, 1 + 3);
  checkConsistent(a);
  Mesh bad({{0, 1, 7}});
  // Index 7 is out of range for 4 vertices. The record still holds the previous mesh at this
  // point, and the failed build releases that too.
  EXPECT_EQ(bad.build(4, &a), 0);
  EXPECT_EQ(a.vertices, nullptr);  // freed and cleared
  EXPECT_EQ(a.edges, nullptr);
  Mesh negative({{0, -1, 2}});
  EXPECT_EQ(negative.build(4, &a), 0);
  EXPECT_EQ(r3dMeshAdjBuild(-1, 0, nullptr, nullptr, &a), 0);
  // A vertex count whose headroom would overflow is refused before any arithmetic.
  EXPECT_EQ(r3dMeshAdjBuild(INT32_MAX, 0, nullptr, nullptr, &a), 0);
  EXPECT_EQ(a.vertices, nullptr);
  // Clear keeps the edge array for the next build.
  Mesh m({{0, 1, 2}});
  ASSERT_EQ(m.build(3, &a), 1);
  r3dMeshAdjEdge* edges = a.edges;
  r3dMeshAdjClear(&a);
  EXPECT_EQ(a.vertexCount, 0);
  EXPECT_EQ(a.vertices, nullptr);
  // Unlike Free, Clear leaves the edge array allocated, so the rebuild of the same size below must
  // return the same pointer.
  EXPECT_EQ(a.edges, edges);
  ASSERT_EQ(m.build(3, &a), 1);
  EXPECT_EQ(a.edges, edges);
  checkConsistent(a);
  r3dMeshAdjFree(&a);
}
