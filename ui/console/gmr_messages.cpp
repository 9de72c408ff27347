// The screen messages panel '&MSG': short texts in nine places of the screen
// and a character grid the frame's figures are printed into, drawn only while
// the user setting "ShowFPS" is on.
// Depends on the game manager (message ids, the system font), the user
// settings, the font and 2D drawing.
#include "ui/console/ui_console.h"

#include "core/framework/vekcfg.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/gm_messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// ---- types -----------------------------------------------------------------

namespace {

struct Slot {
  char text[256] = {};
  uint32_t colour = 0;
  float timeLeft = 0.0f;
  fontFONT* font = nullptr;
};

struct Cell {
  char ch = 0;
  uint32_t colour = 0;
};

struct gmrMESSAGES {
  Slot slots[UI_MESSAGES_SLOTS];
  uint32_t colour = 0xFFFFFFFFu;  // given to new slots
  float displayTime = UI_MESSAGES_TIME;
  fontFONT* font = nullptr;
  int32_t rows = 0, columns = 0;
  std::vector<Cell> grid;
  bool printed = false;  // a cell filled since the grid was last cleared
};

// ---- state -----------------------------------------------------------------

// The placement flags of gmrMessagesPost and each slot's alignment.
constexpr uint32_t kPostRight = 0x40000, kPostCentre = 0x20000, kPostBottom = 0x400000, kPostMiddle = 0x200000;
constexpr uint32_t kSlotAlign[UI_MESSAGES_SLOTS] = {
    0,
    FONT_RIGHT,
    FONT_CENTER,
    FONT_BOTTOM,
    FONT_BOTTOM | FONT_RIGHT,
    FONT_BOTTOM | FONT_CENTER,
    FONT_VCENTER,
    FONT_VCENTER | FONT_RIGHT,
    FONT_VCENTER | FONT_CENTER,
};

// ---- internal functions ----------------------------------------------------

gmrMESSAGES* recordOf(gmpADDRESS* a) {
  if (!a || a->classId != GM_ADR_MESSAGES || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrMESSAGES*>(a->userData);
}

// Rows and columns of the font's cells that fit on the screen.
void sizeGrid(gmrMESSAGES* m) {
  const int32_t h = m->font ? fontGetHeight(m->font) : 0, w = m->font ? fontGetFixedWidth(m->font) : 0;
  m->rows = h > 0 ? r2dGetScreenHeight() / h : 0;
  m->columns = w > 0 ? r2dGetScreenWidth() / w : 0;
  m->grid.assign(size_t(m->rows) * size_t(m->columns), Cell{});
  m->printed = false;
}

bool shown() {
  int32_t show = 0;
  return vekCfgGetInt(VEKCFG_APP, nullptr, "ShowFPS", &show) && show != 0;
}

void draw(gmrMESSAGES* m) {
  const float w = float(r2dGetScreenWidth()), h = float(r2dGetScreenHeight());
  const r2dRECT screen{0.0f, 0.0f, w - 1.0f, h - 1.0f};
  for (int32_t i = 0; i < UI_MESSAGES_SLOTS; ++i) {
    Slot& s = m->slots[i];
    if (!s.text[0]) continue;
    if (s.font) fontDrawText(s.font, s.text, &screen, kSlotAlign[i] | FONT_PROPORTIONAL, s.colour);
    s.timeLeft -= gmpElapsedTime;
    if (s.timeLeft < 0.0f) s.text[0] = 0;
  }
  if (!m->font || m->rows <= 0 || m->columns <= 0) return;
  for (int32_t r = 0; r < m->rows; ++r) {
    const Cell* row = &m->grid[size_t(r) * size_t(m->columns)];
    for (int32_t c = 0; c < m->columns;) {
      if (!row[c].ch) {
        ++c;
        continue;
      }
      // A run of filled cells of one colour is one text.
      std::string run;
      const int32_t first = c;
      while (c < m->columns && row[c].ch && row[c].colour == row[first].colour) run += row[c++].ch;
      const r2dRECT at{float(first) * w / float(m->columns), float(r) * h / float(m->rows), w, h};
      fontDrawText(m->font, run.c_str(), &at, 0, row[first].colour);
    }
  }
}

int32_t create(gmpADDRESS* self) {
  auto* m = new (std::nothrow) gmrMESSAGES;
  if (!m) return 0;
  m->font = gmGetSystemFont();
  sizeGrid(m);
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(m));
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrMessagesProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE) return self ? create(self) : 0;
  auto* m = reinterpret_cast<gmrMESSAGES*>(userData);
  if (!self || !m) return 1;
  switch (message) {
    case GMP_DESTROY:
      delete m;
      gmpSetUserData(self, 0);
      return 1;
    case GMP_DRAW:
      // The slots' times run only while they show; the grid is printed anew
      // every frame.
      if (shown()) draw(m);
      // A grid nothing was printed into is clear already.
      if (m->printed) std::fill(m->grid.begin(), m->grid.end(), Cell{});
      m->printed = false;
      return 1;
    case GM_MSG_SCREEN_SIZE: sizeGrid(m); return 1;
    default: return 1;
  }
}

void gmrMessagesPost(gmpADDRESS* panel, uint32_t flags, const char* format, ...) {
  gmrMESSAGES* m = recordOf(panel);
  if (!m || !format) return;
  const int32_t column = flags & kPostRight ? 1 : flags & kPostCentre ? 2 : 0;
  const int32_t row = flags & kPostBottom ? 3 : flags & kPostMiddle ? 6 : 0;
  Slot& s = m->slots[column + row];
  va_list args;
  va_start(args, format);
  if (std::strcmp(format, "%s") == 0) {
    // A text posted as it is (a line made by the caller every frame) is
    // copied, cut as the formatter would cut it, without the formatter.
    const char* text = va_arg(args, const char*);
    if (!text) text = "(null)";
    const size_t n = strnlen(text, sizeof s.text - 1);
    std::memcpy(s.text, text, n);
    s.text[n] = 0;
  } else {
    vekVFormat(s.text, sizeof s.text, format, args);
  }
  va_end(args);
  s.colour = m->colour;
  s.font = m->font;
  s.timeLeft = m->displayTime;
}

int32_t gmrMessagesPrintAt(gmpADDRESS* panel, int32_t column, int32_t row, uint32_t colour, const char* format,
                           ...) {
  gmrMESSAGES* m = recordOf(panel);
  if (!m || !format) return 0;
  char text[256];
  va_list args;
  va_start(args, format);
  vekVFormat(text, sizeof text, format, args);
  va_end(args);
  const int32_t length = int32_t(std::strlen(text));
  if (column == -1) column = m->columns - length > 0 ? m->columns - length : 0;
  if (row == -1) row = m->rows - 1;
  if (column < 0 || row < 0 || column >= m->columns || row >= m->rows) return 0;
  Cell* cells = &m->grid[size_t(row) * size_t(m->columns)];
  int32_t n = 0;
  for (; n < length && column + n < m->columns; ++n) cells[column + n] = {text[n], colour};
  if (n > 0) m->printed = true;
  return n;
}

void gmrMessagesSetFont(gmpADDRESS* panel, fontFONT* font) {
  if (gmrMESSAGES* m = recordOf(panel); m && font) {
    m->font = font;
    sizeGrid(m);
  }
}

const char* gmrMessagesSlotText(gmpADDRESS* panel, int32_t slot) {
  gmrMESSAGES* m = recordOf(panel);
  return m && slot >= 0 && slot < UI_MESSAGES_SLOTS ? m->slots[slot].text : nullptr;
}

void gmrMessagesGridSize(gmpADDRESS* panel, int32_t* columns, int32_t* rows) {
  gmrMESSAGES* m = recordOf(panel);
  if (columns) *columns = m ? m->columns : 0;
  if (rows) *rows = m ? m->rows : 0;
}

char gmrMessagesGridChar(gmpADDRESS* panel, int32_t column, int32_t row) {
  gmrMESSAGES* m = recordOf(panel);
  if (!m || column < 0 || row < 0 || column >= m->columns || row >= m->rows) return 0;
  return m->grid[size_t(row) * size_t(m->columns) + size_t(column)].ch;
}
