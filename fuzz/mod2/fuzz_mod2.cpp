// libFuzzer target of the model conversion: the bytes are read as a QV file
// and every node the game converts is converted as the game does it: the
// level model (ExState 0x01) into the static level, its collision and hiding
// grids; animated models into prototypes; instance and dynamic nodes into
// placements with their scripts, and into instances of the prototype they
// name; every mesh into a render object over its model's texture list.
// Then the map starts for the modules that read the level's nodes: the
// visibility volumes and grid, the trigger volumes with their scripts, and
// the animated textures; a few camera points, collision sweeps and sight
// lines over the converted grid, and animation steps follow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/messages/scripts/scrp.h"
#include "engine/atx/atx.h"
#include "engine/cdt/cdt.h"
#include "engine/mod2/mod2.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "engine/vis/vis.h"
#include "engine/vvol/vvol.h"
#include "modeldb/mod.h"
#include "testing/framework.h"

namespace {

constexpr int kNodeBudget = 4096;
constexpr uint32_t kEveryPart =
    MOD2_OPT_COPY_VERTS | MOD2_OPT_TAKE_COLLISION | MOD2_OPT_TAKE_HIDING | MOD2_OPT_PERFACE;

int32_t keepObject(objINSTANCE*, modOBJECT*) { return 0; }

struct Run {
  scnSCENE* scene;
  modOBJECT* level = nullptr;  // the level model made into the static level
  int budget = kNodeBudget;
};

void place(Run& r, modOBJECT* node, const char* protoName) {
  scnPLACEMENT p;
  if (mod2MakeInstDesc(node, &p) != 1) std::abort();
  // An instance takes over the placement's script.
  scnPROTO* proto = scnFindProtoName(r.scene, protoName);
  if (scnINSTANCE* o = proto ? scnCreateInstProto(r.scene, proto, &p) : nullptr) scnSetAnim(o, 0, 0.0f);
  else scrpDestroy(p.script);
}

// Every mesh of a model as a free-standing render object.
void convertMeshes(Run& r, modOBJECT* model) {
  mod2TEXLIST list{};
  if (!mod2MakeTexList(model, &list)) return;
  for (modOBJECT* m = modGetNextChildEx(model, nullptr, MOD_MESH); m && --r.budget > 0;
       m = modGetNextChildEx(model, m, MOD_MESH))
    if (objINSTANCE* o = mod2ConvertObj(m, &list)) objDestroy(o);
  mod2FreeTexList(&list);
}

// Models first (prototypes must exist before their placements), depth first.
void walkModels(Run& r, modOBJECT* node) {
  if (!node || --r.budget < 0) return;
  if (node->kind == MOD_MODEL) {
    convertMeshes(r, node);
    if ((node->exState & 0x01u) && !r.level) {
      r.level = node;
      mod2ConvertStatic(node, r.scene);
    } else if (node->exState & MOD_MOD_STX_ANIMATION) {
      mod2MakeProto(node, r.scene, 0);
    }
  }
  for (modOBJECT* c = node->child; c; c = modGetNextChild(node, c)) walkModels(r, c);
}

void walkPlacements(Run& r, modOBJECT* node) {
  if (!node || --r.budget < 0) return;
  if (node->kind == MOD_INSTANCE) place(r, node, reinterpret_cast<modINSTANCE*>(node)->name1);
  else if (node->kind == MOD_DYNAMIC) place(r, node, reinterpret_cast<modDYNAMIC*>(node)->text);
  else if (node->kind == MOD_MARKER) place(r, node, "");
  for (modOBJECT* c = node->child; c; c = modGetNextChild(node, c)) walkPlacements(r, c);
}

using MapProc = int32_t (*)(uint32_t, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*);
constexpr MapProc kMapProcs[] = {vvolProc, vmngProc, atexProc};

// A car-sized sphere falling through the point, and a sight line across it.
void collide(scnSCENE* scene, const r3dV& p) {
  cdtQUERY q{};
  q.flags = CDT_PUSH_XZ | CDT_PUSH_Y;
  q.radius = 0.5f;
  q.scene = scene;
  q.start = r3dV{p.x, p.y + 3.0f, p.z};
  q.end = r3dV{p.x + 1.0f, p.y - 3.0f, p.z + 1.0f};
  r3dV at = q.start;
  cdtRESULT hit;
  if (cdtTestMove(&q, &at, &hit) == 1) {
    r3dPOLY poly;
    r3dV normal;
    cdtGetHitNormal(scene, &hit, &poly, &normal);
  }
  const r3dV a{p.x - 10.0f, p.y + 1.0f, p.z}, b{p.x + 10.0f, p.y - 1.0f, p.z};
  visHIT seen;
  visCastSegment(scene, &a, &b, nullptr, nullptr, 0, 0, &seen);
}

// What the game does with the level when the map starts (the map record of
// a map file, as the loader sends it), and ends.
void startMap(Run& r, modOBJECT* root) {
  vvolSetScene(r.scene);
  atexSetScene(r.scene);
  gmMAPRECORD map{};
  vekStrCopy(map.mapFile, sizeof map.mapFile, "fuzz.qv");
  map.fileRoot = root;
  map.staticModel = r.level;
  for (MapProc proc : kMapProcs) proc(GMP_INIT_MAP, nullptr, GMP_INIT_MAP.param(&map), 0, nullptr);
  modOBJECT* volumes[8];
  const int32_t n = vmngFindVolumes("", 8, volumes);
  for (const r3dV& p : {r3dV{0, 0, 0}, r3dV{5, 1, 5}, r3dV{-20, 2, 30}}) {
    vvolUpdateView(&p, 0);
    vmngFindPointVolume(&p, n, volumes);
    r3dV nearest;
    vmngClosestPoint(&p, n, volumes, &nearest);
    collide(r.scene, p);
  }
  for (int step = 0; step < 3; ++step) atexAnimate(0.3f);
  for (MapProc proc : kMapProcs) proc(GMP_TERM_MAP, nullptr, 0, 0, nullptr);
  vvolSetScene(nullptr);
  atexSetScene(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using drovak::testing::Channels;
  using drovak::testing::Parts;
  vekSetMessageCB([](const char*) { return 1; });
  if (!drovak::testing::startFuzzing({.parts = Parts::kData | Parts::kScripts | Parts::kModels,
                                      .reports = Channels::kErrors | Channels::kWarnings}) ||
      txmInit(nullptr, 64) != 1)
    std::abort();
  mod2SetConvertCallback(keepObject);
  if (vvolProc(GMP_INIT_APP, nullptr, 0, 0, nullptr) != 1 || cdtInit() != 1 || visInit() != 1) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  tioHANDLE* h = tioInitMemory(data, static_cast<int32_t>(size), TIO_READ | TIO_BINARY);
  if (!h) std::abort();
  modOBJECT* root = modbLoadFile(nullptr, 0, nullptr, nullptr, nullptr);
  tiohTermHandle(h);
  if (!root) return 0;
  // The game's options leave hiding grids and sequences out; inputs of odd
  // length take them, and the grids from the nodes instead of copies.
  mod2SetOptions(size % 2 ? kEveryPart : MOD2_OPT_GAME);
  Run r{scnCreate()};
  if (!r.scene) std::abort();
  walkModels(r, root);
  walkPlacements(r, root);
  startMap(r, root);
  scrpDestroy(mod2CompileScript(root, "root"));
  scnDestroy(r.scene);
  modDestroy(root);
  return 0;
}
