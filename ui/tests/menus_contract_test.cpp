// Contract test of the menus against the demo data the build writes: every
// name the menu and multiplayer screens ask for is there (the language table's string ids
// of the screens' titles, captions, texts and formats; the interface
// database's textures: logo, track shots, upgrades, skins; the face
// pictures; each layout section's keys; the demo map's scene scripts and
// "Beach_1" as a track's map, the championship's prices), a missing one
// failing with its name; then every page opened on the interface harness
// against the demo layout and texts, pushed the way the game pushes it: its
// procedure on the stack, its controls made, nothing logged.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config.h"
#include "game/gamedata.h"
#include "game/gm.h"
#include "game/level/gm_level.h"
#include "game/map/gm_map.h"
#include "game/player/gm_player.h"
#include "gamelib/vekgame.h"
#include "gamelib/vekgdata.h"
#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "modeldb/pictures/pxa.h"
#include "modeldb/proc/modp.h"
#include "testing/fontpage.h"
#include "testing/framework.h"
#include "testing/gnetfake.h"
#include "testing/scratch.h"
#include "testing/uiharness.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "ui/chat/ui_chat.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/finish/ui_finish.h"
#include "ui/frame/ui_frame.h"
#include "ui/lobby/ui_lobby.h"
#include "ui/menus/ui_championship.h"
#include "ui/menus/ui_logo.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_mapinfo.h"
#include "ui/menus/ui_menus.h"
#include "ui/menus/ui_notices.h"
#include "ui/menus/ui_profiles.h"
#include "ui/menus/ui_raceentry.h"
#include "ui/menus/ui_setupcar.h"
#include "ui/menus/ui_singlerace.h"
#include "ui/menus/ui_stats.h"
#include "ui/multi/ui_multi.h"
#include "ui/multi/ui_multi_lobby.h"
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"
#include "ui/texts/ui_texts.h"
#include "ui/twoplayer/ui_twoplayer.h"
#include "ui/ui.h"

namespace {

using namespace drovak::testing;

// Each wait in the page tests is kOpenFrames frames of this step, 8 x 125 = 1000 ms of interface
// time. Both constants are passed together to ui.frames, so shortening one without lengthening the
// other leaves a page less time to finish its fade before its controls are looked up.
constexpr int32_t kFrameMs = 125;
constexpr int32_t kOpenFrames = 8;  // a fade-in and a page switch run out
// The slot count the names test gives txmInit. The page tests don't use it: they hand the texture
// names to the harness instead.
constexpr int32_t kTextureSlots = 256;

// ---- the names ---------------------------------------------------------------------

std::string printed(const char* format, int32_t a, int32_t b) {
  // Holds 63 characters and the terminator; snprintf cuts a longer result, which would then be
  // looked up as a different name. The formats must take int arguments. A format with a single
  // number is called with 0 for b, and the printf family ignores a surplus argument.
  char name[64];
  std::snprintf(name, sizeof name, format, static_cast<int>(a), static_cast<int>(b));
  return name;
}

// Every string id a menu screen of ui/menus and ui/finish asks for, and
// those of what they show: the player and car panels, the rank titles, the
// in-race menu.
std::vector<int32_t> menuStringIds() {
  // The groups follow the screens, so an id shared by several screens stands in several groups.
  // That does no harm, as each id is just looked up; a shared id without a text is reported once
  // for each time it is listed.
  std::vector<int32_t> ids = {
      // main menu
      UI_TEXT_MAIN_MENU_TITLE, UI_TEXT_QUIT, UI_TEXT_QUIT_QUESTION, DROVAK_TEXT_UNLOADING,
      // profiles and the new-player dialog
      UI_TEXT_PROFILES_TITLE, UI_TEXT_PROFILES_BACK, UI_TEXT_PROFILES_NEW, UI_TEXT_PROFILES_DELETE,
      UI_TEXT_PROFILES_FACE, UI_TEXT_PROFILES_NOT_DELETED, UI_TEXT_PROFILES_LAST, UI_TEXT_PROFILES_NONE,
      UI_TEXT_PROFILES_TAKEN, UI_TEXT_PROFILES_NOT_MADE, UI_TEXT_PROFILES_DELETE_QUESTION,
      UI_TEXT_PROFILE_NOT_SAVED, UI_TEXT_OK, UI_TEXT_CANCEL, UI_TEXT_NEWPLAYER_CAPTION,
      // single race, time trial and the race set-up page
      UI_TEXT_SINGLE_RACE, UI_TEXT_TIME_TRIAL, UI_TEXT_MAIN_MENU_TITLE, UI_TEXT_TAB_RACE_SETUP,
      UI_TEXT_TAB_MAP_INFO, UI_TEXT_TAB_STATISTICS, UI_TEXT_CAR_SETUP, UI_TEXT_RACE_REFUSED, UI_TEXT_OK,
      UI_TEXT_RACESUM_LAPS, UI_TEXT_RACESUM_SKILL_CAPTION, UI_TEXT_RACESUM_GHOST_CAPTION, UI_TEXT_RACESUM_CLOSED,
      UI_TEXT_RACESUM_BOOST, UI_TEXT_RACESUM_RESONATOR, UI_TEXT_RACESUM_TIRES, UI_TEXT_RACESUM_NOT_OWNED,
      // map info and statistics
      UI_TEXT_MAPINFO_CLOSED, UI_TEXT_MAPINFO_CHAT_CAPTION, UI_TEXT_MAPINFO_ANNOUNCE, UI_TEXT_STAT_CAR_HEAD,
      UI_TEXT_STAT_CLOSED, UI_TEXT_STAT_NAME_HEAD, UI_TEXT_STAT_NO_CAR, UI_TEXT_STAT_NO_VALUE,
      // championship
      UI_TEXT_CHAMPIONSHIP, UI_TEXT_MAIN_MENU_TITLE, UI_TEXT_TAB_MAP_INFO, UI_TEXT_TAB_STATISTICS,
      UI_TEXT_CAR_SETUP, UI_TEXT_CHAMP_RESET, UI_TEXT_CHAMP_PRACTICE, UI_TEXT_OK, UI_TEXT_RACE_REFUSED,
      UI_TEXT_PROFILE_NOT_SAVED, UI_TEXT_CHAMP_PRACTICE_REFUSED, UI_TEXT_NO_CASH_FOR_FEE,
      UI_TEXT_CHAMP_RESET_QUESTION, UI_TEXT_CHAMP_LOCKED, UI_TEXT_CHAMP_LOCKED_LAST, UI_TEXT_CHAMP_CLOSED,
      UI_TEXT_CHAMP_NO_PLACE, UI_TEXT_CHAMP_INFO_CLOSED, UI_TEXT_CHAMP_INFO_LAST_CLOSED,
      UI_TEXT_CHAMP_INFO_NO_PLACE, UI_TEXT_CHAMP_PRICES, UI_TEXT_CHAMP_PRIZES, UI_TEXT_CHAMP_BEST_PLACE,
      // race entry
      UI_TEXT_RACEENTRY_FEE, UI_TEXT_RACEENTRY_REMAINDER, UI_TEXT_RACEENTRY_TRACK, UI_TEXT_RACEENTRY_PRIZE,
      UI_TEXT_RACEENTRY_HEAD_FACE, UI_TEXT_RACEENTRY_NO_LEVEL, UI_TEXT_NO_CASH_FOR_FEE, UI_TEXT_OK,
      UI_TEXT_RACEENTRY_LEVEL,
      // car set-up
      UI_TEXT_CAR_SETUP, UI_TEXT_BACK, UI_TEXT_OK, UI_TEXT_SETUPCAR_SKIN, UI_TEXT_SETUPCAR_BUY,
      UI_TEXT_SETUPCAR_SELL, UI_TEXT_SETUPCAR_SHORT, UI_TEXT_SETUPCAR_BUY_QUESTION, UI_TEXT_SETUPCAR_SELL_REFUSED,
      UI_TEXT_SETUPCAR_NO_MONEY, UI_TEXT_FORMAT_SETUPCAR_LEVELS, UI_TEXT_FORMAT_SETUPCAR_CAN_BUY,
      UI_TEXT_FORMAT_SETUPCAR_PRICE, UI_TEXT_FORMAT_SETUPCAR_VALUE, UI_TEXT_FORMAT_SETUPCAR_SELL,
      UI_TEXT_UPGRADE_BUY, UI_TEXT_UPGRADE_SELL, UI_TEXT_UPGRADE_PRICE, UI_TEXT_UPGRADE_LATER,
      UI_TEXT_UPGRADE_OWNED, UI_TEXT_UPGRADE_RESALE, UI_TEXT_UPGRADE_BELOW, UI_TEXT_UPGRADE_HAVE,
      UI_TEXT_UPGRADE_NO_MONEY, UI_TEXT_UPGRADE_NOT_OWNED, UI_TEXT_FORMAT_UPGRADE_QUESTION,
      // finish screen
      UI_TEXT_FINISH_RACER, UI_TEXT_FINISH_OWN_GAP, UI_TEXT_FINISH_SPEED_UNIT, UI_TEXT_FINISH_PRIZE,
      UI_TEXT_FINISH_TOTAL, UI_TEXT_FINISH_NO_PRIZE, UI_TEXT_FINISH_UNIT, UI_TEXT_FINISH_HITS, UI_TEXT_FINISH_LEAD,
      UI_TEXT_FINISH_LIMIT,
      // notices and credits
      UI_TEXT_WIN_TITLE, UI_TEXT_WIN_TEXT, UI_TEXT_CHAMP_WON_TITLE, UI_TEXT_CHAMP_WON_TEXT, UI_TEXT_CHAMPIONSHIP,
      UI_TEXT_BACK, UI_TEXT_CREDITS_TITLE, UI_TEXT_MAIN_MENU_TITLE, UI_TEXT_CREDITS_FIRST,
      // the message boxes' answers
      UI_TEXT_MSGBOX_YES, UI_TEXT_MSGBOX_NO};
  // The captions come from the button table itself, so a button added there is checked without a
  // change here.
  for (const gmrMAINBUTTON& b : UI_MAIN_MENU_BUTTON) ids.push_back(b.caption);
  // Walking the two arrays through a pointer loses their lengths, hence the fixed 4: both must
  // have at least four entries, and the number has to follow if they grow.
  for (const int32_t* list : {UI_TEXT_PROFILES_SORT, UI_TEXT_PROFILES_HEAD}) ids.insert(ids.end(), list, list + 4);
  // std::begin and std::end take the length from the array's type, so these lists follow their
  // arrays when entries are added. This works as long as they stay arrays or containers and don't
  // become pointers.
  ids.insert(ids.end(), std::begin(UI_TEXT_RACESUM_SKILL), std::end(UI_TEXT_RACESUM_SKILL));
  ids.insert(ids.end(), std::begin(UI_TEXT_RACESUM_GHOST_ITEM), std::end(UI_TEXT_RACESUM_GHOST_ITEM));
  ids.insert(ids.end(), std::begin(UI_TEXT_RACESUM_GHOST_EXPLAIN), std::end(UI_TEXT_RACESUM_GHOST_EXPLAIN));
  ids.insert(ids.end(), std::begin(UI_TEXT_STAT_ITEM), std::end(UI_TEXT_STAT_ITEM));
  ids.insert(ids.end(), std::begin(UI_TEXT_STAT_VALUE_HEAD), std::end(UI_TEXT_STAT_VALUE_HEAD));
  ids.insert(ids.end(), std::begin(UI_TEXT_CHAMP_HEAD), std::end(UI_TEXT_CHAMP_HEAD));
  ids.insert(ids.end(), std::begin(UI_TEXT_CHAMP_PLACE), std::end(UI_TEXT_CHAMP_PLACE));
  ids.insert(ids.end(), std::begin(UI_TEXT_RACEENTRY_HEAD), std::end(UI_TEXT_RACEENTRY_HEAD));
  ids.insert(ids.end(), std::begin(UI_TEXT_SETUPCAR_TAB), std::end(UI_TEXT_SETUPCAR_TAB));
  ids.insert(ids.end(), std::begin(UI_TEXT_UPGRADE_LABEL), std::end(UI_TEXT_UPGRADE_LABEL));
  // Just the first heading has a name; the others are the ids right after it. The language table
  // must keep them consecutive, with UI_TEXT_FINISH_HEADS as their number. The rank titles below
  // follow the same rule.
  for (int32_t i = 0; i < UI_TEXT_FINISH_HEADS; ++i) ids.push_back(UI_TEXT_FINISH_HEAD + i);
  for (int32_t id : {UI_TEXT_PLRPANEL_PREFIX, UI_TEXT_PLRPANEL_RANK, UI_TEXT_PLRPANEL_CAR, UI_TEXT_PLRPANEL_TIME,
                     UI_TEXT_PLRPANEL_SCORE, UI_TEXT_PLRPANEL_CASH})
    ids.push_back(id);
  for (int32_t i = 0; i < GM_RANK_TITLES; ++i) ids.push_back(GM_TEXT_RANK_FIRST + i);
  // The lobby and the network finish: titles, captions, headers, items,
  // notices, chat lines and the shared texts they show.
  for (int32_t id : {UI_TEXT_LOBBY_TITLE,         UI_TEXT_LOBBY_READY,
                     UI_TEXT_LOBBY_BACK,          UI_TEXT_LOBBY_OPTIONS,
                     UI_DEFAULT_ACTION_CAPTION,   UI_TEXT_TAB_RACE_SETUP,
                     UI_TEXT_TAB_MAP_INFO,        UI_TEXT_LOBBY_KICK,
                     UI_TEXT_LOBBY_HEAD_NAME,     UI_TEXT_LOBBY_HEAD_CAR,
                     UI_TEXT_LOBBY_YES,           UI_TEXT_LOBBY_NO,
                     UI_TEXT_LOBBY_CHAT_CAPTION,  UI_TEXT_MAPINFO_CHAT_CAPTION,
                     UI_TEXT_CHAT_REFUSED,        UI_TEXT_LOBBY_KICK_SELF,
                     UI_TEXT_LOBBY_LEAVE,         UI_TEXT_LOBBY_CAR_REFUSED,
                     UI_TEXT_LOBBY_NOT_READY,     UI_TEXT_LOBBY_ALONE,
                     UI_TEXT_LOBBY_ENDED_BY_HOST, UI_TEXT_LOBBY_ENDED_CONN_LOST,
                     UI_TEXT_LOBBY_ENDED_REMOVED, UI_TEXT_LOBBY_ENDED,
                     UI_TEXT_LOBBY_RULES_CHANGED, UI_TEXT_LOBBY_JOINED,
                     UI_TEXT_LOBBY_KICKED,        UI_TEXT_PLAYER_LEFT,
                     UI_TEXT_LOBBY_IS_READY,      UI_TEXT_LOBBY_NEW_CAR,
                     UI_TEXT_LOBBY_NEW_UPGRADES,  UI_TEXT_LOBBY_NEW_COLOUR,
                     UI_TEXT_LOBBY_NEW_NAME,      UI_TEXT_LOBBY_LAPS,
                     UI_TEXT_SETUPCAR_SKIN,       UI_TEXT_OK,
                     UI_TEXT_MSGBOX_YES,          UI_TEXT_MSGBOX_NO,
                     UI_TEXT_INRACE_QUIT,         GM_TEXT_SYNC_WAIT,
                     UI_TEXT_FINISH_RACER,        UI_TEXT_FINISH_OWN_GAP,
                     UI_TEXT_FINISH_SPEED_UNIT})
    ids.push_back(id);
  ids.insert(ids.end(), std::begin(UI_TEXT_LOBBY_TAB), std::end(UI_TEXT_LOBBY_TAB));
  // Blocks of consecutive ids again: four level headings, then a name per car type and one per
  // level, counted from the block's first id. Raising GM_CAR_COUNT or GM_PLAYER_LEVELS makes this
  // test ask for the ids after the present blocks, so the language table needs texts there.
  for (int32_t i = 0; i < 4; ++i) ids.push_back(UI_TEXT_LOBBY_HEAD_LEVELS + i);
  for (int32_t i = 0; i < GM_CAR_COUNT; ++i) ids.push_back(UI_TEXT_LOBBY_CAR_TYPE + i);
  for (int32_t i = 0; i < GM_PLAYER_LEVELS; ++i) ids.push_back(UI_TEXT_LOBBY_LEVEL + i);
  for (int32_t colour : UI_TEXT_NET_COLOUR) ids.push_back(colour);
  for (int32_t rule : UI_TEXT_NETJOIN_CAR_ITEM) ids.push_back(rule);
  // A descriptor list ends at the entry whose layout is null, so each list must keep that last
  // entry or the walk runs past its end. Entries with a stringId of 0 or less add no caption to
  // the check.
  for (const gmrCTRLDESC* list :
       {gmrDescLobbyRace, gmrDescLobbyCarSetup, gmrDescLobbyChat, gmrDescLobbyCarRestr, gmrDescMultiFinish})
    for (const gmrCTRLDESC* d = list; d->layout; ++d)
      if (d->stringId > 0) ids.push_back(d->stringId);
  // The captions of the menus' descriptor lists, the panels' and the
  // in-race menu's.
  for (const gmrCTRLDESC* list : {gmrDescMain, gmrDescMapInfo, gmrDescRaceSum, gmrDescRaceSumGhost, gmrDescStat,
                                  gmrDescChamp, gmrDescRaceEntry, gmrDescSetCar, gmrDescSetDetail, gmrDescFinish,
                                  gmrDescCarsComm, gmrDescPlayersComm, gmrDescInRace})
    for (const gmrCTRLDESC* d = list; d->layout; ++d)
      if (d->stringId > 0) ids.push_back(d->stringId);
  return ids;
}

// Every string id the multiplayer screens (ui/multi/) ask for: their titles,
// buttons, tabs, boxes, items and hints, and their descriptor lists'
// captions.
std::vector<int32_t> multiStringIds() {
  std::vector<int32_t> ids = {UI_TEXT_MULTIPLAYER,
                              UI_TEXT_MULTI_CREATE,
                              UI_TEXT_MULTI_JOIN,
                              UI_TEXT_MULTI_TWO_PLAYERS,
                              UI_TEXT_MAIN_MENU_TITLE,
                              UI_DEFAULT_ACTION_CAPTION,
                              UI_TEXT_NETCREATE_ACTION,
                              UI_TEXT_NETCREATE_HOST_FAILED,
                              UI_TEXT_NET_PORT_HINT,
                              UI_TEXT_NET_SERVER_HINT,
                              UI_TEXT_NETJOIN_ACTION,
                              UI_TEXT_NETJOIN_SEARCH,
                              UI_TEXT_NETJOIN_FAILED,
                              UI_TEXT_NETJOIN_CONNECTING,
                              UI_TEXT_NETJOIN_REFUSED,
                              UI_TEXT_NETJOIN_TOO_SLOW,
                              UI_TEXT_NETJOIN_LATENCY,
                              UI_TEXT_INRACE_QUIT,
                              UI_TEXT_BACK,
                              UI_TEXT_OK,
                              DROVAK_TEXT_SESSION_NAME};
  // The generic lambda takes the list by reference, so an array argument keeps its length and the
  // whole of it is appended. The ids are captured by reference too and land in the vector returned
  // below.
  const auto all = [&ids](const auto& list) { ids.insert(ids.end(), std::begin(list), std::end(list)); };
  all(UI_TEXT_NETCREATE_TAB);
  all(UI_TEXT_NETJOIN_TAB);
  all(UI_TEXT_NET_BPS_INFO);
  all(UI_TEXT_NET_MAX_LAG_ITEM);
  all(UI_TEXT_NET_BPS_ITEM);
  all(UI_TEXT_NET_PROVIDER);
  all(UI_TEXT_NET_COLOUR);
  all(UI_TEXT_NETJOIN_HEAD);
  all(UI_TEXT_NETJOIN_SORT);
  all(UI_TEXT_NETJOIN_CAR_ITEM);
  for (const gmrCTRLDESC* list : {gmrDescMultiplayer, gmrDescNetCreateOpts, gmrDescNetPlayerInfo,
                                  gmrDescNetJoinOpts, gmrDescNetJoinServInfo})
    for (const gmrCTRLDESC* d = list; d->layout; ++d)
      if (d->stringId > 0) ids.push_back(d->stringId);
  return ids;
}

// Every string id the controllers and key pages and the two-player screens
// ask for: titles, tabs, captions, items, the explanation and the warnings,
// the hot keys' rows, and their descriptor lists' captions.
std::vector<int32_t> controlsStringIds() {
  std::vector<int32_t> ids = {UI_TEXT_MULTI_TWO_PLAYERS, UI_TEXT_TWO_ACTION,           UI_TEXT_BACK,
                              UI_DEFAULT_ACTION_CAPTION, UI_TEXT_SETUPCAR_SKIN,        UI_TEXT_NOTHING_BOUND,
                              UI_TEXT_OPT_KIND_CAPTION,  UI_TEXT_OPT_PAD_CAPTION,      UI_TEXT_OPT_SENS_CAPTION,
                              UI_TEXT_OPT_DEAD_CAPTION,  UI_TEXT_OPT_SHOW_FOR_CAPTION, UI_TEXT_OPT_LAYOUT_CAPTION,
                              UI_TEXT_OPT_KEYS_EXPLAIN,  UI_TEXT_OPT_KEYS_USED_BY_1,   UI_TEXT_OPT_KEYS_USED_BY_2,
                              UI_TEXT_TWO_MODE_CAPTION,  UI_TEXT_TWO_LAPS_CAPTION,     UI_TEXT_TWO_DIST_CAPTION,
                              UI_TEXT_TWO_LAPS_MODE,     UI_TEXT_TWO_DIST_MODE,        UI_TEXT_TWO_LAPS_EXPLAIN,
                              UI_TEXT_TWO_DIST_EXPLAIN,  UI_TEXT_TWO_LAPS_ITEM,        UI_TEXT_TWO_DIST_ITEM};
  const auto all = [&ids](const auto& list) { ids.insert(ids.end(), std::begin(list), std::end(list)); };
  all(UI_TEXT_OPT_PLAYER);
  all(UI_TEXT_OPT_KIND);
  all(UI_TEXT_OPT_LAYOUT);
  all(UI_TEXT_OPT_SHOW_FOR);
  // These ids serve twice: here as the string ids of the rows' captions, and in the page tests as
  // the control ids of the GM_CLASS_HOTKEY items. Renumbering a row therefore means moving its
  // text in the language table as well.
  all(UI_OPT_KEYS_ROW_IDS);
  all(UI_TEXT_TWO_TAB);
  all(UI_TEXT_TWO_LEVEL_CAPTION);
  all(UI_TEXT_TWO_LEVEL);
  for (const gmrCTRLDESC* list : {gmrDescControl, gmrDescControlPlayer, gmrDescTwoPlayersRace,
                                  gmrDescChooseTwoCars, gmrDescCarsCommSplit, gmrDescCarsCommSplit2})
    for (const gmrCTRLDESC* d = list; d->layout; ++d)
      if (d->stringId > 0) ids.push_back(d->stringId);
  return ids;
}

// Every texture a menu screen finds by name.
std::vector<std::string> menuTextures() {
  std::vector<std::string> t = {UI_LOGO_TEXTURE,      UI_BUTTON_FACE,  UI_BUTTON_RADIO_FACE, UI_BUTTON_RACE_FACE,
                                UI_BUTTON_BACK_FACE,  UI_BUTTON_FLARE, UI_TEX_ARROWS,        UI_TEX_PANEL,
                                UI_TEX_PANEL_OUTLINE, UI_HEADER_SKIN,  UI_TEX_SKINS,         UI_PROGRESS_SKIN,
                                UI_SCROLL_SKIN,       UI_SLIDER_SKIN};
  // The bars are numbered from 1, so with UI_BUTTON_BARS at 3 the names would end in _1, _2 and
  // _3.
  for (int32_t i = 1; i <= UI_BUTTON_BARS; ++i) t.push_back("ButtonPodl_right_" + std::to_string(i));
  for (const char* name : uiBackgroundNames) t.emplace_back(name);
  for (const char* name : uiSweepTextureNames) t.emplace_back(name);
  // The shot number starts at -1, not 0, so a track gives DROVAK_TRACK_SHOTS + 1 names: the one
  // gmGetTrackShotName makes for -1 and those of the numbered shots.
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track)
    for (int32_t n = -1; n < DROVAK_TRACK_SHOTS; ++n) {
      // Starts as an empty string, so a call that writes no name adds an empty entry to the list
      // and not whatever the stack held.
      char name[GM_TRACK_NAME_MAX] = "";
      gmGetTrackShotName(track, n, name);
      t.emplace_back(name);
    }
  // In these formats the level counts from 0 and the car type from 1, in that order. For the first
  // car the names run from level 0, type 1 to level GM_PLAYER_LEVELS - 1, type 1. Swapping the two
  // arguments would still print plausible names, but of other pictures.
  for (const char* upgrade : {UI_TEX_UPGRADE_BOOST, UI_TEX_UPGRADE_RESONATOR, UI_TEX_UPGRADE_TIRES})
    for (int32_t level = 0; level < GM_PLAYER_LEVELS; ++level)
      for (int32_t type = 1; type <= GM_CAR_COUNT; ++type) t.push_back(printed(upgrade, level, type));
  // The condition type > 1 sits in the inner loop, so for type 1 that loop ends before its first
  // turn and no skin of the first car is asked for here. The names test looks for that car's
  // pictures as files instead. The later types give two names for each skin.
  for (int32_t type = 1; type <= GM_CAR_COUNT; ++type)
    for (int32_t skin = 1; skin <= GM_PLAYER_LEVELS && type > 1; ++skin) {
      t.push_back(printed(UI_TEX_SKIN_FIRST, type, skin));
      t.push_back(printed(UI_TEX_SKIN_SECOND, type, skin));
    }
  // The options' cockpit preview and its layers.
  t.emplace_back(UI_OPT_COCK_ALL);
  // A letter stands for two pictures, numbered 0 and 1: for a letter x they would be opt_cock_x_0
  // and opt_cock_x_1.
  for (char letter : UI_OPT_COCK_LETTERS)
    for (int32_t n = 0; n < 2; ++n) t.push_back(std::string("opt_cock_") + letter + "_" + std::to_string(n));
  return t;
}

// Every string id the options screen's own pages ask for: the title, the
// tabs, the rows' captions (their ids), items and help texts, the cockpit
// preview's name and the quick-chat captions of the descriptor lists.
std::vector<int32_t> optionsStringIds() {
  std::vector<int32_t> ids = {UI_TEXT_LOBBY_OPTIONS,
                              UI_TEXT_BACK,
                              UI_TEXT_MAIN_MENU_TITLE,
                              UI_DEFAULT_ACTION_CAPTION,
                              UI_TEXT_CHOICE_YES,
                              UI_TEXT_CHOICE_NO,
                              UI_TEXT_CHOICE_ON,
                              UI_TEXT_CHOICE_OFF,
                              UI_TEXT_OPTIONS_VIDEO_HEADING,
                              UI_TEXT_OPTIONS_DEPTH32,
                              UI_TEXT_OPTIONS_DEPTH16,
                              UI_TEXT_OPTIONS_NO_LIMIT,
                              UI_TEXT_OPTIONS_FPS,
                              UI_TEXT_OPTIONS_HELP_TRIPLE,
                              UI_TEXT_OPTIONS_HELP_LMBRIGHT,
                              UI_TEXT_OPTIONS_HELP_FPS,
                              UI_TEXT_OPTIONS_CHAT_ALL,
                              UI_TEXT_OPTIONS_CHAT_PLAYERS,
                              DROVAK_TEXT_CHAT1,
                              DROVAK_TEXT_CHAT2};
  // The tab, style and quality texts are whole arrays and follow their lengths.
  // UI_TEXT_INRACE_QUALITY is shared with the in-race menu, so a change to its items shows on the
  // options pages too.
  ids.insert(ids.end(), std::begin(UI_TEXT_OPTIONS_TAB), std::end(UI_TEXT_OPTIONS_TAB));
  ids.insert(ids.end(), std::begin(UI_TEXT_OPTIONS_STYLE), std::end(UI_TEXT_OPTIONS_STYLE));
  ids.insert(ids.end(), std::begin(UI_TEXT_INRACE_QUALITY), std::end(UI_TEXT_INRACE_QUALITY));
  // Takes the whole range of ids, not a list, so it relies on the video page's rows being numbered
  // without a gap. An id between the two ends that has no text is reported as a missing string
  // even if no row uses it.
  for (int32_t id = UI_OPT_VIDEO_RESOLUTION; id <= UI_OPT_VIDEO_GAMMA; ++id) ids.push_back(id);
  for (int32_t id :
       {UI_OPT_VIDEO2_TRIPLE, UI_OPT_VIDEO2_LMBRIGHT, UI_OPT_VIDEO2_FPS, UI_OPT_COCK_LIST, UI_OPT_COCK_MAP,
        UI_OPT_COCK_ARROW, UI_OPT_COCK_CHAT, UI_OPT_SOUND_USE, UI_OPT_SOUND_QUALITY, UI_OPT_SOUND_VOLUME,
        UI_OPT_SOUND_MUSIC, UI_OPT_SOUND_MUSIC_VOLUME, UI_OPT_SOUND_STYLE, UI_OPT_SOUND_DEVICE})
    ids.push_back(id);
  for (const gmrCTRLDESC* list : {gmrDescOptCockpit, gmrDescOptChatMsg})
    for (const gmrCTRLDESC* c = list; c->layout; ++c)
      if (c->stringId) ids.push_back(c->stringId);
  return ids;
}

// ---- the demo data -------------------------------------------------------------------

// The demo set, written once per run below the scratch folder (the framework
// and the data library must be running).
const std::string& demoSet() {
  // The folder is remembered only after mkdataWriteAll succeeds. After a failure the string stays
  // empty, the caller's assertion on it fails, and the next caller tries to write the set again.
  // Later tests in the same process get the folder without a second write, so a test must not
  // change the files in it.
  static std::string out;
  if (out.empty()) {
    const std::string dir = scratchPath("menus_contract");
    if (mkdataWriteAll(dir.c_str())) out = dir;
  }
  return out;
}

// A file that cannot be opened gives an empty string and no error of its own, so the caller has to
// notice by what it does with the text. Binary mode keeps the bytes and their count as they are on
// disk, as the size is handed on to scrpConvertText.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The layout store as the game's start fills it, from the demo's settings
// folder.
bool loadLayout(const std::string& folder, std::vector<std::string>* failures) {
  // The folder must be among the data paths before gmcLoadLayout looks for the layout, and the
  // load isn't tried when adding it failed. The result is taken from the failures vector, so the
  // caller has to pass an empty one: an old entry in it would turn a good load into false.
  if (gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SETTINGS, folder.c_str(), 0, 0) != 1)
    failures->push_back("settings folder " + folder + " not added");
  else if (gmcLoadLayout() != 1) failures->push_back("the layout of " + folder + " did not load");
  return failures->empty();
}

// Looks in the session settings, where the layout stays from loadLayout until gmcFreeLayout. Asked
// outside that time, it tells nothing about the demo layout.
bool hasKey(const char* section, const std::string& key) {
  return vekCfgHasKey(VEKCFG_SESSION, section, key.c_str()) != 0;
}

// Joins a layout key format, which must take exactly one string, with a control's stem. The result
// is cut at 95 characters, so a longer key would be reported as missing though it stands in the
// layout.
std::string stemKey(const char* format, const char* stem) {
  char key[96];
  std::snprintf(key, sizeof key, format, stem);
  return key;
}

// Puts each entry on an indented line of its own, with the line break in front, so the result can
// follow a message's colon directly. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

// ---- names: one test, every missing name in its message ------------------------------

TEST(MenusContract, EveryNameTheMenusNeedIsInTheDemoData) {
  // Works through the demo data in sections and collects absent names in one vector, so a single
  // run reports them all. ASSERT is kept for what later steps depend on, such as a loaded table or
  // model file, and returns at once without the cleanup further down. The sections set up and undo
  // their own global state: scripts, textures, interface and layout.
  Framework framework;
  ASSERT_TRUE(framework.start({.title = "menus contract test",
                               .parts = Parts::kFramework | Parts::kData | Parts::kModels,
                               .reports = Channels::kErrors}))
      << framework.failure();
  const std::string out = demoSet();
  ASSERT_FALSE(out.empty()) << "the demo set was not written";
  ASSERT_EQ(gmPathInit(), 1);  // the layout is read from the data paths' settings folders
  std::vector<std::string> missing;

  // The language table's strings, and every format row taking its arguments.
  vekSTRTABLE* table = vekLoadTable((out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR
                                           "/" DROVAK_LANGUAGE_DEFAULT "." DROVAK_LANGUAGE_EXT)
                                        .c_str());
  ASSERT_NE(table, nullptr);
  std::vector<int32_t> ids = menuStringIds();
  for (int32_t id : multiStringIds()) ids.push_back(id);
  for (int32_t id : optionsStringIds()) ids.push_back(id);
  for (int32_t id : controlsStringIds()) ids.push_back(id);
  for (int32_t id : ids) {
    const char* text = _vekGetString(table, id);
    if (!text[0] || std::strcmp(text, "???") == 0) missing.push_back("string " + std::to_string(id));
  }
  // The lag limits' texts are their values.
  for (int32_t id : UI_TEXT_NET_MAX_LAG_ITEM)
    if (std::atoi(_vekGetString(table, id)) <= 0)
      missing.push_back("a lag limit as a number: string " + std::to_string(id));
  // Every row must match its caller's arguments, so the expected result is 0. The second call,
  // with null, comes before vekFreeTable below; the fixture's TearDown keeps the same order.
  EXPECT_EQ(gmrCheckFormats(table), 0) << "a format string takes other arguments than its callers pass";
  gmrCheckFormats(nullptr);

  // "Beach_1" is a track's map, the idle demo's; every track's map a level of the set.
  vekSTRTABLE* before = vekCurTable;
  // The demo's table is made the current one just for the gmGetTrackInfo calls, and the old
  // pointer is put back before the table is freed. Otherwise the global would point to freed
  // memory for the rest of the test.
  vekCurTable = table;
  bool beach = false;
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    // Cleared for each track, so a track that writes no map name compares as empty and can't match
    // on the name left by the track before. The null arguments are the details not wanted here.
    char map[GM_TRACK_NAME_MAX] = "";
    gmGetTrackInfo(track, nullptr, map, nullptr, nullptr, nullptr);
    beach = beach || std::strcmp(map, UI_MAIN_MENU_DEMO_MAP) == 0;
  }
  vekCurTable = before;
  if (!beach) missing.push_back(std::string("track map ") + UI_MAIN_MENU_DEMO_MAP);
  vekFreeTable(table);

  // The demo map's scene scripts, the finish showing the table.
  modOBJECT* root = modbLoadPath((out + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB).c_str());
  ASSERT_NE(root, nullptr);
  // The level and the scripts found below belong to the loaded tree and are used only until
  // modDestroy(root). With no level found, the loop reports the level and then each script by
  // name, without touching the null pointer.
  modOBJECT* level = modFindName(root, UI_MAIN_MENU_DEMO_MAP, MOD_MODEL, 0);
  if (!level) missing.push_back(std::string("level model ") + UI_MAIN_MENU_DEMO_MAP);
  for (const char* script : {UI_RACE_ENTRY, UI_MAIN_MENU_DEMO_ENTRY, UI_ENTRY_CHAMPIONSHIP, UI_TWOPLAYERS_ENTRY,
                             GM_SCRIPT_CHAMPIONSHIP_WIN, GM_SCRIPT_LEVEL_FINISH}) {
    const auto* s =
        level ? reinterpret_cast<const modSCRIPT*>(modFindName(level, script, MOD_SCRIPT, 0)) : nullptr;
    if (!s || !s->text) {
      missing.push_back(std::string("script ") + script);
      continue;
    }
    // Built from the stored length, so the search for ShowTable does not depend on the script's
    // text ending in a zero byte.
    const std::string text(s->text, s->length);
    // Two of the six scripts have to call up the finish table and must contain the word ShowTable.
    // For the other four it is enough that the script is there with a text.
    const bool showsTable =
        std::strcmp(script, GM_SCRIPT_LEVEL_FINISH) == 0 || std::strcmp(script, GM_SCRIPT_CHAMPIONSHIP_WIN) == 0;
    if (showsTable && text.find("ShowTable") == std::string::npos)
      missing.push_back(std::string("ShowTable in script ") + script);
  }
  modDestroy(root);

  // The championship's prices: every track's fee, entry and prizes, every
  // car's and upgrade level's price (a missing key leaves the sentinel).
  const std::string champ = readFile(out + "/" DEMO_SCRIPT_DIR "/" GM_SCRIPT_CHAMPIONSHIP);
  // The price calls below read their values from the scripts added here, so this comes first, and
  // gmcTermScripts drops the script again once the prices are read.
  ASSERT_EQ(
      gmcAddScript(scrpConvertText(GM_SCRIPT_CHAMPIONSHIP, champ.c_str(), static_cast<int32_t>(champ.size())), 0),
      1);
  for (int32_t track = 0; track < GM_TRACK_COUNT; ++track) {
    // The sentinel is -1 and only values below 0 are reported, so a price or prize of 0 written in
    // the script is accepted. If AccessCash is absent, access stays -1 and the message names the
    // track, counted from 1: index 0 is reported as "track 1".
    int32_t access = -1, tariff = -1, prizes[3] = {-1, -1, -1};
    gmGetTrackPrices(track, &access, &tariff, prizes);
    const std::string where = std::string(GM_SCRIPT_CHAMPIONSHIP) + " track " + std::to_string(track + 1);
    if (access < 0) missing.push_back(where + " AccessCash");
    if (tariff < 0) missing.push_back(where + " RaceTariff");
    for (int32_t place = 0; place < 3; ++place)
      if (prizes[place] < 0) missing.push_back(where + " Place" + std::to_string(place + 1));
  }
  using Price = int32_t (*)(int32_t, int32_t, int32_t*);
  // The three getters share one signature, so a single loop can test them all. The section format
  // beside each serves just the message, which names the section and key to add to the script.
  const std::pair<const char*, Price> upgrades[] = {{UI_PRICE_BOOST_SECTION, gmrGetBoostPrice},
                                                    {UI_PRICE_RESONATOR_SECTION, gmrGetResonatorPrice},
                                                    {UI_PRICE_TIRES_SECTION, gmrGetTiresPrice}};
  // Types and indices count from 0 in the calls and from 1 in the script's names: type 0, index 0
  // is reported with the numbers 1 and 1. A kind of upgrade has GM_PLAYER_LEVELS - 1 prices, one
  // fewer than its levels, so with four levels the indices would be 0, 1 and 2.
  for (int32_t type = 0; type < GM_CAR_COUNT; ++type) {
    int32_t price = 0;
    if (!gmrGetCarPrice(type, &price)) missing.push_back("price " + printed(UI_PRICE_CAR_SECTION, type + 1, 0));
    for (const auto& [section, get] : upgrades)
      for (int32_t index = 0; index < GM_PLAYER_LEVELS - 1; ++index)
        if (!get(type, index, &price))
          missing.push_back("price " + printed(section, type + 1, 0) + "/" +
                            printed(UI_PRICE_LEVEL_KEY, index + 1, 0));
  }
  gmcTermScripts();

  // The interface database's textures, each with its picture.
  ASSERT_EQ(txmInit(nullptr, kTextureSlots), 1);
  ASSERT_EQ(txmAddPath((out + "/" DEMO_TEXTURE_DIR).c_str(), 1), 1);
  const std::string models = out + "/" DEMO_MODEL_DIR;
  modAddExtPath(models.c_str());
  // The setting is registered, with its size, before it is given a value; the page tests do the
  // same with the player's name.
  vekCfgAddString(VEKCFG_APP, nullptr, "DataLocation", 256);
  vekCfgSetString(VEKCFG_APP, nullptr, "DataLocation", DEMO_INTERFACE_DIR);
  EXPECT_EQ(gmrInitInterfaceFiles(), 1);
  for (const std::string& name : menuTextures()) {
    // The name is compared without regard to case, but the file check below uses it exactly as
    // written. On a case-sensitive file system a picture whose file name differs in case is
    // therefore reported though its texture is listed. An unlisted texture is reported once,
    // without a second line about its picture.
    bool listed = false;
    for (int32_t i = 0; i < gmrGetTexCount() && !listed; ++i)
      listed = strcasecmp(gmrGetTexEntry(i)->slot->name, name.c_str()) == 0;
    if (!listed) missing.push_back("texture " + name);
    else if (!std::filesystem::exists(out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa"))
      missing.push_back("picture " + name + ".pxa");
  }
  gmrInterfaceProc(GMP_TERM_APP, nullptr, 0, 0, nullptr);
  modDelExtPath(models.c_str());
  txmTerm();

  // Car type 0's skins are the demo car's own pictures.
  for (int32_t skin = 1; skin <= GM_PLAYER_LEVELS; ++skin) {
    // The names count car types from 1, so the 1 here is car type 0, the type menuTextures leaves
    // out. Only the files are asked for, not entries in the interface database.
    const std::string name = printed(UI_TEX_SKIN_FIRST, 1, skin);
    if (!std::filesystem::exists(out + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa"))
      missing.push_back("picture " + name + ".pxa");
  }

  // The faces the profiles offer.
  for (int32_t n = 1; n <= DEMO_FACE_COUNT; ++n) {
    const std::string face = "face" + std::to_string(n) + ".tga";
    if (!std::filesystem::exists(out + "/" DEMO_FACES_DIR "/" + face)) missing.push_back("face " + face);
  }
  if (!std::filesystem::exists(out + "/" DEMO_FACES_DIR "/" GM_FACE_DEFAULT_FILE))
    missing.push_back("face " GM_FACE_DEFAULT_FILE);

  // The layout: each descriptor list's laid-out stems in its section (the
  // split of edits and enumerations too), each screen's further keys.
  std::vector<std::string> failures;
  // An EXPECT, not an ASSERT: when the load fails, the loops below still run and name the sections
  // and keys that are absent.
  EXPECT_TRUE(loadLayout(out + "/" DEMO_SLIDER_DIR, &failures)) << joined(failures);
  // The table of lists ends at the entry with a null section. An absent section is reported once
  // and its keys are skipped, as each of them would fail for the same reason.
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    if (!vekCfgFindSection(VEKCFG_SESSION, l->section)) {
      missing.push_back(std::string("layout section ") + l->section);
      continue;
    }
    for (const gmrCTRLDESC* d = l->list; d->layout; ++d) {
      // GMR_LAYOUT_NONE marks a control that takes no place from the layout, so no keys are asked
      // for it. It is a real string, unlike the null layout that ends the list, and so the walk
      // goes on after it.
      if (strcasecmp(d->layout, GMR_LAYOUT_NONE) == 0) continue;
      // An ordinary control needs four keys, its position and size; a class with a split, for
      // which gmrDescHasSplit answers true, needs a fifth. A laid-out control added to a list thus
      // makes this test ask for its keys at once.
      std::vector<const char*> keys = {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY};
      if (gmrDescHasSplit(d->classId)) keys.push_back(UI_LAYOUT_SE);
      for (const char* k : keys)
        if (!hasKey(l->section, stemKey(k, d->layout)))
          missing.push_back(std::string("layout key ") + l->section + "/" + stemKey(k, d->layout));
    }
  }
  // The further keys come in three forms, tested in this order: a rectangle stands for four keys
  // made from its stem; a count of 0 for the key exactly as written; any other count for a
  // numbered series from 0, so a count of 3 asks for numbers 0, 1 and 2.
  for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section; ++k) {
    std::vector<std::string> keys;
    if (k->kind == UI_LAYOUT_RECT)
      for (const char* f : {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY})
        keys.push_back(stemKey(f, k->key));
    else if (k->count == 0) keys.emplace_back(k->key);
    else
      for (int32_t i = 0; i < k->count; ++i) keys.push_back(printed(k->key, i, 0));
    for (const std::string& key : keys)
      if (!hasKey(k->section, key)) missing.push_back(std::string("layout key ") + k->section + "/" + key);
  }

  // The layout goes before the data paths it was loaded through, the reverse of the set-up. Both
  // go before the framework stops below.
  gmcFreeLayout();
  gmPathTerm();
  // The one place where absent names fail the test. The framework's error reports are printed
  // after it, and only when something failed, as they often tell why a name was not found.
  EXPECT_TRUE(missing.empty()) << "missing from the demo data:" << joined(missing);
  if (HasFailure())
    for (const std::string& t : framework.reports.all) std::cerr << "report: " << t << "\n";
  EXPECT_TRUE(framework.stop());
}

// ---- pages: each opened on the demo layout, texts and curves ---------------------------

int32_t rootProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  // Passes everything on to the default dialog procedure. The page tests use it for dialogs that
  // just have to exist: the root below the screens and the race HUD below the network finish.
  return gmpDefDialogProc(message, sender, param, userData, self);
}

// One row for the harness's addClass: the id by which descriptor lists and item lookups name the
// class, its registered name, and the procedure that runs its controls.
struct ControlClass {
  uint32_t id;
  const char* name;
  gmpPROC proc;
};
// SetUp registers each row before the first dialog is pushed. A page whose descriptor list uses a
// further class needs a row here, or expectOpened will report its control as lacking.
const ControlClass kClasses[] = {
    {GM_CLASS_BUTTON, "GMR_Button", gmrButtonProc},
    {GM_CLASS_STATIC, "GMR_Static", gmrStaticProc},
    {GM_CLASS_HEADER, "GMR_Header", gmrHeaderProc},
    {GM_CLASS_PROGRESS, "GMR_Progress", gmrProgressProc},
    {GM_CLASS_PREVIEW, "GMR_AnimPreview", gmrAnimPreviewProc},
    {GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc},
    {GM_CLASS_TABLE, "GMR_Table", gmrTableProc},
    {GM_CLASS_SCROLLBAR, "GMR_VSrollBar", gmrVSrollBarProc},
    {GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc},
    {GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc},
    {GM_CLASS_SLIDER, "GMR_Slider", gmrSliderProc},
    {GM_CLASS_EDIT, "GMR_Edit", gmrEditProc},
    {GM_CLASS_CHAT, "GMR_ChatConsole", gmrChatConsoleProc},
    {GM_CLASS_HOTKEY, "GMR_HotKey", gmrHotKeyProc},
};

// Opens screens on the interface harness with the demo data behind them. SetUp loads the data and
// pushes a bare root dialog; a test then opens a screen with push, changes its page with tab, and
// calls expectOpened after each step, which also empties the log for the next one. TearDown pops
// what is left and frees the data, so a test can end with its screens still open.
class MenusPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The harness starts first because demoSet needs the framework and the data library running. A
    // failed ASSERT here skips the test body, but gtest still calls TearDown, which is why the
    // pointers start as null and are checked there.
    ASSERT_TRUE(ui.start(::testing::UnitTest::GetInstance()->current_test_info()->name(), menuTextures()))
        << ui.failure();
    out = demoSet();
    ASSERT_FALSE(out.empty()) << "the demo set was not written";
    for (const ControlClass& c : kClasses) ASSERT_TRUE(ui.addClass(c.id, c.name, c.proc, UI_CONTROL_PRIORITY));
    // The demo's curves, texts, layout and scripts.
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SPLINE, (out + "/" DROVAK_SPLINE_DIR).c_str(), 0, 0), 1);
    // Comes after the spline folder is added to the paths, as the curves are the demo's own.
    ASSERT_TRUE(ui.loadCurves());
    table = vekLoadTable((out + "/" DROVAK_LANGUAGE_DIR "/" DROVAK_LANGUAGE_GAME_DIR "/" DROVAK_LANGUAGE_DEFAULT
                                "." DROVAK_LANGUAGE_EXT)
                             .c_str());
    ASSERT_NE(table, nullptr);
    // The pages take their texts from the current table, so it is set before any screen is pushed.
    // The result of gmrCheckFormats is not looked at here; the names test is the one that expects
    // it to be 0.
    vekCurTable = table;
    gmrCheckFormats(table);
    std::vector<std::string> failures;
    ASSERT_TRUE(loadLayout(out + "/" DEMO_SLIDER_DIR, &failures)) << joined(failures);
    // Adds every file of the script folder, named by its file name. The directory iterator gives
    // no fixed order, so the demo's scripts must not depend on which is added first.
    for (const auto& entry : std::filesystem::directory_iterator(out + "/" DEMO_SCRIPT_DIR)) {
      const std::string name = entry.path().filename().string();
      const std::string text = readFile(entry.path().string());
      scrpSCRIPT* script = scrpConvertText(name.c_str(), text.c_str(), static_cast<int32_t>(text.size()));
      ASSERT_NE(script, nullptr) << name;
      gmcAddScript(script, 0);
    }
    // The profile of a first start, named by the settings (the faces are checked above).
    const std::string players = ui.dir + "/players";
    // Emptied first, so a profile left by an earlier run in the same folder cannot meet the one
    // created below.
    std::filesystem::remove_all(players);
    std::filesystem::create_directories(players);
    ASSERT_EQ(gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_PLAYER, players.c_str(), 0, 0), 1);
    // A small 16 x 16 picture serves as the profile's face. The fixture keeps the pointer and
    // destroys it in TearDown, after gmPlayerFreeAll.
    face = makeFontPage(16, 16, 8, 8, {});
    ASSERT_TRUE(face);
    profile = gmPlayerCreate(DEMO_DEFAULT_PLAYER, face);
    ASSERT_TRUE(profile);
    gmPlayerSelect(profile);
    vekCfgAddSection(VEKCFG_APP, GM_SETTING_PLAYER_SECTION);
    vekCfgAddString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, 16);
    vekCfgSetString(VEKCFG_APP, GM_SETTING_PLAYER_SECTION, GM_SETTING_PLAYER_NAME, DEMO_DEFAULT_PLAYER);
    // Kept because the lobby test switches to the network modes; TearDown puts it back, so the
    // next test doesn't start in one of them.
    modeBefore = gmGetGameMode();
    // The clock is set before the first dialog is pushed, so fades start from the same time in
    // each test. The root dialog stays below the screens, so popping a test's only screen still
    // leaves a dialog on the stack.
    ui.setClockMs(0);
    root = gmpPushDialog(rootProc, 0, GMPD_STOPCLOSE);
    ASSERT_TRUE(root);
    // Drops what the set-up itself logged. From here on, a report found by expectOpened belongs to
    // the page being opened.
    ui.framework.reports.clear();
  }
  // Prints the reports of a failed test, then pops every dialog above the harness's own, whatever
  // the test left open. The screens go first because they use the profile, scripts, layout and
  // texts released after them, and the harness stops last.
  void TearDown() override {
    if (HasFailure())
      for (const std::string& t : ui.framework.reports.all) std::cerr << "report: " << t << "\n";
    while (gmpGetTopDialog() && gmpGetTopDialog() != ui.dialog()) gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
    gmrMainMenuRestart();
    gmPlayerFreeAll();
    gmcTermScripts();
    gmcFreeLayout();
    gmSetGameMode(modeBefore);
    // The same order as in the names test: the format check and the current table let go of the
    // table before it is freed.
    gmrCheckFormats(nullptr);
    vekCurTable = nullptr;
    if (table) vekFreeTable(table);
    if (face) pxaDestroyImage(face);
    ui.stop();
  }

  // A screen pushed in the menu frame, as a screen or the main menu's
  // button pushes it.
  gmpDIALOG* push(gmpPROC screen) {
    // The dialog runs gmrMenuFrameProc with the screen inside it, so gmrFrameOf finds the screen
    // later. The frames run here let the fade finish, and callers can look at the controls at
    // once. Screens pushed in another way have to run these frames themselves.
    gmpDIALOG* d = ui.pushScreen(gmrMenuFrameProc, screen);
    ui.frames(kOpenFrames, kFrameMs);
    return d;
  }
  // A tab pressed as the tab button tells its screen.
  void tab(gmpDIALOG* d, int32_t id) {
    // The button's control id is the page's id, so the same constant finds the button and is
    // compared with the current page. A failed ASSERT leaves just this helper; the test goes on,
    // and its check of the page then fails as well.
    gmpADDRESS* button = gmpDlgFindItem(d, GM_CLASS_BUTTON, id);
    ASSERT_TRUE(button) << "tab " << id;
    // Sends the screen the notice straight away, with the button as the sender's data, and no
    // mouse message. What is tested is the page switch, not the button's reaction to a click.
    gmpSend(d->self, GMP_NOTIFY, 0, button);
    ui.frames(kOpenFrames, kFrameMs);
  }
  // Opened: the dialog on top running the screen, every control of the
  // lists (but those the mode leaves out) and the further items made,
  // nothing logged.
  struct Item {
    uint32_t classId;
    int32_t id;
  };
  // The ids in notHere are matched by id alone, for all the lists given, and merely excuse a
  // control: the check doesn't fail if it is there after all. Further items are for pages that
  // make controls without a descriptor list, and for those made beside it.
  void expectOpened(const char* what, gmpDIALOG* d, gmpPROC screen, std::vector<const gmrCTRLDESC*> lists,
                    std::vector<Item> items = {}, std::vector<int32_t> notHere = {}) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(d) << what << " was not pushed";
    EXPECT_EQ(gmpGetTopDialog(), d) << what << " is not on top";
    // A screen in the menu frame is known by the frame's screen member, since the dialog's own
    // procedure is then the frame's. For a dialog without a frame, such as the win notice,
    // gmrFrameOf gives null and the dialog's procedure is compared.
    const gmrFRAME* f = gmrFrameOf(d);
    EXPECT_EQ(f ? f->screen : d->self->proc, screen) << what << ": another procedure";
    std::vector<std::string> missing;
    for (const gmrCTRLDESC* list : lists)
      for (const gmrCTRLDESC* c = list; c->layout; ++c)
        if (std::find(notHere.begin(), notHere.end(), c->id) == notHere.end() &&
            !gmpDlgFindItem(d, c->classId, c->id))
          missing.push_back("control " + std::to_string(c->id) + " (" + c->layout + ")");
    for (const Item& i : items)
      if (!gmpDlgFindItem(d, i.classId, i.id)) missing.push_back("item " + std::to_string(i.id));
    EXPECT_TRUE(missing.empty()) << what << " lacks:" << joined(missing);
    // The page must have opened without a single report. The log is then emptied, so a report made
    // during the next push or tab is charged to the page it opens and not to this one.
    EXPECT_TRUE(ui.framework.reports.all.empty()) << what << " logged:" << joined(ui.framework.reports.all);
    ui.framework.reports.clear();
  }

  UiHarness ui;
  std::string out;
  // Also the current table while a test runs; owned here and freed in TearDown.
  vekSTRTABLE* table = nullptr;
  // Freed by gmPlayerFreeAll together with the other profiles, not by the fixture itself. The
  // lobby test passes it to the network layer as the local player.
  gmPLAYER* profile = nullptr;
  pxaPICTURE* face = nullptr;
  gmpDIALOG* root = nullptr;
  int32_t modeBefore = 0;
};

// The profiles screen is opened over the main menu and popped before the credits, so both are
// reached from the main menu. Neither has a descriptor list here, so the controls that must be
// there are named one by one.
TEST_F(MenusPages, MainMenuProfilesAndCredits) {
  expectOpened("main menu", push(gmrScrMainMenu), gmrScrMainMenu, {gmrDescMain});
  expectOpened("profiles", push(gmrScrProfiles), gmrScrProfiles, {},
               {{GM_CLASS_TABLE, UI_PROFILES_TABLE}, {GM_CLASS_SCROLLBAR, UI_PROFILES_SCROLL}});
  gmpPopDialog(gmpGetTopDialog(), 1, 1, 0);
  expectOpened("credits", push(gmrScrCredits), gmrScrCredits, {}, {{GM_CLASS_BUTTON, UI_CREDITS_BACK}});
}

// The race screen makes its controls page by page, so each tab is pressed and checked before the
// next. The screen is popped before the time trial opens, which shares the set-up page's list but
// leaves out two of its controls and adds the ghost's.
TEST_F(MenusPages, SingleRaceAndTimeTrialWithEachTab) {
  gmpDIALOG* d = push(gmrScrSingleRace);
  expectOpened("single race: race set-up", d, gmrScrSingleRace, {gmrDescRaceSum});
  EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_SETUP);
  tab(d, UI_RACE_TAB_MAP_INFO);
  EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_MAP_INFO);
  // The chat line is a network game's.
  expectOpened("single race: map info", d, gmrScrSingleRace, {gmrDescMapInfo}, {},
               {UI_MAPINFO_CHAT, UI_MAPINFO_CHAT_EDIT});
  tab(d, UI_RACE_TAB_STATISTICS);
  EXPECT_EQ(gmrRaceCurrentPage(), UI_RACE_TAB_STATISTICS);
  expectOpened("single race: statistics", d, gmrScrSingleRace, {gmrDescStat});
  gmpPopDialog(d, 1, 1, 0);
  // A time trial has no laps or opponents to choose.
  expectOpened("time trial", push(gmrScrTimeTrial), gmrScrTimeTrial, {gmrDescRaceSum, gmrDescRaceSumGhost}, {},
               {UI_RACESUM_LAPS, UI_RACESUM_SKILL});
}

TEST_F(MenusPages, ChampionshipWithEachTabAndItsRaceEntry) {
  gmpDIALOG* d = push(gmrScrChampionship);
  expectOpened("championship: standings", d, gmrScrChampionship, {gmrDescChamp});
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_STANDINGS);
  tab(d, UI_CHAMP_TAB_MAP_INFO);
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_MAP_INFO);
  expectOpened("championship: map info", d, gmrScrChampionship, {gmrDescMapInfo}, {},
               {UI_MAPINFO_CHAT, UI_MAPINFO_CHAT_EDIT});
  tab(d, UI_CHAMP_TAB_STATISTICS);
  EXPECT_EQ(gmrChampCurrentPage(), UI_CHAMP_TAB_STATISTICS);
  expectOpened("championship: statistics", d, gmrScrChampionship, {gmrDescStat});
  // The race entry as the championship's race button pushes it.
  gmpDIALOG* entry = gmrPushInRace(gmrScrRaceEntry, GM_PUSH_OVERLAY);
  // The race entry is pushed with gmrPushInRace and not with push, so the frames for its opening
  // are run here.
  ui.frames(kOpenFrames, kFrameMs);
  expectOpened("race entry", entry, gmrScrRaceEntry, {gmrDescRaceEntry});
}

TEST_F(MenusPages, CarSetUpWithEachPage) {
  gmpDIALOG* d = push(gmrScrSetupCar);
  expectOpened("car set-up: car", d, gmrScrSetupCar, {gmrDescSetCar});
  // The upgrade tabs have the ids right after the car's tab: kind 0 is UI_SETUPCAR_TAB_CAR + 1,
  // kind 1 the one after it. All kinds show the same descriptor list, so the tab pressed is the
  // only thing that differs between the turns.
  for (int32_t kind = 0; kind < UI_UPGRADE_KINDS; ++kind) {
    tab(d, UI_SETUPCAR_TAB_CAR + 1 + kind);
    expectOpened(("car set-up: upgrade " + std::to_string(kind)).c_str(), d, gmrScrSetupCar, {gmrDescSetDetail});
  }
}

// The multiplayer menu, and the create and join screens with each page, as
// the menu's buttons open them (the network layer's search on the fake).
TEST_F(MenusPages, MultiplayerCreateAndJoinWithEachPage) {
  // Installed before any screen is pushed, so that the search the join screen starts goes to the
  // fake, which counts it.
  GnetFake net;
  ASSERT_TRUE(net.install());
  gmpDIALOG* menu = push(gmrScrMultiplayer);
  expectOpened("multiplayer", menu, gmrScrMultiplayer, {gmrDescMultiplayer});
  gmpDIALOG* create = push(gmrScrNetCreate);
  expectOpened("create: options", create, gmrScrNetCreate, {gmrDescNetCreateOpts});
  tab(create, UI_NETCREATE_TAB_PLAYER);
  EXPECT_EQ(gmrNetCreateCurrentPage(), UI_NETCREATE_TAB_PLAYER);
  expectOpened("create: player", create, gmrScrNetCreate, {gmrDescNetPlayerInfo});
  gmpPopDialog(create, 1, 1, 0);
  gmpDIALOG* join = push(gmrScrNetJoin);
  expectOpened("join: sessions", join, gmrScrNetJoin, {gmrDescNetJoinOpts},
               {{GM_CLASS_BUTTON, UI_NETJOIN_SEARCH}, {GM_CLASS_BUTTON, UI_NETJOIN_SORT}});
  // Opening the join screen must start exactly one search. It is checked before the tabs are
  // pressed, so the count is that of the opening alone.
  EXPECT_EQ(net.finds, 1);
  tab(join, UI_NETJOIN_TAB_PLAYER);
  expectOpened("join: player", join, gmrScrNetJoin, {gmrDescNetPlayerInfo});
  tab(join, UI_NETJOIN_TAB_SERVER);
  EXPECT_EQ(gmrNetJoinCurrentPage(), UI_NETJOIN_TAB_SERVER);
  expectOpened("join: server", join, gmrScrNetJoin, {gmrDescNetJoinServInfo});
}

// The options screen with each of its own pages, as the main menu opens it.
TEST_F(MenusPages, OptionsWithEachOfItsPages) {
  // The quick-chat texts as the settings tree registers them.
  vekCfgAddSection(VEKCFG_APP, UI_OPT_CHAT_SETTINGS);
  // The messages are numbered from 1, and a setting's size has one character more than the longest
  // text, for the terminator. The keys are registered before the screen opens, so its chat page
  // finds them.
  for (int32_t n = 1; n <= UI_OPT_CHAT_MESSAGES; ++n) {
    const std::string key = printed(UI_OPT_CHAT_KEY, n, 0);
    vekCfgAddString(VEKCFG_APP, UI_OPT_CHAT_SETTINGS, key.c_str(), UI_OPT_CHAT_LENGTH + 1);
  }
  gmpDIALOG* d = push(gmrScrOptions);
  // This page has no descriptor list to walk, so two of its rows are looked for: the first and the
  // last of the id range whose captions optionsStringIds collects.
  expectOpened("options: video", d, gmrScrOptions, {},
               {{GM_CLASS_ENUM, UI_OPT_VIDEO_RESOLUTION}, {GM_CLASS_SLIDER, UI_OPT_VIDEO_GAMMA}});
  tab(d, UI_OPTIONS_TAB_COCKPIT);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_COCKPIT);
  expectOpened("options: cockpit", d, gmrScrOptions, {gmrDescOptCockpit}, {{GM_CLASS_ENUM, UI_OPT_COCK_LIST}});
  tab(d, UI_OPTIONS_TAB_SOUND);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_SOUND);
  expectOpened("options: sound", d, gmrScrOptions, {},
               {{GM_CLASS_ENUM, UI_OPT_SOUND_USE}, {GM_CLASS_SLIDER, UI_OPT_SOUND_DEVICE}});
  tab(d, UI_OPTIONS_TAB_VIDEO2);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_VIDEO2);
  expectOpened("options: more video", d, gmrScrOptions, {}, {{GM_CLASS_ENUM, UI_OPT_VIDEO2_FPS}});
  tab(d, UI_OPTIONS_TAB_CHAT);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_CHAT);
  expectOpened("options: quick chat", d, gmrScrOptions, {gmrDescOptChatMsg});
  // The controllers and key pages, the options screen's tabs too.
  tab(d, UI_OPTIONS_TAB_CONTROLS);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_CONTROLS);
  expectOpened("options: controllers", d, gmrScrOptions, {gmrDescControl});
  tab(d, UI_OPTIONS_TAB_KEYS);
  EXPECT_EQ(gmrOptionsCurrentPage(), UI_OPTIONS_TAB_KEYS);
  // The key page makes its rows outside the descriptor list: a heading and one hot key for each
  // row id. A row added to UI_OPT_KEYS_ROW_IDS is expected here, and in the two-player test,
  // without further changes.
  std::vector<Item> rows = {{GM_CLASS_STATIC, UI_OPT_KEYS_HEADING}};
  for (int32_t id : UI_OPT_KEYS_ROW_IDS) rows.push_back({GM_CLASS_HOTKEY, id});
  expectOpened("options: keys", d, gmrScrOptions, {gmrDescControlPlayer}, rows);
}

// The two-player screen from the multiplayer menu's button with each of its
// pages (the race page, the controllers and key pages), and the two-car
// choice its action opens.
TEST_F(MenusPages, TwoPlayersWithEachPageAndTheCars) {
  // The game's defaults of the split-screen end (200 m lead).
  ASSERT_TRUE(setSettingInt("TwoPlayers", "lagType", 1));
  ASSERT_TRUE(setSettingInt("TwoPlayers", "lagMetre", 200));
  gmpDIALOG* d = push(gmrScrTwoPlayers);
  expectOpened("two players: race", d, gmrScrTwoPlayers, {gmrDescTwoPlayersRace});
  EXPECT_EQ(gmrTwoPlayersCurrentPage(), UI_TWO_TAB_RACE);
  // The controllers and key pages have the two ids after the race page's. They use the same
  // descriptor lists and rows as the options screen, so a change to those pages has to work in
  // both screens.
  tab(d, UI_TWO_TAB_RACE + 1);
  EXPECT_EQ(gmrTwoPlayersCurrentPage(), UI_TWO_TAB_RACE + 1);
  expectOpened("two players: controllers", d, gmrScrTwoPlayers, {gmrDescControl});
  tab(d, UI_TWO_TAB_RACE + 2);
  EXPECT_EQ(gmrTwoPlayersCurrentPage(), UI_TWO_TAB_RACE + 2);
  std::vector<Item> rows = {{GM_CLASS_STATIC, UI_OPT_KEYS_HEADING}};
  for (int32_t id : UI_OPT_KEYS_ROW_IDS) rows.push_back({GM_CLASS_HOTKEY, id});
  expectOpened("two players: keys", d, gmrScrTwoPlayers, {gmrDescControlPlayer}, rows);
  // Opened over the two-player screen, which stays on the stack below. The two previews, one for
  // each player, are looked for by their ids as they are not taken from the list.
  expectOpened("two players: cars", push(gmrScrChooseTwoCars), gmrScrChooseTwoCars, {gmrDescChooseTwoCars},
               {{GM_CLASS_PREVIEW, UI_SPLITPANEL_PREVIEW[0]}, {GM_CLASS_PREVIEW, UI_SPLITPANEL_PREVIEW[1]}});
}

TEST_F(MenusPages, FinishScreenAndTheNotices) {
  // As the finish script's ShowTable and the championship's last race push them.
  gmpDIALOG* finish = gmrPushInRace(gmrScrFinish, GM_PUSH_LIVE_OVERLAY);
  ui.frames(kOpenFrames, kFrameMs);
  expectOpened("finish screen", finish, gmrScrFinish, {gmrDescFinish});
  gmpPopDialog(finish, 1, 1, 0);
  // Pushed as a plain dialog, without the menu frame, so expectOpened compares the dialog's own
  // procedure here. The championship notice below goes through push and is checked by its frame.
  gmpDIALOG* win = gmpPushDialog(gmrScrWinNotice, 0, 0);
  ui.frames(kOpenFrames, kFrameMs);
  expectOpened("win notice", win, gmrScrWinNotice, {},
               {{GM_CLASS_STATIC, UI_WIN_TITLE}, {GM_CLASS_STATIC, UI_WIN_TEXT}});
  gmpPopDialog(win, 1, 1, 0);
  expectOpened("championship won", push(gmrScrChampionshipWon), gmrScrChampionshipWon, {},
               {{GM_CLASS_STATIC, UI_CHAMP_WON_TITLE}, {GM_CLASS_STATIC, UI_CHAMP_WON_TEXT}});
}

// The network screens as a session's host and a client meet them: the
// lobby with each of its pages (the host's kick button on the race page,
// the skin button on the car set-up page), and the network finish over the
// race HUD; the lobby state real, the network table's sends recorded.
TEST_F(MenusPages, LobbyWithEachPageAndTheNetworkFinish) {
  GnetFake net;
  ASSERT_TRUE(net.install());
  // The network race state is installed and its data blocks made once, before the first mode; the
  // blocks are freed at the end, after the last dialog that could use them is gone.
  ASSERT_EQ(gmRaceNet_Install(), 1);
  ASSERT_EQ(gmRaceNet_CreateDataBlocks(), 1);
  for (int32_t mode : {GM_MODE_NET_SERVER, GM_MODE_NET_CLIENT}) {
    SCOPED_TRACE(mode);
    // Set before the local player and the lobby are made, as what the lobby shows depends on the
    // mode. Each turn builds both anew and takes them down again, so the client's turn starts
    // without the host's state.
    gmSetGameMode(mode);
    ASSERT_EQ(gmRaceNet_InitLocalPlayer(profile), 1);
    gmpDIALOG* d = push(gmrScrLobby);
    // Asked for in the host's turn only. In the client's turn the list is empty, so the test
    // doesn't look for the button, nor does it check that there is none.
    const std::vector<Item> kick = {{GM_CLASS_BUTTON, UI_LOBBY_KICK}};
    expectOpened("lobby: race", d, gmrScrLobby, {gmrDescLobbyRace},
                 mode == GM_MODE_NET_SERVER ? kick : std::vector<Item>{});
    // The lobby opens on the race page, so the rows begin with the next one and end with the race
    // page again. The last turn thus checks that the first page is made anew after the others have
    // been shown.
    const struct {
      int32_t tab;
      const char* what;
      const gmrCTRLDESC* list;
    } pages[] = {{UI_LOBBY_TAB_MAP_INFO, "lobby: map info", gmrDescMapInfo},
                 {UI_LOBBY_TAB_CAR_SETUP, "lobby: car set-up", gmrDescLobbyCarSetup},
                 {UI_LOBBY_TAB_CHAT, "lobby: chat", gmrDescLobbyChat},
                 {UI_LOBBY_TAB_RULES, "lobby: cars allowed", gmrDescLobbyCarRestr},
                 {UI_LOBBY_TAB_RACE, "lobby: race again", gmrDescLobbyRace}};
    for (const auto& p : pages) {
      tab(d, p.tab);
      EXPECT_EQ(gmrLobbyCurrentPage(), p.tab);
      // The map info page shows the chat instead of the pictures in a
      // network game.
      expectOpened(p.what, d, gmrScrLobby, {p.list}, {},
                   p.list == gmrDescMapInfo
                       ? std::vector<int32_t>{UI_MAPINFO_SHOTS, UI_MAPINFO_SHOT_ENUM, UI_MAPINFO_SHOTS_LABEL}
                       : std::vector<int32_t>{});
    }
    // The lobby is closed before the local player it shows is ended, the reverse of how they were
    // made.
    gmpPopDialog(d, 1, 1, 0);
    gmRaceNet_TermLocalPlayer(profile);
  }
  // The network finish as the finish script pushes it over the race HUD.
  gmSetGameMode(GM_MODE_NET_SERVER);
  gmpDIALOG* hud = gmpPushDialog(rootProc, 0, GM_PUSH_HUD);
  ASSERT_TRUE(hud);
  // The finish is pushed while a HUD dialog is known to the game, as it would be in a race. The
  // bare dialog is enough, since its content is not looked at.
  gmfSetRaceHud(hud);
  gmpDIALOG* finish = gmrPushInRace(gmrScrNetFinish, GM_PUSH_LIVE_OVERLAY);
  ui.frames(kOpenFrames, kFrameMs);
  expectOpened("network finish", finish, gmrScrNetFinish, {gmrDescMultiFinish});
  gmpPopDialog(finish, 1, 1, 0);
  // The game lets go of the HUD before the dialog is popped, so it doesn't keep a pointer to a
  // dialog that is gone.
  gmfSetRaceHud(nullptr);
  gmpPopDialog(hud, 1, 1, 0);
  gmRaceNet_FreeDataBlocks();
}

}  // namespace
