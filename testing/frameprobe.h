// Probes of the running game's frames shared by the interface's game tests:
// colours as the frame read-back gives them (words 0x00RRGGBB), the demo
// data's pictures read the same way, the menu frame's sweeps of the last
// hooks (a frame on screen is a frame or two older than the hook that reads
// it), and the main menu's frame probed where its background, logo, buttons
// and header lie.
// Depends on the game's frame read-back, the picture reader and the
// interface's frame and control constants.
// Errors: a probe that finds a fault keeps it as a line; nothing fails by
// itself. Threads: main thread only; pictures load while the game runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/gm.h"
#include "ui/ui.h"

struct imPIXEL;

namespace drovak::testing {

// ---- colours ------------------------------------------------------------------

int channelOf(uint32_t word, int i);    // 0 red, 1 green, 2 blue
uint32_t rgbWord(int r, int g, int b);  // each channel at most 255
// The additive blend: each channel's sum, at most 255.
uint32_t addColours(uint32_t a, uint32_t b);
bool nearColour(uint32_t a, uint32_t b, int tolerance);
std::string hexColour(uint32_t word);
// A picture's texel as a word, each channel rounded from 0..1.
uint32_t pictureWord(const imPIXEL& p);

// The frame's pixel at (x, y) in fractions of its size, clamped inside.
uint32_t pixelAt(const gmFRAME& frame, float x, float y);

// A number of the running game's layout (its session store), written as a
// whole or a decimal number; false when the key is missing.
bool layoutNumber(const char* section, const char* key, float* out);

// The frame on screen written as `name`.png into the folder the environment
// variable `folderVariable` names, for a person to look at; nothing when it
// names none.
void saveFrameTo(const char* folderVariable, const std::string& name);

// ---- the demo data's pictures ---------------------------------------------------

struct DemoPicture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> texels;  // top row first
  std::vector<bool> opaque;      // alpha at least one half
  bool empty() const { return texels.empty(); }
  uint32_t at(int32_t x, int32_t y) const { return texels[size_t(y) * size_t(width) + size_t(x)]; }
  bool opaqueAt(int32_t x, int32_t y) const { return opaque[size_t(y) * size_t(width) + size_t(x)]; }
  // The texel at (u, v), clamped inside; 0 for an empty picture.
  uint32_t atUv(float u, float v) const;
};

// Level 0 of the demo texture `name` (no extension) of the running game's
// data folder; empty when it cannot be read.
DemoPicture loadDemoPicture(const std::string& name);

// ---- the menu frame's sweeps -------------------------------------------------------

class SweepHistory {
 public:
  static constexpr int32_t kFrames = 3;
  // The menu frame's sweeps as they are now, the oldest forgotten.
  void remember();
  int32_t count() const { return count_; }
  // Whether a point (pixels of an 800 x 600 frame) lies under one of the
  // remembered sweeps, each a few pixels wider for its motion.
  bool covers(float px, float py) const;

 private:
  gmrSWEEP sweeps_[kFrames][UI_SWEEPS] = {};
  int32_t count_ = 0;
};

// ---- the main menu on the frame ------------------------------------------------------

// The frame on screen with the main menu on top, its fades over, probed
// against the demo textures with the frame's order of drawing (the
// background plain, the sweeps, the background once more, added; the
// buttons and the header over it, plain; the logo last, added): the
// background where nothing else lies, the logo, the single-race and
// options buttons' faces, the action button's face (a focusable cell, not
// the disabled one), the header's plate and its title's white ink. Call it
// from a frame hook. The lines say what differed; `frame` gets the frame.
std::vector<std::string> probeMainMenuFrame(const SweepHistory& sweeps, gmFRAME* frame);

}  // namespace drovak::testing
