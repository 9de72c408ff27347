// The demo data module of the race's message scripts: "championship.ini"
// with the prices of every track, a new profile's cash and cars, the prices
// of the cars and their upgrades, and
// "AIlayouts.ini" with every track's AI layout and the AI players, both in
// the key-section form the script compiler reads.
// Written through the platform path layer, replaced whole or not at all.
#include "game/gm.h"
#include "platform/win/winpath.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/mkdata_local.h"
#include "ui/texts/ui_texts.h"

#include <cstdio>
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
    // The sea shore is open to a new player's single races and time trials.
    if (i == demoRaceMap(DEMO_MAP_SEA).track + 1) text += intKey("IsOpened", 1);
    for (int32_t place = 1; place <= 3; ++place)
      text += intKey(("Place" + std::to_string(place)).c_str(), demoPrize(i, place));
    text += "End\n";
  }
  return text;
}

std::string numbered(const char* pattern, int32_t a, int32_t b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, static_cast<int>(a), static_cast<int>(b));
  return text;
}

// What a new player profile starts with: the money and the cars it owns;
// and what the cars and their upgrades cost.
std::string profileStart() {
  std::string text = "Section Keys \"Common\"\n" + intKey("DefaultCash", DEMO_DEFAULT_CASH) + "End\n";
  for (int32_t type = 0; type < DEMO_CAR_TYPES; ++type)
    text += "Section Keys \"" + numbered(UI_PRICE_CAR_SECTION, type + 1) + "\"\n" +
            intKey("IsEnabled", type == 0 ? 1 : 0) + intKey(UI_PRICE_CAR_KEY, demoCarPrice(type)) + "End\n";
  const char* const sections[UI_UPGRADE_KINDS] = {UI_PRICE_BOOST_SECTION, UI_PRICE_RESONATOR_SECTION,
                                                  UI_PRICE_TIRES_SECTION};
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
    for (int32_t type = 0; type < DEMO_CAR_TYPES; ++type) {
      text += "Section Keys \"" + numbered(sections[kind], type + 1) + "\"\n";
      for (int32_t level = 1; level < GM_PLAYER_LEVELS; ++level)
        text += intKey(numbered(UI_PRICE_LEVEL_KEY, level).c_str(), demoUpgradePrice(kind, type, level));
      text += "End\n";
    }
  return text;
}

std::string floatKey(const char* key, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "  %s = %.2f\n", key, double(value));
  return text;
}

// Every track's layout: five opponents, AI players 1..5 in turn from the
// track on, all in every kind of race; five demo racers; the player's
// recorded path and the ghosts' folder. Every AI player drives a car of
// type 0, which the maps carry and the recorded paths are laid out for, and
// wears one of the demo faces in turn.
std::string aiLayouts() {
  std::string text = "// AI layouts of the demo tracks and the AI players.\n";
  for (int32_t track = 1; track <= DEMO_CHAMP_TRACKS; ++track) {
    text += "Section Keys \"" + numbered(DEMO_AI_LAYOUT_PATTERN, track) + "\"\n" +
            floatKey("CoeffCommonOpponents", DEMO_AI_COEFF);
    for (int32_t n = 1; n <= DEMO_AI_RACERS; ++n) {
      const int32_t ref = (track + n - 2) % DEMO_AI_PLAYERS + 1;
      const auto key = [n](const char* what) { return numbered("AI%d", n).append(what); };
      text += intKey(key("Ref").c_str(), ref) + intKey(key("Car").c_str(), 0) + intKey(key("Boost").c_str(), 0) +
              intKey(key("Reson").c_str(), 0) + intKey(key("Tires").c_str(), 0) +
              stringKey(key("Path").c_str(), numbered(DEMO_AI_PATH_PATTERN, track, n).c_str()) +
              intKey(key("Races").c_str(), DEMO_AI_RACES);
    }
    text += stringKey("PlayerPath", numbered(DEMO_AI_PLAYER_PATH_PATTERN, track).c_str()) +
            stringKey("GhostPath", numbered(DEMO_AI_GHOST_PATH_PATTERN, track).c_str());
    for (int32_t n = 1; n <= DEMO_AI_RACERS; ++n)
      text +=
          intKey(numbered("Demo%dRef", n).c_str(), n) +
          stringKey(numbered("Demo%dPath", n).c_str(),
                    numbered(n <= DEMO_PATH_DEMO_CARS ? DEMO_AI_DEMO_PATH_PATTERN : DEMO_AI_PATH_PATTERN, track, n)
                        .c_str());
    text += "End\n";
  }
  for (int32_t n = 1; n <= DEMO_AI_PLAYERS; ++n)
    text += "Section Keys \"" + numbered(DEMO_AI_PLAYER_PATTERN, n) + "\"\n" +
            intKey("Skin", (n - 1) % DEMO_CAR_SKINS) + intKey("Car", 0) +
            stringKey("Face", numbered(DEMO_AI_FACE_PATTERN, (n - 1) % DEMO_FACE_COUNT + 1).c_str()) + "End\n";
  return text;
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
  return write(dir, GM_SCRIPT_CHAMPIONSHIP, mkdataChampionshipText()) &&
         write(dir, GM_SCRIPT_AI_LAYOUTS, aiLayouts());
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

std::string mkdataChampionshipText() { return championship() + profileStart(); }
