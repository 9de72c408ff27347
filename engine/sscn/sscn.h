// The static scene renderer: the address of class '&SCN' ("GMR_StatScene")
// that draws the 3D world. On GMP_DRAW_ITEM it draws every viewport camera
// in turn: clear (past the first), view and layer, fog, the static level,
// the environment detail pass, a GMP_RENDER broadcast to every game object,
// the deferred objects, the screen-fade overlay. It also sets up and ends
// the map's driver data, depth range and shadow maps, and reads the
// environment detail settings (section "Detail" of store 3).
// Depends on engine/rend (views, trees, deferred objects), engine/rhw
// (clears, render options, depth range), engine/d3d8 (the detail pass),
// engine/shd (shadow maps and sources), engine/r2d (the overlay),
// engine/txm (detail textures), engine/svc (cameras) and core/messages.
// Errors: GMP_INIT_APP and GMP_INIT_MAP answer 0 when the shadow code
// fails; a missing detail key is reported on the error channel and ends the
// reading (values read before stay).
// Ownership: the scene and the fade address are the caller's; nothing is
// owned but the detail settings.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "engine/scn/scn.h"

struct txmTEXTURE;

// ---- Types -----------------------------------------------------------------

constexpr uint32_t SSCN_CLASS = '&SCN';
constexpr const char* SSCN_CLASS_NAME = "GMR_StatScene";
constexpr int32_t SSCN_CLASS_PRIORITY = 98;
constexpr int32_t SSCN_DETAIL_LEVELS = 6;
// What a viewport past the first is cleared to before it is drawn.
constexpr uint32_t SSCN_CLEAR_COLOUR = 0x4F4F4F7Fu;

// The environment detail settings, per level.
struct sscnDETAIL {
  txmTEXTURE* textures[SSCN_DETAIL_LEVELS];  // "detailer", "detailer2" ..; null when missing
  float lodBias[SSCN_DETAIL_LEVELS];         // -2 .. 2
  float scales[SSCN_DETAIL_LEVELS];          // 0 .. 10
  uint32_t colours[SSCN_DETAIL_LEVELS];      // alpha from the density, grey from the rest
  float distObj;                             // objects nearer than this get detail
};

// ---- Functions -------------------------------------------------------------

// The scene of the loaded map (null: none) and the game manager's screen-fade
// address (its colour's alpha darkens every view; null: none).
void sscnSetScene(scnSCENE* scene);
void sscnSetFadeAddress(gmpADDRESS* address);

// Handler of the class (self null) and of its address.
int32_t sscnProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// Reads the detail settings: 1, or 0 after reporting the first missing key.
int rendRenderEnvirDetail();
const sscnDETAIL* sscnGetDetail();
