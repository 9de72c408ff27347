// Contract tests of a demo level: the car it copies and the level written to
// a scratch folder with the framework up, then the level's model base read
// back with the model reader and its model found.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "modeldb/mod.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"

namespace mkdatatest {

struct WrittenLevel {
  std::string out;
  modOBJECT* root = nullptr;   // the model base read back
  modOBJECT* level = nullptr;  // the level's model in it
  drovak::testing::Framework framework;
};

// Into the scratch folder `folder`: the car, then the level of `write`; the
// base `db` read back and its model `model` found (test failures otherwise).
inline void writeLevel(WrittenLevel* w, const char* folder, const char* title, bool (*write)(const char*),
                       const char* db, const char* model) {
  w->out = drovak::testing::scratchPath(folder);
  using drovak::testing::Parts;
  ASSERT_TRUE(w->framework.start({.title = title, .parts = Parts::kFramework | Parts::kData | Parts::kModels}))
      << w->framework.failure();
  ASSERT_TRUE(mkdataWriteCar(w->out.c_str()));
  ASSERT_TRUE(write(w->out.c_str()));
  w->root = modbLoadPath((w->out + "/" DEMO_MODEL_DIR "/" + db).c_str());
  ASSERT_NE(w->root, nullptr);
  w->level = modFindName(w->root, model, MOD_MODEL, 0);
  ASSERT_NE(w->level, nullptr);
}

inline void closeLevel(WrittenLevel* w) {
  if (w->root) modDestroy(w->root);
  w->root = w->level = nullptr;
  w->framework.stop();
}

}  // namespace mkdatatest
