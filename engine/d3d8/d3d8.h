// The fixed-function 3D driver: lists the adapters of a gfx8 system as
// driver records for the render hardware manager, and (through the procedure
// and hooks those records carry) attaches, opens the device, draws and
// uploads textures. This header is its public face: what the program and
// the manager's caller need. Depends on engine/rhw (the records it builds)
// and platform/gfx8 (the device it drives).
// Errors: 0, null or a negative count; failing device calls are logged by
// the driver's result check.
// Ownership: the driver owns its adapter and mode records from
// d3d8EnumDevices until d3d8FreeDrvList; the gfx8 system comes from the
// system factory and is released by the driver.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "engine/rhw/rhw.h"
#include "platform/gfx8/gfx8.h"

// ---- Types -----------------------------------------------------------------

struct objINSTANCE;
struct txmTEXTURE;

constexpr int32_t D3D8_MAX_ADAPTERS = 10;

// Makes the gfx8 system the driver enumerates and opens devices on (one per
// d3d8EnumDevices and one per device open). Null when none can be made.
using d3d8SYSTEMFACTORY = gfx8System* (*)();

// ---- Functions -------------------------------------------------------------

// Replaces the factory (null restores the default, the OpenGL system of
// gfx8CreateSystem with the framework log as its imports); answers the
// previous one. Tests hand in one that makes gfx8CreateFakeSystem systems.
d3d8SYSTEMFACTORY d3d8SetSystemFactory(d3d8SYSTEMFACTORY factory);
// A new system from the current factory; the caller releases it.
gfx8System* d3d8CreateSystem();

int d3d8EnumDevices();
int32_t d3d8GetDrvList(rhwDRIVER** out, int32_t skipSoftware);
void d3d8FreeDrvList();
// The three above as the manager's driver source (rhwRegisterDriverSource).
const rhwDRIVERSOURCE* d3d8GetDriverSource();

// The procedure every driver record carries (rhwDRIVER::proc); commands are
// RHW_CMD_*. Defined with the device code (d3d8_drv.cpp).
int32_t d3d8DrvProc(int32_t command, void* data, uintptr_t argument);

// The environment detail pass of the static scene renderer: Begin prepares
// the states and answers the stage's LOD bias to give back to End; between
// them DrawEnvDetail draws the detail layers of an object's shaders with the
// six levels' textures, LOD biases, scales and colours.
int d3d8rEnvDetailBegin(uint32_t unused, float* lodBias);
int d3d8rDrawEnvDetail(objINSTANCE* obj, txmTEXTURE* const* textures, const float* lodBias, const float* scales,
                       const uint32_t* colours);
int d3d8rEnvDetailEnd(uint32_t unused, float lodBias);

// The car draw's calls: the transform of a texture stage's coordinates
// (GFX8_TS_*; null sets identity), which rolls a car's environment map, and
// the car's dirt layer: the faces whose first texture is `faceTexture` drawn
// once more with texture a blended into texture b by factor (1: all a).
int d3d8rSetTransform(uint32_t kind, const gfx8Matrix* m);
void d3d8rDrawObjTexBlend(objINSTANCE* obj, txmTEXTURE* faceTexture, txmTEXTURE* a, txmTEXTURE* b, float factor);
