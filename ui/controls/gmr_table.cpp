// The table '&TBL': rows of text cells under an optional header, the
// selection by click and keys, the attached scroll bar, the comparator sort
// and the cells the screen draws itself.
// Depends on the scroll bar, the shared drawing (frame lines, arrow marks),
// the menu sound player (ui/ui.h), the game manager's message ids and menu
// map, the 2D and font drawing.
#include "ui/controls/ui_controls.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "ui/draw/ui_draw.h"
#include "ui/sound/ui_sound.h"

#include <algorithm>
#include <cstdarg>
#include <new>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

// A cell starts without text, which makes drawCell() ask the dialog to draw it. Setting a text
// through formatInto() turns it into a text cell.
struct Cell {
  fontFONT* font = nullptr;
  uint32_t textFlags = 0;
  uint32_t colour = 0;
  uint32_t lineFlags = 0;
  bool hasText = false;  // without: the screen draws the cell
  std::string text;
};

// Heights are fractions of the table's full height, so header and visible rows together may reach
// 1. The user data belongs to the caller: the table hands it back and compares it but never frees
// it.
struct Row {
  std::vector<Cell> cells;
  float height = 0.0f;
  void* userData = nullptr;
};

// Made with new in create() and deleted on GMP_DESTROY, as its vectors and strings need their
// constructors and destructors. Widths are fractions of the area right of the margin. The scroll
// bar is only referred to, not destroyed with the table.
struct gmrTABLE {
  gmpADDRESS* scrollBar = nullptr;
  int32_t columns = 0;
  std::vector<float> widths;
  std::vector<Row> rows;
  Row header;  // no cells: no header
  // A row index, or -1 for no selection. It is 0 on an empty table too, so readers must check it
  // against the row count, as gmrTableGetSel does.
  int32_t selected = 0;
  // The index of the topmost row shown.
  int32_t first = 0;
  uint32_t style = 0;
  uint32_t options = 0;
};

// ---- state -----------------------------------------------------------------

constexpr float kTiny = 0.000001f;
constexpr float kLineLift = 0.0055f;  // frame lines sit this far above their edge
// Row marks are drawn this far below the middle of their row.
constexpr float kMarkDrop = 0.006f;
constexpr int32_t kLine = 2;  // pixels
constexpr uint32_t kFocusInk = 0xFFFFFF, kDimInk = 0xD0D0D0, kRgb = 0xFFFFFF;
constexpr int32_t kAlphaChannel = 3;

// ---- internal functions ----------------------------------------------------

gmrTABLE* recordOf(gmpADDRESS* a) {
  // As with the static, only an address that the manager finds again under its class and number
  // gives a record. Everything else gives null.
  if (!a || a->classId != GM_CLASS_TABLE || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrTABLE*>(a->userData);
}

bool isScrollBar(gmpADDRESS* a) {
  return a && a->classId == GM_CLASS_SCROLLBAR && gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) == a;
}

int32_t rowCount(const gmrTABLE* t) { return static_cast<int32_t>(t->rows.size()); }

bool focusable(const gmpADDRESS* a) { return (a->flags & GMPA_TABSTOP) != 0; }

// The margin is cut from the left side only. Cells and lines use this area, while the margin
// itself holds the row marks.
gmpRECT inner(const gmpADDRESS* self) {
  const gmpRECT& r = self->rect;
  return {r.x0 + UI_TABLE_MARGIN * (r.x1 - r.x0), r.y0, r.x1, r.y1};
}

// Rows from `from` on that fit under the header; -1 for a bad height.
int32_t visibleFrom(const gmrTABLE* t, int32_t from) {
  float s = t->header.height;
  int32_t n = 0;
  for (int32_t i = from; i < rowCount(t); ++i) {
    const float h = t->rows[static_cast<size_t>(i)].height;
    if (h < -kTiny) return -1;
    s += h;
    if (s > 1.0f + kTiny) break;
    ++n;
  }
  return n;
}

// Gives 0 for an empty table and -1 when the first row lies outside the rows or a height is
// negative. Callers must treat -1 as no usable count.
int32_t visibleRows(const gmrTABLE* t) {
  if (t->rows.empty()) return 0;
  if (t->first < 0 || t->first >= rowCount(t)) return -1;
  return visibleFrom(t, t->first);
}

// The last first row that still fills the table: the rows from it to the
// end fit, one more above would not.
int32_t lastFirst(const gmrTABLE* t) {
  // Walks up from the end. With a header of 0.1 and five rows of 0.3 the sum runs 0.4, 0.7, 1.0
  // and then 1.3, so the walk stops at row 2 and rows 2 to 4 fill the table.
  int32_t first = rowCount(t);
  float s = t->header.height;
  while (first > 0) {
    s += t->rows[static_cast<size_t>(first - 1)].height;
    if (s > 1.0f + kTiny) break;
    --first;
  }
  // If even the last row is too tall to fit, first still equals the row count, and this brings it
  // back to a real index. An empty table gives 0.
  return std::min(first, std::max(0, rowCount(t) - 1));
}

void barTotal(gmrTABLE* t) {
  if (!t->scrollBar) return;
  gmrScrollSetTotal(t->scrollBar, rowCount(t));
  const int32_t v = visibleRows(t);
  // A count of 0 or -1 is no page size, so the bar keeps its former one.
  if (v > 0) gmrScrollSetPage(t->scrollBar, v);
}

void barPosition(gmrTABLE* t) {
  if (t->scrollBar) gmrScrollSetPos(t->scrollBar, t->first);
}

void setFirst(gmrTABLE* t, int32_t first) {
  // lastFirst() is never below 0, which std::clamp needs for its bounds to be in order.
  t->first = std::clamp(first, 0, lastFirst(t));
  barPosition(t);
}

void notify(gmrTABLE* t, gmpADDRESS* self) {
  // The dialog gets a pointer to this local copy. It must read the row during the call and not
  // keep the pointer, and writing to it does not move the selection.
  int32_t row = t->selected;
  gmpDlgSend(self->dialog, GMP_NOTIFY, reinterpret_cast<vekPtrInt>(&row), self);
}

void makeCurrent(gmpADDRESS* self) {
  if (self->dialog && self->dialog->curItem != self) gmpDlgSetCurItem(self->dialog, self);
}

// Finds the row under a point, or -1 for the header, the space below the last fitting row and
// anything outside the columns. Take a table from y 0.2 to 0.7 with header 0.1, rows of 0.3 and
// first row 2: for y 0.42, row 2 ends at 0.40 and row 3 at 0.55, so the answer is 3.
int32_t hitTest(const gmrTABLE* t, const gmpADDRESS* self, const float p[2]) {
  const gmpRECT& r = self->rect;
  const gmpRECT in = inner(self);
  float right = in.x0;
  for (float w : t->widths) right += w * (in.x1 - in.x0);
  // The margin's row mark belongs to its row.
  if (p[0] < r.x0 || p[0] >= std::min(right, r.x1) || p[1] < r.y0) return -1;
  const float h = r.y1 - r.y0;
  float s = t->header.height > kTiny ? t->header.height : 0.0f;
  if (p[1] < r.y0 + h * s) return -1;
  for (int32_t i = std::max(t->first, 0); i < rowCount(t); ++i) {
    s += t->rows[static_cast<size_t>(i)].height;
    // The same limit as in draw(), so a row that is not drawn for lack of room cannot be clicked.
    if (s > 1.0f + kTiny) break;
    if (p[1] < r.y0 + h * s) return i;
  }
  return -1;
}

void click(gmrTABLE* t, gmpADDRESS* self, const float* p) {
  if (!p) return;
  const int32_t row = hitTest(t, self, p);
  // A click on the row already selected makes no sound and sends no notice.
  if (row < 0 || row == t->selected) return;
  // The selection is stored before the notice goes out, so a screen that asks for the selected row
  // while handling it gets the new one.
  t->selected = row;
  play(UI_SOUND_STEP, static_cast<int32_t>(self->number));
  notify(t, self);
}

bool pressed(const INPActionMap* map, int32_t action) {
  // A missing map, an index past its end or a null action all count as not pressed.
  if (!map || action >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(action);
  return a && (a->flags & INP_AF_ACTIVE);
}

// Handles one action per message, with up tested first. It returns 0 when nothing moved, including
// up on the first row and down on the last; otherwise it notifies the dialog and returns 1.
int32_t keys(gmrTABLE* t, gmpADDRESS* self, const INPActionMap* map) {
  const int32_t rows = rowCount(t);
  const int32_t v = std::max(visibleRows(t), 0);
  const int32_t id = static_cast<int32_t>(self->number);
  if (pressed(map, GM_MENU_UP)) {
    if (t->selected < 1) return 0;
    // The bound brings an index past the end back to the last row: 7 with three rows becomes 2.
    t->selected = std::min(t->selected, rows) - 1;
    if (t->selected < t->first) {
      t->first = t->selected;
      // With a bar attached the step is passed to it, and the step sound is played here only
      // without one.
      if (t->scrollBar) gmrScrollLineUp(t->scrollBar);
      else play(UI_SOUND_STEP, id);
    } else {
      play(UI_SOUND_STEP, id);
    }
  } else if (pressed(map, GM_MENU_DOWN)) {
    // On an empty table rows - 1 is -1, so even a selection of -1 stops here and no row is
    // selected.
    if (t->selected >= rows - 1) return 0;
    t->selected = std::max(t->selected, -1) + 1;
    // The selection has passed the last visible row. With first 2 and three rows visible, moving
    // from 4 to 5 meets 2 + 3, and the view moves on to first 3.
    if (t->selected >= t->first + v) {
      ++t->first;
      if (t->scrollBar) gmrScrollLineDown(t->scrollBar);
      else play(UI_SOUND_STEP, id);
    } else {
      play(UI_SOUND_STEP, id);
    }
  } else if (pressed(map, GM_MENU_PAGE_UP)) {
    // Nothing to select on an empty table: no row a screen could index.
    if (rows == 0) return 0;
    // The page actions jump to the two ends of the table, not by one page.
    t->selected = 0;
    setFirst(t, 0);
    play(UI_SOUND_STEP, id);
  } else if (pressed(map, GM_MENU_PAGE_DOWN)) {
    if (rows == 0) return 0;
    t->selected = rows - 1;
    setFirst(t, lastFirst(t));
    play(UI_SOUND_STEP, id);
  } else {
    return 0;
  }
  notify(t, self);
  return 1;
}

// ---- drawing ----

void drawLine(float x0, float x1, float y, uint32_t colour) {
  // Only the bottom edge of this rectangle is drawn, at y. The 0.01 above it merely gives the
  // rectangle a height.
  const r2dRECT rect{x0, y - 0.01f, x1, y};
  gmrDrawFrame(&rect, colour, kLine, UI_FRAME_BOTTOM);
}

// Draws one cell; index -1 stands for the header. Alpha comes ready in the top byte, and the ink
// is added below it.
void drawCell(const gmrTABLE* t, gmpADDRESS* self, const Row& row, int32_t index, int32_t column,
              const r2dRECT& cell, uint32_t alpha, uint32_t focusInk) {
  const Cell& c = row.cells[static_cast<size_t>(column)];
  const bool isHeader = index < 0;
  const bool sel = !isHeader && index == t->selected;
  if (!c.hasText) {
    // The record lives on the stack, so the screen must finish with it before the send returns. It
    // carries the row's user data, letting the screen draw without looking the row up.
    gmrCELLDRAW d{row.userData, index, column, cell.left, cell.top, cell.right, cell.bottom, sel ? 1 : 0};
    gmpDlgSend(self->dialog, GMR_TABLE_CELL, GMR_TABLE_CELL.param(&d), self);
    return;
  }
  // The ink is a bit mask over the cell's colour. White leaves the colour as it is, while 0xD0D0D0
  // turns 0xFF0000 into 0xD00000. The selected row gets the white mask; the header follows the
  // table's focus.
  const uint32_t ink = c.colour & (isHeader ? focusInk : sel ? kFocusInk : kDimInk) & kRgb;
  const uint32_t colour = alpha | ink;
  if (!isHeader) {
    if (c.lineFlags & UI_CELL_UNDERLINE) {
      float y = cell.bottom - kLineLift;
      if (!(c.textFlags & FONT_VCENTER) && c.font) {
        // Font height comes in pixels and is turned into a share of the screen height to match the
        // cell's coordinates. For text not centred vertically, the line rises by half the spare
        // height: a cell of 0.10 with a font of 0.04 moves it up by 0.03.
        const float fh = static_cast<float>(fontGetHeight(c.font)) / static_cast<float>(r2dGetScreenHeight());
        y = cell.bottom - 0.5f * ((cell.bottom - cell.top) - fh) - kLineLift;
      }
      drawLine(cell.left, cell.right, y, colour);
    }
    if (c.lineFlags & UI_CELL_OVERLINE) drawLine(cell.left, cell.right, cell.top + kLineLift, colour);
  }
  // Comes after the lines, so a cell with an empty text still shows its underline and overline.
  if (!c.font || c.text.empty()) return;
  r2dRECT px;
  r2dToScreenRect(&cell, &px);
  fontDrawText(c.font, c.text.c_str(), &px, c.textFlags, colour);
}

void draw(gmrTABLE* t, gmpADDRESS* self) {
  const uint32_t alpha = self->color & 0xFF000000u;
  const uint32_t focusInk = (self->flags & GMPA_FOCUSED) ? kFocusInk : kDimInk;
  const gmpRECT in = inner(self);
  const float w = in.x1 - in.x0, h = in.y1 - in.y0;
  float s = 0.0f, top = in.y0;
  // The step before the first row stands for the header, so header and rows share one running
  // height. With first 4, i = 3 draws the header and not row 3.
  for (int32_t i = t->first - 1; i < rowCount(t); ++i) {
    const bool isHeader = i == t->first - 1;
    if (isHeader && t->header.cells.empty()) continue;
    if (!isHeader && i < 0) continue;
    const Row& row = isHeader ? t->header : t->rows[static_cast<size_t>(i)];
    s += row.height;
    // A row that would only fit in part is left out along with all rows after it.
    if (s > 1.0f + kTiny) break;
    const float bottom = in.y0 + h * s;
    float left = in.x0;
    for (int32_t c = 0; c < t->columns && c < static_cast<int32_t>(row.cells.size()); ++c) {
      const float right = left + w * t->widths[static_cast<size_t>(c)];
      drawCell(t, self, row, isHeader ? -1 : i, c, {left, top, right, bottom}, alpha, focusInk);
      left = right;
    }
    if (isHeader) {
      if (t->style & UI_TABLE_HEADER_LINE) drawLine(in.x0, in.x1, bottom - kLineLift, alpha | focusInk);
    } else if (t->options & UI_TABLE_ROW_MARKS) {
      // The mark is centred in the margin, between the table's left side and the first column.
      const float x = 0.5f * (self->rect.x0 + in.x0);
      gmrDrawArrowMark(alpha | kRgb, x, 0.5f * (top + bottom) + kMarkDrop, i == t->selected ? 1 : 0, 0, 0);
    }
    top = bottom;
  }
  if (t->style & UI_TABLE_BOTTOM_LINE) drawLine(in.x0, in.x1, in.y1 - kLineLift, alpha | focusInk);
}

int32_t create(gmpADDRESS* self) {
  // The nothrow form gives null on failure, so the check below can report it through the return
  // value.
  auto* t = new (std::nothrow) gmrTABLE;
  if (!t) {
    vekLogPrintf(0, "TABLE: No memory\n");
    return 0;
  }
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(t));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, 0xFFFFFFFFu);
  return 1;
}

// The cell's text: a string reference in the format's place gives its
// string as it is; a language string is a format only through gmrFormatText.
void formatInto(Cell& c, const char* format, va_list args) {
  const char* resolved = vekConvertPtr(format);
  // Set even for a null format: the cell then stays blank and is no longer handed to the screen to
  // draw.
  c.hasText = true;
  if (!resolved) {
    c.text.clear();
  } else if (resolved != format) {
    c.text = resolved;
  } else {
    // Only formatted text passes through this fixed buffer. A resolved string is copied above at
    // its full length.
    char buffer[UI_TABLE_TEXT];
    vekVFormat(buffer, sizeof buffer, resolved, args);
    c.text = buffer;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrTableProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  auto* t = reinterpret_cast<gmrTABLE*>(userData);
  if (!t || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      // Must match the new in create(). The rows' user data and the scroll bar are left alone.
      delete t;
      gmpSetUserData(self, 0);
      return 1;
    case GM_MSG_CURSOR_ENTER:
    case GM_MSG_RIGHT_DOWN:
      if (focusable(self)) makeCurrent(self);
      return 1;
    case GM_MSG_LEFT_DOWN:
      // A table without the tab stop flag is for display only: clicks and menu actions pass it by
      // with 0.
      if (!focusable(self)) return 0;
      makeCurrent(self);
      click(t, self, GM_MSG_LEFT_DOWN.read(param));
      return 1;
    case GM_MSG_DOUBLE_CLICK:
      if (const float* p = GM_MSG_DOUBLE_CLICK.read(param)) {
        const int32_t row = hitTest(t, self, p);
        // Only a double click on the selected row reaches the dialog. One on the header, on empty
        // space or on another row is taken without effect.
        if (row >= 0 && row == t->selected) gmpDlgSend(self->dialog, GM_MSG_DOUBLE_CLICK, param, self);
      }
      return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!focusable(self)) return 0;
      return keys(t, self, GM_MSG_MENU_ACTIONS.read(param));
    case GMR_DRAW: draw(t, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: gmpStartFade(self, kAlphaChannel, 0, 255, UI_CONTROL_FADE_TIME, 0, 1); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: gmpStartFade(self, kAlphaChannel, 255, 0, UI_CONTROL_FADE_TIME, 0, 1); return 1;
    case GMR_SCROLL_STEP: {
      const int32_t* step = GMR_SCROLL_STEP.read(param);
      if (!step) return 0;
      // Only the view moves, not the selection. The position is not sent to the bar here, unlike
      // in setFirst().
      t->first = std::clamp(t->first + *step, 0, lastFirst(t));
      return 1;
    }
    case GMP_TIMER:
    case GMP_SET_FOCUS:
    case GMP_SET_COLOR:
    case GMP_KEY_PRESSED:
    case GM_MSG_CURSOR_LEAVE: return 1;
    default: return 0;
  }
}

int32_t gmrTableInit(gmpADDRESS* table, gmpADDRESS* scrollBar, int32_t columns, const float* widths,
                     uint32_t style, uint32_t options) {
  gmrTABLE* t = recordOf(table);
  // A table is set up once: after the first success the column count is set and a second call
  // fails. The header and row functions need that count, so this call comes before them.
  if (!t || t->columns || t->scrollBar || !t->rows.empty() || columns <= 0 || !widths) return 0;
  if (scrollBar && !isScrollBar(scrollBar)) return 0;
  t->columns = columns;
  // The widths are copied, so the caller's array may go after the call. It must hold at least as
  // many values as there are columns.
  t->widths.assign(widths, widths + columns);
  t->style = style;
  t->options = options;
  t->scrollBar = scrollBar;
  return 1;
}

int32_t gmrTableCreateHeader(gmpADDRESS* table, float height, void* userData) {
  gmrTABLE* t = recordOf(table);
  if (!t || t->columns <= 0 || height < 0.0f) return 0;
  t->header.height = height;
  t->header.userData = userData;
  // Calling this again replaces the header cells and drops their texts.
  t->header.cells.assign(static_cast<size_t>(t->columns), Cell{});
  return 1;
}

int32_t gmrTableSetHeaderText(gmpADDRESS* table, int32_t column, fontFONT* font, uint32_t textFlags,
                              uint32_t colour, const char* format, ...) {
  gmrTABLE* t = recordOf(table);
  // Without gmrTableCreateHeader there are no header cells, and every column is refused here.
  if (!t || column < 0 || column >= static_cast<int32_t>(t->header.cells.size())) return 0;
  Cell& c = t->header.cells[static_cast<size_t>(column)];
  c.font = font;
  c.textFlags = textFlags;
  c.colour = colour;
  c.lineFlags = 0;
  va_list args;
  va_start(args, format);
  formatInto(c, format, args);
  va_end(args);
  return 1;
}

// Returns the new number of rows, not the index: the first row gives 1 and has index 0. Failure
// gives -1. The new cells hold no text, so the screen draws them until gmrTableSetCellText is
// called.
int32_t gmrTableAddRow(gmpADDRESS* table, float height, void* userData) {
  gmrTABLE* t = recordOf(table);
  if (!t || t->columns <= 0) return -1;
  Row row;
  row.cells.assign(static_cast<size_t>(t->columns), Cell{});
  row.height = height;
  row.userData = userData;
  t->rows.push_back(std::move(row));
  barTotal(t);
  return rowCount(t);
}

int32_t gmrTableSetCellText(gmpADDRESS* table, int32_t row, int32_t column, fontFONT* font, uint32_t textFlags,
                            uint32_t colour, uint32_t lineFlags, const char* format, ...) {
  gmrTABLE* t = recordOf(table);
  if (!t || row < 0 || row >= rowCount(t) || column < 0 || column >= t->columns) return 0;
  Cell& c = t->rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
  c.font = font;
  c.textFlags = textFlags;
  c.colour = colour;
  c.lineFlags = lineFlags;
  va_list args;
  va_start(args, format);
  formatInto(c, format, args);
  va_end(args);
  return 1;
}

int32_t gmrTableSetColumnWidths(gmpADDRESS* table, const float* widths) {
  gmrTABLE* t = recordOf(table);
  if (!t || !widths || t->columns <= 0) return 0;
  t->widths.assign(widths, widths + t->columns);
  return 1;
}

int32_t gmrTableSetHeaderHeight(gmpADDRESS* table, float height) {
  gmrTABLE* t = recordOf(table);
  if (!t || height < 0.0f) return 0;
  // The bar is not told of the new height. gmrTableSyncScrollBar works out its place and page size
  // again, and the same holds after gmrTableSetRowHeights.
  t->header.height = height;
  return 1;
}

int32_t gmrTableSetRowHeights(gmpADDRESS* table, float height) {
  gmrTABLE* t = recordOf(table);
  if (!t || height < 0.0f) return 0;
  for (Row& r : t->rows) r.height = height;
  return 1;
}

int32_t gmrTableSetScrollBar(gmpADDRESS* table, gmpADDRESS* scrollBar) {
  gmrTABLE* t = recordOf(table);
  if (!t || !isScrollBar(scrollBar)) return 0;
  // Only stores the bar; placing it and making the table its owner is left to
  // gmrTableSyncScrollBar. A null bar is refused, so this cannot detach one.
  t->scrollBar = scrollBar;
  return 1;
}

// Fits the bar to the table's right side, from below the header to the bottom, keeping the bar's
// width. A table from y 0.2 to 0.8 with a header of 0.1 puts the bar's top at 0.26. Call it again
// after the table's rectangle changes.
int32_t gmrTableSyncScrollBar(gmpADDRESS* table) {
  gmrTABLE* t = recordOf(table);
  if (!t || !isScrollBar(t->scrollBar)) return 0;
  const gmpRECT& r = table->rect;
  const gmpRECT was = t->scrollBar->rect;
  const float top = r.y0 + t->header.height * (r.y1 - r.y0);
  const gmpRECT place{r.x1, top, r.x1 + (was.x1 - was.x0), r.y1};
  gmpSetRect(t->scrollBar, &place);
  const float height = (place.y1 - place.y0) * UI_TABLE_ARROW_SCREEN;
  // The two values given to the bar lie equally far from its ends. With no height the division is
  // avoided and both become 0.5.
  const float c = height > 0.0f ? UI_TABLE_ARROW / height : 0.5f;
  gmrScrollSetOwner(t->scrollBar, table, c, 1.0f - c);
  barTotal(t);
  // The bar shows where the table stands (the top at a fresh table).
  barPosition(t);
  return 1;
}

int32_t gmrTableAttachScrollBar(gmpADDRESS* table, int32_t controlId, float width) {
  gmrTABLE* t = recordOf(table);
  if (!t || !table->dialog) return 0;
  gmpADDRESS* bar = gmpDlgCreateItem(table->dialog, GM_CLASS_SCROLLBAR, controlId, 0x0006);
  if (!bar) return 0;
  // Of this first rectangle only the width lasts, as the sync below moves the bar under the
  // header.
  const gmpRECT place{table->rect.x1, table->rect.y0, table->rect.x1 + width, table->rect.y1};
  gmpSetRect(bar, &place);
  t->scrollBar = bar;
  return gmrTableSyncScrollBar(table);
}

// With duplicate user data the lowest index wins. Null is searched like any other value and finds
// the first row without data.
int32_t gmrTableFindRow(gmpADDRESS* table, void* userData) {
  const gmrTABLE* t = recordOf(table);
  if (!t) return -1;
  for (int32_t i = 0; i < rowCount(t); ++i)
    if (t->rows[static_cast<size_t>(i)].userData == userData) return i;
  return -1;
}

int32_t gmrTableGetSel(gmpADDRESS* table) {
  const gmrTABLE* t = recordOf(table);
  return t && t->selected >= 0 && t->selected < rowCount(t) ? t->selected : -1;
}

void* gmrTableGetSelData(gmpADDRESS* table) {
  const int32_t row = gmrTableGetSel(table);
  // A row of 0 or more means the record was found, so the second lookup needs no null check. A
  // null result can mean no selection or a row without data.
  return row >= 0 ? recordOf(table)->rows[static_cast<size_t>(row)].userData : nullptr;
}

void* gmrTableGetRowData(gmpADDRESS* table, int32_t row) {
  const gmrTABLE* t = recordOf(table);
  return t && row >= 0 && row < rowCount(t) ? t->rows[static_cast<size_t>(row)].userData : nullptr;
}

int32_t gmrTableSetRowData(gmpADDRESS* table, int32_t row, void* userData) {
  gmrTABLE* t = recordOf(table);
  if (!t || row < 0 || row >= rowCount(t)) return 0;
  t->rows[static_cast<size_t>(row)].userData = userData;
  return 1;
}

// Moves the selection without sound, notice or scrolling; -1 clears it. The row may lie out of
// view until gmrTableSetTop is called.
int32_t gmrTableSetSel(gmpADDRESS* table, int32_t row) {
  gmrTABLE* t = recordOf(table);
  if (!t || row < -1 || row >= rowCount(t)) return 0;
  t->selected = row;
  return 1;
}

int32_t gmrTableSetTop(gmpADDRESS* table, int32_t row) {
  gmrTABLE* t = recordOf(table);
  if (!t) return 0;
  // Any row number is accepted and pulled into range, so a large one shows the end of the table.
  setFirst(t, row);
  return 1;
}

int32_t gmrTableVisibleRows(gmpADDRESS* table) {
  const gmrTABLE* t = recordOf(table);
  return t ? visibleRows(t) : -1;
}

int32_t gmrTableGetRowCount(gmpADDRESS* table) {
  const gmrTABLE* t = recordOf(table);
  return t ? rowCount(t) : -1;
}

// Row -1 reads the header. Null means a bad index or a cell without text, while an empty string is
// a text cell that is blank. The pointer is good only until the cell or its row changes.
const char* gmrTableGetCellText(gmpADDRESS* table, int32_t row, int32_t column) {
  const gmrTABLE* t = recordOf(table);
  if (!t || row < -1 || row >= rowCount(t) || column < 0 || column >= t->columns) return nullptr;
  const Row& r = row < 0 ? t->header : t->rows[static_cast<size_t>(row)];
  if (static_cast<size_t>(column) >= r.cells.size() || !r.cells[static_cast<size_t>(column)].hasText)
    return nullptr;
  return r.cells[static_cast<size_t>(column)].text.c_str();
}

int32_t gmrTableSort(gmpADDRESS* table, gmrTABLECMP compare, void* parameter) {
  gmrTABLE* t = recordOf(table);
  if (!t || !compare) return 0;
  void* kept = gmrTableGetSelData(table);
  // The comparator sees the rows' user data, never their texts, and a result below 0 puts a before
  // b. The sort is stable, so sorting by a lesser key first and the main key second orders by
  // both.
  std::stable_sort(t->rows.begin(), t->rows.end(), [compare, parameter](const Row& a, const Row& b) {
    return compare(a.userData, b.userData, parameter) < 0;
  });
  // The selection follows its row by user data. Without any, the index stays and may now point at
  // another row. The view is not moved.
  if (kept)
    for (int32_t i = rowCount(t) - 1; i >= 0; --i)
      if (t->rows[static_cast<size_t>(i)].userData == kept) {
        t->selected = i;
        break;
      }
  return 1;
}

int32_t gmrTableDeleteRow(gmpADDRESS* table, int32_t row) {
  gmrTABLE* t = recordOf(table);
  if (!t || row < 0 || row >= rowCount(t)) return 0;
  const int32_t oldLast = rowCount(t) - 1;
  t->rows.erase(t->rows.begin() + row);
  if (t->first > 0) --t->first;
  // The selected row stays selected when a row above it goes.
  if (t->selected == oldLast || (row < t->selected && t->selected <= oldLast)) --t->selected;
  barTotal(t);
  barPosition(t);
  return 1;
}

// Drops the rows but keeps columns, widths and header. The selection returns to 0, so the first
// row added afterwards is the selected one.
int32_t gmrTableClear(gmpADDRESS* table) {
  gmrTABLE* t = recordOf(table);
  if (!t) return 0;
  t->rows.clear();
  t->selected = 0;
  t->first = 0;
  if (t->scrollBar) {
    gmrScrollSetPos(t->scrollBar, 0);
    gmrScrollSetTotal(t->scrollBar, 0);
  }
  return 1;
}

// Returns 1 whenever the test could be made. A miss is reported through row as -1, not through the
// return value.
int32_t gmrTableHitTest(gmpADDRESS* table, const float point[2], int32_t* row) {
  const gmrTABLE* t = recordOf(table);
  if (!t || !point) return 0;
  const int32_t hit = hitTest(t, table, point);
  if (row) *row = hit;
  return 1;
}
