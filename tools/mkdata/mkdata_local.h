// Internals of the demo data builder shared by its modules: failure
// reporting, folders, and the writers of whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "math/r3d.h"

struct fontRasterCells;
struct imPIXEL;
struct modOBJECT;
struct pxaPICTURE;

namespace mkdata {

// Prints "drovak-mkdata: <what>[: <first data I/O error>]"; false.
bool fail(const std::string& what);
// Remembers the first data I/O error or warning for fail().
int keepTioError(const char* text);
// UTF-8 text as 8-bit text of a code page ('?' for a character it lacks).
std::string codePageText(const char* utf8, int32_t codePage);
std::string join(const std::string& a, const char* b);
bool makeFolder(const std::string& path);
// The tree as a QV file, replaced whole or not at all.
bool writeQV(const std::string& path, modOBJECT* root);
// Takes the picture (frees it) and writes it as <dir>/<name>.pxa.
bool writePicture(const std::string& dir, const std::string& name, pxaPICTURE* picture);
// A straight curve from (x0, y0) to (x1, y1), clamped at both ends, as
// <dir>/<file>: one Bezier segment with its handles a third of the way
// along the line (the curve files hold Bezier curves).
bool writeStraightCurve(const std::string& dir, const std::string& file, float x0, float y0, float x1, float y1);

// One key of a tuning section written as a slider of 0..range.
struct SliderKey {
  const char* key;
  int32_t value;
};
// A tuning section as the slider file <dir>/<name>.ini, every key 0..range.
bool writeSliderSection(const std::string& dir, const char* name, const SliderKey* keys, size_t count,
                        int32_t range, const char* why);
// The same from another table of records with a key and a value.
template <class Key>
bool writeSliderSection(const std::string& dir, const char* name, const Key* keys, size_t count, int32_t range,
                        const char* why) {
  std::vector<SliderKey> plain;
  for (size_t i = 0; i < count; i++) plain.push_back({keys[i].key, keys[i].value});
  return writeSliderSection(dir, name, plain.data(), plain.size(), range, why);
}

// ---- Pictures (mkdata_pictures.cpp) -------------------------------------------------

// A pixel of a picture at (u, v) in 0..1 of its level, colour 0..1.
using Paint = std::function<imPIXEL(float u, float v)>;
// A square picture of the format with every level down to 1 x 1, each
// painted anew; null when it cannot be made.
pxaPICTURE* makePicture(int format, uint32_t side, const Paint& paint);
// Every pixel the colour 0xAARRGGBB, exact in any channel width that holds it.
Paint flatPaint(uint32_t argb);

// ---- The race HUD's pictures (mkdata_hud.cpp) ------------------------------------------

// A HUD texture's picture: its shape (by the texture's name) opaque in the
// colour 0xRRGGBB on clear ground of the same colour.
Paint hudPaint(const char* name, uint32_t colour);

// ---- Meshes of the level databases (mkdata_models.cpp) ---------------------------

struct Layer {
  uint32_t code;  // 'BAS1', 'LM_1', ...
  int32_t texRef;
};

// A mesh's ExState bit for the game's transparency mode 1: the mesh is drawn
// blended after the solid ones, in the colour its render object carries.
constexpr uint32_t kMeshBlended = 0x1000;

// One mesh: corners index `verts`; every vertex has its own UV pair.
struct MeshSpec {
  const char* name;
  int32_t id;
  std::vector<r3dV> verts;
  std::vector<r2dV> uvs;
  std::vector<std::vector<uint32_t>> faces;  // 3 or 4 corners, counter-clockwise from the front
  uint32_t colour;
  std::vector<Layer> layers;
  int32_t tag = -1;  // the faces' material ('MSHD' ID), -1 none
};

modOBJECT* attach(modOBJECT* node, modOBJECT* parent);
// A node of the kind with the name below the parent (none: a root); null on failure.
modOBJECT* named(uint32_t kind, const char* name, modOBJECT* parent);
// One state of a sound channel node: the sound (the file's name), the
// node's flags (SNM_NODE_SND_*) and the follow-up's name.
struct SoundState {
  const char* sound;
  uint32_t flags;
  const char* next = "";
};
// A sound channel node ('SNCH') with the flags (SNM_NODE_CH_*) and the
// distances, its states as 'SOND' children; null on failure.
modOBJECT* channelNode(const char* name, uint32_t flags, float minDist, float maxDist, modOBJECT* parent,
                       const std::vector<SoundState>& states);
// Texture nodes of a level, numbered on after its last texture (a face's
// layer names its texture by that number): the first one's number, -1 when
// one cannot be made.
int32_t addLevelTextures(modOBJECT* level, const std::vector<const char*>& names);
// A mesh node with its bounds: the box of its vertices, the prism over the
// box's XZ rectangle and the sphere around the box.
modOBJECT* makeMesh(const MeshSpec& s, modOBJECT* parent);
// Quads of an axis-aligned box, each with its own four corners.
MeshSpec boxSpec(const char* name, int32_t id, const BBOX& b, uint32_t colour, const std::vector<Layer>& layers);
// One quad a, b, c, d (front counter-clockwise), UVs over the whole texture
// `repeat` times.
MeshSpec quadSpec(const char* name, int32_t id, const r3dV (&q)[4], float repeat, uint32_t colour,
                  const std::vector<Layer>& layers);
// The collision grid (one cell high) over `box`: every collision mesh lists,
// per cell its face boxes touch, the set of its faces that do.
modOBJECT* makeCollision(modOBJECT* level, const std::vector<modOBJECT*>& meshes, const BBOX& box, int32_t cellsX,
                         int32_t cellsZ);
modOBJECT* makeScript(const char* name, const std::string& text, modOBJECT* parent);
// A sequence of the model: `frames` at `rate` a second, looped or played once.
modOBJECT* makeSequence(modOBJECT* model, int32_t id, const char* name, int32_t rate, int32_t frames, bool loop);
// The pose of `part` in sequence `seq` with one spline on `channel` going
// linearly from `from` to `to` over `seconds`.
bool makeTurn(modOBJECT* part, int32_t seq, uint32_t channel, float from, float to, float seconds);
// Position and turn about y of a node with a transform.
void place(modOBJECT* node, const r3dV& pos, float yaw);
// The model's global textures, 'GLTX' IDs 0..n-1 in the order given.
bool addTextures(modOBJECT* model, const std::vector<const char*>& names);

// ---- Cars (mkdata_car.cpp) ---------------------------------------------------------

// A model of the demo car of a type (0..2) named `name` below root, of the
// car's class; null for another type.
modOBJECT* makeCarPrototype(const char* name, int32_t type, modOBJECT* root);

// ---- Race maps (mkdata_race.cpp) ---------------------------------------------------

// What makes the level of race map `map` (DEMO_MAP_BEACH, DEMO_MAP_TEST) a
// race map: the car markers, the checkpoint folder, the arrows' posts (their
// faces of the layers given) and the scene scripts.
bool addRace(modOBJECT* level, int32_t map, const std::vector<Layer>& postLayers);
// The sun marker where the sun stands.
bool addSun(modOBJECT* level);
// The beach's reset zone with its script (mkdata_reset.cpp).
bool addResetZone(modOBJECT* level);
// Moves the models of <dir>/DEMO_CAR_DB but those of car types 1 and 2
// below root: the car of type 0 with its detail prototypes, its antenna.
bool copyCarPrototypes(const std::string& dir, modOBJECT* root);

// ---- The cars' traces, wake and dirt (mkdata_cartrace.cpp) -------------------------

bool writeCarEffectPictures(const std::string& textureDir);
// Their texture nodes below the car's model, IDs from *id on.
bool addCarEffectTextures(modOBJECT* model, int32_t* id);
bool writeCarEffectSliders(const std::string& sliderDir);

// ---- The cars' water effects (mkdata_carwater.cpp) ---------------------------------

// The water trace's texture nodes below the car's model, IDs from *id on.
bool addCarWaterTextures(modOBJECT* model, int32_t* id);

// ---- Stones (mkdata_stones.cpp) -----------------------------------------------------

// The stones' prototypes below root, their placements in the beach's level
// model, their textures and the character light's curve.
bool addStones(const std::string& out, modOBJECT* root);

// ---- Interface files (mkdata_interface.cpp) ----------------------------------------

// A sound set 'SNCH' named `name` below root, its entries the demo's two
// sounds in turn; false on failure.
bool addSoundSet(modOBJECT* root, const char* name, int32_t entries);

// What every race map's database root carries for the race HUD: the
// direction arrow's prototype and the in-race menu's sound set.
bool addRaceHud(modOBJECT* root);

// ---- Creatures (mkdata_creatures.cpp) ----------------------------------------------

// The people's and vultures' prototypes and placements in the beach's level.
bool addCreatures(modOBJECT* root);
// Their files: the walker's path, the vultures' tracks, the prints' and the
// clothes' pictures, their tuning sections.
bool writeCreatures(const std::string& out);

// ---- Bursts and fog (mkdata_bursts.cpp) --------------------------------------------

// The bullet effects' textures and the fog zone in the beach's level.
bool addBursts(modOBJECT* root);
// The channels "burst" and "bullet" below the game database's root.
bool addBurstChannels(modOBJECT* root);
// The pictures and the tuning sections of the bursts and the beach's fog.
bool writeBursts(const std::string& out);

// ---- The dog and the guard (mkdata_dogguard.cpp) ------------------------------------

// Their prototypes and placements in the beach's level.
bool addDogAndGuard(modOBJECT* root);
// Their pictures and the dog's tuning.
bool writeDogAndGuard(const std::string& out);
// ---- Road cars (mkdata_roadcar.cpp) -------------------------------------------------

// The road cars' prototypes, placements and headlight zone in the beach's level.
bool addRoadcars(modOBJECT* root);
// Their routes, pictures and tuning, and the game database's channels and
// wheel shadow (after writeMainDB and writeBursts).
bool writeRoadcars(const std::string& out);
// ---- Animated objects and glint (mkdata_anim.cpp) ------------------------------------

// The beach's animated level meshes and textures, the glint's prototype and
// placement.
bool addAnimObjects(modOBJECT* root);
// Their pictures and tuning sections.
bool writeAnimObjects(const std::string& out);

// The modules, each writing the files of one group of consumers.
bool writeLanguage(const std::string& out);
bool writeSettings(const std::string& out);
bool writePack(const std::string& out);
bool writeCurve(const std::string& out);
bool writeRaceSettings(const std::string& out);
bool writeTextures(const std::string& out);
bool writeFontPage(const std::string& out);
bool writeMainDB(const std::string& out);
// The race maps as the tracks name them ("Beach_1", "Flat"): a reference in
// the main database to every model of each level file that the database
// does not hold itself, so a map loads by its name as the menus load it.
bool writeMapReferences(const std::string& out);
bool writeLevel(const std::string& out);
bool writeLevelCdtf(const std::string& out);
bool writeConfig(const std::string& out);
bool writeGamelibData(const std::string& out);
bool writeScripts(const std::string& out);
bool writeFaces(const std::string& out);
bool writeWorldTuning(const std::string& out);
bool writeFlareTuning(const std::string& out);
bool writeInterface(const std::string& out);
// The loading screen's desktop and the start-up picture's logos.
bool writeDesktop(const std::string& out);
bool writeLayout(const std::string& out);
bool writeTrackMaps(const std::string& out);
// The music tracks, the intro clip and script, the "TrackMP" command file (after writeScripts).
bool writeMedia(const std::string& out);

// ---- fonts and in-race interface ----
// The type a glyph page is drawn in: a TrueType file at an em of `pixels`
// high (cells.emWidth wide when set), and a dark rim of `rim` pixels round
// each glyph, which then stands in the middle of its cell.
struct GlyphFace {
  const char* ttf;
  int32_t pixels;
  int32_t rim = 0;
};
// A page of glyphs, chars[i] in cell i, written as <dir>/<name>.pxa.
bool writeGlyphPage(const std::string& dir, const std::string& name, const GlyphFace& face,
                    const std::string& chars, const fontRasterCells& cells);
// The interface fonts' pages and lists, the digits and cursor textures, and
// their texture nodes in the main database (after writeMainDB).
bool writeFonts(const std::string& out);
// Sound files, the cars' channel nodes, the test level's and the windmill's channels (mkdata_sounds.cpp).
bool writeSounds(const std::string& out);

}  // namespace mkdata
