// Helpers of the model database tests: a fixture that starts and ends the
// database and captures the data I/O library's error and warning reports, QV
// round trips through memory, and node-by-node tree comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "modeldb/mod.h"
#include "testing/framework.h"

namespace drovak::testing {

// Starts tio and the database with its 25 kinds for each test, capturing the
// data I/O library's errors and warnings; ends both, checking that the
// registry comes back to empty.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Framework framework;
  Reports& reports = framework.reports;
};

// A node of the kind with the name, attached under the parent when there is
// one; null when it cannot be made.
modOBJECT* namedNode(uint32_t kind, const char* name, modOBJECT* parent = nullptr);

// Writes the tree with modbSaveFile to a memory stream; the file's bytes
// (empty on failure).
std::vector<uint8_t> saveQV(modOBJECT* root, const modOBJECT* header = nullptr, const char* name = "test.qv");
// Reads bytes with modbLoadFile from a memory stream named `name`.
modOBJECT* loadQV(const std::vector<uint8_t>& bytes, modOBJECT** header = nullptr, const char* name = "test.qv");
// Reads bytes with modbLoadImage; the stream stays open and is handed out.
modOBJECT* loadImageQV(const std::vector<uint8_t>& bytes, tioHANDLE** stream);
// The same bytes through a FILE stream. One opened for update (the default)
// reads no bytes ahead: the readers that decode chunks in place leave them to
// the chunk-by-chunk ones.
modOBJECT* loadViaFile(const std::vector<uint8_t>& bytes, uint32_t mode = TIO_READ | TIO_BINARY | TIO_UPDATE);
// The file loadViaFile writes, in the test program's own scratch folder (test
// programs run side by side).
std::string viaFilePath();

// The chunks a node's kind writes for it (MOD_MSG_SAVE into memory).
std::vector<uint8_t> kindBytes(modOBJECT* node);

// Expects equal trees: per node the kind, ID, HierID, the three state words,
// the name, the keys, the transform block (position, scale, rotation, flags)
// and the kind data as its kind writes it; children in the same order.
void expectSameTree(modOBJECT* a, modOBJECT* b);

// Saves and loads a tree; expects success and equality, returns the copy
// (the caller destroys it).
modOBJECT* roundTrip(modOBJECT* root);

}  // namespace drovak::testing
