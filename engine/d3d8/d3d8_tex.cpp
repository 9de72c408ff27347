// The driver's texture side: the callbacks it lends the texture manager, the
// registry and memory figures, deletion, stage binding and addressing.

#include <cstring>

#include "core/framework/vek.h"
#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8_tex_local.h"
#include "engine/d3d8/d3d8r_local.h"

// ---- State -----------------------------------------------------------------

txmD3D8STATE txmD3D8State;

// ---- Internal functions ----------------------------------------------------

namespace {

txmD3D8STATE& g = txmD3D8State;

gfx8Device* device() { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }

// Fills the two callbacks of txmAttachHW for which this driver has no work.
int answerNothing(txmTEXTURE*) { return 0; }

// Releases every device texture of a slot's record, in the order the
// deletion names them.
void releaseAll(txmD3D8HWDATA* hw) {
  // The generation moves wherever the device textures behind a slot may change, so a value kept
  // from earlier tells that they may no longer be the same.
  ++g.generation;
  _txmD3D8Release(hw->device);
  _txmD3D8Release(hw->cube);
  _txmD3D8Release(hw->bump);
  _txmD3D8Release(hw->staging);
  _txmD3D8Release(hw->detail);
  // This is a borrowed pointer to the staging or device texture released above; left set, a later
  // unlock would use a texture already let go.
  hw->locked = nullptr;
}

// The record keeps an index into the system record's format list, not a pointer. An index outside
// the list, or no system record, gives null, and the lock then fails.
const d3d8TEXFORMAT* formatOf(const txmD3D8HWDATA* hw) {
  if (!d3d8SystemPtr || hw->format < 0 || hw->format >= d3d8SystemPtr->texFormatCount) return nullptr;
  return &d3d8SystemPtr->texFormats[hw->format];
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

int txmD3D8Init() {
  txmAttachHW(int32_t(sizeof(txmD3D8HWDATA)), _txmD3D8HWCallback, answerNothing, answerNothing, _txmD3D8LockCB);
  txmSetDriverHooks(_txmD3D8SetSourceAuto, _txmD3D8SetAddressCB);
  g.loadedBytes = g.allocatedBytes = g.frameEndBytes = 0;
  return 1;
}

void txmD3D8Report() {
  vekLogPrintf(5, "Loaded texture size = %d\n", g.loadedBytes);
  vekLogPrintf(5, "Finally allocated texture size (HAVE to be zero) = %d\n", g.allocatedBytes);
}

int _txmD3D8HWCallback(txmTEXTURE* slot, int32_t code) {
  // Frame begin and end leave every texture as it was; any other code, unknown ones included,
  // counts as a possible change.
  if (code != TXM_HW_BEGIN_FRAME && code != TXM_HW_END_FRAME) ++g.generation;
  switch (code) {
    case TXM_HW_ATTACH: std::memset(g.registry, 0, sizeof g.registry); break;
    case TXM_HW_DETACH: _txmD3D8DeleteAll(); break;
    case TXM_HW_SLOT_FREED:
      // The slot is going: whatever the driver still holds for it goes too.
      if (txmD3D8HWDATA* hw = txmD3D8GetHWData(slot)) releaseAll(hw);
      break;
    // The one code whose answer depends on the work done; the others end in 1.
    case TXM_HW_UPLOAD: return txmD3D8LoadTexture(slot);
    case TXM_HW_DELETE:
      if (slot) txmD3D8DeleteHW(slot);
      break;
    case TXM_HW_BEGIN_FRAME:
      g.usedBytes = 0;
      // A new frame number makes each texture's lastFrame stale, so its first binding in this
      // frame adds its size to usedBytes again.
      ++g.frame;
      break;
    case TXM_HW_END_FRAME: g.frameEndBytes = g.allocatedBytes; break;
    default: break;
  }
  return 1;
}

// One entry for both halves of a lock: the read and write modes fill the caller's description, the
// unlock mode ends the lock. Any other mode does nothing and answers 1. The range test needs the
// read, write and read-write modes to be numbered in a row.
int _txmD3D8LockCB(txmTEXTURE* slot, int32_t mode, txmLOCK* lock) {
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  if (mode >= TXM_LOCKMODE_READ && mode <= TXM_LOCKMODE_READWRITE) {
    // Uploads move the staging texture to the device texture: a slot without
    // one is locked on the texture it draws with.
    gfx8Texture* t = hw ? (hw->staging ? hw->staging : hw->device) : nullptr;
    const d3d8TEXFORMAT* f = hw ? formatOf(hw) : nullptr;
    if (!t || !f || !lock) return 0;
    gfx8LockedRect r{};
    if (D3D8_CHECK(t->LockRect(0, &r, nullptr, mode == TXM_LOCKMODE_READ ? GFX8_LOCK_READONLY : 0u))) return 0;
    // The unlock must go to the very texture locked here, so that one is remembered rather than
    // chosen again later.
    hw->locked = t;
    lock->pitch = r.pitch;
    lock->pixels = r.bits;
    lock->bytesPerPixel = f->bytes;
    lock->masks[0] = f->redMask;
    lock->masks[1] = f->greenMask;
    lock->masks[2] = f->blueMask;
    lock->masks[3] = f->alphaMask;
    return 1;
  }
  if (mode == TXM_LOCKMODE_UNLOCK) {
    if (!hw || !hw->locked) return 0;
    gfx8Texture* t = hw->locked;
    // Cleared before the device call, so a failed unlock is not tried a second time; a further
    // unlock request answers 0.
    hw->locked = nullptr;
    if (D3D8_CHECK(t->UnlockRect(0))) return 0;
    // Only a lock on the staging texture needs the copy. Edits made straight on the device texture
    // are already where drawing reads them.
    if (t == hw->staging && hw->device && D3D8_CHECK(device()->UpdateTexture(hw->staging, hw->device))) return 0;
  }
  return 1;
}

// Answers 1 only for a texture that was loaded. The loaded bit guards the byte count: a second
// call finds it cleared, takes the early branch and does not subtract the size again.
int txmD3D8DeleteHW(txmTEXTURE* slot) {
  if (!slot) return 0;
  ++g.generation;
  vekLogPrintf(5, "txmD3D8DeleteHW: delete texture %s from memory\n", slot->name);
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  if (!(slot->flags & TXM_D3D8_LOADED) || !hw) {
    // Render targets and failed uploads never got the loaded bit; they hold
    // device textures all the same.
    if (hw) releaseAll(hw);
    return 0;
  }
  g.allocatedBytes -= slot->driverWord;
  slot->flags &= ~TXM_D3D8_LOADED;
  releaseAll(hw);
  // Registry index 0 means not registered. Emptying the entry keeps _txmD3D8DeleteAll from coming
  // back to this slot.
  if (hw->registry > 0 && hw->registry < TXM_D3D8_REGISTRY) g.registry[hw->registry] = txmD3D8REGENTRY{};
  hw->registry = 0;
  gfx8Device* dev = device();
  vekLogPrintf(5, "txmD3D8DeleteHW: allocated texture memory = %d\n",
               dev ? int32_t(dev->GetAvailableTextureMem()) : 0);
  return 1;
}

void _txmD3D8DeleteAll() {
  // Starts at 1 because entry 0 is never given to a texture. Deleting empties entries but moves
  // none, so the walk by index stays valid.
  for (int32_t i = 1; i < TXM_D3D8_REGISTRY; ++i)
    if (g.registry[i].hw) txmD3D8DeleteHW(g.registry[i].slot);
  // Textures never registered (render targets, half-made uploads).
  for (int32_t n = 0; txmTEXTURE* slot = txmGetByIndex(n); ++n)
    if (txmD3D8HWDATA* hw = txmD3D8GetHWData(slot)) releaseAll(hw);
  if (gfx8Device* dev = device()) dev->ResourceManagerDiscardBytes(0);
}

// Holding device textures is not enough: without the loaded bit, as with render targets, the
// answer is 0.
int _txmD3D8IsLoaded(const txmTEXTURE* slot) {
  return slot && txmD3D8GetHWData(slot) && (slot->flags & TXM_D3D8_LOADED) ? 1 : 0;
}

txmD3D8HWDATA* txmD3D8GetHWData(const txmTEXTURE* slot) {
  return slot ? static_cast<txmD3D8HWDATA*>(slot->hwBlock) : nullptr;
}

int txmD3D8SetBumpSource(txmTEXTURE* slot, txmTEXTURE* source) {
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  if (!hw) return 0;
  ++g.generation;
  // Only the pointer is stored, and the source's own record is not touched.
  hw->bumpSource = source;
  return 1;
}

int _txmD3D8SetSource(txmTEXTURE* slot, int32_t stage) {
  if (stage < 0 || stage >= D3D8_CACHE_STAGES) return 0;
  if (!slot) {
    if (d3d8StateCache.texture[stage]) d3d8SetTexture(uint32_t(stage), nullptr);
    return 1;
  }
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  // Noted even when the binding fails below, because _txmD3D8SetAddressCB later applies the
  // addressing to this stage.
  if (hw) hw->stage = stage;
  if (!hw || !(slot->flags & TXM_D3D8_LOADED)) {
    vekLogPrintf(5, "_txmD3D8SetSource: ERROR: can't download texture \"%s\" into HW\n", slot->name);
    return 0;
  }
  // Counts a texture once a frame however often it is bound: with a driverWord of 1024, three
  // bindings in one frame add 1024, not 3072.
  if (hw->lastFrame != g.frame) {
    g.usedBytes += slot->driverWord;
    hw->lastFrame = g.frame;
  }
  if (slot->flags & TXM_D3D8_CUBE) {
    // Without environment maps the stage keeps what it had, and the answer is still 1.
    if (!_d3d8rEnvMapsOn()) {
      vekError("_txmD3D8SetSource: ERROR: Can't set cubemap texture in non-compatible environment\n");
      vekError("_txmD3D8SetSource: ERROR: this hardware doesn't support cube mapping!");
      return 1;
    }
    d3d8SetTexture(uint32_t(stage), hw->cube);
    d3d8SetTextureStageState(uint32_t(stage), GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_COUNT3);
    return 1;
  }
  // A bump texture, where the slot has one, takes the place of the plain one.
  d3d8SetTexture(uint32_t(stage), hw->bump ? hw->bump : hw->device);
  // A cube map bound earlier may have left this stage at three coordinates, so a flat texture sets
  // it back to two. With environment maps off the cube branch never sets three, and the call is
  // spared.
  if (_d3d8rEnvMapsOn())
    d3d8SetTextureStageState(uint32_t(stage), GFX8_TSS_TEXTURETRANSFORMFLAGS, GFX8_TTFF_COUNT2);
  return 1;
}

int _txmD3D8SetSourceAuto(txmTEXTURE* slot) {
  if (!slot) {
    if (d3d8StateCache.texture[0]) d3d8SetTexture(0, nullptr);
    return 1;
  }
  const bool multi = d3d8SystemPtr && d3d8SystemPtr->multiTexture;
  const bool two = multi && d3d8SystemPtr->stages >= 2;
  const uint32_t flags = slot->flags;
  // Picks stage 1 for cube maps and slots flagged for it. With multi-texturing on and one usable
  // stage, TXM_D3D8_STAGE1_MULTI still gives stage 1, while TXM_D3D8_STAGE1_TWO gives 0 until
  // there are two. With multi-texturing off it is stage 0 for all.
  const bool second =
      (multi && (flags & (TXM_D3D8_STAGE1_MULTI | TXM_D3D8_CUBE))) || (two && (flags & TXM_D3D8_STAGE1_TWO));
  return _txmD3D8SetSource(slot, second ? 1 : 0);
}

// U and V are chosen separately, so a texture can clamp one way and wrap the other. The answer
// covers only the arguments, not whether the device took the states.
int _txmD3D8SetAddress(txmTEXTURE* slot, int32_t stage) {
  if (!slot || stage < 0 || stage >= D3D8_CACHE_STAGES) return 0;
  d3d8SetTextureStageState(uint32_t(stage), GFX8_TSS_ADDRESSU,
                           (slot->flags & TXM_D3D8_CLAMPU) ? GFX8_TADDRESS_CLAMP : GFX8_TADDRESS_WRAP);
  d3d8SetTextureStageState(uint32_t(stage), GFX8_TSS_ADDRESSV,
                           (slot->flags & TXM_D3D8_CLAMPV) ? GFX8_TADDRESS_CLAMP : GFX8_TADDRESS_WRAP);
  return 1;
}

int _txmD3D8SetAddressCB(txmTEXTURE* slot) {
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  if (!hw) return 0;
  // Uses the stage of the slot's last _txmD3D8SetSource, so the binding has to come first.
  _txmD3D8SetAddress(slot, hw->stage);
  return 1;
}

gfx8Surface* _txmD3D8GetSurface(txmTEXTURE* slot) {
  txmD3D8HWDATA* hw = txmD3D8GetHWData(slot);
  gfx8Surface* s = nullptr;
  if (!hw || !hw->device || D3D8_CHECK(hw->device->GetSurfaceLevel(0, &s))) return nullptr;
  return s;
}

// Looks at every cached stage, as one texture can be bound to several. Unbinding through the cache
// keeps its entries and the device in step.
void _txmD3D8Unbind(const gfx8BaseTexture* texture) {
  if (!texture || !device()) return;
  for (int32_t stage = 0; stage < D3D8_CACHE_STAGES; ++stage)
    if (d3d8StateCache.texture[stage] == texture) d3d8SetTexture(uint32_t(stage), nullptr);
}

int32_t _txmD3D8SetCompression(int32_t on) {
  // Just stores the choice; textures already made are not touched, and the answer is 1, not the
  // previous setting.
  g.compression = on;
  return 1;
}
