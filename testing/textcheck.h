// What the running game draws as text, measured: every text the fonts are
// asked to draw, with the control drawing it (the address whose draw
// message is being handled), the font's measure of the very string in its
// rectangle with its alignment, and the characters the font has no glyph
// for. The checks of a frame's texts:
//  - every character has a glyph in its font (no fallback to the default);
//  - a text lies inside its rectangle, and that inside its control, unless
//    it is drawn to clip or scroll (FONT_CLIP); every text inside the screen;
//  - no two texts of one dialog (or of the race's overlays) overlap, nor
//    stand side by side on a line closer than a blank of their fonts;
//  - no text of the top dialog lies over another of its shown controls.
// Depends on the fonts' draw hook and measure, the message framework's
// profile callback (which tells the address being drawn), the 2D screen.
// Errors: a check keeps what it finds as lines; nothing fails by itself.
// Ownership: the watch owns the hooks while it runs. Threads: main thread
// only, while the game runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/messages/gmp.h"
#include "engine/font/font.h"

namespace drovak::testing {

struct DrawnText {
  std::string text;
  const fontFONT* font = nullptr;
  fontRECT box{};     // the rectangle it is drawn in, pixels
  fontRECT extent{};  // the font's measure of the whole text there
  bool measured = false;
  uint32_t flags = 0, colour = 0;
  // The control drawing it: an item of a dialog, a dialog, another address
  // (the race's overlays) or none.
  const gmpADDRESS* owner = nullptr;
  uint32_t ownerClass = 0;
  int32_t ownerNumber = 0;
  gmpRECT ownerRect{};
  const gmpDIALOG* layer = nullptr;  // the owner's dialog; null for none
  bool ownerIsItem = false;
  std::string missing;  // characters without a glyph, as "0xNN" each
};

// Keeps every text drawn from start() to stop(). One watch at a time.
class TextWatch {
 public:
  TextWatch() = default;
  ~TextWatch();
  TextWatch(const TextWatch&) = delete;
  TextWatch& operator=(const TextWatch&) = delete;
  // Installs the hooks (the game's framework must be up).
  void start();
  void stop();
  // The texts drawn since the last take: called once a frame from the
  // game's frame hook, one frame's.
  std::vector<DrawnText> take();
};

// Where a text of `texts` (one frame of a `width` x `height` screen) breaks
// the checks above, as lines "screen: ..."; `top` is the dialog on top.
void checkDrawnTexts(const std::string& screen, const std::vector<DrawnText>& texts, const gmpDIALOG* top,
                     int32_t width, int32_t height, std::vector<std::string>* problems);

// The texts in a few words each, for a failure's text.
std::string describeTexts(const std::vector<DrawnText>& texts);

}  // namespace drovak::testing
