// Animated textures: the address 'ATEX' collects the static-level objects
// whose names carry an ANIM or BLINK token when a map starts and animates
// them each camera change: alpha fades, colour blinks and texture scrolls.
// Depends on engine/scn (the scene's static level), engine/obj (the objects'
// colours and texture coordinates), engine/rend (change marks for the
// driver) and core/messages (the address and the frame step).
// Errors: the map scan answers 0 when a name breaks the grammar; a table that
// is full keeps its first ATEX_MAX_ENTRIES entries and warns once per scan.
// Ownership: entries point at objects of the scene's level; the table is
// emptied at map end, before the level goes.
// Threads: main thread only; the table and the scene pointer are process-wide.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"

// ---- Types -----------------------------------------------------------------

constexpr uint32_t ATEX_CLASS = 'ATEX';
constexpr int32_t ATEX_MAX_ENTRIES = 128;

// Entry flags.
constexpr uint32_t ATEX_SCROLL_U = 0x001;
constexpr uint32_t ATEX_SCROLL_V = 0x002;
constexpr uint32_t ATEX_MODE_MASK = 0x01c;
constexpr uint32_t ATEX_RANDOM = 0x004;
constexpr uint32_t ATEX_SMOOTH = 0x008;
constexpr uint32_t ATEX_STEPPED = 0x010;
constexpr uint32_t ATEX_FADE = 0x020;
constexpr uint32_t ATEX_BLINK = 0x040;
constexpr uint32_t ATEX_SOFT = 0x080;
constexpr uint32_t ATEX_PHASE = 0x100;

// Render flags an alpha fade sets on its object: drawn blended, blend kind.
constexpr uint32_t ATEX_FADE_RENDER_FLAGS = 0x01 | 0x04;

struct atexENTRY {
  objINSTANCE* object;
  uint32_t flags;  // ATEX_*
  int32_t index;   // colour pair of a blink, 1..5
  float speed;     // smooth: the divisor of the time step; stepped: the step
  float period;    // seconds per phase or per step
  float timer;     // seconds into the current phase or step
};

// ---- Functions -------------------------------------------------------------

// The scene whose static level GMP_INIT_MAP scans; null scans nothing.
void atexSetScene(scnSCENE* scene);

// Handler of the 'ATEX' address: GMP_AFTER_CAMERA_CHANGE animates every
// entry by gmpElapsedTime, GMP_INIT_MAP fills the table, GMP_TERM_MAP
// empties it.
int32_t atexProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self);

// Reads one name: 1 with the entry's values when it holds one ANIM or BLINK
// token, 0 when it holds none, -1 when it breaks the grammar or holds two.
int atexParseName(const char* name, atexENTRY* out);

// Animates every entry by dt seconds.
void atexAnimate(float dt);

int32_t atexGetCount();
// Entry i, or null outside 0 .. count - 1.
atexENTRY* atexGetEntry(int32_t i);
