// The driver's system record and adapter records, shared by every part of
// the driver (never included outside engine/d3d8). One static system record;
// d3d8SystemPtr points at it while the driver is in use and is null
// otherwise. Adapter and mode records begin with the manager's rhwDRIVER and
// rhwMODE, so the manager's pointers are the driver's records.
// The option hooks stored in each record are declared here and defined by
// the parts of the driver that own them (state cache, object renderer,
// textures), as is the result check.
#pragma once

#include <cstdint>

#include "engine/d3d8/d3d8.h"
#include "engine/rhw/rhw.h"
#include "platform/gfx8/gfx8.h"

// ---- Types -----------------------------------------------------------------

constexpr int32_t D3D8_MAX_TEXFORMATS = 20;

// A mode entry: the manager's fields, one word nobody reads, the display
// mode as enumerated.
struct d3d8MODE {
  rhwMODE mode;
  int32_t spare;
  gfx8DisplayMode display;
};

// Texture format descriptor (the driver's format list and the device's
// table of accepted formats).
struct d3d8TEXFORMAT {
  uint32_t format;  // gfx8Format
  uint8_t bytes;
  uint8_t alphaBits, redBits, greenBits, blueBits;
  uint32_t alphaMask, redMask, greenMask, blueMask;
  uint8_t extra[3];
};

// An adapter record: the manager's driver record, then the driver's own.
struct d3d8ADAPTER {
  rhwDRIVER drv;
  uint16_t maxSimultaneousTextures;
  uint16_t maxBlendStages;
  int32_t ordinal;  // adapter index in the gfx8 system
  gfx8Caps caps;
  int32_t enumModeCount;
  d3d8MODE* enumModes;  // one vekRealloc'd block
};

struct d3d8SYSTEM {
  gfx8Device* device;  // null while closed
  gfx8System* system;  // during enumeration and while attached
  gfx8Viewport viewport;
  gfx8Material background;
  gfx8PresentParams present;
  gfx8SurfaceDesc backBufferDesc;
  gfx8Matrix* world;  // the three are allocated at device open
  gfx8Matrix* view;
  gfx8Matrix* projection;
  d3d8ADAPTER* curAdapter;
  gfx8Caps* curCaps;  // inside curAdapter
  d3d8MODE* curMode;
  void* window;
  int32_t multiTexture;  // last value handed to the multi-texture hook
  int32_t stages;        // usable texture stages
  d3d8ADAPTER adapters[D3D8_MAX_ADAPTERS];
  int32_t adapterCount;
  d3d8TEXFORMAT texFormats[D3D8_MAX_TEXFORMATS];
  int32_t texFormatCount;
  gfx8GammaRamp savedGamma;
};

// ---- State -----------------------------------------------------------------

extern d3d8SYSTEM* d3d8SystemPtr;

// ---- Internal functions ----------------------------------------------------

// Takes the next adapter slot and makes it current; null past the tenth.
d3d8ADAPTER* _d3d8NewAdapter(d3d8SYSTEM* sys);
// 1 when the adapter rasterizes in hardware (and logs the capability dump).
int _d3d8CheckDeviceCaps(const gfx8Caps* caps);
// Bits per pixel of a display format (16, 24 or 32); 0 for any other.
int32_t _d3d8FormatBpp(uint32_t format);
// Frees every adapter's enumerated mode block (driver command 6 and
// d3d8FreeDrvList); the manager's pointers into it go stale.
void _d3d8FreeModes(d3d8SYSTEM* sys);

// The result check every part of the driver passes failing gfx8 calls to:
// answers the result, logging a non-zero one with its file and line.
// Defined with the device code.
int32_t d3d8CheckResult(int32_t result, const char* file, int32_t line);

// Option hooks stored in every driver record, in record order.
int32_t _d3d8TexOptionsHook(int32_t value);  // render-state cache
int32_t d3d8rToggleFog(int32_t on);          // object renderer: the previous enabled flag
int32_t d3d8SetDepthTest(int32_t on);        // render-state cache
int32_t d3d8SetMultiTexture(int32_t on);     // render-state cache
int32_t d3d8SetDepthWrite(int32_t on);       // render-state cache
int32_t _txmD3D8SetCompression(int32_t on);  // textures
int32_t d3d8SetStageCount(int32_t count);    // render-state cache
