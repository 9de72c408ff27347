// Render hardware manager: the one door between the game and the display
// hardware. Keeps the driver list (records a driver source hands over), the
// monitor table (platform/win displays), the window-usable modes, the current
// driver and requested mode; opens and closes the hardware and forwards frame
// operations, render options, fog, depth range and gamma to the current
// driver through its procedure and option hooks; reads and writes the "RHW"
// settings of store 0. Depends on core/framework (log, stores), engine/txm
// (texture frame and hardware attach) and platform/win (displays). It never
// includes a driver: drivers arrive through rhwRegisterDriverSource.
// Errors: 0 or null results, with level-5 log lines; the driver's last open
// error (rhwGetOpenError) explains a failed rhwInitHW.
// Ownership: driver and mode records belong to the driver source; the manager
// owns its list of pointers, the monitor table, and (from rhwInit to rhwTerm)
// each driver's mode pointer array, which it frees with vekFree at rhwTerm.
// Threads: main thread only, no locks.
#pragma once

#include <cstdint>

struct pxaPICTURE;

// ---- Types -----------------------------------------------------------------

constexpr int32_t RHW_NAME_SIZE = 256;    // driver name with its terminator
constexpr int32_t RHW_MAX_MONITORS = 10;  // monitor table
constexpr int32_t RHW_MAX_DRIVERS = 14;   // driver list capacity

// Driver capability flags (rhwDRIVER::caps).
constexpr uint32_t RHW_CAPS_HWRASTER = 0x1;
constexpr uint32_t RHW_CAPS_USABLE = 0x2;  // always set
constexpr uint32_t RHW_CAPS_WINDOW = 0x4;
constexpr uint32_t RHW_CAPS_FOG = 0x10;
constexpr uint32_t RHW_CAPS_ALWAYS20 = 0x20;  // always set
constexpr uint32_t RHW_CAPS_GAMMA = 0x40;
constexpr uint32_t RHW_CAPS_WBUFFER = 0x80;
constexpr uint32_t RHW_CAPS_MULTITEX = 0x100;
constexpr uint32_t RHW_CAPS_REQUEST_AGAIN = 0x200;  // always set
constexpr uint32_t RHW_CAPS_HWLIGHTS = 0x800;
constexpr uint32_t RHW_CAPS_CUBEMAP = 0x1000;

// Mode capability flags (rhwMODE::caps).
constexpr uint32_t RHW_MODE_WINDOW = 0x1;  // usable in a window (rhwUpdateWindowModes)
constexpr uint32_t RHW_MODE_TRIPLE = 0x2;  // two back buffers allowed

// Request flags (rhwRequestMode; low bits of rhwMODE::curFlags).
constexpr uint32_t RHW_REQ_WINDOW = 0x1;
constexpr uint32_t RHW_REQ_FRONT = 0x2;  // render into the front buffer
constexpr uint32_t RHW_REQ_TRIPLE = 0x4;
constexpr uint32_t RHW_REQ_VSYNC = 0x8;
constexpr uint32_t RHW_REQ_MASK = 0xF;
constexpr uint32_t RHW_REQ_MAX = 0x800;  // larger request flags are refused

// Render options (rhwSetRenderFlags; kept in rhwMODE::curFlags).
constexpr uint32_t RHW_OPT_8 = 0x8;  // no meaning given by any caller
constexpr uint32_t RHW_OPT_WBUFFER = 0x1000;
constexpr uint32_t RHW_OPT_MULTISTAGE = 0x2000;
constexpr uint32_t RHW_OPT_LINEAR = 0x4000;
constexpr uint32_t RHW_OPT_MIPMAPS = 0x8000;
constexpr uint32_t RHW_OPT_DEPTHTEST = 0x10000;
constexpr uint32_t RHW_OPT_FOG = 0x20000;
constexpr uint32_t RHW_OPT_LIGHTMAPS = 0x80000;
constexpr uint32_t RHW_OPT_WIREFRAME = 0x100000;
constexpr uint32_t RHW_OPT_MIPFILTER = 0x200000;
constexpr uint32_t RHW_OPT_ANISOTROPY = 0x400000;
constexpr uint32_t RHW_OPT_COMPRESS = 0x800000;  // hook only, never stored
constexpr uint32_t RHW_OPT_DEPTHWRITE = 0x1000000;
constexpr uint32_t RHW_OPT_HWLIGHTS = 0x2000000;
constexpr uint32_t RHW_OPT_ENVMAPS = 0x4000000;

// Flag word of rhwGetConfig (the "RHW" keys).
constexpr uint32_t RHW_CFG_DEACTOFF = 0x40;
constexpr uint32_t RHW_CFG_ACTON = 0x80;
constexpr uint32_t RHW_CFG_WAITVSYNC = 0x100;
constexpr uint32_t RHW_CFG_WAITPENDING = 0x200;
constexpr uint32_t RHW_CFG_WINDOWMODE = 0x400;
constexpr uint32_t RHW_CFG_SHOWSHIFT = 0x800;

// Driver procedure commands.
constexpr int32_t RHW_CMD_ATTACH = 0;     // data: the driver record or null
constexpr int32_t RHW_CMD_SETMODE = 1;    // data: the mode, argument: the window
constexpr int32_t RHW_CMD_CALLBACKS = 2;  // argument: 0, or 2/1 wireframe on/off
constexpr int32_t RHW_CMD_OPEN = 3;
constexpr int32_t RHW_CMD_CLOSE = 4;
constexpr int32_t RHW_CMD_RELEASEBUFFERS = 5;
constexpr int32_t RHW_CMD_FREEMODES = 6;
constexpr int32_t RHW_CMD_PRESENT = 7;  // argument: (pending << 16) | vsync
constexpr int32_t RHW_CMD_CLEAR = 8;    // data: rhwCLEAR
constexpr int32_t RHW_CMD_BEGINFRAME = 9;
constexpr int32_t RHW_CMD_ENDFRAME = 10;
constexpr int32_t RHW_CMD_FOG = 11;         // data: rhwFOG
constexpr int32_t RHW_CMD_GRAB = 12;        // data: rhwGRAB, whole screen
constexpr int32_t RHW_CMD_GRABRECT = 13;    // data: rhwGRAB
constexpr int32_t RHW_CMD_DEPTHRANGE = 16;  // data: rhwDEPTH
constexpr int32_t RHW_CMD_GAMMA = 17;       // data: pointer to a float

// Last open error of the driver (rhwGetOpenError).
constexpr int32_t RHW_OPENERR_NONE = 0;
constexpr int32_t RHW_OPENERR_INVALIDCALL = 1;
constexpr int32_t RHW_OPENERR_NOTAVAILABLE = 2;
constexpr int32_t RHW_OPENERR_OUTOFVIDEOMEMORY = 3;
constexpr int32_t RHW_OPENERR_OTHER = 4;

// The argument is pointer-wide: command 1 carries the window handle in it.
using rhwDRVPROC = int32_t (*)(int32_t command, void* data, uintptr_t argument);
using rhwHOOK = int32_t (*)(int32_t value);

struct rhwRECT {
  int32_t left, top, right, bottom;
};

// A display mode; the driver's private data follows it in the driver's entry.
struct rhwMODE {
  int32_t width, height;
  uint32_t caps;  // RHW_MODE_*
  int32_t bpp;    // 16, 24 or 32
  int32_t refresh;
  uint32_t curFlags;  // request flags and render options while requested; 0 when closed
};

// A driver record; the driver's private data follows it in the driver's
// adapter record. The manager writes the monitor fields and the modes'
// window-usable bit.
struct rhwDRIVER {
  char name[RHW_NAME_SIZE];  // unique key
  uint32_t caps;             // RHW_CAPS_*
  int32_t modeCount;
  rhwMODE** modes;  // vekRealloc'd by the driver; freed by rhwTerm
  void* monitor;    // platform monitor handle (platform/win/windisplay.h)
  int32_t monitorIndex;
  rhwRECT monitorRect;
  int32_t monitorBpp;
  rhwDRVPROC proc;
  // Option hooks in record order; the manager never calls hookStageCount.
  rhwHOOK hookTexOptions, hookFog, hookDepthTest, hookMultiTex, hookDepthWrite, hookTexCompress, hookStageCount;
};

// Extended monitor information (size 72, or 40 for the short record).
constexpr uint32_t RHW_MONINFO_SIZE = 72;
constexpr uint32_t RHW_MONINFO_SHORT_SIZE = 40;
constexpr uint32_t RHW_MONINFO_PRIMARY = 0x1;
struct rhwMONITORINFO {
  uint32_t size;
  rhwRECT monitor, work;
  uint32_t flags;
  char device[32];
};

struct rhwMONITOR {
  void* handle;
  rhwMONITORINFO info;
  int32_t bpp;  // desktop depth; 0 when unknown
};

// Records handed to the driver procedure.
struct rhwCLEAR {
  int32_t kind;   // 0 whole target, 1 the rectangle
  int32_t depth;  // 1 clears depth to 1.0, anything else to 0.0
  int32_t left, top, right, bottom;
  uint32_t colourFlag;  // non-zero: the colour buffer too
  uint32_t colour;      // 0xAARRGGBB
};
struct rhwGRAB {
  int32_t source;  // non-zero front buffer, 0 back buffer
  int32_t spare;
  pxaPICTURE* picture;
  int32_t left, top, right, bottom;
};
struct rhwFOG {
  uint32_t colour;  // 0xAARRGGBB
  float start, end, density;
};
struct rhwDEPTH {
  int32_t wbuffer;
  float nearZ, farZ;
};

// Where rhwInit finds its drivers: the program (or a test) registers the
// driver's enumeration. enumDevices answers 1 when a driver list exists;
// getDrvList writes at most RHW_MAX_DRIVERS records (negative: none);
// freeDrvList releases them after rhwTerm has sent RHW_CMD_FREEMODES.
struct rhwDRIVERSOURCE {
  int (*enumDevices)();
  int32_t (*getDrvList)(rhwDRIVER** out, int32_t skipSoftware);
  void (*freeDrvList)();
};

// ---- Functions -------------------------------------------------------------

// Copies the record; null unregisters (rhwInit then finds no driver).
void rhwRegisterDriverSource(const rhwDRIVERSOURCE* source);

int rhwInit();
void rhwTerm();
int32_t rhwGetDrivers(rhwDRIVER*** drivers);
int32_t rhwGetMonitors(rhwMONITOR** monitors, int32_t* primary, int32_t* def);
void rhwUpdateWindowModes();
int32_t rhwSelectDriver(rhwDRIVER* driver);
rhwDRIVER* rhwFindDriver(const char* name);
rhwMODE* rhwFindMode(rhwDRIVER* driver, int32_t width, int32_t height, int32_t bpp);
// The mode of that size and depth, else the one nearest in size (the sum of
// the width's and the height's distance), then in depth; null only for a
// driver without modes.
rhwMODE* rhwFindNearestMode(rhwDRIVER* driver, int32_t width, int32_t height, int32_t bpp);
rhwMODE* rhwFindWindowMode(rhwDRIVER* driver, int32_t width, int32_t height);
rhwDRIVER* rhwGetCurDriver();
int rhwRequestMode(rhwMODE* mode, void* window, uint32_t flags);
int rhwInitHW();
void rhwTermHW();
int rhwIsInitedHW();

int rhwSetRenderFlags(uint32_t mask, int32_t on);
uint32_t rhwGetRenderFlags(uint32_t mask);

int32_t rhwBeginScene();
int32_t rhwEndScene();
int32_t rhwSwapBuffers(int32_t vsync, int32_t pending);
int32_t rhwClearBackBuffer(int32_t depth, uint32_t colourFlag, uint32_t colour);
int32_t rhwClear(int32_t depth, uint32_t colourFlag, uint32_t colour, int32_t left, int32_t top, int32_t right,
                 int32_t bottom);
int32_t rhwGrabScreen(int32_t source, pxaPICTURE* picture);
int32_t rhwSetFog(uint32_t colour, float start, float end, float density);
int32_t rhwSetDepthRange(float nearZ, float farZ);
int32_t rhwSetGamma(float gamma);
int32_t rhwReinstallCallbacks();

// The driver's last open error (RHW_OPENERR_*): the driver writes it while
// opening, the game reads it after a failed rhwInitHW.
int32_t rhwGetOpenError();
void rhwSetOpenError(int32_t error);

// "RHW" settings of store 0. A "Driver" value longer than a driver name
// matches no driver; a size the driver does not offer falls back to its
// nearest mode (rhwFindNearestMode) with a warning; a "Monitor" value outside
// the monitor table is ignored.
int rhwGetConfig(int32_t count, rhwDRIVER** drivers, rhwDRIVER** driver, rhwMODE** mode, uint32_t* flags);
int rhwSetWindowMode(int32_t operation);
