// Test helper of the renderer front end: a driver table of recording slots,
// a camera at the origin looking down +z, and a fixture that installs both.
// Depends on engine/rend and GoogleTest. Errors: none. Ownership: the fixture
// frees what it made. Threads: main thread only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/obj/obj.h"
#include "engine/rend/rend.h"

namespace rendtest {

struct ScreenPoly {
  std::vector<rendVERTEX> v;
  uint32_t flags;
};

// What the slots saw, in call order.
struct Recorder {
  std::vector<std::string> calls;
  std::vector<ScreenPoly> screenPolys;
  std::vector<ScreenPoly> worldPolys;  // x, y, z of world vertices in the first three floats
  std::vector<objINSTANCE*> drawn;
  std::vector<uint32_t> updateMasks;
  std::vector<int32_t> shaderCodes;
  std::vector<std::pair<rendVERTEX, rendVERTEX>> screenLines;
  std::map<const objINSTANCE*, int> drawAnswer;  // slot 5's answer per object, 0 otherwise
  int screenPolyAnswer = 1;
};

Recorder& rec();
// Every slot recording (the world-polygon slot 16 and the two-texture hook
// only when `worldPolys`).
void installRecordingDriver(bool worldPolys);
// Number of calls named `name`.
int countCalls(const std::string& name);

// A camera at the origin looking down +z (camera x = world -x), 80 degrees
// wide, with the given viewport.
void setupCamera(r3dCamera* cam, float viewportW = 640, float viewportH = 480);

// A node with `faces` faces (no face records: the front end never reads them
// for drawing) and a box of half size 1 around `at`.
objINSTANCE* makeNode(const r3dV& at, int32_t faces = 1);

class RendFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens a frame and a view with the fixture's camera.
  void beginView();
  void endView();
  r3dCamera cam{};
  std::vector<objINSTANCE*> roots;  // destroyed by TearDown
};

}  // namespace rendtest
