/*
 * Lays plain vertex and face lists out as engine nodes, then files them in a scene's collision
 * grid or hangs them under a prototype. makeLevel makes one static node per mesh, sorts faces into
 * temporary per-cell lists by bounding box, and only then sizes and fills the grid's flat arrays
 * from those lists. A mesh's position in the input is at once its node id, its slot in the statics
 * and its number in the grid, so the three must stay in step. The ball and box helpers share the
 * same node builder but keep their vertices local, and the mesh generators touch no engine state.
 */
#include "testing/level.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

namespace drovak::testing {

namespace {

// Asks for one element when n is 0, so an empty mesh or grid never makes a zero-size request.
// Callers count on zeroed memory: the face bitmaps are built by OR alone.
template <typename T>
T* alloc(size_t n) {
  return static_cast<T*>(vekCalloc(n ? n : 1, sizeof(T)));
}

// Copies the mesh, so `src` may go away afterwards. Vertices are marked as world space and both
// matrices are identity; a caller wanting a movable body must clear that flag. Face corners must
// index existing vertices, since nothing here checks them.
objINSTANCE* makeNode(const LevelMesh& src, int16_t id) {
  objINSTANCE* n = objCreate();
  n->id = id;
  n->flags |= OBJ_WORLD_VERTICES | src.flags;
  n->world = r3dMIdentity;
  n->local = r3dMIdentity;
  n->boundVolume = -1;
  n->vertexCount = int32_t(src.vertices.size());
  n->vertices = alloc<r3dV>(src.vertices.size());
  std::copy(src.vertices.begin(), src.vertices.end(), n->vertices);
  size_t total = 0;
  for (const auto& f : src.faces) total += f.size();
  n->faceCount = int32_t(src.faces.size());
  n->faces = alloc<objFACE>(src.faces.size());
  n->faceVertexPool = alloc<uint16_t>(total);
  n->faceVertexTotal = int32_t(total);
  n->faceNormals = alloc<r3dV>(src.faces.size());
  uint16_t* pool = n->faceVertexPool;
  // Starts inverted so that the first corner sets both ends. Only corners used by faces widen it,
  // while the sphere below spans every vertex from the box's centre. Without faces the box stays
  // inverted and the centre comes out as 0, 0, 0.
  BBOX box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (size_t f = 0; f < src.faces.size(); f++) {
    objFACE& face = n->faces[f];
    face.vertexCount = uint8_t(src.faces[f].size());
    // Faces share one pool allocated at its full size beforehand, so these pointers stay valid. A
    // quad followed by a triangle takes 7 entries, with the triangle starting at entry 4.
    face.vertices = pool;
    r3dPOLY poly;
    poly.count = face.vertexCount;
    for (size_t j = 0; j < src.faces[f].size(); j++) {
      *pool++ = src.faces[f][j];
      poly.v[j] = src.vertices[src.faces[f][j]];
      r3dBBoxAddPoint(&box, &poly.v[j]);
    }
    r3dPolyNormal(&poly, &n->faceNormals[f]);
  }
  n->box = box;
  r3dV c{(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2, (box.minz + box.maxz) / 2};
  float r = 0;
  for (const r3dV& v : src.vertices) {
    r3dV d;
    r3dVSub(&v, &c, &d);
    r = std::max(r, r3dVLength(&d));
  }
  n->sphere = BSPHERE{c, r};
  return n;
}

// Touching counts as overlap. Flat faces have boxes of no thickness, and one lying exactly on the
// border of two cells must be found from both.
bool overlaps(const BBOX& a, const BBOX& b) {
  return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy && a.minz <= b.maxz &&
         b.minz <= a.maxz;
}

}  // namespace

// A face without corners keeps the inverted box, which overlaps no cell of an ordinary level. `f`
// must be a valid face index.
BBOX faceBox(const LevelMesh& mesh, int32_t f) {
  BBOX box{1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
  for (uint16_t v : mesh.faces[size_t(f)]) r3dBBoxAddPoint(&box, &mesh.vertices[v]);
  return box;
}

scnSCENE* makeLevel(const std::vector<LevelMesh>& meshes, const BBOX& box, int32_t cx, int32_t cy, int32_t cz,
                    FaceSource source) {
  scnSCENE* s = scnCreate();
  s->level = objCreate();
  s->level->world = r3dMIdentity;
  s->level->local = r3dMIdentity;
  const int32_t nm = int32_t(meshes.size());
  s->staticCount = int16_t(nm);
  s->statics = alloc<objINSTANCE*>(meshes.size());
  int32_t maxVerts = 0;
  for (int32_t m = 0; m < nm; m++) {
    s->statics[m] = makeNode(meshes[size_t(m)], int16_t(m));
    objAttach(s->level, s->statics[m]);
    maxVerts = std::max(maxVerts, s->statics[m]->vertexCount);
  }
  // Sized for the largest single mesh, not for the sum of them.
  scnGrowWorkBuffer(s, maxVerts);

  scnGRID* g = scnCreateGrid(cx, cy, cz, nm);
  g->cells.box = box;
  // Needs the box set on the line before; the cell sizes it leaves are what the cell boxes below
  // are cut with.
  voxGridSetCellSize(&g->cells);
  const int32_t cells = cx * cy * cz;
  // Entries per cell: (mesh, faces of that mesh in the cell).
  std::vector<std::vector<std::pair<int32_t, std::vector<uint16_t>>>> lists(static_cast<size_t>(cells));
  for (int32_t i = 0; i < cx; i++)
    for (int32_t j = 0; j < cy; j++)
      for (int32_t k = 0; k < cz; k++) {
        // A cell's upper edge and its neighbour's lower edge come from the same expression, so
        // rounding leaves no gap between them.
        const BBOX cb{box.minx + i * g->cells.sizeX,       box.miny + j * g->cells.sizeY,
                      box.minz + k * g->cells.sizeZ,       box.minx + (i + 1) * g->cells.sizeX,
                      box.miny + (j + 1) * g->cells.sizeY, box.minz + (k + 1) * g->cells.sizeZ};
        // z runs fastest, then y, then x. In a 2 x 3 x 4 grid, cell (1, 2, 3) is 3 + (2 + 1 * 3) *
        // 4 = 23, the last of 24.
        auto& cell = lists[size_t(k + (j + i * cy) * cz)];
        for (int32_t m = 0; m < nm; m++) {
          std::vector<uint16_t> faces;
          for (int32_t f = 0; f < int32_t(meshes[size_t(m)].faces.size()); f++)
            if (overlaps(faceBox(meshes[size_t(m)], f), cb)) faces.push_back(uint16_t(f));
          // A mesh gets an entry only where it has faces, so no entry is ever empty. Face numbers
          // are kept in 16 bits, which limits a mesh to 65536 faces.
          if (!faces.empty()) cell.emplace_back(m, std::move(faces));
        }
      }
  // A face counts once for each cell it touches, so faceTotal can exceed the number of faces in
  // the level.
  size_t entries = 0, faceTotal = 0;
  for (const auto& c : lists)
    for (const auto& e : c) {
      entries++;
      faceTotal += e.second.size();
    }
  g->cellEntryCount = alloc<uint16_t>(size_t(cells));
  g->cellFirstEntry = alloc<int32_t>(size_t(cells));
  g->entries = alloc<int32_t>(entries);
  g->meshMarks = alloc<uint16_t>(size_t(nm));
  g->entryFaceCount = alloc<uint16_t>(entries);
  g->entryFirstFace = alloc<int32_t>(entries);
  g->faces = alloc<uint16_t>(faceTotal);
  if (source == FaceSource::Bitmap) {
    g->entryCount = uint32_t(entries);
    g->entryFaceBits = alloc<uint8_t*>(entries);
    g->meshBitsLength = alloc<uint16_t>(size_t(nm));
    g->meshFaceMarks2 = alloc<uint16_t*>(size_t(nm));
    for (int32_t m = 0; m < nm; m++) {
      // One bit per face, rounded up to whole bytes: 9 faces take 2. The marks get a spare byte,
      // so that a 16-bit access to the last byte of an odd length stays inside the allocation.
      g->meshBitsLength[m] = uint16_t((meshes[size_t(m)].faces.size() + 7) / 8);
      g->meshFaceMarks2[m] = reinterpret_cast<uint16_t*>(alloc<uint8_t>(g->meshBitsLength[m] + 1u));
    }
  } else if (source == FaceSource::List) {
    g->meshFaceMarks = alloc<uint16_t*>(size_t(nm));
    // Here the field holds a 16-bit value per face, whereas the bitmap layout keeps packed bits in
    // it.
    g->meshFaceMarks2 = alloc<uint16_t*>(size_t(nm));
    g->meshValues = alloc<uint16_t>(size_t(nm));
    for (int32_t m = 0; m < nm; m++) {
      g->meshFaceMarks[m] = alloc<uint16_t>(meshes[size_t(m)].faces.size());
      g->meshFaceMarks2[m] = alloc<uint16_t>(meshes[size_t(m)].faces.size());
    }
  }
  // Running positions in the entry and face arrays, never reset between cells. If cell 0 holds
  // mesh 0 with faces 0 and 1 and mesh 1 with face 0, and cell 1 holds mesh 0 with face 1, then
  // cellFirstEntry is 0, 2, entryFirstFace is 0, 2, 3 and faces is 0, 1, 0, 1.
  int32_t e = 0, fi = 0;
  for (int32_t c = 0; c < cells; c++) {
    // An empty cell gets the next cell's first entry with a count of 0, so the count decides
    // whether the index may be used.
    g->cellFirstEntry[c] = e;
    g->cellEntryCount[c] = uint16_t(lists[size_t(c)].size());
    for (const auto& [m, faces] : lists[size_t(c)]) {
      g->entries[e] = m;
      g->entryFaceCount[e] = uint16_t(faces.size());
      g->entryFirstFace[e] = fi;
      for (uint16_t f : faces) g->faces[fi++] = f;
      if (source == FaceSource::Bitmap) {
        g->entryFaceBits[e] = alloc<uint8_t>(g->meshBitsLength[m]);
        // Face 10 sets bit 2 of byte 1. The face list above is filled in this layout too.
        for (uint16_t f : faces) g->entryFaceBits[e][f >> 3] |= uint8_t(1u << (f & 7));
      }
      e++;
    }
  }
  s->grid = g;
  return s;
}

// `box` bounds the cluster centres only. Along each axis a first corner lies up to 4 * size from
// its centre and the other two up to 5 * size, so faces may leave the box. With three new vertices
// per face, 16-bit indices allow at most 21845 faces per mesh.
std::vector<LevelMesh> randomMeshes(uint32_t seed, int32_t count, int32_t faces, const BBOX& box, float size) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> ux(box.minx, box.maxx), uy(box.miny, box.maxy), uz(box.minz, box.maxz);
  std::uniform_real_distribution<float> ud(-size, size);
  std::vector<LevelMesh> out(static_cast<size_t>(count));
  for (auto& mesh : out) {
    // Each mesh clusters its faces around a centre, as level meshes do.
    const r3dV c{ux(rng), uy(rng), uz(rng)};
    for (int32_t f = 0; f < faces; f++) {
      const r3dV a{c.x + ud(rng) * 4, c.y + ud(rng) * 4, c.z + ud(rng) * 4};
      const uint16_t base = uint16_t(mesh.vertices.size());
      mesh.vertices.push_back(a);
      mesh.vertices.push_back(r3dV{a.x + ud(rng), a.y + ud(rng), a.z + ud(rng)});
      mesh.vertices.push_back(r3dV{a.x + ud(rng), a.y + ud(rng), a.z + ud(rng)});
      mesh.faces.push_back({base, uint16_t(base + 1), uint16_t(base + 2)});
    }
  }
  return out;
}

LevelMesh quadMesh(const r3dV& a, const r3dV& b, const r3dV& c, const r3dV& d) {
  LevelMesh m;
  m.vertices = {a, b, c, d};
  m.faces = {{0, 1, 2, 3}};
  return m;
}

// Neighbouring tiles share vertices, (n + 1) squared in all, so 16-bit indices hold up to n = 255.
// For n = 2 the tile at x = 1, z = 1 has corners 4, 7, 8, 5: first along +z, then +x, which turns
// its front upwards.
LevelMesh floorTiles(int32_t n, float tile) {
  LevelMesh m;
  for (int32_t z = 0; z <= n; z++)
    for (int32_t x = 0; x <= n; x++) m.vertices.push_back({x * tile, 0, z * tile});
  const auto row = uint16_t(n + 1);
  for (int32_t z = 0; z < n; z++)
    for (int32_t x = 0; x < n; x++) {
      const auto a = uint16_t(z * row + x);
      m.faces.push_back({a, uint16_t(a + row), uint16_t(a + row + 1), uint16_t(a + 1)});
    }
  return m;
}

}  // namespace drovak::testing

namespace drovak::testing {

// Makes no instance. Names too long for their fields are cut, and null comes back when the scene
// gives no prototype.
scnPROTO* addProto(scnSCENE* scene, const char* name, const char* className) {
  scnPROTO* p = scnAllocProto(scene);
  if (!p) return nullptr;
  std::snprintf(p->name, sizeof p->name, "%s", name);
  std::snprintf(p->className, sizeof p->className, "%s", className);
  p->tree = objCreate();
  p->radius = -1.0f;
  p->initSeq = -1;
  scnProtoSetData(p, nullptr);
  return p;
}

scnINSTANCE* addBall(scnSCENE* scene, const r3dV& at) {
  objINSTANCE* root = objCreate();
  LevelMesh box;
  for (int i = 0; i < 8; i++)
    box.vertices.push_back(r3dV{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
  // Bits 0, 1 and 2 of a corner's number choose the + side in x, y and z, so corner 5 is (1, -1,
  // 1). Each face winds so that its front looks outwards.
  box.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  objINSTANCE* body = makeNode(box, 1);
  // These corners are relative to the body, so the world-space mark from makeNode has to go before
  // the object is placed.
  body->flags &= ~OBJ_WORLD_VERTICES;
  objAttach(root, body);
  scnPROTO* p = scnAllocProto(scene);
  if (!p) return nullptr;
  std::snprintf(p->name, sizeof p->name, "ball%d", scene->usedSlots);
  p->tree = root;
  p->radius = -1.0f;
  p->initSeq = -1;
  scnProtoSetData(p, nullptr);
  p->vols[0].type = SCNV_SPHERE;
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  if (o) scnSetPos(o, at.x, at.y, at.z, R3D_SET);
  return o;
}

// Keep the half sizes positive: a single negative one mirrors the box and turns its faces inwards.
// Unlike addBall it sets no volume type. The result is null when the prototype or the instance
// can't be had.
scnINSTANCE* addBox(scnSCENE* scene, const r3dV& at, const r3dV& half) {
  objINSTANCE* root = objCreate();
  LevelMesh box;
  for (int i = 0; i < 8; i++)
    box.vertices.push_back(
        r3dV{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
  box.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  objINSTANCE* body = makeNode(box, 1);
  body->flags &= ~OBJ_WORLD_VERTICES;
  objAttach(root, body);
  scnPROTO* p = scnAllocProto(scene);
  if (!p) return nullptr;
  std::snprintf(p->name, sizeof p->name, "box%d", scene->usedSlots);
  p->tree = root;
  p->radius = -1.0f;
  p->initSeq = -1;
  scnProtoSetData(p, nullptr);
  scnINSTANCE* o = scnCreateInstProto(scene, p, nullptr);
  if (o) scnSetPos(o, at.x, at.y, at.z, R3D_SET);
  return o;
}

}  // namespace drovak::testing
