// The demo data's contract tests' start: a googletest environment that brings
// the framework up, writes the demo data into the test's scratch folder, and
// loads the beach's level database (with its level model found) and the main
// database; it frees them and stops the framework at the end.
// Depends on the data builder and the model database.
// Errors: a step that fails fails the environment (every test then fails).
// Ownership: the environment owns the databases; the record it answers lives
// as long as the test program.
#pragma once

#include <cstdint>
#include <string>

struct modOBJECT;

namespace drovak::testing {

struct DemoBeach {
  std::string out;             // the demo data's folder
  modOBJECT* root = nullptr;   // the level database
  modOBJECT* level = nullptr;  // the beach's level model in it
  modOBJECT* main = nullptr;   // the main database
};

// Registers the environment; `scratch` names the folder under the test's
// scratch root, `parts` the framework's (testing/framework.h). What it
// answers is filled before the first test runs.
const DemoBeach& addDemoBeach(const char* scratch, const char* title, uint32_t parts);

}  // namespace drovak::testing
