// The demo data module of the interface manager: the interface file and the
// race texture file in the folder the setting "DataLocation" names by
// default, below the model folder, with a texture of every kind and the
// menus' two sound sets, and the textures' pictures (the shared drawing
// functions' textures among them).
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"
#include "ui/draw/ui_draw.h"

// ---- internal functions ----------------------------------------------------

namespace {

using mkdata::named;

constexpr uint32_t kPictureSide = 16;

struct Texture {
  const char* name;
  const char* key;  // set to "1", or null
  uint32_t colour;  // 0xRRGGBB
};

const Texture kInterface[] = {
    {DEMO_IF_TEX_BACKGROUND, nullptr, 0x203050}, {DEMO_IF_TEX_HEADER, nullptr, 0xC0C0C0},
    {DEMO_IF_TEX_FLARE, "AlwaysLoad", 0xFFE080}, {DEMO_IF_TEX_SKIN, "Protected", 0x40A040},
    {DEMO_IF_TEX_PAUSE, "InRace", 0xA04040},     {UI_TEX_ARROWS, nullptr, 0xE0E0E0},
    {UI_TEX_PANEL, nullptr, 0x304060},           {UI_TEX_PANEL_OUTLINE, nullptr, 0x8090A0},
};
const Texture kRace[] = {{DEMO_RACE_TEX_PLACE, nullptr, 0xF0F040}, {DEMO_RACE_TEX_LAP, nullptr, 0x40F0F0}};

bool addTextures(modOBJECT* root, const Texture* list, size_t count, const std::string& pictures) {
  for (size_t i = 0; i < count; ++i) {
    const Texture& t = list[i];
    modOBJECT* node = named(MOD_GLBTEXTURE, t.name, root);
    if (!node || (t.key && !modAddKey(node, t.key, "1"))) return false;
    const imPIXEL flat{((t.colour >> 16) & 0xFF) / 255.0f, ((t.colour >> 8) & 0xFF) / 255.0f,
                       (t.colour & 0xFF) / 255.0f, 1.0f, 0};
    if (!mkdata::writePicture(
            pictures, t.name,
            mkdata::makePicture(PXA_FMT_RGB565, kPictureSide, [&](float, float) { return flat; })))
      return false;
  }
  return true;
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

bool writeFile(const std::string& path, const char* rootName, const Texture* list, size_t count,
               const std::string& pictures, bool sounds) {
  modOBJECT* root = named(MOD_EMPTY, rootName, nullptr);
  const bool built = root && addTextures(root, list, count, pictures) &&
                     (!sounds || (addSoundSet(root, DEMO_SNCH_DIALOG, DEMO_IF_DIALOG_SOUNDS) &&
                                  addSoundSet(root, DEMO_SNCH_CONTROL, DEMO_IF_CONTROL_SOUNDS)));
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
  if (!makeFolder(join(out, DEMO_MODEL_DIR)) || !makeFolder(dir) || !makeFolder(pictures)) return false;
  return writeFile(join(dir, DEMO_INTERFACE_FILE), "Interface", kInterface, std::size(kInterface), pictures,
                   true) &&
         writeFile(join(dir, DEMO_RACE_TEXTURE_FILE), "RaceTextures", kRace, std::size(kRace), pictures, false);
}

}  // namespace mkdata
