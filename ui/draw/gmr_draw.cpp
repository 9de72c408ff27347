// The interface's shared drawing: the fields' fade slide, the arrow mark,
// the frame line, the 9-slice panel and the car-skin picture cells.
// Depends on the engine's 2D drawing and texture manager, the framework's
// rectangles and the math library's vectors.
#include "ui/draw/ui_draw.h"

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "core/r3dtypes.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"

#include <cmath>
#include <cstdlib>

// ---- state -----------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSlideHalf = 0.5f;  // the slide's distance (screens) and its end (seconds)
// It serves as the tolerance factor in degenerate() and as the smallest length that gmrSlideInit()
// will divide by.
constexpr float kEdgeEpsilon = 0.000001f;
// Keeps only the alpha byte, so a frame's shadow is black but as translucent as its line:
// 0x80FF8040 gives 0x80000000.
constexpr uint32_t kAlphaMask = 0xFF000000u;

// Arrow sizes are in pixels, while the mark's position is a screen fraction, so the mark doesn't
// grow with the resolution.
constexpr float kArrowLarge = 32.0f;
constexpr float kArrowSmallW = 14.4f, kArrowSmallH = 13.8f;
// By mirrored, then lit.
constexpr r2dRECT kArrowCells[2][2] = {{{0.5f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f, 0.5f}},
                                       {{1.0f, 0.5f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.5f, 0.5f}}};

// The panel's pieces in drawing order: corners and edges clockwise from the
// top-left corner, then the centre (the filled panel only).
enum Piece { kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft, kLeft, kCentre, kPieces };
// The first index is the panel mode itself, so the filled table must stay at UI_PANEL_FILLED's
// value. The right-hand pieces have left greater than right: they reuse the left-hand art
// mirrored. The outline's centre is empty because it isn't drawn.
constexpr r2dRECT kPanelCells[2][kPieces] = {{{0.0f, 0.0f, 0.125f, 0.25f},
                                              {0.125f, 0.0f, 0.25f, 0.25f},
                                              {0.125f, 0.0f, 0.0f, 0.25f},
                                              {0.125f, 0.25f, 0.0f, 0.5f},
                                              {0.125f, 0.75f, 0.0f, 1.0f},
                                              {0.125f, 0.75f, 0.25f, 1.0f},
                                              {0.0f, 0.75f, 0.125f, 1.0f},
                                              {0.0f, 0.25f, 0.125f, 0.5f},
                                              {0.4f, 0.4f, 0.41f, 0.41f}},
                                             {{0.0f, 0.0f, 0.25f, 0.25f},
                                              {0.25f, 0.0f, 0.5f, 0.25f},
                                              {0.25f, 0.0f, 0.0f, 0.25f},
                                              {0.25f, 0.25f, 0.0f, 0.5f},
                                              {0.25f, 0.75f, 0.0f, 1.0f},
                                              {0.25f, 0.75f, 0.5f, 1.0f},
                                              {0.0f, 0.75f, 0.25f, 1.0f},
                                              {0.0f, 0.25f, 0.25f, 0.5f},
                                              {}}};

// The skin pictures: a 4 x 4 grid, each cell inset in its quarter.
constexpr int32_t kSkinTypes = 3, kSkins = 4;
// A cell ends at 0.0234375 + 0.1953125 = 0.21875 of its 0.25 step, which leaves a margin on both
// sides towards its neighbours.
constexpr float kSkinInset = 0.0234375f, kSkinSize = 0.1953125f, kSkinStep = 0.25f;
constexpr r2dRECT kCameraCell{0.0234375f, 0.7734375f, 0.21875f, 0.96875f};

// Counts the calls of gmrSlideInit(); whether it is odd or even decides the side the next field
// comes from.
int32_t g_slideCount = 0;
// Drawn by every race frame (the standings list, the map): found once per name epoch.
txmFOUND g_arrows{}, g_panels[2]{};
bool g_skinsMissingLogged = false;

// ---- internal functions ----------------------------------------------------

txmTEXTURE* skinTexture() {
  txmTEXTURE* t = txmFind(UI_TEX_SKINS);
  if (!t && !g_skinsMissingLogged) vekWarning("CCrend: can't find texture: %s\n", UI_TEX_SKINS);
  // Cleared again by a successful lookup, so a texture that stays missing is logged once, and one
  // lost later is logged anew.
  g_skinsMissingLogged = !t;
  return t;
}

// The tolerance grows with b, as the rounding of floats does: about 0.000001 near 0, but about
// 0.00032 at pixel 320.
bool degenerate(float a, float b) { return std::fabs(a - b) < (std::fabs(b) + 1.0f) * kEdgeEpsilon; }

}  // namespace

// ---- public functions ------------------------------------------------------

void gmrSlideInit(float* angle, r2dV* direction, float* start) {
  // The angle isn't wrapped: successive calls give 0, 180, 360 and so on, which point right, left,
  // right. Each output pointer may be null, and the call counts even then.
  const float degrees = static_cast<float>(g_slideCount) * 180.0f;
  ++g_slideCount;
  const float radians = degrees * kPi / 180.0f;
  r2dV d{std::cos(radians), std::sin(radians)};
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  d = length > kEdgeEpsilon ? r2dV{d.x / length, d.y / length} : r2dV{1.0f, 0.0f};
  if (angle) *angle = degrees;
  if (direction) *direction = d;
  if (start) *start = 0.0f;
}

// Adds the offset to the rectangle in place, so the caller must pass the resting rectangle afresh
// each time, or the offsets add up.
void gmrSlideOffset(gmpRECT* rect, float t, const r2dV* direction, float, float start) {
  if (!rect || !direction) return;
  float e = 0.0f;
  // Before its start the field waits half a screen away, then moves in linearly to arrive at 0.5
  // s. With start 0.1 and t 0.3 the offset is 0.5 - 0.2 * 0.5 / 0.4 = 0.25. A start of exactly 0.5
  // would divide by zero, so the offset there drops straight to 0.
  if (t < start) e = kSlideHalf;
  else if (t <= kSlideHalf && kSlideHalf - start != 0.0f)
    e = kSlideHalf - (t - start) * kSlideHalf / (kSlideHalf - start);
  // Both edges move by the same amount, which keeps the field's size.
  rect->x0 += e * direction->x;
  rect->x1 += e * direction->x;
  rect->y0 += e * direction->y;
  rect->y1 += e * direction->y;
}

void gmrDrawArrowMark(uint32_t color, float x, float y, int32_t lit, int32_t mirrored, int32_t large) {
  txmTEXTURE* t = txmFindKept(&g_arrows, UI_TEX_ARROWS);
  if (!t) return;
  const float w = large ? kArrowLarge : kArrowSmallW;
  const float h = large ? kArrowLarge : kArrowSmallH;
  const float cx = x * static_cast<float>(r2dGetScreenWidth());
  const float cy = y * static_cast<float>(r2dGetScreenHeight());
  const r2dRECT px{cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f};
  // The flags may be any non-zero number, so they are reduced to 0 or 1 before they index the
  // table.
  r2dDrawTexRectPix(&px, t, color, R2D_ALPHA, &kArrowCells[mirrored ? 1 : 0][lit ? 1 : 0]);
}

// The rectangle is in screen fractions, but the thickness stays in pixels and isn't scaled.
int32_t gmrDrawFrame(const r2dRECT* rect, uint32_t color, int32_t thickness, int32_t edge) {
  if (!rect) return 0;
  r2dRECT px;
  r2dToScreenRect(rect, &px);
  return gmrDrawFramePix(&px, color, thickness, edge);
}

int32_t gmrDrawFramePix(const r2dRECT* rect, uint32_t color, int32_t thickness, int32_t edge) {
  if (!rect || thickness <= 0) return 0;
  // An empty rectangle counts as done, with nothing drawn. This comes before the edge is looked
  // at, so even an unknown edge returns 1 here.
  if (degenerate(rect->left, rect->right) || degenerate(rect->top, rect->bottom)) return 1;
  float y = 0.0f;
  switch (edge) {
    case UI_FRAME_TOP: y = rect->top; break;
    case UI_FRAME_BOTTOM: y = rect->bottom; break;
    default: return 0;
  }
  const float x0 = rect->left, x1 = rect->right;
  // The rows go downwards from the chosen edge, so a bottom line lies below the rectangle: bottom
  // 48 with thickness 3 fills rows 48, 49 and 50.
  for (int32_t i = 0; i < thickness; ++i) {
    const r2dV a{x0, y + static_cast<float>(i)}, b{x1, y + static_cast<float>(i)};
    r2dDrawLinePix(&a, &b, color);
  }
  const uint32_t shadow = color & kAlphaMask;
  const float below = y + static_cast<float>(thickness);
  // The shadow lies one pixel to the right, directly under the last row; a second line then closes
  // the right end from the first row down to it.
  const r2dV a{x0 + 1.0f, below}, b{x1 + 1.0f, below};
  r2dDrawLinePix(&a, &b, shadow);
  const r2dV top{x1, y}, bottom{x1, below};
  r2dDrawLinePix(&top, &bottom, shadow);
  return 1;
}

void gmrDrawPanel(const r2dRECT* rect, int32_t mode, uint32_t color, uint32_t blend) {
  if (!rect || (mode != UI_PANEL_FILLED && mode != UI_PANEL_OUTLINE)) return;
  const bool filled = mode == UI_PANEL_FILLED;
  txmTEXTURE* t = txmFindKept(&g_panels[filled ? 0 : 1], filled ? UI_TEX_PANEL : UI_TEX_PANEL_OUTLINE);
  if (!t) return;
  r2dRECT px;
  r2dToScreenRect(rect, &px);
  const float c = UI_PANEL_CORNER;
  // Corners keep their pixel size and only the middle column and row stretch: 64 to 320 with
  // corners of 32 gives 64, 96, 288, 320.
  const float xs[4] = {px.left, px.left + c, px.right - c, px.right};
  const float ys[4] = {px.top, px.top + c, px.bottom - c, px.bottom};
  // Each piece's column and row of the grid the corners cut.
  constexpr int32_t kCol[kPieces] = {0, 1, 2, 2, 2, 1, 0, 0, 1};
  constexpr int32_t kRow[kPieces] = {0, 0, 0, 1, 2, 2, 2, 1, 1};
  // The outline stops before the centre, which works only while kCentre is the last piece.
  const int32_t pieces = mode == UI_PANEL_FILLED ? kPieces : kCentre;
  r2dRECT rects[kPieces];
  const r2dRECT* uvs[kPieces];
  for (int32_t p = 0; p < pieces; ++p) {
    rects[p] = r2dRECT{xs[kCol[p]], ys[kRow[p]], xs[kCol[p] + 1], ys[kRow[p] + 1]};
    uvs[p] = &kPanelCells[mode][p];
  }
  // One texture and colour: the pieces go as one run.
  r2dDrawTexRectsPix(pieces, rects, t, color, blend, uvs);
}

// The picture's coordinates are written only when the indices are in range and the texture is
// found; otherwise uv keeps its old contents. A null uv asks for the texture alone.
txmTEXTURE* gmrSkinCell(int32_t type, int32_t skin, r2dRECT* uv) {
  if (type < 0 || type >= kSkinTypes || skin < 0 || skin >= kSkins) return nullptr;
  txmTEXTURE* t = skinTexture();
  if (t && uv) {
    const float u0 = kSkinStep * static_cast<float>(skin) + kSkinInset;
    // Types 0, 1 and 2 lie in rows 0, 2 and 1, so type 1 starts at 0.5 + 0.0234375 = 0.5234375.
    const float v0 = kSkinStep * static_cast<float>((3 - type) % 3) + kSkinInset;
    *uv = r2dRECT{u0, v0, u0 + kSkinSize, v0 + kSkinSize};
  }
  return t;
}

txmTEXTURE* gmrCameraCell(r2dRECT* uv) {
  txmTEXTURE* t = skinTexture();
  if (t && uv) *uv = kCameraCell;
  return t;
}
