// Renderer front end: the driver table and its setters, the frame and view
// protocol, the current material, blend and lights, and the change marks that
// keep each object's driver data current. The driver is reached only through
// the slots; an empty slot is skipped.
#include <cstring>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend_local.h"
#include "engine/shd/shd.h"

// ---- State -----------------------------------------------------------------

rendSTATE g_rend = [] {
  // Starts with every slot empty, so entry points that test their slot can be called before a
  // driver is installed. The layer needs its own value because 0 would be a layer index, while -1
  // stands for any layer.
  rendSTATE s{};
  s.layer = -1;
  s.drv.type = REND_TYPE_PRISM;
  s.drv.flags = REND_F_CULL;
  return s;
}();

// Raised by one in each rendBeginView that gets a camera, so 0 means no view has been opened yet.
uint64_t g_rendFrustumNumber = 0;

namespace {

// ---- Internal functions ----------------------------------------------------

void clearSlots() {
  // Type and flags sit in the same record as the slots, so they are saved across the reset.
  const uint32_t type = g_rend.drv.type;
  const uint16_t flags = g_rend.drv.flags;
  g_rend.drv = rendDRIVER{};
  g_rend.drv.type = type;
  g_rend.drv.flags = flags;
  // These three routines live outside the table and would otherwise outlast the driver that
  // installed them.
  g_rend.worldPoly2 = nullptr;
  g_rend.quadsPoly = nullptr;
  g_rend.quads = nullptr;
}

// user points at the mask parameter of rendObjMarkChangedTree and is valid only while that call
// runs. The two functions call each other to go down the tree.
int markChangedCB(objINSTANCE* child, void* user) {
  rendObjMarkChangedTree(child, *static_cast<uint32_t*>(user));
  return 1;
}

int updateCB(objINSTANCE* child, void*) {
  rendUpdateObjTree(child);
  return 1;
}

int releaseCB(objINSTANCE* child, void*) {
  rendReleaseObjTree(child);
  return 1;
}

}  // namespace

void _rendUseMaterial(const rendMATERIAL* material) {
  // A null material, or one flagged RENDM_CURRENT, leaves the current material in force and makes
  // no driver call.
  if (material && !(material->flags & RENDM_CURRENT)) rendSetMaterial(material);
}

// ---- Public functions: set-up and table ----------------------------------------

int rendInit(int32_t n) {
  // The old buffer goes first, so a repeated call does not leak it. A failed call, by a negative n
  // or a failed allocation, leaves no buffer and initialised at 0, but the slots as they were.
  vekFree(g_rend.work);
  g_rend.work = nullptr;
  g_rend.workCount = 0;
  g_rend.initialised = 0;
  if (n < 0) return 0;
  // n = 0 is valid: set-up succeeds without a work buffer.
  if (n > 0) {
    g_rend.work = static_cast<r3dV*>(vekCalloc(static_cast<size_t>(n), sizeof(r3dV)));
    if (!g_rend.work) return 0;
    g_rend.workCount = n;
  }
  g_rend.drv.type = REND_TYPE_PRISM;
  g_rend.drv.flags |= REND_F_CULL;
  g_rend.initialised = 1;
  // Empties the slots but keeps the type and cull flag just set, so a driver has to install its
  // routines after rendInit.
  clearSlots();
  return 1;
}

void rendTerm() {
  vekFree(g_rend.work);
  g_rend.work = nullptr;
  g_rend.workCount = 0;
  g_rend.initialised = 0;
  // Type, flags, layer and particle hooks survive this.
  clearSlots();
}

rendDRIVER* rendGetDriver(rendDRIVER* table) {
  if (table) *table = g_rend.drv;
  return table;
}

void rendSetDriver(const rendDRIVER* table) {
  // Replaces the type and flag word along with the slots. The two-texture and screen-quad routines
  // are not in the table and stay as they are.
  if (table) g_rend.drv = *table;
}

void rendSetSoftTriCB(rendSOFTTRICB cb) { g_rend.drv.softTri = cb; }
void rendSetObjUpdateCB(rendOBJUPDATECB cb) { g_rend.drv.objUpdate = cb; }
void rendSetObjReleaseCB(rendOBJRELEASECB cb) { g_rend.drv.objRelease = cb; }
void rendSetObjShareCB(rendOBJSHARECB cb) { g_rend.drv.objShare = cb; }
void rendSetObjDrawCB(rendOBJDRAWCB cb) { g_rend.drv.objDraw = cb; }
void rendSetObjPreDrawCB(rendOBJPREDRAWCB cb) { g_rend.drv.objPreDraw = cb; }
void rendSetObjPostDrawCB(rendOBJPOSTDRAWCB cb) { g_rend.drv.objPostDraw = cb; }
void rendSetBeginViewCB(rendBEGINVIEWCB cb) { g_rend.drv.beginView = cb; }
void rendSetViewDoneCB(rendVIEWCB cb) { g_rend.drv.viewDone = cb; }
void rendSetPreFlushCB(rendVIEWCB cb) { g_rend.drv.preFlush = cb; }
void rendSetPostFlushCB(rendVIEWCB cb) { g_rend.drv.postFlush = cb; }
void rendSetScreenLineCB(rendSCREENLINECB cb) { g_rend.drv.screenLine = cb; }
void rendSetWorldLineCB(rendWORLDLINECB cb) { g_rend.drv.worldLine = cb; }
void rendSetScreenPolyCB(rendSCREENPOLYCB cb) { g_rend.drv.screenPoly = cb; }
void rendSetWorldPolyCB(rendWORLDPOLYCB cb) { g_rend.drv.worldPoly = cb; }
void rendSetBlendCB(rendBLENDCB cb) { g_rend.drv.blend = cb; }
void rendSetMaterialCB(rendMATERIALCB cb) { g_rend.drv.material = cb; }
void rendSetFlushCB(rendFLUSHCB cb) { g_rend.drv.flush = cb; }
void rendSetRenderTargetCB(rendRENDERTARGETCB cb) { g_rend.drv.renderTarget = cb; }
void rendSetShaderCB(rendSHADERCB cb) { g_rend.drv.shader = cb; }
void rendSetLightCB(rendSETLIGHTCB cb) { g_rend.drv.setLight = cb; }
void rendSetLightOnCB(rendLIGHTONCB cb) { g_rend.drv.lightOn = cb; }
void rendSetAmbientCB(rendAMBIENTCB cb) { g_rend.drv.ambient = cb; }
void rendSetObjBatchCB(rendOBJBATCHCB cb) { g_rend.drv.objBatch = cb; }
void rendSetWorldPoly2CB(rendWORLDPOLYCB cb) { g_rend.worldPoly2 = cb; }

void rendSetScreenQuadsCB(rendSCREENPOLYCB poly, rendSCREENQUADSCB quads) {
  // The pair is kept only when both are given; if either is null, both fields become null.
  g_rend.quadsPoly = quads ? poly : nullptr;
  g_rend.quads = poly ? quads : nullptr;
}

void rendSetParticleHooks(const rendPARTICLEHOOKS* hooks) {
  // The hooks are copied, so the caller's record need not outlive the call.
  g_rend.particles = hooks ? *hooks : rendPARTICLEHOOKS{};
}

void rendSetDriverType(uint32_t type) { g_rend.drv.type = type; }
// The flag word has 16 bits; the cast drops anything above them.
void rendSetFlags(uint32_t bits) { g_rend.drv.flags = static_cast<uint16_t>(g_rend.drv.flags | bits); }
void rendClearFlags(uint32_t bits) { g_rend.drv.flags = static_cast<uint16_t>(g_rend.drv.flags & ~bits); }
// Returns the matching bits, not 0 or 1: testing REND_F_BACKFACE while it is set gives 0x100.
uint32_t rendTestFlags(uint32_t bits) { return g_rend.drv.flags & bits; }
void rendSetLayer(int32_t index) { g_rend.layer = index; }
int32_t rendGetLayer() { return g_rend.layer; }

r3dCamera* rendGetCamera() { return g_rend.camera; }
// The stored frustum is only meaningful while a camera is set, hence the null.
const r3dFrustum* rendGetFrustum() { return g_rend.camera ? &g_rend.frustum : nullptr; }
// Points at the live state, so its contents change with the next rendSetMaterial or rendSetBlend.
const rendMATERIAL* rendGetMaterial() { return &g_rend.material; }

r3dV* rendGetWorkBuffer(int32_t* count) {
  if (count) *count = g_rend.workCount;
  return g_rend.work;
}

// ---- Public functions: frames, views, material, lights ---------------------------

int rendBeginFrame() {
  g_rend.frameOpen = 1;
  shdResetReceivers();
  return 1;
}

void rendEndFrame() {
  // rendEndView leaves the camera set; it is dropped here, and rendGetCamera and rendGetFrustum
  // return null from then on.
  g_rend.camera = nullptr;
  g_rend.frameOpen = 0;
}

void rendBeginView(r3dCamera* camera) {
  // Nothing changes for a null camera: an earlier view's camera, frustum and number stay.
  if (!camera) return;
  g_rend.camera = camera;
  // Camera, frustum and number are in place before the driver and particle hooks run, so those can
  // already ask for them.
  r3dFrustumFromCamera(camera, &g_rend.frustum);
  ++g_rendFrustumNumber;
  if (g_rend.drv.beginView) g_rend.drv.beginView(camera);
  rendClearFlags(REND_F_BACKFACE);
  if (g_rend.particles.begin) g_rend.particles.begin(camera);
  g_rend.viewOpen = 1;
}

// The viewport is reset (slot 12) only after the transparent queues and the
// particles are drawn; slot 10 closes the view last.
void rendEndView() {
  if (g_rend.drv.preFlush) g_rend.drv.preFlush();
  // Both queues are emptied ahead of the particles, which are therefore drawn over queued
  // polygons.
  _rendFlushScreenQueue();
  _rendFlushWorldQueues();
  if (g_rend.particles.flush) g_rend.particles.flush();
  if (g_rend.drv.postFlush) g_rend.drv.postFlush();
  if (g_rend.drv.viewDone) g_rend.drv.viewDone();
  // Cleared last, so the view still counts as open during the flushes and the slots above.
  g_rend.viewOpen = 0;
}

void rendSetMaterial(const rendMATERIAL* material) {
  if (!material) return;
  // The caller may pass the pointer from rendGetMaterial, in which case there is nothing to copy.
  // The driver is told in either case, even when the material is unchanged.
  if (material != &g_rend.material) g_rend.material = *material;
  if (g_rend.drv.material) g_rend.drv.material(material);
}

void rendSetBlend(uint32_t flags) {
  // Without a blend slot the stored flags stay untouched too, so they do not claim a state the
  // driver was not given.
  if (!g_rend.drv.blend || flags == g_rend.material.flags) return;
  g_rend.drv.blend(flags);
  // Only the alpha and add bits are replaced, the rest of the word is kept: 0x200003 with flags
  // 0x5 becomes 0x200005.
  g_rend.material.flags = (g_rend.material.flags & ~(RENDM_ALPHA | RENDM_ADD)) | flags;
}

void rendFlush() {
  if (g_rend.drv.flush) g_rend.drv.flush();
}

void rendSetLight(int32_t index, const rendLIGHT* light) {
  if (g_rend.drv.setLight) g_rend.drv.setLight(index, light);
}

void rendEnableLight(int32_t index, int32_t on) {
  if (g_rend.drv.lightOn) g_rend.drv.lightOn(index, on);
}

void rendSetAmbient(uint32_t color) {
  if (g_rend.drv.ambient) g_rend.drv.ambient(color);
}

void rendBeginObjects() {
  // The argument is the slot's end marker: 0 opens a batch, 1 in rendEndObjects closes it.
  if (g_rend.drv.objBatch) g_rend.drv.objBatch(0);
}

void rendEndObjects() {
  if (g_rend.drv.objBatch) g_rend.drv.objBatch(1);
}

// ---- Public functions: driver data of objects ----------------------------------

int rendObjMarkChanged(objINSTANCE* object, uint32_t mask) {
  if (!object) return 0;
  object->flags |= OBJ_CHANGED;
  // Marks add up until the next rendUpdateObj: 0x20 followed by 0x1 leaves 0x21.
  object->changeMask |= mask;
  return 1;
}

int rendUpdateObj(objINSTANCE* object) {
  if (!object) return 0;
  uint32_t mask = object->changeMask;
  // The reselect request is taken off the object before any slot runs, and handled from the local
  // copy.
  object->changeMask &= ~REND_CHANGE_SHADERS;
  const bool changed = (object->flags & OBJ_CHANGED) != 0;
  const bool reselect = (mask & REND_CHANGE_SHADERS) != 0;
  mask &= ~REND_CHANGE_SHADERS;
  // With a shader slot, mask 0x40000020 sends select, select done and colour, and nothing is left
  // for objUpdate. Without one, the colour bit stays in the mask and objUpdate receives 0x20.
  if (g_rend.drv.shader && changed) {
    if (reselect) {
      g_rend.drv.shader(REND_SHADER_SELECT, object, -1);
      g_rend.drv.shader(REND_SHADER_SELECT_DONE, object, -1);
    }
    if (mask & REND_CHANGE_COLOR) {
      g_rend.drv.shader(REND_SHADER_COLOR, object, -1);
      mask &= ~REND_CHANGE_COLOR;
    }
  }
  if (g_rend.drv.objUpdate && changed && mask) g_rend.drv.objUpdate(object, mask);
  // The marks are cleared whether or not a slot took them, including any that a slot added during
  // the calls above.
  object->changeMask = 0;
  object->flags &= ~OBJ_CHANGED;
  return 1;
}

int rendReleaseObj(objINSTANCE* object) {
  if (!object) return 0;
  int result = g_rend.drv.objRelease ? g_rend.drv.objRelease(object) : 1;
  // The shader notice goes out even when objRelease failed; the results are then combined, so a 0
  // from either gives 0.
  if (g_rend.drv.shader) result &= g_rend.drv.shader(REND_SHADER_RELEASE, object, -1);
  return result;
}

int rendShareObjData(objINSTANCE* source, objINSTANCE* target, int32_t share) {
  // Without a slot there is nothing to share, which counts as success.
  return g_rend.drv.objShare ? g_rend.drv.objShare(source, target, share) : 1;
}

void rendUpdateObjTree(objINSTANCE* object) {
  if (!object) return;
  // The object is updated before its children, and the callback repeats this for each child
  // visited.
  rendUpdateObj(object);
  objForAllVisibleChild(object, updateCB, nullptr);
}

void rendObjMarkChangedTree(objINSTANCE* object, uint32_t mask) {
  if (!object) return;
  rendObjMarkChanged(object, mask);
  objForAllVisibleChild(object, markChangedCB, &mask);
}

void rendReleaseObjTree(objINSTANCE* object) {
  if (!object) return;
  // The parent's driver data is released before its children's; the result is not passed on.
  rendReleaseObj(object);
  objForAllVisibleChild(object, releaseCB, nullptr);
}
