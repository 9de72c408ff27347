// The mini-map '&MPR': a north-up window onto the track's map picture that
// follows a player's car. The picture scrolls under an octagonal window; the
// followed car is a mark in the middle, the other cars and the checkpoints
// are marks at their places that fade out towards the window's edge. Address
// GM_MINIMAP_NUMBER follows player 0, the next one player 1 (split screen only).
// Depends on the game manager (settings, game mode, cameras and focus, the
// checkpoint arrows' answer), the race (track map and checkpoints), the cars
// (the ready cars), the texture manager and 2D drawing, the shared panel.
// Errors: the projection answers 0 for a degenerate calibration (coinciding
// or collinear points) or none; a track without a map picture, or a missing
// mark texture (logged), draws nothing of it.
// Ownership: the module owns the map picture from GMP_INIT_MAP (or
// gmrMapSetTrack) to GMP_TERM_MAP; the mark textures stay the texture
// manager's.
// Threads: main thread only.
#pragma once

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"

#include <cstdint>

struct txmTEXTURE;

// ---- window and marks ------------------------------------------------------

// The user setting that switches both maps on: UI_COCKPIT_SHOW_MAP of
// ui/cockpit/ui_cockpit.h.
// The mark textures: the cars' (left half the followed car, right half the
// others) and the checkpoints' (right half).
#define UI_MAP_TEX_ARROW "map_arrow"
#define UI_MAP_TEX_CHECKPOINT "map_cp"

// The window lies in a box of UI_MAP_BOX units stretched over the address's
// rectangle; one box unit shows one texel of a map picture UI_MAP_TEXELS
// across, centred on the followed car.
constexpr float UI_MAP_BOX = 167.0f;
constexpr float UI_MAP_TEXELS = 512.0f;
constexpr float UI_MAP_CENTRE = 83.5f;  // box units
// Half the window in texture units, for fading: to the box's right edge
// (x 160) and bottom edge (y 159).
constexpr float UI_MAP_HALF_U = (160.0f - UI_MAP_CENTRE) / UI_MAP_TEXELS;
constexpr float UI_MAP_HALF_V = (159.0f - UI_MAP_CENTRE) / UI_MAP_TEXELS;
// A mark fades between the inner and outer fraction of the half-window and
// is gone from the outer one on.
constexpr float UI_MAP_CHECKPOINT_OUTER = 0.875f, UI_MAP_CHECKPOINT_INNER = 0.75f;
constexpr float UI_MAP_CAR_OUTER = 0.8333333f, UI_MAP_CAR_INNER = 0.6666667f;
// Mark sizes in screen pixels; a checkpoint's alpha is the arrows' answer up
// to UI_MAP_CHECKPOINT_ALPHA.
constexpr float UI_MAP_CHECKPOINT_SIZE = 40.0f;
constexpr float UI_MAP_CAR_WIDTH = 24.0f, UI_MAP_CAR_HEIGHT = 32.0f;
constexpr uint32_t UI_MAP_CHECKPOINT_ALPHA = 200;
// Calibrations whose points coincide within this (either coordinate) or
// whose triangle's area is below this fraction of the product of its two
// edges from the first point are refused.
constexpr float UI_MAP_SAME_POINT = 0.000001f;
constexpr float UI_MAP_COLLINEAR = 1e-6f;

// The handler of the class '&MPR'.
int32_t gmrMapRacerProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self);

// ---- projection --------------------------------------------------------------

// The affine map fixed by the three calibration pairs: a world point (x, z)
// to the map picture's texture coordinates and back. 1, or 0 (output left
// alone) without a usable calibration.
int32_t gmrMapWorldToMap(const r2dV* world, r2dV* map);
int32_t gmrMapMapToWorld(const r2dV* map, r2dV* world);

// The map picture and the calibration (three world points (x, z) and their
// three map points (u, v), six floats each), as GMP_INIT_MAP loads them for
// the current track; the module destroys the picture at GMP_TERM_MAP or when
// another replaces it. A null picture draws nothing; null points clear the
// calibration.
void gmrMapSetTrack(txmTEXTURE* picture, const float* worldPoints, const float* mapPoints);
// Tests: the picture held.
txmTEXTURE* gmrMapPicture();
