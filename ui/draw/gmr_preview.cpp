// The animated car preview '&APV' (a preview set's car drawn through its
// camera into the control's rectangle, turning with the angle all previews
// share) and the corner caption.
// Depends on the game manager's fonts and ids, the scene objects, the
// renderer and render hardware, and the 2D and font drawing.
#include "ui/draw/ui_draw.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "core/messages/gmp.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "game/gm_messages.h"
#include "game/raceui/gm_raceui.h"
#include "math/geometry/r3dgeo.h"
#include "math/r3d.h"

// ---- types -----------------------------------------------------------------

namespace {

// One record per preview address, kept in the address's user data. The car and the camera are
// borrowed: destroying the preview frees the record alone.
struct gmrANIMPREVIEW {
  scnINSTANCE* car;
  r3dCamera* camera;
  int32_t shown;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int32_t kAlphaChannel = 3;
constexpr float kFadeTime = 0.5f;
constexpr int32_t kClearDepth = 1;
constexpr uint32_t kKeepColour = 0;

constexpr r2dRECT kCaptionRect{0.025f, 0.0333333f, 0.375f, 0.075f};
constexpr uint32_t kCaptionFlags = FONT_PROPORTIONAL;
constexpr int32_t kCaptionLine = 2;

float g_angle = 0.0f;  // degrees, shared by every preview

// ---- internal functions ----------------------------------------------------

gmrANIMPREVIEW* recordOf(gmpADDRESS* a) {
  // The class is checked before the cast, since another class's user data isn't this record. The
  // address must also be the one the manager finds under its class and number.
  if (!a || a->classId != GM_CLASS_PREVIEW || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrANIMPREVIEW*>(a->userData);
}

r2dRECT pixelsOf(const gmpRECT& r) {
  const r2dRECT rect{r.x0, r.y0, r.x1, r.y1};
  r2dRECT px;
  r2dToScreenRect(&rect, &px);
  return px;
}

void setViewport(r3dCamera* camera, const gmpRECT& r) {
  // The camera takes an origin and a size in pixels, not two corners, so it must be set again
  // whenever the control's rectangle changes.
  const r2dRECT px = pixelsOf(r);
  r3dCameraSetViewport(camera, px.left, px.top, px.right - px.left, px.bottom - px.top);
}

int32_t create(gmpADDRESS* self) {
  auto* p = static_cast<gmrANIMPREVIEW*>(vekCalloc(1, sizeof(gmrANIMPREVIEW)));
  if (!p) {
    vekLogPrintf(0, "ANIMPREV: No memory\n");
    return 0;
  }
  // The zeroed record has no car and no camera, so the preview draws nothing until
  // gmrAnimPreviewSet() supplies both.
  p->shown = 1;
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(p));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, kWhite);
  return 1;
}

void draw(const gmrANIMPREVIEW* p, const gmpADDRESS* self) {
  if (!p->car || !p->camera || !p->shown) return;
  const r2dRECT px = pixelsOf(self->rect);
  // Clearing comes before the view and is bounded by the control's rectangle, so depth left there
  // by earlier drawing can't hide the car, and the rest of the screen is left alone.
  rhwClear(kClearDepth, kKeepColour, 0, static_cast<int32_t>(px.left), static_cast<int32_t>(px.top),
           static_cast<int32_t>(px.right), static_cast<int32_t>(px.bottom));
  rendBeginView(p->camera);
  rendRenderInst(p->car, nullptr);
  // Deferred drawing is flushed while this camera's view is still open; after rendEndView() it
  // would miss it.
  rendFlushDeferred();
  rendEndView();
}

int32_t fade(gmpADDRESS* self, bool in) {
  gmpStartFade(self, kAlphaChannel, in ? 0 : 255, in ? 255 : 0, kFadeTime, 0, 1);
  return 1;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrAnimPreviewProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                           gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  // Creation is handled before the user data is read, because the record doesn't exist yet.
  if (message == GMP_CREATE) return self ? create(self) : 0;
  // The class's turn of the frame (the class alone, no address) moves the
  // shared angle once; each address answers it too.
  if (message == GMP_TIMER_CLASS) {
    // If every address moved the angle, two previews would turn twice as fast.
    if (!self) gmrAnimPreviewTurn(gmpElapsedTime);
    return 1;
  }
  // These need no record, so they are accepted before the null check below, which would answer 0.
  if (message == GMP_SET_USERDATA || message == GMP_SET_COLOR || (message >= GMP_INIT_APP && message <= GMP_TERM))
    return 1;
  auto* p = reinterpret_cast<gmrANIMPREVIEW*>(userData);
  if (!p || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      vekFree(p);
      // With the user data cleared, recordOf() returns null for this address instead of the freed
      // record.
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER:
      // The class's turn only changes the number; this is where it reaches the car's matrix.
      if (p->car) gmrAnimPreviewResetRotation(p->car);
      return 1;
    case GMP_SET_RECT:
      // The new rectangle is taken from the message, not from the address.
      if (const gmpRECT* r = GMP_SET_RECT.read(param); r && p->camera) setViewport(p->camera, *r);
      return 1;
    case GMR_DRAW: draw(p, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN: return fade(self, true);
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT: return fade(self, false);
    default: return 0;
  }
}

// Either pointer may be null to detach it. The car and camera must outlive their use here, since
// later messages draw with them.
int32_t gmrAnimPreviewSet(gmpADDRESS* preview, scnINSTANCE* car, r3dCamera* camera) {
  gmrANIMPREVIEW* p = recordOf(preview);
  if (!p) return 0;
  p->car = car;
  p->camera = camera;
  if (camera) {
    setViewport(camera, preview->rect);
    r3dCameraSetNear(camera, UI_PREVIEW_NEAR);
  }
  if (car) gmrAnimPreviewResetRotation(car);
  return 1;
}

int32_t gmrAnimPreviewHide(gmpADDRESS* preview, int32_t hide) {
  gmrANIMPREVIEW* p = recordOf(preview);
  if (!p) return 0;
  // Hiding stops only the drawing: the car still follows the shared angle and reappears in step
  // with the others.
  p->shown = hide ? 0 : 1;
  return 1;
}

void gmrAnimPreviewResetRotation(scnINSTANCE* car) {
  if (!car) return;
  r3dV pos;
  // The matrix is rebuilt from the Y rotation alone, so the position is saved first and put back;
  // without that the car would jump to the origin. Other rotation or scaling in the old matrix is
  // dropped.
  r3dMGetPos(&car->placement, &pos);
  r3dM m;
  r3dMSetRotY(&m, g_angle);
  r3dMTranslate(&m, pos.x, pos.y, pos.z, R3D_SET);
  scnSetMatrix(car, &m, R3D_SET);
}

void gmrAnimPreviewTurn(float seconds) {
  // The angle wraps past 180 degrees: 181 becomes -179. Only the upper end is wrapped, so the step
  // is expected not to be negative.
  g_angle += UI_PREVIEW_TURN_RATE * seconds;
  while (g_angle > 180.0f) g_angle -= 360.0f;
}

float gmrAnimPreviewAngle() { return g_angle; }

void gmrDrawCornerCaption(int32_t textId) {
  fontFONT* font = gmGetFont(GM_FONT_LARGE);
  // The text id travels as a pointer value, which vekConvertPtr() resolves to the string.
  const char* text = vekConvertPtr(reinterpret_cast<const char*>(static_cast<vekPtrInt>(textId)));
  if (font && text && text[0]) {
    r2dRECT px;
    r2dToScreenRect(&kCaptionRect, &px);
    fontDrawText(font, text, &px, kCaptionFlags, kWhite);
  }
  // The underline is drawn even without a font or text. At 480 lines it starts at 0.075 * 480 =
  // 36, with the shadow on row 38.
  gmrDrawFrame(&kCaptionRect, kWhite, kCaptionLine, UI_FRAME_BOTTOM);
}
