// Shared set-up of the visibility and trigger-volume tests: the model
// database, a static level of quads built in code, stand-in game services
// (typed keys, cameras, local players) and captured warnings and errors.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "engine/svc/svc.h"
#include "engine/vvol/vvol.h"
#include "modeldb/mod_kinds.h"
#include "testing/framework.h"
#include "testing/qvtest.h"

namespace vvoltest {

// The game side the engine reaches through the services table.
struct Game {
  std::vector<std::pair<std::string, svcKEYSEQCB>> keys;
  gmCAMERA cameras[2]{};
  int32_t cameraCount = 0;
  scnINSTANCE* player = nullptr;

  // Calls the callback registered for a typed text; false when none is.
  bool type(const std::string& text) const;
};
extern Game g_game;

// Moves camera i to p (its matrix's position row).
void placeCamera(int32_t i, const r3dV& p);

class VolumeTest : public drovak::testing::ModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A 'MESH' node below parent: box lo..hi, the prism over the same square
  // and the enclosing sphere.
  modOBJECT* mesh(modOBJECT* parent, const char* name, int32_t id, const r3dV& lo, const r3dV& hi);
  // An 'EVOL' box node below parent.
  modOBJECT* boxVolume(modOBJECT* parent, const char* name, const r3dV& lo, const r3dV& hi);

  // The framework's warnings and errors (the data I/O library's are in `reports`).
  drovak::testing::Reports vekReports;
  modOBJECT* root = nullptr;  // the map's model tree, a folder
  scnSCENE* scene = nullptr;  // a level of `kStatics` quads, IDs 0 ..
  static constexpr int32_t kStatics = 4;
};

}  // namespace vvoltest
