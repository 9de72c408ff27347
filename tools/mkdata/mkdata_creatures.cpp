// The demo data module of the beach's creatures: the people (a walker on its
// path file, a stander), the vultures (two flight tracks), a crab, a spider
// and a seagull, their prototypes and placements in the level, their files
// and tuning.
#include "gamelib/vekgdata.h"
#include "math/dynamics/r3ddyn.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/mod_kinds2.h"
#include "modeldb/pictures/pxa.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// ---- state -----------------------------------------------------------------

namespace {

// Colours are 0xAARRGGBB. The body's and the animals' colours are used twice, for the prototype's
// mesh and for the flat picture writeCreatures paints; the sole and the two clothes colours go
// into pictures only.
constexpr uint32_t kColourSole = 0xC0302418;    // dark, half see-through
constexpr uint32_t kColourBody = 0xFF3050A0;    // "man_1_body": blue overalls
constexpr uint32_t kColourCloth1 = 0xFFA03030;  // the clothes
constexpr uint32_t kColourCloth2 = 0xFF30A030;
constexpr uint32_t kColourVulture = 0xFF403020;
constexpr uint32_t kColourCrab = 0xFFD04020;
constexpr uint32_t kColourSpider = 0xFF101010;
constexpr uint32_t kColourGull = 0xFFF0F0F0;
// A prototype asks for its texture by this name and writeCreatures writes the picture under it.
// Sharing the macro keeps the two equal; a name changed on one side alone would leave the model
// asking for a picture that was not written.
#define BODY_TEXTURE "man_1_body"
#define VULTURE_TEXTURE "vulture_wings"
#define CRAB_TEXTURE "crab_shell"
#define SPIDER_TEXTURE "spider_black"
#define GULL_TEXTURE "gull_white"

// The people's sequences: name, frames at 25 a second, looped.
struct Seq {
  const char* name;
  // Length in frames, not seconds: 75 frames at 25 a second last 3 s, 30 last 1.2 s.
  int32_t frames;
  bool loop;
};
// The throw carries the car until 2 s into "Brosok": the sequence runs 3 s.
constexpr Seq kPersonSeqs[PEOP_ANIMS] = {{PEOP_SEQ_STAND, 25, true},
                                         {PEOP_SEQ_WALK, 25, true},
                                         {PEOP_SEQ_THROW, 75, false},
                                         {PEOP_SEQ_KICK, 30, false},
                                         {PEOP_SEQ_HURT, 40, false}};

// ---- internal functions ----------------------------------------------------

modOBJECT* makePerson(modOBJECT* root) {
  using namespace mkdata;
  // Each step that fails returns null, which addCreatures turns into false. What was already made
  // under the root is not taken back here, so a caller should give up the whole model on failure.
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_PERSON, root);
  // The prints' and the clothes' textures load with the prototype; no face
  // of it uses them.
  if (!m || !addTextures(m, {BODY_TEXTURE, PEOP_TEX_SOLE, PEOP_TEX_CLOTHES_1, PEOP_TEX_CLOTHES_2})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_PERSON_CLASS);
  // The row's index in kPersonSeqs becomes the sequence's number, so the rows must stay in the
  // order of the PEOP_ANIM numbers: the kick's turn below finds its sequence by PEOP_ANIM_KICK,
  // not by name.
  for (int32_t i = 0; i < PEOP_ANIMS; ++i)
    if (!makeSequence(m, i, kPersonSeqs[i].name, 25, kPersonSeqs[i].frames, kPersonSeqs[i].loop)) return nullptr;
  // The box starts at y 0, which puts the model's origin at the feet: a person placed at height 0
  // stands on the ground. The hands are made as children of this mesh, so it has to exist first.
  modOBJECT* body =
      makeMesh(boxSpec(DEMO_PERSON_BODY, 0, {-0.15f, 0, -0.1f, 0.15f, 0.9f, 0.1f}, kColourBody, {{'BAS1', 0}}), m);
  if (!body) return nullptr;
  // The hands at the body's sides; the kick swings the right one forward.
  modOBJECT* left = makeMesh(
      boxSpec(PEOP_HAND_LEFT, 1, {-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f}, kColourBody, {{'BAS1', 0}}), body);
  modOBJECT* right = makeMesh(
      boxSpec(PEOP_HAND_RIGHT, 2, {-0.05f, -0.05f, -0.05f, 0.05f, 0.05f, 0.05f}, kColourBody, {{'BAS1', 0}}),
      body);
  if (!left || !right) return nullptr;
  // The hands' boxes are centred on their own origin, so these positions, relative to the body,
  // are the hands' centres and the kick turns the hand about its own middle. At 0.22 with a half
  // width of 0.05 a hand spans 0.17 to 0.27 and stays clear of the body's side at 0.15.
  modGetTRS(left)->pos = {-0.22f, 0.6f, 0};
  modGetTRS(right)->pos = {0.22f, 0.6f, 0};
  // The channel a person cries out on when knocked down, with a demo tone.
  modOBJECT* hurt = named(MOD_SNDCHANNEL, DEMO_PERSON_CHANNEL, m);
  if (!hurt) return nullptr;
  // The channel structure has a name field of its own besides the name given to named(); both get
  // the same text.
  vekStrCopy(reinterpret_cast<modSNDCHANNEL*>(hurt)->name, MOD_TEXT_MAX, DEMO_PERSON_CHANNEL);
  if (!named(MOD_SOUND, DEMO_SOUND_CONTROL, hurt)) return nullptr;
  // The turn's 1.2 s are the kick's 30 frames at 25 a second; change the length in kPersonSeqs and
  // here together. A failed turn fails the whole person.
  return makeTurn(right, PEOP_ANIM_KICK, 'ROTX', 0, -60, 1.2f) ? m : nullptr;
}

// Builds the simplest of the prototypes: one flat quad for the wings and no sequences, since the
// flight itself comes from the track files of writeVultureTrack.
modOBJECT* makeVulture(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_VULTURE, root);
  if (!m || !addTextures(m, {VULTURE_TEXTURE})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;  // every prototype of a map carries it
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_VULTURE_CLASS);
  // The corners run round the quad in order, 2.4 wide along x and 0.6 deep along z. Swapping two
  // neighbours would cross its edges.
  const r3dV wings[4] = {{-1.2f, 0, -0.3f}, {1.2f, 0, -0.3f}, {1.2f, 0, 0.3f}, {-1.2f, 0, 0.3f}};
  return makeMesh(quadSpec("VultureWings", 0, wings, 1, kColourVulture, {{'BAS1', 0}}), m) ? m : nullptr;
}

// A small crab with its two sequences, its visibility prism and its holes.
modOBJECT* makeCrab(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_CRAB, root);
  if (!m || !addTextures(m, {CRAB_TEXTURE})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_CRAB_CLASS);
  // Numbers 0 and 1 are the sequences' places in the model. Both last one second; the walk repeats
  // and the hit plays once.
  if (!makeSequence(m, 0, CRAB_SEQ_WALK, 25, 25, true) || !makeSequence(m, 1, CRAB_SEQ_HIT, 25, 25, false))
    return nullptr;
  if (!makeMesh(boxSpec("CrabBody", 0, {-0.1f, 0, -0.07f, 0.1f, 0.06f, 0.07f}, kColourCrab, {{'BAS1', 0}}), m))
    return nullptr;
  modOBJECT* seen = named(MOD_VOLUME, CRAB_VOLUME, m);
  if (!seen) return nullptr;
  auto* v = reinterpret_cast<modVOLUME*>(seen);
  v->type = MOD_VOL_PRISM;
  // The count tells how many entries of c are in use. The corners are pairs of x and z that go
  // round the rectangle, while ymin and ymax give the height, from 1 below to 3 above zero.
  v->prism.count = 4;
  v->prism.c[0] = {DEMO_CRAB_SEEN_X0, DEMO_CRAB_SEEN_Z0};
  v->prism.c[1] = {DEMO_CRAB_SEEN_X1, DEMO_CRAB_SEEN_Z0};
  v->prism.c[2] = {DEMO_CRAB_SEEN_X1, DEMO_CRAB_SEEN_Z1};
  v->prism.c[3] = {DEMO_CRAB_SEEN_X0, DEMO_CRAB_SEEN_Z1};
  v->prism.ymin = -1.0f;
  v->prism.ymax = 3.0f;
  modOBJECT* sea = named(MOD_MARKER, CRAB_SEA_HOLE, m);
  modOBJECT* land = named(MOD_MARKER, CRAB_LAND_HOLE, m);
  if (!sea || !land) return nullptr;
  place(sea, {DEMO_CRAB_SEA_X, 0, DEMO_CRAB_Z}, 0);
  // The land hole uses the same constants as the crab's placement in addCreatures, so changing
  // them moves the hole and the crab's start together.
  place(land, {DEMO_CRAB_LAND_X, 0, DEMO_CRAB_Z}, 0);
  return m;
}

// A flat spider with its three sequences, its prism and its holes.
modOBJECT* makeSpider(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_SPIDER, root);
  if (!m || !addTextures(m, {SPIDER_TEXTURE})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_SPIDER_CLASS);
  if (!makeSequence(m, 0, SPDR_SEQ_RUN, 25, 25, true) || !makeSequence(m, 1, SPDR_SEQ_RUN_QUICK, 25, 25, true) ||
      !makeSequence(m, 2, SPDR_SEQ_HIDE, 25, 25, false))
    return nullptr;
  if (!makeMesh(boxSpec("SpiderBody", 0, {-0.04f, 0, -0.04f, 0.04f, 0.02f, 0.04f}, kColourSpider, {{'BAS1', 0}}),
                m))
    return nullptr;
  modOBJECT* seen = named(MOD_VOLUME, SPDR_VOLUME, m);
  if (!seen) return nullptr;
  auto* v = reinterpret_cast<modVOLUME*>(seen);
  v->type = MOD_VOL_PRISM;
  // Same layout as the crab's prism: four corners as x and z round the rectangle, with the height
  // apart from them.
  v->prism.count = 4;
  v->prism.c[0] = {DEMO_SPIDER_SEEN_X0, DEMO_SPIDER_SEEN_Z0};
  v->prism.c[1] = {DEMO_SPIDER_SEEN_X1, DEMO_SPIDER_SEEN_Z0};
  v->prism.c[2] = {DEMO_SPIDER_SEEN_X1, DEMO_SPIDER_SEEN_Z1};
  v->prism.c[3] = {DEMO_SPIDER_SEEN_X0, DEMO_SPIDER_SEEN_Z1};
  v->prism.ymin = -1.0f;
  v->prism.ymax = 3.0f;
  int32_t n = 0;
  for (const auto& hole : DEMO_SPIDER_HOLES) {
    char name[32];
    // SPDR_HOLE is the printf pattern of the holes' names. The counter is raised before use, so
    // entry 0 of DEMO_SPIDER_HOLES gets number 1; each entry holds x and z.
    std::snprintf(name, sizeof name, SPDR_HOLE, static_cast<int>(++n));
    modOBJECT* marker = named(MOD_MARKER, name, m);
    if (!marker) return nullptr;
    place(marker, {hole[0], 0, hole[1]}, 0);
  }
  return m;
}

// The gull's sequences: the take-off and the look around play once.
constexpr Seq kGullSeqs[GULL_ANIMS] = {{GULL_SEQ_START_FLIGHT, 25, false},
                                       {GULL_SEQ_FLIGHT_IDLE, 25, true},
                                       {GULL_SEQ_LOOK_AROUND, 25, false},
                                       {GULL_SEQ_WALK, 25, true},
                                       {GULL_SEQ_FLIGHT, 25, true}};

// The area holds two opposite corners as x, z, x, z. An area of {0, 1, 4, 3} gives the corners (4,
// 1), (0, 1), (0, 3) and (4, 3). The array reference makes the compiler refuse an area that has
// not exactly four numbers.
bool addPrism(modOBJECT* model, const char* name, const float (&area)[4]) {
  auto* v = reinterpret_cast<modVOLUME*>(mkdata::named(MOD_VOLUME, name, model));
  // A null from named() stays null through the cast, so testing after it is enough.
  if (!v) return false;
  v->type = MOD_VOL_PRISM;
  v->prism.count = 4;
  v->prism.c[0] = {area[2], area[1]};
  v->prism.c[1] = {area[0], area[1]};
  v->prism.c[2] = {area[0], area[3]};
  v->prism.c[3] = {area[2], area[3]};
  v->prism.ymin = -1.0f;
  v->prism.ymax = 3.0f;
  return true;
}

// A white gull with its five sequences, its two prisms and its marker.
modOBJECT* makeGull(modOBJECT* root) {
  using namespace mkdata;
  modOBJECT* m = named(MOD_MODEL, DEMO_PROTO_GULL, root);
  if (!m || !addTextures(m, {GULL_TEXTURE})) return nullptr;
  m->exState |= MOD_MOD_STX_ANIMATION;
  vekStrCopy(reinterpret_cast<modMODEL*>(m)->className, MOD_TEXT_MAX, DEMO_GULL_CLASS);
  // As with the person, the row's index in kGullSeqs is the sequence's number, so the order of the
  // rows matters.
  for (int32_t i = 0; i < GULL_ANIMS; ++i)
    if (!makeSequence(m, i, kGullSeqs[i].name, 25, kGullSeqs[i].frames, kGullSeqs[i].loop)) return nullptr;
  if (!makeMesh(boxSpec("GullBody", 0, {-0.06f, 0, -0.15f, 0.06f, 0.15f, 0.15f}, kColourGull, {{'BAS1', 0}}), m))
    return nullptr;
  if (!addPrism(m, GULL_VOLUME, DEMO_GULL_SEEN) || !addPrism(m, GULL_INHABIT, DEMO_GULL_HOME)) return nullptr;
  modOBJECT* marker = named(MOD_MARKER, GULL_MARKER, m);
  if (!marker) return nullptr;
  // Unlike the crab's and the spider's holes, this marker has a height of its own, the middle one
  // of the three numbers.
  place(marker, {DEMO_GULL_FLIGHT[0], DEMO_GULL_FLIGHT[1], DEMO_GULL_FLIGHT[2]}, 0);
  return m;
}

// Puts a named instance into the level and ties it to its prototype by name alone: proto must be
// the very name the prototype was made with. Returns null if the instance cannot be made.
modOBJECT* placeInstance(modOBJECT* level, const char* name, const char* proto, const r3dV& at, float yaw) {
  modOBJECT* n = mkdata::named(MOD_INSTANCE, name, level);
  if (!n) return nullptr;
  mkdata::place(n, at, yaw);
  // strncpy fills the rest of the field with zeros after a shorter name, and the bound keeps it
  // off the field's last byte.
  std::strncpy(reinterpret_cast<modINSTANCE*>(n)->name1, proto, MOD_TEXT_MAX - 1);
  return n;
}

// The walk to and fro: out along +x, back along -x, a point a step.
std::vector<peopPATH_POINT> walkPoints() {
  std::vector<peopPATH_POINT> out;
  // The division is cut to a whole number, and the points are then spread evenly over the leg, so
  // both ends are met exactly. DEMO_WALK_TIME must be at least DEMO_WALK_STEP, or steps is 0 and
  // the fraction below divides zero by zero.
  const int32_t steps = static_cast<int32_t>(DEMO_WALK_TIME / DEMO_WALK_STEP);
  for (int32_t leg = 0; leg < 2; ++leg)
    for (int32_t i = 0; i <= steps; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(steps);
      const float x = leg == 0 ? DEMO_WALK_X0 + f * (DEMO_WALK_X1 - DEMO_WALK_X0)
                               : DEMO_WALK_X1 - f * (DEMO_WALK_X1 - DEMO_WALK_X0);
      // The turning point comes twice at the same time, once facing each way, which makes the turn
      // immediate. With a leg of 10 s and a step of 1 s there would be 22 points, timed 0 to 10
      // and then 10 to 20.
      const float t = (static_cast<float>(leg) + f) * DEMO_WALK_TIME;
      out.push_back({t, {x, 0.0f, DEMO_WALK_Z}, {leg == 0 ? 1.0f : -1.0f, 0.0f, 0.0f}, 1.0f});
    }
  return out;
}

// Track k: a circle of radius DEMO_VULTURE_RADIUS * k / 2, counter-clockwise
// seen from above for k 1, clockwise for k 2; the last key twice (playback
// never blends toward a track's last key).
bool writeVultureTrack(const std::string& dir, int32_t k) {
  // One key for each unit of time plus the closing one. DEMO_VULTURE_LAP should be a whole number:
  // the cast drops a fraction, and the last key would then stop short of the full circle.
  const int32_t keys = static_cast<int32_t>(DEMO_VULTURE_LAP) + 1;
  const float radius = DEMO_VULTURE_RADIUS * static_cast<float>(k) / 2.0f;
  const float turn = k == 1 ? 1.0f : -1.0f;
  std::vector<float> times, values;
  for (int32_t i = 0; i <= keys; ++i) {
    // The extra round of the loop repeats the last key. For a lap of 8, keys is 9 and i runs to 9:
    // ten entries are stored, timed 0 to 8 and then 8 again, and the angle at 8 is a full turn,
    // back at the start.
    const int32_t at = i < keys ? i : keys - 1;
    const float a = turn * 2.0f * static_cast<float>(M_PI) * static_cast<float>(at) / DEMO_VULTURE_LAP;
    times.push_back(static_cast<float>(at));
    // Nine channels: the position on the circle, the direction of flight and the up vector. The
    // direction is the circle's tangent, of length 1, and takes the sign of turn so that it points
    // along the motion on both tracks.
    const float v[VULT_CHANNELS] = {radius * std::cos(a),
                                    DEMO_VULTURE_HEIGHT,
                                    radius * std::sin(a),
                                    -turn * std::sin(a),
                                    0.0f,
                                    turn * std::cos(a),
                                    0.0f,
                                    1.0f,
                                    0.0f};
    values.insert(values.end(), v, v + VULT_CHANNELS);
  }
  char name[128];
  std::snprintf(name, sizeof name, VULT_TRACK_FILE VULT_TRACK_EXT, DEMO_LEVEL_MODEL, k);
  const std::string path = mkdata::join(dir, name);
  // Only a result of 1 counts as success. The count is keys + 1 because of the repeated last key,
  // and must equal the number of times stored.
  return prfTrackSave(path.c_str(), VULT_TRACK_NAME, VULT_CHANNELS, keys + 1, times.data(), values.data(),
                      DEMO_VULTURE_LAP) == 1 ||
         mkdata::fail("cannot write " + path);
}

// N is taken from the array itself, so a key added to a table is written without a count to keep
// in step.
template <size_t N>
bool writeTuning(const std::string& dir, const char* section, const demoTUNING_KEY (&keys)[N]) {
  return mkdata::writeSliderSection(dir, section, keys, N, 1000, "");
}

}  // namespace

// ---- public functions ------------------------------------------------------

namespace mkdata {

// Adds the prototypes under the root and their placements under the level, which must already be
// in the root. The first failure ends the work with false and leaves what was added so far.
bool addCreatures(modOBJECT* root) {
  modOBJECT* level = root ? modFindName(root, DEMO_LEVEL_MODEL, MOD_MODEL, 0) : nullptr;
  if (!level || !makePerson(root) || !makeVulture(root) || !makeCrab(root) || !makeSpider(root) || !makeGull(root))
    return false;
  // The gull starts in the middle of its home prism, the mean of the area's opposite corners: {0,
  // 1, 4, 3} would give x 2 and z 2.
  const r3dV home{(DEMO_GULL_HOME[0] + DEMO_GULL_HOME[2]) * 0.5f, 0,
                  (DEMO_GULL_HOME[1] + DEMO_GULL_HOME[3]) * 0.5f};
  if (!placeInstance(level, DEMO_GULL_PLACEMENT, DEMO_PROTO_GULL, home, 90.0f)) return false;
  if (!placeInstance(level, DEMO_SPIDER_PLACEMENT, DEMO_PROTO_SPIDER,
                     {DEMO_SPIDER_HOLES[0][0], 0, DEMO_SPIDER_HOLES[0][1]}, 0))
    return false;
  if (!placeInstance(level, DEMO_CRAB_PLACEMENT, DEMO_PROTO_CRAB, {DEMO_CRAB_LAND_X, 0, DEMO_CRAB_Z}, 270.0f))
    return false;
  // The walker starts where walkPoints has its first point, so it need not jump when its path
  // begins.
  modOBJECT* walker =
      placeInstance(level, DEMO_PERSON_WALKING, DEMO_PROTO_PERSON, {DEMO_WALK_X0, 0, DEMO_WALK_Z}, 90.0f);
  modOBJECT* stander =
      placeInstance(level, DEMO_PERSON_STANDING, DEMO_PROTO_PERSON, {DEMO_STAND_X, 0, DEMO_STAND_Z}, 270.0f);
  if (!walker || !stander) return false;
  // The script gives the path's bare name; writeCreatures adds PEOP_PATH_EXT to the same macro for
  // the file. Only the walker gets a script, so the stander has no path.
  const std::string keys = "Section Keys \"" PEOP_PATH_SECTION "\"\n  " PEOP_PATH_KEY_NAME
                           " (String) = \"" DEMO_PERSON_PATH "\"\n  " PEOP_PATH_KEY_CLOTHES " (Int) = 1\nEnd\n";
  if (!makeScript("WalkerPath", keys, walker)) return false;
  for (int32_t k = 1; k <= VULT_PROFILES; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, DEMO_VULTURE_PLACEMENT, k);
    // The instance stands at the centre of the circles the tracks describe, at their height.
    if (!placeInstance(level, name, DEMO_PROTO_VULTURE, {0, DEMO_VULTURE_HEIGHT, 0}, 0)) return false;
  }
  return true;
}

bool writeCreatures(const std::string& out) {
  const std::string profiles = join(out, DEMO_PROFILES_DIR);
  const std::string textures = join(out, DEMO_TEXTURE_DIR);
  const std::string settings = join(out, DEMO_SLIDER_DIR);
  // The folders come first because the files below are written straight into them.
  if (!makeFolder(profiles) || !makeFolder(textures) || !makeFolder(settings)) return false;
  const std::vector<peopPATH_POINT> walk = walkPoints();
  const std::string path = join(profiles, DEMO_PERSON_PATH PEOP_PATH_EXT);
  if (!peoplePathWrite(path.c_str(), walk.data(), static_cast<int32_t>(walk.size())))
    return fail("cannot write " + path);
  // Tracks are numbered from 1, as are the placements in addCreatures; writeVultureTrack also
  // takes the radius and the sense of the circle from the number.
  for (int32_t k = 1; k <= VULT_PROFILES; ++k)
    if (!writeVultureTrack(profiles, k)) return false;
  const struct {
    const char* name;
    uint32_t colour;
  } pictures[] = {{PEOP_TEX_SOLE, kColourSole},        {BODY_TEXTURE, kColourBody},
                  {PEOP_TEX_CLOTHES_1, kColourCloth1}, {PEOP_TEX_CLOTHES_2, kColourCloth2},
                  {VULTURE_TEXTURE, kColourVulture},   {CRAB_TEXTURE, kColourCrab},
                  {SPIDER_TEXTURE, kColourSpider},     {GULL_TEXTURE, kColourGull}};
  for (const auto& p : pictures)
    if (!writePicture(textures, p.name, makePicture(PXA_FMT_ARGB8888, 8, flatPaint(p.colour)))) return false;
  // The sections are written in turn and the first failure skips the rest; files already written
  // stay in place.
  return writeTuning(settings, VULT_SECTION, DEMO_VULTURE) &&
         writeTuning(settings, PEOP_SOLE_SECTION, DEMO_PEOP_SOLE) &&
         writeTuning(settings, SPDR_SECTION, DEMO_SPIDER) && writeTuning(settings, GULL_SECTION, DEMO_SEAGULL);
}

}  // namespace mkdata
