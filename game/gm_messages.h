// The game's message numbers, address ids and the cockpit's timed message
// ids: the one place each is named (text ids: game/gm_texts.h). The
// framework's messages and the life-cycle numbers every layer hears are in
// core/messages/gmp.h; the engine's share (camera, render, map and frame
// messages, the trigger volumes) in engine/svc/svc.h. Classes and addresses
// an engine module owns stay with it (PART_CLASS). scripts/check-ids.sh checks.
// Each message is declared with the type its parameter points at (gmpMSG);
// the records are the game's and the modules' own, named here only.
// Depends on the message framework alone, so the modules above the game
// manager (cars, race, world, interface) read it as it is.
// Errors, threads: constants only. Ownership: a record a message carries
// belongs to its sender and lives for the message only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/messages/gmp.h"

class INPActionMap;
class InputDeviceManager;
struct acpARROW_QUERY;
struct bmngSHOT;
struct gmCAMERA;
struct gmnRECV_REC;
struct gmPAUSE;
struct gmRaceNet_PLAYER;
struct gmWINMOUSE;
struct gmrCELLDRAW;
struct modOBJECT;
struct netSESSION;
struct roadcarSTART;
struct scnINSTANCE;
struct txmTEXTURE;

// The item of a packet-server packet that GM_SERVER_PACKET hands to the
// address it is for: the data as the sender queued it, and the player whose
// packet carried it (gmnRECV_REC::player), which receivers check is the
// session's host.
struct gmSERVERITEM {
  int32_t size;  // 0..255
  const uint8_t* data;
  const void* player = nullptr;
};

// ---- System addresses ------------------------------------------------------
// Number 0 each unless a module says otherwise.

constexpr uint32_t GM_ADR_DLL = '&DLL';      // the shared library binding
constexpr uint32_t GM_ADR_STARTUP = '&STA';  // the staged start-up, gone once the game runs
constexpr uint32_t GM_ADR_MESSAGES = '&MSG';
constexpr uint32_t GM_ADR_DEBUG = '^DBG';
constexpr uint32_t GM_ADR_RENDER = 'GRND';
constexpr uint32_t GM_ADR_LOAD = 'GLOA';
constexpr uint32_t GM_ADR_UNLOAD = 'GUNL';
constexpr uint32_t GM_ADR_SYSTEM = 'GSYS';
constexpr uint32_t GM_ADR_RACE = 'RACE';
constexpr uint32_t GM_ADR_SCENE_SCRIPT = 'GLEX';
constexpr uint32_t GM_ADR_INPUT = 'GINP';
constexpr uint32_t GM_ADR_DRIVE = 'GDRV';  // the scripted keyboard of a test drive
constexpr uint32_t GM_ADR_MENU_CURSOR = 'GMSI';
constexpr uint32_t GM_ADR_SERVER = 'GSRV';
constexpr uint32_t GM_ADR_AI_EMULATION = 'GAIE';
constexpr uint32_t GM_ADR_INTERFACE = 'G_IF';
constexpr uint32_t GM_ADR_SOUND = 'GSND';
constexpr uint32_t GM_ADR_CD_AUDIO = 'GSCD';
constexpr uint32_t GM_ADR_MUSIC = 'GSMP';
constexpr uint32_t GM_ADR_NETWORK = 'GNET';
constexpr uint32_t GM_ADR_DEBUG_CAMERA = 'ZERO';
// The world's addresses, which the game creates for it.
constexpr uint32_t GM_ADR_ACP = 'A_CP';  // the checkpoint arrows
constexpr uint32_t GM_ADR_WATER = 'WTRL';
constexpr uint32_t GM_ADR_FOG = 'FOG$';
constexpr uint32_t GM_ADR_SPLASH = 'WSPL';
constexpr uint32_t GM_ADR_BURST = 'BRMN';
// The system interface addresses the render system creates (the static
// scene's is the engine's SSCN_CLASS).
constexpr uint32_t GM_ADR_CONSOLE = '&CON';
constexpr uint32_t GM_ADR_DESKTOP = '&DSK';

// ---- Classes ---------------------------------------------------------------
// Classes of the game's class table whose ids other modules use; the rest
// are named in the table itself.

constexpr uint32_t GM_CLASS_COMMAND = '&CMD';  // console commands: GMP_COMMAND until one answers 0
constexpr uint32_t GM_CLASS_COCKPIT = '&CCK';
constexpr uint32_t GM_CLASS_MINIMAP = '&MPR';
constexpr uint32_t GM_CLASS_PROGRESS = '&PGS';
constexpr int32_t GM_PROGRESS_NUMBER = 10008;  // the loading screen's bar, an in-race control
constexpr uint32_t GM_CLASS_CHAT = '&CHA';
constexpr uint32_t GM_CLASS_BUTTON = '&BTN';
constexpr uint32_t GM_CLASS_STATIC = '&STT';
constexpr uint32_t GM_CLASS_HEADER = '&HDR';
constexpr uint32_t GM_CLASS_PREVIEW = '&APV';
constexpr uint32_t GM_CLASS_MSGBOX_BUTTON = '&MBB';
constexpr uint32_t GM_CLASS_TABLE = '&TBL';
constexpr uint32_t GM_CLASS_SCROLLBAR = '&VSB';
constexpr uint32_t GM_CLASS_SHOTLIST = '&SHS';
constexpr uint32_t GM_CLASS_EDIT = '&EDT';
constexpr uint32_t GM_CLASS_ENUM = '&ENM';
constexpr uint32_t GM_CLASS_SLIDER = '&SLD';
constexpr uint32_t GM_CLASS_HOTKEY = '&HKY';
constexpr uint32_t CAR_CLASS_ID = '$CAR';        // the cars install its handler
constexpr uint32_t CAR_DUMMY_CLASS_ID = 'CARD';  // likewise

// ---- The cockpit's timed messages ---------------------------------------------
// The picture messages of the cockpit (ui/cockpit/ui_cockpit.h draws them),
// asked for by the scene scripts, the race referee, the cars and the race
// HUD through the interface table (game/gm_tables.h): to player 0 or 1, a
// message id (GM_COCKPIT_NONE clears) shown for `seconds`, its slot kept
// `pause` seconds longer; GM_COCKPIT_ZOOM grows it in. Nothing shows until
// the cockpit lands.
constexpr int32_t GM_COCKPIT_NONE = -1;
constexpr int32_t GM_COCKPIT_LOW_SIGNAL = 0, GM_COCKPIT_PAUSE = 1, GM_COCKPIT_WRONG_WAY = 2,
                  GM_COCKPIT_LIGHT_HIT = 3, GM_COCKPIT_HARD_HIT = 4;
constexpr int32_t GM_COCKPIT_COUNT3 = 5, GM_COCKPIT_COUNT2 = 6, GM_COCKPIT_COUNT1 = 7, GM_COCKPIT_FINISHED = 8,
                  GM_COCKPIT_GO = 9, GM_COCKPIT_BEST_LAP = 10;
constexpr int32_t GM_COCKPIT_MESSAGES = 11;  // the ids are 0..10
constexpr int32_t GM_COCKPIT_PLAIN = 0, GM_COCKPIT_ZOOM = 1;

// ---- Messages: the game manager ----------------------------------------------

// Broadcast while the device is acquired late enough to draw.
constexpr gmpMSG<> GM_MSG_ACQUIRE_DRAW{101};
// To the address bound to a viewport camera, to place it.
constexpr gmpMSG<gmCAMERA> GMP_CAMERA_PLACE{102};
// The device values, to the holder of focus channel 0.
constexpr gmpMSG<InputDeviceManager> GM_MSG_DEVICE_VALUES{111};
constexpr gmpMSG<const int32_t> GMP_KEY_PRESSED{112};  // the key or the character
constexpr gmpMSG<> GM_MSG_CURSOR_ENTER{113};
constexpr gmpMSG<> GM_MSG_CURSOR_LEAVE{114};
// Cursor events to the item under the cursor; parameter: the point as two
// floats, fractions of the screen's width and height.
constexpr gmpMSG<const float> GM_MSG_LEFT_DOWN{115};
constexpr gmpMSG<const float> GM_MSG_RIGHT_DOWN{116};
constexpr gmpMSG<const float> GM_MSG_LEFT_UP{117};
constexpr gmpMSG<const float> GM_MSG_RIGHT_UP{118};
constexpr gmpMSG<const float> GM_MSG_CURSOR_MOVE{119};
constexpr gmpMSG<const float> GM_MSG_DOUBLE_CLICK{122};
// The cursor texture, which the hovered item may replace.
constexpr gmpMSG<txmTEXTURE*> GM_MSG_CURSOR_TEXTURE{120};
constexpr gmpMSG<const gmWINMOUSE> GM_MSG_WINDOW_MOUSE{121};
// A menu action; the item that answers non-zero takes it.
constexpr gmpMSG<const int32_t> GM_MSG_TAKES_ACTION{123};
constexpr gmpMSG<> GMP_NOTIFY{124};             // a control tells its dialog of a change
constexpr gmpMSG<> GM_MSG_SHOW_OBJECT{129};     // the scripts' ShowInstance; the car shows itself
constexpr gmpMSG<> GM_MSG_HIDE_OBJECT{130};     // HideInstance
constexpr gmpMSG<const gmPAUSE> GM_PAUSE{131};  // a pause of the race starts or ends
constexpr gmpMSG<> GM_MSG_134{134};             // the car takes it without effect; nothing sends it
constexpr gmpMSG<> GM_WINDOW_MAXIMIZE{136};     // to 'GRND' 0 when the window is maximized
// To a menu dialog: show the page of this screen procedure.
constexpr gmpMSG<std::remove_pointer_t<gmpPROC>> GM_MSG_SHOW_PAGE{137};
// To a screen that became the top of the stack, and to the top screen once
// the render device opened.
constexpr gmpMSG<> GMR_ACTIVATED{139};
constexpr gmpMSG<const INPActionMap> GM_MSG_MENU_ACTIONS{140};  // the menu map
// To '^DBG' 0: load the map of this file name with the default entry (the
// loader's name check applies).
constexpr gmpMSG<const char> GM_DBG_LOAD_MAP{500};

// ---- Game net ids -----------------------------------------------------------

// The id of each game net message (the byte after the packet's header, as
// game/net/gm_net.h sends and registers them), every one here and once:
// X(name, id, sender). The sender GM_NET_FROM_HOST: the network layer takes
// the id from the session's host only and drops it from anyone else
// (gmnIsHostOnlyId); GM_NET_FROM_ANY: from any player, the receiver checks
// its sender where it must. scripts/check-ids.sh fails on an id defined
// twice or outside this block. The timed start's id is unsigned as the timed
// sends take it.
// clang-format off
#define GM_NET_ID_ENTRIES(X)                                                                \
  X(GM_NET_ID_CAR_STATE,   0,  GM_NET_FROM_ANY)  /* a car's state */                        \
  X(GM_NET_ID_CAR_IMPULSE, 1,  GM_NET_FROM_ANY)  /* a contact impulse */                    \
  X(GM_NET_ID_CAR_BESTLAP, 2,  GM_NET_FROM_ANY)  /* a best lap */                           \
  X(GM_NET_ID_BURST,       3,  GM_NET_FROM_ANY)  /* the host's burst records */             \
  X(GM_NET_ID_SERVER,      4,  GM_NET_FROM_HOST) /* the packet server's packet */           \
  X(GM_NET_ID_ROADCAR,     5,  GM_NET_FROM_ANY)  /* the host's road car departures */       \
  X(GM_NET_ID_CHAT,        6,  GM_NET_FROM_ANY)  /* a chat line */                          \
  X(GM_NET_ID_JOIN,        7,  GM_NET_FROM_ANY)  /* the lobby's join, no body */            \
  X(GM_NET_ID_SETA,        8,  GM_NET_FROM_ANY)  /* {kind, address number}, int32 LE each */ \
  X(GM_NET_ID_START,       9u, GM_NET_FROM_HOST) /* the timed start */                      \
  X(GM_NET_ID_PAUSE,       13, GM_NET_FROM_ANY)  /* the host's pause notice */              \
  X(GM_NET_ID_STONE,       14, GM_NET_FROM_ANY)  /* a client's contact with a stone */      \
  X(GM_NET_ID_RACE_AGAIN,  15, GM_NET_FROM_ANY)  /* the host's timed race again */          \
  X(GM_NET_ID_LOCK,        16, GM_NET_FROM_ANY)  /* the lobby's lock, no body */            \
  X(GM_NET_ID_UNLOCK,      17, GM_NET_FROM_ANY)  /* the lobby's unlock, no body */          \
  X(GM_NET_ID_BACK,        18, GM_NET_FROM_ANY)  /* the host's timed back */
// clang-format on
constexpr int32_t GM_NET_FROM_ANY = 0;
constexpr int32_t GM_NET_FROM_HOST = 1;
#define GM_NET_ID_DEFINE(name, id, sender) constexpr auto name = id;
GM_NET_ID_ENTRIES(GM_NET_ID_DEFINE)
#undef GM_NET_ID_DEFINE
// The block as a table, for the network layer and the tests that walk it.
struct gmNETIDENTRY {
  int32_t id;
  int32_t sender;  // GM_NET_FROM_...
  const char* name;
};
#define GM_NET_ID_ROW(name, id, sender) {static_cast<int32_t>(id), sender, #name},
inline constexpr gmNETIDENTRY GM_NET_IDS[] = {GM_NET_ID_ENTRIES(GM_NET_ID_ROW)};
#undef GM_NET_ID_ROW
// The highest id of the block.
inline constexpr int32_t GM_NET_HIGHEST_ID = [] {
  int32_t most = 0;
  for (const gmNETIDENTRY& e : GM_NET_IDS) most = e.id > most ? e.id : most;
  return most;
}();

// ---- Messages: the race and the world ------------------------------------------

// To 'GLEX' 0 from level hook 3: the map's nodes for the player, from its
// static model.
constexpr gmpMSG<modOBJECT> GM_MSG_SCRIPT_MAP{600};
constexpr gmpMSG<> GM_RACE_START{601};
constexpr gmpMSG<scnINSTANCE> GM_LAP_DONE{602};  // broadcast with the car's scene object
// An item of the packet server to the address it is for (the race's
// statistics to 'RACE', the race clock to 'GSYS').
constexpr gmpMSG<const gmSERVERITEM> GM_SERVER_PACKET{603};
// The packet server's packet (GM_NET_ID_SERVER, from the host only) as a
// client's 'GSRV' receives it: the received record.
constexpr gmpMSG<const gmnRECV_REC> GM_NET_SERVER_PACKET{1016};
constexpr gmpMSG<acpARROW_QUERY> GM_ACP_ARROW{604};  // to 'A_CP' 0: the mini-map's question
constexpr gmpMSG<> GM_ACP_PASSED{605};               // to 'A_CP' 0: a local player passed a checkpoint
constexpr gmpMSG<> GM_ACP_MISSED{606};               // to 'A_CP' 0: a local player drove past the next checkpoint
constexpr gmpMSG<> GM_ACP_RESET{607};                // to 'A_CP' 0: a local player's car was reset
constexpr gmpMSG<> GM_RACE_SETUP{608};               // to 'RACE' 0 from level hook 5
constexpr gmpMSG<> GM_MSG_REOPEN_DEVICE{634};
constexpr gmpMSG<> GM_CAR_EFFECTS{635};  // to the car class once a frame, after the water
constexpr gmpMSG<> GM_ACP_NOTICE{636};   // to 'A_CP' 0: the cockpit first shows its wrong-way notice
constexpr gmpMSG<> GM_RACE_RESTART{638};
// The bursts: a shooter's request to 'BRMN' 0, and the host's burst
// records (GM_NET_ID_BURST) as the clients receive them.
constexpr gmpMSG<const bmngSHOT> GM_BURST_SHOT{609};
constexpr gmpMSG<const gmnRECV_REC> GM_NET_BURST{1011};
// The road cars: a departure to the road car's address, and the host's
// departure records (race/world/hazards/hazards.h) as the clients receive them.
constexpr gmpMSG<const roadcarSTART> GM_ROADCAR_START{610};
constexpr gmpMSG<const gmnRECV_REC> GM_NET_ROADCAR{1012};
// The stones: a client's contact with a replicated stone, sent to every
// machine (GM_NET_ID_STONE, its record in race/world/props/props.h), as each stone
// receives it.
constexpr gmpMSG<const gmnRECV_REC> GM_NET_STONE{1022};

// ---- Messages: the interface -------------------------------------------------

// A whole screen's fade (parameter null or 0) or one page's (1), 0.5 s each;
// the controls with their own fade animation run it.
constexpr gmpMSG<const int32_t> GMR_FADE_IN{615};
constexpr gmpMSG<const int32_t> GMR_FADE_OUT{616};
// The screens' own messages. A screen or page broadcasts them to its items
// and itself; the menu frame sequences them with its delayed command.
constexpr gmpMSG<> GMR_DRAW{613};  // each draw, before the items
// To the screen that opened a message box, once it closed: its result value
// when the first button (or back with one button) closed it, else null.
constexpr gmpMSG<const int32_t> GMR_MSGBOX_RESULT{614};
constexpr gmpMSG<> GMR_FADED_IN{617};                                   // the screen's fade-in ended
constexpr gmpMSG<std::remove_pointer_t<gmpPROC>> GMR_OPEN_SCREEN{618};  // the screen procedure to push
constexpr gmpMSG<> GMR_CLOSE_SCREEN{619};
constexpr gmpMSG<> GMR_ACTION{621};   // parameter: a value of the screen's own
constexpr gmpMSG<> GMR_ACTION2{622};  // likewise
constexpr gmpMSG<> GMR_PAGE_FADE_IN{623};
constexpr gmpMSG<> GMR_PAGE_FADE_OUT{624};
constexpr gmpMSG<> GMR_SWITCH_PAGE{625};  // parameter: the tab button's id
constexpr gmpMSG<> GMR_STORE_PAGE{627};
// A screen's delayed step to its list's next sort key (the profiles screen).
constexpr gmpMSG<> GMR_SORT_NEXT{626};
// A dialog's own close once its fade-out ended: accepted or cancelled.
constexpr gmpMSG<> GMR_DIALOG_ACCEPT{630};
constexpr gmpMSG<> GMR_DIALOG_CANCEL{631};
// To the profiles screen from the new-player dialog: the typed name.
constexpr gmpMSG<const char> GMR_NEWPLAYER_NAME{632};
// A page to its screen (broadcast) when the race choice changed: the screen
// decides again whether its action button may be pressed.
constexpr gmpMSG<> GMR_UPDATE_ACTION{633};
// A scroll bar to its owner: the step (items, negative up) it moved.
constexpr gmpMSG<const int32_t> GMR_SCROLL_STEP{628};
// A table to its dialog for every cell without text it draws: the cell to
// draw (ui/controls/ui_controls.h).
constexpr gmpMSG<const gmrCELLDRAW> GMR_TABLE_CELL{629};
// To an edit field's dialog when the field lost a focus channel: its text.
constexpr gmpMSG<const char> GMR_EDIT_LEAVE{639};
// To the race HUD from the in-race menu once it applied changed video
// settings (the device was opened again).
constexpr gmpMSG<> GMR_VIDEO_REAPPLIED{637};
// The map info page's own timer on its screen: the host's track change is
// announced in the chat once the choice rests.
constexpr gmpMSG<> GMR_MAP_ANNOUNCE{1024};
// To a hot-key field's dialog before a capture: may it start on this slot?
// The screen enables the devices it allows and answers non-zero.
constexpr gmpMSG<const int32_t> GMR_HOTKEY_CAPTURE{640};

// ---- Messages: the network race --------------------------------------------------

// The active session's data changed (the host's choices, the players).
constexpr gmpMSG<> GMR_NET_SESSION_DATA{1001};
constexpr gmpMSG<const gmRaceNet_PLAYER> GMR_NET_PLAYER_LEFT{1005};  // the lobby record of who left
// A chat line from the network (game net message GM_NET_ID_CHAT) to 'G_IF':
// the received record, whose payload is the chat record.
constexpr gmpMSG<const gmnRECV_REC> GMR_NET_CHAT{1007};
// The timed start (GM_NET_ID_START, from the host only): the received
// record, whose payload begins with the delay in milliseconds
// (little-endian); GM_NET_RACE_START is the start itself.
// The host's base delay of the timed start: the window within which every
// machine's start message must arrive for all to start together.
constexpr int32_t GM_NET_START_DELAY_MS = 1000;
// The longest a timed command of the host (the start, race again, back)
// makes a machine wait, on the host that computes it and on every receiver:
// a later one is a fault or a forgery, not a wait.
constexpr int32_t GM_NET_DELAY_MAX_MS = 10000;
constexpr gmpMSG<const gmnRECV_REC> GMR_NET_SYNCSTART{1008};
// The host's timed commands to every player: race again and back to the
// screens of the mode. With the received record (a body {delay ms, value},
// little-endian) as it arrives; without one when the delay has run out. The
// host's pause notice (GM_NET_ID_PAUSE) has no receiver.
constexpr gmpMSG<const gmnRECV_REC> GMR_NET_RACEAGAIN{1023};
constexpr gmpMSG<const gmnRECV_REC> GMR_NET_BACK{1027};
// The cars' own network messages, each the received record: a car's state,
// a contact impulse and a best lap, under their game net ids.
constexpr gmpMSG<const gmnRECV_REC> CAR_MSG_NET_STATE{1009};
constexpr gmpMSG<const gmnRECV_REC> CAR_MSG_NET_IMPULSE{1010};
constexpr gmpMSG<> GM_NET_RACE_START{1015};
constexpr gmpMSG<const gmnRECV_REC> CAR_MSG_NET_BESTLAP{1017};
// The session ended (parameter: the reason as the network library names it,
// netTermReason; the lobby does not announce an end made here).
constexpr gmpMSG<const int32_t> GMR_NET_SESSION{1003};
// The lobby's messages (ui/lobby/): broadcast by its network callback, a
// listed session's data changed (1000) and the connect's result (1002), each
// with the session; a player joined (1004) or changed its data (1006), with
// its lobby record. The lobby's game net messages (the join, the address
// numbers, lock and unlock) reach the lobby screen as GMR_NET_LOBBY with the
// received record; the screen broadcasts GMR_NET_LOCK and GMR_NET_UNLOCK.
constexpr gmpMSG<netSESSION> GMR_NET_SESSION_FOUND{1000};
constexpr gmpMSG<netSESSION> GMR_NET_CONNECTED{1002};
constexpr gmpMSG<const gmRaceNet_PLAYER> GMR_NET_PLAYER_JOINED{1004};
constexpr gmpMSG<const gmRaceNet_PLAYER> GMR_NET_PLAYER_CHANGED{1006};
constexpr gmpMSG<const gmnRECV_REC> GMR_NET_LOBBY{1014};
constexpr gmpMSG<> GMR_NET_LOCK{1025};
constexpr gmpMSG<> GMR_NET_UNLOCK{1026};
