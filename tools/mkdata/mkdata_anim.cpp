// The demo data module of the beach's animated objects and glint: the tyre
// trace, the palm, the smoking hatch, the radar and the submarine as level
// meshes, the glint's prototype and placement, their pictures and tuning.
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstring>
#include <string>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// This colour is used twice: as the vertex colour of the palm's mesh and as the flat paint of its
// picture in writeAnimObjects. The trace and the glint share theirs in the same way.
constexpr uint32_t kColourPalm = 0xFF207020;
constexpr uint32_t kColourTrace = 0xFFFFFFFF;  // the vertex colours give the trace its grey
constexpr uint32_t kColourGlint = 0xFFC0C0C0;
#define GLINT_TEXTURE "glint_body"

// ---- internal functions ----------------------------------------------------

// A strip of quads along -z at x, its u across (0..1), v along.
mkdata::MeshSpec traceSpec(const char* name, int32_t id, float x, int32_t texture) {
  mkdata::MeshSpec s{name, id, {}, {}, {}, kColourTrace, {{'BAS1', texture}}};
  const int32_t n = DEMO_ANIM_TRACE_QUADS;
  // Point 0 of a side lies at Z1 and point n at Z0. v grows by 1 per point, so each quad spans the
  // whole height of the picture however long the strip is.
  const float step = (DEMO_ANIM_TRACE_Z1 - DEMO_ANIM_TRACE_Z0) / static_cast<float>(n);
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t i = 0; i <= n; ++i) {
      s.verts.push_back({x + DEMO_ANIM_TRACE_WIDTH * static_cast<float>(side), DEMO_ANIM_TRACE_Y,
                         DEMO_ANIM_TRACE_Z1 - step * static_cast<float>(i)});
      s.uvs.push_back({static_cast<float>(side), static_cast<float>(i)});
    }
  // The points lie side by side in two runs of n + 1, so the one across from i is w + i. With n =
  // 2, w is 3 and the faces are {0, 3, 4, 1} and {1, 4, 5, 2}.
  const uint32_t w = static_cast<uint32_t>(n + 1);
  // Seen from above: counter-clockwise is -z first, then +x.
  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) s.faces.push_back({i, w + i, w + i + 1, i + 1});
  return s;
}

// Passes null through, so that a call can wrap makeMesh directly and the caller tests one result
// for both.
modOBJECT* translucent(modOBJECT* mesh) {
  if (mesh) mesh->exState |= mkdata::kMeshBlended;
  return mesh;
}

bool addLevelMeshes(modOBJECT* level) {
  using namespace mkdata;
  // Only the first number comes back; the trace's is taken as the next one, so the order of the
  // two names in the list matters.
  const int32_t flora = addLevelTextures(level, {DEMO_TEX_FLORA, DEMO_TEX_TRACE}), trace = flora + 1;
  if (flora < 0) return false;
  // The IDs follow the order of creation, from +0 for the first trace to +7 for the submarine. A
  // mesh inserted in between shifts all later ones.
  int32_t id = DEMO_ANIM_FIRST_ID;
  modOBJECT* left = translucent(makeMesh(traceSpec(DEMO_ANIM_TRACE, id++, DEMO_ANIM_TRACE_X, trace), level));
  // The soft trace hangs below the first one, not below the level, so the null test has to come
  // before it is built.
  if (!left ||
      !translucent(makeMesh(traceSpec(DEMO_ANIM_TRACE_SOFT, id++, DEMO_ANIM_TRACE_X + 1.4f, trace), left)))
    return false;
  const float fx = DEMO_ANIM_FLORA_X, fz = DEMO_ANIM_FLORA_Z;
  if (!translucent(makeMesh(boxSpec(DEMO_ANIM_FLORA, id++, {fx - 0.2f, 0, fz - 0.2f, fx + 0.2f, 2.5f, fz + 0.2f},
                                    kColourPalm, {{'BAS1', flora}}),
                            level)))
    return false;
  const float hx = DEMO_ANIM_HATCH_X, hz = DEMO_ANIM_HATCH_Z;
  // Texture 5, and 6 for the dish, are fixed numbers that count on the textures the level already
  // has; only the palm's and the traces' come from addLevelTextures.
  if (!makeMesh(boxSpec(DEMO_ANIM_HATCH, id++, {hx - 0.5f, 0, hz - 0.5f, hx + 0.5f, 0.4f, hz + 0.5f},
                        DEMO_COLOUR_RAMP, {{'BAS1', 5}}),
                level))
    return false;
  // The mast, then the dish and the centre below it: the centre, attached
  // last, is the converted mast's first child and the dish its sibling.
  const float rx = DEMO_ANIM_RADAR_X, rz = DEMO_ANIM_RADAR_Z, top = DEMO_ANIM_RADAR_TOP;
  modOBJECT* mast = makeMesh(boxSpec(DEMO_ANIM_RADAR, id++, {rx - 0.1f, 0, rz - 0.1f, rx + 0.1f, top, rz + 0.1f},
                                     DEMO_COLOUR_RAMP, {{'BAS1', 5}}),
                             level);
  // An upright quad in the plane z = rz, 1.6 wide and 0.6 high, its lower edge at the mast's top.
  const r3dV dish[4] = {
      {rx - 0.8f, top, rz}, {rx + 0.8f, top, rz}, {rx + 0.8f, top + 0.6f, rz}, {rx - 0.8f, top + 0.6f, rz}};
  MeshSpec dishSpec = quadSpec(DEMO_ANIM_RADAR_DISH, id++, dish, 1, DEMO_COLOUR_PAINT, {{'BAS1', 6}});
  if (!mast || !makeMesh(dishSpec, mast)) return false;
  // A cube of 0.1 whose middle is exactly the mast's top.
  if (!makeMesh(boxSpec(DEMO_ANIM_RADAR_CENTRE, id++,
                        {rx - 0.05f, top - 0.05f, rz - 0.05f, rx + 0.05f, top + 0.05f, rz + 0.05f},
                        DEMO_COLOUR_RAMP, {{'BAS1', 5}}),
                mast))
    return false;
  const float sx = DEMO_ANIM_SUB_X, sz = DEMO_ANIM_SUB_Z;
  return makeMesh(boxSpec(DEMO_ANIM_SUBMARINE, id++, {sx - 3, -0.5f, sz - 0.6f, sx + 3, 0.6f, sz + 0.6f},
                          DEMO_COLOUR_RAMP, {{'BAS1', 5}}),
                  level) != nullptr;
}

// The glint's prototype (a small shiny box) and its placement with its keys.
bool addGlint(modOBJECT* root, modOBJECT* level) {
  using namespace mkdata;
  // The prototype goes below the root with a texture list of its own, so its layer's texture 0 is
  // GLINT_TEXTURE and not one of the level's.
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_SHINE, root);
  if (!m || !addTextures(m, {GLINT_TEXTURE})) return false;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_SHINE_CLASS);
  // The box is centred on the model's origin, so DEMO_SHINE_AT gives the middle of the placed box.
  if (!makeMesh(
          boxSpec("GlintBody", 0, {-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f}, kColourGlint, {{'BAS1', 0}}), m))
    return false;
  modOBJECT* at = named(MOD_INSTANCE, DEMO_SHINE_PLACEMENT, level);
  if (!at) return false;
  place(at, {DEMO_SHINE_AT[0], DEMO_SHINE_AT[1], DEMO_SHINE_AT[2]}, 0);
  // The placement refers to its prototype by text, so this must stay the name the model got above.
  std::strncpy(reinterpret_cast<modINSTANCE*>(at)->name1, DEMO_PROTO_SHINE, MOD_TEXT_MAX - 1);
  // The script is attached to the placement, not to the prototype, so the radius belongs to this
  // one glint.
  const std::string keys = "Section Keys \"" SHINE_SECTION "\"\n  " SHINE_KEY_RADIUS " = " +
                           std::to_string(DEMO_SHINE_RADIUS) + "\nEnd\n";
  return makeScript("GlintKeys", keys, at) != nullptr;
}

// N is deduced from the table, so keys can be added to it without a count to update here.
template <size_t N>
bool writeTuning(const std::string& dir, const char* section, const demoTUNING_KEY (&keys)[N]) {
  return mkdata::writeSliderSection(dir, section, keys, N, 1000, "");
}

}  // namespace

// ---- public functions ------------------------------------------------------

namespace mkdata {

bool addAnimObjects(modOBJECT* root) {
  // The level model must already be in the tree; without it, or with a null root, nothing is
  // added. A later failure leaves the nodes made so far in place.
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  return level && addLevelMeshes(level) && addGlint(root, level);
}

bool writeAnimObjects(const std::string& out) {
  const std::string textures = join(out, DEMO_TEXTURE_DIR);
  const std::string settings = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(textures) || !makeFolder(settings)) return false;
  // These names must match the ones addLevelMeshes and addGlint register as textures, hence the
  // shared macros.
  const struct {
    const char* name;
    uint32_t colour;
  } pictures[] = {{DEMO_TEX_FLORA, kColourPalm}, {DEMO_TEX_TRACE, kColourTrace}, {GLINT_TEXTURE, kColourGlint}};
  for (const auto& p : pictures)
    if (!writePicture(textures, p.name, makePicture(PXA_FMT_ARGB8888, 8, flatPaint(p.colour)))) return false;
  return writeTuning(settings, ANIM_SUB_SECTION, DEMO_SUBMARINE) &&
         writeTuning(settings, ANIM_HATCH_SECTION, DEMO_HATCH_SMOKE);
}

}  // namespace mkdata
