// The credits: the line table from the language table, the show's blocks
// and their cross-fade, and the screen that runs them under the logo.
// Depends on the language table, the fonts, the 2D layer, the frame's fade
// and the input layer's menu actions.
#include "ui/menus/ui_notices.h"

#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "game/input/gm_input.h"
#include "game/settings/gm_layout.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"

#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

struct CreditsState {
  char lines[UI_CREDITS_LINES][UI_CREDITS_LINE_CHARS + 1];
  int32_t count;
  float elapsed;
  int32_t shown;  // first line of the shown block, -1 none
  int32_t next;   // first line of the next block, -1 none
  fontFONT* font;
  gmrLOGO logo;
};
CreditsState g{};

// ---- internal functions ----------------------------------------------------

fontFONT* font() { return g.font ? g.font : gmGetFont(GM_FONT_LARGE); }

uint32_t white(float alpha) {
  if (alpha < 0.0f) alpha = 0.0f;
  if (alpha > 255.0f) alpha = 255.0f;
  return (static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu;
}

bool escape(vekPtrInt param) {
  const INPActionMap* map = GM_MSG_MENU_ACTIONS.read(param);
  if (!map || GM_MENU_CANCEL >= map->GetActionCount()) return false;
  const INPAction* a = map->GetAction(GM_MENU_CANCEL);
  return a && (a->flags & INP_AF_ACTIVE);
}

void fadeThenClose(gmpDIALOG* d) { gmrFadeThen(d, UI_FADE_TIME, GMR_FADE_OUT, GMR_CLOSE_SCREEN); }

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrCreditsStart() {
  g.count = 0;
  for (int32_t i = 0; i < UI_CREDITS_LINES; ++i) {
    char* line = g.lines[i];
    // The first absent line ends the credits: asked, not looked up.
    if (!vekHasString(vekCurTable, UI_TEXT_CREDITS_FIRST + i, 0) ||
        !vekGetString(vekCurTable, UI_TEXT_CREDITS_FIRST + i, line, UI_CREDITS_LINE_CHARS + 1) || !line[0])
      break;
    ++g.count;
  }
  g.elapsed = UI_CREDITS_SHOW;
  g.shown = -1;
  g.next = g.count > 0 ? 0 : -1;
  return g.count;
}

int32_t gmrCreditsLineCount() { return g.count; }
const char* gmrCreditsLine(int32_t line) { return line >= 0 && line < g.count ? g.lines[line] : nullptr; }
float gmrCreditsElapsed() { return g.elapsed; }
int32_t gmrCreditsShown() { return g.shown; }
int32_t gmrCreditsNext() { return g.next; }
void gmrCreditsSetFont(fontFONT* f) { g.font = f; }

// A block end on the last line leaves no block after it.
int32_t gmrCreditsNextBlock(int32_t line) {
  if (line < 0) return -1;
  for (int32_t i = line; i < g.count; ++i)
    if (g.lines[i][0] == UI_CREDITS_BLOCK_END) return i + 1 < g.count ? i + 1 : -1;
  return -1;
}

void gmrCreditsDrawBlock(int32_t first, uint32_t colour) {
  fontFONT* f = font();
  if (!f || first < 0) return;
  const float sx = static_cast<float>(r2dGetScreenWidth()) / UI_CREDITS_VIRTUAL_W;
  const float sy = static_cast<float>(r2dGetScreenHeight()) / UI_CREDITS_VIRTUAL_H;
  const float rowHeight = static_cast<float>(fontGetHeight(f)) + 1.0f;
  const uint32_t c = (colour & 0xFF000000u) | 0x00FFFFFFu;
  float top = UI_CREDITS_TOP;
  for (int32_t i = first; i < g.count && g.lines[i][0] != UI_CREDITS_BLOCK_END; ++i) {
    const float bottom = top + rowHeight;
    const r2dRECT px{UI_CREDITS_LEFT * sx, top * sy, UI_CREDITS_RIGHT * sx, bottom * sy};
    const char* text = g.lines[i];
    if (text[0] == ' ') {
      fontDrawText(f, text, &px, UI_CREDITS_NAME_FLAGS, c);
    } else if (text[0]) {
      fontDrawText(f, text, &px, UI_CREDITS_TITLE_FLAGS, c);
      gmrDrawFramePix(&px, c, UI_CREDITS_UNDERLINE, UI_FRAME_BOTTOM);
    }
    top = bottom + UI_CREDITS_ROW_GAP;
  }
}

int32_t gmrCreditsStep() {
  g.elapsed += gmpElapsedTime;
  if (g.elapsed <= UI_CREDITS_SHOW) {
    gmrCreditsDrawBlock(g.shown, white(255.0f));
    return 1;
  }
  if (g.elapsed <= UI_CREDITS_SHOW + UI_CREDITS_FADE) {
    const float t = g.elapsed - UI_CREDITS_SHOW;
    const float slope = 255.0f / UI_CREDITS_FADE;
    gmrCreditsDrawBlock(g.shown, white(255.0f - slope * t));
    gmrCreditsDrawBlock(g.next, white(slope * t));
    return 1;
  }
  g.elapsed -= UI_CREDITS_SHOW + UI_CREDITS_FADE;
  if (g.next < 0) {
    g.elapsed = 0.0f;
    return 0;
  }
  g.shown = g.next;
  g.next = gmrCreditsNextBlock(g.shown);
  gmrCreditsDrawBlock(g.shown, white(255.0f));
  return 1;
}

int32_t gmrScrCredits(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                      gmpADDRESS* self) {
  gmpDIALOG* d = gmrScreenDialog(userData, self);
  if (!d) return 1;
  switch (message) {
    case GMP_INIT_DIALOG:
      gmrScreenHeader(d, UI_TEXT_CREDITS_TITLE, UI_CREDITS_HEADER, UI_DEFAULT_ACTION_CAPTION, UI_CREDITS_ACTION,
                      UI_TEXT_MAIN_MENU_TITLE, UI_CREDITS_BACK);
      gmrCreditsStart();
      gmrLogoStart(&g.logo);
      return 1;
    // Drawn over the background, with the controls. Once the last block has
    // gone the screen fades and closes; while the logo fades the text
    // stays still and hidden.
    case GMR_DRAW:
      if (g.logo.state == UI_LOGO_STEADY && !gmrCreditsStep()) fadeThenClose(d);
      return 1;
    case GMP_TIMER:
    case GMP_DRAW_ITEM:
    case GMR_FADE_IN:
    case GMR_FADE_OUT: gmrLogoMessage(&g.logo, message); return 1;
    case GMP_NOTIFY:
      if (sender && sender->classId == GM_CLASS_BUTTON && sender->number == UI_CREDITS_BACK) fadeThenClose(d);
      return 1;
    case GM_MSG_MENU_ACTIONS:
      if (!escape(param)) return 1;
      gmpPopDialog(d, 1, 1, 1);
      return 0;
    case GMR_CLOSE_SCREEN: gmpPopDialog(d, 1, 1, 1); return 0;
    default: return 1;
  }
}
