// The demo data module of the race's message scripts: "championship.ini"
// with the prices of every track and "AIlayouts.ini" with one track's AI
// layout, both in the key-section form the script compiler reads.
// Written through the platform path layer, replaced whole or not at all.
#include "platform/win/winpath.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"

#include <string>

// ---- internal functions ----------------------------------------------------

namespace {

std::string intKey(const char* key, int32_t value) {
  return std::string("  ") + key + " = " + std::to_string(value) + "\n";
}

std::string stringKey(const char* key, const char* value) {
  return std::string("  ") + key + " (String) = \"" + value + "\"\n";
}

std::string championship() {
  std::string text = "// Championship prices of the demo tracks.\n";
  for (int32_t i = 1; i <= DEMO_CHAMP_TRACKS; ++i) {
    text += "Section Keys \"Track" + std::to_string(i) + "\"\n";
    text += intKey("AccessCash", demoAccessCash(i)) + intKey("RaceTariff", demoRaceTariff(i));
    for (int32_t place = 1; place <= 3; ++place)
      text += intKey(("Place" + std::to_string(place)).c_str(), demoPrize(i, place));
    text += "End\n";
  }
  return text;
}

// What a new player profile starts with: the money and the cars it owns.
std::string profileStart() {
  std::string text = "Section Keys \"Common\"\n" + intKey("DefaultCash", DEMO_DEFAULT_CASH) + "End\n";
  for (int32_t car = 1; car <= 3; ++car)
    text += "Section Keys \"Car" + std::to_string(car) + "\"\n" + intKey("IsEnabled", car == 1 ? 1 : 0) + "End\n";
  return text;
}

// One opponent and one demo racer on the first track, both AI player 1.
std::string aiLayouts() {
  return "// AI layout of the first demo track.\n"
         "Section Keys \"" DEMO_AI_LAYOUT_SECTION
         "\"\n"
         "  CoeffCommonOpponents = 1.0\n" +
         intKey("AI1Ref", 1) + intKey("AI1Car", 0) + intKey("AI1Boost", 0) + intKey("AI1Reson", 0) +
         intKey("AI1Tires", 0) + stringKey("AI1Path", DEMO_AI_PATH) + intKey("AI1Races", 7) +
         stringKey("PlayerPath", DEMO_AI_PLAYER_PATH) + stringKey("GhostPath", DEMO_AI_GHOST_PATH) +
         intKey("Demo1Ref", 1) + stringKey("Demo1Path", DEMO_AI_PATH) +
         "End\n"
         "Section Keys \"" DEMO_AI_PLAYER_SECTION "\"\n" +
         intKey("Skin", 0) + intKey("Car", 0) + stringKey("Face", DEMO_AI_FACE) + "End\n";
}

bool write(const std::string& dir, const char* name, const std::string& text) {
  const std::string path = mkdata::join(dir, name);
  if (!winWriteFileAtomic(path.c_str(), text.data(), text.size())) return mkdata::fail("cannot write " + path);
  return true;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeScripts(const std::string& out) {
  const std::string dir = join(out, DEMO_SCRIPT_DIR);
  if (!makeFolder(dir)) return false;
  return write(dir, DEMO_SCRIPT_CHAMPIONSHIP, championship() + profileStart()) && write(dir, DEMO_SCRIPT_AI_LAYOUTS, aiLayouts());
}

}  // namespace mkdata
