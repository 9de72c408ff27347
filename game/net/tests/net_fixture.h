// What the tests of the game network layer and packet server share: the
// framework with the Network settings, a capture of the log, and recording
// addresses that keep every game net message and packet-server item they
// are handed (copied: the records live for their delivery only).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/framework/vek.h"
#include "core/framework/vekcfg.h"
#include "core/messages/gmp.h"
#include "engine/svc/svc.h"
#include "game/gm_messages.h"
#include "game/level/gm_level.h"
#include "game/net/gm_net.h"
#include "game/net/gm_net_testface.h"
#include "testing/framework.h"

namespace gmnet_test {

// ---- the log -----------------------------------------------------------------

inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline int logCallback(uint32_t, const char* text) {
  logLines().push_back(text ? text : "");
  return 1;
}
inline bool logged(const std::string& text) {
  for (const std::string& l : logLines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}
inline size_t loggedCount(const std::string& text) {
  size_t n = 0;
  for (const std::string& l : logLines()) n += l.find(text) != std::string::npos;
  return n;
}

// ---- what the recording addresses got ----------------------------------------

struct Got {
  gmpADDRESS* to;  // null: a class procedure
  uint32_t message;
  int32_t id;  // a game net message's id, -1 for an item
  bool payloadNull;
  std::vector<uint8_t> bytes;  // the payload (the item's data)
  int32_t size;
  void* player;
  int32_t latency;
  uint32_t timeMs;
};
inline std::vector<Got>& got() {
  static std::vector<Got> all;
  return all;
}

// The recorders take two messages with a received record (the chat's and
// the car state's numbers: nothing else here answers them) and the item.
inline void keep(gmpADDRESS* to, uint32_t message, const gmnRECV_REC* r) {
  if (!r) return;
  Got g{to, message, r->id, r->payload == nullptr, {}, r->size, r->player, r->latency, r->time};
  if (r->payload && r->size > 0) g.bytes.assign(r->payload, r->payload + r->size);
  got().push_back(g);
}

inline int32_t recorderProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  switch (message) {
    case GMR_NET_CHAT: keep(self, message, GMR_NET_CHAT.read(param)); return 1;
    case CAR_MSG_NET_STATE: keep(self, message, CAR_MSG_NET_STATE.read(param)); return 1;
    case GM_SERVER_PACKET: {
      const gmSERVERITEM* item = GM_SERVER_PACKET.read(param);
      if (!item) return 0;
      Got g{self, message, -1, item->data == nullptr, {}, item->size, const_cast<void*>(item->player), 0, 0};
      if (item->data && item->size > 0) g.bytes.assign(item->data, item->data + item->size);
      got().push_back(g);
      return 1;
    }
    default: return 1;
  }
}

// A class whose procedure takes the class registrations' deliveries.
constexpr uint32_t kRecorderClass = 'TNRC';
inline int32_t recorderClassProc(uint32_t message, gmpADDRESS*, vekPtrInt param, vekPtrInt, gmpADDRESS* self) {
  if (self) return 1;
  if (message == GMR_NET_CHAT) keep(nullptr, message, GMR_NET_CHAT.read(param));
  return 1;
}

// A recording address of the test's class.
inline gmpADDRESS* recorder(int32_t number) {
  return gmpCreateAddress('TNRA', number, GMPA_SYSTEM, recorderProc, 0, 50);
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// ---- the bring-up --------------------------------------------------------------

// The framework with the message framework and the Network settings; the
// log at level 9 into the capture; nothing recorded yet.
class NetBase : public ::testing::Test {
 protected:
  void SetUp() override {
    using namespace drovak::testing;
    ASSERT_TRUE(fw_.start(Bringup{nullptr, Parts::kFramework | Parts::kMessages, Channels::kVekErrors}));
    ASSERT_EQ(gmnRegisterDefaults(), 1);
    ASSERT_EQ(gmpRegisterClass(kRecorderClass, "NetRecorder", recorderClassProc, 50), 1);
    previousLog_ = vekSetLogCB(logCallback);
    previousLevel_ = vekGetLogLevel();
    vekSetLogLevel(9);
    logLines().clear();
    got().clear();
    gmSetGameMode(GM_MODE_DIRECT);
  }
  void TearDown() override {
    gmSetGameMode(GM_MODE_DIRECT);
    vekSetLogCB(previousLog_);
    vekSetLogLevel(previousLevel_);
    fw_.stop();
  }

  drovak::testing::Framework fw_;

 private:
  vekLOGCB previousLog_ = nullptr;
  uint32_t previousLevel_ = 0;
};

}  // namespace gmnet_test
