// The control descriptor lists of the interface's screens and pages: which
// controls a page creates (id, class, caption) and under which stem their
// rectangles are read from the layout settings; the sections that lay each
// list out, and the further keys those sections carry. Constant tables only,
// so the demo data builder can write the layout file from the same lists
// the interface builds its pages from.
// Depends on nothing but the message framework's types and the game's
// class ids.
// Errors, ownership, threads: constants; callers never free them.
#pragma once

#include "game/gm_texts.h"
#include "game/raceui/gm_raceui.h"

#include <cstdint>

// One control of a page. A list is a run of descriptors ended by one whose
// layout name is null (all four fields 0).
struct gmrCTRLDESC {
  int32_t id;          // the control's address number inside its dialog
  uint32_t classId;    // its class ('&BTN', '&STT', ...)
  const char* layout;  // stem of its layout keys; "none": not laid out
  int32_t stringId;    // caption or initial text; 0 none
};

// The layout name of a control that is never laid out.
#define GMR_LAYOUT_NONE "none"

// ---- layout keys ---------------------------------------------------------------
// A laid-out control's keys, formatted with its stem: integers in pixels of
// the reference screen (left, top, width, height), and for the classes that
// have one (gmrDescHasSplit) the float split between caption and value.

#define UI_LAYOUT_X0 "%sX0"
#define UI_LAYOUT_Y0 "%sY0"
#define UI_LAYOUT_SX "%sSX"
#define UI_LAYOUT_SY "%sSY"
#define UI_LAYOUT_SE "%sSE"
constexpr int32_t UI_LAYOUT_REF_W = 800, UI_LAYOUT_REF_H = GM_FONT_REF_HEIGHT;

// Whether controls of the class take a caption split from the layout
// (edit and enumeration).
bool gmrDescHasSplit(uint32_t classId);

// ---- the lists -------------------------------------------------------------------

// The car panel's items: description, preview, name, cash and the cash
// caption; the two-player panel's preview and name of each player.
constexpr int32_t UI_CARPANEL_EXPLAIN = 3000, UI_CARPANEL_PREVIEW = 3001, UI_CARPANEL_NAME = 3002,
                  UI_CARPANEL_CASH = 3003, UI_CARPANEL_CASH_TEXT = 3004;
constexpr int32_t UI_SPLITPANEL_PREVIEW[2] = {3005, 3007};
constexpr int32_t UI_SPLITPANEL_NAME[2] = {3006, 3008};
// The first player panel's items (face, name, info, cash); panel n's ids are
// these plus UI_PLRPANEL_STRIDE x n, for at most UI_PLRPANEL_MAX panels.
constexpr int32_t UI_PLRPANEL_FACE = 3100, UI_PLRPANEL_NAME = 3101, UI_PLRPANEL_INFO = 3102,
                  UI_PLRPANEL_CASH = 3103;
constexpr int32_t UI_PLRPANEL_STRIDE = 4, UI_PLRPANEL_MAX = 20;
// The in-race menu's controls, top to bottom: the video heading, gamma,
// texture quality; the cockpit heading, standings, mini-map, arrow; the
// sound heading, effects and music volume; the joystick heading,
// sensitivity and dead zone; then the four buttons its list lays out.
constexpr int32_t UI_INRACE_FIRST = 3200;
constexpr int32_t UI_INRACE_VIDEO = 3200, UI_INRACE_GAMMA = 3201, UI_INRACE_TEXQUAL = 3202,
                  UI_INRACE_COCKPIT = 3203, UI_INRACE_SHOWLIST = 3204, UI_INRACE_SHOWMAP = 3205,
                  UI_INRACE_ARROW = 3206, UI_INRACE_SOUND = 3207, UI_INRACE_SOUNDVOL = 3208,
                  UI_INRACE_MUSICVOL = 3209, UI_INRACE_JOYSTICK = 3210, UI_INRACE_JOYSENS = 3211,
                  UI_INRACE_JOYDZONE = 3212;
constexpr int32_t UI_INRACE_RESUME = 3213, UI_INRACE_QUIT = 3214, UI_INRACE_RESET = 3215, UI_INRACE_AGAIN = 3216;

extern const gmrCTRLDESC gmrDescCarsComm[];         // car panel
extern const gmrCTRLDESC gmrDescCarsCommSplit[];    // two-player car panel, player 0
extern const gmrCTRLDESC gmrDescCarsCommSplit2[];   // two-player car panel, player 1
extern const gmrCTRLDESC gmrDescPlayersComm[];      // player panel (the first; panel n adds 4n)
extern const gmrCTRLDESC gmrDescChamp[];            // championship standings
extern const gmrCTRLDESC gmrDescOptChatMsg[];       // options, quick-chat texts
extern const gmrCTRLDESC gmrDescChooseTwoCars[];    // two players, the cars
extern const gmrCTRLDESC gmrDescRaceEntry[];        // race entry
extern const gmrCTRLDESC gmrDescOptCockpit[];       // options, cockpit
extern const gmrCTRLDESC gmrDescControl[];          // options, controllers
extern const gmrCTRLDESC gmrDescControlPlayer[];    // options, key bindings
extern const gmrCTRLDESC gmrDescFinish[];           // finish
extern const gmrCTRLDESC gmrDescInRace[];           // in-race menu
extern const gmrCTRLDESC gmrDescMain[];             // main menu
extern const gmrCTRLDESC gmrDescMapInfo[];          // map info page
extern const gmrCTRLDESC gmrDescMultiFinish[];      // network finish
extern const gmrCTRLDESC gmrDescMultiplayer[];      // multiplayer menu
extern const gmrCTRLDESC gmrDescNetCreateOpts[];    // network create, options
extern const gmrCTRLDESC gmrDescNetPlayerInfo[];    // network player info
extern const gmrCTRLDESC gmrDescNetJoinOpts[];      // network join, sessions
extern const gmrCTRLDESC gmrDescNetJoinServInfo[];  // network join, server info
extern const gmrCTRLDESC gmrDescRaceSum[];          // race set-up
extern const gmrCTRLDESC gmrDescRaceSumGhost[];     // race set-up, the ghost rows of modes 2 and 3
extern const gmrCTRLDESC gmrDescSetDetail[];        // car set-up, upgrades
extern const gmrCTRLDESC gmrDescSetCar[];           // car set-up, car
extern const gmrCTRLDESC gmrDescStat[];             // statistics page
extern const gmrCTRLDESC gmrDescTwoPlayersRace[];   // two players, race
extern const gmrCTRLDESC gmrDescLobbyCarRestr[];    // lobby, car restrictions
extern const gmrCTRLDESC gmrDescLobbyCarSetup[];    // lobby, car set-up
extern const gmrCTRLDESC gmrDescLobbyChat[];        // lobby, chat
extern const gmrCTRLDESC gmrDescLobbyRace[];        // lobby, race
constexpr int32_t UI_DESC_LISTS = 31;

// ---- where each list is laid out -------------------------------------------------
// One row per list and section that lays it out; the table ends with a row
// of nulls. A section may lay out several lists (the two-player panel's two
// cars), and a list may be laid out from several sections (the second car
// also from the car panel's section, moved by its UI_KEY_SHIFT2).

struct gmrDESCLAYOUT {
  const char* section;  // "dlgMAIN", ...
  const gmrCTRLDESC* list;
};
extern const gmrDESCLAYOUT gmrDescLayouts[];

// ---- further keys of the layout sections ------------------------------------------
// Keys besides the controls' rectangles: an integer, a float, or a stem whose
// four rectangle keys place something that is not a listed control.

#define UI_SECTION_ENUM "enum"  // shared by every enumeration
#define UI_SECTION_SOUND "dlgSOUND"

#define UI_KEY_TRACKS_BOUND_L "shotListTracksBoundL"  // the slide show's arrows (int)
#define UI_KEY_TRACKS_BOUND_R "shotListTracksBoundR"
#define UI_KEY_TRACKS_BOUND_UP "shotListTracksBoundUp"
#define UI_KEY_TRACKS_BOUND_SY "shotListTracksBoundSY"
#define UI_KEY_TRACKS_BOUND_SPACE "shotListTracksBoundSpace"
#define UI_KEY_CHAT_RACE "chatRace"           // stem: the in-race chat console
#define UI_KEY_SHOT_BOUND_L "shotListBoundL"  // the map pictures' arrows (int)
#define UI_KEY_SHOT_BOUND_R "shotListBoundR"
#define UI_KEY_SHOT_BOUND_UP "shotListBoundUp"
#define UI_KEY_SHOT_BOUND_DN "shotListBoundDn"
#define UI_KEY_SHOT_SPACE "shotListSpace"
#define UI_KEY_RECT_FRAME "rectFrame"               // stem: the frame behind the controls
#define UI_KEY_TABLE_HEAD_HEIGHT "tableHeadHeight"  // floats from here to the skin keys
#define UI_KEY_TABLE_HEADER_HEIGHT "tableHeaderHeight"
#define UI_KEY_TABLE_ITEM_HEIGHT "tableItemHeight"
#define UI_KEY_TABLE_COL_WIDHT "tableColWidht%i"
#define UI_KEY_TABLE_WIDTH "tableWidth%i"
#define UI_KEY_TABLE_BONUS_WIDTH "tableBonusWidth%i"
#define UI_KEY_TABLE_MAIN_HEAD_HEIGHT "tableMainHeadHeight"
#define UI_KEY_TABLE_MAIN_ITEM_HEIGHT "tableMainItemHeight"
#define UI_KEY_TABLE_MAIN_COL_WIDHT "tableMainColWidht%i"
#define UI_KEY_TABLE_MORDA_SHIFT "tableMordaShift"
#define UI_KEY_SIZE_CAM_PICT "sizeCamPict"
#define UI_KEY_KOEF_DRAW_SKIN "koefDrawSkin"
#define UI_KEY_SHIFT_DRAW_SKIN_X "shiftDrawSkinX"   // int, over the reference width
#define UI_KEY_SIZE_DRAW_SKIN_Y "sizeDrawSkinY"     // int, over the reference height
#define UI_KEY_SCROLL_LEFT_SHIFT "scrollLeftShift"  // ints over the screen's height
#define UI_KEY_SCROLL_WIDHT "scrollWidht"
#define UI_KEY_SHIFT2 "shift2"  // int: the second player's rows lower by this
#define UI_KEY_N_CHARS "nChars"
#define UI_KEY_EDIT_SPACE "editSpace"
#define UI_KEY_LINE_X0 "lineX0"  // floats: the sound page's separator line
#define UI_KEY_LINE_Y0 "lineY0"
#define UI_KEY_LINE_X1 "lineX1"
#define UI_KEY_LINE_Y1 "lineY1"
#define UI_KEY_PLR2_Y_SHIFT "plr2YShift"        // int: the second player's rows lower by this
#define UI_KEY_RECT_LINES "rectLines"           // stem: the key bindings' heading
#define UI_KEY_ENUM_SHIFT_X1_L "enumShiftX1_L"  // ints: the arrows' hit areas widened
#define UI_KEY_ENUM_SHIFT_X2_L "enumShiftX2_L"
#define UI_KEY_ENUM_SHIFT_X1_R "enumShiftX1_R"
#define UI_KEY_ENUM_SHIFT_X2_R "enumShiftX2_R"

// The race HUD's sections: the cockpit's places (floats in units of the
// reference screen), its split-screen and clock keys, the gauges' angles and
// shifts, the direction arrow's camera (ints) and the mini-maps' corners (ints).
#define UI_SECTION_COCKPIT "Cockpit"
#define UI_SECTION_COCKPIT_SPLIT "Cockpit_split"
#define UI_SECTION_COCKPIT_TIME "Cockpit_time"
#define UI_SECTION_ARROW "arrow"
#define UI_SECTION_MAP "Map"

// Keys kept per cockpit slot (the single screen, then the split screen's
// players 0 and 1), section "Cockpit": the place and lap pictures' and the
// lap number's upper-left corners.
constexpr const char* UI_KEY_PLACE_POS_X[] = {"placePosX", "placePosX_0", "placePosX_1"};
constexpr const char* UI_KEY_PLACE_POS_Y[] = {"placePosY", "placePosY_0", "placePosY_1"};
constexpr const char* UI_KEY_LAP_POS_X[] = {"lapPosX", "lapPosX_0", "lapPosX_1"};
constexpr const char* UI_KEY_LAP_POS_Y[] = {"lapPosY", "lapPosY_0", "lapPosY_1"};
constexpr const char* UI_KEY_LAP_NUM_POS_X[] = {"lapNumPosX", "lapNumPosX_0", "lapNumPosX_1"};
constexpr const char* UI_KEY_LAP_NUM_POS_Y[] = {"lapNumPosY", "lapNumPosY_0", "lapNumPosY_1"};
// The messages' shift down per slot: the single screen's in "Cockpit", the
// split screen's in "Cockpit_split".
constexpr const char* UI_KEY_MSG_OFFSET_Y[] = {"msgOffsetY", "msgOffsetY_0", "msgOffsetY_1"};
// "Cockpit_split": the knot's place (a fraction of the width).
#define UI_KEY_SPLIT_KNOT_X "splitUzelPosX"
// "Cockpit_time": the last lap's blink rate, the race clock's height per
// slot (the single screen and the split screen) and the last lap time's.
#define UI_KEY_LAP_BLINK "timeLapBlinkInSec"
constexpr const char* UI_KEY_TIME_TOTAL_Y[] = {"timeTotalPosY", "timeTotalPosY_0"};
constexpr const char* UI_KEY_TIME_LAP_Y[] = {"timeLapPosY", "timeLapPosY_0", "timeLapPosY_1"};
// "Cockpit": the single-screen dials' shift (ints) and angles, the
// overtaking markers' angles, their pointer's offset and their anchors.
#define UI_KEY_DIAL_SHIFT_X "indicatorShiftX"
#define UI_KEY_DIAL_SHIFT_Y "indicatorShiftY"
#define UI_KEY_DIAL_ANG_MIN "indicatorAngMin"
#define UI_KEY_DIAL_ANG_MAX "indicatorAngMax"
#define UI_KEY_OVERTAKING_ANG_MIN "overtakingAngMin"
#define UI_KEY_OVERTAKING_ANG_MAX "overtakingAngMax"
#define UI_KEY_OVERTAKING_OFFSET_X "overtakingBRectOffsetX"
#define UI_KEY_OVERTAKING_LEFT_X "overtakingLeftPosX"
#define UI_KEY_OVERTAKING_LEFT_Y "overtakingLeftPosY"
#define UI_KEY_OVERTAKING_RIGHT_X "overtakingRightPosX"
#define UI_KEY_OVERTAKING_RIGHT_Y "overtakingRightPosY"
// "Cockpit_split": the split dial's angles per half (0..100, 0..50) and its
// corner's shift per player (ints).
constexpr const char* UI_KEY_SPLIT_ANG_MIN[] = {"indicatorAngMin_0", "indicatorAngMin_1"};
constexpr const char* UI_KEY_SPLIT_ANG_MAX[] = {"indicatorAngMax_0", "indicatorAngMax_1"};
constexpr const char* UI_KEY_SPLIT_SHIFT_X[] = {"indicatorShiftX_0", "indicatorShiftX_1"};
constexpr const char* UI_KEY_SPLIT_SHIFT_Y[] = {"indicatorShiftY_0", "indicatorShiftY_1"};
// "arrow": the arrow camera's near plane, vertical angle, square (centre
// and side) and place.
#define UI_KEY_ARROW_NEAR "NearPlane"
#define UI_KEY_ARROW_ANGLE "AngleVert"
#define UI_KEY_ARROW_CX "CX"
#define UI_KEY_ARROW_CY "CY"
#define UI_KEY_ARROW_LEN "Len"
#define UI_KEY_ARROW_POS_Y "pos_y"
#define UI_KEY_ARROW_POS_Z "pos_z"
#define UI_KEY_ARROW_DIR "dir"
// "Map": each mini-map's upper-left corner (player 0's, player 1's).
constexpr const char* UI_KEY_MAP_POS_X[] = {"mapPosX_0", "mapPosX_1"};
constexpr const char* UI_KEY_MAP_POS_Y[] = {"mapPosY_0", "mapPosY_1"};

constexpr int32_t UI_LAYOUT_INT = 0, UI_LAYOUT_FLOAT = 1, UI_LAYOUT_RECT = 2;

// A further key of a section. With a count n above 0 the key is a format
// with one "%i", and the keys are those of 0..n-1.
struct gmrLAYOUTKEY {
  const char* section;
  const char* key;
  int32_t kind;  // UI_LAYOUT_*
  int32_t count;
};
// Ended by a row whose section is null.
extern const gmrLAYOUTKEY gmrLayoutKeys[];
