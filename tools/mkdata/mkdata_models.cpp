// The model databases of the demo set: the main database (descriptor,
// camera, the car previews' cameras, the sound-channel groups) and the beach level with its
// prototypes (a windmill turning on a rotation spline, a gate that a Dynamic
// placement opens and closes on messages, the car's) and the race of track 1
// (mkdata_race.cpp). Meshes are written in world coordinates with identity
// transforms, with their boxes, prisms and spheres.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "game/gamedata.h"
#include "game/map/gm_map.h"
#include "game/proto/gm_proto.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_waterfx.h"
#include "tools/mkdata/mkdata_local.h"

using namespace mkdata;

// ---- internal functions ----------------------------------------------------

namespace {

template <class T>
T* dup(const std::vector<T>& v) {
  if (v.empty()) return nullptr;
  auto* p = static_cast<T*>(vekMalloc(sizeof(T) * v.size()));
  if (p) std::memcpy(p, v.data(), sizeof(T) * v.size());
  return p;
}

r3dV sub(const r3dV& a, const r3dV& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

r3dV unitNormal(const r3dV& a, const r3dV& b, const r3dV& c) {
  const r3dV u = sub(b, a), v = sub(c, a);
  r3dV n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (l > 0.0f) n = {n.x / l, n.y / l, n.z / l};
  return n;
}

BBOX boxOf(const std::vector<r3dV>& verts) {
  BBOX b{verts[0].x, verts[0].y, verts[0].z, verts[0].x, verts[0].y, verts[0].z};
  for (const r3dV& v : verts) {
    b.minx = std::min(b.minx, v.x), b.miny = std::min(b.miny, v.y), b.minz = std::min(b.minz, v.z);
    b.maxx = std::max(b.maxx, v.x), b.maxy = std::max(b.maxy, v.y), b.maxz = std::max(b.maxz, v.z);
  }
  return b;
}

}  // namespace

namespace mkdata {

modOBJECT* attach(modOBJECT* node, modOBJECT* parent) {
  if (node && parent) modAttach(node, parent);
  return node;
}

modOBJECT* named(uint32_t kind, const char* name, modOBJECT* parent) {
  modOBJECT* n = modCreate(kind);
  if (!n) return nullptr;
  modSetName(n, name);
  return attach(n, parent);
}

// A mesh node with its bounds: the box of its vertices, the prism over the
// box's XZ rectangle and the sphere around the box.
modOBJECT* makeMesh(const MeshSpec& s, modOBJECT* parent) {
  modOBJECT* node = named(MOD_MESH, s.name, parent);
  if (!node) return nullptr;
  node->id = s.id;
  node->exState |= MOD_MESH_STX_PRISM | MOD_MESH_STX_SPHERE;
  auto* m = reinterpret_cast<modMESH*>(node);
  const BBOX b = boxOf(s.verts);
  m->box = b;
  m->prism.count = 4;
  m->prism.c[0] = {b.minx, b.minz};
  m->prism.c[1] = {b.maxx, b.minz};
  m->prism.c[2] = {b.maxx, b.maxz};
  m->prism.c[3] = {b.minx, b.maxz};
  m->prism.ymin = b.miny;
  m->prism.ymax = b.maxy;
  const r3dV half{(b.maxx - b.minx) / 2, (b.maxy - b.miny) / 2, (b.maxz - b.minz) / 2};
  m->sphere = {{b.minx + half.x, b.miny + half.y, b.minz + half.z},
               std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z)};
  m->vertCount = static_cast<int32_t>(s.verts.size());
  m->verts = dup(s.verts);
  m->uvCount = static_cast<int32_t>(s.uvs.size());
  m->uvs = dup(s.uvs);
  m->faceCount = static_cast<int32_t>(s.faces.size());
  m->faces = static_cast<modFACE*>(vekCalloc(s.faces.size() + 1, sizeof(modFACE)));
  for (size_t i = 0; i < s.faces.size(); ++i) {
    modFACE& f = m->faces[i];
    const std::vector<uint32_t>& c = s.faces[i];
    f.cornerCount = static_cast<int32_t>(c.size());
    f.vertIndex = dup(c);
    f.colour = s.colour;
    f.tag = s.tag;
    f.normal = unitNormal(s.verts[c[0]], s.verts[c[1]], s.verts[c[2]]);
    f.infoCount = static_cast<int32_t>(s.layers.size());
    f.info = static_cast<modINFOTYPE*>(vekCalloc(s.layers.size() + 1, sizeof(modINFOTYPE)));
    for (size_t l = 0; l < s.layers.size(); ++l) {
      f.info[l].code = s.layers[l].code;
      f.info[l].texRef = s.layers[l].texRef;
      f.info[l].uvIndex = dup(c);
    }
  }
  return node;
}

// Quads of an axis-aligned box, each with its own four corners so that the
// texture maps whole onto every side.
MeshSpec boxSpec(const char* name, int32_t id, const BBOX& b, uint32_t colour, const std::vector<Layer>& layers) {
  MeshSpec s{name, id, {}, {}, {}, colour, layers};
  const float x0 = b.minx, y0 = b.miny, z0 = b.minz, x1 = b.maxx, y1 = b.maxy, z1 = b.maxz;
  const r3dV sides[6][4] = {
      {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // +z
      {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},  // -z
      {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}},  // +x
      {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},  // -x
      {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},  // +y
      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // -y
  };
  const r2dV uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const auto& side : sides) {
    const auto first = static_cast<uint32_t>(s.verts.size());
    for (int k = 0; k < 4; ++k) {
      s.verts.push_back(side[k]);
      s.uvs.push_back(uv[k]);
    }
    s.faces.push_back({first, first + 1, first + 2, first + 3});
  }
  return s;
}

// One quad a, b, c, d (front counter-clockwise), UVs over the whole texture
// `repeat` times.
MeshSpec quadSpec(const char* name, int32_t id, const r3dV (&q)[4], float repeat, uint32_t colour,
                  const std::vector<Layer>& layers) {
  return {name,
          id,
          {q[0], q[1], q[2], q[3]},
          {{0, repeat}, {repeat, repeat}, {repeat, 0}, {0, 0}},
          {{0, 1, 2, 3}},
          colour,
          layers};
}

}  // namespace mkdata

namespace {

// The ground as n x n quads seen from above; both layers span it once (the
// sand is flat, the light map in blocks).
MeshSpec groundSpec(int32_t n) {
  MeshSpec s{DEMO_MESH_GROUND, DEMO_ID_GROUND, {}, {}, {}, DEMO_COLOUR_GROUND, {{'BAS1', 0}, {'LM_1', 1}}};
  const float h = DEMO_GROUND_HALF, step = 2 * h / n;
  for (int32_t z = 0; z <= n; ++z)
    for (int32_t x = 0; x <= n; ++x) {
      s.verts.push_back({-h + x * step, 0, h - z * step});
      s.uvs.push_back({static_cast<float>(x) / n, static_cast<float>(z) / n});
    }
  for (int32_t z = 0; z < n; ++z)
    for (int32_t x = 0; x < n; ++x) {
      const auto a = static_cast<uint32_t>(z * (n + 1) + x);
      const auto row = static_cast<uint32_t>(n + 1);
      s.faces.push_back({a, a + 1, a + 1 + row, a + row});
    }
  return s;
}

}  // namespace

namespace mkdata {

modOBJECT* makeCollision(modOBJECT* level, const std::vector<modOBJECT*>& meshes, const BBOX& box, int32_t cellsX,
                         int32_t cellsZ) {
  modOBJECT* node = named(MOD_COLLISION, "Collision", level);
  if (!node) return nullptr;
  node->id = 0;
  auto* c = reinterpret_cast<modCOLLISION*>(node);
  c->grid = {cellsX, 1, cellsZ, {box.minx, box.miny, box.minz}, {box.maxx, box.maxy, box.maxz}, {}};
  const int32_t cells = cellsX * cellsZ;
  const float sx = (box.maxx - box.minx) / float(cellsX), sz = (box.maxz - box.minz) / float(cellsZ);
  struct Entry {
    uint16_t mesh;
    uint32_t faces;
    std::vector<uint8_t> bits;
  };
  std::vector<uint16_t> counts(static_cast<size_t>(cells), 0);
  std::vector<Entry> entries;
  for (int32_t x = 0; x < cellsX; ++x)
    for (int32_t z = 0; z < cellsZ; ++z) {
      const int32_t cell = x * cellsZ + z;
      const float cx0 = box.minx + float(x) * sx, cx1 = cx0 + sx, cz0 = box.minz + float(z) * sz, cz1 = cz0 + sz;
      for (modOBJECT* node2 : meshes) {
        const auto* m = reinterpret_cast<const modMESH*>(node2);
        Entry e{static_cast<uint16_t>(node2->id), static_cast<uint32_t>(m->faceCount),
                std::vector<uint8_t>((static_cast<size_t>(m->faceCount) + 7) / 8, 0)};
        bool any = false;
        for (int32_t f = 0; f < m->faceCount; ++f) {
          std::vector<r3dV> corners;
          for (int32_t k = 0; k < m->faces[f].cornerCount; ++k)
            corners.push_back(m->verts[m->faces[f].vertIndex[k]]);
          const BBOX b = boxOf(corners);
          if (b.maxx < cx0 || b.minx > cx1 || b.maxz < cz0 || b.minz > cz1) continue;
          e.bits[static_cast<size_t>(f) / 8] |= static_cast<uint8_t>(1u << (f % 8));
          any = true;
        }
        if (!any) continue;
        ++counts[static_cast<size_t>(cell)];
        entries.push_back(std::move(e));
      }
    }
  c->counts = dup(counts);
  c->entryCount = static_cast<int32_t>(entries.size());
  c->entries = static_cast<uint16_t*>(vekCalloc(entries.size() + 1, sizeof(uint16_t)));
  c->faceCounts = static_cast<uint32_t*>(vekCalloc(entries.size() + 1, sizeof(uint32_t)));
  c->faceBits = static_cast<uint8_t**>(vekCalloc(entries.size() + 1, sizeof(uint8_t*)));
  size_t total = 0;
  for (const Entry& e : entries) total += e.bits.size();
  auto* block = static_cast<uint8_t*>(vekCalloc(total + 1, 1));
  if (!c->counts || !c->entries || !c->faceCounts || !c->faceBits || !block) {
    vekFree(block);
    return nullptr;
  }
  size_t at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    c->entries[i] = entries[i].mesh;
    c->faceCounts[i] = entries[i].faces;
    c->faceBits[i] = block + at;
    std::memcpy(block + at, entries[i].bits.data(), entries[i].bits.size());
    at += entries[i].bits.size();
  }
  return modpCdtFillEntries(node) ? node : nullptr;
}

modOBJECT* makeScript(const char* name, const std::string& text, modOBJECT* parent) {
  modOBJECT* node = named(MOD_SCRIPT, name, parent);
  if (!node) return nullptr;
  auto* s = reinterpret_cast<modSCRIPT*>(node);
  s->length = static_cast<uint32_t>(text.size());
  s->text = vekStrDup(text.c_str());
  return s->text ? node : nullptr;
}

modOBJECT* makeSequence(modOBJECT* model, int32_t id, const char* name, int32_t rate, int32_t frames, bool loop) {
  modOBJECT* q = named(MOD_SEQUENCE, name, model);
  if (!q) return nullptr;
  q->id = id;
  auto* s = reinterpret_cast<modSEQUENCE*>(q);
  s->frameRate = rate;
  s->frameCount = frames;
  s->loopStart = 1;
  s->loopEnd = frames;
  if (!loop) q->exState |= 0x02;  // played once
  return q;
}

// The pose of `part` in sequence `seq` (where the part stands) with one
// Hermite spline on `channel` going linearly from `from` to `to` over
// `seconds`.
bool makeTurn(modOBJECT* part, int32_t seq, uint32_t channel, float from, float to, float seconds) {
  modOBJECT* a = modCreate(MOD_ANIMATION);
  if (!a) return false;
  a->id = seq;
  if (const modTRS* t = modGetTRS(part)) reinterpret_cast<modANIM*>(a)->pos = t->pos;
  attach(a, part);
  modOBJECT* n = modCreate(MOD_SPLINE);
  if (!n) return false;
  attach(n, a);
  auto* s = reinterpret_cast<modSPLINE*>(n);
  s->channel = channel;
  r3dSplDestroy(s->spline);
  s->spline = r3dSplCreate(R3D_SPL_HERMITE, R3D_SPL_CLAMP, 0);
  if (!s->spline) return false;
  const float slope = (to - from) / seconds;
  const r3dSPLKEYH keys[] = {{0, 0.0f, from, slope, slope}, {0, seconds, to, slope, slope}};
  return r3dSplInsertKey(s->spline, 0, &keys[0]) == 0 && r3dSplInsertKey(s->spline, 1, &keys[1]) == 1;
}

void place(modOBJECT* node, const r3dV& pos, float yaw) {
  modTRS* t = modGetTRS(node);
  if (!t) return;
  t->pos = pos;
  t->rot = {0, yaw, 0};
  t->flags &= ~0x01u;  // placed by the whole transform
}

// The model's global textures, 'GLTX' IDs 0..n-1 in the order given. A face
// layer names one of them: the renderer draws no face whose base layer has
// no texture. The ground's light map is marked as one.
bool addTextures(modOBJECT* model, const std::vector<const char*>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    modOBJECT* t = named(MOD_GLBTEXTURE, names[i], model);
    if (!t) return false;
    t->id = static_cast<int32_t>(i);
    if (std::strcmp(names[i], DEMO_TEX_LIGHTMAP) == 0) t->exState |= DROVAK_LIGHTMAP_TEXTURE_STATE;
  }
  return true;
}

}  // namespace mkdata

namespace {

// A windmill: a hub box, sails turning about z once every four seconds.
modOBJECT* makeWindmill(modOBJECT* root) {
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_WINDMILL, root);
  if (!m || !addTextures(m, {DEMO_TEX_WOOD, DEMO_TEX_SAIL})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_WINDMILL_CLASS);
  if (!makeSequence(m, 0, DEMO_WINDMILL_SEQUENCE, 25, 100, true)) return nullptr;
  modOBJECT* hub =
      makeMesh(boxSpec(DEMO_WINDMILL_HUB, 0, {-1, 0, -1, 1, 6, 1}, DEMO_COLOUR_BOX, {{'BAS1', 0}}), m);
  // Two crossed bars around their own origin, which sits on the hub's front
  // near its top: the turn about z spins them in place.
  const r3dV bar[4] = {{-4, -0.5f, 0}, {4, -0.5f, 0}, {4, 0.5f, 0}, {-4, 0.5f, 0}};
  MeshSpec cross = quadSpec(DEMO_WINDMILL_SAILS, 1, bar, 1, DEMO_COLOUR_SAIL, {{'BAS1', 1}});
  for (int k = 0; k < 4; ++k) {
    cross.verts.push_back({bar[k].y, bar[k].x, 0});
    cross.uvs.push_back(cross.uvs[static_cast<size_t>(k)]);
  }
  cross.faces.push_back({4, 5, 6, 7});
  modOBJECT* sails = hub ? makeMesh(cross, hub) : nullptr;
  if (!sails) return nullptr;
  modGetTRS(sails)->pos = {0, DEMO_WINDMILL_HUB_Y, 1.1f};
  if (!makeTurn(sails, 0, 'ROTZ', 0, 360, 4)) return nullptr;
  modOBJECT* c = named(MOD_CONSTRAINT, "Bounds", m);
  if (!c) return nullptr;
  auto* cn = reinterpret_cast<modCONSTRAINT*>(c);
  cn->itemCount = 1;
  cn->items = static_cast<modCNSTITEM*>(vekCalloc(1, sizeof(modCNSTITEM)));
  if (!cn->items) return nullptr;
  cn->items[0] = {MOD_CNST_BOX, 0.0f, DEMO_WINDMILL_HUB};
  if (!makeScript("WindmillScript",
                  "Section Keys \"" DEMO_WINDMILL_SECTION "\"\n  " DEMO_WINDMILL_SPEED_KEY " = 1.0\nEnd\n", m))
    return nullptr;
  return m;
}

// A gate leaf hinged at its left edge; "Open" turns it 90 degrees in a
// second, "Close" back.
modOBJECT* makeGate(modOBJECT* root) {
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_GATE, root);
  if (!m || !addTextures(m, {DEMO_TEX_WOOD})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  if (!makeSequence(m, 0, DEMO_GATE_OPEN, 25, 25, false) || !makeSequence(m, 1, DEMO_GATE_CLOSE, 25, 25, false))
    return nullptr;
  // The leaf hangs on a post: a model's root part stands where it is placed,
  // only the parts below it move.
  const std::vector<Layer> wood = {{'BAS1', 0}};
  modOBJECT* post =
      makeMesh(boxSpec(DEMO_GATE_POST, 0, {-0.2f, 0, -0.2f, 0, 2.4f, 0.2f}, DEMO_COLOUR_BOX, wood), m);
  modOBJECT* leaf =
      post ? makeMesh(boxSpec(DEMO_GATE_LEAF, 1, {0, 0, -0.1f, 3, 2, 0.1f}, DEMO_COLOUR_BOX, wood), post)
           : nullptr;
  if (!leaf || !makeTurn(leaf, 0, 'ROTY', 0, 90, 1) || !makeTurn(leaf, 1, 'ROTY', 90, 0, 1)) return nullptr;
  return m;
}

modOBJECT* makeLevel(modOBJECT* root) {
  modOBJECT* lv = named(MOD_MODEL, DEMO_LEVEL_MODEL, root);
  if (!lv) return nullptr;
  lv->exState = 0x01;
  if (!addTextures(lv, {DEMO_TEX_SAND, DEMO_TEX_LIGHTMAP, DEMO_TEX_ROCK, DEMO_TEX_SEA, DEMO_TEX_WOOD,
                        DEMO_TEX_CONCRETE, DEMO_TEX_PAINT}))
    return nullptr;
  const std::vector<Layer> rock = {{'BAS1', 2}}, wood = {{'BAS1', 4}}, concrete = {{'BAS1', 5}};
  const float h = DEMO_GROUND_HALF, w = DEMO_WALL_Z;
  modOBJECT* ground = makeMesh(groundSpec(DEMO_COLL_CELLS_X), lv);
  if (!ground) return nullptr;
  const r3dV ramp[4] = {{-12, 0, 6}, {-6, 0, 6}, {-6, 2, 0}, {-12, 2, 0}};
  const r3dV wall[4] = {{-w, 0, -w}, {w, 0, -w}, {w, DEMO_WALL_HEIGHT, -w}, {-w, DEMO_WALL_HEIGHT, -w}};
  const r3dV sea[4] = {{h, 0, 4 * h}, {8 * h, 0, 4 * h}, {8 * h, 0, -4 * h}, {h, 0, -4 * h}};
  std::vector<modOBJECT*> colliders = {ground};
  for (const MeshSpec& s :
       {quadSpec(DEMO_MESH_RAMP, DEMO_ID_RAMP, ramp, 2, DEMO_COLOUR_RAMP, concrete),
        quadSpec(DEMO_MESH_WALL, DEMO_ID_WALL, wall, 4, DEMO_COLOUR_WALL, rock),
        boxSpec(DEMO_MESH_BOX, DEMO_ID_BOX, {5, 0, -3, 7, 2, -1}, DEMO_COLOUR_BOX, wood),
        boxSpec(DEMO_MESH_HUT, DEMO_ID_HUT, {-16, 0, -16, -12, 3, -12}, DEMO_COLOUR_BOX, wood)}) {
    modOBJECT* node = makeMesh(s, ground);
    if (!node) return nullptr;
    colliders.push_back(node);
  }
  modOBJECT* hut = colliders.back();
  if (!modAddKey(hut, DEMO_VISIBILITY_KEY, "Self") || !modAddKey(hut, DEMO_VISIBILITY_TYPE_KEY, "BBox"))
    return nullptr;
  if (!makeMesh(quadSpec(DEMO_MESH_SEA, DEMO_ID_SEA, sea, 8, DEMO_COLOUR_SEA, {{'BAS1', 3}}), lv) ||
      !makeMesh(boxSpec(DEMO_MESH_BUOY, DEMO_ID_BUOY, {30, 0, 5, 31, 1.5f, 6}, DEMO_COLOUR_PAINT, {{'BAS1', 6}}),
                lv) ||
      !makeCollision(lv, colliders, {-h, -1, -h, h, 2 * DEMO_WALL_HEIGHT, h}, DEMO_COLL_CELLS_X,
                     DEMO_COLL_CELLS_Z))
    return nullptr;
  // The trigger volume across the start line, with a script of its own.
  modOBJECT* vol = named(MOD_VOLUME, DEMO_TRIGGER_VOLUME, lv);
  if (!vol) return nullptr;
  vol->exState |= MOD_VOL_STX_ACTIVE;
  auto* v = reinterpret_cast<modVOLUME*>(vol);
  v->type = MOD_VOL_BOX;
  v->box = {-2, 0, -8, 2, 3, 8};
  if (!makeScript("TriggerScript", "Section Keys \"Trigger\"\n  Lap = 1\nEnd\n", vol)) return nullptr;
  if (!addRace(lv, DEMO_MAP_BEACH, concrete) || !addSun(lv)) return nullptr;
  modOBJECT* mill = named(MOD_INSTANCE, DEMO_WINDMILL_PLACEMENT, lv);
  modOBJECT* gate = named(MOD_DYNAMIC, DEMO_GATE_PLACEMENT, lv);
  if (!mill || !gate) return nullptr;
  place(mill, {DEMO_WINDMILL_X, 0, DEMO_WINDMILL_Z}, DEMO_WINDMILL_YAW);
  std::strncpy(reinterpret_cast<modINSTANCE*>(mill)->name1, DEMO_PROTO_WINDMILL, MOD_TEXT_MAX - 1);
  place(gate, {DEMO_GATE_X, 0, DEMO_GATE_Z}, 0);
  std::strncpy(reinterpret_cast<modDYNAMIC*>(gate)->text, DEMO_PROTO_GATE, MOD_TEXT_MAX - 1);
  const std::string script =
      std::string("Section Keys \"Common\"\n  Scale = 1.0\n  Anim1 (Int) = ") +
      std::to_string(DEMO_GATE_MSG_OPEN) + "\n  Anim2 (Int) = " + std::to_string(DEMO_GATE_MSG_CLOSE) +
      "\nEnd\n"
      "Section Keys \"Anim1\"\n  sequence (String) = \"" DEMO_GATE_OPEN
      "\"\n  cycle (Int) = 0\nEnd\n"
      "Section Keys \"Anim2\"\n  sequence (String) = \"" DEMO_GATE_CLOSE "\"\n  cycle (Int) = 0\nEnd\n";
  return makeScript("GateScript", script, gate) ? lv : nullptr;
}

bool fillMainDB(modOBJECT* root) {
  modOBJECT* d = named(MOD_DESCR, "Descriptor", root);
  if (!d) return false;
  vekStrCopy(reinterpret_cast<modDESC*>(d)->text, MOD_TEXT_MAX, "Drovak demo data");
  if (!modAddKey(d, "App", "Drovak") || !modAddKey(d, "TexPath", DEMO_TEXTURE_DIR) ||
      !modAddKey(d, "DBPath", DEMO_MODEL_DIR))
    return false;
  modOBJECT* cam = named(MOD_CAMERA, DEMO_MAIN_CAMERA, root);
  if (!cam) return false;
  auto* c = reinterpret_cast<modCAMERA*>(cam);
  c->pos = {0, 8, 30};
  c->dir = {0, -0.25f, -1};
  // The car previews' cameras, each looking at its car.
  for (int32_t i = 1; i <= DEMO_PREVIEW_CAMERAS; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, DEMO_PREVIEW_CAMERA, static_cast<int>(i));
    modOBJECT* preview = named(MOD_CAMERA, name, root);
    if (!preview) return false;
    float pos[3];
    demoPreviewCameraPos(i, pos);
    reinterpret_cast<modCAMERA*>(preview)->pos = {pos[0], pos[1], pos[2]};
    reinterpret_cast<modCAMERA*>(preview)->dir = {DEMO_PREVIEW_CAMERA_DIR[0], DEMO_PREVIEW_CAMERA_DIR[1],
                                                  DEMO_PREVIEW_CAMERA_DIR[2]};
  }
  // The car previews' prototypes, made at start-up: the demo car of each type.
  for (int32_t i = 1; i <= DEMO_PREVIEW_CAMERAS; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, DEMO_PREVIEW_PROTO, static_cast<int>(i));
    modOBJECT* car = makeCarPrototype(name, i - 1, root);
    if (!car) return false;
    car->usrState |= GM_MODEL_USR_STARTUP;
  }
  // The detail prototypes of car types 1 and 2, which a race makes its cars
  // of those types with (the maps carry type 0's).
  for (int32_t type = 1; type < DEMO_CAR_TYPES; ++type)
    for (int32_t lod = 1; lod <= 3; ++lod)
      if (!makeCarPrototype(demoCarModel(type, lod).c_str(), type, root)) return false;
  // Channels with their sounds, one state each; the checkpoint arrows'
  // channels take the demo's two sounds in turn.
  const struct {
    const char* name;
    int32_t states;
    int32_t firstSound;
  } groups[] = {{DEMO_SNCH_DIALOG, 1, 0},
                {DEMO_SNCH_CONTROL, 1, 1},
                {ACP_CHANNEL_CHECKPOINT, ACP_CHECKPOINT_STATES, 0},
                {ACP_CHANNEL_PRESTART, 1, 1}};
  const char* const sounds[2] = {DEMO_SOUND_DIALOG, DEMO_SOUND_CONTROL};
  for (const auto& g : groups) {
    modOBJECT* ch = named(MOD_SNDCHANNEL, g.name, root);
    if (!ch) return false;
    vekStrCopy(reinterpret_cast<modSNDCHANNEL*>(ch)->name, MOD_TEXT_MAX, g.name);
    for (int32_t i = 0; i < g.states; ++i)
      if (!named(MOD_SOUND, sounds[(g.firstSound + i) % 2], ch)) return false;
  }
  return addBurstChannels(root) && mkdataAddWaterChannels(root);
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeMainDB(const std::string& out) {
  const std::string dir = join(out, DEMO_MODEL_DIR);
  if (!makeFolder(dir)) return false;
  modOBJECT* root = named(MOD_EMPTY, DEMO_MAIN_ROOT, nullptr);
  const bool built = root && fillMainDB(root);
  const bool ok = built ? writeQV(join(dir, DEMO_MAIN_DB), root) : fail("cannot build the main model database");
  if (root) modDestroy(root);
  return ok;
}

bool writeMapReferences(const std::string& out) {
  const std::string dir = join(out, DEMO_MODEL_DIR);
  const std::string mainPath = join(dir, DEMO_MAIN_DB);
  modOBJECT* main = modbLoadPath(mainPath.c_str());
  if (!main) return fail("cannot read " + mainPath);
  bool ok = true;
  for (int32_t m = 0; ok && m < DEMO_RACE_MAPS; ++m) {
    const std::string file = demoRaceMap(m).db;
    modOBJECT* level = modbLoadPath(join(dir, file.c_str()).c_str());
    if (!level) {
      ok = fail("cannot read " + join(dir, file.c_str()));
      break;
    }
    // The reference names the level file without its extension; the
    // database's own models (the preview cars) keep their place.
    const std::string stem = file.substr(0, file.find_last_of('.'));
    for (modOBJECT* n = modGetNextChild(level, nullptr); ok && n; n = modGetNextChild(level, n)) {
      if (n->kind != MOD_MODEL || modFindName(main, n->name, MOD_MODEL, 0)) continue;
      modOBJECT* ref = named(MOD_MODEL, n->name, main);
      if (!ref) ok = fail("cannot add the reference " + std::string(n->name));
      else reinterpret_cast<modMODEL*>(ref)->extFile = vekStrDup(stem.c_str());
    }
    modDestroy(level);
    // Its per-face collision file under the map's name too, where the game
    // looks for a database map's.
    std::error_code error;
    const std::string cdtf = join(dir, (stem + "." GM_CDTF_EXT).c_str());
    const std::string named = join(dir, (std::string(demoRaceMap(m).model) + "." GM_CDTF_EXT).c_str());
    std::filesystem::copy_file(cdtf, named, std::filesystem::copy_options::overwrite_existing, error);
    if (error) ok = fail("cannot copy " + cdtf + " to " + named);
  }
  ok = ok && writeQV(mainPath, main);
  modDestroy(main);
  return ok;
}

bool writeLevel(const std::string& out) {
  const std::string dir = join(out, DEMO_MODEL_DIR);
  if (!makeFolder(dir)) return false;
  modOBJECT* root = named(MOD_EMPTY, DEMO_LEVEL_ROOT, nullptr);
  const bool built = root && makeLevel(root) && makeWindmill(root) && makeGate(root) && addRaceHud(root) &&
                     copyCarPrototypes(dir, root) && addStones(out, root) && addCreatures(root) &&
                     addBursts(root) && addDogAndGuard(root) && addRoadcars(root) && addAnimObjects(root) &&
                     // last: its meshes are numbered after all the others
                     mkdataAddCeiling(root);
  const bool ok = built ? writeQV(join(dir, DEMO_LEVEL_DB), root) : fail("cannot build the level");
  if (root) modDestroy(root);
  return ok;
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

void demoPreviewCameraPos(int32_t i, float out[3]) {
  const float* d = DEMO_PREVIEW_CAMERA_DIR;
  const float back = DEMO_PREVIEW_CAMERA_DISTANCE / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const int32_t type = std::clamp(i - 1, 0, DEMO_PREVIEW_CAMERAS - 1);
  out[0] = -d[0] * back;
  out[1] = DEMO_PREVIEW_TARGET_Y[type] - d[1] * back;
  out[2] = -d[2] * back;
}
