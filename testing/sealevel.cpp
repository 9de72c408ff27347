// Test helper for the water: sea objects of grids built in code.
// Depends on: engine/scn, engine/obj, the settings stores, testing/level.
#include "testing/sealevel.h"

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "engine/obj/obj.h"
#include "testing/level.h"

#include <map>

namespace drovak::testing {

namespace {

LevelMesh grid(const SeaMesh& s) {
  // Vertices and faces given with the mesh win over the grid: x0, z0, size, y and cells are then
  // not read, so free-form corners are already in level coordinates.
  LevelMesh m;
  if (!s.faces.empty()) {
    m.vertices = s.vertices;
    m.faces = s.faces;
    return m;
  }
  const float step = s.size / static_cast<float>(s.cells);
  for (int32_t z = 0; z <= s.cells; z++)
    for (int32_t x = 0; x <= s.cells; x++) m.vertices.push_back({s.x0 + x * step, s.y, s.z0 + z * step});
  // Vertices lie row by row along x, cells + 1 to a row. Face indices are 16 bits wide, so 255
  // cells a side is the most a grid can number: 256 x 256 vertices, the last one 65535.
  const auto row = static_cast<uint16_t>(s.cells + 1);
  for (int32_t z = 0; z < s.cells; z++)
    for (int32_t x = 0; x < s.cells; x++) {
      const auto a = static_cast<uint16_t>(z * row + x);
      // The corners run (x, z), (x, z+1), (x+1, z+1), (x+1, z). With 2 cells a side a row has 3
      // vertices, so the cell x = 1, z = 1 starts at a = 4 and gives 4, 7, 8, 5. Swapping two
      // corners would turn the face over or cross it.
      m.faces.push_back(
          {a, static_cast<uint16_t>(a + row), static_cast<uint16_t>(a + row + 1), static_cast<uint16_t>(a + 1)});
    }
  return m;
}

objINSTANCE* node(const std::string& name, objINSTANCE* parent) {
  objINSTANCE* n = objCreate();
  vekStrCopy(n->name, sizeof n->name, name.c_str());
  // Both matrices are identity, so the nodes put above a mesh add no shift to it.
  n->world = n->local = r3dMIdentity;
  objAttach(parent, n);
  return n;
}

}  // namespace

scnSCENE* makeSeaLevel(const std::vector<SeaMesh>& meshes, const BBOX& box) {
  std::vector<LevelMesh> grids;
  for (const SeaMesh& s : meshes) grids.push_back(grid(s));
  scnSCENE* scene = makeLevel(grids, box, 1, 1, 1, FaceSource::All);
  if (!scene) return nullptr;
  // Keyed by "object" or "object/group", so meshes with equal names share one node. The first
  // lookup leaves a null pointer in the map, filled in place through the reference, which a later
  // insertion into the map does not invalidate.
  std::map<std::string, objINSTANCE*> nodes;
  for (size_t i = 0; i < meshes.size(); i++) {
    const SeaMesh& s = meshes[i];
    objINSTANCE*& object = nodes[s.object];
    if (!object) object = node(s.object, scene->level);
    objINSTANCE* parent = object;
    if (!s.group.empty()) {
      objINSTANCE*& g = nodes[s.object + "/" + s.group];
      if (!g) g = node(s.group, object);
      parent = g;
    }
    // Relies on makeLevel keeping one static per mesh in the order given. Only the mesh's place in
    // the tree and its name change here; its entry in statics stays.
    objINSTANCE* m = scene->statics[i];
    objDetach(m);
    vekStrCopy(m->name, sizeof m->name, s.name.c_str());
    objAttach(parent, m);
  }
  return scene;
}

void setSeaKeys(const char* section, const std::vector<SeaKey>& keys) {
  // The section and each key are added before the value is set.
  vekCfgAddSection(VEKCFG_SESSION, section);
  for (const SeaKey& k : keys) {
    vekCfgAddInt(VEKCFG_SESSION, section, k.key);
    vekCfgSetInt(VEKCFG_SESSION, section, k.key, k.value);
  }
}

void setRenderQuality(int32_t quality) {
  vekCfgAddSection(VEKCFG_APP, "Video");
  vekCfgAddInt(VEKCFG_APP, "Video", "RenderQual");
  vekCfgSetInt(VEKCFG_APP, "Video", "RenderQual", quality);
}

}  // namespace drovak::testing
