// The interface's shared drawing and set-up functions: the "Video" effect
// switches derived from the two quality settings, and (with the controls
// and screens that use them) the fields' fade slide, the arrow mark, the
// frame line, the 9-slice panel, the corner caption, the car-skin picture
// cells, the preview cars' upgrades and the display gamma.
// Depends on the user settings (store 0), the engine's 2D drawing, fonts,
// texture manager and render hardware, and the cars' upgrades.
// Errors: calls answer 1/0 (or null) and log what is missing; bad arguments
// change nothing.
// Ownership: rectangles and cells are the caller's; textures stay the
// texture manager's.
// Threads: main thread only.
#pragma once

#include <cstdint>

// ---- video quality -----------------------------------------------------------

// Settings section and keys of the two quality settings (store 0).
#define UI_VIDEO_SECTION "Video"
#define UI_VIDEO_RENDER_QUALITY "RenderQual"
#define UI_VIDEO_EFFECTS_QUALITY "SFXQual"

// Reads the render and effects qualities and writes the effect switches of
// section "Video" (store 0) from them, each made when missing: a quality q
// gives the pair (0, 0) for 0, (1, 0) for 1, (1, 1) for 2 and (q, q) else.
// Without either quality setting the switches stay as they are.
void gmrApplyVideoQuality();
