// The driver's texture uploads: the format list and the nearest-format
// choice, 2D, cube, bump and detail uploads, render targets, and the square
// resample for devices that take square textures only.

#include <cstdlib>
#include <cstring>

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_tex_local.h"

// ---- State -----------------------------------------------------------------

const d3d8TEXFORMAT d3d8TexFormatList[D3D8_TEXFORMAT_LIST + 1] = {
    {GFX8_FMT_R8G8B8, 3, 0, 8, 8, 8, 0, 0xFF0000, 0xFF00, 0xFF, {0, 0, 0}},
    {GFX8_FMT_A8R8G8B8, 4, 8, 8, 8, 8, 0xFF000000, 0xFF0000, 0xFF00, 0xFF, {0, 0, 0}},
    {GFX8_FMT_X8R8G8B8, 4, 0, 8, 8, 8, 0, 0xFF0000, 0xFF00, 0xFF, {0, 0, 0}},
    {GFX8_FMT_R5G6B5, 2, 0, 5, 6, 5, 0, 0xF800, 0x7E0, 0x1F, {0, 0, 0}},
    {GFX8_FMT_X1R5G5B5, 2, 0, 5, 5, 5, 0, 0x7C00, 0x3E0, 0x1F, {0, 0, 0}},
    {GFX8_FMT_A1R5G5B5, 2, 1, 5, 5, 5, 0x8000, 0x7C00, 0x3E0, 0x1F, {0, 0, 0}},
    {GFX8_FMT_A4R4G4B4, 2, 4, 4, 4, 4, 0xF000, 0xF00, 0xF0, 0xF, {0, 0, 0}},
    {GFX8_FMT_R3G3B2, 1, 0, 3, 3, 2, 0, 0xE0, 0x1C, 0x3, {0, 0, 0}},
    {GFX8_FMT_A8, 1, 8, 0, 0, 0, 0xFF, 0, 0, 0, {0, 0, 0}},
    {GFX8_FMT_A8R3G3B2, 2, 8, 3, 3, 2, 0xFF00, 0xE0, 0x1C, 0x3, {0, 0, 0}},
    {GFX8_FMT_X4R4G4B4, 2, 0, 4, 4, 4, 0, 0xF00, 0xF0, 0xF, {0, 0, 0}},
    {GFX8_FMT_DXT1, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {GFX8_FMT_DXT2, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {GFX8_FMT_DXT3, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {GFX8_FMT_DXT4, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {GFX8_FMT_DXT5, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
};

// ---- Internal functions ----------------------------------------------------

namespace {

// Shared with the other texture code: the registry, the byte counters and the generation number
// that this upload path changes.
txmD3D8STATE& g = txmD3D8State;

// Null until the system record exists. The upload helpers below dereference the result without a
// check, so txmD3D8LoadTexture tests it before it calls one of them.
gfx8Device* device() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

const gfx8Caps* caps() { return d3d8SystemPtr ? d3d8SystemPtr->curCaps : nullptr; }

// The index counts in the device's own table of accepted formats, not in d3d8TexFormatList.
// Out-of-range values, including the -1 of a failed format choice, come back as null, so callers
// can pass a choice straight in and test the pointer.
const d3d8TEXFORMAT* tableFormat(int32_t index) {
  if (!d3d8SystemPtr || index < 0 || index >= d3d8SystemPtr->texFormatCount) return nullptr;
  return &d3d8SystemPtr->texFormats[index];
}

// The first entry of the device table with the lowest cost; -1 when empty.
template <class Cost>
int32_t cheapest(Cost cost) {
  // The first entry is taken whatever it costs, and a later one must be strictly cheaper to
  // replace it. Equal costs therefore go to the earlier entry, which makes the table's order an
  // order of preference.
  int32_t best = -1, bestCost = 0;
  for (int32_t i = 0; d3d8SystemPtr && i < d3d8SystemPtr->texFormatCount; ++i) {
    int32_t c = cost(d3d8SystemPtr->texFormats[i]);
    if (best < 0 || c < bestCost) {
      best = i;
      bestCost = c;
    }
  }
  return best;
}

// A picture fits the texture it goes into: the sides the texture was made
// with, so the conversion cannot write past a level.
bool fits(const pxaPICTURE* p, int32_t width, int32_t height) {
  // The sides are compared in 64 bits, so a header value too large for int32_t cannot wrap round
  // into a match. A null picture does not fit.
  return p && int64_t(p->header.width) == width && int64_t(p->header.height) == height;
}

// Converts the picture's levels into the texture's (a cube face or a 2D
// texture): each level locked whole, counted into the slot's memory size,
// filled by the picture library, unlocked.
template <class Lock, class Unlock>
bool fillLevels(const pxaPICTURE* picture, const d3d8TEXFORMAT& f, int32_t width, int32_t height, uint32_t levels,
                int32_t* memSize, Lock lock, Unlock unlock) {
  // Stops at the first failure and leaves the texture partly filled; getting rid of it is the
  // caller's job. The size is added to memSize without a reset, so the faces of a cube sum up in
  // one slot.
  for (uint32_t l = 0; l < levels; ++l) {
    gfx8LockedRect r{};
    if (D3D8_CHECK(lock(l, &r))) return false;
    *memSize += r.pitch * (height >> l);
    // The bytes to skip after the last pixel of a row. For a 64 wide picture of 2 bytes a pixel,
    // level 2 is 16 pixels or 32 bytes wide; with a pitch of 40 the padding is 8.
    const int32_t padding = r.pitch - (width >> l) * int32_t(f.bytes);
    const int ok = pxaPicture2Buffer(picture, int32_t(l), r.bits, f.bytes, padding, f.redMask, f.greenMask,
                                     f.blueMask, f.alphaMask);
    // The unlock runs before the conversion result is looked at, so a failed conversion does not
    // leave the level locked.
    if (D3D8_CHECK(unlock(l)) || !ok) return false;
  }
  return true;
}

// The device may create fewer levels than the picture has, and a level the texture lacks cannot be
// locked, so the smaller count wins.
uint32_t levelsOf(uint32_t wanted, const gfx8BaseTexture* t) {
  return wanted < t->GetLevelCount() ? wanted : t->GetLevelCount();
}

// 2D texture: filled in a staging texture that then becomes the device texture.
int load2D(txmTEXTURE* slot, txmD3D8HWDATA* hw) {
  // The fits test has to come before the fill, because the level sizes are worked out from the
  // slot's sides and not from the picture.
  const d3d8TEXFORMAT* f = tableFormat(hw->format);
  if (!f || !fits(slot->source, slot->width, slot->height)) return 0;
  // A managed texture can be locked directly, and the runtime keeps its own copy of it across a
  // device reset. It is created straight into the record, so after a failed fill the record still
  // owns it and failLoad can let it go.
  if (D3D8_CHECK(device()->CreateTexture(uint32_t(slot->width), uint32_t(slot->height), uint32_t(hw->mipCount), 0,
                                         f->format, GFX8_POOL_MANAGED, &hw->staging)))
    return 0;
  gfx8Texture* t = hw->staging;
  // fillLevels only adds, so the count restarts here.
  slot->memSize = 0;
  if (!fillLevels(
          slot->source, *f, slot->width, slot->height, levelsOf(uint32_t(hw->mipCount), t), &slot->memSize,
          [&](uint32_t l, gfx8LockedRect* r) { return t->LockRect(l, r, nullptr, 0); },
          [&](uint32_t l) { return t->UnlockRect(l); }))
    return 0;
  slot->flags |= TXM_D3D8_LOADED;
  // Hands over the one reference. Clearing staging keeps the record from owning the same texture
  // twice and releasing it twice.
  hw->device = hw->staging;
  hw->staging = nullptr;
  return 1;
}

int loadCube(txmTEXTURE* slot, txmD3D8HWDATA* hw) {
  // Cube version of load2D: the edge is slot->width, the pictures come from slot->faces, and there
  // is no staging step, so the cube is filled in place.
  const d3d8TEXFORMAT* f = tableFormat(hw->format);
  if (!f) return 0;
  const gfx8Caps* c = caps();
  if (!c || !(c->textureCaps & GFX8_TEXCAPS_CUBEMAP)) {
    vekError(
        "_txmD3D8LoadTexture_PXA2D3D8_CubeMap: ERROR: how can this func be called, if CAPS with CubeMap "
        "does not exist????");
    return 0;
  }
  // A device that cannot filter between cube mip levels gets the top level alone.
  const uint32_t levels = (c->cubeTextureFilterCaps & (GFX8_FILTERCAPS_MIPPOINT | GFX8_FILTERCAPS_MIPLINEAR))
                              ? uint32_t(hw->mipCount)
                              : 1;
  gfx8CubeTexture* cube = nullptr;
  if (D3D8_CHECK(
          device()->CreateCubeTexture(uint32_t(slot->width), levels, 0, f->format, GFX8_POOL_MANAGED, &cube))) {
    vekError("_txmD3D8LoadTexture_PXA2D3D8_CubeMap: ERROR: Can't create cubemap texture!");
    vekError(" ...but there is a still exist CAPS with CubeMap supported????");
    return 0;
  }
  hw->cube = cube;  // kept from here so a failure below still releases it
  slot->memSize = 0;
  // The face constant is also the index into slot->faces, so the pictures must be stored in the
  // device's face order, from positive x to negative z. One missing or wrongly sized face fails
  // the whole cube.
  for (uint32_t face = GFX8_CUBE_POSITIVE_X; face <= GFX8_CUBE_NEGATIVE_Z; ++face) {
    if (!fits(slot->faces[face], slot->width, slot->width) ||
        !fillLevels(
            slot->faces[face], *f, slot->width, slot->width, levelsOf(levels, cube), &slot->memSize,
            [&](uint32_t l, gfx8LockedRect* r) { return cube->LockRect(face, l, r, nullptr, 0); },
            [&](uint32_t l) { return cube->UnlockRect(face, l); }))
      return 0;
  }
  slot->flags |= TXM_D3D8_LOADED;
  return 1;
}

// Returns 0 so that a caller can log and fail in one statement.
int bumpFail(const char* what, const txmTEXTURE* slot) {
  vekError("_txmD3D8LoadTexture_PXA2D3D8_BumpMap: ERROR: %s \"%s\"\n", what, slot->name);
  return 0;
}

// Makes a bump map out of another slot's uploaded texture and stores it in that slot's record, not
// in this one's. The pixels go from the source to temp and from there to src->bump. This slot
// supplies the size and the level count.
int loadBump(txmTEXTURE* slot, txmD3D8HWDATA* hw) {
  txmD3D8HWDATA* src = txmD3D8GetHWData(hw->bumpSource);
  if (!src) return bumpFail("Can't download Bump for texture", slot);
  if (src->format != hw->format) return bumpFail("Bump has other format, as base texture", slot);
  const d3d8TEXFORMAT* f = tableFormat(hw->format);
  if (!f) return bumpFail("Base texture has illegal format", slot);
  // _txmD3D8BumpCopy moves 4 bytes for each pixel, so the 32-bit format is a precondition of the
  // copy and not just a preference.
  if (f->format != GFX8_FMT_A8R8G8B8) return bumpFail("Can process only D3DFMT_A8R8G8B8 Bump format", slot);
  // The bump source's picture lives in its device texture once uploaded.
  gfx8Texture* from = src->staging ? src->staging : src->device;
  gfx8Device* dev = device();
  const uint32_t w = uint32_t(slot->width), h = uint32_t(slot->height), levels = uint32_t(hw->mipCount);
  gfx8Texture* temp = nullptr;
  if (!from || D3D8_CHECK(dev->CreateTexture(w, h, levels, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &temp)))
    return 0;
  int ok = _txmD3D8BumpCopy(from, temp);
  if (ok) {
    vekLogPrintf(5, "_txmD3D8LoadTexture_PXA2D3D8_BumpMap: downloading texture into HW memory...\n");
    // The old bump map has to go first, since the creation below overwrites the pointer to it.
    _txmD3D8Release(src->bump);
    ok = !D3D8_CHECK(dev->CreateTexture(w, h, levels, 0, GFX8_FMT_A8R8G8B8, GFX8_POOL_MANAGED, &src->bump));
  }
  if (ok) {
    vekLogPrintf(5, "_txmD3D8LoadTexture_PXA2D3D8_BumpMap: updating...\n");
    ok = !D3D8_CHECK(dev->UpdateTexture(temp, src->bump));
  }
  // temp is needed only for the transfer and is released on success and on failure alike.
  D3D8_RELEASE(temp);
  if (!ok) return 0;
  vekLogPrintf(9, "_txmD3D8LoadTexture_PXA2D3D8_BumpMap: updated OK...\n");
  slot->flags |= TXM_D3D8_LOADED;
  return 1;
}

int loadDetail(txmTEXTURE* slot, txmD3D8HWDATA* hw) {
  const pxaPICTURE* pic = slot->derived[0];
  // A null picture gives format -1 and so a null f. The && chain below then stops before it reads
  // pic->header.
  const d3d8TEXFORMAT* f = tableFormat(_txmD3D8ChooseFormat(pic, 0));
  gfx8Texture* t = nullptr;
  const int32_t w = pic ? int32_t(pic->header.width) : 0, h = pic ? int32_t(pic->header.height) : 0;
  bool ok = f && !D3D8_CHECK(device()->CreateTexture(uint32_t(w), uint32_t(h), pic->header.mipCount, 0, f->format,
                                                     GFX8_POOL_MANAGED, &t));
  // memSize is not reset here, so the detail levels are added to the size counted for the base
  // texture.
  ok = ok && fillLevels(
                 pic, *f, w, h, levelsOf(pic->header.mipCount, t), &slot->memSize,
                 [&](uint32_t l, gfx8LockedRect* r) { return t->LockRect(l, r, nullptr, 0); },
                 [&](uint32_t l) { return t->UnlockRect(l); });
  if (!ok) {
    if (t) D3D8_RELEASE(t);
    vekError("_txmD3D8LoadTexture_PXA2D3D8_DetailMap: ERROR: generic error for texture\"%s\"\n", slot->name);
    txmSetLastError(TXM_D3D8_ERR_NOHWDATA);
    return 0;
  }
  vekLogPrintf(9, "_txmD3D8LoadTexture_PXA2D3D8_DetailMap: downloading texture into HW memory...\n");
  // The earlier detail map is let go only after the new one has been filled.
  _txmD3D8Release(hw->detail);
  hw->detail = t;
  vekLogPrintf(9, "_txmD3D8LoadTexture_PXA2D3D8_DetailMap: updated OK...\n");
  return 1;
}

// Tells whether the record may be wiped: zeroing it while it holds a texture would lose the last
// pointer to that texture.
bool holdsTextures(const txmD3D8HWDATA* hw) {
  return hw->device || hw->staging || hw->cube || hw->bump || hw->detail;
}

// Takes the lowest free entry. The search starts at 1 because 0 is the answer for a full registry
// and also marks a record as unregistered. The entry keeps plain pointers to the slot and its
// record.
int32_t registerSlot(txmTEXTURE* slot, txmD3D8HWDATA* hw) {
  for (int32_t i = 1; i < TXM_D3D8_REGISTRY; ++i)
    if (!g.registry[i].hw) {
      g.registry[i] = txmD3D8REGENTRY{slot, hw, g.frame};
      return i;
    }
  return 0;
}

// The error code is set after the delete, so the caller sees this one whatever the delete did to
// it.
int failLoad(txmTEXTURE* slot) {
  txmD3D8DeleteHW(slot);
  txmSetLastError(TXM_D3D8_ERR_FAILED);
  return 0;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

int txmD3D8LoadTexture(txmTEXTURE* slot) {
  if (!slot) return 0;
  // Moved before the checks, so even an upload that fails makes slots look at their bindings
  // again.
  ++g.generation;
  gfx8Device* dev = device();
  if (!dev) {
    txmSetLastError(TXM_D3D8_ERR_NODEVICE);
    return 0;
  }
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  if (!hw) {
    vekError("txmD3D8LoadTexture: ERROR: texture \"%s\", pD3DTex == NULL\n", slot->name);
    txmSetLastError(TXM_D3D8_ERR_NOHWDATA);
    return 0;
  }
  // A record without textures is cleared in full, so leftovers in its other fields cannot pass for
  // a format, a registry number or a stage.
  if (!holdsTextures(hw)) {
    txmTEXTURE* bumpSource = hw->bumpSource;  // the creator's, not an upload's
    std::memset(static_cast<void*>(hw), 0, sizeof *hw);
    hw->bumpSource = bumpSource;
  }
  hw->slot = slot;

  // Render targets have no picture to convert. They take the display format and the default pool,
  // which Direct3D requires for them, and return before the accounting and registration below.
  if (slot->flags & TXM_D3D8_RENDERTARGET) {
    const uint32_t format = d3d8SystemPtr->curMode ? d3d8SystemPtr->curMode->display.format : GFX8_FMT_X8R8G8B8;
    _txmD3D8Release(hw->device);
    if (D3D8_CHECK(dev->CreateTexture(uint32_t(slot->width), uint32_t(slot->height), 1, GFX8_USAGE_RENDERTARGET,
                                      format, GFX8_POOL_DEFAULT, &hw->device)))
      return failLoad(slot);
    return 1;
  }

  vekLogPrintf(5, "txmD3D8LoadTexture: Loading texture %s \n", slot->name);
  const gfx8Caps* c = caps();
  // _txmD3D8MakeSquare destroys the old picture when it succeeds, so slot->source must take the
  // new one at once, and the sides must follow or the fits test would fail. When it returns null
  // the slot still holds its old picture.
  if (c && (c->textureCaps & GFX8_TEXCAPS_SQUAREONLY) && slot->width != slot->height) {
    pxaPICTURE* square = _txmD3D8MakeSquare(slot->source);
    if (!square) {
      txmSetLastError(TXM_D3D8_ERR_SQUARE);
      return 0;
    }
    slot->source = square;
    slot->width = slot->height = int32_t(square->header.width);
  }
  hw->format = _txmD3D8ChooseFormat(slot->source, (slot->flags & TXM_D3D8_FIRSTFORMAT) ? 1 : 0);
  if (hw->format < 0 || hw->format >= d3d8SystemPtr->texFormatCount) {
    vekLogPrintf(8, "txmD3D8LoadTexture: ERROR: Can't find a valid HW format for texture %s\n", slot->name);
    txmSetLastError(TXM_D3D8_ERR_FORMAT);
    return 0;
  }
  hw->mipCount = int32_t(slot->source->header.mipCount);
  // What an earlier upload left (a slot is uploaded again only after a delete,
  // so normally nothing) is replaced, not leaked.
  _txmD3D8Release(hw->device);
  _txmD3D8Release(hw->staging);
  _txmD3D8Release(hw->cube);
  if (!((slot->flags & TXM_D3D8_CUBE) ? loadCube(slot, hw) : load2D(slot, hw))) return failLoad(slot);

  // Taken before the bump and detail steps, so it holds the size of the base upload, the same
  // number that goes into allocatedBytes.
  slot->driverWord = slot->memSize;
  const pxaHEADER& h = slot->source->header;
  // loadedBytes counts the top level of the picture alone: 256 by 256 at 4 bytes adds 262144.
  // allocatedBytes instead takes pitch times rows summed over the filled levels.
  g.loadedBytes += int32_t(h.width * h.height * h.bytesPerPixel);
  g.allocatedBytes += slot->driverWord;
  vekLogPrintf(5, "txmD3D8LoadTexture: Loading texture %s complete \n", slot->name);

  if ((slot->flags & TXM_D3D8_BUMP) && !loadBump(slot, hw)) return failLoad(slot);
  if ((slot->flags & TXM_D3D8_DETAIL) && slot->derived[0] && !loadDetail(slot, hw)) return failLoad(slot);

  // Registration comes last, so an upload that failed earlier has taken no entry.
  hw->registry = registerSlot(slot, hw);
  if (!hw->registry) {
    vekError("txmD3D8LoadTexture: Max number of registered textures is reached (max = %d)\n", TXM_D3D8_REGISTRY);
    return failLoad(slot);
  }
  vekLogPrintf(5, "txmD3D8LoadTexture: allocated texture memory = %d\n", g.allocatedBytes);
  txmSetLastError(0);
  return 1;
}

// Returns an index into the device's table or -1. An empty table makes the search return -1, which
// passes the test at the end unchanged.
int32_t _txmD3D8ChooseFormat(const pxaPICTURE* picture, int secondChoice) {
  if (!picture) return -1;
  int32_t a = 0, r = 0, gr = 0, b = 0, i = 0;
  if (!pxaGetARGBFormat(&picture->header, &a, &r, &gr, &b, &i)) {
    txmSetLastError(TXM_D3D8_ERR_FAILED);
    return -1;
  }
  const int32_t index = secondChoice ? _txmD3D8NearestFormatExt(8, 8, 0) : _txmD3D8NearestFormat(a, r, gr, b, i);
  return d3d8SystemPtr && index < d3d8SystemPtr->texFormatCount ? index : -1;
}

int32_t _txmD3D8NearestFormat(int32_t a, int32_t r, int32_t gr, int32_t b, int32_t i) {
  // A positive i replaces the bit counts by fixed targets: 4/4/4/4 with alpha, 0/5/6/5 without.
  if (i > 0) {
    if (a > 0) {
      a = r = gr = b = 4;
    } else {
      a = 0;
      r = 5;
      gr = 6;
      b = 5;
    }
  }
  // One bit of alpha weighs 100, more than the colour differences can add up to with channels of 8
  // bits at most. For an 8/8/8/8 picture, A4R4G4B4 costs 400 + 12 = 412 and R5G6B5 costs 800 + 8 =
  // 808, so the format with alpha wins.
  return cheapest([&](const d3d8TEXFORMAT& f) {
    return 100 * std::abs(f.alphaBits - a) + std::abs(f.redBits - r) + std::abs(f.greenBits - gr) +
           std::abs(f.blueBits - b);
  });
}

// The driver's list has zeros in extra throughout. For entries taken over unchanged, the call with
// 8, 8, 0 costs 16 everywhere, and the tie goes to the first format in the device's table.
int32_t _txmD3D8NearestFormatExt(int32_t x, int32_t y, int32_t z) {
  return cheapest([&](const d3d8TEXFORMAT& f) {
    return std::abs(f.extra[0] - x) + std::abs(f.extra[1] - y) + 100 * std::abs(f.extra[2] - z);
  });
}

pxaPICTURE* _txmD3D8MakeSquare(pxaPICTURE* picture) {
  if (!picture) return nullptr;
  const pxaHEADER old = picture->header;
  if (old.width == old.height) return picture;
  imIMAGE* image = pxaPXA2Image(picture);
  if (!image) return nullptr;
  // The shorter side is used, so a 256 by 64 picture becomes 64 by 64 and no side grows.
  const int32_t side = int32_t(old.width < old.height ? old.width : old.height);
  imIMAGE* square = imResample(image, side, side);
  imDestroyImage(image);
  if (!square) return nullptr;
  // The base level is already there, so one less is asked for: 7 levels need 6 more.
  if (old.mipCount > 1 && !imGenerateAddMipMapsEx(square, int32_t(old.mipCount) - 1)) {
    imDestroyImage(square);
    return nullptr;
  }
  pxaPICTURE* made = pxaImage2PXA(square, &old);
  imDestroyImage(square);
  // The old picture goes only once its successor exists. After a null result the caller's pointer
  // is still good.
  if (made) pxaDestroyImage(picture);
  return made;
}

int _txmD3D8BumpCopy(gfx8Texture* source, gfx8Texture* dest) {
  if (!source || !dest) return 0;
  // Only levels that both textures have are copied. A failure stops the copy, with the levels
  // before it already written.
  const uint32_t levels = levelsOf(source->GetLevelCount(), dest);
  for (uint32_t l = 0; l < levels; ++l) {
    gfx8SurfaceDesc sd{}, dd{};
    if (D3D8_CHECK(source->GetLevelDesc(l, &sd)) || D3D8_CHECK(dest->GetLevelDesc(l, &dd))) return 0;
    gfx8LockedRect s{}, d{};
    if (D3D8_CHECK(source->LockRect(l, &s, nullptr, 0))) return 0;
    if (D3D8_CHECK(dest->LockRect(l, &d, nullptr, 0))) {
      // The source level is already locked at this point and has to be given back before leaving.
      source->UnlockRect(l);
      return 0;
    }
    // Every 32-bit pixel of the destination level, each side by its own pitch;
    // a smaller source level is read no further than it reaches.
    const uint32_t w = dd.width < sd.width ? dd.width : sd.width,
                   h = dd.height < sd.height ? dd.height : sd.height;
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(static_cast<uint8_t*>(d.bits) + size_t(y) * uint32_t(d.pitch),
                  static_cast<const uint8_t*>(s.bits) + size_t(y) * uint32_t(s.pitch), size_t(w) * 4);
    if (D3D8_CHECK(source->UnlockRect(l)) || D3D8_CHECK(dest->UnlockRect(l))) return 0;
  }
  return 1;
}
