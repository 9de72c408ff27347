// The demo data module of the interface manager: the interface file and the
// race texture file in the folder the setting "DataLocation" names by
// default, below the model folder, with a texture of every kind, the race
// HUD's textures as shapes in their plain colours, the shared drawing
// functions' textures, the progress bar's, the menu background and its
// sweeps' soft lights, the buttons' atlases and bars, the upgrades' pictures
// and the skins of the car types the demo car is not, the main menu's logo
// and the tracks' pictures, and the menus' two sound sets; the textures'
// pictures; the buttons' six animation curves.
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/gamedata.h"
#include "game/gm_types.h"
#include "game/player/gm_player.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/options/ui_options.h"
#include "ui/texts/ui_texts.h"

// ---- internal functions ----------------------------------------------------

namespace {

// The demo names of the textures the tests look up by kind are the
// interface's own names.
static_assert(std::string_view(DEMO_IF_TEX_BACKGROUND) == UI_BACKGROUND_LEFT_TOP);
static_assert(std::string_view(DEMO_IF_TEX_HEADER) == UI_HEADER_SKIN);
static_assert(std::string_view(DEMO_IF_TEX_FLARE) == UI_BUTTON_FLARE);
static_assert(std::string_view(DEMO_IF_TEX_SKIN) == UI_TEX_SKINS);

using mkdata::named;

constexpr uint32_t kPictureSide = 16;
// An outline's picture is finer: its one-texel edge is a line of 2 pixels
// where the panel's corner pieces stretch a quarter of it over 32 pixels,
// clear of the texts the HUD sets close to its panels' edges.
constexpr uint32_t kRingSide = 64;

struct Texture {
  const char* name;
  const char* key;    // set to "1", or null
  uint32_t colour;    // 0xRRGGBB
  bool ring = false;  // only the picture's edge drawn, clear within (an outline)
};

const Texture kInterface[] = {
    {DEMO_IF_TEX_BACKGROUND, nullptr, 0x203050},
    {DEMO_IF_TEX_HEADER, nullptr, 0xC0C0C0},
    {DEMO_IF_TEX_FLARE, "AlwaysLoad", 0xFFE080},
    {DEMO_IF_TEX_SKIN, "Protected", 0x40A040},
    // The race draws these too (the standings' panel and marks, the
    // in-race menu's fields and notices): loaded in the menus and races.
    {UI_TEX_ARROWS, "AlwaysLoad", 0xE0E0E0},
    {UI_TEX_PANEL, "AlwaysLoad", 0x304060},
    {UI_TEX_PANEL_OUTLINE, "AlwaysLoad", 0x8090A0, true},
    // The progress bar of the loading screen, drawn while a map loads.
    {UI_PROGRESS_SKIN, "AlwaysLoad", 0x60C0E0},
    {UI_SCROLL_SKIN, nullptr, 0x7090B0},
    {UI_SLIDER_SKIN, "AlwaysLoad", 0xA0C0E0},
    // The rest of the menu background.
    {UI_BACKGROUND_RIGHT_TOP, nullptr, 0x203858},
    {UI_BACKGROUND_LEFT_BOTTOM, nullptr, 0x182840},
    {UI_BACKGROUND_RIGHT_BOTTOM, nullptr, 0x183048},
};
// The buttons' faces and bars: plain textures whose pictures are banded by
// rows of an eighth, each row brighter than the one above, so that every
// atlas cell shows its own shade.
const Texture kButtons[] = {{UI_BUTTON_FACE, nullptr, 0x3060C0},
                            {UI_BUTTON_RADIO_FACE, nullptr, 0x30A060},
                            {UI_BUTTON_RACE_FACE, nullptr, 0xC06030},
                            {UI_BUTTON_BACK_FACE, nullptr, 0x808080}};
constexpr uint32_t kBarColour = 0x6080A0;

// A pixel of the colour 0xRRGGBB (scaled by k) with the alpha a.
imPIXEL pixelOf(uint32_t colour, float k, float a) {
  const auto channel = [colour](int shift) { return ((colour >> shift) & 0xFF) / 255.0f; };
  return imPIXEL{channel(16) * k, channel(8) * k, channel(0) * k, a, 0};
}

bool addTexture(modOBJECT* root, const Texture& t, const std::string& pictures, bool banded) {
  modOBJECT* node = named(MOD_GLBTEXTURE, t.name, root);
  if (!node || (t.key && !modAddKey(node, t.key, "1"))) return false;
  const uint32_t side = t.ring ? kRingSide : kPictureSide;
  const float texel = 1.0f / static_cast<float>(side);
  return mkdata::writePicture(
      pictures, t.name,
      mkdata::makePicture(t.ring ? PXA_FMT_ARGB8888 : PXA_FMT_RGB565, side, [&](float u, float v) {
        const float k = banded ? 0.3f + 0.1f * static_cast<float>(static_cast<int>(v * 8.0f)) : 1.0f;
        const bool edge = u < texel || v < texel || u >= 1.0f - texel || v >= 1.0f - texel;
        return pixelOf(t.colour, k, !t.ring || edge ? 1.0f : 0.0f);
      }));
}

// The menu background's sweeps: masks that let the light reach the whole
// screen, and flares that shape it, soft on clear ground (the flare's colour
// kept in the clear texels, so that filtering fades it out): a round spot,
// and a band across a line's width that fades toward its ends (the frame
// maps a flare's u across its line, v along it).
constexpr uint32_t kSweepSide = 64;
constexpr float kSpotPeak = 0.5f;  // the spot's alpha at its middle: the background shows through

float soft(float d) { return d < 1.0f ? (1.0f - d * d) * (1.0f - d * d) : 0.0f; }

struct SweepPicture {
  const char* name;
  uint32_t colour;  // 0xRRGGBB
  float (*alpha)(float u, float v);
};

const SweepPicture kSweepPictures[] = {
    {UI_SWEEP_SPOT, 0xFFFFFF, [](float, float) { return 1.0f; }},
    {UI_SWEEP_SPOT_FLARE, 0xFFF0C0,
     [](float u, float v) { return kSpotPeak * soft(2.0f * std::hypot(u - 0.5f, v - 0.5f)); }},
    {UI_SWEEP_LINE, 0xFFFFFF, [](float, float) { return 1.0f; }},
    {UI_SWEEP_LINE_FLARE, 0xC0E0FF,
     [](float u, float v) {
       return soft(std::abs(2.0f * u - 1.0f)) * std::sqrt(soft(std::abs(2.0f * v - 1.0f)));
     }},
};

bool addSweepTextures(modOBJECT* root, const std::string& pictures) {
  for (const SweepPicture& t : kSweepPictures) {
    if (!named(MOD_GLBTEXTURE, t.name, root) ||
        !mkdata::writePicture(pictures, t.name,
                              mkdata::makePicture(PXA_FMT_ARGB8888, kSweepSide, [&](float u, float v) {
                                return pixelOf(t.colour, 1.0f, t.alpha(u, v));
                              })))
      return false;
  }
  return true;
}

bool addTextures(modOBJECT* root, const Texture* list, size_t count, const std::string& pictures,
                 bool banded = false) {
  for (size_t i = 0; i < count; ++i)
    if (!addTexture(root, list[i], pictures, banded)) return false;
  return true;
}

// Plain pictures: an upgrade's in its kind's hue, brighter by level; a
// skin's in its own colour, the second texture's darker.
constexpr uint32_t kUpgradeSteps[UI_UPGRADE_KINDS] = {0x300000, 0x003000, 0x000030};
constexpr uint32_t kSkinColours[GM_PLAYER_LEVELS] = {0x20D0D0, 0xD020D0, 0x808020, 0x208080};
constexpr int32_t kFirstOwnSkinType = 2;  // car type 1's skins are the demo car's

std::string typed(const char* format, int32_t a, int32_t b) {
  char name[32];
  std::snprintf(name, sizeof name, format, static_cast<int>(a), static_cast<int>(b));
  return name;
}

bool addCarTextures(modOBJECT* root, const std::string& pictures) {
  const char* const upgrades[UI_UPGRADE_KINDS] = {UI_TEX_UPGRADE_BOOST, UI_TEX_UPGRADE_RESONATOR,
                                                  UI_TEX_UPGRADE_TIRES};
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
    for (int32_t level = 0; level < GM_PLAYER_LEVELS; ++level)
      for (int32_t type = 1; type <= GM_CAR_COUNT; ++type) {
        const std::string name = typed(upgrades[kind], level, type);
        if (!addTexture(
                root,
                {name.c_str(), nullptr,
                 kUpgradeSteps[kind] * static_cast<uint32_t>(level + 1) + 0x101010u * static_cast<uint32_t>(type)},
                pictures, false))
          return false;
      }
  for (int32_t type = kFirstOwnSkinType; type <= GM_CAR_COUNT; ++type)
    for (int32_t skin = 1; skin <= GM_PLAYER_LEVELS; ++skin) {
      const uint32_t colour = kSkinColours[skin - 1] + 0x080808u * static_cast<uint32_t>(type);
      const std::string first = typed(UI_TEX_SKIN_FIRST, type, skin),
                        second = typed(UI_TEX_SKIN_SECOND, type, skin);
      if (!addTexture(root, {first.c_str(), nullptr, colour}, pictures, false) ||
          !addTexture(root, {second.c_str(), nullptr, (colour >> 1) & 0x7F7F7Fu}, pictures, false))
        return false;
    }
  return true;
}

bool addButtonTextures(modOBJECT* root, const std::string& pictures) {
  if (!addTextures(root, kButtons, std::size(kButtons), pictures, true)) return false;
  for (int32_t i = 1; i <= UI_BUTTON_BARS; ++i) {
    const std::string name = "ButtonPodl_right_" + std::to_string(i);
    if (!addTexture(root, {name.c_str(), nullptr, kBarColour}, pictures, false)) return false;
  }
  return true;
}

// The main menu's logo and every track's pictures.
bool addMenuPictures(modOBJECT* root, const std::string& pictures) {
  if (!addTexture(root, {UI_LOGO_TEXTURE, nullptr, DEMO_IF_LOGO_COLOUR}, pictures, false)) return false;
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    for (int32_t n = 0; n <= DROVAK_TRACK_SHOTS; ++n) {
      char name[64];
      if (n < DROVAK_TRACK_SHOTS)
        std::snprintf(name, sizeof name, DROVAK_TRACK_SHOT_SMALL, DROVAK_TRACK_SHOT_NAMES[track],
                      static_cast<int>(n));
      else std::snprintf(name, sizeof name, DROVAK_TRACK_SHOT_LARGE, DROVAK_TRACK_SHOT_NAMES[track]);
      if (!addTexture(root, {name, nullptr, demoTrackShotColour(track, n)}, pictures, false)) return false;
    }
  return true;
}

// The options' cockpit preview: a dark cockpit with a lighter horizon, and
// per option a layer that is clear but for its part (the arrow at the top,
// the mini-map at the lower right, the standings at the left, the chat at
// the upper left), its second picture brighter; inside the drawn region.
struct CockpitPart {
  float u0, v0, u1, v1;
  uint32_t colour, lit;
};
constexpr CockpitPart kCockpitParts[4] = {{0.42f, 0.06f, 0.58f, 0.22f, 0x30A030, 0x80FF80},
                                          {0.66f, 0.42f, 0.94f, 0.70f, 0x3060B0, 0x80C0FF},
                                          {0.05f, 0.22f, 0.26f, 0.62f, 0xB09020, 0xFFE070},
                                          {0.05f, 0.03f, 0.40f, 0.14f, 0xA0A0A0, 0xFFFFFF}};
constexpr uint32_t kCockpitSide = 64;

bool addCockpitPictures(modOBJECT* root, const std::string& pictures) {
  const auto cockpit = [](float, float v) { return pixelOf(v < 0.35f ? 0x405870 : 0x283038, 1.0f, 1.0f); };
  if (!named(MOD_GLBTEXTURE, UI_OPT_COCK_ALL, root) ||
      !mkdata::writePicture(pictures, UI_OPT_COCK_ALL, mkdata::makePicture(PXA_FMT_RGB565, kCockpitSide, cockpit)))
    return false;
  for (int32_t part = 0; part < 4; ++part)
    for (int32_t n = 0; n < 2; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, UI_OPT_COCK_LAYER, UI_OPT_COCK_LETTERS[part], static_cast<int>(n));
      const CockpitPart& p = kCockpitParts[part];
      const auto layer = [&](float u, float v) {
        const bool inside = u >= p.u0 && u < p.u1 && v >= p.v0 && v < p.v1;
        return pixelOf(n ? p.lit : p.colour, 1.0f, inside ? 1.0f : 0.0f);
      };
      if (!named(MOD_GLBTEXTURE, name, root) ||
          !mkdata::writePicture(pictures, name, mkdata::makePicture(PXA_FMT_ARGB8888, kCockpitSide, layer)))
        return false;
    }
  return true;
}

// A straight clamped curve from (0, a) to (1, b): one Bezier segment with its
// handles on the line.
bool writeCurve(const std::string& dir, const char* name, float a, float b) {
  return mkdata::writeStraightCurve(dir, std::string(name) + ".spl", 0.0f, a, 1.0f, b);
}

// The buttons' curves over the animation's 0..1: the focus, begin, enter and
// flare curves rise from 0 to 1, the focus-out curve falls from 1 to 0.
bool writeButtonCurves(const std::string& out) {
  const std::string dir = mkdata::join(out, DROVAK_SPLINE_DIR);
  if (!mkdata::makeFolder(dir)) return false;
  for (const char* name : uiButtonSplineNames) {
    const bool falls = std::string(name) == UI_BUTTON_SPLINE_UNFOCUS;
    if (!writeCurve(dir, name, falls ? 1.0f : 0.0f, falls ? 0.0f : 1.0f)) return false;
  }
  return true;
}

// The race texture file: the HUD's textures, each a shape in its colour on
// clear ground.
bool writeRaceFile(const std::string& path, const std::string& pictures) {
  modOBJECT* root = named(MOD_EMPTY, "RaceTextures", nullptr);
  bool built = root != nullptr;
  for (const demoHUD_TEXTURE& t : DEMO_HUD_TEXTURES) {
    built = built && named(MOD_GLBTEXTURE, t.name, root) &&
            mkdata::writePicture(
                pictures, t.name,
                mkdata::makePicture(PXA_FMT_ARGB8888, DEMO_HUD_TEXTURE_SIDE, mkdata::hudPaint(t.name, t.colour)));
  }
  const bool ok = built ? mkdata::writeQV(path, root) : mkdata::fail("cannot build " + path);
  if (root) modDestroy(root);
  return ok;
}

// The interface file: the menus' textures of every kind, the buttons' and
// the cars', the logo and track pictures, and the menus' two sound sets.
bool writeInterfaceFile(const std::string& path, const std::string& pictures) {
  modOBJECT* root = named(MOD_EMPTY, "Interface", nullptr);
  const bool built =
      root && addTextures(root, kInterface, std::size(kInterface), pictures) && addSweepTextures(root, pictures) &&
      addButtonTextures(root, pictures) && addCarTextures(root, pictures) && addMenuPictures(root, pictures) &&
      addCockpitPictures(root, pictures) && mkdata::addSoundSet(root, DEMO_SNCH_DIALOG, DEMO_IF_DIALOG_SOUNDS) &&
      mkdata::addSoundSet(root, DEMO_SNCH_CONTROL, DEMO_IF_CONTROL_SOUNDS);
  const bool ok = built ? mkdata::writeQV(path, root) : mkdata::fail("cannot build " + path);
  if (root) modDestroy(root);
  return ok;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeInterface(const std::string& out) {
  const std::string dir = join(join(out, DEMO_MODEL_DIR), DEMO_INTERFACE_DIR);
  const std::string pictures = join(out, DEMO_TEXTURE_DIR);
  if (!makeFolder(join(out, DEMO_MODEL_DIR)) || !makeFolder(dir) || !makeFolder(pictures) ||
      !writeButtonCurves(out))
    return false;
  return writeInterfaceFile(join(dir, DEMO_INTERFACE_FILE), pictures) &&
         writeRaceFile(join(dir, DEMO_RACE_TEXTURE_FILE), pictures);
}

bool addSoundSet(modOBJECT* root, const char* name, int32_t entries) {
  modOBJECT* set = named(MOD_SNDCHANNEL, name, root);
  if (!set) return false;
  vekStrCopy(reinterpret_cast<modSNDCHANNEL*>(set)->name, MOD_TEXT_MAX, name);
  const char* const sounds[2] = {DEMO_SOUND_DIALOG, DEMO_SOUND_CONTROL};
  for (int32_t i = 0; i < entries; ++i)
    if (!named(MOD_SOUND, sounds[i % 2], set)) return false;
  return true;
}

}  // namespace mkdata
