// The chat console '&CHA': takes the history's new lines every tick, wraps
// each into rows of its width, lets them expire in the timed modes (the race
// overlay's queue shortens the oldest while others wait) and draws them as a
// list or as the race overlay's sliding, fading block.
// Depends on the game manager's message ids and table, the font and 2D
// drawing and the interface's shared panel.
#include "ui/chat/ui_chat_local.h"

#include "core/framework/vek.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/gm_messages.h"
#include "ui/controls/ui_controls.h"
#include "ui/draw/ui_draw.h"

#include <algorithm>
#include <cstring>

// ---- types -----------------------------------------------------------------

namespace {

// A line keeps its own copy of the entry's text: the history may drop or
// clear it while the line still shows.
struct gmrCHATLINE {
  float remaining;
  float display;
  uint32_t serial;
  char text[UI_CHAT_TEXT_BUFFER];
  int32_t prefixLength;
  uint32_t prefixColour;
  uint32_t colour;
  int32_t rowStart[UI_CHAT_ROWS_PER_LINE];
  int32_t rowLength[UI_CHAT_ROWS_PER_LINE];
  int32_t rows;
};

struct gmrCHATCONSOLE {
  uint32_t mode;
  uint32_t textFlags;
  int32_t capacity;  // lines held at most; 0 before the set-up
  int32_t visible;
  gmrCHATLINE* lines;  // oldest first
  int32_t count;
  int32_t viewRow;  // first row shown, in display order
  uint32_t nextSerial;
  fontFONT* font;
  int32_t kindLimit;
  int32_t panel;
  int32_t scrollBarId;  // the attached scroll bar's item id in the dialog; 0 none
};

// ---- state -----------------------------------------------------------------

constexpr int32_t kAlphaChannel = 3;
constexpr float kFadeTime = 0.5f;
constexpr float kMinLifetime = 0.000001f;
constexpr float kQueueTimes[] = {5.0f, 4.0f, 3.0f, 2.0f, 1.0f};  // the oldest's time by lines waiting

// ---- internal functions ----------------------------------------------------

gmrCHATCONSOLE* recordOf(gmpADDRESS* a) {
  if (!a || a->classId != GM_CLASS_CHAT || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrCHATCONSOLE*>(a->userData);
}

uint32_t timing(const gmrCHATCONSOLE* c) { return (c->mode >> 8) & 0xFF; }
uint32_t alignTop(const gmrCHATCONSOLE* c) { return (c->mode >> 16) & 0xFF; }
uint32_t newestFirst(const gmrCHATCONSOLE* c) { return (c->mode >> 24) & 0xFF; }
bool timed(const gmrCHATCONSOLE* c) { return timing(c) == 1 || timing(c) == 2; }

r2dRECT pixels(const gmpADDRESS* self) {
  const r2dRECT rect{self->rect.x0, self->rect.y0, self->rect.x1, self->rect.y1};
  r2dRECT px;
  r2dToScreenRect(&rect, &px);
  return px;
}

void wrap(const gmrCHATCONSOLE* c, gmrCHATLINE* line, float width) {
  line->rows = 0;
  int32_t start = 0;
  const auto length = static_cast<int32_t>(std::strlen(line->text));
  while (start < length && line->rows < UI_CHAT_ROWS_PER_LINE) {
    int32_t n = 1;
    while (start + n < length &&
           static_cast<float>(fontGetTextWidthN(c->font, line->text + start, n + 1, c->textFlags)) <= width)
      ++n;
    line->rowStart[line->rows] = start;
    line->rowLength[line->rows] = n;
    ++line->rows;
    start += n;
  }
  if (line->rows == 0) {  // an empty line still takes its row
    line->rowStart[0] = 0;
    line->rowLength[0] = 0;
    line->rows = 1;
  }
}

int32_t totalRows(const gmrCHATCONSOLE* c) {
  int32_t rows = 0;
  for (int32_t i = 0; i < c->count; ++i) rows += c->lines[i].rows;
  return rows;
}

int32_t fitRows(const gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  const int32_t fh = c->font ? fontGetHeight(c->font) : 0;
  if (fh <= 0) return 0;
  const r2dRECT px = pixels(self);
  const auto rows = static_cast<int32_t>((px.bottom - px.top) / static_cast<float>(fh) + 0.5f);
  return std::min(rows, c->visible);
}

void keepView(gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  const int32_t last = std::max(0, totalRows(c) - fitRows(c, self));
  c->viewRow = std::clamp(c->viewRow, 0, last);
}

// The attached scroll bar, looked up in the console's dialog each time (it
// goes with the dialog's items, perhaps before the console).
gmpADDRESS* scrollBarOf(const gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  if (!c->scrollBarId || !self || !self->dialog) return nullptr;
  return gmpDlgFindItem(self->dialog, GM_CLASS_SCROLLBAR, c->scrollBarId);
}

// The bar shows the rows held, a page of the rows that fit, and where the
// view stands.
void syncScrollBar(const gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  gmpADDRESS* bar = scrollBarOf(c, self);
  if (!bar) return;
  gmrScrollSetTotal(bar, totalRows(c));
  gmrScrollSetPage(bar, std::max(1, fitRows(c, self)));
  gmrScrollSetPos(bar, c->viewRow);
}

// The bar at the console's right edge, as high as the console, its width
// kept; its arrows as the table's.
void placeScrollBar(const gmrCHATCONSOLE* c, gmpADDRESS* self) {
  gmpADDRESS* bar = scrollBarOf(c, self);
  if (!bar) return;
  const gmpRECT& r = self->rect;
  const gmpRECT place{r.x1, r.y0, r.x1 + (bar->rect.x1 - bar->rect.x0), r.y1};
  gmpSetRect(bar, &place);
  const float height = (place.y1 - place.y0) * UI_TABLE_ARROW_SCREEN;
  const float arrow = height > 0.0f ? UI_TABLE_ARROW / height : 0.5f;
  gmrScrollSetOwner(bar, self, arrow, 1.0f - arrow);
}

void placeView(gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  if (timing(c) == 2 || newestFirst(c)) c->viewRow = 0;
  else c->viewRow = std::max(0, totalRows(c) - fitRows(c, self));
}

void addLine(gmrCHATCONSOLE* c, gmpADDRESS* self, const gmrCHATENTRY& e) {
  if (c->capacity <= 0 || !c->lines || e.kind > c->kindLimit) return;
  if (timed(c) && e.age >= UI_CHAT_LINE_TIME) return;
  if (c->count == c->capacity) {
    std::memmove(c->lines, c->lines + 1, sizeof(gmrCHATLINE) * static_cast<size_t>(c->count - 1));
    --c->count;
  }
  gmrCHATLINE& line = c->lines[c->count++];
  line = gmrCHATLINE{};
  line.remaining = line.display = UI_CHAT_LINE_TIME;
  line.serial = e.serial;
  std::memcpy(line.text, e.text, sizeof line.text);
  line.text[UI_CHAT_TEXT_BUFFER - 1] = 0;
  line.prefixLength = e.prefixLength;
  line.prefixColour = e.prefixColour;
  line.colour = e.colour;
  const r2dRECT px = pixels(self);
  wrap(c, &line, px.right - px.left);
  placeView(c, self);
}

void takeNewLines(gmrCHATCONSOLE* c, gmpADDRESS* self) {
  const int32_t n = gmrChatHistoryCount();
  for (int32_t i = 0; i < n; ++i) {
    const gmrCHATENTRY* e = gmrChatHistoryGet(i);
    if (e->serial < c->nextSerial) continue;
    addLine(c, self, *e);
    c->nextSerial = e->serial + 1;
  }
}

float queueTime(int32_t waiting) {
  const int32_t last = static_cast<int32_t>(std::size(kQueueTimes)) - 1;
  return kQueueTimes[std::clamp(waiting - 1, 0, last)];
}

void expire(gmrCHATCONSOLE* c, gmpADDRESS* self, float step) {
  for (int32_t i = 0; i < c->count; ++i) c->lines[i].remaining -= step;
  int32_t gone = 0;
  while (gone < c->count && c->lines[gone].remaining <= 0.0f) ++gone;
  if (gone > 0) {
    int32_t rows = 0;
    for (int32_t i = 0; i < gone; ++i) rows += c->lines[i].rows;
    std::memmove(c->lines, c->lines + gone, sizeof(gmrCHATLINE) * static_cast<size_t>(c->count - gone));
    c->count -= gone;
    // Oldest first: the rows that went were above the view.
    if (!newestFirst(c)) c->viewRow -= rows;
  }
  keepView(c, self);
  if (timing(c) != 2 || c->count == 0) return;
  gmrCHATLINE& oldest = c->lines[0];
  if (oldest.remaining <= UI_CHAT_FADE_TIME) return;
  const float shown = oldest.display - oldest.remaining;
  oldest.display = queueTime(c->count);
  oldest.remaining = std::max(UI_CHAT_FADE_TIME, oldest.display - shown);
}

// The line at display position n (newest first reverses the order).
const gmrCHATLINE& shownLine(const gmrCHATCONSOLE* c, int32_t n) {
  return c->lines[newestFirst(c) ? c->count - 1 - n : n];
}

uint32_t withAlpha(uint32_t colour, uint32_t alpha) {
  const uint32_t a = ((colour >> 24) * alpha) / 255u;
  return (a << 24) | (colour & 0x00FFFFFFu);
}

void drawRow(const gmrCHATCONSOLE* c, const gmrCHATLINE& line, int32_t row, const r2dRECT& px, float y,
             uint32_t alpha) {
  const int32_t start = line.rowStart[row], length = line.rowLength[row];
  const int32_t prefixEnd = std::clamp(line.prefixLength - start, 0, length);
  const int32_t fh = fontGetHeight(c->font);
  const uint32_t flags = c->textFlags & ~FONT_BOTTOM;
  char text[UI_CHAT_TEXT_BUFFER];
  float x = px.left;
  if (prefixEnd > 0) {
    std::memcpy(text, line.text + start, static_cast<size_t>(prefixEnd));
    text[prefixEnd] = 0;
    const r2dRECT rect{x, y, px.right, y + static_cast<float>(fh)};
    fontDrawText(c->font, text, &rect, flags, withAlpha(line.prefixColour, alpha));
    x += static_cast<float>(fontGetTextWidth(c->font, text, flags) + fontGetSpacing(c->font, flags));
  }
  if (prefixEnd < length) {
    std::memcpy(text, line.text + start + prefixEnd, static_cast<size_t>(length - prefixEnd));
    text[length - prefixEnd] = 0;
    const r2dRECT rect{x, y, px.right, y + static_cast<float>(fh)};
    fontDrawText(c->font, text, &rect, flags, withAlpha(line.colour, alpha));
  }
}

void drawPanel(const gmpADDRESS* self, uint32_t alpha) {
  const float mx = static_cast<float>(UI_CHAT_PANEL_MARGIN_X) / static_cast<float>(r2dGetScreenWidth());
  const float my = static_cast<float>(UI_CHAT_PANEL_MARGIN_Y) / static_cast<float>(r2dGetScreenHeight());
  const gmpRECT& r = self->rect;
  const r2dRECT rect{r.x0 - mx, r.y0 - my, r.x1 + mx, r.y1 + my};
  gmrDrawPanel(&rect, UI_PANEL_FILLED, (alpha << 24) | 0x00FFFFFFu, R2D_ALPHA);
}

// Timing modes 0 and 1: from the view, the rows that fit; fewer rows than
// fit sit at the bottom unless the console is top-aligned.
void drawList(const gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  const uint32_t alpha = self->color >> 24;
  if (c->panel) drawPanel(self, alpha);
  const r2dRECT px = pixels(self);
  const int32_t fit = fitRows(c, self), fh = fontGetHeight(c->font);
  const int32_t shown = std::min(fit, totalRows(c) - c->viewRow);
  float y = px.top;
  if (shown < fit && !alignTop(c)) y += static_cast<float>((fit - shown) * fh);
  int32_t row = 0, drawn = 0;
  for (int32_t n = 0; n < c->count && drawn < shown; ++n) {
    const gmrCHATLINE& line = shownLine(c, n);
    for (int32_t r = 0; r < line.rows && drawn < shown; ++r, ++row) {
      if (row < c->viewRow) continue;
      drawRow(c, line, r, px, y, alpha);
      y += static_cast<float>(fh);
      ++drawn;
    }
  }
}

// The race overlay: the oldest line fades out in its last
// UI_CHAT_FADE_TIME and the block slides up by its rows as it goes.
void drawOverlay(const gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  if (!alignTop(c) || newestFirst(c) || c->count == 0) return;
  const uint32_t alpha = self->color >> 24;
  const gmrCHATLINE& oldest = c->lines[0];
  const float m = std::clamp(oldest.remaining / UI_CHAT_FADE_TIME, 0.0f, 1.0f);
  const r2dRECT px = pixels(self);
  const int32_t fit = fitRows(c, self), fh = fontGetHeight(c->font);
  float y = px.top - (1.0f - m) * static_cast<float>(oldest.rows * fh);
  int32_t drawn = 0;
  for (int32_t n = 0; n < c->count && drawn < fit; ++n) {
    const gmrCHATLINE& line = c->lines[n];
    const auto lineAlpha = n == 0 ? static_cast<uint32_t>(static_cast<float>(alpha) * m) : alpha;
    for (int32_t r = 0; r < line.rows && drawn < fit; ++r) {
      drawRow(c, line, r, px, y, lineAlpha);
      y += static_cast<float>(fh);
      ++drawn;
    }
  }
}

void draw(const gmrCHATCONSOLE* c, const gmpADDRESS* self) {
  if (!c->font) return;
  if (timing(c) == 2) drawOverlay(c, self);
  else drawList(c, self);
}

// A console of the race HUD draws only while the HUD is the top dialog.
bool onRaceHud(const gmpADDRESS* self) {
  return self->dialog && self->dialog->self && self->dialog->self->proc == gmUI().scrRaceHud;
}

int32_t create(gmpADDRESS* self) {
  auto* c = static_cast<gmrCHATCONSOLE*>(vekCalloc(1, sizeof(gmrCHATCONSOLE)));
  if (!c) {
    vekLogPrintf(0, "CHAT CONSOLE: No memory\n");
    return 0;
  }
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(c));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, UI_CHAT_WHITE);
  return 1;
}

// A map start or a restart: the lines shown go at the next tick, the
// history's lines are too old for the timed consoles, and outside a network
// race the history empties.
void restart(gmrCHATCONSOLE* c) {
  _gmrChatHistoryAge(UI_CHAT_RESTART_AGE);
  if (c)
    for (int32_t i = 0; i < c->count; ++i) c->lines[i].remaining = 0.0f;
  if (!_gmrChatNetworkRace()) gmrChatHistoryClear();
}

int32_t classMessage(uint32_t message) {
  switch (message) {
    case GMP_TIMER_CLASS: _gmrChatHistoryAge(gmpElapsedTime); return 1;
    case GMP_INIT_APP: _gmrChatHistoryOpen(); return 1;
    case GMP_TERM_APP: _gmrChatHistoryClose(); return 1;
    case GMP_INIT_MAP:
    case GM_RACE_RESTART: restart(nullptr); return 1;
    default: return 1;
  }
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrChatConsoleProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE) return self ? create(self) : 0;
  if (!self) return classMessage(message);
  auto* c = reinterpret_cast<gmrCHATCONSOLE*>(userData);
  if (!c) return 1;
  switch (message) {
    case GMP_DESTROY:
      vekFree(c->lines);
      vekFree(c);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER:
      if (onRaceHud(self) && gmpIsGMPIdle()) return 1;
      takeNewLines(c, self);
      if (timed(c)) expire(c, self, gmpElapsedTime);
      syncScrollBar(c, self);
      return 1;
    case GMP_DRAW_ITEM:
    case GMR_DRAW:
      if (onRaceHud(self) && self->dialog != gmpGetTopDialog()) return 1;
      if ((message == GMR_DRAW) == (c->panel != 0)) draw(c, self);
      return 1;
    case GMP_INIT_MAP:
    case GM_RACE_RESTART: restart(c); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: gmpStartFade(self, kAlphaChannel, 0, 255, kFadeTime, 0, 1); return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: gmpStartFade(self, kAlphaChannel, 255, 0, kFadeTime, 0, 1); return 1;
    case GMR_SCROLL_STEP: {
      const int32_t* step = GMR_SCROLL_STEP.read(param);
      if (!step) return 0;
      c->viewRow += *step;
      keepView(c, self);
      syncScrollBar(c, self);
      return 1;
    }
    default: return 1;
  }
}

int32_t gmrChatConsoleSetup(gmpADDRESS* console, int32_t kindLimit, fontFONT* font, uint32_t textFlags,
                            int32_t capacity, int32_t visibleRows, uint32_t mode, float lifetime, int32_t panel) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c || !font || !(lifetime > kMinLifetime) || capacity < 0 || capacity > UI_CHAT_CAPACITY_MAX ||
      visibleRows < 1)
    return 0;
  gmrCHATLINE* lines = nullptr;
  if (capacity > 0) {
    lines = static_cast<gmrCHATLINE*>(vekCalloc(static_cast<size_t>(capacity), sizeof(gmrCHATLINE)));
    if (!lines) {
      vekLogPrintf(0, "CHAT CONSOLE: No memory\n");
      return 0;
    }
  }
  vekFree(c->lines);
  c->lines = lines;
  c->capacity = capacity;
  c->count = 0;
  c->viewRow = 0;
  c->kindLimit = kindLimit;
  c->font = font;
  c->textFlags = textFlags;
  c->visible = visibleRows;
  c->mode = mode;
  c->panel = panel;
  c->nextSerial = 0;
  takeNewLines(c, console);
  return 1;
}

int32_t gmrChatConsoleSetRect(gmpADDRESS* console, const gmpRECT* rect) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c || !rect) return 0;
  gmpSetRect(console, rect);
  if (c->font) {
    const r2dRECT px = pixels(console);
    for (int32_t i = 0; i < c->count; ++i) wrap(c, &c->lines[i], px.right - px.left);
    keepView(c, console);
  }
  placeScrollBar(c, console);
  syncScrollBar(c, console);
  return 1;
}

int32_t gmrChatConsoleAttachScrollBar(gmpADDRESS* console, int32_t controlId, float width) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c || !console->dialog || controlId == 0 || !(width > 0.0f)) return 0;
  gmpADDRESS* bar = gmpDlgCreateItem(console->dialog, GM_CLASS_SCROLLBAR, controlId, UI_CHAT_SCROLL_FLAGS);
  if (!bar) return 0;
  const gmpRECT& r = console->rect;
  const gmpRECT place{r.x1, r.y0, r.x1 + width, r.y1};
  gmpSetRect(bar, &place);
  c->scrollBarId = controlId;
  placeScrollBar(c, console);
  syncScrollBar(c, console);
  return 1;
}

int32_t gmrChatConsoleSetKindLimit(gmpADDRESS* console, int32_t limit) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c) return 0;
  c->kindLimit = limit;
  return 1;
}

int32_t gmrChatConsoleRowCount(gmpADDRESS* console, int32_t* rows) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c || !rows) return 0;
  *rows = totalRows(c);
  return 1;
}

int32_t gmrChatConsoleVisibleRows(gmpADDRESS* console, int32_t* rows) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c || !rows) return 0;
  *rows = fitRows(c, console);
  return 1;
}

int32_t gmrChatConsoleLineCount(gmpADDRESS* console) {
  gmrCHATCONSOLE* c = recordOf(console);
  return c ? c->count : 0;
}

int32_t gmrChatConsoleGetLine(gmpADDRESS* console, int32_t n, uint32_t* serial, float* remaining) {
  gmrCHATCONSOLE* c = recordOf(console);
  if (!c || n < 0 || n >= c->count) return 0;
  if (serial) *serial = c->lines[n].serial;
  if (remaining) *remaining = c->lines[n].remaining;
  return 1;
}
