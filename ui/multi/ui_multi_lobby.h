// The network session's screens after the join: the lobby, where the
// session's players meet, choose track, laps, cars and the host's limits,
// chat and start together (five pages over the menu frame), and the
// network race's finish overlay (every racer's result over the race that
// goes on, the chat, the host's race-again and back for every machine).
// Depends on the menu frame and its pages, the controls, the chat, the car
// panel, the map info page, the lobby state (ui/lobby/) and the game's
// network table (messages, timed sends, the session's end), the race table
// and the profile's race record (ui/finish/).
// Errors: a page or screen whose control or layout key is missing refuses
// to open (0 from its creation, logged); a message from the network that
// does not read, or comes from a player who may not send it, is ignored.
// Remote names reach texts only as "%s" arguments.
// Ownership: the frame owns the dialogs and their items; the lobby state
// owns the players; the screens keep pointers only while they are open.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "game/gm_texts.h"

#include <cstdint>

struct raceCAR_INFO;

// ---- lobby -------------------------------------------------------------------

// The screen's controls: header, action (host: start; client: ready), back,
// the five tabs (slots 0..4) and the options button (slot 5).
constexpr int32_t UI_LOBBY_HEADER = 5100, UI_LOBBY_ACTION = 5101, UI_LOBBY_BACK = 5102;
constexpr int32_t UI_LOBBY_TAB_RACE = 5103, UI_LOBBY_TAB_MAP_INFO = 5104, UI_LOBBY_TAB_CAR_SETUP = 5105,
                  UI_LOBBY_TAB_CHAT = 5106, UI_LOBBY_TAB_RULES = 5107;
constexpr int32_t UI_LOBBY_TABS = 5;
constexpr int32_t UI_LOBBY_OPTIONS = 5108, UI_LOBBY_OPTIONS_SLOT = 5;
// The pages' layout sections and controls (the descriptor lists
// gmrDescLobbyRace, gmrDescLobbyCarSetup, gmrDescLobbyChat,
// gmrDescLobbyCarRestr); the kick and skin buttons sit in menu slot 7, the
// chat page's scroll bar beside its console.
#define UI_LOBBY_RACE_SECTION "dlgWAITPLAYERS_RACESUM"
#define UI_LOBBY_CARSETUP_SECTION "dlgWAITPLAYERS_CARSETUP"
#define UI_LOBBY_CHAT_SECTION "dlgWAITPLAYERS_CHAT"
#define UI_LOBBY_RULES_SECTION "dlgWAITPLAYERS_CARRESTR"
constexpr int32_t UI_LOBBY_LAPS = 5200, UI_LOBBY_TRACK = 5201, UI_LOBBY_TABLE = 5202, UI_LOBBY_RACE_CHAT = 5204,
                  UI_LOBBY_RACE_EDIT = 5205, UI_LOBBY_KICK = 5206;
constexpr int32_t UI_LOBBY_BOOST = 5300, UI_LOBBY_RESON = 5301, UI_LOBBY_TIRES = 5302, UI_LOBBY_CAR = 5303,
                  UI_LOBBY_SETUP_CHAT = 5304, UI_LOBBY_SETUP_EDIT = 5305, UI_LOBBY_SKIN = 5306;
constexpr int32_t UI_LOBBY_NAME = 5400, UI_LOBBY_COLOUR = 5401, UI_LOBBY_CHAT_CHAT = 5402,
                  UI_LOBBY_CHAT_EDIT = 5403, UI_LOBBY_CHAT_SCROLL = 5404;
constexpr int32_t UI_LOBBY_RULE_CAR1 = 5500, UI_LOBBY_RULE_HEAD1 = 5503, UI_LOBBY_RULE_HEAD2 = 5504,
                  UI_LOBBY_RULES_CHAT = 5505, UI_LOBBY_RULES_EDIT = 5506;
constexpr int32_t UI_LOBBY_BUTTON_SLOT = 7;
constexpr float UI_LOBBY_SCROLL_WIDTH = 0.04f;  // the chat page's bar until the layout places it
// The race page's table: car picture, name, car, booster, resonator, tires,
// ready; the lap counts offered.
constexpr int32_t UI_LOBBY_COLUMNS = 7;
inline constexpr float UI_LOBBY_WIDTHS[UI_LOBBY_COLUMNS] = {0.2f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f};
constexpr float UI_LOBBY_ROW_HEIGHT = 0.15f;
inline constexpr int32_t UI_LOBBY_LAP_ITEMS[3] = {3, 5, 7};
// A chat line's longest text; a name's (the lobby keeps 10 characters).
constexpr int32_t UI_LOBBY_CHAT_MAX = 60, UI_LOBBY_NAME_MAX = 10;
// A changed value is announced in the chat once it rested this long (s).
constexpr float UI_LOBBY_ANNOUNCE_DELAY = 2.0f;
// The message boxes' results: leave confirmed is GMR_CLOSE_SCREEN's number,
// a session-ended notice answers UI_TEXT_INRACE_QUIT.
constexpr int32_t UI_LOBBY_LEAVE_RESULT = 619;

// The screen procedure, pushed in the menu frame by the create screen after
// hosting (mode 7) and by the join screen after connecting (mode 8).
int32_t gmrScrLobby(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The current page's tab id while the screen is open (else 0).
int32_t gmrLobbyCurrentPage();
// The pages (gmrPAGEPROC), each on the lobby's screen dialog.
int32_t gmrPageLobbyRace(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
int32_t gmrPageLobbyCarSetup(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self);
int32_t gmrPageLobbyChat(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
int32_t gmrPageLobbyCarRestr(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                             gmpADDRESS* self);

// ---- network finish ------------------------------------------------------------

#define UI_NETFINISH_SECTION "dlgMULTI_FINISH"
constexpr int32_t UI_NETFINISH_ABORT = 5800, UI_NETFINISH_AGAIN = 5801, UI_NETFINISH_MENU = 5802,
                  UI_NETFINISH_TABLE = 5803, UI_NETFINISH_CHAT = 5804, UI_NETFINISH_EDIT = 5805;
// The controls' rectangle before the layout; the table's columns (camera
// icon, name, place, time, gap, best lap, speed) and rows; the chat.
inline constexpr gmpRECT UI_NETFINISH_RECT{0.13875f, 0.62f, 0.87375f, 0.7683333f};
constexpr int32_t UI_NETFINISH_COLUMNS = 7;
inline constexpr float UI_NETFINISH_WIDTHS[UI_NETFINISH_COLUMNS] = {0.07f, 0.23f, 0.15f, 0.15f,
                                                                    0.15f, 0.15f, 0.1f};
constexpr float UI_NETFINISH_ROW_HEIGHT = 0.15f;
constexpr int32_t UI_NETFINISH_CHAT_LINES = 3, UI_NETFINISH_EDIT_MAX = 63;
constexpr float UI_NETFINISH_EDIT_SPLIT = 0.1f;
constexpr float UI_NETFINISH_CAM_SIZE = 0.1f;  // until the layout's sizeCamPict
// The host's race-again and back reach every player after this (ms, plus
// the latencies' difference).
constexpr int32_t UI_NETFINISH_TIMED_BASE_MS = 2000;

// The screen procedure (the game's interface table entry scrNetFinish),
// pushed by the finish script in the in-race frame over the race HUD with
// flags 0 in modes 7 and 8; opened over anything else it refuses.
int32_t gmrScrNetFinish(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
// The referee's results (entries in place order, at most six) into the
// open screen's table; nothing while it is not open.
void gmrNetFinishSetResults(int32_t count, const raceCAR_INFO* entries);
// The screen's dialog while it is open, else null.
gmpDIALOG* gmrNetFinishDialog();
