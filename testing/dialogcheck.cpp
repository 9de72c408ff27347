// The start-up dialogs' texts checked frame by frame as their ImGui window
// draws them.
// Depends on the dialog model and its ImGui front end's test face.
#include "testing/dialogcheck.h"

#include <algorithm>
#include <cstdio>

namespace drovak::testing {

namespace {

// ---- boxes -----------------------------------------------------------------

struct Box {
  // Pixels with y growing downwards.
  float left, top, right, bottom;
};

// Measures are in fractions of pixels: a text that ends within this of its
// place still lies inside it.
constexpr float kSlack = 0.5f;

// Boxes that merely touch share no area: edges at 10 and 10 count as empty.
bool empty(const Box& b) { return b.left >= b.right || b.top >= b.bottom; }
// Boxes that lie apart give a reversed box, for instance left 20 and right 10, which empty()
// recognises.
Box meet(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
// The slack applies on each side: a right edge of 100.4 still fits a place ending at 100, while
// 100.6 does not.
bool inside(const Box& in, const Box& out) {
  return in.left >= out.left - kSlack && in.top >= out.top - kSlack && in.right <= out.right + kSlack &&
         in.bottom <= out.bottom + kSlack;
}

Box extentOf(const winDLGDRAWNTEXT& t) { return {t.left, t.top, t.right, t.bottom}; }
Box placeOf(const winDLGDRAWNTEXT& t) { return {t.boxLeft, t.boxTop, t.boxRight, t.boxBottom}; }
// What of a text shows: a control that cuts or scrolls shows its place's part.
Box shownOf(const winDLGDRAWNTEXT& t) { return t.scrolls ? meet(extentOf(t), placeOf(t)) : extentOf(t); }

// Rounding to whole pixels also makes messages that differ by a tiny fraction alike, so the
// problem set tends to keep one of them.
std::string boxText(const Box& b) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.0f,%.0f)-(%.0f,%.0f)", double(b.left), double(b.top), double(b.right),
                double(b.bottom));
  return text;
}

std::string nameOf(const winDLGDRAWNTEXT& t) {
  return "\"" + t.text + "\" (control " + std::to_string(t.id) + ")";
}

// An empty string counts as blank too; a tab does not.
bool blank(const std::string& text) { return text.find_first_not_of(" \n\r") == std::string::npos; }

// Where a shown control draws: a closed combo box only its frame's row.
bool controlBox(const winDIALOG* d, int id, Box* out) {
  int x, y, w, h;
  // Hidden controls and those without a pixel place answer false and leave the output box unset.
  if (!winIsItemVisible(d, id) || !winDialogControlPixels(d, id, &x, &y, &w, &h)) return false;
  float bottom = float(y + h);
  if (winDialogControlKind(d, id) == WIN_CTL_COMBO) bottom = std::min(bottom, float(y) + winDialogFrameHeight());
  *out = {float(x), float(y), float(x + w), bottom};
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

void checkDialogTexts(const std::string& name, const winDIALOG* d, const std::vector<winDLGDRAWNTEXT>& texts,
                      int width, int height, std::set<std::string>* problems) {
  const Box window{0, 0, float(width), float(height)};
  for (size_t i = 0; i < texts.size(); ++i) {
    const winDLGDRAWNTEXT& t = texts[i];
    // Checked before the skips below, so missing characters are reported even for a text that is
    // scrolled out of sight.
    if (!t.missing.empty())
      problems->insert(name + ": " + nameOf(t) + " has characters its font lacks: " + t.missing);
    if (blank(t.text)) continue;
    const Box shown = shownOf(t);
    if (empty(shown)) continue;
    // A scrolling text has already been cut to its place, so only the others can stick out of it.
    if (!t.scrolls && !inside(shown, placeOf(t)))
      problems->insert(name + ": " + nameOf(t) + " measures " + boxText(shown) + ", out of its place " +
                       boxText(placeOf(t)));
    if (!inside(shown, window))
      problems->insert(name + ": " + nameOf(t) + " measures " + boxText(shown) + ", off the window");
    // Starting after i visits each pair once, so an overlap is not reported a second time with the
    // names swapped. Texts of the same control may overlap.
    for (size_t j = i + 1; j < texts.size(); ++j) {
      const winDLGDRAWNTEXT& u = texts[j];
      if (u.id == t.id || blank(u.text)) continue;
      const Box both = meet(shown, shownOf(u));
      if (!empty(both))
        problems->insert(name + ": " + nameOf(t) + " and " + nameOf(u) + " overlap in " + boxText(both));
    }
    for (int id : winDialogControlIds(d)) {
      Box other;
      // A text may lie over its own control. There is no slack here: any shared area with another
      // shown control is a problem.
      if (id == t.id || winDialogControlKind(d, id) == WIN_CTL_NONE || !controlBox(d, id, &other)) continue;
      const Box both = meet(shown, other);
      if (!empty(both))
        problems->insert(name + ": " + nameOf(t) + " lies over control " + std::to_string(id) + " in " +
                         boxText(both));
    }
  }
}

// Runs as a plain callback, so the look arrives through the user pointer. Problems gather in a
// set, which keeps a fault seen in many frames as one entry.
void DialogLook::hook(winDIALOG* d, int, void* user) {
  auto* look = static_cast<DialogLook*>(user);
  std::vector<winDLGDRAWNTEXT> texts;
  int width = 0, height = 0;
  // A frame without drawn texts to read is not counted, so a frame count of zero means that
  // nothing was checked.
  if (!winDialogDrawnTexts(&texts, &width, &height)) return;
  ++look->frames;
  const int id = winDialogTemplateId(d);
  look->templates.insert(id);
  std::string caption;
  winGetItemText(d, 0, &caption);
  checkDialogTexts("dialog " + std::to_string(id) + " \"" + caption + "\"", d, texts, width, height,
                   &look->problems);
}

// The hook holds a pointer to this object, so it must stay alive and in place until end() removes
// the hook.
void DialogLook::begin() {
  winDialogSetFrontEnd(WIN_FRONT_IMGUI);
  winDialogSetFrameHook(hook, this);
}

void DialogLook::end() {
  winDialogSetFrameHook(nullptr, nullptr);
  winDialogSetFrontEnd(WIN_FRONT_AUTO);
}

// Gives one line per problem in sorted order, and an empty string when there are none.
std::string DialogLook::lines() const {
  std::string out;
  for (const std::string& p : problems) out += "\n  " + p;
  return out;
}

}  // namespace drovak::testing
