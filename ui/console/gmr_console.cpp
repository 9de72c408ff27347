// The debug console '&CON': output lines kept and paged back, the command
// line with its cursor, history and the broadcast of a confirmed line to the
// console-command addresses.
// Depends on the game manager (message ids, the console font, menu actions),
// the font and 2D drawing.
#include "ui/console/ui_console.h"

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"

#include <cstdarg>
#include <deque>
#include <new>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// One record per console address, created by GMP_CREATE, reached through the address's userData
// and deleted by GMP_DESTROY. Key and action messages change the edited line, printing appends to
// the output, and drawing only reads both.
struct gmrCONSOLE {
  // Borrowed: destroying the record leaves the font alone. While it is null all widths and heights
  // count as 0, so nothing is drawn and lines are not wrapped.
  fontFONT* font = nullptr;
  int32_t inputOn = 1;
  // Never empty, because line() takes back() without a check.
  std::vector<std::string> history{std::string()};  // the last one is the line being edited
  int32_t viewLine = -1;                            // -1: the newest
  // Index of the first character of the edited line that is drawn. It must not exceed the cursor,
  // since draw() cuts the line there with substr, which throws past the end.
  int32_t inputOffset = 0;
  // Index of the history entry last recalled; the last index stands for the line being edited.
  int32_t browse = 0;
  int32_t cursor = 0;
  std::deque<std::string> output;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kCursorColour = 0xAFAFAFAFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int32_t kEraseBack = 5;  // characters shown left of the cursor after erasing out of view

// ---- internal functions ----------------------------------------------------

gmrCONSOLE* recordOf(gmpADDRESS* a) {
  // The lookup must give back this very address, so one that is no longer registered under its
  // class and number yields null and the public calls do nothing.
  if (!a || a->classId != GM_ADR_CONSOLE || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrCONSOLE*>(a->userData);
}

float widthPx(const gmpADDRESS* self) { return (self->rect.x1 - self->rect.x0) * float(r2dGetScreenWidth()); }

int32_t textWidth(const gmrCONSOLE* c, const char* text, int32_t n) {
  return c->font && n > 0 ? fontGetTextWidthN(c->font, text, n, FONT_PROPORTIONAL) : 0;
}

std::string& line(gmrCONSOLE* c) { return c->history.back(); }

int32_t lineHeight(const gmrCONSOLE* c) { return c->font ? fontGetHeight(c->font) : 0; }

// Output lines that fit above the input area.
int32_t pageRows(const gmrCONSOLE* c, const gmpADDRESS* self) {
  // Must agree with the rows draw() fits, or paging would skip or repeat lines. With 599 pixels
  // and a line height of 16, 37 rows fit, and 35 remain once the input area takes two.
  const int32_t lh = lineHeight(c);
  if (lh <= 0) return 0;
  const float height = (self->rect.y1 - self->rect.y0) * float(r2dGetScreenHeight());
  const int32_t rows = static_cast<int32_t>(height) / lh;
  return c->inputOn ? rows - 2 : rows;
}

void keepCursorVisible(gmrCONSOLE* c, const gmpADDRESS* self) {
  // A cursor left of the shown part pulls the view back so that it becomes the first visible
  // character.
  if (c->cursor < c->inputOffset) {
    c->inputOffset = c->cursor;
    return;
  }
  const std::string& text = line(c);
  const float width = widthPx(self);
  const int32_t prompt = textWidth(c, UI_CONSOLE_PROMPT, 1);
  // Scrolls right one character at a time until the prompt and the text up to and including the
  // cursor's character fit. Stopping at the cursor ends the loop even when the console is narrower
  // than one character.
  while (c->inputOffset < c->cursor &&
         float(prompt + textWidth(c, text.c_str() + c->inputOffset, c->cursor - c->inputOffset + 1)) >= width)
    ++c->inputOffset;
}

void recall(gmrCONSOLE* c, int32_t index) {
  c->browse = index;
  // Recalling copies the entry over the edited line, so stored entries stay unchanged and
  // unconfirmed typing is lost. With entries a, b and the edited line, index 1 gives b and index 2
  // an empty line.
  line(c) = index < int32_t(c->history.size()) - 1 ? c->history[size_t(index)] : std::string();
  c->cursor = int32_t(line(c).size());
}

void confirm(gmrCONSOLE* c, gmpADDRESS* self) {
  // A copy, because the line is cleared or the vector may move its strings below.
  const std::string typed = line(c);
  if (typed.empty()) return;
  gmrConsolePrintf(self, "%s%s", UI_CONSOLE_PROMPT, typed.c_str());
  // A command address that takes the line answers 0 and ends the broadcast.
  if (gmpBroadcastClass(GM_CLASS_COMMAND, GMP_COMMAND, typed.c_str(), GMPB_STOP) != 0)
    gmrConsolePrintf(self, "Unknown command %s", typed.c_str());
  const size_t n = c->history.size();
  // Confirming the same command twice in a row keeps one entry: the edited line is emptied for
  // reuse instead of a new one being added.
  if (n >= 2 && c->history[n - 2] == typed) line(c).clear();
  else c->history.emplace_back();
  c->cursor = 0;
  c->inputOffset = 0;
  c->browse = int32_t(c->history.size()) - 1;
}

bool pressed(const INPActionMap* map, int32_t action) {
  if (!map || action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

void edit(gmrCONSOLE* c, gmpADDRESS* self, const INPActionMap* map) {
  // Confirming can add to the history and leave this reference dangling, so it must not be used
  // after confirm(); keepCursorVisible() fetches the line anew.
  std::string& text = line(c);
  // One message performs at most one edit; the first active action in this order wins.
  if (pressed(map, UI_CONSOLE_CONFIRM)) {
    confirm(c, self);
  } else if (pressed(map, UI_CONSOLE_ERASE)) {
    if (c->cursor > 0) {
      text.erase(size_t(--c->cursor), 1);
      // Erasing at the left edge would hide the text before the cursor, so the view jumps back a
      // few characters: a cursor going from 12 to 11 sets the offset to 6.
      if (c->cursor < c->inputOffset) c->inputOffset = c->cursor > kEraseBack ? c->cursor - kEraseBack : 0;
    }
  } else if (pressed(map, UI_CONSOLE_LEFT)) {
    if (c->cursor > 0) --c->cursor;
  } else if (pressed(map, UI_CONSOLE_RIGHT)) {
    if (c->cursor < int32_t(text.size())) ++c->cursor;
  } else if (pressed(map, UI_CONSOLE_HOME)) {
    c->cursor = 0;
  } else if (pressed(map, UI_CONSOLE_END)) {
    c->cursor = int32_t(text.size());
  } else if (pressed(map, UI_CONSOLE_PREVIOUS)) {
    if (c->browse > 0) recall(c, c->browse - 1);
  } else if (pressed(map, UI_CONSOLE_NEXT)) {
    if (c->browse < int32_t(c->history.size()) - 1) recall(c, c->browse + 1);
  } else {
    return;
  }
  keepCursorVisible(c, self);
}

// Paging moves the view a page up or down; 0 when no paging key was pressed.
int32_t page(gmrCONSOLE* c, const gmpADDRESS* self, const INPActionMap* map) {
  const int32_t rows = pageRows(c, self), count = int32_t(c->output.size());
  // With no room or no output the view cannot move, but a paging key is still reported as handled.
  if (rows <= 0 || count == 0) return pressed(map, UI_CONSOLE_PAGE_UP) || pressed(map, UI_CONSOLE_PAGE_DOWN);
  const int32_t view = c->viewLine < 0 ? count - 1 : c->viewLine;
  if (pressed(map, UI_CONSOLE_PAGE_UP)) {
    if (view - rows >= 0) c->viewLine = view - rows;
    return 1;
  }
  if (pressed(map, UI_CONSOLE_PAGE_DOWN)) {
    // Reaching the last line returns to -1, so the view follows new output again.
    c->viewLine = view + rows >= count - 1 ? -1 : view + rows;
    return 1;
  }
  return 0;
}

void draw(gmrCONSOLE* c, const gmpADDRESS* self) {
  const int32_t lh = lineHeight(c);
  if (lh <= 0) return;
  const gmpRECT& r = self->rect;
  const r2dRECT norm{r.x0, r.y0, r.x1, r.y1};
  r2dRECT px;
  r2dToScreenRect(&norm, &px);
  const float bottom = c->inputOn ? px.bottom - float(2 * lh) : px.bottom;
  const int32_t count = int32_t(c->output.size());
  const int32_t rows = int32_t((bottom - px.top) / float(lh));
  const int32_t last = c->viewLine < 0 || c->viewLine >= count ? count - 1 : c->viewLine;
  // Fewer lines than rows start at the top. With no output last is -1 and the loop does not run.
  const int32_t first = last - rows + 1 < 0 ? 0 : last - rows + 1;
  float y = px.top;
  for (int32_t i = first; i <= last; ++i, y += float(lh)) {
    const r2dRECT row{px.left, y, px.right, y + float(lh)};
    fontDrawText(c->font, c->output[size_t(i)].c_str(), &row, FONT_PROPORTIONAL, kWhite);
  }
  if (!c->inputOn) return;
  const std::string shown = UI_CONSOLE_PROMPT + line(c).substr(size_t(c->inputOffset));
  const r2dRECT input{px.left, bottom, px.right, px.bottom};
  fontDrawText(c->font, shown.c_str(), &input, FONT_PROPORTIONAL, kWhite);
  // Characters drawn before the cursor: the whole prompt plus the part of the line between the
  // offset and the cursor.
  const int32_t before = int32_t(sizeof UI_CONSOLE_PROMPT) - 1 + c->cursor - c->inputOffset;
  const float x = px.left + float(textWidth(c, shown.c_str(), before)) +
                  (before > 0 ? float(fontGetSpacing(c->font, FONT_PROPORTIONAL)) : 0.0f);
  const int32_t spacing = fontGetSpacing(c->font, FONT_PROPORTIONAL);
  // The cursor covers the character it stands on; at the end of the line it takes the font's fixed
  // width. The cast to uint8_t keeps characters above 127 from becoming negative.
  const int32_t w =
      c->cursor < int32_t(line(c).size())
          ? fontGetCharWidth(c->font, static_cast<uint8_t>(line(c)[size_t(c->cursor)]), FONT_PROPORTIONAL) +
                2 * spacing + 1
          : fontGetFixedWidth(c->font);
  // The text rectangles above are in pixels, but this one is converted back to fractions of the
  // screen.
  const r2dRECT cursor{x / float(r2dGetScreenWidth()), bottom / float(r2dGetScreenHeight()),
                       (x + float(w)) / float(r2dGetScreenWidth()),
                       (bottom + float(lh)) / float(r2dGetScreenHeight())};
  r2dDrawRect(&cursor, kCursorColour, R2D_ALPHA);
}

int32_t create(gmpADDRESS* self) {
  auto* c = new (std::nothrow) gmrCONSOLE;
  if (!c) return 0;
  c->font = gmGetSystemFont();
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(c));
  const float w = float(r2dGetScreenWidth()), h = float(r2dGetScreenHeight());
  // Ends one pixel short of the right and bottom edges: at a width of 800, x1 is 799/800. The test
  // avoids a zero or negative size on a degenerate screen.
  const gmpRECT rect{0.0f, 0.0f, w > 1.0f ? (w - 1.0f) / w : 1.0f, h > 1.0f ? (h - 1.0f) / h : 1.0f};
  gmpSetRect(self, &rect);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrConsoleProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  // Handled before the record check below, since no record exists yet.
  if (message == GMP_CREATE) return self ? create(self) : 0;
  auto* c = reinterpret_cast<gmrCONSOLE*>(userData);
  if (!self || !c) return 1;
  switch (message) {
    case GMP_DESTROY:
      delete c;
      // Cleared so that recordOf() gives null instead of the deleted record.
      gmpSetUserData(self, 0);
      return 1;
    case GMP_DRAW_ITEM: draw(c, self); return 1;
    case GMP_KEY_PRESSED: {
      const int32_t* key = GMP_KEY_PRESSED.read(param);
      // Control codes below 32 are not inserted; editing keys arrive as menu actions instead.
      if (c->inputOn && key && *key >= 32 && *key <= 255 && int32_t(line(c).size()) < UI_CONSOLE_LINE_MAX) {
        line(c).insert(size_t(c->cursor), 1, static_cast<char>(*key));
        ++c->cursor;
        keepCursorVisible(c, self);
      }
      return 1;
    }
    case GM_MSG_MENU_ACTIONS: {
      const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
      if (c->inputOn) edit(c, self, map);
      // The answer tells only whether a paging key was pressed; an edit alone still answers 0.
      return page(c, self, map);
    }
    default: return 1;
  }
}

void gmrConsolePrintf(gmpADDRESS* console, const char* format, ...) {
  if (!recordOf(console) || !format) return;
  char text[UI_CONSOLE_PRINT_MAX + 1];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof text, format, args);
  va_end(args);
  const char* p = text;
  // Splits at line breaks and drops what exceeds the line limit. "a\n\nb" gives three lines with
  // an empty one between; a final break adds none, and an empty text prints nothing.
  for (int32_t n = 0; n < UI_CONSOLE_PRINT_LINES && *p; ++n) {
    const char* end = p;
    while (*end && *end != '\n') ++end;
    gmrConsoleAddLine(console, std::string(p, size_t(end - p)).c_str());
    p = *end ? end + 1 : end;
  }
}

void gmrConsoleAddLine(gmpADDRESS* console, const char* text) {
  gmrCONSOLE* c = recordOf(console);
  if (!c || !text) return;
  const float width = widthPx(console);
  // Continuation lines are indented only if the indent takes less than half the width, leaving
  // room for text.
  const bool indent = float(textWidth(c, UI_CONSOLE_INDENT, 3)) < width / 2.0f;
  std::string rest = text;
  bool first = true;
  // The body runs at least once, so an empty text still adds an empty line.
  do {
    std::string piece = first ? std::string() : (indent ? UI_CONSOLE_INDENT : "");
    const size_t lead = piece.size();
    piece += rest;
    size_t n = piece.size();
    if (c->font)
      while (n > lead + 1 && float(textWidth(c, piece.c_str(), int32_t(n))) > width) --n;
    c->output.push_back(piece.substr(0, n));
    rest = piece.substr(n);
    first = false;
  } while (!rest.empty());
  // New output brings a view that was paged back to the newest line.
  c->viewLine = -1;
}

int32_t gmrConsoleSetFont(gmpADDRESS* console, fontFONT* font) {
  gmrCONSOLE* c = recordOf(console);
  if (!c) return 0;
  // A null font keeps the current one and still answers 1.
  if (font) c->font = font;
  return 1;
}

int32_t gmrConsoleOutputCount(gmpADDRESS* console) {
  gmrCONSOLE* c = recordOf(console);
  return c ? int32_t(c->output.size()) : 0;
}

const char* gmrConsoleOutputLine(gmpADDRESS* console, int32_t n) {
  gmrCONSOLE* c = recordOf(console);
  // The pointer stays valid while the console lives: lines are only appended, and a deque's
  // push_back does not move existing elements.
  return c && n >= 0 && n < int32_t(c->output.size()) ? c->output[size_t(n)].c_str() : nullptr;
}

const char* gmrConsoleInputLine(gmpADDRESS* console) {
  gmrCONSOLE* c = recordOf(console);
  // Valid only until the line is next edited, recalled or confirmed.
  return c ? line(c).c_str() : nullptr;
}

int32_t gmrConsoleHistoryCount(gmpADDRESS* console) {
  gmrCONSOLE* c = recordOf(console);
  // Counts the line being edited too, so a new console answers 1.
  return c ? int32_t(c->history.size()) : 0;
}

int32_t gmrConsoleViewLine(gmpADDRESS* console) {
  gmrCONSOLE* c = recordOf(console);
  return c ? c->viewLine : 0;
}
