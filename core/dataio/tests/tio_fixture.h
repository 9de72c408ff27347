// Shared fixture of the data I/O tests: starts the library and records every
// report the diagnostics channels give.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dataio/tio.h"

class TioTest : public ::testing::Test {
 protected:
  static std::vector<std::string>& reports() {
    static std::vector<std::string> r;
    return r;
  }
  static int record(const char* text) {
    reports().push_back(text);
    return 1;
  }
  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    reports().clear();
    tioSetErrorCB(record);
    tioSetWarningCB(record);
    tioSetMessageCB(record);
  }
  void TearDown() override {
    tioSetErrorCB(nullptr);
    tioSetWarningCB(nullptr);
    tioSetMessageCB(nullptr);
    tioTerm();
  }
};
