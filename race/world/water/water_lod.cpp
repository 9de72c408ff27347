// The sea objects of a level: the "more" nodes of the static level with the
// pieces of their levels of detail, one merged vertex list per object, the
// seams between pieces and between levels, the shore outline with every
// vertex's distance to it, the foam faces, and the tuning of each object.
// Depends on the engine (render objects, textures, packets), the model
// database (the "water_box" volume), the scene and the settings stores.
#include "race/world/water/water.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "math/r3dvalue.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds2.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <unordered_map>
#include <utility>

// ---- state -----------------------------------------------------------------

namespace {

// Tested for x and z separately, so it is the half side of a square and not a radius.
constexpr float kMergeDist = 0.1f;
constexpr float kSeamAngle = 2.0f * 3.14159265f / 180.0f;
constexpr float kTiny = 1e-6f;
constexpr float kOutlineFlagDist = 0.01f;
// A point within the seam angle of an edge lies at most sin(2 degrees) of
// the edge's length beside it: faces whose grown XZ box misses it are skipped.
constexpr float kFaceBoxGrow = 0.05f, kTinyGrow = 0.001f;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int32_t kLayers = 3;  // sea, alpha, foam
// Blended by alpha (with the blend bit alone the pieces' one-layer faces
// took whatever blending the shader drawn before them left: added, white),
// depth writes kept. Not drawn indexed: the driver's indexed path draws no
// quad faces.
constexpr uint32_t kPieceRenderFlags = 0x43u;

// A key of the tuning: its input range 0..top mapped onto lo..hi.
struct Key {
  const char* name;
  // The value is written as raw bytes at this place, so each field named in the table has to be a
  // float.
  size_t at;  // offset in WaterParams
  float top, lo, hi;
};
// The field's name doubles as the name of the key in the settings: renaming a field also renames
// its key.
#define WLOD_KEY(field, top, lo, hi) \
  { #field, offsetof(WaterParams, field), top, lo, hi }
// A stored posX of 750 out of 1000 maps onto -500 to 500 as 250. A key that is absent gives 0
// rather than its lower bound.
const Key kKeys[] = {
    WLOD_KEY(amp, 100, 0, 1),
    WLOD_KEY(angle, 36, 0, 360),
    WLOD_KEY(speed, 1000, 0, 10),
    WLOD_KEY(period, 100, 0, 10),
    WLOD_KEY(amp2, 100, 0, 1),
    WLOD_KEY(angle2, 36, 0, 360),
    WLOD_KEY(speed2, 1000, 0, 10),
    WLOD_KEY(period2, 1000, 0, 100),
    WLOD_KEY(length2, 1000, 0, 10),
    WLOD_KEY(posX, 1000, -500, 500),
    WLOD_KEY(posZ, 1000, -500, 500),
    WLOD_KEY(angleFoam, 360, 0, 360),
    WLOD_KEY(offset, 100, -0.5f, 0.5f),
    WLOD_KEY(magnetOffset, 100, -0.5f, 0.5f),
    WLOD_KEY(magnetRadius, 100, 0, 5),
    WLOD_KEY(alphaRadius, 100, 0, 10),
    WLOD_KEY(alphaPow, 100, -10, 10),
    WLOD_KEY(normalCoeff, 100, 0, 1),
    WLOD_KEY(alphaEnvMap, 100, 0, 255),
    WLOD_KEY(distMin, 100, 0, 100),
    WLOD_KEY(distMax, 100, 0, 100),
    WLOD_KEY(scaleMin, 100, -100, 100),
    WLOD_KEY(scaleMax, 100, -100, 100),
    WLOD_KEY(texScaleX, 100, 0, 10),
    WLOD_KEY(texScaleZ, 100, 0, 10),
    WLOD_KEY(texRadMin, 100, 0, 1),
    WLOD_KEY(texRadMax, 100, 0, 1),
    WLOD_KEY(texSpeedMin, 100, 0, 360),
    WLOD_KEY(texSpeedMax, 100, 0, 360),
    WLOD_KEY(distAlphaClampMin, 100, 0, 100),
    WLOD_KEY(distAlphaClampMax, 100, 0, 100),
    WLOD_KEY(alphaMin, 255, 0, 255),
    WLOD_KEY(alphaMax, 255, 0, 255),
    WLOD_KEY(colorMin, 255, 0, 255),
    WLOD_KEY(colorMax, 255, 0, 255),
    WLOD_KEY(colorBlackMin, 100, 0, 1),
    WLOD_KEY(colorWhiteMax, 100, 0, 1),
    WLOD_KEY(negativeDistMin, 100, 0, 100),
    WLOD_KEY(negativeDistMax, 100, 0, 100),
    WLOD_KEY(negativeCoef, 100, 0, 100),
    WLOD_KEY(clampYImmediate, 100, -1, 1),
    WLOD_KEY(clampYScale, 100, -1, 1),
    WLOD_KEY(clampYScaleCoef, 100, -5, 5),
    WLOD_KEY(distFoamBlendMin, 100, 0, 50),
    WLOD_KEY(distFoamBlendMax, 100, 0, 50),
};
#undef WLOD_KEY
// The level distances are stored in tenths: 0 to 2000 becomes 0 to 200.
constexpr float kLodTop = 2000, kLodHi = 200;

// The water volume the shore distances are measured in.
struct Volume {
  // A volume left at its defaults is a box of zero size at the origin, which holds practically no
  // vertex.
  int32_t type = MOD_VOL_BOX;
  BBOX box{};
  BPRIZM prism{};
};

// Without a call of _wlodSeed it starts from the generator's fixed default, so each run draws the
// same sequence.
std::mt19937 g_random;

}  // namespace

// ---- internal functions ----------------------------------------------------

namespace {

void log5(const char* format, const char* text) { vekLogPrintf(5, format, text); }

bool sectionExists(const std::string& name) { return vekCfgFindSection(VEKCFG_SESSION, name.c_str()) != nullptr; }

float readKey(const char* section, const char* name, float top, float lo, float hi) {
  int32_t raw = 0;
  if (!vekCfgGetIntIfPresent(VEKCFG_SESSION, section, name, &raw)) return 0.0f;
  // Going through unsigned makes a negative stored value huge, so it clamps to top, not to 0.
  const float r = std::clamp(static_cast<float>(static_cast<uint32_t>(raw)), 0.0f, top);
  // For angle, top 36 and range 0 to 360, a stored 9 gives 90.
  return lo + r / top * (hi - lo);
}

// The level of detail a name carries: "LOD" and a digit d gives d - 1.
int32_t nameLevel(const char* name) {
  // A tag without a digit from 1 to 9 after it does not end the search. "LOD2" gives 1; a name
  // without any level gives -1.
  for (const char* p = std::strstr(name, WLOD_LOD_TAG); p; p = std::strstr(p + 1, WLOD_LOD_TAG))
    if (p[3] >= '1' && p[3] <= '9') return p[3] - '1';
  return -1;
}

bool isSeaName(const char* name) {
  // The name is lowered before the search, so the tag itself has to be in lower case.
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(WLOD_SEA_TAG) != std::string::npos;
}

// Calls f for each visible child, for sibling lists that close into a ring as well as those that
// end in null. The next child is read before f runs. A hidden child is left out together with its
// subtree.
template <typename F>
void forChildren(objINSTANCE* node, F f) {
  objINSTANCE* first = node ? node->child : nullptr;
  for (objINSTANCE* c = first; c;) {
    objINSTANCE* next = c->next == first ? nullptr : c->next;
    if (!(c->flags & (OBJ_HIDDEN | OBJ_ZERO_SCALE))) f(c);
    c = next;
  }
}

int32_t staticNumber(const objINSTANCE* mesh) {
  scnSCENE* scene = _wlodScene();
  if (!scene || !scene->statics) return -1;
  for (int32_t m = 0; m < scene->staticCount; m++)
    if (scene->statics[m] == mesh) return m;
  return -1;
}

// Gives every face three layers (sea base in set 0, foam base in set 2,
// alpha in set 1) of which the first is drawn; the UVs grow to 3n.
bool layFaces(objINSTANCE* mesh, txmTEXTURE* const tex[kLayers]) {
  const int32_t n = mesh->vertexCount, faces = mesh->faceCount;
  int64_t corners = 0;
  for (int32_t f = 0; f < faces; f++) corners += mesh->faces[f].vertexCount;
  // Each size has one added so that an empty mesh does not ask for zero bytes, and a null result
  // can be taken as failure.
  auto* uvs = static_cast<r2dV*>(vekCalloc(static_cast<size_t>(3 * n) + 1, sizeof(r2dV)));
  auto* uvPool = static_cast<uint16_t*>(vekCalloc(static_cast<size_t>(corners * kLayers) + 1, sizeof(uint16_t)));
  auto* texPool = static_cast<txmTEXTURE**>(vekCalloc(static_cast<size_t>(faces * kLayers) + 1, sizeof(void*)));
  auto* rolePool = static_cast<int32_t*>(vekCalloc(static_cast<size_t>(faces * kLayers) + 1, sizeof(int32_t)));
  // Texture coordinate indices are 16 bits wide, which limits a piece to 21845 vertices. Up to
  // here the mesh is untouched, so failing leaves it as it was.
  if (!uvs || !uvPool || !texPool || !rolePool || 3 * n > 0xFFFF) {
    vekFree(uvs), vekFree(uvPool), vekFree(texPool), vekFree(rolePool);
    return false;
  }
  // Only the first set takes over existing coordinates; the other two start at zero, and foamFaces
  // fills the alpha set.
  if (mesh->uvs) std::memcpy(uvs, mesh->uvs, sizeof(r2dV) * static_cast<size_t>(std::min(n, mesh->uvCount)));
  int64_t at = 0;
  for (int32_t f = 0; f < faces; f++) {
    objFACE& face = mesh->faces[f];
    // Each face gets its own slice of the shared pools, so the pools must live as long as the
    // faces.
    face.textures = texPool + f * kLayers;
    face.roles = rolePool + f * kLayers;
    face.uvs = uvPool + at;
    face.infoCount = kLayers;
    face.textures[0] = tex[0], face.roles[0] = TXM_ROLE_BASE;
    face.textures[1] = tex[1], face.roles[1] = TXM_ROLE_BASE + 1;
    face.textures[2] = tex[2], face.roles[2] = TXM_ROLE_ALPHA;
    for (int32_t j = 0; j < face.vertexCount; j++) {
      const int32_t v = face.vertices[j];
      // With 100 vertices, a corner at vertex 5 uses coordinate 5 for the sea, 205 for the foam
      // and 105 for alpha.
      face.uvs[j * kLayers + 0] = static_cast<uint16_t>(v);
      face.uvs[j * kLayers + 1] = static_cast<uint16_t>(v + 2 * n);
      face.uvs[j * kLayers + 2] = static_cast<uint16_t>(v + n);
    }
    // One layer is drawn, but infoCount stays 3 because it is the stride of the corner indices.
    // foamFaces can then raise layerCount without new memory.
    face.layerCount = 1;
    at += face.vertexCount * kLayers;
  }
  // Arrays marked as shared belong to another mesh too and must not be freed here. The marks are
  // cleared below because the mesh now has its own.
  if (!(mesh->shareFlags & OBJ_SHARE_VERTEX_DATA)) vekFree(mesh->uvs);
  if (!(mesh->shareFlags & OBJ_SHARE_FACE_POOLS)) vekFree(mesh->faceUvPool);
  vekFree(mesh->texturePool);
  vekFree(mesh->rolePool);
  mesh->uvs = uvs;
  mesh->uvCount = 3 * n;
  mesh->faceUvPool = uvPool;
  mesh->texturePool = texPool;
  mesh->rolePool = rolePool;
  mesh->faceUvTotal = static_cast<int32_t>(corners * kLayers);
  mesh->layerTotal = faces * kLayers;
  mesh->shareFlags &= ~(OBJ_SHARE_VERTEX_DATA | OBJ_SHARE_FACE_POOLS);
  if (!mesh->vertexColors) {
    mesh->vertexColors = static_cast<uint32_t*>(vekCalloc(static_cast<size_t>(n) + 1, sizeof(uint32_t)));
    if (!mesh->vertexColors) return false;
  }
  rendObjMarkChanged(mesh, 0xffffffffu);
  return true;
}

struct Scan {
  WaterObject* object;
  int32_t quality;
  txmTEXTURE* const* tex;
};

// Takes over one mesh as a piece of the sea object, and settles its level and the node that stands
// for its body.
void addPiece(Scan& s, objINSTANCE* node, int32_t depth) {
  WaterPiece p;
  p.object = node;
  p.box = node->box;
  p.level = depth;
  // The index equals the place in pieces. Seam tables, finer and coarser all refer to it, so
  // pieces must not be reordered or removed.
  p.index = static_cast<int32_t>(s.object->pieces.size());
  node->renderFlags |= kPieceRenderFlags;
  node->flags |= WLOD_STATE_OWNED | WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT;
  const std::string body = node->parent ? std::string(node->parent->name) + WLOD_BODY_SUFFIX : std::string();
  // A node named after its parent plus the suffix is its own body. Otherwise the parent is the
  // body and the piece belongs one level higher in the tree.
  if (node->parent && body == node->name) p.body = node;
  else {
    p.body = node->parent ? node->parent : node;
    p.level = depth - 1;
  }
  // A level in the node's own name overrides the one derived from its depth.
  const int32_t named = nameLevel(node->name);
  if (named >= 0) p.level = named;
  p.level = std::clamp(p.level, 0, WLOD_LEVELS - 1);
  p.vertexCount = node->vertexCount;
  p.staticNumber = staticNumber(node);
  // After a failure the piece is still added, but the object is marked unusable and wlodInit then
  // skips its foam.
  if (!layFaces(node, s.tex)) {
    vekError("wlodInit: ERROR: can't allocate the texture layers of '%s'", node->name);
    s.object->unusable = 1;
  }
  s.object->pieces.push_back(std::move(p));
}

// Visits a subtree and decides for each mesh whether the render quality calls for its level of
// detail.
void scanPieces(Scan& s, objINSTANCE* node, int32_t depth) {
  if (node->vertexCount > 0 && node->faceCount > 0 && node->vertices && node->faces) {
    int32_t top = -1, first = nameLevel(node->name);
    // Walks the siblings from this node, round the ring or up to null, to find the highest level
    // among them. A node without a level of its own takes the first one met.
    for (objINSTANCE* r = node;;) {
      const int32_t l = nameLevel(r->name);
      if (l >= 0) {
        top = std::max(top, l);
        if (first < 0) first = l;
      }
      r = r->next;
      if (!r || r == node) break;
    }
    // Of levels 0, 1 and 2, quality 2 or more uses all, quality 1 leaves out the highest, and
    // quality 0 keeps level 0. If no sibling has a level, the mesh is used from quality 2 on.
    bool use = s.quality >= 2 || first == 0 || top == 0;
    if (!use && s.quality == 1) use = top > 0 && first < top;
    if (use) addPiece(s, node, depth);
    else {
      vekLogPrintf(5, "_wlodScanHier_LOD: WARNING: Last LOD is skipped ('%s'->'%s')\n",
                   node->parent ? node->parent->name : "", node->name);
      node->flags |= WLOD_STATE_NO_DRAW | WLOD_STATE_NO_CDT;
    }
  }
  // The children are visited even if this mesh was left out.
  forChildren(node, [&](objINSTANCE* c) { scanPieces(s, c, depth + 1); });
}

void findObjects(objINSTANCE* node, WaterList* list, std::vector<objINSTANCE*>& nodes) {
  forChildren(node, [&](objINSTANCE* c) {
    if (isSeaName(c->name)) {
      // Object and node are appended together, so wlodInit can match them by index. The search
      // stops at a sea node: further sea names below it belong to the same object.
      list->objects.emplace_back();
      list->objects.back().name = c->name;
      nodes.push_back(c);
    } else findObjects(c, list, nodes);
  });
}

// The piece's own boundary loop in mesh vertices.
void pieceOutline(WaterPiece& p) {
  p.outline.clear();
  const objINSTANCE* m = p.object;
  // Counts how many faces use each edge, regardless of its direction. The separate list keeps the
  // edges in the order met, so the result does not depend on the map's order.
  std::map<std::pair<int32_t, int32_t>, int32_t> uses;
  std::vector<std::pair<int32_t, int32_t>> order;
  for (int32_t f = 0; f < m->faceCount; f++) {
    const objFACE& face = m->faces[f];
    for (int32_t j = 0; j < face.vertexCount; j++) {
      const int32_t a = face.vertices[j], b = face.vertices[(j + 1) % face.vertexCount];
      const auto key = std::minmax(a, b);
      if (uses[key]++ == 0) order.emplace_back(a, b);
    }
  }
  std::vector<std::vector<int32_t>> next(static_cast<size_t>(m->vertexCount));
  int32_t start = -1, second = -1;
  for (const auto& [a, b] : order) {
    // An edge used by a single face lies on the boundary.
    if (uses[std::minmax(a, b)] != 1) continue;
    if (start < 0) start = a, second = b;
    next[static_cast<size_t>(a)].push_back(b);
    next[static_cast<size_t>(b)].push_back(a);
  }
  // A closed mesh has no boundary and keeps an empty outline.
  if (start < 0) return;
  std::vector<int32_t> loop = {start};
  int32_t prev = start, at = second;
  for (int32_t steps = 0; at != start; steps++) {
    // The step limit ends a walk that circles without returning to its start. As with a dead end,
    // the outline then stays empty.
    if (steps > m->vertexCount) return;
    loop.push_back(at);
    int32_t go = -1;
    // Takes the first neighbour that is not the vertex just left, so the walk does not turn back.
    for (int32_t c : next[static_cast<size_t>(at)])
      if (c != prev) {
        go = c;
        break;
      }
    if (go < 0) return;
    prev = at, at = go;
  }
  // What is stored is the loop through the first boundary edge; a second loop of the same piece,
  // such as a hole, is not in it.
  p.outline = std::move(loop);
}

float xzAngle(float ax, float az, float bx, float bz) {
  const float la = std::sqrt(ax * ax + az * az), lb = std::sqrt(bx * bx + bz * bz);
  // A zero length has no direction and counts as angle 0, so onEdge leaves the decision to its
  // length tests.
  if (la < kTiny || lb < kTiny) return 0.0f;
  // Rounding can push the cosine slightly past 1, for which acos gives no number.
  return std::acos(std::clamp((ax * bx + az * bz) / (la * lb), -1.0f, 1.0f));
}

// P lies on the edge A->B (merged vertices).
bool onEdge(const WaterObject& o, int32_t p, int32_t a, int32_t b) {
  const WaterVertex &P = o.vertices[static_cast<size_t>(p)], &A = o.vertices[static_cast<size_t>(a)],
                    &B = o.vertices[static_cast<size_t>(b)];
  const float bx = B.x - A.x, by = B.y - A.y, bz = B.z - A.z, px = P.x - A.x, py = P.y - A.y, pz = P.z - A.z;
  // The angle is taken at A without height. Halfway along an edge 10 long, a point may lie about
  // 0.17 to the side.
  if (xzAngle(bx, bz, px, pz) >= kSeamAngle) return false;
  // Rejects points at A or behind it; the last test rejects those as far from A as B is, or
  // farther.
  if (bx * px + by * py + bz * pz <= kTiny) return false;
  return px * px + py * py + pz * pz < bx * bx + by * by + bz * bz;
}

// Links pieces of neighbouring levels whose bodies have the same parent. The higher level number
// is the finer one, so level 0 is the coarsest.
void chainLevels(WaterObject& o) {
  for (WaterPiece& a : o.pieces)
    for (WaterPiece& b : o.pieces) {
      if (&a == &b || !a.body || !b.body || a.body->parent != b.body->parent || b.level != a.level + 1) continue;
      a.finer = b.index;
      b.coarser = a.index;
      // A finer piece without more faces is reported, but the link stays.
      if (b.object->faceCount <= a.object->faceCount)
        vekError(
            "_wlodGSetupHier_Maya: ERROR: two LOD's of same object has invalid face count:\n "
            "_wlodGSetupHier_Maya: ERROR: nFace(\"%s\") = %d, but nFace(\"%s\") = %d)\n",
            b.body->name, b.object->faceCount, a.body->name, a.object->faceCount);
    }
}

// Vertices closer than kMergeDist in x and in z are one; the first one met
// is kept. A grid of kMergeDist cells finds them without a quadratic search.
bool mergeVertices(WaterObject& o) {
  try {
    std::unordered_map<int64_t, std::vector<int32_t>> cells;
    auto cellOf = [](float v) { return static_cast<int64_t>(std::floor(v / kMergeDist)); };
    // Packs both cell numbers into one key, x in the upper and z in the lower 32 bits.
    auto key = [](int64_t cx, int64_t cz) { return (cx << 32) ^ (cz & 0xFFFFFFFF); };
    for (WaterPiece& p : o.pieces) {
      p.toMerged.assign(static_cast<size_t>(p.vertexCount), -1);
      for (int32_t v = 0; v < p.vertexCount; v++) {
        const r3dV& q = p.object->vertices[v];
        const int64_t cx = cellOf(q.x), cz = cellOf(q.z);
        int32_t found = -1;
        // Close points can lie in neighbouring cells, such as x = 0.09 in cell 0 and 0.11 in cell
        // 1, so all nine cells around are searched.
        for (int64_t dx = -1; dx <= 1; dx++)
          for (int64_t dz = -1; dz <= 1; dz++) {
            const auto at = cells.find(key(cx + dx, cz + dz));
            if (at == cells.end()) continue;
            // Taking the smallest index makes the first vertex met win, whatever order the cells
            // are searched in. Comparison is with kept vertices only: of x = 0, 0.08 and 0.16, the
            // second joins the first and the third stays separate.
            for (int32_t m : at->second)
              if ((found < 0 || m < found) && std::fabs(o.vertices[static_cast<size_t>(m)].x - q.x) < kMergeDist &&
                  std::fabs(o.vertices[static_cast<size_t>(m)].z - q.z) < kMergeDist)
                found = m;
          }
        if (found < 0) {
          found = static_cast<int32_t>(o.vertices.size());
          // The first vertex also sets the height, since y takes no part in the comparison. The
          // texture coordinates come from world x and z, so the parameters must be read before
          // merging.
          o.vertices.push_back(WaterVertex{q.x, q.y, q.z, q.x * o.params.texScaleX, q.z * o.params.texScaleZ, 0u});
          cells[key(cx, cz)].push_back(found);
        }
        p.toMerged[static_cast<size_t>(v)] = found;
      }
    }
    o.vertexCount = static_cast<int32_t>(o.vertices.size());
    o.states.assign(o.vertices.size(), WaterVertexState{});
    // All the working lists start as copies, equal in length and in index to the merged vertices.
    o.current = o.previous = o.delta = o.next = o.vertices;
    return true;
  } catch (const std::bad_alloc&) {
    vekError("_wlodGCreateVertexList: ERROR: can't allocate vListToLerp");
    // The false result makes wlodInit skip the seam, shore and foam steps for this object.
    o.unusable = 1;
    return false;
  }
}

bool boxesOverlap(const BBOX& a, const BBOX& b) {
  return a.minx <= b.maxx && b.minx <= a.maxx && a.miny <= b.maxy && b.miny <= a.maxy && a.minz <= b.maxz &&
         b.minz <= a.maxz;
}

// T-junctions of every piece on the others' outlines and the coarse edges
// of every piece on its coarser piece's faces.
void findSeams(WaterObject& o) {
  const auto count = static_cast<int32_t>(o.pieces.size());
  // A square table: entry i * count + j tells whether an outline vertex of piece i lies on an edge
  // of piece j.
  o.adjacency.assign(static_cast<size_t>(count * count), 0);
  // The tables hold 16-bit indices, so an object with too many vertices gets none: seamTables is
  // not set and the adjacency stays zero.
  if (o.vertexCount - 1 > WLOD_MAX_MERGED_INDEX) {
    for (size_t i = 0; i < o.pieces.size(); i++)
      for (size_t j = 0; j < o.pieces.size(); j++)
        if (i != j)
          vekError("_wlodGDetectInterObjBounds_Object: ERROR: water objects '%s' or '%s' has too many verticies",
                   o.pieces[i].object->name, o.pieces[j].object->name);
    return;
  }
  o.seamTables = 1;
  for (int32_t i = 0; i < count; i++) {
    WaterPiece& pi = o.pieces[static_cast<size_t>(i)];
    const auto rows = static_cast<int32_t>(pi.outline.size());
    // Every other piece gets one slot more than the outline has vertices, so at least one -1 ends
    // each list. With 4 outline vertices, the list for piece 2 starts at slot 10.
    pi.seamA.assign(static_cast<size_t>(count * (rows + 1)), -1);
    pi.seamB = pi.seamA;
    pi.seamPos = pi.seamA;
    // Indexed by the piece's own vertices; -1 means that the vertex lies on no edge of the coarser
    // piece.
    pi.coarseEdgeA.assign(static_cast<size_t>(pi.vertexCount), -1);
    pi.coarseEdgeB = pi.coarseEdgeA;
    for (int32_t j = 0; j < count; j++) {
      if (i == j) continue;
      const WaterPiece& pj = o.pieces[static_cast<size_t>(j)];
      if (boxesOverlap(pi.box, pj.box)) {
        int32_t row = 0;
        const auto edges = static_cast<int32_t>(pj.outline.size());
        for (int32_t k = 0; k < rows; k++) {
          // The outline holds mesh vertices; toMerged turns them into merged indices, the only
          // ones that can be compared between pieces.
          const int32_t p = pi.toMerged[static_cast<size_t>(pi.outline[static_cast<size_t>(k)])];
          for (int32_t e = 0; e < edges; e++) {
            const int32_t a = pj.toMerged[static_cast<size_t>(pj.outline[static_cast<size_t>(e)])];
            const int32_t b = pj.toMerged[static_cast<size_t>(pj.outline[static_cast<size_t>((e + 1) % edges)])];
            // A vertex shared with the other outline is already joined there and needs no seam, so
            // its search ends.
            if (p == a || p == b) break;
            if (!onEdge(o, p, a, b)) continue;
            // row grows only on a hit, so the entries are packed without gaps ahead of the closing
            // -1.
            const size_t at = static_cast<size_t>(j * (rows + 1) + row++);
            pi.seamA[at] = static_cast<int16_t>(a);
            pi.seamB[at] = static_cast<int16_t>(b);
            // This is the place in the outline, while seamA and seamB are merged vertices.
            pi.seamPos[at] = static_cast<int16_t>(k);
            o.adjacency[static_cast<size_t>(i * count + j)] = 1;
            break;
          }
        }
      }
      if (j != pi.coarser) continue;
      // Each coarse face's XZ box, grown by what the angle test lets through.
      std::vector<BBOX> faceBoxes(static_cast<size_t>(pj.object->faceCount));
      for (int32_t f = 0; f < pj.object->faceCount; f++) {
        const objFACE& face = pj.object->faces[f];
        // Starts turned inside out, so the first corner sets both ends. Height is not used, as
        // onEdge tests the angle in XZ.
        BBOX b{WLOD_FAR, 0, WLOD_FAR, -WLOD_FAR, 0, -WLOD_FAR};
        for (int32_t e = 0; e < face.vertexCount; e++) {
          const WaterVertex& w = o.vertices[static_cast<size_t>(pj.toMerged[face.vertices[e]])];
          b.minx = std::min(b.minx, w.x), b.maxx = std::max(b.maxx, w.x);
          b.minz = std::min(b.minz, w.z), b.maxz = std::max(b.maxz, w.z);
        }
        // A face 10 wide and 4 deep is grown by 0.501 on each side.
        const float grow = kFaceBoxGrow * std::max(b.maxx - b.minx, b.maxz - b.minz) + kTinyGrow;
        b.minx -= grow, b.maxx += grow, b.minz -= grow, b.maxz += grow;
        faceBoxes[static_cast<size_t>(f)] = b;
      }
      // All vertices are tested, not just the outline, because a fine vertex inside the piece can
      // also lie on a coarse edge.
      for (int32_t v = 0; v < pi.vertexCount; v++) {
        const int32_t p = pi.toMerged[static_cast<size_t>(v)];
        const WaterVertex& pv = o.vertices[static_cast<size_t>(p)];
        bool found = false;
        for (int32_t f = 0; f < pj.object->faceCount && !found; f++) {
          const BBOX& fb = faceBoxes[static_cast<size_t>(f)];
          if (pv.x < fb.minx || pv.x > fb.maxx || pv.z < fb.minz || pv.z > fb.maxz) continue;
          const objFACE& face = pj.object->faces[f];
          for (int32_t e = 0; e < face.vertexCount; e++) {
            const int32_t a = pj.toMerged[face.vertices[e]];
            const int32_t b = pj.toMerged[face.vertices[(e + 1) % face.vertexCount]];
            // The vertex is a corner of this coarse face, so the face is left; the remaining faces
            // are still tried.
            if (p == a || p == b) break;
            if (!onEdge(o, p, a, b)) continue;
            pi.coarseEdgeA[static_cast<size_t>(v)] = static_cast<int16_t>(a);
            pi.coarseEdgeB[static_cast<size_t>(v)] = static_cast<int16_t>(b);
            // The first edge that fits is kept and ends the search through the faces.
            found = true;
            break;
          }
        }
      }
    }
  }
}

// The shore: the edges of the level-0 pieces' faces that no other such face
// shares, chained into loops.
void shoreOutline(WaterObject& o) {
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::map<std::pair<int32_t, int32_t>, int32_t> uses;
  for (const WaterPiece& p : o.pieces) {
    if (p.level != 0) continue;
    for (int32_t f = 0; f < p.object->faceCount; f++) {
      const objFACE& face = p.object->faces[f];
      for (int32_t e = 0; e < face.vertexCount; e++) {
        // Merged indices make an edge shared by two neighbouring pieces count twice, so seams
        // between pieces do not appear as shore.
        const int32_t a = p.toMerged[face.vertices[e]], b = p.toMerged[face.vertices[(e + 1) % face.vertexCount]];
        if (uses[std::minmax(a, b)]++ == 0) edges.emplace_back(a, b);
      }
    }
  }
  std::vector<std::pair<int32_t, int32_t>> shore;
  for (const auto& e : edges)
    if (uses[std::minmax(e.first, e.second)] == 1) shore.push_back(e);
  if (static_cast<int32_t>(shore.size()) > WLOD_MAX_OUTLINE) {
    // Beyond the limit the surplus edges are cut off before chaining, and the object stays in use.
    vekError("wlodInit: ERROR: the shore of '%s' has more than %d edges", o.name.c_str(), WLOD_MAX_OUTLINE);
    shore.resize(WLOD_MAX_OUTLINE);
  }
  // Brings to each place an edge that starts where the one before it ended: (1,2), (5,6), (2,3)
  // becomes (1,2), (2,3), (5,6). If none fits, the edge already there starts the next run.
  for (size_t k = 1; k < shore.size(); k++)
    for (size_t m = k; m < shore.size(); m++)
      if (shore[m].first == shore[k - 1].second) {
        std::swap(shore[k], shore[m]);
        break;
      }
  o.outline.clear();
  // Storing the start of each edge is enough, because shoreDistances joins each vertex to the next
  // and the last to the first.
  for (const auto& e : shore) o.outline.push_back(e.first);
}

// Whether a vertex lies in the water volume. The limits of the box and the prism's height range
// are inclusive.
bool inside(const Volume& v, const WaterVertex& p) {
  if (v.type == MOD_VOL_PRISM) {
    if (p.y < v.prism.ymin || p.y > v.prism.ymax) return false;
    bool in = false;
    // Even-odd test in XZ: each outline edge crossed by a ray towards larger x flips the result.
    // The outline's y component holds world z, and j trails i so that the closing edge is
    // included.
    for (int32_t i = 0, j = v.prism.count - 1; i < v.prism.count; j = i++) {
      const r2dV &a = v.prism.c[i], &b = v.prism.c[j];
      // The first condition also excludes edges of constant z, for which the division would fail.
      if ((a.y > p.z) != (b.y > p.z) && p.x < (b.x - a.x) * (p.z - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  }
  const BBOX& b = v.box;
  return p.x >= b.minx && p.x <= b.maxx && p.y >= b.miny && p.y <= b.maxy && p.z >= b.minz && p.z <= b.maxz;
}

float segmentDist(const WaterVertex& p, const WaterVertex& a, const WaterVertex& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const float l2 = dx * dx + dy * dy + dz * dz;
  // Position of the nearest point along the segment, as a fraction. A segment without length gives
  // its start.
  float t = l2 > kTiny ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / l2 : 0.0f;
  // Keeps the nearest point between the ends: for a segment from x = 0 to 10 and a point at x =
  // 13, z = 4, t goes from 1.3 to 1 and the distance is 5.
  t = std::clamp(t, 0.0f, 1.0f);
  const float x = a.x + t * dx - p.x, y = a.y + t * dy - p.y, z = a.z + t * dz - p.z;
  return std::sqrt(x * x + y * y + z * z);
}

void shoreDistances(WaterObject& o, const Volume& volume) {
  const size_t n = o.outline.size();
  for (size_t v = 0; v < o.vertices.size(); v++) {
    WaterVertexState& s = o.states[v];
    // Stays at this value for a vertex outside the volume or an object without a shore, so later
    // steps see it as far from the shore.
    s.shoreDist = WLOD_FAR;
    if (!inside(volume, o.vertices[v]) || n == 0) continue;
    float best = WLOD_FAR;
    for (size_t k = 0; k < n; k++)
      best = std::min(best, segmentDist(o.vertices[v], o.vertices[static_cast<size_t>(o.outline[k])],
                                        o.vertices[static_cast<size_t>(o.outline[(k + 1) % n])]));
    s.shoreDist = best;
    // Vertices practically on the shore line itself are marked.
    if (std::fabs(best) < kOutlineFlagDist) s.flags |= WLOD_V_OUTLINE;
  }
}

// Both 0 and 1 can come up, so a range drawn from it includes its two ends.
float random01() { return static_cast<float>(g_random() % 32768u) / 32767.0f; }

void textureMotion(WaterObject& o) {
  const WaterParams& w = o.params;
  // Each vertex takes three random numbers in a fixed order; changing that order or the vertex
  // count changes the motion for a given seed. Speed and angle are kept in radians.
  for (WaterVertexState& s : o.states) {
    s.texRadius = w.texRadMin + random01() * (w.texRadMax - w.texRadMin);
    s.texSpeed = (w.texSpeedMin + random01() * (w.texSpeedMax - w.texSpeedMin)) * kDegToRad;
    s.texAngle = random01() * 360.0f * kDegToRad;
  }
}

// The faces near the shore get the foam layers; faces sorted by their
// layers so that the render packets group them.
void foamFaces(WaterObject& o, const Volume& volume, txmTEXTURE* const tex[kLayers]) {
  const WaterParams& w = o.params;
  for (WaterPiece& p : o.pieces) {
    objINSTANCE* m = p.object;
    for (int32_t f = 0; f < m->faceCount; f++) {
      objFACE& face = m->faces[f];
      // out: some corner is outside the volume. far: no corner is within distFoamBlendMax. anyFar:
      // some corner is at or beyond distFoamBlendMin.
      bool out = false, far = true, anyFar = false;
      for (int32_t j = 0; j < face.vertexCount; j++) {
        const auto v = static_cast<size_t>(p.toMerged[face.vertices[j]]);
        if (!inside(volume, o.vertices[v])) out = true;
        if (o.states[v].shoreDist <= w.distFoamBlendMax) far = false;
        if (o.states[v].shoreDist >= w.distFoamBlendMin) anyFar = true;
      }
      face.textures[0] = tex[0], face.roles[0] = TXM_ROLE_BASE;
      face.textures[1] = tex[1], face.roles[1] = TXM_ROLE_BASE + 1;
      face.textures[2] = tex[2], face.roles[2] = TXM_ROLE_ALPHA;
      // Open water, and faces that leave the volume, draw the sea layer alone.
      if (out || far) {
        face.layerCount = 1;
        continue;
      }
      uint32_t flags = WLOD_V_FOAM;
      // With the blend from 2 to 6, corner distances 1, 1, 3 give all three layers and 1, 1, 1
      // give foam without sea. A face with all corners at 7 was already settled above.
      if (anyFar) {
        face.layerCount = 3;
        flags |= WLOD_V_FOAM_BLEND;
      } else {
        face.layerCount = 2;
        face.textures[0] = nullptr;
      }
      // Flags are added, so a vertex shared by a blended and a full foam face carries both.
      for (int32_t j = 0; j < face.vertexCount; j++)
        o.states[static_cast<size_t>(p.toMerged[face.vertices[j]])].flags |= flags;
    }
    const float span = w.distFoamBlendMax - w.distFoamBlendMin;
    for (int32_t v = 0; v < p.vertexCount; v++) {
      const float d = o.states[static_cast<size_t>(p.toMerged[static_cast<size_t>(v)])].shoreDist;
      // Writes the alpha set, which starts at vertexCount: 1 at distFoamBlendMin and 0 at
      // distFoamBlendMax. With 2 and 6, a distance of 3 gives 0.75. Values outside the blend range
      // are not clamped.
      m->uvs[v + p.vertexCount] =
          r2dV{std::fabs(span) < kTiny ? 0.0f : 1.0f - (d - w.distFoamBlendMin) / span, 0.0f};
    }
    // Indices are sorted rather than the faces, so that the face normals can be put in the same
    // order.
    std::vector<int32_t> order(static_cast<size_t>(m->faceCount));
    for (int32_t f = 0; f < m->faceCount; f++) order[static_cast<size_t>(f)] = f;
    std::stable_sort(order.begin(), order.end(), [m](int32_t a, int32_t b) {
      const objFACE &fa = m->faces[a], &fb = m->faces[b];
      const int32_t n = std::min(fa.layerCount, fb.layerCount);
      // The address order has no meaning of its own; it just brings equal textures together.
      // Stable sorting keeps equal faces in their old order.
      for (int32_t l = 0; l < n; l++)
        if (fa.textures[l] != fb.textures[l]) return fa.textures[l] < fb.textures[l];
      return fa.layerCount < fb.layerCount;
    });
    // The faces are written back in place, so the old order has to be read from copies. The pool
    // slices stay put, as only the pointers to them move.
    std::vector<objFACE> faces(m->faces, m->faces + m->faceCount);
    std::vector<r3dV> normals;
    if (m->faceNormals) normals.assign(m->faceNormals, m->faceNormals + m->faceCount);
    for (int32_t f = 0; f < m->faceCount; f++) {
      m->faces[f] = faces[static_cast<size_t>(order[static_cast<size_t>(f)])];
      if (m->faceNormals) m->faceNormals[f] = normals[static_cast<size_t>(order[static_cast<size_t>(f)])];
    }
    // Packets and shader list are built from the faces, so they come after the sorting and the
    // layer counts.
    objBuildRenderPackets(m, 0);
    objBuildShaderList(m);
    rendObjMarkChanged(m, 0xffffffffu);
  }
}

// The marked volume has priority, then the scene's cell grid, then the box of the level tree.
// Without any of them the empty default box is returned.
Volume waterVolume(const gmMAPRECORD* map) {
  Volume v;
  modOBJECT* root = svcMapRoot(map);
  modOBJECT* box = root ? modFindName(root, WLOD_WATER_BOX, MOD_VOLUME, 0) : nullptr;
  const auto* vol = reinterpret_cast<const modVOLUME*>(box);
  if (vol && (vol->type == MOD_VOL_BOX || vol->type == MOD_VOL_PRISM)) {
    vekError("wlodInit: WARNING: Water_box volume found, just use it.");
    v.type = vol->type;
    if (vol->type == MOD_VOL_BOX) v.box = vol->box;
    else v.prism = vol->prism;
    return v;
  }
  vekError("wlodInit: WARNING: Water_box volume not found, just use scene BBoxCDT.");
  scnSCENE* scene = _wlodScene();
  if (scene && scene->cellCount[0] > 0) {
    const r3dV& o = scene->cellOrigin;
    // The far corner is the origin plus cell size times cell count on each axis.
    v.box = BBOX{o.x,
                 o.y,
                 o.z,
                 o.x + scene->cellSize.x * scene->cellCount[0],
                 o.y + scene->cellSize.y * scene->cellCount[1],
                 o.z + scene->cellSize.z * scene->cellCount[2]};
  } else if (scene && scene->level) {
    // The box is computed anew before it is read.
    objCalcBoxTree(scene->level);
    v.box = scene->level->box;
  }
  return v;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t wlodFindSection(const char* level, const char* object, std::string* section) {
  // Tries the section of level and object first, then that of the level alone, then the default,
  // and returns the first that exists.
  std::string name = level && *level ? std::string(WLOD_SECTION_PREFIX) + level + "_" + object
                                     : std::string(WLOD_SECTION_NO_LEVEL) + object;
  log5("WaterLOD: Loading section \"%s.vek\"\n", name.c_str());
  if (!sectionExists(name)) {
    vekLogPrintf(5, "WaterLOD: Can't load...");
    name = std::string(WLOD_SECTION_PREFIX) + (level ? level : "");
    log5("WaterLOD: Try to load section \"%s.vek\"\n", name.c_str());
    if (!sectionExists(name)) {
      vekLogPrintf(5, "WaterLOD: Can't load...");
      name = WLOD_SECTION_DEFAULT;
      log5("WaterLOD: Try to load section \"%s.vek\"\n", name.c_str());
    }
  }
  if (section) *section = name;
  // If even the default is missing it is added, so that wlodReadParams finds a section, though one
  // whose absent keys read as 0.
  if (!sectionExists(name)) vekCfgAddSection(VEKCFG_SESSION, name.c_str());
  return sectionExists(name) ? 1 : 0;
}

// Fills the parameters from a section and works out the derived values. A result of 0 means either
// no section or none of the compared values changed.
int32_t wlodReadParams(const char* section, WaterParams* params) {
  if (!section || !params || !vekCfgFindSection(VEKCFG_SESSION, section)) return 0;
  const WaterParams before = *params;
  auto* bytes = reinterpret_cast<unsigned char*>(params);
  for (const Key& k : kKeys) {
    const float value = readKey(section, k.name, k.top, k.lo, k.hi);
    std::memcpy(bytes + k.at, &value, sizeof value);
  }
  for (int32_t l = 0; l < WLOD_LEVELS; l++) {
    // The level distances come from the common section and are the same for every object.
    const std::string key = "lod" + std::to_string(l);
    params->lod[l] = readKey(WLOD_SECTION_COMMON, key.c_str(), kLodTop, 0, kLodHi);
  }
  WaterParams& w = *params;
  // A negative power stands for a root: -4 becomes 0.25.
  if (w.alphaPow < 0) w.alphaPow = -1.0f / w.alphaPow;
  // The inverse is 0 for a vanishing amp2, so no division by zero takes place.
  w.amp2Inverse = std::fabs(w.amp2) > kTiny ? 1.0f / w.amp2 : 0.0f;
  w.cosAngle = std::cos(w.angle * kDegToRad), w.sinAngle = std::sin(w.angle * kDegToRad);
  w.cosAngle2 = std::cos(w.angle2 * kDegToRad), w.sinAngle2 = std::sin(w.angle2 * kDegToRad);
  w.cosFoam = std::cos(w.angleFoam), w.sinFoam = std::sin(w.angleFoam);
  w.lowest = before.lowest, w.highest = before.highest;
  auto moved = [](float a, float b) { return std::fabs(a - b) >= kTiny; };
  // Only these six values are compared. Any other change is stored in the parameters but still
  // returns 0.
  return moved(w.angle, before.angle) || moved(w.angle2, before.angle2) || moved(w.texRadMin, before.texRadMin) ||
                 moved(w.texRadMax, before.texRadMax) || moved(w.texSpeedMin, before.texSpeedMin) ||
                 moved(w.texSpeedMax, before.texSpeedMax)
             ? 1
             : 0;
}

int32_t wlodInit(const gmMAPRECORD* map, WaterList* list) {
  const auto start = std::chrono::steady_clock::now();
  if (!list) return 0;
  scnSCENE* scene = _wlodScene();
  if (!scene || !scene->level) return 0;
  // The order is sea, foam, alpha, the same as the layers in layFaces and foamFaces.
  txmTEXTURE* const tex[kLayers] = {txmFind(WLOD_TEX_SEA), txmFind(WLOD_TEX_FOAM), txmFind(WLOD_TEX_ALPHA)};
  const Volume volume = waterVolume(map);
  const int32_t quality = wlodRenderQuality();
  const char* level = wlodLevelName();
  list->objects.clear();
  std::vector<objINSTANCE*> nodes;
  findObjects(scene->level, list, nodes);
  for (size_t i = 0; i < list->objects.size(); i++) {
    WaterObject& o = list->objects[i];
    // The parameters must be ready before the second loop, where merging, texture motion and foam
    // use them.
    wlodFindSection(level, o.name.c_str(), &o.section);
    wlodReadParams(o.section.c_str(), &o.params);
    Scan s{&o, quality, tex};
    // The sea node itself has depth -1, so its direct children start at 0.
    scanPieces(s, nodes[i], -1);
  }
  for (WaterObject& o : list->objects) {
    for (WaterPiece& p : o.pieces) pieceOutline(p);
    chainLevels(o);
    // At the start the coarsest pieces are on display.
    for (const WaterPiece& p : o.pieces)
      if (p.level == 0) o.display.push_back(p.index);
    // An object without pieces or merged vertices stays in the list, but gets no seams, shore or
    // vertex motion.
    if (o.pieces.empty() || !mergeVertices(o)) continue;
    // The order matters: seams need the outlines and level links, distances need the shore
    // outline, and foam needs the distances.
    findSeams(o);
    shoreOutline(o);
    shoreDistances(o, volume);
    textureMotion(o);
    if (quality != 0 && !o.unusable) foamFaces(o, volume, tex);
    // The height range starts as a thin band around the first vertex, so it is not empty.
    o.params.lowest = o.vertices[0].y - kTiny;
    o.params.highest = o.vertices[0].y + kTiny;
  }
  for (WaterObject& o : list->objects)
    for (WaterPiece& p : o.pieces) {
      // Makes room for the waves in the meshes' boxes: offset 0.1, amp 0.4 and amp2 0.2 lower the
      // bottom by 0.3 and raise the top by 0.6. The copies in the pieces, used for the seams, keep
      // the still-water size.
      const float bottom = o.params.offset - 0.5f * o.params.amp - o.params.amp2,
                  top = o.params.amp + o.params.amp2;
      p.object->box.miny += bottom;
      p.object->box.maxy += top;
      p.object->prism.ymin += bottom;
      p.object->prism.ymax += top;
    }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  vekPrint("t(wlodInit) = %d ms", static_cast<int>(ms));
  return 1;
}

void wlodFreeObjects(WaterList* list) {
  // The scene's meshes keep their new layers. Coast strips point into these objects, so
  // wlodCoastTerm has to run first.
  if (list) list->objects.clear();
}

// To repeat a given texture motion, call this before wlodInit, which draws the random numbers.
void _wlodSeed(uint32_t seed) { g_random.seed(seed); }
