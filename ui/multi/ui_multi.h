// The multiplayer screens: the multiplayer menu (host, join, two players,
// with the main menu's slide show and the player panel), the network create
// screen (session options and player information pages) that hosts a
// session, and the network join screen (options with the found sessions,
// player information, the chosen session's information) that connects to
// one; both open the lobby screen when the network layer says yes.
// Depends on the menu frame and its pages (ui/frame/), the controls, the
// player panel, the main menu's slide show (ui/menus/), the lobby state, the
// game network layer through the network table (gmNet()) and, for found
// sessions, the network library's session accessors.
// Errors: a page answers 0 from its creation when a control cannot be made or
// a layout key of its section is missing (the screen then refuses to open);
// a failed host or connect shows a message box; a found session's data are
// checked item by item (length and range), a bad item ends its update.
// Ownership: the frame owns the screens' dialogs and items; the found-session
// list is the join screen's and lives until it closes.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_nettable.h"
#include "game/gm_texts.h"

#include <cstdint>

struct netSESSION;

// ---- multiplayer menu ------------------------------------------------------------

constexpr int32_t UI_MULTI_HEADER = 3800, UI_MULTI_ACTION = 3801, UI_MULTI_BACK = 3802;
constexpr int32_t UI_MULTI_CREATE = 3803, UI_MULTI_JOIN = 3804, UI_MULTI_TWO_PLAYERS = 3805;
// The controls of the descriptor list gmrDescMultiplayer.
constexpr int32_t UI_MULTI_SHOTS = 3806, UI_MULTI_PREVIEW = 3807, UI_MULTI_INFO_HEADER = 3808,
                  UI_MULTI_INFO = 3809;
#define UI_MULTI_SECTION "dlgMULTIPLAYER"
// The menu buttons: slot, caption, item (slot 2 stays empty).
struct gmrMULTIBUTTON {
  int32_t slot;
  int32_t caption;
  int32_t id;
};
constexpr int32_t UI_MULTI_BUTTONS = 3;
inline constexpr gmrMULTIBUTTON UI_MULTI_BUTTON[UI_MULTI_BUTTONS] = {
    {0, UI_TEXT_MULTI_CREATE, UI_MULTI_CREATE},
    {1, UI_TEXT_MULTI_JOIN, UI_MULTI_JOIN},
    {3, UI_TEXT_MULTI_TWO_PLAYERS, UI_MULTI_TWO_PLAYERS},
};

int32_t gmrScrMultiplayer(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                          gmpADDRESS* self);

// ---- shared by the create and join screens ---------------------------------------

// The settings the pages read and write (the user settings store).
#define UI_NET_SECTION "Network"
#define UI_NET_MULTI_SECTION "Multiplayer"
#define UI_NET_SESSION_NAME "sessionName"
#define UI_NET_SERVER_NAME "serverName"
#define UI_NET_PORT "portNum"
#define UI_NET_PROVIDER "curProviderId"
#define UI_NET_MAX_PLAYERS "maxPlayersNum"
#define UI_NET_BPS_LEVEL "bpsLevel"
#define UI_NET_MAX_LAG "maxLag"

// Ports above this are refused: such a port is stored as 0 (the default).
constexpr int32_t UI_NET_PORT_MAX = 65535;
constexpr int32_t UI_NET_PORT_DIGITS = 5;
// The characters a port field refuses (letters are refused besides these).
#define UI_NET_PORT_REFUSED "+!\"$-.:?()*,/<>;=%\\[]@#^~_& \x88"
// A text read as a port: its decimal value, 0 for an empty text, one that is
// not all digits or a value above UI_NET_PORT_MAX.
int32_t gmrNetPortValue(const char* text);

// The session and player names: at most this many characters.
constexpr int32_t UI_NET_NAME_MAX = 10;
// Player limits by bandwidth level 0..4, and the players of any session.
constexpr int32_t UI_NET_BPS_LEVELS = GM_NET_BPS_LEVELS;
inline constexpr int32_t UI_NET_MAX_PLAYERS_OF_LEVEL[UI_NET_BPS_LEVELS] = {2, 3, 6, 6, 6};
constexpr int32_t UI_NET_PLAYERS_MIN = 2, UI_NET_PLAYERS_MAX = 6;
// The player count shown for a level: the wanted count clamped into
// UI_NET_PLAYERS_MIN .. the level's maximum (an unknown level: 2..2).
int32_t gmrNetPlayersForLevel(int32_t wanted, int32_t level);
// The lag limits offered (their texts are the language's, read as numbers).
constexpr int32_t UI_NET_MAX_LAG_ITEMS = 5;
constexpr int32_t UI_NET_PROVIDERS = 2;
constexpr int32_t UI_NET_COLOURS = 10;

// The player information page, shared: its section and items.
#define UI_NETPLAYER_SECTION "dlgNETCREATE_PLRINFO"
constexpr int32_t UI_NETPLAYER_NAME = 4400, UI_NETPLAYER_COLOUR = 4401, UI_NETPLAYER_NOTE = 4402;
int32_t gmrPageNetPlayerInfo(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self);

// ---- network create screen --------------------------------------------------------

constexpr int32_t UI_NETCREATE_HEADER = 4000, UI_NETCREATE_ACTION = 4001, UI_NETCREATE_BACK = 4002;
constexpr int32_t UI_NETCREATE_TAB_OPTS = 4003, UI_NETCREATE_TAB_PLAYER = 4004, UI_NETCREATE_TABS = 2;
#define UI_NETCREATE_SECTION "dlgNETCREATE_OPTS"
constexpr int32_t UI_NETCREATE_NAME = 4300, UI_NETCREATE_PROVIDER = 4301, UI_NETCREATE_PORT = 4302,
                  UI_NETCREATE_MAX_LAG = 4303, UI_NETCREATE_IP_LABEL = 4304, UI_NETCREATE_MAX_PLAYERS = 4305,
                  UI_NETCREATE_BPS = 4310, UI_NETCREATE_BPS_INFO = 4311, UI_NETCREATE_IP_LIST = 4312;
// The local addresses listed.
constexpr int32_t UI_NETCREATE_ADDRESSES = 3;
// The message box's result of a failed host.
constexpr int32_t UI_NETCREATE_FAILED_RESULT = 4010;

int32_t gmrScrNetCreate(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
int32_t gmrPageNetCreateOpts(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self);
// The page id the create screen shows (a tab id, or none between pages).
int32_t gmrNetCreateCurrentPage();

// ---- network join screen -----------------------------------------------------------

constexpr int32_t UI_NETJOIN_HEADER = 4100, UI_NETJOIN_ACTION = 4101, UI_NETJOIN_BACK = 4102;
constexpr int32_t UI_NETJOIN_TAB_OPTS = 4103, UI_NETJOIN_TAB_PLAYER = 4104, UI_NETJOIN_TAB_SERVER = 4105,
                  UI_NETJOIN_TABS = 3;
#define UI_NETJOIN_SECTION "dlgNETJOIN_OPTS"
#define UI_NETJOIN_SERVER_SECTION "dlgNETJOIN_SERVINFO"
constexpr int32_t UI_NETJOIN_SERVER = 4601, UI_NETJOIN_PROVIDER = 4602, UI_NETJOIN_PORT = 4604,
                  UI_NETJOIN_TABLE = 4605, UI_NETJOIN_SCROLL = 4606, UI_NETJOIN_SEARCH = 4607,
                  UI_NETJOIN_SORT = 4608;
constexpr int32_t UI_NETJOIN_SORT_SLOT = 4, UI_NETJOIN_SEARCH_SLOT = 5;
constexpr int32_t UI_NETJOIN_SERVER_NAME = 4800, UI_NETJOIN_PLAYERS = 4801, UI_NETJOIN_MAX_PLAYERS = 4802,
                  UI_NETJOIN_TRACK = 4803, UI_NETJOIN_LAPS = 4804, UI_NETJOIN_LAG = 4805, UI_NETJOIN_CAR1 = 4806,
                  UI_NETJOIN_RESTRICTIONS = 4809;
// The table's columns.
constexpr int32_t UI_NETJOIN_COLUMNS = 5;
// The message box results: the connect notice's one button (it cancels the
// connect), and the other boxes'.
constexpr int32_t UI_NETJOIN_CANCEL_RESULT = 4111;
constexpr int32_t UI_NETJOIN_NOTICE_RESULT = 4110;

// The found sessions: at most this many, in the order found; an entry not
// announced for longer than this many seconds leaves the list.
constexpr int32_t UI_NETJOIN_SESSIONS = 16;
constexpr float UI_NETJOIN_SESSION_AGE = 5.0f;
constexpr int32_t UI_NETJOIN_NAME_MAX = 64;  // bytes of a session's name, the terminator included
constexpr int32_t UI_NETJOIN_CARS = 3;
struct gmrSESSIONINFO {
  netSESSION* session;
  int32_t players;
  int32_t maxPlayers;
  int32_t track;    // TRID, 0..9
  int32_t laps;     // NLAP, 0..7
  int32_t started;  // WAIT: the race has started
  char name[UI_NETJOIN_NAME_MAX];
  float age;  // seconds since the last announcement
  int32_t latency;
  int32_t maxLag;  // MLAG
  struct {
    int32_t enabled;     // CARn, 0/1
    int32_t maxUpgrade;  // DETn, 0..3
  } cars[UI_NETJOIN_CARS];
};
// What the network library tells of a found session.
struct gmrSESSIONDESC {
  const char* name;  // null: none
  int32_t players;
  int32_t maxPlayers;
  int32_t latency;
  const void* data;  // the session's tagged data block, as received
  uint32_t size;
};
// An announced session added (while the list has room; a session past the
// last is ignored) or updated: its age 0, its latency, then the data's items
// NLAP, TRID, WAIT, MLAG, CAR1, DET1 .. CAR3, DET3 in this order, each of 4
// bytes and in range; the first missing or bad one ends the update; with all
// of them, the players, the maximum and the name. The entry, or null.
gmrSESSIONINFO* gmrNetJoinUpdate(netSESSION* session, const gmrSESSIONDESC* desc);
// Whether an entry's latency is within its lag limit (unsigned, as the
// limit is).
int32_t gmrNetSessionJoinable(const gmrSESSIONINFO* entry);
// The sort: one key bit (1 name without case, 2 players, 4 laps, 8 track,
// 16 latency), ascending; 0x20 reverses. Below 0 when a goes first.
constexpr int32_t UI_NETJOIN_SORT_NAME = 1, UI_NETJOIN_SORT_PLAYERS = 2, UI_NETJOIN_SORT_LAPS = 4,
                  UI_NETJOIN_SORT_TRACK = 8, UI_NETJOIN_SORT_LATENCY = 16, UI_NETJOIN_SORT_REVERSE = 0x20;
constexpr int32_t UI_NETJOIN_SORT_KEYS = 5;
int32_t gmrNetSessionCompare(const gmrSESSIONINFO* a, const gmrSESSIONINFO* b, int32_t sortMode);
// The key after this one (name, players, laps, track, latency, name again),
// the reverse bit kept.
int32_t gmrNetSessionNextSort(int32_t sortMode);
// The caption of the sort button for a mode's key.
int32_t gmrNetSessionSortCaption(int32_t sortMode);

int32_t gmrScrNetJoin(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
int32_t gmrPageNetJoinOpts(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self);
int32_t gmrPageNetServerInfo(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self);
// The page id the join screen shows (a tab id, or none between pages).
int32_t gmrNetJoinCurrentPage();
