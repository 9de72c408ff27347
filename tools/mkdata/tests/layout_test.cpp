// Contract test of the interface's layout: the descriptor lists are well
// formed (terminated, ids unique in each section), and once the game has
// loaded its settings from the demo data every section has every laid-out
// stem's four integer keys, the split of its edits and enumerations and its
// further keys, each of the kind the interface reads, with every rectangle
// (moved rows too) on the 800 x 600 screen and every table's column widths
// leaving the last column a share; and every list, created on a dialog of
// the running game, laid out by the frame's layout step into the rectangle
// its keys give, the car panels too; and the race HUD's places keep its
// parts on the screen (each split half's in its half) and apart.
#include <gtest/gtest.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/framework/vekcfg.h"
#include "game/gm.h"
#include "testing/gamerig.h"
#include "ui/desc/ui_desc.h"
#include "ui/frame/ui_frame.h"
#include "ui/panel/ui_panel.h"

namespace {

constexpr int32_t kStepMs = 20;
constexpr int32_t kGiveUp = 3000;  // frames, should the start-up never end
constexpr int32_t kListMax = 64;   // longer than any list: a walk past it lost its terminator

std::string format(const char* f, const char* stem) {
  char text[64];
  std::snprintf(text, sizeof text, f, stem);
  return text;
}

std::string numbered(const char* f, int32_t i) {
  char text[64];
  std::snprintf(text, sizeof text, f, i);
  return text;
}

bool laidOut(const gmrCTRLDESC& d) { return strcasecmp(d.layout, GMR_LAYOUT_NONE) != 0; }

// The lists' rows before the terminator; fails the test when none is found.
std::vector<const gmrCTRLDESC*> rows(const gmrCTRLDESC* list) {
  std::vector<const gmrCTRLDESC*> out;
  for (int32_t i = 0; i < kListMax; ++i) {
    if (!list[i].layout) {
      EXPECT_EQ(list[i].id, 0);
      EXPECT_EQ(list[i].classId, 0u);
      EXPECT_EQ(list[i].stringId, 0);
      return out;
    }
    out.push_back(&list[i]);
  }
  ADD_FAILURE() << "a list runs past " << kListMax << " rows";
  return out;
}

TEST(DemoLayout, EveryListIsTerminatedAndItsIdsAreUniqueInItsSection) {
  std::set<const gmrCTRLDESC*> lists;
  std::set<std::string> sections;
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    lists.insert(l->list);
    sections.insert(l->section);
  }
  EXPECT_EQ(static_cast<int32_t>(lists.size()), UI_DESC_LISTS);
  for (const std::string& section : sections) {
    std::set<int32_t> ids;
    for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
      if (section != l->section) continue;
      const std::vector<const gmrCTRLDESC*> r = rows(l->list);
      EXPECT_FALSE(r.empty()) << section;
      for (const gmrCTRLDESC* d : r) {
        EXPECT_GT(d->id, 0) << section;
        EXPECT_EQ(d->classId >> 24, static_cast<uint32_t>('&')) << section << " " << d->id;
        EXPECT_TRUE(ids.insert(d->id).second) << section << ": id " << d->id << " twice";
      }
    }
  }
}

// What the run found in the layout store; failures are kept as texts so that
// a missing section reads as one line.
struct Seen {
  int32_t frames = 0;
  bool checked = false;
  std::vector<std::string> missing;  // "section/key: why"
  int32_t lists = 0;                 // rows of gmrDescLayouts made on a dialog
  int32_t controls = 0;              // laid-out controls checked
};
Seen g_seen;

vekCFGVALUE* value(const char* section, const std::string& key, uint16_t type) {
  vekCFGSECTION* s = vekCfgFindSection(VEKCFG_SESSION, section);
  vekCFGVALUE* v = s ? vekCfgFindValue(s, key.c_str(), 0) : nullptr;
  if (!v) {
    g_seen.missing.push_back(std::string(section) + "/" + key + ": missing");
    return nullptr;
  }
  if (v->type != type) {
    g_seen.missing.push_back(std::string(section) + "/" + key + ": of another kind");
    return nullptr;
  }
  return v;
}

// The stem's rectangle, moved down by `shift` pixels, on the reference screen.
void checkRect(const char* section, const char* stem, int32_t shift) {
  const char* const keys[] = {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY};
  int32_t r[4];
  for (int32_t i = 0; i < 4; ++i) {
    vekCFGVALUE* v = value(section, format(keys[i], stem), VEKCFG_INT);
    if (!v) return;
    r[i] = v->data.i;
  }
  if (r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 || r[0] + r[2] > UI_LAYOUT_REF_W ||
      r[1] + shift + r[3] > UI_LAYOUT_REF_H)
    g_seen.missing.push_back(std::string(section) + "/" + stem + ": off the screen (moved by " +
                             std::to_string(shift) + ")");
}

// The section's shift of its second player's rows, 0 when it has none.
int32_t shiftOf(const char* section) {
  for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section; ++k) {
    if (strcasecmp(k->section, section) != 0) continue;
    if (strcmp(k->key, UI_KEY_SHIFT2) != 0 && strcmp(k->key, UI_KEY_PLR2_Y_SHIFT) != 0) continue;
    vekCFGVALUE* v = value(section, k->key, VEKCFG_INT);
    return v ? v->data.i : 0;
  }
  return 0;
}

void checkStore() {
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    const int32_t shift = shiftOf(l->section);
    for (int32_t i = 0; l->list[i].layout && i < kListMax; ++i) {
      const gmrCTRLDESC& d = l->list[i];
      if (!laidOut(d)) continue;
      checkRect(l->section, d.layout, 0);
      if (shift) checkRect(l->section, d.layout, shift);
      if (gmrDescHasSplit(d.classId)) value(l->section, format(UI_LAYOUT_SE, d.layout), VEKCFG_FLOAT);
    }
  }
  for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section; ++k) {
    if (k->kind == UI_LAYOUT_RECT) {
      checkRect(k->section, k->key, 0);
      continue;
    }
    const uint16_t type = k->kind == UI_LAYOUT_INT ? VEKCFG_INT : VEKCFG_FLOAT;
    if (k->count == 0) {
      value(k->section, k->key, type);
      continue;
    }
    // Column widths: each a share, their sum leaving the last column its own.
    float sum = 0;
    for (int32_t i = 0; i < k->count; ++i) {
      const vekCFGVALUE* v = value(k->section, numbered(k->key, i), type);
      if (v && !(v->data.f > 0.0f)) g_seen.missing.push_back(std::string(k->section) + "/" + k->key + ": not > 0");
      if (v) sum += v->data.f;
    }
    if (!(sum < 1.0f))
      g_seen.missing.push_back(std::string(k->section) + "/" + k->key + ": widths fill the table");
  }
}

// The rectangle the stem's keys give on the reference screen, moved down by
// `shift` pixels; false when a key is missing.
bool keyRect(const char* section, const char* stem, int32_t shift, gmpRECT* out) {
  const char* const keys[] = {UI_LAYOUT_X0, UI_LAYOUT_Y0, UI_LAYOUT_SX, UI_LAYOUT_SY};
  int32_t r[4];
  for (int32_t i = 0; i < 4; ++i)
    if (!vekCfgGetInt(VEKCFG_SESSION, section, format(keys[i], stem).c_str(), &r[i])) return false;
  const float w = UI_LAYOUT_REF_W, h = UI_LAYOUT_REF_H;
  *out = {r[0] / w, (r[1] + shift) / h, (r[0] + r[2]) / w, (r[1] + shift + r[3]) / h};
  return true;
}

void expectAt(gmpDIALOG* d, const gmrCTRLDESC& c, const char* section, int32_t shift) {
  const std::string where = std::string(section) + "/" + c.layout;
  gmpADDRESS* a = gmpDlgFindItem(d, c.classId, c.id);
  gmpRECT want;
  if (!a) g_seen.missing.push_back(where + ": not created");
  else if (!keyRect(section, c.layout, shift, &want)) g_seen.missing.push_back(where + ": keys missing");
  else if (std::fabs(a->rect.x0 - want.x0) > 1e-6f || std::fabs(a->rect.y0 - want.y0) > 1e-6f ||
           std::fabs(a->rect.x1 - want.x1) > 1e-6f || std::fabs(a->rect.y1 - want.y1) > 1e-6f)
    g_seen.missing.push_back(where + ": laid out elsewhere");
}

int32_t dialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData, gmpADDRESS* self) {
  return gmDefDialogProc(message, sender, param, userData, self);
}

// Each list made on a dialog of its own and laid out from each section that
// lays it out; then the car panels from theirs.
void checkLists() {
  // The main menu holds controls of its own list's and the player panel's
  // ids: the menus close first.
  gmpCloseDialogs(0);
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    gmpDIALOG* d = gmpPushDialog(dialogProc, 0, 0);
    if (!d) {
      g_seen.missing.push_back("no dialog");
      return;
    }
    ++g_seen.lists;
    if (!gmrCreateControls(d, l->list, UI_ITEM_SHOWN))
      g_seen.missing.push_back(std::string(l->section) + ": create");
    else if (!gmrLayoutControls(d, l->list, l->section))
      g_seen.missing.push_back(std::string(l->section) + ": layout");
    for (int32_t i = 0; l->list[i].layout && i < kListMax; ++i) {
      if (!laidOut(l->list[i])) continue;
      expectAt(d, l->list[i], l->section, 0);
      ++g_seen.controls;
    }
    gmrDestroyControls(d, l->list);
    gmpPopDialog(d, 1, 1, 1);
  }
  gmpDIALOG* d = gmpPushDialog(dialogProc, 0, 0);
  if (!d) return;
  if (!gmrCarPanelCreate(d, 1, 0) || !gmrCarPanelLayout(d)) g_seen.missing.push_back("car panel");
  for (const gmrCTRLDESC* c = gmrDescCarsComm; c->layout; ++c) expectAt(d, *c, UI_CARPANEL_SECTION, 0);
  // The two-player panel's second car lower by its section's shift2.
  if (!gmrSplitCarPanelCreate(d)) g_seen.missing.push_back("two-player car panel");
  int32_t shift = 0;
  vekCfgGetInt(VEKCFG_SESSION, UI_SPLITPANEL_SECTION, UI_KEY_SHIFT2, &shift);
  if (shift <= 0) g_seen.missing.push_back("no shift2 in " UI_SPLITPANEL_SECTION);
  for (const gmrCTRLDESC* c = gmrDescCarsCommSplit; c->layout; ++c) expectAt(d, *c, UI_SPLITPANEL_SECTION, 0);
  for (const gmrCTRLDESC* c = gmrDescCarsCommSplit2; c->layout; ++c) expectAt(d, *c, UI_SPLITPANEL_SECTION, shift);
  gmrSplitCarPanelDestroy(d);
  gmrCarPanelDestroy(d);
  gmpPopDialog(d, 1, 1, 1);
}

// ---- the race HUD's places ----
// Boxes in pixels of the 800 x 600 reference screen.
struct Box {
  const char* what;
  float x0, y0, x1, y1;
};

float hudFloat(const char* section, const char* key) {
  float v = 0;
  if (!vekCfgGetFloat(VEKCFG_SESSION, section, key, &v))
    g_seen.missing.push_back(std::string(section) + "/" + key);
  return v;
}
float hudInt(const char* section, const char* key) {
  int32_t v = 0;
  if (!vekCfgGetInt(VEKCFG_SESSION, section, key, &v)) g_seen.missing.push_back(std::string(section) + "/" + key);
  return static_cast<float>(v);
}

// The cockpit's 128 x 128 pictures at their corners, by slot.
Box picture(const char* what, const char* const* keysX, const char* const* keysY, int32_t slot) {
  const float x = hudFloat(UI_SECTION_COCKPIT, keysX[slot]);
  const float y = hudFloat(UI_SECTION_COCKPIT, keysY[slot]);
  return {what, x, y, x + 128, y + 128};
}

// A mini-map: 166 x 166 at its layout corner.
Box mapBox(int32_t n) {
  const float x = hudInt(UI_SECTION_MAP, UI_KEY_MAP_POS_X[n]);
  const float y = hudInt(UI_SECTION_MAP, UI_KEY_MAP_POS_Y[n]);
  return {n ? "map 1" : "map 0", x, y, x + 166, y + 166};
}

void hudProblem(const std::string& what) { g_seen.missing.push_back("race HUD: " + what); }

// Every box within the area, no two overlapping; a lap number's corner in its lap picture.
void checkApart(const std::vector<Box>& boxes, const Box& area) {
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    if (a.x0 < area.x0 || a.y0 < area.y0 || a.x1 > area.x1 || a.y1 > area.y1)
      hudProblem(std::string(a.what) + " outside " + area.what);
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& b = boxes[j];
      if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
        hudProblem(std::string(a.what) + " overlaps " + b.what);
    }
  }
}

void checkLapNumber(const Box& lap, int32_t slot) {
  const float x = hudFloat(UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_X[slot]);
  const float y = hudFloat(UI_SECTION_COCKPIT, UI_KEY_LAP_NUM_POS_Y[slot]);
  if (!(x > lap.x0 && x < lap.x1 && y > lap.y0 && y < lap.y1))
    hudProblem("lap number of slot " + std::to_string(slot));
}

// Full screen: place and lap pictures, the arrow's square (CX, CY, Len in
// hundredths of the screen), the standings list's fixed box (0.01375,
// 0.1316667)-(0.22125, 0.4083333), map 0 and the overtaking markers (0.12 x
// 0.2133333 beside their anchors) all on the screen and apart. Split screen:
// each half's pictures, map and 255-pixel dial (lower-left corner at
// (value - 200) of its shift keys from the half's bottom-left) inside its half.
void checkHud() {
  const Box screen{"the screen", 0, 0, UI_LAYOUT_REF_W, UI_LAYOUT_REF_H};
  const float cx = hudInt(UI_SECTION_ARROW, UI_KEY_ARROW_CX) * 8,
              cy = hudInt(UI_SECTION_ARROW, UI_KEY_ARROW_CY) * 6;
  const float len = hudInt(UI_SECTION_ARROW, UI_KEY_ARROW_LEN) / 100.0f;
  const Box arrow{"arrow", cx - len * 400, cy - len * 300, cx + len * 400, cy + len * 300};
  const float lx = hudFloat(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_X),
              ly = hudFloat(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_LEFT_Y);
  const float rx = hudFloat(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_X),
              ry = hudFloat(UI_SECTION_COCKPIT, UI_KEY_OVERTAKING_RIGHT_Y);
  const Box lap = picture("lap", UI_KEY_LAP_POS_X, UI_KEY_LAP_POS_Y, 0);
  checkApart({picture("place", UI_KEY_PLACE_POS_X, UI_KEY_PLACE_POS_Y, 0),
              lap,
              arrow,
              {"standings", 11, 79, 177, 245},
              mapBox(0),
              {"left marker", lx - 96, ly - 64, lx, ly + 64},
              {"right marker", rx, ry - 64, rx + 96, ry + 64}},
             screen);
  checkLapNumber(lap, 0);
  const Box halves[2] = {{"the upper half", 0, 0, 800, 300}, {"the lower half", 0, 300, 800, 600}};
  for (int32_t n = 0; n < 2; ++n) {
    const int32_t slot = n + 1;  // the split screen's player n
    const float dx = hudInt(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_X[n]) - 200;
    const float dy = hudInt(UI_SECTION_COCKPIT_SPLIT, UI_KEY_SPLIT_SHIFT_Y[n]) - 200;
    const float bottom = halves[n].y1 + dy;
    const Box splitLap = picture("split lap", UI_KEY_LAP_POS_X, UI_KEY_LAP_POS_Y, slot);
    checkApart({picture("split place", UI_KEY_PLACE_POS_X, UI_KEY_PLACE_POS_Y, slot),
                splitLap,
                mapBox(n),
                {"split dial", dx, bottom - 255, dx + 255, bottom}},
               halves[n]);
    checkLapNumber(splitLap, slot);
  }
}

void frame(inp8Script&) {
  Seen& s = g_seen;
  if (++s.frames > kGiveUp || (!s.checked && !drovak::testing::gameBusy())) {
    if (!s.checked && s.frames <= kGiveUp) {
      checkStore();
      checkLists();
      checkHud();
    }
    if (!s.checked) drovak::testing::closeGame();
    s.checked = true;
  }
}

TEST(DemoLayout, TheGamesSettingsHoldEveryKeyTheInterfaceReads) {
  g_seen = Seen();
  const drovak::testing::GameRun run = drovak::testing::runGame(
      {"demolayout", "", kStepMs, 5, drovak::testing::GameRenderer::kRecording, ""}, frame);
  EXPECT_EQ(run.rc, 0);
  ASSERT_LE(g_seen.frames, kGiveUp) << run.log;
  ASSERT_TRUE(g_seen.checked);
  std::string first;
  for (size_t i = 0; i < g_seen.missing.size() && i < 20; ++i) first += g_seen.missing[i] + "\n";
  EXPECT_TRUE(g_seen.missing.empty()) << g_seen.missing.size() << " problems, the first:\n" << first;
  // Every row of the layout table was made, each with controls.
  int32_t rowsOfTable = 0;
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) ++rowsOfTable;
  EXPECT_EQ(g_seen.lists, rowsOfTable);
  EXPECT_GT(g_seen.controls, 2 * UI_DESC_LISTS);
  // No layout file was cut at the reader's limit of definitions.
  EXPECT_EQ(run.log.find("Too many sliders"), std::string::npos) << run.log;
}

}  // namespace
