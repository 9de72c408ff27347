// Colours, demo pictures, sweeps and the main menu's probes on the frame.
// Depends on the game's frame read-back, the picture reader and the
// interface's frame, control and main-menu constants.
#include "testing/frameprobe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "core/framework/vekcfg.h"
#include "modeldb/pictures/pxa.h"
#include "tools/mkdata/demodata.h"
#include "ui/controls/ui_controls.h"
#include "ui/frame/ui_frame.h"
#include "ui/menus/ui_logo.h"
#include "ui/menus/ui_mainmenu.h"

namespace drovak::testing {

namespace {

constexpr float kSweepMargin = 4.0f;  // pixels a sweep may have moved since
constexpr int32_t kWidth = 800, kHeight = 600;
// Device expansion of 16-bit textures and the frame's rounding: a step or
// two a texture, twice that for a sum of two.
constexpr int kTolerance = 3;
constexpr int32_t kTitleInkMin = 30;  // a title of a few letters in the large font

// The background piece under a point of the screen (fractions), as the
// frame lays its four pieces out.
const char* pieceAt(float x, float y) {
  constexpr float kSplitX = 0.64f, kSplitY = 0.853f;
  if (y < kSplitY) return x < kSplitX ? UI_BACKGROUND_LEFT_TOP : UI_BACKGROUND_RIGHT_TOP;
  return x < kSplitX ? UI_BACKGROUND_LEFT_BOTTOM : UI_BACKGROUND_RIGHT_BOTTOM;
}

struct Point {
  float x, y;
};

std::string at(const Point& p) {
  std::ostringstream o;
  o << p.x << ", " << p.y;
  return o.str();
}

class MenuProbe {
 public:
  MenuProbe(const gmFRAME& frame, const SweepHistory& sweeps) : frame_(frame), sweeps_(sweeps) {}

  std::vector<std::string> run() {
    background();
    logo();
    menuButton(UI_MAIN_MENU_SINGLE);
    menuButton(UI_MAIN_MENU_OPTIONS);
    actionButton();
    header();
    return std::move(lines_);
  }

 private:
  uint32_t texel(const char* name, float u, float v) {
    auto found =
        std::find_if(pictures_.begin(), pictures_.end(), [name](const auto& p) { return p.first == name; });
    if (found == pictures_.end()) {
      pictures_.emplace_back(name, loadDemoPicture(name));
      found = pictures_.end() - 1;
      if (found->second.empty()) lines_.push_back(std::string("no picture ") + name);
    }
    return found->second.atUv(u, v);
  }

  // The middle texel of a cell of a button face's atlas.
  bool cellTexel(const char* face, int32_t cell, uint32_t* out) {
    const uiREGION* r = uiButtonRegion(face, 0, cell);
    if (!r) {
      lines_.push_back(std::string("no cell ") + std::to_string(cell) + " of " + face);
      return false;
    }
    *out = texel(face, 0.5f * (r->u0 + r->u1), 0.5f * (r->v0 + r->v1));
    return true;
  }

  void expectNear(const std::string& what, uint32_t seen, uint32_t expected, int tolerance) {
    if (!nearColour(seen, expected, tolerance))
      lines_.push_back(what + ": " + hexColour(seen) + ", expected " + hexColour(expected));
  }

  bool covered(const Point& p) const { return sweeps_.covers(p.x * float(kWidth), p.y * float(kHeight)); }

  // Points of the left pieces below the demo layout's track texts (which
  // end above y 0.59), left of its turning car (right of x 0.42) and above
  // the action button, and right of the header above the menu buttons;
  // away from the pieces' seams, every sweep and the menu cursor (which
  // rests in the lower right quarter). Drawn plain, then added once more.
  void background() {
    static constexpr Point kPoints[] = {
        {0.02f, 0.62f}, {0.2f, 0.62f}, {0.4f, 0.62f}, {0.2f, 0.75f}, {0.4f, 0.75f}, {0.1f, 0.8f},  {0.35f, 0.8f},
        {0.45f, 0.06f}, {0.6f, 0.06f}, {0.75f, 0.1f}, {0.3f, 0.68f}, {0.05f, 0.7f}, {0.35f, 0.84f}};
    int32_t probed = 0;
    for (const Point& p : kPoints) {
      if (covered(p)) continue;
      ++probed;
      const uint32_t piece = texel(pieceAt(p.x, p.y), 0.5f, 0.5f);
      expectNear("background at " + at(p), pixelAt(frame_, p.x, p.y), addColours(piece, piece), 2 * kTolerance);
    }
    if (probed == 0) lines_.push_back("every background point under a sweep");
  }

  // The logo at the upper right corner, added over the background: the
  // piece twice and the logo's colour (each channel at most 255).
  void logo() {
    static constexpr Point kPoints[] = {{0.88f, 0.05f}, {0.92f, 0.1f}, {0.96f, 0.15f}, {0.9f, 0.18f}};
    int32_t probed = 0;
    for (const Point& p : kPoints) {
      if (covered(p)) continue;
      ++probed;
      const uint32_t piece = texel(pieceAt(p.x, p.y), 0.5f, 0.5f);
      const uint32_t expected = addColours(addColours(piece, piece), texel(UI_LOGO_TEXTURE, 0.5f, 0.5f));
      expectNear("logo at " + at(p), pixelAt(frame_, p.x, p.y), expected, 3 * kTolerance);
    }
    if (probed == 0) lines_.push_back("every logo point under a sweep");
  }

  // A menu button's face just inside its left end, left of its caption
  // (which ends at the screen's right edge), at the slot's vertical middle:
  // a cell of the first row of the atlas, normal or lit (it takes the
  // focus, so not the disabled one).
  void menuButton(int32_t id) {
    const auto button = std::find_if(std::begin(UI_MAIN_MENU_BUTTON), std::end(UI_MAIN_MENU_BUTTON),
                                     [id](const gmrMAINBUTTON& b) { return b.id == id; });
    if (button == std::end(UI_MAIN_MENU_BUTTON)) {
      lines_.push_back("no main-menu button " + std::to_string(id));
      return;
    }
    const gmpRECT& slot = gmrMenuSlots[button->slot];
    const uint32_t seen = pixelAt(frame_, slot.x0 + 0.02f, 0.5f * (slot.y0 + slot.y1));
    std::string cells;
    for (int32_t cell : {UI_CELL_NORMAL, UI_CELL_LIT}) {
      uint32_t expected = 0;
      if (!cellTexel(UI_BUTTON_FACE, cell, &expected)) return;
      if (nearColour(seen, expected, 2 * kTolerance)) return;
      cells += " " + hexColour(expected);
    }
    lines_.push_back("menu button " + std::to_string(id) + "'s face " + hexColour(seen) + ", expected one of" +
                     cells);
  }

  // The action button's face right of its caption at its vertical middle:
  // the race face's cell of an action button that takes the focus (normal
  // or lit, focused idle or blinking: the blink runs on), each a band of
  // the atlas of its own shade; the disabled cell is another band.
  void actionButton() {
    const float fx = UI_ACTION_RECT.x0 + 0.93f * (UI_ACTION_RECT.x1 - UI_ACTION_RECT.x0);
    const float fy = 0.5f * (UI_ACTION_RECT.y0 + UI_ACTION_RECT.y1);
    const uint32_t face = pixelAt(frame_, fx, fy);
    std::string cells;
    bool matched = false;
    for (int32_t cell : {UI_CELL_NORMAL, UI_CELL_LIT, UI_CELL_FOCUSED_BLINK, UI_CELL_FOCUSED_IDLE}) {
      uint32_t expected = 0;
      if (!cellTexel(UI_BUTTON_RACE_FACE, cell, &expected)) return;
      matched = matched || nearColour(face, expected, 2 * kTolerance);
      cells += " " + hexColour(expected);
    }
    if (!matched) lines_.push_back("action face " + hexColour(face) + ", expected one of" + cells);
    uint32_t disabled = 0;
    if (cellTexel(UI_BUTTON_RACE_FACE, UI_CELL_DISABLED, &disabled) && nearColour(face, disabled, 2 * kTolerance))
      lines_.push_back("action face " + hexColour(face) + " is the disabled cell's");
  }

  // The header: its plate at its right end, past the title, and the
  // title's white ink (the plate's colour is not white) inside the title's
  // part.
  void header() {
    const float hy = 0.5f * (UI_HEADER_RECT.y0 + UI_HEADER_RECT.y1);
    const float plateX = UI_HEADER_RECT.x1 - 0.5f * UI_HEADER_TITLE_INSET;
    const uint32_t plate = texel(UI_HEADER_SKIN, 0.5f, 0.5f);
    constexpr uint32_t kInk = 0xFFFFFF;
    if (nearColour(plate, kInk, 2 * kTolerance)) {
      lines_.push_back("the header's plate is as light as the ink");
      return;
    }
    expectNear("the header's plate", pixelAt(frame_, plateX, hy), plate, 2 * kTolerance);
    const int32_t x0 = int32_t(UI_HEADER_RECT.x0 * float(kWidth)),
                  x1 = int32_t((UI_HEADER_RECT.x1 - UI_HEADER_TITLE_INSET) * float(kWidth));
    const int32_t y0 = int32_t(UI_HEADER_RECT.y0 * float(kHeight)),
                  y1 = int32_t(UI_HEADER_RECT.y1 * float(kHeight));
    int32_t inked = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) inked += nearColour(frame_.at(x, y), kInk, kTolerance) ? 1 : 0;
    if (inked < kTitleInkMin)
      lines_.push_back("the header's title inks " + std::to_string(inked) + " pixels, fewer than " +
                       std::to_string(kTitleInkMin));
  }

  const gmFRAME& frame_;
  const SweepHistory& sweeps_;
  std::vector<std::pair<std::string, DemoPicture>> pictures_;
  std::vector<std::string> lines_;
};

}  // namespace

int channelOf(uint32_t word, int i) { return int(word >> (16 - 8 * i) & 0xFF); }

uint32_t rgbWord(int r, int g, int b) {
  const auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}

uint32_t addColours(uint32_t a, uint32_t b) {
  return rgbWord(channelOf(a, 0) + channelOf(b, 0), channelOf(a, 1) + channelOf(b, 1),
                 channelOf(a, 2) + channelOf(b, 2));
}

bool nearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(channelOf(a, i) - channelOf(b, i)) > tolerance) return false;
  return true;
}

std::string hexColour(uint32_t word) {
  std::ostringstream s;
  s << "0x" << std::hex << (word & 0xFFFFFFu);
  return s.str();
}

uint32_t pictureWord(const imPIXEL& p) {
  auto byte = [](float f) { return uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return byte(p.r) << 16 | byte(p.g) << 8 | byte(p.b);
}

uint32_t pixelAt(const gmFRAME& frame, float x, float y) {
  return frame.at(std::clamp(int32_t(x * float(frame.width)), 0, frame.width - 1),
                  std::clamp(int32_t(y * float(frame.height)), 0, frame.height - 1));
}

bool layoutNumber(const char* section, const char* key, float* out) {
  return vekCfgGetNumberIfPresent(VEKCFG_SESSION, section, key, out) != 0;
}

void saveFrameTo(const char* folderVariable, const std::string& name) {
  const char* folder = std::getenv(folderVariable);
  if (folder && *folder) gmdSaveFramePng((std::string(folder) + "/" + name + ".png").c_str());
}

uint32_t DemoPicture::atUv(float u, float v) const {
  if (empty()) return 0;
  return at(std::clamp(int32_t(u * float(width)), 0, width - 1),
            std::clamp(int32_t(v * float(height)), 0, height - 1));
}

DemoPicture loadDemoPicture(const std::string& name) {
  DemoPicture out;
  const std::string path = std::string(gmcDataFolder()) + "/" DEMO_TEXTURE_DIR "/" + name + ".pxa";
  pxaPICTURE* p = pxaLoadPicture(path.c_str());
  if (!p) return out;
  out.width = static_cast<int32_t>(p->header.width);
  out.height = static_cast<int32_t>(p->header.height);
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      imPIXEL px{};
      pxaGetImPixel(p, x, y, 0, &px);
      out.texels.push_back(pictureWord(px));
      out.opaque.push_back(px.a >= 0.5f);
    }
  pxaDestroyImage(p);
  return out;
}

void SweepHistory::remember() {
  for (int32_t i = kFrames - 1; i > 0; --i) std::copy(sweeps_[i - 1], sweeps_[i - 1] + UI_SWEEPS, sweeps_[i]);
  std::copy(gmrSweeps, gmrSweeps + UI_SWEEPS, sweeps_[0]);
  ++count_;
}

bool SweepHistory::covers(float px, float py) const {
  for (const auto& sweeps : sweeps_)
    for (const gmrSWEEP& s : sweeps)
      if (std::abs(px - s.pixPos.x) <= s.half.x + kSweepMargin &&
          std::abs(py - s.pixPos.y) <= s.half.y + kSweepMargin)
        return true;
  return false;
}

std::vector<std::string> probeMainMenuFrame(const SweepHistory& sweeps, gmFRAME* frame) {
  if (!gmdReadFrame(frame) || frame->width <= 0) return {"the frame cannot be read"};
  if (frame->width != kWidth || frame->height != kHeight)
    return {"the frame is " + std::to_string(frame->width) + " x " + std::to_string(frame->height) +
            ", not 800 x 600"};
  return MenuProbe(*frame, sweeps).run();
}

}  // namespace drovak::testing
