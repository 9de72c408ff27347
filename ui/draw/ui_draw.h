// The interface's shared drawing and set-up functions: the "Video" effect
// switches derived from the two quality settings, and (with the controls
// and screens that use them) the fields' fade slide, the arrow mark, the
// frame line, the 9-slice panel, the corner caption, the car-skin picture
// cells, the car preview sets, the animated car preview '&APV', the preview
// cars' upgrades and the display gamma.
// Depends on the user settings (store 0), the engine's 2D drawing, fonts,
// texture manager and render hardware, and the cars' upgrades.
// Errors: calls answer 1/0 (or null) and log what is missing; bad arguments
// change nothing.
// Ownership: rectangles and cells are the caller's; textures stay the
// texture manager's; a preview borrows its car and camera.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"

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

// ---- fade slide ----------------------------------------------------------------

struct gmpRECT;
struct r2dRECT;
struct r2dV;
struct txmTEXTURE;

// A field's slide as it is created: angle = fields created so far x 180
// degrees, the direction (1, 0) turned by it (every second field comes from
// the left), start 0; the count goes up by one.
void gmrSlideInit(float* angle, r2dV* direction, float* start);
// The rectangle moved by e x direction for the fade time t (seconds): e is
// 0.5 before the start, falls to 0 at t = 0.5 and stays 0 after.
void gmrSlideOffset(gmpRECT* rect, float t, const r2dV* direction, float angle, float start);

// ---- drawing ---------------------------------------------------------------------

#define UI_TEX_ARROWS "enumarrows"
#define UI_TEX_PANEL "messagebox"
#define UI_TEX_PANEL_OUTLINE "messagebox_empty"
#define UI_TEX_SKINS "skin_ik_vse"

// The arrow mark's cell of "enumarrows" by lit and mirrored, centred at (x,
// y) (normalised), 32 x 32 pixels when large, else 14.4 x 13.8, blended.
void gmrDrawArrowMark(uint32_t color, float x, float y, int32_t lit, int32_t mirrored, int32_t large);

// Edges of gmrDrawFrame: the rectangle's top or bottom line.
constexpr int32_t UI_FRAME_TOP = 0x100000;
constexpr int32_t UI_FRAME_BOTTOM = 0x400000;
// The edge line drawn `thickness` times one pixel below the other in the
// colour, with a black shadow of the colour's alpha below and at the right
// end. 1, also for a rectangle without width or height (nothing drawn); 0
// for none, no thickness or another edge. gmrDrawFrame takes a normalised
// rectangle, gmrDrawFramePix pixels.
int32_t gmrDrawFrame(const r2dRECT* rect, uint32_t color, int32_t thickness, int32_t edge);
int32_t gmrDrawFramePix(const r2dRECT* rect, uint32_t color, int32_t thickness, int32_t edge);

// Panels of gmrDrawPanel: the filled 9-slice panel ("messagebox") and its
// outline of eight pieces ("messagebox_empty"); corners of 32 x 32 pixels,
// the colour and blend flags (R2D_*) given to every piece.
constexpr int32_t UI_PANEL_FILLED = 0;
constexpr int32_t UI_PANEL_OUTLINE = 1;
constexpr float UI_PANEL_CORNER = 32.0f;  // pixels
void gmrDrawPanel(const r2dRECT* rect, int32_t mode, uint32_t color, uint32_t blend);

// The picture cell of car type 0..2 and skin 0..3 in "skin_ik_vse", and the
// camera picture's cell: the texture (null when missing, logged once, or for
// values out of range) and the cell's texture coordinates.
txmTEXTURE* gmrSkinCell(int32_t type, int32_t skin, r2dRECT* uv);
txmTEXTURE* gmrCameraCell(r2dRECT* uv);

// The corner caption: the text of a string id in the large interface font
// at the screen's upper left, over a 2-pixel white line.
void gmrDrawCornerCaption(int32_t textId);

// ---- car preview -----------------------------------------------------------------

struct r3dCamera;
struct scnINSTANCE;

// The preview sets.
// Two sets (A = 0 for every single-screen preview, B = 1 for the second
// preview of the two-player screens) of three cars (index = car type) and
// their cameras; the interface manager (ui/frame/) loads them, the screens
// read and bind them. An instance stays until its map ends, a camera until
// gmrUnloadInterface.
constexpr int32_t UI_PREVIEW_SETS = 2;
constexpr int32_t UI_PREVIEW_CARS = 3;
extern scnINSTANCE* gmrPreviewCars[UI_PREVIEW_SETS][UI_PREVIEW_CARS];
extern r3dCamera* gmrPreviewCams[UI_PREVIEW_SETS][UI_PREVIEW_CARS];

// The preview '&APV' draws its car (a scene object, normally of
// gmrPreviewCars) through its camera into the control's rectangle on
// GMR_DRAW, after clearing the depth there; every frame the car turns to the
// angle all previews share, which the class's GMP_TIMER_CLASS moves.
constexpr float UI_PREVIEW_TURN_RATE = 60.0f;  // degrees per second
constexpr float UI_PREVIEW_NEAR = 0.01f;       // the camera's near plane once set

int32_t gmrAnimPreviewProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self);
// Car and camera (either may be null: nothing drawn); the camera's viewport
// becomes the control's rectangle in pixels (and follows it), its near plane
// UI_PREVIEW_NEAR; the car turns to the shared angle. 1, or 0 for a
// non-preview.
int32_t gmrAnimPreviewSet(gmpADDRESS* preview, scnINSTANCE* car, r3dCamera* camera);
// A hidden preview keeps turning its car but draws nothing. 1, or 0.
int32_t gmrAnimPreviewHide(gmpADDRESS* preview, int32_t hide);
// The car keeps its position; its orientation becomes the turn about the
// vertical axis by the shared angle.
void gmrAnimPreviewResetRotation(scnINSTANCE* car);
// The shared angle moves on by UI_PREVIEW_TURN_RATE for the seconds given and
// is kept in (-180, 180]; its value in degrees.
void gmrAnimPreviewTurn(float seconds);
float gmrAnimPreviewAngle();

// ---- preview upgrades and gamma ------------------------------------------------

struct gmPLAYER;

// Sets up preview car `type` (0..2) of set `set` (0..1, gmrPreviewCars) with
// the upgrade levels and skin (each 0..3) and marks its object tree changed
// for the renderer. 0, nothing changed, for any value out of range or a
// missing preview car.
int32_t gmrPreviewSetUpgrades(int32_t set, int32_t type, int32_t boost, int32_t resonator, int32_t tires,
                              int32_t skin);
// The same for set 0 with the levels the profile (null: the current one)
// holds for car `type`; 0 when the profile does not own that car.
int32_t gmrPreviewApplyProfile(const gmPLAYER* profile, int32_t type);

// The setting (store 0, no section) that lets the game change the gamma.
#define UI_GAMMA_CHANGES "Gamma_Changes"
// The display gamma to value x 0.01 through the render hardware, its answer;
// 0 without UI_GAMMA_CHANGES set.
int32_t gmrSetGamma(int32_t value);
