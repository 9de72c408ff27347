// The interface's controls: the conventions every control class shares, the
// push button '&BTN', the static text '&STT', the header '&HDR', the
// progress bar '&PGS' and the input fields: edit '&EDT', enumeration
// '&ENM', slider '&SLD' and hot key '&HKY'. A control is an address of its class, an item of a
// screen or page dialog; it draws on GMP_DRAW_ITEM (or the draw message its
// class names), runs its animations on GMP_TIMER, plays the menu sounds
// through `play` with its number as the channel owner and tells its dialog
// of a user action with GMP_NOTIFY, the control as sender.
// Depends on the interface manager (sounds, ui/ui.h), the game manager
// (fonts, curve list, menu map, message ids), the texture manager, the 2D
// and font drawing.
// Errors: setters and getters answer 0 for an address that is not of their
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

#include <cstdint>

struct fontFONT;

// ---- button ----------------------------------------------------------------

// Default priority of the interface's control classes.
constexpr int32_t UI_CONTROL_PRIORITY = 99;

// Codes of the frame's own buttons; menu buttons carry their slot 0..7.
constexpr int32_t UI_BUTTON_ACTION = -100;
constexpr int32_t UI_BUTTON_BACK = -101;
// Looks: 0..7 the menu slots (bar "ButtonPodl_right_<look+1>"), 8 the back
// button ("Button_back").
constexpr int32_t UI_BUTTON_LOOK_BACK = 8;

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
// The items become language strings 13 (value 0) and 12 (value 1), or 21
// and 20; the first chosen.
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
