// 2D drawing on the virtual screen: interface layout is written for a screen
// of 640 x 480 pixels and given as fractions of it. Converts normalised and
// pixel rectangles, tests points against rectangles, and draws filled or
// framed rectangles, textured quads and polygons and lines as screen primitives.
// Depends on engine/rend (materials, screen polygons and lines; nothing is
// drawn until a driver fills its slots), engine/txm (texture roles) and
// math/geometry (point tests).
// Errors: draw calls answer the front end's result; null arguments do nothing.
// Ownership: rectangles and textures stay the caller's.
// Threads: main thread only; the screen size is process-wide.
#pragma once

#include <cstdint>

#include "core/r3dtypes.h"

struct txmTEXTURE;

// ---- Types -----------------------------------------------------------------

constexpr int32_t R2D_SCREEN_WIDTH = 640;
constexpr int32_t R2D_SCREEN_HEIGHT = 480;

// Drawing flags.
constexpr uint32_t R2D_FRAME = 0x1;     // four edges instead of a filled rectangle (r2dDrawRect only)
constexpr uint32_t R2D_ADDITIVE = 0x2;  // additive blending
constexpr uint32_t R2D_ALPHA = 0x4;     // alpha blending
constexpr uint32_t R2D_BLEND = 0x8;     // the driver's current blend mode

// Left, top, right, bottom: fractions of the virtual screen, or pixels, or
// texture coordinates (left u, top v, right u, bottom v), as each call says.
struct r2dRECT {
  float left, top, right, bottom;
};

// ---- Functions -------------------------------------------------------------

int r2dInit(int32_t width, int32_t height);  // 1
void r2dTerm();
void r2dSetScreenSize(int32_t width, int32_t height);
int32_t r2dGetScreenWidth();
int32_t r2dGetScreenHeight();

// Normalised to pixels and back; nothing for a null argument, and the
// inverse leaves `out` alone while the screen has no width or height.
void r2dToScreenRect(const r2dRECT* rect, r2dRECT* out);
void r2dFromScreenRect(const r2dRECT* rect, r2dRECT* out);
// 1 when the point lies in the rectangle, edges included within 1e-6;
// rectangle and point in the same units.
int r2dRectContains(const r2dRECT* rect, const r2dV* point);

// Rectangles in normalised units (r2dDrawTexRectPix: pixels); `uv` null
// means the whole texture. Results: the screen polygon's, or for a frame
// 1 when all four edges were drawn.
int r2dDrawRect(const r2dRECT* rect, uint32_t color, uint32_t flags);
int r2dDrawTexRect(const r2dRECT* rect, txmTEXTURE* texture, uint32_t color, uint32_t flags, const r2dRECT* uv);
int r2dDrawTexRectPix(const r2dRECT* rect, txmTEXTURE* texture, uint32_t color, uint32_t flags, const r2dRECT* uv);
// Quads of one texture, colour and flags in pixels, each with its own
// texture rectangle (null: the whole texture), as many r2dDrawTexRectPix
// calls would draw them: under one material, handed over in one go. The
// screen quads' result; 0 for a null argument or a count out of 1..64.
int r2dDrawTexRectsPix(int32_t count, const r2dRECT* rects, txmTEXTURE* texture, uint32_t color, uint32_t flags,
                       const r2dRECT* const* uvs);
// A textured polygon in pixels: `count` corners (3..REND_POLY_MAX of the
// front end) in drawing order, each with its texture coordinates. The
// screen polygon's result; 0 for a null argument or a count out of range.
int r2dDrawTexPolyPix(int32_t count, const r2dV* points, const r2dV* uv, txmTEXTURE* texture, uint32_t color,
                      uint32_t flags);
// Quads of one texture, colour and flags in pixels, each four corners in
// drawing order with their texture coordinates (`points` and `uv` hold four
// a quad), as many four-corner r2dDrawTexPolyPix calls would draw them:
// under one material, handed over in one go. The screen quads' result; 0
// for a null argument or a count out of 1..64.
int r2dDrawTexQuadsPix(int32_t count, const r2dV* points, const r2dV* uv, txmTEXTURE* texture, uint32_t color,
                       uint32_t flags);
// Lines are alpha blended when the colour's alpha is below 0xFF.
int r2dDrawLine(const r2dV* a, const r2dV* b, uint32_t color);
int r2dDrawLinePix(const r2dV* a, const r2dV* b, uint32_t color);
