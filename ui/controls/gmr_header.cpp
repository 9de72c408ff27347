// The header '&HDR' (a menu screen's sliding title bar) and the progress bar
// '&PGS' (a track with scale marks and a value marker).
// Depends on the game manager's fonts and ids, the texture manager and the
// 2D and font drawing.
#include "ui/controls/ui_controls.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/r2d/r2d.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"
#include "game/raceui/gm_raceui.h"

#include <cstdint>
#include <iterator>

// ---- types -----------------------------------------------------------------

namespace {

enum HeaderFade : int32_t { kHeaderRest = 0, kHeaderOut, kHeaderIn };

struct gmrHEADER {
  char title[UI_HEADER_TITLE];
  int32_t fadeMode;
  float fadeTime;
};

struct gmrPROGRESS {
  int32_t minimum, maximum, value, step;
};

// ---- state -----------------------------------------------------------------

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kTitleFlags = FONT_VCENTER | FONT_RIGHT | FONT_PROPORTIONAL;
constexpr float kTiny = 0.000001f;
// The band moves three times as fast as the fade, the plate one and a half
// times; a fade-out starts them this far into their slide.
constexpr float kBandSpeed = 3.0f, kBandOutShift = 0.5f;
constexpr float kPlateSpeed = 1.5f, kPlateOutShift = 0.25f;
constexpr float kPlateAway = 1.0f;  // the plate's offset while the band still moves

// At most this many scale marks (a range of more steps than pixels draws
// no more than a pixel's worth of them).
constexpr int32_t kMaxMarks = 4096;

txmTEXTURE* g_headerSkin = nullptr;  // looked up at every creation
txmTEXTURE* g_progressSkin = nullptr;
bool g_progressLookedUp = false;  // on the first draw; again once every bar is gone
int32_t g_progressLive = 0;

// ---- internal functions ----------------------------------------------------

template <typename T>
T* recordOf(gmpADDRESS* a, uint32_t classId) {
  if (!a || a->classId != classId || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<T*>(a->userData);
}

void texRect(const r2dRECT& rect, txmTEXTURE* texture, const uiREGION& region, bool pixels) {
  if (!texture) return;
  const r2dRECT uv{region.u0, region.v0, region.u1, region.v1};
  if (pixels) r2dDrawTexRectPix(&rect, texture, kWhite, R2D_ALPHA, &uv);
  else r2dDrawTexRect(&rect, texture, kWhite, R2D_ALPHA, &uv);
}

// w (1 - 2x) between its ends: w before 0, 0 after 0.5.
float slide(float width, float x) {
  if (x < 0.0f) return width;
  if (x > 0.5f) return 0.0f;
  return width * (1.0f - 2.0f * x);
}

// ---- header ----

int32_t createHeader(gmpADDRESS* self) {
  auto* h = static_cast<gmrHEADER*>(vekCalloc(1, sizeof(gmrHEADER)));
  if (!h) {
    vekLogPrintf(0, "HEADER: No memory\n");
    return 0;
  }
  g_headerSkin = txmFind(UI_HEADER_SKIN);
  if (!g_headerSkin) {
    vekError("HEADER: Can't find texture: %s", UI_HEADER_SKIN);
    vekFree(h);
    return 0;
  }
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(h));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, kWhite);
  return 1;
}

void drawHeader(gmrHEADER* h, const gmpADDRESS* self) {
  const bool out = h->fadeMode == kHeaderOut;
  if (out) {
    h->fadeTime -= gmpElapsedTime;
    if (h->fadeTime < 0.0f) return;  // gone until the next fade-in
  } else if (h->fadeMode == kHeaderIn) {
    h->fadeTime += gmpElapsedTime;
    if (h->fadeTime > UI_CONTROL_FADE_TIME) h->fadeMode = kHeaderRest;
  }
  const gmpRECT& r = self->rect;
  const float w = r.x1 - r.x0;
  const float t = h->fadeTime;
  const float band = slide(w, kBandSpeed * t - (out ? kBandOutShift : 0.0f));
  float plate = kPlateAway;
  if (band < kTiny) plate = slide(w, kPlateSpeed * t - (out ? kPlateOutShift : 0.0f));
  texRect({r.x0 - band, r.y0, r.x1 - band, r.y1}, g_headerSkin, UI_HEADER_BAND, false);
  const r2dRECT plateRect{r.x0 - plate, r.y0, r.x1 - plate, r.y1};
  texRect(plateRect, g_headerSkin, plate != 0.0f ? UI_HEADER_PLATE_MOVING : UI_HEADER_PLATE_RESTING, false);
  fontFONT* font = gmGetFont(GM_FONT_LARGE);
  if (!font || !h->title[0]) return;
  const r2dRECT titleRect{plateRect.left, plateRect.top, plateRect.right - UI_HEADER_TITLE_INSET,
                          plateRect.bottom};
  r2dRECT px;
  r2dToScreenRect(&titleRect, &px);
  fontDrawText(font, h->title, &px, kTitleFlags, kWhite);
}

// ---- progress bar ----

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kProgressQuiet[] = {GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t createProgress(gmpADDRESS* self) {
  gmpSetQuietMessages(gmrProgressProc, kProgressQuiet, static_cast<int32_t>(std::size(kProgressQuiet)));
  auto* p = static_cast<gmrPROGRESS*>(vekCalloc(1, sizeof(gmrPROGRESS)));
  if (!p) {
    vekLogPrintf(0, "PROGRESS: No memory\n");
    return 0;
  }
  *p = {UI_PROGRESS_MIN, UI_PROGRESS_MAX, UI_PROGRESS_MIN, UI_PROGRESS_STEP};
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(p));
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, kWhite);
  ++g_progressLive;
  return 1;
}

void destroyProgress(gmrPROGRESS* p, gmpADDRESS* self) {
  vekFree(p);
  gmpSetUserData(self, 0);
  // The texture manager may go before the next bar comes.
  if (g_progressLive > 0 && --g_progressLive == 0) {
    g_progressSkin = nullptr;
    g_progressLookedUp = false;
  }
}

txmTEXTURE* progressSkin() {
  if (!g_progressLookedUp) {
    g_progressLookedUp = true;
    g_progressSkin = txmFind(UI_PROGRESS_SKIN);
    if (!g_progressSkin) vekError("PROGRESS: can't find texture: %s", UI_PROGRESS_SKIN);
  }
  return g_progressSkin;
}

void drawProgress(const gmrPROGRESS* p, const gmpADDRESS* self) {
  txmTEXTURE* skin = progressSkin();
  // A skin a race's load took out of video memory would draw with whatever
  // texture the device holds: the font's page, a row of broken glyphs.
  if (!skin || (skin->loadFlags & TXM_LF_EXCLUDED)) return;
  const r2dRECT rect{self->rect.x0, self->rect.y0, self->rect.x1, self->rect.y1};
  r2dRECT px;
  r2dToScreenRect(&rect, &px);
  const float middle = 0.5f * (px.top + px.bottom);
  const float top = middle - 0.5f * UI_PROGRESS_HEIGHT, bottom = middle + 0.5f * UI_PROGRESS_HEIGHT;
  const float innerStart = px.left + UI_PROGRESS_INSET;
  const float innerLength = (px.right - UI_PROGRESS_INSET) - innerStart;
  // An empty range has no unit: everything stays at the start.
  const int64_t span = static_cast<int64_t>(p->maximum) - p->minimum;
  const double unit = span > 0 ? static_cast<double>(innerLength) / static_cast<double>(span) : 0.0;
  auto placeOf = [&](int64_t v) {
    return innerStart + static_cast<float>(static_cast<double>(v - p->minimum) * unit);
  };
  const float place = placeOf(p->value);
  texRect({px.left, top, px.left + UI_PROGRESS_CAP, bottom}, skin, UI_PROGRESS_LEFT_CAP, true);
  texRect({px.left, top, px.left + UI_PROGRESS_CAP, bottom}, skin, UI_PROGRESS_LEFT_OVERLAY, true);
  texRect({px.right - UI_PROGRESS_CAP, top, px.right, bottom}, skin, UI_PROGRESS_RIGHT_CAP, true);
  texRect({innerStart, top, px.right - UI_PROGRESS_CAP, bottom}, skin, UI_PROGRESS_TRACK, true);
  texRect({innerStart, top, place, bottom}, skin, UI_PROGRESS_FILL, true);
  // A mark for every step from the minimum up to half a step past the maximum.
  const int64_t step = p->step >= 1 ? p->step : 1;
  const double last = static_cast<double>(p->maximum) + 0.5 * static_cast<double>(step);
  int32_t marks = 0;
  for (int64_t v = p->minimum; static_cast<double>(v) <= last && marks < kMaxMarks; v += step, ++marks) {
    const float x = placeOf(v);
    texRect({x - UI_PROGRESS_MARK_LEFT, top, x - UI_PROGRESS_MARK_LEFT + UI_PROGRESS_MARK, bottom}, skin,
            UI_PROGRESS_SCALE, true);
  }
  texRect({place - 0.5f * UI_PROGRESS_CAP, top, place + 0.5f * UI_PROGRESS_CAP, bottom}, skin, UI_PROGRESS_MARKER,
          true);
}

int32_t clampValue(int32_t v, const gmrPROGRESS* p) {
  return v < p->minimum ? p->minimum : v > p->maximum ? p->maximum : v;
}

}  // namespace

// ---- public functions ------------------------------------------------------

// The header does not ask gmpIsSystemMessage.
int32_t gmrHeaderProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt userData, gmpADDRESS* self) {
  if (message == GMP_CREATE) return self ? createHeader(self) : 0;
  if (message == GMP_SET_USERDATA || message == GMP_SET_FOCUS || message == GMP_SET_COLOR ||
      message == GMP_TIMER_CLASS || (message >= GMP_INIT_APP && message <= GMP_TERM))
    return 1;
  auto* h = reinterpret_cast<gmrHEADER*>(userData);
  if (!h || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      vekFree(h);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_DRAW_ITEM: drawHeader(h, self); return 1;
    case GMR_FADE_IN:
      h->fadeMode = kHeaderIn;
      h->fadeTime = 0.0f;
      return 1;
    case GMR_FADE_OUT:
      h->fadeMode = kHeaderOut;
      h->fadeTime = UI_CONTROL_FADE_TIME;
      return 1;
    default: return 0;
  }
}

int32_t gmrHeaderSetTitle(gmpADDRESS* header, vekPtrInt textOrId) {
  gmrHEADER* h = recordOf<gmrHEADER>(header, GM_CLASS_HEADER);
  if (!h || !textOrId) return 0;
  const char* text = vekConvertPtr(reinterpret_cast<const char*>(textOrId));
  vekStrCopy(h->title, UI_HEADER_TITLE, text ? text : "");
  return 1;
}

int32_t gmrProgressProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, createProgress, &result)) return result;
  auto* p = reinterpret_cast<gmrPROGRESS*>(userData);
  if (!p || !self) return 0;
  switch (message) {
    case GMP_DESTROY: destroyProgress(p, self); return 1;
    case GMP_DRAW: drawProgress(p, self); return 1;
    case GMP_TIMER:
    case GMP_SET_FOCUS:
    case GM_MSG_CURSOR_ENTER:
    case GM_MSG_CURSOR_LEAVE:
    case GM_MSG_LEFT_DOWN:
    case GMR_FADE_IN:
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_IN:
    case GMR_PAGE_FADE_OUT: return 1;
    default: return 0;
  }
}

int32_t gmrProgressSetRange(gmpADDRESS* bar, int32_t minimum, int32_t maximum, int32_t step) {
  gmrPROGRESS* p = recordOf<gmrPROGRESS>(bar, GM_CLASS_PROGRESS);
  if (!p || minimum > maximum) return 0;
  p->minimum = minimum;
  p->maximum = maximum;
  p->step = step < 1 ? 1 : step;
  p->value = clampValue(p->value, p);
  return 1;
}

int32_t gmrProgressSetPos(gmpADDRESS* bar, int32_t value) {
  gmrPROGRESS* p = recordOf<gmrPROGRESS>(bar, GM_CLASS_PROGRESS);
  if (!p) return 0;
  p->value = clampValue(value, p);
  return 1;
}

gmpADDRESS* gmrGetProgressBar() { return gmpFindAddress(GM_CLASS_PROGRESS, GM_PROGRESS_NUMBER); }
