// Test rig of the object renderer: the whole driver opened on the recording
// gfx8 fake or on the headless OpenGL device, with the front end, the texture
// manager and a camera; render objects built in code (quads with texture
// layers); frames read back from the back buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/d3d8/d3d8_dev_local.h"
#include "engine/d3d8/d3d8r_local.h"
#include "engine/obj/obj.h"
#include "engine/txm/txm.h"
#include "platform/gfx8/gfx8_fake.h"

namespace d3d8rtest {

// One texture layer of a quad: the texture and its role.
struct Layer {
  txmTEXTURE* texture;
  int32_t role;
};

class Rig {
 public:
  // Opens the driver on a 640x480 window mode with the render options given;
  // false (with the reason on stderr) when the device cannot be had.
  bool open(bool gl, uint32_t options);
  void close();
  ~Rig() { close(); }

  gfx8Device* device() const { return d3d8SystemPtr ? d3d8SystemPtr->device : nullptr; }
  gfx8FakeRecord* record() const { return gfx8FakeRecordOf(device()); }
  uint32_t renderState(uint32_t state) const;
  uint32_t stageState(uint32_t stage, uint32_t type) const;
  bool logged(const std::string& part) const;

  // A texture of one colour (0xAARRGGBB), uploaded; without an alpha
  // channel when the colour is opaque.
  txmTEXTURE* solid(const char* name, uint32_t argb);
  // A quad of side 2 centred on (0, 0, z) facing the camera, one face with
  // the given layers, each layer on its own coordinate set, vertex colour
  // `colour`; prepared for the driver. Destroyed by close().
  objINSTANCE* quad(const std::vector<Layer>& layers, float z = 5.0f, uint32_t colour = 0xFFFFFFFF,
                    uint32_t renderFlags = 0, uint32_t stateFlags = 0, uint32_t objectColour = 0xFFFFFFFF);
  // A mesh of the given vertices, vertex colours and faces (corner lists), all
  // faces of one material of the given layers, each layer's coordinates the
  // vertex's place on the quad above; prepared for the driver. Destroyed by
  // close().
  objINSTANCE* mesh(const std::vector<r3dV>& vertices, const std::vector<uint32_t>& colours,
                    const std::vector<std::vector<uint16_t>>& faces, const std::vector<Layer>& layers,
                    uint32_t renderFlags = 0, uint32_t stateFlags = 0);
  // Releases and destroys the objects made so far.
  void clearObjects();
  // Frame and view: clears to `clear`, begins the frame and a view of a
  // 64x64 viewport looking down +z from the origin (z 5 fills it).
  void begin(uint32_t clear = 0xFF000000);
  // Draws the deferred (blended) objects, ends view and frame, reads the frame.
  void end();
  // The back buffer's pixel (0xAARRGGBB).
  uint32_t pixel(uint32_t x, uint32_t y);

  r3dCamera camera{};
  std::vector<std::string> log;
  std::vector<objINSTANCE*> objects;
  gfx8FakeSetup setup;

 private:
  // The object of mesh() without name or preparation; prepare() builds its
  // packets and shader list and hands it to the driver.
  objINSTANCE* build(const std::vector<r3dV>& vertices, const std::vector<uint32_t>& colours,
                     const std::vector<std::vector<uint16_t>>& faces, const std::vector<Layer>& layers,
                     uint32_t renderFlags, uint32_t stateFlags);
  objINSTANCE* prepare(objINSTANCE* n);

  bool opened_ = false;
  d3d8SYSTEMFACTORY previousFactory_ = nullptr;
  vekLOGCB previousLog_ = nullptr;
  vekTEXTCB previousError_ = nullptr;
  uint32_t previousLevel_ = 0;
};

// Channel distance of two colours (largest of r, g, b).
int distance(uint32_t a, uint32_t b);

}  // namespace d3d8rtest
