// The demo data module of the interface's layout: one slider file of the
// settings folder per layout section (the game turns each into a section of
// the layout store), written from the interface's own descriptor lists and
// key table. The screens a player meets are placed as screens, from the
// table of places below: forms in columns, each table as high as its header
// and visible rows, pictures and car previews at their size, the player
// panel, the car panel and the slide show each in an area of its own, texts
// as wide as their demo strings. Every such screen keeps clear of what the
// frame draws at fixed places (the header and the logo at the top, the menu
// buttons on the right, the action and back buttons at the bottom). The
// sections no player reaches from the single-player menus keep a plain
// column of rows; edits and enumerations get their caption split; the
// further keys get values that fit those places.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "gamelib/vekgdata.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"
#include "tools/mkdata/mkdata_local.h"
#include "ui/desc/ui_desc.h"
#include "ui/options/ui_opt_control.h"
#include "ui/options/ui_options.h"

// ---- types -----------------------------------------------------------------

namespace {

struct Stem {
  std::string name;
  bool split = false;    // an edit or enumeration uses it
  bool caption = false;  // one of them has a caption
  bool edit = false;     // one of them is an edit
  bool button = false;   // a message box button
};

struct Rect {
  int32_t x0, y0, sx, sy;
};

struct Section {
  std::string name;
  std::vector<Stem> stems;  // in the order of first use, the further stems last
  std::vector<const gmrLAYOUTKEY*> keys;
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kColumnX = 40, kColumnW = 480;  // the left two thirds
constexpr int32_t kTop = 90, kBottom = 510;       // below the title, above the action button
constexpr int32_t kRowMax = 48, kRowGap = 6;
// Buttons are narrower than the column: the finish screen puts its second
// button beside the first, at the first one's width.
constexpr int32_t kButtonW = 200;
// The in-race menu keeps its settings rows where it builds them, down the
// screen's middle; its buttons go side by side in a row below them.
constexpr const char* kBottomRowSections[] = {"dlgINRACE"};
constexpr int32_t kBottomRowX = 20, kBottomRowW = 760, kBottomRowY = 530, kBottomRowH = 40, kBottomRowGap = 10;
constexpr Rect kFrame = {80, 60, 640, 480};  // (0.1, 0.1)-(0.9, 0.9)
constexpr int32_t kArrowMargin = 30, kArrowSpace = 5;
constexpr int32_t kStripStep = 102;  // the picture lists' strip step, 0.1275 of the width
constexpr float kSplit = 0.5f;
// The chat edits' caption is the player's name, made by the page: it takes
// this much of the reference width (a name of ten characters), at most half.
constexpr int32_t kNameRoom = 100;
constexpr int32_t kFloatSteps = 1000;  // float keys are sliders of thousandths over 0..1
#define LAYOUT_EXPLAIN_INT "Interface layout: pixels of the 800 x 600 screen"
#define LAYOUT_EXPLAIN_FLOAT "Interface layout: a fraction"
#define LAYOUT_EXPLAIN_UNITS "Interface layout: units of the 800 x 600 screen"

// ---- the screens' places ----------------------------------------------------
// Pixels of the 800 x 600 screen. The menu screens' content lies in
// x 20..535, y 92..515: the header ends at 82, the menu buttons' bars begin
// at 545, the action button at 524. A line of the small font takes 23
// pixels (three lines 72), of the large one 28. The screens over the race
// (race entry, finish) have the whole screen but the frame's edges.

struct Place {
  const char* section;
  const char* stem;
  Rect r;
  float split = -1.0f;  // an edit's or enumeration's caption split; below 0: the default
};

// The player panel shares the main menu, the championship's standings and
// the profiles with their own controls: it keeps to the top, y 92..222.
constexpr Rect kFace = {20, 92, 80, 80};
// The two-player panel's second car: below the first car's preview, and
// every row of the car panel, moved as far, still on the screen.
constexpr int32_t kSecondCarShift = 130;
// The slide show's picture; a neighbour's picture stands in each strip
// beside it, within its bounds.
constexpr Rect kSlideShow = {20 + kStripStep + kArrowSpace, 232, 280, 120};

// A car preview in an area: the preview cameras see 4:3, so the preview is
// the largest rectangle of that shape centred in the area (any other shape
// would stretch the car).
constexpr Rect previewIn(const Rect& a) {
  const int32_t w = std::min(a.sx, a.sy * 4 / 3), h = w * 3 / 4;
  return {a.x0 + (a.sx - w) / 2, a.y0 + (a.sy - h) / 2, w, h};
}

const Place kPlaces[] = {
    // Player panel: the face, then name, rank lines and score beside it;
    // its right part above the score is the screen's.
    {"dlgPLRSCOMM", "shotFace", kFace},
    {"dlgPLRSCOMM", "staticName", {110, 92, 220, 28}},
    {"dlgPLRSCOMM", "staticInfo", {110, 122, 220, 70}},
    {"dlgPLRSCOMM", "staticCash", {110, 194, 425, 28}},
    // Main menu: the shown track's texts beside the panel, the slide show
    // under it (its picture with a neighbour's on either side, where the
    // turning car takes the picture's place), the lower half left to the
    // background.
    {"dlgMAIN", "staticInfoHeader", {340, 92, 195, 28}},
    {"dlgMAIN", "staticInfo", {340, 122, 195, 70}},
    {"dlgMAIN", "shotListTracks", kSlideShow},
    {"dlgMAIN", "animPrevCar", previewIn(kSlideShow)},
    // The race's chat lines, over the race's left half.
    {"dlgMAIN", UI_KEY_CHAT_RACE, {20, 260, 400, 170}},
    // Multiplayer menu: as the main menu, beside its player panel.
    {"dlgMULTIPLAYER", "staticInfoHeader", {340, 92, 195, 28}},
    {"dlgMULTIPLAYER", "staticInfo", {340, 122, 195, 70}},
    {"dlgMULTIPLAYER", "shotListTracks", kSlideShow},
    {"dlgMULTIPLAYER", "animPrevCar", previewIn(kSlideShow)},
    // Network create, session options: a form down the column, the chosen
    // line's text under its choice, the local addresses under their label.
    {"dlgNETCREATE_OPTS", "editServerName", {20, 92, 515, 30}},
    {"dlgNETCREATE_OPTS", "enumProtocol", {20, 128, 515, 30}},
    {"dlgNETCREATE_OPTS", "editPort", {20, 164, 515, 30}},
    {"dlgNETCREATE_OPTS", "enumBPS", {20, 200, 515, 30}},
    {"dlgNETCREATE_OPTS", "staticBPS", {20, 234, 515, 28}},
    {"dlgNETCREATE_OPTS", "enumMaxPlr", {20, 268, 515, 30}},
    {"dlgNETCREATE_OPTS", "enumMaxLag", {20, 304, 515, 30}},
    {"dlgNETCREATE_OPTS", "editIPaddr", {20, 346, 515, 30}},
    {"dlgNETCREATE_OPTS", "staticIPaddr", {20, 380, 515, 72}},
    // Network player information, under the player panel.
    {"dlgNETCREATE_PLRINFO", "staticChatOpts", {20, 232, 515, 28}},
    {"dlgNETCREATE_PLRINFO", "editPlayerName", {20, 266, 515, 30}},
    {"dlgNETCREATE_PLRINFO", "enumChatColor", {20, 302, 515, 30}},
    // Network join: where to look, then the sessions found (nine rows under
    // the header, the scroll bar beside them).
    {"dlgNETJOIN_OPTS", "editServerName", {20, 92, 515, 30}},
    {"dlgNETJOIN_OPTS", "enumProtocol", {20, 128, 515, 30}},
    {"dlgNETJOIN_OPTS", "editPort", {20, 164, 515, 30}},
    {"dlgNETJOIN_OPTS", "table", {20, 204, 485, 300}},
    // The chosen session's information and its car rules.
    {"dlgNETJOIN_SERVINFO", "editServerName", {20, 92, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "editNPlayers", {20, 128, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "editNMaxPlayers", {20, 164, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "editTrack", {20, 200, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "editNLaps", {20, 236, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "editLag", {20, 272, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "staticRestr", {20, 310, 515, 28}},
    {"dlgNETJOIN_SERVINFO", "enumCar1", {20, 344, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "enumCar2", {20, 380, 515, 30}},
    {"dlgNETJOIN_SERVINFO", "enumCar3", {20, 416, 515, 30}},
    // Race set-up: the track's column on the left, the car's on the right,
    // laps and opponents (or the ghost rows) across the bottom.
    {"dlgRACESUM", "staticTrackName", {20, 92, 250, 28}},
    {"dlgRACESUM", "shotTrack", {20, 124, 250, 140}},
    {"dlgRACESUM", "enumTrack", {20, 270, 250, 30}},
    {"dlgRACESUM", "staticTrackInfo", {20, 306, 250, 72}},
    {"dlgRACESUM", "staticClosedInfo", {20, 382, 250, 28}},
    {"dlgRACESUM", "staticCarName", {280, 92, 255, 28}},
    {"dlgRACESUM", "animCar", previewIn({280, 124, 255, 140})},
    {"dlgRACESUM", "enumCar", {280, 270, 255, 30}},
    {"dlgRACESUM", "staticCarInfo", {280, 306, 255, 96}},  // name and three upgrades
    {"dlgRACESUM", "enumNLaps", {20, 440, 250, 30}},
    {"dlgRACESUM", "enumSkill", {280, 440, 255, 30}},
    {"dlgRACESUM_GHOST", "enumGhostType", {20, 440, 515, 30}},
    {"dlgRACESUM_GHOST", "staticGhostTypeExplain", {20, 474, 515, 28}},
    // Map info: the texts; the pictures with a neighbour's on either side,
    // the label and chooser under them; the overview beside them (the page
    // moves it up and left by 100 x 100 after the layout: its keys are the
    // place it ends in, moved back).
    {"dlgMAPINFO", "staticTrackInfo", {20, 92, 515, 72}},
    {"dlgMAPINFO", "shotList", {20 + kStripStep + kArrowSpace, 170, 180, 130}},
    {"dlgMAPINFO", "staticShortListText", {20, 306, 100, 30}},
    {"dlgMAPINFO", "enumShot", {127, 306, 180, 30}},
    {"dlgMAPINFO", "shotTrackView", {525, 270, 110, 110}},
    {"dlgMAPINFO", "shotTrackEnum", {320, 306, 215, 30}},
    {"dlgMAPINFO", "staticClosedInfo", {20, 344, 515, 28}},
    {"dlgMAPINFO", "chat", {20, 380, 515, 90}},
    {"dlgMAPINFO", "editChat", {20, 476, 515, 30}},
    // The options' cockpit page: its rows down to y 250 (the page places
    // them); the preview below them on the right, its name at its left.
    {UI_OPT_COCKPIT_SECTION, "shotlist", {277, 320, 256, 190}},
    {UI_OPT_COCKPIT_SECTION, "shotlistName", {112, 480, 160, 28}},
    // The options' quick-chat page: the heading, the seven texts under it,
    // the frame around them all.
    {UI_OPT_CHAT_SECTION, "staticFrameRect", {100, 92, 440, 410}},
    {UI_OPT_CHAT_SECTION, "staticHeader", {110, 98, 420, 30}},
    {UI_OPT_CHAT_SECTION, "edit1", {110, 140, 420, 40}},
    {UI_OPT_CHAT_SECTION, "edit2", {110, 190, 420, 40}},
    {UI_OPT_CHAT_SECTION, "edit3", {110, 240, 420, 40}},
    {UI_OPT_CHAT_SECTION, "edit4", {110, 290, 420, 40}},
    {UI_OPT_CHAT_SECTION, "edit5", {110, 340, 420, 40}},
    {UI_OPT_CHAT_SECTION, "edit6", {110, 390, 420, 40}},
    {UI_OPT_CHAT_SECTION, "edit7", {110, 440, 420, 40}},
    // Statistics: the track's name, picture and texts, the kind chooser and
    // the table of six rows under its header, its scroll bar beside it.
    {"dlgSTAT", "staticTrackName", {20, 92, 515, 28}},
    {"dlgSTAT", "shotTrack", {20, 124, 160, 100}},
    {"dlgSTAT", "staticTrackInfo", {190, 124, 345, 72}},
    {"dlgSTAT", "staticShowResult", {20, 232, 100, 30}},
    {"dlgSTAT", "enumStatType", {120, 232, 415, 30}},
    {"dlgSTAT", "tableStat", {20, 270, 485, 204}},
    {"dlgSTAT", "staticClosedInfo", {20, 480, 515, 28}},
    // Championship standings under the player panel: five of the ten
    // tracks at a time (the scroll bar beside them), the chosen track's
    // name and texts below.
    {"dlgCHAMP", "tableMain", {20, 228, 485, 170}},
    {"dlgCHAMP", "staticMapName", {20, 402, 515, 28}},
    {"dlgCHAMP", "staticMapInfo", {20, 432, 515, 72}},
    // Car set-up: the page's form on the left, the car panel on the right.
    {"dlgSETCAR", "enumCar", {20, 92, 250, 30}},
    {"dlgSETCAR", "staticCarInfoLeft", {20, 130, 115, 72}},
    {"dlgSETCAR", "staticCarInfoRight", {135, 130, 135, 72}},
    {"dlgSETCAR", "staticUpgrades", {20, 210, 250, 28}},
    {"dlgSETCAR", "staticStatus", {20, 246, 250, 28}},
    {"dlgSETCAR", "staticPrice", {20, 278, 250, 28}},
    {"dlgSETDETAIL", "shotlistUpgrade", {20, 92, 250, 150}},
    {"dlgSETDETAIL", "enumUpgrades", {20, 248, 250, 30}},
    {"dlgSETDETAIL", "staticUpgradeName", {20, 284, 250, 28}},
    {"dlgSETDETAIL", "staticUpgradeInfo", {20, 314, 250, 76}},  // name, note and price
    {"dlgSETDETAIL", "staticCarEnum", {20, 396, 250, 30}},
    {"dlgSETDETAIL", "staticUpgradeStatus", {20, 432, 250, 50}},
    {"dlgCARSCOMM", "staticCarName", {280, 92, 255, 28}},
    {"dlgCARSCOMM", "animCarPreview", previewIn({280, 124, 255, 170})},
    {"dlgCARSCOMM", "staticCarExplain", {280, 300, 255, 50}},
    {"dlgCARSCOMM", "staticCashText", {280, 440, 100, 28}},
    {"dlgCARSCOMM", "staticPlayerCash", {380, 440, 155, 28}},
    // The two-player panel's cars, one above the other (shift2 apart).
    {"dlgCARSCOMM", "staticCarNameSplit", {280, 92, 255, 28}},
    {"dlgCARSCOMM", "animCarPreviewSplit", previewIn({280, 124, 255, 110})},
    // The key-binding page: whose keys and their layout over the heading,
    // across the width of the page's eight key rows (which it places from
    // y 200 down to 470); the explanation under the rows.
    {UI_OPT_KEYS_SECTION, "enumShowFor", {113, 92, 423, 30}},
    {UI_OPT_KEYS_SECTION, "enumLayout", {113, 128, 423, 30}},
    {UI_OPT_KEYS_SECTION, UI_KEY_RECT_LINES, {113, 164, 423, 30}},
    {UI_OPT_KEYS_SECTION, "staticExplain", {113, 476, 423, 36}},
    // Two players' cars: each player's half of the column (the second's
    // moved down by shift2), the car and its three levels on the left, the
    // car's name and preview on the right.
    {"dlgTWOPLAYERS_CHOOSE2CARS", "enumCar", {20, 92, 310, 30}},
    {"dlgTWOPLAYERS_CHOOSE2CARS", "enumBoost0", {20, 128, 310, 30}, 0.36f},
    {"dlgTWOPLAYERS_CHOOSE2CARS", "enumReson0", {20, 164, 310, 30}, 0.36f},
    {"dlgTWOPLAYERS_CHOOSE2CARS", "enumTires0", {20, 200, 310, 30}, 0.36f},
    {"dlgCARSCOMM_SPLIT", "staticCarNameSplit", {340, 92, 195, 28}},
    {"dlgCARSCOMM_SPLIT", "animCarPreviewSplit", previewIn({340, 124, 195, 106})},
    // Race entry, over the race: the track, the field's table of six
    // racers, the money lines and the two buttons, inside the frame.
    {"dlgCHRACE", UI_KEY_RECT_FRAME, {40, 40, 720, 520}},
    {"dlgCHRACE", "staticMapInfo", {60, 56, 680, 56}},
    {"dlgCHRACE", "table", {60, 118, 680, 250}},
    {"dlgCHRACE", "staticPayment", {60, 376, 680, 28}},
    {"dlgCHRACE", "staticPrize", {60, 408, 680, 28}},
    {"dlgCHRACE", "staticRemainder", {60, 440, 680, 28}},
    {"dlgCHRACE", "buttonRace", {60, 490, 200, 50}},
    {"dlgCHRACE", "buttonBack", {540, 490, 200, 50}},
    // Finish, over the race: the results' table of six racers, the bonus
    // rows and lines inside the frame (its right edge left bare), the end
    // button below it with the restart button beside it.
    {"dlgFINISH", UI_KEY_RECT_FRAME, {40, 40, 720, 470}},
    {"dlgFINISH", "tableFinish", {60, 60, 630, 236}},
    {"dlgFINISH", "tableBonus", {60, 304, 630, 64}},
    {"dlgFINISH", "staticBonusGained", {60, 380, 280, 40}},
    {"dlgFINISH", "staticBonusGainedCash", {350, 374, 150, 56}},
    {"dlgFINISH", "staticBonusCash", {510, 380, 180, 40}},
    {"dlgFINISH", "buttonAbort", {60, 524, 200, 50}},
    // Lobby, race page: the track and laps, the players' table (six rows
    // under its header), three chat lines and the chat line.
    {"dlgWAITPLAYERS_RACESUM", "enumTrack", {20, 92, 515, 30}},
    {"dlgWAITPLAYERS_RACESUM", "enumNLaps", {20, 128, 515, 30}},
    {"dlgWAITPLAYERS_RACESUM", "table", {20, 166, 515, 210}},
    {"dlgWAITPLAYERS_RACESUM", "chat", {20, 384, 515, 80}},
    {"dlgWAITPLAYERS_RACESUM", "editChat", {20, 474, 515, 30}},
    // Lobby, car set-up: the car and its levels on the left over seven chat
    // lines, the car panel (its own section) on the right.
    {"dlgWAITPLAYERS_CARSETUP", "enumCar", {20, 92, 250, 30}},
    {"dlgWAITPLAYERS_CARSETUP", "enumBoost", {20, 130, 250, 30}},
    {"dlgWAITPLAYERS_CARSETUP", "enumReson", {20, 166, 250, 30}},
    {"dlgWAITPLAYERS_CARSETUP", "enumTires", {20, 202, 250, 30}},
    {"dlgWAITPLAYERS_CARSETUP", "chat", {20, 244, 250, 186}},
    {"dlgWAITPLAYERS_CARSETUP", "editChat", {20, 474, 250, 30}},
    // Lobby, chat: name and colour, fourteen chat lines, the chat line.
    {"dlgWAITPLAYERS_CHAT", "editName", {20, 92, 515, 30}},
    {"dlgWAITPLAYERS_CHAT", "enumColor", {20, 128, 515, 30}},
    {"dlgWAITPLAYERS_CHAT", "chat", {20, 166, 490, 300}},
    {"dlgWAITPLAYERS_CHAT", "editChat", {20, 474, 515, 30}},
    // Lobby, cars allowed: the two headings over the three cars' rows (each
    // caption the left half, the rule the right), seven chat lines.
    {"dlgWAITPLAYERS_CARRESTR", "staticHeader1", {20, 92, 250, 28}},
    {"dlgWAITPLAYERS_CARRESTR", "staticHeader2", {278, 92, 257, 28}},
    {"dlgWAITPLAYERS_CARRESTR", "enumCar1", {20, 124, 515, 30}},
    {"dlgWAITPLAYERS_CARRESTR", "enumCar2", {20, 160, 515, 30}},
    {"dlgWAITPLAYERS_CARRESTR", "enumCar3", {20, 196, 515, 30}},
    {"dlgWAITPLAYERS_CARRESTR", "chat", {20, 240, 515, 170}},
    {"dlgWAITPLAYERS_CARRESTR", "editChat", {20, 474, 515, 30}},
    // Network finish, over the race: the results of six racers, three chat
    // lines and the chat line inside the frame, the three buttons below.
    {"dlgMULTI_FINISH", UI_KEY_RECT_FRAME, {40, 40, 720, 520}},
    {"dlgMULTI_FINISH", "table", {60, 60, 680, 250}},
    {"dlgMULTI_FINISH", "chat", {60, 318, 680, 80}},
    {"dlgMULTI_FINISH", "edit", {60, 404, 680, 30}},
    {"dlgMULTI_FINISH", "buttonAbort", {60, 480, 200, 50}},
    {"dlgMULTI_FINISH", "buttonMenu", {300, 480, 200, 50}},
    {"dlgMULTI_FINISH", "buttonAgain", {540, 480, 200, 50}},
};

// Floats of one section: a single key, or the n widths of a table's first
// columns (the last takes the rest of 1).
struct Fraction {
  const char* section;
  const char* key;
  float value[8];
};
// Row heights are fractions of the table's height: the header and the
// visible rows fill it. Column widths of its width.
const Fraction kFractions[] = {
    {"dlgFINISH", UI_KEY_TABLE_HEADER_HEIGHT, {0.14f}},  // 33 pixels of 236
    {"dlgFINISH", UI_KEY_TABLE_ITEM_HEIGHT, {0.14f}},    // six rows
    // Face (under the racers' heading), name, place, time, gap, best lap;
    // the speed the rest.
    {"dlgFINISH", UI_KEY_TABLE_WIDTH, {0.1f, 0.17f, 0.1f, 0.15f, 0.14f, 0.15f}},
    {"dlgFINISH", UI_KEY_TABLE_BONUS_WIDTH, {0.2f, 0.16f, 0.16f, 0.16f, 0.16f}},
    {"dlgCHRACE", UI_KEY_TABLE_HEAD_HEIGHT, {0.14f}},
    {"dlgCHRACE", UI_KEY_TABLE_ITEM_HEIGHT, {0.14f}},
    // Face, name, car, resonator, booster; the tires the rest.
    {"dlgCHRACE", UI_KEY_TABLE_COL_WIDHT, {0.1f, 0.22f, 0.18f, 0.17f, 0.17f}},
    {"dlgNETJOIN_OPTS", UI_KEY_TABLE_HEADER_HEIGHT, {0.1f}},  // 30 pixels of 300
    {"dlgNETJOIN_OPTS", UI_KEY_TABLE_ITEM_HEIGHT, {0.1f}},    // nine rows
    // Name, track, players, laps, ping; the rest unused.
    {"dlgNETJOIN_OPTS", UI_KEY_TABLE_WIDTH, {0.3f, 0.25f, 0.15f, 0.1f, 0.12f}},
    {"dlgCHAMP", UI_KEY_TABLE_MAIN_HEAD_HEIGHT, {0.17f}},   // 29 pixels of 170
    {"dlgCHAMP", UI_KEY_TABLE_MAIN_ITEM_HEIGHT, {0.165f}},  // five rows of 28
    // Track, opening score, fee, best place; the prizes the rest.
    {"dlgCHAMP", UI_KEY_TABLE_MAIN_COL_WIDHT, {0.25f, 0.14f, 0.13f, 0.14f}},
    // The lobby's players: a header of 27 pixels of 210 and six rows;
    // picture, name, car, the three levels; ready the rest.
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_TABLE_HEADER_HEIGHT, {0.13f}},
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_TABLE_ITEM_HEIGHT, {0.145f}},
    {"dlgWAITPLAYERS_RACESUM", UI_KEY_TABLE_WIDTH, {0.1f, 0.24f, 0.18f, 0.1f, 0.1f, 0.1f}},
    // The network results: the header is a row's height, six rows fill
    // the rest; camera, name, place, time, gap, best lap; the speed the rest.
    {"dlgMULTI_FINISH", UI_KEY_TABLE_ITEM_HEIGHT, {0.14f}},
    {"dlgMULTI_FINISH", UI_KEY_TABLE_WIDTH, {0.07f, 0.23f, 0.1f, 0.15f, 0.15f, 0.15f}},
    {"dlgMULTI_FINISH", UI_KEY_SIZE_CAM_PICT, {0.04f}},
};

// ---- internal functions ----------------------------------------------------

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

Section& sectionOf(std::vector<Section>& all, const char* name) {
  for (Section& s : all)
    if (s.name == name) return s;
  all.push_back(Section{name, {}, {}});
  return all.back();
}

Stem& stemOf(Section& s, const char* name) {
  for (Stem& t : s.stems)
    if (t.name == name) return t;
  s.stems.push_back(Stem{name});
  return s.stems.back();
}

std::vector<Section> gatherSections() {
  std::vector<Section> all;
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    Section& s = sectionOf(all, l->section);
    for (const gmrCTRLDESC* d = l->list; d->layout; ++d) {
      if (strcasecmp(d->layout, GMR_LAYOUT_NONE) == 0) continue;
      Stem& t = stemOf(s, d->layout);
      t.button = t.button || d->classId == '&MBB';
      if (gmrDescHasSplit(d->classId)) {
        t.split = true;
        t.caption = t.caption || d->stringId != 0;
        t.edit = t.edit || d->classId == '&EDT';
      }
    }
  }
  for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section; ++k) {
    Section& s = sectionOf(all, k->section);
    s.keys.push_back(k);
    if (k->kind == UI_LAYOUT_RECT && !same(k->key, UI_KEY_RECT_FRAME)) stemOf(s, k->key);
  }
  return all;
}

// Sections whose second player's rows are the first player's moved down use
// the upper half of the column; the shift is that half.
bool halved(const Section& s) {
  for (const gmrLAYOUTKEY* k : s.keys)
    if (same(k->key, UI_KEY_SHIFT2) || same(k->key, UI_KEY_PLR2_Y_SHIFT)) return true;
  return false;
}
int32_t halfShift() { return (kBottom - kTop) / 2; }

const Place* placeOf(const std::string& section, const std::string& stem) {
  for (const Place& p : kPlaces)
    if (section == p.section && stem == p.stem) return &p;
  return nullptr;
}

// Whether the section is one of the screens placed from kPlaces.
bool placed(const std::string& section) {
  for (const Place& p : kPlaces)
    if (section == p.section) return true;
  return false;
}

// A row of the plain column, for the sections without places.
Rect columnRow(const Section& s, size_t row) {
  const int32_t rows = static_cast<int32_t>(s.stems.size());
  const int32_t n = static_cast<int32_t>(row);
  for (const char* name : kBottomRowSections)
    if (s.name == name) {
      const int32_t w = (kBottomRowW - kBottomRowGap * (rows - 1)) / rows;
      return {kBottomRowX + n * (w + kBottomRowGap), kBottomRowY, w, kBottomRowH};
    }
  const int32_t area = halved(s) ? halfShift() : kBottom - kTop;
  const int32_t pitch = std::min(kRowMax, area / std::max(rows, 1));
  return {kColumnX, kTop + pitch * n, s.stems[row].button ? kButtonW : kColumnW, pitch - kRowGap};
}

Rect rowRect(const Section& s, size_t row) {
  const Place* p = placeOf(s.name, s.stems[row].name);
  return p ? p->r : columnRow(s, row);
}

// Every stem of a placed screen has its place, and every place a stem the
// interface reads.
bool checkPlaces(const std::vector<Section>& all) {
  for (const Section& s : all) {
    if (!placed(s.name)) continue;
    for (const Stem& t : s.stems)
      if (!placeOf(s.name, t.name)) return mkdata::fail("no place for layout stem " + s.name + "/" + t.name);
  }
  for (const Place& p : kPlaces) {
    bool read = same(p.stem, UI_KEY_RECT_FRAME);
    for (const Section& s : all)
      for (const Stem& t : s.stems) read = read || (s.name == p.section && t.name == p.stem);
    if (!read)
      return mkdata::fail(std::string("a place for ") + p.section + "/" + p.stem + ", which no one reads");
  }
  return true;
}

// The rectangle of the section's first picture list, which the arrows' bounds follow.
Rect pictureRow(const Section& s) {
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    if (s.name != l->section) continue;
    for (const gmrCTRLDESC* d = l->list; d->layout; ++d)
      if (d->classId == '&SHS')
        for (size_t i = 0; i < s.stems.size(); ++i)
          if (s.stems[i].name == d->layout) return rowRect(s, i);
  }
  return {kColumnX, kTop, kColumnW, kRowMax - kRowGap};  // none: where a first row would be
}

bool intDefault(const Section& s, const char* key, int32_t* out) {
  // A placed screen's strips hold one neighbour's picture each beside the
  // pictures, as high as they are.
  const Rect shot = pictureRow(s);
  const int32_t strip = kArrowSpace + kStripStep;
  const int32_t left = placed(s.name) ? shot.x0 - strip : kColumnX - kArrowMargin;
  const int32_t right = placed(s.name) ? shot.x0 + shot.sx + strip : kColumnX + kColumnW + kArrowMargin;
  struct Value {
    const char* key;
    int32_t value;
  };
  const Value values[] = {
      {UI_KEY_TRACKS_BOUND_L, left},
      {UI_KEY_TRACKS_BOUND_R, right},
      {UI_KEY_TRACKS_BOUND_UP, shot.y0},
      {UI_KEY_TRACKS_BOUND_SY, shot.sy},
      {UI_KEY_TRACKS_BOUND_SPACE, kArrowSpace},
      {UI_KEY_SHOT_BOUND_L, left},
      {UI_KEY_SHOT_BOUND_R, right},
      {UI_KEY_SHOT_BOUND_UP, shot.y0},
      {UI_KEY_SHOT_BOUND_DN, shot.y0 + shot.sy},
      {UI_KEY_SHOT_SPACE, kArrowSpace},
      {UI_KEY_SHIFT_DRAW_SKIN_X, 4},
      {UI_KEY_SIZE_DRAW_SKIN_Y, 16},
      // Over the screen's height: the scroll bar just right of the column.
      {UI_KEY_SCROLL_LEFT_SHIFT, (kColumnX + kColumnW + 4) * UI_LAYOUT_REF_H / UI_LAYOUT_REF_W},
      {UI_KEY_SCROLL_WIDHT, 24},
      {UI_KEY_SHIFT2, s.name == "dlgCARSCOMM" ? kSecondCarShift : halfShift()},
      {UI_KEY_PLR2_Y_SHIFT, halfShift()},
      {UI_KEY_N_CHARS, 60},  // the quick-chat texts' length
      {UI_KEY_EDIT_SPACE, 8},
      {UI_KEY_ENUM_SHIFT_X1_L, 4},
      {UI_KEY_ENUM_SHIFT_X2_L, 4},
      {UI_KEY_ENUM_SHIFT_X1_R, 4},
      {UI_KEY_ENUM_SHIFT_X2_R, 4},
  };
  for (const Value& v : values)
    if (same(v.key, key)) {
      *out = v.value;
      return true;
    }
  return false;
}

// The race HUD on the 800 x 600 reference screen. Full screen: the place
// picture and the lap picture (its number inside its lower half) at the top
// on either side of the direction arrow, the race clock below the arrow, the
// last lap time below that, the standings list (fixed) on the left and the
// mini-map on the right under them, the overtaking markers just above the
// corner dials. Split screen: each half has its place and lap pictures at
// the top middle, its dial in the lower-left corner and its map on the right;
// the clock and the progress strip sit on the dividing line.
enum class Scale { kInt, kUnits, kFraction };
struct HudValue {
  const char* section;
  const char* key;
  float value;
  Scale scale;  // kUnits: floats in whole units; kFraction: in thousandths of 0..1
};
constexpr Scale kU = Scale::kUnits, kI = Scale::kInt;
const HudValue kHud[] = {
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[0], 184, kU},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[0], 0, kU},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[1], 270, kU},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[1], 8, kU},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_X[2], 270, kU},
    {UI_SECTION_COCKPIT, UI_KEY_PLACE_POS_Y[2], 308, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[0], 488, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[0], 0, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[1], 414, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[1], 8, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_X[2], 414, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_POS_Y[2], 308, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[0], 504, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[0], 64, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[1], 430, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[1], 72, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[2], 430, kU},
    {UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[2], 372, kU},
    {UI_SECTION_COCKPIT, UI_KEY_MSG_OFFSET_Y[0], 20, kU},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_X, 0, kI},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_SHIFT_Y, 0, kI},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_ANG_MIN, -45, kU},
    {UI_SECTION_COCKPIT, UI_KEY_DIAL_ANG_MAX, 135, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_ANG_MIN, 25, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_ANG_MAX, -24, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_OFFSET_X, 8, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_X, 112, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_Y, 320, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_X, 688, kU},
    {UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_Y, 320, kU},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_MSG_OFFSET_Y[1], 20, kU},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_MSG_OFFSET_Y[2], 20, kU},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_KNOT_X, 0.25f, Scale::kFraction},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MIN[0], -45, kU},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MAX[0], 135, kU},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MIN[1], -45, kU},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_ANG_MAX[1], -225, kU},
    // The dials' lower-left corners, plus 200: player 0's just above the
    // dividing line's strip, player 1's just above the bottom.
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_X[0], 200, kI},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_Y[0], 160, kI},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_X[1], 200, kI},
    {UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_Y[1], 192, kI},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_LAP_BLINK, 1, Scale::kFraction},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_TOTAL_Y[0], 132, kU},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_TOTAL_Y[1], 0, kU},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[0], 200, kU},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[1], 240, kU},
    {UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[2], 540, kU},
    // The arrow's camera 1.5 m behind and above it, looking down at 45
    // degrees (dir 225: at (0, cos 135, sin 135), on the line through the
    // arrow), through a square at the top middle of the screen.
    {UI_SECTION_ARROW, UI_KEY_ARROW_NEAR, 100, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_ANGLE, 40, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_CX, 50, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_CY, 11, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_LEN, 20, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_POS_Y, 350, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_POS_Z, 50, kI},
    {UI_SECTION_ARROW, UI_KEY_ARROW_DIR, 225, kI},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_X[0], 620, kI},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_Y[0], 79, kI},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_X[1], 620, kI},
    {UI_SECTION_MAP, UI_KEY_MAP_POS_Y[1], 379, kI},
};

const HudValue* hudValue(const std::string& section, const char* key) {
  for (const HudValue& v : kHud)
    if (section == v.section && same(v.key, key)) return &v;
  return nullptr;
}

// The section's own fraction for the key (its i-th value for a counted
// key), if it has one.
bool sectionFraction(const gmrLAYOUTKEY& k, int32_t i, float* out) {
  for (const Fraction& f : kFractions)
    if (same(f.section, k.section) && same(f.key, k.key)) {
      *out = f.value[i];
      return true;
    }
  return false;
}

// A table's n column widths leave the last column its share: 1 / (n + 1) each.
bool floatDefault(const gmrLAYOUTKEY& k, float* out) {
  struct Value {
    const char* key;
    float value;
  };
  const Value values[] = {
      {UI_KEY_TABLE_HEAD_HEIGHT, 0.12f},
      {UI_KEY_TABLE_HEADER_HEIGHT, 0.12f},
      {UI_KEY_TABLE_ITEM_HEIGHT, 0.12f},
      {UI_KEY_TABLE_MAIN_HEAD_HEIGHT, 0.12f},
      {UI_KEY_TABLE_MAIN_ITEM_HEIGHT, 0.08f},
      {UI_KEY_TABLE_MORDA_SHIFT, 0.01f},
      {UI_KEY_SIZE_CAM_PICT, 0.1f},
      {UI_KEY_KOEF_DRAW_SKIN, 0.5f},
      // The sound page's separator: across its rows, in the middle of the
      // empty row above the device volume (its seventh).
      {UI_KEY_LINE_X0, 0.14625f},
      {UI_KEY_LINE_Y0, 0.57f},
      {UI_KEY_LINE_X1, 0.67125f},
      {UI_KEY_LINE_Y1, 0.57f},
  };
  if (k.count > 0 && (same(k.key, UI_KEY_TABLE_COL_WIDHT) || same(k.key, UI_KEY_TABLE_WIDTH) ||
                      same(k.key, UI_KEY_TABLE_BONUS_WIDTH) || same(k.key, UI_KEY_TABLE_MAIN_COL_WIDHT))) {
    *out = std::floor(static_cast<float>(kFloatSteps) / static_cast<float>(k.count + 1)) / kFloatSteps;
    return true;
  }
  for (const Value& v : values)
    if (same(v.key, k.key)) {
      *out = v.value;
      return true;
    }
  return false;
}

std::string formatted(const char* format, const char* arg) {
  char text[VEK_SLIDER_NAME];
  std::snprintf(text, sizeof text, format, arg);
  return text;
}

std::string numbered(const char* format, int32_t i) {
  char text[VEK_SLIDER_NAME];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

vekSlider intKey(const std::string& name, int32_t value) {
  return vekgMakeSlider(name.c_str(), 0, 0, std::max(value, UI_LAYOUT_REF_W), value, 0.0f, 0.0f,
                        LAYOUT_EXPLAIN_INT);
}

vekSlider floatKey(const std::string& name, float value) {
  const int32_t steps = static_cast<int32_t>(std::lround(value * kFloatSteps));
  return vekgMakeSlider(name.c_str(), VEK_SLIDER_FLOAT, 0, kFloatSteps, steps, 0.0f, 1.0f, LAYOUT_EXPLAIN_FLOAT);
}

// A float in whole units of the reference screen (or degrees): one position a unit.
vekSlider unitsKey(const std::string& name, float value) {
  constexpr int32_t range = UI_LAYOUT_REF_W;
  return vekgMakeSlider(name.c_str(), VEK_SLIDER_FLOAT, -range, range, static_cast<int32_t>(std::lround(value)),
                        -static_cast<float>(range), static_cast<float>(range), LAYOUT_EXPLAIN_UNITS);
}

vekSlider hudKey(const HudValue& v) {
  switch (v.scale) {
    case Scale::kInt: return intKey(v.key, static_cast<int32_t>(std::lround(v.value)));
    case Scale::kUnits: return unitsKey(v.key, v.value);
    case Scale::kFraction: return floatKey(v.key, v.value);
  }
  return floatKey(v.key, v.value);
}

void addRect(std::vector<vekSlider>& keys, const char* stem, const Rect& r) {
  keys.push_back(intKey(formatted(UI_LAYOUT_X0, stem), r.x0));
  keys.push_back(intKey(formatted(UI_LAYOUT_Y0, stem), r.y0));
  keys.push_back(intKey(formatted(UI_LAYOUT_SX, stem), r.sx));
  keys.push_back(intKey(formatted(UI_LAYOUT_SY, stem), r.sy));
}

bool sectionKeys(const Section& s, std::vector<vekSlider>& keys) {
  for (size_t i = 0; i < s.stems.size(); ++i) {
    const Stem& t = s.stems[i];
    addRect(keys, t.name.c_str(), rowRect(s, i));
    // A caption takes half (unless its place says otherwise), a chat edit's
    // name room for a name; an enumeration without a caption gives its
    // whole width to its value.
    const Rect r = rowRect(s, i);
    const Place* p = placeOf(s.name, t.name);
    const float nameSplit = std::min(0.5f, static_cast<float>(kNameRoom) / static_cast<float>(std::max(r.sx, 1)));
    float split = t.caption ? kSplit : t.edit ? nameSplit : 0.0f;
    if (p && p->split >= 0.0f) split = p->split;
    if (t.split) keys.push_back(floatKey(formatted(UI_LAYOUT_SE, t.name.c_str()), split));
  }
  for (const gmrLAYOUTKEY* k : s.keys) {
    if (k->kind == UI_LAYOUT_RECT) {
      if (same(k->key, UI_KEY_RECT_FRAME)) {
        const Place* p = placeOf(s.name, k->key);
        addRect(keys, k->key, p ? p->r : kFrame);
      }
      continue;  // the other stems have their rows
    }
    if (const HudValue* hud = hudValue(s.name, k->key)) {
      if ((k->kind == UI_LAYOUT_INT) != (hud->scale == Scale::kInt))
        return mkdata::fail("layout value of another kind for " + s.name + "/" + k->key);
      keys.push_back(hudKey(*hud));
      continue;
    }
    if (k->kind == UI_LAYOUT_INT) {
      int32_t v = 0;
      if (k->count > 0 || !intDefault(s, k->key, &v))
        return mkdata::fail("no layout value for " + s.name + "/" + k->key);
      keys.push_back(intKey(k->key, v));
      continue;
    }
    float v = 0;
    if (!floatDefault(*k, &v)) return mkdata::fail("no layout value for " + s.name + "/" + k->key);
    if (k->count == 0) {
      sectionFraction(*k, 0, &v);
      keys.push_back(floatKey(k->key, v));
    }
    for (int32_t i = 0; i < k->count; ++i) {
      float w = v;
      sectionFraction(*k, i, &w);
      keys.push_back(floatKey(numbered(k->key, i), w));
    }
  }
  return true;
}

}  // namespace

// ---- module functions ------------------------------------------------------

namespace mkdata {

bool writeLayout(const std::string& out) {
  const std::string dir = join(out, DEMO_SLIDER_DIR);
  if (!makeFolder(dir)) return false;
  // Every HUD value places a key the interface reads.
  for (const HudValue& v : kHud) {
    bool read = false;
    for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section && !read; ++k)
      read = same(k->section, v.section) && same(k->key, v.key);
    if (!read) return fail(std::string("layout value for ") + v.section + "/" + v.key + ", which no one reads");
  }
  const std::vector<Section> all = gatherSections();
  if (!checkPlaces(all)) return false;
  for (const Section& s : all) {
    std::vector<vekSlider> keys;
    if (!sectionKeys(s, keys)) return false;
    // The reader keeps only so many definitions of a file, the store so long a name.
    if (static_cast<int32_t>(keys.size()) > VEK_SLIDER_MAX)
      return fail("layout section " + s.name + " has " + std::to_string(keys.size()) +
                  " keys, more than a file holds");
    if (s.name.size() >= VEKCFG_NAME_MAX) return fail("layout section " + s.name + ": name too long");
    for (const vekSlider& k : keys)
      if (std::strlen(k.name) >= VEKCFG_NAME_MAX)
        return fail("layout key " + s.name + "/" + k.name + ": name too long");
    const std::string path = join(dir, (s.name + ".ini").c_str());
    if (!vekgWriteSliderText(path.c_str(), keys)) return fail("cannot write " + path);
  }
  return true;
}

}  // namespace mkdata
