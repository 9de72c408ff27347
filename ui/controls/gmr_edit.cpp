// The edit field '&EDT': a one-line text typed byte by byte (the language
// table's code page), a block cursor moved by the menu actions, the text
// scrolled to keep the cursor in sight; the screen is told when the player
// confirms and when the field loses a focus channel. A field may say its
// limit while it is typed in: its length of the most it takes at its right end.
// Depends on the fields' shared fade and caption, the menu sound player,
// the 2D and font drawing, the platform's typed-text switch.
#include "ui/controls/ui_controls.h"
#include "ui/controls/ui_controls_local.h"

#include "core/framework/vek.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/raceui/gm_raceui.h"
#include "platform/win/wintext.h"
#include "ui/sound/ui_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

constexpr int32_t kTextSize = UI_EDIT_MAX_LENGTH + 1;
constexpr int32_t kRefusedSize = 128, kPrefixSize = 32;

// Cursor and firstVisible are byte offsets into text. The functions here keep 0 <= firstVisible <=
// cursor <= length <= maxLength, and the memory moves in type and actions depend on it.
struct gmrEDIT {
  fontFONT* font;
  char caption[kTextSize];
  // The share of the field's width given to the caption, from 0 to 1. The gap after it is in the
  // same units as the rectangle itself.
  float split;
  float gap;
  int32_t maxLength;
  int32_t countShown;  // says "length/limit" while typed in
  int32_t readOnly;
  char refused[kRefusedSize];
  char placeholder[kTextSize];
  // Drawn and measured before the text but never part of it: it is not counted, edited or sent to
  // the dialog.
  char prefix[kPrefixSize];
  char text[kTextSize];
  uint32_t align;
  int32_t cursor;
  int32_t firstVisible;
  int32_t arrowMark;
  float captionRaise;
  float mouse[2];
  uiFIELDFADE fade;
  // The cursor shows while this is positive. It runs from 0.5 down to -0.4 and starts over.
  float cursorTimer;
};

// ---- state -----------------------------------------------------------------

constexpr float kCursorOn = 0.5f, kCursorOff = 0.4f;  // seconds
constexpr uint32_t kCursorColour = 0xAFAFAFAF;
constexpr uint32_t kTextFlags = FONT_BOTTOM | FONT_PROPORTIONAL;
constexpr int32_t kBackScroll = 5;  // characters shown before the cursor after a backspace scrolled
constexpr float kTiny = 0.000001f;

// ---- internal functions ----------------------------------------------------

gmrEDIT* recordOf(gmpADDRESS* a) { return _gmrFieldRecord<gmrEDIT>(a, GM_CLASS_EDIT); }

int32_t length(const gmrEDIT* d) { return static_cast<int32_t>(std::strlen(d->text)); }
// The one condition behind typing, menu actions, the cursor and the count, so a read-only field
// can hold the focus without reacting.
bool editing(const gmrEDIT* d, const gmpADDRESS* self) { return _gmrFocused(self) && !d->readOnly; }

// Pixels of the prefix and the text from the first visible character, `n` of them.
float shownWidth(const gmrEDIT* d, int32_t n) {
  if (!d->font) return 0.0f;
  const int32_t prefix = fontGetTextWidth(d->font, d->prefix, FONT_PROPORTIONAL);
  return static_cast<float>(prefix + fontGetTextWidthN(d->font, d->text + d->firstVisible, n, FONT_PROPORTIONAL));
}

struct Geometry {
  r2dRECT caption, text, count;  // count: empty unless the limit is said
};

fontFONT* countFont() { return gmGetFont(GM_FONT_SMALL); }

// The pixels the count takes at the text's right end: its widest text
// ("limit/limit") and a blank of the wider font before it, so the text
// stands apart from it.
float countWidth(const gmrEDIT* d) {
  fontFONT* small = countFont();
  if (!small || !d->font) return 0.0f;
  // Room for two ten-digit numbers, the slash and the terminator, which take 22 bytes.
  char widest[24];
  std::snprintf(widest, sizeof widest, "%d/%d", static_cast<int>(d->maxLength), static_cast<int>(d->maxLength));
  const int32_t blank =
      std::max(fontGetTextWidth(small, " ", FONT_PROPORTIONAL), fontGetTextWidth(d->font, " ", FONT_PROPORTIONAL));
  return static_cast<float>(fontGetTextWidth(small, widest, FONT_PROPORTIONAL) + blank);
}

// Splits the field into caption, text and count in screen fractions. From 0.2 to 0.8 with a split
// of 0.5 and a gap of 0.01, the caption ends at 0.5 and the text starts at 0.51.
Geometry geometryOf(const gmrEDIT* d, const gmpADDRESS* self) {
  const gmpRECT r = _gmrFieldRect(self, &d->fade);
  const float splitX = r.x0 + d->split * (r.x1 - r.x0);
  float textLeft = splitX + d->gap;
  // A large gap would otherwise give the text a negative width.
  if (textLeft > r.x1) textLeft = r.x1;
  Geometry g{{r.x0, r.y0, splitX, r.y1}, {textLeft, r.y0, r.x1, r.y1}, {r.x1, r.y0, r.x1, r.y1}};
  if (d->countShown && editing(d, self)) {
    // Text widths come in pixels and rectangles in fractions. The lower bound of 1 prevents a
    // division by zero when no width is known.
    const float perPixel = 1.0f / static_cast<float>(std::max(r2dGetScreenWidth(), 1));
    g.count.left = std::max(textLeft, r.x1 - countWidth(d) * perPixel);
    // The text stays where it stood unless it would run into the count.
    const float width = shownWidth(d, length(d) - d->firstVisible) * perPixel;
    float textRight = r.x1;
    // Finds where the text really ends for its alignment. Centred between 0.5 and 0.9 with a width
    // of 0.2 it ends at 0.8, so a count starting at 0.85 leaves the rectangle alone and the text
    // does not jump when the focus arrives.
    if (d->align == FONT_CENTER) textRight = 0.5f * (textLeft + r.x1 + width);
    else if (d->align != FONT_RIGHT) textRight = textLeft + width;
    if (textRight > g.count.left) g.text.right = g.count.left;
  }
  return g;
}

// Brings the cursor into view by moving firstVisible. Call it after any change that moves the
// cursor right, and after moves to the left as well.
void scroll(gmrEDIT* d, const gmpADDRESS* self) {
  if (d->cursor < d->firstVisible) {
    d->firstVisible = d->cursor;
    return;
  }
  if (!d->font) return;
  r2dRECT px;
  const r2dRECT text = geometryOf(d, self).text;
  r2dToScreenRect(&text, &px);
  // One fixed character width is reserved for the cursor: with 100 pixels of room and a width of
  // 10, the text before it may take 90.
  const float room = px.right - px.left, fixed = static_cast<float>(fontGetFixedWidth(d->font));
  // Stops at the cursor even if nothing fits, so a very narrow field cannot loop forever or break
  // the order of the two offsets.
  while (d->firstVisible < d->cursor && shownWidth(d, d->cursor - d->firstVisible) + fixed > room)
    ++d->firstVisible;
}

void type(gmrEDIT* d, const gmpADDRESS* self, int32_t ch) {
  if (!editing(d, self)) return;
  // One byte of the code page; control characters and refused ones are not text.
  if (ch < 32 || ch > 255 || std::strchr(d->refused, ch)) return;
  const int32_t n = length(d);
  if (n >= d->maxLength) return;
  // Moves the tail together with its terminator. In "abc" with the cursor at 1, three bytes move
  // up and leave a gap at index 1. The length check above guarantees the extra byte.
  std::memmove(d->text + d->cursor + 1, d->text + d->cursor, static_cast<size_t>(n - d->cursor + 1));
  d->text[d->cursor++] = static_cast<char>(ch);
  scroll(d, self);
}

// Hands over the field's own buffer, so the receiver sees later edits and must not keep the
// pointer beyond the field's life.
void notify(gmrEDIT* d, gmpADDRESS* self, uint32_t message) {
  gmpDlgSend(self->dialog, message, reinterpret_cast<vekPtrInt>(d->text), self);
}

// Handles one action per message, in the order tested here. A result of 0 leaves the message to
// others, which includes every action on a field not being edited.
int32_t actions(gmrEDIT* d, gmpADDRESS* self, const INPActionMap* map) {
  if (!editing(d, self)) return 0;
  const int32_t n = length(d);
  if (_gmrMenuPressed(map, GM_MENU_ACCEPT)) {
    notify(d, self, GMP_NOTIFY);
    return 1;
  }
  if (_gmrMenuPressed(map, GM_MENU_BACKSPACE)) {
    if (d->cursor > 0) {
      // Closes the gap over the deleted byte, terminator included: "abc" with the cursor at 2
      // becomes "ac".
      std::memmove(d->text + d->cursor - 1, d->text + d->cursor, static_cast<size_t>(n - d->cursor + 1));
      --d->cursor;
      // Deleting at the left edge would hide what comes next. With the cursor now at 12 the view
      // restarts at 7, so five characters stay visible before it; near the start it goes to 0.
      if (d->cursor < d->firstVisible) d->firstVisible = d->cursor > kBackScroll ? d->cursor - kBackScroll : 0;
    }
    // Counts as handled even at the start of the text, so a backspace there does not reach
    // anything else.
    return 1;
  }
  if (_gmrMenuPressed(map, GM_MENU_LEFT)) {
    if (d->cursor > 0) --d->cursor;
  } else if (_gmrMenuPressed(map, GM_MENU_RIGHT)) {
    if (d->cursor < n) ++d->cursor;
  } else if (_gmrMenuPressed(map, GM_MENU_HOME)) {
    d->cursor = 0;
  } else if (_gmrMenuPressed(map, GM_MENU_END)) {
    d->cursor = n;
  } else {
    return 0;
  }
  scroll(d, self);
  return 1;
}

// While the fade step reports true, the cursor's blink clock stands still.
void timer(gmrEDIT* d) {
  if (_gmrFieldFadeStep(&d->fade)) return;
  d->cursorTimer -= gmpElapsedTime;
  if (d->cursorTimer < -kCursorOff) d->cursorTimer = kCursorOn;
}

void drawCursor(const gmrEDIT* d, const r2dRECT& textPx, const char* shown) {
  const float before = shownWidth(d, d->cursor - d->firstVisible);
  // Measures the whole drawn string, prefix included, to find where the alignment put its left
  // end. The cursor's own offset from there includes the prefix too.
  const float all = static_cast<float>(fontGetTextWidth(d->font, shown, FONT_PROPORTIONAL));
  float x = textPx.left;
  if (d->align == FONT_CENTER) x = 0.5f * (textPx.left + textPx.right - all);
  else if (d->align == FONT_RIGHT) x = textPx.right - all;
  x += before;
  const char under = d->text[d->cursor];
  // Covers the character below with its spacing on both sides and one more pixel: width 10 and
  // spacing 1 give 13. At the end of the text there is none, so half a fixed width is used.
  const float w =
      under ? static_cast<float>(fontGetCharWidth(d->font, static_cast<unsigned char>(under), FONT_PROPORTIONAL) +
                                 2 * fontGetSpacing(d->font, FONT_PROPORTIONAL) + 1)
            : 0.5f * static_cast<float>(fontGetFixedWidth(d->font));
  const float h = static_cast<float>(fontGetHeight(d->font));
  const float middle = 0.5f * (textPx.top + textPx.bottom);
  const r2dRECT px{x, middle - 0.5f * h, x + w, middle + 0.5f * h};
  r2dRECT rect;
  r2dFromScreenRect(&px, &rect);
  r2dDrawRect(&rect, kCursorColour, R2D_ALPHA);
}

void draw(const gmrEDIT* d, const gmpADDRESS* self) {
  const bool focusable = _gmrFocusable(self), focused = _gmrFocused(self);
  const uint32_t colour = _gmrFieldColour(focusable && focused, &d->fade);
  const Geometry g = geometryOf(d, self);
  _gmrFieldDrawCaption(d->font, d->caption, g.caption, d->captionRaise, colour, d->arrowMark != 0, focusable);
  // Sized for the longest prefix and text together, so the joined string is never cut.
  char shown[kPrefixSize + kTextSize];
  // The placeholder goes away as soon as the field gets the focus, so the cursor is never measured
  // against it.
  if (!d->text[0] && focusable && !focused) vekStrCopy(shown, sizeof shown, d->placeholder);
  else std::snprintf(shown, sizeof shown, "%s%s", d->prefix, d->text + d->firstVisible);
  _gmrFieldDrawText(d->font, shown, g.text, d->align | kTextFlags, colour);
  // geometryOf leaves this rectangle empty unless the count is to be shown, so its width serves as
  // the flag.
  if (g.count.right > g.count.left) {
    char count[24];
    std::snprintf(count, sizeof count, "%d/%d", static_cast<int>(length(d)), static_cast<int>(d->maxLength));
    _gmrFieldDrawText(countFont(), count, g.count, FONT_RIGHT | kTextFlags, colour);
  }
  if (!d->font || !editing(d, self) || d->cursorTimer <= 0.0f) return;
  r2dRECT px;
  r2dToScreenRect(&g.text, &px);
  drawCursor(d, px, shown);
}

int32_t create(gmpADDRESS* self) {
  auto* d = static_cast<gmrEDIT*>(vekCalloc(1, sizeof(gmrEDIT)));
  if (!d) {
    vekLogPrintf(0, "EDIT: No memory\n");
    return 0;
  }
  d->font = gmGetFont(GM_FONT_LARGE);
  // The zeroed record would have a limit of 0, which lets nothing be typed. Split and gap do stay
  // 0 until a setter changes them.
  d->maxLength = UI_EDIT_MAX_LENGTH;
  vekStrCopy(d->prefix, kPrefixSize, " ");
  d->cursorTimer = kCursorOn;
  d->arrowMark = 1;
  d->captionRaise = UI_FIELD_CAPTION_RAISE;
  _gmrFieldFadeInit(&d->fade);
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(d));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrEditProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  // There are two focus channels. The plain pair plays the change sound and tells the dialog on
  // leaving; the GMP_DLG_ pair switches the platform's text input.
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  auto* d = reinterpret_cast<gmrEDIT*>(userData);
  if (!d || !self) return 0;
  if (const float* p = _gmrFieldMousePoint(message, param)) {
    d->mouse[0] = p[0];
    d->mouse[1] = p[1];
  }
  switch (message) {
    case GMP_DESTROY:
      // Text input is a platform-wide switch, so a field destroyed while focused turns it off
      // itself.
      if (_gmrFocused(self)) winSetTextInput(0);
      vekFree(d);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER: timer(d); return 1;
    case GMP_SET_FOCUS:
      if (_gmrFocusable(self)) play(UI_SOUND_CHANGE, static_cast<int32_t>(self->number));
      return 1;
    // Passes the current text along, so the dialog can take it over without a confirmation.
    case GMP_KILL_FOCUS: notify(d, self, GMR_EDIT_LEAVE); return 1;
    // Typed text only while a field that takes it has the focus.
    case GMP_DLG_SETFOCUS: winSetTextInput(editing(d, self) ? 1 : 0); return 1;
    case GMP_DLG_KILLFOCUS: winSetTextInput(0); return 1;
    case GMP_KEY_PRESSED:
      if (const int32_t* ch = GMP_KEY_PRESSED.read(param)) type(d, self, *ch);
      return 1;
    case GM_MSG_CURSOR_ENTER:
      if (_gmrFocusable(self) && self->dialog && self->dialog->curItem != self)
        gmpDlgSetCurItem(self->dialog, self);
      return 1;
    case GM_MSG_MENU_ACTIONS: return actions(d, self, GM_MSG_MENU_ACTIONS.read(param));
    case GMR_DRAW: draw(d, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: _gmrFieldFadeStart(&d->fade, true); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: _gmrFieldFadeStart(&d->fade, false); return 1;
    case GM_MSG_CURSOR_LEAVE:
    case GM_MSG_LEFT_DOWN:
    case GMP_SET_COLOR: return 1;
    default: return 0;
  }
}

int32_t gmrEditSetup(gmpADDRESS* edit, vekPtrInt captionOrId, fontFONT* font, float split, int32_t,
                     int32_t readOnly) {
  gmrEDIT* d = recordOf(edit);
  if (!d) return 0;
  _gmrFieldCopyText(d->caption, kTextSize, captionOrId);
  d->font = font ? font : gmGetFont(GM_FONT_LARGE);
  // A split outside 0 to 1 is dropped silently while the rest of the setup still applies.
  // gmrEditSetSplit refuses the same value with 0.
  if (split >= 0.0f && split <= 1.0f) d->split = split;
  d->readOnly = readOnly;
  return 1;
}

int32_t gmrEditSetCaption(gmpADDRESS* edit, vekPtrInt captionOrId) {
  gmrEDIT* d = recordOf(edit);
  if (!d) return 0;
  _gmrFieldCopyText(d->caption, kTextSize, captionOrId);
  return 1;
}

int32_t gmrEditSetSplit(gmpADDRESS* edit, float split) {
  gmrEDIT* d = recordOf(edit);
  // Written as a negated range test so that a NaN is refused too, since every comparison with it
  // is false.
  if (!d || !(split >= 0.0f && split <= 1.0f)) return 0;
  d->split = split;
  return 1;
}

int32_t gmrEditSetAlign(gmpADDRESS* edit, uint32_t alignment) {
  gmrEDIT* d = recordOf(edit);
  if (!d || (alignment != 0 && alignment != FONT_CENTER && alignment != FONT_RIGHT)) return 0;
  d->align = alignment;
  return 1;
}

int32_t gmrEditSetText(gmpADDRESS* edit, const char* text) {
  gmrEDIT* d = recordOf(edit);
  if (!d) return 0;
  // Cut to the limit in force now, so a different limit has to be set before the text. The cursor
  // goes to the end and the view to the start.
  vekStrCopy(d->text, static_cast<size_t>(d->maxLength + 1), text ? text : "");
  d->cursor = length(d);
  d->firstVisible = 0;
  return 1;
}

int32_t gmrEditSetPlaceholder(gmpADDRESS* edit, vekPtrInt textOrId) {
  gmrEDIT* d = recordOf(edit);
  if (!d) return 0;
  _gmrFieldCopyText(d->placeholder, kTextSize, textOrId);
  return 1;
}

int32_t gmrEditShowCount(gmpADDRESS* edit, int32_t show) {
  gmrEDIT* d = recordOf(edit);
  if (!d) return 0;
  d->countShown = show ? 1 : 0;
  return 1;
}

int32_t gmrEditSetRefused(gmpADDRESS* edit, const char* characters) {
  gmrEDIT* d = recordOf(edit);
  // A list that does not fit is refused whole: cutting it would silently let some characters
  // through.
  if (!d || !characters || std::strlen(characters) >= static_cast<size_t>(kRefusedSize)) return 0;
  vekStrCopy(d->refused, kRefusedSize, characters);
  return 1;
}

int32_t gmrEditSetMaxLength(gmpADDRESS* edit, int32_t n) {
  gmrEDIT* d = recordOf(edit);
  if (!d || n < 0) return 0;
  // Limits of UI_EDIT_MAX_LENGTH or more become exactly that, which is what the buffer holds
  // beside its terminator. A limit of 0 is allowed and blocks typing.
  d->maxLength = n > UI_EDIT_MAX_LENGTH - 1 ? UI_EDIT_MAX_LENGTH : n;
  // The order matters: cut the text, pull the cursor back to its end, then the view back to the
  // cursor. Text cut here does not return when the limit is raised.
  if (length(d) > d->maxLength) d->text[d->maxLength] = 0;
  if (d->cursor > length(d)) d->cursor = length(d);
  if (d->firstVisible > d->cursor) d->firstVisible = d->cursor;
  return 1;
}

int32_t gmrEditSetGap(gmpADDRESS* edit, float gap) {
  gmrEDIT* d = recordOf(edit);
  // Zero is refused, so once a gap is set it cannot be taken back to its initial 0.
  if (!d || !(gap > kTiny)) return 0;
  d->gap = gap;
  return 1;
}

char* gmrEditGetText(gmpADDRESS* edit, char* buffer, int32_t size) {
  gmrEDIT* d = recordOf(edit);
  if (!d || !buffer || size < 2) return nullptr;
  // Takes the smaller of buffer and field. A size of 8 with limit 20 passes 8 to the copy, and a
  // size of 64 passes 22, enough for the text and its terminator.
  const int32_t most = size - 1 < d->maxLength + 1 ? size - 1 : d->maxLength + 1;
  vekStrCopy(buffer, static_cast<size_t>(most + 1), d->text);
  return buffer;
}

int32_t gmrEditSetSlide(gmpADDRESS* edit, int32_t mode) {
  gmrEDIT* d = recordOf(edit);
  if (!d) return 0;
  _gmrFieldSetSlide(&d->fade, mode);
  return 1;
}
