// The interface's test harness (see uiharness.h).
#include "testing/uiharness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "cars/car_parts.h"
#include "core/framework/vekcfg.h"
#include "core/framework/vekstr.h"
#include "core/messages/scripts/scrp.h"
#include "engine/font/font.h"
#include "engine/obj/obj.h"
#include "engine/scn/scn.h"
#include "engine/txm/txm.h"
#include "game/config/gm_config.h"
#include "game/gm_messages.h"
#include "game/input/gm_input.h"
#include "game/objects/gm_objects.h"
#include "game/player/gm_player.h"
#include "game/start/gm_start.h"
#include "math/r3d.h"
#include "platform/win/winclock.h"
#include "testing/fontpage.h"
#include "testing/level.h"
#include "testing/scratch.h"
#include "testing/soundfake.h"
#include "ui/controls/ui_controls.h"
#include "ui/desc/ui_desc.h"
#include "ui/draw/ui_draw.h"
#include "ui/frame/ui_frame.h"
#include "ui/ui.h"

namespace drovak::testing {

namespace {

// Room for a whole menu screen's textures (the main menu's slide show alone
// holds 40 pictures).
constexpr int32_t kTextureSlots = 256;
constexpr float kFrameMin = 0.0001f, kFrameMax = 0.2f;
// The caption font's page: 26 cells of 8 x 8 in a 64 x 32 page, rows 1..6 of
// a cell the glyph's height.
constexpr uint32_t kFontPageSide = 64, kFontPageHeight = 32;
constexpr int32_t kFontCell = 8, kFontTop = 1, kFontBottom = 6, kFontLetters = 26;
constexpr int32_t kFontSpacing = 1, kFontBlank = 3, kFontLineGap = 2;

// The dialog procedure is a plain callback without a harness argument, so it finds its harness
// here. Set by start() and cleared by stop(): one harness runs at a time.
UiHarness* g_active = nullptr;
// The time injectedClock() reports; it stands still until setClockMs() changes it.
uint64_t g_clockNs = 0;

uint64_t injectedClock() { return g_clockNs; }

// The driver behind recordClears(): it answers every command and keeps the
// clears.
rhwDRIVER g_clearDriver;
// Global because the driver's callback carries no harness. Emptied when recording starts and again
// in stop().
std::vector<rhwCLEAR> g_clears;
int32_t clearDriverProc(int32_t command, void* data, uintptr_t) {
  if (command == RHW_CMD_CLEAR && data) g_clears.push_back(*static_cast<const rhwCLEAR*>(data));
  return 1;
}
int clearDriverFound() { return 1; }
int32_t clearDriverList(rhwDRIVER** out, int32_t) {
  g_clearDriver = rhwDRIVER{};
  std::snprintf(g_clearDriver.name, sizeof g_clearDriver.name, "%s", "harness clears");
  g_clearDriver.caps = RHW_CAPS_USABLE | RHW_CAPS_WINDOW;
  g_clearDriver.proc = clearDriverProc;
  // Points at static storage, so the record outlives this call and clearDriverFree() has nothing
  // to release.
  out[0] = &g_clearDriver;
  return 1;
}
void clearDriverFree() {}

const gmrSOUNDCALLS kFakeSound = {fakeChannelCreate,    fakeChannelDelete,     fakeChannelPlay,
                                  fakeChannelIsPlaying, fakeChannelGetCurrent, fakeChannelGetTimer,
                                  fakeLoadAllSounds,    fakeUnloadAllSounds};

// An int key of the store, made when missing.
bool setInt(vekPtrInt store, const char* section, const std::string& key, int32_t value) {
  // A null section is passed on as it is, and no section is made for it.
  if (section) vekCfgAddSection(store, section);
  if (!vekCfgAddInt(store, section, key.c_str())) return false;
  vekCfgSetInt(store, section, key.c_str(), value);
  return true;
}

}  // namespace

bool setLayoutInt(const char* section, const std::string& key, int32_t value) {
  return setInt(VEKCFG_SESSION, section, key, value);
}

bool setLayoutFloat(const char* section, const std::string& key, float value) {
  if (section) vekCfgAddSection(VEKCFG_SESSION, section);
  vekCFGVALUE* v = vekCfgAddFloat(VEKCFG_SESSION, section, key.c_str());
  if (!v) return false;
  v->data.f = value;  // the store has no float setter; a value read from a file is replaced too
  return true;
}

bool setSettingInt(const char* section, const std::string& key, int32_t value) {
  return setInt(VEKCFG_APP, section, key, value);
}

// Writes four keys made from the stem: "Title" gives TitleX0, TitleY0, TitleSX and TitleSY. The
// first failure ends the chain, and keys written before it stay.
bool setLayoutRect(const char* section, const std::string& stem, const LayoutRect& rect) {
  return setLayoutInt(section, stem + "X0", rect.x0) && setLayoutInt(section, stem + "Y0", rect.y0) &&
         setLayoutInt(section, stem + "SX", rect.sx) && setLayoutInt(section, stem + "SY", rect.sy);
}

// The car is a ball instance whose tree gets one empty object for each name carUpgradeNames()
// gives for index 0, so code that looks for upgrade parts by name has something to find. Null when
// an instance cannot be made.
scnINSTANCE* addUpgradeCar(scnSCENE* scene) {
  scnINSTANCE* car = addBall(scene, r3dV{0.0f, 0.0f, 0.0f});
  if (!car) return nullptr;
  const char* names[3 * CAR_UPGRADE_LEVELS] = {};
  const int32_t n = carUpgradeNames(0, names, 3 * CAR_UPGRADE_LEVELS);
  for (int32_t i = 0; i < n; ++i) {
    objINSTANCE* part = objCreate();
    if (!part) return nullptr;
    vekStrCopy(part->name, sizeof part->name, names[i]);
    objAttach(car->tree, part);
  }
  return car;
}

// Notices are recorded with their sender, the frame number and the parameter, and end here with 1.
// Other messages, and notices while no harness is active, take the game's default path.
int32_t UiHarness::dialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                              gmpADDRESS* self) {
  if (message == GMP_NOTIFY && g_active) {
    g_active->notices_.push_back({sender, gmpFrameCount, param});
    return 1;
  }
  return gmDefDialogProc(message, sender, param, userData, self);
}

// Brings the layers up in order and sets a flag as soon as a layer stands, so that after a failure
// halfway stop() takes down only what came up. The base dialog comes last; draw() broadcasts to it
// and stop() unwinds the dialog stack down to it.
bool UiHarness::start(const std::string& name, const std::vector<std::string>& textures) {
  Bringup b;
  b.title = "Drovak";
  b.parts = Parts::kFramework | Parts::kData | Parts::kModels | Parts::kMessages;
  b.reports = Channels::kErrors | Channels::kWarnings;
  if (!framework.start(b)) return fail(framework.failure());
  // Set before the remaining steps: stop() does nothing without it, and a later failure still
  // leaves a framework to take down.
  running_ = true;
  g_active = this;
  dir = scratchDir("ui/" + name);
  // Curves and profiles left by an earlier run under the same name would otherwise be found again.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/Spline");
  if (!txmInit(nullptr, kTextureSlots)) return fail("txmInit");
  txm_ = true;
  for (const std::string& t : textures) {
    const txmCREATE create{t.c_str(), 0, 0};
    if (!txmCreateTexture(&create)) return fail("txmCreateTexture " + t);
  }
  if (!gmPathInit()) return fail("gmPathInit");
  paths_ = true;
  // The folder writeCurve() exports to, registered as the place for splines.
  if (gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_SPLINE, (dir + "/Spline").c_str(), 0, 0) != 1) return fail("gmPathAdd");
  recorder_ = new RendRecorder;
  r2dInit(kScreenWidth, kScreenHeight);
  resetFakeSound();
  gmrSetSoundCalls(&kFakeSound);
  // Fixed seeds make the random sequences the same on each run.
  r3dSrand(1);
  r3dFxSrand(1);
  dialog_ = gmpPushDialog(dialogProc, 0, 0);
  if (!dialog_) return fail("gmpPushDialog");
  return true;
}

// Takes things down from the dialogs to the framework, so that what uses a layer goes before the
// layer. The flags and nulled pointers make a second call, or one after a partial start, harmless.
void UiHarness::stop() {
  if (!running_) return;
  // Dialogs a test left open go first, from the top down. The base dialog ends the loop and is
  // popped on its own below.
  while (gmpDIALOG* top = gmpGetTopDialog()) {
    if (top == dialog_) break;
    gmpPopDialog(top, 1, 1, 0);
  }
  if (dialog_) gmpPopDialog(dialog_, 1, 1, 0);
  dialog_ = nullptr;
  // Destroys from the last camera down. The break matters: if a destroy fails the count does not
  // drop, and the loop would not end.
  while (gmCameraGetCount() > 0)
    if (!gmCameraDestroy(gmCameraGet(gmCameraGetCount() - 1))) break;
  if (rhw_) {
    rhwTerm();
    rhwRegisterDriverSource(nullptr);
  }
  rhw_ = false;
  g_clears.clear();
  // Takes injectedClock() out again, so that code running after this harness does not see a frozen
  // time.
  if (clock_) winSetTimeSource(nullptr);
  clock_ = false;
  // The font draws from a page held by the texture system, so it goes before txmTerm().
  if (font_) fontDestroy(font_);
  font_ = nullptr;
  gmrSetSoundCalls(nullptr);
  resetFakeSound();
  r2dTerm();
  delete recorder_;
  recorder_ = nullptr;
  gmcFreeSplines();
  if (paths_) gmPathTerm();
  paths_ = false;
  if (txm_) txmTerm();
  txm_ = false;
  framework.stop();
  g_active = nullptr;
  running_ = false;
}

bool UiHarness::addClass(uint32_t classId, const char* className, gmpPROC proc, int32_t priority) {
  return gmpRegisterClass(classId, className, proc, priority) != 0;
}

// Registers the control classes, then gives the buttons their curves: a spline file is written for
// each name in uiButtonSplineNames, and the whole folder is loaded once at the end. It needs a
// successful start(), which makes the folder. The first failure leaves its reason in failure_.
bool UiHarness::addMenuControls() {
  const struct {
    uint32_t id;
    const char* name;
    gmpPROC proc;
  } classes[] = {
      {GM_CLASS_BUTTON, "GMR_Button", gmrButtonProc},
      {GM_CLASS_HEADER, "GMR_Header", gmrHeaderProc},
      {GM_CLASS_STATIC, "GMR_Static", gmrStaticProc},
      {GM_CLASS_ENUM, "GMR_Enum", gmrEnumProc},
      {GM_CLASS_SLIDER, "GMR_Slider", gmrSliderProc},
      {GM_CLASS_EDIT, "GMR_Edit", gmrEditProc},
      {GM_CLASS_SHOTLIST, "GMR_ShotList", gmrShotListProc},
      {GM_CLASS_PREVIEW, "GMR_AnimPreview", gmrAnimPreviewProc},
      {GM_CLASS_TABLE, "GMR_Table", gmrTableProc},
      {GM_CLASS_SCROLLBAR, "GMR_VSrollBar", gmrVSrollBarProc},
      {GM_CLASS_MSGBOX_BUTTON, "GMR_MsgBoxButton", gmrMsgBoxButtonProc},
  };
  for (const auto& c : classes)
    if (!addClass(c.id, c.name, c.proc, UI_CONTROL_PRIORITY)) {
      failure_ = std::string("cannot register ") + c.name;
      return false;
    }
  // A straight line from (0,0) to (1,1), so a curve's value equals its input and a test can work
  // out expected positions by hand.
  for (const char* name : uiButtonSplineNames)
    if (!writeCurve(name, {{0.0f, 0.0f}, {1.0f, 1.0f}})) {
      failure_ = std::string("cannot write the curve ") + name;
      return false;
    }
  if (loadCurves()) return true;
  failure_ = "cannot load the curves";
  return false;
}

// Fills the session store with plain values for the keys named by two tables, the screens' control
// lists and the loose layout keys, so that screens can be built without the game's layout files.
// The tables end at a null section, a control list at a null layout.
void UiHarness::layOutEveryScreen() {
  // One format's key: a stem's rectangle key, or a counted key's i-th.
  const auto keyOf = [](const char* format, const char* stem, int32_t i, char* key, size_t size) {
    // The formats come from the layout tables and take a single argument, a stem or an index.
    // Which one is told by whether stem is null.
    if (stem) std::snprintf(key, size, format, stem);
    else std::snprintf(key, size, format, static_cast<int>(i));
  };
  const auto strip = [&](const char* section, const char* stem, int32_t y) {
    const std::pair<const char*, int32_t> sides[] = {
        {UI_LAYOUT_X0, 0}, {UI_LAYOUT_Y0, y}, {UI_LAYOUT_SX, 400}, {UI_LAYOUT_SY, 20}};
    char key[96];
    for (const auto& [format, value] : sides) {
      keyOf(format, stem, 0, key, sizeof key);
      setLayoutInt(section, key, value);
    }
  };
  for (const gmrDESCLAYOUT* l = gmrDescLayouts; l->section; ++l) {
    int32_t y = 0;
    // The step of 20 equals the strips' height, so a section's controls stack without overlapping:
    // the third one starts at 40. Each section begins again at 0.
    for (const gmrCTRLDESC* d = l->list; d->layout; ++d, y += 20) {
      strip(l->section, d->layout, y);
      char key[96];
      keyOf(UI_LAYOUT_SE, d->layout, 0, key, sizeof key);
      // Only classes that divide their rectangle get the split key, here at the middle.
      if (gmrDescHasSplit(d->classId)) setLayoutFloat(l->section, key, 0.5f);
    }
  }
  for (const gmrLAYOUTKEY* k = gmrLayoutKeys; k->section; ++k) {
    if (k->kind == UI_LAYOUT_RECT) {
      strip(k->section, k->key, 0);
      continue;
    }
    // A count of 0 still writes one key, with index 0; a count of 3 writes indices 0 to 2.
    for (int32_t i = 0; i < std::max(k->count, 1); ++i) {
      char key[96];
      keyOf(k->key, nullptr, i, key, sizeof key);
      if (k->kind == UI_LAYOUT_INT) setLayoutInt(k->section, key, 10);
      else setLayoutFloat(k->section, key, 0.1f);
    }
  }
}

// Empties and makes the profile folder again on each call, so no profile carries over from earlier
// use. The error_code forms report trouble through failure_ where the plain ones would throw.
bool UiHarness::usePlayerFolder() {
  const std::string players = dir + "/players";
  std::error_code error;
  std::filesystem::remove_all(players, error);
  std::filesystem::create_directories(players, error);
  // create_directories() resets the error when it succeeds, so this tests whether the folder could
  // be made.
  if (!error && gmPathAdd(GM_PATH_KIND_ALL, GM_PATH_PLAYER, players.c_str(), 0, 0) == 1) return true;
  failure_ = "cannot use the profile folder " + players;
  return false;
}

// One failure text covers both a script that does not compile and one gmcAddScript() turns down.
bool UiHarness::addScript(const char* name, const std::string& text) {
  scrpSCRIPT* script = scrpConvertText(name, text.c_str(), static_cast<int32_t>(text.size()));
  if (script && gmcAddScript(script, 0)) return true;
  failure_ = std::string("cannot compile the script ") + name;
  return false;
}

// Writes the points as a Bezier spline file into the harness's spline folder. The curve is not in
// use until loadCurves() reads the folder, so several can be written before one load.
bool UiHarness::writeCurve(const std::string& name, const std::vector<std::pair<float, float>>& points) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_BEZIER2, R3D_SPL_CLAMP, 0);
  if (!s) return false;
  bool ok = true;
  const int32_t n = static_cast<int32_t>(points.size());
  for (int32_t k = 0; k < n; ++k) {
    // Handles a third of the way to the neighbours: straight pieces.
    const auto& [x, y] = points[static_cast<size_t>(k)];
    // An end point stands in as its own missing neighbour. That difference is then 0, and the
    // handle on the open side takes the inner side's step: for (0,0) and (1,1) the first key's
    // handles lie at -1/3 and 1/3.
    const auto& prev = points[static_cast<size_t>(k > 0 ? k - 1 : k)];
    const auto& next = points[static_cast<size_t>(k + 1 < n ? k + 1 : k)];
    const float dxIn = (x - prev.first) / 3.0f, dyIn = (y - prev.second) / 3.0f;
    const float dxOut = (next.first - x) / 3.0f, dyOut = (next.second - y) / 3.0f;
    const r3dSPLKEYB2 key{0,
                          0.0f,
                          x,
                          y,
                          {x - (k > 0 ? dxIn : dxOut), y - (k > 0 ? dyIn : dyOut)},
                          {x + (k + 1 < n ? dxOut : dxIn), y + (k + 1 < n ? dyOut : dyIn)}};
    // The key must land at its own index, so the points have to come in the order the spline keeps
    // them. After one failure no more keys are inserted.
    ok = ok && r3dSplInsertKey(s, k, &key) == k;
  }
  // Nothing is exported once a key has failed, while the spline is destroyed either way.
  ok = ok && r3dSplExportTxt(s, (dir + "/Spline/" + name + ".spl").c_str()) == 1;
  r3dSplDestroy(s);
  return ok;
}

// Frees the loaded curves first, so a repeated call replaces the set with what the folder holds
// now.
bool UiHarness::loadCurves() {
  gmcFreeSplines();
  return gmcLoadSplines() == 1;
}

// Made on first use and kept until stop(); later calls return the same font. Null before the
// texture system is up or when a step fails.
fontFONT* UiHarness::captionFont() {
  if (font_ || !txm_) return font_;
  std::vector<FontInk> ink;
  std::string chars;
  for (int32_t i = 0; i < kFontLetters; ++i) {
    // Cell i holds the letter 'A' + i, and chars lists them in that same order for fontLoadPage().
    // The page has 8 x 4 = 32 cells, enough for the 26 letters.
    ink.push_back({i, 1, kCaptionGlyphWidth});
    chars += static_cast<char>('A' + i);
  }
  pxaPICTURE* page = makeFontPage(kFontPageSide, kFontPageHeight, kFontCell, kFontCell, ink);
  const txmCREATE create{kCaptionPage, 0, TXM_CF_NEW_SLOT};
  txmTEXTURE* t = page ? txmCreateTexture(&create) : nullptr;
  const bool placed = t && txmSetTextureImage(t, page, 1) == 1;
  if (page) pxaDestroyImage(page);
  if (!placed) return nullptr;
  font_ = fontCreate(0, kCaptionPage, kFontSpacing, 0, kFontLineGap, kFontBlank, kFontCell, kFontCell, 2, 2,
                     kFontTop, kFontTop, kFontBottom - 1, kFontBottom);
  // A font without its page is not kept, so the next call tries again from the start.
  if (font_ && fontLoadPage(font_, kCaptionPage, chars.c_str(), 1) != 1) {
    fontDestroy(font_);
    font_ = nullptr;
  }
  return font_;
}

// Marks the given actions as active in a fresh map. GetAction() hands out a const pointer, but the
// map is this function's own, so writing through the cast touches no shared state. Actions the map
// does not know are passed over.
INPActionMap UiHarness::menuMap(std::initializer_list<int32_t> pressed) {
  INPActionMap map;
  for (int32_t action : pressed)
    if (const INPAction* a = map.GetAction(action)) const_cast<INPAction*>(a)->flags |= INP_AF_ACTIVE;
  return map;
}

// Offers the actions to the top dialog's current item first and, if that does not take them, to
// the dialog itself. True means the item took them; false covers the dialog's turn as well as no
// dialog or a locked one, where nothing is sent.
bool UiHarness::menuActions(std::initializer_list<int32_t> pressed) {
  gmpDIALOG* top = gmpGetTopDialog();
  if (!top || gmpDlgIsLocked(top)) return false;
  const INPActionMap map = menuMap(pressed);
  if (gmpADDRESS* cur = top->curItem)
    if (gmpSend(cur, GM_MSG_MENU_ACTIONS, &map, top->self)) return true;
  gmpSend(top->self, GM_MSG_MENU_ACTIONS, &map, top->self);
  return false;
}

// Advances the frame first, so timer handlers run with the new frame's time and number.
void UiHarness::frame(int32_t ms) {
  gmpCallFrame(ms, kFrameMin, kFrameMax);
  gmpBroadcast(GMP_TIMER, 0, 0);
}

const std::vector<RendCall>& UiHarness::calls() const { return recorder_->calls; }

// Sends a draw message to the enabled items of the base dialog and returns the quads it caused.
// Earlier calls are dropped first, so nothing from a previous draw mixes in. A screen pushed on
// top is drawn with drawScreen() instead.
std::vector<DrawnQuad> UiHarness::draw(uint32_t message) {
  recorder_->calls.clear();
  if (dialog_) gmpDlgBroadcast(dialog_, message, 0, GMPDB_ENABLED, dialog_->self);
  return drawnQuads(recorder_->only(RendCall::kScreenPoly));
}

// Turns four-cornered screen polygons into rectangles in fractions of the screen, in drawing
// order; other shapes are skipped. The colour is the first vertex's, so a gradient across a quad
// does not show in the result.
std::vector<DrawnQuad> UiHarness::drawnQuads(const std::vector<RendCall>& polygons) {
  std::vector<DrawnQuad> out;
  const float w = static_cast<float>(kScreenWidth), h = static_cast<float>(kScreenHeight);
  for (const RendCall& c : polygons) {
    if (c.kind != RendCall::kScreenPoly || c.vertices.size() != 4) continue;
    DrawnQuad q{};
    q.texture = c.material.textureCount > 0 ? c.material.textures[0] : nullptr;
    q.name = q.texture ? q.texture->name : "";
    float x0 = c.vertices[0].x, y0 = c.vertices[0].y, x1 = x0, y1 = y0;
    float u0 = c.vertices[0].u, v0 = c.vertices[0].v, u1 = u0, v1 = v0;
    for (const rendVERTEX& v : c.vertices) {
      // Each texture coordinate goes with the edge it was found at and is not sorted by itself, so
      // a mirrored picture keeps a left u greater than its right u.
      if (v.x < x0) x0 = v.x, u0 = v.u;
      if (v.x > x1) x1 = v.x, u1 = v.u;
      if (v.y < y0) y0 = v.y, v0 = v.v;
      if (v.y > y1) y1 = v.y, v1 = v.v;
    }
    q.rect = {x0 / w, y0 / h, x1 / w, y1 / h};
    q.uv = {u0, v0, u1, v1};
    q.colour = c.vertices[0].color;
    out.push_back(q);
  }
  return out;
}

// The dialog runs frameProc, and the screen's own procedure travels inside the push parameter.
gmpDIALOG* UiHarness::pushScreen(gmpPROC frameProc, gmpPROC screen) {
  return gmpPushDialog(frameProc, gmScreenPushParam(screen), GM_PUSH_MENU);
}

// Sends the draw message to the top dialog alone, whichever that is, and leaves the drawing of its
// items to its procedure. With no dialog the list is empty.
std::vector<RendCall> UiHarness::drawScreen() {
  recorder_->calls.clear();
  if (gmpDIALOG* top = gmpGetTopDialog())
    if (top->self) gmpSend(top->self, GMP_DRAW, 0, nullptr);
  return recorder_->only(RendCall::kScreenPoly);
}

// Copies before clearing, so each call returns what was drawn since the last one; the calls left
// out of the result are dropped too.
std::vector<RendCall> UiHarness::takeDrawn() {
  std::vector<RendCall> out = recorder_->only(RendCall::kScreenPoly);
  recorder_->calls.clear();
  return out;
}

// Numbers the cameras from 0 in the order given. After a failure the ones already made stay until
// stop() destroys them.
bool UiHarness::viewports(std::initializer_list<r2dRECT> pixels) {
  int32_t index = 0;
  for (const r2dRECT& r : pixels)
    if (!gmCameraCreate(static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
                        static_cast<int32_t>(r.bottom), index++))
      return false;
  return true;
}

// Brings the renderer up on the recording driver. Once it is up, further calls return true and
// leave the collected clears alone.
bool UiHarness::recordClears() {
  if (rhw_) return true;
  const rhwDRIVERSOURCE source{clearDriverFound, clearDriverList, clearDriverFree};
  rhwRegisterDriverSource(&source);
  rhw_ = rhwInit() == 1;
  if (!rhw_) {
    // With no renderer up, stop() skips its renderer part, so the driver source has to be taken
    // out here.
    rhwRegisterDriverSource(nullptr);
    return false;
  }
  // Drops clears sent during initialisation; those from selecting the driver onwards are kept.
  g_clears.clear();
  return rhwSelectDriver(rhwFindDriver(g_clearDriver.name)) == 1;
}

const std::vector<rhwCLEAR>& UiHarness::clears() const { return g_clears; }

// The value is stored before the source is installed, so the first reading already gives it: 5 ms
// becomes 5000000 ns. The source is installed once and stays until stop().
void UiHarness::setClockMs(uint32_t ms) {
  g_clockNs = static_cast<uint64_t>(ms) * 1000000u;
  if (!clock_) winSetTimeSource(injectedClock);
  clock_ = true;
}

// ---- ReadingFont -------------------------------------------------------------------------------

namespace {
constexpr int32_t kReadPageSide = 64, kReadCell = 8;
}  // namespace

ReadingFont::~ReadingFont() { destroy(); }

void ReadingFont::destroy() {
  if (m_font) fontDestroy(m_font);
  m_font = nullptr;
}

// Builds a font whose glyph i lies in cell i of its page, the order charOf() relies on to turn
// texture coordinates back into characters. A font made earlier is destroyed first, so an object
// can be used again.
bool ReadingFont::make(const char* page, const char* glyphs) {
  destroy();
  m_page = page;
  m_glyphs = glyphs;
  // 8 x 8 = 64 cells; a longer glyph string has no room and is refused, as is an empty one.
  const int32_t cells = (kReadPageSide / kReadCell) * (kReadPageSide / kReadCell);
  if (m_glyphs.empty() || static_cast<int32_t>(m_glyphs.size()) > cells) return false;
  std::vector<FontInk> ink;
  for (int32_t i = 0; i < static_cast<int32_t>(m_glyphs.size()); ++i) ink.push_back({i, 1, 5});
  pxaPICTURE* picture = makeFontPage(kReadPageSide, kReadPageSide, kReadCell, kReadCell, ink);
  if (!picture) return false;
  const txmCREATE create{page, 0, TXM_CF_NEW_SLOT};
  txmTEXTURE* t = txmCreateTexture(&create);
  const bool placed = t && txmSetTextureImage(t, picture, 1) == 1;
  pxaDestroyImage(picture);
  if (!placed) return false;
  m_font = fontCreate(0, page, 1, 0, 2, 3, kReadCell, kReadCell, 2, 2, 1, 1, 5, 6);
  return m_font && fontLoadPage(m_font, page, glyphs, 1) == 1;
}

// Finds the page cell from the quad's top left texture corner and returns the glyph stored for it:
// column 2 of row 1 is cell 10, the eleventh glyph. A quad from another texture gives 0, a cell
// without a glyph '?'.
char ReadingFont::charOf(const DrawnQuad& q) const {
  if (q.name != m_page) return 0;
  const int32_t perRow = kReadPageSide / kReadCell;
  // The small addition keeps a coordinate that rounding left just under a cell's edge from falling
  // into the cell before.
  const auto col = static_cast<int32_t>(std::floor(q.uv.left * perRow + 1e-4f));
  const auto row = static_cast<int32_t>(std::floor(q.uv.top * perRow + 1e-4f));
  const int32_t cell = row * perRow + col;
  return cell >= 0 && cell < static_cast<int32_t>(m_glyphs.size()) ? m_glyphs[static_cast<size_t>(cell)] : '?';
}

// Joins the characters in drawing order. Quads of other textures drop out through the 0, while a
// '?' stays visible in the text.
std::string ReadingFont::read(const std::vector<DrawnQuad>& quads) const {
  std::string text;
  for (const DrawnQuad& q : quads)
    if (const char c = charOf(q)) text += c;
  return text;
}

}  // namespace drovak::testing
