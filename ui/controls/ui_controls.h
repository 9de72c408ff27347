// The interface's controls: the conventions every control class shares, the
// push button '&BTN', the static text '&STT', the header '&HDR', the
// progress bar '&PGS', the input fields (edit '&EDT', enumeration '&ENM',
// slider '&SLD', hot key '&HKY'), the message box with its button '&MBB',
// the scroll bar '&VSB', the table '&TBL' and the shot list '&SHS'. A control
// is an address of its class, an item of a screen or page dialog; it draws on GMP_DRAW_ITEM (or the draw message
// its class names), runs its animations on GMP_TIMER, plays the menu sounds through `play` with its number as the
// channel owner and tells its dialog of a user action with GMP_NOTIFY, the control as sender. Depends on the
// interface manager (sounds, ui/ui.h), the game manager (fonts, curve list, menu map, message ids), the texture
// manager, the 2D and font drawing. Errors: setters and getters answer 0 for an address that is not of their
// class; a missing shared texture or curve is logged once and drawing goes
// on without it (a header without its skin is refused); no memory refuses
// the creation ("BUTTON: No memory", "STATIC: ...", ...).
// Ownership: a control owns its private record (its address's user data);
// the texture manager owns the textures, the game manager the fonts and
// curves.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "game/gm_texts.h"

#include <cstdint>

struct fontFONT;

// ---- every control -----------------------------------------------------------

// The start of every control handler: the framework's own messages, the
// creation (`create` makes the address's record: 1, or 0 to refuse), and the
// messages asked of the class alone, which a control takes. True when the
// message is answered, its answer in *result.
bool gmrControlPrologue(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self, int32_t (*create)(gmpADDRESS* self), int32_t* result);

// ---- button ----------------------------------------------------------------

// Default priority of the interface's control classes.
constexpr int32_t UI_CONTROL_PRIORITY = 99;

// Codes of the frame's own buttons; menu buttons carry their slot 0..7.
constexpr int32_t UI_BUTTON_ACTION = -100;
constexpr int32_t UI_BUTTON_BACK = -101;
// Looks: 0..7 the menu slots (bar "ButtonPodl_right_<look+1>"), 8 the back
// button ("Button_back").
constexpr int32_t UI_BUTTON_LOOK_BACK = 8;
// Every look but the action button's draws its bar across the screen's
// right part, outside the button's rectangle: from x UI_BUTTON_BAR_LEFT to
// the right edge, its top UI_BUTTON_BAR_TOP above the button's middle,
// UI_BUTTON_BAR_HEIGHT high (shares of the screen).
constexpr float UI_BUTTON_BAR_LEFT = 0.68f, UI_BUTTON_BAR_TOP = 0.0291667f, UI_BUTTON_BAR_HEIGHT = 0.0633333f;

// Timeline of the animations, seconds.
constexpr float UI_BUTTON_ANIM_TIME = 0.6f;  // focus-in, focus-out, press (which starts at 0.4)
constexpr float UI_BUTTON_PRESS_START = 0.4f;
constexpr float UI_BUTTON_FADE_TIME = 0.5f;

// The shared textures and curves the buttons look up on their first creation.
#define UI_BUTTON_FACE "ButtonsTextures"
#define UI_BUTTON_RADIO_FACE "RadioButtonsTextures"
#define UI_BUTTON_RACE_FACE "Button_race"
#define UI_BUTTON_BACK_FACE "Button_back"
#define UI_BUTTON_FLARE "Flar_1"
#define UI_BUTTON_BAR "ButtonPodl_right_%d"  // 1..9
constexpr int32_t UI_BUTTON_BARS = 9;
#define UI_BUTTON_SPLINE_BEGIN "ButtonBegSpline"
#define UI_BUTTON_SPLINE_FOCUS "ButtonFocSpline"
#define UI_BUTTON_SPLINE_UNFOCUS "ButtonUnFocSpline"
#define UI_BUTTON_SPLINE_ENTER "ButtonEnterSpline"
#define UI_BUTTON_SPLINE_BLINK "ButtonBlickSpline"
#define UI_BUTTON_SPLINE_BLINK_ALPHA "ButtonBlickAlphaSpline"
constexpr int32_t UI_BUTTON_SPLINES = 6;
// The six names in the order above (the demo data writes each).
inline constexpr const char* uiButtonSplineNames[UI_BUTTON_SPLINES] = {
    UI_BUTTON_SPLINE_BEGIN, UI_BUTTON_SPLINE_FOCUS, UI_BUTTON_SPLINE_UNFOCUS,
    UI_BUTTON_SPLINE_ENTER, UI_BUTTON_SPLINE_BLINK, UI_BUTTON_SPLINE_BLINK_ALPHA};

// Atlas regions {u0, v0, u1, v1} of the faces.
struct uiREGION {
  float u0, v0, u1, v1;
};
enum uiFACE_CELL : int32_t {
  UI_CELL_NORMAL = 0,  // radio: normal; race face: idle
  UI_CELL_LIT,         // radio: selected; race face: blink
  UI_CELL_DISABLED,
  UI_CELL_FOCUSED_BLINK,  // race face only
  UI_CELL_FOCUSED_IDLE,   // race face only
};
// The region of a cell of a face texture (one of the UI_BUTTON_* faces;
// `alternate` picks the second row of "ButtonsTextures"); null when the face
// has no such cell.
const uiREGION* uiButtonRegion(const char* face, int32_t alternate, int32_t cell);

// The handler of the class '&BTN'.
int32_t gmrButtonProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// font null: the large interface font. 1, or 0 for a non-button.
int32_t gmrButtonSetStyle(gmpADDRESS* button, fontFONT* font, int32_t actionLook, int32_t alternateRow,
                          int32_t radio, int32_t look);
// A string id (a small number) or a text; at most 127 characters kept.
int32_t gmrButtonSetCaption(gmpADDRESS* button, vekPtrInt textOrId);
// A nonzero back shortcut makes the button take the menu's back action.
int32_t gmrButtonSetCode(gmpADDRESS* button, int32_t code, int32_t backShortcut);
int32_t gmrButtonGetCode(gmpADDRESS* button);
// A selected button cannot take the focus; unselect applies to a selected
// radio button only.
int32_t gmrButtonSelect(gmpADDRESS* button);
int32_t gmrButtonUnselect(gmpADDRESS* button);

// ---- static text -------------------------------------------------------------

// A static never takes the focus. It is created fully transparent (colour
// 0x00FFFFFF) and shows with its first fade-in; it draws on GMR_DRAW.
constexpr int32_t UI_STATIC_TEXT = 256;  // bytes of its text, the terminator included
// Style bits: bits 0..1 cross-fade the old text into the new one on a
// change of a fully visible static; UI_STATIC_PANEL draws the framed panel
// (gmrDrawPanel, filled) in the control colour instead of the text.
constexpr uint32_t UI_STATIC_CROSSFADE = 0x3;
constexpr uint32_t UI_STATIC_PANEL = 0x10;
constexpr float UI_STATIC_CROSSFADE_TIME = 0.4f;  // seconds
constexpr float UI_CONTROL_FADE_TIME = 0.5f;      // the colour fades of 615/616/623/624
// The input fields (edit, enum, slider, hot key) draw their caption this
// much (a share of the screen's height) above their rectangle.
constexpr float UI_FIELD_CAPTION_RAISE = 0.0066667f;

// The handler of the class '&STT'.
int32_t gmrStaticProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The new text from a format and its arguments, cut to 255 characters; the
// text before becomes the old one and, when the colour's alpha is 0xFF, the
// cross-fade starts. A string reference in the format's place (an id below
// 0x10000, "#id") gives that string as it is: a language string is a format
// only through gmrFormatText (ui/texts/ui_texts.h). Outside text (names,
// received strings) goes in as an argument of "%s", never as the format.
// 1, or 0 for a non-static.
int32_t gmrStaticPrintf(gmpADDRESS* label, const char* format, ...) VEK_PRINTF(2, 3);
// A string id (a small number) or a text, shown as it is; as gmrStaticPrintf.
int32_t gmrStaticSetText(gmpADDRESS* label, vekPtrInt textOrId);
// The text the label shows now; "" for a non-static.
const char* gmrStaticGetText(gmpADDRESS* label);
// font null: the game's system font. The colour's RGB replaces the control
// colour's; its alpha byte stays. Alignment: the font drawing's FONT_* flags.
int32_t gmrStaticSetStyle(gmpADDRESS* label, fontFONT* font, uint32_t alignment, uint32_t color, uint32_t style);
// A 2-pixel line above (edge UI_FRAME_TOP of ui/draw/ui_draw.h) or below
// (UI_FRAME_BOTTOM) the text; another edge: 0.
int32_t gmrStaticSetEdge(gmpADDRESS* label, int32_t edge, int32_t on);
// A period above 0 blinks from the shown phase, the text hidden and shown
// for a period each while the static's dialog is the top one; 0 or less
// shows it steadily.
int32_t gmrStaticSetBlink(gmpADDRESS* label, float period);

// ---- header and progress bar ---------------------------------------------------

// The header: the title bar of a menu screen. Its band, then its title plate
// slide in from the left on the screen's fade-in and out again on its
// fade-out; the creation is refused without the texture UI_HEADER_SKIN.
#define UI_HEADER_SKIN "HeaderSkin"
constexpr int32_t UI_HEADER_TITLE = 64;  // bytes of the title, the terminator included
// Atlas regions of UI_HEADER_SKIN.
constexpr uiREGION UI_HEADER_BAND = {0.0f, 0.5f, 1.0f, 0.75f};
constexpr uiREGION UI_HEADER_PLATE_MOVING = {0.0f, 0.0f, 1.0f, 0.25f};
constexpr uiREGION UI_HEADER_PLATE_RESTING = {0.0f, 0.25f, 1.0f, 0.5f};
constexpr float UI_HEADER_TITLE_INSET = 0.06875f;  // the title's right edge, left of the plate's

// The handler of the class '&HDR'.
int32_t gmrHeaderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// A string id (a small number) or a text; at most 63 characters kept. 1, or
// 0 for none or a non-header.
int32_t gmrHeaderSetTitle(gmpADDRESS* header, vekPtrInt textOrId);

// The progress bar: a track with scale marks every step and a marker at the
// value, drawn on GMP_DRAW from UI_PROGRESS_SKIN (looked up on the first
// draw). A bar whose maximum equals its minimum keeps its fill and marker at
// the start.
#define UI_PROGRESS_SKIN "Progressor"
constexpr int32_t UI_PROGRESS_MIN = 0, UI_PROGRESS_MAX = 10, UI_PROGRESS_STEP = 1;  // at creation
// Pixel sizes: the bar's height, the inset of its inner length, the caps and
// the marker's width, a scale mark's width and its start left of its place.
constexpr float UI_PROGRESS_HEIGHT = 32.0f;
constexpr float UI_PROGRESS_INSET = 26.0f;
constexpr float UI_PROGRESS_CAP = 64.0f;
constexpr float UI_PROGRESS_MARK = 5.0f, UI_PROGRESS_MARK_LEFT = 2.0f;
// Atlas regions of UI_PROGRESS_SKIN.
constexpr uiREGION UI_PROGRESS_LEFT_CAP = {0.0f, 0.0f, 1.0f, 0.25f};
constexpr uiREGION UI_PROGRESS_LEFT_OVERLAY = {0.0f, 0.25f, 1.0f, 0.5f};
constexpr uiREGION UI_PROGRESS_RIGHT_CAP = {1.0f, 0.0f, 0.0f, 0.25f};
constexpr uiREGION UI_PROGRESS_TRACK = {0.5f, 0.0f, 1.0f, 0.25f};
constexpr uiREGION UI_PROGRESS_FILL = {0.5f, 0.25f, 1.0f, 0.5f};
constexpr uiREGION UI_PROGRESS_SCALE = {0.46875f, 0.5f, 0.546875f, 0.75f};
constexpr uiREGION UI_PROGRESS_MARKER = {0.0f, 0.75f, 1.0f, 1.0f};

// The handler of the class '&PGS'.
int32_t gmrProgressProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
// A step below 1 becomes 1 and the value is clamped into the range. 1, or 0
// for a non-bar or a minimum above the maximum (nothing changed).
int32_t gmrProgressSetRange(gmpADDRESS* bar, int32_t minimum, int32_t maximum, int32_t step);
// The value clamped into the range. 1, or 0 for a non-bar.
int32_t gmrProgressSetPos(gmpADDRESS* bar, int32_t value);
// The loading screen's bar (the game's in-race control), or null.
gmpADDRESS* gmrGetProgressBar();

// ---- message box ---------------------------------------------------------------

// The box: 378 x 146 pixels centred, the text (a static) over one or two
// '&MBB' buttons; it opens and closes in 0.2 s each over a dimmed screen.
constexpr int32_t UI_MSGBOX_TEXT = 2300;    // control ids inside the box
constexpr int32_t UI_MSGBOX_FIRST = 2301;   // value 1
constexpr int32_t UI_MSGBOX_SECOND = 2302;  // value 0
constexpr int32_t UI_MSGBOX_CAPTION = 32;   // bytes of a button's caption, the terminator included

// Pushes the box over the screens (the framework idle while it is open).
// When it has closed, `owner` (if still the top dialog) receives
// GMR_MSGBOX_RESULT: a pointer to `result` for the first button or the back
// action of a one-button box; null for the second button or the back action
// of a two-button box. secondId 0: one button. 1, or 0 when the push failed.
int32_t gmrMessageBox(gmpDIALOG* owner, int32_t textId, int32_t firstId, int32_t secondId, int32_t result);
// The box dialog's procedure.
int32_t gmrMsgBoxProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// The handler of the class '&MBB': a press (click or accept) sends GMP_NOTIFY
// to its dialog with a pointer to its value.
int32_t gmrMsgBoxButtonProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);
// A string id (a small number) or a text, at most 31 characters kept, and
// the value its press reports. 1, or 0 for a non-button.
int32_t gmrMsgBoxButtonSetCaption(gmpADDRESS* button, vekPtrInt textOrId, int32_t value);

// ---- scroll bar ------------------------------------------------------------------

// The vertical scroll bar '&VSB': up arrow, down arrow, thumb and track from
// UI_SCROLL_SKIN; a step by click moves its position and sends
// GMR_SCROLL_STEP to its owner. Operations answer 0 (or -1) for an address
// that is not a scroll bar or a refused value, nothing changed.
#define UI_SCROLL_SKIN "scrollbar"
constexpr float UI_SCROLL_REPEAT = 0.2f;  // seconds an arrow shows pressed after a step
constexpr uint32_t UI_SCROLL_UP = 0x100000, UI_SCROLL_DOWN = 0x400000;
enum uiSCROLL_PART : int32_t {
  UI_SCROLL_PART_UP = 0,
  UI_SCROLL_PART_DOWN,
  UI_SCROLL_PART_THUMB,
  UI_SCROLL_PART_TRACK
};
enum uiSCROLL_LOOK : int32_t { UI_SCROLL_DISABLED = 0, UI_SCROLL_NORMAL, UI_SCROLL_LIT };
// The region of UI_SCROLL_SKIN a part shows in a look: the skin is four
// columns (the parts in order) of three rows (the looks in order).
uiREGION uiScrollRegion(int32_t part, int32_t look);

int32_t gmrVSrollBarProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self);
// upEnd and downStart: the arrows' inner edges, fractions of the bar's height.
int32_t gmrScrollSetOwner(gmpADDRESS* bar, gmpADDRESS* owner, float upEnd, float downStart);
int32_t gmrScrollSetTotal(gmpADDRESS* bar, int32_t total);  // total >= 0
int32_t gmrScrollSetPage(gmpADDRESS* bar, int32_t page);    // page > 0
int32_t gmrScrollGetPos(gmpADDRESS* bar);                   // -1 for a non-bar
// 0 <= position < total; 0 is taken when total is 0.
int32_t gmrScrollSetPos(gmpADDRESS* bar, int32_t position);
// One step up or down when there is room (the step sound, the arrow shown
// pressed); 1 also when nothing moved, 0 for a non-bar. The owner is not told.
int32_t gmrScrollLineUp(gmpADDRESS* bar);
int32_t gmrScrollLineDown(gmpADDRESS* bar);
// The look a part was last drawn or refreshed with (tests and the screens).
int32_t gmrScrollGetLook(gmpADDRESS* bar, int32_t part);

// ---- table -----------------------------------------------------------------------

// The table '&TBL': rows of text cells under an optional header, one
// selected row, an attached scroll bar. Sizes are fractions of the inner
// rectangle (the control's, its left 6 % kept for the row marks): column
// widths of its width, row heights of its height. It tells its dialog:
// GMP_NOTIFY (param: pointer to the new selected row) on a selection by
// click or key, GM_MSG_DOUBLE_CLICK on a double click of the selected row,
// GMR_TABLE_CELL for every cell without text it draws. Operations answer 0
// (or -1) for an address that is not a table or an index out of range,
// nothing changed. The rows' user data stay the caller's.
constexpr float UI_TABLE_MARGIN = 0.06f;
constexpr uint32_t UI_TABLE_HEADER_LINE = 0x100000;  // style: a line under the header
constexpr uint32_t UI_TABLE_BOTTOM_LINE = 0x400000;  // style: a line under the table
constexpr uint32_t UI_TABLE_ROW_MARKS = 0x1;         // options: a mark in the margin of every row
constexpr uint32_t UI_CELL_UNDERLINE = 0x400000;     // a cell's line flags
constexpr uint32_t UI_CELL_OVERLINE = 0x100000;
constexpr int32_t UI_TABLE_TEXT = 4096;  // bytes a cell's formatted text may take, the terminator included
// The height of the screen a scroll bar's arrows are measured on, and
// their size there in pixels.
constexpr float UI_TABLE_ARROW_SCREEN = 600.0f, UI_TABLE_ARROW = 38.0f;

// GMR_TABLE_CELL's record: the cell the screen draws itself.
struct gmrCELLDRAW {
  void* userData;  // the row's
  int32_t row;     // -1 the header
  int32_t column;
  float x0, y0, x1, y1;  // the cell, normalised
  int32_t selected;
};

// The comparator of gmrTableSort: the two rows' user data and the call's
// parameter; below 0 when a goes first.
using gmrTABLECMP = int32_t (*)(void* a, void* b, void* parameter);

int32_t gmrTableProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Once, on a table without columns: the scroll bar (or null), the column
// count (> 0) and widths, style and options.
int32_t gmrTableInit(gmpADDRESS* table, gmpADDRESS* scrollBar, int32_t columns, const float* widths,
                     uint32_t style, uint32_t options);
int32_t gmrTableCreateHeader(gmpADDRESS* table, float height, void* userData);
// The header cell's text from a format and its arguments; a string
// reference in the format's place gives its string as it is.
int32_t gmrTableSetHeaderText(gmpADDRESS* table, int32_t column, fontFONT* font, uint32_t textFlags,
                              uint32_t colour, const char* format, ...) VEK_PRINTF(6, 7);
// The new row count, or -1.
int32_t gmrTableAddRow(gmpADDRESS* table, float height, void* userData);
// As gmrTableSetHeaderText for a row's cell, with its line flags; the text
// is cut to UI_TABLE_TEXT - 1 bytes. Outside text goes in only as "%s".
int32_t gmrTableSetCellText(gmpADDRESS* table, int32_t row, int32_t column, fontFONT* font, uint32_t textFlags,
                            uint32_t colour, uint32_t lineFlags, const char* format, ...) VEK_PRINTF(8, 9);
int32_t gmrTableSetColumnWidths(gmpADDRESS* table, const float* widths);
int32_t gmrTableSetHeaderHeight(gmpADDRESS* table, float height);
int32_t gmrTableSetRowHeights(gmpADDRESS* table, float height);
int32_t gmrTableSetScrollBar(gmpADDRESS* table, gmpADDRESS* scrollBar);
// A new scroll bar item of the table's dialog, `width` wide at the table's
// right from below the header down, attached and synchronised.
int32_t gmrTableAttachScrollBar(gmpADDRESS* table, int32_t controlId, float width);
// The bar placed again beside the table (its width kept), its arrows, owner,
// total, page and position (0) from the table.
int32_t gmrTableSyncScrollBar(gmpADDRESS* table);
int32_t gmrTableFindRow(gmpADDRESS* table, void* userData);  // -1 none
int32_t gmrTableGetSel(gmpADDRESS* table);                   // -1 none or out of range
void* gmrTableGetSelData(gmpADDRESS* table);
void* gmrTableGetRowData(gmpADDRESS* table, int32_t row);
int32_t gmrTableSetRowData(gmpADDRESS* table, int32_t row, void* userData);
// No notification.
int32_t gmrTableSetSel(gmpADDRESS* table, int32_t row);
int32_t gmrTableSetTop(gmpADDRESS* table, int32_t row);
// The rows from the first shown that fit under the header; 0 without rows,
// -1 on error.
int32_t gmrTableVisibleRows(gmpADDRESS* table);
int32_t gmrTableGetRowCount(gmpADDRESS* table);
// A cell's text as formatted (row -1: the header's); null for a cell
// without text (the screen draws it), an index out of range or a non-table.
const char* gmrTableGetCellText(gmpADDRESS* table, int32_t row, int32_t column);
// A stable sort of the rows by the comparator (ties keep their order); the
// selection follows its row's user data when that is not null.
int32_t gmrTableSort(gmpADDRESS* table, gmrTABLECMP compare, void* parameter);
int32_t gmrTableDeleteRow(gmpADDRESS* table, int32_t row);
// Every row gone; the selection stays 0.
int32_t gmrTableClear(gmpADDRESS* table);
// The row under a point (normalised), -1 none; 1, or 0 for a non-table.
int32_t gmrTableHitTest(gmpADDRESS* table, const float point[2], int32_t* row);

// ---- shot list -------------------------------------------------------------------

// The shot list '&SHS': the current entry's large picture over the control,
// cross-faded from the one before, and strips of the neighbours' small
// pictures (walking round the list) in the strip rectangles, which slide
// when the current entry changes with animation. It never takes the focus
// and draws on GMR_DRAW. Operations answer 0 for an address that is not a
// shot list or a refused value.
constexpr int32_t UI_SHOTLIST_MAX = 100;
constexpr float UI_SHOTLIST_SLIDE = 0.17f;  // seconds of a slide
// The names of the textures made from pictures, numbered by one counter of
// the program's life.
#define UI_SHOTLIST_SMALL_NAME "ShotList?%iSml"
#define UI_SHOTLIST_LARGE_NAME "ShotList?%iLrg"

struct pxaPICTURE;

int32_t gmrShotListProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);
// Textures of the texture manager by name (small null: the large one shows
// in the strips too), loaded; 0 for a missing one or a full list.
int32_t gmrShotListAddByName(gmpADDRESS* list, const char* smallName, const char* largeName, int32_t value);
// New textures of the list made from the pictures, destroyed with it.
int32_t gmrShotListAddPicture(gmpADDRESS* list, const pxaPICTURE* small, const pxaPICTURE* large, int32_t value);
// Every entry gone, current -1; the textures leave video memory and those
// the list made are destroyed, unless it keeps its textures.
int32_t gmrShotListClear(gmpADDRESS* list);
// The strips (normalised), one small picture's width and the space between.
int32_t gmrShotListSetLayout(gmpADDRESS* list, const gmpRECT* left, const gmpRECT* right, float step, float gap);
// The region of every picture drawn; null: the whole picture.
int32_t gmrShotListSetRegion(gmpADDRESS* list, const gmpRECT* region);
int32_t gmrShotListSetKeepTextures(gmpADDRESS* list, int32_t keep);
// Nonzero (at creation): strip pictures that stick out are drawn whole; 0
// cuts them at the strip's inner edge.
int32_t gmrShotListSetNoClip(gmpADDRESS* list, int32_t noClip);
int32_t gmrShotListSetHideLarge(gmpADDRESS* list, int32_t hide);
int32_t gmrShotListSetLargeAlpha(gmpADDRESS* list, float alpha);
int32_t gmrShotListIsLargeShown(gmpADDRESS* list);
// index -1 .. count - 1. With animate a slide starts (forward to a higher
// index or from the last entry to the first, backward the other way) and
// the large picture cross-fades; without, the new one shows at once.
int32_t gmrShotListSetCurrent(gmpADDRESS* list, int32_t index, int32_t animate);
int32_t gmrShotListCount(gmpADDRESS* list);
// The running slide's direction: 1 forward, -1 backward, 0 none.
int32_t gmrShotListSlide(gmpADDRESS* list);
// ---- input fields: shared ------------------------------------------------------

// The fields '&EDT', '&ENM', '&SLD' and '&HKY' show a caption on the left
// share (the split) of their rectangle and their value on the rest; they
// draw on GMR_DRAW, fade in and out over UI_CONTROL_FADE_TIME sliding from
// the side their slide mode names and tell their dialog of a change with
// GMP_NOTIFY, the field as sender.
// Slide modes: 0 none, UI_FIELD_SLIDE_LEFT from the left, any other from
// the right.
constexpr int32_t UI_FIELD_SLIDE_LEFT = 0x10000;

// ---- enumeration field -----------------------------------------------------------

// Items of an enumeration; the notification's parameter points at the
// current index (an int32_t).
constexpr int32_t UI_ENUM_ITEMS = 80;

// The handler of the class '&ENM'.
int32_t gmrEnumProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Caption (string id, text or 0 for none; 63 characters kept), font (null:
// the large interface font), split (kept only within 0..1) and arrow mark.
int32_t gmrEnumSetup(gmpADDRESS* field, vekPtrInt captionOrId, fontFONT* font, float split, int32_t arrowMark);
int32_t gmrEnumSetCaption(gmpADDRESS* field, vekPtrInt captionOrId);
// Only 0 <= split <= 1.
int32_t gmrEnumSetSplit(gmpADDRESS* field, float split);
// The share of the value area the arrows and text use (0..1).
int32_t gmrEnumSetValueWidth(gmpADDRESS* field, float share);
// Wrapping past the ends (on at creation); a text wider than its box
// right-aligned; the notification held back until the change animation has
// ended (one for a run of quick steps).
int32_t gmrEnumSetWrap(gmpADDRESS* field, int32_t on);
int32_t gmrEnumSetLongText(gmpADDRESS* field, int32_t on);
int32_t gmrEnumSetDeferred(gmpADDRESS* field, int32_t on);
int32_t gmrEnumClear(gmpADDRESS* field);
// The new item's index, or -1 when UI_ENUM_ITEMS exist (or not an enum).
int32_t gmrEnumAddItem(gmpADDRESS* field, vekPtrInt textOrId, int32_t value);
// The item text's colour multiplier per channel (0xFFFFFFFF: none).
int32_t gmrEnumSetItemTint(gmpADDRESS* field, int32_t index, uint32_t colour);
// The first item whose text equals `text` ignoring case, or -1.
int32_t gmrEnumFindText(gmpADDRESS* field, const char* text);
int32_t gmrEnumSetChoice12(gmpADDRESS* field);
int32_t gmrEnumSetChoice20(gmpADDRESS* field);
// Chooses an item without a notification; with `animate` the change
// animates from the item before. 0 outside the items. ByValue: the last item
// of that value, the first when none has it.
int32_t gmrEnumSetCurrent(gmpADDRESS* field, int32_t index, int32_t animate);
int32_t gmrEnumSetCurrentByValue(gmpADDRESS* field, int32_t value, int32_t animate);
// -1 for a non-enum.
int32_t gmrEnumGetCurrent(gmpADDRESS* field);
// 0 outside the items.
int32_t gmrEnumGetValue(gmpADDRESS* field, int32_t index);
int32_t gmrEnumGetCount(gmpADDRESS* field);
// The index before the last change; while a held-back player change
// animates, the one before that.
int32_t gmrEnumGetPrevious(gmpADDRESS* field);
int32_t gmrEnumSetSlide(gmpADDRESS* field, int32_t mode);

// ---- slider --------------------------------------------------------------------

// The bar's skin, its pieces drawn UI_SLIDER_SIZE pixels high (the arrows
// as wide; a mark or the marker as wide as its cell, the skin being
// UI_SLIDER_SIZE texels wide).
#define UI_SLIDER_SKIN "sliderbar"
constexpr float UI_SLIDER_SIZE = 32.0f;
constexpr int32_t UI_SLIDER_MIN = 0, UI_SLIDER_MAX = 10, UI_SLIDER_STEP = 1;  // at creation
// Cells of UI_SLIDER_SKIN: arrows without focus, with focus, under the
// mouse or flashing; the bar without and with focus, then the overlays of
// the focused bar; the scale mark, lit while the mouse is over the slider;
// the value marker.
constexpr r2dRECT UI_SLIDER_LEFT[3] = {{0, 0, 1, 0.125f}, {0, 0.125f, 1, 0.25f}, {0, 0.25f, 1, 0.375f}};
constexpr r2dRECT UI_SLIDER_RIGHT[3] = {{1, 0, 0, 0.125f}, {1, 0.125f, 0, 0.25f}, {1, 0.25f, 0, 0.375f}};
constexpr r2dRECT UI_SLIDER_BAR[2] = {{0.75f, 0, 1, 0.125f}, {0.75f, 0.125f, 1, 0.25f}};
constexpr r2dRECT UI_SLIDER_BAR_FOCUS[2] = {{0, 0.375f, 1, 0.5f}, {0.75f, 0.375f, 1, 0.5f}};
constexpr r2dRECT UI_SLIDER_MARK[2] = {{0.465f, 0.5f, 0.545f, 0.625f}, {0.465f, 0.625f, 0.545f, 0.75f}};
constexpr r2dRECT UI_SLIDER_MARKER = {0.435f, 0.75f, 0.575f, 0.875f};

// The handler of the class '&SLD'. The notification's parameter points at
// the value (an int32_t).
int32_t gmrSliderProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Caption (string id, text or 0; 127 characters kept), font (null: the
// large interface font), split (kept only within 0..1).
int32_t gmrSliderSetup(gmpADDRESS* slider, vekPtrInt captionOrId, fontFONT* font, float split);
// A step below 1 becomes 1 and the value is clamped into the range. 0 for a
// non-slider or a minimum above the maximum (nothing changed).
int32_t gmrSliderSetRange(gmpADDRESS* slider, int32_t minimum, int32_t maximum, int32_t step);
// Clamped into the range; no notification.
int32_t gmrSliderSetPos(gmpADDRESS* slider, int32_t value);
// 0 for a non-slider.
int32_t gmrSliderGetPos(gmpADDRESS* slider);

// ---- edit field ------------------------------------------------------------------

// The longest text, caption and placeholder of an edit field.
constexpr int32_t UI_EDIT_MAX_LENGTH = 63;

// The handler of the class '&EDT'. It takes typed characters (GMP_KEY_PRESSED,
// one byte of the language table's code page; control characters and the
// refused ones are dropped) and the menu's editing actions while it has
// the dialog's focus and is not read-only. It notifies its dialog with
// GMP_NOTIFY on accept and sends GMR_EDIT_LEAVE when it loses a focus
// channel, each with its text as the parameter.
int32_t gmrEditProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Caption (string id, text or 0; 63 characters kept), font (null: the
// large interface font), split (kept only within 0..1), a value not used,
// read-only (no editing, no cursor, every action on to the screen).
int32_t gmrEditSetup(gmpADDRESS* edit, vekPtrInt captionOrId, fontFONT* font, float split, int32_t unused,
                     int32_t readOnly);
int32_t gmrEditSetCaption(gmpADDRESS* edit, vekPtrInt captionOrId);
// Only 0 <= split <= 1.
int32_t gmrEditSetSplit(gmpADDRESS* edit, float split);
// Only 0 (left), FONT_CENTER or FONT_RIGHT.
int32_t gmrEditSetAlign(gmpADDRESS* edit, uint32_t alignment);
// At most the maximum length kept; the cursor at the end, shown from the start.
int32_t gmrEditSetText(gmpADDRESS* edit, const char* text);
// Shown instead of an empty text while the field can take the focus but has not.
int32_t gmrEditSetPlaceholder(gmpADDRESS* edit, vekPtrInt textOrId);
// While the field is typed in (1), it says its limit at its right end in the
// small interface font: the text's length of the most it takes ("4/10");
// the text keeps clear of it. 0 for a non-edit.
int32_t gmrEditShowCount(gmpADDRESS* edit, int32_t show);
// Characters typing cannot insert; 0 for 128 or more.
int32_t gmrEditSetRefused(gmpADDRESS* edit, const char* characters);
// n above 62 gives UI_EDIT_MAX_LENGTH; the text is cut to n. 0 for n below 0.
int32_t gmrEditSetMaxLength(gmpADDRESS* edit, int32_t n);
// The gap between caption and text (normalised), only above 0.000001.
int32_t gmrEditSetGap(gmpADDRESS* edit, float gap);
// The text into the buffer (cut to size - 1), the buffer; null for a size
// below 2 or a non-edit.
char* gmrEditGetText(gmpADDRESS* edit, char* buffer, int32_t size);
int32_t gmrEditSetSlide(gmpADDRESS* edit, int32_t mode);

// ---- hot-key field ---------------------------------------------------------------

class InputDeviceManager;
struct INPBinding;

// The handler of the class '&HKY'. Before a capture it asks its dialog with
// GMR_HOTKEY_CAPTURE (the screen enables the devices it allows and answers
// non-zero); while a capture runs every menu action is swallowed and the
// next control pressed becomes the slot's binding. It notifies its dialog
// with GMP_NOTIFY (parameter: the slot, an int32_t) after a slot was
// captured or cleared. The chosen slot is shared by every field.
int32_t gmrHotKeyProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);
// Caption (string id, text or 0; 127 characters kept), font (null: the
// large interface font), where slot 0 and slot 1 begin (shares of the
// width), a value not used.
int32_t gmrHotKeySetup(gmpADDRESS* hotkey, vekPtrInt captionOrId, fontFONT* font, float firstSplit,
                       float secondSplit, int32_t unused);
// Slot 0..1; null unbinds it. 0 for another slot or a non-hot-key.
int32_t gmrHotKeySetBinding(gmpADDRESS* hotkey, int32_t slot, const INPBinding* binding);
int32_t gmrHotKeyGetBinding(gmpADDRESS* hotkey, int32_t slot, INPBinding* out);
// The shared slot (0 for a non-hot-key).
int32_t gmrHotKeyGetSelectedSlot(gmpADDRESS* hotkey);
// The devices the fields capture from and name bindings with; null (at
// start) the game's input layer's.
void gmrHotKeyUseDevices(InputDeviceManager* manager);
// The devices the fields use now (the ones given, else the input layer's);
// the pages that hold the fields name pads from the same list.
InputDeviceManager* gmrHotKeyDevices();
