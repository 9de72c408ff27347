// The race cockpit '&CCK': the shared state, the setters the race, the scene
// scripts and the cars feed it through, the class's messages, the timers,
// one slot's drawing (place, lap, clocks, last lap, messages, demo text) and
// the 3D direction arrow.
// Depends on the game manager, the race's guidance, the cars' records, the
// layout store, the texture manager, scene objects, renderer and 2D drawing.
#include "ui/cockpit/ui_cockpit_local.h"

#include "cars/car.h"
#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/font/font.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"
#include "engine/rhw/rhw.h"
#include "engine/scn/scn.h"
#include "engine/svc/svc.h"
#include "engine/txm/txm.h"
#include "game/gm.h"
#include "math/geometry/r3dgeo.h"
#include "race/race.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

// ---- state -----------------------------------------------------------------

const gmrCOCKPITMSG gmrCockpitMessages[GM_COCKPIT_MESSAGES] = {
    {"msg_low_signal", 0.0f, 0.0f, 1.0f, 1.0f, 512.0f, 0}, {"msg_pause", 0.0f, 0.0f, 1.0f, 1.0f, 256.0f, 9},
    {"msg_wrong_way", 0.0f, 0.0f, 1.0f, 1.0f, 512.0f, 0},  {"msg_hits", 0.0f, 0.0f, 1.0f, 0.5f, 256.0f, 3},
    {"msg_hits", 0.0f, 0.5f, 1.0f, 1.0f, 256.0f, 3},       {"msg_321_s_f", 0.0f, 0.0f, 0.25f, 0.5f, 128.0f, 0},
    {"msg_321_s_f", 0.0f, 0.5f, 0.25f, 1.0f, 128.0f, 0},   {"msg_321_s_f", 0.25f, 0.5f, 0.395f, 1.0f, 74.0f, 0},
    {"msg_321_s_f", 0.395f, 0.5f, 1.0f, 1.0f, 310.0f, 5},  {"msg_321_s_f", 0.25f, 0.0f, 1.0f, 0.5f, 384.0f, 0},
    {"msg_bestlap", 0.0f, 0.0f, 1.0f, 1.0f, 512.0f, 0},
};

// A lambda builds the value because a zeroed structure is not enough: laps count from 1, empty
// slots hold GM_COCKPIT_NONE, and the knot position and blink rate need usable values until the
// layout store supplies its own.
gmrCOCKPIT _gmrCockpit = [] {
  gmrCOCKPIT c{};
  for (gmrCOCKPITSLOT& s : c.slots) {
    s.lap = 1;
    s.message = GM_COCKPIT_NONE;
  }
  // Below kClockRunning, so timers() leaves the clock standing until a race start or restart sets
  // it to 0.
  c.raceClock = -1.0f;
  c.layout.splitUzelPosX = 0.2f;
  c.layout.timeLapBlinkInSec = 1.0f;
  c.arrowLocal = r3dMIdentity;
  return c;
}();

namespace {

constexpr vekPtrInt kLayoutStore = VEKCFG_SESSION;
// The player's own switches (direction arrow, list) come from this store, the positions from the
// layout store above.
constexpr vekPtrInt kUserStore = VEKCFG_APP;
constexpr float kUnitX = 1.0f / 800.0f, kUnitY = 1.0f / 600.0f;
// Just under zero, so that a clock set to exactly 0 counts as running while the stopped value -1
// does not.
constexpr float kClockRunning = -0.000001f;
constexpr float kTiny = 0.000001f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLapWhite = 0xFFFFFF, kLapGrey = 0x282828;
constexpr uint32_t kDraw = R2D_ALPHA;
// A slot's pictures: 128 x 128 of an 800 x 600 screen.
constexpr float kPictureW = 0.16f, kPictureH = 0.2133333f;
constexpr r2dRECT kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
// The clock of split slot 1 sits left of the knot, 32 px either side of the
// dividing line, 4 px in from the left and 16 px short of the knot.
constexpr float kClockHalf = 32.0f, kClockLeft = 4.0f, kClockKnotGap = 16.0f;
constexpr float kLapFadeIn = 4.9f, kLapFadeOut = 0.1f, kLapFadeRate = 10.0f;
constexpr r2dRECT kDemoRect{0.3f, 0.125f, 0.7f, 0.1833333f};
// The arrow's keys are whole numbers: the near plane in thousandths, the rest in hundredths.
// Positions are shifted by 200 so that the file needs no negative numbers: 150 becomes (150 - 200)
// * 0.01 = -0.5.
constexpr float kArrowNear = 0.001f, kArrowUnit = 0.01f, kArrowOrigin = 200.0f;
constexpr int32_t kArrowGreenMax = 235, kArrowSteps = 512;
constexpr int32_t kClearDepth = 1;
// The race clock's height is kept for the single screen and the split screen.
constexpr int32_t kTotalSlots = 2;
// The key tables are indexed by slot number, so a table of another length has to stop the build.
static_assert(std::size(UI_KEY_PLACE_POS_X) == UI_COCKPIT_SLOTS &&
              std::size(UI_KEY_TIME_LAP_Y) == UI_COCKPIT_SLOTS &&
              std::size(UI_KEY_MSG_OFFSET_Y) == UI_COCKPIT_SLOTS && std::size(UI_KEY_TIME_TOTAL_Y) == kTotalSlots);

// ---- internal functions ----------------------------------------------------

// A layout value times its unit; a missing key leaves it.
void readFloat(const char* section, const char* key, float unit, float* out) {
  float v = 0.0f;
  if (vekCfgGetFloatIfPresent(kLayoutStore, section, key, &v)) *out = v * unit;
}

// Tells whether the key was there, so that the arrow's camera is changed only for keys that are
// present.
bool readInt(const char* section, const char* key, int32_t* out) {
  return vekCfgGetIntIfPresent(kLayoutStore, section, key, out) != 0;
}

void readPositions(const char* const* keysX, const char* const* keysY, r2dV* pos) {
  for (int32_t s = 0; s < UI_COCKPIT_SLOTS; ++s) {
    readFloat(UI_SECTION_COCKPIT, keysX[s], kUnitX, &pos[s].x);
    readFloat(UI_SECTION_COCKPIT, keysY[s], kUnitY, &pos[s].y);
  }
}

// Runs on GM_RELOAD_PARAMS; until then the slots draw with the initial layout. Slot 0 takes its
// message offset from the main section, the two split slots from the split section.
void readLayout() {
  gmrCOCKPITLAYOUT& l = _gmrCockpit.layout;
  readPositions(UI_KEY_PLACE_POS_X, UI_KEY_PLACE_POS_Y, l.placePos);
  readPositions(UI_KEY_LAP_POS_X, UI_KEY_LAP_POS_Y, l.lapPos);
  readPositions(UI_KEY_LAP_NUM_POS_X, UI_KEY_LAP_NUM_POS_Y, l.lapNumPos);
  readFloat(UI_SECTION_COCKPIT, UI_KEY_MSG_OFFSET_Y[0], kUnitY, &l.msgOffsetY[0]);
  readFloat(UI_SECTION_COCKPIT_SPLIT, UI_KEY_MSG_OFFSET_Y[1], kUnitY, &l.msgOffsetY[1]);
  readFloat(UI_SECTION_COCKPIT_SPLIT, UI_KEY_MSG_OFFSET_Y[2], kUnitY, &l.msgOffsetY[2]);
  readFloat(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_KNOT_X, 1.0f, &l.splitUzelPosX);
  readFloat(UI_SECTION_COCKPIT_TIME, UI_KEY_LAP_BLINK, 1.0f, &l.timeLapBlinkInSec);
  for (int32_t s = 0; s < kTotalSlots; ++s)
    readFloat(UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_TOTAL_Y[s], kUnitY, &l.timeTotalPosY[s]);
  for (int32_t s = 0; s < UI_COCKPIT_SLOTS; ++s)
    readFloat(UI_SECTION_COCKPIT_TIME, UI_KEY_TIME_LAP_Y[s], kUnitY, &l.timeLapPosY[s]);
}

// The keys of section "arrow" that are present, in their order.
void readArrowLayout() {
  r3dCamera* cam = _gmrCockpit.arrowCamera;
  // The camera exists only between GMP_CREATE and GMP_DESTROY, while the messages that lead here
  // can come outside that span.
  if (!cam) return;
  const char* s = UI_SECTION_ARROW;
  int32_t v = 0;
  if (readInt(s, UI_KEY_ARROW_NEAR, &v)) r3dCameraSetNear(cam, float(v) * kArrowNear);
  if (readInt(s, UI_KEY_ARROW_ANGLE, &v)) r3dCameraSetFOVV(cam, float(v), 1.0f);
  int32_t cx = 0, cy = 0, len = 0;
  // The viewport changes only when all three keys are present. They give the square's centre and
  // side in hundredths of the screen: 50, 15 and 20 span 0.40 to 0.60 across and 0.05 to 0.25
  // down. The camera takes pixels, so this has to run again after a change of screen size.
  if (readInt(s, UI_KEY_ARROW_CX, &cx) && readInt(s, UI_KEY_ARROW_CY, &cy) && readInt(s, UI_KEY_ARROW_LEN, &len)) {
    const float l = float(len) * kArrowUnit;
    const r2dRECT square{float(cx) * kArrowUnit - l * 0.5f, float(cy) * kArrowUnit - l * 0.5f,
                         float(cx) * kArrowUnit + l * 0.5f, float(cy) * kArrowUnit + l * 0.5f};
    r2dRECT px;
    r2dToScreenRect(&square, &px);
    r3dCameraSetViewport(cam, px.left, px.top, px.right - px.left, px.bottom - px.top);
  }
  int32_t y = 0, z = 0;
  // Both reads are made before the test: joined by || in the condition, a Y that is present would
  // keep Z from being read.
  const bool hasY = readInt(s, UI_KEY_ARROW_POS_Y, &y), hasZ = readInt(s, UI_KEY_ARROW_POS_Z, &z);
  if (hasY || hasZ)
    r3dCameraSetPosition(cam, 0.0f, (float(y) - kArrowOrigin) * kArrowUnit,
                         (float(z) - kArrowOrigin) * kArrowUnit);
  if (readInt(s, UI_KEY_ARROW_DIR, &v)) {
    // The key is in degrees and turns the vector in the YZ plane: 90 gives (0, 1, 0) and 180 gives
    // (0, 0, 1).
    const float a = (float(v) - 90.0f) * float(M_PI) / 180.0f;
    const r3dV at{0.0f, std::cos(a), std::sin(a)};
    r3dCameraLookAt(cam, &at);
  }
  r3dCameraUpdate(cam);
}

// The slot is a reference, so a hit is cached in the shared state. A miss leaves it null and the
// next call searches again, which lets a texture that turns up later still be drawn.
txmTEXTURE* find(txmTEXTURE*& slot, const char* name) {
  if (!slot) slot = txmFind(name);
  return slot;
}

// The name is written only while the slot is unfound: the cockpit asks every frame.
txmTEXTURE* placeTexture(int32_t place) {
  // The place counts from 0 and must lie below UI_COCKPIT_PLACES, which the callers check; the
  // texture's name counts from 1.
  if (txmTEXTURE* found = _gmrCockpit.places[place]) return found;
  char name[32];
  std::snprintf(name, sizeof name, UI_TEX_PLACE, int(place + 1));
  return find(_gmrCockpit.places[place], name);
}

// Cached by message, not by texture name: several messages are cut out of one picture by their own
// texture coordinates. The id must be a valid index of the table.
txmTEXTURE* messageTexture(int32_t id) { return find(_gmrCockpit.messages[id], gmrCockpitMessages[id].texture); }

void findTextures() {
  for (int32_t p = 0; p < UI_COCKPIT_PLACES; ++p) placeTexture(p);
  find(_gmrCockpit.lap, UI_TEX_LAP);
  for (int32_t m = 0; m < GM_COCKPIT_MESSAGES; ++m) messageTexture(m);
}

void forgetTextures() {
  std::fill(std::begin(_gmrCockpit.places), std::end(_gmrCockpit.places), nullptr);
  std::fill(std::begin(_gmrCockpit.messages), std::end(_gmrCockpit.messages), nullptr);
  _gmrCockpit.lap = _gmrCockpit.knot = _gmrCockpit.arrows = nullptr;
}

// The parts point into the arrow's own tree, so the three pointers are always dropped together.
void forgetArrow() {
  _gmrCockpit.arrow = nullptr;
  _gmrCockpit.arrowParts[0] = _gmrCockpit.arrowParts[1] = nullptr;
}

bool timeTrial() { return (gmRaceFlags & GM_RACE_FLAG_GHOSTS) != 0; }
bool splitMode(int32_t mode) { return mode == GM_MODE_SPLIT || mode == GM_MODE_SPLIT_LAG; }

// Slot 0 and 1 for player 0, slot 2 for player 1.
template <typename F>
void forSlotsOf(int32_t player, F f) {
  // Slot 0 is player 0's whole-screen view and slot 1 the same player's half of the split screen.
  // Both are kept up to date, so either mode finds current data. Other player numbers change
  // nothing.
  if (player == 0) {
    f(_gmrCockpit.slots[0]);
    f(_gmrCockpit.slots[1]);
  } else if (player == 1) {
    f(_gmrCockpit.slots[2]);
  }
}

void timers(float dt) {
  if (_gmrCockpit.raceClock >= kClockRunning) _gmrCockpit.raceClock += dt;
  for (gmrCOCKPITSLOT& s : _gmrCockpit.slots) {
    if (s.message != GM_COCKPIT_NONE) {
      s.msgRemaining -= dt;
      // A message holds its slot through the pause after it has gone from the screen. Shown for 2
      // s with a pause of 3 s, msgRemaining runs from 2 down to -3; drawing stops at 0, and until
      // the slot is freed gmrCockpitShowMessage refuses the same message. A condition reported
      // every frame therefore shows at intervals instead of without end.
      if (s.msgRemaining < -s.msgPause) s.message = GM_COCKPIT_NONE;
    }
    if (s.lastLapShow > 0.0f) s.lastLapShow -= dt;
  }
}

// Place, lap and lap time are left alone; the next gmrCockpitSetStanding overwrites them.
void restart() {
  _gmrCockpit.wrongWay[0] = _gmrCockpit.wrongWay[1] = 0;
  for (gmrCOCKPITSLOT& s : _gmrCockpit.slots) {
    s.lastLapShow = s.msgRemaining = s.msgPause = s.msgDuration = 0.0f;
    s.msgFirst = 0;
    s.message = GM_COCKPIT_NONE;
  }
  _gmrCockpit.raceClock = 0.0f;
  // Must be cleared here, because gmrCockpitSetStanding only ever raises it.
  _gmrCockpit.totalTime = 0.0f;
}

// The map's arrow and its parts, the split textures; 0 after an error.
int32_t initMap(const gmMAPRECORD* map) {
  // The last map's state is cleared before anything can fail, so that an early return leaves no
  // pointer to an old arrow. Drawing copes with a null arrow.
  _gmrCockpit.listCount = 0;
  for (gmrCOCKPITSLOT& s : _gmrCockpit.slots) s.message = GM_COCKPIT_NONE;
  _gmrCockpit.wrongWay[0] = _gmrCockpit.wrongWay[1] = 0;
  forgetArrow();
  // A scene given through gmrCockpitSetScene goes before the game's own.
  scnSCENE* scene = _gmrCockpit.scene ? _gmrCockpit.scene : gmGetScene();
  // A map file keeps its own arrow below its tree.
  scnPROTO* proto = gmfFindProtoName(map ? map->fileRoot : nullptr, scene, UI_COCKPIT_ARROW);
  if (!proto) return 0;
  scnINSTANCE* arrow = scnCreateInstProto(scene, proto, nullptr);
  if (!arrow) {
    vekError("can'create cockpit arrow");
    return 0;
  }
  objINSTANCE* a = objFindName(arrow->tree, UI_COCKPIT_ARROW_PART1);
  objINSTANCE* b = objFindName(arrow->tree, UI_COCKPIT_ARROW_PART2);
  if (!a || !b) {
    vekError("can't locate extru9 and extru9_3 on cockpit arrow");
    return 0;
  }
  a->flags |= OBJ_CHANGED;
  b->flags |= OBJ_CHANGED;
  // Stored only once both parts are found, so that the arrow and its parts are set together or not
  // at all.
  _gmrCockpit.arrow = arrow;
  _gmrCockpit.arrowParts[0] = a;
  _gmrCockpit.arrowParts[1] = b;
  // The model's own matrix is saved here because drawArrow overwrites the node each frame and
  // starts again from this copy.
  _gmrCockpit.arrowLocal = arrow->tree->child ? arrow->tree->child->local : r3dMIdentity;
  _gmrCockpit.raceClock = -1.0f;
  if (!find(_gmrCockpit.knot, UI_TEX_SPLIT_KNOT)) {
    vekError("Can't find \"%s\" texture", UI_TEX_SPLIT_KNOT);
    return 0;
  }
  if (!find(_gmrCockpit.arrows, UI_TEX_SPLIT_ARROWS)) {
    vekError("Can't find \"%s\" texture", UI_TEX_SPLIT_ARROWS);
    return 0;
  }
  return 1;
}

// Read every frame: each key keeps its record.
int32_t userSetting(vekCFGKEPT* kept, const char* key) {
  int32_t v = 0;
  // A missing key counts as 0, which leaves the feature off.
  return vekCfgGetIntKeptQuiet(kept, kUserStore, UI_COCKPIT_SETTINGS, key, &v) ? v : 0;
}

void setViewCamera() {
  if (_gmrCockpit.viewCamera)
    r3dCameraSetViewport(_gmrCockpit.viewCamera, 0.0f, 0.0f, _gmrCockpitW(), _gmrCockpitH());
}

// gmrCockpitZoomRect: the rectangle scaled about its centre.
bool zoomRect(r2dRECT* r, float scale) {
  // False means too small to draw, as in the first instant of a zoom. Otherwise the size changes
  // and the centre stays: 0.2 to 0.8 at scale 0.5 becomes 0.35 to 0.65.
  if (scale < kTiny) return false;
  if (std::fabs(scale - 1.0f) <= kTiny) return true;
  const float cx = (r->left + r->right) * 0.5f, cy = (r->top + r->bottom) * 0.5f;
  const float hw = (r->right - r->left) * 0.5f * scale, hh = (r->bottom - r->top) * 0.5f * scale;
  *r = r2dRECT{cx - hw, cy - hh, cx + hw, cy + hh};
  return true;
}

void drawMessage(int32_t id, float scale, int32_t slot) {
  txmTEXTURE* t = messageTexture(id);
  if (!t) return;
  const gmrCOCKPITMSG& m = gmrCockpitMessages[id];
  const float w = m.width * kUnitX, h = UI_SIGN_HEIGHT * kUnitY;
  // Twice the height of each slot's middle, since the halving comes below: the whole screen
  // centres at 0.5, the split halves at 0.25 and 0.75.
  const float centre[UI_COCKPIT_SLOTS] = {1.0f, 0.5f, 1.5f};
  const float x0 = (1.0f - w) * 0.5f;
  const float y0 = (centre[slot] - h) * 0.5f + _gmrCockpit.layout.msgOffsetY[slot];
  r2dRECT r{x0, y0, x0 + w, y0 + h};
  if (!zoomRect(&r, scale)) return;
  const r2dRECT uv{m.u0, m.v0, m.u1, m.v1};
  r2dDrawTexRect(&r, t, kWhite, kDraw, &uv);
}

void drawPicture(txmTEXTURE* t, const r2dV& at) {
  if (!t) return;
  const r2dRECT r{at.x, at.y, at.x + kPictureW, at.y + kPictureH};
  r2dDrawTexRect(&r, t, kWhite, kDraw, &kWholeTexture);
}

void drawLastLap(const gmrCOCKPITSLOT& s, int32_t slot) {
  fontFONT* font = _gmrCockpitTextFont();
  if (!font) return;
  char time[32], text[128];
  gmrTimeToText(s.lastLapTime, time, sizeof time, UI_TIME_LAP);
  // The text's id travels in the place of a pointer and vekConvertPtr turns it into the string. A
  // null result is replaced below, because "%s" must not be given one.
  const char* caption = vekConvertPtr(reinterpret_cast<const char*>(vekPtrInt(DROVAK_TEXT_LAST_LAP)));
  std::snprintf(text, sizeof text, "%s %s", caption ? caption : "", time);
  // The remaining time times the blink rate is rounded to the nearest whole number; even is white,
  // odd is grey. At rate 1, 3.6 s left rounds to 4 and is white, 3.3 s rounds to 3 and is grey. A
  // larger rate blinks faster.
  const float v = s.lastLapShow * _gmrCockpit.layout.timeLapBlinkInSec;
  const float n = std::trunc(v);
  // A float parity: the blink rate is outside data and may be any size.
  const float phase = std::fmod(std::fabs(n + (v - n >= 0.5f ? 1.0f : 0.0f)), 2.0f);
  const uint32_t rgb = phase < 0.5f ? kLapWhite : kLapGrey;
  float alpha = 1.0f;
  if (s.lastLapShow > kLapFadeIn) alpha = 1.0f - (UI_LAP_TIME_SHOW - s.lastLapShow) * kLapFadeRate;
  else if (s.lastLapShow < kLapFadeOut) alpha = s.lastLapShow * kLapFadeRate;
  // Rounding must not push the value outside 0..1, as converting a negative float to unsigned is
  // undefined. With 0.05 s left alpha is 0.5, which becomes 127.
  alpha = std::clamp(alpha, 0.0f, 1.0f);
  const uint32_t a = uint32_t(alpha * 255.0f);
  const float W = _gmrCockpitW(), H = _gmrCockpitH();
  _gmrCockpitTextPix(font, text, r2dRECT{0.0f, _gmrCockpit.layout.timeLapPosY[slot] * H, W, H}, FONT_CENTER,
                     (a << 24) | rgb);
}

// The messages the car itself asks for, through the priority rule.
void carMessages(scnINSTANCE* object, int32_t player) {
  const carCAR_DATA* car = carOf(object);
  // Once the car has finished, its signal, hits and direction no longer raise messages.
  if (!car || (car->setup && car->setup->raceState == RACE_FINISHED)) return;
  // The order of the tests picks at most one request a frame; the message table's priorities then
  // decide whether it may replace what the slot holds. Asking again every frame is harmless, since
  // a message already in the slot is not restarted.
  if (car->world.signalLost)
    gmrCockpitShowMessage(player, GM_COCKPIT_LOW_SIGNAL, UI_SIGN_CAR_SHOW, 0.0f, GM_COCKPIT_PLAIN);
  else if (car->heavyHit)
    gmrCockpitShowMessage(player, GM_COCKPIT_HARD_HIT, UI_SIGN_CAR_SHOW, 0.0f, GM_COCKPIT_PLAIN);
  else if (car->lightHit)
    gmrCockpitShowMessage(player, GM_COCKPIT_LIGHT_HIT, UI_SIGN_CAR_SHOW, 0.0f, GM_COCKPIT_PLAIN);
  else if (_gmrCockpit.wrongWay[player])
    gmrCockpitShowMessage(player, GM_COCKPIT_WRONG_WAY, UI_SIGN_WRONG_WAY_SHOW, UI_SIGN_WRONG_WAY_PAUSE,
                          GM_COCKPIT_ZOOM);
}

void drawSlotMessage(gmrCOCKPITSLOT& s, int32_t slot) {
  // A remaining time of zero or less is the pause after a message: the slot is still taken but
  // nothing is drawn.
  if (s.message < 0 || s.message >= GM_COCKPIT_MESSAGES || !(s.msgRemaining > 0.0f)) return;
  float scale = 1.0f;
  if (s.msgMode == GM_COCKPIT_ZOOM) {
    // The sign grows from nothing to full size over the first m seconds. With a duration of 2 and
    // m = 0.5, 1.75 s left gives 0.25 / 0.5 = half size. The minimum lets a message shorter than
    // the zoom time still reach full size by its end, and the test of m avoids dividing by zero.
    const float m = std::min(s.msgDuration, UI_SIGN_ZOOM_TIME);
    if (s.msgRemaining > s.msgDuration - m && m > 0.0f) scale = (s.msgDuration - s.msgRemaining) / m;
  }
  // The notice goes out on the first frame the sign is drawn, once for each showing. Player 0's
  // message sits in two slots, but only the slot being drawn gets here, so one notice is sent.
  if (s.message == GM_COCKPIT_WRONG_WAY && s.msgFirst) {
    if (gmpADDRESS* acp = gmpFindAddress(GM_ADR_ACP, 0)) gmpSend(acp, GM_ACP_NOTICE, nullptr, nullptr);
    s.msgFirst = 0;
  }
  drawMessage(s.message, scale, slot);
}

// Five blinks in the first ten seconds: on in (1, 2), (3, 4), (5, 6),
// (7, 8) and above 9.
bool demoTextOn(float clock) {
  // A stopped clock of -1 falls in none of the intervals and shows no text.
  if (clock > 9.0f) return true;
  for (int32_t k = 1; k <= 7; k += 2)
    if (clock > float(k) && clock < float(k + 1)) return true;
  return false;
}

void drawArrow() {
  gmrCOCKPIT& c = _gmrCockpit;
  if (splitMode(gmGetGameMode()) || !carOf(gmGetPlayerInst(0)) || !c.arrowCamera) return;
  float angle = 0.0f, progress = 0.0f, alpha = 0.0f;
  int32_t visible = 0;
  const gmrCOCKPITGUIDE guide = c.guide ? c.guide : raceGuideGet;
  // When the guide has no answer the arrow's view is not opened at all; when it answers "not
  // visible" the view is still opened and its depth cleared, only without the arrow.
  if (!guide(0, &angle, nullptr, &progress, &alpha, &visible)) return;
  visible = visible && c.arrow;
  if (visible) {
    r3dM m;
    r3dMSetRotY(&m, angle);
    scnSetMatrix(c.arrow, &m, R3D_SET);
    // The tree's root is the placement, which the scene copies over it
    // before a render; the alpha scales the model's first node below it,
    // from the map's own matrix each frame so that it never builds up.
    if (objINSTANCE* first = c.arrow->tree->child) {
      first->local = c.arrowLocal;
      r3dMScale(&first->local, alpha, alpha, alpha, R3D_LOCAL);
    }
    // Written so that a progress that is not a number also becomes 0.
    const float x = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
    const int32_t k = int32_t(x * float(kArrowSteps));
    // The colour runs from red through yellow to green: progress 0 gives red 255, green 0; 0.5
    // gives k = 256, so red 255, green 235; 1 gives red 0, green 235.
    const uint32_t red = uint32_t(std::min(kArrowSteps - k, 255)), green = uint32_t(std::min(k, kArrowGreenMax));
    const uint32_t colour = 0xFF000000u | (red << 16) | (green << 8);
    for (objINSTANCE* part : c.arrowParts)
      if (part) part->color = colour;
  }
  r3dCamera* cam = c.arrowCamera;
  // The arrow has a view of its own, and clearing the depth inside its rectangle keeps what was
  // drawn there before from hiding it.
  rendBeginView(cam);
  // The viewport is whole pixels kept in floats (0.7 x 600 is 419.99997):
  // rounded, not cut.
  rhwClear(kClearDepth, 0, 0, int32_t(std::lround(cam->viewportX)), int32_t(std::lround(cam->viewportY)),
           int32_t(std::lround(cam->viewportX + cam->viewportW)),
           int32_t(std::lround(cam->viewportY + cam->viewportH)));
  if (visible) {
    rendRenderInst(c.arrow, nullptr);
    rendFlushDeferred();
  }
  rendEndView();
}

void draw() {
  // Without a car for player 0 nothing of the cockpit is drawn.
  if (!carOf(gmGetPlayerInst(0))) return;
  r3dCamera* view = _gmrCockpit.viewCamera;
  if (view) rendBeginView(view);
  if (splitMode(gmGetGameMode())) _gmrCockpitDrawSplit();
  else _gmrCockpitDrawPlayer(-1);
  if (view) rendEndView();
  // Comes after rendEndView because drawArrow opens a view with its own camera.
  if (_gmrCockpitDirectArrow()) drawArrow();
}

int32_t create(gmpADDRESS* self) {
  const gmpRECT whole{0.0f, 0.0f, 1.0f, 1.0f};
  gmpSetRect(self, &whole);
  gmpSetColor(self, kWhite);
  if (!_gmrCockpit.arrowCamera) _gmrCockpit.arrowCamera = r3dCameraCreate();
  // Needs the camera made just above; without one it returns at once.
  readArrowLayout();
  return 1;
}

// Messages that arrive without an address concern the class. The view camera lives as long as the
// class, while the arrow's camera is made and destroyed with the address.
int32_t classMessage(uint32_t message) {
  switch (message) {
    case GMP_INIT_APP:
      if (!_gmrCockpit.viewCamera) _gmrCockpit.viewCamera = r3dCameraCreate();
      setViewCamera();
      return 1;
    case GMP_TERM_APP:
      if (_gmrCockpit.viewCamera) r3dCameraDestroy(_gmrCockpit.viewCamera);
      _gmrCockpit.viewCamera = nullptr;
      // The texture manager's slots go with the program's end.
      forgetTextures();
      forgetArrow();
      return 1;
    default: return 1;
  }
}

}  // namespace

// ---- internal functions shared by the module's files ---------------------------

fontFONT* _gmrCockpitDigitFont() { return _gmrCockpit.digits ? _gmrCockpit.digits : gmGetFont(GM_FONT_DIGITS); }
// The font is chosen at each call, so a change through gmrCockpitSetFonts shows at the next draw
// and a null there brings back the game's font.
fontFONT* _gmrCockpitTextFont() { return _gmrCockpit.text ? _gmrCockpit.text : gmGetFont(GM_FONT_SMALL); }
float _gmrCockpitW() { return float(r2dGetScreenWidth()); }
float _gmrCockpitH() { return float(r2dGetScreenHeight()); }

// Takes pixels, where _gmrCockpitText takes fractions of the screen. A null font or text draws
// nothing.
void _gmrCockpitTextPix(fontFONT* font, const char* text, const r2dRECT& px, uint32_t flags, uint32_t colour) {
  if (font && text) fontDrawText(font, text, &px, flags, colour);
}

void _gmrCockpitText(fontFONT* font, const char* text, const r2dRECT& rect, uint32_t flags, uint32_t colour) {
  r2dRECT px;
  r2dToScreenRect(&rect, &px);
  _gmrCockpitTextPix(font, text, px, flags, colour);
}

int32_t _gmrCockpitDirectArrow() {
  static vekCFGKEPT kept{};
  return userSetting(&kept, UI_COCKPIT_DIRECT_ARROW) != 0 ? 1 : 0;
}

void _gmrCockpitDrawPlayer(int32_t row) {
  gmrCOCKPIT& c = _gmrCockpit;
  // Row -1 is the whole screen (slot 0, player 0); rows 0 and 1 are the split halves (slots 1 and
  // 2, players 0 and 1).
  const int32_t slot = row + 1, player = row < 0 ? 0 : row;
  if (slot < 0 || slot >= UI_COCKPIT_SLOTS) return;
  gmrCOCKPITSLOT& s = c.slots[slot];
  const gmrCOCKPITLAYOUT& l = c.layout;
  if (s.place >= 0 && s.place < UI_COCKPIT_PLACES) drawPicture(placeTexture(s.place), l.placePos[slot]);
  drawPicture(find(c.lap, UI_TEX_LAP), l.lapPos[slot]);
  fontFONT* digits = _gmrCockpitDigitFont();
  char text[64];
  const bool trial = timeTrial();
  // "%i" or "%i/%i" in decimal, without the formatter's cost every frame.
  char* end = text;
  // A time trial and GM_MODE_SPLIT_LAG show the lap alone. std::to_chars writes no terminator, so
  // the end is tracked and closed by hand; two numbers of at most 11 characters and a slash fit
  // the buffer easily.
  if (trial || gmGetGameMode() == GM_MODE_SPLIT_LAG) {
    end = std::to_chars(text, text + sizeof text, s.lap).ptr;
  } else {
    const int32_t laps = gmGetNLaps();
    // The lap shown is held at the total: lap 4 of 3 still reads "3/3".
    end = std::to_chars(text, text + sizeof text, std::min(s.lap, laps)).ptr;
    *end++ = '/';
    end = std::to_chars(end, text + sizeof text, laps).ptr;
  }
  *end = 0;
  _gmrCockpitText(digits, text, r2dRECT{l.lapNumPos[slot].x, l.lapNumPos[slot].y, 1.0f, 1.0f}, FONT_PROPORTIONAL,
                  kWhite);
  // Slot 2 draws no clock: the split screen has one, drawn with slot 1 beside the knot.
  if (slot < 2) {
    gmrTimeToText(trial ? s.lapTime : c.totalTime, text, sizeof text, UI_TIME_LAP);
    if (slot == 0) {
      _gmrCockpitText(digits, text, r2dRECT{0.0f, l.timeTotalPosY[0], 1.0f, 1.0f}, FONT_CENTER | FONT_PROPORTIONAL,
                      kWhite);
    } else {
      const float W = _gmrCockpitW(), H = _gmrCockpitH();
      const float y = l.timeTotalPosY[1];
      // The gaps are real pixels and the knot position a fraction, hence the divisions. At 800 x
      // 600 with the knot at 0.2, the box runs from 0.005 to 0.18 across and about 0.447 to 0.553
      // down, before y is added.
      const r2dRECT r{kClockLeft / W, 0.5f - kClockHalf / H + y, l.splitUzelPosX - kClockKnotGap / W,
                      0.5f + kClockHalf / H + y};
      _gmrCockpitText(digits, text, r, FONT_VCENTER | FONT_CENTER | FONT_PROPORTIONAL, kWhite);
    }
  }
  if (s.lastLapShow > 0.0f) drawLastLap(s, slot);
  // Before the drawing, so that a message the car asks for appears in the same frame.
  carMessages(gmGetPlayerInst(player), player);
  drawSlotMessage(s, slot);
  if (c.raceClock < UI_DEMO_TEXT_TIME && gmfIsDemoRace() && demoTextOn(c.raceClock)) {
    const char* demo = vekConvertPtr(reinterpret_cast<const char*>(vekPtrInt(DROVAK_TEXT_DEMO_RACE)));
    _gmrCockpitText(_gmrCockpitTextFont(), demo, kDemoRect, FONT_CENTER | FONT_PROPORTIONAL, kWhite);
  }
  static vekCFGKEPT showList{};
  if (slot == 0 && userSetting(&showList, UI_COCKPIT_SHOW_LIST)) _gmrCockpitDrawList();
}

// ---- public functions ------------------------------------------------------

// Frame broadcasts the procedure answers with 0 and nothing done, stated to
// the framework when its address is made: a broadcast passes it by.
const uint32_t kCockpitQuiet[] = {GMP_DRAW, GMP_AFTER_CAMERA_CHANGE, GMP_RENDER, GM_FRAME_TICK2, GM_FRAME_TICK3};

int32_t gmrCockpitProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                       gmpADDRESS* self) {
  int32_t result = 0;
  if (gmpIsSystemMessage(message, sender, param, userData, self, &result)) return result;
  if (message == GMP_CREATE) {
    if (!self) return 0;
    // A message given a case in the switch below has to leave this list, or its broadcasts will
    // not arrive here.
    gmpSetQuietMessages(gmrCockpitProc, kCockpitQuiet, static_cast<int32_t>(std::size(kCockpitQuiet)));
    return create(self);
  }
  if (!self) return classMessage(message);
  switch (message) {
    case GMP_DESTROY:
      if (_gmrCockpit.arrowCamera) r3dCameraDestroy(_gmrCockpit.arrowCamera);
      _gmrCockpit.arrowCamera = nullptr;
      gmpSetUserData(self, 0);
      return 1;
    case GMP_TIMER: timers(gmpElapsedTime); return 1;
    case GMP_DRAW_ITEM: draw(); return 1;
    case GM_MSG_ACQUIRE_DRAW:
      if (self->flags & GMPA_ENABLED) gmrDrawCornerCaption(DROVAK_TEXT_UNLOADING);
      return 1;
    case GMP_INIT_APP: findTextures(); return 1;
    case GMP_INIT_MAP: return initMap(GMP_INIT_MAP.read(param));
    // The arrow, the knot and the split arrows are looked up anew by initMap for each map; the
    // other textures stay cached until GMP_TERM_APP.
    case GMP_TERM_MAP:
      forgetArrow();
      _gmrCockpit.knot = _gmrCockpit.arrows = nullptr;
      _gmrCockpit.listCount = 0;
      return 1;
    case GMP_INIT:
      _gmrCockpit.totalTime = 0.0f;
      readArrowLayout();
      return 1;
    case GMP_SET_USERDATA:
    case GMP_TIMER_CLASS:
    case GMP_TERM: return 1;
    case GM_MSG_SCREEN_SIZE:
      // Both cameras keep their viewports in pixels, so each is worked out again for the new size.
      setViewCamera();
      readArrowLayout();
      return 1;
    case GM_RELOAD_PARAMS:
      readArrowLayout();
      readLayout();
      return 1;
    // Starts the clock that initMap stopped. A restart does the same and also clears messages and
    // wrong-way marks.
    case GM_RACE_START:
      _gmrCockpit.totalTime = 0.0f;
      _gmrCockpit.raceClock = 0.0f;
      return 1;
    case GM_RACE_RESTART: restart(); return 1;
    default: return 0;
  }
}

void gmrCockpitShowMessage(int32_t player, int32_t message, float showTime, float pauseAfter, int32_t mode) {
  if (message < GM_COCKPIT_NONE || message >= GM_COCKPIT_MESSAGES) return;
  forSlotsOf(player, [&](gmrCOCKPITSLOT& s) {
    // Covers the pause too: a repeated request neither extends the message nor shows it early.
    if (s.message == message) return;
    // Only a strictly higher priority holds its place, so an equal one is replaced: the pause sign
    // (9) keeps out a hit (3), while two signs of priority 0 replace each other. GM_COCKPIT_NONE
    // clears the slot whatever it holds.
    if (s.message != GM_COCKPIT_NONE && message != GM_COCKPIT_NONE &&
        gmrCockpitMessages[s.message].priority > gmrCockpitMessages[message].priority)
      return;
    s.message = message;
    s.msgMode = mode;
    s.msgRemaining = s.msgDuration = showTime;
    s.msgPause = pauseAfter;
    s.msgFirst = 1;
  });
}

void gmrCockpitShowLapTime(int32_t player, float time) {
  // Any player other than 0 counts as player 1 here, whereas the other setters ignore numbers
  // above 1.
  forSlotsOf(player ? 1 : 0, [&](gmrCOCKPITSLOT& s) {
    s.lastLapTime = time;
    s.lastLapShow = UI_LAP_TIME_SHOW;
  });
}

void gmrCockpitSetStanding(const raceCAR_INFO* entry, int32_t player) {
  if (!entry) return;
  // The race clock shown is the longest race time reported by any entry, even one whose player has
  // no slot. It does not run backwards when a car with a shorter time reports later.
  _gmrCockpit.totalTime = std::max(_gmrCockpit.totalTime, entry->raceTime);
  forSlotsOf(player, [&](gmrCOCKPITSLOT& s) {
    s.place = entry->place;
    s.lap = entry->lap;
    s.lapTime = entry->lapTime;
  });
}

void gmrCockpitSetWrongWay(int32_t player, int32_t wrongWay) {
  // The range is checked because the number indexes the array directly.
  if (player >= 0 && player < UI_COCKPIT_PLAYERS) _gmrCockpit.wrongWay[player] = wrongWay;
}

void gmrCockpitRestartTimer() {}

const gmrCOCKPITSLOT* gmrCockpitSlot(int32_t slot) {
  // Points into the live state, so the values change as the race goes on; null for a slot out of
  // range.
  return slot >= 0 && slot < UI_COCKPIT_SLOTS ? &_gmrCockpit.slots[slot] : nullptr;
}

// Negative from the loading of a map until its race starts.
float gmrCockpitRaceClock() { return _gmrCockpit.raceClock; }
float gmrCockpitTotalTime() { return _gmrCockpit.totalTime; }

void gmrCockpitSetFonts(fontFONT* digits, fontFONT* text) {
  _gmrCockpit.digits = digits;
  _gmrCockpit.text = text;
}

// Takes effect at the next GMP_INIT_MAP, where the arrow is created; null goes back to the game's
// scene.
void gmrCockpitSetScene(scnSCENE* scene) { _gmrCockpit.scene = scene; }
// Null goes back to raceGuideGet.
void gmrCockpitSetGuide(gmrCOCKPITGUIDE guide) { _gmrCockpit.guide = guide; }
r3dCamera* gmrCockpitArrowCamera() { return _gmrCockpit.arrowCamera; }
// Null between maps and after a map whose arrow or parts were not found.
scnINSTANCE* gmrCockpitArrow() { return _gmrCockpit.arrow; }
