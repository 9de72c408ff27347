// The interface's test harness: the real message framework driven by
// scripted frame times, a dialog to hold controls, the
// recording 2D and font layer (RendRecorder) read back as textured quads,
// textures made by name, the sound fake behind the menu sound player, the
// curve list from files the test writes, the project's generator seeded,
// real screens pushed with a frame procedure and an injected clock, the
// game's viewport cameras and the hardware clears on demand; beside it, a
// test's layout and settings keys written into the stores and the menus'
// preview car with its upgrade parts.
// Depends on the interface (ui/ui.h), the game manager's curve list and cameras, the texture manager, the 2D
// layer, the render hardware manager, the cars' part names and the test helpers of testing/ (framework,
// rendrec, soundfake, scratch, level).
// Errors: start() answers false and failure() names the step that failed. Ownership: the harness owns its dialog,
// textures, curves, recorder, cameras and driver and ends them in stop() (or when destroyed). Threads: main thread
// only; one harness at a time.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/messages/gmp.h"
#include "engine/r2d/r2d.h"
#include "engine/rhw/rhw.h"
#include "game/settings/gm_layout.h"
#include "testing/framework.h"
#include "testing/rendrec.h"

struct txmTEXTURE;
struct fontFONT;
struct scnSCENE;
struct scnINSTANCE;

namespace drovak::testing {

// A test's own layout in the layout store (the session store the game fills
// from its layout files) and its own user settings in the settings store:
// the section made when missing (null: the default section), the key made
// with the value's type, the value set. The screens see them on their next
// read of the layout. False when the store refused the key.
bool setLayoutInt(const char* section, const std::string& key, int32_t value);
bool setLayoutFloat(const char* section, const std::string& key, float value);
bool setSettingInt(const char* section, const std::string& key, int32_t value);
// A control's rectangle in reference pixels of the 800 x 600 screen: the
// stem's keys X0 and Y0 (its upper left corner), SX and SY (its size).
struct LayoutRect {
  int32_t x0, y0, sx, sy;
};
bool setLayoutRect(const char* section, const std::string& stem, const LayoutRect& rect);

// A car for the menus' previews: a scene object of `scene` whose tree holds
// a part named for each of car type 0's upgrades (the part names the car
// preview shows and hides); null when it cannot be made.
scnINSTANCE* addUpgradeCar(scnSCENE* scene);

// A textured quad the 2D layer drew: texture, rectangle in fractions of the
// screen, texture region, colour of its first vertex.
struct DrawnQuad {
  txmTEXTURE* texture;
  std::string name;  // the texture's name, "" without one
  r2dRECT rect;
  r2dRECT uv;
  uint32_t colour;
};

// A font whose drawn text can be read back: one 8 x 8 cell per character
// of `glyphs` (at most 64) on a 64 x 64 page, a texture named `page` that
// must be made while the harness runs.
class ReadingFont {
 public:
  ReadingFont() = default;
  ~ReadingFont();
  ReadingFont(const ReadingFont&) = delete;
  ReadingFont& operator=(const ReadingFont&) = delete;
  bool make(const char* page, const char* glyphs);  // false when the page or font cannot be made
  void destroy();
  fontFONT* font() const { return m_font; }
  // The characters of the quads drawn with this font, in drawing order ('?'
  // for a cell past the glyphs).
  std::string read(const std::vector<DrawnQuad>& quads) const;
  // The character of one quad: 0 for a quad of another texture, '?' for a
  // cell past the glyphs.
  char charOf(const DrawnQuad& quad) const;

 private:
  fontFONT* m_font = nullptr;
  std::string m_page, m_glyphs;
};

class UiHarness {
 public:
  UiHarness() = default;
  ~UiHarness() { stop(); }
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  static constexpr int32_t kScreenWidth = 800;
  static constexpr int32_t kScreenHeight = 600;

  // Framework, messages, texture manager (a 4x4 picture for each named
  // texture), 2D layer with the recorder, sound fake, data paths with a
  // "Spline" folder in the scratch folder `name`, and a dialog pushed.
  bool start(const std::string& name, const std::vector<std::string>& textures);
  void stop();
  const std::string& failure() const { return failure_; }

  // Registers a class with the framework (as the game's class table does).
  bool addClass(uint32_t classId, const char* className, gmpPROC proc, int32_t priority);
  // Writes a curve file "<name>.spl" of straight pieces through the points
  // (x = time, y = value) into the "Spline" folder; loadCurves() builds the
  // curve list from that folder.
  bool writeCurve(const std::string& name, const std::vector<std::pair<float, float>>& points);
  bool loadCurves();
  // The menu screens' controls registered (button, header, static, enum,
  // slider, edit, shot list, car preview, table, scroll bar, message box button, at
  // the controls' priority) and the buttons' curves written straight (0 to
  // 1) and loaded.
  bool addMenuControls();
  // Every screen's controls laid out as strips one under another, with the
  // layout sections' further keys: any screen a test opens finds its whole
  // layout (where its controls lie is no matter of such a test).
  void layOutEveryScreen();
  // An empty profile folder of this run ("players" below dir) as the game's
  // profile path; the game script of that name compiled from the text and
  // taken into the script list. false (and failure()) when it could not be.
  bool usePlayerFolder();
  bool addScript(const char* name, const std::string& text);

  // One frame of `ms` milliseconds: the framework's frame call (posted and
  // timed messages) and the GMP_TIMER broadcast.
  void frame(int32_t ms);
  void frames(int32_t count, int32_t ms) {
    for (int32_t i = 0; i < count; ++i) frame(ms);
  }
  // A one-page caption font (the texture kCaptionPage): every capital letter
  // an 8 x 8 cell inked in its columns 1..5, so each glyph is 5 pixels wide
  // and letters stand 6 pixels apart. The harness owns it; null on failure.
  static constexpr const char* kCaptionPage = "harness_font";
  static constexpr int32_t kCaptionGlyphWidth = 5, kCaptionAdvance = 6;
  fontFONT* captionFont();

  // Sends the draw message (GMP_DRAW_ITEM, or the one a class draws on:
  // GMR_DRAW, GMP_DRAW) to the dialog's enabled items and answers the quads
  // recorded since the last draw; calls() holds every call of that draw.
  std::vector<DrawnQuad> draw(uint32_t message = GMP_DRAW_ITEM);
  const std::vector<RendCall>& calls() const;

  // A real screen: a dialog pushed with a frame procedure and the screen's
  // own procedure as its parameter, with the screens' push flags; null when
  // the push failed.
  gmpDIALOG* pushScreen(gmpPROC frameProc, gmpPROC screen);
  // The top dialog's GMP_DRAW (as the game's frame sends it): every screen
  // polygon drawn, in order (drawnQuads() reads them as quads).
  std::vector<RendCall> drawScreen();
  static std::vector<DrawnQuad> drawnQuads(const std::vector<RendCall>& polygons);
  // The screen polygons drawn since the last draw or take, which are then
  // forgotten.
  std::vector<RendCall> takeDrawn();

  // The game's viewport cameras 0, 1, ... over these pixel rectangles, as a
  // race's start makes them; stop() destroys them. False when one cannot be
  // made.
  bool viewports(std::initializer_list<r2dRECT> pixels);
  // A render hardware driver that keeps the clears asked of it, selected but
  // never opened; stop() ends it. clears() answers them in order.
  bool recordClears();
  const std::vector<rhwCLEAR>& clears() const;

  // The millisecond clock the game reads (gmTimeGetTime), from then on
  // injected; stop() gives the real clock back.
  void setClockMs(uint32_t ms);

  // The menu map with the actions pressed (state bit 0 set), as the input
  // layer fills it in a frame.
  static INPActionMap menuMap(std::initializer_list<int32_t> pressed);
  // One frame's menu actions as the top dialog, unlocked, gets them: the
  // current item first; when it does not take them, the dialog, whose
  // default procedure moves the focus or offers accept and back to the
  // items. True when the current item took them; false too for a locked
  // dialog.
  bool menuActions(std::initializer_list<int32_t> pressed);

  gmpDIALOG* dialog() const { return dialog_; }
  // Notifications the dialog received (GMP_NOTIFY), with the frame number
  // each came in and its parameter as sent.
  struct Notice {
    gmpADDRESS* sender;
    uint32_t frame;
    vekPtrInt param;
  };
  const std::vector<Notice>& notices() const { return notices_; }

  Framework framework;
  std::string dir;

 private:
  static int32_t dialogProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                            gmpADDRESS* self);

  bool fail(const std::string& step) {
    failure_ = step;
    return false;
  }

  std::string failure_;
  bool running_ = false;
  bool clock_ = false;
  bool txm_ = false;
  bool paths_ = false;
  bool rhw_ = false;
  gmpDIALOG* dialog_ = nullptr;
  RendRecorder* recorder_ = nullptr;
  fontFONT* font_ = nullptr;
  std::vector<Notice> notices_;
};

}  // namespace drovak::testing
