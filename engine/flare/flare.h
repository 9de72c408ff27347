// Light effects: short-lived glare sprites in the world (address 'FOOT') and,
// per viewport, the sun disc with its five lens flares (addresses 'SUN$').
// The sun is the map's 'MARK' node of a given name; its flares fade in and out
// as a periodic line-of-sight test finds it visible or blocked.
// Depends on engine/rend (screen and world polygons, screen mapping),
// engine/vis (the line of sight), engine/txm (textures by name), engine/svc
// (screen aspect), modeldb (the marker) and the settings stores.
// Errors: the init calls answer 0 when an address cannot be made; a full
// sprite table refuses new sprites (0); missing textures draw untextured; a
// missing marker or Video / VIDEO_Sun = 0 means no sun.
// Ownership: the module owns the sprite table and the sun records, freed with
// their addresses; textures, the scene and the marker's tree are borrowed.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "core/messages/gmp.h"
#include "core/r3dtypes.h"
#include "engine/rend/rend.h"

struct scnSCENE;
struct txmTEXTURE;

// ---- Types -----------------------------------------------------------------

constexpr uint32_t FLARE_SHINE_CLASS = 'FOOT';
constexpr int32_t FLARE_SHINE_PRIORITY = 94;
constexpr uint32_t FLARE_SUN_CLASS = 'SUN$';
constexpr int32_t FLARE_SUN_PRIORITY = 81;

constexpr int32_t FLARE_MAX_SHINES = 256;
constexpr int32_t FLARE_COUNT = 5;  // lens-flare sprites of a sun

// Materials: glare sprites are blended world quads; the sun disc and the
// flares are screen-space quads, the flares added on top.
constexpr uint32_t FLARE_SHINE_MATERIAL = RENDM_TRANSPARENT | RENDM_ALPHA | RENDM_BLEND;
constexpr uint32_t FLARE_DISC_MATERIAL = RENDM_TRANSPARENT | RENDM_SCREEN_SPACE | RENDM_ALPHA | RENDM_BLEND;
constexpr uint32_t FLARE_FLARE_MATERIAL =
    RENDM_TRANSPARENT | RENDM_SCREEN_SPACE | RENDM_NO_DRIVER_XFORM | RENDM_ADD | RENDM_BLEND;

// Line-of-sight query flags of the sun test (static geometry only).
constexpr uint32_t FLARE_SIGHT_FLAGS = 0x1804;

// Called before each draw of a sprite; may change its quad and material.
using flareSHINECB = void (*)(void* user, rendWVERTEX* quad, rendMATERIAL* material);

struct flareSHINE {
  int32_t used;     // 0 = slot free
  float life;       // total seconds
  float remaining;  // seconds left
  float alpha;      // full alpha, 0..255
  rendWVERTEX quad[4];
  txmTEXTURE* texture;
  float fadeIn, fadeOut;  // seconds
  flareSHINECB callback;
  void* user;
};

enum : int32_t { FLARE_HIDDEN = 0, FLARE_FADE_IN = 1, FLARE_FADE_OUT = 2, FLARE_SHOWN = 3 };

// Section "LENS_FLARE" of the tuning store: sizes, distances and times are
// whole hundredths there, colours 0..255.
struct flareSETTINGS {
  float sizeSun;            // disc half width, as a share of the viewport width times 2
  float sunColor[3];        // R, G, B
  float timeShootRay;       // seconds between two sight tests
  float camOffset;          // added to the projection distance for the flare line's base
  float dist[4];            // flares 1 to 4 along the flare line (1 and 2 negative)
  float size[FLARE_COUNT];  // flare half sizes, as shares of the viewport width times 2
  float color1[3];          // flare 1
  float color3[3];          // flare 3
  float fadeTime;           // seconds of a fade in or out
};

struct flareSUN {
  int32_t present;  // the marker was found for this map
  r3dV position;    // world
  r3dV inView;      // camera space, for the current view
  r3dV plane;       // view-plane x, y and camera depth
  r2dV screen;
  rendWVERTEX disc[4];
  int32_t discVisible;
  int32_t state;  // FLARE_HIDDEN .. FLARE_SHOWN
  float fadeTimer;
  int32_t visible;  // result of the last sight test
  float rayTimer;   // seconds until the next sight test
  r3dV flareView[FLARE_COUNT];
  r3dV flarePlane[FLARE_COUNT];
  r2dV flareScreen[FLARE_COUNT];
  float edgeAlpha;  // 0..255
  txmTEXTURE* discTexture;
  txmTEXTURE* flareTextures[FLARE_COUNT];
  flareSETTINGS settings;
};

// ---- Glare sprites -----------------------------------------------------------

// 1 when the address exists (also already before), 0 when it cannot be made.
int flareInitShine(uint32_t classId, int32_t priority);
void flareTermShine();
// A square of half size `halfSize` around `position` across `facing`, its
// front seen by a viewer looking along `facing`; `up` null takes any vector
// perpendicular to the facing. 1, or 0 without the address or a free slot.
int flareAddShine(const r3dV* position, const r3dV* facing, float halfSize, const r3dV* up, float alpha,
                  txmTEXTURE* texture, flareSHINECB callback, float life, float fadeIn, float fadeOut, void* user);
// Alpha of a sprite of full alpha `alpha` at `age` seconds.
float flareShineAlpha(float alpha, float life, float age, float fadeIn, float fadeOut);
// Slot i of the table, or null outside it or without the address.
const flareSHINE* flareGetShine(int32_t i);

// ---- Sun and lens flare ---------------------------------------------------------

// Keeps the marker name and creates addresses 0 .. count - 1. 1, or 0 when
// an address cannot be made.
int flareInitSun(const char* markerName, uint32_t classId, int32_t priority, int32_t count);
void flareTermSun();
// The scene the sight test casts through; null: nothing blocks the sun.
void flareSetScene(scnSCENE* scene);
// The record of sun address `number`, or null.
flareSUN* flareGetSun(int32_t number);
// Reads "LENS_FLARE" of the tuning store, adding the section and keys that
// are missing (they read as 0).
void flareReadSettings(flareSETTINGS* out);
// Fade factor of the flares (0..1) in the sun's current state.
float flareFadeFactor(const flareSUN* sun);

// GMP_RENDER's parameter for both kinds of address is the view's gmCAMERA;
// GMP_INIT_MAP's is the map record (none, or a record without a level: the
// sun marker is looked for in the whole database).
