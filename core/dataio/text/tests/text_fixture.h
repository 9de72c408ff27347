// Shared fixture of the text tests: starts the library, captures the three
// report channels, opens memory handles over inline texts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/dataio/text/tiotext.h"

// SetUp and TearDown bracket each test with a start and a stop of the library. What it reports in
// between lands in the lists below, which tests read through lastError and lastReport.
class TioTextFixture : public ::testing::Test {
 protected:
  // Static because the callbacks are lambdas without captures, which cannot reach the fixture
  // object. all_ keeps the reports of the three channels together in order of arrival.
  static inline std::vector<std::string> errors_, warnings_, messages_, all_;

  void SetUp() override {
    ASSERT_EQ(tioInit(), 1);
    // The static lists outlive a test, so reports left by the previous one are dropped here.
    clearReports();
    tioSetErrorCB([](const char* t) {
      errors_.push_back(t);
      all_.push_back(t);
      return 1;
    });
    tioSetWarningCB([](const char* t) {
      warnings_.push_back(t);
      all_.push_back(t);
      return 1;
    });
    tioSetMessageCB([](const char* t) {
      messages_.push_back(t);
      all_.push_back(t);
      return 1;
    });
  }
  void TearDown() override {
    tioSetHandle(nullptr);
    tioTerm(0);
  }
  static void clearReports() {
    errors_.clear();
    warnings_.clear();
    messages_.clear();
    all_.clear();
  }
  static std::string lastError() { return errors_.empty() ? "" : errors_.back(); }
  static std::string lastReport() { return all_.empty() ? "" : all_.back(); }
  tioHANDLE* open(const char* text, int mode = 1) {
    tioHANDLE* h = tioInitMemory(text, static_cast<int>(std::strlen(text)), mode);
    EXPECT_NE(h, nullptr);
    return h;
  }
  void close(tioHANDLE* h) { tiohTermHandle(h); }
};
