// A recording driver for the renderer front end: installs the material,
// screen-polygon and screen-line slots, the light slots and the scene-object
// filter with the front end's setters and keeps every call in order, so that
// 2D and text drawing can be checked against the exact vertices and
// materials the driver would see, and a scene object's draw against the
// lights around it and the placement it was drawn at.
// Depends on engine/rend. Errors: none. Ownership: the recorder owns its
// copies. Threads: one recorder at a time, main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/rend/rend.h"

namespace drovak::testing {

struct RendCall {
  enum Kind { kMaterial, kScreenPoly, kScreenLine, kLight, kLightOn, kAmbient, kInstance } kind;
  rendMATERIAL material;  // the one handed over, or the current one for null
  std::vector<rendVERTEX> vertices;
  int32_t index = 0;              // kLight, kLightOn: the light (-1 lighting as a whole)
  int32_t on = 0;                 // kLightOn
  uint32_t colour = 0;            // kAmbient
  rendLIGHT light{};              // kLight
  scnINSTANCE* object = nullptr;  // kInstance: the scene object drawn (its tree goes on to the walk)
  r3dM placement{};               // kInstance: its placement then
};

// A textured quad of a screen polygon call: its texture's name, whether it
// was added (RENDM_ADD), its corners (left, top) and (right, bottom) in pixels.
struct RendQuad {
  std::string texture;
  bool additive;
  float left, top, right, bottom;
};

// Starts the front end with an empty table and the three recording slots;
// ends it again when destroyed.
class RendRecorder {
 public:
  RendRecorder();
  ~RendRecorder();
  RendRecorder(const RendRecorder&) = delete;
  RendRecorder& operator=(const RendRecorder&) = delete;

  std::vector<RendCall> calls;

  // The calls of one kind, in order.
  std::vector<RendCall> only(RendCall::Kind kind) const;
  // The screen polygons of four corners drawn with a texture, in order.
  std::vector<RendQuad> texturedQuads() const;
};

}  // namespace drovak::testing
