// The text ids of the game's string table: the one place each is named,
// for the game, the cars, the race and the interface's screens alike
// (scripts/check-ids.sh keeps every id to one name and its name here). The
// library's own texts are in gamelib/vekgame.h. The demo data builder writes
// the tables from these names.
// Depends on nothing. Errors, threads: constants only. Ownership: string
// literals.
#pragma once

#include <cstdint>

// ---- The game table ---------------------------------------------------------

constexpr int32_t DROVAK_TEXT_TITLE = 1;
constexpr int32_t DROVAK_TEXT_GREETING = 100;  // sub-id 0
constexpr int32_t DROVAK_SUB_GREETING = 0;
constexpr int32_t DROVAK_SUB_PACKED_FILES = 1;  // "packed files" heading
constexpr int32_t DROVAK_SUB_SETTINGS = 2;      // "settings" heading
constexpr int32_t DROVAK_TEXT_GOODBYE = 101;
constexpr int32_t DROVAK_TEXT_SESSION_NAME = 410;  // default network session name
constexpr int32_t DROVAK_TEXT_UNLOADING = 10800;   // corner caption while a map unloads
constexpr int32_t DROVAK_TEXT_CHAT1 = 20090;       // default quick chat texts 1 and 2
constexpr int32_t DROVAK_TEXT_CHAT2 = 20091;
// Per track t (0..9): display name, three description lines, map name (the
// level model's name the loaded map is matched against).
constexpr int32_t DROVAK_TEXT_TRACK_NAME = 40000;
constexpr int32_t DROVAK_TEXT_TRACK_TEXT1 = 40020;
constexpr int32_t DROVAK_TEXT_TRACK_TEXT2 = 40030;
constexpr int32_t DROVAK_TEXT_TRACK_TEXT3 = 40040;
constexpr int32_t DROVAK_TEXT_TRACK_MAP = 40050;
constexpr int32_t DROVAK_TEXT_LOADING = 41920;  // under the loading and start-up pictures
// The cockpit: the caption of the last lap time, the demo race's notice.
constexpr int32_t DROVAK_TEXT_LAST_LAP = 41900;
constexpr int32_t DROVAK_TEXT_DEMO_RACE = 41903;
// The race set-up's names: car type t (0..2) at 40220 + t, AI player n
// (1..7) at 40500 + n - 1, the two split-screen players at 40508 and 40509.
constexpr int32_t DROVAK_TEXT_CAR_TYPE = 40220;
constexpr int32_t DROVAK_TEXT_AI_NAME = 40500;
constexpr int32_t DROVAK_TEXT_SPLIT_NAME = 40508;
constexpr int32_t DROVAK_TEXT_DEFAULT_PLAYER = 40507;  // the name of the first profile
// The race's event texts: "%s" the car's name, and for a lap "%s" its
// ordinal, the text at lap + DROVAK_TEXT_LAP_ORDINAL, where the language
// files keep them. Laps 10, 11 and 17..19 meet the interface's choice and
// unbound-key texts there (12, 13, 19..21), which win.
constexpr int32_t DROVAK_TEXT_PEOPLE_HIT = 20103;  // a person kicked or threw a car (its name)
constexpr int32_t DROVAK_TEXT_CAR_FINISHED = 20106;
constexpr int32_t DROVAK_TEXT_CAR_LAP = 20108;
// The resets' texts, "%s" the car's name: shot, drowned, put back from a
// reset zone.
constexpr int32_t DROVAK_TEXT_CAR_SHOT = 20102;
constexpr int32_t DROVAK_TEXT_CAR_DROWNED = 20105;
constexpr int32_t DROVAK_TEXT_CAR_RESET = 20107;
constexpr int32_t DROVAK_TEXT_LAP_ORDINAL = 2;

// ---- Texts of the start-up's error boxes ------------------------------------
// By their ids in the game table, each with the English text a box shows,
// after its id, when the language's table lacks it; the language files carry
// them all.

struct DrovakText {
  int32_t id;
  const char* english;
};
constexpr int32_t DROVAK_TEXT_NO_3D_DRIVER = 400;  // the hardware dialog's three
constexpr int32_t DROVAK_TEXT_NO_VIDEO_MODE = 401;
constexpr int32_t DROVAK_TEXT_NO_WINDOW_MODE = 402;
constexpr int32_t DROVAK_TEXT_NO_PROFILE = 403;  // the first profile cannot be made
constexpr int32_t DROVAK_TEXT_PROFILE_NOT_SAVED = 404;
constexpr int32_t DROVAK_TEXT_NO_DEFAULT_FACE = 405;
constexpr DrovakText DROVAK_BOX_TEXTS[] = {
    {DROVAK_TEXT_NO_3D_DRIVER, "No 3D hardware driver was found."},
    {DROVAK_TEXT_NO_VIDEO_MODE, "The 3D driver offers no usable screen mode."},
    {DROVAK_TEXT_NO_WINDOW_MODE, "The 3D driver cannot run the game in a window."},
    {DROVAK_TEXT_NO_PROFILE, "The first player profile cannot be made."},
    {DROVAK_TEXT_PROFILE_NOT_SAVED, "The first player profile cannot be saved."},
    {DROVAK_TEXT_NO_DEFAULT_FACE, "The default face picture cannot be found."},
};

// The start-up hardware dialog's texts by their control ids (its caption is
// DROVAK_TEXT_TITLE).
constexpr DrovakText DROVAK_HARDWARE_TEXTS[] = {
    {1038, "Please select 3D hardware driver from list:"},
    {1043, "Run game in window mode"},
    {1051, "Reset 'gamma' by default"},
    {1050, "Select sound driver:"},
    {1041, "Show this dialog only when the <Shift> key is down"},
    {1036, "Continue"},
    {1037, "Quit"},
};
constexpr const char* drovakHardwareText(int32_t id) {
  for (const DrovakText& t : DROVAK_HARDWARE_TEXTS)
    if (t.id == id) return t.english;
  return "";
}

// ---- The players' profiles --------------------------------------------------
// The first of the rank titles (GM_RANK_TITLES, game/player/gm_player.h).
constexpr int32_t GM_TEXT_RANK_FIRST = 40550;

// ---- The scene scripts ------------------------------------------------------
// "Waiting for the other players": the box ShowSync opens, the race HUD's
// notice of the host's restart and the in-race menu's wait for the host
// (their button and result: UI_TEXT_INRACE_QUIT).
constexpr int32_t GM_TEXT_SYNC_WAIT = 42110;

// ---- The world: collisions --------------------------------------------------
// Race event: a dog bit the car ("%s" its name).
constexpr int32_t OCOL_TEXT_DOG = 20109;

// ---- The world: road cars ---------------------------------------------------
constexpr int32_t RDCR_TEXT_PUSH = 20104;  // race event: a road car hit the car ("%s" its name)

// ---- The interface: the cockpit's gauges (ui/cockpit) -----------------------
// The texts under the dials.
constexpr int32_t UI_TEXT_SPEED = 41901;
constexpr int32_t UI_TEXT_BOOST = 41902;

// ---- The interface: controls (ui/controls) ----------------------------------
// The captions of a question's two answers (string ids).
constexpr int32_t UI_TEXT_MSGBOX_YES = 10008, UI_TEXT_MSGBOX_NO = 10009;
// The items become language strings UI_TEXT_CHOICE_NO (value 0) and
// UI_TEXT_CHOICE_YES (value 1), or UI_TEXT_CHOICE_OFF and UI_TEXT_CHOICE_ON;
// the first chosen.
constexpr int32_t UI_TEXT_CHOICE_YES = 12, UI_TEXT_CHOICE_NO = 13;
constexpr int32_t UI_TEXT_CHOICE_ON = 20, UI_TEXT_CHOICE_OFF = 21;
// The language string of the characters a chat line's edit field refuses.
constexpr int32_t UI_TEXT_CHAT_REFUSED = 28;
// The language string an unbound slot shows (also the choice of no device).
constexpr int32_t UI_TEXT_NOTHING_BOUND = 19;

// ---- The interface: descriptor lists (ui/desc) ------------------------------
// The in-race menu's buttons: resume, quit ("Abort", also the one button of
// the race HUD's notices and of every wait for the other players), reset,
// race again.
constexpr int32_t UI_TEXT_INRACE_RESUME = 10070, UI_TEXT_INRACE_QUIT = 10062, UI_TEXT_INRACE_RESET = 42000,
                  UI_TEXT_INRACE_AGAIN = 10067;
// The texts of the car name's and the cash caption's statics.
constexpr int32_t UI_TEXT_CARPANEL_NAME = 41500, UI_TEXT_CARPANEL_CASH = 41501;

// ---- The interface: the finish screen (ui/finish) ---------------------------
// Texts: the column headers (the racer, then from 41301 on the place, time,
// gap, best lap and speed), the player's own gap, the speed unit, the prize
// and total captions, no prize, the currency's unit; the formats of the
// bonus rows and limit are with the formats below, the
// buttons' captions in the descriptor list.
constexpr int32_t UI_TEXT_FINISH_RACER = 41300, UI_TEXT_FINISH_HEAD = 41301, UI_TEXT_FINISH_OWN_GAP = 41306,
                  UI_TEXT_FINISH_SPEED_UNIT = 41307, UI_TEXT_FINISH_PRIZE = 41308, UI_TEXT_FINISH_TOTAL = 41309,
                  UI_TEXT_FINISH_NO_PRIZE = 41320, UI_TEXT_FINISH_UNIT = 41404;

// ---- The interface: the screen frame (ui/frame) -----------------------------
constexpr int32_t UI_DEFAULT_ACTION_CAPTION = 10007;

// ---- The interface: the championship (ui/menus) -----------------------------
// Texts: the menu buttons reset and practice (the title, tabs, back and the
// other answers are the shared ones).
constexpr int32_t UI_TEXT_CHAMP_RESET = 10053, UI_TEXT_CHAMP_PRACTICE = 10054;
// Message boxes: a practice refused, the reset question, a closed track
// (score too low), the last track closed for want of first places.
constexpr int32_t UI_TEXT_CHAMP_PRACTICE_REFUSED = 40916, UI_TEXT_CHAMP_RESET_QUESTION = 40927,
                  UI_TEXT_CHAMP_LOCKED = 40928, UI_TEXT_CHAMP_LOCKED_LAST = 40929;
// Texts: the column headers, a closed track's and an unplaced track's place,
// the place names 0..5, the track information's closed lines (score too low,
// the last track without every first place) and its line without a place.
inline constexpr int32_t UI_TEXT_CHAMP_HEAD[] = {40900, 40901, 40902, 40903, 40904};
constexpr int32_t UI_TEXT_CHAMP_CLOSED = 40905, UI_TEXT_CHAMP_NO_PLACE = 40906;
inline constexpr int32_t UI_TEXT_CHAMP_PLACE[] = {40912, 40913, 40914, 40922, 40923, 40924};
constexpr int32_t UI_TEXT_CHAMP_INFO_CLOSED = 40934, UI_TEXT_CHAMP_INFO_LAST_CLOSED = 40935,
                  UI_TEXT_CHAMP_INFO_NO_PLACE = 40932;

// ---- The interface: the main menu (ui/menus) --------------------------------
// "Main menu": the main menu's title, and the back caption of the screens
// that return to it (single race, championship, credits).
constexpr int32_t UI_TEXT_MAIN_MENU_TITLE = 10006;
constexpr int32_t UI_TEXT_QUIT = 10004;  // also the back caption of the stand-in screens
// The quit question (answered by the message box's yes and no).
constexpr int32_t UI_TEXT_QUIT_QUESTION = 10854;

// ---- The interface: the multiplayer screens (ui/multi) ----------------------
// The multiplayer menu's title and buttons (host, join, two players).
constexpr int32_t UI_TEXT_MULTIPLAYER = 10131;
constexpr int32_t UI_TEXT_MULTI_CREATE = 10132, UI_TEXT_MULTI_JOIN = 10133, UI_TEXT_MULTI_TWO_PLAYERS = 10130;
// The create screen: its action, tabs and the failed host's box; the port's
// and server's hints in their empty fields; the bandwidth level's texts (by
// level), its items (by level), the lag limits (their texts are numbers),
// the providers' names (by provider id), the chat colours (by colour index).
constexpr int32_t UI_TEXT_NETCREATE_ACTION = 10063, UI_TEXT_NETCREATE_HOST_FAILED = 42418;
inline constexpr int32_t UI_TEXT_NETCREATE_TAB[2] = {10135, 10136};
constexpr int32_t UI_TEXT_NET_PORT_HINT = 42207, UI_TEXT_NET_SERVER_HINT = 42208;
inline constexpr int32_t UI_TEXT_NET_BPS_INFO[5] = {42216, 42217, 42218, 42219, 42220};
inline constexpr int32_t UI_TEXT_NET_MAX_LAG_ITEM[5] = {42221, 42222, 42223, 42224, 42225};
inline constexpr int32_t UI_TEXT_NET_BPS_ITEM[5] = {42226, 42227, 42228, 42229, 42230};
inline constexpr int32_t UI_TEXT_NET_PROVIDER[2] = {42509, 42510};
inline constexpr int32_t UI_TEXT_NET_COLOUR[10] = {43102, 43103, 43104, 43105, 43106,
                                                   43107, 43108, 43109, 43110, 43111};
// The join screen: its action and tabs, the table's headers, the search
// button, the sort button per key (name, players, laps, track, latency), the
// boxes (connect failed, connecting, refused at once, latency too high), the
// server page's car items (none, then upgrade levels 0..3).
constexpr int32_t UI_TEXT_NETJOIN_ACTION = 10064;
inline constexpr int32_t UI_TEXT_NETJOIN_TAB[3] = {10138, 10139, 10140};
inline constexpr int32_t UI_TEXT_NETJOIN_HEAD[5] = {42503, 42504, 42505, 42506, 42507};
constexpr int32_t UI_TEXT_NETJOIN_SEARCH = 42508;
inline constexpr int32_t UI_TEXT_NETJOIN_SORT[5] = {42513, 42514, 42512, 42515, 42511};
constexpr int32_t UI_TEXT_NETJOIN_FAILED = 42450, UI_TEXT_NETJOIN_CONNECTING = 42451,
                  UI_TEXT_NETJOIN_REFUSED = 42452, UI_TEXT_NETJOIN_TOO_SLOW = 42453;
inline constexpr int32_t UI_TEXT_NETJOIN_CAR_ITEM[5] = {43206, 43207, 43208, 43209, 43210};

// ---- The interface: the map info page (ui/menus) ----------------------------
// Texts: the closed track's note, the chat line's caption after the local
// name (the host's announcement is UI_TEXT_MAPINFO_ANNOUNCE, a format).
constexpr int32_t UI_TEXT_MAPINFO_CLOSED = 41201;
constexpr int32_t UI_TEXT_MAPINFO_CHAT_CAPTION = 42905;

// ---- The interface: shared by the screens (ui/menus) ------------------------
// String ids of the language table that more than one screen shows: the
// answers and back, the race screens' names (menu buttons and titles), the
// tabs, the refused race, the failed save and the fee not covered.
constexpr int32_t UI_TEXT_OK = 10000, UI_TEXT_CANCEL = 10001, UI_TEXT_BACK = 10003;
constexpr int32_t UI_TEXT_SINGLE_RACE = 10014, UI_TEXT_TIME_TRIAL = 10050, UI_TEXT_CHAMPIONSHIP = 10051,
                  UI_TEXT_CAR_SETUP = 10052;
constexpr int32_t UI_TEXT_TAB_MAP_INFO = 10016, UI_TEXT_TAB_STATISTICS = 10017;
constexpr int32_t UI_TEXT_RACE_REFUSED = 10883, UI_TEXT_PROFILE_NOT_SAVED = 10884, UI_TEXT_NO_CASH_FOR_FEE = 40919;

// ---- The interface: credits and notices (ui/menus) --------------------------
constexpr int32_t UI_TEXT_CREDITS_FIRST = 50001;
constexpr int32_t UI_TEXT_CREDITS_TITLE = 43800;
constexpr int32_t UI_TEXT_WIN_TEXT = 44851;        // the title is UI_TEXT_WIN_TITLE, a format
constexpr int32_t UI_TEXT_CHAMP_WON_TEXT = 44853;  // the title is UI_TEXT_CHAMP_WON_TITLE, a format

// ---- The interface: the profiles screen (ui/menus) --------------------------
// Texts: the title, the back caption and the menu buttons'; the sort
// button's caption per key (name, score, cash, time); the column headers.
constexpr int32_t UI_TEXT_PROFILES_TITLE = 10022, UI_TEXT_PROFILES_BACK = 10005;
constexpr int32_t UI_TEXT_PROFILES_NEW = 10023, UI_TEXT_PROFILES_DELETE = 10024, UI_TEXT_PROFILES_FACE = 10071;
inline constexpr int32_t UI_TEXT_PROFILES_SORT[] = {10025, 10026, 10027, 10028};
inline constexpr int32_t UI_TEXT_PROFILES_HEAD[] = {41000, 41001, 41002, 41003};
// The message boxes: deletion refused, the last profile, no profile chosen,
// a name taken, no profile made, the deletion question, a profile not saved.
constexpr int32_t UI_TEXT_PROFILES_NOT_DELETED = 41004, UI_TEXT_PROFILES_LAST = 41005,
                  UI_TEXT_PROFILES_NONE = 41006, UI_TEXT_PROFILES_TAKEN = 41007, UI_TEXT_PROFILES_NOT_MADE = 41008,
                  UI_TEXT_PROFILES_DELETE_QUESTION = 41009;
constexpr int32_t UI_TEXT_NEWPLAYER_CAPTION = 41010;

// ---- The interface: the race entry (ui/menus) -------------------------------
// Texts: the fee, remainder, track and prize labels, the table's headers
// (column 0, then columns 2..5), no upgrade (a level's text is
// UI_TEXT_RACEENTRY_LEVEL, a format), the cash-short notice and its button.
constexpr int32_t UI_TEXT_RACEENTRY_FEE = 41400, UI_TEXT_RACEENTRY_REMAINDER = 41401,
                  UI_TEXT_RACEENTRY_TRACK = 41402, UI_TEXT_RACEENTRY_PRIZE = 41403;
constexpr int32_t UI_TEXT_RACEENTRY_HEAD_FACE = 41405;
inline constexpr int32_t UI_TEXT_RACEENTRY_HEAD[4] = {41406, 41407, 41408, 41409};
constexpr int32_t UI_TEXT_RACEENTRY_NO_LEVEL = 41411;

// ---- The interface: the car set-up (ui/menus) -------------------------------
inline constexpr int32_t UI_TEXT_SETUPCAR_TAB[] = {10059, 10057, 10058, 10056};
// The captions the descriptors give the levels' and upgrades' statics.
constexpr int32_t UI_SETUPCAR_INFO_LEFT_TEXT = 40816, UI_SETUPCAR_UPGRADES_TEXT = 40800;
constexpr int32_t UI_TEXT_SETUPCAR_SKIN = 10012, UI_TEXT_SETUPCAR_BUY = 10013, UI_TEXT_SETUPCAR_SELL = 10060;
// The status when the cash is short of a car's price, the car bought, the
// question before selling refused, and the notice of too little money.
constexpr int32_t UI_TEXT_SETUPCAR_SHORT = 40808, UI_TEXT_SETUPCAR_BUY_QUESTION = 40815,
                  UI_TEXT_SETUPCAR_SELL_REFUSED = 40806, UI_TEXT_SETUPCAR_NO_MONEY = 40814;
constexpr int32_t UI_TEXT_UPGRADE_BUY = 10010, UI_TEXT_UPGRADE_SELL = 10061;
// The label of each kind.
inline constexpr int32_t UI_TEXT_UPGRADE_LABEL[] = {40700, 40701, 40702};
// The price caption; the statuses of a level beyond the next, the owned
// level (with the resale caption) and a level below it; the notices of a
// level already owned, too little money and a level that is not the owned one.
constexpr int32_t UI_TEXT_UPGRADE_PRICE = 40703, UI_TEXT_UPGRADE_LATER = 40704, UI_TEXT_UPGRADE_OWNED = 40705,
                  UI_TEXT_UPGRADE_RESALE = 40706, UI_TEXT_UPGRADE_BELOW = 40707, UI_TEXT_UPGRADE_HAVE = 40710,
                  UI_TEXT_UPGRADE_NO_MONEY = 40712, UI_TEXT_UPGRADE_NOT_OWNED = 40713;

// ---- The interface: the single race (ui/menus) ------------------------------
// The race set-up tab (the titles are the screens' names above).
constexpr int32_t UI_TEXT_TAB_RACE_SETUP = 10015;
// Texts: the enums' captions (laps, skill, ghost type), the skill's items (AI levels 0..3), the closed track's
// note, the car info's upgrade labels (booster, resonator, tires) and the note of a car not owned, the ghost items
// and their explanations (the items' values).
constexpr int32_t UI_TEXT_RACESUM_LAPS = 41104, UI_TEXT_RACESUM_SKILL_CAPTION = 41105,
                  UI_TEXT_RACESUM_GHOST_CAPTION = 41116;
inline constexpr int32_t UI_TEXT_RACESUM_SKILL[4] = {41107, 41108, 41109, 41110};
constexpr int32_t UI_TEXT_RACESUM_CLOSED = 41111;
constexpr int32_t UI_TEXT_RACESUM_BOOST = 41101, UI_TEXT_RACESUM_RESONATOR = 41102, UI_TEXT_RACESUM_TIRES = 41103;
constexpr int32_t UI_TEXT_RACESUM_NOT_OWNED = 41106;
inline constexpr int32_t UI_TEXT_RACESUM_GHOST_ITEM[2] = {41112, 41113};
inline constexpr int32_t UI_TEXT_RACESUM_GHOST_EXPLAIN[2] = {41114, 41115};

// ---- The interface: statistics (ui/menus) -----------------------------------
// Texts: the kinds' enum items and column 1 headers (by kind), the column
// headers 0 and 2, the label, the shown-as-none texts of columns 1 and 2, the
// closed track's note.
inline constexpr int32_t UI_TEXT_STAT_ITEM[] = {40615, 40607, 40608, 40609, 40610};
inline constexpr int32_t UI_TEXT_STAT_VALUE_HEAD[] = {40614, 40602, 40603, 40604, 40605};
constexpr int32_t UI_TEXT_STAT_NAME_HEAD = 40601, UI_TEXT_STAT_CAR_HEAD = 40606;
constexpr int32_t UI_TEXT_STAT_NO_VALUE = 40612, UI_TEXT_STAT_NO_CAR = 40611;
constexpr int32_t UI_TEXT_STAT_CLOSED = 40616;

// ---- The interface: the panels (ui/panel) -----------------------------------
// The texts: the name's prefix, the info's captions (rank, car, time) and
// the cash line's (score, cash).
constexpr int32_t UI_TEXT_PLRPANEL_PREFIX = 41604, UI_TEXT_PLRPANEL_RANK = 41606, UI_TEXT_PLRPANEL_CAR = 41607,
                  UI_TEXT_PLRPANEL_TIME = 41603, UI_TEXT_PLRPANEL_SCORE = 41601, UI_TEXT_PLRPANEL_CASH = 41600;

// ---- The interface: the race HUD (ui/race) ----------------------------------
// Texts of the language table.
constexpr int32_t UI_TEXT_SHOT_SAVED = 20217, UI_TEXT_SHOT_FAILED = 20218;
// The race HUD's notice of a session that ended: the host ended it, the
// connection was lost, any other end.
constexpr int32_t UI_TEXT_SESSION_HOST_ENDED = 44803, UI_TEXT_SESSION_CONN_LOST = 44801,
                  UI_TEXT_SESSION_ENDED = 44802;

// ---- The interface: the in-race menu (ui/race) ------------------------------
// Texts: the headings and captions of the rows, the texture qualities
// (values 2, 1, 0 in this order), the reset button's caption in a time
// trial, and the notice shown until the host's race again or back happens
// (its button's caption and the result it reports are the quit caption).
constexpr int32_t UI_TEXT_INRACE_VIDEO = 10030, UI_TEXT_INRACE_GAMMA = 10821, UI_TEXT_INRACE_TEXQUAL = 10154,
                  UI_TEXT_INRACE_COCKPIT = 10031, UI_TEXT_INRACE_SHOWLIST = 10816, UI_TEXT_INRACE_SHOWMAP = 10840,
                  UI_TEXT_INRACE_ARROW = 10817, UI_TEXT_INRACE_SOUND = 10041, UI_TEXT_INRACE_SOUNDVOL = 10950,
                  UI_TEXT_INRACE_MUSICVOL = 10951, UI_TEXT_INRACE_JOYSTICK = 10829, UI_TEXT_INRACE_JOYSENS = 10318,
                  UI_TEXT_INRACE_JOYDZONE = 10319;
inline constexpr int32_t UI_TEXT_INRACE_QUALITY[] = {25, 26, 27};
constexpr int32_t UI_TEXT_INRACE_RESTART_RUN = 42001;

// ---- The interface: the options screen (ui/options) -------------------------
// The title is UI_TEXT_LOBBY_OPTIONS (the lobby's button to the screen); the
// tabs' captions in tab order (the cockpit tab's is UI_TEXT_INRACE_COCKPIT).
// The rows' captions are their control ids (ui/options/ui_options.h).
inline constexpr int32_t UI_TEXT_OPTIONS_TAB[7] = {10037, UI_TEXT_INRACE_COCKPIT, 10032, 10034, 10035, 10038,
                                                   10065};
// The video page's heading, the colour depths' items (32 and 16 bits); the
// further video page's no-limit item and help texts (triple buffering,
// light-map brightness, frame limit); the frame limit's item is
// UI_TEXT_OPTIONS_FPS, a format.
constexpr int32_t UI_TEXT_OPTIONS_VIDEO_HEADING = 10099, UI_TEXT_OPTIONS_DEPTH32 = 10088,
                  UI_TEXT_OPTIONS_DEPTH16 = 10089, UI_TEXT_OPTIONS_NO_LIMIT = 10096,
                  UI_TEXT_OPTIONS_HELP_TRIPLE = 10112, UI_TEXT_OPTIONS_HELP_LMBRIGHT = 10113,
                  UI_TEXT_OPTIONS_HELP_FPS = 10114;
// The cockpit page's chat priority items (values 0 and 1); the sound page's
// music styles (values 0, 1 and -1).
constexpr int32_t UI_TEXT_OPTIONS_CHAT_ALL = 10128, UI_TEXT_OPTIONS_CHAT_PLAYERS = 10129;
inline constexpr int32_t UI_TEXT_OPTIONS_STYLE[3] = {10210, 10211, 10212};

// ---- The interface: the lobby and the network finish (ui/multi) ------------
// The lobby's title, the client's ready caption, the back caption, the tabs
// of the car set-up, chat and car restrictions pages and the options button;
// the kick button; the race page's table headers (name, car, then booster,
// resonator, tires and ready from 42911 on) and its ready and not-ready
// cells; the car type names of the table (+ type); the levels' items (+
// level). The colours' and the restrictions' items are the network
// screens' (UI_TEXT_NET_COLOUR, UI_TEXT_NETJOIN_CAR_ITEM).
constexpr int32_t UI_TEXT_LOBBY_TITLE = 10141, UI_TEXT_LOBBY_READY = 10066, UI_TEXT_LOBBY_BACK = 10068,
                  UI_TEXT_LOBBY_OPTIONS = 10044;
inline constexpr int32_t UI_TEXT_LOBBY_TAB[3] = {42900, 42901, 42902};
constexpr int32_t UI_TEXT_LOBBY_KICK = 42903, UI_TEXT_LOBBY_HEAD_NAME = 42908, UI_TEXT_LOBBY_HEAD_CAR = 42909,
                  UI_TEXT_LOBBY_HEAD_LEVELS = 42911, UI_TEXT_LOBBY_YES = 42915, UI_TEXT_LOBBY_NO = 42916;
constexpr int32_t UI_TEXT_LOBBY_CAR_TYPE = 43007, UI_TEXT_LOBBY_LEVEL = 43003;
// The chat page's chat caption (the others take the map info page's).
constexpr int32_t UI_TEXT_LOBBY_CHAT_CAPTION = 43101;
// Message boxes: kicking oneself, the leave question, a client's car not
// allowed, a start refused (players not ready or not allowed, one player
// alone); the session-ended notices (kicked, host left, reason 4, other).
constexpr int32_t UI_TEXT_LOBBY_KICK_SELF = 42907, UI_TEXT_LOBBY_LEAVE = 42930, UI_TEXT_LOBBY_CAR_REFUSED = 43253,
                  UI_TEXT_LOBBY_NOT_READY = 43251, UI_TEXT_LOBBY_ALONE = 43252;
constexpr int32_t UI_TEXT_LOBBY_ENDED_BY_HOST = 20235, UI_TEXT_LOBBY_ENDED_CONN_LOST = 20233,
                  UI_TEXT_LOBBY_ENDED_REMOVED = 20236, UI_TEXT_LOBBY_ENDED = 20234;
// The restrictions page's announcement (no arguments).
constexpr int32_t UI_TEXT_LOBBY_RULES_CHANGED = 20213;

// ---- The interface: shared texts and the formats (ui/texts) -----------------
// The car's texts: name, second name, description, second description at
// UI_TEXT_CAR + UI_TEXT_CAR_STRIDE x type + 0..3; the type's name is
// DROVAK_TEXT_CAR_TYPE + type; the stride is ui/texts/ui_texts.h's.
constexpr int32_t UI_TEXT_CAR = 40100;
// The upgrades' texts, by kind: the first name (its description follows it),
// the short name of car type 0 level 1, and the name of level 0 (no upgrade).
inline constexpr int32_t UI_TEXT_UPGRADE_NAME[] = {40112, 40140, 40170};
inline constexpr int32_t UI_TEXT_UPGRADE_SHORT[] = {40212, 40203, 40194};
constexpr int32_t UI_TEXT_UPGRADE_NONE = 41800;  // + kind
// Below, up to the end, the language strings used as formats: each has a
// row of the formats table (ui/texts/ui_formats.cpp) naming its arguments.
// The chat line of a player who left a network race ("%s": the name).
constexpr int32_t UI_TEXT_PLAYER_LEFT = 20201;
// The profile's new records ("%s%s": the car's name, the time): a best lap
// (also the cars' race text of a new best lap), a best race time.
constexpr int32_t UI_TEXT_RECORD_LAP = 20100;
constexpr int32_t UI_TEXT_RECORD_RACE = 20101;
// The championship standings' lines of a track: the score that opens it and
// its fee ("%d%s": the score, the fee as money), its three prizes
// ("%s%s%s": sums of money), the best place reached ("%s": the place's name).
constexpr int32_t UI_TEXT_CHAMP_PRICES = 40930, UI_TEXT_CHAMP_PRIZES = 40931, UI_TEXT_CHAMP_BEST_PLACE = 40933;
// The car set-up screen's (ui/menus/ui_setupcar.h), money always as text:
// the shown car's levels ("%s%s%s": booster, resonator and tires level
// names); the status with a car's price; a car's price; an owned car's
// value; the sale question (the car's resale, its upgrades' resale); an
// upgrade's question (the cash it leaves).
constexpr int32_t UI_TEXT_FORMAT_SETUPCAR_LEVELS = 40817, UI_TEXT_FORMAT_SETUPCAR_CAN_BUY = 40807,
                  UI_TEXT_FORMAT_SETUPCAR_PRICE = 40809, UI_TEXT_FORMAT_SETUPCAR_VALUE = 40810,
                  UI_TEXT_FORMAT_SETUPCAR_SELL = 40801, UI_TEXT_FORMAT_UPGRADE_QUESTION = 40709;
// The titles of the win notice and the championship-won notice ("%s": the
// profile's name).
constexpr int32_t UI_TEXT_WIN_TITLE = 44850;
constexpr int32_t UI_TEXT_CHAMP_WON_TITLE = 44852;
// The race entry's upgrade level ("%i": the level).
constexpr int32_t UI_TEXT_RACEENTRY_LEVEL = 41410;
// The host's new track in the chat ("%s": its display name).
constexpr int32_t UI_TEXT_MAPINFO_ANNOUNCE = 20214;
// The finish screen's bonus rows (the hits, the whole seconds of lead) and
// its bonus limit (the third prize as money).
constexpr int32_t UI_TEXT_FINISH_HITS = 41314, UI_TEXT_FINISH_LEAD = 41316, UI_TEXT_FINISH_LIMIT = 41318;
// The join screen's latency of the chosen session ("%d": milliseconds).
constexpr int32_t UI_TEXT_NETJOIN_LATENCY = 42707;
// The further video page's frame limit item ("%d": frames a second).
constexpr int32_t UI_TEXT_OPTIONS_FPS = 10097;
// The lobby's chat lines ("%s": a player's lobby name): joined, left after a
// kick, ready, a new car, new upgrades, a new colour (the chat page's), a
// new name; the host's lap count ("%d").
constexpr int32_t UI_TEXT_LOBBY_JOINED = 20200, UI_TEXT_LOBBY_KICKED = 20202, UI_TEXT_LOBBY_IS_READY = 20206,
                  UI_TEXT_LOBBY_NEW_CAR = 20204, UI_TEXT_LOBBY_NEW_UPGRADES = 20205,
                  UI_TEXT_LOBBY_NEW_COLOUR = 20203, UI_TEXT_LOBBY_NEW_NAME = 20216, UI_TEXT_LOBBY_LAPS = 20215;

// ---- The interface: controllers, key bindings, two players (ui/options, ui/twoplayer)
// The controllers page: the players' headings, the rows' captions (kind,
// pad, sensitivity, dead zone), the kinds by value (keyboard, pad, pad read
// digitally); no pad is UI_TEXT_NOTHING_BOUND.
inline constexpr int32_t UI_TEXT_OPT_PLAYER[2] = {43600, 43601};
constexpr int32_t UI_TEXT_OPT_KIND_CAPTION = 43607, UI_TEXT_OPT_PAD_CAPTION = 43602,
                  UI_TEXT_OPT_SENS_CAPTION = 43603, UI_TEXT_OPT_DEAD_CAPTION = 43604;
inline constexpr int32_t UI_TEXT_OPT_KIND[3] = {43608, 43609, 43610};
// The key-binding page: the layouts by value (0, 1 keyboard presets, 2..4
// pad presets, 5 the player's own, also the rows' heading), the captions of
// the player shown and the layout, the players, the explanation and the
// other player's key ("%s": that action's caption) by the player shown.
inline constexpr int32_t UI_TEXT_OPT_LAYOUT[6] = {10312, 10313, 10314, 10315, 10316, 10311};
constexpr int32_t UI_TEXT_OPT_SHOW_FOR_CAPTION = 43700, UI_TEXT_OPT_LAYOUT_CAPTION = 43701;
inline constexpr int32_t UI_TEXT_OPT_SHOW_FOR[2] = {43702, 43703};
constexpr int32_t UI_TEXT_OPT_KEYS_EXPLAIN = 10330, UI_TEXT_OPT_KEYS_USED_BY_2 = 10331,
                  UI_TEXT_OPT_KEYS_USED_BY_1 = 10332;
// The two-player screens: the title (UI_TEXT_MULTI_TWO_PLAYERS), the action
// to the cars, the tabs (race, controllers, keys); the race page's mode
// items (laps, distance) with their explanations, the lap item ("%d": the
// laps), the distance item ("%d": metres); the cars' level captions
// (booster, resonator, tires) and the level items 0..3.
constexpr int32_t UI_TEXT_TWO_ACTION = 10069;
inline constexpr int32_t UI_TEXT_TWO_TAB[3] = {10015, 10033, 10035};
constexpr int32_t UI_TEXT_TWO_LAPS_MODE = 42803, UI_TEXT_TWO_DIST_MODE = 42804, UI_TEXT_TWO_LAPS_EXPLAIN = 42808,
                  UI_TEXT_TWO_DIST_EXPLAIN = 42809;
constexpr int32_t UI_TEXT_TWO_LAPS_ITEM = 42805, UI_TEXT_TWO_DIST_ITEM = 42806;
inline constexpr int32_t UI_TEXT_TWO_LEVEL_CAPTION[3] = {43400, 43401, 43402};
inline constexpr int32_t UI_TEXT_TWO_LEVEL[4] = {43403, 43404, 43405, 43406};
// The race page's enum captions (mode, laps, distance).
constexpr int32_t UI_TEXT_TWO_MODE_CAPTION = 42800, UI_TEXT_TWO_LAPS_CAPTION = 42801,
                  UI_TEXT_TWO_DIST_CAPTION = 42802;
