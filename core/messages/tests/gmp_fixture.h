// Shared fixture of the message framework tests: a framework per test and a
// probe handler that logs every call as "<number>.<message>" (class handlers
// as "C<k>.<message>") and answers as its probe says.
#pragma once

#include "core/messages/gmp.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace gmptest {

constexpr uint32_t TID = 'TEST';

inline std::vector<std::string> g_log;

// User data of a probed address: an optional reaction and the answer.
struct Probe {
  std::function<int32_t(uint32_t message, gmpADDRESS* sender, vekPtrInt param, gmpADDRESS* self)> on;
  int32_t answer = 1;
  uint32_t logFrom = 0;  // messages below this are not logged (0: all)
};

inline std::string tag(uint32_t number, uint32_t message) {
  return std::to_string(number) + "." + std::to_string(message);
}

inline int32_t probeProc(uint32_t message, gmpADDRESS* sender, vekPtrInt param, vekPtrInt userData,
                         gmpADDRESS* self) {
  auto* p = reinterpret_cast<Probe*>(userData);
  if (!p || message >= p->logFrom) g_log.push_back(tag(self ? self->number : 9999, message));
  if (p && p->on) return p->on(message, sender, param, self);
  return p ? p->answer : 1;
}

// Class handlers C0..C2 logging their index.
template <int K>
int32_t classProc(uint32_t message, gmpADDRESS*, vekPtrInt, vekPtrInt, gmpADDRESS*) {
  g_log.push_back("C" + std::to_string(K) + "." + std::to_string(message));
  return 1;
}

inline std::vector<int32_t> g_errors;
inline gmpERRORINFO g_lastInfo{};
inline void recordError(int32_t code, gmpADDRESS*, vekPtrInt, const gmpERRORINFO* info, gmpADDRESS*) {
  g_errors.push_back(code);
  if (info) g_lastInfo = *info;
}

class Gmp : public ::testing::Test {
 protected:
  void SetUp() override { init(64, 8, 16, 16); }
  void TearDown() override {
    // Reactions may refer to locals of the test body, which are gone now.
    for (Probe& p : probes_) p.on = nullptr;
    gmpRegisterProfileCB(nullptr);
    gmpSetObserver(nullptr, nullptr, 0);
    gmpSetPostProc(nullptr);
    gmpTerm();
    g_log.clear();
    g_errors.clear();
  }
  void init(int32_t addresses, int32_t posted, int32_t timers, int32_t inlineBytes) {
    gmpTerm();
    ASSERT_EQ(gmpInit(addresses, posted, timers, inlineBytes), 1);
    ASSERT_EQ(gmpInitClasses(8), 1);
    gmpRegisterErrorProc(recordError);
  }
  // A probed address of class TID.
  gmpADDRESS* make(int32_t number, Probe* probe = nullptr, int32_t priority = 0, uint32_t flags = 0,
                   uint32_t classId = TID) {
    return gmpCreateAddress(classId, number, flags, probeProc, reinterpret_cast<vekPtrInt>(probe), priority);
  }
  // Probes live until the framework is gone (gmpTerm still calls them).
  Probe* probe(int32_t answer = 1) {
    probes_.emplace_back();
    probes_.back().answer = answer;
    return &probes_.back();
  }
  static int liveCount() {
    int n = 0;
    for (gmpADDRESS* a = gmpGetNextAddress(nullptr, nullptr, nullptr); a;
         a = gmpGetNextAddress(a, nullptr, nullptr))
      ++n;
    return n;
  }
  static void frames(int n, int32_t ms = 100) {
    for (int i = 0; i < n; ++i) gmpCallFrame(ms, 0.0f, 10.0f);
  }

 private:
  std::deque<Probe> probes_;
};

using Log = std::vector<std::string>;

}  // namespace gmptest
