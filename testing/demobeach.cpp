// The demo data written and loaded once for a test program.
// Depends on the data builder, the model database and the framework's start.
#include "testing/demobeach.h"

#include <gtest/gtest.h>

#include "modeldb/mod.h"
#include "modeldb/mod_kinds.h"
#include "testing/framework.h"
#include "testing/scratch.h"
#include "tools/mkdata/demodata.h"
#include "tools/mkdata/demodata_gamelib.h"

namespace drovak::testing {

namespace {

class Beach : public ::testing::Environment {
 public:
  // Copies both strings, since SetUp() uses them long after the caller's pointers may be gone.
  Beach(const char* scratch, const char* title, uint32_t parts)
      : scratch_(scratch), title_(title), parts_(parts) {}
  // Each ASSERT leaves the function at the first failure, so later pointers stay null and
  // TearDown() has to test them.
  void SetUp() override {
    data.out = scratchPath(scratch_.c_str());
    ASSERT_TRUE(framework_.start({.title = title_.c_str(), .parts = parts_})) << framework_.failure();
    ASSERT_TRUE(mkdataWriteAll(data.out.c_str()));
    data.root = modbLoadPath((data.out + "/" DEMO_MODEL_DIR "/" DEMO_LEVEL_DB).c_str());
    ASSERT_NE(data.root, nullptr);
    data.level = modFindName(data.root, DEMO_LEVEL_MODEL, MOD_MODEL, 0);
    ASSERT_NE(data.level, nullptr);
    data.main = modbLoadPath((data.out + "/" DEMO_MODEL_DIR "/" DEMO_MAIN_DB).c_str());
    ASSERT_NE(data.main, nullptr);
  }
  // The level is not freed by itself because it belongs to the root's tree. Both databases go
  // before the framework stops, and the record is then cleared so that no stale pointers remain.
  void TearDown() override {
    if (data.root) modDestroy(data.root);
    if (data.main) modDestroy(data.main);
    data = {};
    framework_.stop();
  }

  DemoBeach data;

 private:
  std::string scratch_, title_;
  uint32_t parts_;
  Framework framework_;
};

}  // namespace

// Call this before the tests are run and keep the reference: a copy taken at once would hold only
// null pointers.
const DemoBeach& addDemoBeach(const char* scratch, const char* title, uint32_t parts) {
  auto* beach = new Beach(scratch, title, parts);
  ::testing::AddGlobalTestEnvironment(beach);  // googletest owns it
  return beach->data;
}

}  // namespace drovak::testing
