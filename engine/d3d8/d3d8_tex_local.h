// Internal to engine/d3d8: the texture side of the driver. Plugs into the
// texture manager as its hardware and lock callbacks, keeps its own record in
// every slot's hardware block, chooses a device format for each picture,
// uploads 2D textures, cube maps, bump and detail maps and makes render
// targets, binds textures to stages through the state cache, accounts texture
// memory per upload and per frame, and keeps a registry of the uploaded
// textures so everything can be freed when the device closes.
// Depends on the texture manager (engine/txm), pictures and images
// (modeldb/pictures), the system record, state cache and result checks of the
// driver, and gfx8 textures.
// Errors: 0 results with the manager's error code set (txmSetLastError: 9 no
// device format, 10 square conversion failed, 11 no device, 12 slot without
// hardware data, 13 anything else); failing gfx8 calls go through the result
// check.
// Ownership: the gfx8 textures of a slot belong to its record and are released
// when the slot is deleted and when the device closes, render targets and
// failed uploads included.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_sys_local.h"
#include "engine/txm/txm.h"
#include "modeldb/pictures/pxa.h"
#include "platform/gfx8/gfx8.h"

// ---- Types -----------------------------------------------------------------

constexpr int32_t D3D8_TEXFORMAT_LIST = 16;  // entries of the driver's list
constexpr int32_t TXM_D3D8_REGISTRY = 500;   // entry 0 is never used: 499 textures

// Texture manager state flags read or written here.
constexpr uint32_t TXM_D3D8_CLAMPU = 0x1;
constexpr uint32_t TXM_D3D8_CLAMPV = 0x2;
constexpr uint32_t TXM_D3D8_STAGE1_MULTI = 0x10;  // stage 1 when multi-texturing is on
constexpr uint32_t TXM_D3D8_STAGE1_TWO = 0x40;    // stage 1 when 2 stages are usable
constexpr uint32_t TXM_D3D8_CUBE = 0x80;
constexpr uint32_t TXM_D3D8_FIRSTFORMAT = 0x200;  // second-choice format search
constexpr uint32_t TXM_D3D8_BUMP = 0x2000;
constexpr uint32_t TXM_D3D8_DETAIL = 0x4000;
constexpr uint32_t TXM_D3D8_RENDERTARGET = 0x10000;
constexpr uint32_t TXM_D3D8_LOADED = 0x4000000;

// Manager error codes set by the upload.
constexpr int32_t TXM_D3D8_ERR_FORMAT = 9;
constexpr int32_t TXM_D3D8_ERR_SQUARE = 10;
constexpr int32_t TXM_D3D8_ERR_NODEVICE = 11;
constexpr int32_t TXM_D3D8_ERR_NOHWDATA = 12;
constexpr int32_t TXM_D3D8_ERR_FAILED = 13;

// The driver's record of a slot, living in the slot's hardware block (its
// first word is the manager's pointer back to the slot).
struct txmD3D8HWDATA {
  txmTEXTURE* slot;
  int32_t format;        // index into the device's format table
  int32_t mipCount;      // of the uploaded picture
  gfx8Texture* device;   // bound for drawing (2D uploads, render targets)
  gfx8Texture* staging;  // filled by a 2D upload before it becomes the device texture
  gfx8CubeTexture* cube;
  gfx8Texture* bump;  // made by the bump upload of the slot whose bump source this is
  gfx8Texture* detail;
  int32_t registry;  // 1..499, 0 = not registered
  uint32_t lastFrame;
  int32_t stage;           // stage it was last bound to
  txmTEXTURE* bumpSource;  // given by the texture's creator (txmD3D8SetBumpSource)
  gfx8Texture* locked;     // the texture a lock callback holds open, until mode 3
};

// One registry entry; free while hw is null.
struct txmD3D8REGENTRY {
  txmTEXTURE* slot;
  txmD3D8HWDATA* hw;
  uint32_t frame;  // frame number at registration
};

// The texture side's process-wide state: the registry and the memory figures.
struct txmD3D8STATE {
  txmD3D8REGENTRY registry[TXM_D3D8_REGISTRY];
  int32_t loadedBytes;     // grows with every upload, never falls
  int32_t allocatedBytes;  // accounted sizes of the textures loaded now
  int32_t usedBytes;       // accounted sizes bound this frame
  uint32_t frame;
  int32_t frameEndBytes;  // allocated bytes at the last frame end
  int32_t compression;    // recorded by the compression hook
  // Moves whenever a slot is taken, freed, uploaded or deleted, or its device
  // textures are made or let go: a slot binds what it bound while it holds.
  uint32_t generation;
};

// ---- State -----------------------------------------------------------------

extern txmD3D8STATE txmD3D8State;

// The driver's texture format list, ending with a format of 0xFFFFFFFF; the
// device's table (d3d8SYSTEM::texFormats) holds the accepted ones in order.
extern const d3d8TEXFORMAT d3d8TexFormatList[D3D8_TEXFORMAT_LIST + 1];

// ---- Textures (d3d8_tex.cpp, d3d8_tex_load.cpp) ---------------------------------

// Attach: installs the callbacks and hooks into the manager, clears the figures.
int txmD3D8Init();
void txmD3D8Report();
int _txmD3D8HWCallback(txmTEXTURE* slot, int32_t code);
int _txmD3D8LockCB(txmTEXTURE* slot, int32_t mode, txmLOCK* lock);

int txmD3D8LoadTexture(txmTEXTURE* slot);
int txmD3D8DeleteHW(txmTEXTURE* slot);
void _txmD3D8DeleteAll();
int _txmD3D8IsLoaded(const txmTEXTURE* slot);
// The driver's record of a slot, or null without a hardware block.
txmD3D8HWDATA* txmD3D8GetHWData(const txmTEXTURE* slot);
// The slot whose bump map the slot's bump upload makes (state flag 0x2000).
int txmD3D8SetBumpSource(txmTEXTURE* slot, txmTEXTURE* source);

// Stage binding and addressing, through the state cache.
int _txmD3D8SetSource(txmTEXTURE* slot, int32_t stage);
int _txmD3D8SetSourceAuto(txmTEXTURE* slot);
int _txmD3D8SetAddress(txmTEXTURE* slot, int32_t stage);
int _txmD3D8SetAddressCB(txmTEXTURE* slot);
// Level 0 of the slot's device texture with a reference the caller releases.
gfx8Surface* _txmD3D8GetSurface(txmTEXTURE* slot);
// _txmD3D8SetCompression, a hook of the driver record (d3d8_sys_local.h), is
// recorded and consulted by no upload.

// Format choice: an index into the device's table, or -1.
int32_t _txmD3D8ChooseFormat(const pxaPICTURE* picture, int secondChoice);
int32_t _txmD3D8NearestFormat(int32_t a, int32_t r, int32_t g, int32_t b, int32_t i);
int32_t _txmD3D8NearestFormatExt(int32_t x, int32_t y, int32_t z);
// A square picture for square-only devices (the picture itself when square);
// the old picture is released only when a new one was made. Null on failure.
pxaPICTURE* _txmD3D8MakeSquare(pxaPICTURE* picture);
int _txmD3D8BumpCopy(gfx8Texture* source, gfx8Texture* dest);

// A texture about to be released leaves every stage the cache binds it to,
// so the device keeps no reference and the release check sees the last one go.
void _txmD3D8Unbind(const gfx8BaseTexture* texture);
template <class T>
void _txmD3D8Release(T*& texture) {
  if (!texture) return;
  _txmD3D8Unbind(texture);
  D3D8_RELEASE(texture);
}
