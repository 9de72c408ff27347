// The game program in-process and headless on the demo data, for the race's
// end-to-end tests and the race benchmark: a configuration folder of its own
// with a fixed frame step, the program's classes installed, a scripted
// keyboard whose state read is the hook of every frame, and the whole run
// from the start-up to the end of the program.
// Depends on the game manager (start-up, configuration, log), the input
// services' system factory, the 3D driver's system factory and the platform
// input, window and graphics layers.
// Errors: the run's result is the program's; the log is handed back.
// Ownership: the rig owns the input system it hands the game. Threads: main
// thread only; one run at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/messages/gmp.h"
#include "math/geometry/r3dgeo.h"

class inp8Script;

struct scnINSTANCE;

namespace drovak::testing {

// What draws the game's frames. Either way the game goes through its whole
// render set-up: the hardware choice, the device's open, textures, frames.
enum class GameRenderer {
  kGl,         // OpenGL, Mesa's llvmpipe headless: as the player's game
  kRecording,  // the recording device: draws nothing, loads no OpenGL
};

// Runs at the end of every pass of the main loop, the pass's frame on
// screen: also while the start-up and map loads run, when the keyboard may
// not be read.
using GamePass = std::function<void()>;

struct GameRigOptions {
  std::string scratch;  // sub-folder of the scratch root for the configuration
  std::string map;      // -map, a file of the data's model folder; empty: none
  int32_t stepMs = 20;  // the framework's fixed step
  int32_t debugLevel = 5;
  GameRenderer renderer = GameRenderer::kGl;
  // config.gm lines before the demo data's, each ending in a newline; its
  // Set lines come after them, so that a value set here wins.
  std::string configLines;
  // -dev. A player's start (false) runs the intro and the game's own frame
  // pacing, with the demo data's command file (its "TrackMP" lines).
  bool developer = true;
  GamePass pass{};  // none: no hook
  // The user settings a run before left (a restart); without a file there,
  // or false, those of a first start.
  bool keepSettings = false;
};

// Runs once a frame, when the game reads the keyboard; the keyboard is the
// scripted one the game reads.
using GameFrame = std::function<void(inp8Script& keyboard)>;

struct GameRun {
  int rc = -1;  // gmcInitPreset's result
  std::string config;
  std::string log;  // the game's log file
};

// Starts the game with [-dev] -ini <config> [-map <map>] (the configuration
// folder holding the demo data's user settings of a first start, which name
// the profile that start makes), runs it until it ends and terms the
// framework. The program keeps the last -map it was given
// for the rest of the process: runs without a map come first.
GameRun runGame(const GameRigOptions& options, const GameFrame& frame);

// The window's close: the map unloads, then the program ends. Quitting with
// a map loaded is not used: the close is the path the player takes.
void closeGame();

// The race HUD's overlays (the cockpits and mini-maps) off, for tests that
// look at the 3D scene beneath them; the next race HUD brings them back, or
// showRaceOverlays().
void hideRaceOverlays();
void showRaceOverlays();

// Whether the game is starting up or loading a map.
bool gameBusy();

// The menu frame on top showing `screen` (a screen procedure, such as
// gmUI().scrMainMenu), its fade-in done and nothing pending; else null.
gmpDIALOG* shownMenuScreen(gmpPROC screen);
// The screen the menu frame on top shows, its fade-in done and nothing
// pending; null while anything else is on top or the frame still fades.
gmpPROC shownScreen();

// Whether a scene object is one of the interface's car previews, which the
// menus keep in the scene until a map loads or the program ends.
bool isInterfacePreview(const scnINSTANCE* object);

// A test's camera holder's answer to a message: its life and focus messages
// taken, each placement of the camera from `eye` looking at `target`.
int32_t lookAtCameraAnswer(uint32_t message, vekPtrInt param, const r3dV& eye, const r3dV& target);

// The race layout's arrow keys held as asked: only the changes are pressed
// or let go on the scripted keyboard.
class ArrowKeys {
 public:
  void hold(inp8Script& keyboard, bool up, bool down, bool left, bool right);

 private:
  bool held_[4] = {};
};

// A test's hands on the menus, as a player's: a key pressed on one frame
// and let go on the next (the menus act on the press), a screen waited for
// until it has stood a while (the controls' fades, half a second, over),
// and a button given the focus by Tab and pressed by Enter.
class MenuKeys {
 public:
  static constexpr int32_t kTabsMax = 40;  // Tabs before the wanted button must have the focus

  // First in a frame hook: the key pressed last frame let go. False when
  // one was (the frame has nothing more to do: the release is its input).
  bool release(inp8Script& keyboard);
  // `scan` pressed now, let go on the next release().
  void tap(inp8Script& keyboard, int32_t scan);
  // Whether the frame hook has seen `screen` shown (shownScreen()) for
  // `frames` calls in a row; null: whatever screen is shown.
  bool settledOn(gmpPROC screen, int32_t frames);
  bool settledOnAny(int32_t frames);
  // The same for what the caller sees: `shown` for `frames` calls in a row.
  bool settled(bool shown, int32_t frames);
  // Tab until `button` of `dialog` has the focus, then Enter; true once
  // Enter went. After kTabsMax Tabs it gives up: lost() says so.
  bool focusAndPress(inp8Script& keyboard, gmpDIALOG* dialog, gmpADDRESS* button);
  bool lost() const { return lost_; }
  // A new step: the wait and the Tabs count afresh.
  void restart();

 private:
  int32_t held_ = -1;
  int32_t shownFor_ = 0;
  int32_t tabs_ = 0;
  bool lost_ = false;
};

// The frame drawn last, as words 0x00RRGGBB, top row first, its size in
// *width and *height; empty when the screen cannot be read.
std::vector<uint32_t> grabFrame(uint32_t* width, uint32_t* height);
// The word of the frame where a world point projects through viewport
// camera 0; false when it does not project or falls outside the frame.
bool probeFrame(const std::vector<uint32_t>& frame, uint32_t width, uint32_t height, const r3dV& world,
                uint32_t* word);

}  // namespace drovak::testing
