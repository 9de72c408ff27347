// The demo data's "config.gm": the game's data path table for the set,
// folders named relative to the data folder (where the game reads them from
// when its configuration folder has no config.gm of its own), the sky as
// the background of the game's frames, and a line for each technical
// setting the setup program's editor changes. Written through the platform path
// layer, replaced whole or not at all.
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "platform/win/winpath.h"
#include "race/world/world.h"
#include "setup/setup.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/demodata_media.h"
#include "tools/mkdata/demodata_setup.h"
#include "tools/mkdata/mkdata_local.h"

#include <cstdio>
#include <cstring>
#include <string>

// ---- types -----------------------------------------------------------------

namespace {

// The game's defaults of the editor's settings (game/config's and the
// network layer's tables; the setup demo test holds them equal).
struct DemoTechnical {
  const char* key;
  int32_t value;
};
constexpr DemoTechnical kTechnical[] = {
    {"Inp_Sync", 1},
    {"VIDEO_MipMapFilter", 0},
    {"VIDEO_VSync", 0},
    {"VIDEO_Pending", 0},
    {"Gamma_Changes", 1},
    {"Alt+Enter", 1},
    {"SND_Init", 1},
    {"SNDMP_Init", 1},
    {"NET_Init", 1},
    {"VIDEO_Anisotropy", 0},
    {"VIDEO_UseFog", 1},
    {"Tex_Compress", 1},
    {"VIDEO_ForceRefreshRate", 0},
    {"DblClick", 300},
};
constexpr size_t kKeyColumn = 24;  // the longest key and its quotes fit

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeConfig(const std::string& out) {
  const std::string text = mkdataConfigText();
  if (!makeFolder(join(out, DEMO_CAR_PROFILES_DIR))) return false;
  const std::string path = join(out, GM_CONFIG_GM);
  if (!winWriteFileAtomic(path.c_str(), text.data(), text.size())) return fail("cannot write " + path);
  return true;
}

}  // namespace mkdata

std::string mkdataConfigText() {
  static const char kText[] =
      "# Data paths of the demo set, relative to the data folder.\n"
      "Database = \"" DEMO_MODEL_DIR
      "\"\n"
      "Database = \"" DEMO_MODEL_DIR "/" DEMO_MAIN_DB "\"\n"
      // Map files named by -map or the Map command are found here.
      GM_PATH_SCENE " = \"" DEMO_MODEL_DIR "\"\n"
      // The per-face collision files of maps loaded by their database name.
      GM_PATH_CDTF " = \"" DEMO_MODEL_DIR
      "\"\n"
      "Texturepath = \"" DEMO_TEXTURE_DIR
      "\"\n"
      "Splinepath = \"" DROVAK_SPLINE_DIR
      "\"\n"
      "SettingsPath = \"" DROVAK_RACE_DIR
      "\"\n"
      "ScriptPath = \"" DEMO_SCRIPT_DIR
      "\"\n"
      "Soundpath = \"" DEMO_SOUND_DIR
      "\"\n"
      // The music and the intro clip.
      "TrackPath = \"" DEMO_MUSIC_DIR
      "\"\n"
      "PackFile = \"" DROVAK_PACK_FILE "\"\n"
      // Faces below the data folder; profiles in the configuration folder.
      DEMO_CONFIG_PROFILE_LINES
          // Recorded paths of the race; the player's ghosts in the configuration folder.
          DEMO_PATH_CAR_PROFILES " = \"" DEMO_CAR_PROFILES_DIR "\"\n" DEMO_PATH_GHOSTS " = \"./" DEMO_GHOSTS_DIR
      "\"\n"
      // The walkers' paths and the vultures' tracks.
      DEMO_PATH_PEOPLE " = \"" DEMO_PROFILES_DIR "\"\n"
      // The antennas' bend tables, in the user's cache folder.
      GM_PATH_CACHE " = \"" GM_PATH_USER_CACHE "/drovak\"\n";
  // The clear takes the colour as 0xAARRGGBB, as the view's own clear does.
  char sky[96];
  std::snprintf(sky, sizeof sky, "Set \"REND_BkColor\" 0x%08X\nSet \"REND_UseBkColor\" 1\n",
                static_cast<unsigned>(DEMO_COLOUR_SKY));
  std::string text = std::string(kText) + sky;
  // The technical settings the setup program's editor changes in place (it
  // adds no line), each at the game's own default: values right-aligned in
  // a column wide enough for any of the editor's.
  text += "# Technical settings: dksetup -config changes these lines.\n";
  for (const setupOPTION& o : setupOptions) {
    int32_t value = 0;
    for (const DemoTechnical& t : kTechnical)
      if (std::strcmp(t.key, o.key) == 0) value = t.value;
    char line[96];
    std::snprintf(line, sizeof line, "Set \"%s\"%*s%10d\n", o.key,
                  static_cast<int>(kKeyColumn - std::strlen(o.key)), "", static_cast<int>(value));
    text += line;
  }
  return text;
}
