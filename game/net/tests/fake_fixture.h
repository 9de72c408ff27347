// The game network layer over the scripted peer of the network library, for
// the tests of the layer and of the packet server: 'GNET' made on the fake,
// a session hosted or joined with its players, received bytes pumped
// through, and every event the callback heard.
#pragma once

#include <string>
#include <vector>

#include "game/net/tests/net_fixture.h"
#include "services/net/net_testface.h"
#include "testing/play8fake.h"

namespace gmnet_test {

using drovak::testing::FakePlayerInfo;
using drovak::testing::Play8Fake;
using drovak::testing::play8FakeFactory;
using drovak::testing::play8FakeOf;
using drovak::testing::play8Fakes;
using drovak::testing::play8Wide;
using drovak::testing::resetPlay8Fakes;

constexpr p8Id kLocalId = 0x100;

inline std::vector<netEvent>& heard() {
  static std::vector<netEvent> events;
  return events;
}
// The deliveries made before each event reached the callback.
inline std::vector<size_t>& deliveredBefore() {
  static std::vector<size_t> counts;
  return counts;
}
inline void hear(uint32_t type, netSESSION* session, intptr_t a, intptr_t b) {
  heard().push_back(netEvent{type, session, a, b});
  deliveredBefore().push_back(got().size());
}

class Gnet : public NetBase {
 protected:
  void SetUp() override {
    NetBase::SetUp();
    resetPlay8Fakes();
    _netSystemSetPeerFactory(play8FakeFactory);
    heard().clear();
    deliveredBefore().clear();
  }
  void TearDown() override {
    if (gmpFindAddress(GM_ADR_NETWORK, 0)) gmpDestroyAddress(GM_ADR_NETWORK, 0);
    netSystemTerm();
    _netSystemSetPeerFactory(nullptr);
    resetPlay8Fakes();
    NetBase::TearDown();
  }

  static gmpADDRESS* createNet() { return gmpCreateAddress(GM_ADR_NETWORK, 0, GMPA_SYSTEM, gmnNetProc, 0, 18); }
  void start() {
    ASSERT_NE(createNet(), nullptr);
    ASSERT_EQ(gmnIsEnabled(), 1);
    gmnSetEventCallback(hear);
  }
  static Play8Fake& fake() {
    Play8Fake* f = play8FakeOf(_netSystemPeer());
    if (!f) {
      ADD_FAILURE() << "no fake peer";
      return *play8Fakes().back();
    }
    return *f;
  }
  // One frame's pump, as the frame's broadcast reaches 'GNET'.
  static void pump() { gmpSendTo(GM_ADR_NETWORK, 0, GMP_TIMER_CLASS, 0, nullptr); }

  // A player the peer knows, created through its record; its handle from
  // the event.
  netPLAYER* addPlayer(p8Id id, uint32_t flags = 0, const std::string& name = "P") {
    fake().players[id] = FakePlayerInfo{flags, play8Wide(name), true, {}};
    const size_t before = heard().size();
    fake().deliverPlayer(P8_MSG_CREATE_PLAYER, id);
    pump();
    for (size_t i = before; i < heard().size(); ++i)
      if (heard()[i].type == NET_EVENT_PLAYER_CREATE) return reinterpret_cast<netPLAYER*>(heard()[i].a);
    ADD_FAILURE() << "player " << id << " not created";
    return nullptr;
  }
  // A session hosted from the settings, with its local player and a remote one.
  void host() {
    ASSERT_EQ(gmnHostSession(nullptr, 0), 1);
    local = addPlayer(kLocalId, P8_PLAYER_LOCAL | P8_PLAYER_HOST, "Host");
    remote = addPlayer(7);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(remote, nullptr);
  }
  // A session found from the settings' server; the found session.
  netSESSION* find() {
    vekCfgSetString(VEKCFG_APP, "Network", "serverName", "127.0.0.1");
    vekCfgSetInt(VEKCFG_APP, "Network", "portNum", 4000);
    if (gmnFindSessions() != 1) return nullptr;
    p8AppDesc d{};
    d.maxPlayers = 6;
    const std::u16string name = play8Wide("Far");
    fake().deliverHostFound(d, &name, {}, 30);
    pump();
    if (heard().empty() || heard().back().type != NET_EVENT_SESSION_INFO) return nullptr;
    return heard().back().session;
  }
  // A session found and joined: its host (id 1), another client (3) and
  // the local player.
  void join() {
    netSESSION* found = find();
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(gmnConnect(found), 1);
    fake().deliverConnect(P8_OK);
    pump();
    hostPlayer = addPlayer(1, P8_PLAYER_HOST, "Far");
    remote = addPlayer(3, 0, "Other");
    local = addPlayer(kLocalId, P8_PLAYER_LOCAL, "Near");
    ASSERT_NE(hostPlayer, nullptr);
  }
  // Bytes from a player, pumped; the buffer handle is the peer's.
  void receive(p8Id from, const std::vector<uint8_t>& bytes) {
    fake().deliverReceive(from, bytes, ++buffer_);
    pump();
  }
  // The receive events the callback heard.
  static size_t receivesHeard() {
    size_t n = 0;
    for (const netEvent& e : heard()) n += e.type == NET_EVENT_RECEIVE;
    return n;
  }

  netPLAYER* local = nullptr;
  netPLAYER* remote = nullptr;
  netPLAYER* hostPlayer = nullptr;

 private:
  p8Buffer buffer_ = 100;
};

}  // namespace gmnet_test
