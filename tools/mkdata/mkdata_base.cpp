// The demo data builder's first modules (strings, settings, pack, curve,
// race settings), the shared file helpers and mkdataWriteAll, which runs
// every module in turn. Only the project's own writers are used, each of
// which replaces its file atomically; the same input gives the same bytes.
#include "core/dataio/files/tiofiles.h"
#include "core/dataio/text/tiotext.h"
#include "core/dataio/tio.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/player/gm_player.h"
#include "gamelib/vekgame.h"
#include "gamelib/vekgdata.h"
#include "math/r3d.h"
#include "modeldb/mod.h"
#include "modeldb/pictures/pxa.h"
#include "platform/win/winpath.h"
#include "platform/win/wintext.h"
#include "race/world/collisions/ocol.h"
#include "race/world/world.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_antenna.h"
#include "tools/mkdata/demodata_carwater.h"
#include "tools/mkdata/demodata_setup.h"
#include "tools/mkdata/demodata_water.h"
#include "tools/mkdata/mkdata_local.h"
#include "tools/strtab_writer.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/menus/ui_profiles.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/menus/ui_stats.h"
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

struct PackedText {
  const char* name;  // below DROVAK_PACK_TEXT_DIR
  const char* text;
};

// ---- state -----------------------------------------------------------------

// The demo race the main menu loads is the beach's.
static_assert(std::string_view(UI_MAIN_MENU_DEMO_MAP) == DEMO_LEVEL_MODEL);
static_assert(std::string_view(UI_MAIN_MENU_DEMO_ENTRY) == DEMO_SCRIPT_DEMO_ENTRY);

// Version 2 tables carry sub-ids; the key is any fixed nonzero pair.
constexpr uint32_t TABLE_VERSION = 0x20000;
constexpr uint32_t TABLE_SEED = 0x5A3C9E17;
constexpr uint32_t TABLE_STEP = 0x00010F2B;

const PackedText kPacked[] = {
    {DROVAK_PACK_README, "Drovak demo data.\nThis text was read from a pack file.\n"},
    {"tracks.txt", "Beach\nCountryside\nUrban\n"},
    {"credits.txt", "Written by drovak-mkdata with the project's own writers.\n"},
};

const char* const kCarNames[DEMO_CAR_TYPES] = {"Overkill", "Buggy", "Hummer"};

std::string g_failure;  // the first data I/O error, for the final message

// ---- internal functions ----------------------------------------------------

std::string ordinal(int32_t n) {
  const int32_t tens = n % 100 / 10, units = n % 10;
  const char* suffix = tens == 1 || units == 0 || units > 3 ? "th" : units == 1 ? "st" : units == 2 ? "nd" : "rd";
  return std::to_string(n) + suffix;
}

// The texts of the race: every track but the first (the beach) and the sea
// shore's is the flat test level; car types, AI and split-screen players;
// event texts and laps.
void addRaceTexts(std::vector<StrTabEntry>* t) {
  const auto shore = static_cast<uint32_t>(demoRaceMap(DEMO_MAP_SEA).track);
  t->push_back({DROVAK_TEXT_TRACK_NAME + shore, 0, "Sea shore"});
  t->push_back({DROVAK_TEXT_TRACK_TEXT1 + shore, 0, "Four checkpoints along the sea."});
  t->push_back({DROVAK_TEXT_TRACK_TEXT2 + shore, 0, "Keep out of the water."});
  t->push_back({DROVAK_TEXT_TRACK_TEXT3 + shore, 0, "A stream crosses\nthe back straight."});
  t->push_back({DROVAK_TEXT_TRACK_MAP + shore, 0, DEMO_SHORE_MODEL});
  for (int32_t i = 1; i < DEMO_CHAMP_TRACKS; ++i) {
    const auto id = static_cast<uint32_t>(i);
    if (id == shore) continue;
    t->push_back({DROVAK_TEXT_TRACK_NAME + id, 0, "Flat loop " + std::to_string(i)});
    t->push_back({DROVAK_TEXT_TRACK_TEXT1 + id, 0, "Four checkpoints."});
    t->push_back({DROVAK_TEXT_TRACK_TEXT2 + id, 0, "Keep off the pool."});
    t->push_back({DROVAK_TEXT_TRACK_TEXT3 + id, 0, "Sand slows\nyou down."});
    t->push_back({DROVAK_TEXT_TRACK_MAP + id, 0, DEMO_TEST_MODEL});
  }
  for (int32_t i = 0; i < DEMO_CAR_TYPES; ++i) t->push_back({uint32_t(DROVAK_TEXT_CAR_TYPE + i), 0, kCarNames[i]});
  const char* const drivers[DEMO_AI_PLAYERS] = {"Rusty", "Sandy", "Bolt", "Pebble", "Turbo", "Zigzag", "Dash"};
  for (int32_t i = 0; i < DEMO_AI_PLAYERS; ++i) t->push_back({uint32_t(DROVAK_TEXT_AI_NAME + i), 0, drivers[i]});
  t->push_back({DROVAK_TEXT_SPLIT_NAME, 0, "Player 1"});
  t->push_back({DROVAK_TEXT_SPLIT_NAME + 1, 0, "Player 2"});
  t->push_back({DROVAK_TEXT_CAR_FINISHED, 0, "%s has finished"});
  t->push_back({DROVAK_TEXT_CAR_LAP, 0, "%s starts the %s lap"});
  t->push_back({DROVAK_TEXT_CAR_SHOT, 0, "%s was shot"});
  t->push_back({DROVAK_TEXT_CAR_DROWNED, 0, "%s fell into the water"});
  t->push_back({DROVAK_TEXT_CAR_RESET, 0, "%s was put back on the track"});
  t->push_back({DROVAK_TEXT_PEOPLE_HIT, 0, "%s was kicked"});
  t->push_back({RDCR_TEXT_PUSH, 0, "%s was hit by a car"});
  t->push_back({OCOL_TEXT_DOG, 0, "%s was bitten by a dog"});
  // The ordinals of laps 10, 11 and 17..19 share their ids with the
  // interface's choice and unbound-key texts, which keep them.
  const int32_t taken[] = {UI_TEXT_CHOICE_YES, UI_TEXT_CHOICE_NO, UI_TEXT_CHOICE_ON, UI_TEXT_CHOICE_OFF,
                           UI_TEXT_NOTHING_BOUND};
  for (int32_t lap = 1; lap <= DEMO_RACE_MAX_LAPS; ++lap)
    if (std::find(std::begin(taken), std::end(taken), lap + DROVAK_TEXT_LAP_ORDINAL) == std::end(taken))
      t->push_back({uint32_t(lap + DROVAK_TEXT_LAP_ORDINAL), 0, ordinal(lap)});
}

// The cars' texts at the interface's ids: per car type its names and
// descriptions, per upgrade kind and level its name, description and short
// name, and the names of no upgrade.
void addCarTexts(std::vector<StrTabEntry>* t) {
  const char* const kinds[UI_UPGRADE_KINDS] = {"Booster", "Resonator", "Tires"};
  const auto add = [t](int32_t id, const std::string& text) { t->push_back({uint32_t(id), 0, text}); };
  for (int32_t type = 0; type < DEMO_CAR_TYPES; ++type) {
    const int32_t first = UI_TEXT_CAR + UI_TEXT_CAR_STRIDE * type;
    const std::string car = kCarNames[type];
    add(first, car);
    add(first + 1, car + " RC");
    // Short enough for the car panel's line.
    add(first + 2, "Quick on sand and grass.");
    add(first + 3, "Easy to repair.");
    for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
      for (int32_t level = 1; level < GM_PLAYER_LEVELS; ++level) {
        const std::string name = std::string(kinds[kind]) + " " + std::to_string(level);
        add(gmrUpgradeNameId(kind, type, level), name);
        add(gmrUpgradeNameId(kind, type, level) + 1, name + " for the " + car + ".");
        add(gmrUpgradeShortId(kind, type, level), std::string(kinds[kind], 1) + std::to_string(level));
      }
  }
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind)
    add(UI_TEXT_UPGRADE_NONE + kind, std::string("No ") + kinds[kind]);
  // The car panel's captions of the car's name and the player's cash.
  add(UI_TEXT_CARPANEL_NAME, "Car");
  add(UI_TEXT_CARPANEL_CASH, "Cash");
}

// The main menu's title, its action and back buttons' captions and its quit
// question; the answers of questions, the fields' two choice pairs and the
// text of an unbound key, and the characters a chat line refuses (its
// sender's name ends at the '>' before the text).
void addMenuTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_MAIN_MENU_TITLE, "Main menu");
  add(UI_DEFAULT_ACTION_CAPTION, "Race");
  add(UI_TEXT_QUIT, "Quit");
  add(UI_TEXT_QUIT_QUESTION, "Do you really want to quit?");
  add(UI_TEXT_MSGBOX_YES, "Yes");
  add(UI_TEXT_MSGBOX_NO, "No");
  add(UI_TEXT_CHOICE_YES, "Yes");
  add(UI_TEXT_CHOICE_NO, "No");
  add(UI_TEXT_CHOICE_ON, "On");
  add(UI_TEXT_CHOICE_OFF, "Off");
  add(UI_TEXT_NOTHING_BOUND, "None");
  add(UI_TEXT_CHAT_REFUSED, ">");
}

// The profiles screen: its title, buttons and sort captions, the table's
// headers, the new-player dialog's field and buttons and the message boxes.
void addProfilesTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_PROFILES_TITLE, "Players");
  add(UI_TEXT_PROFILES_BACK, "Back");
  add(UI_TEXT_PROFILES_NEW, "New player");
  add(UI_TEXT_PROFILES_DELETE, "Delete");
  add(UI_TEXT_PROFILES_FACE, "Change face");
  const char* const sorts[UI_PROFILES_SORT_KEYS] = {"Sort: name", "Sort: score", "Sort: cash", "Sort: time"};
  for (int32_t k = 0; k < UI_PROFILES_SORT_KEYS; ++k) add(UI_TEXT_PROFILES_SORT[k], sorts[k]);
  const char* const heads[UI_PROFILES_COLUMNS] = {"Name", "Score", "Cash", "Time"};
  for (int32_t c = 0; c < UI_PROFILES_COLUMNS; ++c) add(UI_TEXT_PROFILES_HEAD[c], heads[c]);
  add(UI_TEXT_NEWPLAYER_CAPTION, "Name");
  add(UI_TEXT_PROFILES_NOT_DELETED, "The player cannot be deleted.");
  add(UI_TEXT_PROFILES_LAST, "The last player cannot be deleted.");
  add(UI_TEXT_PROFILES_NONE, "Choose a player first.");
  add(UI_TEXT_PROFILES_TAKEN, "A player of that name exists already.");
  add(UI_TEXT_PROFILES_NOT_MADE, "No new player can be made.");
  add(UI_TEXT_PROFILES_DELETE_QUESTION, "Do you really want to delete this player?");
}

// The championship screen's texts: its tabs and buttons, the standings'
// column headers, places and track lines, and its message boxes. The
// back button's caption and the question's answers are the main menu's.
void addChampionshipTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_CHAMP_RESET, "Start over");
  add(UI_TEXT_CHAMP_PRACTICE, "Practice");
  const char* const heads[UI_CHAMP_COLUMNS] = {"Track", "Opens", "Fee", "Best", "Prizes"};
  for (int32_t c = 0; c < UI_CHAMP_COLUMNS; ++c) add(UI_TEXT_CHAMP_HEAD[c], heads[c]);
  add(UI_TEXT_CHAMP_CLOSED, "Closed");
  add(UI_TEXT_CHAMP_NO_PLACE, "-");
  const char* const places[UI_CHAMP_PLACES] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
  for (int32_t p = 0; p < UI_CHAMP_PLACES; ++p) add(UI_TEXT_CHAMP_PLACE[p], places[p]);
  add(UI_TEXT_CHAMP_PRICES, "Opens at a score of %d, fee %s");
  add(UI_TEXT_CHAMP_PRIZES, "Prizes: %s, %s, %s");
  add(UI_TEXT_CHAMP_BEST_PLACE, "Best place: %s");
  add(UI_TEXT_CHAMP_INFO_NO_PLACE, "Not raced yet");
  add(UI_TEXT_CHAMP_INFO_CLOSED, "Your score is too low for this track");
  add(UI_TEXT_CHAMP_INFO_LAST_CLOSED, "Win every other track first");
  add(UI_TEXT_CHAMP_PRACTICE_REFUSED, "The practice race cannot start with this car.");
  add(UI_TEXT_CHAMP_RESET_QUESTION, "Start the championship over?\nYour money and score\ngo back to the start.");
  add(UI_TEXT_CHAMP_LOCKED, "Your score is too low for this track.");
  add(UI_TEXT_CHAMP_LOCKED_LAST, "Win every other track first.");
}

// The single-race and time-trial screens: titles, tabs, the car set-up
// button, the refused choice's box; the set-up page's captions and items,
// the car's upgrade labels and notes, the ghost types and their
// explanations.
void addRaceSetupTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_TAB_RACE_SETUP, "Race");
  add(UI_TEXT_RACESUM_LAPS, "Laps");
  add(UI_TEXT_RACESUM_SKILL_CAPTION, "Opponents");
  const char* const skills[] = {"Easy", "Normal", "Hard", "Ultra"};
  for (int32_t i = 0; i < 4; ++i) add(UI_TEXT_RACESUM_SKILL[i], skills[i]);
  add(UI_TEXT_RACESUM_CLOSED, "This track is closed.");
  add(UI_TEXT_RACESUM_BOOST, "Booster");
  add(UI_TEXT_RACESUM_RESONATOR, "Resonator");
  add(UI_TEXT_RACESUM_TIRES, "Tires");
  add(UI_TEXT_RACESUM_NOT_OWNED, "You do not own this car.");
  add(UI_TEXT_RACESUM_GHOST_CAPTION, "Ghost");
  add(UI_TEXT_RACESUM_GHOST_ITEM[0], "Your own");
  add(UI_TEXT_RACESUM_GHOST_ITEM[1], "Every car's");
  add(UI_TEXT_RACESUM_GHOST_EXPLAIN[0], "Race against the ghost of your best lap.");
  add(UI_TEXT_RACESUM_GHOST_EXPLAIN[1], "Race the recorded ghosts of the three cars.");
}

// The car set-up screen's texts: title, tabs and buttons, the car page's
// captions, statuses and questions, the upgrade pages' labels, statuses and
// notices. The formats take money as text (rows of ui/texts/ui_formats.cpp).
void addSetupCarTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  const char* const tabs[UI_SETUPCAR_TABS] = {"Car", "Booster", "Resonator", "Tires"};
  for (int32_t i = 0; i < UI_SETUPCAR_TABS; ++i) add(UI_TEXT_SETUPCAR_TAB[i], tabs[i]);
  add(UI_TEXT_SETUPCAR_SKIN, "Paint");
  add(UI_TEXT_SETUPCAR_BUY, "Buy car");
  add(UI_TEXT_SETUPCAR_SELL, "Sell car");
  add(UI_SETUPCAR_INFO_LEFT_TEXT, "Booster:\nResonator:\nTires:");
  add(UI_TEXT_FORMAT_SETUPCAR_LEVELS, "%s\n%s\n%s");
  add(UI_SETUPCAR_UPGRADES_TEXT, "Upgrades");
  add(UI_TEXT_SETUPCAR_SHORT, "Not enough money");
  add(UI_TEXT_FORMAT_SETUPCAR_CAN_BUY, "For sale: %s");
  add(UI_TEXT_FORMAT_SETUPCAR_PRICE, "Price: %s");
  add(UI_TEXT_FORMAT_SETUPCAR_VALUE, "Value: %s");
  add(UI_TEXT_SETUPCAR_BUY_QUESTION, "Buy this car?");
  add(UI_TEXT_SETUPCAR_NO_MONEY, "You do not have enough money for this car.");
  add(UI_TEXT_FORMAT_SETUPCAR_SELL, "Sell the car for %s and its upgrades for %s?");
  add(UI_TEXT_SETUPCAR_SELL_REFUSED, "Your only car: without it you could not buy another.");
  const char* const labels[UI_UPGRADE_KINDS] = {"Booster", "Resonator", "Tires"};
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind) add(UI_TEXT_UPGRADE_LABEL[kind], labels[kind]);
  add(UI_TEXT_UPGRADE_BUY, "Buy");
  add(UI_TEXT_UPGRADE_SELL, "Sell");
  add(UI_TEXT_UPGRADE_PRICE, "Price");
  add(UI_TEXT_UPGRADE_LATER, "Buy the level below first");
  add(UI_TEXT_UPGRADE_OWNED, "Installed");
  add(UI_TEXT_UPGRADE_RESALE, "Resale value:");
  add(UI_TEXT_UPGRADE_BELOW, "A higher level is installed");
  add(UI_TEXT_FORMAT_UPGRADE_QUESTION, "Your cash will be %s. Go ahead?");
  add(UI_TEXT_UPGRADE_HAVE, "You already own this level.");
  add(UI_TEXT_UPGRADE_NO_MONEY, "You do not have enough money for this level.");
  add(UI_TEXT_UPGRADE_NOT_OWNED, "Only the installed level can be sold.");
}

// The closing screens' texts: the win notice's and the championship-won
// notice's (their titles take the profile's name), and the credits, one
// line a string from UI_TEXT_CREDITS_FIRST: a title line, names after a
// blank, a block ended by a "$" line.
void addNoticeTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_WIN_TITLE, "Well done, %s!");
  add(UI_TEXT_WIN_TEXT, "You won the race.");
  add(UI_TEXT_CHAMP_WON_TITLE, "Congratulations, %s!");
  add(UI_TEXT_CHAMP_WON_TEXT, "You have won every track of the championship.");
  add(UI_TEXT_CREDITS_TITLE, "Credits");
  const char* const credits[] = {"Drovak", " A racing game of toy cars", "$", "Demo data", " drovak-mkdata"};
  int32_t id = UI_TEXT_CREDITS_FIRST;
  for (const char* line : credits) add(id++, line);
}

// The map info page's and the race entry's texts: the pictures' label, the
// closed track's note, the chat line's caption and the host's new track;
// the entry's labels, the field's headers, the upgrade levels, the
// cash-short notice and the captions of its buttons.
void addTrackPageTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  // The pictures' label its descriptor list names (the race entry's buttons
  // are the menus' "Race" and "Back").
  for (const gmrCTRLDESC* c = gmrDescMapInfo; c->layout; ++c)
    if (c->id == UI_MAPINFO_SHOTS_LABEL) add(c->stringId, "Pictures");
  add(UI_TEXT_MAPINFO_CLOSED, "This track is not open to you yet.");
  add(UI_TEXT_MAPINFO_CHAT_CAPTION, ":");
  add(UI_TEXT_MAPINFO_ANNOUNCE, "The track is now %s.");
  add(UI_TEXT_RACEENTRY_FEE, "Entry fee");
  add(UI_TEXT_RACEENTRY_REMAINDER, "Left after the fee");
  add(UI_TEXT_RACEENTRY_TRACK, "Track");
  add(UI_TEXT_RACEENTRY_PRIZE, "First prize");
  add(UI_TEXT_RACEENTRY_HEAD_FACE, "Racers");
  const char* const heads[4] = {"Car", "Resonator", "Booster", "Tires"};
  for (int32_t i = 0; i < 4; ++i) add(UI_TEXT_RACEENTRY_HEAD[i], heads[i]);
  add(UI_TEXT_RACEENTRY_LEVEL, "Level %i");
  add(UI_TEXT_RACEENTRY_NO_LEVEL, "None");
}

// The statistics page's texts: the label its descriptor list names, the
// kinds' items and value headers (money, best lap, race times of 3, 5 and 7
// laps), the name and car headers, the shown-as-none texts and the closed
// track's note.
void addStatsTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  for (const gmrCTRLDESC* c = gmrDescStat; c->layout; ++c)
    if (c->id == UI_STAT_LABEL) add(c->stringId, "Show");
  const char* const items[UI_STAT_KINDS] = {"Championship money", "Best lap", "3 laps", "5 laps", "7 laps"};
  const char* const heads[UI_STAT_KINDS] = {"Money", "Lap time", "Race time", "Race time", "Race time"};
  for (int32_t kind = 0; kind < UI_STAT_KINDS; ++kind) {
    add(UI_TEXT_STAT_ITEM[kind], items[kind]);
    add(UI_TEXT_STAT_VALUE_HEAD[kind], heads[kind]);
  }
  add(UI_TEXT_STAT_NAME_HEAD, "Player");
  add(UI_TEXT_STAT_CAR_HEAD, "Car");
  add(UI_TEXT_STAT_NO_VALUE, "-");
  add(UI_TEXT_STAT_NO_CAR, "--");
  add(UI_TEXT_STAT_CLOSED, "This track is not open to you yet.");
}

// The finish screen's texts: the results table's headers, the player's own
// gap, the speed unit, the prize line, the bonus rows and limit (formats of
// an int, an int and a money text), no prize, the money's unit; and the
// profile's record lines ("%s%s": the car's name, the time).
void addFinishTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_FINISH_RACER, "Racer");
  const char* const heads[UI_TEXT_FINISH_HEADS] = {"Place", "Time", "Gap", "Best lap", "Speed"};
  for (int32_t i = 0; i < UI_TEXT_FINISH_HEADS; ++i) add(UI_TEXT_FINISH_HEAD + i, heads[i]);
  add(UI_TEXT_FINISH_OWN_GAP, "You");
  add(UI_TEXT_FINISH_SPEED_UNIT, "km/h");
  add(UI_TEXT_FINISH_PRIZE, "Prize");
  add(UI_TEXT_FINISH_TOTAL, "Total");
  add(UI_TEXT_FINISH_HITS, "Hits: %d");
  add(UI_TEXT_FINISH_LEAD, "Lead: %d s");
  add(UI_TEXT_FINISH_LIMIT, "The bonus is at most %s");
  add(UI_TEXT_FINISH_NO_PRIZE, "No prize this time");
  add(UI_TEXT_FINISH_UNIT, "race");
  add(UI_TEXT_RECORD_LAP, "%s: a new best lap, %s");
  add(UI_TEXT_RECORD_RACE, "%s: a new best race, %s");
}

// The player panel's captions (its name's prefix, rank, car, time, score
// and cash) and the rank titles, lowest first.
void addPlayerPanelTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_PLRPANEL_PREFIX, "Racer");
  add(UI_TEXT_PLRPANEL_RANK, "Rank");
  add(UI_TEXT_PLRPANEL_CAR, "Car");
  add(UI_TEXT_PLRPANEL_TIME, "Time played");
  add(UI_TEXT_PLRPANEL_SCORE, "Score");
  add(UI_TEXT_PLRPANEL_CASH, "Cash");
  static const char* const kRanks[GM_RANK_TITLES] = {"Broke", "Beginner", "Learner", "Amateur", "Driver",
                                                     "Racer", "Pro",      "Expert",  "Master",  "Champion"};
  for (int32_t i = 0; i < GM_RANK_TITLES; ++i) add(GM_TEXT_RANK_FIRST + i, kRanks[i]);
}

// The main menu's buttons' captions (the title, action, back and quit
// question are addMenuTexts').
void addMainMenuTexts(std::vector<StrTabEntry>* t) {
  static const char* const kCaptions[UI_MAIN_MENU_BUTTONS] = {
      "Championship", "Single race", "Time trial", "Multiplayer", "Profiles", "Options", "Demo race", "Credits"};
  for (int32_t i = 0; i < UI_MAIN_MENU_BUTTONS; ++i) {
    const int32_t id = UI_MAIN_MENU_BUTTON[i].caption;
    if (id != UI_TEXT_CHAMPIONSHIP && id != UI_TEXT_SINGLE_RACE && id != UI_TEXT_TIME_TRIAL)
      t->push_back({uint32_t(id), 0, kCaptions[i]});
  }
}

// The texts more than one menu screen shows, once each.
void addSharedMenuTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_OK, "OK");
  add(UI_TEXT_CANCEL, "Cancel");
  add(UI_TEXT_BACK, "Back");
  add(UI_TEXT_SINGLE_RACE, "Single race");
  add(UI_TEXT_TIME_TRIAL, "Time trial");
  add(UI_TEXT_CHAMPIONSHIP, "Championship");
  add(UI_TEXT_CAR_SETUP, "Car set-up");
  add(UI_TEXT_TAB_MAP_INFO, "Track");
  add(UI_TEXT_TAB_STATISTICS, "Records");
  add(UI_TEXT_RACE_REFUSED, "This race cannot start: the track is closed or the car is not yours.");
  add(UI_TEXT_PROFILE_NOT_SAVED, "The player profile could not be saved.");
  add(UI_TEXT_NO_CASH_FOR_FEE, "You do not have enough money for the entry fee.");
}

// The controllers and key-binding pages' and the two-player screens' texts
// (their ids in game/gm_texts.h and ui/options/ui_opt_control.h).
void addControlsTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_OPT_PLAYER[0], "Player 1");
  add(UI_TEXT_OPT_PLAYER[1], "Player 2");
  add(UI_TEXT_OPT_KIND_CAPTION, "Controls");
  add(UI_TEXT_OPT_PAD_CAPTION, "Pad");
  add(UI_TEXT_OPT_SENS_CAPTION, "Sensitivity");
  add(UI_TEXT_OPT_DEAD_CAPTION, "Dead zone");
  const char* const kinds[3] = {"Keyboard", "Pad", "Pad, digital"};
  for (int32_t i = 0; i < 3; ++i) add(UI_TEXT_OPT_KIND[i], kinds[i]);
  const char* const layouts[6] = {"Keys: arrows", "Keys: WASD", "Pad: A", "Pad: B", "Pad: C", "Own keys"};
  for (int32_t i = 0; i < 6; ++i) add(UI_TEXT_OPT_LAYOUT[i], layouts[i]);
  const char* const actions[UI_OPT_KEYS_ROWS] = {"Forward", "Back", "Left",  "Right",
                                                 "Boost",   "Jump", "Brake", "Reset"};
  for (int32_t i = 0; i < UI_OPT_KEYS_ROWS; ++i) add(UI_OPT_KEYS_ROW_IDS[i], actions[i]);
  add(UI_TEXT_OPT_SHOW_FOR_CAPTION, "Keys of");
  add(UI_TEXT_OPT_LAYOUT_CAPTION, "Layout");
  add(UI_TEXT_OPT_SHOW_FOR[0], "Player 1");
  add(UI_TEXT_OPT_SHOW_FOR[1], "Player 2");
  add(UI_TEXT_OPT_KEYS_EXPLAIN, "Enter: change a key. Delete: clear it.");
  add(UI_TEXT_OPT_KEYS_USED_BY_1, "Player 2 uses this key too: %s");
  add(UI_TEXT_OPT_KEYS_USED_BY_2, "Player 1 uses this key too: %s");
  add(UI_TEXT_TWO_ACTION, "Cars");
  add(UI_TEXT_TWO_TAB[1], "Controllers");
  add(UI_TEXT_TWO_TAB[2], "Keys");
  add(UI_TEXT_TWO_MODE_CAPTION, "Race to");
  add(UI_TEXT_TWO_LAPS_CAPTION, "Laps");
  add(UI_TEXT_TWO_DIST_CAPTION, "Lead");
  add(UI_TEXT_TWO_LAPS_MODE, "Laps");
  add(UI_TEXT_TWO_DIST_MODE, "Lead distance");
  add(UI_TEXT_TWO_LAPS_ITEM, "%d laps");
  add(UI_TEXT_TWO_DIST_ITEM, "%d m");
  add(UI_TEXT_TWO_LAPS_EXPLAIN, "The first to finish the laps wins.");
  add(UI_TEXT_TWO_DIST_EXPLAIN, "The first to lead by this distance wins.");
  const char* const levels[3] = {"Booster", "Resonator", "Tires"};
  for (int32_t i = 0; i < 3; ++i) add(UI_TEXT_TWO_LEVEL_CAPTION[i], levels[i]);
  const char* const steps[4] = {"Standard", "Level 1", "Level 2", "Level 3"};
  for (int32_t i = 0; i < 4; ++i) add(UI_TEXT_TWO_LEVEL[i], steps[i]);
}

// The multiplayer screens' texts: the menu's buttons, the create and join
// screens' actions, tabs, hints, items and boxes, and the captions their
// descriptor lists name (found by control id, the lists keeping the ids).
void addMultiTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) { t->push_back({uint32_t(id), 0, text}); };
  add(UI_TEXT_MULTI_CREATE, "Host a race");
  add(UI_TEXT_MULTI_JOIN, "Join a race");
  add(UI_TEXT_MULTI_TWO_PLAYERS, "Two players");
  add(UI_TEXT_NETCREATE_ACTION, "Host");
  add(UI_TEXT_NETCREATE_TAB[0], "Session");
  add(UI_TEXT_NETCREATE_TAB[1], "Player");
  add(UI_TEXT_NETCREATE_HOST_FAILED, "The race could not be hosted.");
  add(UI_TEXT_NET_PORT_HINT, "default");
  add(UI_TEXT_NET_SERVER_HINT, "local network");
  const char* const bpsInfo[5] = {"Modem 28k: two players", "Modem 56k: three players", "ISDN: six players",
                                  "DSL: six players", "LAN: six players"};
  const char* const bps[5] = {"28k", "56k", "ISDN", "DSL", "LAN"};
  const char* const lags[5] = {"100", "200", "300", "500", "1000"};
  for (int32_t i = 0; i < 5; ++i) {
    add(UI_TEXT_NET_BPS_INFO[i], bpsInfo[i]);
    add(UI_TEXT_NET_BPS_ITEM[i], bps[i]);
    add(UI_TEXT_NET_MAX_LAG_ITEM[i], lags[i]);
  }
  add(UI_TEXT_NET_PROVIDER[0], "TCP/IP");
  add(UI_TEXT_NET_PROVIDER[1], "Serial");
  // Named after the player colours of the profiles (gmPlayerGetColor).
  const char* const colours[10] = {"Red",    "Orange", "Green", "Cyan", "Olive",
                                   "Purple", "Teal",   "Blue",  "Pink", "Yellow"};
  for (int32_t i = 0; i < 10; ++i) add(UI_TEXT_NET_COLOUR[i], colours[i]);
  add(UI_TEXT_NETJOIN_ACTION, "Join");
  const char* const tabs[3] = {"Sessions", "Player", "Server"};
  for (int32_t i = 0; i < 3; ++i) add(UI_TEXT_NETJOIN_TAB[i], tabs[i]);
  const char* const heads[5] = {"Name", "Track", "Players", "Laps", "Ping"};
  for (int32_t i = 0; i < 5; ++i) add(UI_TEXT_NETJOIN_HEAD[i], heads[i]);
  add(UI_TEXT_NETJOIN_SEARCH, "Search");
  const char* const sorts[5] = {"Sort: name", "Sort: players", "Sort: laps", "Sort: track", "Sort: ping"};
  for (int32_t i = 0; i < 5; ++i) add(UI_TEXT_NETJOIN_SORT[i], sorts[i]);
  add(UI_TEXT_NETJOIN_FAILED, "The connection failed.");
  add(UI_TEXT_NETJOIN_CONNECTING, "Connecting...");
  add(UI_TEXT_NETJOIN_REFUSED, "The race refused the connection.");
  add(UI_TEXT_NETJOIN_TOO_SLOW, "The connection to this race is too slow.");
  const char* const cars[5] = {"Not allowed", "No upgrades", "Up to level 1", "Up to level 2", "Up to level 3"};
  for (int32_t i = 0; i < 5; ++i) add(UI_TEXT_NETJOIN_CAR_ITEM[i], cars[i]);
  add(UI_TEXT_NETJOIN_LATENCY, "%d ms");
  const struct {
    int32_t control;
    const char* text;
  } captions[] = {
      {4300, "Race name"},  {4302, "Port"},
      {4301, "Connection"}, {4303, "Lag limit"},
      {4305, "Players"},    {4304, "Addresses"},
      {4310, "Line"},       {4400, "Name"},
      {4401, "Colour"},     {4402, "Your name and colour"},
      {4601, "Server"},     {4602, "Connection"},
      {4604, "Port"},       {4800, "Race"},
      {4801, "Players"},    {4802, "Most players"},
      {4803, "Track"},      {4804, "Laps"},
      {4805, "Ping"},       {4809, "Cars allowed"},
  };
  std::vector<int32_t> written;
  for (const gmrCTRLDESC* list :
       {gmrDescNetCreateOpts, gmrDescNetPlayerInfo, gmrDescNetJoinOpts, gmrDescNetJoinServInfo})
    for (const gmrCTRLDESC* c = list; c->layout; ++c)
      for (const auto& caption : captions)
        if (c->id == caption.control && c->stringId &&
            std::find(written.begin(), written.end(), c->stringId) == written.end()) {
          add(c->stringId, caption.text);
          written.push_back(c->stringId);
        }
}

// The lobby's and the network finish's texts: titles, captions, headers,
// items, notices and the chat lines (formats of a name, or of the laps);
// the captions their descriptor lists name, each id once (the network
// screens' lists share some). The options button is the main menu's; the
// colours and the car rules are the network screens'.
void addLobbyTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const std::string& text) {
    for (const StrTabEntry& e : *t)
      if (e.id == static_cast<uint32_t>(id) && e.subId == 0) return;
    t->push_back({uint32_t(id), 0, text});
  };
  add(UI_TEXT_LOBBY_TITLE, "Network race");
  add(UI_TEXT_LOBBY_READY, "Ready");
  add(UI_TEXT_LOBBY_BACK, "Leave");
  const char* const tabs[] = {"Car", "Chat", "Cars allowed"};
  for (int32_t i = 0; i < 3; ++i) add(UI_TEXT_LOBBY_TAB[i], tabs[i]);
  add(UI_TEXT_LOBBY_KICK, "Kick");
  add(UI_TEXT_LOBBY_HEAD_NAME, "Name");
  add(UI_TEXT_LOBBY_HEAD_CAR, "Car");
  const char* const levels[] = {"B", "R", "T", "Ready"};
  for (int32_t i = 0; i < 4; ++i) add(UI_TEXT_LOBBY_HEAD_LEVELS + i, levels[i]);
  add(UI_TEXT_LOBBY_YES, "Yes");
  add(UI_TEXT_LOBBY_NO, "No");
  for (int32_t type = 0; type < DEMO_CAR_TYPES; ++type) add(UI_TEXT_LOBBY_CAR_TYPE + type, kCarNames[type]);
  const char* const items[] = {"None", "Level 1", "Level 2", "Level 3"};
  for (int32_t level = 0; level < GM_PLAYER_LEVELS; ++level) add(UI_TEXT_LOBBY_LEVEL + level, items[level]);
  add(UI_TEXT_LOBBY_CHAT_CAPTION, ":");
  add(UI_TEXT_LOBBY_KICK_SELF, "You cannot kick yourself.");
  add(UI_TEXT_LOBBY_LEAVE, "Leave the network race?");
  add(UI_TEXT_LOBBY_CAR_REFUSED, "The host does not allow this car or its upgrades.");
  add(UI_TEXT_LOBBY_NOT_READY, "Not every player is ready, or a car is not allowed.");
  add(UI_TEXT_LOBBY_ALONE, "A race needs at least two players.");
  add(UI_TEXT_LOBBY_ENDED_BY_HOST, "The host has ended the session.");
  add(UI_TEXT_LOBBY_ENDED_CONN_LOST, "The connection to the host was lost.");
  add(UI_TEXT_LOBBY_ENDED_REMOVED, "The host has sent you away.");
  add(UI_TEXT_LOBBY_ENDED, "The network session has ended.");
  add(UI_TEXT_LOBBY_RULES_CHANGED, "The host changed the cars allowed.");
  add(UI_TEXT_LOBBY_JOINED, "%s has joined");
  add(UI_TEXT_LOBBY_KICKED, "%s was sent away");
  add(UI_TEXT_LOBBY_IS_READY, "%s is ready");
  add(UI_TEXT_LOBBY_NEW_CAR, "%s chose another car");
  add(UI_TEXT_LOBBY_NEW_UPGRADES, "%s changed the upgrades");
  add(UI_TEXT_LOBBY_NEW_COLOUR, "%s has a new colour");
  add(UI_TEXT_LOBBY_NEW_NAME, "Now called %s");
  add(UI_TEXT_LOBBY_LAPS, "%d laps");
  struct Caption {
    int32_t id;
    const char* text;
  };
  const Caption captions[] = {{42904, "Laps"},    {42906, "Track"}, {43000, "Booster"}, {43001, "Resonator"},
                              {43002, "Tires"},   {42300, "Name"},  {43100, "Colour"},  {43211, "Car"},
                              {43212, "Allowed"}, {43500, "Leave"}, {43501, "Menus"},   {43502, "Race again"}};
  for (const gmrCTRLDESC* list :
       {gmrDescLobbyRace, gmrDescLobbyCarSetup, gmrDescLobbyChat, gmrDescLobbyCarRestr, gmrDescMultiFinish})
    for (const gmrCTRLDESC* c = list; c->layout; ++c)
      for (const Caption& k : captions)
        if (k.id == c->stringId) add(k.id, k.text);
}

// The options screen's texts: the tabs (the title is the lobby's options
// button, the cockpit tab the in-race menu's heading), the video, cockpit
// and sound pages' captions, items and help texts (the quick-chat page's
// captions by its descriptor list), each id once.
void addOptionsTexts(std::vector<StrTabEntry>* t) {
  const auto add = [t](int32_t id, const char* text) {
    for (const StrTabEntry& e : *t)
      if (e.id == static_cast<uint32_t>(id) && e.subId == 0) return;
    t->push_back({uint32_t(id), 0, text});
  };
  const char* const tabs[UI_OPTIONS_TABS] = {"Video", "Cockpit",    "Sound",     "Controllers",
                                             "Keys",  "More video", "Quick chat"};
  // The cockpit tab is the in-race menu's cockpit heading, written with its texts.
  for (int32_t i = 0; i < UI_OPTIONS_TABS; ++i)
    if (UI_TEXT_OPTIONS_TAB[i] != UI_TEXT_INRACE_COCKPIT) add(UI_TEXT_OPTIONS_TAB[i], tabs[i]);
  const struct {
    int32_t id;
    const char* text;
  } texts[] = {
      {UI_OPT_VIDEO_RESOLUTION, "Resolution"},
      {UI_OPT_VIDEO_DEPTH, "Colours"},
      {UI_OPT_VIDEO_WINDOW, "In a window"},
      {UI_OPT_VIDEO_TEXQUAL, "Textures"},
      {UI_OPT_VIDEO_RENDERQUAL, "Detail"},
      {UI_OPT_VIDEO_SFXQUAL, "Effects"},
      {UI_OPT_VIDEO_GAMMA, "Brightness"},
      {UI_TEXT_OPTIONS_VIDEO_HEADING, "Display"},
      {UI_TEXT_OPTIONS_DEPTH32, "32 bits"},
      {UI_TEXT_OPTIONS_DEPTH16, "16 bits"},
      {UI_OPT_VIDEO2_TRIPLE, "Triple buffering"},
      {UI_OPT_VIDEO2_LMBRIGHT, "Shadow light"},
      {UI_OPT_VIDEO2_FPS, "Frame limit"},
      {UI_TEXT_OPTIONS_NO_LIMIT, "None"},
      {UI_TEXT_OPTIONS_FPS, "%d a second"},
      {UI_TEXT_OPTIONS_HELP_TRIPLE, "Kept for the setup; the display is not changed by it."},
      {UI_TEXT_OPTIONS_HELP_LMBRIGHT, "Lightens the shadows baked into the levels."},
      {UI_TEXT_OPTIONS_HELP_FPS, "Draws at most this many frames a second."},
      {UI_OPT_COCK_LIST, "Standings"},
      {UI_OPT_COCK_MAP, "Mini-map"},
      {UI_OPT_COCK_ARROW, "Direction arrow"},
      {UI_OPT_COCK_CHAT, "Chat shows"},
      {UI_TEXT_OPTIONS_CHAT_ALL, "All"},
      {UI_TEXT_OPTIONS_CHAT_PLAYERS, "Players"},
      {UI_OPT_SOUND_USE, "Sound effects"},
      {UI_OPT_SOUND_QUALITY, "Sound quality"},
      {UI_OPT_SOUND_VOLUME, "Effects volume"},
      {UI_OPT_SOUND_MUSIC, "Music"},
      {UI_OPT_SOUND_MUSIC_VOLUME, "Music volume"},
      {UI_OPT_SOUND_STYLE, "Music style"},
      {UI_TEXT_OPTIONS_STYLE[0], "Calm"},
      {UI_TEXT_OPTIONS_STYLE[1], "Lively"},
      {UI_TEXT_OPTIONS_STYLE[2], "Mixed"},
      {UI_OPT_SOUND_DEVICE, "Game volume"},
  };
  for (const auto& x : texts) add(x.id, x.text);
  for (const gmrCTRLDESC* c = gmrDescOptCockpit; c->layout; ++c)
    if (c->stringId) add(c->stringId, "Preview");
  const char* const chat[] = {"Quick chat texts", "1", "2", "3", "4", "5", "6", "7"};
  for (const gmrCTRLDESC* c = gmrDescOptChatMsg; c->layout; ++c)
    if (c->stringId)
      add(c->stringId, c->id == UI_OPT_CHAT_HEADER ? chat[0] : chat[1 + (c->id - UI_OPT_CHAT_EDIT)]);
}

// The failure texts of the library's table: what every code of a failed
// start-up stage (5xx, 6xx) and its sub-codes, a map (7xx) and a texture
// (8xx) reports, and the failure report's own texts.
void addFailureTexts(std::vector<StrTabEntry>* t) {
  static const struct {
    uint32_t id;
    const char* text;
  } kFailures[] = {
      {500, "A start-up step failed."},
      {502, "The start-up picture cannot be shown."},
      {504, "The debug module cannot start."},
      {505, "The debug drawing cannot start."},
      {507, "The model database cannot start."},
      {508, "The external model files cannot be opened."},
      {510, "The game camera cannot be made."},
      {511, "The scene cannot be made."},
      {513, "The noise tables cannot be made."},
      {514, "The visibility system cannot start."},
      {515, "The collision system cannot start."},
      {517, "The script system cannot start."},
      {518, "The game's script names cannot be registered."},
      {520, "The configuration script config.gm is missing or damaged."},
      {522, "The slider files cannot be read."},
      {523, "The curve files cannot be read."},
      {524, "The message scripts cannot be read."},
      {525, "The sound manager cannot start."},
      {527, "The renderer cannot start."},
      {529, "No 3D hardware accelerator or monitor was found."},
      {531, "The model database cannot be loaded."},
      {532, "The scripts of the model database cannot be loaded."},
      {533, "The models of the model database cannot be prepared."},
      {535, "The sound channels cannot be loaded."},
      {536, "The sounds cannot be loaded."},
      {538, "No usable 3D driver and screen mode was chosen."},
      {539, "The CD audio address cannot be made."},
      {541, "The music player address cannot be made."},
      {543, "The input address cannot be made."},
      {545, "The input recorder address cannot be made."},
      {547, "The render system address cannot be made."},
      {549, "The animated textures address cannot be made."},
      {551, "The volume manager address cannot be made."},
      {553, "The debug camera address cannot be made."},
      {555, "The visibility volumes address cannot be made."},
      {559, "The game's system addresses cannot be made."},
      {563, "The textures of the model database cannot be made."},
      {565, "The desktop class cannot be registered."},
      {566, "The messages class cannot be registered."},
      {567, "The console class cannot be registered."},
      {568, "The static scene class cannot be registered."},
      {572, "The game's interface classes cannot be registered."},
      {576, "The dummy object class cannot be registered."},
      {577, "The dynamic object class cannot be registered."},
      {581, "The game's classes, faces or player profiles cannot be set up."},
      {586, "The intro cannot be played."},
      {588, "The render device cannot be opened."},
      {591, "The first textures cannot be loaded."},
      {592, "The render system cannot start: 2D drawing, the system font or the console."},
      {593, "The race interface cannot be set up."},
      {595, "The game's controls cannot be set up."},
      {597, "The textures cannot be loaded."},
      {599, "The sound output cannot start."},
      {601, "A game class refused to start."},
      {602, "An error occured during vek_setup processing: a setting is missing."},
      {605, "The command file autoexec.gm cannot be run."},
      {610, "The game's interface cannot be loaded."},
      {1000, "The render device refused the call."},
      {1001, "The render device is not available."},
      {1002, "There is not enough video memory."},
      {1003, "The render device cannot be opened."},
      {700, "The map cannot be loaded."},
      {705, "The game refused to load the map."},
      {707, "The loading screen cannot be shown."},
      {712, "The map shown before cannot be closed."},
      {715, "The map file cannot be read."},
      {717, "The map's level model cannot be set up."},
      {719, "The game cannot take the loaded map."},
      {720, "The map's textures cannot be listed."},
      {722, "The map's prototypes cannot be made."},
      {724, "The map's objects cannot be collected."},
      {726, "The map's scripts cannot be compiled."},
      {728, "The level cannot be converted."},
      {729, "The level cannot be prepared."},
      {730, "The level's collision file (.cdtf) is missing or damaged."},
      {733, "The game cannot prepare the level."},
      {735, "A game class refused the map."},
      {736, "The game cannot start the map."},
      {737, "A setting the map needs is missing."},
      {738, "The map's objects cannot be made."},
      {739, "The map's textures cannot be loaded."},
      {742, "An object of the map refused to start."},
      {745, "The loading screen cannot be closed."},
      {800, "A texture cannot be loaded."},
      {801, "A texture file is missing."},
      {802, "A texture file cannot be read."},
      {803, "A texture picture cannot be copied."},
      {804, "A texture cannot be loaded (error 4)."},
      {805, "A face of a cube texture is missing."},
      {806, "A texture cannot be loaded (error 6)."},
      {807, "A texture cannot be loaded (error 7)."},
      {808, "The game refused a texture."},
      {809, "A texture cannot be loaded (error 9)."},
      {810, "A texture cannot be loaded (error 10)."},
      {811, "A texture cannot be loaded (error 11)."},
      {812, "No texture slot is free."},
      {813, "A texture cannot be put into video memory."},
  };
  for (const auto& f : kFailures) t->push_back({f.id, 0, f.text});
  for (const vekgTEXT& f : VEKG_FAIL_TEXTS) t->push_back({static_cast<uint32_t>(f.id), 0, f.english});
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

std::string codePageText(const char* utf8, int32_t codePage) {
  std::string out;
  for (const char* c = utf8; *c;) {
    const int32_t byte = winCodePageByte(winNextCodePoint(&c), codePage);
    out += static_cast<char>(byte < 0 ? '?' : byte);
  }
  return out;
}

int keepTioError(const char* text) {
  if (g_failure.empty() && text) g_failure = text;
  return 1;
}

bool fail(const std::string& what) {
  std::fprintf(stderr, "drovak-mkdata: %s%s%s\n", what.c_str(), g_failure.empty() ? "" : ": ", g_failure.c_str());
  return false;
}

std::string join(const std::string& a, const char* b) { return a + "/" + b; }

bool makeFolder(const std::string& path) {
  if (winMkdirs(path.c_str()) != 0 || !winIsDirectory(path.c_str())) return fail("cannot create folder " + path);
  return true;
}

bool writeLanguage(const std::string& out) {
  const std::string lang = join(out, DROVAK_LANGUAGE_DIR);
  std::vector<StrTabEntry> game = {
      {DROVAK_TEXT_TITLE, 0, "Drovak"},
      {DROVAK_TEXT_GREETING, DROVAK_SUB_GREETING, "Welcome to Drovak!"},
      {DROVAK_TEXT_GREETING, DROVAK_SUB_PACKED_FILES, "Packed files"},
      {DROVAK_TEXT_GREETING, DROVAK_SUB_SETTINGS, "Settings"},
      {DROVAK_TEXT_GOODBYE, 0, "Goodbye."},
      {DROVAK_TEXT_SESSION_NAME, 0, "Drovak Cup"},  // fits the session name field (10)
      {DROVAK_TEXT_UNLOADING, 0, "Please wait..."},
      {DROVAK_TEXT_CHAT1, 0, "Good luck!"},
      {DROVAK_TEXT_CHAT2, 0, "Well driven!"},
      {DROVAK_TEXT_LOADING, 0, "Loading..."},
      // The beach is the first track.
      {DROVAK_TEXT_TRACK_NAME, 0, "Beach demo"},
      {DROVAK_TEXT_TRACK_TEXT1, 0, "Sand and concrete."},
      {DROVAK_TEXT_TRACK_TEXT2, 0, "Mind the wall."},
      {DROVAK_TEXT_TRACK_TEXT3, 0, "Sea on one side."},
      {DROVAK_TEXT_TRACK_MAP, 0, DEMO_LEVEL_MODEL},
      {DROVAK_TEXT_DEFAULT_PLAYER, 0, DEMO_DEFAULT_PLAYER},
  };
  addRaceTexts(&game);
  addCarTexts(&game);
  addMenuTexts(&game);
  addProfilesTexts(&game);
  addChampionshipTexts(&game);
  addRaceSetupTexts(&game);
  addSetupCarTexts(&game);
  addNoticeTexts(&game);
  addTrackPageTexts(&game);
  addStatsTexts(&game);
  addFinishTexts(&game);
  addMainMenuTexts(&game);
  addPlayerPanelTexts(&game);
  addSharedMenuTexts(&game);
  addMultiTexts(&game);
  addLobbyTexts(&game);
  // The options' tabs reuse the two-player screen's texts they share.
  addControlsTexts(&game);
  addOptionsTexts(&game);
  for (const DrovakText& box : DROVAK_BOX_TEXTS) game.push_back({static_cast<uint32_t>(box.id), 0, box.english});
  for (const demoTEXT& hud : DEMO_HUD_TEXTS) game.push_back({static_cast<uint32_t>(hud.id), 0, hud.english});
  for (const DrovakText& t : DROVAK_HARDWARE_TEXTS) game.push_back({static_cast<uint32_t>(t.id), 0, t.english});
  std::vector<StrTabEntry> system = {{DROVAK_TEXT_TITLE, 0, "Drovak"}};
  for (const vekgTEXT& t : VEKG_DIALOG_TEXTS) system.push_back({static_cast<uint32_t>(t.id), 0, t.english});
  addFailureTexts(&system);
  // The second language: the library's dialogs and reports in Russian (code
  // page 1251), the game's texts as in English.
  std::vector<StrTabEntry> russian = system;
  for (StrTabEntry& e : russian)
    for (const demoTRANSLATION& t : DEMO_RUSSIAN_TEXTS)
      if (e.id == static_cast<uint32_t>(t.id)) e.text = codePageText(t.utf8, WIN_CP_CYRILLIC);
  const struct {
    const char* dir;
    const char* language;
    const std::vector<StrTabEntry>* entries;
  } tables[] = {{DROVAK_LANGUAGE_GAME_DIR, DROVAK_LANGUAGE_DEFAULT, &game},
                {DROVAK_LANGUAGE_SYSTEM_DIR, DROVAK_LANGUAGE_DEFAULT, &system},
                {DROVAK_LANGUAGE_GAME_DIR, DEMO_LANGUAGE_SECOND, &game},
                {DROVAK_LANGUAGE_SYSTEM_DIR, DEMO_LANGUAGE_SECOND, &russian}};
  for (const auto& t : tables) {
    const std::string dir = join(lang, t.dir);
    if (!makeFolder(dir)) return false;
    StrTabWriter w;
    w.header(TABLE_VERSION);
    w.key(TABLE_SEED, TABLE_STEP);
    w.language(t.language);
    w.data(*t.entries);
    const std::string path = join(dir, (std::string(t.language) + "." DROVAK_LANGUAGE_EXT).c_str());
    if (!w.save(path.c_str())) return fail("cannot write " + path);
  }
  return true;
}

bool writeSettings(const std::string& out) {
  vekCFGSTORE* store = vekCfgGetStore(VEKCFG_APP);
  if (!store) return fail("the settings store is not available");
  _veksClear(VEKCFG_APP);
  store->magic = VEKCFG_MAGIC;
  vekStrCopy(store->title, sizeof store->title, "Drovak");
  vekStrCopy(store->description, sizeof store->description, "Drovak demo settings");
  if (!vekCfgAddSection(VEKCFG_APP, DROVAK_SETTINGS_SECTION)) return fail("cannot add a settings section");
  vekCFGVALUE* player = vekCfgAddString(VEKCFG_APP, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_PLAYER, 32);
  vekCFGVALUE* laps = vekCfgAddInt(VEKCFG_APP, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_LAPS);
  vekCFGVALUE* volume = vekCfgAddFloat(VEKCFG_APP, DROVAK_SETTINGS_SECTION, DROVAK_SETTINGS_VOLUME);
  if (!player || !laps || !volume || !vekCfgSetDefault(player, "Player 1") || !vekCfgSetDefault(laps, 3) ||
      !vekCfgSetDefault(volume, 0.75))
    return fail("cannot add the settings values");
  const std::string path = join(out, DROVAK_SETTINGS_FILE);
  if (!_veksWriteFile(VEKCFG_APP, path.c_str(), 0)) return fail("cannot write " + path);
  // The user settings of a configuration folder's first run.
  _veksClear(VEKCFG_APP);
  store->magic = VEKCFG_MAGIC;
  vekStrCopy(store->title, sizeof store->title, "Drovak");
  vekStrCopy(store->description, sizeof store->description, "Drovak user settings");
  if (!vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION)) return fail("cannot add the player section");
  vekCFGVALUE* name =
      vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, GM_PLAYER_NAME_MAX);
  if (!name || !vekCfgSetDefault(name, DEMO_DEFAULT_PLAYER)) return fail("cannot add the player's name");
  // The network game's settings, as the game registers them, the server
  // to look for this machine.
  if (!vekCfgAddSection(VEKCFG_APP, DEMO_NETWORK_SECTION)) return fail("cannot add the network section");
  vekCFGVALUE* provider = vekCfgAddInt(VEKCFG_APP, DEMO_NETWORK_SECTION, "curProviderId");
  vekCFGVALUE* server = vekCfgAddString(VEKCFG_APP, DEMO_NETWORK_SECTION, "serverName", 128);
  vekCFGVALUE* players = vekCfgAddInt(VEKCFG_APP, DEMO_NETWORK_SECTION, "maxPlayersNum");
  vekCFGVALUE* session = vekCfgAddString(VEKCFG_APP, DEMO_NETWORK_SECTION, "sessionName", 128);
  vekCFGVALUE* port = vekCfgAddInt(VEKCFG_APP, DEMO_NETWORK_SECTION, "portNum");
  if (!provider || !server || !players || !session || !port || !vekCfgSetDefault(provider, 0) ||
      !vekCfgSetDefault(server, DEMO_NETWORK_SERVER) || !vekCfgSetDefault(players, DEMO_NETWORK_PLAYERS) ||
      !vekCfgSetDefault(session, DEMO_NETWORK_SESSION) || !vekCfgSetDefault(port, 0))
    return fail("cannot add the network settings");
  const std::string user = join(out, DEMO_USER_SETTINGS_FILE);
  if (!_veksWriteFile(VEKCFG_APP, user.c_str(), 0)) return fail("cannot write " + user);
  return true;
}

// Entries are stored plain: the demo has nothing to hide.
bool writePack(const std::string& out) {
  const std::string path = join(out, DROVAK_PACK_FILE);
  tioPACK* pack = tioPackInitFile(path.c_str(), nullptr, "Drovak demo pack");
  if (!pack) return fail("cannot create " + path);
  bool ok = true;
  for (const PackedText& f : kPacked) {
    const std::string name = std::string(DROVAK_PACK_TEXT_DIR "\\") + f.name;
    ok = ok && tioPackAddFile(pack, name.c_str(), 0) >= 0;
  }
  ok = ok && tioPackStoreHeader(pack) == 1;
  int index = 0;
  for (const PackedText& f : kPacked) {
    std::string copy = f.text;
    ok = ok && tioPackStoreFile(pack, index++, copy.data(), static_cast<int>(copy.size())) == 1;
  }
  if (!ok) {
    // A stream closed in the error state drops its temporary file, so the
    // old pack stays whole. The process ends right after; the record goes with it.
    tiohSetErrorState(pack->handle, 1);
    tiohTermHandle(pack->handle);
    return fail("cannot write " + path);
  }
  if (tioPackCloseFile(pack) != 1) return fail("cannot write " + path);
  return true;
}

// A gentle S-shaped curve of three keys from (0,0) to (1,1).
bool writeCurve(const std::string& out) {
  const std::string dir = join(out, DROVAK_SPLINE_DIR);
  if (!makeFolder(dir)) return false;
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, R3D_SPL_CLAMP, 0);
  if (!s) return fail("cannot create a curve");
  const r3dSPLKEYB2 keys[] = {
      {0, 0.0f, 0.0f, 0.0f, {-0.25f, 0.0f}, {0.25f, 0.0f}},
      {0, 0.0f, 0.5f, 0.5f, {0.35f, 0.3f}, {0.65f, 0.7f}},
      {0, 0.0f, 1.0f, 1.0f, {0.75f, 1.0f}, {1.25f, 1.0f}},
  };
  bool ok = true;
  for (int32_t k = 0; k < 3; ++k) ok = ok && r3dSplInsertKey(s, k, &keys[k]) == k;
  const std::string path = join(dir, DROVAK_SPLINE_DEMO);
  ok = ok && r3dSplExportTxt(s, path.c_str()) == 1;
  r3dSplDestroy(s);
  if (!ok) return fail("cannot write " + path);
  return true;
}

// Writes one text file with the text writer; the stream is written under a
// temporary name and replaces the file only on a clean close.
bool writeText(const std::string& path, const char* text) {
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE);
  if (!h) return fail("cannot create " + path);
  tiohPuts(h, "%s", text);
  if (tiohTermHandle(h) != 1) return fail("cannot write " + path);
  return true;
}

// Race settings that exercise the preprocessor: an include, defines, a
// condition and an expression.
bool writeRaceSettings(const std::string& out) {
  const std::string dir = join(out, DROVAK_RACE_DIR);
  if (!makeFolder(dir)) return false;
  return writeText(join(dir, DROVAK_RACE_INCLUDE), "// Laps of a demo race.\n#define BASE_LAPS 3\n") &&
         writeText(join(dir, DROVAK_RACE_FILE),
                   "// Demo race settings.\n"
                   "#include \"" DROVAK_RACE_INCLUDE
                   "\"\n"
                   "#define BONUS 2\n"
                   "#if BASE_LAPS + BONUS > 4\n" DROVAK_RACE_LAPS
                   " = BASE_LAPS + BONUS\n"
                   "#else\n" DROVAK_RACE_LAPS
                   " = 1\n"
                   "#endif\n");
}

bool writeQV(const std::string& path, modOBJECT* root) {
  tioHANDLE* previous = tioGetHandle();
  tioHANDLE* h = tioInitFile(path.c_str(), TIO_WRITE | TIO_BINARY);
  if (!h) return fail("cannot create " + path);
  tioSetHandle(h);
  // The file names itself without its folder, so the bytes do not depend on
  // where the set is written.
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const int saved = modbSaveFile(name.c_str(), root, nullptr);
  // A stream closed in its error state drops the temporary file.
  if (!saved) tiohSetErrorState(h, 1);
  const int closed = tiohTermHandle(h);
  tioSetHandle(previous);
  if (!saved || closed != 1) return fail("cannot write " + path);
  return true;
}

bool writePicture(const std::string& dir, const std::string& name, pxaPICTURE* picture) {
  const std::string path = dir + "/" + name + ".pxa";
  if (!picture) return fail("cannot make the picture " + name);
  const int ok = pxaWriteFile(path.c_str(), picture);
  pxaDestroyImage(picture);
  if (ok != 1) return fail("cannot write " + path);
  return true;
}

bool writeStraightCurve(const std::string& dir, const std::string& file, float x0, float y0, float x1, float y1) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, R3D_SPL_CLAMP, 0);
  if (!s) return fail("cannot create a curve");
  const float h = (x1 - x0) / 3.0f, d = (y1 - y0) / 3.0f;
  const r3dSPLKEYB2 keys[2] = {{0, 0.0f, x0, y0, {x0 - h, y0 - d}, {x0 + h, y0 + d}},
                               {0, 0.0f, x1, y1, {x1 - h, y1 - d}, {x1 + h, y1 + d}}};
  const std::string path = join(dir, file.c_str());
  const bool ok = r3dSplInsertKey(s, 0, &keys[0]) == 0 && r3dSplInsertKey(s, 1, &keys[1]) == 1 &&
                  r3dSplExportTxt(s, path.c_str()) == 1;
  r3dSplDestroy(s);
  return ok ? true : fail("cannot write " + path);
}

bool writeSliderSection(const std::string& dir, const char* name, const SliderKey* keys, size_t count,
                        int32_t range, const char* why) {
  std::vector<vekSlider> sliders;
  for (size_t i = 0; i < count; i++)
    sliders.push_back(vekgMakeSlider(keys[i].key, 0, 0, range, keys[i].value, 0.0f, 0.0f, why));
  const std::string path = join(dir, (std::string(name) + ".ini").c_str());
  return vekgWriteSliderText(path.c_str(), sliders) ? true : fail("cannot write " + path);
}

}  // namespace mkdata

// ---- public functions ------------------------------------------------------

bool mkdataWriteLanguage(const char* folder) {
  if (!folder || !folder[0]) return mkdata::fail("no output folder");
  return mkdata::makeFolder(folder) && mkdata::writeLanguage(folder);
}

bool mkdataWriteAll(const char* folder) {
  using namespace mkdata;
  if (!folder || !folder[0]) return fail("no output folder");
  const std::string out = folder;
  if (!makeFolder(out)) return false;
  // The model kinds are needed by the model files only; a caller that has
  // the database running keeps it.
  const bool ownDatabase = _modFindKind(MOD_MESH) == nullptr;
  if (ownDatabase && !modInit()) return fail("the model database did not start");
  const bool ok = writeLanguage(out) && writeSettings(out) && writePack(out) && writeCurve(out) &&
                  writeRaceSettings(out) && writeTextures(out) && writeFontPage(out) && writeMainDB(out) &&
                  // the levels copy the car's prototypes
                  mkdataWriteCar(folder) && writeLevel(out) && writeLevelCdtf(out) &&
                  mkdataWriteTestLevel(folder) && mkdataWriteWater(folder) && writeMapReferences(out) &&
                  writeConfig(out) && writeGamelibData(out) && writeScripts(out) && writeFaces(out) &&
                  writeWorldTuning(out) && writeFlareTuning(out) && writeInterface(out) && writeLayout(out) &&
                  writeTrackMaps(out) && writeCreatures(out) && writeBursts(out) && writeDogAndGuard(out) &&
                  writeRoadcars(out) && writeAnimObjects(out) && mkdataWriteEffects(folder) &&
                  mkdataWriteCarWater(folder) &&
                  // after the main database, to which it adds texture nodes
                  writeFonts(out) && writeSounds(out) && writeMedia(out);
  if (ownDatabase) modTerm();
  // The antennas' tuning.
  if (ok && !mkdataWriteAntenna(folder)) return false;
  // The loading screen's and the start-up's pictures.
  if (ok && !writeDesktop(out)) return false;
  if (ok && !mkdataWriteSetup(folder)) return false;
  return ok && mkdataWritePaths(folder);
}
