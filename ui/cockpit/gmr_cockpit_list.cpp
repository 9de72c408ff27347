// The cockpit's standings list: the race table taken with its gaps made
// against local player 0's car, and the list drawn in its panel with the
// close cars blinking, at widths above 640 and at or below.
// Depends on the race table, the cars' set-up records, the game's players
// and the interface's panel, frame line and arrow mark.
#include "ui/cockpit/ui_cockpit_local.h"

#include "cars/car.h"
#include "engine/font/font.h"
#include "engine/scn/scn.h"
#include "game/gm.h"
#include "race/race.h"
#include "ui/draw/ui_draw.h"
#include "ui/texts/ui_texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- state -----------------------------------------------------------------

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// listBlink wraps once it passes kBlinkPeriod, and a close car's row is white while it is at most
// kBlinkOn, so white and grey take half the cycle each.
constexpr float kBlinkPeriod = 4.0f, kBlinkOn = 2.0f;
constexpr float kCloseDistance = 7.0f;  // metres
constexpr float kCloseAfter = 10.0f;    // seconds of the race clock
constexpr float kMarkLeft = 10.0f, kMarkDown = 15.0f;
constexpr float kNameGap = 2.0f, kLineShort = 10.0f;
constexpr float kOwnShiftNarrow = 10.0f, kAheadShiftNarrow = 5.0f, kBehindShiftNarrow = 10.0f;

// ---- internal functions ----------------------------------------------------

carSETUP* setupOf(scnINSTANCE* car) {
  const carCAR_DATA* c = carOf(car);
  // A car without data gives a null setup; the record keeps its place in the list, and drawing
  // skips it.
  return c ? c->setup : nullptr;
}

// The own row is steadily white. Another row turns white only when its car is racing, the race
// clock is past kCloseAfter, the car is nearer than kCloseDistance and the blink is in its lit
// half. r.setup is read unchecked, so callers must rule out null first.
uint32_t rowColour(const gmrCOCKPITRECORD& r, bool own) {
  if (own) return kWhite;
  const gmrCOCKPIT& c = _gmrCockpit;
  const bool close = r.setup->raceState == RACE_RACING && c.raceClock > kCloseAfter &&
                     gmGetPlayerInstDist(0, r.setup->gameObject) < kCloseDistance && c.listBlink <= kBlinkOn;
  return close ? kWhite : UI_LIST_GREY;
}

// `a` then `b` into `text`, cut to its size as the formatter would cut
// them: the list writes a row's texts every frame.
void join(char* text, int32_t size, const char* a, const char* b = "") {
  // Returning here keeps size - 1 from wrapping to a huge size_t.
  if (size <= 0) return;
  const size_t room = size_t(size) - 1;
  const size_t na = std::min(std::strlen(a), room);
  // b gets only what a left over, so the terminator always fits: with size 4, "-" and "12:3" give
  // room 3, na 1, nb 2 and the text "-12".
  const size_t nb = std::min(std::strlen(b), room - na);
  std::memcpy(text, a, na);
  std::memcpy(text + na, b, nb);
  text[na + nb] = 0;
}

// The time column's text, its flags and how far it moves right.
void gapText(float gap, bool narrow, char* text, int32_t size, uint32_t* flags, float* shift) {
  *flags = FONT_PROPORTIONAL;
  *shift = 0.0f;
  // Tested before the clamp, which could raise such a marker value to -UI_LIST_GAP_MAX and make it
  // print as a time.
  if (gap < UI_LIST_NO_GAP) {
    join(text, size, UI_LIST_NO_TIME);
    *flags = FONT_CENTER | FONT_PROPORTIONAL;
    return;
  }
  gap = std::clamp(gap, -UI_LIST_GAP_MAX, UI_LIST_GAP_MAX);
  char time[32];
  if (!narrow) {
    gmrTimeToText(std::fabs(gap), time, sizeof time, UI_TIME_LAP);
    // The time is formatted from the absolute value, so the sign is added by hand: a positive gap
    // prints "-", zero or a negative one "+".
    join(text, size, gap > 0.0f ? "-" : "+", time);
    return;
  }
  gmrTimeToText(std::fabs(gap), time, sizeof time, UI_TIME_MINUTES);
  if (gap > 0.0f) {
    join(text, size, "-", time);
    *shift = kAheadShiftNarrow;
  } else {
    // The narrow column drops the "+"; only a positive gap carries a sign there.
    join(text, size, time);
    *shift = kBehindShiftNarrow;
  }
}

}  // namespace

// ---- internal functions shared by the module's files ---------------------------

void _gmrCockpitDrawList() {
  gmrCOCKPIT& c = _gmrCockpit;
  const r2dRECT box{UI_LIST_LEFT, UI_LIST_TOP, UI_LIST_RIGHT, UI_LIST_BOTTOM};
  gmrDrawPanel(&box, UI_PANEL_FILLED, kWhite, R2D_ALPHA);
  const float W = _gmrCockpitW();
  const bool narrow = W <= float(UI_LIST_NARROW_WIDTH);
  const float column = narrow ? UI_LIST_TIME_NARROW : UI_LIST_TIME_WIDE;
  const float step = narrow ? UI_LIST_ROW_NARROW : UI_LIST_ROW_WIDE;
  r2dRECT px;
  r2dToScreenRect(&box, &px);
  const float left = px.left + UI_LIST_INDENT, right = px.right - column;
  const float bottom = px.bottom - UI_LIST_BOTTOM_INSET;
  float top = px.top + (narrow ? UI_LIST_TOP_NARROW : UI_LIST_TOP_WIDE);
  fontFONT* font = _gmrCockpitTextFont();
  const scnINSTANCE* own = gmGetPlayerInst(0);
  const float dt = gmpElapsedTime;
  // Rows stop at the first one whose height would reach the bottom inset, so a long list is cut
  // rather than drawn over the panel's edge.
  for (int32_t i = 0; i < c.listCount && top + UI_LIST_ROW_HEIGHT < bottom; ++i) {
    const gmrCOCKPITRECORD& r = c.list[i];
    // Skipping before top moves leaves no hole in the list, and protects the reads of r.setup
    // below.
    if (!r.setup) continue;
    c.listBlink += dt;
    if (c.listBlink > kBlinkPeriod) c.listBlink -= kBlinkPeriod;
    // Without the test of own, a missing player would match a setup whose gameObject is null.
    const bool mine = own && r.setup->gameObject == own;
    const uint32_t colour = rowColour(r, mine);
    gmrDrawArrowMark(colour, (left - kMarkLeft) / W, (top + kMarkDown) / _gmrCockpitH(), mine ? 1 : 0, 0, 0);
    char text[64];
    uint32_t flags = FONT_CENTER | FONT_PROPORTIONAL;
    float shift = narrow ? kOwnShiftNarrow : 0.0f;
    // The own row never shows its gap; the other rows have flags and shift overwritten by gapText.
    if (mine) join(text, sizeof text, UI_LIST_NO_TIME);
    else gapText(r.gap, narrow, text, sizeof text, &flags, &shift);
    _gmrCockpitTextPix(font, text, r2dRECT{right + shift, top, right + column + shift, top + step}, flags, colour);
    const char* name = r.setup->gameObject ? r.setup->gameObject->name : r.setup->name;
    _gmrCockpitTextPix(font, name, r2dRECT{left, top, right - kNameGap, top + step}, FONT_PROPORTIONAL, colour);
    if (!narrow) {
      const r2dRECT line{left, top + step, right - kNameGap - kLineShort, top + step};
      gmrDrawFramePix(&line, colour, 1, UI_FRAME_TOP);
    }
    top += step;
  }
  // Drawn last, so the outline lies over the rows.
  gmrDrawPanel(&box, UI_PANEL_OUTLINE, kWhite, R2D_ALPHA);
}

// ---- public functions ------------------------------------------------------

void gmrCockpitSetRaceList(const raceCAR_INFO* table, int32_t count) {
  gmrCOCKPIT& c = _gmrCockpit;
  // A null table or a negative count empties the list, and a longer table is cut to the list's
  // capacity.
  c.listCount = table ? std::clamp(count, 0, UI_COCKPIT_LIST_MAX) : 0;
  const scnINSTANCE* own = gmGetPlayerInst(0);
  const raceCAR_INFO* mine = nullptr;
  for (int32_t i = 0; i < c.listCount; ++i) {
    const raceCAR_INFO& e = table[i];
    c.list[i] = gmrCOCKPITRECORD{setupOf(e.car), e.place, e.raceTime, e.gap};
    if (own && e.car == own) mine = &e;
  }
  // The own car is sought only among the rows kept; if it isn't there, all gaps stay as the table
  // gave them.
  if (!mine) return;
  const bool ownDone = mine->state == RACE_FINISHED;
  for (int32_t i = 0; i < c.listCount; ++i) {
    const raceCAR_INFO& e = table[i];
    if (&e == mine) continue;
    const bool done = e.state == RACE_FINISHED;
    // Both times are final, so their difference is the gap: own 92 s against 90 s gives 2, shown
    // with "-", and 90 against 92 gives -2, shown with "+".
    if (ownDone && done) c.list[i].gap = mine->raceTime - e.raceTime;
    else if (ownDone != done) c.list[i].gap = mine->raceTime - e.raceTime + e.gap;
  }
}

int32_t gmrCockpitListCount() { return _gmrCockpit.listCount; }

int32_t gmrCockpitListRecord(int32_t n, int32_t* place, float* raceTime, float* gap) {
  // An index outside the list returns 0 and leaves the outputs untouched; on success, null outputs
  // are skipped.
  if (n < 0 || n >= _gmrCockpit.listCount) return 0;
  const gmrCOCKPITRECORD& r = _gmrCockpit.list[n];
  if (place) *place = r.place;
  if (raceTime) *raceTime = r.raceTime;
  if (gap) *gap = r.gap;
  return 1;
}
