// The level view: the demo level loaded from a data folder, converted and
// drawn by the static scene renderer on the gfx8/OpenGL device at 640x480,
// with its animated windmill, the Dynamic gate, one particle and one line of
// text on top, and the services the game starts with a map: blob shadows,
// animated textures, visibility and trigger volumes, the sun and its flares.
// It stands in for the game program in `make run`, and the end-to-end test
// and the benchmark drive it frame by frame.
// Depends on the whole engine (mod2, scn, sscn, rend, d3d8, txm, font, part,
// shd, atx, vvol, flare, dyna), platform/gfx8 for its window, and the demo
// data's names (tools/mkdata/demodata.h).
// Errors: false after a message on stderr. Ownership: the view owns all it
// made; close() (or the destructor) frees it. Threads: main thread only, one
// view at a time (the engine's modules are process-wide).
#pragma once

#include <cstdint>
#include <vector>

#include "math/geometry/r3dgeo.h"

struct scnINSTANCE;
struct scnSCENE;

namespace levelview {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kTextColour = 0xFFFFFF00u;  // the caption's ink
constexpr int32_t kTextX = 16, kTextY = 16;    // its top left pixel
#define LEVELVIEW_CAPTION "Drovak demo level"
// The particle: it floats above the level's middle, against the sky in the
// default views, opaque in the middle of its texture.
constexpr r3dV kSparkAt{0.0f, 9.0f, 0.0f};
constexpr uint32_t kSparkColour = 0xFFFF6020u;
// The blob shadow the view casts each frame: a source just above the ground
// beside the box (its +x side), reaching the ground around it and the box's
// side.
constexpr r3dV kShadowAt{8.5f, 0.5f, -2.0f};
constexpr float kShadowRadius = 3.0f;
constexpr const char* kTitle = "Drovak";  // the window title

class View {
 public:
  ~View() { close(); }
  // Starts the framework, the driver in a window of its own (shown, or hidden
  // for headless runs) and the engine pieces; then loads the demo level of
  // `dataFolder`.
  bool open(const char* dataFolder, bool shown = false);
  // The two halves of open(): start-up, and load + convert of the level.
  bool start(const char* dataFolder, bool shown = false);
  bool loadLevel();
  void close();

  // Puts the camera on the circle around the level at `degrees`, at the
  // default height and radius.
  void orbit(float degrees);
  // Puts the camera at `eye` looking at `target`.
  void look(const r3dV& eye, const r3dV& target);
  // Moves the animation on by `dt` seconds and draws one frame; with
  // `readBack` the frame is copied into image().
  bool frame(float dt, bool readBack);

  // The last frame read back, 0x00RRGGBB, kWidth x kHeight, top row first.
  const std::vector<uint32_t>& image() const { return image_; }
  uint32_t pixel(int32_t x, int32_t y) const;
  // Screen pixel of a world point in the current camera; false when behind it.
  bool project(const r3dV& point, int32_t* x, int32_t* y) const;
  scnSCENE* scene() const;
  scnINSTANCE* windmill() const;
  // The Dynamic gate, and a message sent to its address (its animations
  // start on DEMO_GATE_MSG_OPEN and DEMO_GATE_MSG_CLOSE).
  scnINSTANCE* gate() const;
  void send(uint32_t message);

 private:
  bool started_ = false;
  std::vector<uint32_t> image_;
};

}  // namespace levelview
