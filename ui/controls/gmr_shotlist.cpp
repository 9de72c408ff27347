// The shot list '&SHS': a large picture cross-faded between entries, with
// strips of the neighbours' small pictures either side that slide when the
// current entry changes.
// Depends on the texture manager, the 2D drawing, the picture records and
// the game manager's message ids.
#include "ui/controls/ui_controls.h"

#include "core/framework/vek.h"
#include "core/framework/vekstr.h"
#include "engine/r2d/r2d.h"
#include "engine/txm/txm.h"
#include "game/gm_messages.h"

#include <algorithm>
#include <cstdio>

// ---- types -----------------------------------------------------------------

namespace {

// Set on entries made from picture data, whose textures clear() destroys as well. Textures found
// by name are taken off the hardware and stay with the texture manager.
constexpr uint32_t kOwnsTextures = 0x1;

struct gmrSHOTITEM {
  uint32_t flags;
  char smallName[TXM_NAME_SIZE];
  txmTEXTURE* small;
  char largeName[TXM_NAME_SIZE];
  txmTEXTURE* large;
  int32_t value;
  uint32_t colour;
  // The entry's share of the large picture's alpha, from 0 to 1. The current entry's climbs to 1
  // while the others sink to 0.
  float weight;
};

enum Fade : int32_t { kFadeNone = 0, kFadeOut = 1, kFadeIn = 2 };

// Entries 0 to count - 1 are in use. `current` may be -1 or equal to count, so draw() and timer()
// check it before they index.
struct gmrSHOTLIST {
  int32_t count;
  int32_t current;
  gmrSHOTITEM entries[UI_SHOTLIST_MAX];
  int32_t keepTextures;
  int32_t noClip;
  int32_t hideLarge;
  float largeAlpha;
  float fadeTime;
  gmpRECT left;
  gmpRECT right;
  float step;
  float gap;
  gmpRECT region;
  // 1 after a change forward and -1 after one back, for as long as the strips move, else 0;
  // slideTime is what is left of the move.
  int32_t slide;
  float slideTime;
  int32_t fade;
  float fadeValue;
};

// ---- state -----------------------------------------------------------------

constexpr float kTiny = 0.000001f;
constexpr float kFadeFull = 0.5f;  // the fade value of a fully shown list
// The fade value moves by elapsed time, so 0.5 is also how long a whole fade lasts, and 0.5 * 510
// = 255 gives full alpha.
constexpr float kAlphaPerValue = 510.0f;
constexpr float kCrossFade = 0.3f;
constexpr uint32_t kEntryColour = 0x00FFFFFF;
constexpr gmpRECT kWholeRegion{0.0f, 0.0f, 1.0f, 1.0f};
constexpr int32_t kStripMax = 2 * UI_SHOTLIST_MAX;  // pictures one strip draws at most

// Names the pictures' textures: never restarted, so never reused.
int32_t g_pictureCounter = 0;

// ---- internal functions ----------------------------------------------------

gmrSHOTLIST* recordOf(gmpADDRESS* a) {
  if (!a || a->classId != GM_CLASS_SHOTLIST || gmpFindAddress(a->classId, static_cast<int32_t>(a->number)) != a)
    return nullptr;
  return reinterpret_cast<gmrSHOTLIST*>(a->userData);
}

uint32_t alphaOf(float value) { return static_cast<uint32_t>(std::clamp(value * kAlphaPerValue, 0.0f, 255.0f)); }

void clear(gmrSHOTLIST* l) {
  // With keepTextures set the textures are left as they are; the entries are forgotten either way.
  if (!l->keepTextures)
    for (int32_t i = 0; i < l->count; ++i) {
      gmrSHOTITEM& e = l->entries[i];
      for (txmTEXTURE* t : {e.small, e.large}) {
        if (!t) continue;
        txmDeleteHW(t);
        // Set before the destroy, after which `t` must not be touched. loadByName lifts the flag
        // again when a named picture comes back.
        t->loadFlags |= TXM_LF_EXCLUDED;
        if (e.flags & kOwnsTextures) txmDestroyTexture(t);
      }
    }
  for (int32_t i = 0; i < l->count; ++i) l->entries[i] = gmrSHOTITEM{};
  l->count = 0;
  l->current = -1;
}

txmTEXTURE* loadByName(const char* name) {
  txmTEXTURE* t = txmFind(name);
  if (!t) return nullptr;
  t->loadFlags &= ~TXM_LF_EXCLUDED;
  txmLoadTexture(t, nullptr);
  return t;
}

txmTEXTURE* makePicture(const pxaPICTURE* picture, const char* format, int32_t number) {
  char name[TXM_NAME_SIZE];
  std::snprintf(name, sizeof name, format, static_cast<int>(number));
  // State bits 3 as the player faces have; no file backs the name.
  const txmCREATE create{name, 3, TXM_CF_NEW_SLOT};
  txmTEXTURE* t = txmCreateTexture(&create);
  if (!t) return nullptr;
  // On failure the new texture is destroyed here, so the caller gets either a filled picture or
  // null and has nothing to undo.
  if (txmSetTextureImage(t, picture, 1) != 1) {
    txmDestroyTexture(t);
    return nullptr;
  }
  txmLoadTexture(t, nullptr);
  return t;
}

void timer(gmrSHOTLIST* l) {
  const float dt = gmpElapsedTime;
  // A fade of the whole list holds up everything else: both fade branches return, so the
  // cross-fade and the slide wait until it is over.
  if (l->fade == kFadeOut) {
    l->fadeValue -= dt;
    if (l->fadeValue < 0.0f) {
      l->fadeValue = 0.0f;
      l->fade = kFadeNone;
    }
    return;
  }
  if (l->fade == kFadeIn) {
    l->fadeValue += dt;
    if (l->fadeValue > kFadeFull) {
      l->fadeValue = kFadeFull;
      l->fade = kFadeNone;
    }
    return;
  }
  if (l->current >= 0 && l->current < l->count) {
    gmrSHOTITEM& cur = l->entries[l->current];
    if (cur.weight != 1.0f) {
      // The part of the cross-fade passed in this tick: 0.03 out of a fade time of 0.3 adds 0.1 to
      // the current weight and takes 0.1 from each other one still above zero. A fade time of
      // about zero finishes at once.
      const float grow = l->fadeTime <= kTiny ? 1.0f : dt / l->fadeTime;
      cur.weight = std::min(cur.weight + grow, 1.0f);
      for (int32_t i = 0; i < l->count; ++i) {
        if (i == l->current) continue;
        float& w = l->entries[i].weight;
        // Once the current picture is full the rest are zeroed, so none lingers after a cross-fade
        // that began with uneven weights.
        if (cur.weight >= 0.999999f) w = 0.0f;
        else if (w > kTiny) w = w - grow < kTiny ? 0.0f : w - grow;
        else w = 0.0f;
      }
      // Snapped to exactly 1, because the test above compares with 1.0f to know that the work is
      // done.
      if (cur.weight >= 0.999999f) cur.weight = 1.0f;
    }
  }
  if (l->slide && l->slideTime > 0.0f) {
    l->slideTime -= dt;
    if (l->slideTime <= 0.0f) {
      l->slideTime = 0.0f;
      l->slide = 0;
    }
  }
}

txmTEXTURE* smallOf(const gmrSHOTITEM& e) { return e.small ? e.small : e.large; }

// The second remainder is there because % keeps the sign: with 5 entries, -1 gives (-1 + 5) % 5 =
// 4. The count must not be 0, which draw() ensures by checking `current` against it first.
int32_t wrap(int32_t i, int32_t count) { return ((i % count) + count) % count; }

// One picture of a strip, [x0, x1] wide, cut at `edge` (on the side the
// strip starts from) unless drawn whole.
void stripPicture(const gmrSHOTLIST* l, const gmrSHOTITEM& e, const gmpRECT& strip, float x0, float x1,
                  bool cutLeft, uint32_t alpha) {
  txmTEXTURE* t = smallOf(e);
  if (!t) return;
  r2dRECT rect{x0, strip.y0, x1, strip.y1};
  r2dRECT uv{l->region.x0, l->region.y0, l->region.x1, l->region.y1};
  // Rectangle and art lose the same share, so the picture is not squeezed. With a strip starting
  // at 0.6, a picture from 0.55 to 0.75 loses its left quarter and the left quarter of the region.
  // The strip's far end is not cut: the last picture may hang over it.
  if (!l->noClip && x1 > x0) {
    const float du = uv.right - uv.left;
    if (cutLeft && x0 < strip.x0) {
      uv.left += du * (strip.x0 - x0) / (x1 - x0);
      rect.left = strip.x0;
    } else if (!cutLeft && x1 > strip.x1) {
      uv.right -= du * (x1 - strip.x1) / (x1 - x0);
      rect.right = strip.x1;
    }
  }
  r2dDrawTexRect(&rect, t, (alpha << 24) | (e.colour & 0xFFFFFFu), R2D_ALPHA, &uv);
}

// The right strip walks forward from its left edge; the left strip is its
// mirror image, walking backward from its right edge with the slide's
// direction turned round.
void drawStrip(const gmrSHOTLIST* l, bool rightStrip, uint32_t a) {
  const gmpRECT& strip = rightStrip ? l->right : l->left;
  const float pitch = l->step + l->gap;
  // The gap may be negative as long as the pitch stays above zero; otherwise the walk below would
  // never get nearer to the far edge.
  if (pitch <= 0.0f || l->step <= 0.0f) return;
  // 1 when a slide starts, falling towards 0 as it ends, and 0 at rest.
  const float s = l->slide ? l->slideTime / UI_SHOTLIST_SLIDE : 0.0f;
  const int32_t dir = rightStrip ? l->slide : -l->slide;
  const int32_t walk = rightStrip ? 1 : -1;
  float offset = 0.0f;  // along the walk
  int32_t entry = l->current + walk;
  uint32_t firstAlpha = a;
  if (dir > 0) {
    offset = -(1.0f - s) * pitch;
    firstAlpha = static_cast<uint32_t>(static_cast<float>(a) * s);
  } else if (dir < 0) {
    offset = s * pitch;
    entry = l->current;
    firstAlpha = static_cast<uint32_t>(static_cast<float>(a) * (1.0f - s));
  }
  for (int32_t k = 0; k < kStripMax; ++k) {
    const float along = offset + static_cast<float>(k) * pitch;
    float x0 = 0.0f, x1 = 0.0f;
    if (rightStrip) {
      x0 = strip.x0 + along;
      x1 = x0 + l->step;
      if (x0 >= strip.x1) break;
      // Wholly before the starting edge: the next ones may still show, so the walk goes on instead
      // of ending.
      if (x1 <= strip.x0) continue;
    } else {
      x1 = strip.x1 - along;
      x0 = x1 - l->step;
      if (x1 <= strip.x0) break;
      if (x0 >= strip.x1) continue;
    }
    // Wraps round, so a short list repeats to fill the strip. At rest with 3 entries and entry 0
    // current, the right strip shows 1, 2, 0, 1 and the left one, from its right edge outward, 2,
    // 1, 0, 2.
    const gmrSHOTITEM& e = l->entries[wrap(entry + walk * k, l->count)];
    stripPicture(l, e, strip, x0, x1, rightStrip, k == 0 ? firstAlpha : a);
  }
}

void drawLarge(const gmrSHOTLIST* l, const gmpADDRESS* self, const gmrSHOTITEM& e, float alpha) {
  if (!e.large) return;
  const r2dRECT rect{self->rect.x0, self->rect.y0, self->rect.x1, self->rect.y1};
  const r2dRECT uv{l->region.x0, l->region.y0, l->region.x1, l->region.y1};
  // Clamped before the cast, because converting a negative or too large float to an unsigned
  // integer is undefined and gmrShotListSetLargeAlpha takes its number unchecked.
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
  r2dDrawTexRect(&rect, e.large, (a << 24) | (e.colour & 0xFFFFFFu), R2D_ALPHA, &uv);
}

void draw(const gmrSHOTLIST* l, const gmpADDRESS* self) {
  if (l->current < 0 || l->current >= l->count) return;
  const uint32_t a = alphaOf(l->fadeValue);
  if (l->step != 0.0f) {
    drawStrip(l, true, a);
    drawStrip(l, false, a);
  }
  if (l->hideLarge) return;
  const gmrSHOTITEM& cur = l->entries[l->current];
  const float base = static_cast<float>(a) * l->largeAlpha;
  // During a cross-fade the outgoing pictures go first and the current one over them: with base
  // 200, weights of 0.25 and 0.75 give alphas of 50 and 150.
  if (cur.weight < 1.0f) {
    for (int32_t i = 0; i < l->count; ++i)
      if (i != l->current && l->entries[i].weight != 0.0f)
        drawLarge(l, self, l->entries[i], base * l->entries[i].weight);
    drawLarge(l, self, cur, base * cur.weight);
  } else {
    drawLarge(l, self, cur, base);
  }
}

int32_t create(gmpADDRESS* self) {
  // Zeroed memory leaves `current` at 0, so the first entry added to a new list is current, and
  // timer() brings its large picture in without a call to gmrShotListSetCurrent.
  auto* l = static_cast<gmrSHOTLIST*>(vekCalloc(1, sizeof(gmrSHOTLIST)));
  if (!l) {
    vekLogPrintf(0, "SHOTLIST: No memory\n");
    return 0;
  }
  l->noClip = 1;
  l->largeAlpha = 1.0f;
  l->fadeTime = kCrossFade;
  l->region = kWholeRegion;
  l->fadeValue = kFadeFull;
  gmpSetUserData(self, reinterpret_cast<vekPtrInt>(l));
  gmpSetRect(self, &kWholeRegion);
  self->flags |= GMPA_NOFOCUS;
  return 1;
}

bool add(gmrSHOTLIST* l, txmTEXTURE* small, txmTEXTURE* large, int32_t value, uint32_t flags) {
  gmrSHOTITEM& e = l->entries[l->count];
  e = gmrSHOTITEM{};
  e.flags = flags;
  e.small = small;
  if (small) vekStrCopy(e.smallName, TXM_NAME_SIZE, small->name);
  e.large = large;
  vekStrCopy(e.largeName, TXM_NAME_SIZE, large->name);
  e.value = value;
  e.colour = kEntryColour;
  ++l->count;
  return true;
}

}  // namespace

// ---- public functions ------------------------------------------------------

int32_t gmrShotListProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                        gmpADDRESS* self) {
  int32_t result = 0;
  if (gmrControlPrologue(message, sender, param, userData, self, create, &result)) return result;
  auto* l = reinterpret_cast<gmrSHOTLIST*>(userData);
  if (!l || !self) return 0;
  switch (message) {
    case GMP_DESTROY:
      clear(l);
      vekFree(l);
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER: timer(l); return 1;
    case GMR_DRAW: draw(l, self); return 1;
    case GMR_FADE_IN:
    case GMR_PAGE_FADE_IN:
      l->fade = kFadeIn;
      l->fadeValue = 0.0f;
      return 1;
    case GMR_FADE_OUT:
    case GMR_PAGE_FADE_OUT:
      l->fade = kFadeOut;
      l->fadeValue = kFadeFull;
      return 1;
    case GM_MSG_CURSOR_ENTER:
    case GM_MSG_CURSOR_LEAVE:
    case GM_MSG_LEFT_DOWN:
    case GM_MSG_MENU_ACTIONS: return 1;
    default: return 0;
  }
}

int32_t gmrShotListAddByName(gmpADDRESS* list, const char* smallName, const char* largeName, int32_t value) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l || !largeName || l->count >= UI_SHOTLIST_MAX) return 0;
  txmTEXTURE* small = nullptr;
  if (smallName && !(small = loadByName(smallName))) return 0;
  txmTEXTURE* large = loadByName(largeName);
  if (!large) return 0;
  return add(l, small, large, value, 0) ? 1 : 0;
}

int32_t gmrShotListAddPicture(gmpADDRESS* list, const pxaPICTURE* small, const pxaPICTURE* large, int32_t value) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l || !large || l->count >= UI_SHOTLIST_MAX) return 0;
  // One number serves both pictures of the entry. It is taken before anything can fail, so a
  // failed call uses it up too.
  const int32_t number = g_pictureCounter++;
  txmTEXTURE* s = nullptr;
  if (small && !(s = makePicture(small, UI_SHOTLIST_SMALL_NAME, number))) return 0;
  txmTEXTURE* t = makePicture(large, UI_SHOTLIST_LARGE_NAME, number);
  if (!t) {
    // The small picture is in no entry yet, so clear() would never reach it.
    if (s) txmDestroyTexture(s);
    return 0;
  }
  return add(l, s, t, value, kOwnsTextures) ? 1 : 0;
}

int32_t gmrShotListClear(gmpADDRESS* list) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l) return 0;
  clear(l);
  return 1;
}

int32_t gmrShotListSetLayout(gmpADDRESS* list, const gmpRECT* left, const gmpRECT* right, float step, float gap) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l || !left || !right) return 0;
  l->left = *left;
  l->right = *right;
  l->step = step;
  l->gap = gap;
  return 1;
}

int32_t gmrShotListSetRegion(gmpADDRESS* list, const gmpRECT* region) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l) return 0;
  // Null brings back the whole picture.
  l->region = region ? *region : kWholeRegion;
  return 1;
}

int32_t gmrShotListSetKeepTextures(gmpADDRESS* list, int32_t keep) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l) return 0;
  l->keepTextures = keep;
  return 1;
}

int32_t gmrShotListSetNoClip(gmpADDRESS* list, int32_t noClip) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l) return 0;
  l->noClip = noClip;
  return 1;
}

int32_t gmrShotListSetHideLarge(gmpADDRESS* list, int32_t hide) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l) return 0;
  l->hideLarge = hide;
  return 1;
}

int32_t gmrShotListSetLargeAlpha(gmpADDRESS* list, float alpha) {
  gmrSHOTLIST* l = recordOf(list);
  if (!l) return 0;
  l->largeAlpha = alpha;
  return 1;
}

int32_t gmrShotListIsLargeShown(gmpADDRESS* list) {
  const gmrSHOTLIST* l = recordOf(list);
  return l && !l->hideLarge ? 1 : 0;
}

int32_t gmrShotListSetCurrent(gmpADDRESS* list, int32_t index, int32_t animate) {
  gmrSHOTLIST* l = recordOf(list);
  // -1 is accepted and means no current entry: neither strips nor large picture are drawn.
  if (!l || index < -1 || index >= l->count) return 0;
  if (animate) {
    int32_t dir = 0;
    const int32_t last = l->count - 1;
    // Stepping over either end counts as going on in the same direction: with 5 entries, 4 to 0
    // slides forward and 0 to 4 slides back. `last > 0` keeps a list of one from sliding onto
    // itself.
    if (l->current == last && index == 0 && last > 0) dir = 1;
    else if (l->current == 0 && index == last && last > 0) dir = -1;
    else if (index > l->current) dir = 1;
    else if (index < l->current) dir = -1;
    // The weights are left alone on this path: timer() finds the new current entry below 1 and
    // starts the cross-fade from whatever is showing.
    l->slide = dir;
    if (dir) l->slideTime = UI_SHOTLIST_SLIDE;
  } else {
    l->slide = 0;
    l->slideTime = 0.0f;
    // Without animation the weights jump to their end values, so timer() has nothing left to
    // blend; index -1 zeroes them all.
    for (int32_t i = 0; i < l->count; ++i) l->entries[i].weight = i == index ? 1.0f : 0.0f;
  }
  l->current = index;
  return 1;
}

int32_t gmrShotListCount(gmpADDRESS* list) {
  const gmrSHOTLIST* l = recordOf(list);
  return l ? l->count : 0;
}

int32_t gmrShotListSlide(gmpADDRESS* list) {
  const gmrSHOTLIST* l = recordOf(list);
  return l ? l->slide : 0;
}
