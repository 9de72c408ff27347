// A shown screen's texts, overlapping controls and table rows on the frame.
// Depends on the interface's descriptors and controls, the game's frame
// read-back, the race's referee table.
#include "testing/screencheck.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "engine/r2d/r2d.h"
#include "game/gm.h"
#include "race/race.h"
#include "testing/frameprobe.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/finish/ui_finish.h"
#include "ui/menus/ui_mainmenu.h"
#include "ui/menus/ui_profiles.h"
#include "ui/options/ui_options.h"
#include "ui/panel/ui_panel.h"

namespace drovak::testing {

namespace {

constexpr float kRefW = 800.0f, kRefH = 600.0f;
// An overlap smaller than this (reference pixels each way) is a shared edge.
constexpr float kTouch = 0.5f;
constexpr int32_t kNoSuchText = 0x7FFFFFF0;

// ---- controls' stems ----------------------------------------------------------

struct Stem {
  std::string section, stem;
};

// The layout stem a control of the running dialog is laid out by, if any:
// the descriptor lists' rows and the player panels' items.
bool stemOf(const gmpADDRESS* a, Stem* out) {
  const auto id = static_cast<int32_t>(a->number);
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l)
    for (const gmrCTRLDESC* d = l->list; d->layout; ++d)
      if (d->id == id && d->classId == a->classId && strcasecmp(d->layout, GMR_LAYOUT_NONE) != 0) {
        *out = {l->section, d->layout};
        return true;
      }
  const int32_t first = UI_PLRPANEL_FACE, last = UI_PLRPANEL_FACE + UI_PLRPANEL_STRIDE * UI_PLRPANEL_MAX;
  if (id >= first && id < last) {
    const gmrCTRLDESC& d = gmrDescPlayersComm[(id - first) % UI_PLRPANEL_STRIDE];
    *out = {UI_PLRPANEL_SECTION, d.layout};
    return true;
  }
  return false;
}

std::string nameOf(const gmpADDRESS* a) {
  Stem s;
  std::ostringstream o;
  o << a->number;
  if (stemOf(a, &s)) o << " (" << s.section << "/" << s.stem << ")";
  return o.str();
}

bool shown(const gmpADDRESS* a) { return (a->flags & GMPA_ENABLED) != 0; }

// Controls a screen lays over another on purpose: the main menu's and the
// multiplayer menu's slide show gives way to the turning car, which the
// screen puts in the pictures' place; the profiles' face chooser lies on
// the player panel's face, whose picture it changes.
bool inPlaceOf(const gmpADDRESS* a, const gmpADDRESS* b) {
  const auto pair = [a, b](int32_t x, int32_t y) {
    return (int32_t(a->number) == x && int32_t(b->number) == y) ||
           (int32_t(a->number) == y && int32_t(b->number) == x);
  };
  if (pair(UI_MAIN_MENU_SHOTS, UI_MAIN_MENU_PREVIEW) || pair(gmrDescMultiplayer[0].id, gmrDescMultiplayer[1].id))
    return true;
  for (int32_t panel = 0; panel < UI_PLRPANEL_MAX; ++panel)
    if (pair(UI_PROFILES_FACE, UI_PLRPANEL_FACE + UI_PLRPANEL_STRIDE * panel)) return true;
  return framesOthers(a) || framesOthers(b);
}

// Every pair of shown controls of the dialog that overlap, but for those of
// one stem and those neither of which is laid out.
void checkOverlaps(const std::string& screen, gmpDIALOG* d, ScreenFindings* found) {
  for (int32_t i = 0; i < d->itemCount; ++i)
    for (int32_t j = i + 1; j < d->itemCount; ++j) {
      const gmpADDRESS* a = d->items[i];
      const gmpADDRESS* b = d->items[j];
      if (!shown(a) || !shown(b)) continue;
      Stem sa, sb;
      const bool la = stemOf(a, &sa), lb = stemOf(b, &sb);
      if (!la && !lb) continue;
      if (la && lb && sa.section == sb.section && sa.stem == sb.stem) continue;
      if (inPlaceOf(a, b)) continue;
      const float w = (std::min(a->rect.x1, b->rect.x1) - std::max(a->rect.x0, b->rect.x0)) * kRefW;
      const float h = (std::min(a->rect.y1, b->rect.y1) - std::max(a->rect.y0, b->rect.y0)) * kRefH;
      if (w > kTouch && h > kTouch) {
        std::ostringstream o;
        o << screen << ": " << nameOf(a) << " overlaps " << nameOf(b) << " by " << w << " x " << h;
        found->problems.push_back(o.str());
      }
    }
}

void checkMisses(const std::string& screen, ScreenFindings* found) {
  int32_t ids[VEKSTR_MISSES_KEPT];
  const int32_t count = vekStringMisses(ids, VEKSTR_MISSES_KEPT);
  for (int32_t i = 0; i < std::min(count, VEKSTR_MISSES_KEPT); ++i)
    found->misses.push_back(screen + ": " + std::to_string(ids[i]));
  vekClearStringMisses();
}

// ---- rows on the frame -----------------------------------------------------------

// Text ink: the tables write white and light grey on darker panels.
bool ink(uint32_t c) { return (c >> 16 & 0xFF) >= 0xC0 && (c >> 8 & 0xFF) >= 0xC0 && (c & 0xFF) >= 0xC0; }

struct Band {
  int32_t top, bottom;  // frame rows, inclusive
};

// The bands of pixel rows holding text ink inside the control's rectangle,
// top to bottom; a row with fewer than `minInk` ink pixels is a gap.
std::vector<Band> inkBands(const gmFRAME& f, const gmpRECT& r, int32_t minInk) {
  const int32_t x0 = std::max(0, int32_t(r.x0 * float(f.width))),
                x1 = std::min(f.width, int32_t(r.x1 * float(f.width)));
  const int32_t y0 = std::max(0, int32_t(r.y0 * float(f.height))),
                y1 = std::min(f.height, int32_t(r.y1 * float(f.height)));
  std::vector<Band> bands;
  bool in = false;
  for (int32_t y = y0; y < y1; ++y) {
    int32_t n = 0;
    for (int32_t x = x0; x < x1; ++x) n += ink(f.at(x, y)) ? 1 : 0;
    if (n >= minInk && !in) bands.push_back({y, y});
    if (n >= minInk) bands.back().bottom = y;
    in = n >= minInk;
  }
  return bands;
}

// The table's header and `rows` rows stand apart on the frame: at least
// rows + 1 bands of ink, none taller than a row of `rowPixels`.
void checkRows(const std::string& screen, const gmFRAME& f, const gmpADDRESS* table, int32_t rows, float rowPixels,
               ScreenFindings* found) {
  const std::vector<Band> bands = inkBands(f, table->rect, 2);
  std::ostringstream o;
  for (const Band& b : bands) o << " " << b.top << ".." << b.bottom;
  if (static_cast<int32_t>(bands.size()) < rows + 1)
    found->problems.push_back(screen + ": " + std::to_string(bands.size()) + " bands of text for " +
                              std::to_string(rows) + " rows and the header:" + o.str());
  for (const Band& b : bands)
    if (float(b.bottom - b.top + 1) > rowPixels)
      found->problems.push_back(screen + ": a band of text taller than a row (" + std::to_string(rowPixels) +
                                " pixels), rows drawn over each other:" + o.str());
}

void saveFrame(const std::string& name) { saveFrameTo("DROVAK_TOUR_FRAMES", name); }

}  // namespace

bool framesOthers(const gmpADDRESS* control) {
  return control->classId == GM_CLASS_STATIC && int32_t(control->number) == UI_OPT_CHAT_FRAME;
}

bool startCountingMisses() {
  vekClearStringMisses();
  _vekGetString(nullptr, kNoSuchText);
  int32_t counted = 0;
  const bool seen = vekStringMisses(&counted, 1) >= 1 && counted == kNoSuchText;
  vekClearStringMisses();
  return seen;
}

void lookAtScreen(const std::string& name, gmpDIALOG* dialog, ScreenFindings* found) {
  found->visited.push_back(name);
  if (!dialog) {
    found->problems.push_back(name + ": no dialog on top");
    return;
  }
  checkOverlaps(name, dialog, found);
  checkMisses(name, found);
  saveFrame(name);
}

void lookAtTexts(const std::string& name, const std::vector<DrawnText>& texts, ScreenFindings* found) {
  if (texts.empty()) found->problems.push_back(name + ": no text drawn on the frame looked at");
  checkDrawnTexts(name, texts, gmpGetTopDialog(), r2dGetScreenWidth(), r2dGetScreenHeight(), &found->problems);
}

void lookAtTableRows(const std::string& name, gmpDIALOG* dialog, int32_t id, int32_t atLeast, const char* section,
                     const char* rowKey, ScreenFindings* found) {
  gmpADDRESS* table = dialog ? gmpDlgFindItem(dialog, GM_CLASS_TABLE, id) : nullptr;
  if (!table) {
    found->problems.push_back(name + ": no table " + std::to_string(id));
    return;
  }
  gmFRAME f;
  if (!gmdReadFrame(&f) || f.width <= 0) {
    found->problems.push_back(name + ": the frame cannot be read");
    return;
  }
  const int32_t rows = std::min(gmrTableGetRowCount(table), gmrTableVisibleRows(table));
  if (rows < atLeast) found->problems.push_back(name + ": " + std::to_string(rows) + " rows shown");
  float row = 0.0f;
  if (!vekCfgGetFloat(VEKCFG_SESSION, section, rowKey, &row)) found->problems.push_back(name + ": no row height");
  // A band may reach a pixel past its row's edges (the glyphs' rounding).
  const float height = (table->rect.y1 - table->rect.y0) * float(f.height);
  checkRows(name, f, table, rows, row * height + 2.0f, found);
}

void lookAtFinishScreen(gmpDIALOG* dialog, ScreenFindings* found) {
  const std::string name = "finish";
  lookAtScreen(name, dialog, found);
  int32_t cars = 0;
  raceGetTable(&cars);
  lookAtTableRows(name, dialog, UI_FINISH_TABLE, cars, UI_FINISH_SECTION, UI_KEY_TABLE_ITEM_HEIGHT, found);
}

std::string findingLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n  " + l;
  return out;
}

std::string FinishResults::cell(int32_t row, int32_t column) const {
  if (row < 0 || row >= static_cast<int32_t>(cells.size())) return "(none)";
  const std::vector<std::string>& r = cells[size_t(row)];
  return column >= 0 && column < static_cast<int32_t>(r.size()) ? r[size_t(column)] : "(none)";
}

FinishResults readFinishResults(const scnINSTANCE* player) {
  FinishResults out;
  gmpDIALOG* d = gmrFinishDialog();
  if (!d) return out;
  out.taken = true;
  out.onTop = gmpGetTopDialog() == d;
  int32_t count = 0;
  const raceCAR_INFO* table = raceGetTable(&count);
  out.raceCount = count;
  for (int32_t i = 0; i < count && player; ++i)
    if (table[i].car == player) {
      out.playerRow = i;
      out.entry = table[i];
    }
  gmpADDRESS* results = gmpDlgFindItem(d, GM_CLASS_TABLE, UI_FINISH_TABLE);
  out.rows = gmrTableGetRowCount(results);
  out.selected = gmrTableGetSel(results);
  for (int32_t row = 0; row < out.rows; ++row) {
    std::vector<std::string>& r = out.cells.emplace_back();
    for (int32_t column = 0; column < UI_FINISH_COLUMNS; ++column) {
      const char* t = gmrTableGetCellText(results, row, column);
      r.emplace_back(t ? t : "(none)");
    }
  }
  return out;
}

FinishPanel probeFinishPanel() {
  FinishPanel out;
  gmFRAME frame;
  if (!gmdReadFrame(&frame) || frame.width <= 0) return out;
  int32_t x0 = 0, y0 = 0, w = 0, h = 0;
  if (!vekCfgGetInt(VEKCFG_SESSION, UI_FINISH_SECTION, "rectFrameX0", &x0) ||
      !vekCfgGetInt(VEKCFG_SESSION, UI_FINISH_SECTION, "rectFrameY0", &y0) ||
      !vekCfgGetInt(VEKCFG_SESSION, UI_FINISH_SECTION, "rectFrameSX", &w) ||
      !vekCfgGetInt(VEKCFG_SESSION, UI_FINISH_SECTION, "rectFrameSY", &h))
    return out;
  const DemoPicture panel = loadDemoPicture(UI_TEX_PANEL);
  if (panel.empty()) return out;
  out.taken = true;
  constexpr float kPanelInset = 40.0f;  // past the panel's corner pieces (32 units)
  const float sx = float(frame.width) / kRefW, sy = float(frame.height) / kRefH;
  const float midY = (float(y0) + float(h) * 0.5f) * sy;
  out.inside = frame.at(int32_t((float(x0 + w) - kPanelInset) * sx), int32_t(midY));
  out.outside = frame.at(int32_t(float(x0) * 0.5f * sx), int32_t(midY));
  out.panel = panel.atUv(0.5f, 0.5f);
  return out;
}

TrackRecord readTrackRecord(int32_t track) {
  TrackRecord out;
  gmPLAYER* p = gmPlayerGetCurrent();
  if (!p || track < 0 || track >= GM_TRACK_COUNT) return out;
  out.taken = true;
  out.memory = p->tracks[track];
  out.cash = p->cash;
  if (gmPLAYER* file = gmPlayerLoad(p->file)) {
    out.file = file->tracks[track];
    out.fileCash = file->cash;
    out.fileRead = true;
    gmPlayerFree(file);
  }
  return out;
}

}  // namespace drovak::testing
