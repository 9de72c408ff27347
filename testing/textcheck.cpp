// Every text the running game draws, with the control drawing it and the
// font's measure of it, and the checks of a frame's texts.
// Depends on the fonts' draw hook and measure, the message framework's
// profile callback, the 2D screen's size.
#include "testing/textcheck.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/font/font_testface.h"
#include "game/gm_messages.h"
#include "testing/screencheck.h"
#include "ui/controls/ui_controls.h"

namespace drovak::testing {

namespace {

// ---- state -----------------------------------------------------------------

struct Watch {
  bool on = false;
  std::vector<const gmpADDRESS*> drawing;  // addresses handling a draw message, innermost last
  std::vector<DrawnText> texts;
};
Watch g_watch;

constexpr uint32_t kAfter = 0x80000000u;  // the profile callback's mark of the call after a handler

// ---- internal functions ----------------------------------------------------

bool drawMessage(uint32_t message) {
  return message == GMP_DRAW || message == GMP_DRAW_ITEM || message == GMR_DRAW;
}

void profile(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS* self, uint32_t classId, int32_t) {
  if (!drawMessage(message)) return;
  if (!(classId & kAfter)) g_watch.drawing.push_back(self);
  else if (!g_watch.drawing.empty()) g_watch.drawing.pop_back();
}

std::string missingOf(const fontFONT* font, const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    if (c == ' ' || c == '\n' || c == '\r' || font->glyphs[c].page >= 0) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", c);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

void drawn(const fontTEXT* t, void*) {
  if (!g_watch.on) return;
  DrawnText d;
  d.text = t->text;
  d.font = t->font;
  d.box = t->rect;
  d.flags = t->flags;
  d.colour = t->color;
  d.measured = fontTextExtent(t->font, t->text, &t->rect, t->flags, t->x, t->y, &d.extent) != 0;
  d.missing = missingOf(t->font, t->text);
  const gmpADDRESS* owner = g_watch.drawing.empty() ? nullptr : g_watch.drawing.back();
  if (owner && owner->classId) {
    d.owner = owner;
    d.ownerClass = owner->classId;
    d.ownerNumber = static_cast<int32_t>(owner->number);
    d.ownerRect = owner->rect;
    d.ownerIsItem = owner->dialog != nullptr;
    d.layer = owner->dialog                        ? owner->dialog
              : owner->classId == GMP_DIALOG_CLASS ? gmpGetDialog(const_cast<gmpADDRESS*>(owner))
                                                   : nullptr;
  }
  g_watch.texts.push_back(std::move(d));
}

// ---- boxes -----------------------------------------------------------------

struct Box {
  int32_t left, top, right, bottom;  // inclusive pixels
};

Box boxOf(const fontRECT& r) { return {r.left, r.top, r.right, r.bottom}; }
bool empty(const Box& b) { return b.left > b.right || b.top > b.bottom; }
Box meet(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool inside(const Box& in, const Box& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}
// A rectangle in pixels as the controls draw in it: each edge truncated to
// a whole pixel (the fonts' rule), the far ones the last pixels a text may
// take.
Box pixelsOf(const gmpRECT& r, int32_t width, int32_t height) {
  const auto px = [](float v, int32_t size) { return static_cast<int32_t>(v * static_cast<float>(size)); };
  return {px(r.x0, width), px(r.y0, height), px(r.x1, width), px(r.y1, height)};
}

// Where a control's own texts may lie: its rectangle, and for an input
// field the caption raised above it.
Box areaOf(const DrawnText& t, int32_t width, int32_t height) {
  gmpRECT r = t.ownerRect;
  const uint32_t c = t.ownerClass;
  if (c == GM_CLASS_EDIT || c == GM_CLASS_ENUM || c == GM_CLASS_SLIDER || c == GM_CLASS_HOTKEY)
    r.y0 -= UI_FIELD_CAPTION_RAISE;
  return pixelsOf(r, width, height);
}

// The pixels another control covers: its far edges where the next one's
// near edges begin, so that controls that meet share no pixel.
Box coverOf(const gmpRECT& r, int32_t width, int32_t height) {
  const Box b = pixelsOf(r, width, height);
  return {b.left, b.top, b.right - 1, b.bottom - 1};
}

// What a control draws over: its rectangle, and a button's bar beside it.
std::vector<gmpRECT> drawnRects(const gmpADDRESS* c) {
  std::vector<gmpRECT> out{c->rect};
  if (c->classId == GM_CLASS_BUTTON && gmrButtonGetCode(const_cast<gmpADDRESS*>(c)) != UI_BUTTON_ACTION) {
    const float middle = 0.5f * (c->rect.y0 + c->rect.y1), top = middle - UI_BUTTON_BAR_TOP;
    out.push_back({UI_BUTTON_BAR_LEFT, top, 1.0f, top + UI_BUTTON_BAR_HEIGHT});
  }
  return out;
}

std::string classCode(uint32_t id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((id >> shift) & 0xFF);
    if (c && c != '&') s += c;
  }
  return s;
}

std::string ownerOf(const DrawnText& t) {
  if (!t.owner) return "drawn by no control";
  return classCode(t.ownerClass) + " " + std::to_string(t.ownerNumber);
}

std::string boxText(const Box& b) {
  std::ostringstream o;
  o << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
  return o.str();
}

std::string name(const DrawnText& t) { return "\"" + t.text + "\" (" + ownerOf(t) + ")"; }

// What of the text shows: its extent, cut to its rectangle when it clips.
Box shownBox(const DrawnText& t) {
  const Box e = boxOf(t.extent);
  return (t.flags & FONT_CLIP) ? meet(e, boxOf(t.box)) : e;
}

// A text shows when it is not fully transparent and has more than blanks.
bool visible(const DrawnText& t) {
  return (t.colour >> 24) != 0 && t.measured && t.text.find_first_not_of(" \n\r") != std::string::npos;
}

void checkOne(const std::string& screen, const DrawnText& t, int32_t width, int32_t height,
              std::vector<std::string>* problems) {
  if (!t.missing.empty())
    problems->push_back(screen + ": " + name(t) + " has characters its font lacks: " + t.missing);
  if (!visible(t)) return;
  const Box shown = shownBox(t);
  if (empty(shown)) return;
  if (!(t.flags & FONT_CLIP) && !inside(shown, boxOf(t.box)))
    problems->push_back(screen + ": " + name(t) + " measures " + boxText(shown) + ", out of its box " +
                        boxText(boxOf(t.box)));
  if (t.ownerIsItem && !inside(shown, areaOf(t, width, height)))
    problems->push_back(screen + ": " + name(t) + " measures " + boxText(shown) + ", out of its control " +
                        boxText(areaOf(t, width, height)));
  if (!inside(shown, {0, 0, width - 1, height - 1}))
    problems->push_back(screen + ": " + name(t) + " measures " + boxText(shown) + ", off the screen");
}

// The width of a blank between words of `t`'s font; a font without one
// (a digit font) counts a quarter of its text's height.
int32_t blankOf(const DrawnText& t) {
  const int32_t blank = t.font ? fontGetTextWidth(t.font, " ", FONT_PROPORTIONAL) : 0;
  return blank > 0 ? blank : std::max(1, (t.extent.bottom - t.extent.top + 1) / 4);
}

// Two texts side by side on one line closer than a blank of their fonts
// read as one word ("Boostkm/h").
bool runTogether(const DrawnText& a, const DrawnText& b) {
  const Box x = shownBox(a), y = shownBox(b);
  const int32_t shared = std::min(x.bottom, y.bottom) - std::max(x.top, y.top) + 1;
  const int32_t lower = std::min(x.bottom - x.top, y.bottom - y.top) + 1;
  if (shared * 2 < lower) return false;
  const int32_t gap = std::max(y.left - x.right, x.left - y.right) - 1;
  return gap >= 0 && gap < std::min(blankOf(a), blankOf(b));
}

bool sameDraw(const DrawnText& a, const DrawnText& b) {
  return a.text == b.text && a.owner == b.owner && a.extent.left == b.extent.left && a.extent.top == b.extent.top;
}

}  // namespace

// ---- public functions ------------------------------------------------------

TextWatch::~TextWatch() { stop(); }

void TextWatch::start() {
  g_watch = Watch{};
  g_watch.on = true;
  fontSetDrawHook(drawn, nullptr);
  gmpRegisterProfileCB(profile);
}

void TextWatch::stop() {
  if (!g_watch.on) return;
  fontSetDrawHook(nullptr, nullptr);
  gmpRegisterProfileCB(nullptr);
  g_watch = Watch{};
}

std::vector<DrawnText> TextWatch::take() {
  std::vector<DrawnText> out;
  out.swap(g_watch.texts);
  return out;
}

void checkDrawnTexts(const std::string& screen, const std::vector<DrawnText>& texts, const gmpDIALOG* top,
                     int32_t width, int32_t height, std::vector<std::string>* problems) {
  for (const DrawnText& t : texts) checkOne(screen, t, width, height, problems);
  for (size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& a = texts[i];
    if (!visible(a) || empty(shownBox(a))) continue;
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText& b = texts[j];
      if (!visible(b) || a.layer != b.layer || sameDraw(a, b)) continue;
      const Box both = meet(shownBox(a), shownBox(b));
      if (!empty(both))
        problems->push_back(screen + ": " + name(a) + " and " + name(b) + " overlap in " + boxText(both));
      else if (runTogether(a, b))
        problems->push_back(screen + ": " + name(a) + " and " + name(b) + " run together, " +
                            boxText(shownBox(a)) + " and " + boxText(shownBox(b)));
    }
    // Over another control of the top dialog.
    if (!top || a.layer != top) continue;
    for (int32_t k = 0; k < top->itemCount; ++k) {
      const gmpADDRESS* c = top->items[k];
      if (c == a.owner || !(c->flags & GMPA_ENABLED) || framesOthers(c)) continue;
      for (const gmpRECT& r : drawnRects(c)) {
        const Box both = meet(shownBox(a), coverOf(r, width, height));
        if (!empty(both)) {
          problems->push_back(screen + ": " + name(a) + " lies over " + classCode(c->classId) + " " +
                              std::to_string(c->number) + " in " + boxText(both));
          break;
        }
      }
    }
  }
}

std::string describeTexts(const std::vector<DrawnText>& texts) {
  std::string out;
  for (const DrawnText& t : texts) {
    out += "\n  " + name(t) + " box " + boxText(boxOf(t.box));
    if (t.measured) out += " extent " + boxText(boxOf(t.extent));
  }
  return out;
}

}  // namespace drovak::testing
